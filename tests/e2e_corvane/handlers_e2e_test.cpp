// Whole user paths through the test build of corvane under a private X server and bus, with the
// simulator served by this test, so the device's memory is read directly: xdotool clicks and
// types where the program says its controls are.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <json/json.h>

#include "app_fixture.h"
#include "user_json.h"
#include "sim/CommandEngine.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

// After gtest and the simulator: X.h defines None.
#include "e2e_dui/x_witness.h"

namespace {

class HandlersE2E : public CorvaneApp {
protected:
    HandlersE2E() : CorvaneApp("handlers-e2e") {}
    // Chooses the key on the page's picture once, then waits for the page to have chosen it
    // and for the key panel to show it.
    bool ChooseKey(int key)
    {
        const std::string number = std::to_string(key);
        return Click("key_" + number) && WaitFor([&] { return Ask("selkey") == number; }) &&
               WaitFor([&] { return Shown("keyset_function_combo") || Shown("keyset_fixed_label"); });
    }
    std::string Read(const std::shared_ptr<sim::DeviceMemory>& from, const char* region, std::uint32_t offset,
                     std::size_t length) const
    {
        return Hex(from->read(region, offset, length).value_or(sim::Bytes{}));
    }
    std::string Settings(std::uint32_t offset, std::size_t length) const
    {
        return Hex(memory->read("settings", offset, length).value_or(sim::Bytes{}));
    }
    // A JSON file of a device's user folder (null when missing or unreadable).
    Json::Value Document(const std::string& relative) const
    {
        return ParseUserJson(UserFile(relative));
    }
    Json::Value MouseDocument(const std::string& name) const { return Document("mouse/" + name); }
};

TEST_F(HandlersE2E, DpiTypedOnTheMouseReachesItsSettings)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    // The DPI section of the mouse's settings, then stage 3's edit.
    ASSERT_TRUE(ClickFor("mouse_device_seting_option_2", [&] { return Shown("DPI_edit_3"); }))
        << "the DPI section did not show";
    // A press on a DPI field makes its stage the active one; a double click edits it.
    EXPECT_TRUE(ClickFor("DPI_edit_3", [&] { return Settings(12, 1) == "03"; })) << Settings(12, 1);
    EXPECT_EQ(Ask("editing DPI_edit_3"), "0");
    ASSERT_TRUE(ClickFor("DPI_edit_3", [&] { return Ask("editing DPI_edit_3") == "1"; }, 2))
        << "the edit did not start editing";
    Xdo("key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
    Xdo("type 30000");
    ASSERT_TRUE(WaitFor([&] { return Ask("text DPI_edit_3") == "30000"; })) << Ask("text DPI_edit_3");
    // Leaving the edit stores the clamped value and writes it.
    ASSERT_TRUE(Click("DPI_edit_2"));
    EXPECT_TRUE(WaitFor([&] { return Settings(43, 2) == "90 65"; })) << Settings(43, 2);
    int px = 0, py = 0;
    ASSERT_TRUE(Where("DPI_edit_3", px, py));
    const std::string shot = std::string(E2E_OUT_DIR) + "mouse_dpi.png";
    RunCommand("import -display " + x.Display() + " -window " + window + " " + shot);
}

TEST_F(HandlersE2E, KeyboardPollingRateReachesItsSettings)
{
    std::shared_ptr<sim::DeviceMemory> keyboard = sim::models::keyboardMemory();
    simulator.plug(sim::models::keyboardOnCable(keyboard));
    Start();
    ASSERT_TRUE(ClickFor("system_Op_tab", [&] { return Shown("polling_rate_option_3"); }))
        << "the keyboard's system tab did not show";
    EXPECT_TRUE(ClickFor("polling_rate_option_3", [&] { return Read(keyboard, "settings", 22, 1) == "03"; }))
        << Read(keyboard, "settings", 22, 1);
}

TEST_F(HandlersE2E, KeyChoiceIsSavedIntoTheMouseKeyTable)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(ClickFor("key_Op_tab", [&] { return Shown("key_4"); })) << "the keys tab did not show";
    // Key 4 (back) is position 5 of the mouse's key table.
    ASSERT_EQ(Read(memory, "keys", 15, 3), "10 08 00");
    ASSERT_TRUE(ChooseKey(4)) << "key 4 was not chosen: " << Ask("selkey");
    // The eighth function is the media keys; their second item is play/pause.
    ASSERT_TRUE(ChooseItem("keyset_function_combo", 7)) << Ask("sel keyset_function_combo");
    ASSERT_TRUE(WaitFor([&] { return Shown("keyset_media_combo"); }));
    ASSERT_TRUE(ChooseItem("keyset_media_combo", 1)) << Ask("sel keyset_media_combo");
    // The choice made Save live; a loaded machine may take a while to show it.
    ASSERT_TRUE(WaitFor([&] { return Enabled("key_butt_prosave"); }, 30000));
    // A choice changes the profile in memory only: the device gets it with the save button.
    EXPECT_EQ(Read(memory, "keys", 15, 3), "10 08 00");
    // One click writes the macros and the key table; a loaded machine may take a while.
    EXPECT_TRUE(ClickFor("key_butt_prosave", [&] { return Read(memory, "keys", 15, 3) == "30 CD 00"; }, 1, 15000))
        << Read(memory, "keys", 15, 3);
}

TEST_F(HandlersE2E, KeyPanelFollowsTheNextKeyAndTheProfileChoice)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(ClickFor("key_Op_tab", [&] { return Shown("key_4"); })) << "the keys tab did not show";
    ASSERT_TRUE(ChooseKey(4)) << "key 4 was not chosen: " << Ask("selkey");
    ASSERT_TRUE(ChooseItem("keyset_function_combo", 7)) << Ask("sel keyset_function_combo");
    ASSERT_TRUE(WaitFor([&] { return Shown("keyset_media_combo"); }));
    ASSERT_TRUE(ChooseItem("keyset_media_combo", 1)) << Ask("sel keyset_media_combo");
    ASSERT_TRUE(WaitFor([&] { return Enabled("key_butt_prosave"); }, 30000));
    ASSERT_TRUE(ClickFor("key_butt_prosave", [&] { return Read(memory, "keys", 15, 3) == "30 CD 00"; }, 1, 15000));
    // The first click on another key after the save selects it.
    ASSERT_TRUE(Click("key_3"));
    EXPECT_TRUE(WaitFor([&] { return Ask("selkey") == "3"; }, 15000)) << Ask("selkey");
    RunCommand("import -display " + x.Display() + " -window " + window + " " + std::string(E2E_OUT_DIR) +
               "mouse_key_after_save.png");
    ASSERT_TRUE(ChooseKey(4)) << Ask("selkey");
    ASSERT_EQ(Ask("sel keyset_function_combo").substr(0, 2), "7 ");
    const std::string first = Ask("profile");

    // A new profile holds the template's keys: the panel shows key 4's default.
    ASSERT_TRUE(ClickFor("profile_fun_spread_btn", [&] { return Shown("device_add_btn"); }, 1, 15000));
    ASSERT_TRUE(ClickFor("device_add_btn", [&] { return BoxShown(); }));
    ASSERT_TRUE(ConfirmBox());
    ASSERT_TRUE(WaitFor([&] { return Ask("profile") != first; })) << Ask("profile");
    EXPECT_EQ(Ask("sel keyset_function_combo").substr(0, 2), "0 ") << Ask("sel keyset_function_combo");
    EXPECT_TRUE(WaitFor([&] { return Read(memory, "keys", 15, 3) == "10 08 00"; })) << Read(memory, "keys", 15, 3);
    // Back on the first profile the panel shows its media key again.
    ASSERT_TRUE(ChooseItem("device_profile_combo", 0)) << Ask("sel device_profile_combo");
    ASSERT_TRUE(WaitFor([&] { return Ask("profile") == first; }, 15000)) << Ask("profile");
    EXPECT_EQ(Ask("sel keyset_function_combo").substr(0, 2), "7 ") << Ask("sel keyset_function_combo");
    EXPECT_EQ(Ask("sel keyset_media_combo").substr(0, 2), "1 ") << Ask("sel keyset_media_combo");
}

TEST_F(HandlersE2E, FixedKeysSayTheirFunctionIsFixed)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(ClickFor("key_Op_tab", [&] { return Shown("key_8"); })) << "the keys tab did not show";
    // GM (key 8) and M8 (key 9): one line in place of the function pages.
    for (int key : {8, 9}) {
        ASSERT_TRUE(ChooseKey(key)) << key << ": " << Ask("selkey");
        ASSERT_TRUE(WaitFor([&] { return Shown("keyset_fixed_label"); })) << key;
        EXPECT_FALSE(Shown("keyset_function_combo")) << key;
        EXPECT_EQ(Ask("text keyset_fixed_label"), "This key's function is fixed by the device and cannot be changed.");
        ASSERT_TRUE(ChooseKey(4)) << key << " then key 4: " << Ask("selkey");
        EXPECT_FALSE(Shown("keyset_fixed_label")) << key;
    }
    ASSERT_TRUE(ChooseKey(8)) << Ask("selkey");
    RunCommand("import -display " + x.Display() + " -window " + window + " " + std::string(E2E_OUT_DIR) + "mouse_fixed_key.png");
}

// Key 4 of the mouse on "Keyboard key", the key field clicked (the capture then holds the
// keyboard) and F6 pressed.
#define CAPTURE_F6_ON_MOUSE_KEY_4(other)                                                              \
    ASSERT_TRUE(ClickFor("key_Op_tab", [&] { return Shown("key_4"); })) << "the keys tab did not show"; \
    ASSERT_EQ(Read(memory, "keys", 15, 3), "10 08 00");                                              \
    ASSERT_TRUE(ChooseKey(4)) << "key 4 was not chosen: " << Ask("selkey");                          \
    /* The seventh function is a key of the keyboard. */                                             \
    ASSERT_TRUE(ChooseItem("keyset_function_combo", 6)) << Ask("sel keyset_function_combo");         \
    ASSERT_TRUE(ClickFor("keyset_keyboard_text_edit", [&] { return !(other).KeyboardFree(); }))      \
        << "the capture did not start";                                                              \
    Xdo("key F6");                                                                                   \
    ASSERT_TRUE(WaitFor([&] { return Ask("text keyset_keyboard_text_edit") == "F6"; }, 20000))       \
        << Ask("text keyset_keyboard_text_edit")

TEST_F(HandlersE2E, CapturedKeyIsSavedIntoTheMouseKeyTableAndTheProfile)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    XWitness other(x.Display());
    ASSERT_TRUE(other.Ok());
    CAPTURE_F6_ON_MOUSE_KEY_4(other);
    // The press on Save takes the focus from the field first, which ends the capture: that one
    // click must still save the key taken.
    EXPECT_TRUE(ClickFor("key_butt_prosave", [&] { return Read(memory, "keys", 15, 3) == "20 00 3F"; }, 1, 15000))
        << Read(memory, "keys", 15, 3);
    EXPECT_EQ(Clicks("key_butt_prosave"), 1);
    EXPECT_TRUE(WaitFor([&] { return other.KeyboardFree(); })) << "the capture still holds the keyboard";
    EXPECT_TRUE(WaitFor([&] { return !Enabled("key_butt_prosave"); })) << "Save stayed live after the save";
    // The first click on another key after the save selects it.
    ASSERT_TRUE(ClickFor("key_3", [&] { return Ask("selkey") == "3"; }, 1, 15000)) << Ask("selkey");
    const Json::Value list = MouseDocument("ProfileList.ini");
    const std::string uuid = list["profilelist"][0]["profileUUID"].asString();
    ASSERT_FALSE(uuid.empty()) << UserFile("mouse/ProfileList.ini");
    const Json::Value key = MouseDocument(uuid + ".Json")["Device"][0]["KeyList"][4];
    // Kind 0x20, no modifier, usage 0x3F; the default stays the back button.
    EXPECT_EQ(key["Assignment"].asInt(), 0x20003F) << key.toStyledString();
    EXPECT_EQ(key["DefaultAssignment"].asInt(), 0x100800) << key.toStyledString();
}

TEST_F(HandlersE2E, ApplyAfterACapturedKeyTakesTheOneClickAndLeavesSaveLive)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    XWitness other(x.Display());
    ASSERT_TRUE(other.Ok());
    CAPTURE_F6_ON_MOUSE_KEY_4(other);
    // The press on Apply ends the capture; the window has the click, and the key is still to be
    // saved: nothing written yet, Save live.
    ASSERT_TRUE(ClickTaken("key_butt_keysave")) << "the click on Apply was swallowed";
    EXPECT_TRUE(WaitFor([&] { return other.KeyboardFree(); })) << "the capture still holds the keyboard";
    EXPECT_TRUE(Enabled("key_butt_prosave"));
    EXPECT_EQ(Read(memory, "keys", 15, 3), "10 08 00");
    EXPECT_TRUE(ClickFor("key_butt_prosave", [&] { return Read(memory, "keys", 15, 3) == "20 00 3F"; }, 1, 15000))
        << Read(memory, "keys", 15, 3);
}

TEST_F(HandlersE2E, CapturedKeyIsSavedIntoTheKeyboardKeyTableAndTheProfile)
{
    std::shared_ptr<sim::DeviceMemory> keyboard = sim::models::keyboardMemory();
    simulator.plug(sim::models::keyboardOnCable(keyboard));
    Start();
    XWitness other(x.Display());
    ASSERT_TRUE(other.Ok());
    // F6's entry in the keyboard's own key table.
    const sim::Bytes table = keyboard->read("keys", 0, 510).value_or(sim::Bytes{});
    std::size_t f6 = table.size();
    for (std::size_t at = 0; at + 3 <= table.size() && f6 == table.size(); at += 3) {
        if (table[at] == 0x20 && table[at + 1] == 0x00 && table[at + 2] == 0x3F) f6 = at;
    }
    ASSERT_LT(f6, table.size()) << "F6 is not in the key table";
    const auto f6Entry = [&] { return Read(keyboard, "keys", static_cast<std::uint32_t>(f6), 3); };
    ASSERT_TRUE(ClickFor("key_Op_tab", [&] { return Shown("key_6"); })) << "the keys tab did not show";
    ASSERT_TRUE(ChooseKey(6)) << "F6 was not chosen: " << Ask("selkey");
    ASSERT_TRUE(ChooseItem("keyset_function_combo", 6)) << Ask("sel keyset_function_combo");
    // The panel's buttons sit below the keys: the page is scrolled down to them.
    int px = 0, py = 0;
    ASSERT_TRUE(Where("key_6", px, py));
    Xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
    for (int notch = 0; notch < 20 && !(Shown("key_butt_prosave") && Shown("keyset_keyboard_text_edit")); ++notch) {
        Xdo("click 5");
        WaitFor([&] { return Shown("key_butt_prosave"); }, 500);
    }
    ASSERT_TRUE(Shown("key_butt_prosave") && Shown("keyset_keyboard_text_edit")) << "the panel's buttons are out of sight";
    ASSERT_TRUE(ClickFor("keyset_keyboard_text_edit", [&] { return !other.KeyboardFree(); })) << "the capture did not start";
    Xdo("key F8");
    ASSERT_TRUE(WaitFor([&] { return Ask("text keyset_keyboard_text_edit") == "F8"; }, 20000))
        << Ask("text keyset_keyboard_text_edit");
    EXPECT_EQ(f6Entry(), "20 00 3F") << "written before Save";
    EXPECT_TRUE(ClickFor("key_butt_prosave", [&] { return f6Entry() == "20 00 41"; }, 1, 15000)) << f6Entry();
    EXPECT_EQ(Clicks("key_butt_prosave"), 1);
    EXPECT_TRUE(WaitFor([&] { return other.KeyboardFree(); })) << "the capture still holds the keyboard";
    const Json::Value list = Document("keyboard/ProfileList.ini");
    const std::string uuid = list["profilelist"][0]["profileUUID"].asString();
    ASSERT_FALSE(uuid.empty()) << UserFile("keyboard/ProfileList.ini");
    const Json::Value key = Document("keyboard/" + uuid + ".Json")["Device"][0]["KeyList"][6];
    EXPECT_EQ(key["Assignment"].asInt(), 0x200041) << key.toStyledString();
    EXPECT_EQ(key["DefaultAssignment"].asInt(), 0x20003F) << key.toStyledString();
}

TEST_F(HandlersE2E, NewProfileIsShownStoredAndWrittenInOneStep)
{
    const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    // The first profile made to differ from the template on the mouse: stage 3 active.
    ASSERT_TRUE(ClickFor("mouse_device_seting_option_2", [&] { return Shown("DPI_edit_3"); }))
        << "the DPI section did not show";
    const std::string templateStage = Settings(12, 1);
    ASSERT_NE(templateStage, "03");
    ASSERT_TRUE(ClickFor("DPI_edit_3", [&] { return Settings(12, 1) == "03"; })) << Settings(12, 1);

    ASSERT_TRUE(ClickFor("profile_fun_spread_btn", [&] { return Shown("device_add_btn"); }, 1, 15000));
    ASSERT_TRUE(ClickFor("device_add_btn", [&] { return BoxShown(); }));
    ASSERT_TRUE(ConfirmBox());
    ASSERT_TRUE(WaitFor([&] { return Items("device_profile_combo") == 2; })) << Items("device_profile_combo");
    // Screen, list file, page and mouse all on the new profile.
    EXPECT_EQ(Ask("sel device_profile_combo"), "1 Profile2");
    const Json::Value list = MouseDocument("ProfileList.ini");
    EXPECT_EQ(list["profileselect"].asInt(), 1) << UserFile("mouse/ProfileList.ini");
    EXPECT_EQ(list["profilelist"][1]["profilename"].asString(), "Profile2");
    const std::string uuid = list["profilelist"][1]["profileUUID"].asString();
    EXPECT_EQ(Ask("profile"), uuid);
    EXPECT_TRUE(WaitFor([&] { return Settings(12, 1) == templateStage; })) << Settings(12, 1);
    const std::string written = Settings(0, 64);
    RunCommand("import -display " + x.Display() + " -window " + window + " " + std::string(E2E_OUT_DIR) +
               "mouse_new_profile.png");

    // The next start opens the same profile: what it writes changes nothing on the mouse.
    const std::size_t seen = simulator.traffic(mouse).size();
    Restart();
    // The start's settings write: its three chunks (0x06), then the closing 0x02.
    auto settingsWritten = [&] {
        int chunks = 0;
        const std::vector<sim::TrafficRecord> records = simulator.traffic(mouse);
        for (std::size_t i = seen; i < records.size(); ++i) {
            const sim::TrafficRecord& r = records[i];
            if (r.kind != sim::ReportKind::Output || r.bytes.size() <= 3 || r.bytes[0] != 4) continue;
            if (r.bytes[3] == 0x06) ++chunks;
            if (r.bytes[3] == 0x02 && chunks >= 3) return true;
        }
        return false;
    };
    ASSERT_TRUE(WaitFor(settingsWritten, 30000)) << "the start wrote no settings";
    ASSERT_TRUE(WaitFor([&] { return Ask("sel device_profile_combo") == "1 Profile2"; }))
        << Ask("sel device_profile_combo");
    EXPECT_EQ(Settings(0, 64), written);
}

TEST_F(HandlersE2E, RefusedProfileNameOnEnterShowsOneBoxAndRenamesNothing)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    // The list is made when the mouse's page is first bound.
    ASSERT_TRUE(WaitFor([&] { return UserFile("mouse/ProfileList.ini").find("Profile1") != std::string::npos; }))
        << UserFile("mouse/ProfileList.ini");
    const std::string before = UserFile("mouse/ProfileList.ini");
    // A double click on the combo edits the name in place.
    ASSERT_TRUE(ClickFor("device_profile_combo", [&] { return Ask("focus") == "device_profile_combo"; }, 2))
        << Ask("focus");
    Xdo("key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
    Xdo("type 'a&b'");
    ASSERT_TRUE(WaitFor([&] { return Ask("edittext device_profile_combo") == "a&b"; }, 20000))
        << Ask("edittext device_profile_combo");
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] { return BoxShown(); }, 20000)) << "no box for the refused name";
    // The box took the keyboard: the window has heard of it once no control holds its focus.
    ASSERT_TRUE(WaitFor([&] { return Ask("focus") == "-"; })) << Ask("focus");
    EXPECT_EQ(Boxes(), 1) << "a second box for the same name";
    ASSERT_TRUE(ConfirmBox());
    // The program is past the box and the focus move that follows Enter.
    ASSERT_TRUE(WaitFor([&] { return Ask("focus") != "device_profile_combo"; })) << Ask("focus");
    EXPECT_EQ(Boxes(), 0) << "a box after the focus moved on";
    EXPECT_EQ(Ask("sel device_profile_combo"), "0 Profile1");
    EXPECT_EQ(UserFile("mouse/ProfileList.ini"), before);
}

// A new macro on the mouse's macro tab, then its recording (a step that does not show fails).
#define START_RECORDING()                                                                      \
    ASSERT_TRUE(ClickFor("macro_Op_tab", [&] { return Shown("macro_btn_name_add"); }));       \
    ASSERT_TRUE(ClickFor("macro_btn_name_add", [&] { return BoxShown(); }));                  \
    ASSERT_TRUE(ConfirmBox());                                                                 \
    ASSERT_TRUE(WaitFor([&] { return Items("macro_name_list") == 1; })) << Items("macro_name_list"); \
    ASSERT_TRUE(ClickFor("macro_btn_starredio", [&] { return Shown("macro_btn_stopredio"); }))

TEST_F(HandlersE2E, RecordedMacroTakesOnlyTheProgramsKeysAndIsWrittenWithItsKey)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    XWitness other(x.Display());
    ASSERT_TRUE(other.Ok());
    START_RECORDING();
    EXPECT_FALSE(other.KeyboardFree()) << "the recording holds the keyboard";
    other.Focus();
    Xdo("key a");
    ASSERT_TRUE(WaitFor([&] { return Items("macro_action_list") == 2; })) << Items("macro_action_list");
    EXPECT_EQ(other.TakePresses(), 0) << "a key reached another client during the recording";
    ASSERT_TRUE(ClickFor("macro_btn_stopredio", [&] { return Shown("macro_btn_starredio"); }));
    EXPECT_TRUE(WaitFor([&] { return other.KeyboardFree(); })) << "the keyboard stayed held after the recording";
    const std::string macroFile =
        Trim(RunCommand("ls '" + home + "/data/Dodaruvuri/mouse/' | grep '[.]mac$'"));
    const std::string macro = UserFile("mouse/" + macroFile);
    EXPECT_NE(macro.find("\"Action\""), std::string::npos) << macro;

    // The macro on key 4, written with the key table.
    ASSERT_TRUE(ClickFor("key_Op_tab", [&] { return Shown("key_4"); }));
    ASSERT_TRUE(ChooseKey(4)) << Ask("selkey");
    ASSERT_TRUE(ChooseItem("keyset_function_combo", 9)) << Ask("sel keyset_function_combo");
    ASSERT_TRUE(WaitFor([&] { return Shown("keyset_macro_combo"); }));
    ASSERT_TRUE(ChooseItem("keyset_macro_combo", 0)) << Ask("sel keyset_macro_combo");
    EXPECT_TRUE(ClickFor("key_butt_prosave", [&] { return Read(memory, "keys", 15, 1) == "70"; }))
        << Read(memory, "keys", 15, 3);
    // Macro 0, played once; the macro memory holds A down and up (the measured delay between them
    // sits in between and is not looked at).
    EXPECT_EQ(Read(memory, "keys", 15, 3), "70 00 00");
    EXPECT_EQ(Read(memory, "macro", 0, 20), "AA 55 1E 00 01 00 00 00 00 00 00 00 00 00 00 00 12 00 02 00");
    EXPECT_EQ(Read(memory, "macro", 24, 8), "8A 04 00 00 0A 04 00 00");
}

TEST_F(HandlersE2E, UnpluggingTheMouseDuringARecordingFreesTheKeyboard)
{
    const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    XWitness other(x.Display());
    ASSERT_TRUE(other.Ok());
    START_RECORDING();
    // The lock keys keep working for everyone while the rest reach only the recording.
    const bool caps = other.CapsLockOn();
    Xdo("key Caps_Lock");
    EXPECT_TRUE(WaitFor([&] { return other.CapsLockOn() != caps; })) << "Caps Lock did not toggle";
    Xdo("key b");
    ASSERT_TRUE(WaitFor([&] { return Items("macro_action_list") == 4; })) << Items("macro_action_list");
    EXPECT_EQ(other.TakePresses(), 0);

    ASSERT_TRUE(simulator.unplug(mouse));
    EXPECT_TRUE(WaitFor([&] { return other.KeyboardFree(); }, 10000)) << "the keyboard stayed held";
    // The window shows that no device is left (and moves its own focus) before the client takes it.
    ASSERT_TRUE(WaitFor([&] { return Shown("No_device_Link"); }, 10000));
    other.Focus();
    Xdo("key c");
    EXPECT_TRUE(WaitFor([&] { return other.TakePresses() > 0; })) << "another client gets keys again";
}

TEST_F(HandlersE2E, SameLightModeFromThePadReachesTheMouse)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    sim::DeviceSpec pad = sim::models::mousePad();
    const std::shared_ptr<sim::DeviceMemory> padMemory =
        std::dynamic_pointer_cast<sim::CommandEngine>(pad.firmware)->memory();
    simulator.plug(std::move(pad));
    Start();
    ASSERT_TRUE(WaitFor([&] { return Shown("device_select_next"); }, 15000));
    ASSERT_TRUE(ClickFor("device_select_next", [&] { return Shown("mousepad_device_key_light"); }))
        << "the pad's page did not show";
    ASSERT_TRUE(ClickFor("deng_Op_tab", [&] { return Shown("light_combo_modeSelect"); }));
    const std::string mouseBefore = Settings(0, 10);
    // Pad mode 4 (sync type 2): its code is 4 on the pad, and the mouse's mode 4 has code 4 too.
    ASSERT_TRUE(ChooseItem("light_combo_modeSelect", 4)) << Ask("sel light_combo_modeSelect");
    ASSERT_TRUE(WaitFor([&] { return Shown("deng_same_mode"); })) << "the same-mode button did not show";
    EXPECT_TRUE(WaitFor([&] { return Read(padMemory, "settings", 0, 10) == "00 04 04 02 40 01 FF 00 00 09"; }))
        << Read(padMemory, "settings", 0, 10);
    EXPECT_EQ(Settings(0, 10), mouseBefore) << "the pad's own mode reached the mouse";
    // The mouse takes the pad's brightness, speed, direction, colour cycle and colour.
    EXPECT_TRUE(ClickFor("deng_same_mode", [&] { return Settings(0, 10) == "00 04 04 02 01 01 FF 00 00 00"; }))
        << mouseBefore << " -> " << Settings(0, 10);
}

// Every page's lighting panel comes from one layout with one direction group: a choice on the
// pad's page must not take the headset's choice off its page.
TEST_F(HandlersE2E, EachPageShowsItsOwnLightDirection)
{
    simulator.plug(sim::models::headset());
    simulator.plug(sim::models::mousePad());
    Start();
    ASSERT_TRUE(WaitFor([&] { return Shown("do6533_device_key_light") && Shown("deng_FXL_check"); }, 15000));
    ASSERT_TRUE(ClickFor("deng_FXL_check", [&] { return Ask("value deng_FXL_check") == "1"; }));
    EXPECT_EQ(Ask("value deng_FXR_check"), "0");

    ASSERT_TRUE(ClickFor("device_select_next", [&] { return Shown("mousepad_device_key_light"); }));
    ASSERT_TRUE(WaitFor([&] { return Shown("deng_FXR_check"); }));
    ASSERT_TRUE(ClickFor("deng_FXR_check", [&] { return Ask("value deng_FXR_check") == "1"; }));
    EXPECT_EQ(Ask("value deng_FXL_check"), "0");

    ASSERT_TRUE(ClickFor("device_select_prev", [&] { return Shown("do6533_device_key_light"); }));
    EXPECT_EQ(Ask("value deng_FXL_check"), "1");
    EXPECT_EQ(Ask("value deng_FXR_check"), "0");
}

}  // namespace

// ---- mouse screen editor: a picture chosen in the open dialog reaches the mouse's screen
namespace {

TEST_F(HandlersE2E, PictureImportedInTheScreenEditorIsUploadedToTheMouse)
{
    // The screen is offered over the receiver only.
    const sim::DeviceId receiver = simulator.plug(sim::models::mouseReceiver(memory));
    const std::string picture = home + "/red.png";
    ASSERT_EQ(RunCommand("convert -size 320x172 xc:'#FF0000' '" + picture + "' && echo made"), "made\n");
    Start();
    ASSERT_TRUE(ClickFor("screen_Op_tab", [&] { return Shown("import_pictrue_btn"); }))
        << "the screen editor did not show";
    ASSERT_TRUE(Click("import_pictrue_btn"));
    const std::string dialog = Trim(SearchWindows(x.Display(), "--onlyvisible --name '^Open$'", 20000));
    ASSERT_FALSE(dialog.empty()) << "the open dialog did not show";
    // Keys go where the keyboard is: wait until the dialog has it.
    ASSERT_TRUE(WaitFor([&] { return Trim(RunCommand("DISPLAY=" + x.Display() + " xdotool getwindowfocus")) == dialog; },
                        20000));
    Xdo("type --delay 20 '" + picture + "'");
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] {
        return RunCommand("DISPLAY=" + x.Display() + " xdotool search --name '^Open$' 2>/dev/null").empty();
    }, 20000)) << "the dialog stayed open";

    // The window takes clicks again once the dialog is gone.
    ASSERT_TRUE(ClickFor("uploading_option", [&] { return Shown("uploading_frame_btn"); }))
        << "the upload section did not show";
    ASSERT_TRUE(ClickFor("uploading_frame_btn", [&] { return Read(memory, "picture", 0, 2) == "F8 00"; }))
        << "the upload did not start";
    auto mouse = simulator.firmwareAs<sim::models::MouseFirmware>(receiver);
    ASSERT_NE(mouse, nullptr);
    EXPECT_TRUE(WaitFor([&] {
        const sim::models::MouseScreenShown s = mouse->screenShown();
        return s.oledMode == 1 && s.pictureCount == 1;
    }, 60000)) << "the frame did not reach the mouse";
    // Red in RGB565, high byte first, from the first pixel to the last; then the slot's zero tail.
    const sim::Bytes slot = mouse->pictureSlot(0);
    ASSERT_EQ(slot.size(), 0x20000u);
    EXPECT_EQ(Hex(sim::Bytes(slot.begin(), slot.begin() + 4)), "F8 00 F8 00");
    EXPECT_EQ(Hex(sim::Bytes(slot.begin() + 110078, slot.begin() + 110082)), "F8 00 00 00");
    const std::string shot = std::string(E2E_OUT_DIR) + "mouse_screen.png";
    RunCommand("import -display " + x.Display() + " -window " + window + " " + shot);
}

TEST_F(HandlersE2E, ProfileChoiceIsWrittenOnce)
{
    const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(ClickFor("profile_fun_spread_btn", [&] { return Shown("device_add_btn"); }, 1, 15000));
    ASSERT_TRUE(ClickFor("device_add_btn", [&] { return BoxShown(); }));
    ASSERT_TRUE(ConfirmBox());
    ASSERT_TRUE(WaitFor([&] { return Items("device_profile_combo") == 2; })) << Items("device_profile_combo");
    const int from = Selected("device_profile_combo");
    ASSERT_GE(from, 0);
    // Command bytes the mouse gets from here on.
    const std::size_t seen = simulator.traffic(mouse).size();
    auto commands = [&] {
        std::vector<int> out;
        const std::vector<sim::TrafficRecord> records = simulator.traffic(mouse);
        for (std::size_t i = seen; i < records.size(); ++i) {
            const sim::TrafficRecord& r = records[i];
            // Only the writes: the clock (0x37 at a full minute) and reads come as they come.
            if (r.kind != sim::ReportKind::Output || r.bytes.size() <= 3 || r.bytes[0] != 4) continue;
            if (r.bytes[3] == 0x01 || r.bytes[3] == 0x02 || r.bytes[3] == 0x06 || r.bytes[3] == 0x09) out.push_back(r.bytes[3]);
        }
        return out;
    };
    auto count = [&](int command) {
        const std::vector<int> sent = commands();
        return std::count(sent.begin(), sent.end(), command);
    };
    ASSERT_TRUE(ChooseItem("device_profile_combo", 1 - from)) << Ask("sel device_profile_combo");
    // The choice is applied once, after a short pause: the settings block (0x06 in three chunks),
    // then the key table (0x09).
    ASSERT_TRUE(WaitFor([&] { return count(0x09) >= 1 && count(0x02) >= 2; }, 10000));
    Ask("focus");  // the program is idle again
    EXPECT_EQ(commands(), (std::vector<int>{0x01, 0x06, 0x06, 0x06, 0x02, 0x01, 0x09, 0x02}));
}

}  // namespace

// ---- keyboard custom colours: a key painted in the second group reaches that group's table on
// the keyboard and in the profile document; the first group stays as it was
namespace {

TEST_F(HandlersE2E, KeyPaintedInTheSecondCustomGroupReachesItsTableAndDocument)
{
    std::shared_ptr<sim::DeviceMemory> keyboard = sim::models::keyboardMemory();
    simulator.plug(sim::models::keyboardOnCable(keyboard));
    Start();
    ASSERT_TRUE(ClickFor("deng_Op_tab", [&] { return Shown("light_combo_modeSelect"); }))
        << "the keyboard's light tab did not show";
    // The page shows the keyboard's own effect (code 3) once it has read the device.
    ASSERT_TRUE(WaitFor([&] { return Selected("light_combo_modeSelect") == 3; }));
    ASSERT_TRUE(ChooseItem("light_combo_modeSelect", 20));
    ASSERT_TRUE(WaitFor([&] { return Shown("light_combo_custommodeSelect"); })) << "no custom group choice";
    ASSERT_TRUE(ChooseItem("light_combo_custommodeSelect", 1));
    ASSERT_TRUE(ClickFor("color_option_5", [&] { return Ask("text deng_edit_B") == "255" && Ask("text deng_edit_R") == "0"; }))
        << "the blue swatch was not taken";
    const std::string firstGroup = Read(keyboard, "light", 0, 512);
    const std::string secondBefore = Read(keyboard, "light", 512, 512);

    // The key's slot in group 1's table (offset 512) takes the blue.
    ASSERT_TRUE(ClickFor("key_40", [&] { return Read(keyboard, "light", 512, 512) != secondBefore; }))
        << "nothing reached group 1's table";
    const std::string second = Read(keyboard, "light", 512, 512);
    const std::size_t at = second.find("00 00 FF");
    ASSERT_NE(at, std::string::npos) << second;
    EXPECT_EQ(second.find("FF", at + 8), std::string::npos) << "one key only: " << second;
    EXPECT_EQ(Read(keyboard, "light", 0, 512), firstGroup) << "group 0's table changed";

    // The document holds group 1 with the key blue, and group 0 as the template has it.
    const std::string script =
        "import glob, json\n"
        "for f in glob.glob('" + home + "/data/Dodaruvuri/*/*.Json'):\n"
        "    d = json.load(open(f, encoding='utf-8'))\n"
        "    for p in d.get('Device', []):\n"
        "        g = p.get('CustomLightMode', {}).get('LightColorInfo', [])\n"
        "        if len(g) > 1:\n"
        "            blue = [i for i, c in enumerate(g[1]) if (c['Red'], c['Green'], c['Blue']) == (0, 0, 255)]\n"
        "            print(len(g[0]), g[0][40]['Red'], g[0][40]['Green'], g[0][40]['Blue'], blue)\n";
    const std::string scriptPath = home + "/groups.py";
    FILE* out = std::fopen(scriptPath.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs(script.c_str(), out);
    std::fclose(out);
    EXPECT_TRUE(WaitFor([&] { return Trim(RunCommand("python3 '" + scriptPath + "'")) == "170 255 255 255 [40]"; }))
        << RunCommand("python3 '" + scriptPath + "'");

    const std::string shot = std::string(E2E_OUT_DIR) + "keyboard_custom_group_2.png";
    RunCommand("import -display " + x.Display() + " -window " + window + " " + shot);
}

}  // namespace
