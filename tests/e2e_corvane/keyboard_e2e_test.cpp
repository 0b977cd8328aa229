// The test build of corvane under a private X server and bus, on devsim playing the keyboard on
// its cable: the window shows with the keyboard bound, and the installer's quit ends it with 0.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "e2e_dui/xvfb.h"

namespace {

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

class CorvaneKeyboardE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Ok()) << "Xvfb did not start (scripts/deps.sh installs it)";
        ASSERT_NE(RunCommand("command -v xdotool"), "") << "xdotool missing (scripts/deps.sh installs it)";
        char pattern[] = "/tmp/corvane-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        socket = home + "/devsim.sock";
        env = {"DISPLAY=" + x.Display(), "HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
               "XDG_CONFIG_HOME=" + home + "/config", "TMPDIR=" + home, "CORVANE_BUS_DIR=" + home + "/bus",
               "CORVANE_DEVSIM=" + socket};
    }
    void TearDown() override { RunCommand("rm -rf " + home); }
    std::string Env() const
    {
        std::string line = "env";
        for (const std::string& e : env) line += " '" + e + "'";
        return line;
    }
    bool WaitForSocket()
    {
        struct stat st {};
        for (int i = 0; i < 100; ++i) {
            if (stat(socket.c_str(), &st) == 0) return true;
            usleep(50000);
        }
        return false;
    }

    XvfbServer x;
    std::string home, socket;
    std::vector<std::string> env;
};

TEST_F(CorvaneKeyboardE2E, KeyboardOnTheCableIsShownAndTheInstallerEndsTheProgram)
{
    ChildProcess devsim({DEVSIM, "--socket", socket, "--device", "keyboard"}, {});
    ASSERT_TRUE(devsim.Started());
    ASSERT_TRUE(WaitForSocket()) << "devsim did not serve";
    ChildProcess app({E2E_CORVANE}, env);
    ASSERT_TRUE(app.Started());
    const std::string id = Trim(SearchWindows(x.Display(), "--onlyvisible --name '^Dodaruvuri$'", 60000));
    ASSERT_FALSE(id.empty()) << "the main window did not show";
    // The keyboard's page paints its key matrix once bound; the picture is kept for a look.
    usleep(1500000);
    const std::string shot = std::string(E2E_OUT_DIR) + "keyboard_bound.png";
    unlink(shot.c_str());
    RunCommand("import -display " + x.Display() + " -window " + id + " " + shot);
    struct stat st {};
    EXPECT_EQ(stat(shot.c_str(), &st), 0);

    RunCommand("printf 'broadcast {4695579F-999A-41d4-9FAF-EFFCE93EBF15} 4 0\\n' | " + Env() +
               " timeout 10 " + std::string(BUS_APP) + " SenderClass sender");
    EXPECT_EQ(app.Wait(10000), 0) << "the installer's quit did not end the program";
}

}  // namespace
