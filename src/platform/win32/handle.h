// Kernel-object handles. Every HANDLE names an object derived from Win32Object, kept in one
// process-wide table; the HANDLE value is a table key, never a pointer, so a stale or forged
// handle fails with ERROR_INVALID_HANDLE instead of touching freed memory.
//
// Other layers add their own kinds (the HID layer's open device files, for example): derive
// from Win32Object (or Win32Waitable when WaitForSingleObject must work on it), then hand the
// object to Win32MakeHandle. CloseHandle drops the table's reference; the object lives on while
// a caller still holds a std::shared_ptr from Win32LookupHandle (a thread blocked in a wait, a
// reader inside ReadFile), and OnClose runs once, on the closing thread, before that.
#pragma once

#include "platform/win32/errors.h"
#include "platform/win32/wintypes.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class Win32Object : public std::enable_shared_from_this<Win32Object> {
public:
    virtual ~Win32Object() = default;
    // Called by CloseHandle when the last handle to the object goes away. Kinds that own I/O
    // cancel it here and wait for callers that are still inside their calls.
    virtual void OnClose() {}
};

// An object a thread can wait on. Its state lives under one process-wide lock (WaitLock());
// every change of state that may satisfy a wait must be made under that lock and followed by
// NotifyWaiters() on the object. A single lock keeps WaitForMultipleObjects(bWaitAll) atomic
// and simple. Each waiting thread sleeps on a condition of its own, registered with the objects
// it waits on (Win32WaitScope), so a change wakes only the threads that wait for it.
class Win32Waitable : public Win32Object {
public:
    // True when a wait on the object would return now. Called with WaitLock() held.
    virtual bool IsSignalledLocked() const = 0;
    // A wait was satisfied by this object: auto-reset events reset, mutexes take ownership.
    // Called with WaitLock() held, right after IsSignalledLocked() returned true.
    virtual void ConsumeLocked() {}

    static std::mutex& WaitLock();
    // Wakes the threads waiting on this object so they check it again. Call after a state
    // change, without WaitLock() held.
    void NotifyWaiters();
    // Wakes every waiting thread: for changes that no single object stands for (a message
    // sent, a test clock moved). Call without WaitLock() held.
    static void NotifyAllWaiters();

private:
    friend class Win32WaitScope;
    std::vector<std::condition_variable*> waiters_;  // under WaitLock()
};

// One wait of the calling thread: registers the thread's condition with each object (and in
// the list NotifyAllWaiters wakes) for its lifetime. Construct and sleep with WaitLock() held
// through `lock`; spurious wake-ups happen, so the caller looks at its objects after each.
class Win32WaitScope {
public:
    Win32WaitScope(std::unique_lock<std::mutex>& lock, Win32Waitable* const* objects, std::size_t count);
    ~Win32WaitScope();
    Win32WaitScope(const Win32WaitScope&) = delete;
    Win32WaitScope& operator=(const Win32WaitScope&) = delete;
    void Wait();
    // False when the time ran out.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);

private:
    std::unique_lock<std::mutex>& lock_;
    Win32Waitable* const* objects_;
    std::size_t count_;
    std::condition_variable* cv_;
};

// Counters for tests and benchmarks: threads inside a wait now, and times a waiting thread has
// woken (for whatever reason) since the process started.
std::size_t Win32WaitingThreads();
unsigned long Win32WaitWakeups();

// Registers the object and returns its new handle (never NULL or INVALID_HANDLE_VALUE).
HANDLE Win32MakeHandle(std::shared_ptr<Win32Object> object);
// The object behind a handle, or null (and ERROR_INVALID_HANDLE) for an unknown handle.
std::shared_ptr<Win32Object> Win32LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> Win32LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(Win32LookupHandle(handle));
}

// Removes the handle from the table and calls OnClose when it was the object's last handle.
BOOL CloseHandle(HANDLE handle);

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
// Within this process only: a second handle to the same object.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD access, BOOL inherit, DWORD options);
HANDLE GetCurrentProcess();

// Overlapped I/O record. The HID layer signals hEvent when a transfer ends and keeps the
// transfer's state in the Internal fields; callers only set hEvent and the offsets.
struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    union {
        struct {
            DWORD Offset;
            DWORD OffsetHigh;
        };
        PVOID Pointer;
    };
    HANDLE hEvent;
};
typedef OVERLAPPED* LPOVERLAPPED;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
