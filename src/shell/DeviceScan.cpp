/*
 * Runs the device scan. A thread calls DeviceScanner::Pass in a loop, and each pass lists HID
 * paths through an IScanBus, claims matching free entries in the DeviceTable, and releases claimed
 * entries whose path no longer opens. Each claim and release goes to the main window as a
 * synchronous message through the ScanSink, and the end of the first listing is posted once.
 * Between passes the thread rests for as long as ScanRestMs decides, and the stop event or a bus
 * change notice wakes it early.
 */
#include "shell/DeviceScan.h"

#include <algorithm>
#include <memory>

#include "device_io/HidDevice.h"
#include "platform/hid/hid.h"
#include "platform/win32/localtime.h"
#include "platform/win32/sync.h"
#include "shell/MainWnd.h"
#include "shell/ShellMessages.h"

namespace shell {

DeviceScanner::DeviceScanner(DeviceTable& table, IScanBus& bus, ScanSink sink)
    : m_table(table), m_bus(bus), m_sink(std::move(sink))
{
}

void DeviceScanner::Pass(int localSeconds)
{
    // Cleared first, so the flag reports only what this pass left undone.
    m_needsLook = false;
    if (localSeconds == 0 && m_sink.send) m_sink.send(WM_CLOCK_TICK_MSG, 0);
    // Listing is skipped once every entry is claimed, so the first-pass post waits for a pass that
    // finds some entry free.
    if (!m_table.AreAllEntriesClaimed()) Enumerate();
    ProbeClaimed();
}

DWORD ScanRestMs(bool busWatched, bool needsLook, int second, int millisecond)
{
    constexpr DWORD kPassMs = 100;
    // Example: second 30, millisecond 250 rests (60-30)*1000-250 = 29750 ms. Second 0, and any
    // second while the bus is unwatched or the last pass needs a look, rests 100 ms.
    if (!busWatched || needsLook || second <= 0 || second >= 60) return kPassMs;
    const int untilMinute = (60 - second) * 1000 - millisecond;
    return static_cast<DWORD>(std::max(untilMinute, 1));
}

void DeviceScanner::Enumerate()
{
    // A bus that cannot be listed now may be listed next time: the pass is skipped, not the
    // scan, and the window still shows after the first pass.
    const bool listed = m_bus.BeginEnumeration();
    if (listed) {
        while (const wchar_t* path = m_bus.NextPath()) {
            DeviceRecord record;
            // The ids come from the path text first, which is enough for IsWantedInterface.
            // ReadIdentity later overwrites vendor and product id with what the opened device
            // reports.
            record.VendorId = ParseVid(path);
            record.ProductId = ParsePid(path);
            record.CollectionNumber = ParseCollectionNumber(path);
            record.InterfaceNumber = ParseInterfaceNumber(path);
            record.DevicePath = path;
            if (!m_table.IsWantedInterface(record)) continue;
            if (!m_bus.ReadIdentity(path, record)) {
                // An interface that did not open is tried again on a later pass, and the thread
                // then rests only 100 ms.
                m_needsLook = true;
                continue;
            }
            const int index = m_table.ClaimDeviceEntry(record);
            if (index < 0) m_needsLook = true;
            if (index >= 0 && m_sink.send) m_sink.send(WM_DEVICE_ARRIVED_MSG, static_cast<WPARAM>(index));
        }
    } else {
        m_needsLook = true;
        OutputDebugStringW(L"device scan: the HID interfaces could not be listed");
    }
    if (m_firstPass) {
        m_firstPass = false;
        if (m_sink.postFirstPass) m_sink.postFirstPass();
    }
    // Runs whether or not the listing succeeded.
    m_bus.FreePaths();
}

void DeviceScanner::ProbeClaimed()
{
    for (int index : m_table.ClaimedEntries()) {
        const std::optional<DeviceRecord> entry = m_table.Entry(index);
        // A path that no longer opens even with zero access counts as unplugged. Its entry is
        // freed, and the index is reported only if Release actually freed it.
        if (!entry || m_bus.IsPresent(entry->DevicePath.GetData())) continue;
        if (m_table.Release(index) && m_sink.send) m_sink.send(WM_DEVICE_REMOVED_MSG, static_cast<WPARAM>(index));
    }
}

struct HidScanBus::Impl {
    CHidDevice lister;
    CHidDevice opener;
};

HidScanBus::HidScanBus() : m_impl(new Impl) {}
HidScanBus::~HidScanBus() { delete m_impl; }

bool HidScanBus::BeginEnumeration() { return m_impl->lister.BeginEnumeration() != FALSE; }
const wchar_t* HidScanBus::NextPath() { return m_impl->lister.NextPath(); }
void HidScanBus::FreePaths() { m_impl->lister.FreePaths(); }

bool HidScanBus::ReadIdentity(const wchar_t* path, DeviceRecord& record)
{
    // Opening uses its own CHidDevice, apart from the lister whose paths NextPath is walking.
    CHidDevice& device = m_impl->opener;
    if (!device.Open(path, TRUE, FALSE, TRUE, FALSE)) return false;
    record.VendorId = device.m_Attributes.VendorID;
    record.ProductId = device.m_Attributes.ProductID;
    record.UsagePage = device.m_Caps.UsagePage;
    record.Usage = device.m_Caps.Usage;
    device.Close();
    return true;
}

bool HidScanBus::IsPresent(const wchar_t* path)
{
    HANDLE handle = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

unsigned __stdcall DeviceScanThread(void* arg)
{
    auto* param = static_cast<MainThreadParam*>(arg);
    CMainWnd* owner = param->owner;
    HidScanBus bus;
    ScanSink sink;
    sink.send = [owner](UINT message, WPARAM index) {
        if (HWND window = owner->GetHWND()) SendMessageW(window, message, index, 0);
    };
    sink.postFirstPass = [owner] {
        if (HWND window = owner->GetHWND()) PostMessageW(window, Messages().app.load(), 0, 0);
    };
    // The stop event is not reset here: a stop that came before the thread ran must hold.
    DeviceScanner scanner(owner->Devices(), bus, std::move(sink));
    // Plug and unplug notices end a rest early, so a steady bus costs no wake-ups between
    // minutes; without notices the scan looks every 100 ms.
    HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (changed != nullptr) hid::AddChangeEvent(changed);
    for (;;) {
        // A zero timeout only polls, so a stop set before the thread started ends it before any
        // pass.
        if (WaitForSingleObject(param->stopEvent, 0) != WAIT_TIMEOUT) break;
        SYSTEMTIME now{};
        GetLocalTime(&now);
        scanner.Pass(now.wSecond);
        // The time is read again because the pass, which waits on each sent message, may run into
        // a later second.
        GetLocalTime(&now);
        const bool watched = changed != nullptr && hid::ChangesWatched();
        const DWORD rest = ScanRestMs(watched, scanner.NeedsAnotherLook(), now.wSecond, now.wMilliseconds);
        // The rest ends at once when the window stops the threads.
        const HANDLE waits[2] = {param->stopEvent, changed};
        const DWORD woke = WaitForMultipleObjects(changed != nullptr ? 2 : 1, waits, FALSE, rest);
        // Index 0 (the stop event) and a failed wait end the loop. A timeout or a change notice
        // starts the next pass; the notice event resets itself, since it was created auto-reset.
        if (woke != WAIT_TIMEOUT && woke != WAIT_OBJECT_0 + 1) break;
    }
    if (changed != nullptr) {
        hid::RemoveChangeEvent(changed);
        CloseHandle(changed);
    }
    OutputDebugStringW(L"抓取设备线程设定退出");
    return 0;
}

}  // namespace shell
