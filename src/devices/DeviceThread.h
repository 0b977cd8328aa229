// The worker threads of a device page (light and sync threads): start, the stop-event loop and
// a stop that never kills. A stopper signals the thread's event, cuts the blocking reads it
// names and joins; a thread that outlasts the time-out is traced and waited for.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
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

// Whether anyone sees a page's light frames, for the light threads whose frames reach no device:
// such a thread sleeps while they are unseen instead of rendering for nobody. The flag is set on
// the UI thread; Wake also lets a sleeper go for other work (an upload).
class CSeenGate {
public:
    CSeenGate();
    ~CSeenGate();
    CSeenGate(const CSeenGate&) = delete;
    CSeenGate& operator=(const CSeenGate&) = delete;

    void SetSeen(bool seen);
    bool IsSeen() const { return m_seen.load(); }
    void Wake();
    // In a thread body: returns at once (true) while seen or while busy() holds; otherwise
    // blocks on the stop event and the gate, with no time-out. False when the thread should end.
    // `sleptMs` receives the tick-count milliseconds spent asleep (0 when it did not sleep).
    bool SleepWhileUnseen(const DeviceThreadParam* param, const std::function<bool()>& busy, DWORD& sleptMs);

private:
    std::atomic<bool> m_seen{true};
    HANDLE m_hEvent = nullptr;  // manual reset; set whenever a sleeper should look again
};

// Frames a light thread missed while it slept, cut down to keep the renderers' phases: every
// periodic renderer (wave 96/192, spectrum 192, breathing 128 by 13 colours, preset breathing
// 128 by 4) repeats after this many frames.
inline constexpr std::int64_t kLightCycleFrames = 19968;
std::int64_t FramesToReplay(std::int64_t missed);
// The same for a thread that counts passes, a frame every `passesPerFrame` of them: whole frames
// are cut down, the passes towards the next one kept.
std::int64_t PassesToReplay(std::int64_t missed, int passesPerFrame);
// Whole ticks in a span of tick-count milliseconds.
std::int64_t TicksIn(DWORD ms);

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
