// The constant tables, the phase stepper and the packed colour.
#include <gtest/gtest.h>

#include "light_fixture.h"

using light::Rgb;

TEST(LightTables, ColorWheelEntries)
{
    // Each case pairs a wheel index with its expected colour. Index 192 expects the same colour as
    // index 0, and 255 the same as 63, alongside the in-between entries 16 and 32.
    const struct { int index; Rgb colour; } cases[] = {
        {0, {255, 1, 0}},   {31, {255, 255, 0}}, {63, {0, 255, 0}},   {127, {0, 0, 255}},
        {191, {255, 0, 0}}, {192, {255, 1, 0}},  {255, {0, 255, 0}},  {16, {255, 81, 0}},
        {32, {248, 255, 0}},
    };
    // Streaming the index into the failure message names the entry that differs.
    for (const auto& c : cases) EXPECT_EQ(light::ColorWheel[c.index], c.colour) << c.index;
}

TEST(LightTables, BreathCurves)
{
    // BreathCurve128 peaks at 255 on both middle entries (63 and 64) and ends at 0. BreathCurve96
    // starts and ends at 22, with its peak on entries 47 and 48.
    EXPECT_EQ(light::BreathCurve128[63], 255);
    EXPECT_EQ(light::BreathCurve128[64], 255);
    EXPECT_EQ(light::BreathCurve128[127], 0);
    EXPECT_EQ(light::BreathCurve128[32], 77);
    EXPECT_EQ(light::BreathCurve96[0], 22);
    EXPECT_EQ(light::BreathCurve96[95], 22);
    EXPECT_EQ(light::BreathCurve96[47], 255);
    EXPECT_EQ(light::BreathCurve96[48], 255);
}

TEST(LightTables, ClampedLookups)
{
    EXPECT_EQ(light::BrightnessLevel(2), 135);
    EXPECT_EQ(light::BrightnessLevel(9), 255);  // above 4 reads as 4
    EXPECT_EQ(light::BlinkUnits(0), 8);
    EXPECT_EQ(light::BlinkUnits(4), 1);
    EXPECT_EQ(light::BlinkUnits(200), 0);       // above 14 reads as 14
    EXPECT_EQ(light::KeyboardInterval(1, 1), 5);
    EXPECT_EQ(light::KeyboardInterval(2, 0), 12);
    EXPECT_EQ(light::KeyboardInterval(17, 3), 3);
    EXPECT_EQ(light::KeyboardInterval(30, 12), 3);
}

TEST(LightTables, StepPhase)
{
    // Direction 1 counts up and wraps to 0 at the limit: 127 + 1 with limit 128 gives 0, and 190 +
    // 3 with limit 192 also gives 0, not 1. Direction 0 counts down from 0 to limit - 1, and 190
    // stepping down under limit 128 comes back as 127.
    const struct { int dir, limit, value, step, expected; } cases[] = {
        {1, 128, 127, 1, 0}, {0, 128, 0, 1, 127}, {0, 192, 0, 1, 191}, {1, 192, 190, 3, 0},
        {1, 128, 5, 1, 6},   {0, 128, 190, 1, 127},
    };
    for (const auto& c : cases)
        EXPECT_EQ(light::StepPhase(c.dir, c.limit, c.value, c.step), c.expected)
            << c.dir << ' ' << c.limit << ' ' << c.value << ' ' << c.step;
}

TEST(LightTables, PackedColourLayout)
{
    // Red goes in the low byte and level in the high byte: 11, 22, 33, 80 packs to 0x80332211, and
    // unpacking returns each field.
    const LedColor c{0x11, 0x22, 0x33, 0x80};
    EXPECT_EQ(light::PackLedColor(c), 0x80332211u);
    const LedColor back = light::UnpackLedColor(0x80332211u);
    EXPECT_EQ(back.red, 0x11);
    EXPECT_EQ(back.green, 0x22);
    EXPECT_EQ(back.blue, 0x33);
    EXPECT_EQ(back.level, 0x80);
}
