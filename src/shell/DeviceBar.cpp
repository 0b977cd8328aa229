// The device bar: one entry per page, shown while its device is connected; the selected shown
// entry's page is the one every handler works on.
#include "devices/JunovaUSBDevice.h"
#include "panels/DeviceOption.h"
#include "panels/DeviceProfile.h"
#include "platform/dui/UILayouts.h"
#include "shell/MainWnd.h"
#include "shell/MainWndHandlers.h"

namespace shell {
namespace {

// Drives the device bar, the container device_select_layout whose CDeviceOptionUI entries each
// bind a page tab and a power control. An entry is shown while its device is connected, and the
// shown, selected one gives GetCurrentDevice. ShowDeviceEntry is the path that shows, hides and
// selects entries; after each change it recounts the shown entries to set the no-device notice,
// the screen windows, sync availability and the synchro marks. HideDeviceEntry, the previous and
// next handlers and OnDeviceLinkState all work through it.
CDeviceOptionUI* EntryAt(CContainerUI* bar, int position)
{
    // Out-of-range positions and items that are not device entries give null, so callers may pass
    // -1.
    if (!bar || position < 0 || position >= bar->GetCount()) return nullptr;
    return dynamic_cast<CDeviceOptionUI*>(bar->GetItemAt(position));
}

CTabLayoutUI* TabLayout(CPaintManagerUI& pm, const CDuiString& name)
{
    // An entry with no bound tab name yields null instead of a lookup.
    if (name.IsEmpty()) return nullptr;
    return dynamic_cast<CTabLayoutUI*>(pm.FindControl(name.GetData()));
}

}  // namespace

// The first shown, selected entry wins; null when there is none or its device is not a
// CJunovaUSBDevice.
CJunovaUSBDevice* CMainWnd::GetCurrentDevice()
{
    auto* bar = static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"));
    for (int i = 0; bar && i < bar->GetCount(); ++i) {
        CDeviceOptionUI* entry = EntryAt(bar, i);
        if (entry && entry->IsShown() && entry->IsSelected()) return dynamic_cast<CJunovaUSBDevice*>(entry->GetDevice());
    }
    return nullptr;
}

// first gets the lowest shown position, -1 when none. Example: shown entries at 1 and 3 give first
// 1, count 2, true.
bool CMainWnd::GetShownDeviceEntries(int& first, int& count)
{
    auto* bar = static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"));
    count = 0;
    first = -1;
    for (int i = 0; bar && i < bar->GetCount(); ++i) {
        CDeviceOptionUI* entry = EntryAt(bar, i);
        if (!entry || !entry->IsShown()) continue;
        if (count++ == 0) first = i;
    }
    return count > 0;
}

// Selecting switches the bound tab layout to the entry's tab and shows the power control at the
// entry's device index, hiding it for a negative index. A missing layout, negative tab or missing
// power control returns early: the entry is then not marked selected and the recount below is
// skipped.
void CMainWnd::ShowDeviceEntry(int position, bool visible, bool select)
{
    auto* bar = static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"));
    if (CDeviceOptionUI* entry = EntryAt(bar, position)) {
        entry->SetVisible(visible);
        if (select) {
            CTabLayoutUI* pages = TabLayout(m_pm, entry->GetBindTabName());
            const int tab = entry->GetBindTabIndex();
            if (!pages || tab < 0) return;
            pages->SelectItem(tab);
            CControlUI* power = entry->GetDeviceName().IsEmpty() ? nullptr
                                                                 : m_pm.FindControl(entry->GetDeviceName().GetData());
            if (!power) return;
            if (entry->GetDeviceIndex() < 0) {
                power->SetVisible(false);
            } else {
                power->SetVisible(true);
                if (auto* tabs = dynamic_cast<CTabLayoutUI*>(power)) tabs->SelectItem(entry->GetDeviceIndex());
            }
        }
        // Also runs for select false, so hiding an entry deselects it.
        entry->SetSelected(select);
    }
    // The recount runs even when position matched no entry.
    int shown = 0;
    int synchro = 0;
    for (int i = 0; bar && i < bar->GetCount(); ++i) {
        CDeviceOptionUI* entry = EntryAt(bar, i);
        if (!entry || !entry->IsShown()) continue;
        ++shown;
        if (entry->IsSynchroSelected()) ++synchro;
    }
    CControlUI* noDevice = m_pm.FindControl(L"No_device_Link");
    if (shown == 0) {
        if (noDevice) noDevice->SetVisible(true);
        if (auto* power = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl(L"device_power_switch"))) power->SelectItem(0);
        if (auto* pages = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl(L"device_switch"))) pages->SelectItem(0);
        if (CControlUI* focus = m_pm.FindControl(L"main_setfocus_test_btn")) focus->SetFocus();
        ShowScreenWindows(false);
    } else {
        if (noDevice) noDevice->SetVisible(false);
        ShowScreenWindows(true);
    }
    SetSyncAvailable(shown >= 2 ? 1 : 0);
    // Synchronised lighting needs two devices.
    if (synchro < 2) {
        // Fewer than two marks clears every mark, so a single leftover mark does not remain.
        for (int i = 0; bar && i < bar->GetCount(); ++i) {
            if (CDeviceOptionUI* entry = EntryAt(bar, i)) entry->SetSynchroSelected(false);
        }
    }
}

// For the current entry, child windows close, hooked input ends, and the lowest other shown
// position becomes the next selection. The hide runs before that select so the recount no longer
// counts the hidden entry.
void CMainWnd::HideDeviceEntry(int position)
{
    auto* bar = static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"));
    CDeviceOptionUI* entry = EntryAt(bar, position);
    if (!entry) return;
    const bool current = entry->IsShown() && entry->IsSelected();
    int other = -1;
    if (current) {
        CloseChildWindows();
        // A running recording or key capture ends with its entry, whatever was saved.
        EndHookedInput();
        if (IsKeyEditSaved()) SetKeyEditLock(true, true);
        for (int i = 0; i < bar->GetCount(); ++i) {
            CDeviceOptionUI* candidate = EntryAt(bar, i);
            if (i != position && candidate && candidate->IsShown()) {
                other = i;
                break;
            }
        }
    }
    ShowDeviceEntry(position, false, false);
    if (current && other >= 0) ShowDeviceEntry(other, true, true);
}

// Acts on the first selected entry, shown or not, repeating ShowDeviceEntry's power-control step
// without switching tabs; an empty device name or missing control returns before OfferOwedKeySave.
void CMainWnd::OnDeviceEntrySelected()
{
    auto* bar = static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"));
    for (int i = 0; bar && i < bar->GetCount(); ++i) {
        CDeviceOptionUI* entry = EntryAt(bar, i);
        if (!entry || !entry->IsSelected()) continue;
        if (entry->GetDeviceName().IsEmpty()) return;
        CControlUI* power = m_pm.FindControl(entry->GetDeviceName().GetData());
        if (!power) return;
        if (entry->GetDeviceIndex() < 0) {
            power->SetVisible(false);
        } else {
            power->SetVisible(true);
            if (auto* tabs = dynamic_cast<CTabLayoutUI*>(power)) tabs->SelectItem(entry->GetDeviceIndex());
        }
        // A mouse that came back while another device was shown still offers its refused keys.
        OfferOwedKeySave();
        return;
    }
}

// Selects the nearest shown entry before the selected one. Example: shown at 0 and 2, selected at
// 3, gives 2; nothing happens when none precedes it or none is selected.
void CMainWnd::SelectPreviousDevice()
{
    auto* bar = static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"));
    int remembered = -1;
    for (int i = 0; bar && i < bar->GetCount(); ++i) {
        CDeviceOptionUI* entry = EntryAt(bar, i);
        if (!entry) continue;
        if (entry->IsSelected()) {
            if (remembered >= 0) ShowDeviceEntry(remembered, true, true);
            return;
        }
        if (entry->IsShown()) remembered = i;
    }
}

// Selects the first shown entry after the selected one, with no wrap to the start.
void CMainWnd::SelectNextDevice()
{
    auto* bar = static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"));
    bool passed = false;
    for (int i = 0; bar && i < bar->GetCount(); ++i) {
        CDeviceOptionUI* entry = EntryAt(bar, i);
        if (!entry) continue;
        if (!passed) {
            passed = entry->IsSelected();
            continue;
        }
        if (entry->IsShown()) {
            ShowDeviceEntry(i, true, true);
            return;
        }
    }
}

// Without a current page nothing changes; the profile panel is searched for when the page holds
// none.
void CMainWnd::SelectDeviceTab(int tab)
{
    CJunovaUSBDevice* page = CurrentPage();
    if (!page) return;
    page->SetFunctionPage(tab);
    CDeviceProfileUI* profile = page->GetProfilePanel();
    if (!profile) profile = handlers::FindPanel<CDeviceProfileUI>(page);
    if (profile) profile->SelectOpTab(tab);
}

void CMainWnd::CloseChildWindows()
{
    // SendMessageW waits until each window has handled WM_CLOSE before the next.
    for (HWND window : {m_hSetWnd, m_hAboutWnd, m_hColorWnd, m_hAudioWnd}) {
        if (window) SendMessageW(window, WM_CLOSE, 0, 0);
    }
}

// Turning topmost on and off raises the window above others without leaving it topmost. Every
// mouse and keyboard page's power state is set to 0 first.
void CMainWnd::BringToFront()
{
    int first = 0, count = 0;
    if (CControlUI* noDevice = m_pm.FindControl(L"No_device_Link")) noDevice->SetVisible(!GetShownDeviceEntries(first, count));
    for (PageList list : {kMousePages, kKeyboardPages}) {
        for (CJunovaUSBDevice* page : Pages(list)) page->SetPowerState(0);
    }
    // A scan faster than the start's scale timer would show the window at its first size and
    // move it a moment later, under a pointer already aimed at it: scale and place it first.
    if (m_monitorDpiDue) {
        // Killing the timer keeps the scale from running a second time.
        KillTimer(m_hWnd, kMonitorDpiTimer);
        m_monitorDpiDue = false;
        ScaleToMonitor();
        PlaceScreenWindows();
    }
    SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Sleep(10);
    SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// up 0 hides the entry; up 1 shows a hidden one, selecting it only when no other is shown; other
// values and already-shown entries change nothing.
void CMainWnd::OnDeviceLinkState(int position, LPARAM up)
{
    auto* bar = static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"));
    if (up == 0) {
        HideDeviceEntry(position);
        OutputDebugStringW(L"2.4gcesvdfherhue 1");
    } else if (up == 1) {
        CDeviceOptionUI* entry = EntryAt(bar, position);
        if (!entry || entry->IsShown()) return;
        int first = 0, count = 0;
        ShowDeviceEntry(position, true, !GetShownDeviceEntries(first, count));
    }
}

}  // namespace shell
