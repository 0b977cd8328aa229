/*
 * Tests the latch kit's mouse hook: InstallHook ties a window to a mode, injected mouse buttons
 * reach that window as registered messages carrying a MOUSEHOOKSTRUCTEX, and the window procedure
 * records them in g_got. The tests check which modes forward buttons and under which message
 * names. They also check that uninstalling, a null window or a destroyed window stops them.
 */
#include "sdk/latchkit/Latchkit.h"

#include "platform/input/hook.h"
#include "platform/win32/win32.h"

#include "input/headless.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Got {
    UINT message;
    WPARAM wParam;
    // High word of mouseData, which holds the X-button number.
    DWORD xbutton;
    POINT pt;
};
std::vector<Got> g_got;

LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Registered messages start at 0xC000; only those carry a hook record in lParam, and
    // everything else takes the default path.
    if (message >= 0xC000) {
        auto* record = reinterpret_cast<MOUSEHOOKSTRUCTEX*>(lParam);
        g_got.push_back({message, wParam, record->mouseData >> 16, record->pt});
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeWindow() {
    // Registers the class once per process, so the second test does not try to register a class
    // name that already exists.
    static bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = L"LatchkitTestWindow";
        return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, L"LatchkitTestWindow", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                           nullptr, nullptr, nullptr);
}

TEST(Latchkit, MacroModesReportButtonsAsTheirMessages) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    const struct {
        int mode;
        const wchar_t* name;
    } modes[] = {{4, L"WM_HOOK_KEY_MSMACRO_MSG"},
                 {8, L"WM_HOOK_KEY_MSMACROPREVIOUS_MSG"},
                 {16, L"WM_HOOK_KEY_MSMACROLATER_MSG"},
                 {32, L"WM_HOOK_KEY_MSMACROSINGLE_MSG"}};
    for (const auto& m : modes) {
        g_got.clear();
        // Installed again for each mode without uninstalling; the count of exactly two messages
        // below shows that the new mode replaces the old one instead of adding a second hook.
        ASSERT_EQ(InstallHook(window, m.mode), 1);
        InjectButton(9, true, 12, 34);
        InjectButton(1, false, 5, 6);
        // Checked right after injecting, so delivery to Proc must be finished when InjectButton
        // returns.
        ASSERT_EQ(g_got.size(), 2u) << m.mode;
        EXPECT_EQ(g_got[0].message, RegisterWindowMessageW(m.name));
        EXPECT_EQ(g_got[0].wParam, WPARAM(WM_XBUTTONDOWN));
        // Button 9 is expected to arrive as X-button 2, at the injected point (12, 34).
        EXPECT_EQ(g_got[0].xbutton, 2u);
        EXPECT_EQ(g_got[0].pt.x, 12);
        EXPECT_EQ(g_got[0].pt.y, 34);
        EXPECT_EQ(g_got[1].wParam, WPARAM(WM_LBUTTONUP));
    }
    EXPECT_EQ(UnInstallHook(window), 1);
    g_got.clear();
    InjectButton(9, true, 0, 0);
    EXPECT_TRUE(g_got.empty());
    // A second uninstall finds nothing to remove and returns 0.
    EXPECT_EQ(UnInstallHook(window), 0);
    DestroyWindow(window);
}

TEST(Latchkit, OtherModesAndBadWindowsSendNothing) {
    HWND window = MakeWindow();
    g_got.clear();
    // Each of these modes installs with result 1 but forwards nothing.
    for (int mode : {0, 1, 2, 64, 256, 1024}) {
        ASSERT_EQ(InstallHook(window, mode), 1);
        InjectButton(8, true, 0, 0);
    }
    EXPECT_TRUE(g_got.empty());
    EXPECT_EQ(UnInstallHook(window), 1);
    EXPECT_FALSE(input::MouseObserverRunning());
    EXPECT_EQ(InstallHook(nullptr, 4), 0);
    DestroyWindow(window);
    // The handle still holds its old value; InstallHook refuses it because the window is gone.
    EXPECT_EQ(InstallHook(window, 4), 0);  // destroyed
}

}  // namespace
