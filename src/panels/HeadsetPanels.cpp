/*
 * Both panels look up each child by its layout name on every call and keep no child pointers, so
 * they work against whatever the loaded layout holds, and a child of the wrong type counts as
 * missing. Slider levels, switch states and the equaliser name list live only in the controls. The
 * chosen preset and voice are also kept in fields, so their getters return the last number pushed
 * in, not a value read back from the options.
 */
#include "panels/HeadsetPanels.h"

#include "panels/PanelControls.h"
#include "platform/dui/UIList.h"
#include "platform/dui/UIManager.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UIProgress.h"

#include <string>

CORVANE_PANEL_CREATOR(CVoice6533ControlUI)
CORVANE_PANEL_CREATOR(CMagicControlUI)

namespace {

// Appends the number in decimal with no padding: (L"6533_eq_option_", 7) gives
// L"6533_eq_option_7", and 10 gives L"6533_eq_option_10".
std::wstring Numbered(const wchar_t* prefix, int n) { return prefix + std::to_wstring(n); }

// Returns null both when no child has the name and when the child found is not an option, because
// the pointer comes from GetInterface for the option type rather than from a direct cast.
COptionUI* Option(CContainerUI* panel, const std::wstring& name) {
    CControlUI* c = panel->FindSubControl(name.c_str());
    return c ? static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
}

// Same lookup for a progress control; the sliders are reached through their progress interface, so
// SetValue and GetValue below are the progress control's.
CProgressUI* Slider(CContainerUI* panel, const std::wstring& name) {
    CControlUI* c = panel->FindSubControl(name.c_str());
    return c ? static_cast<CProgressUI*>(c->GetInterface(DUI_CTR_PROGRESS)) : nullptr;
}

void SelectOption(CContainerUI* panel, const std::wstring& name, bool selected) {
    if (COptionUI* o = Option(panel, name)) o->Selected(selected, false);
}

}  // namespace

CVoice6533ControlUI::~CVoice6533ControlUI() = default;

CControlUI* CVoice6533ControlUI::CreateControl() { return new CVoice6533ControlUI(); }

CComboUI* CVoice6533ControlUI::NameCombo() {
    CControlUI* c = FindSubControl(L"custom_eq_name_combo");
    return c ? static_cast<CComboUI*>(c->GetInterface(DUI_CTR_COMBO)) : nullptr;
}

void CVoice6533ControlUI::EnableCustomEq(int flag) {
    if (CControlUI* c = FindSubControl(L"custom_eq_option_layout")) c->SetEnabled(flag != 0);
}

// All 13 options are cleared first, so at most one stays selected whatever the earlier state or
// grouping in the layout. SelectEqPreset(14) clears all 13, stores 0 and selects nothing;
// SelectEqPreset(5) clears them and then selects 6533_eq_option_5.
void CVoice6533ControlUI::SelectEqPreset(int choice) {
    for (int n = 1; n <= 13; ++n) SelectOption(this, Numbered(L"6533_eq_option_", n), false);
    m_eqChoice = choice >= 1 && choice <= 13 ? choice : 0;
    if (m_eqChoice) SelectOption(this, Numbered(L"6533_eq_option_", m_eqChoice), true);
}

// The band number is appended unchecked; a number with no matching slider finds nothing and the
// call does nothing.
void CVoice6533ControlUI::SetEqBand(int band, int value) {
    if (CProgressUI* s = Slider(this, Numbered(L"6533_eq_hz_slider_", band))) s->SetValue(value);
}

// -1 marks a band whose slider is missing, so callers can tell it from a real level.
int CVoice6533ControlUI::GetEqBand(int band) {
    CProgressUI* s = Slider(this, Numbered(L"6533_eq_hz_slider_", band));
    return s ? s->GetValue() : -1;
}

void CVoice6533ControlUI::SetMicIn(int flag) { SelectOption(this, L"6533_MicIn_option", flag != 0); }

void CVoice6533ControlUI::SetMicMonitor(int flag) { SelectOption(this, L"6533_MicMoniter_option", flag != 0); }

void CVoice6533ControlUI::SetMicInLevel(int value) {
    if (CProgressUI* s = Slider(this, L"6533_MicIn_slider")) s->SetValue(value);
}

int CVoice6533ControlUI::GetMicInLevel() {
    CProgressUI* s = Slider(this, L"6533_MicIn_slider");
    return s ? s->GetValue() : -1;
}

void CVoice6533ControlUI::SetMicMonitorLevel(int value) {
    if (CProgressUI* s = Slider(this, L"6533_MicMoniter_slider")) s->SetValue(value);
}

int CVoice6533ControlUI::GetMicMonitorLevel() {
    CProgressUI* s = Slider(this, L"6533_MicMoniter_slider");
    return s ? s->GetValue() : -1;
}

// A null pointer becomes an empty string before SetText.
void CVoice6533ControlUI::SetCustomEqNameText(LPCTSTR text) {
    if (CControlUI* c = FindSubControl(L"custom_eq_name_edit")) c->SetText(text ? text : L"");
}

CDuiString CVoice6533ControlUI::GetCustomEqNameText() {
    CControlUI* c = FindSubControl(L"custom_eq_name_edit");
    return c ? c->GetText() : CDuiString();
}

// Each call appends a new row of fixed height 30 at the end, with no check for a name already
// listed, so adding the same name twice gives two rows; the name is kept as both the row's text
// and its user data.
void CVoice6533ControlUI::AddCustomEqName(LPCTSTR name) {
    CComboUI* combo = NameCombo();
    if (!combo) return;
    auto* item = new CListLabelElementUI();
    item->SetFixedHeight(30);
    item->SetResourceText(false);  // the user's own name, never a text id
    item->SetText(name ? name : L"");
    item->SetUserData(name ? name : L"");
    combo->Add(item);
}

int CVoice6533ControlUI::GetCustomEqSel() {
    CComboUI* combo = NameCombo();
    return combo ? combo->GetCurSel() : -1;
}

int CVoice6533ControlUI::GetCustomEqCount() {
    CComboUI* combo = NameCombo();
    return combo ? combo->GetCount() : 0;
}

// After selecting, the combo's own visibility is set back to match its parent (visible when it has
// no parent), and then the name edit is emptied, so picking a stored equaliser clears any name
// being typed.
void CVoice6533ControlUI::SelectCustomEq(int index) {
    CComboUI* combo = NameCombo();
    if (!combo) return;
    if (combo->IsVisible()) {
        combo->SelectItem(index, false, false);
    } else {
        // The toolkit's combo takes no row while hidden; the page fills the panel before showing it.
        combo->SetInternVisible(true);
        combo->SelectItem(index, false, false);
        CControlUI* parent = combo->GetParent();
        combo->SetInternVisible(parent ? parent->IsVisible() : true);
    }
    SetCustomEqNameText(L"");
}

// An index outside 0 to count-1 is ignored rather than passed to RemoveAt.
void CVoice6533ControlUI::RemoveCustomEq(int index) {
    CComboUI* combo = NameCombo();
    if (combo && index >= 0 && index < combo->GetCount()) combo->RemoveAt(index);
}

void CVoice6533ControlUI::ClearCustomEq() {
    if (CComboUI* combo = NameCombo()) combo->RemoveAll();
}

// Returns an empty string for a missing combo or an out-of-range index; the range check runs
// first, so GetItemAt is only reached with an index below the count.
CDuiString CVoice6533ControlUI::GetCustomEqName(int index) {
    CComboUI* combo = NameCombo();
    if (!combo || index < 0 || index >= combo->GetCount()) return CDuiString();
    return combo->GetItemAt(index)->GetText();
}

CMagicControlUI::~CMagicControlUI() = default;

CControlUI* CMagicControlUI::CreateControl() { return new CMagicControlUI(); }

void CMagicControlUI::EnableOptions(int flag) {
    if (CControlUI* c = FindSubControl(L"magic_option_layout")) c->SetEnabled(flag != 0);
}

// Sets the switch and then enables or disables the voice options to match, so after this call the
// options' enabled state follows the switch.
void CMagicControlUI::SetMagicEnabled(int flag) {
    SelectOption(this, L"magic_enable_option", flag != 0);
    EnableOptions(flag);
}

// Reports 0 when the switch is missing as well as when it is not selected.
int CMagicControlUI::IsMagicEnabled() {
    COptionUI* o = Option(this, L"magic_enable_option");
    return o && o->IsSelected() ? 1 : 0;
}

// Works like SelectEqPreset over four options: SelectVoice(3) clears options 1-4, stores 3 and
// selects magic_option_3, while SelectVoice(0) or SelectVoice(7) stores 0 and leaves none
// selected.
void CMagicControlUI::SelectVoice(int voice) {
    for (int n = 1; n <= 4; ++n) SelectOption(this, Numbered(L"magic_option_", n), false);
    m_voice = voice >= 1 && voice <= 4 ? voice : 0;
    if (m_voice) SelectOption(this, Numbered(L"magic_option_", m_voice), true);
}
