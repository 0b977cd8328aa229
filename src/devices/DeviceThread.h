// The worker threads of a device page (light and sync threads): start, the stop-event loop and
// a stop that never kills. A stopper signals the thread's event, cuts the blocking reads it
// names and joins; a thread that outlasts the time-out is traced and waited for.
#pragma once

#include <memory>
#include <vector>

#include "platform/win32/win32.h"

class CJunovaUSBDevice;
class CHidDevice;

// What a worker thread receives: its page, its stop event and what its starter passed along.
struct DeviceThreadParam {
    CJunovaUSBDevice* pDevice = nullptr;
    HANDLE hStopEvent = nullptr;
    void* pContext = nullptr;
};

// In a thread body: waits until the first tick boundary at least ms from now, or until the stop
// event is set; true while the thread should go on. A 1 ms wait thus wakes at most 64 times a
// second, and a stop ends any wait at once.
bool DeviceThreadWait(const DeviceThreadParam* param, DWORD ms = 1);
// The wait (for DeviceThreadWait) that ends on the `ticks`-th tick boundary from now: what a
// light thread sleeps to skip passes that would only count.
DWORD TickBoundariesWaitMs(int ticks);

// Thread texts of the stopper.
inline constexpr const wchar_t* kThreadExitSignalled = L"线程退出：：对象处于激发状态\n";
inline constexpr const wchar_t* kThreadExitTimedOut = L"线程退出：：对象处于非激发状态，超时\n";
inline constexpr const wchar_t* kThreadExitError = L"线程退出：：错误\n";

class CDeviceThread {
public:
    using Body = unsigned(__stdcall*)(void* param);

    explicit CDeviceThread(DWORD joinTimeoutMs);
    ~CDeviceThread();
    CDeviceThread(const CDeviceThread&) = delete;
    CDeviceThread& operator=(const CDeviceThread&) = delete;

    // Stops a running thread first, then starts body with a fresh, unsignalled stop event, so a
    // stop that follows at once is never lost; context reaches the body in its parameter record.
    // False when no event or thread could be made.
    bool Start(CJunovaUSBDevice* page, Body body, void* context = nullptr);
    // Signals, cuts the named channels' blocking reads on every tick until the thread has left,
    // joins, and frees the handles and the parameter record. Nothing when not started.
    void Stop();
    // Channels whose blocking reads the stopper cuts (their abort events).
    void SetAbortTargets(std::vector<CHidDevice*> channels) { m_abortTargets = std::move(channels); }

    bool IsRunning() const { return m_hThread != nullptr; }
    HANDLE GetStopEvent() const { return m_hStopEvent; }
    HANDLE GetThreadHandle() const { return m_hThread; }
    DeviceThreadParam* GetParam() const { return m_param.get(); }

private:
    DWORD m_joinTimeoutMs;
    HANDLE m_hStopEvent = nullptr;
    HANDLE m_hThread = nullptr;
    std::unique_ptr<DeviceThreadParam> m_param;
    std::vector<CHidDevice*> m_abortTargets;
};
