#include "platform/win32/clock.h"

#include "platform/win32/handle.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class SteadyClock : public Win32Clock {
public:
    std::int64_t NowNs() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void SleepUntilNs(std::int64_t deadlineNs) override {
        std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::nanoseconds(deadlineNs))));
    }
};

SteadyClock g_steadyClock;
std::atomic<Win32Clock*> g_clock{&g_steadyClock};

std::int64_t TickFloor(std::int64_t ns) { return ns - ns % kWin32TickNs; }

}  // namespace

// Good for any clock that runs with real time: waits in real time for what is left, and
// looks again, since the clock and the steady clock need not agree on the origin.
bool Win32Clock::SleepUntilNsOr(std::int64_t deadlineNs, const std::function<bool()>& wokenLocked,
                                Win32Waitable* object) {
    std::unique_lock lock(Win32Waitable::WaitLock());
    Win32WaitScope scope(lock, &object, object != nullptr ? 1 : 0);
    for (;;) {
        if (wokenLocked()) return true;
        const std::int64_t left = deadlineNs - NowNs();
        if (left <= 0) return false;
        scope.WaitUntil(std::chrono::steady_clock::now() + std::chrono::nanoseconds(left));
    }
}

std::int64_t Win32ManualClock::NowNs() {
    std::lock_guard lock(mutex_);
    return now_;
}

void Win32ManualClock::SleepUntilNs(std::int64_t deadlineNs) {
    std::unique_lock lock(mutex_);
    auto it = deadlines_.insert(deadlineNs);
    changed_.notify_all();
    changed_.wait(lock, [&] { return now_ >= deadlineNs; });
    deadlines_.erase(it);
    changed_.notify_all();
}

bool Win32ManualClock::SleepUntilNsOr(std::int64_t deadlineNs, const std::function<bool()>& wokenLocked,
                                      Win32Waitable* object) {
    std::multiset<std::int64_t>::iterator it;
    {
        std::lock_guard lock(mutex_);
        it = deadlines_.insert(deadlineNs);
        changed_.notify_all();
    }
    bool woken;
    {
        // Lock order: the wait lock, then the clock's own (NowNs); NotifyMoved never holds both.
        std::unique_lock lock(Win32Waitable::WaitLock());
        Win32WaitScope scope(lock, &object, object != nullptr ? 1 : 0);
        for (;;) {
            if (wokenLocked()) {
                woken = true;
                break;
            }
            if (NowNs() >= deadlineNs) {
                woken = false;
                break;
            }
            scope.Wait();
        }
    }
    std::lock_guard lock(mutex_);
    deadlines_.erase(it);
    changed_.notify_all();
    return woken;
}

void Win32ManualClock::NotifyMoved() {
    changed_.notify_all();
    // Passing through the wait lock orders this after any waiter's look at the time, so a
    // waiter that saw the old time is already waiting and gets the notification.
    Win32Waitable::NotifyAllWaiters();
}

void Win32ManualClock::AdvanceNs(std::int64_t deltaNs) {
    {
        std::lock_guard lock(mutex_);
        now_ += deltaNs;
    }
    NotifyMoved();
}

void Win32ManualClock::SetNs(std::int64_t nowNs) {
    {
        std::lock_guard lock(mutex_);
        now_ = nowNs;
    }
    NotifyMoved();
}

std::size_t Win32ManualClock::SleeperCount() {
    std::lock_guard lock(mutex_);
    return deadlines_.size();
}

std::int64_t Win32ManualClock::EarliestDeadlineNs() {
    std::lock_guard lock(mutex_);
    return deadlines_.empty() ? -1 : *deadlines_.begin();
}

bool Win32ManualClock::WaitForSleepers(std::size_t n, unsigned timeoutMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return deadlines_.size() >= n; });
}

std::int64_t Win32JumpClock::NowNs() { return g_steadyClock.NowNs() + offset_.load(); }

void Win32JumpClock::JumpTo(std::int64_t deadlineNs) {
    std::int64_t offset = offset_.load();
    for (;;) {
        const std::int64_t needed = deadlineNs - g_steadyClock.NowNs();
        if (needed <= offset || offset_.compare_exchange_weak(offset, needed)) return;
    }
}

void Win32JumpClock::SleepUntilNs(std::int64_t deadlineNs) {
    JumpTo(deadlineNs);
    // A thread that sleeps in a loop still lets the others run.
    std::this_thread::yield();
}

bool Win32JumpClock::SleepUntilNsOr(std::int64_t deadlineNs, const std::function<bool()>& wokenLocked,
                                    Win32Waitable*) {
    {
        std::lock_guard lock(Win32Waitable::WaitLock());
        if (wokenLocked()) return true;
    }
    SleepUntilNs(deadlineNs);
    return false;
}

void Win32SetClock(Win32Clock* clock) { g_clock.store(clock ? clock : &g_steadyClock); }

Win32Clock& Win32GetClock() { return *g_clock.load(); }

ULONGLONG GetTickCount64() {
    std::int64_t now = Win32GetClock().NowNs();
    if (now < 0) now = 0;
    return static_cast<ULONGLONG>(TickFloor(now) / 1'000'000);
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    Win32Clock& clock = Win32GetClock();
    if (milliseconds == INFINITE) {
        // Nothing wakes such a sleeper; sleep in long steps rather than overflow the deadline.
        for (;;) clock.SleepUntilNs(clock.NowNs() + 3600LL * 1'000'000'000);
    }
    const std::int64_t wanted = clock.NowNs() + static_cast<std::int64_t>(milliseconds) * 1'000'000;
    std::int64_t deadline = TickFloor(wanted);
    if (deadline < wanted) deadline += kWin32TickNs;
    clock.SleepUntilNs(deadline);
}
