// The system tick. GetTickCount advances in whole ticks of 15.625 ms (64 per second), and a
// Sleep ends on a tick boundary no earlier than asked; Sleep(0) only yields. The light effects
// count their speeds in these ticks, so the step matters, not only the average rate.
//
// The clock is injectable: tests install a Win32ManualClock and step it by hand. Waits with
// time-outs, message-loop timers and SendMessageTimeoutW use the real monotonic clock;
// Win32WaitTickClock (sync.h) is the wait that follows this clock and also ends on an event.
#pragma once

#include "platform/win32/wintypes.h"

class Win32Waitable;

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

// Length of one system tick in nanoseconds (15.625 ms).
constexpr std::int64_t kWin32TickNs = 15'625'000;

class Win32Clock {
public:
    virtual ~Win32Clock() = default;
    // Monotonic time in nanoseconds since an arbitrary origin.
    virtual std::int64_t NowNs() = 0;
    // Blocks until NowNs() >= deadlineNs.
    virtual void SleepUntilNs(std::int64_t deadlineNs) = 0;
    // Blocks until NowNs() >= deadlineNs (false) or wokenLocked() is true (true). wokenLocked
    // runs with Win32Waitable::WaitLock() held and looks at `object`, whose NotifyWaiters
    // follows whatever makes it true, as every waitable kind does.
    virtual bool SleepUntilNsOr(std::int64_t deadlineNs, const std::function<bool()>& wokenLocked,
                                Win32Waitable* object);
};

// A clock that moves only when the test calls Advance/Set. Sleepers block until it reaches
// their deadline.
class Win32ManualClock : public Win32Clock {
public:
    explicit Win32ManualClock(std::int64_t startNs = 0) : now_(startNs) {}
    std::int64_t NowNs() override;
    void SleepUntilNs(std::int64_t deadlineNs) override;
    bool SleepUntilNsOr(std::int64_t deadlineNs, const std::function<bool()>& wokenLocked,
                        Win32Waitable* object) override;
    void AdvanceNs(std::int64_t deltaNs);
    void SetNs(std::int64_t nowNs);
    // Number of threads sleeping on the clock (Sleep and Win32WaitTickClock alike), and the earliest deadline among them (-1 if none).
    std::size_t SleeperCount();
    std::int64_t EarliestDeadlineNs();
    // Blocks (really) until at least n threads sleep on the clock; returns false after
    // timeoutMs of real time.
    bool WaitForSleepers(std::size_t n, unsigned timeoutMs);

private:
    // Wakes the sleepers of both kinds after now_ changed.
    void NotifyMoved();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t now_;
    std::multiset<std::int64_t> deadlines_;
};

// A clock that runs with real time but never waits: a sleeper moves it to its deadline at once,
// and a wait on an event sees only what is signalled already. For programs whose runs must not
// pay the pauses a real device needs (the fuzz targets); the program never installs it.
class Win32JumpClock : public Win32Clock {
public:
    std::int64_t NowNs() override;
    void SleepUntilNs(std::int64_t deadlineNs) override;
    bool SleepUntilNsOr(std::int64_t deadlineNs, const std::function<bool()>& wokenLocked,
                        Win32Waitable* object) override;
    // Time jumped over so far.
    std::int64_t JumpedNs() const { return offset_.load(); }

private:
    void JumpTo(std::int64_t deadlineNs);
    // Only grows, so the clock never runs backwards whichever sleeper jumps first.
    std::atomic<std::int64_t> offset_{0};
};

// Installs the clock used by GetTickCount/Sleep; nullptr restores the real monotonic clock.
// The caller keeps the clock alive while installed.
void Win32SetClock(Win32Clock* clock);
Win32Clock& Win32GetClock();

// Milliseconds at the last tick boundary; wraps after about 49.7 days, as on Windows.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD milliseconds);
