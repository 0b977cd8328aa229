/*
 * Reads and writes the mouse page's sensor and Windows pointer controls, which it finds by name
 * through Control; each DPI stage's controls carry the stage number as a suffix. Setters skip
 * controls the skin lacks, and getters then return 0. SetDpiStageValue marks a stage as active by
 * comparing it with the profile's active stage. EnableDpiStage keeps at least one stage switched
 * on. SetScrollOptions also keeps its own copy of what it shows in m_scrollByPage and
 * m_scrollSpeed.
 */
#include "devices/mouse/JunovaMouseDevice.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UILayouts.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UISlider.h"

namespace {

// Builds a control name from a prefix and a number, e.g. L"DPI_slider_" and 2 give
// L"DPI_slider_2".
std::wstring Numbered(const wchar_t* prefix, int n) { return prefix + std::to_wstring(n); }

}  // namespace

void CJunovaMouseDevice::EnableDpiStage(int stage, int on)
{
    CControlUI* layout = Control(Numbered(L"DPI_layout_", stage));
    // Without the stage's layout, nothing changes, including the check.
    if (!layout)
        return;
    layout->SetEnabled(on != 0);
    auto* check = dynamic_cast<COptionUI*>(Control(Numbered(L"DPI_enable_check_", stage)));
    if (!check)
        return;
    check->Selected(on != 0, false);
    // Switching a stage on cannot leave a lone stage, so only switching one off goes on to the
    // count.
    if (on)
        return;
    // Counts the checks still selected over all stages; the one just turned off was deselected
    // above, so it is not counted. E.g. with stages 0 and 3 on, turning off 3 gives selected 1 and
    // last is stage 0's check, which is then disabled.
    int selected = 0;
    COptionUI* last = nullptr;
    for (int i = 0; i < mouse::kDpiStageCount; ++i)
        if (auto* c = dynamic_cast<COptionUI*>(Control(Numbered(L"DPI_enable_check_", i))); c && c->IsSelected()) {
            ++selected;
            last = c;
        }
    // The last stage that is on cannot be switched off.
    if (selected == 1)
        last->SetEnabled(false);
}

int CJunovaMouseDevice::IsDpiStageEnabled(int stage)
{
    auto* check = dynamic_cast<COptionUI*>(Control(Numbered(L"DPI_enable_check_", stage)));
    return check && check->IsSelected() ? 1 : 0;
}

void CJunovaMouseDevice::SetDpiStageValue(int stage, int value)
{
    auto* slider = dynamic_cast<CSliderUI*>(Control(Numbered(L"DPI_slider_", stage)));
    if (!slider)
        return;
    // The slider takes the value even when the edit is missing; the active or inactive styling
    // below needs both.
    slider->SetValue(value);
    CControlUI* edit = Control(Numbered(L"DPI_edit_", stage));
    if (!edit)
        return;
    const bool active = stage == m_profile.GetStageActive();
    slider->SetForeImage(L"Control/SliderBar_BK1.png");
    const wchar_t* thumb = active ? L"Control/SliderBar1_Thumb.png" : L"Control/SliderBar2_Thumb.png";
    slider->SetThumbImage(thumb);
    slider->SetThumbHotImage(thumb);
    slider->SetThumbPushedImage(thumb);
    // The active stage's enable check is disabled, so the stage in use cannot be switched off.
    if (CControlUI* check = Control(Numbered(L"DPI_enable_check_", stage)))
        check->SetEnabled(!active);
    if (auto* select = dynamic_cast<COptionUI*>(Control(Numbered(L"DPI_select_check_", stage))))
        select->Selected(active, false);
    edit->SetBorderColor(active ? 0xFF06FF00 : 0xFFFFFFFF);
    edit->SetBkImage(active ? L"file='Control/edit_bk_select.png'" : L"file='Control/edit_bk_normal.png'");
    // The edit shows the value as passed, with no clamping here.
    edit->SetText(std::to_wstring(value).c_str());
}

int CJunovaMouseDevice::GetDpiSliderValue(int stage)
{
    auto* slider = dynamic_cast<CSliderUI*>(Control(Numbered(L"DPI_slider_", stage)));
    return slider ? slider->GetValue() : 0;
}

int CJunovaMouseDevice::GetDpiEditValue(int stage)
{
    CControlUI* edit = Control(Numbered(L"DPI_edit_", stage));
    // ParseDpiText keeps the result within kDpiMin..kDpiMax, e.g. "1600dpi" gives 1600 and "abc"
    // gives kDpiMin; only a missing edit gives 0.
    return edit ? mouse::ParseDpiText(edit->GetText().GetData()) : 0;
}

void CJunovaMouseDevice::SelectOptionGroup(const wchar_t* prefix, int count, int index)
{
    // An index outside the group selects option 0, e.g. index 7 with count 6 selects option 0.
    index = mouse::OptionIndex(index, count);
    for (int i = 0; i < count; ++i)
        if (auto* option = dynamic_cast<COptionUI*>(Control(Numbered(prefix, i))))
            option->Selected(i == index, false);
}

// The polling rate group has six options; the three groups below have two each.
void CJunovaMouseDevice::SetPollingRateOption(int index) { SelectOptionGroup(L"polling_rate_option_", 6, index); }
void CJunovaMouseDevice::SetSilentAltitudeOption(int index) { SelectOptionGroup(L"Silent_Altitude_option_", 2, index); }
void CJunovaMouseDevice::SetMotionSyncOption(int index) { SelectOptionGroup(L"motion_sync_option_", 2, index); }
void CJunovaMouseDevice::SetSensorLifOption(int index) { SelectOptionGroup(L"sensor_lif_option_", 2, index); }

int CJunovaMouseDevice::GetPointerSpeed()
{
    auto* slider = dynamic_cast<CSliderUI*>(Control(L"pointer_speed_slider"));
    return slider ? slider->GetValue() : 0;
}

int CJunovaMouseDevice::GetPointerPrecision()
{
    auto* check = dynamic_cast<COptionUI*>(Control(L"pointer_precision_check"));
    return check && check->IsSelected() ? 1 : 0;
}

void CJunovaMouseDevice::ShowWindowsSettings(const MouseSystemStages& stages)
{
    if (auto* slider = dynamic_cast<CSliderUI*>(Control(L"pointer_speed_slider")))
        slider->SetValue(stages.MouseSpeed);
    if (auto* check = dynamic_cast<COptionUI*>(Control(L"pointer_precision_check")))
        check->Selected(stages.PointerPrecision != 0, false);
    if (auto* slider = dynamic_cast<CSliderUI*>(Control(L"double_click_slider")))
        slider->SetValue(stages.DoubleClickTime);
    // Any nonzero ScrollPage counts as 1.
    SetScrollOptions(stages.ScrollPage != 0 ? 1 : 0, stages.WheelScrollLines);
}

void CJunovaMouseDevice::SetScrollOptions(int byPage, int speed)
{
    auto* check = dynamic_cast<COptionUI*>(Control(L"scrolls_page_check"));
    auto* slider = dynamic_cast<CSliderUI*>(Control(L"scroll_speed_slider"));
    if (!check || !slider)
        return;
    check->Selected(byPage != 0, false);
    slider->SetValue(speed);
    // Stored only when both controls exist, and narrowed to std::uint8_t.
    m_scrollByPage = static_cast<std::uint8_t>(byPage);
    m_scrollSpeed = static_cast<std::uint8_t>(speed);
}

int CJunovaMouseDevice::GetScrollsPage()
{
    auto* check = dynamic_cast<COptionUI*>(Control(L"scrolls_page_check"));
    return check && check->IsSelected() ? 1 : 0;
}

int CJunovaMouseDevice::GetScrollSpeed()
{
    auto* slider = dynamic_cast<CSliderUI*>(Control(L"scroll_speed_slider"));
    return slider ? slider->GetValue() : 0;
}

int CJunovaMouseDevice::GetDoubleClickSpeed()
{
    auto* slider = dynamic_cast<CSliderUI*>(Control(L"double_click_slider"));
    return slider ? slider->GetValue() : 0;
}

int CJunovaMouseDevice::GetDoubleClickMax()
{
    auto* slider = dynamic_cast<CSliderUI*>(Control(L"double_click_slider"));
    return slider ? slider->GetMaxValue() : 0;
}

void CJunovaMouseDevice::SelectSettingsTab(int index)
{
    auto* tabs = dynamic_cast<CTabLayoutUI*>(Control(L"mouse_device_seting_layout"));
    if (!tabs)
        return;
    // An index outside the tab layout's items falls back to tab 0.
    if (index < 0 || index >= tabs->GetCount())
        index = 0;
    tabs->SelectItem(index);
    auto* strip = dynamic_cast<CContainerUI*>(Control(L"mouse_option_layout"));
    if (!strip)
        return;
    const std::wstring wanted = Numbered(L"mouse_device_seting_option_", index);
    // Only OptionUI children of the strip are touched. The one whose name matches
    // "mouse_device_seting_option_<index>", ignoring case, is selected, and every other one is
    // deselected.
    for (int i = 0; i < strip->GetCount(); ++i) {
        CControlUI* child = strip->GetItemAt(i);
        if (!child || std::wcscmp(child->GetClass(), L"OptionUI") != 0)
            continue;
        static_cast<COptionUI*>(child)->Selected(lstrcmpiW(child->GetName().GetData(), wanted.c_str()) == 0, false);
    }
}
