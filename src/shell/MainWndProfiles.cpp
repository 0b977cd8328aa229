// Profile actions of the main window: copy, import, export, choose, rename and reset the
// current page's profile, and bring the page and its device in line with it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "device_io/JsonFileHelper.h"
#include "device_io/UserNotices.h"
#include "devices/SettingsOwedMark.h"
#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "devices/mouse/JunovaMouseDevice.h"
#include "panels/DeviceProfile.h"
#include "panels/KeySetControl.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIFileDialog.h"
#include "platform/dui/UIMessageBox.h"
#include "platform/win32/text.h"
#include "shell/MainWnd.h"
#include "shell/MainWndHandlers.h"

namespace shell {

using namespace handlers;

namespace {

constexpr wchar_t kProfileFilter[] = L"Profile Files(*.json)\0*.json;\0\0";

CDeviceProfileUI* ProfilePanel(CJunovaUSBDevice* page)
{
    if (!page) return nullptr;
    if (CDeviceProfileUI* panel = page->GetProfilePanel()) return panel;
    return FindPanel<CDeviceProfileUI>(page);
}

// The name of the selected profile as the combo lists it.
CDuiString SelectedProfileName(CDeviceProfileUI* panel)
{
    auto* combo = static_cast<CComboUI*>(panel->FindSubControl(L"device_profile_combo"));
    if (!combo || !combo->GetInterface(DUI_CTR_COMBO)) return CDuiString();
    CControlUI* item = combo->GetItemAt(combo->GetCurSel());
    return item ? item->GetText() : CDuiString();
}

}  // namespace

namespace {

bool RunFileDialog(bool save, const wchar_t* filter, HWND owner, std::wstring& path)
{
    std::wstring buffer(26261, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = kOpenFileNameLegacySize;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = L"";
    ofn.lpstrDefExt = L"*.*";
    // A save dialog that demanded an existing file could never make a new one.
    ofn.Flags = save ? (OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT)
                     : (OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_READONLY);
    const BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    if (!chosen || buffer[0] == L'\0') return false;
    path = buffer.c_str();
    return true;
}

}  // namespace

bool ShowOpenFileDialog(const wchar_t* filter, HWND owner, std::wstring& path)
{
    return RunFileDialog(false, filter, owner, path);
}

bool ShowSaveFileDialog(const wchar_t* filter, HWND owner, std::wstring& path)
{
    return RunFileDialog(true, filter, owner, path);
}

bool CMainWnd::PickFile(bool save, const wchar_t* filter, std::wstring& path)
{
    return save ? ShowSaveFileDialog(filter, m_hWnd, path) : ShowOpenFileDialog(filter, m_hWnd, path);
}

CDuiString CMainWnd::NumberedText(const wchar_t* textId, int number)
{
    // The text is never a format: its one "%d" becomes the number.
    std::wstring text = LanguageText(textId).GetData();
    const std::size_t at = text.find(L"%d");
    if (at != std::wstring::npos) text.replace(at, 2, std::to_wstring(number));
    return CDuiString(text.c_str());
}

namespace {

// A refused entry's name or id as its notice shows it: the first characters and an ellipsis. A
// name of a hundred thousand characters would freeze the box for seconds at every layout; the
// list file keeps the whole name.
constexpr std::size_t kShownNameChars = 64;

std::wstring ShownName(const std::wstring& name)
{
    if (name.size() <= kShownNameChars) return name;
    return name.substr(0, kShownNameChars) + L"\u2026";
}

}  // namespace

void CMainWnd::ReportPageFiles(CJunovaUSBDevice* page)
{
    // Told through the notices: a box shows once the window does, never over the start.
    if (!page) return;
    if (page->GetUserFolder().IsEmpty()) {
        if (!m_noUserFolderTold) {
            m_noUserFolderTold = true;
            user_notices::Post(L"user_folder_refused_text");
        }
        return;
    }
    CDeviceProfileUI* panel = ProfilePanel(page);
    if (!panel) return;
    const std::vector<CDeviceProfileUI::RefusedEntry> refused = panel->TakeRefusedEntries();
    if (refused.empty()) return;
    std::wstring entries;
    for (const CDeviceProfileUI::RefusedEntry& entry : refused) {
        if (!entries.empty()) entries += L", ";
        entries += L"\"" + ShownName(entry.name.Str()) + L"\" (id \"" + ShownName(entry.id.Str()) + L"\")";
    }
    user_notices::Post(L"profile_entry_refused_text", {entries});
}

void CMainWnd::NoteDeviceWrite(CJunovaUSBDevice* page, int result)
{
    if (result == kCmdSuccess || !page || !page->GetCommandTransport().IsOpen()) return;
    m_writeFailed = true;
    if (CBasicProfiledata* data = page->GetProfileData())
        m_refusedProfiles.push_back(user_notices::ShownPath(data->GetUserPath()));
    m_refusedMarks.push_back(user_notices::ShownPath(settings_owed::MarkPath(page->GetUserFolder())));
}

void CMainWnd::ReportDeviceWrites()
{
    if (!m_writeFailed) return;
    m_writeFailed = false;
    const std::vector<std::wstring> profiles = std::exchange(m_refusedProfiles, {});
    const std::vector<std::wstring> marks = std::exchange(m_refusedMarks, {});
    auto among = [](const std::vector<std::wstring>& paths, const UserNotice& notice) {
        return notice.args.size() == 1 && std::find(paths.begin(), paths.end(), notice.args[0]) != paths.end();
    };
    // "Kept in the profile" is false when this action could not save that profile: one box says
    // both, in the place of the save's own. The mark's notice goes with it: a reconnect brings
    // the profile's old values, so its advice no longer holds.
    bool unsaved = false;
    if (user_notices::FailedSaves() != m_failedSavesBefore) {
        std::vector<UserNotice> waiting = user_notices::Take();
        for (UserNotice& notice : waiting) {
            if (notice.textId == L"profile_save_erro_text" && among(profiles, notice)) {
                notice.textId = L"write_unsaved_erro_text";
                unsaved = true;
            }
        }
        for (const UserNotice& notice : waiting) {
            if (unsaved && notice.textId == L"write_owed_unmarked_text" && among(marks, notice)) continue;
            user_notices::Post(notice.textId.c_str(), notice.args);
        }
    }
    if (unsaved) return;
    // While a double click may still come the box waits with the notices.
    if (NoticesHeld()) {
        user_notices::Post(L"write_erro_text");
        return;
    }
    ShowTextBox(L"write_erro_text", false);
}

void CMainWnd::WriteSettingsOf(CJunovaUSBDevice* page)
{
    NoteDeviceWrite(page, page->WriteSettings(0, 0, 1, ScreenWidth(), ScreenHeight()));
}

int CMainWnd::WriteMacrosOf(CJunovaUSBDevice* page)
{
    const int r = page->WriteMacroData(page->GetMacroList());
    if (r == -1) {
        ShowTextBox(L"message_text_7", false);
    } else if (r != 0) {
        ShowLiteralBox(NumberedText(L"message_text_16", r));
    }
    return r;
}

void CMainWnd::OnCopyProfile()
{
    if (ShowTextBox(L"message_text_26", true) != IDOK) return;
    if (CDeviceProfileUI* panel = ProfilePanel(CurrentPage())) panel->CopyProfile();
}

void CMainWnd::OnImportProfile()
{
    CDeviceProfileUI* panel = ProfilePanel(CurrentPage());
    if (!panel || panel->GetCurSel() == -1) return;
    std::wstring path;
    if (!PickFile(false, kProfileFilter, path)) return;
    const Json::Value doc = JsonFileHelper().LoadJsonFile(path.c_str());
    if (!doc.isObject()) return;
    for (const char* key : {"profilename", "profileUUID"}) {
        const Json::Value* member = doc.find(key, key + std::char_traits<char>::length(key));
        if (!member || member->isNull()) return;
    }
    panel->ImportProfile(CDuiString(path.c_str()));
}

void CMainWnd::OnExportProfile()
{
    CDeviceProfileUI* panel = ProfilePanel(CurrentPage());
    if (!panel || panel->GetCurSel() == -1) return;
    std::wstring path;
    if (!PickFile(true, kProfileFilter, path)) return;
    panel->ExportProfile(CDuiString(path.c_str()));
}

void CMainWnd::ApplySelectedProfile()
{
    CJunovaUSBDevice* page = CurrentPage();
    CDeviceProfileUI* panel = ProfilePanel(page);
    if (!panel) return;
    panel->SelectProfile(panel->GetCurSel(), false);
    page->SetProfileFileName(panel->GetCurrentProfileUUID());
    page->LoadProfile();
    page->OnMacroListChanged();
    page->RefreshControls();
    ShowSelectedKeyOf(page);
    WriteSettingsOf(page);
    const int r = WriteMacrosOf(page);
    if (r == 0 || r == -1) NoteDeviceWrite(page, page->WriteCurrentKeyTable(0));
    ReportDeviceWrites();
    ReportPageFiles(page);
}

void CMainWnd::ShowSelectedKeyOf(CJunovaUSBDevice* page)
{
    CKeySetControlUI* panel = KeyPanelOf(page);
    if (!panel || !panel->IsPanelShown()) return;
    const int key = page->GetSelectedKey();
    const std::vector<KeyInfo> keys = KeyListOf(page);
    if (key >= 0 && key < static_cast<int>(keys.size())) panel->SetKeyInfo(keys[static_cast<std::size_t>(key)]);
}

void CMainWnd::OnRenameProfile()
{
    // The box of a refused name takes the focus from the edit while it is open: no second commit.
    if (m_renamingProfile) return;
    CDeviceProfileUI* panel = ProfilePanel(CurrentPage());
    if (!panel) return;
    const CDuiString name = panel->GetEditText();
    if (name.IsEmpty()) return;
    // A commit of the name already shown (Enter, then the focus moving on) changes nothing, nor
    // does one of a name just refused that was not edited since.
    const int sel = panel->GetCurSel();
    if (sel >= 0 && SelectedProfileName(panel) == name.GetData()) return;
    if (!m_refusedProfileName.IsEmpty() && m_refusedProfileName == name.GetData()) return;
    m_renamingProfile = true;
    const wchar_t* refusal = nullptr;
    if (WideToUtf8(name.GetData()).find('&') != std::string::npos) {
        refusal = L"message_text_30";
    } else {
        switch (panel->RenameProfile(name)) {
        case 0: refusal = L"message_text_5"; break;
        case 2: refusal = L"message_text_25"; break;
        case -1: {
            // Nothing was renamed: the field goes back to the stored name, and the user learns
            // which file stood in the way. The same name may be tried again at once.
            CDuiString failed = panel->GetFailedPath();
            if (failed.IsEmpty()) failed = panel->GetListPath();
            const CDuiString stored = SelectedProfileName(panel);
            if (CControlUI* c = panel->FindSubControl(L"device_profile_combo"))
                if (auto* combo = static_cast<CComboExUI*>(c->GetInterface(DUI_CTR_COMBOEX)))
                    combo->SetEditText(stored.GetData());
            panel->SetNameEdit(stored);
            ShowLiteralBox(CDuiString(user_notices::Compose(LanguageText(L"profile_rename_erro_text").Str(),
                                                            {user_notices::ShownPath(failed)}).c_str()));
            break;
        }
        default: break;
        }
    }
    if (refusal) {
        m_refusedProfileName = name;
        ShowTextBox(refusal, false);
    }
    m_renamingProfile = false;
}

void CMainWnd::OnProfileNameEdited(TNotifyUI& msg)
{
    if (msg.pSender && msg.pSender->GetName() == L"device_profile_combo") m_refusedProfileName.Empty();
}

void CMainWnd::OnRestoreDefaults()
{
    if (ShowTextBox(L"message_text_22", true) != IDOK) return;
    CJunovaUSBDevice* page = CurrentPage();
    if (!page) return;
    page->RestoreDefaultProfile();
    NoteDeviceWrite(page, page->WriteCurrentKeyTable(0));
    WriteSettingsOf(page);
    ReportDeviceWrites();
}

void CMainWnd::OnAddProfile()
{
    if (ShowTextBox(L"message_text_27", true) != IDOK) return;
    CDeviceProfileUI* panel = ProfilePanel(CurrentPage());
    if (!panel) return;
    const CDuiString before = panel->GetCurrentProfileUUID();
    if (!panel->NewProfile() || panel->GetCurrentProfileUUID() == before.GetData()) return;
    ApplySelectedProfile();
}

void CMainWnd::OnDeleteProfile()
{
    if (ShowTextBox(L"message_text_29", true) != IDOK) return;
    CDeviceProfileUI* panel = ProfilePanel(CurrentPage());
    if (!panel) return;
    const CDuiString before = panel->GetCurrentProfileUUID();
    if (!panel->DeleteProfile() || panel->GetCurrentProfileUUID() == before.GetData()) return;
    // The page goes on with the profile now selected; a later save would otherwise write the
    // deleted document again.
    ApplySelectedProfile();
}

void CMainWnd::DeleteColorOptionFile()
{
    const std::wstring path = UserDataFile(L"color_option_info.config");
    if (!path.empty()) DeleteFileW(path.c_str());
}

void CMainWnd::OnResetProfile()
{
    if (ShowTextBox(L"message_text_22", true) != IDOK) return;
    // The saved colours go only once the user confirmed the reset.
    DeleteColorOptionFile();
    CJunovaUSBDevice* page = CurrentPage();
    CDeviceProfileUI* panel = ProfilePanel(page);
    if (panel) {
        panel->ResetProfile();
        page->LoadProfile();
        page->RefreshControls();
        WriteSettingsOf(page);
        ResetAudioLightStyles();
        if (HasKeyPanels(page)) {
            CKeySetControlUI* keys = FindPanel<CKeySetControlUI>(page);
            if (IsKind(page, kKeyboard) && keys) keys->SetPanelVisible(false);
            const int r = WriteMacrosOf(page);
            if (r != 0) {
                ReportDeviceWrites();
                return;
            }
            NoteDeviceWrite(page, page->WriteCurrentKeyTable(0));
            ResetKeyPage(page, keys);
        }
    }
    ReportDeviceWrites();
    SetKeyEditLock(false, true);
}

void CMainWnd::ResetKeyPage(CJunovaUSBDevice* page, CKeySetControlUI* keys)
{
    if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page)) {
        // The reset profile's custom key colours go to the keyboard with its key table.
        keyboard->WriteKeyLights();
        keyboard->ResetKeyButtons();
        return;
    }
    if (keys) {
        keys->SetPanelVisible(false);
        keys->ResetToDefaults();
    }
    if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page)) {
        mouse->ResetKeyButtons();
        // Mouse screen editor: the board made again from the reset profile's frames.
        CloseScreenEditor();
        OpenScreenEditor();
        ResetScreenTab();
        SelectDeviceTab(2);
        SelectDeviceTab(9);
    }
}

}  // namespace shell
