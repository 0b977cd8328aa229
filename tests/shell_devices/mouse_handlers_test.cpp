// DPI, option, lighting and key handlers on the mouse page against the simulated mouse: the
// settings memory after each change, the reports sent, and what the page shows.
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "device_io/UserNotices.h"

#include "panels/KeySetControl.h"
#include "panels/LightControl.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UISlider.h"
#include "platform/input/hook.h"
#include "shell/MainWndHandlers.h"
#include "shell/ShellMessages.h"
#include "shell_devices/sim_pages.h"
#include "support/fs_faults.h"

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

// ---- a write the mouse did not take, and the reconnect the message asks for
class MouseReconnect : public SimulatedMouse {
protected:
    // The connection closed as the binding closes it, the mouse unplugged (when it is not gone
    // already) and plugged again on the same memory.
    void Replug()
    {
        CloseAndUnplug(mouse, cable, receiver);
        cable = Simulator().plug(sim::models::mouseOnCable(memory));
        receiver = Simulator().plug(sim::models::mouseReceiver(memory));
    }
    // Opened again as the binding opens it.
    void Open()
    {
        ASSERT_NO_FATAL_FAILURE(OpenOnCableAndReceiver(*mouse, FindPath(cable, 1, 4), FindPath(receiver, 0, 5)));
    }
    std::shared_ptr<sim::models::MouseFirmware> CableFirmware()
    {
        return Simulator().firmwareAs<sim::models::MouseFirmware>(cable);
    }
    std::string Keys(std::uint32_t offset, std::size_t length) const
    {
        return Hex(memory->read("keys", offset, length).value_or(Bytes{}));
    }
    void PickColour(std::uint32_t argb)
    {
        mouse->GetLightPanel()->SetPaletteColor(argb);
        Send(Find(L"deng_Color_Pallet"), L"colorchanged");
    }
    // A press (UIEVENT_BUTTONDOWN) or the double click's second (UIEVENT_DBLCLICK) on a field, as
    // the window's manager brings it: the focus first, then the event.
    static void Press(CControlUI* field, int type)
    {
        field->SetFocus();
        TEventUI event{};
        event.Type = type;
        event.pSender = field;
        field->Event(event);
    }
    // The window's look at its held notices, once the time for a double click is over.
    void HoldTimerTicks(bool afterTheDoubleClickTime = true)
    {
        if (afterTheDoubleClickTime) std::this_thread::sleep_for(std::chrono::milliseconds(600));
        SendMessageW(wnd->GetHWND(), WM_TIMER, shell::kNoticeHoldTimer, 0);
    }
    // The owed-write mark of the mouse's user folder, or "(none)".
    std::string MarkFile() const
    {
        const std::filesystem::path path = root + "/data/Dodaruvuri/mouse/SettingsOwed.config";
        if (!std::filesystem::exists(path)) return "(none)";
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // "RR GG BB" of the profile document on disk.
    std::string ProfileColour()
    {
        const std::wstring id = mouse->GetProfileFileName().GetData();
        Json::Value doc;
        std::ifstream(root + "/data/Dodaruvuri/mouse/" + std::string(id.begin(), id.end()) + ".Json") >> doc;
        const Json::Value& info = doc["Device"][0]["LightInfo"];
        char text[16];
        std::snprintf(text, sizeof text, "%02X %02X %02X", info["Red"].asUInt(), info["Green"].asUInt(),
                      info["Blue"].asUInt());
        return text;
    }
};

TEST_F(MouseReconnect, ColourTheMouseDidNotTakeGoesToItAtTheReconnect)
{
    struct Case {
        sim::FaultKind fault;
        std::uint32_t colour;
        const char* bytes;
    };
    const Case cases[] = {
        {sim::FaultKind::StatusFF, 0xFF112233, "11 22 33"},
        {sim::FaultKind::Refuse, 0xFF445566, "44 55 66"},
        {sim::FaultKind::Disconnect, 0xFF778899, "77 88 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string before = Settings(6, 3);
        CableFirmware()->injectFault(sim::Fault{c.fault, 0x06, 0, 1});
        PickColour(c.colour);
        EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"write_erro_text")});
        boxes.clear();
        EXPECT_EQ(Settings(6, 3), before);
        EXPECT_EQ(ProfileColour(), c.bytes);
        EXPECT_TRUE(mouse->IsSettingsWriteOwed());

        Replug();
        Open();
        // The profile's colour on the mouse, the profile as it was, the page showing it.
        EXPECT_EQ(Settings(5, 4), std::string("00 ") + c.bytes);
        EXPECT_EQ(ProfileColour(), c.bytes);
        EXPECT_EQ(mouse->GetLightInfo().info.Red, (c.colour >> 16) & 0xFF);
        EXPECT_FALSE(mouse->IsSettingsWriteOwed());
        EXPECT_TRUE(boxes.empty());
    }
}

// The colour the mouse refused outlasts the program: the next start's page, the mouse away at
// the start and plugged later, brings the profile's colour to it, and the mark goes once the
// mouse takes it. The start after that reads the mouse's own colour into the profile again.
TEST_F(MouseReconnect, ColourTheMouseRefusedGoesToItAfterARestart)
{
    const std::string before = Settings(6, 3);
    CableFirmware()->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
    PickColour(0xFF1A2B3C);
    ASSERT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"write_erro_text")});
    EXPECT_EQ(MarkFile(), "{\r\n   \"SettingsOwed\" : true\r\n}\r\n\r\n");

    ASSERT_NO_FATAL_FAILURE(StartAgain());
    EXPECT_EQ(Settings(6, 3), before);
    Replug();
    Open();
    EXPECT_EQ(Settings(6, 3), "1A 2B 3C");
    EXPECT_EQ(ProfileColour(), "1A 2B 3C");
    EXPECT_EQ(mouse->GetLightInfo().info.Red, 0x1A);
    EXPECT_EQ(MarkFile(), "(none)");
    EXPECT_FALSE(mouse->IsSettingsWriteOwed());

    ASSERT_TRUE(memory->write("settings", 6, Bytes{0x40, 0x50, 0x60}));
    ASSERT_NO_FATAL_FAILURE(StartAgain());
    Replug();
    Open();
    EXPECT_EQ(ProfileColour(), "40 50 60");
    EXPECT_EQ(mouse->GetLightInfo().info.Red, 0x40);
}

TEST_F(MouseReconnect, ColourRefusedAgainAtTheReconnectWaitsForTheNextOne)
{
    const std::string before = Settings(6, 3);
    CableFirmware()->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
    PickColour(0xFF0A0B0C);
    ASSERT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"write_erro_text")});

    Replug();
    CableFirmware()->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
    user_notices::Take();
    Open();
    EXPECT_EQ(Settings(6, 3), before);
    EXPECT_EQ(ProfileColour(), "0A 0B 0C") << "the mouse's colour came over the profile";
    EXPECT_TRUE(mouse->IsSettingsWriteOwed());
    EXPECT_EQ(user_notices::Take(), (std::vector<UserNotice>{{L"write_erro_text", {}}})) << "the refusal untold";

    Replug();
    Open();
    EXPECT_EQ(Settings(6, 3), "0A 0B 0C");
    EXPECT_EQ(ProfileColour(), "0A 0B 0C");
    EXPECT_FALSE(mouse->IsSettingsWriteOwed());
}

// A start that finds the profile unreadable, the mark of a refused colour present: the colour
// owed went with the file. The mouse keeps its own colour, which the new profile takes as any
// new profile does; the file is kept aside as it was, told of once, and the mark goes. A list
// whose only profile has no document, or names none the folder could hold, gives a new
// profile: nothing is owed either.
TEST_F(MouseReconnect, UnreadableProfileAtAStartKeepsTheMousesOwnColour)
{
    const std::string folder = root + "/data/Dodaruvuri/mouse/";
    const std::string damaged = "{\"Device\": [{\"LightInfo\": ";
    const struct {
        const char* what;
        std::function<std::string()> file;
        std::string text;
        bool keptAside;
    } cases[] = {
        {"profile document",
         [&] {
             const std::wstring id = mouse->GetProfileFileName().GetData();
             return folder + std::string(id.begin(), id.end()) + ".Json";
         },
         damaged, true},
        {"profile list", [&] { return folder + "ProfileList.ini"; }, damaged, true},
        {"profile list naming no document", [&] { return folder + "ProfileList.ini"; },
         "{\"profilelist\": [{\"profilename\": \"Gone\", \"profileUUID\": \"gone\"}], \"profileselect\": 0}",
         false},
        {"profile list naming no file of the folder", [&] { return folder + "ProfileList.ini"; },
         "{\"profilelist\": [{\"profilename\": \"Away\", \"profileUUID\": \"../away\"}], \"profileselect\": 0}",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CableFirmware()->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
        PickColour(0xFF1A2B3C);
        ASSERT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"write_erro_text")});
        boxes.clear();
        ASSERT_EQ(MarkFile(), "{\r\n   \"SettingsOwed\" : true\r\n}\r\n\r\n");
        const std::string file = c.file();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;

        user_notices::Take();
        ASSERT_NO_FATAL_FAILURE(StartAgain());
        Replug();
        ASSERT_TRUE(memory->write("settings", 6, Bytes{0xFF, 0x80, 0x00}));
        Open();
        EXPECT_EQ(Settings(6, 3), "FF 80 00");
        EXPECT_EQ(ProfileColour(), "FF 80 00");
        EXPECT_EQ(mouse->GetLightInfo().info.Red, 0xFF);
        EXPECT_EQ(MarkFile(), "(none)");
        EXPECT_FALSE(mouse->IsSettingsWriteOwed());
        std::vector<std::wstring> told;
        for (const UserNotice& notice : user_notices::Take()) told.push_back(notice.textId);
        if (c.keptAside) {
            std::ifstream kept(file + ".unreadable-1", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), c.text);
            EXPECT_EQ(told, std::vector<std::wstring>{L"file_kept_text"});
        } else {
            EXPECT_TRUE(told.empty());
        }
    }
}

// The owed colour refused again at a later start is told, as the refusal was, and stays owed.
TEST_F(MouseReconnect, OwedColourRefusedAtAStartIsToldAndStaysMarked)
{
    const std::string before = Settings(6, 3);
    CableFirmware()->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
    PickColour(0xFF1A2B3C);
    ASSERT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"write_erro_text")});

    ASSERT_NO_FATAL_FAILURE(StartAgain());
    user_notices::Take();
    Replug();
    CableFirmware()->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
    Open();
    EXPECT_EQ(user_notices::Take(), (std::vector<UserNotice>{{L"write_erro_text", {}}}));
    EXPECT_EQ(Settings(6, 3), before);
    EXPECT_EQ(ProfileColour(), "1A 2B 3C");
    EXPECT_EQ(MarkFile(), "{\r\n   \"SettingsOwed\" : true\r\n}\r\n\r\n");
    EXPECT_TRUE(mouse->IsSettingsWriteOwed());
}

// A key table the mouse refused: after the reconnect Save is offered as for any key edit not yet
// saved, and entering and leaving the key field (as a click on another tab does) keeps it.
TEST_F(MouseReconnect, RefusedKeyTableStaysSavableAfterTheReconnect)
{
    auto* panel = shell::handlers::FindPanel<CKeySetControlUI>(mouse);
    ASSERT_NE(panel, nullptr);
    CControlUI* save = panel->FindSubControl(L"key_butt_prosave");
    ASSERT_NE(save, nullptr);
    // Key 4, the back button at position 5 of the table, becomes the forward button.
    ASSERT_EQ(Keys(15, 3), "10 08 00");
    mouse->SetFunctionPage(2);
    mouse->SelectKey(4);
    KeyInfo info = mouse->KeyAssignments()[4];
    info.current = KeyAssignment{0, 0x10, 0x10, 0x00, 0};
    mouse->SetSelectedKeyAssignment(info);
    wnd->SetKeyEditLock(false, false);
    CableFirmware()->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x09, 0, 1});
    SendNamed(L"key_butt_prosave", L"click");
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"write_erro_text")});
    EXPECT_EQ(Keys(15, 3), "10 08 00");
    EXPECT_FALSE(save->IsEnabled()) << "offered again before the reconnect";

    Replug();
    Open();
    EXPECT_TRUE(save->IsEnabled());
    EXPECT_FALSE(wnd->IsKeyEditSaved());
    SendMessageW(wnd->GetHWND(), shell::WM_HOOK_CONTROL_MSG, 1, 0);
    SendMessageW(wnd->GetHWND(), shell::WM_HOOK_CONTROL_MSG, 0, 0);
    EXPECT_FALSE(shell::CDeviceHook::IsInstalled());
    EXPECT_TRUE(save->IsEnabled()) << "leaving the key field greyed Save";
    SendNamed(L"key_butt_prosave", L"click");
    EXPECT_EQ(Keys(15, 3), "10 10 00");
    EXPECT_FALSE(save->IsEnabled());
    EXPECT_TRUE(wnd->IsKeyEditSaved());
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"write_erro_text")});
}

// Without a refused write the reconnect still takes what the mouse holds into the profile.
TEST_F(MouseReconnect, ReconnectWithNothingOwedTakesTheMousesColour)
{
    PickColour(0xFF112233);
    ASSERT_TRUE(boxes.empty());
    Replug();
    ASSERT_TRUE(memory->write("settings", 6, sim::Bytes{0x40, 0x50, 0x60}));
    Open();
    EXPECT_EQ(ProfileColour(), "40 50 60");
    EXPECT_EQ(mouse->GetLightInfo().info.Red, 0x40);
    EXPECT_EQ(Settings(6, 3), "40 50 60");
}

// The same for the box of a settings write the mouse refused on the press: it waits for the edit,
// which the mouse takes, and is told once after it.
TEST_F(MouseReconnect, DpiFieldsRefusedWriteWaitsForItsDoubleClickAndEdit)
{
    mouse->SelectSettingsTab(2);  // the DPI section
    auto* edit = Find<CEditUI>(L"DPI_edit_3");
    ASSERT_NE(edit, nullptr);
    CableFirmware()->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
    Press(edit, UIEVENT_BUTTONDOWN);
    EXPECT_TRUE(boxes.empty()) << "a box between the two presses";
    Press(edit, UIEVENT_DBLCLICK);
    ASSERT_TRUE(edit->IsEditing());
    HoldTimerTicks();
    EXPECT_TRUE(boxes.empty()) << "a box over the edit";
    edit->SetText(L"12000");
    wnd->m_pm.SetFocus(nullptr);
    HoldTimerTicks(false);
    MSG msg{};
    while (PeekMessageW(&msg, wnd->GetHWND(), shell::WM_USER_NOTICES_MSG, shell::WM_USER_NOTICES_MSG, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"write_erro_text")});
    EXPECT_EQ(Settings(12, 1), "03");
    EXPECT_EQ(Settings(43, 2), "E0 2E");
    EXPECT_FALSE(mouse->IsSettingsWriteOwed());
}

// ---- a profile folder that went read-only after the page opened
class MouseReadOnlyProfile : public MouseReconnect {
protected:
    std::string ProfileFile()
    {
        const std::wstring id = mouse->GetProfileFileName().GetData();
        return root + "/data/Dodaruvuri/mouse/" + std::string(id.begin(), id.end()) + ".Json";
    }
    std::string ProfileText()
    {
        std::ifstream in(ProfileFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::wstring NotSaved()
    {
        const std::wstring shown = std::filesystem::path(ProfileFile()).lexically_normal().wstring();
        return user_notices::Compose(Text(L"profile_save_erro_text"), {shown});
    }
    // The boxes of the action, with the notices the window shows once it is over. Only the
    // notices' wake-ups are dispatched: the window's own device scan must not bind the mouse too.
    std::vector<std::wstring> BoxesAfter()
    {
        MSG msg{};
        for (int i = 0; i < 10 && PeekMessageW(&msg, wnd->GetHWND(), shell::WM_USER_NOTICES_MSG,
                                               shell::WM_USER_NOTICES_MSG, PM_REMOVE);
             ++i)
            DispatchMessageW(&msg);
        std::vector<std::wstring> out = BoxTexts();
        boxes.clear();
        return out;
    }
    test_support::FolderMount ReadOnlyFolder()
    {
        return test_support::FolderMount::ReadOnly(std::filesystem::path(ProfileFile()).parent_path());
    }
};

// The page's own save spends its one notice; still each change the user makes afterwards is told
// with the path, and the key edit's Save stays offered so the user can try again.
TEST_F(MouseReadOnlyProfile, EveryChangeThatCouldNotBeSavedIsTold)
{
    auto* panel = shell::handlers::FindPanel<CKeySetControlUI>(mouse);
    ASSERT_NE(panel, nullptr);
    CControlUI* save = panel->FindSubControl(L"key_butt_prosave");
    ASSERT_NE(save, nullptr);
    const std::string before = ProfileText();
    ASSERT_FALSE(before.empty());
    test_support::FolderMount readOnly =
        test_support::FolderMount::ReadOnly(std::filesystem::path(ProfileFile()).parent_path());
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";

    // The program's own saves (as at an opening or on the mouse's report): told once.
    mouse->SaveProfile();
    EXPECT_EQ(BoxesAfter(), std::vector<std::wstring>{NotSaved()});
    mouse->SaveProfile();
    EXPECT_TRUE(BoxesAfter().empty());

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"colour",
         [&] {
             mouse->GetLightPanel()->SetPaletteColor(0xFF112233);
             Send(Find(L"deng_Color_Pallet"), L"colorchanged");
         }},
        {"DPI",
         [&] {
             CControlUI* edit = Find(L"DPI_edit_3");
             ASSERT_NE(edit, nullptr);
             edit->SetText(L"12000");
             Send(edit, L"killfocus");
         }},
        {"key",
         [&] {
             // Key 4, the back button at position 5 of the table, becomes the forward button.
             mouse->SetFunctionPage(2);
             mouse->SelectKey(4);
             KeyInfo info = mouse->KeyAssignments()[4];
             info.current = KeyAssignment{0, 0x10, 0x10, 0x00, 0};
             mouse->SetSelectedKeyAssignment(info);
             wnd->SetKeyEditLock(false, false);
             SendNamed(L"key_butt_prosave", L"click");
         }},
        {"the same colour again",
         [&] {
             mouse->GetLightPanel()->SetPaletteColor(0xFF112233);
             Send(Find(L"deng_Color_Pallet"), L"colorchanged");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(BoxesAfter(), std::vector<std::wstring>{NotSaved()});
        EXPECT_EQ(ProfileText(), before);
    }
    // The mouse took the key; the profile did not, so Save stays offered.
    EXPECT_EQ(Settings(6, 3), "11 22 33");
    EXPECT_EQ(mouse->GetDpiStages()[3].DpiX(), 12000);
    EXPECT_EQ(Keys(15, 3), "10 10 00");
    EXPECT_TRUE(save->IsEnabled()) << "Save greyed as after a save that worked";
    EXPECT_FALSE(wnd->IsKeyEditSaved());

    // Once the folder takes writes again, the same Save works and greys.
    ASSERT_TRUE(readOnly.SetReadOnly(false));
    SendNamed(L"key_butt_prosave", L"click");
    EXPECT_TRUE(BoxesAfter().empty());
    EXPECT_FALSE(save->IsEnabled());
    EXPECT_TRUE(wnd->IsKeyEditSaved());
    Json::Value doc;
    std::ifstream(ProfileFile()) >> doc;
    EXPECT_EQ(doc["Device"][0]["KeyList"][4]["Assignment"].asInt(), 0x101000);
    EXPECT_EQ(doc["Device"][0]["DPIStages"]["StageDPIs"][3]["StageDPIX"].asInt(), 12000);
}

// A typed DPI value is saved when its field loses the focus, also to the box that tells of a
// failed save: that is no new change, and one box follows, not one box after the other.
TEST_F(MouseReadOnlyProfile, AFieldLosingItsFocusToTheBoxBringsNoFurtherBox)
{
    CControlUI* edit = Find(L"DPI_edit_3");
    ASSERT_NE(edit, nullptr);
    test_support::FolderMount readOnly =
        test_support::FolderMount::ReadOnly(std::filesystem::path(ProfileFile()).parent_path());
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    UISetMessageBoxResponder([&](HWND, const std::wstring& text, const std::wstring&, UINT) {
        boxes.push_back({text, 0});
        // The box takes the focus from the field (a few times at most, should each bring a box).
        if (boxes.size() < 5) Send(edit, L"killfocus");
        return IDOK;
    });
    edit->SetText(L"12000");
    Send(edit, L"killfocus");
    EXPECT_EQ(BoxesAfter(), std::vector<std::wstring>{NotSaved()});
    EXPECT_EQ(BoxesAfter(), std::vector<std::wstring>{});
}

// A colour change gets one box whose words are true: the mouse refusing it and the profile not
// taking it are each told as such, and both at once in one box, without the mark's notice (a
// reconnect would bring the profile's old colour, not the change).
TEST_F(MouseReadOnlyProfile, ColourChangeIsOneBoxThatTellsWhatFailed)
{
    test_support::FolderMount readOnly = ReadOnlyFolder();
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    const std::string before = ProfileText();
    const std::wstring shown = std::filesystem::path(ProfileFile()).lexically_normal().wstring();
    struct Case {
        const char* name;
        bool writable;
        bool refused;
        std::uint32_t colour;
        std::vector<std::wstring> told;
    };
    // The first refusal is the one whose mark cannot be written: it comes first.
    const Case cases[] = {
        {"saved nowhere", false, true, 0xFF112233,
         {user_notices::Compose(Text(L"write_unsaved_erro_text"), {shown})}},
        {"not saved, taken", false, false, 0xFF445566, {NotSaved()}},
        {"saved, refused", true, true, 0xFF778899, {Text(L"write_erro_text")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(readOnly.SetReadOnly(!c.writable));
        const std::string colour = Settings(6, 3);
        if (c.refused) CableFirmware()->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
        PickColour(c.colour);
        EXPECT_EQ(BoxesAfter(), c.told);
        char bytes[16];
        std::snprintf(bytes, sizeof bytes, "%02X %02X %02X", (c.colour >> 16) & 0xFF, (c.colour >> 8) & 0xFF,
                      c.colour & 0xFF);
        EXPECT_EQ(Settings(6, 3), c.refused ? colour : bytes);
        if (c.writable) {
            EXPECT_EQ(ProfileColour(), bytes);
        } else {
            EXPECT_EQ(ProfileText(), before);
            EXPECT_EQ(MarkFile(), "(none)");
        }
    }
}

// The profile save that failed before the colour's action, its notice not yet shown, is no
// failure of this change: the refusal's box says the change is kept, and the old notice follows.
TEST_F(MouseReadOnlyProfile, EarlierFailedSaveLeavesTheRefusalsOwnBox)
{
    test_support::FolderMount readOnly = ReadOnlyFolder();
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    mouse->SaveProfile();  // the program's own, as on a report of the mouse
    ASSERT_TRUE(readOnly.SetReadOnly(false));
    CableFirmware()->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
    PickColour(0xFF0A0B0C);
    EXPECT_EQ(BoxesAfter(), (std::vector<std::wstring>{Text(L"write_erro_text"), NotSaved()}));
    EXPECT_EQ(ProfileColour(), "0A 0B 0C");
}

// A press on a DPI field is the first half of the double click that edits it: the press's failed
// save waits while the second press may come and while the edit is in use, and is told once
// when the edit is done. The typed value reaches the mouse.
TEST_F(MouseReadOnlyProfile, DpiFieldsFailedSaveWaitsForItsDoubleClickAndEdit)
{
    mouse->SelectSettingsTab(2);  // the DPI section
    auto* edit = Find<CEditUI>(L"DPI_edit_3");
    ASSERT_NE(edit, nullptr);
    test_support::FolderMount readOnly = ReadOnlyFolder();
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    const std::string before = ProfileText();

    Press(edit, UIEVENT_BUTTONDOWN);
    EXPECT_EQ(Settings(12, 1), "03");
    EXPECT_EQ(BoxesAfter(), std::vector<std::wstring>{}) << "a box between the two presses";
    Press(edit, UIEVENT_DBLCLICK);
    ASSERT_TRUE(edit->IsEditing());
    HoldTimerTicks();
    EXPECT_EQ(BoxesAfter(), std::vector<std::wstring>{}) << "a box over the edit";
    ASSERT_TRUE(edit->IsEditing());
    edit->SetText(L"12000");
    wnd->m_pm.SetFocus(nullptr);  // Enter, or a click elsewhere
    EXPECT_EQ(BoxesAfter(), std::vector<std::wstring>{NotSaved()});
    EXPECT_EQ(Settings(43, 2), "E0 2E");
    EXPECT_EQ(ProfileText(), before);

    // A press alone: the box comes once the double click can no longer.
    Press(edit, UIEVENT_BUTTONDOWN);
    EXPECT_EQ(BoxesAfter(), std::vector<std::wstring>{});
    HoldTimerTicks();
    EXPECT_EQ(BoxesAfter(), std::vector<std::wstring>{NotSaved()});
}

}  // namespace
