#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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

struct JumpClockFixture : ::testing::Test {
    void SetUp() override { Win32SetClock(&clock); }
    void TearDown() override { Win32SetClock(nullptr); }
    Win32JumpClock clock;
};

// An hour's sleep returns (the test would hang otherwise) with the clock past its tick boundary.
TEST_F(JumpClockFixture, SleepJumpsToItsTickBoundary) {
    for (DWORD ms : {1u, 15u, 16u, 3'600'000u}) {
        const std::int64_t before = clock.NowNs();
        Sleep(ms);
        const std::int64_t after = clock.NowNs();
        EXPECT_GE(after - before, static_cast<std::int64_t>(ms) * kMs) << "Sleep(" << ms << ")";
        // The tick count has reached the wanted time: the jump went to the boundary after it.
        EXPECT_GE(GetTickCount64(), static_cast<ULONGLONG>((before + ms * kMs) / kMs)) << "Sleep(" << ms << ")";
    }
    EXPECT_GE(clock.JumpedNs(), 3'600'000 * kMs);
}

// Sleepers on several threads each get past their own deadline, and nobody sees time go back.
TEST_F(JumpClockFixture, ConcurrentSleepersKeepTheClockMonotonic) {
    std::atomic<bool> backwards{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::int64_t last = clock.NowNs();
            for (int i = 0; i < 200; ++i) {
                const std::int64_t deadline = last + (t + 1) * 7 * kMs;
                clock.SleepUntilNs(deadline);
                const std::int64_t now = clock.NowNs();
                if (now < deadline) backwards = true;
                last = now;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(backwards.load());
}

TEST_F(JumpClockFixture, TickWaitEndsOnASignalledEventOrJumps) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetEvent(event);
    const std::int64_t before = clock.NowNs();
    EXPECT_EQ(Win32WaitTickClock(event, 60'000), WAIT_OBJECT_0);
    EXPECT_LT(clock.JumpedNs(), 60'000 * kMs);
    // The auto-reset event was taken; the next wait runs out at once, a minute later.
    EXPECT_EQ(Win32WaitTickClock(event, 60'000), WAIT_TIMEOUT);
    EXPECT_GE(clock.NowNs() - before, 60'000 * kMs);
    CloseHandle(event);
}

}  // namespace
