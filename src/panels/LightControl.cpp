/*
 * Fills and reads back the lighting panel's child controls, finding each one by name on every
 * call. A device page first calls Init with the mode names and slider maxima. It then pushes a
 * packed setting through SetLightInfo, which sets the mode combo, sliders, RGB texts, palette,
 * colour button, seven-colour option, ZZCC combo and direction options, and finally lays the panel
 * out again. UpdateLayout picks a routine by m_deviceKind. That routine resets the shared controls
 * and then applies one row string that enables or disables up to seven column controls for the
 * mode. The audio-light setting is also kept in m_audio, so GetAudioLightInfo returns the stored
 * values overlaid with what the controls now show.
 */
#include "panels/LightControl.h"

#include "panels/KeyCodeTables.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIColorPalette.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIList.h"
#include "platform/dui/UIManager.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UIProgress.h"
#include "platform/win32/trace.h"

#include <cstdio>
#include <string>

CORVANE_PANEL_CREATOR(CLightControlUI)

namespace {

// Packs the channels as 0xAARRGGBB with alpha forced to FF, for example (255, 128, 0) gives
// 0xFFFF8000. GetAudioLightInfo takes the bytes back out with the same layout (>>16, >>8, low
// byte).
std::uint32_t Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | b;
}

// Text for the RGB edit boxes, for example 37 becomes L"37".
CDuiString Decimal(int v) { return CDuiString(std::to_wstring(v).c_str()); }

template <class T>
T* As(CControlUI* c, LPCTSTR iface) {
    return c ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
}

// Columns of a layout row, in order.
const LPCTSTR kColumns[] = {nullptr /* the seven-colour option */, L"deng_color_layout",
                            L"colorpallet_layout", L"deng_fx_layout", L"deng_light_layout",
                            L"deng_speed_layout", L"light_color_layout"};

// Linear membership test, used to group mode numbers that share one layout row.
bool In(int mode, std::initializer_list<int> modes) {
    for (int m : modes)
        if (m == mode) return true;
    return false;
}

}  // namespace

CLightControlUI::~CLightControlUI() = default;

CControlUI* CLightControlUI::CreateControl() { return new CLightControlUI(); }

// Finds a combo by name, or returns null when the control is missing or is not a combo.
CComboUI* CLightControlUI::Combo(LPCTSTR name) { return As<CComboUI>(FindSubControl(name), DUI_CTR_COMBO); }

void CLightControlUI::SelectComboItem(LPCTSTR name, int index) {
    CComboUI* combo = Combo(name);
    if (!combo) return;
    // A visible combo takes the selection directly. Only a hidden one needs the visibility toggle
    // below.
    if (combo->IsVisible()) {
        combo->SelectItem(index, false, false);
        return;
    }
    // The toolkit's combo takes no row while it is hidden; the panel fills hidden parts too.
    combo->SetInternVisible(true);
    combo->SelectItem(index, false, false);
    CControlUI* parent = combo->GetParent();
    // Puts the internal visibility back to match the parent, so a combo inside a hidden layout
    // stays hidden; with no parent it is left visible.
    combo->SetInternVisible(parent ? parent->IsVisible() : true);
}

// Rebuilds the mode combo from scratch, one item per name, so an item's index is the mode number
// that SetMode and GetMode use.
void CLightControlUI::Init(const LightModeList& modes) {
    CComboUI* combo = Combo(L"light_combo_modeSelect");
    if (!combo) return;
    combo->RemoveAll();
    for (std::size_t i = 0; i < modes.names.size(); ++i) {
        auto* item = new CListLabelElementUI();
        // Each item is 35 pixels high. Its text is a language text id, resolved because resource
        // text is on, and the same id is kept as user data.
        item->SetFixedHeight(35);
        item->SetResourceText(true);
        item->SetText(modes.names[i].GetData());
        item->SetUserData(modes.names[i].GetData());
        // A hidden mode keeps its place, so item index and mode number stay equal.
        item->SetVisible(i < modes.shown.size() && modes.shown[i] != 0);
        combo->Add(item);
    }
    // A missing brightness slider returns before the speed slider is touched, so the speed maximum
    // is then left as it was.
    auto* light = As<CProgressUI>(FindSubControl(L"deng_light_slider"), DUI_CTR_PROGRESS);
    if (!light) return;
    light->SetMaxValue(modes.maxBrightness);
    if (auto* speed = As<CProgressUI>(FindSubControl(L"deng_speed_slider"), DUI_CTR_PROGRESS))
        speed->SetMaxValue(modes.maxSpeed);
}

// Decodes the four raw words through PackedLightSetting::FromValues and hands the record to the
// overload below.
void CLightControlUI::SetLightInfo(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2, std::uint32_t v3) {
    SetLightInfo(PackedLightSetting::FromValues(v0, v1, v2, v3));
}

void CLightControlUI::SetLightInfo(const PackedLightSetting& s) {
    const LightInfoRecord& r = s.info;
    // SetMode already lays out for this mode. The layout is applied once more at the end, after
    // every value is in place.
    SetMode(r.SelectItem);
    SetBrightness(r.Light);
    SetSpeed(r.Speed);
    SetRedText(Decimal(r.Red));
    SetGreenText(Decimal(r.Green));
    SetBlueText(Decimal(r.Blue));
    const std::uint32_t color = Rgb(r.Red, r.Green, r.Blue);
    // SetPaletteColor colours the button too, but it returns early without a palette, so the
    // button is set again here on its own.
    SetPaletteColor(color);
    SetColorButton(color);
    SetSevenColor(r.MultiColor);
    SetZZCCMode(r.ZZCCLedMode);
    SetDirection(r.Fx);
    UpdateLayout(m_deviceKind, r.SelectItem);
}

// Without the mode combo nothing is selected and the layout is not touched.
void CLightControlUI::SetMode(int mode) {
    if (!Combo(L"light_combo_modeSelect")) return;
    SelectComboItem(L"light_combo_modeSelect", mode);
    UpdateLayout(m_deviceKind, mode);
}

// -1 when the combo is missing; otherwise the combo's current row, which equals the mode number
// because of how Init fills it.
int CLightControlUI::GetMode() {
    CComboUI* combo = Combo(L"light_combo_modeSelect");
    return combo ? combo->GetCurSel() : -1;
}

// Custom and ZZCC selections go through SelectComboItem, so they stick even while their layouts
// are hidden.
void CLightControlUI::SetCustomMode(int item) { SelectComboItem(L"light_combo_custommodeSelect", item); }

int CLightControlUI::GetCustomMode() {
    CComboUI* combo = Combo(L"light_combo_custommodeSelect");
    return combo ? combo->GetCurSel() : -1;
}

void CLightControlUI::SetZZCCMode(int item) { SelectComboItem(L"light_combo_ZZCCmodeSelect", item); }

int CLightControlUI::GetZZCCMode() {
    CComboUI* combo = Combo(L"light_combo_ZZCCmodeSelect");
    return combo ? combo->GetCurSel() : -1;
}

// Slider setters do nothing when the slider is missing; the getters then return 0.
void CLightControlUI::SetBrightness(int value) {
    if (auto* s = As<CProgressUI>(FindSubControl(L"deng_light_slider"), DUI_CTR_PROGRESS)) s->SetValue(value);
}

int CLightControlUI::GetBrightness() {
    auto* s = As<CProgressUI>(FindSubControl(L"deng_light_slider"), DUI_CTR_PROGRESS);
    return s ? s->GetValue() : 0;
}

void CLightControlUI::SetSpeed(int value) {
    if (auto* s = As<CProgressUI>(FindSubControl(L"deng_speed_slider"), DUI_CTR_PROGRESS)) s->SetValue(value);
}

int CLightControlUI::GetSpeed() {
    auto* s = As<CProgressUI>(FindSubControl(L"deng_speed_slider"), DUI_CTR_PROGRESS);
    return s ? s->GetValue() : 0;
}

// Generates a Set/Get pair for each RGB edit box. A missing control makes the setter do nothing
// and the getter return an empty string.
#define CORVANE_LIGHT_TEXT(Name, control)                                  \
    void CLightControlUI::Set##Name##Text(const CDuiString& text) {        \
        if (CControlUI* c = FindSubControl(control)) c->SetText(text);     \
    }                                                                      \
    CDuiString CLightControlUI::Get##Name##Text() {                        \
        CControlUI* c = FindSubControl(control);                           \
        return c ? c->GetText() : CDuiString();                            \
    }
CORVANE_LIGHT_TEXT(Red, L"deng_edit_R")
CORVANE_LIGHT_TEXT(Green, L"deng_edit_G")
CORVANE_LIGHT_TEXT(Blue, L"deng_edit_B")
#undef CORVANE_LIGHT_TEXT

void CLightControlUI::SetPaletteColor(std::uint32_t color) {
    // The palette's selected colour and the colour button are kept equal; without a palette
    // neither is changed here.
    auto* palette = As<CColorPaletteUI>(FindSubControl(L"deng_Color_Pallet"), DUI_CTR_COLORPALETTE);
    if (!palette) return;
    palette->SetSelectColor(color);
    SetColorButton(color);
}

std::uint32_t CLightControlUI::GetPaletteColor() {
    auto* palette = As<CColorPaletteUI>(FindSubControl(L"deng_Color_Pallet"), DUI_CTR_COLORPALETTE);
    // Opaque black, the same value Rgb(0, 0, 0) gives.
    return palette ? palette->GetSelectColor() : 0xFF000000u;
}

void CLightControlUI::SetColorButton(std::uint32_t color) {
    if (CControlUI* c = FindSubControl(L"deng_colordp_btn")) c->SetBkColor(color);
}

// Reads the background of a preset swatch named by number, for example n = 3 looks up
// "color_option_3". It returns 0, not opaque black, when that swatch is missing.
std::uint32_t CLightControlUI::GetColorOptionColor(int n) {
    CControlUI* c = FindSubControl((L"color_option_" + std::to_wstring(n)).c_str());
    return c ? c->GetBkColor() : 0;
}

void CLightControlUI::SetSevenColor(int flag) {
    // Any non-zero flag selects the option; the getter below turns the state back into 1 or 0.
    if (auto* o = As<COptionUI>(FindSubControl(L"deng_7color_check"), DUI_CTR_OPTION)) o->Selected(flag != 0, false);
}

int CLightControlUI::GetSevenColor() {
    auto* o = As<COptionUI>(FindSubControl(L"deng_7color_check"), DUI_CTR_OPTION);
    return o && o->IsSelected() ? 1 : 0;
}

// A non-zero flag selects the FXL option and zero selects FXR; both must exist or neither changes.
// What each side means depends on the labels the layout gave them, for example clockwise for
// keyboard modes 3 and 24.
void CLightControlUI::SetDirection(int flag) {
    auto* left = As<COptionUI>(FindSubControl(L"deng_FXL_check"), DUI_CTR_OPTION);
    auto* right = As<COptionUI>(FindSubControl(L"deng_FXR_check"), DUI_CTR_OPTION);
    if (!left || !right) return;
    left->Selected(flag != 0, false);
    right->Selected(flag == 0, false);
}

void CLightControlUI::SetSameModeFlag(int flag) {
    // Stored as a byte. The panel is laid out again with the combo's current mode so that
    // ShowSameMode sees the new flag at once.
    m_sameMode = static_cast<std::uint8_t>(flag);
    UpdateLayout(m_deviceKind, GetMode());
}

// The same-mode control shows only when the stored flag and the caller's request are both
// non-zero.
void CLightControlUI::ShowSameMode(int want) { Show(L"deng_same_mode", m_sameMode != 0 && want != 0); }

void CLightControlUI::Enable(LPCTSTR name, bool enable) {
    if (CControlUI* c = FindSubControl(name)) c->SetEnabled(enable);
}

void CLightControlUI::Show(LPCTSTR name, bool show) {
    if (CControlUI* c = FindSubControl(name)) c->SetVisible(show);
}

void CLightControlUI::Label(LPCTSTR name, LPCTSTR textId) {
    if (CControlUI* c = FindSubControl(name)) c->SetText(textId);
}

void CLightControlUI::SelectTab(LPCTSTR name, int page) {
    if (auto* tab = As<CTabLayoutUI>(FindSubControl(name), DUI_CTR_TABLAYOUT)) tab->SelectItem(page);
}

void CLightControlUI::ApplyRow(const char* row) {
    // Reads at most seven characters and stops early at the terminator, so six-character rows
    // never touch the colour-box layout. 'E' enables, '-' skips, and any other character disables.
    // For example, "EEEDEE-" enables the seven-colour option, colour, palette, brightness and
    // speed, disables direction, and leaves the colour box as it is.
    for (int i = 0; row[i] && i < 7; ++i) {
        if (row[i] == '-') continue;
        const bool enable = row[i] == 'E';
        if (i == 0) {
            Enable(L"deng_7color_check", enable);
        } else {
            Enable(kColumns[i], enable);
        }
    }
}

// Kinds 4 and 7 share one routine, and the header routes that one to the pad routine. Any other
// kind, including the initial 0, changes nothing.
void CLightControlUI::UpdateLayout(int kind, int mode) {
    switch (kind) {
    case 1: UpdateKeyboardLayout(mode); break;
    case 2: UpdateMouseLayout(mode); break;
    case 3: UpdatePadLayout(mode); break;
    case 4:
    case 7: UpdateHeadsetLayout(mode); break;
    case 5: UpdateHubLayout(mode); break;
    default: break;
    }
}

// Starts by resetting every control that some mode branch changes: speed shown, optional combos
// hidden, default direction labels, colour tab page 0. Each branch then states only how it
// differs, and leaving out a reset would carry the last mode's state over.
void CLightControlUI::UpdateKeyboardLayout(int m) {
    Show(L"lightcustom_layout", false);
    Show(L"deng_same_mode", false);
    Enable(L"deng_fx_layout", true);
    Show(L"deng_speed_layout", true);
    Show(L"light_combo_ZZCCmodeSelectLayout", false);
    Enable(L"light_color_layout", true);
    Label(L"deng_FXL_check", L"light_set_right_to_left_text");
    Label(L"deng_FXR_check", L"light_set_left_to_right_text");
    Show(L"light_combo_AudiomodeSelectLayout", false);
    SelectTab(L"light_color_tablayout", 0);
    Enable(L"lighteffect_layout", true);
    // The else-if chain is tried in order. Modes that are not listed, such as 0 or 19, fall to the
    // final branch, which disables six columns.
    if (In(m, {1, 2})) {
        ApplyRow("EEE-EE-");
    } else if (In(m, {3, 24})) {
        ApplyRow("EEE-EE-");
        Label(L"deng_FXL_check", L"light_set_clockwise_text");
        Label(L"deng_FXR_check", L"light_set_anticlockwise_text");
    } else if (m == 4) {
        ApplyRow("DDDDEED");
        // ShowSameMode(1) shows the same-mode control only when SetSameModeFlag stored a non-zero
        // flag.
        ShowSameMode(1);
    } else if (In(m, {5, 23})) {
        ApplyRow("EEEDEE-");
        ShowSameMode(1);
    } else if (m == 6) {
        ApplyRow("EEEDED-");
        ShowSameMode(1);
    } else if (In(m, {7, 8, 9, 10, 13, 14, 15, 22, 25})) {
        ApplyRow("EEEDEE-");
    } else if (In(m, {11, 26})) {
        ApplyRow("DDDDEED");
    } else if (m == 12) {
        ApplyRow("DDD-EE-");
        Label(L"deng_FXL_check", L"light_set_down_to_up_text");
        Label(L"deng_FXR_check", L"light_set_up_to_down_text");
    } else if (m == 16) {
        ApplyRow("EEEDED-");
    } else if (m == 17) {
        // Mode 17 trades the speed slider for the ZZCC combo; the reset above undoes this for
        // every other mode.
        ApplyRow("DDDDEED");
        Show(L"deng_speed_layout", false);
        Show(L"light_combo_ZZCCmodeSelectLayout", true);
    } else if (m == 18) {
        ApplyRow("DDDEEDD");
        Label(L"deng_FXL_check", L"light_set_outside_to_inside_text");
        Label(L"deng_FXR_check", L"light_set_inside_to_outside_text");
    } else if (m == 20) {
        ApplyRow("DEEDED-");
        Show(L"deng_speed_layout", false);
        Show(L"lightcustom_layout", true);
    } else if (m == 21) {
        ApplyRow("EEE-EE-");
        Label(L"deng_FXL_check", L"light_set_up_to_down_text");
        Label(L"deng_FXR_check", L"light_set_down_to_up_text");
    } else if (m == 27) {
        ApplyRow("DDDDEE-");
    } else if (m == 28) {
        ApplyRow("DDDDDD-");
        ShowSameMode(1);
    } else if (m == 29) {
        // Mode 29 hides speed, shows the audio combo and switches the colour tab to page 1, which
        // the reset sets back to page 0.
        ApplyRow("EEE-ED-");
        Show(L"deng_speed_layout", false);
        Show(L"light_combo_AudiomodeSelectLayout", true);
        SelectTab(L"light_color_tablayout", 1);
    } else if (m == 30) {
        ApplyRow("DDDDEDD");
    } else {
        ApplyRow("DDDDDD-");
    }
}

// The direction layout is enabled and then hidden for every mouse mode, so the labels set here
// only matter if it is shown elsewhere. Rows are six characters long, so the colour-box layout
// keeps its earlier state.
void CLightControlUI::UpdateMouseLayout(int m) {
    Show(L"light_combo_AudiomodeSelectLayout", false);
    SelectTab(L"light_color_tablayout", 0);
    Show(L"deng_speed_layout", true);
    Show(L"deng_same_mode", false);
    Enable(L"deng_fx_layout", true);
    Show(L"deng_fx_layout", false);
    Label(L"deng_FXL_check", L"light_set_down_to_up_text");
    Label(L"deng_FXR_check", L"light_set_up_to_down_text");
    Enable(L"lighteffect_layout", true);
    if (In(m, {0, 1, 2, 7, 8})) {
        ApplyRow("DDDDEE");
    } else if (m == 3) {
        ApplyRow("DEEDED");
    } else if (In(m, {4, 6})) {
        ApplyRow("DEEDEE");
    } else if (m == 5) {
        ApplyRow("DEE-EE");
    } else if (m == 11) {
        // Mode 11 is the audio mode for this kind: the same hide, show and tab swap as keyboard
        // mode 29.
        ApplyRow("EEE-ED");
        Show(L"deng_speed_layout", false);
        Show(L"light_combo_AudiomodeSelectLayout", true);
        SelectTab(L"light_color_tablayout", 1);
    } else {
        ApplyRow("DDDDDD");
    }
}

// Resets only the same-mode control, the direction layout and the effect layout. Speed, the audio
// combo and the tab page keep whatever an earlier layout left.
void CLightControlUI::UpdatePadLayout(int m) {
    Show(L"deng_same_mode", false);
    Enable(L"deng_fx_layout", true);
    Enable(L"lighteffect_layout", true);
    if (m == 0) {
        ApplyRow("EEE-EE");
    } else if (m == 1) {
        ApplyRow("DDDDEE");
        ShowSameMode(1);
    } else if (In(m, {2, 4})) {
        ApplyRow("EEEDEE");
        ShowSameMode(1);
    } else if (m == 3) {
        ApplyRow("DEEDED");
        ShowSameMode(1);
    } else if (m == 8) {
        // Mode 8 gets the same row as the fallback; it differs only in offering the same-mode
        // control.
        ApplyRow("DDDDDD");
        ShowSameMode(1);
    } else {
        ApplyRow("DDDDDD");
    }
}

// Resets nothing but the effect layout. The same-mode control and other visibility keep their
// earlier state.
void CLightControlUI::UpdateHubLayout(int m) {
    Enable(L"lighteffect_layout", true);
    // The direction layout is not part of this kind's rules.
    if (In(m, {0, 2, 3})) {
        ApplyRow("EEE-EE");
    } else if (m == 1) {
        ApplyRow("DEE-ED");
    } else if (m == 4) {
        ApplyRow("DDD-EE");
    } else {
        ApplyRow("DDD-DD");
    }
}

// Decodes the three raw words through UnpackAudioLightSetting and applies the result.
void CLightControlUI::SetAudioLightInfo(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2) {
    SetAudioLightInfo(UnpackAudioLightSetting(v0, v1, v2));
}

void CLightControlUI::SetAudioLightInfo(const AudioLightSetting& s) {
    // Stored before the controls are checked, so GetAudioLightInfo can still return this setting
    // when controls are missing.
    m_audio = s;
    CComboUI* mode = Combo(L"light_combo_audiomodeSelect");
    CControlUI* button = FindSubControl(L"deng_audiocolordp_btn");
    if (!mode || !button) {
        OutputDebugStringW(L" SetAudioLightInfo control is NULL\n");
        return;
    }
    SelectComboItem(L"light_combo_audiomodeSelect", s.AudioMode);
    auto* bk = As<COptionUI>(FindSubControl(L"audio_BkColor_check"), DUI_CTR_OPTION);
    auto* fg = As<COptionUI>(FindSubControl(L"audio_FgColor_check"), DUI_CTR_OPTION);
    auto* seven = As<COptionUI>(FindSubControl(L"deng_7audiocolor_check"), DUI_CTR_OPTION);
    std::uint8_t r, g, b;
    // A non-zero type shows the foreground colour, selects the foreground option and lets the
    // seven-colour option follow its flag. Zero shows the background colour and disables the
    // seven-colour option, leaving its checked state alone.
    if (s.ColorTypeFlags) {
        r = s.FgColorR, g = s.FgColorG, b = s.FgColorB;
        if (bk) bk->Selected(false, false);
        if (fg) fg->Selected(true, false);
        if (seven) {
            seven->SetEnabled(true);
            seven->Selected(s.SevenColorFlags != 0, false);
        }
    } else {
        r = s.BkColorR, g = s.BkColorG, b = s.BkColorB;
        if (bk) bk->Selected(true, false);
        if (fg) fg->Selected(false, false);
        if (seven) seven->SetEnabled(false);
    }
    if (CControlUI* c = FindSubControl(L"deng_audioedit_R")) c->SetText(Decimal(r));
    if (CControlUI* c = FindSubControl(L"deng_audioedit_G")) c->SetText(Decimal(g));
    if (CControlUI* c = FindSubControl(L"deng_audioedit_B")) c->SetText(Decimal(b));
    const std::uint32_t color = Rgb(r, g, b);
    if (auto* palette = As<CColorPaletteUI>(FindSubControl(L"deng_audioColor_Pallet"), DUI_CTR_COLORPALETTE))
        palette->SetSelectColor(color);
    button->SetBkColor(color);
    // Audio mode 3 disables both colour layouts; every other mode enables them.
    const bool colours = s.AudioMode != 3;
    Enable(L"light_audiocolor_layout", colours);
    Enable(L"audiocolorpallet_layout", colours);
}

AudioLightSetting CLightControlUI::GetAudioLightInfo(int readColour) {
    CComboUI* mode = Combo(L"light_combo_audiomodeSelect");
    CControlUI* button = FindSubControl(L"deng_audiocolordp_btn");
    auto* seven = As<COptionUI>(FindSubControl(L"deng_7audiocolor_check"), DUI_CTR_OPTION);
    auto* bk = As<COptionUI>(FindSubControl(L"audio_BkColor_check"), DUI_CTR_OPTION);
    auto* fg = As<COptionUI>(FindSubControl(L"audio_FgColor_check"), DUI_CTR_OPTION);
    // If any of the five controls is missing, the stored setting is returned unchanged.
    if (!mode || !button || !seven || !bk || !fg) {
        OutputDebugStringW(L"GetAudioLightInfo control is NULL\n");
        return m_audio;
    }
    // No selection keeps the stored mode.
    if (mode->GetCurSel() >= 0) m_audio.AudioMode = static_cast<std::uint8_t>(mode->GetCurSel());
    m_audio.SevenColorFlags = seven->IsSelected() ? 1 : 0;
    // 0 means background and 1 means foreground. For example, background checked and foreground
    // unchecked gives 0, and background unchecked gives 1. If both are checked, the stored type is
    // flipped: 1 becomes 0 and 0 becomes 1.
    m_audio.ColorTypeFlags = bk->IsSelected() && (m_audio.ColorTypeFlags != 0 || !fg->IsSelected()) ? 0 : 1;
    // The colour comes from the button's background, split by the Rgb layout: 0xFF3366CC gives r
    // 0x33, g 0x66, b 0xCC. It lands in the foreground or background triple according to the type
    // just worked out.
    if (readColour) {
        const std::uint32_t c = button->GetBkColor();
        const std::uint8_t r = static_cast<std::uint8_t>(c >> 16), g = static_cast<std::uint8_t>(c >> 8),
                           b = static_cast<std::uint8_t>(c);
        if (m_audio.ColorTypeFlags == 1) {
            m_audio.FgColorR = r, m_audio.FgColorG = g, m_audio.FgColorB = b;
        } else {
            m_audio.BkColorR = r, m_audio.BkColorG = g, m_audio.BkColorB = b;
        }
    }
    return m_audio;
}

// Traces the swatch name looked up and returns 0 when no swatch has it.
std::uint32_t CLightControlUI::GetAudioColorOptionColor(int n) {
    const std::wstring name = L"audiocolor_option_" + std::to_wstring(n);
    CControlUI* c = FindSubControl(name.c_str());
    OutputDebugStringW((name + L"\n").c_str());
    OutputDebugStringW(L"GetLightAudioColor\n");
    return c ? c->GetBkColor() : 0;
}

std::uint32_t CLightControlUI::GetAudioPaletteColor() {
    auto* palette = As<CColorPaletteUI>(FindSubControl(L"deng_audioColor_Pallet"), DUI_CTR_COLORPALETTE);
    // Opaque black when the audio palette is missing, matching GetPaletteColor.
    return palette ? palette->GetSelectColor() : 0xFF000000u;
}

// Component 0, 1 or 2 returns the R, G or B edit text. Any other value, or any missing edit, gives
// an empty string.
CDuiString CLightControlUI::GetLightAudioColor(int component) {
    CControlUI* r = FindSubControl(L"deng_audioedit_R");
    CControlUI* g = FindSubControl(L"deng_audioedit_G");
    CControlUI* b = FindSubControl(L"deng_audioedit_B");
    if (!r || !g || !b) {
        OutputDebugStringW(L"GetLightAudioColor control is NULL\n");
        return CDuiString();
    }
    switch (component) {
    case 0: return r->GetText();
    case 1: return g->GetText();
    case 2: return b->GetText();
    default: return CDuiString();
    }
}
