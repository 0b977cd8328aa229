/*
 * Routes notifications from the mouse's sync channel. OnSyncNotification decodes each code once,
 * and one code may both request a delayed resync of the list entry, forward a key press and queue
 * a profile switch. Switch codes are queued under m_switchLock and announced by a 1 ms timer.
 * ApplyProfileSwitches later drains the queue and re-decodes each code before applying it.
 */
#include "devices/mouse/JunovaMouseDevice.h"
#include "devices/mouse/MouseProfileSync.h"
#include "panels/DeviceOption.h"

void CJunovaMouseDevice::OpenSyncChannel(CDuiString path, int type) { m_sync.Open(path, type); }

void CJunovaMouseDevice::CloseSyncChannel(int type)
{
    // A channel that is not open keeps its thread.
    if (m_sync.IsOpen(type))
        m_sync.Close(type);
}

void CJunovaMouseDevice::ReopenSyncChannel(CDuiString path, int type)
{
    // Closing first means a channel of the same type is never opened over a running one.
    CloseSyncChannel(type);
    OpenSyncChannel(path, type);
}

void CJunovaMouseDevice::OnSyncNotification(std::uint16_t code, int type)
{
    DebugOutput(L"接收到自动添加设备的同步信息要求  TEST");
    const mouse::MouseSyncAction action = mouse::DecodeSyncCode(code, type, m_transport.IsOpen());
    if (action.resync) {
        DebugOutput(L"接收到自动添加设备的同步信息要求");
        if (CDeviceOptionUI* entry = GetListItem())
            entry->RequestSync(mouse::kResyncDelayMs);
    }
    if (action.keyPressed)
        OnKeyNotification(0, 1);
    if (action.profileSwitch)
        QueueProfileSwitch(code);
}

void CJunovaMouseDevice::QueueProfileSwitch(std::uint16_t code)
{
    {
        std::lock_guard lock(m_switchLock);
        m_switches.push_back(code);
    }
    // The code stays queued even without a manager, and is applied whenever ApplyProfileSwitches
    // next runs.
    if (m_pManager)
        m_pManager->SetTimer(this, kTimerProfileSwitch, 1);
}

void CJunovaMouseDevice::ApplyProfileSwitches()
{
    std::deque<std::uint16_t> codes;
    {
        std::lock_guard lock(m_switchLock);
        // The queue is swapped out under the lock so OnProfileSwitched runs without holding it,
        // while new codes can still queue.
        codes.swap(m_switches);
    }
    for (std::uint16_t code : codes)
        OnProfileSwitched(code);
}

void CJunovaMouseDevice::OnProfileSwitched(std::uint16_t code)
{
    // The stored code is decoded as a cable code whatever type it arrived with.
    const mouse::MouseSyncAction action = mouse::DecodeSyncCode(code, mouse::kSyncCable, m_transport.IsOpen());
    if (!action.profileSwitch)
        return;
    mouse::ApplyProfileSwitch(action, m_commands, m_profile, m_currentSlot);
    RefreshControls();
}
