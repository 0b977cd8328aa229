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
