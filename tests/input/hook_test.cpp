/*
 * Tests the low-level keyboard hook and the mouse listener against injected input. InjectKey and
 * InjectButton take evdev codes, with key values 1 for down, 0 for up and 2 for repeat, and return
 * true when the hook chain ate the event. The test procedures record every call into shared
 * globals. The fixture clears those globals before each test, and afterwards removes any hook left
 * over and checks that the keyboard is no longer grabbed.
 */
#include "platform/input/hook.h"
#include "platform/win32/win32.h"

#include "input/headless.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One keyboard call: the message, a copy of the hook record, and the id of the thread the
// procedure ran on.
struct Seen {
    WPARAM message;
    KBDLLHOOKSTRUCT key;
    DWORD thread;
};

// What the procedures under test saw, and the handles they pass on with.
std::mutex g_mutex;
std::vector<Seen> g_seen;
// g_hook is the handle passed to CallNextHookEx, and g_older is a second, earlier hook used in the
// chain test.
HHOOK g_hook = nullptr;
HHOOK g_older = nullptr;
int g_olderCalls = 0;
// When true, SwallowProc removes its own hook during its first call.
bool g_unhookInside = false;

// Copies the record out of lParam under the lock, because in the threaded test the procedure runs
// on a different thread from the test body.
void Note(WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(g_mutex);
    g_seen.push_back({wParam, *reinterpret_cast<KBDLLHOOKSTRUCT*>(lParam), GetCurrentThreadId()});
}

// The shape of the configurator's own procedure: lock keys go on, every other key is eaten.
LRESULT CALLBACK SwallowProc(int code, WPARAM wParam, LPARAM lParam) {
    // Only HC_ACTION calls are recorded, but the pass-or-eat decision below is made for every
    // code.
    if (code == HC_ACTION) Note(wParam, lParam);
    if (g_unhookInside) {
        UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
    DWORD vk = reinterpret_cast<KBDLLHOOKSTRUCT*>(lParam)->vkCode;
    if (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL)
        return CallNextHookEx(g_hook, code, wParam, lParam);
    // Returning nonzero without calling the next hook eats the key, so older hooks never see it.
    return 1;
}

LRESULT CALLBACK PassProc(int code, WPARAM wParam, LPARAM lParam) {
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

// Ends the chain itself and returns 7. The test only checks that a nonzero result comes back as
// swallowed.
LRESULT CALLBACK OlderProc(int, WPARAM, LPARAM) {
    ++g_olderCalls;
    return 7;
}

class HookTest : public ::testing::Test {
protected:
    // The globals outlive each test, so they are reset here.
    void SetUp() override {
        g_seen.clear();
        g_hook = g_older = nullptr;
        g_olderCalls = 0;
        g_unhookInside = false;
    }
    void TearDown() override {
        if (g_hook) UnhookWindowsHookEx(g_hook);
        if (g_older) UnhookWindowsHookEx(g_older);
        // With every hook removed, the keyboard must no longer be grabbed.
        EXPECT_FALSE(input::KeyboardGrabbed());
    }
};

TEST_F(HookTest, KeysBecomeRecordsAndOnlyLockKeysPass) {
    g_hook = SetWindowsHookExW(WH_KEYBOARD_LL, SwallowProc, nullptr, 0);
    ASSERT_NE(g_hook, nullptr);
    struct Case {
        unsigned evdev;
        bool swallowed;
    } cases[] = {{30, true}, {58, false}, {69, false}, {70, false}, {1, true}, {183, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(InjectKey(c.evdev, 1), c.swallowed) << c.evdev;
        EXPECT_EQ(InjectKey(c.evdev, 0), c.swallowed) << c.evdev;
    }
    ASSERT_EQ(g_seen.size(), 12u);
    EXPECT_EQ(g_seen[0].message, WPARAM(WM_KEYDOWN));
    EXPECT_EQ(g_seen[0].key.vkCode, 0x41u);
    EXPECT_EQ(g_seen[0].key.flags, 0u);
    EXPECT_EQ(g_seen[1].message, WPARAM(WM_KEYUP));
    EXPECT_EQ(g_seen[1].key.flags, DWORD(LLKHF_UP));
    // F13, outside the tables, still has its code and scan code.
    EXPECT_EQ(g_seen[10].key.vkCode, 0x7Cu);
    EXPECT_EQ(g_seen[10].key.scanCode, 0x64u);
}

TEST_F(HookTest, HeldKeyGivesDownsThenOneUp) {
    g_hook = SetWindowsHookExW(WH_KEYBOARD_LL, SwallowProc, nullptr, 0);
    ASSERT_NE(g_hook, nullptr);
    // Value 2 is a repeat and arrives as another WM_KEYDOWN, never as an up.
    InjectKey(30, 1);
    InjectKey(30, 2);
    InjectKey(30, 2);
    InjectKey(30, 0);
    ASSERT_EQ(g_seen.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g_seen[i].message, WPARAM(WM_KEYDOWN));
    EXPECT_EQ(g_seen[3].message, WPARAM(WM_KEYUP));
    EXPECT_FALSE(InjectKey(30, 3));  // not a key value
    EXPECT_EQ(g_seen.size(), 4u);
}

TEST_F(HookTest, AltGivesTheSystemForms) {
    g_hook = SetWindowsHookExW(WH_KEYBOARD_LL, SwallowProc, nullptr, 0);
    ASSERT_NE(g_hook, nullptr);
    InjectKey(100, 1);  // right Alt
    InjectKey(30, 1);
    InjectKey(30, 0);
    InjectKey(100, 0);
    InjectKey(30, 1);
    ASSERT_EQ(g_seen.size(), 5u);
    // While Alt is held, keys arrive in WM_SYS forms with LLKHF_ALTDOWN. The Alt release itself is
    // a plain WM_KEYUP with the extended flag, and the next key is ordinary again.
    const struct {
        WPARAM message;
        DWORD flags;
    } expected[] = {{WM_SYSKEYDOWN, LLKHF_ALTDOWN | LLKHF_EXTENDED},
                    {WM_SYSKEYDOWN, LLKHF_ALTDOWN},
                    {WM_SYSKEYUP, LLKHF_ALTDOWN | LLKHF_UP},
                    {WM_KEYUP, LLKHF_UP | LLKHF_EXTENDED},
                    {WM_KEYDOWN, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g_seen[i].message, expected[i].message) << i;
        EXPECT_EQ(g_seen[i].key.flags, expected[i].flags) << i;
    }
}

TEST_F(HookTest, ChainPassesToOlderHooks) {
    // Installed first, this hook sits behind PassProc, which is called first and hands each key on
    // to it.
    g_older = SetWindowsHookExW(WH_KEYBOARD_LL, OlderProc, nullptr, 0);
    g_hook = SetWindowsHookExW(WH_KEYBOARD_LL, PassProc, nullptr, 0);
    ASSERT_NE(g_hook, nullptr);
    EXPECT_TRUE(InjectKey(30, 1));  // the older procedure's 7 comes back
    EXPECT_EQ(g_olderCalls, 1);
    ASSERT_TRUE(UnhookWindowsHookEx(g_older));
    g_older = nullptr;
    EXPECT_FALSE(InjectKey(30, 0));  // end of the chain: the key passes
    EXPECT_EQ(g_olderCalls, 1);
}

TEST_F(HookTest, UnhookingInsideTheProcedureStopsDelivery) {
    g_hook = SetWindowsHookExW(WH_KEYBOARD_LL, SwallowProc, nullptr, 0);
    ASSERT_NE(g_hook, nullptr);
    // With the flag set, SwallowProc unhooks itself on the first key. That key is still recorded
    // and eaten, and the next one finds no hook.
    g_unhookInside = true;
    InjectKey(30, 1);
    EXPECT_EQ(g_hook, nullptr);
    EXPECT_FALSE(InjectKey(30, 0));
    EXPECT_EQ(g_seen.size(), 1u);
}

TEST_F(HookTest, BadArgumentsAndHandles) {
    // Refused: the mouse hook type, a null procedure and a nonzero thread id. A handle that was
    // never returned also fails to unhook.
    EXPECT_EQ(SetWindowsHookExW(WH_MOUSE_LL, SwallowProc, nullptr, 0), nullptr);
    EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD_LL, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(SetWindowsHookExW(WH_KEYBOARD_LL, SwallowProc, nullptr, 5), nullptr);
    EXPECT_FALSE(UnhookWindowsHookEx(reinterpret_cast<HHOOK>(std::uintptr_t{99999})));
    EXPECT_FALSE(InjectKey(30, 1));  // nothing installed
    EXPECT_TRUE(g_seen.empty());
}

// The procedure runs on the installing thread, in its message loop, whoever injects.
TEST_F(HookTest, ProcedureRunsOnTheInstallingThread) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> uiThread{0};
    // Runs a message loop, and the hook is installed and removed on this thread.
    std::thread ui([&] {
        uiThread = GetCurrentThreadId();
        g_hook = SetWindowsHookExW(WH_KEYBOARD_LL, SwallowProc, nullptr, 0);
        MSG msg;
        // The PM_NOREMOVE peek gives the thread a message queue before ready is signalled, so the
        // later WM_QUIT posted to it is not lost.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        SetEvent(ready);
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    });
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    // Injected from the test thread, yet the result comes from the procedure running on the UI
    // thread.
    EXPECT_TRUE(InjectKey(30, 1));
    // Code 58 is caps lock here, which the procedure passes on.
    EXPECT_FALSE(InjectKey(58, 1));
    PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
    ui.join();
    CloseHandle(ready);
    // The records are read only after join, once the UI thread has stopped writing them.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].thread, uiThread.load());
    EXPECT_EQ(g_seen[1].key.vkCode, DWORD(VK_CAPITAL));
}

// One mouse call as the listener received it.
struct Click {
    UINT message;
    MOUSEHOOKSTRUCTEX record;
};
std::vector<Click> g_clicks;
void OnClick(UINT message, const MOUSEHOOKSTRUCTEX& record) { g_clicks.push_back({message, record}); }

TEST(MouseObserve, ButtonsBecomeMessagesWithTheXButtonInTheHighWord) {
    g_clicks.clear();
    int id = input::AddMouseListener(OnClick);
    // A positive id means the listener is registered, and the same id removes it later.
    ASSERT_GT(id, 0);
    EXPECT_FALSE(input::MouseObserverRunning());  // no display: injected buttons only
    struct Case {
        unsigned button;
        bool down;
        UINT message;
        DWORD xbutton;
    } cases[] = {{1, true, WM_LBUTTONDOWN, 0}, {1, false, WM_LBUTTONUP, 0},
                 {2, true, WM_MBUTTONDOWN, 0}, {3, false, WM_RBUTTONUP, 0},
                 {8, true, WM_XBUTTONDOWN, 1}, {9, false, WM_XBUTTONUP, 2}};
    // Buttons 1, 2 and 3 give left, middle and right, while 8 and 9 give X buttons 1 and 2 in the
    // high word of mouseData. None is swallowed, and the position passes through unchanged.
    for (const Case& c : cases) EXPECT_FALSE(InjectButton(c.button, c.down, 640, 360));
    // Buttons 4 to 7 and 10 produce no message, as the size check below confirms.
    for (unsigned ignored : {4u, 5u, 6u, 7u, 10u}) InjectButton(ignored, true, 0, 0);
    input::RemoveMouseListener(id);
    // Sent after the listener was removed, so it must not be recorded.
    InjectButton(1, true, 0, 0);
    ASSERT_EQ(g_clicks.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(g_clicks[i].message, cases[i].message) << i;
        EXPECT_EQ(g_clicks[i].record.mouseData >> 16, cases[i].xbutton) << i;
        EXPECT_EQ(g_clicks[i].record.pt.x, 640);
        EXPECT_EQ(g_clicks[i].record.pt.y, 360);
    }
}

}  // namespace
