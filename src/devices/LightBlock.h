// The 21-byte light settings block of the pad and the headset, between the device's form and
// the page's: the page numbers light modes as its lighting panel does and counts speed up
// (0 slowest .. 4); the device holds an effect code and counts speed down.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace lightblock {

inline constexpr int kBytes = 21;
inline constexpr std::uint8_t kMaxSpeed = 4;

struct PageBlock {
    std::array<std::uint8_t, kBytes> bytes{};
    // Byte 1 holds a device code the effect code list lacks: it goes back as it came.
    bool rawEffect = false;
};

// Bytes as the device sent them into the page's form: byte 1 becomes the first index of its
// code in `effectCodes` (or stays raw), byte 3 becomes 4 - byte 3 (a byte above 4, which no
// speed gives, reads as the slowest, 0). Byte 0 and the device's own bytes are kept.
PageBlock FromDevice(const std::array<std::uint8_t, kBytes>& device, const std::vector<int>& effectCodes);

// The bytes to send: byte 1 the code of the page's mode (low byte; a mode past the list goes
// as it is), byte 3 = 4 - the speed (a speed above 4 goes as the fastest).
std::array<std::uint8_t, kBytes> ToDevice(const PageBlock& page, const std::vector<int>& effectCodes);

}  // namespace lightblock
