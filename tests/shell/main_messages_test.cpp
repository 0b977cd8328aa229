// The main window's own messages: DPI choice, where the tray menu opens, the light switch from
// other programs, and the power broadcast.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "devices/JunovaUSBDevice.h"
#include "shell/DeviceScan.h"
#include "shell/MainWnd.h"
#include "shell/ShellMessages.h"
#include "shell/Startup.h"
#include "shell_fixture.h"

namespace {

TEST(MainMessages, MonitorDpi)
{
    EXPECT_EQ(shell::PickMonitorDpi(1920, 1080), 144);
    EXPECT_EQ(shell::PickMonitorDpi(1500, 1080), 96);
    EXPECT_EQ(shell::PickMonitorDpi(1920, 960), 96);
    EXPECT_EQ(shell::CheckedDpi(120), 120);
    EXPECT_EQ(shell::CheckedDpi(100), 96);
}

TEST(MainMessages, TrayMenuFollowsTheTaskBar)
{
    struct Case {
        const char* name;
        RECT work;
        POINT expected;
        int alignment;
    };
    const RECT screen{0, 0, 1920, 1080};
    const Case cases[] = {
        {"bottom", {0, 0, 1920, 1040}, {500, 1020}, 24},
        {"top", {0, 40, 1920, 1080}, {500, 41}, 12},
        {"left", {60, 0, 1920, 1080}, {61, 700}, 18},
        {"right", {0, 0, 1860, 1080}, {1859, 700}, 24},
        {"none: at the cursor", {0, 0, 1920, 1080}, {500, 700}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        POINT point{500, 700};
        int alignment = 6;
        shell::PlaceTrayMenu(shell::TaskBarRect(screen, c.work), point, alignment);
        EXPECT_EQ(point.x, c.expected.x);
        EXPECT_EQ(point.y, c.expected.y);
        EXPECT_EQ(alignment, c.alignment);
    }
}

using MainWindowMessages = ShellFixture;

TEST_F(MainWindowMessages, LightSwitchFromOutsideAndPower)
{
    shell::CorvaneApp app;
    ASSERT_TRUE(app.Start());
    shell::CMainWnd* wnd = app.Window();
    const HWND hwnd = wnd->GetHWND();
    CJunovaUSBDevice* keyboard = wnd->Pages(shell::CMainWnd::kKeyboardPages).front();
    CControlUI* status = wnd->m_pm.FindControl(L"control_light_status");
    const UINT lightControl = shell::Messages().lightControl.load();

    SendMessageW(hwnd, lightControl, 1, 0);
    EXPECT_EQ(keyboard->IsLightsEnabled(), 0);
    if (status) {
        EXPECT_EQ(std::wstring(status->GetTextRaw().GetData()), L"不控制灯光");
    }
    // An unknown state changes nothing but is told to the pages again.
    keyboard->SetLightsEnabled(1);
    SendMessageW(hwnd, lightControl, 1, 5);
    EXPECT_EQ(keyboard->IsLightsEnabled(), 0);
    if (status) {
        EXPECT_EQ(std::wstring(status->GetTextRaw().GetData()), L"不控制灯光");
    }
    SendMessageW(hwnd, lightControl, 1, 1);
    EXPECT_EQ(keyboard->IsLightsEnabled(), 1);

    // Asleep: lights off for the pages, the flag kept; numbered messages wait for the resume,
    // but a device the scan reports is still bound.
    SendMessageW(hwnd, WM_POWERBROADCAST, 4, 0);
    EXPECT_FALSE(wnd->IsAwake());
    EXPECT_EQ(keyboard->IsLightsEnabled(), 0);
    SendMessageW(hwnd, shell::WM_SETTING_PROGRESS_MSG, 0, 0);
    if (CControlUI* progress = wnd->m_pm.FindControl(L"setting_progress")) {
        EXPECT_FALSE(progress->IsVisible());
    }
    SendMessageW(hwnd, WM_POWERBROADCAST, 18, 0);
    EXPECT_TRUE(wnd->IsAwake());
    EXPECT_EQ(keyboard->IsLightsEnabled(), 1);

    // Focus: every page follows the window's hover state.
    SendMessageW(hwnd, WM_ACTIVATE, 0, 0);
    EXPECT_EQ(keyboard->IsWindowHovered(), 0);
    SendMessageW(hwnd, WM_ACTIVATE, 1, 0);
    EXPECT_EQ(keyboard->IsWindowHovered(), 1);
    EXPECT_EQ(app.Teardown(), 0);
}

// Shown by the scan's first pass before the monitor timer came, the window already has the size
// and place it keeps: a click right after it shows lands where the window is seen.
TEST_F(MainWindowMessages, FirstShowingHasTheLastingSizeAndPlace)
{
    shell::CorvaneApp app;
    ASSERT_TRUE(app.Start());
    const HWND hwnd = app.Window()->GetHWND();
    SendMessageW(hwnd, shell::Messages().app.load(), 0, 1);
    RECT shown{};
    GetWindowRect(hwnd, &shown);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // Not the size it was made with; the layout's 1000 x 640 at the monitor's scale.
    EXPECT_NE(shown.right - shown.left, 800);
    EXPECT_EQ((shown.right - shown.left) * 640, (shown.bottom - shown.top) * 1000);
    // The timer, had it been left, changes nothing now.
    SendMessageW(hwnd, WM_TIMER, shell::kMonitorDpiTimer, 0);
    RECT later{};
    GetWindowRect(hwnd, &later);
    EXPECT_EQ(std::vector<LONG>({later.left, later.top, later.right, later.bottom}),
              std::vector<LONG>({shown.left, shown.top, shown.right, shown.bottom}));
    EXPECT_EQ(app.Teardown(), 0);
}

}  // namespace
