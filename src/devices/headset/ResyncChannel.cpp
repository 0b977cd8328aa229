/*
 * Opens the cable channel of the page's sync transport and runs a thread that reads its input
 * reports. A 0x401 notification makes the thread ask the page's list entry for a sync after
 * kResyncDelayMs. The open flag m_bOpen and the channel belong to the transport, so Open and Close
 * change them only while holding m_csTransact, and Close stops the thread before it shuts the
 * channel. QueryPowerStatus reads command 0x1A on the command transport and hands the status to
 * the page.
 */
#include "devices/headset/ResyncChannel.h"

#include <vector>

#include "devices/JunovaUSBDevice.h"
#include "devices/NotificationReport.h"
#include "panels/DeviceOption.h"

namespace peripheral {

void CResyncChannel::Open(const CDuiString& path)
{
    CHidTransport& sync = m_page.GetSyncTransport();
    if (sync.m_bOpen) return;
    // A thread left from an open that failed must not stay beside the new one.
    m_thread.Stop();
    EnterCriticalSection(&sync.m_csTransact);
    sync.m_channelA.Close();
    sync.m_bOpen = sync.m_channelA.Open(path.GetData(), TRUE, TRUE, TRUE, FALSE);
    LeaveCriticalSection(&sync.m_csTransact);
    // The channel is registered as an abort target before Start, so it is known from the thread's
    // first read, which waits with INFINITE.
    m_thread.SetAbortTargets({&sync.m_channelA});
    m_thread.Start(&m_page, &CResyncChannel::SyncThread);
}

void CResyncChannel::Close()
{
    // The thread is stopped first, so it is no longer reading the channel when the channel is
    // closed.
    m_thread.Stop();
    CHidTransport& sync = m_page.GetSyncTransport();
    EnterCriticalSection(&sync.m_csTransact);
    if (sync.m_bOpen) {
        sync.m_bOpen = FALSE;
        sync.m_channelA.Close();
    }
    LeaveCriticalSection(&sync.m_csTransact);
}

unsigned __stdcall CResyncChannel::SyncThread(void* param)
{
    auto* p = static_cast<DeviceThreadParam*>(param);
    CJunovaUSBDevice* page = p->pDevice;
    CHidTransport& sync = page->GetSyncTransport();
    std::vector<BYTE> report;
    while (DeviceThreadWait(p)) {
        // While the channel is closed the loop just waits again; m_bOpen is read here without the
        // lock.
        if (!sync.m_bOpen) continue;
        report.assign(InputReportLength(sync.m_channelA), 0);
        DWORD read = 0;
        if (!sync.m_channelA.Read(report.data(), static_cast<DWORD>(report.size()), &read, INFINITE)) continue;
        // The headset answers commands on the same collection: a reply is no notification.
        std::uint16_t code = 0;
        if (!NotificationCode(sync.m_channelA, report.data(), read, code)) continue;
        DebugOutput(L"接收到自动添加设备的同步信息要求  TEST\n");
        if (code != kResyncCode) continue;
        DebugOutput(L"接收到自动添加设备的同步信息要求\n");
        if (CDeviceOptionUI* entry = page->GetListItem()) entry->RequestSync(kResyncDelayMs);
    }
    DebugOutput(L"MS设备同步线程设定退出\n");
    return 0;
}

void QueryPowerStatus(CJunovaUSBDevice& page)
{
    CHidTransport& transport = page.GetCommandTransport();
    if (!transport.IsOpen()) return;
    BYTE status[6] = {};
    if (transport.ReadStatus1A(status, 6, 0) != kCmdSuccess) return;
    // Byte 3 of the reply is replaced by the transport's CRC mode flag, 1 or 0, before the page
    // shows it.
    status[3] = transport.m_bCrcMode ? 1 : 0;
    page.ShowPowerStatus(status);
}

}  // namespace peripheral
