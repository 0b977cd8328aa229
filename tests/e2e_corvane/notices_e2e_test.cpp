// What the program could not read or write, as the user meets it: one box that names the file,
// and the user's bytes still on the disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app_fixture.h"
#include "support/fs_faults.h"
#include "user_json.h"

namespace {

constexpr char kId[] = "2026_01_01_00_00_00_001";

class NoticesE2E : public CorvaneApp {
protected:
    NoticesE2E() : CorvaneApp("notices-e2e") {}

    std::string Folder() const { return home + "/data/Dodaruvuri/mouse"; }
    // One profile whose document holds what the test gives.
    void SeedProfile(const std::string& document)
    {
        RunCommand("mkdir -p '" + Folder() + "'");
        std::ofstream(Folder() + "/ProfileList.ini")
            << "{\n\"profilelist\" : [\n{ \"profilename\" : \"Profile1\", \"profileUUID\" : \"" << kId
            << "\", \"profileislink\" : 0, \"profilelinkmame\" : \"\" }\n],\n\"profileselect\" : 0\n}\n";
        std::ofstream(Folder() + "/" + kId + ".Json", std::ios::binary) << document;
    }
    // The control has its place on the screen (its tab is shown).
    bool Placed(const std::string& name)
    {
        int l = 0, t = 0, r = 0, b = 0;
        return Rect(name, l, t, r, b, 0) && r > l && b > t;
    }
    bool ClickPlaced(const std::string& name)
    {
        return WaitFor([&] { return Placed(name); }, 15000) && Click(name);
    }
    void Shot(const std::string& name)
    {
        RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + name + ".png");
    }
};

// A damaged profile document: the page comes up with the defaults, the box says where the user's
// file went, and that file holds the user's bytes.
TEST_F(NoticesE2E, DamagedProfileDocumentIsKeptAsideAndSaid)
{
    const std::string damaged = "{ \"Device\" : [ { \"LightInfo\" : { \"Light\" : 3";
    SeedProfile(damaged);
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    const std::string original = Folder() + "/" + kId + ".Json";
    const std::string kept = original + ".unreadable-1";
    ASSERT_TRUE(WaitFor([&] { return BoxShown() && BoxText() != "-"; }, 30000)) << "no box";
    EXPECT_EQ(BoxText(), original + " could not be read. It was kept as " + kept +
                             ", and the defaults are used in its place.");
    ASSERT_TRUE(ConfirmBox());
    EXPECT_EQ(RunCommand("cat '" + kept + "'"), damaged);
    // The page goes on with a readable document in the old place, and the list still names it.
    EXPECT_TRUE(WaitFor([&] { return ParseUserJson(UserFile(std::string("mouse/") + kId + ".Json")).isObject(); }));
    EXPECT_EQ(ParseUserJson(UserFile("mouse/ProfileList.ini"))["profilelist"][0]["profileUUID"].asString(), kId);
    EXPECT_EQ(Ask("sel device_profile_combo"), "0 Profile1");
    EXPECT_EQ(Boxes(), 0);
}

// A rename in a folder that went read-only: the box names the list, the field shows the stored
// name again, and the files are as they were.
TEST_F(NoticesE2E, RenameInAReadOnlyFolderIsSaidAndTheNameStays)
{
    SeedProfile("{ \"Device\" : [ {} ], \"profilename\" : \"Profile1\" }");
    const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(WaitFor([&] { return Ask("sel device_profile_combo") == "0 Profile1"; }, 30000))
        << Ask("sel device_profile_combo");
    // The page is bound once the mouse has its settings, and the profile holds what the page read
    // from the mouse: the start's saves are over.
    ASSERT_TRUE(WaitFor([&] { return SettingsWrites(mouse) >= 1; }, 30000)) << "the start wrote no settings";
    ASSERT_TRUE(WaitFor([&] {
        return ParseUserJson(UserFile(std::string("mouse/") + kId + ".Json"))["Device"][0].isMember("LightInfo");
    })) << UserFile(std::string("mouse/") + kId + ".Json");
    ASSERT_TRUE(WaitFor([&] { return Shown("device_profile_combo") && Enabled("device_profile_combo"); }, 30000));
    const std::string list = UserFile("mouse/ProfileList.ini");
    test_support::FolderMount readOnly = test_support::FolderMount::ReadOnly(Folder());
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";

    ASSERT_TRUE(Click("device_profile_combo"));
    ASSERT_TRUE(WaitFor([&] { return Ask("focus") == "device_profile_combo"; })) << Ask("focus");
    Xdo("key ctrl+a");
    Xdo("type Tournament");
    ASSERT_TRUE(WaitFor([&] { return Ask("edittext device_profile_combo") == "Tournament"; }))
        << Ask("edittext device_profile_combo");
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] { return BoxShown() && BoxText() != "-"; }, 15000)) << "no box";
    EXPECT_EQ(BoxText(), "The profile was not renamed: " + Folder() + "/ProfileList.ini could not be read or written.");
    ASSERT_TRUE(ConfirmBox());
    EXPECT_EQ(Ask("edittext device_profile_combo"), "Profile1");
    EXPECT_EQ(Ask("sel device_profile_combo"), "0 Profile1");
    EXPECT_EQ(UserFile("mouse/ProfileList.ini"), list);
    EXPECT_EQ(Boxes(), 0);
}

// A damaged "AudioFile.json" at start: the box names the file and the copy kept beside it, which
// holds the user's bytes, and the styles file is the program's template again.
TEST_F(NoticesE2E, DamagedAudioStylesFileIsKeptAsideAndSaid)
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
    ASSERT_TRUE(ConfirmBox());
    EXPECT_EQ(RunCommand("cat '" + kept + "'"), damaged);
    EXPECT_TRUE(ParseUserJson(UserFile("AudioFile.json"))["Device"]["AudioLightInfo"].isObject());
    EXPECT_EQ(Boxes(), 0);
}

// A screen of 1280 x 1024 and a list of 80 entries whose ids are no plain file names: the box
// that names them all is taller than the screen would hold.
class TallNoticeE2E : public CorvaneApp {
protected:
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;
    TallNoticeE2E() : CorvaneApp("tall-notice-e2e", "1280x1024x24") {}

    void SeedRefusedEntries()
    {
        const std::string folder = home + "/data/Dodaruvuri/mouse";
        RunCommand("mkdir -p '" + folder + "'");
        std::ofstream list(folder + "/ProfileList.ini");
        list << "{\n\"profilelist\" : [\n{ \"profilename\" : \"Profile1\", \"profileUUID\" : \"" << kId
             << "\", \"profileislink\" : 0, \"profilelinkmame\" : \"\" }";
        for (int i = 1; i <= 80; ++i) {
            list << ",\n{ \"profilename\" : \"Shared " << i << "\", \"profileUUID\" : \"../shared/team_profile_" << i
                 << "\", \"profileislink\" : 0, \"profilelinkmame\" : \"\" }";
        }
        list << "\n],\n\"profileselect\" : 0\n}\n";
    }
    // The box lies on the screen with its OK button; then the given answer closes it, and the
    // window behind takes one click on its DPI section.
    void AnswerTheTallBox(const std::function<void()>& answer)
    {
        SeedRefusedEntries();
        simulator.plug(sim::models::mouseOnCable(memory));
        Start();
        ASSERT_TRUE(WaitFor([&] { return BoxShown() && BoxText() != "-"; }, 30000)) << "no box";
        const std::string text = BoxText();
        EXPECT_NE(text.find("\"Shared 1\" (id \"../shared/team_profile_1\")"), std::string::npos) << text;
        EXPECT_NE(text.find("\"Shared 80\" (id \"../shared/team_profile_80\")"), std::string::npos) << text;
        int left = -1, top = -1, width = 0, height = 0;
        ASSERT_TRUE(WaitFor([&] { return BoxGeometry(left, top, width, height); }));
        EXPECT_GE(left, 0);
        EXPECT_GE(top, 0);
        EXPECT_LE(left + width, kScreenWidth);
        EXPECT_LE(top + height, kScreenHeight) << "the box is " << height << " px tall";
        EXPECT_GT(height, 300) << "the box did not grow with its text";
        int okX = 0, okY = 0;
        ASSERT_TRUE(WhereIn("MsgWnd", "confirm_btn", okX, okY));
        EXPECT_GT(okX, left);
        EXPECT_LT(okX, left + width);
        EXPECT_GT(okY, top);
        EXPECT_LT(okY, top + height) << "OK lies outside the box";
        EXPECT_LT(okY, kScreenHeight) << "OK is off the screen";
        if (const char* shot = std::getenv("CORVANE_E2E_SHOTS")) {
            RunCommand("import -display " + x.Display() + " -window root " + std::string(shot) + "/tall_notice.png");
        }
        answer();
        ASSERT_TRUE(WaitFor([&] { return !BoxShown(); })) << "the box stayed";
        EXPECT_EQ(Boxes(), 0);
        EXPECT_TRUE(ClickFor("mouse_device_seting_option_2", [&] { return Shown("DPI_edit_3"); }))
            << "the window behind the box did not take the click";
    }
};

TEST_F(TallNoticeE2E, BoxOfEightyRefusedEntriesStaysOnTheScreenAndOkClosesIt)
{
    AnswerTheTallBox([&] {
        int px = 0, py = 0;
        ASSERT_TRUE(WhereIn("MsgWnd", "confirm_btn", px, py));
        ClickPoint(px, py);
    });
}

TEST_F(TallNoticeE2E, BoxOfEightyRefusedEntriesClosesOnReturn)
{
    AnswerTheTallBox([&] { Xdo("key Return"); });
}

// The mouse's folder read-only from the start: the opening's own save is told once, and still
// every colour the user picks afterwards is told with the profile's path; the file stays as it was.
TEST_F(NoticesE2E, EveryChangeThatCouldNotBeSavedIsTold)
{
    SeedProfile("{ \"Device\" : [ {} ], \"profilename\" : \"Profile1\" }");
    const std::string file = Folder() + "/" + kId + ".Json";
    const std::string before = UserFile(std::string("mouse/") + kId + ".Json");
    ASSERT_FALSE(before.empty());
    test_support::FolderMount readOnly = test_support::FolderMount::ReadOnly(Folder());
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    const std::string told = "The profile could not be saved to " + file + ".";

    // The page's own save at its opening: one box.
    ASSERT_TRUE(WaitFor([&] { return BoxShown() && BoxText() != "-"; }, 30000)) << "the opening's save was not told";
    EXPECT_EQ(BoxText(), told);
    ASSERT_TRUE(ConfirmBox());
    ASSERT_TRUE(WaitFor([&] { return SettingsWrites(mouse) >= 1; }, 30000)) << "the opening wrote no settings";

    ASSERT_TRUE(ClickPlaced("deng_Op_tab"));
    ASSERT_TRUE(ClickPlaced("color_option_1"));
    ASSERT_TRUE(WaitFor([&] { return BoxShown() && BoxText() != "-"; }, 15000)) << "the colour's save was not told";
    EXPECT_EQ(BoxText(), told);
    Shot("notices_colour_not_saved");
    ASSERT_TRUE(ConfirmBox());

    ASSERT_TRUE(ClickPlaced("color_option_5"));
    ASSERT_TRUE(WaitFor([&] { return BoxShown() && BoxText() != "-"; }, 15000)) << "the second change was not told";
    EXPECT_EQ(BoxText(), told);
    ASSERT_TRUE(ConfirmBox());

    EXPECT_EQ(UserFile(std::string("mouse/") + kId + ".Json"), before);
    EXPECT_EQ(Boxes(), 0);
}

// A macro saved twice into a folder that is read-only: each Save brings its box with the macro's
// file, and the files stay as they were.
TEST_F(NoticesE2E, EveryMacroSaveThatFailsIsTold)
{
    SeedProfile("{ \"Device\" : [ {} ], \"profilename\" : \"Profile1\" }");
    const std::string guid = "2026_01_01_00_00_00_009";
    std::ofstream(Folder() + "/macro.config") << R"({"MacroInfo":[{"MacroName":"Reload","Guid":")" << guid << R"("}]})";
    const std::string mac = R"({"Events":[],"Guid":")" + guid + R"(","MacroName":"Reload","Version":64})";
    std::ofstream(Folder() + "/" + guid + ".mac") << mac;
    test_support::FolderMount readOnly = test_support::FolderMount::ReadOnly(Folder());
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    // The opening's own save of the profile is told first.
    ASSERT_TRUE(WaitFor([&] { return BoxShown() && BoxText() != "-"; }, 30000)) << "the opening's save was not told";
    ASSERT_TRUE(ConfirmBox());

    ASSERT_TRUE(ClickPlaced("macro_Op_tab"));
    ASSERT_TRUE(WaitFor([&] { return Shown("macro_btn_save") && Items("macro_name_list") == 1; }))
        << Items("macro_name_list");
    int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(Rect("macro_name_list", left, top, right, bottom));
    ClickPoint((left + right) / 2, top + 15);
    ASSERT_TRUE(WaitFor([&] { return Ask("sel macro_name_list") == "0 Reload"; })) << Ask("sel macro_name_list");
    const std::string told = "The macro could not be saved to " + Folder() + "/" + guid + ".mac.";
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        ASSERT_TRUE(Click("macro_btn_save"));
        ASSERT_TRUE(WaitFor([&] { return BoxShown() && BoxText() != "-"; }, 15000)) << "the save was not told";
        EXPECT_EQ(BoxText(), told);
        ASSERT_TRUE(ConfirmBox());
    }
    EXPECT_EQ(UserFile("mouse/" + guid + ".mac"), mac);
    EXPECT_EQ(Boxes(), 0);
}

// The user data folder went read-only after the start: each OK in the audio styles window brings
// its box with the styles file, and the file stays as it was.
TEST_F(NoticesE2E, EveryAudioStylesOkThatCannotBeSavedIsTold)
{
    SeedProfile("{ \"Device\" : [ {} ], \"profilename\" : \"Profile1\" }");
    const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(WaitFor([&] { return SettingsWrites(mouse) >= 1; }, 30000)) << "the start wrote no settings";
    ASSERT_TRUE(WaitFor([&] { return !UserFile("AudioFile.json").empty(); }, 30000)) << "no AudioFile.json";
    ASSERT_TRUE(WaitFor([&] {
        return ParseUserJson(UserFile(std::string("mouse/") + kId + ".Json"))["Device"][0].isMember("LightInfo");
    }));
    // The audio light mode shows the styles button; the mode is saved before the folder turns.
    ASSERT_TRUE(ClickPlaced("deng_Op_tab"));
    ASSERT_TRUE(ChooseItem("light_combo_modeSelect", 11)) << Ask("sel light_combo_modeSelect");
    ASSERT_TRUE(WaitFor([&] {
        return ParseUserJson(UserFile(std::string("mouse/") + kId + ".Json"))["Device"][0]["LightInfo"]["SelectItem"] == 11;
    })) << UserFile(std::string("mouse/") + kId + ".Json");
    const std::string before = UserFile("AudioFile.json");
    test_support::FolderMount readOnly = test_support::FolderMount::ReadOnly(home + "/data/Dodaruvuri");
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";

    const std::string told = "The audio styles could not be saved to " + home + "/data/Dodaruvuri/AudioFile.json.";
    for (int ok = 1; ok <= 2; ++ok) {
        SCOPED_TRACE(ok);
        ASSERT_TRUE(ClickPlaced("music_setting_btn"));
        int px = 0, py = 0;
        ASSERT_TRUE(WhereIn("MusicWnd", "okbtn", px, py, 15000)) << "the audio styles window did not open";
        ClickPoint(px, py);
        ASSERT_TRUE(WaitFor([&] { return BoxShown() && BoxText() != "-"; }, 15000)) << "the OK was not told";
        EXPECT_EQ(BoxText(), told);
        if (ok == 1) Shot("notices_audio_styles_not_saved");
        ASSERT_TRUE(ConfirmBox());
    }
    EXPECT_EQ(UserFile("AudioFile.json"), before);
    EXPECT_EQ(Boxes(), 0);
}

// The user data folder went read-only after the start: a preset swatch clicked in the colour
// picker brings a box over the picker with the picker's file, once per opening, and the file
// stays as it was.
TEST_F(NoticesE2E, ColourPickerPresetThatCannotBeSavedIsToldOverThePicker)
{
    SeedProfile("{ \"Device\" : [ {} ], \"profilename\" : \"Profile1\" }");
    const std::string file = home + "/data/Dodaruvuri/color_option_info.config";
    const std::string mine = R"({ "coloroptioninfo" : { "palletDialogcoloroption_selectitem" : 4 } })";
    std::ofstream(file, std::ios::binary) << mine;
    const sim::DeviceId mouse = simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(WaitFor([&] { return SettingsWrites(mouse) >= 1; }, 30000)) << "the start wrote no settings";
    ASSERT_TRUE(WaitFor([&] {
        return ParseUserJson(UserFile(std::string("mouse/") + kId + ".Json"))["Device"][0].isMember("LightInfo");
    }));
    test_support::FolderMount readOnly = test_support::FolderMount::ReadOnly(home + "/data/Dodaruvuri");
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";

    ASSERT_TRUE(ClickFor("mouse_device_seting_option_2", [&] { return Shown("DPI_color_option_0"); }, 1, 20000))
        << "the DPI section did not show";
    const std::string told = "The colour picker's colours could not be saved to " + file + ".";
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(Click("DPI_color_option_0"));
        int px = 0, py = 0;
        ASSERT_TRUE(WhereIn("ColorSelectWnd", "color_option_7", px, py, 20000)) << "the colour picker did not open";
        ClickPoint(px, py);
        ASSERT_TRUE(WaitFor([&] { return BoxShown() && BoxText() != "-"; }, 15000)) << "the preset was not told";
        EXPECT_EQ(BoxText(), told);
        if (opening == 1) Shot("notices_colour_picker_not_saved");
        ASSERT_TRUE(ConfirmBox());
        // A second swatch within the same opening: the user knows already.
        ASSERT_TRUE(WhereIn("ColorSelectWnd", "color_option_3", px, py));
        ClickPoint(px, py);
        EXPECT_FALSE(WaitFor([&] { return BoxShown(); }, 2000)) << BoxText();
        ASSERT_TRUE(WhereIn("ColorSelectWnd", "closebtn", px, py));
        ClickPoint(px, py);
        ASSERT_TRUE(WaitFor([&] { return !WhereIn("ColorSelectWnd", "closebtn", px, py, 0); }))
            << "the colour picker stayed open";
    }
    EXPECT_EQ(RunCommand("cat '" + file + "'"), mine);
    EXPECT_EQ(Boxes(), 0);
}

}  // namespace
