#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <thread>

#include "xvfb.h"

// After gtest: X.h defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "platform/dui/UITrayIcon.h"
#include "platform/dui/UIX11Display.h"
#include "platform/win32/window.h"

namespace {

std::vector<std::pair<UINT, LPARAM>> g_trayMessages;

LRESULT CALLBACK TrayOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UIMSG_TRAYICON && wParam == 107) g_trayMessages.emplace_back(message, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

struct Point {
    int x;
    int y;
};

class DuiE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_x.Ok()) << "Xvfb did not start (scripts/deps.sh installs it)";
        ASSERT_NE(RunCommand("command -v xdotool"), "") << "xdotool missing (scripts/deps.sh installs it)";
    }
    std::string Xdotool(const std::string& args) {
        return RunCommand("DISPLAY=" + m_x.Display() + " xdotool " + args + " 2>/dev/null");
    }
    XvfbServer m_x;
};

}  // namespace

TEST_F(DuiE2E, click_on_a_button_reaches_the_program_and_idle_loop_sleeps) {
    ChildProcess app({DUI_E2E_APP, DUI_E2E_SKIN_DIR}, {"DISPLAY=" + m_x.Display()});
    ASSERT_TRUE(app.Started());
    std::map<std::string, Point> buttons;
    std::string line;
    while (buttons.size() < 3 && app.ReadLine(line, 30000)) {
        std::istringstream in(line);
        std::string word, name;
        Point p{};
        in >> word >> name >> p.x >> p.y;
        if (word == "ready") buttons[name] = p;
    }
    ASSERT_EQ(buttons.size(), 3u) << "the window did not come up";

    // The window sits where the program put it (no window manager on this server).
    std::string id = Xdotool("search --sync --name DuiE2E");
    ASSERT_FALSE(id.empty());
    const Point hello = buttons["btn_hello"];
    Xdotool("mousemove " + std::to_string(100 + hello.x) + " " + std::to_string(100 + hello.y) + " click 1");
    bool clicked = false;
    while (app.ReadLine(line, 30000)) {
        if (line == "click btn_hello") {
            clicked = true;
            break;
        }
    }
    EXPECT_TRUE(clicked);

    // A screenshot of the whole screen, kept beside the test for people to look at; the
    // button's colour must be in it.
    const std::string shot = std::string(DUI_E2E_OUT_DIR) + "dui_e2e_screenshot.png";
    unlink(shot.c_str());
    RunCommand("import -display " + m_x.Display() + " -window root " + shot);
    struct stat st {};
    ASSERT_EQ(stat(shot.c_str(), &st), 0) << "no screenshot";
    EXPECT_GT(st.st_size, 0);
    std::string pixel = RunCommand("convert " + shot + " -format '%[pixel:p{" + std::to_string(100 + hello.x - 60) +
                                   "," + std::to_string(100 + hello.y) + "}]' info:");
    EXPECT_NE(pixel.find("48,96,192"), std::string::npos) << pixel;

    // Idle: two readings of the loop's wake-up count a second apart. A loop that polled would
    // wake dozens of times; a sleeping one only for the clicks themselves.
    const Point stats = buttons["btn_stats"];
    auto readWakeups = [&]() -> long {
        Xdotool("mousemove " + std::to_string(100 + stats.x) + " " + std::to_string(100 + stats.y) + " click 1");
        while (app.ReadLine(line, 30000)) {
            if (line.rfind("wakeups ", 0) == 0) return std::stol(line.substr(8));
        }
        return -1;
    };
    long first = readWakeups();
    ASSERT_GE(first, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long second = readWakeups();
    ASSERT_GE(second, 0);
    EXPECT_LT(second - first, 20) << "the message loop woke while nothing happened";

    const Point quit = buttons["btn_quit"];
    Xdotool("mousemove " + std::to_string(100 + quit.x) + " " + std::to_string(100 + quit.y) + " click 1");
    EXPECT_EQ(app.Wait(30000), 0);
}

TEST_F(DuiE2E, tray_icon_docks_with_a_tray_and_is_absent_without_one) {
    setenv("DISPLAY", m_x.Display().c_str(), 1);
    duix11::XConnection::Reset();
    duix11::XConnection* x = duix11::XConnection::Get();
    ASSERT_NE(x, nullptr);

    // No tray on the display: the icon exists but is not docked.
    {
        CTrayIcon icon;
        icon.CreateTrayIcon(nullptr, 107, L"Dodaruvuri");
        x->DispatchPending();
        EXPECT_TRUE(icon.IsCreated());
        EXPECT_FALSE(icon.IsDocked());
    }

    // A tray manager of our own: it owns the tray selection and records the dock request.
    Display* dpy = XOpenDisplay(m_x.Display().c_str());
    ASSERT_NE(dpy, nullptr);
    Window manager = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    Atom selection = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
    XSetSelectionOwner(dpy, selection, manager, CurrentTime);
    XSync(dpy, False);

    std::vector<std::tuple<HWND, UINT, WPARAM, LPARAM>> delivered;
    CTrayIcon icon;
    icon.SetSink([&](HWND h, UINT m, WPARAM w, LPARAM l) { delivered.emplace_back(h, m, w, l); });
    icon.CreateTrayIcon(nullptr, 107, L"Dodaruvuri");
    XSync(x->GetDisplay(), False);

    Atom opcode = XInternAtom(dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
    bool requested = false;
    for (int i = 0; i < 100 && !requested; ++i) {
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == ClientMessage && ev.xclient.message_type == opcode && ev.xclient.data.l[1] == 0) {
                EXPECT_EQ(static_cast<unsigned long>(ev.xclient.data.l[2]), icon.GetXWindow());
                requested = true;
            }
        }
        if (!requested) usleep(20000);
    }
    EXPECT_TRUE(requested) << "no dock request";

    // The tray embeds the icon (reparents it); a right click then reaches the owner window.
    XReparentWindow(dpy, icon.GetXWindow(), manager, 0, 0);
    XMapWindow(dpy, icon.GetXWindow());
    XSync(dpy, False);
    for (int i = 0; i < 100 && !icon.IsDocked(); ++i) {
        x->DispatchPending();
        usleep(20000);
    }
    EXPECT_TRUE(icon.IsDocked());
    XEvent click{};
    click.xbutton.type = ButtonRelease;
    click.xbutton.window = icon.GetXWindow();
    click.xbutton.button = 3;
    XSendEvent(dpy, icon.GetXWindow(), False, ButtonReleaseMask, &click);
    XSync(dpy, False);
    for (int i = 0; i < 100 && delivered.empty(); ++i) {
        x->DispatchPending();
        usleep(20000);
    }
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(std::get<1>(delivered[0]), UIMSG_TRAYICON);
    EXPECT_EQ(std::get<2>(delivered[0]), 107u);
    EXPECT_EQ(std::get<3>(delivered[0]), 0x0205);  // WM_RBUTTONUP

    icon.DeleteTrayIcon();

    // Without a sink of its own the icon posts to its window.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = TrayOwnerProc;
    wc.lpszClassName = L"TrayOwner";
    RegisterClassExW(&wc);
    HWND owner = CreateWindowExW(0, L"TrayOwner", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    CTrayIcon posting;
    posting.CreateTrayIcon(owner, 107, L"Dodaruvuri");
    XSync(x->GetDisplay(), False);
    click.xbutton.window = posting.GetXWindow();
    click.xbutton.button = 1;
    XSendEvent(dpy, posting.GetXWindow(), False, ButtonReleaseMask, &click);
    XSync(dpy, False);
    for (int i = 0; i < 100 && g_trayMessages.empty(); ++i) {
        x->DispatchPending();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        usleep(20000);
    }
    ASSERT_EQ(g_trayMessages.size(), 1u);
    EXPECT_EQ(g_trayMessages[0].second, 0x0202);  // WM_LBUTTONUP
    posting.DeleteTrayIcon();
    DestroyWindow(owner);
    XCloseDisplay(dpy);
    duix11::XConnection::Reset();
}
