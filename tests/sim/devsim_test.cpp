// The devsim program: options and the control commands on its standard input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// status is the raw value std::system returns for the shell command, so tests only compare it with
// zero; out holds only what devsim wrote to standard output, because standard error is discarded.
struct RunResult {
    int status;
    std::string out;
};

RunResult RunDevsim(const std::string& arguments, const std::string& input)
{
    // Each test process works in its own folder, named by its process id, which also holds the
    // socket devsim is told to use; the folder is removed once the output has been read back.
    const auto dir = std::filesystem::temp_directory_path() / ("devsim-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto in = dir / "in.txt";
    const auto out = dir / "out.txt";
    std::ofstream(in) << input;
    const std::string command = std::string(DEVSIM_PROGRAM) + " --socket " + (dir / "s.sock").string() + " " +
                                arguments + " < " + in.string() + " > " + out.string() + " 2>/dev/null";
    const int status = std::system(command.c_str());
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    std::filesystem::remove_all(dir);
    return {status, text.str()};
}

}  // namespace

TEST(Devsim, ControlCommands)
{
    // Each command prints one line except quit: list prints each device as its id and model, plug
    // prints the new id (2), and the list after quit prints nothing, so input after quit is never
    // read.
    const RunResult run = RunDevsim("--device mouse --control",
                              "list\nplug receiver\nlink 2 down\nprofile 1 2\nfault 2 statusff 05\n"
                              "fault 2 bogus\nunplug 9\nunplug 2\nlist\nplug toaster\nquit\nlist\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "1 mouse\n2\nok\nok\nok\nerror: unknown fault 'bogus'\nerror: no such device\nok\n1 mouse\n"
              "error: no device model 'toaster' (see --list)\n");
}

TEST(Devsim, BadArgumentsAreRefused)
{
    EXPECT_NE(RunDevsim("--device toaster --control", "quit\n").status, 0);
    EXPECT_NE(RunDevsim("--frobnicate", "").status, 0);
    const RunResult list = RunDevsim("--list", "");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "mouse\nreceiver\nkeyboard\nkeyboard-receiver\nmousepad\nheadset\n");
}

TEST(Devsim, KeyboardButtons)
{
    // Device 2 is a mouse, so keyboard commands sent to it are refused with the same cannot-do
    // line as out-of-range arguments such as key 300 or mode 10.
    const RunResult run = RunDevsim("--device keyboard --control",
                                    "key 1 35 tap\nkey 1 300 down\nkey 1 2 sideways\nmode 1 5\nmode 1 10\n"
                                    "reset 1\nplug mouse\nreset 2\nkey 2 1 down\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "ok\nerror: cannot do 'key 1 300 down'\nerror: cannot do 'key 1 2 sideways'\nok\n"
              "error: cannot do 'mode 1 10'\nok\n2\nerror: cannot do 'reset 2'\nerror: cannot do 'key 2 1 down'\n");
}

TEST(Devsim, MouseButtonsAndBattery)
{
    // The mouse accepts battery 40 charging but refuses 101 and the state word flat; the keyboard
    // plugged as device 2 refuses both press and battery.
    const RunResult run = RunDevsim("--device mouse --control",
                                    "press 1\nresync 1\nbattery 1 40 charging\nbattery 1 101\nbattery 1 7 flat\n"
                                    "plug keyboard\npress 2\nbattery 2 50\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "ok\nok\nok\nerror: cannot do 'battery 1 101'\nerror: cannot do 'battery 1 7 flat'\n2\n"
              "error: cannot do 'press 2'\nerror: cannot do 'battery 2 50'\n");
}
