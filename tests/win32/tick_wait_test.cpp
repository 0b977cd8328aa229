#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

constexpr std::int64_t kMs = 1'000'000;

struct TickWait : ::testing::Test {
    void SetUp() override { Win32SetClock(&clock); }
    void TearDown() override {
        Win32SetClock(nullptr);
        if (event) CloseHandle(event);
    }
    // Starts the wait on a thread and returns once it is registered with the clock.
    std::future<DWORD> StartWait(DWORD ms) {
        std::size_t before = clock.SleeperCount();
        auto result = std::async(std::launch::async, [this, ms] { return Win32WaitTickClock(event, ms); });
        EXPECT_TRUE(clock.WaitForSleepers(before + 1, 20000));
        return result;
    }
    Win32ManualClock clock;
    HANDLE event = nullptr;
};

TEST_F(TickWait, EndsOnTheEventWithTheClockStill) {
    for (BOOL manualReset : {FALSE, TRUE}) {
        event = CreateEventW(nullptr, manualReset, FALSE, nullptr);
        auto result = StartWait(60000);
        SetEvent(event);
        EXPECT_EQ(result.get(), WAIT_OBJECT_0);
        // The auto-reset event was consumed by the wait; the manual one stays set.
        EXPECT_EQ(WaitForSingleObject(event, 0), manualReset ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        EXPECT_EQ(clock.NowNs(), 0);
        EXPECT_EQ(clock.SleeperCount(), 0u);
        CloseHandle(event);
        event = nullptr;
    }
}

TEST_F(TickWait, EndsAtTheTickBoundary) {
    struct Case {
        std::int64_t startNs;
        DWORD ms;
        std::int64_t deadlineNs;
    } cases[] = {
        {0, 0, 15'625'000},              // less than a tick: the next boundary, never at once
        {0, 1, 15'625'000},
        {10 * kMs, 15, 15'625'000},
        {15'625'000, 0, 31'250'000},     // on a boundary: the following one
        {0, 16, 31'250'000},             // a tick or more: first boundary at or after now + ms
        {0, 1000, 1000 * kMs},
        {3 * kMs, 1000, 1015'625'000},
    };
    event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    for (const Case& c : cases) {
        clock.SetNs(c.startNs);
        auto result = StartWait(c.ms);
        EXPECT_EQ(clock.EarliestDeadlineNs(), c.deadlineNs) << c.ms << " ms from " << c.startNs;
        clock.SetNs(c.deadlineNs - 1);
        EXPECT_EQ(result.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
        clock.AdvanceNs(1);
        EXPECT_EQ(result.get(), WAIT_TIMEOUT);
    }
    // Time running out left the event alone.
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
}

TEST_F(TickWait, SignalledEventEndsAtOnce) {
    event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(Win32WaitTickClock(event, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_EQ(clock.SleeperCount(), 0u);
}

TEST_F(TickWait, InfiniteWaitsForTheEventAlone) {
    event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto result = std::async(std::launch::async, [this] { return Win32WaitTickClock(event, INFINITE); });
    clock.AdvanceNs(3600'000 * kMs);
    SetEvent(event);
    EXPECT_EQ(result.get(), WAIT_OBJECT_0);
}

TEST_F(TickWait, BadHandleFails) {
    HANDLE closed = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    CloseHandle(closed);
    for (HANDLE bad : {HANDLE(nullptr), INVALID_HANDLE_VALUE, closed}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(Win32WaitTickClock(bad, 10), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    EXPECT_EQ(clock.SleeperCount(), 0u);
}

// The real clock: the same wait ends on its own, and on the event long before its time.
TEST(TickWaitRealClock, EndsOnTimeOrEvent) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_EQ(Win32WaitTickClock(event, 1), WAIT_TIMEOUT);
    std::thread setter([event] { SetEvent(event); });
    EXPECT_EQ(Win32WaitTickClock(event, 600000), WAIT_OBJECT_0);
    setter.join();
    CloseHandle(event);
}

}  // namespace
