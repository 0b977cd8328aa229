/*
 * Runs one reader thread per notification channel of a paired device, with the cable on slot 0 and
 * the receiver on slot 1. Open and Close stop the slot's thread first, then change the channel and
 * its open flag under the sync transport's m_csTransact; Open then starts the thread again. Each
 * thread loops reading whole input reports, decodes the notification code and passes it with the
 * slot's type to the handler, skipping its turn while the flag is down.
 */
#include "devices/PairedSync.h"

#include <vector>

#include "devices/JunovaUSBDevice.h"
#include "devices/NotificationReport.h"

CPairedSync::CPairedSync(CJunovaUSBDevice& page, Types types, Handler handler)
    : m_page(page), m_handler(std::move(handler))
{
    // The owner pointer lets the static thread entry, which is given only the slot, reach this
    // instance.
    m_slots[0].owner = this;
    m_slots[0].type = types.cable;
    m_slots[1].owner = this;
    m_slots[1].type = types.receiver;
}

CPairedSync::Slot* CPairedSync::SlotOf(int type)
{
    // The first match wins, so when both types are equal the receiver slot is never found.
    for (Slot& slot : m_slots)
        if (slot.type == type)
            return &slot;
    return nullptr;
}

const CPairedSync::Slot* CPairedSync::SlotOf(int type) const
{
    for (const Slot& slot : m_slots)
        if (slot.type == type)
            return &slot;
    return nullptr;
}

CHidDevice& CPairedSync::Channel(const Slot& slot)
{
    CHidTransport& sync = m_page.GetSyncTransport();
    return IsCable(slot) ? sync.m_channelA : sync.m_channelB;
}

bool CPairedSync::IsOpen(int type) const
{
    const Slot* slot = SlotOf(type);
    if (slot == nullptr)
        return false;
    CHidTransport& sync = m_page.GetSyncTransport();
    return (IsCable(*slot) ? sync.m_bOpen.load() : sync.m_bCrcMode.load()) != FALSE;
}

bool CPairedSync::IsRunning(int type) const
{
    const Slot* slot = SlotOf(type);
    return slot != nullptr && slot->thread.IsRunning();
}

void CPairedSync::Open(const CDuiString& path, int type)
{
    Slot* slot = SlotOf(type);
    if (slot == nullptr)
        return;
    // A reader of the old channel would otherwise outlive it.
    slot->thread.Stop();
    CHidTransport& sync = m_page.GetSyncTransport();
    CHidDevice& channel = Channel(*slot);
    EnterCriticalSection(&sync.m_csTransact);
    channel.Close();
    const BOOL opened = channel.Open(path.GetData(), TRUE, TRUE, TRUE, FALSE);
    if (IsCable(*slot))
        sync.m_bOpen = opened;
    else
        sync.m_bCrcMode = opened;
    LeaveCriticalSection(&sync.m_csTransact);
    Start(type);
}

void CPairedSync::Close(int type)
{
    Slot* slot = SlotOf(type);
    if (slot == nullptr)
        return;
    slot->thread.Stop();
    CHidTransport& sync = m_page.GetSyncTransport();
    EnterCriticalSection(&sync.m_csTransact);
    if (IsCable(*slot))
        sync.m_bOpen = FALSE;
    else
        sync.m_bCrcMode = FALSE;
    Channel(*slot).Close();
    LeaveCriticalSection(&sync.m_csTransact);
}

void CPairedSync::Start(int type)
{
    Slot* slot = SlotOf(type);
    if (slot == nullptr)
        return;
    // The slot's channel, the one its reader blocks on, is given to the thread as its abort target
    // before the thread starts.
    slot->thread.SetAbortTargets({&Channel(*slot)});
    slot->thread.Start(&m_page, &CPairedSync::SyncThread, slot);
}

void CPairedSync::Stop(int type)
{
    if (Slot* slot = SlotOf(type))
        slot->thread.Stop();
}

void CPairedSync::StopAll()
{
    for (Slot& slot : m_slots)
        slot.thread.Stop();
}

unsigned __stdcall CPairedSync::SyncThread(void* param)
{
    auto* p = static_cast<DeviceThreadParam*>(param);
    // pContext is the Slot that Start passed in.
    const auto* slot = static_cast<const Slot*>(p->pContext);
    slot->owner->Run(p, *slot);
    DebugOutput(L"MS 设备同步线程设定退出");
    return 0;
}

void CPairedSync::Run(const DeviceThreadParam* param, const Slot& slot)
{
    CHidDevice& channel = Channel(slot);
    std::vector<BYTE> report;
    while (DeviceThreadWait(param)) {
        // A closed channel is not read; the loop waits again.
        if (!IsOpen(slot.type))
            continue;
        // A whole report, as long as the collection says (a channel opened anew may differ).
        report.assign(InputReportLength(channel), 0);
        DWORD read = 0;
        // The read waits without a time limit, and a failed read drops the pass.
        if (!channel.Read(report.data(), static_cast<DWORD>(report.size()), &read, INFINITE))
            continue;
        std::uint16_t code = 0;
        // A report that does not decode never reaches the handler.
        if (!NotificationCode(channel, report.data(), read, code))
            continue;
        m_handler(code, slot.type);
    }
}
