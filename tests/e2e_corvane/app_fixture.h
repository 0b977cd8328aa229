// The test build of corvane under a private X server, bus and data folders, on a simulator served
// by the test itself: start, the query lines its stdin takes, xdotool, and the installer's quit
// that ends it.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_dui/xvfb.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"
#include "support/hex_bytes.h"

inline std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

class CorvaneApp : public ::testing::Test {
protected:
    // `screen`: the X screen's geometry ("WIDTHxHEIGHTxDEPTH").
    explicit CorvaneApp(std::string tempName, const std::string& screen = "1024x768x24")
        : x(screen), m_tempName(std::move(tempName))
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(x.Ok()) << "Xvfb did not start (scripts/deps.sh installs it)";
        ASSERT_NE(RunCommand("command -v xdotool"), "") << "xdotool missing (scripts/deps.sh installs it)";
        std::string pattern = "/tmp/" + m_tempName + "-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home = pattern;
        socket = home + "/devsim.sock";
        ASSERT_TRUE(server.start(socket));
        env = {"DISPLAY=" + x.Display(), "HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
               "XDG_CONFIG_HOME=" + home + "/config", "TMPDIR=" + home, "CORVANE_BUS_DIR=" + home + "/bus",
               "CORVANE_DEVSIM=" + socket};
    }
    void TearDown() override
    {
        // What the window showed when a step failed, kept beside the test.
        if (HasFailure() && app && !window.empty()) {
            std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            for (char& c : name) c = c == '/' ? '_' : c;  // a parameterised case's "/param"
            RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + "failed_" + name + ".png");
        }
        if (input >= 0) close(input);  // the program's stdin ends; the installer's quit ends it
        if (app) {
            SendInstallerQuit();
            EXPECT_EQ(app->Wait(10000), 0);
        }
        app.reset();
        server.stop();
        RunCommand("rm -rf " + home);
    }
    // The broadcast an installer sends to end the program.
    void SendInstallerQuit()
    {
        RunCommand("printf 'broadcast {4695579F-999A-41d4-9FAF-EFFCE93EBF15} 4 0\\n' | " + Env() + " timeout 10 " + std::string(BUS_APP) +
                   " SenderClass sender");
    }
    // Ends the program as the installer does and starts it again on the same folders.
    void Restart()
    {
        ASSERT_NO_FATAL_FAILURE(Quit());
        Start();
    }
    // Ends the program as the installer does; the folders stay for a later start.
    void Quit()
    {
        close(input);
        input = -1;
        SendInstallerQuit();
        ASSERT_EQ(app->Wait(10000), 0);
        app.reset();
        unlink((home + "/in").c_str());
    }
    // The shown message box's rectangle on the screen, as the X server has it.
    bool BoxGeometry(int& left, int& top, int& width, int& height)
    {
        const std::string shell = RunCommand("DISPLAY=" + x.Display() +
                                             " xdotool search --onlyvisible --name '^msgwnd$' getwindowgeometry --shell 2>/dev/null");
        std::istringstream in(shell);
        std::string line;
        int found = 0;
        while (std::getline(in, line)) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (key == "X") left = value, ++found;
            if (key == "Y") top = value, ++found;
            if (key == "WIDTH") width = value, ++found;
            if (key == "HEIGHT") height = value, ++found;
        }
        return found == 4;
    }
    std::string Env() const
    {
        std::string line = "env";
        for (const std::string& e : env) line += " '" + e + "'";
        return line;
    }
    // Starts the program with a pipe of ours as its stdin and waits for its main window.
    void Start()
    {
        const std::string fifo = home + "/in";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        app = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/bin/sh", "-c", std::string("exec '") + E2E_CORVANE + "' < '" + fifo + "'"}, env);
        ASSERT_TRUE(app->Started());
        input = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(input, 0);
        // Under the thread sanitizer with every core busy the start has taken over 20 s.
        window = Trim(SearchWindows(x.Display(), "--onlyvisible --name '^Dodaruvuri$'", 60000));
        ASSERT_FALSE(window.empty()) << "the main window did not show";
        ASSERT_EQ(window.find('\n'), std::string::npos) << window;
    }
    // The program's answer to a query line, without the query's words.
    std::string Ask(const std::string& query, int ms = 5000)
    {
        const std::string ask = query + "\n";
        if (write(input, ask.data(), ask.size()) != static_cast<ssize_t>(ask.size())) return "";
        const std::string head = query.substr(0, query.find(' ')) + " ";
        std::string line;
        while (app->ReadLine(line, ms)) {
            if (line.rfind(query + " ", 0) == 0) return line.substr(query.size() + 1);
            if (query == "focus" && line.rfind(head, 0) == 0) return line.substr(head.size());
        }
        return "";
    }
    void Xdo(const std::string& args) { RunCommand("DISPLAY=" + x.Display() + " xdotool " + args + " 2>/dev/null"); }
    // Polls until the condition holds or the deadline passes (a clock, not a count of naps: a nap
    // that a signal cuts short must not shorten the wait).
    template <class Pred>
    bool WaitFor(Pred pred, int ms = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= deadline) return pred();
            usleep(50000);
        }
        return true;
    }

    // Where the program shows the control (its middle, on the screen), once it is shown.
    bool Where(const std::string& name, int& px, int& py, int waitMs = 15000)
    {
        return WaitFor(
            [&] {
                std::istringstream in(Ask("pos " + name));
                return static_cast<bool>(in >> px >> py);
            },
            waitMs);
    }
    bool Shown(const std::string& name)
    {
        int px = 0, py = 0;
        return Where(name, px, py, 0);
    }
    bool Enabled(const std::string& name) { return Ask("enabled " + name) == "1"; }
    // A file of the user's data folder as the program left it ("" while missing).
    std::string UserFile(const std::string& relative) const
    {
        return RunCommand("cat '" + home + "/data/Dodaruvuri/" + relative + "' 2>/dev/null");
    }
    // A shown control's screen rectangle, once it is shown.
    bool Rect(const std::string& name, int& left, int& top, int& right, int& bottom, int waitMs = 15000)
    {
        return WaitFor(
            [&] {
                std::istringstream in(Ask("rect " + name));
                return static_cast<bool>(in >> left >> top >> right >> bottom);
            },
            waitMs);
    }
    void ClickPoint(int px, int py, int button = 1, int clicks = 1)
    {
        Xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click --repeat " +
            std::to_string(clicks) + " --delay 60 " + std::to_string(button));
    }
    // Clicks the control once (twice: a double click), as a user does: after it is shown and
    // enabled, never again. False when it never became clickable.
    bool Click(const std::string& name, int clicks = 1, int waitMs = 15000)
    {
        int px = 0, py = 0;
        if (!WaitFor([&] { return Where(name, px, py, 0) && Enabled(name); }, waitMs)) return false;
        ClickPoint(px, py, 1, clicks);
        return true;
    }

    // Clicks the control once (as Click does) and waits for what that click brings.
    template <class Pred>
    bool ClickFor(const std::string& name, Pred outcome, int clicks = 1, int waitMs = 10000)
    {
        return Click(name, clicks) && WaitFor(outcome, waitMs);
    }
    // Waits until the device scan's first pass has shown the window (its posted showing can
    // otherwise come after a click that hides the window or opens a menu).
    bool FirstShown()
    {
        return WaitFor([&] { return std::atoi(Ask("showings").c_str()) >= 1; }, 20000);
    }
    // How many clicks the window has had from controls of the name.
    int Clicks(const std::string& name)
    {
        const std::string answer = Ask("clicks " + name);
        return answer.empty() ? -1 : std::atoi(answer.c_str());
    }
    // Clicks the control once as Click does, then waits until the window has had that click:
    // false when it never became clickable or the program swallowed the click.
    bool ClickTaken(const std::string& name, int clicks = 1, int waitMs = 15000)
    {
        const int before = Clicks(name);
        return before >= 0 && Click(name, clicks, waitMs) && WaitFor([&] { return Clicks(name) > before; }, waitMs);
    }
    // The selected item of a combo or list (-1 none, -2 no answer), and the number of its items.
    int Selected(const std::string& name)
    {
        const std::string answer = Ask("sel " + name);
        return answer.empty() ? -2 : std::atoi(answer.c_str());
    }
    int Items(const std::string& name)
    {
        const std::string answer = Ask("items " + name);
        return answer.empty() ? -2 : std::atoi(answer.c_str());
    }
    // Chooses the item of a shown combo as its drop list would. (The drop list itself is the
    // toolkit's own tests' business.)
    bool ChooseItem(const std::string& combo, int item)
    {
        if (!WaitFor([&] { return Shown(combo) && Enabled(combo); })) return false;
        if (Ask("choose " + combo + " " + std::to_string(item)) != "1") return false;
        return WaitFor([&] { return Selected(combo) == item; });
    }
    // The program's message boxes: on the screen, and all that exist.
    bool BoxShown()
    {
        return !Trim(RunCommand("DISPLAY=" + x.Display() + " xdotool search --onlyvisible --name '^msgwnd$' 2>/dev/null")).empty();
    }
    int Boxes()
    {
        const std::string ids = Trim(RunCommand("DISPLAY=" + x.Display() + " xdotool search --name '^msgwnd$' 2>/dev/null"));
        int lines = ids.empty() ? 0 : 1;
        for (char c : ids) lines += c == '\n' ? 1 : 0;
        return lines;
    }
    // The words of the message box on the screen ("-" while none is shown).
    std::string BoxText() { return Ask("wtext MsgWnd MessageText"); }
    // A control of the program's top-level window of the class (a box, a popup): its middle on
    // the screen once the window is shown and the control laid out.
    bool WhereIn(const std::string& cls, const std::string& name, int& px, int& py, int waitMs = 15000)
    {
        return WaitFor(
            [&] {
                std::istringstream in(Ask("wpos " + cls + " " + name + " 0"));
                return static_cast<bool>(in >> px >> py);
            },
            waitMs);
    }
    // Settings writes the mouse received since record `from`: each a run of 0x06 chunks closed
    // by 0x02.
    int SettingsWrites(sim::DeviceId mouse, std::size_t from = 0) const
    {
        int writes = 0, chunks = 0;
        const std::vector<sim::TrafficRecord> records = simulator.traffic(mouse);
        for (std::size_t i = from; i < records.size(); ++i) {
            const sim::TrafficRecord& r = records[i];
            if (r.kind != sim::ReportKind::Output || r.bytes.size() <= 3 || r.bytes[0] != 4) continue;
            if (r.bytes[3] == 0x06) ++chunks;
            if (r.bytes[3] == 0x02 && chunks > 0) {
                ++writes;
                chunks = 0;
            }
        }
        return writes;
    }
    // Answers the message box with one click on its confirm button once the box is on the
    // screen, and waits until it is gone.
    bool ConfirmBox()
    {
        int px = 0, py = 0;
        if (!WaitFor([&] { return BoxShown() && WhereIn("MsgWnd", "confirm_btn", px, py, 0); }, 15000)) return false;
        ClickPoint(px, py);
        return WaitFor([&] { return !BoxShown(); });
    }

    XvfbServer x;
    sim::Simulator simulator;
    sim::Server server{simulator};
    std::shared_ptr<sim::DeviceMemory> memory = sim::models::mouseMemory();
    std::string home, socket, window;
    std::vector<std::string> env;
    std::unique_ptr<ChildProcess> app;
    int input = -1;

private:
    std::string m_tempName;
};
