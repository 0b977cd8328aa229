// CKeySetControlUI: the key assignment panel. A device page hands it the selected key's
// KeyInfo; the panel picks the function page that fits the current assignment and fills it.
// GetKeyInfo builds the assignment back from the selected page. A passive view: the main
// window handles its children's notifications.
#pragma once

#include "device_io/ProfileTypes.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UILayouts.h"
#include "platform/dui/UIOption.h"

#include <vector>

class CKeySetControlUI : public CHorizontalLayoutUI {
public:
    // Function pages of "function_switch_tablayout".
    enum Page {
        kPageDefault = 0, kPageMouse, kPageSwing, kPageWheel, kPageDpi, kPageFire, kPageKeyboard,
        kPageMedia, kPageSystem, kPageMacro, kPageGun, kPageShortcut
    };

    CKeySetControlUI() = default;
    ~CKeySetControlUI() override;
    static CControlUI* CreateControl();

    void Init();
    void SetDeviceMode(int kind);
    int GetDeviceMode() const { return m_deviceKind; }

    void SetMacroList(const std::vector<CDuiString>& names);
    void AddMacroItem(LPCTSTR name);
    void RemoveMacroItem(int index);
    void SetMacroItemText(int index, LPCTSTR name);
    int GetMacroCount();

    // Three 32-bit values (packed KeyInfo) or the record itself.
    void SetKeyInfo(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2);
    void SetKeyInfo(const KeyInfo& info);
    KeyInfo GetKeyInfo();
    void SetCurrentKey(const KeyAssignment& key) { m_current = key; }
    const KeyAssignment& GetCurrentKey() const { return m_current; }
    const KeyAssignment& GetDefaultKey() const { return m_default; }
    void ShowKeyInfo(const KeyAssignment& key);
    void ShowDefaultKey() { ShowKeyInfo(m_default); }
    void ShowCurrentKey() { ShowKeyInfo(m_current); }
    void ResetToDefaults();
    void SetPanelVisible(bool visible);
    // The panel shows a key: its function pages, or the line saying its function is fixed.
    bool IsPanelShown();

    int GetFunctionIndex();
    int GetFunctionPageAt(int index);
    int FindFunctionItem(int page);
    void SelectFunctionItem(int index);
    void SelectFunctionPage(int page);

    // Combos by name: select an item without notification; the selected index (-1 none or
    // missing). Edits by name: text in and out ("" when missing).
    void SelectComboItem(LPCTSTR name, int index);
    int GetComboSel(LPCTSTR name);
    void SetEditText(LPCTSTR name, LPCTSTR text);
    CDuiString GetEditText(LPCTSTR name);

    int GetMacroOverMode() { return GetComboSel(L"keyset_macro_over_combo"); }
    void ShowMacroCycleLayout(bool show);
    void SetKeyboardKeyText(LPCTSTR textId);
    void SetModifierCheck(int check);
    int GetModifierCheck();
    void EnableKeyButtons(bool enable);

private:
    CControlUI* Find(LPCTSTR name);
    CComboUI* Combo(LPCTSTR name);
    void ShowKeyboardPage(const KeyAssignment& key, int& page);

    KeyAssignment m_current{};
    KeyAssignment m_default{};
    int m_deviceKind = 0;
    // What the keyboard page last showed: the modifier bits and the check derived from them, so
    // an apply that leaves the check alone keeps combined and right-side modifiers.
    std::uint8_t m_shownModifiers = 0;
    int m_shownCheck = -1;
    bool m_modifiersShown = false;
};
