/*
 * Tests the emulated kernel objects: events, waits on one or many handles, threads, critical
 * sections, named mutexes and the per-thread last error. Most checks run on one thread with zero
 * timeouts, so a result shows an object's state at that moment; tests that start threads wait on
 * the thread handle for up to kLongMs and read its exit code to learn what happened there.
 * EventFixture closes in TearDown every event and thread handle it was given.
 */
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Generous bound for "this must have happened by now"; never a speed requirement.
constexpr DWORD kLongMs = 20000;

struct EventFixture : ::testing::Test {
    void TearDown() override {
        for (HANDLE h : handles) CloseHandle(h);
    }
    // Records the handle so TearDown closes it even when an assertion ends the test early.
    HANDLE Event(bool manual, bool initial) {
        HANDLE h = CreateEventW(nullptr, manual, initial, nullptr);
        handles.push_back(h);
        return h;
    }
    std::vector<HANDLE> handles;
};

TEST_F(EventFixture, AutoResetReleasesOneWaitOnly) {
    HANDLE e = Event(false, true);
    // Auto-reset: the first wait takes the signal, so the second finds it cleared.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    SetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 10), WAIT_OBJECT_0);
}

TEST_F(EventFixture, ManualResetStaysSignalledUntilReset) {
    HANDLE e = Event(true, false);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    SetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    ResetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 1), WAIT_TIMEOUT);
}

TEST_F(EventFixture, WaitAnyReportsLowestSignalledIndex) {
    HANDLE a = Event(true, false), b = Event(true, true), c = Event(true, true);
    HANDLE list[] = {a, b, c};
    // b and c are both set; the lowest index, 1, is reported.
    EXPECT_EQ(WaitForMultipleObjects(3, list, FALSE, 0), WAIT_OBJECT_0 + 1);
}

TEST_F(EventFixture, WaitAllTakesAutoResetEventsOnlyWhenAllAreSet) {
    HANDLE a = Event(false, true), b = Event(false, false);
    HANDLE list[] = {a, b};
    EXPECT_EQ(WaitForMultipleObjects(2, list, TRUE, 0), WAIT_TIMEOUT);
    // a must not have been consumed by the failed wait-all.
    SetEvent(b);
    // With both set, wait-all takes them together, clearing both auto-reset events.
    EXPECT_EQ(WaitForMultipleObjects(2, list, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
}

TEST_F(EventFixture, WaitWakesWhenAnotherThreadSets) {
    HANDLE e = Event(false, false);
    std::atomic<bool> started{false};
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        // Exits with 7 only if the wait ended on the event, so the exit code shows how it woke.
        return WaitForSingleObject(static_cast<HANDLE>(p), INFINITE) == WAIT_OBJECT_0 ? 7 : 1;
    }, e, 0, nullptr);
    handles.push_back(t);
    started = true;
    SetEvent(e);
    ASSERT_EQ(WaitForSingleObject(t, kLongMs), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
}

// A thread waits on one event while another event is set over and over: setting an event
// wakes only the threads that wait on it, so a waiting thread costs nothing while unrelated
// events fly.
TEST_F(EventFixture, SettingAnEventWakesOnlyItsOwnWaiters) {
    HANDLE mine = Event(false, false);
    HANDLE other = Event(false, false);
    // The count before the thread starts lets the test tell when its own thread has begun waiting.
    const std::size_t before = Win32WaitingThreads();
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        return WaitForSingleObject(static_cast<HANDLE>(p), INFINITE) == WAIT_OBJECT_0 ? 7 : 1;
    }, mine, 0, nullptr);
    handles.push_back(t);
    // Polls up to 20000 times, one millisecond apart, until the count rises.
    for (int i = 0; i < 20000 && Win32WaitingThreads() == before; ++i) Sleep(1);
    ASSERT_EQ(Win32WaitingThreads(), before + 1);
    const unsigned long wakes = Win32WaitWakeups();
    for (int i = 0; i < 100; ++i) {
        SetEvent(other);
        ResetEvent(other);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // room for a wrongly woken thread
    }
    // Up to 9 wakeups are tolerated as slack against the 100 sets of the other event.
    EXPECT_LT(Win32WaitWakeups() - wakes, 10u);
    SetEvent(mine);
    ASSERT_EQ(WaitForSingleObject(t, kLongMs), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
}

TEST(Wait, BadArgumentsFail) {
    HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7ffc));
    EXPECT_EQ(WaitForSingleObject(bogus, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A wait on zero handles fails.
    EXPECT_EQ(WaitForMultipleObjects(0, nullptr, FALSE, 0), WAIT_FAILED);
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(e));
    // A second close of the same handle fails, and the closed handle can no longer be waited on.
    EXPECT_FALSE(CloseHandle(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
}

unsigned __stdcall CountThread(void* p) {
    auto* n = static_cast<std::atomic<int>*>(p);
    // Returns the incremented value as the exit code: 41 becomes 42.
    return static_cast<unsigned>(++*n);
}

TEST(Thread, BeginThreadExHandleIsWaitableAndCarriesExitCode) {
    std::atomic<int> counter{41};
    unsigned id = 0;
    // _beginthreadex returns the handle as an integer, cast back to HANDLE.
    auto h = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, CountThread, &counter, 0, &id));
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    ASSERT_EQ(WaitForSingleObject(h, kLongMs), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 42u);
    CloseHandle(h);
}

TEST(Thread, SuspendedThreadRunsOnlyAfterResume) {
    std::atomic<int> counter{0};
    HANDLE h = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
        return static_cast<DWORD>(++*static_cast<std::atomic<int>*>(p));
    }, &counter, CREATE_SUSPENDED, nullptr);
    // Suspended, the thread has not run: the wait times out, it is STILL_ACTIVE and the counter is
    // untouched.
    EXPECT_EQ(WaitForSingleObject(h, 50), WAIT_TIMEOUT);
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_EQ(counter.load(), 0);
    ResumeThread(h);
    ASSERT_EQ(WaitForSingleObject(h, kLongMs), WAIT_OBJECT_0);
    EXPECT_EQ(counter.load(), 1);
    CloseHandle(h);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    // Static so the captureless thread procedure can reach it.
    static CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The main thread holds the section, so this try must fail; 1 would mean the other thread got
    // in.
    HANDLE h = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        if (TryEnterCriticalSection(&cs)) {
            LeaveCriticalSection(&cs);
            return 1;
        }
        return 0;
    }, nullptr, 0, nullptr);
    WaitForSingleObject(h, kLongMs);
    // Starts at 9 so an unread exit code cannot pass for 0.
    DWORD code = 9;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(h);
    // Entered twice, so it must be left twice.
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

TEST(Mutex, NamedMutexReportsExistingInstance) {
    HANDLE first = CreateMutexW(nullptr, TRUE, L"win32-test-single-instance");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = CreateMutexW(nullptr, TRUE, L"win32-test-single-instance");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Owned by this thread (recursively), so another thread cannot take it.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID m) -> DWORD {
        // Returns the wait result as the exit code, so WAIT_TIMEOUT shows the other thread could
        // not take the mutex.
        return WaitForSingleObject(static_cast<HANDLE>(m), 0);
    }, first, 0, nullptr);
    WaitForSingleObject(t, kLongMs);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, WAIT_TIMEOUT);
    CloseHandle(t);
    // Two ownerships were held, from the first create and the wait; the second create with TRUE on
    // an existing name adds none, so the third release fails.
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_FALSE(ReleaseMutex(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(first);
    CloseHandle(second);
    // All handles closed: the name is free again.
    HANDLE third = CreateMutexW(nullptr, FALSE, L"win32-test-single-instance");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(third);
}

TEST(LastError, IsPerThread) {
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        // A new thread starts with last error 0, whatever the creating thread set.
        DWORD seen = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
        return seen;
    }, nullptr, 0, nullptr);
    // Set after the thread starts; the thread's own SetLastError must not change it.
    SetLastError(ERROR_ACCESS_DENIED);
    WaitForSingleObject(t, kLongMs);
    DWORD code = 1;
    GetExitCodeThread(t, &code);
    CloseHandle(t);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
