// Threads, events, mutexes, waits and critical sections.
// There is no TerminateThread: threads end by returning from their function, asked to by a
// stop event the owner sets; owners wait for them with WaitForSingleObject.
#pragma once

#include "platform/win32/clock.h"
#include "platform/win32/handle.h"
#include "platform/win32/wintypes.h"

#include <cstdint>
#include <mutex>

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u

// Events. The name is accepted and ignored: the system's events are all private to a process.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                    LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// A mutex kind: this layer's in-process mutex, or one the cross-process bus provides.
class Win32MutexObject : public Win32Waitable {
public:
    // Gives up one level of the calling thread's ownership; false when it does not own it.
    virtual bool Release() = 0;
};

// Mutexes. A named mutex is shared with every process of the user when a cross-process bus is
// installed (see remote.h), else within this process; opening an existing name succeeds and
// sets ERROR_ALREADY_EXISTS. Ownership is recursive and per thread, as on Windows.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// Waits. timeoutMs is in milliseconds, INFINITE blocks. WaitForMultipleObjects returns
// WAIT_OBJECT_0 + index of the first signalled object (waitAll: when all are, taken at once),
// WAIT_TIMEOUT, or WAIT_FAILED with GetLastError() set (a bad handle, or count out of
// 1..MAXIMUM_WAIT_OBJECTS).
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs);

// A pause on the system tick (clock.h) that an event can cut short: waits until the first tick
// boundary of the installed clock at or after now + milliseconds (less than one tick, 0
// included: the next boundary), or until hEvent is signalled. Returns WAIT_OBJECT_0 when the
// event ended it (an auto-reset event is consumed, as by WaitForSingleObject), WAIT_TIMEOUT when
// the time came, WAIT_FAILED with GetLastError() set for a bad handle. INFINITE waits for the
// event alone. With a Win32ManualClock it ends when a test steps the clock past the boundary.
DWORD Win32WaitTickClock(HANDLE hEvent, DWORD milliseconds);

// Threads. The handle is signalled when the thread function has returned; the exit code is its
// return value. Closing the handle does not stop or detach-stop the thread.
typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId);
// As CreateThread; returns the handle as an integer, 0 on failure.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize,
                              unsigned(__stdcall* start)(void*), void* parameter,
                              unsigned flags, unsigned* threadId);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// Ids are small process-unique numbers, never 0; also given to threads this layer did not start.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
DWORD GetThreadId(HANDLE thread);

// Critical sections are recursive: the owning thread may enter again and must leave as often.
struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

LONG InterlockedIncrement(LONG volatile* value);
LONG InterlockedDecrement(LONG volatile* value);
LONG InterlockedExchange(LONG volatile* target, LONG value);
LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);
