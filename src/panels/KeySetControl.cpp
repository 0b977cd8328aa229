/*
 * Drives the key assignment panel. A KeyInfo from a device page, packed or whole, is stored as the
 * current and default assignment. ShowKeyInfo maps the assignment's kind byte to a function page,
 * fills that page's combos and edits from the key tables, then selects the matching function item
 * and tab. GetKeyInfo works the other way: it starts from the stored current assignment and
 * overwrites only the fields the selected page defines, so id and p3 pass through. Child controls
 * are looked up by name on each use, and a missing child is skipped silently. The keyboard page
 * records the modifier bits and check it showed, which GetKeyInfo compares against.
 */
#include "panels/KeySetControl.h"

#include "panels/KeyCodeTables.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIList.h"
#include "platform/dui/UIManager.h"

#include <algorithm>
#include <cwctype>
#include <string>

CORVANE_PANEL_CREATOR(CKeySetControlUI)

namespace {

using namespace KeyCodeTables;

// An edit's decimal value: optional sign and leading digits, no digits reading as 0, clamped
// to the field's range.
int ReadClamped(const CDuiString& text, int lo, int hi) {
    const wchar_t* p = text.GetData();
    while (*p == L' ' || *p == L'\t') ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
    long long value = 0;
    while (*p >= L'0' && *p <= L'9') {
        // Digits accumulate capped at 2^40, so long input cannot overflow the 64-bit value before
        // the clamp.
        value = std::min<long long>(value * 10 + (*p++ - L'0'), 1LL << 40);
    }
    if (negative) value = -value;
    // For example, "  -7x" with range 0..15 reads -7 and returns 0, and "999" with range 0..127
    // returns 127.
    return static_cast<int>(std::clamp<long long>(value, lo, hi));
}

CDuiString Decimal(int value) { return CDuiString(std::to_wstring(value).c_str()); }

// The combo row whose p1 and p2 equal the assignment's; -1 for none.
int MatchRow(const KeyTableRow* rows, int count, const KeyAssignment& key) {
    // Kind is not compared, so the first row in table order with equal p1 and p2 wins; callers
    // that need a kind check it on the returned row.
    for (int i = 0; i < count; ++i)
        if (rows[i].key.p1 == key.p1 && rows[i].key.p2 == key.p2) return i;
    return -1;
}

// Both 0x70 and 0x71 go to the macro page. Any other unlisted kind gives -1, which ShowKeyInfo
// treats as a function no page offers.
int PageOfKind(const KeyAssignment& key) {
    switch (key.kind) {
    case 0x10: return CKeySetControlUI::kPageMouse;
    case 0x11: return CKeySetControlUI::kPageSwing;
    case 0x12: return CKeySetControlUI::kPageWheel;
    case 0x13: return CKeySetControlUI::kPageDpi;
    case 0x14: return CKeySetControlUI::kPageFire;
    case 0x20: return CKeySetControlUI::kPageKeyboard;
    case 0x30: return CKeySetControlUI::kPageMedia;
    case 0x40: return CKeySetControlUI::kPageSystem;
    case 0x70:
    case 0x71: return CKeySetControlUI::kPageMacro;
    case 0x72: return CKeySetControlUI::kPageGun;
    case 0xB0: return CKeySetControlUI::kPageShortcut;
    default: return -1;
    }
}

// The modifier check of a single modifier bit: left and right of a kind share one.
int CheckOfModifierRow(int row) { return ((row + 1) % 5) + (row + 1) / 5; }

}  // namespace

CKeySetControlUI::~CKeySetControlUI() = default;

CControlUI* CKeySetControlUI::CreateControl() { return new CKeySetControlUI(); }

CControlUI* CKeySetControlUI::Find(LPCTSTR name) { return FindSubControl(name); }

// Null when no child has the name or when GetInterface reports the child is not a combo.
CComboUI* CKeySetControlUI::Combo(LPCTSTR name) {
    CControlUI* c = Find(name);
    return c ? static_cast<CComboUI*>(c->GetInterface(DUI_CTR_COMBO)) : nullptr;
}

void CKeySetControlUI::Init() {
    // Children are looked up by name on use; nothing needs caching for this panel's size.
}

// Only kind 1 changes the function combo, hiding the DPI and gun entries; any other kind only
// records the value.
void CKeySetControlUI::SetDeviceMode(int kind) {
    m_deviceKind = kind;
    if (kind != 1) return;
    if (CComboUI* combo = Combo(L"keyset_function_combo")) {
        for (int i = 0; i < combo->GetCount(); ++i) {
            int page = GetFunctionPageAt(i);
            if (page == kPageDpi || page == kPageGun) combo->GetItemAt(i)->SetVisible(false);
        }
    }
}

// Names are appended after any items already in the combo. The selection is then cleared without
// notification, so no macro appears chosen.
void CKeySetControlUI::SetMacroList(const std::vector<CDuiString>& names) {
    for (const CDuiString& name : names) AddMacroItem(name.GetData());
    if (CComboUI* combo = Combo(L"keyset_macro_combo")) combo->SelectItem(-1, false, false);
}

void CKeySetControlUI::AddMacroItem(LPCTSTR name) {
    CComboUI* combo = Combo(L"keyset_macro_combo");
    if (!combo) return;
    // Each macro is a plain list label with a fixed height of 30; a null name becomes empty text.
    auto* item = new CListLabelElementUI();
    item->SetFixedHeight(30);
    item->SetText(name ? name : L"");
    combo->Add(item);
}

void CKeySetControlUI::RemoveMacroItem(int index) {
    CComboUI* combo = Combo(L"keyset_macro_combo");
    // An index outside the current item range is ignored.
    if (!combo || index < 0 || index >= combo->GetCount()) return;
    combo->RemoveAt(index);
}

void CKeySetControlUI::SetMacroItemText(int index, LPCTSTR name) {
    CComboUI* combo = Combo(L"keyset_macro_combo");
    // A null or empty name is ignored, so a rename never blanks an entry.
    if (!combo || index < 0 || index >= combo->GetCount() || !name || !*name) return;
    combo->GetItemAt(index)->SetText(name);
}

int CKeySetControlUI::GetMacroCount() {
    CComboUI* combo = Combo(L"keyset_macro_combo");
    return combo ? combo->GetCount() : 0;
}

void CKeySetControlUI::SetKeyInfo(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2) {
    SetKeyInfo(UnpackKeyInfo(v0, v1, v2));
}

// Both records are kept: m_default lets ShowKeyInfo spot an unchanged key and lets GetKeyInfo's
// default page restore it.
void CKeySetControlUI::SetKeyInfo(const KeyInfo& info) {
    m_current = info.current;
    m_default = info.defaults;
    ShowKeyInfo(m_current);
}

void CKeySetControlUI::ShowKeyboardPage(const KeyAssignment& a, int& page) {
    // Cleared first, so the shortcut return below leaves GetKeyInfo deriving modifier bits from
    // the check alone.
    m_modifiersShown = false;
    if (a.p1 == 0) {
        const int row = MatchRow(KeyboardKeys, KeyboardKeyCount, a);
        if (row >= 0 && KeyboardKeys[row].key.kind == 0x20) {
            SetKeyboardKeyText(KeyboardKeys[row].name);
            SetModifierCheck(0);
        } else if (a.p2 != 0) {
            // A usage the tables do not name keeps its assignment and shows its number.
            wchar_t label[16];
            // A usage outside the tables, e.g. p2 0xE8, shows as "Key 0xE8", which fits the
            // 16-character buffer.
            swprintf(label, 16, L"Key 0x%02X", a.p2);
            SetEditText(L"keyset_keyboard_text_edit", label);
            SetModifierCheck(0);
        } else {
            // With neither modifier nor usage, every check is cleared and the stored assignment is
            // reduced to zero p1 and p2, while id, kind and p3 stay.
            SetModifierCheck(-1);
            SetEditText(L"keyset_keyboard_text_edit", L"");
            m_current.id = a.id;
            m_current.kind = a.kind;
            m_current.p1 = 0;
            m_current.p2 = 0;
            m_current.p3 = a.p3;
        }
        // Recorded so GetKeyInfo keeps p1 at 0 unless the user changes the check.
        m_shownModifiers = 0;
        m_shownCheck = GetModifierCheck();
        m_modifiersShown = true;
        return;
    }
    // Modifier 0x10 may be a shortcut-table entry. A match selects its combo row and switches the
    // caller's page, so ShowKeyInfo opens the shortcut function instead of the keyboard one. With
    // no match, control falls through to the modifier handling.
    if (a.p1 == 0x10) {
        const int row = MatchRow(ShortcutKeys, ShortcutKeyCount, a);
        if (row >= 0) {
            SelectComboItem(L"keyset_combokey_combo", row);
            page = kPageShortcut;
            return;
        }
    }
    if (a.p1 > 0x80) {
        // Several modifiers with the high ones: nothing is set, yet an apply keeps them.
        m_shownModifiers = a.p1;
        // The check left from the previous display is recorded as shown, so GetKeyInfo keeps these
        // bits until the user picks another check.
        m_shownCheck = GetModifierCheck();
        m_modifiersShown = true;
        return;
    }
    // Only a single modifier bit maps to a check: rows 0-7 are searched for a modifier row with
    // the same p1 and no usage, and anything else shows check 0.
    int check = 0;
    for (int row = 0; row < 8; ++row) {
        const KeyAssignment& k = KeyboardKeys[row].key;
        if (k.kind == 0x20 && k.p1 == a.p1 && k.p2 == 0) {
            // Row 5 gives (6 % 5) + 6 / 5 = 2, the same as row 1; rows 0-3 give checks 1-4 and
            // rows 4-7 repeat them.
            check = CheckOfModifierRow(row);
            break;
        }
    }
    SetModifierCheck(check);
    if (a.p2 == 0) {
        SetEditText(L"keyset_keyboard_text_edit", L"");
    } else {
        bool named = false;
        // Usage names come from rows 8 onward with no modifier, so a modifier row never names the
        // key.
        for (int row = 8; row < KeyboardKeyCount; ++row) {
            const KeyAssignment& k = KeyboardKeys[row].key;
            if (k.kind == 0x20 && k.p1 == 0 && k.p2 == a.p2) {
                SetKeyboardKeyText(KeyboardKeys[row].name);
                named = true;
                break;
            }
        }
        if (!named) {
            wchar_t label[16];
            swprintf(label, 16, L"Key 0x%02X", a.p2);
            SetEditText(L"keyset_keyboard_text_edit", label);
        }
    }
    m_shownModifiers = a.p1;
    m_shownCheck = check;
    m_modifiersShown = true;
}

void CKeySetControlUI::ShowKeyInfo(const KeyAssignment& a) {
    // An assignment equal to the device default opens the default page whatever its kind, but only
    // when that kind maps to a page.
    int page = PageOfKind(a);
    if (page >= 0 && a == m_default) {
        page = kPageDefault;
    } else {
        switch (page) {
        case kPageMouse:
        case kPageDpi:
        case kPageMedia:
        case kPageSystem: {
            // The four table pages share one path, choosing table, count and combo by page. An
            // assignment that matches no row leaves the combo's previous selection.
            const KeyTableRow* rows = page == kPageMouse  ? MouseButtonKeys
                                      : page == kPageDpi  ? DpiKeys
                                      : page == kPageMedia ? MediaKeys
                                                           : SystemKeys;
            const int count = page == kPageMouse  ? MouseButtonKeyCount
                              : page == kPageDpi  ? DpiKeyCount
                              : page == kPageMedia ? MediaKeyCount
                                                   : SystemKeyCount;
            LPCTSTR combo = page == kPageMouse  ? L"keyset_mousekey_combo"
                            : page == kPageDpi  ? L"keyset_mousedpi_combo"
                            : page == kPageMedia ? L"keyset_media_combo"
                                                 : L"keyset_system_combo";
            const int row = MatchRow(rows, count, a);
            if (row >= 0) SelectComboItem(combo, row);
            break;
        }
        case kPageSwing:
        case kPageWheel: {
            const bool swing = page == kPageSwing;
            // p1 packs the delay in the high nibble and the speed in the low one, e.g. 0x35 shows
            // delay 3 and speed 5.
            SetEditText(swing ? L"keyset_mouseswing_delay_edit" : L"keyset_mousewheel_delay_edit",
                        Decimal(a.p1 >> 4));
            SetEditText(swing ? L"keyset_mouseswing_speed_edit" : L"keyset_mousewheel_speed_edit",
                        Decimal(a.p1 & 0x0F));
            // Bit 7 of p2 selects the second direction row, and the low 7 bits carry the count.
            // The wheel stores that direction's count as 128 minus it, e.g. p2 0xFD gives 0x7D =
            // 125 and shows 3. Without bit 7, p2 is the count itself.
            const bool second = (a.p2 & 0x80) != 0;
            int count = a.p2 & 0x7F;
            if (second && !swing) count = 128 - count;
            SetEditText(swing ? L"keyset_mouseswing_num_edit" : L"keyset_mousewheel_num_edit",
                        Decimal(second ? count : a.p2));
            SelectComboItem(swing ? L"keyset_mouseswing_combo" : L"keyset_mousewheel_combo",
                            second ? 1 : 0);
            break;
        }
        case kPageFire:
            SetEditText(L"keyset_mousefire_interval_edit", Decimal(a.p1));
            SetEditText(L"keyset_mousefire_num_edit", Decimal(a.p2));
            break;
        case kPageKeyboard:
            ShowKeyboardPage(a, page);
            break;
        case kPageMacro: {
            // A macro index at or past the combo's item count is treated as unknown and shows no
            // selection.
            const bool known = a.p1 < GetMacroCount();
            // Kind 0x70 keeps an over mode 0-3 in p2. Kind 0x71 keeps a cycle count in p2 and is
            // marked by over combo row 4, which GetKeyInfo reads back as 0x71.
            if (a.kind == 0x70) {
                SelectComboItem(L"keyset_macro_combo", known ? a.p1 : -1);
                SelectComboItem(L"keyset_macro_over_combo", known && a.p2 < 4 ? a.p2 : -1);
                ShowMacroCycleLayout(false);
            } else {
                SelectComboItem(L"keyset_macro_combo", known ? a.p1 : -1);
                if (!known) SelectComboItem(L"keyset_macro_over_combo", -1);
                ShowMacroCycleLayout(known);
                SetEditText(L"keyset_macro_cycle_edit", Decimal(a.p2));
                SelectComboItem(L"keyset_macro_over_combo", 4);
            }
            break;
        }
        case kPageGun:
            if (CComboUI* guns = Combo(L"keyset_gunkey_combo"); guns && a.p1 < guns->GetCount())
                SelectComboItem(L"keyset_gunkey_combo", a.p1);
            break;
        default:
            break;
        }
    }
    // Function items carry their page in user data, so the item selected follows the page number,
    // not the item's position in the combo.
    const int item = page >= 0 ? FindFunctionItem(page) : -1;
    CControlUI* body = Find(L"keyset_layout");
    // A function no page offers is one the device fixes: say so rather than show an empty panel.
    if (CControlUI* fixed = Find(L"keyset_fixed_label")) fixed->SetVisible(item < 0);
    if (item < 0) {
        if (body) body->SetVisible(false);
        return;
    }
    if (body) body->SetVisible(true);
    SelectFunctionItem(item);
    // The Page value is used directly as the tab index, so the enum order must match the child
    // order of function_switch_tablayout.
    SelectFunctionPage(page);
}

KeyInfo CKeySetControlUI::GetKeyInfo() {
    const int index = GetFunctionIndex();
    if (index < 0) return KeyInfo{m_current, m_default};  // no function chosen: keep
    const int page = GetFunctionPageAt(index);
    // Seeded from m_current, so id, p3 and any field the selected page leaves alone pass through
    // unchanged.
    KeyAssignment a = m_current;
    auto fromTable = [&](const KeyTableRow* rows, int count, LPCTSTR combo) {
        const int sel = GetComboSel(combo);
        if (sel < 0 || sel >= count) return;  // no selection keeps the current assignment
        a.kind = rows[sel].key.kind;
        a.p1 = rows[sel].key.p1;
        a.p2 = rows[sel].key.p2;
    };
    switch (page) {
    case kPageMouse: fromTable(MouseButtonKeys, MouseButtonKeyCount, L"keyset_mousekey_combo"); break;
    case kPageDpi: fromTable(DpiKeys, DpiKeyCount, L"keyset_mousedpi_combo"); break;
    case kPageMedia: fromTable(MediaKeys, MediaKeyCount, L"keyset_media_combo"); break;
    case kPageSystem: fromTable(SystemKeys, SystemKeyCount, L"keyset_system_combo"); break;
    case kPageShortcut: fromTable(ShortcutKeys, ShortcutKeyCount, L"keyset_combokey_combo"); break;
    case kPageSwing:
    case kPageWheel: {
        const bool swing = page == kPageSwing;
        // Each edit is clamped to its field width: delay and speed 0-15 for one nibble each, and
        // the count 0-127 for the seven low bits.
        const int delay = ReadClamped(
            GetEditText(swing ? L"keyset_mouseswing_delay_edit" : L"keyset_mousewheel_delay_edit"), 0, 15);
        const int speed = ReadClamped(
            GetEditText(swing ? L"keyset_mouseswing_speed_edit" : L"keyset_mousewheel_speed_edit"), 0, 15);
        const int count = ReadClamped(
            GetEditText(swing ? L"keyset_mouseswing_num_edit" : L"keyset_mousewheel_num_edit"), 0, 127);
        a.kind = swing ? 0x11 : 0x12;
        // For example, delay 3 and speed 5 give p1 0x35.
        a.p1 = static_cast<std::uint8_t>(delay << 4 | speed);
        const int direction = GetComboSel(swing ? L"keyset_mouseswing_combo" : L"keyset_mousewheel_combo");
        // Direction 1 sets bit 7 and, for the wheel, stores 128 minus the count: count 3 gives 125
        // | 0x80 = 0xFD, which ShowKeyInfo reads back as 3. With no direction selected, p2 keeps
        // its previous value.
        if (direction == 1) {
            a.p2 = static_cast<std::uint8_t>((swing ? count : 128 - count) | 0x80);
        } else if (direction == 0) {
            a.p2 = static_cast<std::uint8_t>(count & 0x7F);
        }
        break;
    }
    case kPageFire:
        a.kind = 0x14;
        a.p1 = static_cast<std::uint8_t>(ReadClamped(GetEditText(L"keyset_mousefire_interval_edit"), 0, 255));
        a.p2 = static_cast<std::uint8_t>(ReadClamped(GetEditText(L"keyset_mousefire_num_edit"), 0, 255));
        break;
    case kPageKeyboard: {
        a.kind = 0x20;
        const int check = GetModifierCheck();
        // An unchanged check keeps the modifier bits last shown, which may be several or
        // right-side bits. A changed check maps 1-4 to one bit (check 3 gives 1 << 2 = 0x04), and
        // check 0 or none gives no modifier.
        if (m_modifiersShown && check == m_shownCheck) {
            a.p1 = m_shownModifiers;
        } else {
            a.p1 = check >= 1 && check <= 4 ? static_cast<std::uint8_t>(1 << (check - 1)) : 0;
        }
        // Only an empty text clears the usage. Otherwise p2 stays as held in m_current, for
        // example as set through SetCurrentKey, because the text is never parsed back.
        if (GetEditText(L"keyset_keyboard_text_edit").IsEmpty()) a.p2 = 0;
        break;
    }
    case kPageMacro: {
        const int count = GetMacroCount();
        const int macro = GetComboSel(L"keyset_macro_combo");
        // With no macros or no valid selection, the macro fields stay as they were.
        if (count > 0 && macro >= 0 && macro < count) {
            a.p1 = static_cast<std::uint8_t>(macro);
            const int over = GetMacroOverMode();
            if (over == 4) {
                a.kind = 0x71;
                a.p2 = static_cast<std::uint8_t>(ReadClamped(GetEditText(L"keyset_macro_cycle_edit"), 0, 255));
            } else {
                a.kind = 0x70;
                // Over modes 0-3 go to p2, and no selection (-1) is stored as 0.
                a.p2 = static_cast<std::uint8_t>(std::max(over, 0));
            }
        }
        break;
    }
    case kPageGun: {
        const int gun = GetComboSel(L"keyset_gunkey_combo");
        // With no gun selected, the assignment is left unchanged.
        if (gun >= 0) {
            a.kind = 0x72;
            a.p1 = static_cast<std::uint8_t>(gun);
            a.p2 = 0;
        }
        break;
    }
    default:
        // The default page, and any item whose data names a page not handled here, restores the
        // device default.
        a = m_default;
        break;
    }
    m_current = a;
    // The page now shows what is stored.
    if (page == kPageKeyboard) {
        // Re-recorded so the next GetKeyInfo compares against the check just applied rather than
        // the one shown before.
        m_shownModifiers = a.p1;
        m_shownCheck = GetModifierCheck();
        m_modifiersShown = true;
    }
    return KeyInfo{m_current, m_default};
}

void CKeySetControlUI::ResetToDefaults() {
    // Every table combo returns to its first row, and the fire and macro cycle edits get fixed
    // starting values. Swing and wheel edits, the stored assignments and the function selection
    // are left as they are.
    for (LPCTSTR name : {L"keyset_mousekey_combo", L"keyset_mousedpi_combo", L"keyset_media_combo",
                         L"keyset_system_combo", L"keyset_macro_combo", L"keyset_macro_over_combo",
                         L"keyset_gunkey_combo", L"keyset_combokey_combo"})
        SelectComboItem(name, 0);
    SetEditText(L"keyset_mousefire_interval_edit", L"50");
    SetEditText(L"keyset_mousefire_num_edit", L"2");
    SetEditText(L"keyset_macro_cycle_edit", L"1");
}

void CKeySetControlUI::SetPanelVisible(bool visible) {
    if (CControlUI* body = Find(L"keyset_layout")) body->SetVisible(visible);
    // The fixed-function label is hidden either way; only ShowKeyInfo shows it.
    if (CControlUI* fixed = Find(L"keyset_fixed_label")) fixed->SetVisible(false);
}

bool CKeySetControlUI::IsPanelShown() {
    for (LPCTSTR name : {L"keyset_layout", L"keyset_fixed_label"})
        if (CControlUI* c = Find(name); c && c->IsVisible()) return true;
    return false;
}

int CKeySetControlUI::GetFunctionIndex() { return GetComboSel(L"keyset_function_combo"); }

int CKeySetControlUI::GetFunctionPageAt(int index) {
    CComboUI* combo = Combo(L"keyset_function_combo");
    if (!combo || index < 0 || index >= combo->GetCount()) return -1;
    // The page number is stored in the item's user data as decimal text. Empty data means the item
    // opens no page, and non-empty text with no leading digits reads as 0, the default page.
    const CDuiString& data = combo->GetItemAt(index)->GetUserData();
    if (data.IsEmpty()) return -1;
    return ReadClamped(data, -1, 1 << 20);
}

int CKeySetControlUI::FindFunctionItem(int page) {
    CComboUI* combo = Combo(L"keyset_function_combo");
    if (!combo) return -1;
    for (int i = 0; i < combo->GetCount(); ++i)
        if (!combo->GetItemAt(i)->GetUserData().IsEmpty() && GetFunctionPageAt(i) == page) return i;
    return -1;
}

void CKeySetControlUI::SelectFunctionItem(int index) { SelectComboItem(L"keyset_function_combo", index); }

void CKeySetControlUI::SelectFunctionPage(int page) {
    CControlUI* c = Find(L"function_switch_tablayout");
    auto* tab = c ? static_cast<CTabLayoutUI*>(c->GetInterface(DUI_CTR_TABLAYOUT)) : nullptr;
    if (tab) tab->SelectItem(page);
}

void CKeySetControlUI::SelectComboItem(LPCTSTR name, int index) {
    CComboUI* combo = Combo(name);
    if (!combo) return;
    if (combo->IsVisible()) {
        combo->SelectItem(index, false, false);
        return;
    }
    // The toolkit's combo takes no row while it sits on a hidden page; the panel fills pages
    // before it shows them, so the rows are made reachable for the selection only.
    combo->SetInternVisible(true);
    combo->SelectItem(index, false, false);
    CControlUI* parent = combo->GetParent();
    // Intern visibility is restored from the parent's visibility, or set when there is no parent,
    // rather than to its earlier value.
    combo->SetInternVisible(parent ? parent->IsVisible() : true);
}

int CKeySetControlUI::GetComboSel(LPCTSTR name) {
    CComboUI* combo = Combo(name);
    return combo ? combo->GetCurSel() : -1;
}

void CKeySetControlUI::SetEditText(LPCTSTR name, LPCTSTR text) {
    if (CControlUI* edit = Find(name)) edit->SetText(text);
}

CDuiString CKeySetControlUI::GetEditText(LPCTSTR name) {
    CControlUI* edit = Find(name);
    return edit ? edit->GetText() : CDuiString();
}

void CKeySetControlUI::ShowMacroCycleLayout(bool show) {
    if (CControlUI* layout = Find(L"keyset_macro_cycle_layout")) layout->SetVisible(show);
}

void CKeySetControlUI::SetKeyboardKeyText(LPCTSTR textId) {
    if (!textId || !*textId) {
        SetEditText(L"keyset_keyboard_text_edit", L"");
        return;
    }
    // The name is a language text id: it is set on the control named text_test, and that control's
    // resulting text is copied to the edit. Without that control the edit keeps its old text.
    CControlUI* probe = Find(L"text_test");
    if (!probe) return;
    probe->SetText(textId);
    SetEditText(L"keyset_keyboard_text_edit", probe->GetText());
}

void CKeySetControlUI::SetModifierCheck(int check) {
    // The options key_ComBox_check_0 to key_ComBox_check_4 act as one group: only the option whose
    // index equals check is selected, so -1 or any value outside 0-4 clears them all.
    for (int i = 0; i < 5; ++i) {
        CControlUI* c = Find((L"key_ComBox_check_" + std::to_wstring(i)).c_str());
        if (auto* option = c ? static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr)
            option->Selected(i == check, false);
    }
}

int CKeySetControlUI::GetModifierCheck() {
    // Returns the lowest selected index, or -1 when none is selected or the options are missing.
    for (int i = 0; i < 5; ++i) {
        CControlUI* c = Find((L"key_ComBox_check_" + std::to_wstring(i)).c_str());
        auto* option = c ? static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
        if (option && option->IsSelected()) return i;
    }
    return -1;
}

void CKeySetControlUI::EnableKeyButtons(bool enable) {
    // The three named buttons are enabled or disabled together, and any missing one is skipped.
    for (LPCTSTR name : {L"key_butt_keysave", L"key_butt_keycancel", L"key_butt_prosave"})
        if (CControlUI* button = Find(name)) button->SetEnabled(enable);
}
