// Device pages and their connections: a page per device kind, built the first time the kind
// is needed, and the claimed interfaces of the device table bound to it on the UI thread while
// the scan waits.
#include <string>

#include "device_io/UserNotices.h"
#include "devices/JunovaUSBDevice.h"
#include "panels/DeviceOption.h"
#include "panels/MpDevicePower.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIDlgBuilder.h"
#include "shell/MainWnd.h"
#include "shell/PageKinds.h"

namespace shell {
namespace {

// Builds one page per device from XML layouts and binds the device table's entries to those pages
// by opening their HID channels. Pages come from the first two option rows at start, or on arrival
// when HasPageForEntry finds none; each adds a power indicator, a bar entry and a page tab, and is
// recorded in m_pages under m_pagesLock. Arrival and removal dispatch by kind to attach and detach
// routines: paired kinds share one page whose command transport uses channel A for the cable kind
// and B for the receiver kind, swapped by SwitchLink. Entries of SubKind 255 open or close the
// page's sync transport instead.
constexpr const wchar_t* kPowerIndicatorXml = L"XML\\CustomControlXML\\MpDevicePower.xml";
// SwitchLink tries CheckLinkAA up to 26 times, pausing 50 ms after each miss, so a switch to
// channel B can block the UI thread about 1.3 s.
constexpr int kLinkPolls = 26;
constexpr DWORD kLinkPollPauseMs = 50;

void Trace(const std::wstring& text) { OutputDebugStringW(text.c_str()); }

// SubKind, path and partner are not compared, so the separate interfaces of one product compare
// equal.
bool SameProduct(const DeviceRecord& a, const DeviceRecord& b)
{
    return a.ProductId == b.ProductId && a.VendorId == b.VendorId && a.DeviceKind == b.DeviceKind;
}

// The binding's open of a command or notification interface: read, write, overlapped, shared.
BOOL OpenChannel(CHidDevice& channel, const CDuiString& path)
{
    return channel.Open(path.GetData(), TRUE, TRUE, TRUE, FALSE);
}

// Holds the transport's m_csTransact for one scope so channels and flags change only between
// exchanges; copying is refused so the section is left exactly once.
class TransactionLock {
public:
    explicit TransactionLock(CHidTransport& transport) : m_cs(&transport.m_csTransact) { EnterCriticalSection(m_cs); }
    ~TransactionLock() { LeaveCriticalSection(m_cs); }
    TransactionLock(const TransactionLock&) = delete;
    TransactionLock& operator=(const TransactionLock&) = delete;

private:
    CRITICAL_SECTION* m_cs;
};

// The handlers find the pages through the binding.
class BoundPages : public IHandlerPages {
public:
    explicit BoundPages(CMainWnd& owner) : m_owner(owner) {}
    CJunovaUSBDevice* CurrentPage() override { return m_owner.GetCurrentDevice(); }
    // Kinds 1, 2, 3 and 7 map to the keyboard, mouse, pad and headset lists; any other kind yields
    // an empty list.
    std::vector<CJunovaUSBDevice*> PagesOfKind(int kind) override
    {
        switch (kind) {
        case 1: return m_owner.Pages(CMainWnd::kKeyboardPages);
        case 2: return m_owner.Pages(CMainWnd::kMousePages);
        case 3: return m_owner.Pages(CMainWnd::kPadPages);
        case 7: return m_owner.Pages(CMainWnd::kHeadsetPages);
        default: return {};
        }
    }

private:
    CMainWnd& m_owner;
};

}  // namespace

// The handlers keep a raw pointer to m_boundPages, so it must outlive their use; a second call
// frees the old object.
void CMainWnd::LinkPages()
{
    m_boundPages = std::make_unique<BoundPages>(*this);
    SetHandlerPages(m_boundPages.get());
}

// Returns a copy so callers iterate without holding m_pagesLock while AddDevicePage appends.
std::vector<CJunovaUSBDevice*> CMainWnd::Pages(PageList list) const
{
    std::lock_guard<std::mutex> guard(m_pagesLock);
    return m_pages[list];
}

// Compares against the page's current record, which AttachPaired may have set to a partner's.
CJunovaUSBDevice* CMainWnd::FindPage(PageList list, const DeviceRecord& record) const
{
    for (CJunovaUSBDevice* page : Pages(list)) {
        if (page->GetDeviceRecord() == record) return page;
    }
    return nullptr;
}

// Matches by page identity from the last entry back; position is written only on a match, so
// callers preset it.
CDeviceOptionUI* CMainWnd::FindEntry(CJunovaUSBDevice* page, int* position)
{
    auto* bar = static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"));
    if (!bar || !page) return nullptr;
    for (int i = bar->GetCount() - 1; i >= 0; --i) {
        auto* entry = dynamic_cast<CDeviceOptionUI*>(bar->GetItemAt(i));
        if (entry && entry->GetDevice() == static_cast<IDevicePage*>(page)) {
            if (position) *position = i;
            return entry;
        }
    }
    return nullptr;
}

// Builds pages for at most the first two option rows even with no device connected; AddDevicePage
// builds nothing for a row outside the match table.
void CMainWnd::CreateInitialDevicePages()
{
    const std::vector<DeviceOptionRow>& options = ActiveDeviceOptionTable();
    for (std::size_t i = 0; i < options.size() && i < 2; ++i) {
        const DeviceOptionRow& option = options[i];
        const int row = FindHidMatchRow(m_devices->MatchRows(), option.VendorId, option.ProductId, option.DeviceKind,
                                        option.SubKind);
        switch (option.DeviceKind) {
        case 1:
        case 9: AddKeyboardPage(row, option.SubKind); break;
        case 2:
        case 6: AddMousePage(row, option.SubKind); break;
        case 3: AddMousePadPage(row, option.SubKind); break;
        case 7: AddHeadsetPage(row, option.SubKind); break;
        default: break;
        }
    }
}

// The layout table is indexed by the option row number, so both tables must stay aligned. A kind-6
// row on the mouse list becomes kind 2 and, when it has a partner, uses the partner's ids, sharing
// the cable's option. If any XML tree is missing or of the wrong type, all three are deleted and
// nothing is added.
bool CMainWnd::AddDevicePage(PageList list, int row, int subKind)
{
    const std::vector<DeviceRecord>& rows = m_devices->MatchRows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return false;
    int kind = rows[row].DeviceKind;
    DeviceRecord ids = rows[row];
    if (list == kMousePages && kind == 6) {
        kind = 2;
        if (rows[row].HasPartner && rows[row].PartnerIndex < rows.size()) ids = rows[rows[row].PartnerIndex];
    }
    const int option = FindDeviceOptionRow(ActiveDeviceOptionTable(), ids.VendorId, ids.ProductId, kind, subKind);
    const std::vector<DeviceLayoutRow>& layouts = ActiveDeviceLayoutTable();
    if (option < 0 || option >= static_cast<int>(layouts.size())) return false;
    const DeviceOptionRow& optionRow = ActiveDeviceOptionTable()[option];
    const DeviceLayoutRow& layout = layouts[option];

    auto build = [this](const std::wstring& xml) {
        CDialogBuilder builder;
        return builder.Create(xml.c_str(), nullptr, this, &m_pm, nullptr);
    };
    // Each tree is created against m_pm with this window as its callback owner.
    CControlUI* powerControl = build(kPowerIndicatorXml);
    CControlUI* entryControl = build(optionRow.OptionXml);
    CControlUI* pageControl = build(layout.PageXml);
    auto* power = dynamic_cast<CMpDevicePowerUI*>(powerControl);
    auto* entry = dynamic_cast<CDeviceOptionUI*>(entryControl);
    auto* page = dynamic_cast<CJunovaUSBDevice*>(pageControl);
    auto* powerSwitch = static_cast<CContainerUI*>(m_pm.FindControl(L"device_power_switch"));
    auto* deviceSwitch = static_cast<CContainerUI*>(m_pm.FindControl(L"device_switch"));
    auto* bar = static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"));
    if (!power || !entry || !page || !powerSwitch || !deviceSwitch || !bar) {
        Trace(L"device page not built: " + layout.PageXml);
        delete powerControl;
        delete entryControl;
        delete pageControl;
        return false;
    }

    // Before the page shows anything: its choices must not clear another page's.
    ScopeOptionGroups(page);

    // The indicator is appended first so that its last position, read below, is its index in
    // device_power_switch.
    powerSwitch->Add(power);
    power->SetDeviceKind(kind, subKind);
    m_powerIndicators.push_back(power);

    page->SetManager(&m_pm, nullptr, false);
    page->SetDisplayName(layout.PageXml.c_str());
    page->SetHostWindow(m_hWnd);
    page->SetKeyCount(layout.KeyCount);
    page->SetLedCount(layout.LedCount);
    // The headset keeps no list index: no link state comes from it.
    if (list != kHeadsetPages) page->SetListIndex(option);
    page->SetPowerLevel(layout.BatteryFlag);
    // Only mouse pages get a logo LED index.
    if (list == kMousePages) SetPageLogoLed(page, layout.LogoLedIndex);
    page->SetProfileFileName(CDuiString());
    page->SetModelName(optionRow.ModelName.c_str());
    page->SetPowerControl(power);
    page->SetDeviceRecord(*m_devices->Entry(row));
    page->SetDefaultLightIndex(optionRow.DefaultLightIndex);
    page->SetConfigFileName(layout.ConfigName.c_str());
    page->InitPage();

    deviceSwitch->Add(page);
    {
        // Appended under the same lock Pages copies under.
        std::lock_guard<std::mutex> guard(m_pagesLock);
        m_pages[list].push_back(page);
    }

    bar->Add(entry);
    entry->ShowSynchroOption(false);
    entry->SetGroup(optionRow.GroupName.c_str());
    // Both indices are the last positions because the page and indicator were just appended; this
    // needs no other page added in between.
    entry->BindTab(L"device_switch", deviceSwitch->GetCount() - 1);
    entry->SetDeviceName(optionRow.PowerSwitchName.c_str(), powerSwitch->GetCount() - 1);
    entry->SetDeviceKind(optionRow.DeviceKind, optionRow.SubKind);
    // Hidden until an attach opens a channel for it.
    entry->SetVisible(false);
    entry->SetNameText(optionRow.ModelName.c_str());
    entry->SetDevice(page);
    entry->SetSelectPanel(page->GetSelectPanel());
    // The page is in place before the box takes the focus.
    ReportPageFiles(page);
    return true;
}

// Resolves the entry to the record a page would hold. A SubKind-0 kind-6 or kind-9 entry takes its
// partner when the partner names it back; a SubKind-255 entry takes the first SubKind-0 entry of
// the same product, and that one's partner for kinds 6 and 9, without the name-back check. The
// answer is whether a bar page holds exactly that record.
bool CMainWnd::HasPageForEntry(int index)
{
    const std::optional<DeviceRecord> entry = m_devices->Entry(index);
    if (!entry) return false;
    DeviceRecord r = *entry;
    auto partnerOf = [this, index](const DeviceRecord& record, bool mustNameBack) -> std::optional<DeviceRecord> {
        if (!record.HasPartner) return std::nullopt;
        const std::optional<DeviceRecord> partner = m_devices->Entry(record.PartnerIndex);
        if (!partner || (mustNameBack && partner->PartnerIndex != index)) return std::nullopt;
        return partner;
    };
    if (r.SubKind == 0) {
        if (r.DeviceKind == 6 || r.DeviceKind == 9) {
            if (std::optional<DeviceRecord> partner = partnerOf(r, true)) r = *partner;
        }
    } else if (r.SubKind == 255) {
        for (int i = 0; i < m_devices->Size(); ++i) {
            const std::optional<DeviceRecord> other = m_devices->Entry(i);
            if (other && other->SubKind == 0 && SameProduct(*other, r)) {
                r = *other;
                if ((r.DeviceKind == 6 || r.DeviceKind == 9) && r.HasPartner) {
                    if (std::optional<DeviceRecord> partner = m_devices->Entry(r.PartnerIndex)) r = *partner;
                }
                break;
            }
        }
    }
    auto* bar = static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"));
    if (!bar) return false;
    for (int i = 0; i < bar->GetCount(); ++i) {
        auto* option = dynamic_cast<CDeviceOptionUI*>(bar->GetItemAt(i));
        auto* page = option ? dynamic_cast<CJunovaUSBDevice*>(option->GetDevice()) : nullptr;
        if (page && page->GetDeviceRecord() == r) return true;
    }
    return false;
}

// The match row is looked up with SubKind 0, so a SubKind-255 interface arriving first still
// builds the plain page. Unknown kinds return without raising the window.
void CMainWnd::OnDeviceArrived(int index)
{
    const std::optional<DeviceRecord> entry = m_devices->Entry(index);
    if (!entry) return;
    const int row = FindHidMatchRow(m_devices->MatchRows(), entry->VendorId, entry->ProductId, entry->DeviceKind, 0);
    const bool has = HasPageForEntry(index);
    switch (entry->DeviceKind) {
    case 1:
    case 9:
        Trace(L"键盘设备插入");
        if (!has) AddKeyboardPage(row, 0);
        AttachKeyboard(index);
        break;
    case 2:
    case 6:
        Trace(L"鼠标设备插入");
        if (!has) AddMousePage(row, 0);
        AttachMouse(index);
        break;
    case 3:
        Trace(L"鼠标垫设备插入");
        if (!has) AddMousePadPage(row, 0);
        AttachMousePad(index);
        break;
    case 7:
        Trace(L"耳机设备插入");
        if (!has) AddHeadsetPage(row, 0);
        AttachHeadset(index);
        break;
    default: return;
    }
    BringToFront();
}

// Only detaches; nothing here removes a page, so a later arrival reuses it.
void CMainWnd::OnDeviceRemoved(int index)
{
    const std::optional<DeviceRecord> entry = m_devices->Entry(index);
    if (!entry) return;
    switch (entry->DeviceKind) {
    case 1:
    case 9:
        Trace(L"键盘设备拔出");
        DetachKeyboard(index);
        break;
    case 2:
    case 6:
        Trace(L"鼠标设备拔出");
        DetachMouse(index);
        break;
    case 3:
        Trace(L"鼠标垫设备拔出");
        DetachMousePad(index);
        break;
    case 7:
        Trace(L"耳机设备拔出");
        DetachHeadset(index);
        break;
    default: break;
    }
}

// Example: entry 4 with partner 7 counts only when entry 7's PartnerIndex is 4, it is present and
// it has a path.
bool CMainWnd::IsPartnerPresent(int index)
{
    const std::optional<DeviceRecord> entry = m_devices->Entry(index);
    if (!entry || !entry->HasPartner) return false;
    const std::optional<DeviceRecord> partner = m_devices->Entry(entry->PartnerIndex);
    return partner && partner->PartnerIndex == index && partner->Present != 0 && !partner->DevicePath.IsEmpty();
}

// An entry of receiverKind with a readable partner maps to the partner's record; any other entry
// stands as it is.
DeviceRecord CMainWnd::PageRecordOf(const DeviceRecord& entry, int receiverKind)
{
    if (entry.DeviceKind == receiverKind && entry.HasPartner) {
        if (std::optional<DeviceRecord> partner = m_devices->Entry(entry.PartnerIndex)) return *partner;
    }
    return entry;
}

// SubKind 255 goes to the sync transport and other nonzero subkinds are ignored. When the partner
// is already bound, only a cable arrival switches the link. Otherwise a closed command transport
// opens channel B in mode 2 for a receiver entry or channel A in mode 1 for a cable one; only a
// cable arrival shows the bar entry, and both start its link timer.
void CMainWnd::AttachPaired(int index, PageList list, int cableKind, int receiverKind)
{
    const std::optional<DeviceRecord> entry = m_devices->Entry(index);
    if (!entry) return;
    if (entry->SubKind == 255) {
        OpenSyncInterface(index, entry->DeviceKind);
        return;
    }
    if (entry->SubKind != 0) return;
    if (IsPartnerPresent(index)) {
        // The cable comes while the receiver is in use: the connection moves to it. The
        // receiver coming while the cable is in use changes nothing.
        if (entry->DeviceKind == cableKind) {
            SwitchLink(index);
            if (list == kMousePages) SelectDeviceTab(2);
        }
        return;
    }
    const DeviceRecord record = PageRecordOf(*entry, receiverKind);
    CJunovaUSBDevice* page = FindPage(list, record);
    if (!page) return;
    CHidTransport& transport = page->GetCommandTransport();
    if (transport.IsOpen()) return;
    const bool receiver = entry->DeviceKind == receiverKind;
    BOOL opened = FALSE;
    {
        TransactionLock lock(transport);
        opened = OpenChannel(receiver ? transport.m_channelB : transport.m_channelA, entry->DevicePath);
        if (opened) {
            transport.m_bOpen = TRUE;
            transport.SetProtocolMode(receiver ? 2 : 1);
            // The page takes the resolved record so FindPage by that record keeps finding it.
            page->SetDeviceRecord(record);
        }
    }
    // A connection that did not open is not shown as a device: the entry stays as it was and
    // the device is bound when it is plugged again.
    if (!opened) {
        Trace(L"设备打开失败 " + std::wstring(entry->DevicePath.GetData()));
        return;
    }
    int position = -1;
    CDeviceOptionUI* option = FindEntry(page, &position);
    if (!option) return;
    if (!receiver) {
        int first = 0, count = 0;
        // Selected only when no other entry was shown.
        ShowDeviceEntry(position, true, !GetShownDeviceEntries(first, count));
    }
    option->StartLinkTimer();
}

// Like AttachPaired for single-interface kinds: channel A only, no protocol mode, and the page
// found by the entry's own record.
void CMainWnd::AttachSingle(int index, PageList list)
{
    const std::optional<DeviceRecord> entry = m_devices->Entry(index);
    if (!entry) return;
    if (entry->SubKind == 255) {
        OpenSyncInterface(index, entry->DeviceKind);
        return;
    }
    if (entry->SubKind != 0) return;
    CJunovaUSBDevice* page = FindPage(list, *entry);
    if (!page) return;
    CHidTransport& transport = page->GetCommandTransport();
    if (transport.IsOpen()) return;
    BOOL opened = FALSE;
    {
        TransactionLock lock(transport);
        opened = OpenChannel(transport.m_channelA, entry->DevicePath);
        if (opened) {
            transport.m_bOpen = TRUE;
            page->SetDeviceRecord(*entry);
        }
    }
    if (!opened) {
        Trace(L"设备打开失败 " + std::wstring(entry->DevicePath.GetData()));
        return;
    }
    int position = -1;
    CDeviceOptionUI* option = FindEntry(page, &position);
    if (!option) return;
    int first = 0, count = 0;
    ShowDeviceEntry(position, true, !GetShownDeviceEntries(first, count));
    option->StartLinkTimer();
}

// With the partner still present, a cable removal hands the link over through SwitchLink and a
// receiver removal changes nothing. Otherwise both channels close and HideDeviceEntry runs for the
// page's entry.
void CMainWnd::DetachPaired(int index, PageList list, int cableKind, int receiverKind)
{
    const std::optional<DeviceRecord> entry = m_devices->Entry(index);
    if (!entry) return;
    if (entry->SubKind == 255) {
        CloseSyncInterface(index, entry->DeviceKind);
        return;
    }
    if (entry->SubKind != 0) return;
    Trace(L"设备断开 " + std::to_wstring(index));
    if (IsPartnerPresent(index)) {
        if (entry->DeviceKind == cableKind) SwitchLink(index);
        return;
    }
    CJunovaUSBDevice* page = FindPage(list, PageRecordOf(*entry, receiverKind));
    if (!page) return;
    CHidTransport& transport = page->GetCommandTransport();
    {
        // An exchange running on a worker finishes before its channel goes.
        TransactionLock lock(transport);
        transport.m_bOpen = FALSE;
        transport.m_channelA.Close();
        transport.m_channelB.Close();
    }
    if (CDeviceOptionUI* option = FindEntry(page)) HideDeviceEntry(option->GetBindTabIndex());
}

// Single-interface kinds close channel A alone.
void CMainWnd::DetachSingle(int index, PageList list)
{
    const std::optional<DeviceRecord> entry = m_devices->Entry(index);
    if (!entry) return;
    if (entry->SubKind == 255) {
        CloseSyncInterface(index, entry->DeviceKind);
        return;
    }
    if (entry->SubKind != 0) return;
    CJunovaUSBDevice* page = FindPage(list, *entry);
    if (!page) return;
    CHidTransport& transport = page->GetCommandTransport();
    {
        TransactionLock lock(transport);
        transport.m_bOpen = FALSE;
        transport.m_channelA.Close();
    }
    if (CDeviceOptionUI* option = FindEntry(page)) HideDeviceEntry(option->GetBindTabIndex());
}

// Finds the bar page holding the entry's or the partner's record. A set m_bCrcMode reopens channel
// A with this entry's path in mode 1; a clear one reopens channel B with the partner's path in
// mode 2. m_bOpen stays false until the reopen succeeds, so other users see the transport closed
// meanwhile.
void CMainWnd::SwitchLink(int index)
{
    const std::optional<DeviceRecord> entry = m_devices->Entry(index);
    if (!entry || !entry->HasPartner) return;
    const std::optional<DeviceRecord> partner = m_devices->Entry(entry->PartnerIndex);
    if (!partner) return;
    CJunovaUSBDevice* page = nullptr;
    auto* bar = static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"));
    for (int i = 0; bar && !page && i < bar->GetCount(); ++i) {
        auto* option = dynamic_cast<CDeviceOptionUI*>(bar->GetItemAt(i));
        auto* candidate = option ? dynamic_cast<CJunovaUSBDevice*>(option->GetDevice()) : nullptr;
        if (candidate && (candidate->GetDeviceRecord() == *entry || candidate->GetDeviceRecord() == *partner))
            page = candidate;
    }
    if (!page) return;
    CHidTransport& transport = page->GetCommandTransport();
    const bool onReceiver = transport.m_bCrcMode.load() != FALSE;
    const DeviceRecord& target = onReceiver ? *entry : *partner;
    BOOL opened = FALSE;
    {
        TransactionLock lock(transport);
        transport.m_bOpen = FALSE;
        CHidDevice& channel = onReceiver ? transport.m_channelA : transport.m_channelB;
        channel.Close();
        opened = OpenChannel(channel, target.DevicePath);
        if (opened) {
            transport.m_bOpen = TRUE;
            transport.SetProtocolMode(onReceiver ? 1 : 2);
        }
    }
    CDeviceOptionUI* option = FindEntry(page);
    if (!opened) {
        // Closed until the devices are plugged again: not shown as connected meanwhile.
        Trace(L"设备切换失败");
        if (option) HideDeviceEntry(option->GetBindTabIndex());
        return;
    }
    if (!onReceiver) {
        if (page->GetPowerLevel() != 0) {
            // The miss trace is written after each failed poll except the last; the power status
            // is queried whatever the outcome.
            for (int poll = 1; poll <= kLinkPolls; ++poll) {
                if (transport.CheckLinkAA()) break;
                Sleep(kLinkPollPauseMs);
                if (poll < kLinkPolls) Trace(L"获取2.4G模式失败");
            }
            Trace(L"获取2.4G模式结束");
            page->QueryPowerStatus();
        }
        if (option) {
            // The switch to channel B starts a 2000 ms watch timer, runs the page's opening as
            // program work and closes the settings window.
            option->StartLinkWatchTimer(2000);
            // The opening's saves are the program's own, also when the user's choice led here.
            user_notices::ProgramWork own;
            page->OnDeviceOpened();
            if (m_hSetWnd && IsWindow(m_hSetWnd)) SendMessageW(m_hSetWnd, WM_CLOSE, 0, 0);
        }
    } else {
        if (option) {
            option->StartLinkTimer();
            // SendMessageW runs the link-state handling before this call returns, passing the
            // page's list index and 1.
            SendMessageW(m_hWnd, WM_DEVICE_LINK_STATE, static_cast<WPARAM>(page->GetListIndex()), 1);
            if (m_hSetWnd && IsWindow(m_hSetWnd)) SendMessageW(m_hSetWnd, WM_CLOSE, 0, 0);
        }
        if (page->GetPowerLevel() != 0) page->QueryPowerStatus();
    }
}

// Kinds 1 and 2: a matching page with a closed sync transport opens it, and an open one whose
// partner is this product reopens it. Kinds 6 and 9 compare pages with the entry's partner and
// open every one whose m_bCrcMode is clear. Kinds 3 and 7 open only the first closed matching
// page.
void CMainWnd::OpenSyncInterface(int index, int kind)
{
    const std::optional<DeviceRecord> entry = m_devices->Entry(index);
    if (!entry) return;
    // The receiver's interfaces are compared through their cable partner.
    DeviceRecord viaPartner = *entry;
    if (entry->HasPartner) {
        if (std::optional<DeviceRecord> partner = m_devices->Entry(entry->PartnerIndex)) viaPartner = *partner;
    }
    switch (kind) {
    case 2:
    case 1: {
        for (CJunovaUSBDevice* page : Pages(kind == 2 ? kMousePages : kKeyboardPages)) {
            const DeviceRecord& record = page->GetDeviceRecord();
            const bool cable = page->GetSyncTransport().m_bOpen.load() != FALSE;
            if (!cable && SameProduct(record, *entry)) {
                OpenPageSync(page, kind, entry->DevicePath);
            } else if (cable && record.HasPartner) {
                const std::optional<DeviceRecord> row = m_devices->Entry(record.PartnerIndex);
                if (row && SameProduct(*row, *entry)) ReopenPageSync(page, kind, entry->DevicePath);
            }
        }
        break;
    }
    case 6:
    case 9:
        for (CJunovaUSBDevice* page : Pages(kind == 6 ? kMousePages : kKeyboardPages)) {
            if (page->GetSyncTransport().m_bCrcMode.load() == FALSE &&
                SameProduct(page->GetDeviceRecord(), viaPartner))
                OpenPageSync(page, kind, entry->DevicePath);
        }
        break;
    case 3:
    case 7:
        for (CJunovaUSBDevice* page : Pages(kind == 3 ? kPadPages : kHeadsetPages)) {
            if (page->GetSyncTransport().m_bOpen.load() == FALSE && SameProduct(page->GetDeviceRecord(), *entry)) {
                OpenPageSync(page, kind, entry->DevicePath);
                break;
            }
        }
        break;
    default: break;
    }
}

// Kind 1 closes the first open matching page and kind 2 every one; kinds 6 and 9 close every page
// matching the partner with m_bCrcMode set; kinds 3 and 7 close the first open match.
void CMainWnd::CloseSyncInterface(int index, int kind)
{
    const std::optional<DeviceRecord> entry = m_devices->Entry(index);
    if (!entry) return;
    DeviceRecord viaPartner = *entry;
    if (entry->HasPartner) {
        if (std::optional<DeviceRecord> partner = m_devices->Entry(entry->PartnerIndex)) viaPartner = *partner;
    }
    switch (kind) {
    case 2:
    case 1:
        for (CJunovaUSBDevice* page : Pages(kind == 2 ? kMousePages : kKeyboardPages)) {
            if (page->GetSyncTransport().m_bOpen.load() != FALSE && SameProduct(page->GetDeviceRecord(), *entry)) {
                ClosePageSync(page, kind);
                if (kind == 1) break;
            }
        }
        break;
    case 6:
    case 9:
        for (CJunovaUSBDevice* page : Pages(kind == 6 ? kMousePages : kKeyboardPages)) {
            if (page->GetSyncTransport().m_bCrcMode.load() != FALSE &&
                SameProduct(page->GetDeviceRecord(), viaPartner))
                ClosePageSync(page, kind);
        }
        break;
    case 3:
    case 7:
        for (CJunovaUSBDevice* page : Pages(kind == 3 ? kPadPages : kHeadsetPages)) {
            if (page->GetSyncTransport().m_bOpen.load() != FALSE && SameProduct(page->GetDeviceRecord(), *entry)) {
                ClosePageSync(page, kind);
                break;
            }
        }
        break;
    default: break;
    }
}

}  // namespace shell
