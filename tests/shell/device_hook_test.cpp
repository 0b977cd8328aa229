// The program's keyboard hook headless: the message of each mode reaches the target window with
// the hook's record, keys are kept from other programs but the lock keys, and installs replace
// each other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/input/hook.h"
#include "platform/win32/win32.h"
#include "shell/DeviceHook.h"
#include "shell/ShellMessages.h"

namespace {

using shell::CDeviceHook;

// One record per hook message the target window gets: the registered message id, the key message
// carried in wParam, and the scan code read from the hook record that lParam points to.
struct Got {
    UINT message;
    WPARAM wParam;
    DWORD scanCode;
};
std::vector<Got> g_got;

// Messages with a nonzero hook slot are recorded and answered with 0, and any other message takes
// the default path. lParam is read on the spot, so the hook's record must still exist while the
// message is handled.
LRESULT CALLBACK Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (shell::HookMessages().SlotOf(message) != 0) {
        g_got.push_back({message, wParam, reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam)->scanCode});
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class DeviceHookTest : public ::testing::Test {
protected:
    // Runs once for the suite, so the hook messages are registered before any Id lookup and the
    // target class is registered a single time.
    static void SetUpTestSuite()
    {
        unsetenv("DISPLAY");  // injected keys only
        shell::HookMessages().Register();
        WNDCLASSW wc{};
        wc.lpfnWndProc = Record;
        wc.lpszClassName = L"DeviceHookTarget";
        RegisterClassW(&wc);
    }
    void SetUp() override
    {
        g_got.clear();
        target = CreateWindowExW(0, L"DeviceHookTarget", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(target, nullptr);
    }
    // The hook goes before its target window, so no test starts with an earlier test's hook still
    // installed.
    void TearDown() override
    {
        hook.Uninstall();
        DestroyWindow(target);
    }
    UINT Id(int slot) { return shell::HookMessages().Id(slot); }

    HWND target = nullptr;
    CDeviceHook hook;
};

TEST_F(DeviceHookTest, EachModeSendsItsMessage)
{
    const struct {
        int mode;
        int slot;
    } cases[] = {{1, HookKeySingleKey},       {2, HookKeyHitKey},       {4, HookKeyKbMacro},
                 {8, HookKeyKbMacroPrevious}, {16, HookKeyKbMacroLater}, {32, HookKeyKbMacroSingle},
                 {256, HookMouSingleKey},     {512, HookMouHitKey},     {1024, HookMouKbMacro}};
    for (const auto& c : cases) {
        g_got.clear();
        // Each Install replaces the hook of the previous mode, and a result of 1 means it was put
        // in place.
        ASSERT_EQ(hook.Install(c.mode, target, 1, 1), 1);
        EXPECT_TRUE(InjectKey(30, 1)) << c.mode;  // A: swallowed
        EXPECT_TRUE(InjectKey(30, 0)) << c.mode;
        // Press and release both reach the window, in that order, so each mode gives exactly two
        // records.
        ASSERT_EQ(g_got.size(), 2u) << c.mode;
        EXPECT_EQ(g_got[0].message, Id(c.slot));
        EXPECT_EQ(g_got[0].wParam, static_cast<WPARAM>(WM_KEYDOWN));
        EXPECT_EQ(g_got[1].wParam, static_cast<WPARAM>(WM_KEYUP));
        // Evdev key 30 shows up in the hook record as scan code 0x1E.
        EXPECT_EQ(g_got[0].scanCode, 0x1Eu);
    }
}

TEST_F(DeviceHookTest, ModesWithoutMessageStillKeepKeysAndLockKeysPass)
{
    // Mode 64 has no row in the message table above, so keys are still swallowed but nothing is
    // sent.
    ASSERT_EQ(hook.Install(64, target, 1, 1), 1);
    EXPECT_TRUE(InjectKey(30, 1));
    EXPECT_TRUE(g_got.empty());
    // Caps Lock, Num Lock and Scroll Lock go on to the system.
    for (unsigned evdev : {58u, 69u, 70u}) EXPECT_FALSE(InjectKey(evdev, 1)) << evdev;
}

TEST_F(DeviceHookTest, InstallReplacesTheHookAndUninstallEndsIt)
{
    ASSERT_EQ(hook.Install(4, target, 1, 1), 1);
    ASSERT_EQ(hook.Install(8, target, 1, 1), 1);
    EXPECT_TRUE(InjectKey(30, 1));
    // One hook, reporting the newer mode's message only.
    ASSERT_EQ(g_got.size(), 1u);
    EXPECT_EQ(g_got[0].message, Id(HookKeyKbMacroPrevious));
    EXPECT_EQ(CDeviceHook::Mode(), 8);
    // Uninstall returns nonzero only when it removed a hook. Afterwards keys go through again, and
    // a second call returns 0.
    EXPECT_NE(hook.Uninstall(), 0);
    EXPECT_FALSE(CDeviceHook::IsInstalled());
    EXPECT_FALSE(InjectKey(30, 0));
    EXPECT_EQ(hook.Uninstall(), 0);
}

TEST_F(DeviceHookTest, NegativeCodesPassUntouched)
{
    ASSERT_EQ(hook.Install(4, target, 1, 1), 1);
    KBDLLHOOKSTRUCT record{0x41, 0x1E, 0, 0, 0};
    // A negative code is passed on, giving 0 and no message. HC_ACTION with the same record is
    // handled, giving 1 and one message.
    EXPECT_EQ(CDeviceHook::HookProc(-1, WM_KEYDOWN, reinterpret_cast<LPARAM>(&record)), 0);
    EXPECT_TRUE(g_got.empty());
    EXPECT_EQ(CDeviceHook::HookProc(HC_ACTION, WM_KEYDOWN, reinterpret_cast<LPARAM>(&record)), 1);
    EXPECT_EQ(g_got.size(), 1u);
}

TEST_F(DeviceHookTest, DestructorRemovesTheHook)
{
    {
        CDeviceHook local;
        // Going out of scope removes the hook without any call to Uninstall.
        ASSERT_EQ(local.Install(4, target, 1, 0), 1);
        EXPECT_TRUE(CDeviceHook::IsInstalled());
    }
    EXPECT_FALSE(CDeviceHook::IsInstalled());
    EXPECT_FALSE(InjectKey(30, 1));
}

}  // namespace
