// The profile name field of a device page as a user renames a profile: one click into the field,
// then keys. The keys edit the text and nothing else: the profile stays, the mouse hears nothing,
// and only Enter commits the name. A page switch leaves no edit with the keyboard.
#include <gtest/gtest.h>


#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <json/json.h>

#include "app_fixture.h"
#include "user_json.h"

namespace {

class ProfileNameE2E : public CorvaneApp {
protected:
    ProfileNameE2E() : CorvaneApp("profile-name-e2e") {}

    Json::Value MouseList() const
    {
        return ParseUserJson(UserFile("mouse/ProfileList.ini"));
    }
    // Three profiles with the middle one chosen, so that any key that walks the list would
    // leave it.
    void SeedThreeProfiles()
    {
        const std::string folder = home + "/data/Dodaruvuri/mouse";
        RunCommand("mkdir -p '" + folder + "'");
        std::ofstream out(folder + "/ProfileList.ini");
        out << "{\n\"profilelist\" : [\n"
               "{ \"profilename\" : \"Profile1\", \"profileUUID\" : \"2026_01_01_00_00_00_001\", \"profileislink\" : 0, \"profilelinkmame\" : \"\" },\n"
               "{ \"profilename\" : \"Profile2\", \"profileUUID\" : \"2026_01_01_00_00_00_002\", \"profileislink\" : 0, \"profilelinkmame\" : \"\" },\n"
               "{ \"profilename\" : \"Profile3\", \"profileUUID\" : \"2026_01_01_00_00_00_003\", \"profileislink\" : 0, \"profilelinkmame\" : \"\" }\n"
               "],\n\"profileselect\" : 1\n}\n";
    }
    // Commands other than light frames and reads that the mouse received since record `from`.
    std::string Writes(sim::DeviceId mouse, std::size_t from) const
    {
        std::string seen;
        const std::vector<sim::TrafficRecord> records = simulator.traffic(mouse);
        for (std::size_t i = from; i < records.size(); ++i) {
            const sim::TrafficRecord& r = records[i];
            if (r.kind != sim::ReportKind::Output || r.bytes.size() <= 3 || r.bytes[0] != 4) continue;
            const int command = r.bytes[3];
            if (command == 0x06 || command == 0x09 || command == 0x15) {
                char text[8];
                std::snprintf(text, sizeof text, " %02X", command);
                seen += text;
            }
        }
        return seen;
    }
};

TEST_F(ProfileNameE2E, KeysInTheNameFieldEditTheTextAndLeaveTheProfileAndTheMouseAlone)
{
    SeedThreeProfiles();
    const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(WaitFor([&] { return Ask("sel device_profile_combo") == "1 Profile2"; }, 30000))
        << Ask("sel device_profile_combo");
    // The start's own settings write is over before the keys.
    ASSERT_TRUE(WaitFor([&] { return SettingsWrites(mouse, 0) >= 1; }, 30000)) << "the start wrote no settings";
    const std::size_t before = simulator.traffic(mouse).size();

    ASSERT_TRUE(Click("device_profile_combo"));
    ASSERT_TRUE(WaitFor([&] { return Ask("focus") == "device_profile_combo"; })) << Ask("focus");
    // Keys that a list would take: here they move the caret. The mark typed last shows where the
    // caret went, and that every key before it was handled.
    Xdo("key Home");
    Xdo("type A");
    ASSERT_TRUE(WaitFor([&] { return Ask("edittext device_profile_combo") == "AProfile2"; }))
        << Ask("edittext device_profile_combo");
    Xdo("key End shift+Home");
    Xdo("type B");
    ASSERT_TRUE(WaitFor([&] { return Ask("edittext device_profile_combo") == "B"; }))
        << Ask("edittext device_profile_combo");
    Xdo("key Up Down Down");
    Xdo("type C");
    ASSERT_TRUE(WaitFor([&] { return Ask("edittext device_profile_combo") == "BC"; }))
        << Ask("edittext device_profile_combo");
    EXPECT_EQ(Ask("sel device_profile_combo"), "1 Profile2");
    // Ctrl+A selects the whole text: typing replaces it.
    Xdo("key ctrl+a");
    Xdo("type FPS");
    ASSERT_TRUE(WaitFor([&] { return Ask("edittext device_profile_combo") == "FPS"; }))
        << Ask("edittext device_profile_combo");
    // Shift with the arrows selects as in any one-line edit.
    Xdo("key Left shift+Left shift+Left");
    Xdo("type x");
    ASSERT_TRUE(WaitFor([&] { return Ask("edittext device_profile_combo") == "xS"; }))
        << Ask("edittext device_profile_combo");
    Xdo("key ctrl+a");
    Xdo("type Tournament");
    ASSERT_TRUE(WaitFor([&] { return Ask("edittext device_profile_combo") == "Tournament"; }))
        << Ask("edittext device_profile_combo");
    // Nothing was named yet: the list on disk still holds the old name.
    EXPECT_EQ(MouseList()["profilelist"][1]["profilename"].asString(), "Profile2");
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] { return MouseList()["profilelist"][1]["profilename"].asString() == "Tournament"; }))
        << UserFile("mouse/ProfileList.ini");
    const Json::Value list = MouseList();
    EXPECT_EQ(list["profileselect"].asInt(), 1) << UserFile("mouse/ProfileList.ini");
    EXPECT_EQ(list["profilelist"][0]["profilename"].asString(), "Profile1");
    EXPECT_EQ(list["profilelist"][2]["profilename"].asString(), "Profile3");
    EXPECT_EQ(Ask("sel device_profile_combo"), "1 Tournament");
    EXPECT_EQ(Writes(mouse, before), "") << "the keys switched the mouse's profile";
    // The pointer resting on the field: its tooltip names the new name.
    int px = 0, py = 0;
    ASSERT_TRUE(Where("device_profile_combo", px, py));
    Xdo("mousemove " + std::to_string(px) + " " + std::to_string(py - 200) + " sleep 0.3 mousemove " +
        std::to_string(px - 20) + " " + std::to_string(py));
    EXPECT_TRUE(WaitFor([&] { return Ask("hovertip") == "1 Tournament"; })) << Ask("hovertip");
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) +
               "profile_name_tip.png");

    // A choice from the list still switches: it is the one switch the mouse hears of.
    ASSERT_EQ(Ask("choose device_profile_combo 2"), "1");
    ASSERT_TRUE(WaitFor([&] { return SettingsWrites(mouse, before) >= 1; }, 15000)) << Writes(mouse, before);
    ASSERT_TRUE(WaitFor([&] { return MouseList()["profileselect"].asInt() == 2; })) << UserFile("mouse/ProfileList.ini");
    EXPECT_EQ(SettingsWrites(mouse, before), 1) << Writes(mouse, before);
}

// A name longer than the field scrolls while it is typed, so the characters at the caret are
// drawn; Enter then names the profile with the whole text.
TEST_F(ProfileNameE2E, LongNameScrollsToTheCaretAndIsStoredWhole)
{
    const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(WaitFor([&] { return MouseList()["profilelist"][0]["profilename"].asString() == "Profile1"; }, 30000))
        << UserFile("mouse/ProfileList.ini");
    // The page is bound and filled once the mouse has its settings.
    ASSERT_TRUE(WaitFor([&] { return SettingsWrites(mouse, 0) >= 1; }, 30000)) << "the start wrote no settings";
    ASSERT_TRUE(Click("device_profile_combo"));
    ASSERT_TRUE(WaitFor([&] { return Ask("focus") == "device_profile_combo"; })) << Ask("focus");
    // Blanks wider than the field, then two letters: only a field that scrolls shows them.
    const std::string blanks(40, ' ');
    Xdo("key ctrl+a");
    Xdo("type '" + blanks + "MW'");
    ASSERT_TRUE(WaitFor([&] { return Ask("edittext device_profile_combo") == blanks + "MW"; }))
        << Ask("edittext device_profile_combo");
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(Rect("device_profile_combo", left, top, right, bottom));
    // The text part: inside the border, left of the arrow part (as wide as the field is high).
    const int width = (right - bottom + top) - left - 4, height = bottom - top - 8;
    auto ink = [&] {
        const std::string pixels = RunCommand("import -display " + x.Display() + " -window root -crop " +
                                              std::to_string(width) + "x" + std::to_string(height) + "+" +
                                              std::to_string(left + 2) + "+" + std::to_string(top + 4) + " txt:-");
        // The field's text is white on a dark ground.
        int bright = 0;
        std::istringstream in(pixels);
        std::string line;
        while (std::getline(in, line)) {
            int r = 0, g = 0, b = 0;
            const std::size_t open = line.find(": (");
            if (open != std::string::npos && std::sscanf(line.c_str() + open + 3, "%d,%d,%d", &r, &g, &b) == 3 &&
                r > 180 && g > 180 && b > 180)
                ++bright;
        }
        return bright;
    };
    EXPECT_TRUE(WaitFor([&] { return ink() > 30; })) << "the letters at the caret are not drawn: " << ink();
    RunCommand("import -display " + x.Display() + " -window " + window + " " + std::string(E2E_OUT_DIR) +
               "profile_long_name.png");

    const std::string name = "Tournament night with the whole squad";
    Xdo("key ctrl+a");
    Xdo("type '" + name + "'");
    ASSERT_TRUE(WaitFor([&] { return Ask("edittext device_profile_combo") == name; }))
        << Ask("edittext device_profile_combo");
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] { return MouseList()["profilelist"][0]["profilename"].asString() == name; }))
        << UserFile("mouse/ProfileList.ini");
    EXPECT_EQ(Ask("sel device_profile_combo"), "0 " + name);
    // Enter moved the keyboard on: the field shows the name from its start again.
    ASSERT_TRUE(WaitFor([&] { return Ask("focus") != "device_profile_combo"; })) << Ask("focus");
    RunCommand("import -display " + x.Display() + " -window " + window + " " + std::string(E2E_OUT_DIR) +
               "profile_long_name_at_rest.png");
}

// A page switch by a click in the device bar leaves the keyboard on the entry clicked, never on
// a field of the page shown (a stray key would edit the profile's name).
TEST_F(ProfileNameE2E, PageSwitchLeavesNoEditWithTheKeyboard)
{
    const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    simulator.plug(sim::models::mousePad());
    simulator.plug(sim::models::headset());
    simulator.plug(sim::models::keyboardOnCable(sim::models::keyboardMemory()));
    Start();
    ASSERT_TRUE(WaitFor([&] { return Shown("device_select#3"); }, 30000)) << "four pages did not show";
    ASSERT_TRUE(WaitFor([&] { return SettingsWrites(mouse, 0) >= 1; }, 30000)) << "the mouse's page was not filled";
    // The first entry's page is shown at the start: the others first, then back to it.
    for (int entry : {1, 2, 3, 0}) {
        SCOPED_TRACE(entry);
        const std::string before = Ask("profile");
        int px = 0, py = 0;
        ASSERT_TRUE(Where("device_select#" + std::to_string(entry), px, py));
        ClickPoint(px, py);
        ASSERT_TRUE(WaitFor([&] { return Ask("profile") != before; })) << Ask("profile");
        EXPECT_EQ(Ask("focus"), "device_select");
    }
}

}  // namespace
