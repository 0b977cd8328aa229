/*
 * Starts Xvfb and other programs with fork and exec, and reaps them when their owner is destroyed.
 * XvfbServer learns its display number through a pipe given to Xvfb's -displayfd option.
 * ChildProcess keeps the read end of a pipe on the child's stdout and splits it into lines in
 * m_buffer. Both destructors move from SIGTERM to SIGKILL, using WaitExit to poll with a deadline.
 */
#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Polls waitpid without blocking every 20 ms until the child is reaped; false on time-out or on a
// waitpid error, such as a child that was already reaped.
bool WaitExit(pid_t pid, int timeoutMs, int* status) {
    const long long end = NowMs() + timeoutMs;
    while (NowMs() < end) {
        pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) return true;
        if (r < 0) return false;
        usleep(20000);
    }
    return false;
}

}  // namespace

XvfbServer::XvfbServer(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    m_pid = fork();
    // In the child only the write end stays open, for Xvfb to write its number into; stdin and
    // stderr go to /dev/null.
    if (m_pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent drops its write end so that read sees end of file if Xvfb exits without writing.
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        return;
    }
    // Xvfb writes the display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const long long end = NowMs() + 30000;
    while (NowMs() < end) {
        // Each poll waits at most 200 ms so the 30 s deadline is rechecked. An answer of "99\n"
        // gives m_display ":99"; no digits leaves it empty, and Ok() false.
        if (poll(&p, 1, 200) <= 0) continue;
        char ch = 0;
        if (read(fds[0], &ch, 1) != 1) break;
        if (ch == '\n') break;
        number += ch;
    }
    close(fds[0]);
    if (!number.empty()) m_display = ":" + number;
}

XvfbServer::~XvfbServer() {
    // Only a forked Xvfb is signalled; it gets 5 s on SIGTERM before SIGKILL and a blocking reap.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        if (!WaitExit(m_pid, 5000, &status)) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
    }
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    int fds[2];
    if (argv.empty() || pipe(fds) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        // putenv keeps the pointer it is given, so each entry is strdup'd and stays alive until
        // exec.
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        return;
    }
    // Only a successful fork keeps the read end; otherwise m_out stays -1 and ReadLine returns
    // false at once.
    m_out = fds[0];
}

ChildProcess::~ChildProcess() {
    if (m_out >= 0) close(m_out);
    if (m_pid > 0) {
        int status = 0;
        if (!WaitExit(m_pid, 100, &status)) {
            kill(m_pid, SIGTERM);
            if (!WaitExit(m_pid, 5000, &status)) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
    }
}

// A complete line already in m_buffer is returned first. Otherwise up to 256 bytes are read at a
// time until a newline comes: "ab\ncd" returns "ab" and keeps "cd". A last piece with no newline
// is never returned.
bool ChildProcess::ReadLine(std::string& line, int timeoutMs) {
    const long long end = NowMs() + timeoutMs;
    for (;;) {
        size_t nl = m_buffer.find('\n');
        if (nl != std::string::npos) {
            line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return true;
        }
        const long long left = end - NowMs();
        if (left <= 0 || m_out < 0) return false;
        pollfd p{m_out, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[256];
        ssize_t n = read(m_out, chunk, sizeof(chunk));
        if (n <= 0) return false;
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

int ChildProcess::Wait(int timeoutMs) {
    if (m_pid <= 0) return -1;
    int status = 0;
    if (!WaitExit(m_pid, timeoutMs, &status)) return -1;
    // Clearing m_pid makes the destructor skip this child; death by a signal also gives -1.
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[256];
    while (fgets(buf, sizeof(buf), p) != nullptr) out += buf;
    pclose(p);
    return out;
}

std::string SearchWindows(const std::string& display, const std::string& args, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::string found = RunCommand("DISPLAY=" + display + " xdotool search " + args + " 2>/dev/null");
        // The deadline is checked after each try, so at least one search runs; tries are 100 ms
        // apart.
        if (!found.empty() || std::chrono::steady_clock::now() >= deadline) return found;
        usleep(100000);
    }
}
