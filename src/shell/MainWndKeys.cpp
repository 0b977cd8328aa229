// Key assignment handlers of the main window: the key panel of the current keyboard or mouse
// page, applied to the page's key list and profile in memory, written on request.
#include "device_io/UserNotices.h"
#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "devices/mouse/JunovaMouseDevice.h"
#include "panels/DeviceProfile.h"
#include "panels/KeyCodeTables.h"
#include "panels/KeySetControl.h"
#include "shell/MainWnd.h"
#include "shell/MainWndHandlers.h"

namespace shell {

using namespace handlers;

namespace {

// Kind byte of a plain keyboard key in the key table; OnHookSingleKey drops any captured key whose
// table row has another kind, so the capture never assigns anything else.
constexpr std::uint8_t kKeyboardKeyKind = 0x20;
// Function page on which OnKeyFunctionSelect clears the typed key text and sets the modifier check
// to -1, so that page opens empty.
constexpr int kKeyboardKeyPage = 6;

// The assignment OnKeyButtonClick guards: on a mouse page, at least one key must keep carrying it.
bool IsLeftButton(const KeyAssignment& a) { return a.kind == 0x10 && a.p1 == 1 && a.p2 == 0; }

}  // namespace

// Returns a copy. A mouse fills it through an out-parameter, a keyboard copies it from its
// profile, and any other page gives an empty list.
std::vector<KeyInfo> CMainWnd::KeyListOf(CJunovaUSBDevice* page)
{
    std::vector<KeyInfo> keys;
    if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page)) {
        mouse->GetKeyAssignments(keys);
    } else if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page)) {
        keys = keyboard->Profile().GetKeyAssignments();
    }
    return keys;
}

// Takes the list by value and moves it into the page; a page that is neither mouse nor keyboard
// drops it.
void CMainWnd::SetKeyListOf(CJunovaUSBDevice* page, std::vector<KeyInfo> keys)
{
    if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page)) {
        mouse->SetKeyAssignments(std::move(keys));
    } else if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page)) {
        keyboard->SetKeyAssignments(std::move(keys));
    }
}

void CMainWnd::UpdateKeyTextsOf(CJunovaUSBDevice* page)
{
    if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page)) {
        mouse->UpdateKeyTexts();
    } else if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page)) {
        keyboard->UpdateKeyTexts();
    }
}

// Null unless the page is a keyboard or mouse kind; otherwise the first key panel in the page's
// control tree, which may also be null.
CKeySetControlUI* CMainWnd::KeyPanelOf(CJunovaUSBDevice* page)
{
    return HasKeyPanels(page) ? FindPanel<CKeySetControlUI>(page) : nullptr;
}

// Function page 2 selects the key for editing and function page 1 colours it on a keyboard; any
// other function page ignores the click.
void CMainWnd::OnKeyButtonClick(int key)
{
    CJunovaUSBDevice* page = CurrentPage();
    if (!page) return;
    const int functionPage = page->GetFunctionPage();
    if (functionPage == 2) {
        CDuiString path = page->GetProfileName();
        // An unnamed profile falls back to the profile data's user path.
        if (path.IsEmpty() && page->GetProfileData()) path = page->GetProfileData()->GetUserPath();
        // A profile file that does not load as JSON makes the click do nothing.
        if (JsonFileHelper().LoadJsonFile(path.GetData()).isNull()) return;
        if (IsKind(page, kMouse)) {
            const std::vector<KeyInfo> keys = KeyListOf(page);
            // Refuses to select the only key whose current assignment is the left button. With it
            // on keys 0 and 3, a click on 0 finds key 3 and goes on; with it on key 0 alone, the
            // notice shows and no key is selected.
            if (key >= 0 && key < static_cast<int>(keys.size()) && IsLeftButton(keys[key].current)) {
                bool another = false;
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    another = another || (static_cast<int>(i) != key && IsLeftButton(keys[i].current));
                }
                if (!another) {
                    ShowTextBox(L"message_text_6", false);
                    return;
                }
            }
        }
        page->SelectKey(key);
    } else if (functionPage == 1) {
        if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page)) keyboard->SetCustomKeyColor(key);
    }
}

void CMainWnd::OnKeyFunctionSelect()
{
    CKeySetControlUI* panel = KeyPanelOf(CurrentPage());
    if (!panel) return;
    // The panel's function index is mapped to a page number before the page is shown.
    const int functionPage = panel->GetFunctionPageAt(panel->GetFunctionIndex());
    panel->SelectFunctionPage(functionPage);
    if (functionPage == kKeyboardKeyPage) {
        panel->SetKeyboardKeyText(L"");
        panel->SetModifierCheck(-1);
    }
}

void CMainWnd::OnMacroOverSelect()
{
    // Macro over mode 4 is the one that shows the cycle layout.
    if (CKeySetControlUI* panel = KeyPanelOf(CurrentPage())) panel->ShowMacroCycleLayout(panel->GetMacroOverMode() == 4);
}

void CMainWnd::OnModifierCheck(int check)
{
    if (CKeySetControlUI* panel = KeyPanelOf(CurrentPage())) panel->SetModifierCheck(check);
    // The new modifier goes into the selected key at once, not only into the panel.
    ApplyKeyAssignment();
}

// Copies the panel's key info into the page's selected key and refreshes the key texts. Then it
// marks the edit unsaved, even when no panel was found.
void CMainWnd::ApplyKeyAssignment()
{
    CJunovaUSBDevice* page = CurrentPage();
    if (CKeySetControlUI* panel = KeyPanelOf(page)) {
        const KeyInfo info = panel->GetKeyInfo();
        // The selected key's entry; the profile document changes in memory only.
        if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page)) {
            mouse->SetSelectedKeyAssignment(info);
        } else if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page)) {
            keyboard->SetSelectedKeyAssignment(info);
        }
        UpdateKeyTextsOf(page);
    }
    // Key buttons (Save and Apply among them) turn on and m_keyEditSaved becomes false, and the
    // device bar is left as it is.
    SetKeyEditLock(false, false);
}

void CMainWnd::OnKeyDefault()
{
    CJunovaUSBDevice* page = CurrentPage();
    if (CKeySetControlUI* panel = KeyPanelOf(page)) {
        panel->ShowDefaultKey();
        // The keyboard's default takes effect at once; the mouse's is applied by a later choice.
        if (IsKind(page, kKeyboard)) {
            ApplyKeyAssignment();
            WriteKeysToDevice();
        }
    }
    SetKeyEditLock(false, false);
}

void CMainWnd::OnKeyCancel()
{
    if (CKeySetControlUI* panel = KeyPanelOf(CurrentPage())) panel->ShowCurrentKey();
    // Marks the edit saved, which disables the key buttons, because the panel shows the stored key
    // again.
    SetKeyEditLock(false, true);
}

void CMainWnd::WriteKeysToDevice()
{
    CJunovaUSBDevice* page = CurrentPage();
    if (!page) {
        SetKeyEditLock(false, true);
        return;
    }
    // Macros are written first. Any result other than 0 or -1 stops here, before the key table,
    // and leaves the lock state untouched.
    const int r = WriteMacrosOf(page);
    if (r != 0 && r != -1) return;
    NoteDeviceWrite(page, page->WriteCurrentKeyTable(0));
    // Failures are counted before and after the save, so only a failure of this save shows.
    const unsigned long failedBefore = user_notices::FailedSaves();
    page->SaveProfile();
    // Changed keys are marked only after the table was written and the profile saved.
    if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(page)) {
        mouse->MarkChangedKeys();
    } else if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page)) {
        keyboard->MarkChangedKeys();
    }
    // A profile that could not be saved keeps Save offered, so the user can try again.
    SetKeyEditLock(false, user_notices::FailedSaves() == failedBefore);
}

void CMainWnd::EnableProfileChoice(bool enabled)
{
    if (CControlUI* bar = m_pm.FindControl(L"device_select_layout")) bar->SetEnabled(enabled);
    if (CJunovaUSBDevice* page = CurrentPage()) {
        CControlUI* profiles = page->GetProfilePanel();
        // The page's own profile panel comes first; the tree search covers pages that do not
        // return one.
        if (!profiles) profiles = FindPanel<CDeviceProfileUI>(page);
        if (profiles) profiles->SetEnabled(enabled);
    }
}

void CMainWnd::OfferOwedKeySave()
{
    // As after any key edit not yet saved: Save stays live until a write or a cancel.
    auto* mouse = dynamic_cast<CJunovaMouseDevice*>(CurrentPage());
    if (mouse && mouse->OffersKeySave()) SetKeyEditLock(false, false);
}

// The device bar changes only when lockDeviceBar is set, and then it is enabled exactly when
// saved. Key buttons are enabled while unsaved. SetKeyboardHook reads m_keyEditSaved to decide
// whether a capture leaves the keys unsaved.
void CMainWnd::SetKeyEditLock(bool lockDeviceBar, bool saved)
{
    if (lockDeviceBar) EnableProfileChoice(saved);
    if (CKeySetControlUI* panel = KeyPanelOf(CurrentPage())) panel->EnableKeyButtons(!saved);
    m_keyEditSaved = saved;
}

void CMainWnd::OnHookSingleKey(WPARAM, const KBDLLHOOKSTRUCT* record)
{
    if (!record) return;
    // The row comes from the scan code plus the extended flag, so a left and a right key with the
    // same scan code can land on different rows.
    const int row = FindScanCodeRow(record->scanCode, (record->flags & LLKHF_EXTENDED) != 0);
    if (row < 0) return;
    const KeyTableRow& entry = KeyCodeTables::KeyboardKeys[row];
    if (entry.key.kind != kKeyboardKeyKind) return;
    KeyAssignment assignment{0, entry.key.kind, entry.key.p1, entry.key.p2, 0};
    if (CKeySetControlUI* panel = KeyPanelOf(CurrentPage())) {
        // Rows from 8 on are ordinary keys. With no modifier chosen (-1) the check goes to 0;
        // otherwise the new key keeps p1 from the panel's current key.
        if (row >= 8) {
            if (panel->GetModifierCheck() == -1) {
                panel->SetModifierCheck(0);
            } else {
                assignment.p1 = panel->GetKeyInfo().current.p1;
            }
            panel->SetKeyboardKeyText(entry.name);
        } else {
            // Left and right modifier alike: 1 Ctrl, 2 Shift, 3 Alt, 4 Win.
            panel->SetModifierCheck((row + 1) % 5 + (row + 1) / 5);
            panel->SetKeyboardKeyText(L"");
        }
        panel->SetCurrentKey(assignment);
    }
    ApplyKeyAssignment();
    // Makes sure that ending the hook leaves this captured key savable rather than locked.
    if (CDeviceHook::IsInstalled()) m_captureLeavesUnsaved = true;
}

}  // namespace shell
