// Hooked input of the main window: key capture for the key panel and macro recording on the
// current page's macro editor.
#include <string>

#include "device_io/UserNotices.h"
#include "panels/MacroControl.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UIMessageBox.h"
#include "shell/MainWnd.h"
#include "shell/MainWndHandlers.h"
#include "shell/ShellMessages.h"
#include "shell/windows/MsgWnd.h"

namespace shell {

using namespace handlers;

CMacroControlUI* CMainWnd::CurrentMacroEditor()
{
    CJunovaUSBDevice* page = CurrentPage();
    return HasKeyPanels(page) ? FindPanel<CMacroControlUI>(page) : nullptr;
}

void CMainWnd::SetKeyboardHook(HookMode mode, int install, int own, int latch)
{
    if (install) {
        if (!CDeviceHook::IsInstalled()) m_captureLeavesUnsaved = !m_keyEditSaved;
        m_hook.Install(mode, m_hWnd, own, latch);
    } else {
        m_hook.Uninstall();
    }
    // Leaving the key field (a click on Save or Apply among others) ends the capture; a key taken
    // there is a change like any other and must stay savable. The save buttons are not shut even
    // for a moment: the press whose focus change ended the capture is on one of them, and a
    // disabled button drops its press.
    if (!install && m_captureLeavesUnsaved) {
        m_captureLeavesUnsaved = false;
        EnableProfileChoice(true);
        SetKeyEditLock(false, false);
        return;
    }
    SetKeyEditLock(true, install == 0);
}

void CMainWnd::StartMacroRecord(int recordMode, HookMode hookMode)
{
    // Without an editor to take the keys, the keyboard is not taken from the user.
    CMacroControlUI* editor = CurrentMacroEditor();
    if (!editor) return;
    if (!m_hook.Install(hookMode, m_hWnd, 1, 1)) {
        m_hook.Uninstall();
        ShowTextBox(L"hook_erro_text", false);
        return;
    }
    editor->StartRecord(recordMode);
    m_recordingEditor = editor;
    SetKeyEditLock(true, false);
}

void CMainWnd::OnMacroRecordStart()
{
    CMacroControlUI* editor = CurrentMacroEditor();
    StartMacroRecord(editor && editor->IsFixedDelay() ? 2 : 1, 4);
}

void CMainWnd::OnMacroRecordStop()
{
    CMacroControlUI* editor = m_recordingEditor ? m_recordingEditor : CurrentMacroEditor();
    m_recordingEditor = nullptr;
    if (editor) editor->StopRecord();
    SetKeyboardHook(4, 0, 1, 1);
    OnMacroSave();
}

void CMainWnd::OnMacroSave()
{
    if (CMacroControlUI* editor = CurrentMacroEditor()) editor->SaveCurrentMacro();
}

bool CMainWnd::OnMacroMenuCommand(const wchar_t* name)
{
    if (!name) return false;
    struct RecordItem {
        const wchar_t* name;
        int recordMode;  // 0: measured, or fixed when the editor's fixed-delay check is on
        int hookMode;
    };
    static constexpr RecordItem kRecordItems[] = {
        {L"redio_previous_record_time", 0, 8}, {L"redio_previous_constant_time", 2, 8},
        {L"redio_previous_ignore_time", 3, 8}, {L"redio_later_record_time", 0, 16},
        {L"redio_later_constant_time", 2, 16}, {L"redio_later_ignore_time", 3, 16},
        {L"macro_action_edit", 3, 32},
    };
    for (const RecordItem& item : kRecordItems) {
        if (lstrcmpiW(name, item.name) != 0) continue;
        int recordMode = item.recordMode;
        if (recordMode == 0) {
            CMacroControlUI* editor = CurrentMacroEditor();
            recordMode = editor && editor->IsFixedDelay() ? 2 : 1;
            // Recording before a row with fixed delays marks the keys unsaved first.
            if (recordMode == 2 && item.hookMode == 8) SetKeyEditLock(false, false);
        }
        StartMacroRecord(recordMode, item.hookMode);
        return true;
    }
    struct ButtonItem {
        const wchar_t* prefix;
        void (CMainWnd::*down)();
        void (CMainWnd::*up)();
    };
    static constexpr ButtonItem kButtons[] = {
        {L"left_", &CMainWnd::OnInsertLeftDown, &CMainWnd::OnInsertLeftUp},
        {L"right_", &CMainWnd::OnInsertRightDown, &CMainWnd::OnInsertRightUp},
        {L"middle_", &CMainWnd::OnInsertMiddleDown, &CMainWnd::OnInsertMiddleUp},
        {L"forward_", &CMainWnd::OnInsertForwardDown, &CMainWnd::OnInsertForwardUp},
        {L"back_", &CMainWnd::OnInsertBackDown, &CMainWnd::OnInsertBackUp}};
    const std::wstring text = name;
    for (const ButtonItem& item : kButtons) {
        const std::wstring prefix = item.prefix;
        if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) continue;
        const std::wstring what = text.substr(prefix.size());
        if (what == L"click") {
            // A click is both rows and one save.
            (this->*item.down)();
            (this->*item.up)();
            OnMacroSave();
        } else if (what == L"down" || what == L"up") {
            (this->*(what == L"down" ? item.down : item.up))();
            OnMacroSave();
        } else {
            return false;
        }
        return true;
    }
    return false;
}

void CMainWnd::EndHookedInput()
{
    if (m_recordingEditor) {
        OnMacroRecordStop();
    } else if (CDeviceHook::IsInstalled()) {
        SetKeyboardHook(1, 0, 1, 1);
    }
}

void CMainWnd::ForwardHookMessage(int slot, WPARAM wParam, LPARAM lParam)
{
    CMacroControlUI* editor = CurrentMacroEditor();
    if (!editor || !lParam) return;
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCTEX*>(lParam);
    switch (slot) {
    case HookKeyKbMacro: editor->RecordKeyAppend(wParam, key); break;
    case HookKeyKbMacroPrevious: editor->RecordKeyBefore(wParam, key); break;
    case HookKeyKbMacroLater: editor->RecordKeyAfter(wParam, key); break;
    case HookKeyKbMacroSingle: editor->RecordKeyReplace(wParam, key); break;
    case HookKeyMsMacro: editor->RecordMouseAppend(wParam, mouse); break;
    case HookKeyMsMacroPrevious: editor->RecordMouseBefore(wParam, mouse); break;
    case HookKeyMsMacroLater: editor->RecordMouseAfter(wParam, mouse); break;
    case HookKeyMsMacroSingle: editor->RecordMouseReplace(wParam, mouse); break;
    default: break;
    }
}

bool CMainWnd::HandleHandlerMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    if (uMsg == WM_HOOK_CONTROL_MSG) {
        if (wParam == 1) {
            if (HasKeyPanels(CurrentPage())) SetKeyboardHook(1, 1, 1, 1);
        } else if (m_recordingEditor) {
            // Leaving the key edit during a recording ends it as the stop button does.
            OnMacroRecordStop();
        } else {
            SetKeyboardHook(1, 0, 1, 1);
        }
        return true;
    }
    if (uMsg == 0) return false;
    const int slot = HookMessages().SlotOf(uMsg);
    switch (slot) {
    case HookKeySingleKey:
        OnHookSingleKey(wParam, reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam));
        return true;
    case HookKeyKbMacro: OnHookKeyMacro(wParam, lParam); return true;
    case HookKeyKbMacroPrevious: OnHookKeyMacroPrevious(wParam, lParam); return true;
    case HookKeyKbMacroLater: OnHookKeyMacroLater(wParam, lParam); return true;
    case HookKeyKbMacroSingle: OnHookKeyMacroSingle(wParam, lParam); return true;
    case HookKeyMsMacro: OnHookMouseMacro(wParam, lParam); return true;
    case HookKeyMsMacroPrevious: OnHookMouseMacroPrevious(wParam, lParam); return true;
    case HookKeyMsMacroLater: OnHookMouseMacroLater(wParam, lParam); return true;
    case HookKeyMsMacroSingle: OnHookMouseMacroSingle(wParam, lParam); return true;
    default:
        return false;
    }
}

CDuiString CMainWnd::LanguageText(const wchar_t* textId)
{
    CControlUI* label = m_pm.FindControl(L"str_test");
    if (!label) {
        LPCTSTR text = CResourceManager::GetInstance()->GetText(textId);
        return text ? CDuiString(text) : CDuiString(textId);
    }
    label->SetResourceText(true);
    label->SetText(textId);
    return label->GetText();
}

int CMainWnd::ShowTextBox(const wchar_t* textId, bool withCancel, bool owned)
{
    const int confirmed = CMsgWnd::MessageBox(owned ? m_hWnd : nullptr, L"", textId, m_dpi, 1,
                                              withCancel ? CMsgWnd::kConfirmCancel : CMsgWnd::kConfirmOnly);
    return confirmed == 1 ? IDOK : IDCANCEL;
}

int CMainWnd::ShowLiteralBox(const CDuiString& text, HWND owner)
{
    CMsgWnd::MessageBox(owner != nullptr ? owner : m_hWnd, L"", text.GetData(), m_dpi, 0, CMsgWnd::kConfirmOnly);
    return IDOK;
}

void CMainWnd::HoldNoticesForDoubleClick(CControlUI* field)
{
    m_noticeHoldField = field;
    m_noticeHoldSince = GetTickCount();
    SetTimer(m_hWnd, kNoticeHoldTimer, 100, nullptr);
}

bool CMainWnd::NoticesHeld()
{
    // As long as the window system takes two presses for a double click.
    constexpr DWORD kDoubleClickMs = 500;
    if (!m_noticeHoldField) return false;
    CControlUI* focus = m_pm.GetFocus();
    auto* edit = focus == m_noticeHoldField ? dynamic_cast<CEditUI*>(focus) : nullptr;
    if ((edit && edit->IsEditing()) || GetTickCount() - m_noticeHoldSince <= kDoubleClickMs) return true;
    m_noticeHoldField = nullptr;
    return false;
}

void CMainWnd::ShowUserNotices()
{
    // A box runs its own message loop, which may bring the next wake-up: the notices posted
    // meanwhile wait for this loop, so boxes never stack.
    if (m_showingNotices || !IsWindowVisible(m_hWnd) || NoticesHeld()) return;
    // Over the colour picker or the settings window the box is theirs, so the user sees it at
    // once and that window stays the one in front when it closes. Behind any other window of
    // ours (a box, a file dialog) the notices wait until this window is enabled again.
    HWND owner = m_hWnd;
    if (!IsWindowEnabled(m_hWnd)) {
        owner = nullptr;
        for (HWND open : {m_hColorWnd, m_hSetWnd}) {
            if (open != nullptr && IsWindow(open) && IsWindowVisible(open) && IsWindowEnabled(open)) owner = open;
        }
        if (owner == nullptr) return;
    }
    // What the boxes bring about (a field's focus lost to them) is not the user's action.
    user_notices::ProgramWork own;
    m_showingNotices = true;
    for (std::vector<UserNotice> notices = user_notices::Take(); !notices.empty(); notices = user_notices::Take()) {
        for (const UserNotice& notice : notices) {
            const std::wstring text = user_notices::Compose(LanguageText(notice.textId.c_str()).Str(), notice.args);
            ShowLiteralBox(CDuiString(text.c_str()), owner);
        }
    }
    m_showingNotices = false;
}

}  // namespace shell
