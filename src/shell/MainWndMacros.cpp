// Macro, recoil and headset handlers of the main window: the current page's macro editor,
// recoil editor and headset settings, with the key lists kept in step with the macro list.
#include <algorithm>
#include <vector>

#include "devices/headset/JunovaDO6533Device.h"
#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "devices/mouse/JunovaMouseDevice.h"
#include "panels/DeviceProfile.h"
#include "panels/KeySetControl.h"
#include "panels/MacroControl.h"
#include "panels/ShootControl.h"
#include "platform/dui/UIMenu.h"
#include "shell/MainWnd.h"
#include "shell/MainWndHandlers.h"

namespace shell {

using namespace handlers;

namespace {

// Description and pattern are separated by embedded nulls and the list ends in a double null, the
// layout a Windows file-dialog filter uses; the array keeps every null because it is sized from
// the literal.
constexpr wchar_t kMacroFilter[] = L"Macro Files(*.mac)\0*.mac;\0\0";
constexpr wchar_t kShootFilter[] = L"Shoot Files(*.shoot)\0*.shoot;\0\0";

// Key assignments of either kind are treated as macro bindings whose p1 is an index into the
// page's macro list; RewriteMacroKeys and OnMacroDelete test nothing else to find them.
bool IsMacroKind(std::uint8_t kind) { return kind == 0x70 || kind == 0x71; }

// The page's own profile panel wins, and only when it has none is one searched for among the
// page's controls; a null page yields null.
CDeviceProfileUI* ProfilePanelOf(CJunovaUSBDevice* page)
{
    if (!page) return nullptr;
    if (CDeviceProfileUI* panel = page->GetProfilePanel()) return panel;
    return FindPanel<CDeviceProfileUI>(page);
}

// Only mouse pages are searched, so OnRecoil does nothing on any other kind of page.
CShootControlUI* ShootPanelOf(CJunovaUSBDevice* page)
{
    return IsKind(page, kMouse) ? FindPanel<CShootControlUI>(page) : nullptr;
}

// The cast also yields null for a headset page of another class, so callers need only the null
// check.
CJunovaDO6533Device* HeadsetOf(CJunovaUSBDevice* page)
{
    return IsKind(page, kHeadset) ? dynamic_cast<CJunovaDO6533Device*>(page) : nullptr;
}

}  // namespace

// Keeps macro bindings pointing at the right macro after index removed leaves the list: bindings
// to it fall back to the key's defaults and bindings above it move down one. With removed 2, p1 2
// becomes the defaults, p1 5 becomes 4 and p1 1 stays. Keys of other kinds are untouched. The
// result tells callers whether anything needs writing or saving.
bool RewriteMacroKeys(std::vector<KeyInfo>& keys, int removed)
{
    bool changed = false;
    for (KeyInfo& key : keys) {
        if (!IsMacroKind(key.current.kind)) continue;
        if (key.current.p1 == removed) {
            key.current = key.defaults;
            changed = true;
        } else if (key.current.p1 > removed) {
            --key.current.p1;
            changed = true;
        }
    }
    return changed;
}

void CMainWnd::OnMacroAdd()
{
    // The confirmation comes before anything is created; any answer but IDOK leaves the macro list
    // as it was.
    if (ShowTextBox(L"message_text_28", true) != IDOK) return;
    CJunovaUSBDevice* page = CurrentPage();
    CMacroControlUI* editor = CurrentMacroEditor();
    if (!editor) return;
    const CDuiString name = editor->AddMacro();
    // An empty name means the editor added nothing, so the key panel's list is not extended.
    if (name.IsEmpty()) return;
    // Appending keeps the key panel's macro items in the same order as the editor's list, which
    // the p1 indexes rely on.
    if (CKeySetControlUI* keys = KeyPanelOf(page)) keys->AddMacroItem(name.GetData());
    page->LoadMacroAndLightLists();
}

void CMainWnd::OnMacroDelete()
{
    CJunovaUSBDevice* page = CurrentPage();
    CMacroControlUI* editor = CurrentMacroEditor();
    if (!editor) return;
    if (ShowTextBox(L"message_text_4", true) != IDOK) return;
    const int selected = editor->GetSelectedMacroIndex();
    if (selected == -1) return;
    // A copy taken before the deletion; it serves both for the in-use warning and for the rewrite
    // at the end.
    std::vector<KeyInfo> current = KeyListOf(page);
    for (const KeyInfo& key : current) {
        // One bound key is enough for the second warning; declining it ends the delete with
        // nothing removed.
        if (IsMacroKind(key.current.kind) && key.current.p1 == selected) {
            if (ShowTextBox(L"message_text_2", true) != IDOK) return;
            break;
        }
    }
    // The macro goes first: when it cannot be deleted no profile is touched.
    const int removed = editor->DeleteMacro();
    // -1 means the editor removed nothing.
    if (removed == -1) return;
    // The index DeleteMacro returns is the one used from here on, for the key panel and for every
    // profile rewrite.
    if (CKeySetControlUI* keys = KeyPanelOf(page)) keys->RemoveMacroItem(removed);
    page->LoadMacroAndLightLists();

    CDeviceProfileUI* profiles = ProfilePanelOf(page);
    CBasicProfiledata* data = page->GetProfileData();
    if (profiles && data) {
        const int count = profiles->GetProfileCount();
        const int currentIndex = profiles->GetCurSel();
        for (int i = 0; i < count; ++i) {
            // The current profile is handled from current below, so its in-memory list is not
            // replaced by its file.
            if (i == currentIndex) continue;
            const CDuiString path = profiles->GetProfilePath(i);
            // A refused entry names no document.
            if (path.IsEmpty() || data->LoadOtherProfile(path).isNull()) continue;
            std::vector<KeyInfo> other = data->GetOtherKeyAssignments();
            // A profile with no binding at or above the removed index is neither replaced nor
            // saved.
            if (!RewriteMacroKeys(other, removed)) continue;
            // Mouse pages take the rewritten list through their own setter; other pages store it
            // in the profile data before the save.
            if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page)) {
                mouse->SetProfileKeyList(std::move(other));
            } else {
                data->SetOtherKeyAssignment(std::move(other));
            }
            data->SaveOtherProfile(path);
        }
    }
    // When the current profile had no affected binding, nothing is sent to the device or saved.
    if (!RewriteMacroKeys(current, removed)) return;
    SetKeyListOf(page, std::move(current));
    UpdateKeyTextsOf(page);
    WriteKeysToDevice();
    // The profile keeps the new list whatever the device took.
    page->SaveProfile();
}

void CMainWnd::OnMacroRename()
{
    CJunovaUSBDevice* page = CurrentPage();
    CMacroControlUI* editor = CurrentMacroEditor();
    if (!editor) return;
    // RenameMacro reports the renamed row through index; -1 means no rename took place.
    int index = -1;
    const CDuiString name = editor->RenameMacro(index);
    if (index == -1) return;
    // An empty name shows a notice and leaves the key panel and its texts unchanged.
    if (name.IsEmpty()) {
        ShowTextBox(L"message_text_5", false, false);
        return;
    }
    if (CKeySetControlUI* keys = KeyPanelOf(page)) keys->SetMacroItemText(index, name.GetData());
    page->LoadMacroAndLightLists();
    // Keys bound to the macro show its name, so their texts are rebuilt after the list reload.
    UpdateKeyTextsOf(page);
}

void CMainWnd::OnMacroCancel()
{
    // Unsaved changes are dropped by reloading the selected macro.
    if (CMacroControlUI* editor = CurrentMacroEditor()) editor->ReloadCurrentMacro();
}

void CMainWnd::OnMacroImport()
{
    CJunovaUSBDevice* page = CurrentPage();
    // Checked before the dialog opens, so no file is picked when there is no page.
    if (!page) return;
    std::wstring path;
    if (!PickFile(false, kMacroFilter, path)) return;
    CMacroControlUI* editor = CurrentMacroEditor();
    if (!editor) return;
    const CDuiString name = editor->ImportMacro(CDuiString(path.c_str()));
    // As with adding, an empty name means nothing was imported and the lists stay as they were.
    if (name.IsEmpty()) return;
    if (CKeySetControlUI* keys = KeyPanelOf(page)) keys->AddMacroItem(name.GetData());
    page->LoadMacroAndLightLists();
}

void CMainWnd::OnMacroExport()
{
    CMacroControlUI* editor = CurrentMacroEditor();
    // No dialog opens unless a macro is selected.
    if (!editor || editor->GetSelectedMacroIndex() == -1) return;
    std::wstring path;
    if (!PickFile(true, kMacroFilter, path)) return;
    editor->ExportMacro(CDuiString(path.c_str()));
}

void CMainWnd::OnMacroEdit(MacroEdit edit, int flag)
{
    CMacroControlUI* editor = CurrentMacroEditor();
    if (!editor) return;
    // The action-list edits fall through to SaveCurrentMacro, so each move or delete is stored at
    // once; Select, MoveX and MoveY return without saving. A nonzero flag is passed on as true.
    switch (edit) {
    case MacroEdit::Up: editor->MoveActionUp(); break;
    case MacroEdit::Down: editor->MoveActionDown(); break;
    case MacroEdit::ToTop: editor->MoveActionToTop(); break;
    case MacroEdit::ToBottom: editor->MoveActionToBottom(); break;
    case MacroEdit::Delete: editor->DeleteAction(); break;
    case MacroEdit::DeleteAll: editor->DeleteAllActions(); break;
    case MacroEdit::Select: editor->LoadSelectedMacro(); return;
    case MacroEdit::MoveX: editor->InsertMoveX(flag != 0); return;
    case MacroEdit::MoveY: editor->InsertMoveY(flag != 0); return;
    }
    editor->SaveCurrentMacro();
}

void CMainWnd::OnInsertMouseAction(MouseButtonRow button, bool down)
{
    CMacroControlUI* editor = CurrentMacroEditor();
    if (!editor) return;
    // Each row inserts a press or a release in the editor; unlike OnMacroEdit, nothing is saved
    // here.
    switch (button) {
    case MouseButtonRow::Left: down ? editor->InsertLeftDown() : editor->InsertLeftUp(); break;
    case MouseButtonRow::Right: down ? editor->InsertRightDown() : editor->InsertRightUp(); break;
    case MouseButtonRow::Middle: down ? editor->InsertMiddleDown() : editor->InsertMiddleUp(); break;
    case MouseButtonRow::Forward: down ? editor->InsertForwardDown() : editor->InsertForwardUp(); break;
    case MouseButtonRow::Back: down ? editor->InsertBackDown() : editor->InsertBackUp(); break;
    }
}

void CMainWnd::OnRecoil(RecoilAction action, int n)
{
    CJunovaUSBDevice* page = CurrentPage();
    CShootControlUI* shoot = ShootPanelOf(page);
    if (!shoot) return;
    // Declared before the switch because a variable with a constructor cannot be introduced under
    // one case label and jumped over by the others; only Import and Export use it.
    std::wstring path;
    switch (action) {
    case RecoilAction::SelectGun:
        // Selecting a gun also loads it. n is the gun index here, the bullet index for
        // SelectBullet, and for Step a direction where nonzero moves to the next bullet.
        shoot->SelectGun(n);
        shoot->LoadGun();
        break;
    case RecoilAction::SelectBullet: shoot->SelectBullet(n); break;
    case RecoilAction::Step: n ? shoot->NextBullet() : shoot->PrevBullet(); break;
    case RecoilAction::Edited: shoot->SaveBullet(); break;
    case RecoilAction::XCheck: shoot->UpdateXDirectionText(); break;
    case RecoilAction::YCheck: shoot->UpdateYDirectionText(); break;
    case RecoilAction::Save:
        // Only a mouse-device page writes; NoteDeviceWrite receives the write's result.
        if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page)) NoteDeviceWrite(mouse, mouse->WriteShootData());
        break;
    case RecoilAction::Reset: shoot->ResetShootFile(); break;
    case RecoilAction::Import:
        if (PickFile(false, kShootFilter, path)) shoot->ImportShootFile(CDuiString(path.c_str()));
        break;
    case RecoilAction::Export:
        if (PickFile(true, kShootFilter, path)) shoot->ExportShootFile(CDuiString(path.c_str()));
        break;
    }
}

void CMainWnd::OnHeadset(HeadsetAction action, int n)
{
    CJunovaDO6533Device* headset = HeadsetOf(CurrentPage());
    if (!headset) return;
    // n is read only by MagicOption, EqBand and EqPreset; the other actions pass nothing on.
    switch (action) {
    case HeadsetAction::MagicEnable: headset->SetMagicVoiceEnabled(); break;
    case HeadsetAction::MagicOption: headset->SelectMagicVoice(n); break;
    case HeadsetAction::MicInOption: headset->SetMicInEnabled(); break;
    case HeadsetAction::MicInSlider: headset->SetMicInVolume(); break;
    case HeadsetAction::MicMonitorOption: headset->SetMicMonitorEnabled(); break;
    case HeadsetAction::MicMonitorSlider: headset->SetMicMonitorVolume(); break;
    case HeadsetAction::EqBand: headset->SetEqBand(n); break;
    case HeadsetAction::EqPreset: headset->SelectEqPreset(n); break;
    case HeadsetAction::CustomEqSelected: headset->ApplyCustomEq(); break;
    case HeadsetAction::CustomEqSave:
        // A return of 0 from SaveCustomEq shows the same notice as an empty macro name.
        if (headset->SaveCustomEq() == 0) ShowTextBox(L"message_text_5", false, false);
        break;
    case HeadsetAction::CustomEqDelete: headset->DeleteCustomEq(); break;
    }
}

void CMainWnd::OnProfileMenuToggle()
{
    // Each call flips the menu between shown and hidden.
    if (CDeviceProfileUI* panel = ProfilePanelOf(CurrentPage())) panel->ShowProfileMenu(!panel->IsProfileMenuVisible());
}

void CMainWnd::ShowMacroActionMenu(TNotifyUI& msg)
{
    // Only the control named macro_action, compared without regard to case, opens this menu.
    if (!msg.pSender || lstrcmpiW(msg.pSender->GetName().GetData(), L"macro_action") != 0) return;
    // A menu deletes itself once its window is gone: only one still open is closed here.
    const std::vector<CMenuWnd*> open = CMenuWnd::GetOpenMenus();
    if (std::find(open.begin(), open.end(), m_macroMenu) != open.end()) m_macroMenu->Close(0);
    // Cleared in every case, so the old pointer is never used again.
    m_macroMenu = nullptr;
    POINT point{};
    GetCursorPos(&point);
    auto* menu = new CMenuWnd();
    // A menu that cannot be built has deleted itself.
    if (menu->Init(nullptr, L"XML\\Menus\\macro_action_menu.xml", point, &m_pm, nullptr,
                   eMenuAlignment_Left | eMenuAlignment_Top)) {
        // Stored only after Init succeeds, so m_macroMenu never names a menu that deleted itself.
        m_macroMenu = menu;
    }
}

}  // namespace shell
