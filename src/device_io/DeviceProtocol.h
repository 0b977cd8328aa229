// Wire constants the host and the simulated devices must agree on. Kept free of any other
// include so the simulator can take them without the host code.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens every macro data block the keyboard and the mouse receive (little-endian: AA 55).
inline constexpr std::uint16_t kMacroBlockMarker = 0x55AA;
// Macro data block: marker, total length, macro count, 10 reserved bytes, then the offsets.
inline constexpr std::size_t kMacroBlockHeaderLength = 16;

// Notification codes (16-bit consumer usages) of the keyboard's sync interface.
inline constexpr std::uint16_t kNotifyResyncCode = 0x401;
inline constexpr std::uint16_t kNotifyTemplateResetCode = 0x402;
inline constexpr std::uint16_t kNotifyKeyDownBase = 0x500;
inline constexpr std::uint16_t kNotifyKeyUpBase = 0x600;
