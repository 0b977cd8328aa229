// A change the user makes while the mouse's folder takes no writes (read-only, or full), through
// the test build of corvane under a private X server: the boxes that tell of it, one after the
// other as the user answers them, what the mouse holds and the profile file byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "sim/CommandEngine.h"
#include "sim/models/Models.h"
#include "support/fs_faults.h"
#include "user_json.h"

namespace {

constexpr char kId[] = "2026_01_01_00_00_00_001";

enum class Folder { Writable, ReadOnly, Full };

const char* Name(Folder folder)
{
    switch (folder) {
    case Folder::Writable: return "Writable";
    case Folder::ReadOnly: return "ReadOnly";
    case Folder::Full: return "Full";
    }
    return "?";
}

class WritesE2E : public CorvaneApp, public ::testing::WithParamInterface<Folder> {
protected:
    WritesE2E() : CorvaneApp("writes-e2e") {}

    std::string MouseFolder() const { return home + "/data/Dodaruvuri/mouse"; }
    std::string ProfilePath() const { return MouseFolder() + "/" + kId + ".Json"; }
    std::string ProfileText() const { return UserFile(std::string("mouse/") + kId + ".Json"); }
    std::string Settings(std::uint32_t offset, std::size_t length) const
    {
        return Hex(memory->read("settings", offset, length).value_or(sim::Bytes{}));
    }
    bool Placed(const std::string& name)
    {
        int l = 0, t = 0, r = 0, b = 0;
        return Rect(name, l, t, r, b, 0) && r > l && b > t;
    }
    bool ClickPlaced(const std::string& name, int clicks = 1)
    {
        return WaitFor([&] { return Placed(name); }, 15000) && Click(name, clicks);
    }

    // The mouse on the cable with one profile, the program started and its start's saves over;
    // then the folder as the case has it. A full folder is a small disk the start's files fit on,
    // filled once the start is over.
    void StartWithTheFolder(Folder folder)
    {
        if (folder == Folder::Full) {
            m_mount = std::make_unique<test_support::FolderMount>(
                test_support::FolderMount::Tmpfs(MouseFolder(), 1024 * 1024));
            if (!m_mount->Ok()) GTEST_SKIP() << "cannot mount a small disk here";
        }
        RunCommand("mkdir -p '" + MouseFolder() + "'");
        std::ofstream(MouseFolder() + "/ProfileList.ini")
            << "{\n\"profilelist\" : [\n{ \"profilename\" : \"Profile1\", \"profileUUID\" : \"" << kId
            << "\", \"profileislink\" : 0, \"profilelinkmame\" : \"\" }\n],\n\"profileselect\" : 0\n}\n";
        std::ofstream(ProfilePath(), std::ios::binary) << "{ \"Device\" : [ {} ], \"profilename\" : \"Profile1\" }";
        mouse = simulator.plug(sim::models::mouseOnCable(memory));
        Start();
        // The page is bound once the mouse has its settings, and the profile holds what the page
        // read from the mouse: the start's saves are over.
        ASSERT_TRUE(WaitFor([&] { return SettingsWrites(mouse) >= 1; }, 30000)) << "the start wrote no settings";
        ASSERT_TRUE(WaitFor([&] { return ParseUserJson(ProfileText())["Device"][0].isMember("LightInfo"); }, 15000))
            << ProfileText();
        ASSERT_EQ(Boxes(), 0) << BoxText();
        switch (folder) {
        case Folder::Writable: break;
        case Folder::ReadOnly:
            m_mount = std::make_unique<test_support::FolderMount>(test_support::FolderMount::ReadOnly(MouseFolder()));
            if (!m_mount->Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
            break;
        case Folder::Full:
            RunCommand("dd if=/dev/zero of='" + MouseFolder() + "/filler' bs=4096 2>/dev/null");
            ASSERT_NE(RunCommand("(echo x > '" + MouseFolder() + "/probe') 2>/dev/null && echo made"), "made\n");
            break;
        }
    }
    // The X window of the box on the screen ("" while none).
    std::string ShownBox()
    {
        return Trim(RunCommand("DISPLAY=" + x.Display() + " xdotool search --onlyvisible --name '^msgwnd$' 2>/dev/null"));
    }
    // Every box from now on, each answered with one click on its OK, until none has come for a
    // while. The next box may show as soon as one closes: each is told apart by its window.
    std::vector<std::string> EveryBox(int firstWaitMs)
    {
        std::vector<std::string> texts;
        int waitMs = firstWaitMs;
        std::string box;
        while (WaitFor([&] { return !(box = ShownBox()).empty() && BoxText() != "-"; }, waitMs)) {
            texts.push_back(BoxText());
            int px = 0, py = 0;
            if (!WhereIn("MsgWnd", "confirm_btn", px, py)) break;
            ClickPoint(px, py);
            if (!WaitFor([&] { return ShownBox() != box; })) break;
            // A notice follows once the box before it is closed, which a loaded machine may delay.
            waitMs = 5000;
        }
        return texts;
    }
    std::vector<std::string> NotSaved() const { return {"The profile could not be saved to " + ProfilePath() + "."}; }
    void Shot(const std::string& name)
    {
        RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + name + ".png");
    }
    void TearDown() override
    {
        // The folder as it was, so that the program's end and the clean-up can write there.
        m_mount.reset();
        CorvaneApp::TearDown();
    }

    sim::DeviceId mouse{};

private:
    std::unique_ptr<test_support::FolderMount> m_mount;
};

using RefusedColourE2E = WritesE2E;

// One colour swatch clicked once while the mouse refuses its settings and the profile cannot be
// saved: one box, which says both; the mouse and the file are as they were, and no mark is left.
TEST_P(RefusedColourE2E, OneBoxSaysTheProfileWasNotSavedAndTheMouseDidNotTakeIt)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTheFolder(GetParam()));
    if (IsSkipped()) return;
    const std::string file = ProfileText();
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(ClickPlaced("deng_Op_tab"));
    ASSERT_TRUE(WaitFor([&] { return Placed("color_option_1"); }));
    const std::string colour = Settings(6, 3);
    ASSERT_NE(colour, "FF 80 00");
    auto firmware = simulator.firmwareAs<sim::models::MouseFirmware>(mouse);
    ASSERT_NE(firmware, nullptr);
    firmware->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1000});

    ASSERT_TRUE(ClickPlaced("color_option_1"));
    ASSERT_TRUE(WaitFor([&] { return BoxShown() && BoxText() != "-"; }, 15000)) << "nothing was told";
    Shot(std::string("writes_refused_colour_") + Name(GetParam()));
    EXPECT_EQ(EveryBox(0), std::vector<std::string>{"The profile could not be saved to " + ProfilePath() +
                                                    ", and the device did not take the change."});
    EXPECT_EQ(Settings(6, 3), colour);
    EXPECT_EQ(ProfileText(), file);
    EXPECT_EQ(UserFile("mouse/SettingsOwed.config"), "");
    EXPECT_EQ(Boxes(), 0);
    firmware->clearFaults();
}

INSTANTIATE_TEST_SUITE_P(Folders, RefusedColourE2E, ::testing::Values(Folder::ReadOnly, Folder::Full),
                         [](const auto& info) { return std::string(Name(info.param)); });

using DpiDoubleClickE2E = WritesE2E;

// A double click on a DPI value of another stage opens its edit whatever the folder: the typed
// value reaches the mouse, and the file takes it where the folder allows; a save that failed is
// told once, after the edit.
TEST_P(DpiDoubleClickE2E, OpensTheEditAndTheTypedValueReachesTheMouse)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTheFolder(GetParam()));
    if (IsSkipped()) return;
    const std::string file = ProfileText();
    ASSERT_TRUE(ClickFor("mouse_device_seting_option_2", [&] { return Placed("DPI_edit_3"); }))
        << "the DPI section did not show";
    ASSERT_NE(Settings(12, 1), "03");

    ASSERT_TRUE(ClickPlaced("DPI_edit_3", 2));
    ASSERT_TRUE(WaitFor([&] { return Ask("editing DPI_edit_3") == "1"; }, 15000))
        << "the edit did not open; a box: " << BoxText();
    EXPECT_TRUE(WaitFor([&] { return Settings(12, 1) == "03"; })) << Settings(12, 1);
    // The time a double click takes has passed, and the edit is still the user's.
    EXPECT_FALSE(WaitFor([&] { return BoxShown(); }, 1500)) << BoxText();
    EXPECT_EQ(Ask("editing DPI_edit_3"), "1");
    Xdo("key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
    Xdo("type 12000");
    ASSERT_TRUE(WaitFor([&] { return Ask("text DPI_edit_3") == "12000"; })) << Ask("text DPI_edit_3");
    Xdo("key Return");
    EXPECT_TRUE(WaitFor([&] { return Settings(43, 2) == "E0 2E"; })) << Settings(43, 2);

    if (GetParam() == Folder::Writable) {
        EXPECT_EQ(EveryBox(3000), std::vector<std::string>{});
        EXPECT_EQ(ParseUserJson(ProfileText())["Device"][0]["DPIStages"]["StageDPIs"][3]["StageDPIX"].asInt(), 12000)
            << ProfileText();
    } else {
        EXPECT_EQ(EveryBox(15000), NotSaved());
        EXPECT_EQ(ProfileText(), file);
    }
    EXPECT_EQ(Ask("editing DPI_edit_3"), "0");
    EXPECT_EQ(Settings(12, 1), "03");
    EXPECT_EQ(Boxes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Folders, DpiDoubleClickE2E,
                         ::testing::Values(Folder::Writable, Folder::ReadOnly, Folder::Full),
                         [](const auto& info) { return std::string(Name(info.param)); });

}  // namespace
