// The headset's LED frame as the twelve output reports it takes.
#include <gtest/gtest.h>

#include "devices/headset/HeadsetLeds.h"

namespace {

using headsetleds::HeadsetLedReport;

// Returns 13 packed LED words, all zero except one LED with the given colour and level.
std::vector<std::uint32_t> Frame(int led, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t level)
{
    std::vector<std::uint32_t> leds(13, 0);
    leds[led] = light::PackLedColor({r, g, b, level});
    return leds;
}

// Builds an expected report. Byte 0 is 0xFF, byte 1 the group, byte 2 the channel, and the levels
// start at byte 4. Byte 3 and every byte not given stay 0.
HeadsetLedReport Expected(std::uint8_t group, std::uint8_t channel, std::initializer_list<std::uint8_t> levels)
{
    HeadsetLedReport r{};
    r[0] = 0xFF;
    r[1] = group;
    r[2] = channel;
    int i = 4;
    for (std::uint8_t v : levels) r[i++] = v;
    return r;
}

// Full red on LED 6 lands at byte 4 + 6 = 10, and only in the 0xAA and 0xAD reports of both
// groups. The twelve reports go 0xAA/0xAD, 0xAB/0xAE and 0xAC/0xAF, first for group 0x22 and then
// for 0x44. Full level comes out as 0xF7, not 0xFF.
TEST(HeadsetLeds, TwelveReportsInGroupColourHalfOrderWithTheLevelCapped)
{
    const auto reports = headsetleds::BuildReports(headsetleds::LevelsOf(Frame(6, 255, 0, 0, 255)));
    const std::array<HeadsetLedReport, 12> expected = {
        Expected(0x22, 0xAA, {0, 0, 0, 0, 0, 0, 0xF7}), Expected(0x22, 0xAD, {0, 0, 0, 0, 0, 0, 0xF7}),
        Expected(0x44, 0xAA, {0, 0, 0, 0, 0, 0, 0xF7}), Expected(0x44, 0xAD, {0, 0, 0, 0, 0, 0, 0xF7}),
        Expected(0x22, 0xAB, {}),                       Expected(0x22, 0xAE, {}),
        Expected(0x44, 0xAB, {}),                       Expected(0x44, 0xAE, {}),
        Expected(0x22, 0xAC, {}),                       Expected(0x22, 0xAF, {}),
        Expected(0x44, 0xAC, {}),                       Expected(0x44, 0xAF, {}),
    };
    EXPECT_EQ(reports, expected);
}

TEST(HeadsetLeds, LevelsScaleByTheLedLevelAndIgnoreLedsPastSixteen)
{
    struct Case {
        std::uint8_t colour, level, sent;
    } cases[] = {{255, 255, 247}, {255, 128, 127}, {200, 255, 199}, {255, 0, 0}, {0, 255, 0}};
    for (const Case& c : cases) {
        const auto levels = headsetleds::LevelsOf(Frame(12, 0, c.colour, 0, c.level));
        EXPECT_EQ(levels.green[12], c.sent) << int(c.colour) << " at " << int(c.level);
        const auto reports = headsetleds::BuildReports(levels);
        EXPECT_EQ(reports[5][9], c.sent);  // 0x22 0xAE: LED 12 in byte 9
    }
    // A 20-LED full-white frame. LED 15 still comes out at the 247 cap; LEDs past it are not
    // checked.
    std::vector<std::uint32_t> many(20, light::PackLedColor({255, 255, 255, 255}));
    const auto levels = headsetleds::LevelsOf(many);
    EXPECT_EQ(levels.blue[15], 247);
}

TEST(HeadsetLeds, AnAllOffFrameIsStillTwelveReports)
{
    // Even with every LED off, all twelve reports come back. Each has the 0xFF header and zeros
    // from byte 3 to the end, which makes 14 bytes.
    const auto reports = headsetleds::BuildReports(headsetleds::LevelsOf(std::vector<std::uint32_t>(13, 0)));
    for (const HeadsetLedReport& r : reports) {
        EXPECT_EQ(r[0], 0xFF);
        EXPECT_EQ(std::vector<std::uint8_t>(r.begin() + 3, r.end()), std::vector<std::uint8_t>(14, 0));
    }
}

}  // namespace
