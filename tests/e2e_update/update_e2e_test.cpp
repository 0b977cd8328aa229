// Alt+F4 on the settings window while a package downloads, under a real X server: the close
// is refused, the window stays and the program runs on.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "e2e_dui/xvfb.h"

namespace {

class UpdateE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Ok()) << "Xvfb did not start (scripts/deps.sh installs it)";
        ASSERT_NE(RunCommand("command -v xdotool"), "") << "xdotool missing (scripts/deps.sh installs it)";
        char pattern[] = "/tmp/update-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
    }
    void TearDown() override { RunCommand("rm -rf " + home); }
    std::string Xdotool(const std::string& args)
    {
        return RunCommand("DISPLAY=" + x.Display() + " xdotool " + args + " 2>/dev/null");
    }
    XvfbServer x;
    std::string home;
};

TEST_F(UpdateE2E, AltF4WhileDownloadingLeavesWindowAndProgram)
{
    ChildProcess app({UPDATE_E2E_APP, UPDATE_E2E_SKIN_DIR},
                     {"DISPLAY=" + x.Display(), "HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                      "XDG_CONFIG_HOME=" + home + "/config", "TMPDIR=" + home, "CORVANE_BUS_DIR=" + home + "/bus",
                      "http_proxy=", "https_proxy=", "no_proxy="});
    ASSERT_TRUE(app.Started());
    std::string line;
    bool downloading = false;
    while (!downloading && app.ReadLine(line, 30000)) {
        downloading = line == "downloading";
    }
    ASSERT_TRUE(downloading) << "the download did not start";
    std::string id = SearchWindows(x.Display(), "--name SetWnd", 60000);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) {
        id.pop_back();
    }
    ASSERT_FALSE(id.empty());

    Xdotool("windowfocus --sync " + id);
    Xdotool("key alt+F4");
    bool command = false;
    while (!command && app.ReadLine(line, 5000)) {
        command = line == "syscommand f060";
    }
    EXPECT_TRUE(command) << "Alt+F4 did not arrive as the close command";
    // Nothing ends: no "closed", and the program is still there a second later.
    EXPECT_FALSE(app.ReadLine(line, 1000) && line == "closed");
    EXPECT_EQ(app.Wait(500), -1);
    EXPECT_NE(SearchWindows(x.Display(), "--name SetWnd", 5000), "");

    // What the user sees then, kept beside the test.
    const std::string shot = std::string(UPDATE_E2E_OUT_DIR) + "setwnd_downloading.png";
    unlink(shot.c_str());
    RunCommand("import -display " + x.Display() + " -window root " + shot);
    struct stat st {};
    EXPECT_EQ(stat(shot.c_str(), &st), 0) << "no screenshot";
}

}  // namespace
