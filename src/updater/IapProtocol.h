// Wire constants of the receiver's upgrade protocol, shared by the updater and the simulated
// receiver so that both sides agree on them. Constants only.
#pragma once

#include <cstddef>
#include <cstdint>

// The two guard bytes the receiver's application firmware wants in the jump report. The build
// sets them (FLINTREL_JUMP_GUARD, a 16-bit number, first byte high); this is the stand-in value.
#ifndef FLINTREL_JUMP_GUARD
#define FLINTREL_JUMP_GUARD 0x55AA
#endif

namespace iap {

// Application mode: the receiver as the configurator sees it.
inline constexpr std::uint16_t kAppVendorId = 0x36A7;
inline constexpr std::uint16_t kAppProductId = 0xA887;
inline constexpr char kAppPathText[] = "mi_02";
// In-application-programming (boot) mode.
inline constexpr std::uint16_t kIapVendorId = 0x1A86;
inline constexpr std::uint16_t kIapProductId = 0xFE07;

// Report lengths include the report id byte (always 0: these reports carry no id).
inline constexpr std::size_t kJumpReportLength = 65;
inline constexpr std::size_t kIapReportLength = 513;

inline constexpr std::uint8_t kJumpCommand = 0x06;
inline constexpr std::uint8_t kJumpGuardHigh = (FLINTREL_JUMP_GUARD >> 8) & 0xFF;
inline constexpr std::uint8_t kJumpGuardLow = FLINTREL_JUMP_GUARD & 0xFF;

inline constexpr std::uint8_t kCmdProgram = 0x80;
inline constexpr std::uint8_t kCmdErase = 0x81;
inline constexpr std::uint8_t kCmdVerify = 0x82;
inline constexpr std::uint8_t kCmdClose = 0x83;
inline constexpr std::uint8_t kCmdSuccess = 0x84;

// Image bytes per program or verify report.
inline constexpr std::size_t kChunkBytes = 32;
// The offset field is 16 bits wide: no chunk may start at or beyond this.
inline constexpr std::size_t kMaxImageLength = 0x10000;

}  // namespace iap
