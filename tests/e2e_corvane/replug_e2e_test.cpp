// Devices unplugged and plugged again while the user works with them, through the test build of
// corvane under a private X server: the mouse screen editor's drawing board over the "no device"
// notice, the key list of a mouse that comes back beside other devices, a key save and a colour
// that the mouse refused, done after the reconnect.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app_fixture.h"
#include "user_json.h"
#include "sim/CommandEngine.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"
// After gtest and the simulator: X.h defines None.
#include "e2e_dui/x_witness.h"

namespace {

// One screen drawing board as the program lists it.
struct Board {
    bool listed = false;
    bool mapped = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    int lit = 0;
};

class ReplugE2E : public CorvaneApp {
protected:
    ReplugE2E() : CorvaneApp("replug-e2e") {}

    Board FirstBoard()
    {
        Board b;
        std::istringstream in(Ask("boards"));
        int mapped = 0;
        if (in >> mapped >> b.left >> b.top >> b.right >> b.bottom >> b.lit) {
            b.listed = true;
            b.mapped = mapped == 1;
        }
        return b;
    }
    // A stroke with the left button held from one point to another.
    void Drag(int x0, int y0, int x1, int y1)
    {
        // At a hand's pace: each move is a motion event of its own with the button held.
        Xdo("mousemove " + std::to_string(x0) + " " + std::to_string(y0) + " mousedown 1 sleep 0.1 mousemove " +
            std::to_string((x0 + x1) / 2) + " " + std::to_string((y0 + y1) / 2) + " sleep 0.1 mousemove " +
            std::to_string(x1) + " " + std::to_string(y1) + " sleep 0.1 mouseup 1");
    }
    // A control that has just been shown answers with its old place until the window has laid
    // it out: wait for a place before the one click.
    bool Placed(const std::string& name)
    {
        int l = 0, t = 0, r = 0, b = 0;
        return Rect(name, l, t, r, b, 0) && r > l && b > t;
    }
    bool ClickPlaced(const std::string& name, int waitMs = 15000)
    {
        return WaitFor([&] { return Placed(name); }, waitMs) && Click(name, 1, waitMs);
    }
    // The icon of the n-th shown device-bar entry, clicked once.
    bool ClickEntry(int n)
    {
        int px = 0, py = 0;
        if (!Where("device_select#" + std::to_string(n), px, py)) return false;
        ClickPoint(px, py);
        return true;
    }
    int Kind() { return std::atoi(Ask("kind").c_str()); }
    int ShownRows(const std::string& list)
    {
        const std::string answer = Ask("shownrows " + list);
        return answer.empty() ? -2 : std::atoi(answer.c_str());
    }
    // The selected state of a shown option (1, 0), -1 when it is not shown.
    int OptionValue(const std::string& name)
    {
        const std::string answer = Ask("value " + name);
        return answer == "1" ? 1 : answer == "0" ? 0 : -1;
    }
    std::string Keys(std::uint32_t offset, std::size_t length) const
    {
        return Hex(memory->read("keys", offset, length).value_or(sim::Bytes{}));
    }
    // Chooses the item of a shown combo as its drop list would.
    bool ChooseItem(const std::string& combo, int item)
    {
        if (Ask("choose " + combo + " " + std::to_string(item)) != "1") return false;
        return WaitFor([&] { return Ask("sel " + combo).rfind(std::to_string(item) + " ", 0) == 0; });
    }
    // Answers the open message box with one click on its confirm button.
    bool ConfirmBox()
    {
        int px = 0, py = 0;
        if (!WaitFor([&] {
                std::istringstream in(Ask("wpos MsgWnd confirm_btn 0"));
                return static_cast<bool>(in >> px >> py);
            }, 15000))
            return false;
        ClickPoint(px, py);
        return WaitFor([&] { return Ask("window MsgWnd") == "none"; });
    }
    std::string Settings(std::uint32_t offset, std::size_t length) const
    {
        return Hex(memory->read("settings", offset, length).value_or(sim::Bytes{}));
    }
    // "RR GG BB" of the mouse's selected profile document on disk ("" while it cannot be read).
    std::string ProfileColour()
    {
        const std::string id = Ask("profile");
        const Json::Value info = ParseUserJson(UserFile("mouse/" + id + ".Json"))["Device"][0]["LightInfo"];
        if (!info.isObject()) return "";
        char text[16];
        std::snprintf(text, sizeof text, "%02X %02X %02X", info["Red"].asUInt(), info["Green"].asUInt(),
                      info["Blue"].asUInt());
        return text;
    }
    void Shot(const std::string& name)
    {
        RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + name + ".png");
    }
    void RefuseOneColour(sim::DeviceId mouse);
};

// Receiver alone, screen editor open: unplugging hides the board (it takes no stroke over the
// notice) and plugging again shows the editor as a fresh open does, the drawing kept.
TEST_F(ReplugE2E, ScreenBoardHidesWithTheLastDeviceAndComesBackInStep)
{
    sim::DeviceId receiver = simulator.plug(sim::models::mouseReceiver(memory));
    Start();
    ASSERT_TRUE(ClickPlaced("screen_Op_tab")) << "the screen tab did not show";
    ASSERT_TRUE(WaitFor([&] { return FirstBoard().mapped; })) << Ask("boards");
    Board board = FirstBoard();
    const int midX = (board.left + board.right) / 2;
    const int midY = (board.top + board.bottom) / 2;
    const int quarter = (board.bottom - board.top) / 4;
    Drag(midX - 40, midY - quarter, midX + 40, midY - quarter);
    ASSERT_TRUE(WaitFor([&] { return FirstBoard().lit > 0; })) << Ask("boards");
    ASSERT_TRUE(ClickPlaced("add_frame_btn"));
    ASSERT_TRUE(WaitFor([&] { return Ask("text frame_count_label") == "2"; })) << Ask("text frame_count_label");
    // An upload the mouse refuses leaves the notice line.
    auto mouse = simulator.firmwareAs<sim::models::MouseFirmware>(receiver);
    ASSERT_NE(mouse, nullptr);
    mouse->injectFault(sim::Fault{sim::FaultKind::Refuse, 0x31, 0, 1000});
    ASSERT_TRUE(ClickPlaced("uploading_option"));
    ASSERT_TRUE(ClickPlaced("uploading_frame_btn"));
    ASSERT_TRUE(WaitFor([&] { return Shown("screen_notice_label"); }, 30000)) << "the failed upload was not told";
    const int drawn = FirstBoard().lit;
    Shot("replug_screen_before");

    ASSERT_TRUE(simulator.unplug(receiver));
    ASSERT_TRUE(WaitFor([&] { return Shown("No_device_Link"); })) << "the notice did not show";
    EXPECT_TRUE(WaitFor([&] { return !FirstBoard().mapped; })) << "the board stays over the notice: " << Ask("boards");
    EXPECT_TRUE(FirstBoard().listed) << "the board is kept while its mouse is away";
    // A stroke where the board was (its upper left, clear of the notice's button) reaches
    // nothing behind the notice.
    Drag(board.left + 20, board.top + quarter / 2, board.left + 100, board.top + quarter / 2);
    Shot("replug_screen_unplugged");

    receiver = simulator.plug(sim::models::mouseReceiver(memory));
    ASSERT_TRUE(WaitFor([&] { return !Shown("No_device_Link") && FirstBoard().mapped; }, 30000)) << Ask("boards");
    // As a fresh open: the frames tab chosen and its tools shown, the count of the editor's
    // frames, no notice from before.
    EXPECT_TRUE(WaitFor([&] { return OptionValue("frame_option") == 1; })) << Ask("value frame_option");
    EXPECT_EQ(OptionValue("uploading_option"), 0);
    EXPECT_TRUE(Shown("add_frame_btn"));
    EXPECT_FALSE(Shown("uploading_frame_btn"));
    EXPECT_EQ(Ask("text frame_count_label"), "2");
    EXPECT_FALSE(Shown("screen_notice_label")) << Ask("text screen_notice_label");
    // The drawing is kept and the stroke made while the mouse was away is not on it.
    EXPECT_EQ(FirstBoard().lit, drawn) << Ask("boards");
    Shot("replug_screen_after");
}

// The mouse on its cable beside the pad and the headset: unplugged and plugged again, its key
// list fills as on the first bind.
TEST_F(ReplugE2E, MouseKeyListFillsAfterAReplugBesideOtherDevices)
{
    sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    simulator.plug(sim::models::mousePad());
    simulator.plug(sim::models::headset());
    Start();
    ASSERT_TRUE(WaitFor([&] { return Shown("device_select#2"); }, 30000)) << "not every device showed";
    if (Kind() != 2) {
        ASSERT_TRUE(ClickEntry(0));
    }
    ASSERT_TRUE(WaitFor([&] { return Kind() == 2; })) << Ask("kind");
    ASSERT_TRUE(ClickPlaced("key_Op_tab"));
    ASSERT_TRUE(WaitFor([&] { return ShownRows("device_setkeyinfo_list") == 11; })) << ShownRows("device_setkeyinfo_list");

    ASSERT_TRUE(simulator.unplug(mouse));
    ASSERT_TRUE(WaitFor([&] { return !Shown("device_select#2") && Kind() != 2 && Kind() != -1; })) << Ask("kind");
    mouse = simulator.plug(sim::models::mouseOnCable(memory));
    ASSERT_TRUE(WaitFor([&] { return Shown("device_select#2"); }, 30000)) << "the mouse did not come back";
    // The other device stays current; the user picks the mouse again.
    ASSERT_TRUE(ClickEntry(0));
    ASSERT_TRUE(WaitFor([&] { return Kind() == 2; })) << Ask("kind");
    if (!Shown("device_setkeyinfo_list")) {
        ASSERT_TRUE(ClickPlaced("key_Op_tab"));
    }
    EXPECT_TRUE(WaitFor([&] { return ShownRows("device_setkeyinfo_list") == 11; }))
        << ShownRows("device_setkeyinfo_list");
    Shot("replug_key_list");
}

// The first device found opens, not the first of the bar: the pad plugged before the mouse is
// current at the start, though the mouse's entry comes first. A device that comes back never
// takes the page from the one shown; the current one going hands it to the first shown entry.
TEST_F(ReplugE2E, TheFirstDeviceFoundOpensAndADeviceThatComesBackDoesNotTakeThePage)
{
    // Entries in bar order as kind:shown:selected (mouse 2, keyboard 1, pad 3), then the page shown.
    const auto bar = [&](const std::string& expected) {
        return WaitFor([&] { return Ask("bar") == expected; }, 30000);
    };
    sim::DeviceId pad = simulator.plug(sim::models::mousePad());
    sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    EXPECT_TRUE(bar("2:1:0 1:0:0 3:1:1 page 3")) << Ask("bar");
    EXPECT_EQ(Kind(), 3);
    Shot("replug_first_found");

    ASSERT_TRUE(simulator.unplug(mouse));
    EXPECT_TRUE(bar("2:0:0 1:0:0 3:1:1 page 3")) << Ask("bar");
    mouse = simulator.plug(sim::models::mouseOnCable(memory));
    EXPECT_TRUE(bar("2:1:0 1:0:0 3:1:1 page 3")) << "the mouse that came back took the page: " << Ask("bar");
    EXPECT_EQ(Kind(), 3);

    ASSERT_TRUE(simulator.unplug(pad));
    EXPECT_TRUE(bar("2:1:1 1:0:0 3:0:0 page 2")) << Ask("bar");
    EXPECT_EQ(Kind(), 2);
    pad = simulator.plug(sim::models::mousePad());
    EXPECT_TRUE(bar("2:1:1 1:0:0 3:1:0 page 2")) << "the pad that came back took the page: " << Ask("bar");
    EXPECT_EQ(Kind(), 2);
    Shot("replug_pad_back");
}

// A key save the mouse did not take: after the reconnect the program asked for, one click on
// Save puts the profile's keys into the mouse.
TEST_F(ReplugE2E, KeySaveRefusedByTheMouseIsDoneByOneClickAfterTheReconnect)
{
    sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(ClickPlaced("key_Op_tab"));
    ASSERT_TRUE(ClickPlaced("key_4"));
    ASSERT_TRUE(WaitFor([&] { return Ask("selkey") == "4" && Shown("keyset_function_combo"); })) << Ask("selkey");
    // Key 4 (the back button, position 5 of the table) becomes play/pause.
    ASSERT_EQ(Keys(15, 3), "10 08 00");
    ASSERT_TRUE(ChooseItem("keyset_function_combo", 7)) << Ask("sel keyset_function_combo");
    ASSERT_TRUE(WaitFor([&] { return Shown("keyset_media_combo"); }));
    ASSERT_TRUE(ChooseItem("keyset_media_combo", 1)) << Ask("sel keyset_media_combo");
    auto firmware = simulator.firmwareAs<sim::models::MouseFirmware>(mouse);
    ASSERT_NE(firmware, nullptr);
    firmware->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x09, 0, 1000});
    ASSERT_TRUE(ClickPlaced("key_butt_prosave", 30000));
    ASSERT_TRUE(WaitFor([&] { return Ask("window MsgWnd") != "none"; }, 15000)) << "the refusal was not told";
    Shot("replug_key_refused");
    ASSERT_TRUE(ConfirmBox());
    ASSERT_EQ(Keys(15, 3), "10 08 00");

    ASSERT_TRUE(simulator.unplug(mouse));
    ASSERT_TRUE(WaitFor([&] { return Shown("No_device_Link"); }));
    mouse = simulator.plug(sim::models::mouseOnCable(memory));
    ASSERT_TRUE(WaitFor([&] { return Kind() == 2 && Shown("keyset_function_combo"); }, 30000)) << Ask("kind");
    // The retry the message promised: Save is live and one click writes what the profile holds.
    ASSERT_TRUE(ClickPlaced("key_butt_prosave", 30000)) << "Save stays greyed after the reconnect";
    EXPECT_TRUE(WaitFor([&] { return Keys(15, 3) == "30 CD 00"; }, 15000)) << Keys(15, 3);
    EXPECT_TRUE(WaitFor([&] { return !Enabled("key_butt_prosave"); })) << "Save stays live after the write";
    Shot("replug_key_saved");
}

// A colour swatch clicked while the mouse refuses its settings: the box says the change is kept,
// and after the reconnect it asks for the mouse and the profile hold that colour.
TEST_F(ReplugE2E, ColourTheMouseRefusedIsOnItAfterTheReconnect)
{
    sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_NO_FATAL_FAILURE(RefuseOneColour(mouse));

    ASSERT_TRUE(simulator.unplug(mouse));
    ASSERT_TRUE(WaitFor([&] { return Shown("No_device_Link"); }));
    mouse = simulator.plug(sim::models::mouseOnCable(memory));
    ASSERT_TRUE(WaitFor([&] { return Kind() == 2 && !Shown("No_device_Link"); }, 30000)) << Ask("kind");
    EXPECT_TRUE(WaitFor([&] { return Settings(5, 4) == "00 FF 80 00"; }, 15000)) << Settings(5, 4);
    EXPECT_EQ(ProfileColour(), "FF 80 00");
    EXPECT_EQ(Ask("window MsgWnd"), "none");
    Shot("replug_colour_after");
}

// A colour swatch clicked once while the mouse refuses its settings, the box answered; the
// profile holds the colour, the mouse does not, and the owed write is marked in the user folder.
void ReplugE2E::RefuseOneColour(sim::DeviceId mouse)
{
    ASSERT_TRUE(ClickPlaced("deng_Op_tab"));
    ASSERT_TRUE(WaitFor([&] { return Placed("color_option_1"); }));
    const std::string before = Settings(6, 3);
    ASSERT_NE(before, "FF 80 00");
    auto firmware = simulator.firmwareAs<sim::models::MouseFirmware>(mouse);
    ASSERT_NE(firmware, nullptr);
    firmware->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1000});
    ASSERT_TRUE(ClickPlaced("color_option_1"));
    ASSERT_TRUE(WaitFor([&] { return Ask("window MsgWnd") != "none"; }, 15000)) << "the refusal was not told";
    EXPECT_TRUE(WaitFor([&] {
        return BoxText() ==
               "The change is kept in the profile, but the device did not take it. Reconnect the device and try again.";
    })) << BoxText();
    ASSERT_TRUE(ConfirmBox());
    EXPECT_EQ(Settings(6, 3), before);
    EXPECT_TRUE(WaitFor([&] { return ProfileColour() == "FF 80 00"; })) << ProfileColour();
    EXPECT_EQ(UserFile("mouse/SettingsOwed.config"), "{\r\n   \"SettingsOwed\" : true\r\n}\r\n\r\n");
    firmware->clearFaults();
}

// The refused colour outlasts the program: Corvane ended as an installer ends it and started
// again with the mouse there, taking settings again: the mouse and the profile hold the colour,
// and the mark is gone.
TEST_F(ReplugE2E, ColourTheMouseRefusedIsOnItAfterARestart)
{
    const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_NO_FATAL_FAILURE(RefuseOneColour(mouse));

    ASSERT_NO_FATAL_FAILURE(Restart());
    ASSERT_TRUE(WaitFor([&] { return Kind() == 2 && !Shown("No_device_Link"); }, 30000)) << Ask("kind");
    EXPECT_TRUE(WaitFor([&] { return Settings(5, 4) == "00 FF 80 00"; }, 15000)) << Settings(5, 4);
    EXPECT_EQ(ProfileColour(), "FF 80 00");
    EXPECT_TRUE(WaitFor([&] { return UserFile("mouse/SettingsOwed.config").empty(); })) << "the mark stays";
    EXPECT_EQ(Ask("window MsgWnd"), "none");
    Shot("replug_colour_after_restart");
}

// The refused colour's mark left, but the profile document damaged while Corvane was closed:
// the colour owed went with it. The next start keeps the document aside as it was and says so
// in one box; the mouse keeps its own colour, which the new profile takes, and the mark goes.
TEST_F(ReplugE2E, ProfileDamagedAfterARefusalLeavesTheMouseItsOwnColour)
{
    const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_NO_FATAL_FAILURE(RefuseOneColour(mouse));
    const std::string id = Ask("profile");
    ASSERT_FALSE(id.empty());

    ASSERT_NO_FATAL_FAILURE(Quit());
    const std::string document = home + "/data/Dodaruvuri/mouse/" + id + ".Json";
    const std::string damaged = "{\"Device\": [{\"LightInfo\": {\"Red\": 255,";
    {
        std::ofstream out(document, std::ios::binary | std::ios::trunc);
        out << damaged;
    }
    // The mouse's own colour, which the profile's defaults would replace.
    ASSERT_TRUE(memory->write("settings", 6, sim::Bytes{0xFF, 0x80, 0x00}));
    ASSERT_NO_FATAL_FAILURE(Start());

    ASSERT_TRUE(WaitFor([&] { return Ask("window MsgWnd") != "none"; }, 30000)) << "the kept file was not told";
    EXPECT_TRUE(WaitFor([&] {
        return BoxText() == document + " could not be read. It was kept as " + document +
                                ".unreadable-1, and the defaults are used in its place.";
    })) << BoxText();
    Shot("replug_profile_damaged");
    ASSERT_TRUE(ConfirmBox());
    ASSERT_TRUE(WaitFor([&] { return Kind() == 2 && !Shown("No_device_Link"); }, 30000)) << Ask("kind");
    EXPECT_TRUE(WaitFor([&] { return UserFile("mouse/SettingsOwed.config").empty(); })) << "the mark stays";
    EXPECT_TRUE(WaitFor([&] { return ProfileColour() == "FF 80 00"; })) << ProfileColour();
    EXPECT_EQ(Settings(6, 3), "FF 80 00");
    EXPECT_EQ(UserFile("mouse/" + id + ".Json.unreadable-1"), damaged);
    // No second box: nothing was written to the mouse, nor refused.
    EXPECT_FALSE(WaitFor([&] { return Ask("window MsgWnd") != "none"; }, 3000)) << BoxText();
    EXPECT_EQ(Settings(6, 3), "FF 80 00");
}

// As above, with the mouse away at the new start and plugged later in that run.
TEST_F(ReplugE2E, ColourTheMouseRefusedIsOnItWhenItComesBackAfterARestart)
{
    sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_NO_FATAL_FAILURE(RefuseOneColour(mouse));

    ASSERT_TRUE(simulator.unplug(mouse));
    ASSERT_NO_FATAL_FAILURE(Restart());
    ASSERT_TRUE(WaitFor([&] { return Shown("No_device_Link"); }));
    EXPECT_NE(Settings(5, 4), "00 FF 80 00");
    mouse = simulator.plug(sim::models::mouseOnCable(memory));
    ASSERT_TRUE(WaitFor([&] { return Kind() == 2 && !Shown("No_device_Link"); }, 30000)) << Ask("kind");
    EXPECT_TRUE(WaitFor([&] { return Settings(5, 4) == "00 FF 80 00"; }, 15000)) << Settings(5, 4);
    EXPECT_EQ(ProfileColour(), "FF 80 00");
    EXPECT_TRUE(WaitFor([&] { return UserFile("mouse/SettingsOwed.config").empty(); })) << "the mark stays";
    EXPECT_EQ(Ask("window MsgWnd"), "none");
}

// The key save the mouse refused stays on offer after the reconnect when the user leaves the key
// from its key field (the capture the field starts ends with the leaving) and comes back: one
// click on Save writes the key table.
TEST_F(ReplugE2E, KeySaveOfferedAfterTheReconnectOutlivesLeavingThePage)
{
    sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    XWitness other(x.Display());
    ASSERT_TRUE(other.Ok());
    ASSERT_TRUE(ClickPlaced("key_Op_tab"));
    ASSERT_TRUE(ClickPlaced("key_4"));
    ASSERT_TRUE(WaitFor([&] { return Ask("selkey") == "4" && Shown("keyset_function_combo"); })) << Ask("selkey");
    ASSERT_EQ(Keys(15, 3), "10 08 00");
    // The seventh function is a key of the keyboard: F6, taken by the key field's capture.
    ASSERT_TRUE(ChooseItem("keyset_function_combo", 6)) << Ask("sel keyset_function_combo");
    ASSERT_TRUE(ClickPlaced("keyset_keyboard_text_edit"));
    ASSERT_TRUE(WaitFor([&] { return !other.KeyboardFree(); })) << "the capture did not start";
    Xdo("key F6");
    ASSERT_TRUE(WaitFor([&] { return Ask("text keyset_keyboard_text_edit") == "F6"; }, 20000))
        << Ask("text keyset_keyboard_text_edit");
    auto firmware = simulator.firmwareAs<sim::models::MouseFirmware>(mouse);
    ASSERT_NE(firmware, nullptr);
    firmware->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x09, 0, 1000});
    ASSERT_TRUE(ClickPlaced("key_butt_prosave", 30000));
    ASSERT_TRUE(WaitFor([&] { return Ask("window MsgWnd") != "none"; }, 15000)) << "the refusal was not told";
    ASSERT_TRUE(ConfirmBox());
    ASSERT_EQ(Keys(15, 3), "10 08 00");

    ASSERT_TRUE(simulator.unplug(mouse));
    ASSERT_TRUE(WaitFor([&] { return Shown("No_device_Link"); }));
    mouse = simulator.plug(sim::models::mouseOnCable(memory));
    ASSERT_TRUE(WaitFor([&] { return Kind() == 2 && Shown("keyset_keyboard_text_edit") && Enabled("key_butt_prosave"); },
                        30000))
        << "Save was not offered after the reconnect";
    // Into the key field, then away to another key (which ends the capture) and back.
    ASSERT_TRUE(ClickPlaced("keyset_keyboard_text_edit"));
    ASSERT_TRUE(WaitFor([&] { return !other.KeyboardFree(); })) << "the capture did not start";
    ASSERT_TRUE(ClickPlaced("key_3"));
    ASSERT_TRUE(WaitFor([&] { return other.KeyboardFree() && Ask("selkey") == "3"; }))
        << "the capture still holds the keyboard, or key 3 was not chosen: " << Ask("selkey");
    ASSERT_TRUE(ClickPlaced("key_4"));
    ASSERT_TRUE(WaitFor([&] { return Ask("selkey") == "4" && Placed("key_butt_prosave"); })) << Ask("selkey");
    EXPECT_TRUE(Enabled("key_butt_prosave")) << "leaving the key greyed Save";
    ASSERT_TRUE(ClickPlaced("key_butt_prosave", 5000));
    EXPECT_TRUE(WaitFor([&] { return Keys(15, 3) == "20 00 3F"; }, 15000)) << Keys(15, 3);
    EXPECT_TRUE(WaitFor([&] { return !Enabled("key_butt_prosave"); })) << "Save stays live after the write";
    Shot("replug_key_saved_after_leaving");
}

}  // namespace
