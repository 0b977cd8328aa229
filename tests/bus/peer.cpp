/*
 * Provides a temporary bus folder that is deleted afterwards, and a child process driven over
 * pipes that a test exchanges text lines with. The Peer constructor spawns the program with
 * CORVANE_BUS_DIR pointing at the folder and starts a reader thread. That thread splits the
 * child's output into lines, queuing lines that begin with "got " as events and every other line
 * as a reply. ask, next_reply and next_event take from those queues under one mutex and condition
 * variable, waking when a line arrives or the output ends. The destructor asks the child to quit,
 * escalates to SIGKILL if needed, then joins the reader.
 */
#include "peer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The constructor copies the process environment from here before overriding one variable for the
// child.
extern char** environ;

namespace bustest {

BusDir::BusDir()
{
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder with mode 0700, so the
    // buffer must be writable and end in exactly those six characters.
    char tmpl[] = "/tmp/bus-test-XXXXXX";
    if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

BusDir::~BusDir()
{
    // The error_code overload keeps the destructor from throwing when the folder is already gone
    // or cannot be removed.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

// The SIGPIPE setting is process-wide, so it stays in force after this peer is gone.
Peer::Peer(const std::filesystem::path& bus_dir, const std::string& program,
           const std::vector<std::string>& args)
{
    // A peer that died must fail the test's write, not kill the test.
    ::signal(SIGPIPE, SIG_IGN);
    int to_child[2];
    int from_child[2];
    // O_CLOEXEC keeps every pipe end out of the child except the two duplicated onto its stdin and
    // stdout, because a duplicate made by dup2 does not inherit the flag.
    if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Any inherited CORVANE_BUS_DIR is dropped and the test's own folder appended, so the child
    // sees exactly one value; 16 is the length of the "CORVANE_BUS_DIR=" prefix.
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "CORVANE_BUS_DIR=", 16) != 0) env_strings.emplace_back(*e);
    }
    env_strings.push_back("CORVANE_BUS_DIR=" + bus_dir.string());
    // envp and argv point into env_strings and arg_strings, which must outlive the posix_spawn
    // call below.
    std::vector<char*> envp;
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    // argv[0] is the program path itself, followed by the caller's arguments.
    std::vector<std::string> arg_strings{program};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : arg_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    // posix_spawn reports failure through its return value rather than errno, and the program path
    // is used as given, without a PATH search.
    int rc = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent closes its copies of the child-side ends whether or not the spawn worked. Without
    // this, the child would never see end of file on stdin, and the reader would never see it on
    // stdout.
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    if (rc != 0) throw std::runtime_error("posix_spawn failed");
    m_in = to_child[1];
    m_out = from_child[0];
    // The reader starts only after m_out is set, since it reads that descriptor through the
    // captured this.
    m_reader = std::thread([this] { read_loop(); });
}

// When wait_ended has left the child a zombie, m_reaped is still false, so the first WNOHANG poll
// below collects it at once.
Peer::~Peer()
{
    if (!m_reaped) {
        // A stopped or hung peer is ended by force rather than left behind.
        ::kill(m_pid, SIGCONT);
        // The result of the write is ignored: a child that already exited makes it fail with EPIPE
        // rather than raise a signal.
        std::string quit = "quit\n";
        [[maybe_unused]] auto n = ::write(m_in, quit.data(), quit.size());
        ::close(m_in);
        m_in = -1;
        // At most 1000 polls of 10 ms each give the child about ten seconds to exit after "quit"
        // and the close of its stdin.
        for (int i = 0; i < 1000; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_reaped = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Only a child still running after the grace period is killed; reap then blocks until it
        // is collected.
        if (!m_reaped) {
            ::kill(m_pid, SIGKILL);
            reap();
        }
    }
    // m_in is still open here only on the path where the child had already been reaped.
    if (m_in >= 0) ::close(m_in);
    // The reader sees end of file once every holder of the pipe's write end has exited, so the
    // join comes after the child is gone.
    if (m_reader.joinable()) m_reader.join();
    ::close(m_out);
}

// Holds partial output in pending across reads. For example, the chunks "ok\ngot x\npar" and "t\n"
// queue "ok" as a reply, "got x" as an event, then "part" as a reply. A trailing fragment without
// a newline is never queued.
void Peer::read_loop()
{
    std::string pending;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(m_out, buf, sizeof buf);
        // A read interrupted by a signal is retried, while an error or end of file stops the loop.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            // The lock is taken per line, so waiters can wake as soon as each line is queued.
            std::lock_guard lock(m_mutex);
            (line.rfind("got ", 0) == 0 ? m_events : m_replies).push_back(line);
            m_cv.notify_all();
        }
    }
    // m_eof lets waiters stop waiting once no more lines can arrive, instead of running out their
    // full time-out.
    std::lock_guard lock(m_mutex);
    m_eof = true;
    m_cv.notify_all();
}

// Replies are taken in FIFO order, so an unsolicited reply still queued, such as a greeting, would
// be returned here instead of the command's own answer.
std::string Peer::ask(const std::string& command)
{
    std::string line = command + "\n";
    // A short or failed write, for example EPIPE after the child exited, returns "" without
    // waiting.
    if (::write(m_in, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
    return next_reply();
}

// Returns "" after the 60-second time-out or at end of file with nothing queued. Replies queued
// before end of file are still handed out.
std::string Peer::next_reply()
{
    std::unique_lock lock(m_mutex);
    m_cv.wait_for(lock, std::chrono::seconds(60), [&] { return m_eof || !m_replies.empty(); });
    if (m_replies.empty()) return "";
    std::string reply = m_replies.front();
    m_replies.pop_front();
    return reply;
}

// Yields nullopt on time-out or at end of file with no events left. Events queued earlier are
// still returned after the child exits.
std::optional<std::string> Peer::next_event(std::chrono::seconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_cv.wait_for(lock, timeout, [&] { return m_eof || !m_events.empty(); });
    if (m_events.empty()) return std::nullopt;
    std::string event = m_events.front();
    m_events.pop_front();
    return event;
}

void Peer::signal(int sig)
{
    ::kill(m_pid, sig);
}

// WNOWAIT leaves the child a zombie, so its pid cannot be reused and the destructor or reap can
// still collect it. Only EINTR causes a retry.
void Peer::wait_ended()
{
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
}

// WNOWAIT leaves the stop reportable, so a later wait can still observe it.
void Peer::wait_stopped()
{
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WSTOPPED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
}

// The call blocks until the child changes state, so the child must already be ending.
void Peer::reap()
{
    if (m_reaped) return;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The flag is set even if waitpid failed for a reason other than EINTR, so the destructor will
    // not try to wait again.
    m_reaped = true;
}

}  // namespace bustest
