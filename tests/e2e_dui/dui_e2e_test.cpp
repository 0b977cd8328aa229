#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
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
    std::string id = SearchWindows(m_x.Display(), "--name DuiE2E", 60000);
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

namespace {

// The toolkit program, up and laid out: its buttons (centres, window pixels) and the work
// area it saw at start.
struct App {
    std::unique_ptr<ChildProcess> process;
    std::map<std::string, Point> buttons;
    std::string workArea;

    bool Start(const std::string& display, std::vector<std::string> env = {}) {
        env.push_back("DISPLAY=" + display);
        process = std::make_unique<ChildProcess>(std::vector<std::string>{DUI_E2E_APP, DUI_E2E_SKIN_DIR}, env);
        if (!process->Started()) return false;
        std::string line;
        while ((buttons.size() < 3 || workArea.empty()) && process->ReadLine(line, 30000)) {
            std::istringstream in(line);
            std::string word, name;
            Point p{};
            in >> word;
            if (word == "ready" && (in >> name >> p.x >> p.y)) buttons[name] = p;
            if (word == "workarea") workArea = line.substr(9);
        }
        return buttons.size() == 3 && !workArea.empty();
    }
    // The next line that starts with `prefix` within timeoutMs (the rest of it), skipping others.
    bool WaitFor(const std::string& prefix, std::string& rest, int timeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string line;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0 || !process->ReadLine(line, static_cast<int>(left))) return false;
            if (line.rfind(prefix, 0) == 0) {
                rest = line.substr(prefix.size());
                return true;
            }
        }
    }
    // Screen position of a button's centre (the window sits at 100,100: no window manager).
    Point Screen(const std::string& name) { return Point{100 + buttons[name].x, 100 + buttons[name].y}; }
};

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A mapped override-redirect window at the top level: the tooltip.
bool FindToolTip(Display* dpy, Box& box) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    bool found = false;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count) == 0) return false;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(dpy, children[i], &a) && a.override_redirect && a.map_state == IsViewable) {
            box = Box{a.x, a.y, a.width, a.height};
            found = true;
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

bool PollToolTip(Display* dpy, bool shown, Box& box, int timeoutMs = 5000) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        if (FindToolTip(dpy, box) == shown) return true;
        usleep(50000);
    }
    return false;
}

// "r,g,b" of one pixel of a PNG, whatever colour type the file was written with.
std::string PixelAt(const std::string& png, int x, int y) {
    const std::string at = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
    std::string format;
    for (const char* channel : {"r", "g", "b"}) {
        if (!format.empty()) format += ",";
        format += "%[fx:int(255*" + at + "." + channel + "+0.5)]";
    }
    return RunCommand("convert " + png + " -format '" + format + "' info:");
}

void SetCardinals(Display* dpy, const char* name, const std::vector<long>& values) {
    XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, name, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
    XSync(dpy, False);
}

}  // namespace

TEST_F(DuiE2E, resting_pointer_reports_one_hover_and_shows_the_tooltip_until_leave_or_click) {
    Display* dpy = XOpenDisplay(m_x.Display().c_str());
    ASSERT_NE(dpy, nullptr);
    Xdotool("mousemove 10 10");
    App app;
    ASSERT_TRUE(app.Start(m_x.Display())) << "the window did not come up";
    const Point hello = app.Screen("btn_hello");
    Xdotool("mousemove " + std::to_string(hello.x) + " " + std::to_string(hello.y));
    std::string rest;
    ASSERT_TRUE(app.WaitFor("hover ", rest, 5000)) << "no WM_MOUSEHOVER";
    EXPECT_EQ(rest, std::to_string(app.buttons["btn_hello"].x) + " " + std::to_string(app.buttons["btn_hello"].y));

    Box tip;
    ASSERT_TRUE(PollToolTip(dpy, true, tip)) << "no tooltip window";
    EXPECT_EQ(tip.x, hello.x);       // below and right of the pointer
    EXPECT_EQ(tip.y, hello.y + 20);
    EXPECT_GT(tip.width, 60);
    EXPECT_LT(tip.height, 40);       // one line

    // Its pixels: the toolkit's tooltip colours, once it has painted.
    const std::string shot = std::string(DUI_E2E_OUT_DIR) + "dui_e2e_tooltip.png";
    std::string back;
    for (int i = 0; i < 20 && back != "255,255,225"; ++i) {
        unlink(shot.c_str());
        RunCommand("import -display " + m_x.Display() + " -window root " + shot);
        back = PixelAt(shot, tip.x + 2, tip.y + 2);
        if (back != "255,255,225") usleep(100000);
    }
    EXPECT_EQ(back, "255,255,225");
    EXPECT_EQ(PixelAt(shot, tip.x, tip.y), "118,118,118") << "border of the tooltip at " << tip.x << "," << tip.y;
    // Some text: the darkest pixel inside is far darker than the background.
    std::string darkest = RunCommand("convert " + shot + " -crop " + std::to_string(tip.width - 4) + "x" +
                                     std::to_string(tip.height - 4) + "+" + std::to_string(tip.x + 2) + "+" +
                                     std::to_string(tip.y + 2) + " -colorspace gray -format '%[fx:minima.r*255]' info:");
    EXPECT_LT(std::atof(darkest.c_str()), 100.0) << darkest;

    // Resting longer gives no second hover.
    EXPECT_FALSE(app.WaitFor("hover ", rest, 1200));

    // Leaving the window hides it; coming back is a new entry, with a new hover.
    Xdotool("mousemove 10 10");
    EXPECT_TRUE(PollToolTip(dpy, false, tip)) << "tooltip stayed after leave";
    Xdotool("mousemove " + std::to_string(hello.x + 2) + " " + std::to_string(hello.y));
    EXPECT_TRUE(app.WaitFor("hover ", rest, 5000));
    ASSERT_TRUE(PollToolTip(dpy, true, tip));
    Xdotool("click 1");
    EXPECT_TRUE(app.WaitFor("click btn_hello", rest, 5000));
    EXPECT_TRUE(PollToolTip(dpy, false, tip)) << "tooltip stayed after a click";
    const int oneLine = tip.height;

    // A title goes on a line of its own over the text.
    const Point stats = app.Screen("btn_stats");
    Xdotool("mousemove " + std::to_string(stats.x) + " " + std::to_string(stats.y));
    ASSERT_TRUE(PollToolTip(dpy, true, tip));
    EXPECT_GT(tip.height, oneLine + 8);
    usleep(200000);
    RunCommand("import -display " + m_x.Display() + " -window root " + std::string(DUI_E2E_OUT_DIR) +
               "dui_e2e_tooltip_title.png");
    Xdotool("mousemove 10 10");
    EXPECT_TRUE(PollToolTip(dpy, false, tip));

    const Point quit = app.Screen("btn_quit");
    Xdotool("mousemove " + std::to_string(quit.x) + " " + std::to_string(quit.y) + " click 1");
    EXPECT_EQ(app.process->Wait(30000), 0);
    XCloseDisplay(dpy);
}

TEST_F(DuiE2E, input_focus_activates_and_deactivates_the_window) {
    Display* dpy = XOpenDisplay(m_x.Display().c_str());
    ASSERT_NE(dpy, nullptr);
    App app;
    ASSERT_TRUE(app.Start(m_x.Display()));
    std::string id = SearchWindows(m_x.Display(), "--name DuiE2E", 60000);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    ASSERT_FALSE(id.empty());
    std::string rest;
    for (int round = 0; round < 2; ++round) {
        Xdotool("windowfocus --sync " + id);
        EXPECT_TRUE(app.WaitFor("activate ", rest, 5000));
        EXPECT_EQ(rest, "1");
        XSetInputFocus(dpy, None, RevertToNone, CurrentTime);
        XSync(dpy, False);
        EXPECT_TRUE(app.WaitFor("activate ", rest, 5000));
        EXPECT_EQ(rest, "0");
    }
    const Point quit = app.Screen("btn_quit");
    Xdotool("mousemove " + std::to_string(quit.x) + " " + std::to_string(quit.y) + " click 1");
    EXPECT_EQ(app.process->Wait(30000), 0);
    XCloseDisplay(dpy);
}

TEST_F(DuiE2E, work_area_follows_the_desktop_and_a_new_screen_size_is_announced) {
    Display* dpy = XOpenDisplay(m_x.Display().c_str());
    ASSERT_NE(dpy, nullptr);
    // Two desktops; the second, current one has a panel across the top.
    SetCardinals(dpy, "_NET_WORKAREA", {0, 0, 1024, 740, 0, 28, 1024, 740});
    SetCardinals(dpy, "_NET_CURRENT_DESKTOP", {1});
    App app;
    ASSERT_TRUE(app.Start(m_x.Display()));
    EXPECT_EQ(app.workArea, "0 28 1024 768");

    // The panel moves to the left: read again when the desktop says so.
    SetCardinals(dpy, "_NET_WORKAREA", {0, 0, 1024, 740, 40, 0, 984, 768});
    const Point stats = app.Screen("btn_stats");
    Xdotool("mousemove " + std::to_string(stats.x) + " " + std::to_string(stats.y) + " click 1");
    std::string rest;
    ASSERT_TRUE(app.WaitFor("workarea ", rest, 5000));
    EXPECT_EQ(rest, "40 0 1024 768");

    // The screen shrinks (as a resize of the root window reports it): every top-level window
    // hears the new size, and the work area is cut to it.
    XEvent ev{};
    ev.xconfigure.type = ConfigureNotify;
    ev.xconfigure.event = DefaultRootWindow(dpy);
    ev.xconfigure.window = DefaultRootWindow(dpy);
    ev.xconfigure.width = 800;
    ev.xconfigure.height = 600;
    XSendEvent(dpy, DefaultRootWindow(dpy), False, StructureNotifyMask, &ev);
    XSync(dpy, False);
    ASSERT_TRUE(app.WaitFor("displaychange ", rest, 5000));
    EXPECT_EQ(rest, "800 600 40 0 800 600");
    // The same size again is no change.
    XSendEvent(dpy, DefaultRootWindow(dpy), False, StructureNotifyMask, &ev);
    XSync(dpy, False);
    EXPECT_FALSE(app.WaitFor("displaychange ", rest, 500));

    // Without the property the work area is the whole screen.
    XDeleteProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_WORKAREA", False));
    XSync(dpy, False);
    Xdotool("click 1");
    ASSERT_TRUE(app.WaitFor("workarea ", rest, 5000));
    EXPECT_EQ(rest, "0 0 800 600");

    const Point quit = app.Screen("btn_quit");
    Xdotool("mousemove " + std::to_string(quit.x) + " " + std::to_string(quit.y) + " click 1");
    EXPECT_EQ(app.process->Wait(30000), 0);
    XCloseDisplay(dpy);
}

TEST_F(DuiE2E, window_manager_close_and_alt_f4_arrive_as_the_close_command) {
    Display* dpy = XOpenDisplay(m_x.Display().c_str());
    ASSERT_NE(dpy, nullptr);
    App app;
    ASSERT_TRUE(app.Start(m_x.Display()));
    std::string id = SearchWindows(m_x.Display(), "--name DuiE2E", 60000);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    ASSERT_FALSE(id.empty());
    const Window window = std::stoul(id);

    // The window manager's close button: WM_DELETE_WINDOW of WM_PROTOCOLS. The program keeps
    // the window the first time.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, window, False, NoEventMask, &ev);
    XSync(dpy, False);
    std::string rest;
    ASSERT_TRUE(app.WaitFor("syscommand ", rest, 5000)) << "no WM_SYSCOMMAND for the close request";
    EXPECT_EQ(rest, "f060");

    // Alt+F4 on the keyboard, typed into the focused window: the close command again, passed
    // on this time, so WM_CLOSE follows and the window goes.
    Xdotool("windowfocus --sync " + id);
    Xdotool("key alt+F4");
    std::vector<std::string> seen;
    std::string line;
    while (seen.size() < 2 && app.process->ReadLine(line, 5000)) {
        if (line.rfind("syscommand ", 0) == 0 || line == "close") seen.push_back(line);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"syscommand f060", "close"}));
    EXPECT_EQ(app.process->Wait(30000), 0);
    XCloseDisplay(dpy);
}

TEST_F(DuiE2E, a_disabled_window_takes_no_clicks_or_keys) {
    App app;
    ASSERT_TRUE(app.Start(m_x.Display()));
    std::string id = SearchWindows(m_x.Display(), "--name DuiE2E", 60000);
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    ASSERT_FALSE(id.empty());
    Xdotool("windowfocus --sync " + id);
    Xdotool("key d");
    std::string rest;
    ASSERT_TRUE(app.WaitFor("disabled", rest, 5000));

    // While disabled (a second), a click and a key must not arrive; the app prints every
    // click and would print "disabled" again for the key.
    const Point hello = app.Screen("btn_hello");
    Xdotool("mousemove " + std::to_string(hello.x) + " " + std::to_string(hello.y) + " click 1");
    Xdotool("key d");
    std::vector<std::string> seen;
    std::string line;
    while (app.process->ReadLine(line, 5000)) {
        if (line == "enabled") break;
        if (line.rfind("click", 0) == 0 || line == "disabled") seen.push_back(line);
    }
    EXPECT_EQ(line, "enabled");
    EXPECT_TRUE(seen.empty()) << seen.front();

    // Enabled again, the same click goes through.
    Xdotool("mousemove " + std::to_string(hello.x) + " " + std::to_string(hello.y + 1) + " click 1");
    ASSERT_TRUE(app.WaitFor("click ", rest, 5000));
    EXPECT_EQ(rest, "btn_hello");
    const Point quit = app.Screen("btn_quit");
    Xdotool("mousemove " + std::to_string(quit.x) + " " + std::to_string(quit.y) + " click 1");
    EXPECT_EQ(app.process->Wait(30000), 0);
}

TEST_F(DuiE2E, the_open_dialog_is_driven_from_the_keyboard) {
    char pattern[] = "/tmp/dui-e2e-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    mkdir((dir + "/sub").c_str(), 0755);
    RunCommand("echo '{}' > " + dir + "/sub/b.json");
    struct Case {
        std::vector<std::string> keys;  // xdotool arguments, in turn
        std::string printed;
    } cases[] = {
        // A folder name enters the folder; a file name there is the choice.
        {{"type sub", "key Return", "type b.json", "key Return"}, "chosen " + dir + "/sub/b.json"},
        // A missing file keeps the dialog open; Escape cancels it.
        {{"type nothere.json", "key Return", "key Escape"}, "cancelled"},
    };
    for (const Case& c : cases) {
        ChildProcess app({DUI_E2E_APP, "open", dir}, {"DISPLAY=" + m_x.Display()});
        ASSERT_TRUE(app.Started());
        const std::string id = SearchWindows(m_x.Display(), "--name '^Open$'", 60000);
        ASSERT_FALSE(id.empty());
        // Keys go where the keyboard is: wait until the dialog has it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Xdotool("getwindowfocus") != id && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_EQ(Xdotool("getwindowfocus"), id);
        for (const std::string& keys : c.keys) Xdotool(keys);
        std::string line;
        ASSERT_TRUE(app.ReadLine(line, 30000));
        EXPECT_EQ(line, c.printed);
        EXPECT_EQ(app.Wait(30000), 0);
    }
    RunCommand("rm -rf " + dir);
}

TEST_F(DuiE2E, a_menu_opened_under_the_pointer_stays_open_for_a_choice) {
    App app;
    ASSERT_TRUE(app.Start(m_x.Display(), {"DUI_E2E_MENU=1"}));
    const Point hello = app.Screen("btn_hello");
    Xdotool("mousemove " + std::to_string(hello.x) + " " + std::to_string(hello.y) + " click 1");
    std::string rest;
    ASSERT_TRUE(app.WaitFor("menu open", rest, 10000));
    ASSERT_FALSE(SearchWindows(m_x.Display(), "--name '^menu$'", 60000).empty());
    // The menu lies right and below the pointer: its second item, 24 pixels high each.
    Xdotool("mousemove " + std::to_string(hello.x + 20) + " " + std::to_string(hello.y + 36) + " click 1");
    ASSERT_TRUE(app.WaitFor("chose ", rest, 10000)) << "the menu closed before the choice";
    EXPECT_EQ(rest, "second");
    const Point quit = app.Screen("btn_quit");
    Xdotool("mousemove " + std::to_string(quit.x) + " " + std::to_string(quit.y) + " click 1");
    EXPECT_EQ(app.process->Wait(30000), 0);
}
