// The main window's own messages and timers: activation and hover, the light switch from other
// programs, power, the tray icon and its menu, the monitor DPI, the clock and the game events.
#include <string>

#include "device_io/JsonFileHelper.h"
#include "device_io/UserNotices.h"
#include "devices/JunovaUSBDevice.h"
#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "devices/mouse/JunovaMouseDevice.h"
#include "panels/LightControl.h"
#include "platform/dui/UIMenu.h"
#include "platform/win32/registry.h"
#include "shell/MainWnd.h"
#include "shell/UpdateRows.h"
#include "update/SetWnd.h"
#include "update/UpdateService.h"
#include "devices/mouse/MouseCommands.h"
#include "panels/DeviceOption.h"

namespace shell {
namespace {

// Goes to the debugger output only.
void Trace(const std::wstring& text) { OutputDebugStringW(text.c_str()); }

}  // namespace

// Both sides must exceed the limits for 144: a 1920 x 1080 monitor gets 144, while 1600 x 900 and
// 2560 x 900 stay at 96 because their height is not above 960.
int PickMonitorDpi(int width, int height) { return width > 1500 && height > 960 ? 144 : 96; }

int CheckedDpi(int dpi)
{
    // Only these steps of 24 from 48 to 192 pass; any other value is traced and replaced by 96.
    for (int allowed : {48, 72, 96, 120, 144, 168, 192}) {
        if (dpi == allowed) return dpi;
    }
    Trace(L"MAIN_WND DPI SET ERROR");
    return 96;
}

// Moves point off the task bar and picks the menu alignment; point keeps the cursor position and
// alignment its starting value when the bar matches no case.
void PlaceTrayMenu(const RECT& bar, POINT& point, int& alignment)
{
    const LONG width = bar.right - bar.left;
    const LONG height = bar.bottom - bar.top;
    if (width <= 0 || height <= 0) return;  // no task bar: at the cursor
    // A bar at the origin is at the top when wider than tall, so the menu goes just below it, or
    // at the left when taller than wide, so it goes just right of it; a square one changes
    // nothing.
    if (bar.left == 0 && bar.top == 0) {
        if (height < width) {
            point.y = height + 1;
            alignment = 12;
        } else if (height > width) {
            point.x = width + 1;
            alignment = 18;
        }
    }
    // A bar starting at the left edge below the top is at the bottom, and the menu is lifted 20
    // pixels above it. Example: screen 1920 x 1080 with work area 0,0,1920,1040 gives bar
    // 0,1040,1920,1080, so point.y becomes 1020 and alignment 24.
    if (bar.left == 0 && bar.top > 0) {
        point.y = bar.top - 20;
        alignment = 24;
    } else if (bar.left > 0 && bar.top == 0) {
        // A bar at the top edge right of the left edge is at the right, and the menu goes one
        // pixel left of it.
        point.x = bar.left - 1;
        alignment = 24;
    }
}

// Edges are checked top, bottom, left, right, and the first one the work area is inset from wins;
// a work area filling the screen gives an empty rectangle, which PlaceTrayMenu treats as no bar.
RECT TaskBarRect(const RECT& screen, const RECT& work)
{
    // The desktop's panel is the strip of the screen the work area leaves out.
    if (work.top > screen.top) return RECT{screen.left, screen.top, screen.right, work.top};
    if (work.bottom < screen.bottom) return RECT{screen.left, work.bottom, screen.right, screen.bottom};
    if (work.left > screen.left) return RECT{screen.left, screen.top, work.left, screen.bottom};
    if (work.right < screen.right) return RECT{work.right, screen.top, screen.right, screen.bottom};
    return RECT{};
}

void CMainWnd::SetLightsControlled(int flag)
{
    // Headset pages are not told; only mouse, pad and keyboard pages get the flag.
    for (PageList list : {kMousePages, kPadPages, kKeyboardPages}) {
        for (CJunovaUSBDevice* page : Pages(list)) page->SetLightsEnabled(flag);
    }
}

void CMainWnd::SetWindowHovered(int flag)
{
    for (PageList list : {kMousePages, kPadPages, kKeyboardPages}) {
        for (CJunovaUSBDevice* page : Pages(list)) page->SetWindowHovered(flag);
    }
}

void CMainWnd::SetMousePowerState(int state)
{
    // Only mouse and keyboard pages get the power state; OnTrayNotify passes 1 when hiding the
    // window and 0 when showing it.
    for (PageList list : {kMousePages, kKeyboardPages}) {
        for (CJunovaUSBDevice* page : Pages(list)) page->SetPowerState(state);
    }
}

void CMainWnd::OnLightControlMessage(WPARAM wParam, LPARAM lParam)
{
    // Only wParam 1 is handled. lParam 0 or 1 sets the flag and the status text; any other lParam
    // leaves both and only sends the current flag to the pages again.
    if (wParam != 1) return;
    CControlUI* status = m_pm.FindControl(L"control_light_status");
    if (lParam == 0) {
        m_lightsControlled = 0;
        if (status) status->SetText(L"不控制灯光");
    } else if (lParam == 1) {
        m_lightsControlled = 1;
        if (status) status->SetText(L"控制灯光");
    }
    SetLightsControlled(m_lightsControlled);
}

void CMainWnd::ApplyMonitorDpi()
{
    // A minimised window counts as not visible: it is restored for the resize and then ends
    // hidden, not minimised.
    const bool visible = IsWindowVisible(m_hWnd) && !IsIconic(m_hWnd);
    if (!visible) SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    ScaleToMonitor();
    ::ShowWindow(m_hWnd, visible ? SW_SHOW : SW_HIDE);
    PlaceScreenWindows();  // mouse screen editor
}

void CMainWnd::ScaleToMonitor()
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // 96 is kept when the monitor's size cannot be read.
    int dpi = 96;
    if (GetMonitorInfoW(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &info)) {
        dpi = PickMonitorDpi(info.rcMonitor.right - info.rcMonitor.left, info.rcMonitor.bottom - info.rcMonitor.top);
    }
    m_dpi = CheckedDpi(dpi);
    CPaintManagerUI::SetAllDPI(96);
    // The toolkit keeps a window's pixels when its scale changes: size it at the chosen scale so
    // the layout gets its 1000 x 640 on a large monitor too.
    SetWindowPos(m_hWnd, nullptr, 0, 0, 1000 * m_dpi / 96, 640 * m_dpi / 96,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // With m_dpi 144 the window was sized 1500 x 960 above; the toolkit now draws at that scale
    // and the window is centred at its new size.
    CPaintManagerUI::SetAllDPI(m_dpi);
    CenterWindow();
}

void CMainWnd::OnTrayNotify(LPARAM mouseMessage)
{
    // A left click toggles the window; a right click only starts a 10 ms timer, and the menu opens
    // from HandleMainTimer.
    if (mouseMessage == WM_LBUTTONUP) {
        // first and count are filled but only the return value is used, to show the no-device
        // label when no entry is shown.
        int first = 0, count = 0;
        if (CControlUI* noDevice = m_pm.FindControl(L"No_device_Link"))
            noDevice->SetVisible(!GetShownDeviceEntries(first, count));
        const bool visible = IsWindowVisible(m_hWnd) && !IsIconic(m_hWnd);
        CloseChildWindows();
        ::ShowWindow(m_hWnd, visible ? SW_HIDE : SW_SHOW);
        // Hiding stops here with power state 1; showing goes on to the rescale and ends with 0.
        if (visible) {
            SetMousePowerState(1);
            return;
        }
        ApplyMonitorDpi();
        SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        // Making the window topmost and at once not topmost raises it above other windows without
        // leaving it pinned on top.
        SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        Sleep(10);
        SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        InvalidateRect(m_hWnd, nullptr, FALSE);
        SetMousePowerState(0);
        if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
        m_pm.NeedUpdate();
    } else if (mouseMessage == WM_RBUTTONUP) {
        SetTimer(m_hWnd, kTrayMenuTimer, 10, nullptr);
    }
}

void CMainWnd::ShowTrayMenu()
{
    POINT point{};
    GetCursorPos(&point);
    // 6 is kept when the work area cannot be read or no task bar is found.
    int alignment = 6;
    RECT work{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        PlaceTrayMenu(TaskBarRect(screen, work), point, alignment);
    }
    auto* menu = new CMenuWnd();
    // A menu that cannot be built has deleted itself.
    if (!menu->Init(nullptr, L"menu.xml", point, &m_pm, nullptr, static_cast<DWORD>(alignment))) return;
    // Kept only after Init succeeds, so m_trayMenu never names a menu that deleted itself.
    m_trayMenu = menu;
}

void CMainWnd::OnMenuCommandMessage(WPARAM wParam)
{
    // wParam carries a MenuCmd; its name is copied before DeletePtr frees it, and only the copy is
    // read after.
    auto* command = reinterpret_cast<MenuCmd*>(wParam);
    if (!command) return;
    const std::wstring name = command->szName;
    CPaintManagerUI::DeletePtr(command);
    // exit is handled here and never reaches OnMenuCommand.
    if (name == L"exit") {
        // Ends as the installer's quit does: workers joined, tray icon removed, loop ended.
        CloseChildWindows();
        DestroyScreenWindows();  // mouse screen editor
        Quit();
        return;
    }
    OnMenuCommand(name.c_str());
}

void CMainWnd::OnMenuCommand(const wchar_t* name)
{
    // Macro menu commands are tried first; names neither part matches are ignored.
    if (OnMacroMenuCommand(name)) return;
    if (lstrcmpiW(name, L"about_menu") == 0) {
        OpenAboutWnd();
    } else if (lstrcmpiW(name, L"setwnd_menu") == 0) {
        OpenSetWnd(1);
    }
}

void CMainWnd::OnLanguageChanged(int index)
{
    // A failed save shows a notice naming the registry file but does not stop the change: the
    // devices are still updated below.
    if (!ApplyLanguage(index)) {
        const std::wstring file = user_notices::ShownPath(std::filesystem::path(Win32RegistryFile()));
        ShowLiteralBox(user_notices::Compose(LanguageText(L"language_save_erro_text").Str(), {file}).c_str());
    }
    // Only the current device gets the language, and only when it is a mouse; every mouse and
    // keyboard page refreshes its key texts.
    if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(GetCurrentDevice())) mouse->SetDeviceLanguage(index);
    for (CJunovaUSBDevice* page : Pages(kMousePages)) {
        if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page)) mouse->UpdateKeyTexts();
    }
    for (CJunovaUSBDevice* page : Pages(kKeyboardPages)) {
        if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page)) keyboard->UpdateKeyTexts();
    }
}

void CMainWnd::OnClockTick()
{
    CJunovaUSBDevice* page = GetCurrentDevice();
    // Only a current device of kind 2 that is also a mouse-device object gets the clock label and
    // the time.
    if (!page || page->GetDeviceKind() != 2) return;
    if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page)) {
        mouse->UpdateClockLabel();
        mouse->SendClock();
    }
}

void CMainWnd::ApplyPageEffect(CJunovaUSBDevice* page, int effect, bool rememberOld)
{
    // The light hold is cleared before the new mode is set.
    page->GetCommandTransport().m_bLightHold = FALSE;
    if (CLightControlUI* light = page->GetLightPanel()) light->SetMode(effect);
    PackedLightSetting setting = page->GetLightInfo();
    // Only kind 0 events record the previous mode; other kinds change the effect but keep the mode
    // recorded earlier, which is the one the timer restores. A previous mode of 0 or above 20 is
    // stored as 1: 0 gives 1, 7 gives 7, 25 gives 1.
    if (rememberOld) {
        const BYTE old = setting.info.SelectItem;
        setting.info.OldLedmode = old == 0 || old > 20 ? 1 : old;
    }
    setting.info.SelectItem = static_cast<BYTE>(effect);
    // The new setting is stored, saved to the profile, applied and written to the device in that
    // order.
    page->SetLightInfo(setting);
    page->SaveProfile();
    page->ApplyLightSettings();
    page->WriteSettings(0, 0, 1, ScreenWidth(), ScreenHeight());
}

void CMainWnd::OnGameEvent(WPARAM kind, LPARAM effect)
{
    CJunovaUSBDevice* page = GetCurrentDevice();
    // An effect the page does not list would select nothing real.
    const bool listed = page && effect >= 0 && static_cast<std::size_t>(effect) < page->GetLightModeNames().size();
    // Kinds above 2, a negative effect or one past the page's list change nothing, yet the timer
    // below is still restarted.
    if (page && kind <= 2 && listed) {
        ApplyPageEffect(page, static_cast<int>(effect), kind == 0);
        // The restore goes to the page the events changed, whichever is current then.
        m_gameEventPage = page;
    }
    // Setting the same timer id again restarts it, so the restore runs 5 seconds after the last
    // event of a series.
    SetTimer(m_hWnd, kLightRefreshTimer, 5000, nullptr);
}

void CMainWnd::OnLightRefreshTimer()
{
    CJunovaUSBDevice* page = m_gameEventPage;
    // Cleared first so a series gets one restore and a timer with no event behind it does nothing.
    m_gameEventPage = nullptr;
    if (!page) return;
    // false keeps the saved mode from being overwritten by the effect it replaces.
    ApplyPageEffect(page, page->GetLightInfo().info.OldLedmode, false);
}

bool CMainWnd::HandleMainTimer(UINT_PTR id)
{
    // Returns true for the ids it owns so the caller stops there; the one-shot timers are killed
    // before their work so they do not fire again.
    switch (id) {
    case kMonitorDpiTimer:
        KillTimer(m_hWnd, id);
        m_monitorDpiDue = false;
        ApplyMonitorDpi();
        InvalidateRect(m_hWnd, nullptr, FALSE);
        return true;
    case kTrayMenuTimer:
        KillTimer(m_hWnd, id);
        ShowTrayMenu();
        return true;
    case kLightRefreshTimer:
        KillTimer(m_hWnd, id);
        OnLightRefreshTimer();
        return true;
    case kNoticeHoldTimer:
        // The hold ends here unless the edit is still in use; the notices it kept follow.
        if (!NoticesHeld()) {
            KillTimer(m_hWnd, id);
            PostMessageW(m_hWnd, WM_USER_NOTICES_MSG, 0, 0);
        }
        return true;
    default: return false;
    }
}

void CMainWnd::OpenSetWnd(int centred)
{
    // A second call while the dialog is open returns at once; m_hSetWnd stays set for the whole
    // modal run.
    if (m_hSetWnd) return;
    CSetWnd window;
    if (!window.Create(m_hWnd, L"SetWnd", duistyle::kPopup | duistyle::kVisible, duistyle::kExToolWindow, 0, 0, 630, 500)) return;
    window.SetDpi(m_dpi);
    const SIZE size = window.GetWindowSize();
    RECT main{};
    ::GetWindowRect(m_hWnd, &main);
    m_hSetWnd = window.GetHWND();
    // Placed 30 pixels in from the main window's right edge and 60 below its top, scaled: at m_dpi
    // 144 that is right - width - 45 and top + 90.
    const int x = main.right - size.cx - 30 * m_dpi / 96;
    const int y = main.top + 60 * m_dpi / 96;
    window.SetOwnerAndLanguage(m_hWnd, m_languageIndex);
    window.SetUpdateEntries(RowsToOffer(BuildUpdateEntries(), MouseFirmwareVersion.load()));
    if (centred == 0) {
        SetWindowPos(m_hSetWnd, HWND_TOP, x, y, size.cx, size.cy, SWP_HIDEWINDOW);
    } else {
        window.CenterWindow();
    }
    // ShowModal returns only when the dialog closes; the handle is then cleared so it can open
    // again.
    window.ShowModal();
    m_hSetWnd = nullptr;
}

const std::vector<UpdateEntry>& CMainWnd::BuildUpdateEntries()
{
    std::vector<PageUpdateState> pages;
    auto* bar = static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"));
    // Each bar entry linked to a device page adds one state; entries without one are skipped.
    for (int i = 0; bar && i < bar->GetCount(); ++i) {
        auto* entry = dynamic_cast<CDeviceOptionUI*>(bar->GetItemAt(i));
        auto* page = entry ? dynamic_cast<CJunovaUSBDevice*>(entry->GetDevice()) : nullptr;
        if (!page) continue;
        CHidTransport& transport = page->GetCommandTransport();
        PageUpdateState state;
        state.kind = page->GetDeviceRecord().DeviceKind;
        state.open = transport.IsOpen() != FALSE;
        // receiver is taken from the transport's m_bCrcMode flag as stored.
        state.receiver = transport.m_bCrcMode.load() != FALSE;
        state.shown = entry->IsShown();
        state.cableVersion = transport.m_channelA.m_Attributes.VersionNumber;
        state.receiverVersion = transport.m_channelB.m_Attributes.VersionNumber;
        pages.push_back(state);
    }
    // The previous rows are passed in with the new states; the result replaces m_updateEntries,
    // and the member itself is returned, so callers see this call's rows until the next call
    // rebuilds them.
    m_updateEntries = BuildUpdateRows(update::DefaultUpdateEntries(), m_updateEntries, pages,
                                      CUpdateService().GetInstalledVersion());
    return m_updateEntries;
}

}  // namespace shell
