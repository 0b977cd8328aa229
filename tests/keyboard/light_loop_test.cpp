// The light thread's pacing, on a stepped clock: counted ticks between frames by effect and
// speed, and the sequence player's effects.
#include <gtest/gtest.h>

#include "devices/keyboard/KeyboardLightLoop.h"
#include "platform/win32/clock.h"

using keyboard::CKeyboardLightLoop;

namespace {

class KeyboardLightLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manual clock is installed before Begin() so the loop counts on it; TearDown removes
        // it again because m_clock is destroyed with the fixture.
        Win32SetClock(&m_clock);
        m_engine.Resize(keyboard::kLedCount);
        m_loop.Begin();
    }
    void TearDown() override { Win32SetClock(nullptr); }
    // Light and Fx are fixed at 4 and 1, so only the effect and the speed differ between the cases
    // that use this.
    void Mode(int effect, int speed)
    {
        PackedLightSetting s{};
        s.info.SelectItem = static_cast<BYTE>(effect);
        s.info.Speed = static_cast<BYTE>(speed);
        s.info.Light = 4;
        s.info.Fx = 1;
        m_engine.SetLightSetting(s);
    }
    // One pass a tick later; the pass numbers that rendered.
    std::vector<int> Passes(int count, bool tickEach = true)
    {
        std::vector<int> rendered;
        // Passes are numbered from 1, so a frame every n ticks shows up at n, 2n and so on; each
        // tick is 15,625,000 ns.
        for (int i = 1; i <= count; ++i) {
            if (tickEach)
                m_clock.AdvanceNs(15'625'000);
            if (m_loop.Step())
                rendered.push_back(i);
        }
        return rendered;
    }

    Win32ManualClock m_clock{1'000'000'000'000};
    light::CLightEngine m_engine;
    keyboard::CKeyboardEffects m_effects{m_engine, [](int) { return keyboard::kNoPosition; }};
    // Members are built in declaration order, so m_engine and m_effects already exist when the
    // loop takes references to them.
    CKeyboardLightLoop m_loop{m_engine, m_effects};
};

}  // namespace

TEST_F(KeyboardLightLoopTest, IntervalsInCountedTicks)
{
    struct Case {
        int effect;
        int speed;
        std::vector<int> rendered;  // of 24 ticked passes
    };
    // Each case renders every nth tick: effect 2 at speed 0 every 12, effect 17 every 3, effect 29
    // at speed 3 every 2, effect 1 at speed 1 every 5; 24 is a multiple of each.
    for (const Case& c : {Case{2, 0, {12, 24}}, Case{17, 0, {3, 6, 9, 12, 15, 18, 21, 24}},
                          Case{29, 3, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}}, Case{1, 1, {5, 10, 15, 20}}}) {
        SCOPED_TRACE(testing::Message() << "effect " << c.effect << " speed " << c.speed);
        Mode(c.effect, c.speed);
        // Begin() after the mode change restarts the count, so the first frame falls at this
        // case's interval and not where the previous case left off.
        m_loop.Begin();
        EXPECT_EQ(Passes(24), c.rendered);
    }
}

TEST_F(KeyboardLightLoopTest, ThresholdZeroAndTheSequenceRenderOnEveryPass)
{
    const std::vector<int> all = {1, 2, 3, 4};
    for (auto [effect, speed] : {std::pair{2, 4}, {2, 3}, {0, 0}, {19, 2}, {31, 0}}) {
        SCOPED_TRACE(testing::Message() << "effect " << effect << " speed " << speed);
        Mode(effect, speed);
        m_loop.Begin();
        // The clock is not advanced here, so rendering on all four passes shows that these modes
        // wait for no counted time.
        EXPECT_EQ(Passes(4, false), all) << "no tick counted";
    }
    // The empty sequence shows every LED off.
    m_engine.SetLed(7, {1, 2, 3}, 200);
    // Effect 0 with no sequence loaded into the engine: one step must switch off LED 7, which was
    // lit at level 200 just before.
    Mode(0, 0);
    m_loop.Step();
    EXPECT_EQ(m_engine.GetLed(7).level, 0);
}
