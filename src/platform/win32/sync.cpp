/*
 * Provides this layer's events, mutexes, waits, threads, critical sections and interlocked calls
 * on top of its Win32Waitable objects. Each state change of an Event, Mutex or Thread is made
 * under the single Win32Waitable::WaitLock(), and NotifyWaiters() is called once that lock is
 * dropped. WaitForMultipleObjects tests with IsSignalledLocked and takes with ConsumeLocked under
 * the same lock, so testing and taking an object is one step. Named mutexes come from the
 * cross-process bus when Win32GetBus() returns one, else from a table in this process.
 * CreateThread and GetCurrentThreadId draw ids from one shared counter, so layer threads and
 * foreign threads get distinct ids.
 */
#include "platform/win32/sync.h"

#include "platform/win32/remote.h"
#include "platform/win32/sync_objects.h"
#include "platform/win32/window_state.h"

#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>
#include <vector>

using win32_detail::Event;
using win32_detail::Mutex;
using win32_detail::Thread;

// --- Events --------------------------------------------------------------------------------

void Event::Set() {
    {
        // The flag changes under WaitLock() so a wait's test-and-consume sees either the old state
        // or the new one, never a mix; waiters are notified only after the lock is released.
        std::lock_guard lock(WaitLock());
        signalled_ = true;
    }
    NotifyWaiters();
}

// No notification is needed here: clearing the flag cannot satisfy any wait.
void Event::Reset() {
    std::lock_guard lock(WaitLock());
    signalled_ = false;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR) {
    SetLastError(ERROR_SUCCESS);
    // The name and security attributes are dropped; the handle holds shared ownership of the
    // Event.
    return Win32MakeHandle(std::make_shared<Event>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
    // A handle that does not resolve to an Event fails with ERROR_INVALID_HANDLE.
    auto object = Win32LookupHandleAs<Event>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto object = Win32LookupHandleAs<Event>(event);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    object->Reset();
    return TRUE;
}

// --- Mutexes -------------------------------------------------------------------------------

bool Mutex::IsSignalledLocked() const { return count_ == 0 || owner_ == GetCurrentThreadId(); }

// A wait calls this only after IsSignalledLocked passed, meaning the mutex is free or already held
// by this thread. Each take deepens the recursion: two takes by the owner leave count_ at 2, and
// two Release calls are then needed.
void Mutex::ConsumeLocked() {
    owner_ = GetCurrentThreadId();
    ++count_;
}

bool Mutex::Release() {
    {
        std::lock_guard lock(WaitLock());
        // A free mutex, or one held by another thread, cannot be released.
        if (count_ == 0 || owner_ != GetCurrentThreadId()) return false;
        // owner_ is cleared at depth 0 so the free mutex no longer counts as held by the last
        // owner's thread id.
        if (--count_ == 0) owner_ = 0;
    }
    NotifyWaiters();
    return true;
}

namespace {

// The table holds weak references, so it does not keep a mutex alive. Once its last handle closes,
// lock() yields null and the next CreateMutexW with that name makes a new mutex.
struct NamedMutexes {
    std::mutex mutex;
    std::map<std::wstring, std::weak_ptr<Win32Waitable>> byName;
};

NamedMutexes& LocalNamedMutexes() {
    // The table is allocated and never freed, so it stays valid for calls made while static
    // objects are being destroyed.
    static NamedMutexes* table = new NamedMutexes;
    return *table;
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    // A null or empty name gives a private mutex that no other CreateMutexW call can open.
    if (!name || !*name) {
        auto mutex = std::make_shared<Mutex>();
        if (initialOwner) {
            // AcquireLocked requires WaitLock() to be held.
            std::lock_guard lock(Win32Waitable::WaitLock());
            mutex->AcquireLocked();
        }
        SetLastError(ERROR_SUCCESS);
        return Win32MakeHandle(mutex);
    }
    if (Win32Bus* bus = Win32GetBus()) {
        bool existed = false;
        std::shared_ptr<Win32MutexObject> shared = bus->CreateNamedMutex(name, initialOwner != FALSE, &existed);
        if (!shared) {
            // The bus may fail without setting an error. ERROR_ACCESS_DENIED is then reported, so
            // a null result always comes with a failure code.
            if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        HANDLE handle = Win32MakeHandle(shared);
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return handle;
    }
    NamedMutexes& table = LocalNamedMutexes();
    std::lock_guard tableLock(table.mutex);
    // For a new name, operator[] inserts an empty weak_ptr, and lock() gives null just as it does
    // for an expired entry.
    std::shared_ptr<Win32Waitable> existing = table.byName[name].lock();
    if (existing) {
        HANDLE handle = Win32MakeHandle(existing);
        // As on Windows, an existing mutex is opened but not taken: initialOwner is ignored.
        SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    auto mutex = std::make_shared<Mutex>();
    if (initialOwner) {
        std::lock_guard lock(Win32Waitable::WaitLock());
        mutex->AcquireLocked();
    }
    // Only a weak reference is stored; the returned handle keeps the mutex alive.
    table.byName[name] = mutex;
    HANDLE handle = Win32MakeHandle(mutex);
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE handle) {
    // The lookup is by Win32MutexObject, so both the local mutex and a bus mutex are released
    // through their own Release().
    auto mutex = Win32LookupHandleAs<Win32MutexObject>(handle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!mutex->Release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}

// --- Waits ---------------------------------------------------------------------------------

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs) {
    // A count of 0 or above 64 fails before any handle is looked up.
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // All handles are resolved to owning pointers first, so an object survives even if its handle
    // is closed during the wait. A single bad handle fails the whole call.
    std::vector<std::shared_ptr<Win32Waitable>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto object = Win32LookupHandleAs<Win32Waitable>(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    // Under WaitLock(): the result if the wait is satisfied now, else WAIT_TIMEOUT.
    auto satisfied = [&]() -> DWORD {
        // With waitAll, nothing is consumed unless every object is signalled, so a wait never
        // takes only part of its set.
        if (waitAll) {
            for (const auto& object : objects)
                if (!object->IsSignalledLocked()) return WAIT_TIMEOUT;
            for (const auto& object : objects) object->ConsumeLocked();
            return WAIT_OBJECT_0;
        }
        // With waitAny, the lowest signalled index wins and only that object is consumed. For
        // example, with objects 0 and 2 signalled, the call returns WAIT_OBJECT_0 and object 2
        // stays signalled.
        for (DWORD i = 0; i < count; ++i) {
            if (objects[i]->IsSignalledLocked()) {
                objects[i]->ConsumeLocked();
                return WAIT_OBJECT_0 + i;
            }
        }
        return WAIT_TIMEOUT;
    };
    // A thread with windows that waits for another thread to end cannot serve that thread's
    // SendMessageW meanwhile; such calls get 0 at once, so the worker can see its stop event
    // and end instead of the two waiting for each other.
    std::vector<DWORD> awaitedThreads;
    for (const auto& object : objects)
        if (auto thread = std::dynamic_pointer_cast<Thread>(object)) awaitedThreads.push_back(thread->id);
    // Sends are broken only when this thread waits on at least one thread and has a message queue.
    const bool breakSends = !awaitedThreads.empty() && win32_detail::CurrentThreadHasQueue();

    // The raw pointers given to the wait scope stay valid because objects still holds ownership.
    std::vector<Win32Waitable*> raw;
    raw.reserve(objects.size());
    for (const auto& object : objects) raw.push_back(object.get());
    // The deadline is fixed once, so wakeups that leave the wait unsatisfied do not lengthen the
    // total timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The generation is read before sends are cancelled, so a send that arrives afterwards can
        // be noticed at the check below.
        unsigned generation = win32_detail::SendGeneration();
        if (breakSends) win32_detail::CancelSendsFromThreads(awaitedThreads);
        std::unique_lock lock(Win32Waitable::WaitLock());
        DWORD result = satisfied();
        // A timeout of 0 checks once and returns without sleeping.
        if (result != WAIT_TIMEOUT || timeoutMs == 0) return result;
        // When SendGeneration() has moved since the loop began, the loop runs again to cancel once
        // more before it sleeps.
        if (breakSends && win32_detail::SendGeneration() != generation) continue;
        // The scope registers this waiter with every object for the sleep only. Each wakeup goes
        // round the loop, which rechecks the objects and cancels sends again.
        Win32WaitScope scope(lock, raw.data(), raw.size());
        if (timeoutMs == INFINITE) {
            scope.Wait();
        } else if (!scope.WaitUntil(deadline)) {
            // One last look: the state may have changed just as the time ran out.
            return satisfied();
        }
    }
}

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
    // A single-object wait is a wait-any on one handle, so it returns WAIT_OBJECT_0 on success.
    return WaitForMultipleObjects(1, &handle, FALSE, timeoutMs);
}

DWORD Win32WaitTickClock(HANDLE hEvent, DWORD milliseconds) {
    auto object = Win32LookupHandleAs<Win32Waitable>(hEvent);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // INFINITE does not involve the clock and behaves exactly like WaitForSingleObject.
    if (milliseconds == INFINITE) return WaitForSingleObject(hEvent, INFINITE);
    Win32Clock& clock = Win32GetClock();
    const std::int64_t now = clock.NowNs();
    // floor is the start of the current tick.
    const std::int64_t floor = now - now % kWin32TickNs;
    const std::int64_t wanted = static_cast<std::int64_t>(milliseconds) * 1'000'000;
    std::int64_t deadline;
    // Some examples, in ticks: with now at 2.3, a wait under one tick (0 included) ends at 3. With
    // now at 2.3, a wait of 1.7 ticks ends exactly at 4. A wait of 1.9 ticks gives 4.2, which
    // rounds up to 5.
    if (wanted < kWin32TickNs) {
        deadline = floor + kWin32TickNs;
    } else {
        const std::int64_t end = now + wanted;
        deadline = end - end % kWin32TickNs;
        if (deadline < end) deadline += kWin32TickNs;
    }
    // The predicate both tests and consumes, so an auto-reset event that ends the pause is taken,
    // as in a wait.
    const bool woken = clock.SleepUntilNsOr(
        deadline,
        [&] {
            if (!object->IsSignalledLocked()) return false;
            object->ConsumeLocked();
            return true;
        },
        object.get());
    return woken ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// --- Threads -------------------------------------------------------------------------------

namespace {
// The counter starts at 1, so 0 is never handed out as an id.
std::atomic<DWORD> g_nextThreadId{1};
// 0 means no id has been assigned to this thread yet.
thread_local DWORD t_threadId = 0;
// Set only on threads started by CreateThread.
thread_local bool t_layerThread = false;
}  // namespace

bool win32_detail::InLayerThread() { return t_layerThread; }

DWORD GetCurrentThreadId() {
    // A thread that this layer did not start gets its id lazily, on its first call.
    if (t_threadId == 0) t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

void Thread::Finish(DWORD exitCode) {
    {
        std::lock_guard lock(WaitLock());
        // finished_ and exitCode_ change together under the lock, so GetExitCodeThread never sees
        // one without the other.
        finished_ = true;
        exitCode_ = exitCode;
    }
    NotifyWaiters();
}

void Thread::Resume() {
    {
        std::lock_guard lock(WaitLock());
        suspended = false;
    }
    NotifyWaiters();
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<Thread>();
    // suspended is set before the std::thread exists, so the new thread sees it on its first
    // check.
    thread->suspended = (flags & CREATE_SUSPENDED) != 0;
    // The id is taken here so the caller, the handle and the new thread all have the same number
    // before the thread runs.
    DWORD id = g_nextThreadId.fetch_add(1);
    thread->id = id;
    try {
        // The thread keeps its own reference, so closing the handle early is harmless.
        std::thread([thread, start, parameter, id] {
            // GetCurrentThreadId inside the new thread returns the id that CreateThread gave out.
            t_threadId = id;
            t_layerThread = true;
            {
                // A suspended thread sleeps on its own Thread object until Resume clears the flag
                // and notifies.
                std::unique_lock lock(Win32Waitable::WaitLock());
                Win32Waitable* self = thread.get();
                Win32WaitScope scope(lock, &self, 1);
                while (thread->suspended) scope.Wait();
            }
            DWORD code = 0;
            // When ExitThread throws ThreadExit, the thread ends with that code, just as if the
            // function had returned it.
            try {
                code = start(parameter);
            } catch (const win32_detail::ThreadExit& exit) {
                code = exit.code;
            }
            // Signalling the Thread object after the function returns is what wakes the thread's
            // waiters.
            thread->Finish(code);
        }).detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId) *threadId = id;
    SetLastError(ERROR_SUCCESS);
    return Win32MakeHandle(thread);
}

std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned(__stdcall* start)(void*),
                              void* parameter, unsigned flags, unsigned* threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    static_assert(sizeof(unsigned) == sizeof(DWORD));
    // Same shape of function on this ABI; the cast keeps one thread start path.
    auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(start));
    DWORD id = 0;
    // stackSize is passed on, and CreateThread ignores it.
    HANDLE handle = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stackSize, routine,
                                 parameter, flags, &id);
    if (threadId) *threadId = id;
    // A failed CreateThread returns nullptr, which becomes 0 here.
    return reinterpret_cast<std::uintptr_t>(handle);
}

DWORD ResumeThread(HANDLE handle) {
    auto thread = Win32LookupHandleAs<Thread>(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    // The previous suspend state becomes the returned count, 1 or 0. Calling Resume on a running
    // thread only notifies.
    bool was;
    {
        std::lock_guard lock(Win32Waitable::WaitLock());
        was = thread->suspended;
    }
    thread->Resume();
    return was ? 1 : 0;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    auto thread = Win32LookupHandleAs<Thread>(handle);
    if (!thread || !exitCode) {
        // A bad handle is reported before a null output pointer.
        SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // While the thread runs, the code is STILL_ACTIVE_CODE (259), so a thread that returns 259
    // cannot be told apart from a running one.
    std::lock_guard lock(Win32Waitable::WaitLock());
    *exitCode = thread->ExitCodeLocked();
    return TRUE;
}

DWORD GetThreadId(HANDLE handle) {
    auto thread = Win32LookupHandleAs<Thread>(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return thread->id;
}

// --- Critical sections ---------------------------------------------------------------------
// The recursive mutex is constructed with the CRITICAL_SECTION itself; these calls only keep
// the callers' sequence readable.

void InitializeCriticalSection(LPCRITICAL_SECTION) {}

// The spin count is ignored and the call always succeeds.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION, DWORD) { return TRUE; }

void DeleteCriticalSection(LPCRITICAL_SECTION) {}

// Each Enter locks the recursive mutex once; an owner that entered twice must leave twice.
void EnterCriticalSection(LPCRITICAL_SECTION section) { section->mutex.lock(); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    return section->mutex.try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) { section->mutex.unlock(); }

// --- Interlocked ---------------------------------------------------------------------------

LONG InterlockedIncrement(LONG volatile* value) {
    // Like InterlockedDecrement below, this returns the new value.
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(LONG volatile* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    // On a mismatch, the builtin writes the current target into comparand; on a match, comparand
    // already equals the old value. Example: with target 5, comparand 5 and exchange 9, target
    // becomes 9 and the result is 5. With target 7, target is unchanged and the result is 7.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
