// Requests from a host as the device simulator takes them: the input is the byte stream a
// client sends to devsim's server (frames, the reports in them, the command reports the
// devices' engines decode). Every device model is plugged, the receiver's updater rig in both
// modes too. A bad host gets error replies; the simulator never crashes.
//
// The device id of a kOpen frame is taken as an index into the plugged devices, so seeds stay
// good when a device re-enumerates (the receiver jumping to its boot mode) and gets a new id.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"
#include "sim/models/ReceiverUpgrade.h"

namespace w = devsim_wire;

namespace {

struct World {
    sim::Simulator simulator;
    sim::Server server{simulator};
    std::vector<std::unique_ptr<sim::models::ReceiverUpgradeRig>> rigs;
    std::vector<sim::DeviceId> plugged;

    void plug_all() {
        rigs.clear();
        for (sim::DeviceId id : simulator.devices()) simulator.unplug(id);
        for (const std::string& name : sim::models::names())
            if (auto spec = sim::models::byName(name)) simulator.plug(std::move(*spec));
        rigs.push_back(std::make_unique<sim::models::ReceiverUpgradeRig>(simulator));
        sim::models::ReceiverUpgradeOptions boot;
        boot.startInBootMode = true;
        rigs.push_back(std::make_unique<sim::models::ReceiverUpgradeRig>(simulator, boot));
        plugged = simulator.devices();
    }
};

World* g_world = nullptr;
std::string g_path;

// The stream with each kOpen's device index replaced by a plugged device's id; from the first
// frame whose header cannot be trusted on, the bytes go as they are.
std::string map_devices(const std::uint8_t* data, std::size_t size,
                        const std::vector<sim::DeviceId>& ids) {
    std::string out(reinterpret_cast<const char*>(data), size);
    std::size_t pos = 0;
    while (size - pos >= w::kHeaderSize) {
        w::Header h;
        if (!w::decode_header(data + pos, h)) break;
        const std::size_t body = pos + w::kHeaderSize;
        if (h.length > size - body) break;
        if (h.type == w::MsgType::kOpen && h.length >= 4 && !ids.empty()) {
            const std::uint32_t index = w::get_u32(data + body);
            w::put_u32(reinterpret_cast<std::uint8_t*>(out.data() + body),
                       ids[index % ids.size()]);
        }
        pos = body + h.length;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_path = (fuzz::scratch() / "devsim.sock").string();
    g_world = new World;  // lives as long as the process: the fuzzer never returns normally
    g_world->plug_all();
    std::string error;
    if (!g_world->server.start(g_path, &error)) {
        std::fprintf(stderr, "cannot serve the simulator: %s\n", error.c_str());
        std::abort();
    }
    // Its connection threads are joined before the process ends.
    std::atexit([] { g_world->server.stop(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Fresh devices when one went away (the receiver re-enumerating), and now and then anyway:
    // the simulator and the models log all traffic, which a long run must not keep.
    static unsigned runs = 0;
    if (g_world->simulator.devices() != g_world->plugged || ++runs % 500 == 0) g_world->plug_all();
    const std::string stream = map_devices(data, size, g_world->plugged);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, g_path.c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
    // Send everything, reading the replies meanwhile so neither side's buffer fills up, then
    // read until the server has handled the whole stream and closed the connection.
    std::size_t sent = 0;
    bool closed = false;
    if (stream.empty()) ::shutdown(fd, SHUT_WR);
    char sink[8192];
    // The fuzzer's time-out alarm interrupts waits now and then: only a silence that long
    // counts as the simulator hanging.
    auto quiet_since = std::chrono::steady_clock::now();
    while (!closed) {
        pollfd p{fd, static_cast<short>(POLLIN | (sent < stream.size() ? POLLOUT : 0)), 0};
        const int ready = ::poll(&p, 1, 1000);
        if (ready <= 0) {
            if (std::chrono::steady_clock::now() - quiet_since > std::chrono::seconds(10)) {
                std::fprintf(stderr, "the simulator stopped answering\n");
                std::abort();
            }
            continue;
        }
        quiet_since = std::chrono::steady_clock::now();
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) closed = true;
        }
        if (!closed && sent < stream.size() && (p.revents & POLLOUT)) {
            const ssize_t n = ::send(fd, stream.data() + sent, stream.size() - sent,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += static_cast<std::size_t>(n);
            if (sent == stream.size()) ::shutdown(fd, SHUT_WR);
        }
    }
    ::close(fd);
    return 0;
}
