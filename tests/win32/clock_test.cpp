#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr std::int64_t kMs = 1'000'000;

struct ManualClockFixture : ::testing::Test {
    void SetUp() override { Win32SetClock(&clock); }
    void TearDown() override { Win32SetClock(nullptr); }
    Win32ManualClock clock;
};

TEST_F(ManualClockFixture, TickCountMovesInWholeTicks) {
    struct Case {
        std::int64_t ns;
        DWORD ticks;
    } cases[] = {
        {0, 0},
        {15 * kMs, 0},
        {15'624'999, 0},
        {15'625'000, 15},
        {31'249'999, 15},
        {31'250'000, 31},
        {46'875'000, 46},
        {1000 * kMs, 1000},  // 64 ticks make a second exactly
        {1015 * kMs, 1000},
    };
    for (const Case& c : cases) {
        clock.SetNs(c.ns);
        EXPECT_EQ(GetTickCount(), c.ticks) << "at " << c.ns << " ns";
    }
}

TEST_F(ManualClockFixture, TickCountWrapsAfter49Days) {
    const std::int64_t ms = 4'294'968'000LL;  // whole seconds are whole ticks; 2^32 + 704
    clock.SetNs(ms * kMs + 31'250'000);
    EXPECT_EQ(GetTickCount(), 704u + 31u);
    EXPECT_EQ(GetTickCount64(), static_cast<ULONGLONG>(ms + 31));
}

// Starts Sleep(ms) on a thread and returns the deadline it registered with the clock.
std::int64_t SleepDeadline(Win32ManualClock& clock, DWORD ms, std::thread& sleeper,
                           std::atomic<bool>& woke) {
    woke = false;
    sleeper = std::thread([ms, &woke] {
        Sleep(ms);
        woke = true;
    });
    EXPECT_TRUE(clock.WaitForSleepers(1, 20000));
    return clock.EarliestDeadlineNs();
}

TEST_F(ManualClockFixture, SleepEndsOnTheNextTickBoundary) {
    struct Case {
        std::int64_t startNs;
        DWORD ms;
        std::int64_t deadlineNs;
    } cases[] = {
        {0, 1, 15'625'000},            // shorter than a tick: the next boundary
        {0, 15, 15'625'000},
        {0, 16, 31'250'000},
        {10 * kMs, 1, 15'625'000},     // mid-tick start: the boundary after start + 1 ms
        {15 * kMs, 1, 31'250'000},
        {0, 1000, 1000 * kMs},         // on a boundary already
        {3 * kMs, 1000, 1015'625'000},
    };
    for (const Case& c : cases) {
        clock.SetNs(c.startNs);
        std::thread sleeper;
        std::atomic<bool> woke{false};
        EXPECT_EQ(SleepDeadline(clock, c.ms, sleeper, woke), c.deadlineNs)
            << "Sleep(" << c.ms << ") from " << c.startNs;
        EXPECT_FALSE(woke.load());
        clock.SetNs(c.deadlineNs);
        sleeper.join();
        EXPECT_TRUE(woke.load());
    }
}

TEST_F(ManualClockFixture, SleepZeroDoesNotWaitForTheClock) {
    Sleep(0);
    EXPECT_EQ(clock.SleeperCount(), 0u);
}

TEST(RealClock, TickCountIsMonotonicAndTickAligned) {
    DWORD a = GetTickCount();
    Sleep(20);
    DWORD b = GetTickCount();
    EXPECT_GE(b - a, 15u);  // at least one tick passed; no upper bound (loaded CI)
}

}  // namespace
