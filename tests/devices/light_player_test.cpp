// The light-step player, the per-LED layer pass and the strip devices' renderers.
#include <gtest/gtest.h>

#include "light_fixture.h"

using light::Rgb;
using lighttest::Layer;
using lighttest::LightTest;
using lighttest::Step;

// Three LEDs start lit. Playing an empty step list must zero every packed colour.
TEST_F(LightTest, EmptyStepListTurnsEveryLedOff)
{
    engine.Resize(3);
    engine.FillLeds({1, 2, 3}, 200);
    engine.SetLightSteps({});
    engine.PlayLightSequence();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(engine.GetLedColor(i), 0u);
}

// 64 ticks are exactly 1000 ms: the step is still shown then, and changes one tick later.
TEST_F(LightTest, StepChangesOnFirstPassPastItsDuration)
{
    // Two static steps of 1000 ms on one LED. The first pass shows step 0's colour right away.
    engine.Resize(1);
    engine.SetLightSteps({Step(1, 4, 4, 0, 0, 1000, 1, 1, 1), Step(1, 4, 4, 0, 0, 1000, 2, 2, 2)});
    engine.PlayLightSequence();
    EXPECT_EQ(Colour(0), (Rgb{1, 1, 1}));
    // 64 ticks × 15.625 ms = 1000 ms, not yet past the duration, so the index stays 0.
    Ticks(64);
    engine.PlayLightSequence();
    EXPECT_EQ(engine.GetStepIndex(), 0);
    // 65 ticks = 1015.6 ms, which is past 1000, so this pass moves to step 1. The new colour is
    // checked only after one more pass.
    Ticks(1);
    engine.PlayLightSequence();
    EXPECT_EQ(engine.GetStepIndex(), 1);
    engine.PlayLightSequence();
    EXPECT_EQ(Colour(0), (Rgb{2, 2, 2}));
}

// 60 ticks into a 1000 ms step, the list is replaced. The new first step then runs its full 100 ms
// from the replacement: 7 ticks later it is over, while 60 + 7 ticks would mean nothing here.
TEST_F(LightTest, ReplacingTheStepsGivesTheFirstStepItsWholeTime)
{
    engine.Resize(1);
    engine.SetLightSteps({Step(1, 4, 4, 0, 0, 1000)});
    engine.PlayLightSequence();
    Ticks(60);
    engine.SetLightSteps({Step(1, 4, 4, 0, 0, 100, 1, 1, 1), Step(1, 4, 4, 0, 0, 100)});
    engine.PlayLightSequence();
    EXPECT_EQ(engine.GetStepIndex(), 0);
    Ticks(7);  // 109 ms
    engine.PlayLightSequence();
    EXPECT_EQ(engine.GetStepIndex(), 1);
}

TEST_F(LightTest, StepSubModesTheirThresholdsAndPhaseWraps)
{
    engine.Resize(1);
    // Static at speed 0 renders every 8th pass, its phase wrapping at 9.
    engine.SetLightSteps({Step(1, 4, 0, 0, 0, 100000, 5, 6, 7)});
    for (int pass = 1; pass <= 7; ++pass) engine.PlayLightSequence();
    EXPECT_EQ(engine.GetLedColor(0), 0u);
    engine.PlayLightSequence();
    EXPECT_EQ(Colour(0), (Rgb{5, 6, 7}));
    // After eight passes the player phase is 1, since the render that lit the LED advanced it
    // once.
    EXPECT_EQ(engine.m_playerPhase, 1);

    // After a wave leaves the phase high, breathing wraps it to 0 before reading its curve.
    engine.m_playerPhase = 191;
    // The counter is cleared so the next sub-mode's pass count starts from zero, not from where
    // static left it.
    engine.m_playerCounter = 0;
    engine.SetLightSteps({Step(0, 4, 4, 0, 0, 100000)});
    engine.PlayLightSequence();
    EXPECT_EQ(engine.m_playerPhase, 0);
    EXPECT_EQ(engine.GetLed(0).level, 0);

    // Spectrum uses the keyboard's row: speed 1 renders every 5th pass.
    engine.m_playerCounter = 0;
    // Spectrum at speed 1: passes 1 to 4 keep the phase at 0, and the fifth moves it to 1 and
    // shows ColorWheel[1].
    engine.SetLightSteps({Step(5, 4, 1, 0, 0, 100000)});
    for (int pass = 1; pass <= 4; ++pass) engine.PlayLightSequence();
    EXPECT_EQ(engine.m_playerPhase, 0);
    engine.PlayLightSequence();
    EXPECT_EQ(engine.m_playerPhase, 1);
    EXPECT_EQ(Colour(0), light::ColorWheel[1]);
}

// A single-colour wave step at phase 179 on two LEDs gives levels 21 and 60. Both LEDs keep the
// step's default colour.
TEST_F(LightTest, SingleColourWaveStepLevels)
{
    engine.Resize(2);
    engine.RenderStepWave(Step(4, 4, 0, 0, 0, 0), 179);
    EXPECT_EQ(Levels(), (std::vector<int>{21, 60}));
    EXPECT_EQ(Colour(0), (Rgb{10, 20, 30}));
}

TEST_F(LightTest, MultiColourWaveStepStartsByDirection)
{
    engine.Resize(2);
    engine.RenderStepWave(Step(4, 4, 0, 0, 1, 0), 191);  // phase + 1 = 192 starts at 0
    EXPECT_EQ(Colour(0), light::ColorWheel[0]);
    // In direction 0, LED 1 is 12 wheel entries after LED 0: 0 + 12 = 12.
    EXPECT_EQ(Colour(1), light::ColorWheel[12]);
    engine.RenderStepWave(Step(4, 4, 0, 1, 1, 0), 0);  // 192 - 0 starts at 191
    EXPECT_EQ(Colour(0), light::ColorWheel[191]);
    // In direction 1 the offset still adds 12: (191 + 12) % 192 = 11.
    EXPECT_EQ(Colour(1), light::ColorWheel[11]);
}

// A multi-colour breathing step keeps showing (255, 1, 0) on every one of 300 passes. Its colour
// never moves along the wheel.
TEST_F(LightTest, MultiColourBreathingStepStaysOnFirstWheelEntry)
{
    engine.Resize(1);
    engine.SetLightSteps({Step(0, 4, 4, 0, 1, 100000)});
    for (int pass = 0; pass < 300; ++pass) {
        engine.PlayLightSequence();
        ASSERT_EQ(Colour(0), (Rgb{255, 1, 0})) << pass;
    }
}

// A blink step takes its timing from the page setting, not from the step's own speed. Page speed 4
// keeps it on for 12 ticks (187.5 ms) and turns it off at 13 ticks (203 ms).
TEST_F(LightTest, StepBlinkIsTimedByThePageSpeed)
{
    engine.Resize(1);
    Setting(4, 4, 0, 0, 0, 0, 0);  // page speed 4: 200 ms
    engine.SetLightSteps({Step(2, 4, 0, 0, 1, 100000)});
    engine.PlayLightSequence();  // first flip: on, wheel = phase 1 + 14
    EXPECT_EQ(Colour(0), light::ColorWheel[15]);
    Ticks(12);
    engine.PlayLightSequence();
    EXPECT_EQ(engine.GetLed(0).level, 255);
    Ticks(1);
    engine.PlayLightSequence();
    EXPECT_EQ(engine.GetLedColor(0), 0u);
}

// Layer 5 is kind 1 at brightness 2, which gives level 135 and colour (1,2,3). Layer 6 is kind 4
// and blanks the LED. LED 7 has no layer and keeps the filled frame's level of 77. Three frames
// check that the override holds on each one.
TEST_F(LightTest, StaticAndOffLayersOverrideTheFrame)
{
    engine.Resize(8);
    std::vector<LightInfoRecord> layers(8, LightInfoRecord{});
    layers[5] = Layer(1, 2, 0, 0, 1, 2, 3);
    layers[6] = Layer(4, 4, 0, 0, 9, 9, 9);
    engine.SetLayers(layers);
    for (int frame = 0; frame < 3; ++frame) {
        engine.FillLeds({50, 50, 50}, 77);
        engine.ApplyKeyLightLayers();
        EXPECT_EQ(engine.GetLed(5).level, 135);
        EXPECT_EQ(Colour(5), (Rgb{1, 2, 3}));
        EXPECT_EQ(engine.GetLedColor(6), 0u);
        EXPECT_EQ(engine.GetLed(7).level, 77);  // no layer: the renderer's frame stays
    }
}

TEST_F(LightTest, BreathingLayerWheelEndsAlternating191And192)
{
    engine.Resize(1);
    engine.SetLayers({Layer(0, 4, 14, 1, 0, 0, 0)});  // 18 a frame: a breath every 8 frames
    // Frame 8m + 1 shows the wheel after m breaths.
    std::vector<Rgb> shown;
    // 8 × 195 + 1 = 1561 frames, enough to sample the wheel after breaths 190 to 195.
    for (int frame = 1; frame <= 8 * 195 + 1; ++frame) {
        engine.ApplyKeyLightLayers();
        // frame / 8 >= 190 keeps frames 1521, 1529 and so on up to 1561, which is six samples. The
        // expected list shows the wheel reaching 192 and then alternating 191, 192, 191.
        if (frame % 8 == 1 && frame / 8 >= 190) shown.push_back(Colour(0));
    }
    const auto& w = light::ColorWheel;
    EXPECT_EQ(shown, (std::vector<Rgb>{w[190], w[191], w[192], w[191], w[192], w[191]}));
}

// The blink layer uses the same tick thresholds as the blink renderer. Three flips go on, off, on,
// and move the wheel 14, 28, 42. LED 1 is static, but its blink wheel reaches 42 while it keeps
// showing (1,1,1).
TEST_F(LightTest, BlinkLayerPeriodsAndTimingForEveryKind)
{
    const struct { int speed; int ticksBefore; int ticksAt; } cases[] = {
        {0, 102, 103}, {1, 76, 77}, {2, 51, 52}, {3, 25, 26}, {4, 12, 13},
    };
    for (const auto& c : cases) {
        // Resize clears the LEDs and the layers, so each speed starts without the previous case's
        // layers.
        engine.Resize(2);
        // LED 0 blinks; LED 1 is static, but its blink timing runs all the same.
        engine.SetLayers({Layer(2, 4, c.speed, 1, 0, 0, 0), Layer(1, 4, c.speed, 1, 1, 1, 1)});
        engine.ApplyKeyLightLayers();  // first flip: on, wheel 14
        EXPECT_EQ(Colour(0), light::ColorWheel[14]) << c.speed;
        Ticks(c.ticksBefore);
        engine.ApplyKeyLightLayers();
        EXPECT_EQ(engine.GetLed(0).level, 255) << c.speed;
        Ticks(c.ticksAt - c.ticksBefore);
        engine.ApplyKeyLightLayers();
        EXPECT_EQ(engine.GetLedColor(0), 0u) << c.speed;
        // A full period after the off flip, the LED flips back on with the wheel now at 42.
        Ticks(c.ticksAt);
        engine.ApplyKeyLightLayers();
        EXPECT_EQ(Colour(0), light::ColorWheel[42]) << c.speed;  // 14 a flip
        EXPECT_EQ(engine.LayerBlinkWheel(1), 42) << c.speed;
        EXPECT_EQ(Colour(1), (Rgb{1, 1, 1}));
    }
}

TEST_F(LightTest, CycleLayerStepsItsWheelByTheSpeedTable)
{
    engine.Resize(1);
    engine.SetLayers({Layer(3, 4, 2, 0, 0, 0, 0)});  // every 4th frame; loading draws the 1st
    EXPECT_EQ(Colour(0), light::ColorWheel[0]);
    // Loading counts as the first of the four frames, so the third call here is the fourth frame,
    // and only that call steps the wheel to entry 1.
    for (int frame = 0; frame < 2; ++frame) engine.ApplyKeyLightLayers();
    EXPECT_EQ(Colour(0), light::ColorWheel[0]);
    engine.ApplyKeyLightLayers();
    EXPECT_EQ(Colour(0), light::ColorWheel[1]);
}

// A multi-colour wave from phase 190 gives LEDs 0 to 2 the colours listed, all at level 255.
TEST_F(LightTest, HeadsetMultiColourWaveFromPhase190)
{
    engine.Resize(3);
    Setting(4, 0, 1, 1, 0, 0, 0);
    engine.m_phase = 190;
    engine.RenderWave();
    EXPECT_EQ(Colour(0), (Rgb{255, 1, 0}));
    EXPECT_EQ(Colour(1), (Rgb{255, 81, 0}));
    EXPECT_EQ(Colour(2), (Rgb{248, 255, 0}));
    EXPECT_EQ(Levels(), (std::vector<int>{255, 255, 255}));
}

// The single-colour wave's curve has 96 entries, so a phase of 190 wraps to 0 before use. Here LED
// 1 reads curve entry 10, so LEDs are 10 positions apart.
TEST_F(LightTest, HeadsetSingleColourWaveStaysInsideTheShortCurve)
{
    engine.Resize(13);
    Setting(4, 0, 1, 0, 1, 2, 3);
    engine.m_phase = 190;  // left by a mode with a longer cycle
    engine.RenderWave();
    EXPECT_EQ(engine.m_phase, 0);
    EXPECT_EQ(engine.GetLed(0).level, 21);  // 22 * 255 >> 8
    EXPECT_EQ(engine.GetLed(1).level, light::BreathCurve96[10] * 255 >> 8);
}

// With no strip flag set, 10 frames of both chases leave all 13 LEDs at level 0, in single and
// multi colour.
TEST_F(LightTest, ChasesWithoutAFlagStayDark)
{
    engine.Resize(13);
    for (const int multi : {0, 1}) {
        Setting(4, 0, 1, multi, 9, 9, 9, 6);
        for (int frame = 0; frame < 10; ++frame) {
            engine.RenderChase();
            engine.RenderChasePairs();
        }
        for (int i = 0; i < 13; ++i) EXPECT_EQ(engine.GetLed(i).level, 0) << multi << ' ' << i;
    }
}

// With the flag at 0 and the chase counter at 2, one render lights key 0, decays it to 215 and
// moves the flag to 1. The LED shows 215 × 255 >> 8 = 214 in the set colour.
TEST_F(LightTest, ChaseLightsAFlaggedKeyAndDecays)
{
    engine.Resize(13);
    Setting(4, 0, 1, 0, 9, 8, 7, 6);
    engine.SetStripFlag(0, 1);
    engine.m_chaseCounter = 2;
    engine.RenderChase();  // lights key 0 then moves the flag up; key 0 decays once
    EXPECT_EQ(engine.StripFlag(1), 1);
    EXPECT_EQ(engine.KeyLevel(0), 215);
    EXPECT_EQ(engine.GetLed(0).level, 215 * 255 >> 8);
    EXPECT_EQ(Colour(0), (Rgb{9, 8, 7}));
}
