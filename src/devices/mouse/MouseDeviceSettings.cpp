/*
 * Connects the mouse page's controls, its command object and its profile document.
 * ReadSettingsFromDevice reads the settings block through m_commands. It lets
 * mouse::StoreReadSettings fill a ReadState that starts from the page's light and system copies,
 * then copies that state back into the light engine, m_lightState and m_systemStages.
 * ReadDeviceOwnSettings does the same read but stores nothing decoded. WriteSettings goes the
 * other way: it builds its sources from the profile and adds the screen language. The DPI,
 * dormancy and anti-shake helpers find their controls by name and do nothing when a control is
 * missing.
 */
#include <cstring>

#include "devices/mouse/JunovaMouseDevice.h"
#include "devices/mouse/MouseProfileSync.h"
#include "panels/MpDevicePower.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UISlider.h"

void CJunovaMouseDevice::ReadDeviceInfo()
{
    m_commands.ReadDeviceInfo();
    // Copies exactly sizeof m_deviceInfo bytes, so Info() must hold at least that many after the
    // read.
    std::memcpy(m_deviceInfo, m_commands.Info().data(), sizeof m_deviceInfo);
    MapKeyButtons();
    // Every stage's slider gets the same fixed range. The dynamic_cast skips a missing control and
    // any control that is not a slider.
    for (int i = 0; i < mouse::kDpiStageCount; ++i)
        if (auto* slider = dynamic_cast<CSliderUI*>(Control(L"DPI_slider_" + std::to_wstring(i)))) {
            slider->SetMinValue(mouse::kDpiMin);
            slider->SetMaxValue(mouse::kDpiMax);
        }
}

void CJunovaMouseDevice::StoreLightState(const LightInfoRecord& info)
{
    m_lightState.mode = info.SelectItem;
    m_lightState.brightness = info.Light;
    m_lightState.speed = info.Speed;
    m_lightState.multiColor = info.MultiColor;
    m_lightState.red = info.Red;
    m_lightState.green = info.Green;
    m_lightState.blue = info.Blue;
    // The thread copies of speed and mode are set in the same call as m_lightState, so after any
    // read the two agree.
    m_threadSpeed = info.Speed;
    m_threadMode = info.SelectItem;
}

int CJunovaMouseDevice::ReadSettingsFromDevice(int* slot)
{
    // Reading the device takes the page out of the synchronised lighting.
    m_transport.m_bLightHold = FALSE;
    mouse::DecodedSettings decoded;
    std::uint8_t current = m_currentSlot;
    const int result = m_commands.ReadSettings(GetEffectCodes(), decoded, current);
    // ReadSettings may change the slot through its reference argument, and the member takes that
    // value even when the read fails.
    m_currentSlot = current;
    // On failure the light setting, the stages and *slot are all left untouched.
    if (result != kCmdSuccess)
        return 0;
    if (slot)
        *slot = current;
    PackedLightSetting setting = m_light.GetLightSetting();
    mouse::ReadState state;
    // The state starts from the page's current values, so fields the decoded block does not set
    // (the dormancy time when there is no sleep index) keep their old values.
    state.light = setting.info;
    state.system = m_systemStages;
    mouse::StoreReadSettings(decoded, m_commands.ScreenImage(), state, m_profile);
    // The mode before the read decides whether the preview restarts. For example, mode 0 read back
    // as 6 clears the buffers and fades, while an unchanged mode leaves the running effect alone.
    const std::uint8_t before = m_lightState.mode;
    setting.info = state.light;
    m_light.SetLightSetting(setting);
    StoreLightState(state.light);
    if (m_lightState.mode != before)
        m_effects.Restart();
    m_systemStages = state.system;
    m_frameInterval = state.frameInterval;
    return 1;
}

int CJunovaMouseDevice::ReadDeviceOwnSettings()
{
    m_transport.m_bLightHold = FALSE;
    mouse::DecodedSettings decoded;
    std::uint8_t current = m_currentSlot;
    const int result = m_commands.ReadSettings(GetEffectCodes(), decoded, current);
    m_currentSlot = current;
    // Only the slot and the 1/0 outcome survive this read.
    return result == kCmdSuccess ? 1 : 0;
}

int CJunovaMouseDevice::WriteSettings(int slot, int slotByte, int byte104, int width, int height)
{
    // The values come from the profile, so any change must be stored in the profile before this
    // call.
    mouse::SettingsSources sources =
        mouse::SourcesFromProfile(m_profile, slotByte, byte104, width, height, m_frameInterval);
    // The screen language is not taken from the profile, so it is set on the sources afterwards.
    sources.screenLanguage = m_screenLanguage;
    const bool taken = m_commands.WriteSettings(slot, sources, GetEffectCodes()) == kCmdSuccess;
    NoteSettingsWrite(taken);
    return taken ? 1 : 0;
}

void CJunovaMouseDevice::QueryPowerStatus()
{
    // The command side skips a closed connection, a running upload and a lost link.
    if (GetPowerState() != 0)
        return;
    // The zeroed buffer is shown only when the command succeeds.
    std::uint8_t status[6] = {};
    if (m_commands.QueryPowerStatus(status) != kCmdSuccess)
        return;
    ShowPowerStatus(status);
}

void CJunovaMouseDevice::SetDpiStages(std::vector<DpiStage> stages)
{
    // The member copy is taken before the vector is moved into the profile; in the other order the
    // copy would come from a moved-from vector.
    m_dpiStages = stages;
    m_profile.SetDPIStages(std::move(stages));
}

void CJunovaMouseDevice::SelectDpiStage(int stage)
{
    m_profile.SetStageActive(stage);
    HighlightDpiEdit(stage);
}

void CJunovaMouseDevice::HighlightDpiEdit(int stage)
{
    // Each stage's edit is visited. Only the one equal to `stage` gets the active border and
    // background, so an out-of-range stage leaves every edit normal.
    for (int i = 0; i < mouse::kDpiStageCount; ++i) {
        CControlUI* edit = Control(L"DPI_edit_" + std::to_wstring(i));
        if (!edit)
            continue;
        const bool active = i == stage;
        edit->SetBorderColor(active ? 0xFF06FF00 : 0xFFFFFFFF);
        edit->SetBkImage(active ? L"file='Control/edit_bk_select.png'" : L"file='Control/edit_bk_normal.png'");
    }
}

std::uint32_t CJunovaMouseDevice::GetDpiStageColor(int stage)
{
    CControlUI* option = Control(L"DPI_color_option_" + std::to_wstring(stage));
    // Returns 0 when the option control does not exist.
    return option ? option->GetBkColor() : 0;
}

void CJunovaMouseDevice::SetDpiStageColor(int stage, std::uint32_t argb)
{
    auto* option = dynamic_cast<COptionUI*>(Control(L"DPI_color_option_" + std::to_wstring(stage)));
    if (!option)
        return;
    option->SetBkColor(argb);
    // Both the normal and the selected background are set, so the colour shows whether or not the
    // option is selected.
    option->SetSelectedBkColor(argb);
}

void CJunovaMouseDevice::SetSystemStages(MouseSystemStages stages)
{
    m_systemStages = stages;
    m_profile.SetSystemStages(stages);
}

void CJunovaMouseDevice::SelectDormancyTime(int item)
{
    if (auto* combo = dynamic_cast<CComboUI*>(Control(L"Dormancy_combo_timeSelect")))
        combo->SelectItem(item, false, false);
}

int CJunovaMouseDevice::GetDormancyTime()
{
    auto* combo = dynamic_cast<CComboUI*>(Control(L"Dormancy_combo_timeSelect"));
    // Returns -1 when the combo is missing, which keeps it apart from a real selection of item 0.
    return combo ? combo->GetCurSel() : -1;
}

void CJunovaMouseDevice::SelectAntiShakeTime(int item)
{
    if (auto* combo = dynamic_cast<CComboUI*>(Control(L"Anti_Shake_combo_timeSelect")))
        combo->SelectItem(item, false, false);
}

int CJunovaMouseDevice::GetAntiShakeTime()
{
    auto* combo = dynamic_cast<CComboUI*>(Control(L"Anti_Shake_combo_timeSelect"));
    return combo ? combo->GetCurSel() : -1;
}
