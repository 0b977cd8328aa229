// Option and key handlers on the keyboard page against the simulated keyboard.
#include <json/json.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>

#include "device_io/UserNotices.h"
#include "panels/KeyCodeTables.h"
#include "panels/KeySetControl.h"
#include "panels/LightControl.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIOption.h"
#include "platform/input/hook.h"
#include "shell/MainWndHandlers.h"
#include "shell/ShellMessages.h"
#include "shell_devices/sim_pages.h"

namespace {

using namespace shell_devices;

class KeyboardHandlers : public SimulatedKeyboard {
protected:
    std::string ProfileFile() const
    {
        std::wstring path = keyboard->GetProfilePath().Str();
        std::replace(path.begin(), path.end(), L'\\', L'/');
        std::ifstream in(std::filesystem::path(path), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string Light(std::uint32_t offset, std::size_t length) const
    {
        return Hex(memory->read("light", offset, length).value_or(Bytes{}));
    }
    std::string Settings(std::uint32_t offset, std::size_t length) const
    {
        return Hex(memory->read("settings", offset, length).value_or(Bytes{}));
    }
    // "RR GG BB" of the profile document on disk.
    std::string ProfileColour() const
    {
        Json::Value doc;
        std::istringstream(ProfileFile()) >> doc;
        const Json::Value& info = doc["Device"][0]["LightInfo"];
        char text[16];
        std::snprintf(text, sizeof text, "%02X %02X %02X", info["Red"].asUInt(), info["Green"].asUInt(),
                      info["Blue"].asUInt());
        return text;
    }
    // The connection closed as the binding closes it, the keyboard unplugged and plugged again on
    // the same memory, and opened as the binding opens it; a fault for the new keyboard goes in
    // before the opening.
    void Reconnect(std::optional<sim::Fault> fault = std::nullopt)
    {
        CloseAndUnplug(keyboard, cable, receiver);
        cable = Simulator().plug(sim::models::keyboardOnCable(memory));
        receiver = Simulator().plug(sim::models::keyboardReceiver(memory));
        if (fault) Simulator().firmwareAs<sim::models::KeyboardFirmware>(cable)->injectFault(*fault);
        ASSERT_NO_FATAL_FAILURE(OpenOnCableAndReceiver(*keyboard, SimulatedMouse::FindPath(cable, 1, 4),
                                                       SimulatedMouse::FindPath(receiver, 1, 4)));
    }
    void UseLightMode(int mode)
    {
        PackedLightSetting setting = keyboard->GetLightInfo();
        setting.info.SelectItem = static_cast<BYTE>(mode);
        keyboard->SetLightInfo(setting);
        keyboard->ApplyLightSettings();
    }
};

// The colour the keyboard refused is kept in the profile and goes to the keyboard at the
// reconnect, or at the one after when the keyboard refuses again; with nothing owed the
// keyboard's own colour comes into the profile.
TEST_F(KeyboardHandlers, ColourTheKeyboardDidNotTakeGoesToItAtTheReconnect)
{
    const std::string before = Settings(6, 3);
    const sim::Fault refusal{sim::FaultKind::StatusFF, 0x06, 0, 1};
    Simulator().firmwareAs<sim::models::KeyboardFirmware>(cable)->injectFault(refusal);
    keyboard->GetLightPanel()->SetPaletteColor(0xFF123456);
    Send(Find(L"deng_Color_Pallet"), L"colorchanged");
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"write_erro_text")});
    EXPECT_EQ(Settings(6, 3), before);
    EXPECT_EQ(ProfileColour(), "12 34 56");

    user_notices::Take();
    ASSERT_NO_FATAL_FAILURE(Reconnect(refusal));
    EXPECT_EQ(Settings(6, 3), before);
    EXPECT_EQ(ProfileColour(), "12 34 56") << "the keyboard's colour came over the profile";
    EXPECT_TRUE(keyboard->IsSettingsWriteOwed());
    EXPECT_EQ(user_notices::Take(), (std::vector<UserNotice>{{L"write_erro_text", {}}})) << "the refusal untold";

    ASSERT_NO_FATAL_FAILURE(Reconnect());
    EXPECT_EQ(Settings(6, 3), "12 34 56");
    EXPECT_EQ(ProfileColour(), "12 34 56");
    EXPECT_EQ(keyboard->GetLightInfo().info.Red, 0x12);
    EXPECT_FALSE(keyboard->IsSettingsWriteOwed());

    ASSERT_TRUE(memory->write("settings", 6, sim::Bytes{0x40, 0x50, 0x60}));
    ASSERT_NO_FATAL_FAILURE(Reconnect());
    EXPECT_EQ(ProfileColour(), "40 50 60");
    EXPECT_EQ(keyboard->GetLightInfo().info.Red, 0x40);
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"write_erro_text")});
}

// The colour the keyboard refused outlasts the program: the next start's page, the keyboard
// plugged again after it, writes the profile's colour over the keyboard's settings and the mark
// in the user folder goes.
TEST_F(KeyboardHandlers, ColourTheKeyboardDidNotTakeGoesToItAfterARestart)
{
    const std::string before = Settings(6, 3);
    Simulator().firmwareAs<sim::models::KeyboardFirmware>(cable)->injectFault(
        sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
    keyboard->GetLightPanel()->SetPaletteColor(0xFF123456);
    Send(Find(L"deng_Color_Pallet"), L"colorchanged");
    ASSERT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"write_erro_text")});
    const std::string mark = root + "/data/Dodaruvuri/keyboard/SettingsOwed.config";
    EXPECT_TRUE(std::filesystem::exists(mark));

    ASSERT_NO_FATAL_FAILURE(StartAgain());
    EXPECT_EQ(Settings(6, 3), before);
    ASSERT_NO_FATAL_FAILURE(Reconnect());
    EXPECT_EQ(Settings(6, 3), "12 34 56");
    EXPECT_EQ(ProfileColour(), "12 34 56");
    EXPECT_EQ(keyboard->GetLightInfo().info.Red, 0x12);
    EXPECT_FALSE(std::filesystem::exists(mark));
    EXPECT_FALSE(keyboard->IsSettingsWriteOwed());
}

// A start that finds the profile unreadable, the mark of a refused colour present: the colour
// owed went with the file. The keyboard keeps its own colour, which the new profile takes as
// any new profile does; the file is kept aside as it was, told of once, and the mark goes.
TEST_F(KeyboardHandlers, UnreadableProfileAtAStartKeepsTheKeyboardsOwnColour)
{
    const std::string folder = root + "/data/Dodaruvuri/keyboard/";
    const struct {
        const char* what;
        std::function<std::string()> file;
    } cases[] = {
        {"profile document",
         [&] {
             std::wstring path = keyboard->GetProfilePath().Str();
             std::replace(path.begin(), path.end(), L'\\', L'/');
             return std::filesystem::path(path).string();
         }},
        {"profile list", [&] { return folder + "ProfileList.ini"; }},
    };
    const std::string damaged = "{\"Device\": [{\"LightInfo\": ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Simulator().firmwareAs<sim::models::KeyboardFirmware>(cable)->injectFault(
            sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
        keyboard->GetLightPanel()->SetPaletteColor(0xFF123456);
        Send(Find(L"deng_Color_Pallet"), L"colorchanged");
        ASSERT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"write_erro_text")});
        boxes.clear();
        ASSERT_TRUE(std::filesystem::exists(folder + "SettingsOwed.config"));
        const std::string file = c.file();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;

        user_notices::Take();
        ASSERT_NO_FATAL_FAILURE(StartAgain());
        ASSERT_TRUE(memory->write("settings", 6, sim::Bytes{0xFF, 0x80, 0x00}));
        ASSERT_NO_FATAL_FAILURE(Reconnect());
        EXPECT_EQ(Settings(6, 3), "FF 80 00");
        EXPECT_EQ(ProfileColour(), "FF 80 00");
        EXPECT_EQ(keyboard->GetLightInfo().info.Red, 0xFF);
        EXPECT_FALSE(std::filesystem::exists(folder + "SettingsOwed.config"));
        EXPECT_FALSE(keyboard->IsSettingsWriteOwed());
        std::ifstream kept(file + ".unreadable-1", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), damaged);
        std::vector<std::wstring> told;
        for (const UserNotice& notice : user_notices::Take()) told.push_back(notice.textId);
        EXPECT_EQ(told, std::vector<std::wstring>{L"file_kept_text"});
    }
}

TEST_F(KeyboardHandlers, PollingRateGoesToTheProfileAndTheDevice)
{
    auto* option = Find<COptionUI>(L"polling_rate_option_3");
    ASSERT_NE(option, nullptr);
    option->Selected(true, false);
    Send(option, L"selectchanged");
    EXPECT_EQ(keyboard->GetKeyboardOptions().PollingRate, 3);
    EXPECT_EQ(Hex(memory->read("settings", 22, 1).value_or(Bytes{})), "03");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(KeyboardHandlers, KeyDefaultIsWrittenAtOnce)
{
    keyboard->SetFunctionPage(2);
    keyboard->SelectKey(8);
    SendNamed(L"key_butt_keydefalut", L"click");
    const std::vector<int> sent = Commands();
    EXPECT_FALSE(sent.empty());
    EXPECT_EQ(sent.empty() ? 0 : sent.back(), 0x02);
    EXPECT_FALSE(wnd->IsKeyEditSaved());
}

TEST_F(KeyboardHandlers, CapturedKeyChangesTheSelectedKeyInMemoryOnly)
{
    const std::vector<KeyInfo> before = keyboard->GetKeyAssignments();
    int key = -1;
    for (std::size_t i = 0; i < before.size() && key < 0; ++i) {
        if (before[i].current.kind == 0x20 && before[i].current.p2 != 0x06) key = static_cast<int>(i);
    }
    ASSERT_GE(key, 0);
    keyboard->SetFunctionPage(2);
    keyboard->SelectKey(key);
    const std::string file = ProfileFile();
    // The keyboard-key function, then C (row 10) as the hook reports it while the panel waits.
    auto* panel = shell::handlers::FindPanel<CKeySetControlUI>(keyboard);
    ASSERT_NE(panel, nullptr);
    auto* functions = Find<CComboUI>(L"keyset_function_combo");
    ASSERT_NE(functions, nullptr);
    int item = -1;
    for (int i = 0; i < functions->GetCount() && item < 0; ++i) {
        if (panel->GetFunctionPageAt(i) == 6) item = i;
    }
    ASSERT_GE(item, 0);
    functions->SelectItem(item, false, false);
    Send(functions, L"itemselect");
    const ScanCodeRow& c = ScanCodes[10];
    KBDLLHOOKSTRUCT record{c.vk, c.scan, c.extended ? 1u : 0u, 0, 0};
    SendMessageW(wnd->GetHWND(), shell::HookMessages().Id(HookKeySingleKey), WM_KEYDOWN, reinterpret_cast<LPARAM>(&record));

    const std::vector<KeyInfo> after = keyboard->GetKeyAssignments();
    ASSERT_EQ(after.size(), before.size());
    const KeyAssignment& a = after[static_cast<std::size_t>(key)].current;
    EXPECT_EQ((std::array<int, 3>{a.kind, a.p1, a.p2}), (std::array<int, 3>{0x20, 0x00, 0x06}));
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (static_cast<int>(i) != key) {
            EXPECT_TRUE(after[i].current == before[i].current) << i;
        }
    }
    // Nothing reaches the device or the file before the save button.
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(ProfileFile(), file);
    EXPECT_FALSE(wnd->IsKeyEditSaved());

    SendNamed(L"key_butt_prosave", L"click");
    EXPECT_NE(ProfileFile(), file);
    const std::vector<int> sent = Commands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), 0x02);
}

TEST_F(KeyboardHandlers, CustomGroupChoiceWritesTheGroupAndSendsItsColours)
{
    UseLightMode(20);
    ASSERT_TRUE(memory->write("light", 0, Bytes(6, 0)));
    Simulator().clearTraffic(cable);
    auto* combo = Find<CComboUI>(L"light_combo_custommodeSelect");
    ASSERT_NE(combo, nullptr);
    ASSERT_GT(combo->GetCount(), 0);
    combo->SelectItem(0, false, false);
    Send(combo, L"itemselect");
    EXPECT_EQ(keyboard->Profile().GetCustomLightModeGroupIndex(), 0);
    EXPECT_EQ(keyboard->GetLightInfo().info.CustomGroup, 0);
    EXPECT_EQ(Hex(memory->read("settings", 25, 1).value_or(Bytes{})), "00");
    // The template's group 0 is white on every key.
    EXPECT_EQ(Light(0, 6), "FF FF FF FF FF FF");
    const std::vector<int> sent = Commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), 0x0B), sent.end());
}

TEST_F(KeyboardHandlers, ResetSendsTheCustomColoursWithTheKeyTable)
{
    ASSERT_TRUE(memory->write("light", 0, Bytes(6, 0)));
    Simulator().clearTraffic(cable);
    SendNamed(L"device_reset_btn", L"click");
    // White at full level, scaled by level / 256.
    EXPECT_EQ(Light(0, 6), "FE FE FE FE FE FE");
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"message_text_22")});
}

}  // namespace
