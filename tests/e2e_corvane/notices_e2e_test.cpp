// What the program could not read or write, as the user meets it: one box that names the file,
// and the user's bytes still on the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

}  // namespace
