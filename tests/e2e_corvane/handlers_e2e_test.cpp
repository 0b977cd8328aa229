// Whole user paths through the test build of corvane under a private X server and bus, with the
// simulator served by this test, so the device's memory is read directly: xdotool clicks and
// types where the program says its controls are.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "e2e_dui/xvfb.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace {

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

std::string Hex(const sim::Bytes& bytes)
{
    std::string text;
    char part[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(part, sizeof part, "%02X", bytes[i]);
        text += (i ? " " : "") + std::string(part);
    }
    return text;
}

class HandlersE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.Ok()) << "Xvfb did not start (scripts/deps.sh installs it)";
        ASSERT_NE(RunCommand("command -v xdotool"), "") << "xdotool missing (scripts/deps.sh installs it)";
        char pattern[] = "/tmp/handlers-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        socket = home + "/devsim.sock";
        ASSERT_TRUE(server.start(socket));
        env = {"DISPLAY=" + x.Display(), "HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
               "XDG_CONFIG_HOME=" + home + "/config", "TMPDIR=" + home, "CORVANE_BUS_DIR=" + home + "/bus",
               "CORVANE_DEVSIM=" + socket};
    }
    void TearDown() override
    {
        if (input >= 0) close(input);  // the program's stdin ends; the installer's quit ends it
        if (app) {
            RunCommand("printf 'broadcast {4695579F-999A-41d4-9FAF-EFFCE93EBF15} 4 0\\n' | " + Env() +
                       " timeout 10 " BUS_APP " SenderClass sender");
            EXPECT_EQ(app->Wait(10000), 0);
        }
        app.reset();
        server.stop();
        RunCommand("rm -rf " + home);
    }
    std::string Env() const
    {
        std::string line = "env";
        for (const std::string& e : env) line += " '" + e + "'";
        return line;
    }
    void Start()
    {
        const std::string fifo = home + "/in";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        app = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/bin/sh", "-c", std::string("exec '") + E2E_CORVANE + "' < '" + fifo + "'"}, env);
        ASSERT_TRUE(app->Started());
        input = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(input, 0);
        window = Trim(RunCommand("DISPLAY=" + x.Display() +
                                 " timeout 20 xdotool search --sync --onlyvisible --name '^Dodaruvuri$' 2>/dev/null"));
        ASSERT_FALSE(window.empty()) << "the main window did not show";
    }
    // Where the program shows the control (screen point), waiting until it is shown.
    bool Position(const std::string& name, int& px, int& py, int waitMs = 15000)
    {
        for (int waited = 0; waited <= waitMs; waited += 200) {
            const std::string ask = "pos " + name + "\n";
            if (write(input, ask.data(), ask.size()) != static_cast<ssize_t>(ask.size())) return false;
            std::string line;
            while (app->ReadLine(line, 2000)) {
                if (line.rfind("pos " + name + " ", 0) != 0) continue;  // the program's other output
                std::istringstream in(line.substr(5 + name.size()));
                if (in >> px >> py) return true;
                break;
            }
            usleep(200000);
        }
        return false;
    }
    // The program's answer to a query line, the line's first word repeated.
    std::string Ask(const std::string& query)
    {
        const std::string ask = query + "\n";
        if (write(input, ask.data(), ask.size()) != static_cast<ssize_t>(ask.size())) return "";
        const std::string head = query.substr(0, query.find(' ')) + " ";
        std::string line;
        while (app->ReadLine(line, 2000)) {
            if (line.rfind(query + " ", 0) == 0) return line.substr(query.size() + 1);
            if (query == "focus" && line.rfind(head, 0) == 0) return line.substr(head.size());
        }
        return "";
    }
    void Xdo(const std::string& args) { RunCommand("DISPLAY=" + x.Display() + " xdotool " + args + " 2>/dev/null"); }
    // Clicks (two: a double click) where the program shows the control.
    void ClickAt(const std::string& name, int clicks = 1)
    {
        int px = 0, py = 0;
        ASSERT_TRUE(Position(name, px, py)) << name << " is not shown";
        Xdo("mousemove --sync " + std::to_string(px) + " " + std::to_string(py) + " click --repeat " +
            std::to_string(clicks) + " --delay 60 1");
    }
    template <class Pred>
    bool WaitFor(Pred pred, int ms = 5000)
    {
        for (int i = 0; i < ms / 50 && !pred(); ++i) usleep(50000);
        return pred();
    }
    std::string Settings(std::uint32_t offset, std::size_t length) const
    {
        return Hex(memory->read("settings", offset, length).value_or(sim::Bytes{}));
    }

    XvfbServer x;
    sim::Simulator simulator;
    sim::Server server{simulator};
    std::shared_ptr<sim::DeviceMemory> memory = sim::models::mouseMemory();
    std::string home, socket, window;
    std::vector<std::string> env;
    std::unique_ptr<ChildProcess> app;
    int input = -1;
};

TEST_F(HandlersE2E, DpiTypedOnTheMouseReachesItsSettings)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    // The DPI section of the mouse's settings, then stage 3's edit.
    // A click that lands while the page is still being bound and laid out can be lost: click the
    // section again until its edits show.
    int px = 0, py = 0;
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        ClickAt("mouse_device_seting_option_2");
        shown = Position("DPI_edit_3", px, py, 3000);
    }
    ASSERT_TRUE(shown) << "the DPI section did not show";
    // A press on a DPI field makes its stage the active one; a double click edits it.
    ClickAt("DPI_edit_3");
    EXPECT_TRUE(WaitFor([&] { return Settings(12, 1) == "03"; })) << Settings(12, 1);
    EXPECT_EQ(Ask("editing DPI_edit_3"), "0");
    // Two presses far apart under load are two clicks: double-click again until it edits.
    bool editing = false;
    for (int attempt = 0; attempt < 5 && !editing; ++attempt) {
        ClickAt("DPI_edit_3", 2);
        editing = WaitFor([&] { return Ask("editing DPI_edit_3") == "1"; }, 3000);
    }
    ASSERT_TRUE(editing) << "the edit did not start editing";
    Xdo("key End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
    Xdo("type 30000");
    ASSERT_TRUE(WaitFor([&] { return Ask("text DPI_edit_3") == "30000"; })) << Ask("text DPI_edit_3");
    // Leaving the edit stores the clamped value and writes it.
    ClickAt("DPI_edit_2");
    EXPECT_TRUE(WaitFor([&] { return Settings(43, 2) == "90 65"; })) << Settings(43, 2);
    ASSERT_TRUE(Position("DPI_edit_3", px, py));
    const std::string shot = std::string(E2E_OUT_DIR) + "mouse_dpi.png";
    RunCommand("import -display " + x.Display() + " -window " + window + " " + shot);
}

}  // namespace

// ---- mouse screen editor: a picture chosen in the open dialog reaches the mouse's screen
namespace {

TEST_F(HandlersE2E, PictureImportedInTheScreenEditorIsUploadedToTheMouse)
{
    // The screen is offered over the receiver only.
    const sim::DeviceId receiver = simulator.plug(sim::models::mouseReceiver(memory));
    const std::string picture = home + "/red.png";
    ASSERT_EQ(RunCommand("convert -size 320x172 xc:'#FF0000' '" + picture + "' && echo made"), "made\n");
    Start();
    // A click that lands before the page is bound can be lost: click the tab until the editor shows.
    int px = 0, py = 0;
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        ClickAt("screen_Op_tab");
        shown = Position("import_pictrue_btn", px, py, 3000);
    }
    ASSERT_TRUE(shown) << "the screen editor did not show";
    std::string dialog;
    for (int attempt = 0; attempt < 5 && dialog.empty(); ++attempt) {
        ClickAt("import_pictrue_btn");
        dialog = Trim(RunCommand("DISPLAY=" + x.Display() + " timeout 5 xdotool search --sync --name '^Open$' 2>/dev/null"));
    }
    ASSERT_FALSE(dialog.empty()) << "the open dialog did not show";
    // Keys go where the keyboard is: wait until the dialog has it.
    ASSERT_TRUE(WaitFor([&] { return Trim(RunCommand("DISPLAY=" + x.Display() + " xdotool getwindowfocus")) == dialog; },
                        20000));
    Xdo("type --delay 20 '" + picture + "'");
    Xdo("key Return");
    ASSERT_TRUE(WaitFor([&] {
        return RunCommand("DISPLAY=" + x.Display() + " xdotool search --name '^Open$' 2>/dev/null").empty();
    }, 20000)) << "the dialog stayed open";

    ClickAt("uploading_option");
    ClickAt("uploading_frame_btn");
    auto mouse = simulator.firmwareAs<sim::models::MouseFirmware>(receiver);
    ASSERT_NE(mouse, nullptr);
    EXPECT_TRUE(WaitFor([&] {
        const sim::models::MouseScreenShown s = mouse->screenShown();
        return s.oledMode == 1 && s.pictureCount == 1;
    }, 60000)) << "the frame did not reach the mouse";
    // Red in RGB565, high byte first, from the first pixel to the last; then the slot's zero tail.
    const sim::Bytes slot = mouse->pictureSlot(0);
    ASSERT_EQ(slot.size(), 0x20000u);
    EXPECT_EQ(Hex(sim::Bytes(slot.begin(), slot.begin() + 4)), "F8 00 F8 00");
    EXPECT_EQ(Hex(sim::Bytes(slot.begin() + 110078, slot.begin() + 110082)), "F8 00 00 00");
    const std::string shot = std::string(E2E_OUT_DIR) + "mouse_screen.png";
    RunCommand("import -display " + x.Display() + " -window " + window + " " + shot);
}

}  // namespace
