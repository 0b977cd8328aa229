// Fixed tables of the keyboard: what the key at each LED position does out of the box.
#pragma once

#include <array>
#include <cstdint>

namespace keyboard {

inline constexpr int kLedCount = 170;
// Key list positions 0 to 125 are keys; the LED positions past them are light only.
inline constexpr int kKeyPositions = 126;
// A map entry that reaches no device key or light slot.
inline constexpr std::uint8_t kNoPosition = 255;
// Device key blocks are at most 512 bytes of 3 bytes per key.
inline constexpr int kMaxDeviceKeys = 170;

// {kind, p1, p2} as a key assignment holds them.
struct KeyFunction {
    std::uint32_t kind;
    std::uint32_t p1;
    std::uint32_t p2;
};

// Row j: the default function of the key at LED position j; {0x20, 0, 0} where there is none.
extern const std::array<KeyFunction, kLedCount> kLedDefaultKeys;

}  // namespace keyboard
