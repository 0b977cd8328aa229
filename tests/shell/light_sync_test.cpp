// Synchronised lighting: the effect on a stepped tick clock, and the thread writing into the
// LED lists of the pages that take part.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "devices/JunovaUSBDevice.h"
#include "devices/light/LightEngine.h"
#include "devices/light/LightTables.h"
#include "shell/LightSync.h"
#include "shell/MainWnd.h"
#include "shell/Startup.h"
#include "shell_fixture.h"

namespace {

using shell::LightSyncEffect;
using shell::SyncLightSettings;

// GetTickCount at the k-th tick boundary of the 15.625 ms clock.
DWORD TickTime(int k) { return static_cast<DWORD>(k * 15625LL / 1000); }

// Compares all four channels, level included. An RGB match whose brightness differs still fails,
// which is how the level values in the tables (135, 195, 255) get checked.
bool Same(const LedColor& a, const LedColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.level == b.level;
}

// Builds the colour the spectrum and multi-colour breathing effects should give: entry i of
// light::ColorWheel, with the level supplied separately because the tests expect it apart from the
// wheel entry. i must be inside the table.
LedColor Wheel(int i, std::uint8_t level)
{
    const light::Rgb rgb = light::ColorWheel[i];
    return LedColor{rgb.r, rgb.g, rgb.b, level};
}

// One row of the table: the settings passed to every Advance, how many counted ticks to run, how
// many of them must be steps, and the colour of the last step.
struct StepCase {
    const char* name;
    SyncLightSettings settings;
    int ticks;            // counted ticks run
    int steps;            // steps expected among them
    LedColor last;        // the colour of the last step
};

// Worked example, first row: at speed 0 a step falls every 8 ticks, so 16 ticks give 2 steps.
// Level 2 shows as 135 and level 4 as 255. The unknown-type row expects 0 steps, so its colour is
// never compared.
const StepCase kCases[] = {
    {"static level 2 at speed 0: every 8 ticks", {1, 2, 0, 0, 0, 10, 20, 30}, 16, 2, {10, 20, 30, 135}},
    {"a level above 4 reads as 4", {1, 9, 0, 0, 0, 1, 2, 3}, 8, 1, {1, 2, 3, 255}},
    {"speed 3: every 2 ticks", {1, 4, 3, 0, 0, 1, 2, 3}, 10, 5, {1, 2, 3, 255}},
    {"speeds 5 to 14 step once per tick", {1, 4, 5, 0, 0, 1, 2, 3}, 7, 7, {1, 2, 3, 255}},
    {"a speed above 14 reads as 14", {1, 4, 200, 0, 0, 1, 2, 3}, 7, 7, {1, 2, 3, 255}},
    {"off", {4, 4, 4, 0, 0, 1, 2, 3}, 3, 3, {0, 0, 0, 0}},
    {"spectrum at speed 4: one wheel entry per tick", {3, 1, 4, 0, 0, 0, 0, 0}, 5, 5, Wheel(5, 80)},
    {"breathing up, fixed colour: phase 4 of the curve", {0, 4, 4, 1, 0, 100, 0, 0}, 4, 4, {100, 0, 0, 3}},
    {"breathing down from 0 wraps to the end of the curve", {0, 4, 4, 0, 0, 0, 100, 0}, 3, 3, {0, 100, 0, 1}},
    {"no effect for an unknown type", {7, 4, 4, 0, 0, 1, 2, 3}, 5, 0, {}},
};

// Each row gets a fresh effect. Every tick is advanced twice: first at the previous tick's time,
// which must not step, then at the new one, which may step.
TEST(LightSyncEffect, StepsFollowTheCountedTicks)
{
    for (const StepCase& c : kCases) {
        SCOPED_TRACE(c.name);
        LightSyncEffect effect;
        // TickTime(0) is 0, so the k-th tick boundary is the k-th counted tick. Example:
        // TickTime(3) = 46875 / 1000 = 46.
        effect.Start(TickTime(0));
        int steps = 0;
        LedColor last{};
        for (int k = 1; k <= c.ticks; ++k) {
            LedColor colour{};
            // A pass without a new tick counts nothing.
            EXPECT_FALSE(effect.Advance(TickTime(k - 1), c.settings, colour));
            // Advance reports a step by returning true and filling colour. Only then is the colour
            // kept as the last step.
            if (effect.Advance(TickTime(k), c.settings, colour)) {
                ++steps;
                last = colour;
            }
        }
        EXPECT_EQ(steps, c.steps);
        // With no step expected, last stays zero-initialised and there is nothing to compare.
        if (c.steps) {
            EXPECT_TRUE(Same(last, c.last)) << int(last.red) << " " << int(last.green) << " " << int(last.blue)
                                            << " " << int(last.level);
        }
    }
}

// At speed 4 the spectrum moves one wheel entry per tick. After 192 steps it is back at entry 0,
// and step 193 gives entry 1, both at level 255.
TEST(LightSyncEffect, SpectrumWrapsAfter192Steps)
{
    LightSyncEffect effect;
    effect.Start(0);
    const SyncLightSettings spectrum{3, 4, 4, 0, 0, 0, 0, 0};
    LedColor colour{};
    for (int k = 1; k <= 192; ++k) ASSERT_TRUE(effect.Advance(TickTime(k), spectrum, colour));
    EXPECT_TRUE(Same(colour, Wheel(0, 255)));
    ASSERT_TRUE(effect.Advance(TickTime(193), spectrum, colour));
    EXPECT_TRUE(Same(colour, Wheel(1, 255)));
}

// Starting at 100000 shows that timing runs from Start's time, not from zero. 64 × 6 = 384 ticks
// span 6000 ms, enough for at least three toggles, since the first switch to lit counts as one.
TEST(LightSyncEffect, BlinkAtSpeed0TogglesNoSoonerThan1600ms)
{
    LightSyncEffect effect;
    const DWORD start = 100000;
    effect.Start(start);
    const SyncLightSettings blink{2, 3, 0, 0, 0, 9, 8, 7};
    std::vector<DWORD> toggles;
    bool on = false;
    for (int k = 1; k <= 64 * 6; ++k) {
        const DWORD now = start + TickTime(k);
        LedColor colour{};
        if (!effect.Advance(now, blink, colour)) continue;
        // Lit means a non-zero level. A lit step must carry the configured colour at level 195,
        // the value for level 3.
        const bool lit = colour.level != 0;
        if (lit != on) toggles.push_back(now);
        on = lit;
        if (lit) {
            EXPECT_TRUE(Same(colour, LedColor{9, 8, 7, 195}));
        }
    }
    ASSERT_GE(toggles.size(), 3u);
    for (std::size_t i = 1; i < toggles.size(); ++i) {
        EXPECT_GE(toggles[i] - toggles[i - 1], 1600u);
        // Toggles are tested at each step: every 8 ticks (125 ms).
        EXPECT_LT(toggles[i] - toggles[i - 1], 1600u + 126u);
    }
}

// Traced: tick 1 (phase 1) moves the wheel to 16. Tick 128 brings the phase back to 0 and the
// wheel to 32. Tick 129 (phase 1 again) gives 48. The level is 0 each time.
TEST(LightSyncEffect, MultiColourBreathMovesTheWheelBy16AtTheBottom)
{
    LightSyncEffect effect;
    effect.Start(0);
    const SyncLightSettings breath{0, 4, 4, 1, 1, 0, 0, 0};
    LedColor colour{};
    // Phases 1 and 0 (after the wrap) both move the colour: 16 and then 32 entries on.
    ASSERT_TRUE(effect.Advance(TickTime(1), breath, colour));
    EXPECT_TRUE(Same(colour, Wheel(16, 0)));
    for (int k = 2; k <= 128; ++k) ASSERT_TRUE(effect.Advance(TickTime(k), breath, colour));
    EXPECT_TRUE(Same(colour, Wheel(32, 0)));
    ASSERT_TRUE(effect.Advance(TickTime(129), breath, colour));
    EXPECT_TRUE(Same(colour, Wheel(48, 0)));
}

// Polls pred up to 300 times, dispatching this thread's window messages and sleeping 10 ms each
// round (about 3 s). It returns pred's final value, so false means it timed out.
template <class Pred>
bool PumpUntil(Pred pred)
{
    for (int i = 0; i < 300 && !pred(); ++i) {
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

using LightSyncThread = ShellFixture;

TEST_F(LightSyncThread, PagesThatTakePartGetTheColourUntilSyncIsWithdrawn)
{
    shell::CorvaneApp app;
    ASSERT_TRUE(app.Start());
    shell::CMainWnd* wnd = app.Window();
    // The light-sync thread must exist once the app has started, before the settings below are
    // set.
    ASSERT_TRUE(wnd->HasThread(shell::kLightSyncSlot));
    const std::vector<CJunovaUSBDevice*> keyboards = wnd->Pages(shell::CMainWnd::kKeyboardPages);
    ASSERT_EQ(keyboards.size(), 1u);
    CJunovaUSBDevice* page = keyboards.front();
    CHidTransport& transport = page->GetCommandTransport();

    // Static effect, level 2, pure red. The expected LED colour is red at level 135.
    shell::SetSyncLightSettings({1, 2, 4, 0, 0, 255, 0, 0});
    // Held but not connected: the thread stays idle.
    transport.m_bLightHold = TRUE;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(page->Light().GetLed(0).red, 0);

    // With the hold already set, opening the transport lets the thread write into the page's LED
    // list.
    transport.m_bOpen = TRUE;
    // Every LED of the page, the last one too.
    EXPECT_TRUE(PumpUntil([&] {
        return Same(page->Light().GetLed(0), LedColor{255, 0, 0, 135}) &&
               Same(page->Light().GetLed(169), LedColor{255, 0, 0, 135});
    }));

    // Withdrawing sync clears the hold. The blue settings that follow must then never reach the
    // page: after 100 ms the LEDs are still the earlier red.
    wnd->SetSyncAvailable(0);
    EXPECT_FALSE(transport.m_bLightHold.load());
    shell::SetSyncLightSettings({1, 2, 4, 0, 0, 0, 0, 255});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(Same(page->Light().GetLed(0), LedColor{255, 0, 0, 135}));

    // Closing the transport and emptying the shared settings comes before teardown, which must
    // return 0.
    transport.m_bOpen = FALSE;
    shell::SetSyncLightSettings({});
    EXPECT_EQ(app.Teardown(), 0);
}

}  // namespace
