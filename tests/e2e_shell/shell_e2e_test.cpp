// corvane under a private X server and bus, with no device: the window shows once the first
// scan pass is done and is painted, a second start ends at once with 0, and the installer's
// quit message from another process ends the program with 0. Without a usable bus folder a
// second start still ends, and both say why, also when the runtime folder's lock cannot be used.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "e2e_dui/xvfb.h"
#include "support/fs_faults.h"

namespace {

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

class ShellE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Ok()) << "Xvfb did not start (scripts/deps.sh installs it)";
        ASSERT_NE(RunCommand("command -v xdotool"), "") << "xdotool missing (scripts/deps.sh installs it)";
        char pattern[] = "/tmp/shell-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        env = {"DISPLAY=" + x.Display(), "HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
               "XDG_CONFIG_HOME=" + home + "/config", "TMPDIR=" + home, "CORVANE_BUS_DIR=" + home + "/bus",
               "CORVANE_DEVSIM=" + home + "/no-simulator.sock"};
    }
    void TearDown() override { RunCommand("rm -rf " + home); }
    std::string Env() const
    {
        std::string line = "env";
        for (const std::string& e : env) line += " '" + e + "'";
        return line;
    }

    XvfbServer x;
    std::string home;
    std::vector<std::string> env;
};

TEST_F(ShellE2E, ShownPaintedSingleAndEndedByTheInstaller)
{
    ChildProcess app({CORVANE_PROGRAM}, env);
    ASSERT_TRUE(app.Started());
    const std::string id = Trim(SearchWindows(x.Display(), "--onlyvisible --name '^Dodaruvuri$'", 60000));
    ASSERT_FALSE(id.empty()) << "the main window did not show";
    ASSERT_EQ(id.find('\n'), std::string::npos) << "one main window expected: " << id;

    // Painted, not just mapped: the caption bar has the skin's colour.
    const std::string shot = std::string(SHELL_E2E_OUT_DIR) + "main_no_device.png";
    unlink(shot.c_str());
    std::string pixel;
    for (int i = 0; i < 20 && pixel != "srgb(35,38,43)"; ++i) {
        usleep(100000);
        RunCommand("import -display " + x.Display() + " -window " + id + " " + shot);
        pixel = Trim(RunCommand("convert " + shot + " -format '%[pixel:p{400,6}]' info: 2>/dev/null"));
    }
    EXPECT_EQ(pixel, "srgb(35,38,43)");

    const auto windows = [&] { return SearchWindows(x.Display(), "--name '^Dodaruvuri$'", 5000); };
    const std::string before = windows();
    ChildProcess second({CORVANE_PROGRAM}, env);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.Wait(10000), 0);
    EXPECT_EQ(windows(), before) << "the second start made a window";

    RunCommand("printf 'broadcast {4695579F-999A-41d4-9FAF-EFFCE93EBF15} 4 0\\n' | " + Env() +
               " timeout 10 " + std::string(BUS_APP) + " SenderClass sender");
    EXPECT_EQ(app.Wait(10000), 0) << "the installer's quit did not end the program";
}

// Another local user made the bus folder first: the bus cannot be used, and the single instance
// is kept by a lock in the user's own runtime folder.
TEST_F(ShellE2E, WithoutTheBusASecondStartStillEndsAndSaysWhy)
{
    const std::string bus = home + "/bus";
    const std::string run = home + "/run";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(bus.c_str(), 0700), 0);
    if (chown(bus.c_str(), 65534, 65534) != 0) {
        // Not root: a file in the folder's place is just as unusable.
        rmdir(bus.c_str());
        std::ofstream(bus) << "not a folder";
    }
    env.push_back("XDG_RUNTIME_DIR=" + run);

    ChildProcess app({"/bin/sh", "-c", "exec \"$0\" 2>&1", CORVANE_PROGRAM}, env);
    ASSERT_TRUE(app.Started());
    std::string line;
    bool said = false;
    while (!said && app.ReadLine(line, 30000)) {
        said = line.rfind("corvane: the message bus is not available (folder " + bus + ": ", 0) == 0;
    }
    EXPECT_TRUE(said) << "no word that the bus is not available; last line: " << line;
    const std::string id = Trim(SearchWindows(x.Display(), "--onlyvisible --name '^Dodaruvuri$'", 60000));
    ASSERT_FALSE(id.empty()) << "the main window did not show";

    const auto windows = [&] { return SearchWindows(x.Display(), "--name '^Dodaruvuri$'", 5000); };
    const std::string before = windows();
    const std::string second = RunCommand(Env() + " timeout 30 " + std::string(CORVANE_PROGRAM) + " 2>&1; echo \"exit=$?\"");
    EXPECT_NE(second.find("corvane: Corvane is already running (" + run + "/corvane.lock)\n"), std::string::npos)
        << second;
    EXPECT_NE(second.find("exit=0"), std::string::npos) << second;
    EXPECT_EQ(windows(), before) << "the second start made a window";
}

// The runtime folder's lock cannot be used: the config folder's keeps the second start out. The
// second start may also see another runtime folder, or none, and still meets the first there; a
// runtime folder that is the config folder holds one lock, not two.
struct LockCase {
    const char* what;
    // What is wrong with the runtime folder, or how the second start sees it.
    enum { readOnly, symlink, folder, secondHasNoRuntime, secondHasItsOwnRuntime, runtimeIsTheConfigFolder } fault;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.what; }

class ShellLockE2E : public ShellE2E, public ::testing::WithParamInterface<LockCase> {};

TEST_P(ShellLockE2E, WithoutTheBusTheConfigFoldersLockKeepsASecondStartOut)
{
    const LockCase& c = GetParam();
    const std::string bus = home + "/bus";
    const std::string run = home + "/run";
    const std::string lock = run + "/corvane.lock";
    const std::string elsewhere = home + "/elsewhere";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    // A file in the bus folder's place: the bus cannot be used.
    std::ofstream(bus) << "not a folder";
    env.push_back("XDG_RUNTIME_DIR=" + run);

    std::optional<test_support::FolderMount> readOnly;
    switch (c.fault) {
    case LockCase::readOnly:
        if (geteuid() == 0) {
            // Root writes past file modes: a read-only mount it is.
            readOnly.emplace(test_support::FolderMount::ReadOnly(run));
            if (!readOnly->Ok()) GTEST_SKIP() << "cannot mount " << run << " read-only here";
        } else {
            ASSERT_EQ(chmod(run.c_str(), 0500), 0);
        }
        break;
    case LockCase::symlink:
        ASSERT_EQ(::symlink(elsewhere.c_str(), lock.c_str()), 0);
        break;
    case LockCase::folder:
        ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
        break;
    case LockCase::runtimeIsTheConfigFolder:
        // Named with a slash at its end: still one folder, and one lock.
        ASSERT_EQ(RunCommand("mkdir -p '" + home + "/config/Dodaruvuri' && echo made"), "made\n");
        env.back() = "XDG_RUNTIME_DIR=" + home + "/config/Dodaruvuri/";
        break;
    default:
        break;
    }

    ChildProcess app({"/bin/sh", "-c", "exec \"$0\" 2>&1", CORVANE_PROGRAM}, env);
    ASSERT_TRUE(app.Started());
    const std::string id = Trim(SearchWindows(x.Display(), "--onlyvisible --name '^Dodaruvuri$'", 60000));
    ASSERT_FALSE(id.empty()) << "the main window did not show";

    if (c.fault == LockCase::secondHasNoRuntime) env.pop_back();
    if (c.fault == LockCase::secondHasItsOwnRuntime) {
        const std::string other = home + "/run2";
        ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
        env.back() = "XDG_RUNTIME_DIR=" + other;
    }
    const auto windows = [&] { return SearchWindows(x.Display(), "--name '^Dodaruvuri$'", 5000); };
    const std::string before = windows();
    const std::string second = RunCommand(Env() + " timeout 30 " + std::string(CORVANE_PROGRAM) + " 2>&1; echo \"exit=$?\"");
    EXPECT_NE(second.find("corvane: Corvane is already running (" + home + "/config/Dodaruvuri/corvane.lock)\n"),
              std::string::npos)
        << second;
    EXPECT_NE(second.find("exit=0"), std::string::npos) << second;
    EXPECT_EQ(windows(), before) << "the second start made a window";
    // The symlink was not followed: nothing was made where it points.
    EXPECT_NE(access(elsewhere.c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(RuntimeLocks, ShellLockE2E,
                         ::testing::Values(LockCase{"ReadOnlyFolder", LockCase::readOnly},
                                           LockCase{"SymlinkInItsPlace", LockCase::symlink},
                                           LockCase{"FolderInItsPlace", LockCase::folder},
                                           LockCase{"SecondStartWithoutOne", LockCase::secondHasNoRuntime},
                                           LockCase{"SecondStartWithItsOwn", LockCase::secondHasItsOwnRuntime},
                                           LockCase{"ConfigFolderAsRuntimeFolder", LockCase::runtimeIsTheConfigFolder}),
                         [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.what); });

}  // namespace
