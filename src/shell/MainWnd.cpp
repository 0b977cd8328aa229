/*
 * Runs the configurator's main window. It builds the skin's device pages and controls, routes each
 * notification and window message to its handler, and owns the worker threads, the tray icon and
 * the interface language. At "windowinit" it lets cross-process messages in, applies the saved
 * language, builds the initial pages and starts the scan and light-sync threads, each with its own
 * stop event and parameter block. User-driven notifications and messages run inside a
 * user_notices::UserAction, so their failed saves are told once. StopThreads signals and joins the
 * threads, and the window handle and screen size are published through atomics.
 */
#include "shell/MainWnd.h"

#include <atomic>
#include <cstdio>
#include <optional>

#include "devices/headset/JunovaDO6533Device.h"
#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "devices/mouse/JunovaMouseDevice.h"
#include "device_io/UserNotices.h"
#include "devices/mousepad/JunovaMousePadDevice.h"
#include "panels/PanelControls.h"
#include "shell/DeviceScan.h"
#include "shell/Language.h"
#include "shell/LightSync.h"
#include "shell/ShellMessages.h"

namespace shell {
namespace {

// These are written on the UI thread and read through the accessors below; the atomics keep each
// read whole when it comes from another thread.
std::atomic<HWND> g_mainWindow{nullptr};
std::atomic<int> g_screenWidth{0};
std::atomic<int> g_screenHeight{0};

// InitWindow looks these up in this order, so name i fills m_captionButtons[i]; a name the skin
// lacks leaves a null.
constexpr const wchar_t* kCaptionButtonNames[CMainWnd::kCaptionButtons] = {
    L"closebtn", L"maxbtn", L"restorebtn", L"minbtn", L"skinbtn",
    L"gamemodebtn", L"cloudbtn", L"smarteyesbtn", L"setbtn"};

void Trace(const std::wstring& text) { OutputDebugStringW(text.c_str()); }

std::wstring WithSeparator(std::wstring folder)
{
    // An empty folder stays empty, so the callers' additions become relative paths; "C:\Data"
    // becomes "C:\Data/".
    if (!folder.empty() && folder.back() != L'/' && folder.back() != L'\\') folder += L'/';
    return folder;
}

}  // namespace

std::wstring GetDefaultDataFolder()
{
    return WithSeparator(Win32ProgramFolder()) + L"DefaultData/";
}

std::wstring GetUserDataFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    // On failure the empty result makes UserDataFile return empty too.
    if (!SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_LOCAL_APPDATA, TRUE)) return std::wstring();
    std::wstring folder = WithSeparator(buffer) + L"Dodaruvuri";
    // The result is not checked: an existing folder makes the call fail, and the path is returned
    // either way.
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L'/';
}

std::wstring UserDataFile(const std::wstring& name)
{
    const std::wstring folder = GetUserDataFolder();
    return folder.empty() ? std::wstring() : folder + name;
}

HWND MainWindowHandle() { return g_mainWindow.load(); }
int ScreenWidth() { return g_screenWidth.load(); }
int ScreenHeight() { return g_screenHeight.load(); }

// Registering "mainpage" routes the layout's notifications for that virtual window to m_mainPage,
// which drops them.
CMainWnd::CMainWnd() : m_devices(std::make_unique<DeviceTable>(ActiveHidMatchTable()))
{
    LinkPages();
    m_mainPage.SetPaintManager(&m_pm);
    AddVirtualWnd(L"mainpage", &m_mainPage);
}

CMainWnd::~CMainWnd()
{
    // The waker is cleared first, so no notice is posted to a window that is going away. The
    // global handle is cleared only while it still names this window.
    user_notices::SetWaker(nullptr);
    m_tray.DeleteTrayIcon();
    if (g_mainWindow.load() == m_hWnd) g_mainWindow = nullptr;
}

CControlUI* CMainWnd::CreateControl(LPCTSTR pstrClass)
{
    // Class names compare without regard to case; any other name goes to the panel factory with
    // this window's paint manager.
    if (!pstrClass) return nullptr;
    // Pages of the device kinds; the base page class comes from the control factory only.
    if (lstrcmpiW(pstrClass, L"JunovaMousePadDevice") == 0) return new CJunovaMousePadDevice();
    if (lstrcmpiW(pstrClass, L"JunovaDO6533Device") == 0) return new CJunovaDO6533Device();
    if (lstrcmpiW(pstrClass, L"JunovaMouseDevice") == 0) return new CJunovaMouseDevice();
    if (lstrcmpiW(pstrClass, L"JunovaKeyboardDevice") == 0) return new CJunovaKeyboardDevice();
    return CreatePanelControl(pstrClass, &m_pm);
}

LPCTSTR CMainWnd::QueryControlText(LPCTSTR, LPCTSTR)
{
    return nullptr;  // the loaded language's texts apply
}

void CMainWnd::InitWindow()
{
    Trace(L"InitWindow");
    // This is set before the first load, so the resource manager asks this window for texts.
    CResourceManager::GetInstance()->SetTextQueryInterface(this);
    CResourceManager::GetInstance()->LoadLanguage(L"lan_cn.xml");
    for (int i = 0; i < kCaptionButtons; ++i) m_captionButtons[i] = m_pm.FindControl(kCaptionButtonNames[i]);
    g_mainWindow = m_hWnd;
    // What a page or panel could not read or write is shown once its action or binding is over.
    user_notices::SetWaker([window = m_hWnd] { PostMessageW(window, WM_USER_NOTICES_MSG, 0, 0); });
    SetIcon(107);
    m_tray.CreateTrayIcon(m_hWnd, 107, kAppName, 0);
    GetSkinObserver()->AddReceiver(&m_skinReceiver);  // secondary windows
}

void CMainWnd::Notify(TNotifyUI& msg)
{
    if (msg.sType.CompareNoCase(L"timer") != 0) {
        Trace(std::wstring(msg.sType.GetData()) + L" " + (msg.pSender ? msg.pSender->GetName().GetData() : L""));
    }
    const CDuiString& type = msg.sType;
    // What the user did runs as one action: its failed saves are told (user_notices). While the
    // notices' boxes are up, a field losing its focus to a box is no new action: told again, its
    // save would bring the next box.
    std::optional<user_notices::UserAction> action;
    if (!m_showingNotices && type != L"windowinit" && type != L"windowsize" && type.CompareNoCase(L"timer") != 0)
        action.emplace();
    if (type == L"windowinit") {
        OnWindowInit();
    } else if (type == L"windowsize") {
        OnWindowSize(msg);
    } else if (type == L"colorchanged") {
        OnColorChanged(msg);
    } else if (type == L"click") {
        OnClickNotify(msg);
    } else if (type == L"selectchanged") {
        OnSelectChanged(msg);
    } else if (type == L"valuechanged") {
        OnValueChanged(msg);
    } else if (type == L"movevaluechanged") {
        OnMoveValueChanged(msg);
    } else if (type == L"itemselect") {
        OnItemSelect(msg);
    } else if (type == L"textchanged") {
        OnTextChanged(msg);
    } else if (type == L"click_wpremove" || type == L"click_wpedit") {
        // Returning here also skips WindowImplBase::Notify and ends the action early.
        return;  // the profile list handles these itself; nothing further may see them
    } else if (type == L"killfocus") {
        OnKillFocus(msg);
    } else if (type == L"click_select_end") {
        OnClickSelectEnd(msg);
    } else if (type == L"return") {
        OnReturn(msg);
    } else if (type == L"setfocus") {
        OnSetFocus(msg);
    } else if (type == L"itemactivate") {
        OnItemActivate(msg);
    }
    WindowImplBase::Notify(msg);
}

void CMainWnd::OnWindowInit()
{
    // From other processes: the single-instance and installer messages, the light switch, the
    // device query, the game events and data blocks. The hook messages carry pointers into
    // the hook's process and are never taken from outside.
    MessageIds& ids = Messages();
    // An id of 0 means the message has no id, and it is skipped.
    for (UINT id : {ids.app.load(), ids.installerStatus.load(), ids.installerQuit.load(), ids.lightBroadcast.load(),
                    ids.deviceQuery.load(), ids.lightControl.load()}) {
        if (id) ChangeWindowMessageFilter(id, MSGFLT_ADD);
    }
    for (int slot = HookGameStart; slot <= HookGameDeath; ++slot) {
        if (UINT id = HookMessages().Id(slot)) ChangeWindowMessageFilter(id, MSGFLT_ADD);
    }
    ChangeWindowMessageFilter(WM_COPYDATA, MSGFLT_ADD);
    if (ids.lightBroadcast.load()) {
        DWORD recipients = BSM_APPLICATIONS;
        BroadcastSystemMessageW(BSF_POSTMESSAGE, &recipients, ids.lightBroadcast.load(), 1, 1);
    }
    // m_languageIndex starts at -1, so even index 0 is applied here and the fonts are built.
    ApplyLanguage(LoadLanguageIndex());
    CreateInitialDevicePages();
    g_screenWidth = GetSystemMetrics(SM_CXSCREEN);
    g_screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Hidden until the device scan's first pass.
    ShowWindow(false, true);
    for (int slot = 0; slot < kThreadSlots; ++slot) {
        // These are manual-reset events: once StopThreads sets one, every later wait on it returns
        // at once.
        m_stopEvents[slot] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // Each parameter block is owned here, and StopThreads deletes it only after its thread has
        // been joined.
        m_params[slot] = new MainThreadParam{this, m_stopEvents[slot]};
    }
    // Only these two slots are started here.
    StartThread(kScanSlot, DeviceScanThread);
    StartThread(kLightSyncSlot, LightSyncThread);
    SetTimer(m_hWnd, kMonitorDpiTimer, 100, nullptr);
    m_monitorDpiDue = true;
    LoadAudioLightStyles();  // secondary windows
}

bool CMainWnd::StartThread(int slot, unsigned(__stdcall* proc)(void*))
{
    const std::uintptr_t handle = _beginthreadex(nullptr, 0, proc, m_params[slot], 0, nullptr);
    m_threads[slot] = reinterpret_cast<HANDLE>(handle);
    // _beginthreadex returns 0 on failure, which leaves the slot null and HasThread false.
    return m_threads[slot] != nullptr;
}

void CMainWnd::StopThreads()
{
    if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
    // Every stop event is set before any join, so the threads wind down together rather than one
    // after another.
    for (HANDLE event : m_stopEvents) {
        if (event) SetEvent(event);
    }
    for (int slot = 0; slot < kThreadSlots; ++slot) {
        if (!m_threads[slot]) continue;
        // Threads are never killed: one that overruns its second is reported and still joined.
        DWORD result = WaitForSingleObject(m_threads[slot], 1000);
        if (result == WAIT_TIMEOUT) {
            Trace(L"所有对象处于非激发状态，超时\n");
            result = WaitForSingleObject(m_threads[slot], INFINITE);
        }
        if (result == WAIT_OBJECT_0) {
            Trace(L"所有对象处于激发状态\n");
        } else {
            Trace(L"错误" + std::to_wstring(slot) + L"\n");
        }
    }
    // Handles and parameters are released only after all joins; nulling them means a second call
    // finds nothing to stop or free.
    for (int slot = 0; slot < kThreadSlots; ++slot) {
        if (m_stopEvents[slot]) CloseHandle(m_stopEvents[slot]);
        if (m_threads[slot]) CloseHandle(m_threads[slot]);
        delete m_params[slot];
        m_stopEvents[slot] = nullptr;
        m_threads[slot] = nullptr;
        m_params[slot] = nullptr;
    }
    StopAudioHelper();  // secondary windows
}

void CMainWnd::Quit()
{
    // StopThreads hides the window first and then joins; if OnDestroy runs later, its own call
    // finds the slots empty.
    StopThreads();
    // An owned popup has no window system to take it down with its owner here.
    CSkinFrame::CloseOpen();
    m_tray.DeleteTrayIcon();
    PostQuitMessage(0);
}

LRESULT CMainWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    const MessageIds& ids = Messages();
    // An id of 0 never matches, so an unset id cannot catch message 0.
    const auto is = [uMsg](UINT id) { return id != 0 && uMsg == id; };
    // Handled even while the system sleeps.
    if (is(ids.installerQuit.load()) && wParam == 4) {
        Quit();
        bHandled = true;
        return 0;
    }
    switch (uMsg) {
    case WM_ACTIVATE:
        // LOWORD 0 is WA_INACTIVE; activation also counts as hover.
        m_active = m_hovered = LOWORD(wParam) == 0 ? 0 : 1;
        SetWindowHovered(m_hovered);
        break;
    case WM_MOUSELEAVE:
        Trace(L"鼠标移出");
        // While the window is active it keeps its hovered look, so pointer enter and leave change
        // it only when inactive.
        if (!m_active) SetWindowHovered(m_hovered = 0);
        break;
    case WM_MOUSEHOVER:
        Trace(L"鼠标移入");
        if (!m_active) SetWindowHovered(m_hovered = 1);
        break;
    default: break;
    }
    if (is(ids.app.load())) {
        Trace(L"软件标示 " + std::to_wstring(uMsg) + L"，" + std::to_wstring(wParam) + std::to_wstring(lParam));
        BringToFront();
        bHandled = true;
        return 0;
    }
    // Both installer messages go on to the settings window under the quit id, with their
    // parameters unchanged.
    if (is(ids.installerQuit.load()) || is(ids.installerStatus.load())) {
        if (m_hSetWnd) PostMessageW(m_hSetWnd, ids.installerQuit.load(), wParam, lParam);
        bHandled = true;
        return 0;
    }
    if (is(ids.lightControl.load())) {
        OnLightControlMessage(wParam, lParam);
        bHandled = true;
        return 0;
    }
    if (is(ids.deviceQuery.load())) {
        LRESULT result = 0;
        HandleAudioLightMessage(uMsg, wParam, lParam, result);
        bHandled = true;
        return result;
    }
    if (uMsg == WM_DESTROY) {
        Trace(L"退出测试");
        StopThreads();
        PostQuitMessage(0);
        bHandled = true;
        return 0;
    }
    if (uMsg == WM_POWERBROADCAST) {
        // 18 is PBT_APMRESUMEAUTOMATIC and 4 is PBT_APMSUSPEND. Suspending turns the lights off
        // without touching m_lightsControlled, so resume restores the user's setting.
        if (wParam == 18) {
            m_awake = 1;
            SetLightsControlled(m_lightsControlled);
        } else if (wParam == 4) {
            m_awake = 0;
            SetLightsControlled(0);
        }
    }
    if (uMsg == WM_USER_NOTICES_MSG) {
        ShowUserNotices();
        bHandled = true;
        return 0;
    }
    // Notices kept while the window was hidden.
    if (uMsg == WM_SHOWWINDOW && wParam) PostMessageW(m_hWnd, WM_USER_NOTICES_MSG, 0, 0);
    // ... and while a window of ours held this one.
    if (uMsg == WM_ENABLE && wParam) PostMessageW(m_hWnd, WM_USER_NOTICES_MSG, 0, 0);
    // The scan reports a claim or release once: it is bound or unbound also while asleep.
    if (uMsg == WM_DEVICE_ARRIVED_MSG || uMsg == WM_DEVICE_REMOVED_MSG) {
        if (uMsg == WM_DEVICE_ARRIVED_MSG)
            OnDeviceArrived(static_cast<int>(wParam));
        else
            OnDeviceRemoved(static_cast<int>(wParam));
        bHandled = true;
        return 0;
    }
    // While asleep, every message below is dropped here, the base handler included; device
    // arrival, removal and the notices above still run.
    if (!m_awake) return 0;

    // Hook records and game events. The records are the keys the user presses for a capture or a
    // recording: part of what the user does.
    LRESULT hookResult = 0;
    bool hookRecord = false;
    {
        // The scope makes the action end, and its failed saves be told, before the record's result
        // is returned.
        user_notices::UserAction action;
        hookRecord = HandleHandlerMessage(uMsg, wParam, lParam, hookResult);
    }
    if (hookRecord) {
        bHandled = true;
        return hookResult;
    }
    // WM_NULL (0) is never looked up as a hook slot.
    const int hookSlot = uMsg != 0 ? HookMessages().SlotOf(uMsg) : -1;
    if (hookSlot >= HookGameStart && hookSlot <= HookGameDeath) {
        OnGameEvent(wParam, lParam);
        bHandled = true;
        return 0;
    }

    // Mouse screen editor: the board's messages, sent as the user works on it.
    {
        // The screen handler's result is not used: its messages still fall through to the switch
        // and the base handler.
        user_notices::UserAction action;
        HandleScreenMessage(uMsg, wParam, lParam);
    }
    switch (uMsg) {
    case WM_TRAY_NOTIFY_MSG: OnTrayNotify(lParam); break;
    case WM_MENU_COMMAND_MSG: {
        user_notices::UserAction action;
        OnMenuCommandMessage(wParam);
        bHandled = true;
        return 0;
    }
    case 1224: Trace(L"界面 DPI 1发生变化"); break;
    case WM_SETTING_PROGRESS_MSG:
        if (CControlUI* progress = m_pm.FindControl(L"setting_progress")) progress->SetVisible(true);
        break;
    case kLanguageChangedMessage: OnLanguageChanged(static_cast<int>(wParam)); break;
    case WM_OPEN_SETWND_MSG: OpenSetWnd(1); break;
    case WM_UPDATE_DONE_MSG:
        if (CControlUI* setButton = m_pm.FindControl(L"setbtn")) setButton->SetAttribute(L"foreimage", L"");
        break;
    case WM_CLOCK_TICK_MSG: OnClockTick(); break;
    case WM_DEVICE_LINK_STATE: OnDeviceLinkState(static_cast<int>(wParam), lParam); break;
    case WM_DEVICE_KEYS_TO_SAVE: OfferOwedKeySave(); break;
    case WM_COPYDATA: {
        LRESULT result = 0;
        HandleAudioLightMessage(uMsg, wParam, lParam, result);
        bHandled = true;
        return result;
    }
    case WM_DISPLAYCHANGE:
        Trace(L"显示器分辨率发生变化");
        m_dpiPending = 1;
        ApplyMonitorDpi();
        break;
    case WM_DPICHANGED: {
        // LOWORD(wParam) is the new DPI and lParam the suggested window rectangle, which is
        // applied before centring.
        m_pm.SetDPI(LOWORD(wParam));
        m_pm.ResetDPIAssets();
        if (const RECT* r = reinterpret_cast<const RECT*>(lParam)) {
            SetWindowPos(m_hWnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        CenterWindow();
        if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
        Trace(L"界面 DPI 发生变化");
        break;
    }
    default: break;
    }
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

LRESULT CMainWnd::OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    // Each timer acts once: it is killed as it fires.
    if (HandleMainTimer(wParam)) {
        // A main timer that was handled still leaves bHandled false and skips the base OnTimer.
        bHandled = false;
        return 0;
    }
    if (wParam == kProfileApplyTimer) {
        // The timer is killed first, so it fires only once per arming.
        KillTimer(m_hWnd, kProfileApplyTimer);
        // The user's profile choice, applied once the choosing is over.
        user_notices::UserAction action;
        // Taking the count before the apply lets this action's new failures be told apart from
        // older ones.
        m_failedSavesBefore = user_notices::FailedSaves();
        ApplySelectedProfile();
        bHandled = true;
        return 0;
    }
    return WindowImplBase::OnTimer(uMsg, wParam, lParam, bHandled);
}

LRESULT CMainWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    StopThreads();
    m_tray.DeleteTrayIcon();
    PostQuitMessage(0);
    return WindowImplBase::OnDestroy(uMsg, wParam, lParam, bHandled);
}

int CMainWnd::LoadLanguageIndex() const
{
    DWORD id = 0;
    // A missing program key gives 0. A key without a readable value gives 520, which
    // FindLanguageIndex also turns into 0.
    if (!ReadSavedLanguageId(id)) return 0;
    // The list is read again from the template folder on each call.
    return FindLanguageIndex(ReadLanguageList(GetDefaultDataFolder() + L"Language.config"), id);
}

bool CMainWnd::ApplyLanguage(int index)
{
    // Re-applying the same index neither reloads texts nor saves.
    if (index == m_languageIndex) return true;
    // The font rule compares against the old index, so m_languageIndex changes only afterwards.
    if (LanguageSwitchRebuildsFonts(m_languageIndex, index)) SetUiFont(LanguageFace(index));
    m_languageIndex = index;
    const std::vector<LanguageEntry> entries = ReadLanguageList(GetDefaultDataFolder() + L"Language.config");
    LanguageEntry entry;
    const bool listed = index >= 0 && static_cast<std::size_t>(index) < entries.size();
    // An index outside the list leaves an empty entry: an empty language name is set, no file
    // loads and the texts reload as they are.
    if (listed) entry = entries[static_cast<std::size_t>(index)];
    CResourceManager* resources = CResourceManager::GetInstance();
    resources->SetLanguage(entry.name.c_str());
    if (!entry.file.empty()) resources->LoadLanguage(entry.file.c_str());
    resources->ReloadText();
    // An index the list does not hold has no id of its own; saving 0 would forget the choice.
    const bool saved = !listed || SaveLanguage(entry.id);
    m_pm.Invalidate();
    for (HWND window : {m_hSetWnd, m_hAboutWnd, m_hAudioWnd}) {
        // The message is sent, not posted, so the open secondary windows have switched before the
        // main window's layout is marked for update.
        if (window && IsWindow(window)) SendMessageW(window, kLanguageChangedMessage, 0, 0);
    }
    if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
    m_pm.NeedUpdate();
    return saved;
}

void CMainWnd::SetUiFont(const wchar_t* face)
{
    struct FontRow {
        int id;
        int size;
        bool bold;
        bool underline;
    };
    static constexpr FontRow kFonts[] = {{1, 14, false, true}, {2, 18, false, false}, {3, 30, false, false},
                                         {4, 16, false, false}, {5, 20, false, false}, {6, 22, false, false},
                                         {7, 14, false, false}, {8, 12, false, false}, {9, 11, false, false},
                                         {10, 10, false, false}, {11, 28, false, false}, {50, 14, true, false}};
    // The two calls clear the manager's shared fonts and its own fonts before the new face is
    // added.
    m_pm.RemoveAllFonts(true);
    m_pm.RemoveAllFonts(false);
    // Font 0 and the default font take the face first; the table then adds ids 1 to 11 and 50 at
    // their sizes, with 1 underlined and 50 bold.
    m_pm.AddFont(0, face, 15, false, false, false, true);
    m_pm.SetDefaultFont(face, 14, false, false, false, true);
    for (const FontRow& row : kFonts) m_pm.AddFont(row.id, face, row.size, row.bold, row.underline, false, true);
}

// The notification handlers live in MainWndDispatch.cpp.

}  // namespace shell
