// The headset's LED output reports: a frame of LED colours and levels as the twelve 17-byte
// reports the headset takes, in the order it expects them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "devices/light/LightEngine.h"

namespace headsetleds {

inline constexpr int kReportBytes = 17;
inline constexpr int kReportCount = 12;
inline constexpr int kFrameLeds = 16;
// The headset's LEDs take no more than this level per colour.
inline constexpr std::uint8_t kLevelCap = 247;

using HeadsetLedReport = std::array<std::uint8_t, kReportBytes>;

// Colour times level (>> 8), capped, for LED colours in the engine's packed form; LEDs past
// the list are dark, at most 16 are read.
struct FrameLevels {
    std::array<std::uint8_t, kFrameLeds> red{}, green{}, blue{};
};
FrameLevels LevelsOf(const std::vector<std::uint32_t>& packedLeds);

// Groups 0x22 and 0x44 each get red, green and blue in two halves (LEDs 0-6 in bytes 4-10 with
// channel 0xAA/0xAB/0xAC, LEDs 7-12 in bytes 4-9 with 0xAD/0xAE/0xAF). One buffer goes through
// all twelve, so byte 10 of a second half still holds the seventh level of the report before:
// the headset reads that byte only in a first half.
std::array<HeadsetLedReport, kReportCount> BuildReports(const FrameLevels& levels);

}  // namespace headsetleds
