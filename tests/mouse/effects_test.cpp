// The mouse's light preview: the mode table on a stepped tick clock, the wave over the LED
// groups, and the reactive fade a key press starts.
#include <gtest/gtest.h>

#include "devices/mouse/MouseEffects.h"
#include "platform/win32/clock.h"

using mouse::CMouseEffects;
using mouse::CMouseLightLoop;

namespace {

class MouseEffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Win32SetClock(&m_clock);
        m_engine.Resize(mouse::kMouseLedCount);
        m_loop.Begin();
    }
    void TearDown() override { Win32SetClock(nullptr); }
    void Mode(int mode, int speed, bool multi = false)
    {
        PackedLightSetting s{};
        s.info.SelectItem = static_cast<BYTE>(mode);
        s.info.Speed = static_cast<BYTE>(speed);
        s.info.Light = 4;
        s.info.MultiColor = multi ? 1 : 0;
        s.info.Red = 0x80;
        s.info.Green = 0x40;
        s.info.Blue = 0x20;
        m_engine.SetLightSetting(s);
    }
    // Passes a tick apart; the pass numbers that rendered.
    std::vector<int> Passes(int mode, int speed, int count)
    {
        std::vector<int> rendered;
        for (int i = 1; i <= count; ++i) {
            m_clock.AdvanceNs(15'625'000);
            if (m_loop.Step(static_cast<std::uint8_t>(mode), static_cast<std::uint8_t>(speed)))
                rendered.push_back(i);
        }
        return rendered;
    }

    Win32ManualClock m_clock{1'000'000'000'000};
    light::CLightEngine m_engine;
    CMouseEffects m_effects{m_engine};
    CMouseLightLoop m_loop{m_engine, m_effects};
};

}  // namespace

TEST_F(MouseEffectsTest, ModeTableIntervalsInCountedTicks)
{
    struct Case {
        int mode;
        int speed;
        std::vector<int> rendered;  // of 32 passes
    };
    const Case cases[] = {
        {5, 0, {16, 32}},
        {0, 0, {8, 16, 24, 32}},
        {7, 1, {6, 12, 18, 24, 30}},  // the plain breathing's row
        {4, 4, {}},                   // filled below: every pass
        {9, 0, {}},                   // the sequence: every pass
        {12, 3, {}},                  // past the table: the sequence
    };
    for (Case c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " speed " << c.speed);
        if (c.rendered.empty())
            for (int i = 1; i <= 32; ++i)
                c.rendered.push_back(i);
        Mode(c.mode, c.speed);
        m_loop.Begin();
        EXPECT_EQ(Passes(c.mode, c.speed, 32), c.rendered);
    }
    // Passes within one tick count nothing.
    m_loop.Begin();
    for (int i = 0; i < 20; ++i)
        m_loop.Step(0, 4);
    EXPECT_EQ(m_loop.CountedTicks(), 0);
}

// The light thread sleeps through the passes that would only count: the frames must still
// come on the ticks that pass by pass gives them.
TEST_F(MouseEffectsTest, SleepingToTheNextFrameKeepsTheFrameTicks)
{
    const std::pair<int, int> modes[] = {{5, 0}, {0, 0}, {7, 1}, {3, 3}, {4, 4}, {9, 0}};
    for (const auto& [mode, speed] : modes) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " speed " << speed);
        Mode(mode, speed);
        m_loop.Begin();
        const std::vector<int> each = Passes(mode, speed, 40);
        m_loop.Begin();
        std::vector<int> slept;
        int tick = 0;
        int passes = 1;
        while (tick + passes <= 40) {
            tick += passes;
            m_clock.AdvanceNs(15'625'000LL * passes);
            if (m_loop.Step(static_cast<std::uint8_t>(mode), static_cast<std::uint8_t>(speed), passes - 1))
                slept.push_back(tick);
            passes = m_loop.PassesToNextFrame(static_cast<std::uint8_t>(mode), static_cast<std::uint8_t>(speed));
            ASSERT_GE(passes, 1);
        }
        EXPECT_EQ(slept, each);
    }
}

TEST_F(MouseEffectsTest, WaveWalksTheGroupsSevenWheelStepsApart)
{
    Mode(0, 4, true);
    std::uint8_t phase = 0;
    for (int frame = 0; frame < 3; ++frame) {
        m_effects.RenderWave();
        phase = light::StepPhase(0, 192, phase, 1);
        const int p = (phase + 1) % 192;
        for (std::size_t g = 0; g < mouse::kLedGroups.size(); ++g)
            for (int led : mouse::kLedGroups[g]) {
                if (led < 0)
                    continue;
                const light::Rgb want = light::ColorWheel[static_cast<std::size_t>((p + 7 * static_cast<int>(g)) % 192)];
                const LedColor got = m_engine.GetLed(led);
                EXPECT_EQ((light::Rgb{got.red, got.green, got.blue}), want) << "frame " << frame << " LED " << led;
                EXPECT_EQ(got.level, 255);
            }
    }
}

TEST_F(MouseEffectsTest, KeyPressFadesEveryLedInTheReactiveModeOnly)
{
    Mode(3, 4);
    m_effects.OnKeyPressed();
    EXPECT_EQ(m_effects.FadeState(0), mouse::kFadeIdle);
    Mode(6, 4);
    m_effects.OnKeyPressed();
    m_effects.RenderChase();
    for (int led = 0; led < mouse::kMouseLedCount; ++led) {
        EXPECT_EQ(m_engine.KeyLevel(led), 255);
        EXPECT_EQ(m_engine.GetLed(led).level, 254) << "LED " << led;
        EXPECT_EQ(m_effects.FadeState(led), mouse::kFadeFalling);
    }
    for (int frame = 1; frame <= 17; ++frame) {
        m_effects.RenderChase();
        EXPECT_EQ(m_engine.KeyLevel(0) == 0, frame == 17) << "frame " << frame;
    }
    EXPECT_EQ(m_engine.GetLed(14).level, 0);
}

TEST_F(MouseEffectsTest, ChaseSkipsLedsPastTheList)
{
    m_engine.Resize(7);
    Mode(5, 0, true);
    m_effects.Restart();
    for (int i = 0; i < 40; ++i)
        m_effects.RenderChasePairs();
    m_effects.RenderWave();
    m_effects.RenderChase();
    EXPECT_EQ(m_engine.LedCount(), 7);
}

// A preview that slept unseen catches up on waking: its frame is the one it would show had it
// run all along, also past many cycles (which it skips whole).
TEST_F(MouseEffectsTest, CatchingUpAfterASleepShowsTheFrameOfTheClock)
{
    struct Case {
        int mode, speed;
        bool multi;
        int ticks;
    };
    const Case cases[] = {
        {0, 2, true, 37},        // wave, hue cycle
        {0, 0, false, 83'000},   // wave, set colour, past four cycle lengths
        {1, 4, false, 20'005},   // spectrum, one frame a tick
        {2, 3, true, 70'001},    // breathing through the colours
        {7, 1, false, 41'000},   // preset breathing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " ticks " << c.ticks);
        const auto mode = static_cast<std::uint8_t>(c.mode);
        const auto speed = static_cast<std::uint8_t>(c.speed);
        light::CLightEngine running;
        running.Resize(mouse::kMouseLedCount);
        CMouseEffects runningEffects{running};
        CMouseLightLoop runningLoop{running, runningEffects};
        light::CLightEngine slept;
        slept.Resize(mouse::kMouseLedCount);
        CMouseEffects sleptEffects{slept};
        CMouseLightLoop sleptLoop{slept, sleptEffects};
        Mode(c.mode, c.speed, c.multi);
        running.SetLightSetting(m_engine.GetLightSetting());
        slept.SetLightSetting(m_engine.GetLightSetting());
        runningLoop.Begin();
        sleptLoop.Begin();
        for (int tick = 0; tick < c.ticks; ++tick) {
            m_clock.AdvanceNs(15'625'000);
            runningLoop.Step(mode, speed);
        }
        sleptLoop.CatchUp(mode, speed, c.ticks);
        for (int led = 0; led < mouse::kMouseLedCount; ++led)
            ASSERT_EQ(slept.GetLedColor(led), running.GetLedColor(led)) << "LED " << led;
        EXPECT_EQ(sleptLoop.PassesToNextFrame(mode, speed), runningLoop.PassesToNextFrame(mode, speed));
    }
}
