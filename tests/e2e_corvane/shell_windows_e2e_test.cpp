// The test build of corvane under a private X server and bus, on the simulated mouse: the light
// broadcast another program hears at start, the tray icon (docked in a tray of the test's own)
// hiding and showing the window, and Alt+F4 in each secondary window.
#include <gtest/gtest.h>

// Before Xlib, whose None would replace the server's enumerator.
#include "support/update_server.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "bus/peer.h"
#include "app_fixture.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace {

// A system tray: owns the tray selection and embeds the icon that asks to dock.
class TestTray {
public:
    explicit TestTray(const std::string& display)
    {
        m_dpy = XOpenDisplay(display.c_str());
        if (!m_dpy) return;
        XSetWindowAttributes attrs{};
        attrs.override_redirect = True;
        attrs.background_pixel = 0x404040;
        m_window = XCreateWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, kSize, kSize, 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWBackPixel, &attrs);
        XMapRaised(m_dpy, m_window);
        XSetSelectionOwner(m_dpy, XInternAtom(m_dpy, "_NET_SYSTEM_TRAY_S0", False), m_window, CurrentTime);
        XSync(m_dpy, False);
    }
    ~TestTray()
    {
        if (m_dpy) XCloseDisplay(m_dpy);
    }
    bool Ok() const { return m_dpy != nullptr; }
    // Waits for the dock request and embeds the icon at the tray's corner.
    bool Dock(int ms = 20000)
    {
        const Atom opcode = XInternAtom(m_dpy, "_NET_SYSTEM_TRAY_OPCODE", False);
        for (int waited = 0; waited < ms && !m_icon; waited += 20) {
            while (XPending(m_dpy) > 0) {
                XEvent ev;
                XNextEvent(m_dpy, &ev);
                if (ev.type == ClientMessage && ev.xclient.message_type == opcode && ev.xclient.data.l[1] == 0)
                    m_icon = static_cast<Window>(ev.xclient.data.l[2]);
            }
            if (!m_icon) usleep(20000);
        }
        if (!m_icon) return false;
        XReparentWindow(m_dpy, m_icon, m_window, 0, 0);
        XMapWindow(m_dpy, m_icon);
        XSync(m_dpy, False);
        return true;
    }
    static constexpr int kSize = 24;

private:
    Display* m_dpy = nullptr;
    Window m_window = 0;
    Window m_icon = 0;
};

class ShellWindowsE2E : public CorvaneApp {
protected:
    ShellWindowsE2E() : CorvaneApp("windows-e2e") {}
    void SetUp() override
    {
        CorvaneApp::SetUp();
        if (!HasFatalFailure()) simulator.plug(sim::models::mouseOnCable(memory));
    }
    // The docked tray icon carries the same name: the main window is the one found at start. The
    // icon is always found, so an empty answer is a search cut short and is asked again.
    bool MainShown()
    {
        const std::string shown = SearchWindows(x.Display(), "--onlyvisible --name '^Dodaruvuri$'", 5000);
        return ("\n" + shown).find("\n" + window + "\n") != std::string::npos;
    }
    std::string PowerState()
    {
        const std::string power = Ask("power");
        return power.substr(power.find(' ') + 1);
    }
    // Waits until the program answers the query with a point; false when it never does.
    bool Point(const std::string& query, int& px, int& py, int ms = 10000)
    {
        return WaitFor([&] {
            std::istringstream in(Ask(query));
            return static_cast<bool>(in >> px >> py);
        }, ms);
    }
    // Alt+F4 in the shown window of the class ends it; the main window stays and answers.
    void CloseWithAltF4(const std::string& cls)
    {
        int px = 0, py = 0;
        ASSERT_TRUE(Point("window " + cls, px, py)) << cls << " did not open";
        RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + cls + ".png");
        Xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " key alt+F4");
        EXPECT_TRUE(WaitFor([&] { return Ask("window " + cls) == "none"; })) << cls << " still open";
        EXPECT_TRUE(MainShown()) << "the main window went with " << cls;
        EXPECT_NE(Ask("focus"), "") << "the program stopped answering after " << cls;
    }

};

TEST_F(ShellWindowsE2E, AnotherProgramHearsTheLightBroadcastOnceAtStart)
{
    const std::string bus = home + "/bus";
    mkdir(bus.c_str(), 0700);
    bustest::Peer listener(bus, BUS_APP, {"ListenerClass", "listener"});
    ASSERT_EQ(listener.next_reply().rfind("ready ", 0), 0u);
    const std::string name = "{4695579F-999A-41d4-9FAF-EFFCE93EBF16}";
    ASSERT_EQ(listener.ask("register " + name).rfind("id ", 0), 0u);
    ASSERT_EQ(listener.ask("admit " + name), "admitted");
    Start();
    EXPECT_EQ(listener.next_event(std::chrono::seconds(20)).value_or(""), "got " + name + " 1 1 @listener");
    // Once: nothing more of it by the time the program has ended.
    close(input);
    input = -1;
    SendInstallerQuit();
    EXPECT_EQ(app->Wait(10000), 0);
    app.reset();
    EXPECT_EQ(listener.ask("register sync").rfind("id ", 0), 0u);
    EXPECT_EQ(listener.next_event(std::chrono::seconds(0)), std::nullopt);
}

TEST_F(ShellWindowsE2E, TrayClicksHideAndShowTheWindowAndTellTheMouse)
{
    TestTray tray(x.Display());
    ASSERT_TRUE(tray.Ok());
    Start();
    ASSERT_TRUE(tray.Dock()) << "the tray icon never asked to dock";
    // The battery's level is known once the mouse is bound; the power state needs it.
    ASSERT_TRUE(WaitFor([&] {
        std::istringstream in(Ask("power"));
        int level = 0, state = -1;
        return (in >> level >> state) && level != 0;
    }, 20000)) << Ask("power");
    // The scan's first pass shows the window (again) by a posted message: handled before the click.
    ASSERT_TRUE(FirstShown());
    const int corner = TestTray::kSize / 2;
    ClickPoint(corner, corner);
    EXPECT_TRUE(WaitFor([&] { return !MainShown() && PowerState() == "1"; })) << "the window stayed";
    ClickPoint(corner, corner);
    EXPECT_TRUE(WaitFor([&] { return MainShown(); })) << "the window did not come back";
    EXPECT_EQ(PowerState(), "0");
}

// No installer writes the program's version here: the settings window still lists the program
// with the version it was built as, asks the server about that version and shows its answer.
TEST_F(ShellWindowsE2E, SettingsWindowListsTheProgramWithItsOwnVersion)
{
    testsupport::UpdateServer updates;
    updates.Script("POST", "/api/updates",
                   testsupport::ScriptedReply{200, {}, R"({"version":"107","version_name":"V0107","name":"app","path":""})"},
                   "_0_ALL_");
    env.push_back("CORVANE_UPDATE_BASE_URL=" + updates.Origin() + "/api/");
    for (const char* proxy : {"http_proxy=", "https_proxy=", "no_proxy="}) env.push_back(proxy);
    Start();
    int px = 0, py = 0;
    ASSERT_TRUE(Click("setbtn", 1, 20000));
    ASSERT_TRUE(Point("window SetWnd", px, py, 20000)) << "the settings window did not open";
    std::string rows;
    EXPECT_TRUE(WaitFor([&] {
        rows = Ask("updaterows");
        return rows.find("software_name_text:V0107:7") != std::string::npos;
    }, 20000)) << rows;
    // The list thread asks about one entry after another.
    std::string bodies;
    EXPECT_TRUE(WaitFor([&] {
        bool asked = false;
        bodies.clear();
        for (const testsupport::LoggedRequest& r : updates.Requests()) {
            asked = asked || (r.body.find("_0_ALL_") != std::string::npos && r.body.find("&version=107") != std::string::npos);
            bodies += " [" + r.body + "]";
        }
        return asked;
    })) << "the server was not asked about version 107:" << bodies;
    // Nothing was written in the program's stead.
    EXPECT_EQ(RunCommand("cat " + home + "/config/Dodaruvuri/registry.ini 2>/dev/null | grep -ci displayversion"), "0\n");
    CloseWithAltF4("SetWnd");
}

TEST_F(ShellWindowsE2E, AltF4ClosesEachSecondaryWindowAndTheProgramGoesOn)
{
    TestTray tray(x.Display());
    ASSERT_TRUE(tray.Ok());
    Start();
    ASSERT_TRUE(tray.Dock()) << "the tray icon never asked to dock";

    // About, from the tray menu. Focus given by no one (it follows the pointer) leaves a window
    // that then takes it while under the pointer: the menu would close at once. A desktop
    // always sets it.
    const int corner = TestTray::kSize / 2;
    int px = 0, py = 0;
    ASSERT_TRUE(FirstShown()) << "the device scan's first pass did not show the window";
    Xdo("windowfocus --sync " + window);
    ClickPoint(corner, corner, 3);
    ASSERT_TRUE(Point("menupos about_menu", px, py, 15000)) << "the tray menu did not open";
    // The menu opens at the pointer on the icon, its first item below it.
    EXPECT_GT(py, corner + 8) << "the tray menu opened away from the pointer";
    // The item has its place before the menu is on the screen: a click then would land on the
    // icon below it.
    ASSERT_FALSE(SearchWindows(x.Display(), "--onlyvisible --name '^menu$'", 15000).empty()) << "the menu is not on the screen";
    // Kept for a look at the menu.
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + "tray_menu.png");
    ClickPoint(px, py);
    ASSERT_TRUE(Point("window AboutWnd", px, py, 15000)) << "the about window did not open from the tray menu";
    CloseWithAltF4("AboutWnd");

    // The colour of DPI stage 0, from the mouse's DPI section.
    ASSERT_TRUE(ClickFor("mouse_device_seting_option_2", [&] { return Shown("DPI_color_option_0"); }, 1, 20000))
        << "the DPI section did not show";
    int wx = 0, wy = 0;
    ASSERT_TRUE(Click("DPI_color_option_0"));
    ASSERT_TRUE(Point("window ColorSelectWnd", wx, wy, 20000)) << "the colour window did not open";
    CloseWithAltF4("ColorSelectWnd");

    // The audio styles.
    EXPECT_EQ(Ask("click music_setting_btn"), "sent");
    CloseWithAltF4("MusicWnd");
}

}  // namespace
