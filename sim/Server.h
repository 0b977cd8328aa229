// Serves a Simulator on a Unix stream socket, speaking the HID layer's devsim wire protocol
// (platform/hid/devsim_wire.h) as the server. Runs its own threads: one accepting, one per
// connection; tests run it in-process next to the code under test.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/Simulator.h"

namespace sim {

class Server {
public:
    explicit Server(Simulator& simulator);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and listens on the path (an existing socket file there is replaced). False with a
    // reason in `error` when that fails.
    bool start(const std::string& socketPath, std::string* error = nullptr);
    // Closes every connection and joins the threads. Called by the destructor.
    void stop();
    const std::string& socketPath() const { return m_path; }
    // Connections accepted since start: shows a client that connects more than it must.
    int acceptedConnections() const { return m_accepted; }

    struct Connection;

private:
    void acceptLoop();
    void serve(const std::shared_ptr<Connection>& connection);
    void broadcast(DeviceId device, bool plugged);

    Simulator& m_simulator;
    std::string m_path;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Connection>> m_connections;
    // Every connection whose thread has not been joined yet.
    std::vector<std::shared_ptr<Connection>> m_finished;
};

}  // namespace sim
