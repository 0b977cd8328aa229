// DPI, option, lighting and key handlers on the mouse page against the simulated mouse: the
// settings memory after each change, the reports sent, and what the page shows.
#include <json/json.h>

#include <filesystem>
#include <fstream>

#include "panels/LightControl.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UISlider.h"
#include "shell_devices/sim_pages.h"

namespace {

using namespace shell_devices;

using MouseHandlers = SimulatedMouse;

TEST_F(MouseHandlers, TypedDpiIsClampedStoredAndWritten)
{
    CControlUI* edit = Find(L"DPI_edit_3");
    ASSERT_NE(edit, nullptr);
    edit->SetText(L"30000");
    Send(edit, L"killfocus");
    EXPECT_EQ(edit->GetText().Str(), L"26000");
    EXPECT_EQ(Settings(43, 2), "90 65");
    EXPECT_EQ(mouse->GetDpiStages()[3].DpiX(), 26000);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MouseHandlers, ClickOnAStageMakesItActiveInOneWrite)
{
    Send(Find(L"DPI_edit_5"), L"click");
    EXPECT_EQ(Settings(12, 1), "05");
    EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x06, 0x06, 0x06, 0x02}));
}

TEST_F(MouseHandlers, PressOnTheLayoutsStageEditSelectsItWithoutEditing)
{
    // The layout's DPI fields act as buttons on a press: the stage becomes active, no edit starts.
    mouse->SelectSettingsTab(2);  // the DPI section
    auto* edit = Find<CEditUI>(L"DPI_edit_5");
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->IsVisible());
    const CDuiString before = edit->GetText();
    TEventUI press{};
    press.Type = UIEVENT_BUTTONDOWN;
    press.pSender = edit;
    edit->Event(press);
    EXPECT_EQ(Settings(12, 1), "05");
    EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x06, 0x06, 0x06, 0x02}));
    EXPECT_FALSE(edit->IsEditing());
    EXPECT_EQ(edit->GetText().Str(), before.Str());
}

TEST_F(MouseHandlers, SleepTimeGoesToTheDevice)
{
    auto* combo = Find<CComboUI>(L"Dormancy_combo_timeSelect");
    ASSERT_NE(combo, nullptr);
    combo->SelectItem(3, false, false);
    Send(combo, L"itemselect");
    EXPECT_EQ(Settings(86, 2), "2C 01");
}

// The Pointer tab's settings are saved in the profile document and go nowhere else.
TEST_F(MouseHandlers, WindowsOnlyOptionsAreSavedAndSendNothing)
{
    const std::string before = Settings(0, 128);
    const struct {
        const wchar_t* name;
        int value;
    } sliders[] = {{L"pointer_speed_slider", 7}, {L"double_click_slider", 350}, {L"scroll_speed_slider", 9}};
    for (const auto& s : sliders) {
        auto* slider = Find<CSliderUI>(s.name);
        ASSERT_NE(slider, nullptr) << s.name;
        slider->SetValue(s.value);
        Send(slider, L"valuechanged");
    }
    auto* precision = Find<COptionUI>(L"pointer_precision_check");
    ASSERT_NE(precision, nullptr);
    const bool precise = !precision->IsSelected();
    precision->Selected(precise, false);
    Send(precision, L"selectchanged");
    auto* byPage = Find<COptionUI>(L"scrolls_page_check");
    ASSERT_NE(byPage, nullptr);
    byPage->Selected(true, false);
    Send(byPage, L"selectchanged");

    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Settings(0, 128), before);
    const std::wstring id = mouse->GetProfileFileName().GetData();
    Json::Value doc;
    std::ifstream(root + "/data/Dodaruvuri/mouse/" + std::string(id.begin(), id.end()) + ".Json") >> doc;
    const Json::Value& system = doc["Device"][0]["SystemStages"];
    EXPECT_EQ(system["MouseSpeed"].asInt(), 7);
    EXPECT_EQ(system["DoubleClickTime"].asInt(), 350);
    EXPECT_EQ(system["WheelScorlllinse"].asInt(), 9);
    EXPECT_EQ(system["ScorllPage"].asInt(), 1);
    EXPECT_EQ(system["PointerPrecision"].asInt(), precise ? 1 : 0);
}

TEST_F(MouseHandlers, WheelSliderUnchecksScrollingByPage)
{
    auto* page = Find<COptionUI>(L"scrolls_page_check");
    ASSERT_NE(page, nullptr);
    page->Selected(true, false);
    Send(page, L"selectchanged");
    EXPECT_EQ(mouse->GetSystemStages().ScrollPage, 1);
    Send(Find(L"scroll_speed_slider"), L"valuechanged");
    EXPECT_FALSE(page->IsSelected());
    EXPECT_EQ(mouse->GetSystemStages().ScrollPage, 0);
}

TEST_F(MouseHandlers, LastStageOnStaysOn)
{
    for (int stage = 0; stage < 8; ++stage) {
        auto* check = Find<COptionUI>((L"DPI_enable_check_" + std::to_wstring(stage)).c_str());
        ASSERT_NE(check, nullptr);
        // The user cannot click the check the page disabled: the last one on.
        if (!check->IsEnabled() || !check->IsSelected()) continue;
        check->Selected(false, false);
        Send(check, L"selectchanged");
    }
    int on = 0;
    for (const DpiStage& stage : mouse->GetDpiStages()) on += stage.enabled;
    EXPECT_EQ(on, 1);
    // Each switch-off wrote its flag: the device holds one enabled stage too.
    EXPECT_NE(Commands().size(), 0u);
}

TEST_F(MouseHandlers, PaletteColourReachesTheSettings)
{
    CControlUI* palette = Find(L"deng_Color_Pallet");
    ASSERT_NE(palette, nullptr);
    mouse->GetLightPanel()->SetPaletteColor(0xFF112233);
    Send(palette, L"colorchanged");
    EXPECT_EQ(Settings(5, 4), "00 11 22 33");
}

TEST_F(MouseHandlers, WindowDpiPairClampsAndStoresNothing)
{
    auto* slider = new CSliderUI();
    slider->SetName(L"pelmo_DPI_slider_1");
    slider->SetMinValue(200);
    slider->SetMaxValue(6500);
    Root()->Add(slider);
    auto* edit = Add<CEditUI>(L"pelmo_DPI_edit_1");
    edit->SetText(L"100");
    Send(edit, L"killfocus");
    EXPECT_EQ(edit->GetText().Str(), L"200");
    EXPECT_EQ(slider->GetValue(), 200);
    slider->SetValue(4000);
    Send(slider, L"movevaluechanged");
    EXPECT_EQ(edit->GetText().Str(), L"4000");
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MouseHandlers, OnlyLeftButtonKeyCannotBeReassigned)
{
    std::vector<KeyInfo> keys;
    mouse->GetKeyAssignments(keys);
    ASSERT_FALSE(keys.empty());
    int left = -1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].current.kind == 0x10 && keys[i].current.p1 == 1 && keys[i].current.p2 == 0) left = static_cast<int>(i);
    }
    ASSERT_GE(left, 0);
    mouse->SetFunctionPage(2);
    mouse->SaveProfile();
    SendNamed((L"key_" + std::to_wstring(left)).c_str(), L"click");
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"message_text_6")});
    EXPECT_NE(mouse->GetSelectedKey(), left);
}

// ---- confirmed profile commands
TEST_F(MouseHandlers, RestoringDefaultsWritesTheTemplatesKeysAndSettings)
{
    std::filesystem::copy_file(std::string(CORVANE_BUILT_SKIN) + "/../DefaultData/mouse.Json",
                               root + "/prog/DefaultData/mouse.Json");
    CControlUI* edit = Find(L"DPI_edit_3");
    ASSERT_NE(edit, nullptr);
    edit->SetText(L"26000");
    Send(edit, L"killfocus");
    ASSERT_EQ(Settings(43, 2), "90 65");
    Simulator().clearTraffic(cable);

    answers = {IDCANCEL};
    SendNamed(L"default_btn", L"click");
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Settings(43, 2), "90 65");

    SendNamed(L"default_btn", L"click");
    EXPECT_EQ(BoxTexts(), (std::vector<std::wstring>{Text(L"message_text_22"), Text(L"message_text_22")}));
    // The template's 3200 for stage 3, in memory, on the page and in the profile.
    EXPECT_EQ(Settings(43, 2), "80 0C");
    EXPECT_EQ(mouse->GetDpiStages()[3].DpiX(), 3200);
    EXPECT_EQ(edit->GetText().Str(), L"3200");
    const std::wstring id = mouse->GetProfileFileName().GetData();
    Json::Value doc;
    std::ifstream(root + "/data/Dodaruvuri/mouse/" + std::string(id.begin(), id.end()) + ".Json") >> doc;
    EXPECT_EQ(doc["Device"][0]["DPIStages"]["StageDPIs"][3]["StageDPIX"].asInt(), 3200);
    // The key table first, then the settings block.
    EXPECT_EQ(Commands(), (std::vector<int>{0x03, 0x01, 0x09, 0x02, 0x01, 0x06, 0x06, 0x06, 0x02}));
}

}  // namespace
