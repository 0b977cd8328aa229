#include "devices/mouse/JunovaMouseDevice.h"
#include "devices/mouse/MouseProfileSync.h"
#include "panels/DeviceOption.h"

namespace {

// The notification report: report id, then the 16-bit usage, low byte first.
bool NotificationCode(const BYTE* report, DWORD length, std::uint16_t& code)
{
    if (length < 3)
        return false;
    code = static_cast<std::uint16_t>(report[1] | report[2] << 8);
    return true;
}

bool KnownType(int type) { return type == mouse::kSyncCable || type == mouse::kSyncReceiver; }

}  // namespace

CHidDevice& CJunovaMouseDevice::SyncChannel(int type)
{
    return type == mouse::kSyncCable ? m_syncTransport.m_channelA : m_syncTransport.m_channelB;
}

CDeviceThread* CJunovaMouseDevice::SyncThreadOf(int type)
{
    if (type == mouse::kSyncCable)
        return &m_cableSync;
    if (type == mouse::kSyncReceiver)
        return &m_receiverSync;
    return nullptr;
}

bool CJunovaMouseDevice::IsSyncThreadRunning(int type) const
{
    if (type == mouse::kSyncCable)
        return m_cableSync.IsRunning();
    if (type == mouse::kSyncReceiver)
        return m_receiverSync.IsRunning();
    return false;
}

void CJunovaMouseDevice::OpenSyncChannel(CDuiString path, int type)
{
    if (!KnownType(type))
        return;
    // A reader of the old channel would otherwise outlive it.
    StopSyncThread(type);
    CHidDevice& channel = SyncChannel(type);
    EnterCriticalSection(&m_syncTransport.m_csTransact);
    channel.Close();
    const BOOL opened = channel.Open(path.GetData(), TRUE, TRUE, TRUE, FALSE);
    if (type == mouse::kSyncCable)
        m_syncTransport.m_bOpen = opened;
    else
        m_syncTransport.m_bCrcMode = opened;
    LeaveCriticalSection(&m_syncTransport.m_csTransact);
    StartSyncThread(type);
}

void CJunovaMouseDevice::CloseSyncChannel(int type)
{
    if (!KnownType(type))
        return;
    const bool open = type == mouse::kSyncCable ? m_syncTransport.m_bOpen.load() : m_syncTransport.m_bCrcMode.load();
    if (!open)
        return;
    StopSyncThread(type);
    EnterCriticalSection(&m_syncTransport.m_csTransact);
    if (type == mouse::kSyncCable)
        m_syncTransport.m_bOpen = FALSE;
    else
        m_syncTransport.m_bCrcMode = FALSE;
    SyncChannel(type).Close();
    LeaveCriticalSection(&m_syncTransport.m_csTransact);
}

void CJunovaMouseDevice::ReopenSyncChannel(CDuiString path, int type)
{
    CloseSyncChannel(type);
    OpenSyncChannel(path, type);
}

void CJunovaMouseDevice::StartSyncThread(int type)
{
    CDeviceThread* thread = SyncThreadOf(type);
    if (!thread)
        return;
    thread->SetAbortTargets({&SyncChannel(type)});
    thread->Start(this, type == mouse::kSyncCable ? &CJunovaMouseDevice::CableSyncThread
                                                  : &CJunovaMouseDevice::ReceiverSyncThread);
}

void CJunovaMouseDevice::StopSyncThread(int type)
{
    if (CDeviceThread* thread = SyncThreadOf(type))
        thread->Stop();
}

unsigned __stdcall CJunovaMouseDevice::CableSyncThread(void* param)
{
    auto* p = static_cast<DeviceThreadParam*>(param);
    static_cast<CJunovaMouseDevice*>(p->pDevice)->RunSyncThread(p, mouse::kSyncCable);
    DebugOutput(L"MS 设备同步线程设定退出");
    return 0;
}

unsigned __stdcall CJunovaMouseDevice::ReceiverSyncThread(void* param)
{
    auto* p = static_cast<DeviceThreadParam*>(param);
    static_cast<CJunovaMouseDevice*>(p->pDevice)->RunSyncThread(p, mouse::kSyncReceiver);
    DebugOutput(L"MS 设备同步线程设定退出");
    return 0;
}

void CJunovaMouseDevice::RunSyncThread(const DeviceThreadParam* param, int type)
{
    CHidDevice& channel = SyncChannel(type);
    while (DeviceThreadWait(param)) {
        const BOOL open = type == mouse::kSyncCable ? m_syncTransport.m_bOpen.load() : m_syncTransport.m_bCrcMode.load();
        if (!open)
            continue;
        BYTE report[64] = {};
        DWORD read = 0;
        if (!channel.Read(report, sizeof report, &read, INFINITE))
            continue;
        std::uint16_t code = 0;
        if (!NotificationCode(report, read, code))
            continue;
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
}

void CJunovaMouseDevice::QueueProfileSwitch(std::uint16_t code)
{
    {
        std::lock_guard lock(m_switchLock);
        m_switches.push_back(code);
    }
    if (m_pManager)
        m_pManager->SetTimer(this, kTimerProfileSwitch, 1);
}

void CJunovaMouseDevice::ApplyProfileSwitches()
{
    std::deque<std::uint16_t> codes;
    {
        std::lock_guard lock(m_switchLock);
        codes.swap(m_switches);
    }
    for (std::uint16_t code : codes)
        OnProfileSwitched(code);
}

void CJunovaMouseDevice::OnProfileSwitched(std::uint16_t code)
{
    const mouse::MouseSyncAction action = mouse::DecodeSyncCode(code, mouse::kSyncCable, m_transport.IsOpen());
    if (!action.profileSwitch)
        return;
    mouse::ApplyProfileSwitch(action, m_commands, m_profile, m_currentSlot);
    RefreshControls();
}
