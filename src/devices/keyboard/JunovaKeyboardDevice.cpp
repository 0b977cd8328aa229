/*
 * Drives a keyboard page. On opening it syncs effect codes, reads device info and loads the
 * profile. It then either writes the settings still owed or reads the keyboard's, refreshes the
 * controls and starts the light thread. Key buttons are bound by the index suffix of their names
 * and marked from the profile's key assignments. Light state flows from the profile into m_light
 * and m_effects. SendLedFrame paints the buttons and, for audio and external effects, hands a
 * frame to FrameThread through m_frameLock and the m_hFrameReady event. Decoded profile switches
 * are queued under m_syncLock and applied on the UI thread by a 1 ms timer.
 */
#include "devices/keyboard/JunovaKeyboardDevice.h"

#include <algorithm>

#include "device_io/UserNotices.h"
#include "devices/KeyTexts.h"
#include "devices/keyboard/KeyboardMacroData.h"
#include "panels/KeyCodeTables.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UIProgress.h"
#include "platform/dui/UIResourceManager.h"
#include "panels/DeviceKeyButton.h"
#include "panels/DeviceOption.h"
#include "panels/DeviceProfile.h"
#include "panels/KeySetControl.h"
#include "panels/LightControl.h"
#include "panels/MacroControl.h"
#include "panels/MpDevicePower.h"

// The effects engine draws on m_light and maps an LED index to a key position through the command
// layer.
CJunovaKeyboardDevice::CJunovaKeyboardDevice()
    : m_effects(m_light, [this](int led) { return m_commands.LedKeyPosition(led); })
{
    SetDeviceKind(1, 0);
    // Seeding from the tick count makes random effects differ from one run to the next.
    m_effects.SeedRandom(static_cast<std::uint32_t>(GetTickCount()));
    // Auto-reset and initially unset, so each SetEvent releases exactly one wait in FrameThread.
    m_hFrameReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

CJunovaKeyboardDevice::~CJunovaKeyboardDevice()
{
    // Every thread is stopped before the frame event is closed, because FrameThread waits on
    // m_hFrameReady.
    m_sync.StopAll();
    m_lightThread.Stop();
    m_frameThread.Stop();
    if (m_hFrameReady)
        CloseHandle(m_hFrameReady);
    // The notifier is removed only if InitPage managed to add it.
    if (m_pManager) {
        m_pManager->KillTimer(this);
        if (m_notifierAdded)
            m_pManager->RemoveNotifier(this);
    }
}

LPCTSTR CJunovaKeyboardDevice::GetClass() const { return L"JunovaKeyboardDevice"; }

LPVOID CJunovaKeyboardDevice::GetInterface(LPCTSTR pstrName)
{
    if (pstrName && std::wcscmp(pstrName, L"JunovaKeyboardDevice") == 0)
        return this;
    return CJunovaUSBDevice::GetInterface(pstrName);
}

void CJunovaKeyboardDevice::DoEvent(TEventUI& event)
{
    if (event.Type == UIEVENT_TIMER && event.wParam == kTimerSyncActions) {
        // What the keyboard reported is applied as the program's own work, whatever box is open.
        user_notices::ProgramWork own;
        // The timer is killed first so it fires once for each batch. QueueSyncAction arms it again
        // when more actions arrive.
        if (m_pManager)
            m_pManager->KillTimer(this, kTimerSyncActions);
        ApplySyncActions();
        return;
    }
    CJunovaUSBDevice::DoEvent(event);
}

// ---------------------------------------------------------------- device commands

void CJunovaKeyboardDevice::OnDeviceOpened()
{
    // This runs first, so the command layer holds the current effect codes before any settings
    // exchange.
    SyncEffectCodes();
    m_commands.ReadDeviceInfo();
    LoadProfile();
    // A settings write the keyboard did not take is still owed: the profile's values go to the
    // keyboard over its own bytes, and the keyboard's do not come over the profile.
    if (SettingsWriteOwedAtOpening()) {
        WriteOwedSettings();
        TellOwedWriteRefused();
    } else
        ReadSettingsFromDevice(nullptr);
    RefreshControls();
    StartLightThread();
}

int CJunovaKeyboardDevice::WriteOwedSettings()
{
    // The settings image is read only to learn the keyboard's current profile. A failed read
    // returns its code and writes nothing.
    const keyboard::SettingsReadResult read = m_commands.ReadSettingsImage();
    if (read.result != kCmdSuccess)
        return read.result;
    m_nCurrentProfile = read.profile;
    // As the main window writes them.
    return WriteSettings(0, 0, 1, 0, 0);
}

void CJunovaKeyboardDevice::SyncEffectCodes()
{
    // Each code is narrowed to its low byte, so 0x105 is sent as 0x05.
    std::vector<std::uint8_t> codes;
    for (std::uint32_t code : GetEffectCodes())
        codes.push_back(static_cast<std::uint8_t>(code));
    m_commands.SetEffectCodes(std::move(codes));
}

// ---------------------------------------------------------------- binding

void CJunovaKeyboardDevice::InitPage()
{
    // m_notifierAdded records success, so the notifier is added once and the destructor removes it
    // only when it was added.
    if (m_pManager && !m_notifierAdded)
        m_notifierAdded = m_pManager->AddNotifier(this);
    InitDeviceUI();
}

void CJunovaKeyboardDevice::InitDeviceUI()
{
    // Nothing is bound when ForgetBindingWithoutLayout reports true.
    if (ForgetBindingWithoutLayout())
        return;
    auto* keys = dynamic_cast<CContainerUI*>(FindPageControl(L"keyboard_device_key_light"));
    if (!keys)
        return;
    auto bindLight = [this](CDeviceKeyButtonUI* button, int n) {
        // Out-of-range indices are ignored. A newly bound light button starts white at level 255.
        if (n < 0 || n >= static_cast<int>(m_lightButtons.size()))
            return;
        m_lightButtons[static_cast<std::size_t>(n)] = button;
        button->SetLightState(0xFFFFFF, 255, 1);
    };
    for (int i = 0; i < keys->GetCount(); ++i) {
        CControlUI* child = keys->GetItemAt(i);
        // Only children of class DeviceKeyButton are bound.
        if (!child || std::wcscmp(child->GetClass(), L"DeviceKeyButton") != 0)
            continue;
        auto* button = static_cast<CDeviceKeyButtonUI*>(child);
        CDuiString prefix;
        int n = 0;
        // Name "key_7" binds m_keyButtons[7] and "light_7" binds light 7. User data "light_N" also
        // binds a light, so one button can be both a key and a light.
        if (ParseIndexSuffix(child->GetName().GetData(), prefix, n)) {
            if (prefix == L"key_" && n >= 0 && n < static_cast<int>(m_keyButtons.size()))
                m_keyButtons[static_cast<std::size_t>(n)] = button;
            else if (prefix == L"light_")
                bindLight(button, n);
        }
        if (ParseIndexSuffix(child->GetUserData().GetData(), prefix, n) && prefix == L"light_")
            bindLight(button, n);
    }
    // The key container becomes the select panel only when none is set yet.
    if (!m_pSelectPanel)
        m_pSelectPanel = keys;

    const CDuiString folder = GetUserFolder();
    BindProfilePanel(1);
    BindLightPanel();
    // The macro control is loaded before the key set control, so the key set control can receive
    // its macro names.
    if ((m_pMacroControl = dynamic_cast<CMacroControlUI*>(FindPageControl(L"MacroControlItem")))) {
        m_pMacroControl->SetMacroFolder(folder);
        m_pMacroControl->LoadMacroList();
    }
    if ((m_pKeySetControl = dynamic_cast<CKeySetControlUI*>(FindPageControl(L"KeySetControlItem")))) {
        m_pKeySetControl->Init();
        m_pKeySetControl->SetDeviceMode(m_nDeviceKind);
        m_pKeySetControl->SetPanelVisible(false);
        if (m_pMacroControl)
            m_pKeySetControl->SetMacroList(m_pMacroControl->GetMacroNames());
    }
}

void CJunovaKeyboardDevice::SetFunctionPage(int state)
{
    CJunovaUSBDevice::SetFunctionPage(state);
    // Only states 1 and 2 touch the light switch key: state 1 enables it and state 2 disables it.
    if (state != 1 && state != 2)
        return;
    if (kLightSwitchKey < static_cast<int>(m_keyButtons.size()))
        if (CDeviceKeyButtonUI* button = m_keyButtons[kLightSwitchKey])
            button->SetEnabled(state == 1);
}

// ---------------------------------------------------------------- profile

void CJunovaKeyboardDevice::SetProfilePaths()
{
    ApplyProfilePaths(m_profile);
}

int CJunovaKeyboardDevice::LoadProfile()
{
    SetProfilePaths();
    LoadUserProfile(m_profile);
    ApplyLightSettings();
    return 1;
}

void CJunovaKeyboardDevice::RestoreDefaultProfile()
{
    // The template replaces the profile, which is then applied, saved and shown again.
    m_profile.LoadProfile(GetTemplatePath());
    CollectSetAsideDocuments(m_profile);
    ApplyLightSettings();
    SaveProfile();
    RefreshControls();
}

void CJunovaKeyboardDevice::SetDefaultLightIndex(int index)
{
    CJunovaUSBDevice::SetDefaultLightIndex(index);
    // The base class sets the light index first; the profile index then goes back to 0.
    m_profile.SetProfileIndex(0);
}

int CJunovaKeyboardDevice::ApplyLightSettings()
{
    // Only the info part comes from the profile; the rest of the packed setting in m_light is
    // kept.
    PackedLightSetting setting = m_light.GetLightSetting();
    setting.info = m_profile.GetLightInfo();
    m_light.SetLightSetting(setting);
    m_audioLight = m_profile.GetAudioLightInfo();
    m_effects.SetAudioSetting(m_audioLight);
    const int effect = setting.info.SelectItem;
    // The effect restarts only when it changes, or always when it is custom, so custom colours are
    // reloaded. For example, running 3 with profile 3 does nothing, while profile 5 restarts.
    if (effect != m_runningEffect || effect == keyboard::kEffectCustom) {
        m_runningEffect = effect;
        m_effects.ResetEffectState();
        m_effects.StartEffect(effect);
        if (effect == keyboard::kEffectCustom)
            ReloadCustomLightColors();
    }
    m_light.SetLayers(m_profile.GetLightList());
    if (effect == 24)
        m_effects.ClearHues();
    // The phase goes back to 0 on every call, even when the effect keeps running.
    m_effects.SetPhase(0);
    m_profile.LoadConfigDocument(m_profile.GetConfigPath());
    m_light.SetLightSteps(m_profile.LoadLightFile());
    return 1;
}

void CJunovaKeyboardDevice::SetLightInfo(PackedLightSetting setting)
{
    CJunovaUSBDevice::SetLightInfo(setting);
    // The profile keeps the info, so the next ApplyLightSettings finds it there.
    m_profile.SetLightInfo(setting.info);
}

void CJunovaKeyboardDevice::SetAudioLightSetting(AudioLightSetting setting)
{
    CJunovaUSBDevice::SetAudioLightSetting(setting);
    m_effects.SetAudioSetting(setting);
    m_profile.SetAudioLightInfo(setting);
}

AudioLightSetting CJunovaKeyboardDevice::GetAudioLightSetting(int flag)
{
    const AudioLightSetting setting = CJunovaUSBDevice::GetAudioLightSetting(flag);
    // Reading the setting also pushes it into the effects engine.
    m_effects.SetAudioSetting(setting);
    return setting;
}

void CJunovaKeyboardDevice::SetKeyAssignments(std::vector<KeyInfo> keys)
{
    m_profile.SetKeyAssignment(std::move(keys));
}

void CJunovaKeyboardDevice::SetProfileKeyList(std::vector<KeyInfo> keys)
{
    m_profile.SetOtherKeyAssignment(std::move(keys));
}

void CJunovaKeyboardDevice::SetSelectedKeyAssignment(const KeyInfo& info)
{
    // The whole list is copied, one entry replaced and written back. A selected key outside the
    // list leaves the profile untouched.
    std::vector<KeyInfo> keys = m_profile.GetKeyAssignments();
    const int n = GetSelectedKey();
    if (n < 0 || n >= static_cast<int>(keys.size()))
        return;
    keys[static_cast<std::size_t>(n)] = info;
    m_profile.SetKeyAssignment(std::move(keys));
}

void CJunovaKeyboardDevice::SetKeyboardOptions(const KeyboardSystemStages& stages)
{
    m_profile.SetSystemStages(stages);
}

int CJunovaKeyboardDevice::ReadSettingsFromDevice(int* profile)
{
    PackedLightSetting setting = m_light.GetLightSetting();
    LightInfoRecord light = setting.info;
    // The command layer fills a local copy of the light info together with the profile. On failure
    // m_light and m_nCurrentProfile keep their values.
    const keyboard::SettingsReadResult read = m_commands.ReadSettingsFromDevice(light, m_profile);
    if (read.result != kCmdSuccess)
        return read.result;
    m_nCurrentProfile = read.profile;
    if (profile)
        *profile = read.profile;
    setting.info = light;
    m_light.SetLightSetting(setting);
    // This uses the same restart rule as ApplyLightSettings, but a custom effect takes its colours
    // from the keyboard instead of the profile.
    if (light.SelectItem != m_runningEffect || light.SelectItem == keyboard::kEffectCustom) {
        m_runningEffect = light.SelectItem;
        m_effects.ResetEffectState();
        m_effects.StartEffect(light.SelectItem);
        if (light.SelectItem == keyboard::kEffectCustom)
            ReadCustomKeyColors();
    }
    return kCmdSuccess;
}

// ---------------------------------------------------------------- key buttons

namespace {

std::wstring ResolveText(const std::wstring& id)
{
    LPCTSTR text = CResourceManager::GetInstance()->GetText(id.c_str());
    // A missing or empty resource text falls back to the id itself.
    return text && *text ? std::wstring(text) : id;
}

}  // namespace

void CJunovaKeyboardDevice::UpdateKeyTexts()
{
    const std::vector<KeyInfo> keys = m_profile.GetKeyAssignments();
    for (int n = 0; n < static_cast<int>(keys.size()); ++n) {
        const keytext::KeyText text = keytext::Describe(keys[static_cast<std::size_t>(n)].current,
                                                        GetMacroNames(), keytext::Table::Keyboard);
        // A key described as Keep keeps its current tooltip.
        if (text.kind == keytext::KeyText::Kind::Keep)
            continue;
        SetKeyToolTip(n, keytext::Compose(text, ResolveText).c_str());
    }
    // These texts follow the language too.
    UpdateRepeatDelayLabel(m_profile.GetSystemStages().RepeatDelay);
    SetRepeatInputTip();
}

void CJunovaKeyboardDevice::SetKeyToolTip(int key, const CDuiString& text)
{
    const auto& buttons = GetKeyButtons();
    // Out-of-range indices and unbound buttons are ignored.
    if (key < 0 || key >= static_cast<int>(buttons.size()) || !buttons[static_cast<std::size_t>(key)])
        return;
    CDeviceKeyButtonUI* button = buttons[static_cast<std::size_t>(key)];
    // The title names the key's built-in function; a key doing just that shows no set image.
    std::wstring title;
    // Only the first kLedCount keys have a built-in function to name; the others get an empty
    // title.
    if (key < keyboard::kLedCount) {
        const keyboard::KeyFunction& f = keyboard::kLedDefaultKeys[static_cast<std::size_t>(key)];
        for (const KeyTableRow& row : KeyCodeTables::KeyboardKeys)
            if (row.key.kind == f.kind && row.key.p1 == f.p1 && row.key.p2 == f.p2) {
                title = ResolveText(row.name);
                break;
            }
    }
    // The comparison ignores case: title "A" with text "a" hides the set image.
    button->SetSetImageHidden(lstrcmpiW(title.c_str(), text.GetData()) == 0 ? 1 : 0);
    // The tooltip is the title, then the Key_Set text, then the assignment text.
    button->SetToolTip((title + ResolveText(L"Key_Set") + text.GetData()).c_str());
}

namespace {

// The walk both selections share: a marked button whose key is back on its default loses its
// mark; the selected button gets the mark unless it is on its default.
template <typename SetHidden>
void MarkSelection(const std::vector<CDeviceKeyButtonUI*>& buttons, const std::vector<KeyInfo>& keys, int selected,
                   bool compareP3, SetHidden setHidden)
{
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        CDeviceKeyButtonUI* button = buttons[i];
        if (!button)
            continue;
        const bool isSelected = static_cast<int>(i) == selected;
        // A button without the third mark can only gain the mark when it is selected; it is never
        // unmarked here.
        if (!button->GetThirdMark()) {
            if (isSelected) {
                setHidden(button, 0);
                button->SetEditMark(1);
            }
            continue;
        }
        // A button past the end of the key list never counts as being on its default.
        const bool onDefault = i < keys.size() && keys[i].current == keys[i].defaults;
        if (onDefault) {
            setHidden(button, 1);
            button->SetEditMark(0);
        }
        if (isSelected) {
            // With compareP3, the p3 fields must also match before the selection counts as being
            // on its default.
            const bool same = onDefault && (!compareP3 || keys[i].current.p3 == keys[i].defaults.p3);
            setHidden(button, same ? 1 : 0);
            button->SetEditMark(same ? 0 : 1);
        }
    }
}

}  // namespace

void CJunovaKeyboardDevice::SelectKey(int key)
{
    // Negative keys stop here. Keys past the list still reach the base class and show the panel,
    // but mark nothing.
    if (key < 0)
        return;
    CJunovaUSBDevice::SelectKey(key);
    if (m_pKeySetControl)
        m_pKeySetControl->SetPanelVisible(true);
    const std::vector<KeyInfo> keys = m_profile.GetKeyAssignments();
    if (key >= static_cast<int>(keys.size()))
        return;
    // The main assignments drive the unset image and compare p3. SelectKey2 uses the other
    // assignments and the set image, ignores p3 and leaves the key set control alone.
    MarkSelection(GetKeyButtons(), keys, key, true,
                  [](CDeviceKeyButtonUI* b, int hidden) { b->SetUnsetImageHidden(hidden); });
    if (m_pKeySetControl)
        m_pKeySetControl->SetKeyInfo(keys[static_cast<std::size_t>(key)]);
}

void CJunovaKeyboardDevice::SelectKey2(int key)
{
    if (key < 0)
        return;
    CJunovaUSBDevice::SelectKey2(key);
    if (m_pKeySetControl)
        m_pKeySetControl->SetPanelVisible(true);
    const std::vector<KeyInfo> keys = m_profile.GetOtherKeyAssignments();
    if (key >= static_cast<int>(keys.size()))
        return;
    MarkSelection(GetKeyButtons(), keys, key, false,
                  [](CDeviceKeyButtonUI* b, int hidden) { b->SetSetImageHidden(hidden); });
}

void CJunovaKeyboardDevice::ResetKeyButtons()
{
    for (CDeviceKeyButtonUI* button : GetKeyButtons())
        if (button) {
            button->SetSetImageHidden(1);
            button->SetUnsetImageHidden(1);
            button->SetEditMark(0);
        }
}

void CJunovaKeyboardDevice::MarkChangedKeys()
{
    const std::vector<KeyInfo> keys = m_profile.GetKeyAssignments();
    const auto& buttons = GetKeyButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (!buttons[i])
            continue;
        // Buttons past the end of the key list count as unchanged.
        const bool unchanged = i >= keys.size() || keys[i].current == keys[i].defaults;
        buttons[i]->SetSetImageHidden(unchanged ? 1 : 0);
        buttons[i]->SetUnsetImageHidden(1);
        buttons[i]->SetEditMark(0);
    }
}

// ---------------------------------------------------------------- macro list

void CJunovaKeyboardDevice::LoadMacroAndLightLists()
{
    LoadMacroAndLightListsFrom(L"macro.config", &m_profile);
    // The codes are pushed again so the command layer gets those from the reloaded lists.
    SyncEffectCodes();
}

void CJunovaKeyboardDevice::OnMacroListChanged()
{
    LoadMacroAndLightLists();
    const std::size_t macros = GetMacroNames().size();
    std::vector<KeyInfo> keys = m_profile.GetKeyAssignments();
    bool changed = false;
    for (KeyInfo& key : keys)
        if ((key.current.kind == 0x70 || key.current.kind == 0x71) && key.current.p1 >= macros) {
            key.current = key.defaults;
            changed = true;
        }
    // The profile is saved only when something reverted; the texts are updated every time.
    if (changed) {
        m_profile.SetKeyAssignment(keys);
        m_profile.Save();
    }
    UpdateKeyTexts();
}

// ---------------------------------------------------------------- system settings controls

CControlUI* CJunovaKeyboardDevice::Control(const wchar_t* name)
{
    // Lookups are cached by name. A null entry is searched for again on the next call.
    CControlUI*& control = m_controls[name];
    if (!control)
        control = FindPageControl(name);
    return control;
}

void CJunovaKeyboardDevice::SelectOption(const wchar_t* name, bool selected)
{
    if (auto* option = dynamic_cast<COptionUI*>(Control(name)))
        option->Selected(selected, false);
}

bool CJunovaKeyboardDevice::OptionSelected(const wchar_t* name)
{
    auto* option = dynamic_cast<COptionUI*>(Control(name));
    return option && option->IsSelected();
}

void CJunovaKeyboardDevice::RefreshControls()
{
    LoadMacroAndLightLists();
    UpdateKeyTexts();
    const PackedLightSetting setting = m_light.GetLightSetting();
    if (m_pLightControl) {
        m_pLightControl->SetLightInfo(setting);
        m_pLightControl->SetAudioLightInfo(m_audioLight);
    }
    // This also saves the profile, so every refresh writes it.
    SetCustomLightGroup(setting.info.CustomGroup);
    const KeyboardSystemStages stages = m_profile.GetSystemStages();
    SetWinLock(stages.WinFlag);
    SetWFlag(stages.WFlag);
    SetSixKeyFlag(stages.Key6Flag);
    SetRepeatRate(stages.Repeat);
    SetRepeatDelayOption(stages.RepeatDelay);
    ClearRepeatInput();
    SetRepeatInputTip();
    SetPollingRateOption(stages.PollingRate);
}

void CJunovaKeyboardDevice::SetPollingRateOption(int index)
{
    // An index outside 0 to 4 selects option 0.
    if (index < 0 || index > 4)
        index = 0;
    for (int i = 0; i <= 4; ++i)
        SelectOption((L"polling_rate_option_" + std::to_wstring(i)).c_str(), i == index);
}

void CJunovaKeyboardDevice::SetRepeatDelayOption(int index)
{
    // An index outside 0 to 3 selects option 0.
    if (index < 0 || index > 3)
        index = 0;
    for (int i = 0; i <= 3; ++i)
        SelectOption((L"repeat_delay_check_" + std::to_wstring(i)).c_str(), i == index);
    UpdateRepeatDelayLabel(index);
}

void CJunovaKeyboardDevice::UpdateRepeatDelayLabel(int index)
{
    if (index < 0 || index > 3)
        index = 0;
    if (CControlUI* label = Control(L"repeat_delay_time_label1"))
        label->SetText((ResolveText(L"Repeat_Delay_Time") + std::to_wstring((index + 1) * 250) + L"ms").c_str());
}

void CJunovaKeyboardDevice::SetRepeatInputTip()
{
    if (auto* edit = dynamic_cast<CEditUI*>(Control(L"repeat_input_richedit")))
        edit->SetTipValue(ResolveText(L"Repeat_input_text").c_str());
}

void CJunovaKeyboardDevice::ClearRepeatInput()
{
    if (CControlUI* edit = Control(L"repeat_input_richedit"))
        edit->SetText(L"");
}

// Only the low byte of the flag counts, so 0x100 leaves the option unselected. The getters return
// 0 or 1.
void CJunovaKeyboardDevice::SetWinLock(int flag) { SelectOption(L"winlockflag_option", (flag & 0xFF) != 0); }
int CJunovaKeyboardDevice::GetWinLock() { return OptionSelected(L"winlockflag_option"); }
void CJunovaKeyboardDevice::SetWFlag(int flag) { SelectOption(L"wflag_option", (flag & 0xFF) != 0); }
int CJunovaKeyboardDevice::GetWFlag() { return OptionSelected(L"wflag_option"); }
void CJunovaKeyboardDevice::SetSixKeyFlag(int flag) { SelectOption(L"6flag_option", (flag & 0xFF) != 0); }
int CJunovaKeyboardDevice::GetSixKeyFlag() { return OptionSelected(L"6flag_option"); }

void CJunovaKeyboardDevice::SetRepeatRate(int value)
{
    if (auto* slider = dynamic_cast<CProgressUI*>(Control(L"repeat_rate_slider")))
        slider->SetValue(value);
}

int CJunovaKeyboardDevice::GetRepeatRate()
{
    auto* slider = dynamic_cast<CProgressUI*>(Control(L"repeat_rate_slider"));
    // A missing slider reads as 0.
    return slider ? slider->GetValue() : 0;
}

// ---------------------------------------------------------------- custom colours

namespace {

std::vector<LedColor> LedList(light::CLightEngine& engine)
{
    std::vector<LedColor> leds(static_cast<std::size_t>(engine.LedCount()));
    for (int i = 0; i < engine.LedCount(); ++i)
        leds[static_cast<std::size_t>(i)] = engine.GetLed(i);
    return leds;
}

void SetLedList(light::CLightEngine& engine, const std::vector<LedColor>& leds)
{
    // Copying stops at the shorter of the engine and the list.
    for (int i = 0; i < engine.LedCount() && i < static_cast<int>(leds.size()); ++i) {
        const LedColor& c = leds[static_cast<std::size_t>(i)];
        engine.SetLed(i, {c.red, c.green, c.blue}, c.level);
    }
}

}  // namespace

bool CJunovaKeyboardDevice::IsCustomGroup(int group)
{
    return group >= 0 && group < keyboard::kCustomGroupCount;
}

void CJunovaKeyboardDevice::ReadCustomKeyColors()
{
    const int group = m_light.GetLightSetting().info.CustomGroup;
    if (!IsCustomGroup(group))
        return;
    std::vector<LedColor> leds = LedList(m_light);
    // A failed read takes nothing: the profile keeps the group as it was.
    if (m_commands.ReadCustomColors(group, leds) != kCmdSuccess)
        return;
    // The list is padded or cut to kLedCount before the profile stores it.
    leds.resize(keyboard::kLedCount);
    m_profile.SetCustomLightColor(leds, group);
    // m_light is then reloaded from the profile and the colours are sent back to the keyboard.
    SetLedList(m_light, m_profile.GetCustomLightMode(group, GetLedCount()));
    SendCustomKeyColors();
}

int CJunovaKeyboardDevice::SendCustomKeyColors()
{
    const LightInfoRecord info = m_light.GetLightSetting().info;
    // Colours are sent only when the effect is custom and the group is valid. The result is 0 in
    // every case.
    if (info.SelectItem != keyboard::kEffectCustom || !IsCustomGroup(info.CustomGroup))
        return 0;
    // A failure holds the light frames back for a while; nobody sleeps here.
    m_commands.SendCustomColors(info.CustomGroup, LedList(m_light));
    return 0;
}

void CJunovaKeyboardDevice::SetCustomKeyColor(int led)
{
    const LightInfoRecord info = m_light.GetLightSetting().info;
    if (info.SelectItem != keyboard::kEffectCustom || led < 0 || led >= m_light.LedCount())
        return;
    // The LED takes the info's colour but keeps its level.
    m_light.SetLed(led, {info.Red, info.Green, info.Blue}, m_light.GetLed(led).level);
    // With an invalid group only m_light changes; nothing is saved or sent.
    if (!IsCustomGroup(info.CustomGroup))
        return;
    m_profile.SetCustomLightColor(LedList(m_light), info.CustomGroup);
    m_profile.Save();
    SendCustomKeyColors();
}

void CJunovaKeyboardDevice::FillCustomLightColors(std::uint8_t flag)
{
    const LightInfoRecord info = m_light.GetLightSetting().info;
    for (int i = 0; i < m_light.LedCount(); ++i) {
        const LedColor c = m_light.GetLed(i);
        // A nonzero flag fills every LED with the info's colour, while zero blacks them all out.
        // Levels are kept.
        const light::Rgb colour = flag ? light::Rgb{info.Red, info.Green, info.Blue} : light::Rgb{};
        m_light.SetLed(i, colour, c.level);
    }
    SendCustomKeyColors();
    if (IsCustomGroup(info.CustomGroup)) {
        m_profile.SetCustomLightColor(LedList(m_light), info.CustomGroup);
        m_profile.Save();
    }
}

void CJunovaKeyboardDevice::SetCustomLightGroup(int group)
{
    if (m_pLightControl)
        m_pLightControl->SetCustomMode(group);
    m_profile.SetCustomLightModeGroupIndex(group);
    PackedLightSetting setting = m_light.GetLightSetting();
    // The group is stored as a BYTE, so 300 becomes 44.
    setting.info.CustomGroup = static_cast<BYTE>(group);
    m_light.SetLightSetting(setting);
    m_profile.Save();
}

void CJunovaKeyboardDevice::ReloadCustomLightColors()
{
    if (m_pLightControl)
        m_pLightControl->SetCustomMode(m_profile.GetCustomLightModeGroupIndex());
    LoadCustomLightColors();
}

void CJunovaKeyboardDevice::LoadCustomLightColors()
{
    const int group = m_profile.GetCustomLightModeGroupIndex();
    // SendCustomKeyColors is called even for an invalid group; it sends only when its own checks
    // pass.
    if (IsCustomGroup(group))
        SetLedList(m_light, m_profile.GetCustomLightMode(group, GetLedCount()));
    SendCustomKeyColors();
}

int CJunovaKeyboardDevice::WriteKeyLights()
{
    const int group = m_light.GetLightSetting().info.CustomGroup;
    if (!IsCustomGroup(group))
        return 0;
    const std::vector<LedColor> colours = m_profile.GetCustomLightMode(group, GetLedCount());
    SetLedList(m_light, colours);
    std::vector<LedColor> scaled = colours;
    for (LedColor& c : scaled) {
        // Only the sent copy is scaled by level; m_light keeps the full colours. Red 200 at level
        // 128 sends 200×128/256 = 100, and 255 at level 255 sends 254.
        c.red = static_cast<std::uint8_t>(c.red * c.level / 256);
        c.green = static_cast<std::uint8_t>(c.green * c.level / 256);
        c.blue = static_cast<std::uint8_t>(c.blue * c.level / 256);
    }
    // A failure holds the light frames back for a while; nobody sleeps here.
    m_commands.SendCustomColors(group, scaled);
    return 0;
}

void CJunovaKeyboardDevice::OnSyncRequest()
{
    // Taken here, so the template reload runs once per 0x402 and never on later resyncs.
    if (TakeTemplateReset()) {
        if (m_pProfileControl)
            m_pProfileControl->ResetProfile();
        LoadProfile();
        ResetKeyButtons();
    }
    // The keyboard's settings are read and the controls refreshed on every sync request.
    ReadSettingsFromDevice(nullptr);
    RefreshControls();
}

void CJunovaKeyboardDevice::QueryPowerStatus()
{
    // Nothing is queried while the transport is closed or while the power state is nonzero.
    if (!m_transport.IsOpen() || GetPowerState() != 0)
        return;
    std::uint8_t status[6];
    if (m_commands.QueryPowerStatus(status) != kCmdSuccess)
        return;
    ShowPowerStatus(status);
}

int CJunovaKeyboardDevice::IsWirelessLinkUp()
{
    return m_commands.IsWirelessLinkUp();
}

void CJunovaKeyboardDevice::SendLedFrame()
{
    if (!IsLightsEnabled()) {
        // With lights disabled, host frames stop and the buttons are not repainted.
        m_hostFrames = false;
        return;
    }
    // Read before the LEDs: a change while they are read makes the frame look older, never newer.
    const std::uint64_t version = m_light.Version();
    const int count = std::min(m_light.LedCount(), keyboard::kLedCount);
    std::vector<LedColor> leds(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        leds[static_cast<std::size_t>(i)] = m_light.GetLed(i);
    // Buttons show colour only on function page 1 while visible; otherwise they are set dark.
    const bool shown = GetFunctionPage() == 1;
    const auto& buttons = GetLightButtons();
    for (int i = 0; i < count && i < static_cast<int>(buttons.size()); ++i) {
        CDeviceKeyButtonUI* button = buttons[static_cast<std::size_t>(i)];
        if (!button)
            continue;
        const LedColor& c = leds[static_cast<std::size_t>(i)];
        if (shown && button->IsVisible())
            button->SetLightState(DWORD{c.red} | DWORD{c.blue} << 8 | DWORD{c.green} << 16, c.level, 1);
        else
            button->SetLightState(0, 0, 1);
    }
    const int effect = m_light.GetLightSetting().info.SelectItem;
    // Only the audio and external effects stream frames from the host.
    if (effect != keyboard::kEffectAudio && effect != keyboard::kEffectExternal) {
        m_hostFrames = false;
        return;
    }
    m_hostFrames = true;
    {
        // A pending frame that was not yet taken is replaced, so only the latest one is streamed.
        std::lock_guard lock(m_frameLock);
        m_pendingFrame = m_commands.BuildLedFrame(leds);
        m_pendingFrameVersion = version;
        m_framePending = true;
    }
    // The frame thread starts with the first frame that needs it.
    if (!m_frameThread.IsRunning())
        m_frameThread.Start(this, &CJunovaKeyboardDevice::FrameThread);
    // The event is set after the lock is released, so the woken thread can take the frame at once.
    SetEvent(m_hFrameReady);
}

unsigned __stdcall CJunovaKeyboardDevice::FrameThread(void* param)
{
    auto* p = static_cast<DeviceThreadParam*>(param);
    auto* page = static_cast<CJunovaKeyboardDevice*>(p->pDevice);
    const HANDLE events[2] = {p->hStopEvent, page->m_hFrameReady};
    // The loop ends on the stop event or on any wait result other than the frame event.
    while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        keyboard::DeviceBuffer frame;
        std::uint64_t version = 0;
        {
            std::lock_guard lock(page->m_frameLock);
            // A wake with no pending frame, because an earlier pass already took it, just waits
            // again.
            if (!page->m_framePending)
                continue;
            frame = page->m_pendingFrame;
            version = page->m_pendingFrameVersion;
            page->m_framePending = false;
            // Streaming is set under the same lock that clears pending, so IsLedFrameStreaming
            // never sees a gap between them.
            page->m_frameStreaming = true;
        }
        bool whole = false;
        page->m_commands.StreamLedFrame(frame, &whole);
        // Only a frame that went out whole records its version; any other outcome stores
        // kNoWholeFrame.
        page->m_wholeFrameVersion = whole ? version : kNoWholeFrame;
        {
            std::lock_guard lock(page->m_frameLock);
            page->m_frameStreaming = false;
        }
        ++page->m_framesTried;
    }
    return 0;
}

bool CJunovaKeyboardDevice::IsLedFrameStreaming()
{
    std::lock_guard lock(m_frameLock);
    // This is true while a frame waits to be taken or is being sent.
    return m_framePending || m_frameStreaming;
}

bool CJunovaKeyboardDevice::ArmLedFrameWake(std::uint64_t seen, std::function<void()> wake)
{
    // Not resting keeps the pump ticking, and each tick hands the frame over again.
    if (m_hostFrames && m_wholeFrameVersion != seen)
        return false;
    return CJunovaUSBDevice::ArmLedFrameWake(seen, std::move(wake));
}

int CJunovaKeyboardDevice::WriteSettings(int blockIndex, int byte0, int, int, int)
{
    // Only blockIndex and byte0 are used. The light info and stages come from the profile, not
    // from m_light.
    const int result = m_commands.WriteSettings(blockIndex, static_cast<std::uint8_t>(byte0),
                                                m_profile.GetLightInfo(), m_profile.GetSystemStages());
    NoteSettingsWrite(result == kCmdSuccess);
    return result;
}

int CJunovaKeyboardDevice::WriteKeyTable(int blockIndex, std::vector<KeyInfo> keys)
{
    const auto guids = keyboard::ReadMacroGuids(GetUserFolder());
    // The macro count comes from the list file, or 0 when it cannot be read.
    return m_commands.WriteKeyTable(blockIndex, keys, guids ? static_cast<int>(guids->size()) : 0);
}

int CJunovaKeyboardDevice::WriteCurrentKeyTable(int blockIndex)
{
    return WriteKeyTable(blockIndex, m_profile.GetKeyAssignments());
}

std::vector<MacroListEntry> CJunovaKeyboardDevice::GetMacroList()
{
    std::vector<MacroListEntry> list;
    const auto guids = keyboard::ReadMacroGuids(GetUserFolder());
    if (!guids)
        return list;
    const auto names = GetMacroNames();
    // Each returned number picks a Guid from the list file and, where it is in range, a name.
    for (int m : m_commands.GetMacroList(m_profile.GetKeyAssignments(), static_cast<int>(guids->size()))) {
        MacroListEntry entry;
        entry.guid = Utf8ToDuiString((*guids)[static_cast<std::size_t>(m)]);
        if (static_cast<std::size_t>(m) < names.size())
            entry.name = names[static_cast<std::size_t>(m)];
        list.push_back(entry);
    }
    return list;
}

int CJunovaKeyboardDevice::WriteMacroData(std::vector<MacroListEntry> macros)
{
    // The entries name their macros by Guid; find each one's number in the list file.
    const auto guids = keyboard::ReadMacroGuids(GetUserFolder());
    // An unreadable list file writes nothing and returns 0.
    if (!guids)
        return 0;
    std::vector<int> indices;
    for (const MacroListEntry& entry : macros) {
        const std::string guid = WideToUtf8(entry.guid.GetData());
        const auto at = std::find(guids->begin(), guids->end(), guid);
        // A Guid not found in the list file is passed on as -1.
        indices.push_back(at == guids->end() ? -1 : static_cast<int>(at - guids->begin()));
    }
    return m_commands.WriteMacroData(indices, GetUserFolder());
}

// ---------------------------------------------------------------- light

void CJunovaKeyboardDevice::SetAudioSpectrum(const std::int32_t* levels, int count)
{
    m_effects.SetAudioSpectrum(levels, count);
}

void CJunovaKeyboardDevice::SetAudioValues(const std::int32_t* values, int count)
{
    m_effects.SetAudioValues(values, count);
}

void CJunovaKeyboardDevice::StartLightThread()
{
    m_lightThread.Start(this, &CJunovaKeyboardDevice::LightThread);
}

void CJunovaKeyboardDevice::StopLightThread()
{
    m_lightThread.Stop();
}

unsigned __stdcall CJunovaKeyboardDevice::LightThread(void* param)
{
    auto* p = static_cast<DeviceThreadParam*>(param);
    auto* page = static_cast<CJunovaKeyboardDevice*>(p->pDevice);
    // Begin runs once before the loop; Step runs only on passes that BeginLightPass allows.
    page->m_loop.Begin();
    while (DeviceThreadWait(p)) {
        if (page->BeginLightPass(p))
            page->m_loop.Step();
    }
    DebugOutput(keyboard::kLightThreadExitTrace);
    return 0;
}

// ---------------------------------------------------------------- sync channels

void CJunovaKeyboardDevice::OnSyncNotification(std::uint16_t code, int type)
{
    // Decoding takes into account whether the command transport is open.
    const keyboard::SyncAction action = keyboard::DecodeSyncCode(code, type, m_transport.IsOpen());
    if (action.resync) {
        if (action.templateReset)
            m_templateReset.Note();
        if (CDeviceOptionUI* entry = GetListItem())
            entry->RequestSync(keyboard::kResyncDelayMs);
    }
    // Key events go straight to the effects on this thread; profile switches wait for the UI
    // thread.
    if (action.key >= 0)
        m_effects.OnKeyEvent(action.key, action.keyAction);
    if (action.profileSwitch)
        QueueSyncAction(action);
}

void CJunovaKeyboardDevice::QueueSyncAction(const keyboard::SyncAction& action)
{
    {
        std::lock_guard lock(m_syncLock);
        m_syncActions.push_back(action);
    }
    if (m_pManager)
        m_pManager->SetTimer(this, kTimerSyncActions, 1);
}

void CJunovaKeyboardDevice::ApplySyncActions()
{
    std::deque<keyboard::SyncAction> actions;
    {
        std::lock_guard lock(m_syncLock);
        // Swapping keeps the lock held only for the exchange, not while the actions are handled.
        actions.swap(m_syncActions);
    }
    for (const keyboard::SyncAction& a : actions) {
        // Each action is encoded again as a code: byte17 2 with profile 3 gives 0x1100|0x20|3 =
        // 0x1123, and no byte17 with profile 2 gives 0x1002. HandleSyncCode then decodes it as a
        // cable code.
        const int code = (a.byte17 >= 0 ? 0x1100 | a.byte17 << 4 : 0x1000) | a.profile;
        HandleSyncCode(static_cast<std::uint16_t>(code));
    }
}

void CJunovaKeyboardDevice::HandleSyncCode(std::uint16_t code)
{
    const keyboard::SyncAction action = keyboard::DecodeSyncCode(code, keyboard::kSyncCable, m_transport.IsOpen());
    if (!action.profileSwitch)
        return;
    m_nCurrentProfile = action.profile;
    // When the code carried a byte17, that byte is written into settings byte 17 before the
    // controls refresh.
    if (action.byte17 >= 0)
        m_commands.SetSettingsByte(17, static_cast<std::uint8_t>(action.byte17));
    RefreshControls();
}
