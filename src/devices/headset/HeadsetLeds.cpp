/*
 * Turns the light engine's packed LED colours into capped per-colour levels and lays them out as
 * the headset's twelve output reports; LevelsOf produces the input BuildReports takes.
 */
#include "devices/headset/HeadsetLeds.h"

namespace headsetleds {

namespace {

std::uint8_t Lit(std::uint8_t colour, std::uint8_t level)
{
    // Example: colour 200 at level 128 gives 25600 >> 8 = 100; 255 at 255 gives 254, which is
    // capped to 247.
    const unsigned v = (colour * level) >> 8;
    return static_cast<std::uint8_t>(v > kLevelCap ? kLevelCap : v);
}

}  // namespace

FrameLevels LevelsOf(const std::vector<std::uint32_t>& packedLeds)
{
    FrameLevels out;
    for (std::size_t i = 0; i < packedLeds.size() && i < kFrameLeds; ++i) {
        const LedColor c = light::UnpackLedColor(packedLeds[i]);
        out.red[i] = Lit(c.red, c.level);
        out.green[i] = Lit(c.green, c.level);
        out.blue[i] = Lit(c.blue, c.level);
    }
    return out;
}

std::array<HeadsetLedReport, kReportCount> BuildReports(const FrameLevels& levels)
{
    const std::array<std::uint8_t, kFrameLeds>* colours[3] = {&levels.red, &levels.green, &levels.blue};
    std::array<HeadsetLedReport, kReportCount> out{};
    HeadsetLedReport buffer{};
    buffer[0] = 0xFF;
    int n = 0;
    for (int colour = 0; colour < 3; ++colour) {
        for (const std::uint8_t group : {0x22, 0x44}) {
            for (int half = 0; half < 2; ++half) {
                buffer[1] = group;
                // Report n holds colour n/4, group 0x22 when n%4 is below 2, and the first half
                // when n is even. Byte 0 is always 0xFF, byte 3 stays 0, and only LEDs 0 to 12 are
                // sent.
                buffer[2] = static_cast<std::uint8_t>((half ? 0xAD : 0xAA) + colour);
                const int first = half ? 7 : 0;
                const int count = half ? 6 : 7;
                for (int i = 0; i < count; ++i) buffer[4 + i] = (*colours[colour])[first + i];
                out[n++] = buffer;
            }
        }
    }
    return out;
}

}  // namespace headsetleds
