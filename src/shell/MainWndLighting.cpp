// Lighting handlers of the main window: a change on the current page's lighting panel goes into
// the page's light setting, its profile and its device; "deng_same_mode" gives every open
// device the current page's effect.
#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>

#include "device_io/JsonFileHelper.h"
#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "panels/DeviceKeyButton.h"
#include "panels/LightControl.h"
#include "shell/LightSync.h"
#include "shell/MainWnd.h"
#include "shell/MainWndHandlers.h"

namespace shell {

namespace handlers {

// Skips leading spaces and tabs, reads one optional sign, then digits up to the first non-digit.
// Null or digitless text gives 0. "  -12ab" gives -12, and "99999999999" gives INT_MAX; a negative
// result is never below -INT_MAX.
long long LeadingNumber(const wchar_t* text)
{
    if (!text) return 0;
    while (*text == L' ' || *text == L'\t') ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-') negative = *text++ == L'-';
    long long value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        // The cap is applied at every step, so value*10 never exceeds about ten times INT_MAX and
        // cannot overflow long long.
        value = std::min<long long>(value * 10 + (*text - L'0'), INT_MAX);
    }
    return negative ? -value : value;
}

}  // namespace handlers

using namespace handlers;

namespace {

// The panel the page reports comes first; otherwise the first lighting panel in its tree. Null
// page gives null.
CLightControlUI* LightPanel(CJunovaUSBDevice* page)
{
    if (!page) return nullptr;
    if (CLightControlUI* panel = page->GetLightPanel()) return panel;
    return FindPanel<CLightControlUI>(page);
}

CDuiString Decimal(int value)
{
    CDuiString text;
    text.Format(L"%d", value);
    return text;
}

void ShowColourNumbers(CLightControlUI* panel, const LightInfoRecord& r)
{
    panel->SetRedText(Decimal(r.Red));
    panel->SetGreenText(Decimal(r.Green));
    panel->SetBlueText(Decimal(r.Blue));
}

std::uint32_t OpaqueColour(const LightInfoRecord& r)
{
    // Alpha is always 0xFF; red 255, green 128 and blue 0 give 0xFFFF8000.
    return 0xFF000000u | (std::uint32_t{r.Red} << 16) | (std::uint32_t{r.Green} << 8) | r.Blue;
}

// Keeps only the low three bytes, dropping alpha. It clears MultiColor, so an explicit colour
// replaces the seven-colour choice.
void TakeColour(LightInfoRecord& r, std::uint32_t colour)
{
    r.Red = static_cast<BYTE>(colour >> 16);
    r.Green = static_cast<BYTE>(colour >> 8);
    r.Blue = static_cast<BYTE>(colour);
    r.MultiColor = 0;
}

// Sync type of a page's mode, by kind column (keyboard, mouse, pad, headset); -1 when none.
constexpr int kSyncModes[5][4] = {{5, 2, 2, 2}, {6, 3, 3, 3}, {23, 4, 4, 4}, {4, 1, 1, 1}, {28, 10, 8, 8}};

// Columns follow the table's order; any other kind gives -1, which both lookups turn into -1.
int KindColumn(int kind)
{
    switch (kind) {
    case kKeyboard: return 0;
    case kMouse: return 1;
    case kMousePad: return 2;
    case kHeadset: return 3;
    default: return -1;
    }
}

}  // namespace

// Searches the kind's column for the mode. A keyboard in mode 23 gives type 2; a mouse in mode 7
// finds nothing and gives -1.
int SyncTypeOf(int kind, int mode)
{
    const int column = KindColumn(kind);
    if (column < 0) return -1;
    for (int type = 0; type < 5; ++type) {
        if (kSyncModes[type][column] == mode) return type;
    }
    return -1;
}

// The reverse lookup: type 2 gives 23 on a keyboard and 4 on a headset. A type outside 0 to 4 or
// an unknown kind gives -1.
int SyncModeFor(int kind, int type)
{
    const int column = KindColumn(kind);
    return column < 0 || type < 0 || type > 4 ? -1 : kSyncModes[type][column];
}

// The light update every lighting handler ends with; `afterApply` runs between apply and write.
template <class AfterApply>
void CMainWnd::UpdateLight(CJunovaUSBDevice* page, const PackedLightSetting& setting, bool endsSync,
                           AfterApply afterApply)
{
    // Clearing the hold is how a manual change takes the page out of the shared effect set by
    // ApplySameLightMode.
    if (endsSync) page->GetCommandTransport().m_bLightHold = 0;
    page->SetLightInfo(setting);
    page->SaveProfile();
    page->ApplyLightSettings();
    // Runs after the device has the new light, so the panel's colour display follows what was
    // applied, before the write.
    afterApply();
    WriteSettingsOf(page);
}

// Reads the page's whole setting, changes one field from the panel, and passes it on through
// UpdateLight. No lighting panel means no change, which also covers a null page.
void CMainWnd::OnLightPanelChange(LightChange change, int value)
{
    CJunovaUSBDevice* page = CurrentPage();
    CLightControlUI* panel = LightPanel(page);
    if (!panel) return;
    PackedLightSetting setting = page->GetLightInfo();
    LightInfoRecord& r = setting.info;
    bool endsSync = true;
    auto nothing = [] {};
    switch (change) {
    case LightChange::Mode: {
        const int m = panel->GetMode();
        // A negative mode means nothing is selected; the setting stays as it was.
        if (m < 0) return;
        panel->SetMode(m);
        r.SelectItem = static_cast<BYTE>(m);
        return UpdateLight(page, setting, endsSync, nothing);
    }
    case LightChange::Brightness: {
        const int b = panel->GetBrightness();
        panel->SetBrightness(b);
        r.Light = static_cast<BYTE>(b);
        return UpdateLight(page, setting, endsSync, nothing);
    }
    case LightChange::Speed: {
        const int s = panel->GetSpeed();
        panel->SetSpeed(s);
        r.Speed = static_cast<BYTE>(s);
        return UpdateLight(page, setting, endsSync, nothing);
    }
    // Unlike the other cases, the direction comes from the caller's value, not from the panel.
    case LightChange::Direction:
        panel->SetDirection(value);
        r.Fx = static_cast<BYTE>(value);
        return UpdateLight(page, setting, endsSync, nothing);
    case LightChange::SevenColour: {
        const int c = panel->GetSevenColor();
        panel->SetSevenColor(c);
        r.MultiColor = static_cast<BYTE>(c);
        return UpdateLight(page, setting, endsSync, nothing);
    }
    case LightChange::Palette: {
        const std::uint32_t colour = panel->GetPaletteColor();
        TakeColour(r, colour);
        return UpdateLight(page, setting, endsSync, [&] {
            ShowColourNumbers(panel, r);
            panel->SetSevenColor(0);
            panel->SetColorButton(colour);
        });
    }
    case LightChange::Swatch: {
        const std::uint32_t colour = panel->GetColorOptionColor(value);
        TakeColour(r, colour);
        // A preset keeps a page in the synchronised lighting.
        return UpdateLight(page, setting, false, [&] {
            ShowColourNumbers(panel, r);
            panel->SetSevenColor(0);
            panel->SetPaletteColor(colour);
        });
    }
    case LightChange::Red:
    case LightChange::Green:
    case LightChange::Blue: {
        const CDuiString text = change == LightChange::Red     ? panel->GetRedText()
                                : change == LightChange::Green ? panel->GetGreenText()
                                                               : panel->GetBlueText();
        // Clamped at both ends; the edit shows the value used when it differs from the text.
        const int v = static_cast<int>(std::clamp<long long>(LeadingNumber(text.GetData()), 0, 255));
        if (text.Compare(Decimal(v).GetData()) != 0) {
            if (change == LightChange::Red) panel->SetRedText(Decimal(v));
            if (change == LightChange::Green) panel->SetGreenText(Decimal(v));
            if (change == LightChange::Blue) panel->SetBlueText(Decimal(v));
        }
        // A reference into the copied setting, so the write below lands in what UpdateLight
        // stores.
        BYTE& channel = change == LightChange::Red ? r.Red : change == LightChange::Green ? r.Green : r.Blue;
        channel = static_cast<BYTE>(v);
        // As with TakeColour, a typed channel ends the seven-colour choice.
        r.MultiColor = 0;
        return UpdateLight(page, setting, endsSync, [&] {
            panel->SetSevenColor(0);
            panel->SetPaletteColor(OpaqueColour(r));
        });
    }
    case LightChange::ZZCC: {
        // Only keyboards take this mode, and it leaves the light hold as it is.
        if (!IsKind(page, kKeyboard)) return;
        const int z = panel->GetZZCCMode();
        if (z < 0) return;
        panel->SetZZCCMode(z);
        r.ZZCCLedMode = static_cast<BYTE>(z);
        return UpdateLight(page, setting, false, nothing);
    }
    }
}

void CMainWnd::OnCustomLightModeSelect()
{
    CJunovaUSBDevice* page = CurrentPage();
    auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(page);
    CLightControlUI* panel = LightPanel(page);
    if (!keyboard || !IsKind(page, kKeyboard) || !panel) return;
    // A negative group means nothing is selected.
    const int g = panel->GetCustomMode();
    if (g < 0) return;
    // The page takes the group first (panel, profile, its light state); no apply step follows.
    keyboard->SetCustomLightGroup(g);
    PackedLightSetting setting = keyboard->GetLightInfo();
    setting.info.CustomGroup = static_cast<BYTE>(g);
    keyboard->SetLightInfo(setting);
    keyboard->SaveProfile();
    WriteSettingsOf(keyboard);
    // Custom colours are loaded only after the new group has been saved and written.
    keyboard->LoadCustomLightColors();
}

void CMainWnd::OnCustomColorFill(int fill)
{
    if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(CurrentPage())) {
        keyboard->FillCustomLightColors(static_cast<std::uint8_t>(fill));
    }
}

// Gives every open keyboard, mouse, pad and headset page the current page's effect, the current
// page included. All fields but the mode are copied from the current page. A mode with no sync
// type does nothing.
void CMainWnd::ApplySameLightMode()
{
    CJunovaUSBDevice* page = CurrentPage();
    if (!page) return;
    PackedLightSetting setting = page->GetLightInfo();
    const int type = SyncTypeOf(page->GetDeviceKind(), setting.info.SelectItem);
    if (type < 0) return;
    PublishSyncLight(type, setting.info);
    for (int kind : {kKeyboard, kMouse, kMousePad, kHeadset}) {
        for (CJunovaUSBDevice* target : PagesOfKind(kind)) {
            CHidTransport& transport = target->GetCommandTransport();
            // Pages whose transport is closed are skipped and keep their own lighting.
            if (!transport.IsOpen()) continue;
            // Each kind gets its own mode number for the same type: a keyboard in mode 6 is type
            // 1, so mice get mode 3.
            setting.info.SelectItem = static_cast<BYTE>(SyncModeFor(kind, type));
            // The hold marks the page as following the shared effect until a panel change clears
            // it.
            transport.m_bLightHold = 1;
            if (CLightControlUI* panel = LightPanel(target)) panel->SetLightInfo(setting);
            target->SetLightInfo(setting);
            target->SaveProfile();
            target->ApplyLightSettings();
            WriteSettingsOf(target);
        }
    }
}

namespace {

// The LED number of a light button: its name or user data is "light_" and a number; -1 else.
int LightButtonNumber(const CDuiString& text)
{
    static constexpr wchar_t kPrefix[] = L"light_";
    const wchar_t* p = text.GetData();
    if (!p || std::wcsncmp(p, kPrefix, 6) != 0 || !p[6]) return -1;
    long long number = 0;
    for (p += 6; *p; ++p) {
        if (*p < L'0' || *p > L'9') return -1;
        number = std::min<long long>(number * 10 + (*p - L'0'), INT_MAX);
    }
    return static_cast<int>(number);
}

// Every light button under the panel: hidden ones flagged by LED, and whether any is selected.
void WalkLightButtons(CControlUI* control, std::vector<int>& hidden, bool& anySelected)
{
    if (!control) return;
    if (auto* button = dynamic_cast<CDeviceKeyButtonUI*>(control)) {
        int led = LightButtonNumber(button->GetName());
        if (led < 0) led = LightButtonNumber(button->GetUserData());
        if (led >= 0 && led < static_cast<int>(hidden.size())) {
            if (!button->IsVisible()) hidden[static_cast<std::size_t>(led)] = 1;
            anySelected = anySelected || button->GetSelected() != 0;
        }
        return;
    }
    auto* container = static_cast<IContainerUI*>(control->GetInterface(L"IContainer"));
    for (int i = 0; container && i < container->GetCount(); ++i) WalkLightButtons(container->GetItemAt(i), hidden, anySelected);
}

}  // namespace

void CMainWnd::OnKeyLightSelection(CControlUI*)
{
    // A selection over the keyboard's light buttons changes nothing by itself.
}

void CMainWnd::OnMouseKeyLightSelection(CControlUI* panel)
{
    CJunovaUSBDevice* page = CurrentPage();
    if (!page || !panel) return;
    // A LED count of zero or less leaves the list empty; then no button is in range, nothing
    // counts as selected, and the method returns below.
    std::vector<int> hidden(static_cast<std::size_t>(std::max(page->GetLedCount(), 0)), 0);
    bool anySelected = false;
    auto* container = static_cast<IContainerUI*>(panel->GetInterface(L"IContainer"));
    for (int i = 0; container && i < container->GetCount(); ++i) WalkLightButtons(container->GetItemAt(i), hidden, anySelected);
    const bool allHidden = std::all_of(hidden.begin(), hidden.end(), [](int flag) { return flag == 1; });
    // Goes on only when some button is selected and every LED has a hidden button.
    if (!anySelected || !allHidden) return;
    // The page reloads only while the selection file is there; the window names no such file of
    // its own, so by default this is "<user data>.json".
    const std::wstring path = UserDataFile(m_keyLightFileName + L".json");
    if (JsonFileHelper().LoadJsonFile(path.c_str()).isNull()) return;
    // The profile is read back before controls refresh, then written to the device and applied.
    page->LoadProfile();
    page->RefreshControls();
    WriteSettingsOf(page);
    page->ApplyLightSettings();
}

void CMainWnd::PublishSyncLight(int type, const LightInfoRecord& r)
{
    // Byte order is type, brightness, speed, direction, seven-colour choice, red, green, blue.
    m_syncLight = {static_cast<std::uint8_t>(type), r.Light, r.Speed, r.Fx, r.MultiColor, r.Red, r.Green, r.Blue};
    // The light-sync thread takes the effect from here, whole.
    SetSyncLightSettings({m_syncLight[0], m_syncLight[1], m_syncLight[2], m_syncLight[3], m_syncLight[4],
                          m_syncLight[5], m_syncLight[6], m_syncLight[7]});
}

}  // namespace shell
