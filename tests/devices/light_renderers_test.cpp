// The base renderers, the LED list, and the key level and strip buffers.
#include <gtest/gtest.h>

#include "light_fixture.h"

using light::Rgb;
using lighttest::LightTest;

// Writes to indices -1 and 3 on a 3-LED list change nothing, and reads there return 0. LEDs 0 and
// 2 stay 0, and LED 1 keeps its value.
TEST_F(LightTest, LedListIgnoresOutOfRangeIndices)
{
    engine.Resize(3);
    engine.SetLedColor(1, 0x01020304);
    for (const int bad : {-1, 3}) {
        engine.SetLedColor(bad, 0xFFFFFFFF);
        EXPECT_EQ(engine.GetLedColor(bad), 0u) << bad;
    }
    EXPECT_EQ(engine.GetLedColor(0), 0u);
    EXPECT_EQ(engine.GetLedColor(1), 0x01020304u);
    EXPECT_EQ(engine.GetLedColor(2), 0u);
}

// Resizing to the same count still clears the LEDs. It also replaces the one-entry layer list with
// 4 zeroed records, none present, so the list follows the LED count.
TEST_F(LightTest, ResizeWithSameCountClears)
{
    engine.Resize(4);
    engine.SetLedColor(2, 0xABCDEF01);
    engine.SetLayers({lighttest::Layer(1, 4, 0, 0, 1, 2, 3)});
    engine.Resize(4);
    EXPECT_EQ(engine.GetLedColor(2), 0u);
    const auto layers = engine.GetLayers();
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0].Present, 0);
    EXPECT_EQ(layers[0].SelectItem, 0);
}

// RenderBreathing advances m_phase by one before reading the curve. Phases 63 and 64 both give
// 254, and 127 wraps to 0, which gives level 0.
TEST_F(LightTest, BreathingLevelsFollowTheCurve)
{
    engine.Resize(2);
    Setting(4, 0, 1, 0, 10, 20, 30);
    engine.m_phase = 62;
    engine.RenderBreathing();  // 63
    EXPECT_EQ(Levels(), (std::vector<int>{254, 254}));
    EXPECT_EQ(Colour(1), (Rgb{10, 20, 30}));
    engine.RenderBreathing();  // 64
    EXPECT_EQ(Levels(), (std::vector<int>{254, 254}));
    engine.m_phase = 127;
    engine.RenderBreathing();  // wraps to 0
    EXPECT_EQ(engine.m_phase, 0);
    EXPECT_EQ(Levels(), (std::vector<int>{0, 0}));

    Setting(1, 0, 1, 0, 10, 20, 30);
    engine.m_phase = 31;
    engine.RenderBreathing();
    EXPECT_EQ(Levels()[0], 24);  // 77 * 80 / 256

    Setting(9, 0, 1, 0, 10, 20, 30);  // brightness above 4 reads as 4
    engine.m_phase = 62;
    engine.RenderBreathing();
    EXPECT_EQ(Levels()[0], 254);
}

// Each breath wraps the phase at 127 and adds 16 to m_wheel. After 192 it goes to 0, not 208, so
// fifteen breaths read 16 up to 192, then 0, 16, 32.
TEST_F(LightTest, BreathingColourCycleWalksTheWheelBy16)
{
    engine.Resize(1);
    Setting(4, 0, 1, 1, 0, 0, 0);
    std::vector<int> wheel;
    for (int breath = 0; breath < 15; ++breath) {
        engine.m_phase = 127;
        engine.RenderBreathing();
        wheel.push_back(engine.m_wheel);
        EXPECT_EQ(Colour(0), light::ColorWheel[engine.m_wheel]);
    }
    EXPECT_EQ(wheel, (std::vector<int>{16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 0, 16,
                                       32}));
}

// A wheel index of 100, left by another mode, shows preset colour (0,255,180). The next breath
// takes it to 101 and then back to 0.
TEST_F(LightTest, MultiColourRenderersTakeFirstPresetForAStaleIndex)
{
    engine.Resize(1);
    Setting(4, 4, 1, 0, 0, 0, 0);
    engine.m_wheel = 100;  // left by another mode
    engine.m_phase = 10;
    engine.RenderBreathingMulti();
    EXPECT_EQ(Colour(0), (Rgb{0, 255, 180}));
    engine.m_phase = 127;
    engine.RenderBreathingMulti();  // next breath: 101 -> 0
    EXPECT_EQ(engine.m_wheel, 0);

    engine.m_phase = 200;
    engine.m_blinkOn = 0;
    // The blink stamp is set to now, so the multi-colour blink does not flip yet and keeps the
    // colour from the old phase.
    engine.m_blinkStamp = GetTickCount();  // no flip yet: the old phase shows
    engine.m_blinkOn = 1;
    engine.RenderBlinkMulti();
    EXPECT_EQ(Colour(0), (Rgb{0, 255, 180}));
}

// Static at brightness 2 gives level 135 on every LED. Spectrum with fx 1 moves the phase up, 190
// to 191 to 0. With fx 0 it moves down, 0 to 191.
TEST_F(LightTest, StaticSpectrumAndOff)
{
    engine.Resize(3);
    Setting(2, 0, 1, 0, 1, 2, 3);
    engine.RenderStatic();
    EXPECT_EQ(Colour(2), (Rgb{1, 2, 3}));
    EXPECT_EQ(Levels(), (std::vector<int>{135, 135, 135}));

    engine.m_phase = 190;
    engine.RenderSpectrum();
    EXPECT_EQ(engine.m_phase, 191);
    EXPECT_EQ(Colour(0), (Rgb{255, 0, 0}));
    engine.RenderSpectrum();
    EXPECT_EQ(engine.m_phase, 0);
    Setting(2, 0, 0, 0, 1, 2, 3);
    engine.RenderSpectrum();
    EXPECT_EQ(engine.m_phase, 191);

    engine.RenderOff();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(engine.GetLedColor(i), 0u);
}

// Ticks of 15.625 ms: 12 ticks are 187 ms, 13 ticks 203 ms.
TEST_F(LightTest, BlinkFlipsByTheSpeedTable)
{
    const struct { int speed; int ticksBefore; int ticksAt; } cases[] = {
        {4, 12, 13},    // 200 ms
        {3, 25, 26},    // 400 ms
        {1, 76, 77},    // 1200 ms
        {0, 102, 103},  // 1600 ms
    };
    engine.Resize(2);
    for (const auto& c : cases) {
        Setting(4, c.speed, 1, 0, 9, 8, 7);
        // Each case starts on, with the stamp at now. ticksBefore keeps it on; ticksAt flips it
        // off and zeroes every LED.
        engine.m_blinkOn = 1;
        engine.m_blinkStamp = GetTickCount();
        Ticks(c.ticksBefore);
        engine.RenderBlink();
        EXPECT_EQ(engine.m_blinkOn, 1) << c.speed;
        EXPECT_EQ(engine.GetLed(0).level, 255);
        EXPECT_EQ(Colour(1), (Rgb{9, 8, 7}));
        Ticks(c.ticksAt - c.ticksBefore);
        engine.RenderBlink();
        EXPECT_EQ(engine.m_blinkOn, 0) << c.speed;
        for (int i = 0; i < 2; ++i) EXPECT_EQ(engine.GetLedColor(i), 0u) << c.speed;
    }
}

// At speeds 5, 14 and 200 the blink flips on every call, with no clock step at all.
TEST_F(LightTest, BlinkAtHighSpeedFlipsEveryFrame)
{
    engine.Resize(1);
    for (const int speed : {5, 14, 200}) {
        Setting(4, speed, 1, 0, 9, 8, 7);
        const auto on = engine.m_blinkOn;
        engine.RenderBlink();
        EXPECT_NE(engine.m_blinkOn, on) << speed;
        engine.RenderBlink();
        EXPECT_EQ(engine.m_blinkOn, on) << speed;
    }
}

TEST_F(LightTest, BlinkColourCycleStepsPhaseBy16)
{
    engine.Resize(1);
    // Speed 5 flips at once. Going from off to on moves the phase 176 + 16 = 192, which wraps to
    // 0.
    Setting(4, 5, 1, 1, 0, 0, 0);
    engine.m_phase = 176;
    engine.m_blinkOn = 0;
    engine.RenderBlink();  // on, phase 192 -> 0
    EXPECT_EQ(engine.m_phase, 0);
    EXPECT_EQ(Colour(0), light::ColorWheel[0]);
}

// Traced steps from 255. Effect 0 takes 40 four times, then 30, 30, 15, 8, and then 1 per call.
// Effect 29 takes 45 four times, then 35, 35, and then 1 down to 0. Effect 10 matches effect 0
// down to 35, then takes 10, 8, 8, and then 1.
TEST_F(LightTest, DecaySequencesByEffect)
{
    const struct { int effect; std::vector<int> head; } cases[] = {
        {0, {255, 215, 175, 135, 95, 65, 35, 20, 12, 11, 10}},
        {29, {255, 210, 165, 120, 75, 40, 5, 4, 3, 2, 1, 0, 0}},
        {10, {255, 215, 175, 135, 95, 65, 35, 25, 17, 9, 8}},
    };
    for (const auto& c : cases) {
        // Key 7 is reset to 255 for each effect, so the cases don't carry over.
        engine.SetKeyLevel(7, 255);
        std::vector<int> seen{255};
        for (std::size_t k = 1; k < c.head.size(); ++k) {
            engine.DecayKeyLight(7, static_cast<std::uint8_t>(c.effect));
            seen.push_back(engine.KeyLevel(7));
        }
        EXPECT_EQ(seen, c.head) << "effect " << c.effect;
    }
}

// 20 minus 45 stops at 0, and decaying a zero key keeps it 0. Key 169, the last one, decays 100 to
// 70. Keys 170 and 255 are ignored, and key 170 reads back 0.
TEST_F(LightTest, DecayStopsAtZeroAndIgnoresKeysPastTheBuffer)
{
    engine.SetKeyLevel(3, 20);  // effect 29 takes 45 from 16..31
    engine.DecayKeyLight(3, 29);
    EXPECT_EQ(engine.KeyLevel(3), 0);
    engine.DecayKeyLight(3, 0);
    EXPECT_EQ(engine.KeyLevel(3), 0);
    engine.SetKeyLevel(169, 100);
    engine.DecayKeyLight(169, 0);
    EXPECT_EQ(engine.KeyLevel(169), 70);
    engine.DecayKeyLight(170, 0);
    engine.DecayKeyLight(255, 0);
    EXPECT_EQ(engine.KeyLevel(170), 0);
}

TEST_F(LightTest, FlaggedKeysAndStripRotation)
{
    engine.SetStripFlag(0, 1);
    engine.SetStripFlag(8, 1);
    engine.SetStripFlag(9, 1);
    // Flags 0 and 8 light their keys to 255, but flag 9 does not light key 9.
    engine.LightFlaggedKeys();
    EXPECT_EQ(engine.KeyLevel(0), 255);
    EXPECT_EQ(engine.KeyLevel(8), 255);
    EXPECT_EQ(engine.KeyLevel(9), 0);

    // ClearLightBuffers zeroes both the key levels and the strip flags.
    engine.ClearLightBuffers();
    EXPECT_EQ(engine.KeyLevel(0), 0);
    EXPECT_EQ(engine.StripFlag(9), 0);

    auto flags = [this] {
        std::vector<int> f;
        for (int i = 0; i < light::kStripLength; ++i) f.push_back(engine.StripFlag(i));
        return f;
    };
    engine.SetStripFlag(0, 1);
    // Direction 1 rotates the 23-position strip up by one. Direction 0 rotates it down, so
    // position 0 wraps to 22.
    engine.RotateLightStrip(1);
    std::vector<int> up(23, 0);
    up[1] = 1;
    EXPECT_EQ(flags(), up);
    engine.ClearLightBuffers();
    engine.SetStripFlag(0, 1);
    engine.RotateLightStrip(0);
    std::vector<int> down(23, 0);
    down[22] = 1;
    EXPECT_EQ(flags(), down);

    engine.ClearLightBuffers();
    engine.SetStripFlag(7, 1);
    // Only the first 8 positions rotate, so position 8 is untouched.
    engine.RotateStripPart(8, 1);  // the last of 8 moves to 0
    EXPECT_EQ(engine.StripFlag(0), 1);
    EXPECT_EQ(engine.StripFlag(8), 0);
}

// With 13 LEDs, flag 12 lights key 12 while flag 13 lights nothing.
TEST_F(LightTest, StripWideLighterStopsAtLedCount)
{
    engine.Resize(13);
    engine.SetStripFlag(12, 1);
    engine.SetStripFlag(13, 1);
    engine.LightFlaggedStrip();
    EXPECT_EQ(engine.KeyLevel(12), 255);
    EXPECT_EQ(engine.KeyLevel(13), 0);
}
