// A macro recording as a user takes it after a start, when the macro list holds macros but none
// is chosen: Record waits for a macro, and what is recorded into the chosen one is in its file.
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

}  // namespace
