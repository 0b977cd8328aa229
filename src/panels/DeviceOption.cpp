/*
 * Implements a device list item that shows kind-based icons and drives its device page through
 * one-shot timers. It finds its child controls by name the first time it needs them, then keeps
 * them. Selection, group and tab binding are passed on to the "device_select" option. OnTimer
 * kills each known timer before its handler runs, so a handler that wants to run again arms
 * itself. The link timer waits for a receiver's wireless link, opens the device and starts the LED
 * frame pump, power polling and link watch. The frame pump sends frames and rests while the frame
 * is unchanged. A wake from the page or a layout pass ends the rest.
 */
#include "panels/DeviceOption.h"

#include "device_io/UserNotices.h"
#include "panels/PanelControls.h"
#include "platform/win32/trace.h"
#include "platform/win32/window.h"

namespace {

// Maps a device kind (and optionally a sub-kind) to the word used in icon file names. The last
// matching row wins, and kinds with no row keep "unknow".
struct KindIcons {
    int kind;
    int subKind;  // -1: any
    const wchar_t* word;
};

// Kind 3 with another sub-kind has no row and changes nothing.
const KindIcons kKinds[] = {
    {1, -1, L"kb"}, {2, -1, L"ms"}, {3, 0, L"hard_mp"}, {3, 1, L"soft_mp"},
    {4, -1, L"hd"}, {5, -1, L"hub"}, {7, -1, L"hd"},
};

// The order matters: ApplyIcons uses 0 and 1 for the synchro pair and 2 and 3 for the plain pair,
// and 3 also serves as the disabled image.
const wchar_t* const kStates[4] = {L"synchro_selected", L"synchro_normal", L"selected", L"normal"};

// For example IconPath(L"kb", 3) gives "common/device_ico/kb_device_normal.png".
CDuiString IconPath(const wchar_t* word, int state) {
    return CDuiString(L"common/device_ico/") + word + L"_device_" + kStates[state] + L".png";
}

}  // namespace

CORVANE_PANEL_CREATOR(CDeviceOptionUI)

CDeviceOptionUI::CDeviceOptionUI() {
    for (int i = 0; i < 4; ++i) m_sIcons[i] = IconPath(L"unknow", i);
}

CControlUI* CDeviceOptionUI::CreateControl() { return new CDeviceOptionUI(); }

LPCTSTR CDeviceOptionUI::GetClass() const { return L"DeviceOption"; }

bool CDeviceOptionUI::Activate() {
    if (!CHorizontalLayoutUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED, 0, 0);
    return true;
}

void CDeviceOptionUI::DoEvent(TEventUI& event) {
    // The ProgramWork object lasts only for the OnTimer call. Every event, timers included, still
    // goes to the base layout afterwards.
    if (event.Type == UIEVENT_TIMER) {
        // The device's opening and its link: the program's own doing, whatever box is open.
        user_notices::ProgramWork own;
        OnTimer(static_cast<UINT>(event.wParam));
    }
    CHorizontalLayoutUI::DoEvent(event);
}

void CDeviceOptionUI::SetVisible(bool bVisible) {
    m_bShown = bVisible;
    CHorizontalLayoutUI::SetVisible(bVisible);
}

// A name that is not found is searched again on the next call. A control that is not an option
// yields null.
COptionUI* CDeviceOptionUI::Selector() {
    if (!m_pSelector) m_pSelector = FindSubControl(L"device_select");
    return m_pSelector ? static_cast<COptionUI*>(m_pSelector->GetInterface(DUI_CTR_OPTION)) : nullptr;
}

COptionUI* CDeviceOptionUI::Synchro() {
    if (!m_pSynchro) m_pSynchro = FindSubControl(L"synchro_device_select");
    return m_pSynchro ? static_cast<COptionUI*>(m_pSynchro->GetInterface(DUI_CTR_OPTION)) : nullptr;
}

CControlUI* CDeviceOptionUI::NameLabel() {
    if (!m_pName) m_pName = FindSubControl(L"device_select_name");
    return m_pName;
}

void CDeviceOptionUI::ApplyIcons(bool synchro) {
    COptionUI* sel = Selector();
    if (!sel) return;
    const CDuiString& normal = m_sIcons[synchro ? 1 : 3];
    const CDuiString& selected = m_sIcons[synchro ? 0 : 2];
    // Setting an image repaints; the same image again must not.
    if (normal != sel->GetNormalImage()) sel->SetNormalImage(normal);
    if (selected != sel->GetSelectedImage()) sel->SetSelectedImage(selected);
}

// The kind is stored even when there is no selector, or when kind 3 has an unknown sub-kind. In
// those cases the icons, disabled image and tooltip stay as they were.
void CDeviceOptionUI::SetDeviceKind(int kind, int subKind) {
    m_nKind = kind;
    m_nSubKind = subKind;
    COptionUI* sel = Selector();
    if (!sel) return;
    const wchar_t* word = L"unknow";
    if (kind == 3 && subKind != 0 && subKind != 1) return;
    for (const KindIcons& k : kKinds)
        if (k.kind == kind && (k.subKind < 0 || k.subKind == subKind)) word = k.word;
    for (int i = 0; i < 4; ++i) m_sIcons[i] = IconPath(word, i);
    ApplyIcons(false);
    if (m_sIcons[3] != sel->GetDisabledImage()) sel->SetDisabledImage(m_sIcons[3]);
    // The tooltip is the word with a suffix, such as "kb_device_name_text".
    sel->SetToolTip((CDuiString(word) + L"_device_name_text").GetData());
}

void CDeviceOptionUI::ShowSynchroOption(bool show) {
    if (COptionUI* syn = Synchro()) syn->SetVisible(show);
    // The icons follow the synchro option's selection, whether or not it is shown.
    ApplyIcons(IsSynchroSelected());
}

void CDeviceOptionUI::SetSynchroSelected(bool selected) {
    if (COptionUI* syn = Synchro()) syn->Selected(selected, true);
    ApplyIcons(selected);
}

bool CDeviceOptionUI::IsSynchroSelected() {
    COptionUI* syn = Synchro();
    return syn && syn->IsSelected();
}

void CDeviceOptionUI::SetSelected(bool selected) {
    if (COptionUI* sel = Selector()) sel->Selected(selected, true);
}

bool CDeviceOptionUI::IsSelected() {
    COptionUI* sel = Selector();
    return sel && sel->IsSelected();
}

void CDeviceOptionUI::BindTab(LPCTSTR tabLayoutName, int index) {
    if (COptionUI* sel = Selector()) {
        sel->BindTabLayoutName(tabLayoutName);
        sel->BindTabIndex(index);
    }
}

int CDeviceOptionUI::GetBindTabIndex() {
    COptionUI* sel = Selector();
    return sel ? sel->GetBindTabLayoutIndex() : -1;
}

CDuiString CDeviceOptionUI::GetBindTabName() {
    COptionUI* sel = Selector();
    return sel ? CDuiString(sel->GetBindTabLayoutName()) : CDuiString();
}

// An empty name is ignored entirely. A negative index keeps the previous index.
void CDeviceOptionUI::SetDeviceName(CDuiString name, int index) {
    if (name.IsEmpty()) return;
    m_sDeviceName = name;
    if (index >= 0) m_nDeviceIndex = index;
}

void CDeviceOptionUI::SetNameText(LPCTSTR text) {
    if (CControlUI* label = NameLabel()) label->SetText(text);
}

void CDeviceOptionUI::SetGroup(LPCTSTR group) {
    if (COptionUI* sel = Selector()) sel->SetGroup(group);
}

void CDeviceOptionUI::SetDevice(IDevicePage* page) {
    m_pPage = page;
    if (page) page->SetListItem(this);
}

// Both report false while no page is set.
bool CDeviceOptionUI::IsOpen() const { return m_pPage && m_pPage->GetCommandTransport().m_bOpen; }
bool CDeviceOptionUI::IsReceiver() const { return m_pPage && m_pPage->GetCommandTransport().m_bCrcMode; }

// Without a paint manager no timer is armed, and nothing reports that.
void CDeviceOptionUI::Arm(UINT id, UINT elapse) {
    if (m_pManager) m_pManager->SetTimer(this, id, elapse);
}

void CDeviceOptionUI::Disarm(UINT id) {
    if (m_pManager) m_pManager->KillTimer(this, id);
}

void CDeviceOptionUI::StartLinkTimer() { Arm(kTimerLink, 50); }

void CDeviceOptionUI::StartLinkWatchTimer(int intervalMs) {
    if (IsOpen() && intervalMs >= 0) Arm(kTimerLinkWatch, static_cast<UINT>(intervalMs));
}

void CDeviceOptionUI::RequestSync(UINT delayMs) { Arm(kTimerSync, delayMs); }

// Dereferences m_pPage without a check. It is reached only from timer handlers, which run after
// OnTimer has checked the page. The list index goes in wParam and 1 or 0 in lParam.
void CDeviceOptionUI::SendLinkState(int up) {
    if (HWND host = m_pPage->GetHostWindow())
        SendMessageW(host, WM_DEVICE_LINK_STATE, static_cast<WPARAM>(m_pPage->GetListIndex()), up);
}

// Ids not listed here are left armed and ignored. A listed timer is killed even when there is no
// page, and it then stays stopped.
void CDeviceOptionUI::OnTimer(UINT id) {
    switch (id) {
    case kTimerLedFrame:
    case kTimerLink:
    case kTimerSync:
    case kTimer1003:
    case kTimer1004:
    case kTimerPower:
    case kTimerLinkWatch:
        break;
    default:
        return;
    }
    Disarm(id);
    if (!m_pPage) return;
    switch (id) {
    case kTimerLedFrame:
        OnLedFrameTimer();
        break;
    case kTimerLink:
        OnLinkTimer();
        break;
    case kTimerSync:
        m_pPage->OnSyncRequest();
        break;
    case kTimer1003:
        m_pPage->OnTimer1003();
        break;
    case kTimer1004:
        m_pPage->OnTimer1004();
        break;
    case kTimerPower:
        m_pPage->QueryPowerStatus();
        // Polls every 3000 ms for as long as the power level stays non-zero.
        if (m_pPage->GetPowerLevel() != 0) Arm(kTimerPower, 3000);
        break;
    case kTimerLinkWatch:
        OnLinkWatchTimer();
        break;
    }
}

// An open receiver whose link is down hides the item once (m_bShown guards this) and reports 0. It
// retries every 2000 ms without opening. The failure count wraps to 0 at its fifth failure. A
// device that is not a receiver, or one that is closed, goes straight to opening.
void CDeviceOptionUI::OnLinkTimer() {
    const bool receiver = IsReceiver();
    if (receiver && IsOpen()) {
        if (!m_pPage->IsWirelessLinkUp()) {
            if (++m_nLinkFailures == 5) m_nLinkFailures = 0;
            if (m_bShown) {
                SetVisible(false);
                SendLinkState(0);
            }
            Arm(kTimerLink, 2000);
            return;
        }
        SendLinkState(1);
    }
    m_pPage->OnDeviceOpened();
    m_nLinkFailures = 0;
    // Every opening starts the frame pump; its own rule stops it when the connection closes.
    Arm(kTimerLedFrame, receiver ? 50 : 10);
    if (m_pPage->GetPowerLevel() != 0 && IsOpen()) Arm(kTimerPower, 50);
    if (receiver) StartLinkWatchTimer(2000);
}

// The link is reported only when it disagrees with m_bShown. The watch is re-armed every 3000 ms
// only for a receiver, and StartLinkWatchTimer also requires the device to be open.
void CDeviceOptionUI::OnLinkWatchTimer() {
    const bool receiver = IsReceiver();
    if (receiver) {
        const bool up = m_pPage->IsWirelessLinkUp() != 0;
        if (up && !m_bShown) {
            SendLinkState(1);
            if (m_pPage->GetPowerLevel() != 0) m_pPage->QueryPowerStatus();
            OutputDebugStringW(L"2.4gcesvdfherhue  12312423 123342341");
        } else if (!up && m_bShown) {
            SendLinkState(0);
            OutputDebugStringW(L"2.4gcesvdfherhue");
        }
    } else if (IsOpen()) {
        OutputDebugStringW(L"2.4gcesvdfherhue  12312423");
    }
    if (receiver) StartLinkWatchTimer(3000);
}

void CDeviceOptionUI::OnLedFrameTimer() {
    // A rest ends with its connection, as a running pump would have.
    const bool woken = m_bFrameResting;
    m_bFrameResting = false;
    // A rest ended by a wake or SetPos sends nothing if the device has closed meanwhile.
    if (woken && !IsOpen()) return;
    m_pSelectPanel = m_pPage->GetSelectPanel();
    const std::uint64_t frame = m_pPage->GetLedFrameVersion();
    // Version 0 always counts as changed, so it never rests. For example, 7 followed by 7 rests,
    // and 7 followed by 8 sends and keeps pumping.
    const bool changed = frame != m_shownFrame || frame == 0;
    m_shownFrame = frame;
    m_pPage->SendLedFrame();
    // The buttons repaint themselves when their state changes; the panel only needs a repaint
    // when the frame did.
    if (changed && m_pSelectPanel && IsSelected() && m_pPage->IsWindowHovered()) m_pSelectPanel->Invalidate();
    if (!IsOpen()) return;
    const UINT delay = IsReceiver() ? 50 : 10;
    const bool shown = m_pPage->ShowsLedFrames();
    if (!changed || !shown) {
        // The same frame again: rest until it changes instead of waking the loop for nothing.
        // Frames that nothing shows rest until a layout pass (SetPos) may have shown them.
        CPaintManagerUI* manager = m_pManager;
        CControlUI* self = this;
        std::function<void()> wake;
        if (shown)
            wake = [manager, self, delay] {
                // The paint manager arms only a live control.
                manager->SetTimer(self, kTimerLedFrame, delay);
            };
        // When nothing shows the frames, the wake is empty, so only SetPos ends the rest. If the
        // page declines the wake, or there is no manager, the pump simply re-arms.
        m_bFrameResting = manager != nullptr && m_pPage->ArmLedFrameWake(frame, std::move(wake));
        if (m_bFrameResting) return;
    }
    Arm(kTimerLedFrame, delay);
}

void CDeviceOptionUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CHorizontalLayoutUI::SetPos(rc, bNeedInvalidate);
    // Tabs and pages that appear show light buttons that still hold an older state.
    if (m_bFrameResting) Arm(kTimerLedFrame, 0);
}
