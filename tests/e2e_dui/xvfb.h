// A private X server (Xvfb) for one test, and child processes whose output a test reads.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class XvfbServer {
public:
    // Starts Xvfb on a free display with one screen of that geometry ("WIDTHxHEIGHTxDEPTH");
    // Ok() tells whether it came up.
    explicit XvfbServer(const std::string& screen = "1024x768x24");
    ~XvfbServer();
    bool Ok() const { return !m_display.empty(); }
    // ":N"
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

class ChildProcess {
public:
    // Runs argv with extra environment entries ("NAME=value"); its stdout is readable here.
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env);
    ~ChildProcess();
    bool Started() const { return m_pid > 0; }
    // The next output line, waiting up to timeoutMs; false on time-out or end of output.
    bool ReadLine(std::string& line, int timeoutMs);
    // Waits for the process to end (up to timeoutMs); returns its exit status or -1.
    int Wait(int timeoutMs);

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

// Runs a command line through the shell and returns its stdout ("" on failure).
std::string RunCommand(const std::string& command);

// Waits up to timeoutMs for `xdotool search <args>` to find a window and returns its output
// ("" when none came). xdotool exits on an X error when a window goes while it walks the tree,
// which a program's start makes likely, so each empty answer is asked again until the deadline.
std::string SearchWindows(const std::string& display, const std::string& args, int timeoutMs);
