#include "devices/DeviceThread.h"

#include "device_io/HidDevice.h"
#include "device_io/JsonFileHelper.h"

bool DeviceThreadWait(const DeviceThreadParam* param, DWORD ms)
{
    if (param == nullptr || param->hStopEvent == nullptr) return false;
    return Win32WaitTickClock(param->hStopEvent, ms) == WAIT_TIMEOUT;
}

DWORD TickBoundariesWaitMs(int ticks)
{
    // A wait ends on a boundary: 1 ms reaches the next one, each further tick adds one.
    if (ticks <= 1) return 1;
    return static_cast<DWORD>((ticks - 1) * kWin32TickNs / 1'000'000) + 1;
}

CSeenGate::CSeenGate() : m_hEvent(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}

CSeenGate::~CSeenGate()
{
    if (m_hEvent != nullptr) CloseHandle(m_hEvent);
}

void CSeenGate::SetSeen(bool seen)
{
    m_seen = seen;
    if (seen) Wake();
}

void CSeenGate::Wake()
{
    if (m_hEvent != nullptr) SetEvent(m_hEvent);
}

bool CSeenGate::SleepWhileUnseen(const DeviceThreadParam* param, const std::function<bool()>& busy, DWORD& sleptMs)
{
    sleptMs = 0;
    if (param == nullptr || param->hStopEvent == nullptr) return false;
    if (m_hEvent == nullptr || m_seen || (busy && busy())) return true;
    // Reset before the second look: a SetSeen or Wake after it sets the event again.
    ResetEvent(m_hEvent);
    if (m_seen || (busy && busy())) return true;
    const DWORD from = GetTickCount();
    const HANDLE handles[2] = {param->hStopEvent, m_hEvent};
    const DWORD result = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    sleptMs = GetTickCount() - from;
    return result == WAIT_OBJECT_0 + 1;
}

std::int64_t FramesToReplay(std::int64_t missed)
{
    if (missed <= 0) return 0;
    return missed < kLightCycleFrames ? missed : missed % kLightCycleFrames;
}

std::int64_t PassesToReplay(std::int64_t missed, int passesPerFrame)
{
    if (missed <= 0) return 0;
    if (passesPerFrame <= 1) return FramesToReplay(missed);
    return FramesToReplay(missed / passesPerFrame) * passesPerFrame + missed % passesPerFrame;
}

std::int64_t TicksIn(DWORD ms)
{
    // The tick count moves in steps of 15 or 16 ms: round to the nearest whole tick.
    return (static_cast<std::int64_t>(ms) * 1'000'000 + kWin32TickNs / 2) / kWin32TickNs;
}

CDeviceThread::CDeviceThread(DWORD joinTimeoutMs) : m_joinTimeoutMs(joinTimeoutMs) {}

CDeviceThread::~CDeviceThread() { Stop(); }

bool CDeviceThread::Start(CJunovaUSBDevice* page, Body body, void* context)
{
    Stop();
    if (!m_param) m_param = std::make_unique<DeviceThreadParam>();
    m_hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_hStopEvent == nullptr) return false;
    m_param->pDevice = page;
    m_param->hStopEvent = m_hStopEvent;
    m_param->pContext = context;
    const std::uintptr_t thread = _beginthreadex(nullptr, 0, body, m_param.get(), 0, nullptr);
    if (thread == 0) {
        CloseHandle(m_hStopEvent);
        m_hStopEvent = nullptr;
        m_param.reset();
        return false;
    }
    m_hThread = reinterpret_cast<HANDLE>(thread);
    return true;
}

void CDeviceThread::Stop()
{
    if (m_hStopEvent == nullptr) return;
    SetEvent(m_hStopEvent);
    if (m_hThread != nullptr) {
        // A channel clears its abort event when a transfer starts alone, so a read that began
        // just after the stop would miss one abort: repeat it every tick until the join ends.
        constexpr DWORD kSliceMs = 16;
        DWORD waited = 0;
        bool timedOut = false;
        for (;;) {
            for (CHidDevice* channel : m_abortTargets)
                if (channel != nullptr && channel->m_hAbortEvent != nullptr)
                    SetEvent(channel->m_hAbortEvent);
            const DWORD result = WaitForMultipleObjects(1, &m_hThread, TRUE, kSliceMs);
            if (result == WAIT_OBJECT_0) {
                DebugOutput(kThreadExitSignalled);
                break;
            }
            if (result != WAIT_TIMEOUT) {
                // The thread may still run: its record must outlive it.
                DebugOutput(kThreadExitError);
                (void)m_param.release();
                break;
            }
            waited += kSliceMs;
            if (!timedOut && waited >= m_joinTimeoutMs) {
                timedOut = true;
                DebugOutput(kThreadExitTimedOut);
            }
        }
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    CloseHandle(m_hStopEvent);
    m_hStopEvent = nullptr;
    m_param.reset();
}
