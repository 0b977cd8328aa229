// Test helpers: a private bus folder, and a bus_peer process driven over its stdin/stdout.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace bustest {

// A fresh mode-0700 folder under /tmp, removed at the end.
class BusDir {
public:
    BusDir();
    ~BusDir();
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

class Peer {
public:
    // Starts `program` (the bus_peer helper by default) with `args` on the bus in `bus_dir`.
    explicit Peer(const std::filesystem::path& bus_dir, const std::string& program = BUS_PEER_PATH,
                  const std::vector<std::string>& args = {});
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Sends one command and returns its reply line ("" when the peer ended).
    std::string ask(const std::string& command);
    // The next reply line that no command asked for (a greeting).
    std::string next_reply();
    // The next "got ..." line, or nullopt after a generous time-out.
    std::optional<std::string> next_event(std::chrono::seconds timeout = std::chrono::seconds(30));
    pid_t pid() const { return m_pid; }
    void signal(int sig);
    // Waits for the process to end (after a fatal signal).
    void reap();
    // Waits until the process has ended but leaves it a zombie, not reaped.
    void wait_ended();
    // Waits until a SIGSTOP has stopped the process.
    void wait_stopped();

private:
    void read_loop();

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    bool m_reaped = false;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::string> m_replies;
    std::deque<std::string> m_events;
    bool m_eof = false;
};

}  // namespace bustest
