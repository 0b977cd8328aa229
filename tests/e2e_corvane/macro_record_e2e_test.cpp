// A macro recording as a user takes it after a start, when the macro list holds macros but none
// is chosen: Record waits for a macro, and what is recorded into the chosen one is in its file.
// On each page that holds the macro editor, an event's delay typed into its row is saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <json/json.h>

#include "app_fixture.h"
#include "user_json.h"

namespace {

class MacroRecordE2E : public CorvaneApp {
protected:
    MacroRecordE2E() : CorvaneApp("macro-record-e2e") {}

    Json::Value MouseDocument(const std::string& name) const
    {
        return ParseUserJson(UserFile("mouse/" + name));
    }
    int Items(const std::string& name)
    {
        const std::string answer = Ask("items " + name);
        return answer.empty() ? -2 : std::atoi(answer.c_str());
    }
    // The macro files of a page's folder ("mouse", "keyboard"), one a line.
    std::string MacroFiles(const std::string& folder) const
    {
        return Trim(RunCommand("ls '" + home + "/data/Dodaruvuri/" + folder + "/' 2>/dev/null | grep '[.]mac$'"));
    }
    bool SettingsWritten(sim::DeviceId mouse) const
    {
        for (const sim::TrafficRecord& r : simulator.traffic(mouse))
            if (r.kind == sim::ReportKind::Output && r.bytes.size() > 3 && r.bytes[0] == 4 && r.bytes[3] == 0x06)
                return true;
        return false;
    }
};

TEST_F(MacroRecordE2E, RecordWaitsForAMacroAndTheRecordingLandsInItsFile)
{
    // Two macros from an earlier run; the second has no file yet.
    const std::string folder = home + "/data/Dodaruvuri/mouse";
    RunCommand("mkdir -p '" + folder + "'");
    std::ofstream(folder + "/macro.config")
        << R"({"MacroInfo":[{"MacroName":"Reload","Guid":"2026_01_01_00_00_00_001"},)"
           R"({"MacroName":"Sniper","Guid":"2026_01_01_00_00_00_002"}]})";
    const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(WaitFor([&] { return SettingsWritten(mouse); }, 30000)) << "the mouse's page was not filled";
    ASSERT_TRUE(Click("macro_Op_tab"));
    ASSERT_TRUE(WaitFor([&] { return Shown("macro_btn_starredio") && Items("macro_name_list") == 2; }))
        << Items("macro_name_list");

    // No macro chosen: nothing to record into, nothing to save.
    EXPECT_EQ(Ask("sel macro_name_list"), "-1 -");
    EXPECT_FALSE(Enabled("macro_btn_starredio"));
    EXPECT_FALSE(Enabled("macro_btn_save"));
    int px = 0, py = 0;
    ASSERT_TRUE(Where("macro_btn_starredio", px, py));
    // Resting the pointer on it tells why it waits.
    Xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
    EXPECT_FALSE(Trim(SearchWindows(x.Display(), "--onlyvisible --classname '^tooltip$'", 10000)).empty())
        << "Record did not say why it waits";
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) +
               "macro_record_waits.png");

    // The second row of the list, as the user picks it.
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(Rect("macro_name_list", left, top, right, bottom));
    ClickPoint((left + right) / 2, top + 30 + 15);
    ASSERT_TRUE(WaitFor([&] { return Ask("sel macro_name_list") == "1 Sniper"; })) << Ask("sel macro_name_list");
    ASSERT_TRUE(Click("macro_btn_starredio"));
    ASSERT_TRUE(WaitFor([&] { return Shown("macro_btn_stopredio"); }));
    Xdo("key x");
    ASSERT_TRUE(WaitFor([&] { return Items("macro_action_list") == 2; })) << Items("macro_action_list");
    ASSERT_TRUE(Click("macro_btn_stopredio"));
    ASSERT_TRUE(WaitFor([&] { return !MouseDocument("2026_01_01_00_00_00_002.mac").isNull(); }))
        << "the recording was not saved";
    const Json::Value mac = MouseDocument("2026_01_01_00_00_00_002.mac");
    EXPECT_EQ(mac["MacroName"].asString(), "Sniper");
    EXPECT_EQ(mac["Guid"].asString(), "2026_01_01_00_00_00_002");
    EXPECT_EQ(mac["Version"].asInt(), 64);
    ASSERT_EQ(mac["Events"].size(), 2u) << mac.toStyledString();
    // x is HID usage 0x1B; the last row keeps no delay.
    EXPECT_EQ(mac["Events"][0]["Action"].asString(), "down");
    EXPECT_EQ(mac["Events"][0]["Button"].asInt(), 0x1B);
    EXPECT_EQ(mac["Events"][0]["Type"].asInt(), 10);
    EXPECT_EQ(mac["Events"][1]["Action"].asString(), "up");
    EXPECT_EQ(mac["Events"][1]["Button"].asInt(), 0x1B);
    EXPECT_EQ(mac["Events"][1]["Type"].asInt(), 10);
    EXPECT_EQ(mac["Events"][1]["Delay"].asString(), "0");
    // The other macro is as it was: still no file.
    EXPECT_EQ(UserFile("mouse/2026_01_01_00_00_00_001.mac"), "");
}

// Each page that holds the macro editor, by its data folder: "mouse" or "keyboard".
class MacroDelayE2E : public MacroRecordE2E, public ::testing::WithParamInterface<const char*> {};

// Every row shows its delay whole, where one click starts its editing; the delay typed there is in
// the macro's file once saved, and the row keeps showing it.
TEST_P(MacroDelayE2E, DelayTypedIntoAnEventsRowIsSavedInTheMacroFile)
{
    const std::string folder = GetParam();
    if (folder == "mouse") {
        const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
        Start();
        ASSERT_TRUE(WaitFor([&] { return SettingsWritten(mouse); }, 30000)) << "the mouse's page was not filled";
    } else {
        simulator.plug(sim::models::keyboardOnCable(sim::models::keyboardMemory()));
        Start();
    }
    ASSERT_TRUE(ClickFor("macro_Op_tab", [&] { return Shown("macro_btn_name_add"); }));
    ASSERT_TRUE(ClickFor("macro_btn_name_add", [&] { return BoxShown(); }));
    ASSERT_TRUE(ConfirmBox());
    ASSERT_TRUE(WaitFor([&] { return Items("macro_name_list") == 1 && Enabled("macro_inset_moveleftkey_btn"); }))
        << Items("macro_name_list");
    // A move of 10 to the left first, then A and B pressed and released while recording.
    ASSERT_TRUE(ClickFor("macro_inset_moveleftkey_btn", [&] { return Items("macro_action_list") == 1; }));
    ASSERT_TRUE(ClickFor("macro_btn_starredio", [&] { return Shown("macro_btn_stopredio"); }));
    Xdo("key a");
    Xdo("key b");
    ASSERT_TRUE(WaitFor([&] { return Items("macro_action_list") == 5; })) << Items("macro_action_list");
    ASSERT_TRUE(ClickFor("macro_btn_stopredio", [&] { return Shown("macro_btn_starredio"); }));
    ASSERT_TRUE(WaitFor([&] { return ParseUserJson(UserFile(folder + "/" + MacroFiles(folder)))["Events"].size() == 5; }))
        << "the recording was not saved: " << MacroFiles(folder);
    const std::string file = folder + "/" + MacroFiles(folder);
    const Json::Value recorded = ParseUserJson(UserFile(file));

    // Each row's delay lies whole inside the list.
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(Rect("macro_action_list", left, top, right, bottom));
    for (int row = 0; row < 5; ++row) {
        const std::string delay = "macro_delay#" + std::to_string(row);
        int l = 0, t = 0, r = 0, b = 0;
        ASSERT_TRUE(Rect(delay, l, t, r, b)) << delay << " is not shown";
        EXPECT_TRUE(l >= left && t >= top && r <= right && b <= bottom)
            << delay << " (" << l << "," << t << ")-(" << r << "," << b << ") is cut at the list's (" << left << ","
            << top << ")-(" << right << "," << bottom << ")";
    }
    RunCommand("import -display " + x.Display() + " -window " + window + " " + std::string(E2E_OUT_DIR) +
               folder + "_macro_events.png");

    // A's release, the third row: one click into its delay, all of it chosen and typed over.
    ASSERT_TRUE(ClickFor("macro_delay#2", [&] { return Ask("editing macro_delay#2") == "1"; }));
    Xdo("key ctrl+a");
    Xdo("type 1234");
    ASSERT_TRUE(WaitFor([&] { return Ask("text macro_delay#2") == "1234"; })) << Ask("text macro_delay#2");
    ASSERT_TRUE(Click("macro_btn_save"));
    ASSERT_TRUE(WaitFor([&] { return ParseUserJson(UserFile(file))["Events"][2]["Delay"] == "1234"; }))
        << UserFile(file);
    const std::string text = UserFile(file);
    const Json::Value saved = ParseUserJson(text);
    Json::Value released(Json::objectValue);  // A is HID usage 4
    released["Action"] = "up";
    released["Button"] = 4;
    released["Type"] = 10;
    released["Delay"] = "1234";
    EXPECT_EQ(saved["Events"][2], released) << text;
    EXPECT_NE(text.find("\"Delay\" : \"1234\""), std::string::npos) << text;
    // The other events are as recorded (the move's delay is the time to the first key).
    EXPECT_EQ(saved["Events"][0]["Action"], "down");
    EXPECT_EQ(saved["Events"][0]["Button"], 10);
    EXPECT_EQ(saved["Events"][0]["Type"], 4);
    for (int row : {0, 1, 3, 4}) EXPECT_EQ(saved["Events"][row], recorded["Events"][row]) << "event " << row << "\n" << text;
    EXPECT_EQ(Ask("text macro_delay#2"), "1234");
    RunCommand("import -display " + x.Display() + " -window " + window + " " + std::string(E2E_OUT_DIR) +
               folder + "_macro_delay_saved.png");
}

INSTANTIATE_TEST_SUITE_P(Pages, MacroDelayE2E,
                         ::testing::Values("mouse", "keyboard"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
