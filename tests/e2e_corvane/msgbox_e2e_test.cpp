// The message box as a user meets it: a notice shows its whole text with no scroll bar wherever
// its paths wrap and at each scale, a name of any length shows cut, and Return never answers a
// question.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "app_fixture.h"
#include "user_json.h"

namespace {

class BoxApp : public CorvaneApp {
protected:
    using CorvaneApp::CorvaneApp;

    // A control of the box as the program lays it out: its screen rectangle.
    bool BoxRect(const std::string& name, int& left, int& top, int& right, int& bottom)
    {
        return WaitFor([&] {
            std::istringstream in(Ask("wrect MsgWnd " + name));
            return static_cast<bool>(in >> left >> top >> right >> bottom);
        });
    }
};

// The program's folder names a damaged "AudioFile.json" at start; the folder's path is as long as
// the case makes it, so that the notice's two paths wrap at another place each time. A screen
// over 1500 x 960 puts the program at 144 dpi.
struct Wrap {
    int dpi;
    int length;
};

void PrintTo(const Wrap& w, std::ostream* os) { *os << w.dpi << " dpi, folder name " << w.length; }

class WrappedNoticeE2E : public BoxApp, public ::testing::WithParamInterface<Wrap> {
protected:
    WrappedNoticeE2E()
        : BoxApp("wrap-" + std::string(static_cast<std::size_t>(GetParam().length), 'w'),
                 GetParam().dpi == 144 ? "1920x1080x24" : "1024x768x24")
    {
    }
    int ScreenWidth() const { return GetParam().dpi == 144 ? 1920 : 1024; }
    int ScreenHeight() const { return GetParam().dpi == 144 ? 1080 : 768; }
};

TEST_P(WrappedNoticeE2E, SetAsideFileNoticeShowsEveryLineWithoutAScrollBar)
{
    const std::string damaged = "{ \"Device\" : { \"AudioLightInfo\" : { \"nAudioStyle\" : 2,";
    RunCommand("mkdir -p '" + home + "/data/Dodaruvuri'");
    std::ofstream(home + "/data/Dodaruvuri/AudioFile.json", std::ios::binary) << damaged;
    Start();
    const std::string original = home + "/data/Dodaruvuri/AudioFile.json";
    const std::string kept = original + ".unreadable-1";
    ASSERT_TRUE(WaitFor([&] { return BoxShown() && BoxText() != "-"; }, 30000)) << "no box";
    EXPECT_EQ(BoxText(), original + " could not be read. It was kept as " + kept +
                             ", and the defaults are used in its place.");
    int left = -1, top = -1, width = 0, height = 0;
    ASSERT_TRUE(WaitFor([&] { return BoxGeometry(left, top, width, height); }));
    EXPECT_EQ(width, 380 * GetParam().dpi / 96) << "the box's width does not follow the program's scale";
    EXPECT_GE(left, 0);
    EXPECT_GE(top, 0);
    EXPECT_LE(left + width, ScreenWidth());
    EXPECT_LE(top + height, ScreenHeight());
    // The text lies whole inside its view (every line drawn in sight), as wide as the view: no bar.
    int vl = 0, vt = 0, vr = 0, vb = 0, tl = 0, tt = 0, tr = 0, tb = 0;
    ASSERT_TRUE(BoxRect("MessageScroll", vl, vt, vr, vb));
    ASSERT_TRUE(BoxRect("MessageText", tl, tt, tr, tb));
    EXPECT_GE(vl, left);
    EXPECT_LE(vb, top + height);
    EXPECT_GE(tt, vt) << "the text is scrolled";
    EXPECT_LE(tb, vb) << "the text's last line is cut off at " << vb << " (the text ends at " << tb << ")";
    EXPECT_EQ(tr, vr) << "a scroll bar narrows the text";
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + "wrapped_notice_" +
               std::to_string(GetParam().dpi) + "_" + std::to_string(GetParam().length) + ".png");
    ASSERT_TRUE(ConfirmBox());
    EXPECT_EQ(RunCommand("cat '" + kept + "'"), damaged);
    EXPECT_TRUE(ParseUserJson(UserFile("AudioFile.json"))["Device"]["AudioLightInfo"].isObject());
    EXPECT_EQ(Boxes(), 0);
}

// Lengths of the folder's name over one line's width of characters, at each scale.
INSTANTIATE_TEST_SUITE_P(FolderLengths, WrappedNoticeE2E,
                         ::testing::Values(Wrap{96, 1}, Wrap{96, 4}, Wrap{96, 9}, Wrap{96, 13}, Wrap{96, 17},
                                           Wrap{96, 22}, Wrap{96, 27}, Wrap{96, 33}, Wrap{96, 38}, Wrap{96, 44},
                                           Wrap{144, 2}, Wrap{144, 9}, Wrap{144, 15}, Wrap{144, 22},
                                           Wrap{144, 30}, Wrap{144, 38}),
                         [](const ::testing::TestParamInfo<Wrap>& info) {
                             return std::to_string(info.param.dpi) + "dpi_" + std::to_string(info.param.length);
                         });

constexpr char kFirst[] = "2026_01_01_00_00_00_001";
constexpr char kSecond[] = "2026_01_01_00_00_00_002";

class MouseProfilesE2E : public BoxApp {
protected:
    MouseProfilesE2E() : BoxApp("question-e2e") {}

    std::string Folder() const { return home + "/data/Dodaruvuri/mouse"; }
    // Two profiles, the first chosen, each with its document.
    void SeedTwoProfiles()
    {
        RunCommand("mkdir -p '" + Folder() + "'");
        std::ofstream(Folder() + "/ProfileList.ini")
            << "{\n\"profilelist\" : [\n"
            << "{ \"profilename\" : \"Profile1\", \"profileUUID\" : \"" << kFirst
            << "\", \"profileislink\" : 0, \"profilelinkmame\" : \"\" },\n"
            << "{ \"profilename\" : \"Profile2\", \"profileUUID\" : \"" << kSecond
            << "\", \"profileislink\" : 0, \"profilelinkmame\" : \"\" }\n"
            << "],\n\"profileselect\" : 0\n}\n";
        for (const char* id : {kFirst, kSecond}) {
            std::ofstream(Folder() + "/" + id + ".Json", std::ios::binary) << "{ \"Device\" : [ {} ] }";
        }
    }
};

// "Delete the selected profile?" with a stray Return: the question stays; Escape then closes it,
// and both profiles and their files are as they were.
TEST_F(MouseProfilesE2E, ReturnDoesNotDeleteTheProfile)
{
    SeedTwoProfiles();
    const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(WaitFor([&] { return Ask("sel device_profile_combo") == "0 Profile1"; }, 30000))
        << Ask("sel device_profile_combo");
    // The start's own saves are over once the mouse has its settings and the profile holds what
    // the page read from it.
    ASSERT_TRUE(WaitFor([&] { return SettingsWrites(mouse) >= 1; }, 30000)) << "the start wrote no settings";
    ASSERT_TRUE(WaitFor([&] {
        return ParseUserJson(UserFile(std::string("mouse/") + kFirst + ".Json"))["Device"][0].isMember("LightInfo");
    })) << UserFile(std::string("mouse/") + kFirst + ".Json");
    const std::string list = UserFile("mouse/ProfileList.ini");
    const std::string first = UserFile(std::string("mouse/") + kFirst + ".Json");
    const std::string second = UserFile(std::string("mouse/") + kSecond + ".Json");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());

    ASSERT_TRUE(ClickFor("profile_fun_spread_btn", [&] { return Shown("device_sub_btn"); }, 1, 15000));
    ASSERT_TRUE(ClickFor("device_sub_btn", [&] { return BoxShown() && BoxText() != "-"; }, 1, 15000)) << "no box";
    EXPECT_EQ(BoxText(), "Delete the selected profile?");
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + "delete_question.png");
    Xdo("key Return");
    // Keys reach the box in order: an Escape after the Return closes a box that is still there,
    // and lands on the main window (where it does nothing) if the Return answered it.
    Xdo("key Escape");
    ASSERT_TRUE(WaitFor([&] { return !BoxShown(); })) << "Escape did not close the box";
    EXPECT_EQ(Ask("sel device_profile_combo"), "0 Profile1");
    EXPECT_EQ(Items("device_profile_combo"), 2);
    EXPECT_EQ(UserFile("mouse/ProfileList.ini"), list);
    EXPECT_EQ(UserFile(std::string("mouse/") + kFirst + ".Json"), first);
    EXPECT_EQ(UserFile(std::string("mouse/") + kSecond + ".Json"), second);
    EXPECT_EQ(Boxes(), 0);
}

// A list entry whose name and id run to 200,000 characters each: its notice shows both cut to their
// first characters, and the list still holds them whole.
TEST_F(MouseProfilesE2E, RefusedEntryOfAVeryLongNameIsShownCut)
{
    const std::string name(200000, 'N');
    const std::string id = "../" + std::string(199997, 'i');
    RunCommand("mkdir -p '" + Folder() + "'");
    std::ofstream(Folder() + "/ProfileList.ini")
        << "{\n\"profilelist\" : [\n"
        << "{ \"profilename\" : \"Profile1\", \"profileUUID\" : \"" << kFirst
        << "\", \"profileislink\" : 0, \"profilelinkmame\" : \"\" },\n"
        << "{ \"profilename\" : \"" << name << "\", \"profileUUID\" : \"" << id
        << "\", \"profileislink\" : 0, \"profilelinkmame\" : \"\" }\n"
        << "],\n\"profileselect\" : 0\n}\n";
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(WaitFor([&] { return BoxShown() && BoxText() != "-"; }, 30000)) << "no box";
    // The query answers in ASCII: the ellipsis after each cut name comes back as "?".
    const std::string shown = BoxText();
    EXPECT_TRUE(shown == "These profiles of ProfileList.ini are not used, because their id is no plain file name: \"" +
                             std::string(64, 'N') + "?\" (id \"../" + std::string(61, 'i') +
                             "?\"). No file was read or written for them; correct or remove them in "
                             "ProfileList.ini.")
        << shown.size() << " bytes: " << shown.substr(0, 300);
    int left = -1, top = -1, width = 0, height = 0;
    ASSERT_TRUE(WaitFor([&] { return BoxGeometry(left, top, width, height); }));
    EXPECT_EQ(width, 380);
    int vl = 0, vt = 0, vr = 0, vb = 0, tl = 0, tt = 0, tr = 0, tb = 0;
    ASSERT_TRUE(BoxRect("MessageScroll", vl, vt, vr, vb));
    ASSERT_TRUE(BoxRect("MessageText", tl, tt, tr, tb));
    EXPECT_LE(tb, vb) << "the text's last line is cut off";
    EXPECT_EQ(tr, vr) << "a scroll bar narrows the text";
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + "long_name_notice.png");
    ASSERT_TRUE(ConfirmBox());
    const Json::Value list = ParseUserJson(UserFile("mouse/ProfileList.ini"))["profilelist"];
    ASSERT_EQ(list.size(), 2u) << UserFile("mouse/ProfileList.ini").substr(0, 300);
    EXPECT_TRUE(list[1]["profilename"].asString() == name);
    EXPECT_TRUE(list[1]["profileUUID"].asString() == id);
    EXPECT_EQ(Boxes(), 0);
}

}  // namespace
