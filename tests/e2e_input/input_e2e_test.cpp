// The keyboard hook on a real X server: while hooked, typed keys reach the hook procedure in
// order and no other client; the lock keys still toggle; unhooked, or with the hooking thread
// stuck, other clients get keys again; a process that dies leaves no grab; a grab X refuses
// makes the hook fail.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_dui/xvfb.h"

// After gtest: X.h defines None.
#include "e2e_dui/x_witness.h"

namespace {

class InputE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_x.Ok()) << "Xvfb did not start (scripts/deps.sh installs it)";
        ASSERT_NE(RunCommand("command -v xdotool"), "") << "xdotool missing";
    }
    void Key(const std::string& keys) {
        RunCommand("DISPLAY=" + m_x.Display() + " xdotool key " + keys + " 2>/dev/null");
    }
    std::unique_ptr<ChildProcess> Start(int hookedMs, int blockedMs, int afterMs) {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{INPUT_E2E_APP, std::to_string(hookedMs), std::to_string(blockedMs),
                                     std::to_string(afterMs)},
            std::vector<std::string>{"DISPLAY=" + m_x.Display()});
    }
    // Reads lines until one starts with `prefix`; the lines before it go to `seen`.
    static bool WaitFor(ChildProcess& app, const std::string& prefix, std::vector<std::string>* seen = nullptr,
                        std::string* found = nullptr) {
        std::string line;
        while (app.ReadLine(line, 15000)) {
            if (line.rfind(prefix, 0) == 0) {
                if (found) *found = line;
                return true;
            }
            if (seen) seen->push_back(line);
        }
        return false;
    }
    XvfbServer m_x;
};

TEST_F(InputE2E, HookedKeysReachOnlyTheHookAndLockKeysToggle) {
    XWitness other(m_x.Display());
    ASSERT_TRUE(other.Ok());
    auto app = Start(4000, 0, 3000);
    std::string base, hooked;
    ASSERT_TRUE(WaitFor(*app, "threads", nullptr, &base));
    ASSERT_TRUE(WaitFor(*app, "hooked", nullptr, &hooked));
    const std::string tasks = "/proc/" + hooked.substr(7) + "/task";
    const int hookedThreads = std::stoi(RunCommand("ls " + tasks + " | wc -l"));
    Key("a b");
    const bool capsBefore = other.CapsLockOn();
    Key("Caps_Lock");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(other.CapsLockOn(), capsBefore) << "Caps Lock toggles while hooked";
    EXPECT_EQ(other.TakePresses(), 0) << "another client got a key while hooked";
    Key("Caps_Lock");
    std::vector<std::string> keys;
    ASSERT_TRUE(WaitFor(*app, "unhooked", &keys));
    ASSERT_GE(keys.size(), 6u);
    EXPECT_EQ(keys[0], "key down 41 1e");
    EXPECT_EQ(keys[1], "key up 41 1e");
    EXPECT_EQ(keys[2], "key down 42 30");
    EXPECT_EQ(keys[3], "key up 42 30");
    EXPECT_EQ(keys[4], "key down 14 3a");
    Key("c");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GE(other.TakePresses(), 1) << "unhooked, the client gets keys again";
    const int unhookedThreads = std::stoi(RunCommand("ls " + tasks + " | wc -l"));
    EXPECT_EQ(hookedThreads, unhookedThreads + 1) << "hooked: one capture thread; unhooked: none";
#if !defined(__SANITIZE_THREAD__)
    // (The thread sanitizer starts a thread of its own at some point.)
    EXPECT_EQ(unhookedThreads, std::stoi(base.substr(8))) << "unhooked: the threads the program had";
#endif
    EXPECT_TRUE(WaitFor(*app, "end"));
}

TEST_F(InputE2E, AStuckHookThreadFreesTheKeyboard) {
    XWitness other(m_x.Display());
    ASSERT_TRUE(other.Ok());
    auto app = Start(6000, 3000, 0);
    ASSERT_TRUE(WaitFor(*app, "hooked"));
    Key("a");  // waits for the stuck thread, which lets the grab go after 2 s
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    other.TakePresses();
    Key("b");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_GE(other.TakePresses(), 1) << "the client gets keys while the hook thread is stuck";
    ASSERT_TRUE(WaitFor(*app, "pumping"));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    other.TakePresses();
    Key("c");
    std::vector<std::string> keys;
    ASSERT_TRUE(WaitFor(*app, "unhooked", &keys));
    EXPECT_EQ(other.TakePresses(), 0) << "pumping again takes the keyboard back";
    bool sawC = false;
    for (const auto& k : keys) sawC = sawC || k == "key down 43 2e";
    EXPECT_TRUE(sawC);
}

TEST_F(InputE2E, AKilledProcessLeavesNoGrabAndARefusedGrabFails) {
    XWitness other(m_x.Display());
    ASSERT_TRUE(other.Ok());
    auto app = Start(30000, 0, 0);
    std::string line;
    ASSERT_TRUE(WaitFor(*app, "hooked", nullptr, &line));
    EXPECT_FALSE(other.KeyboardFree());
    int pid = std::stoi(line.substr(7));
    kill(pid, SIGKILL);
    app->Wait(5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(other.KeyboardFree());

    other.Grab();
    auto refused = Start(1000, 0, 0);
    EXPECT_TRUE(WaitFor(*refused, "refused"));
}

}  // namespace
