// The simulator backend: enumeration and transfers go to `devsim` over Unix sockets, in the
// frames described in devsim_wire.h.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/hid/backend.h"
#include "platform/hid/devsim_wire.h"

namespace hid {
namespace {

namespace w = devsim_wire;
using Clock = std::chrono::steady_clock;

// The simulator answers at once; this only bounds a hung or vanished server.
constexpr auto kReplyTimeout = std::chrono::seconds(10);

struct Frame {
    w::Header header;
    std::vector<std::uint8_t> payload;
};

int connect_socket(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return -ENAMETOOLONG;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -errno;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        const int err = errno;
        ::close(fd);
        return -err;
    }
    return fd;
}

bool send_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads exactly `size` bytes, waiting on `wake` too (when >= 0). Returns 0, or -errno
// (-ECANCELED when woken, -ETIMEDOUT past the deadline, -ECONNRESET at end of stream).
int recv_all(int fd, int wake, std::uint8_t* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - Clock::now());
        if (left.count() <= 0) return -ETIMEDOUT;
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const int r = ::poll(fds, wake >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -errno;
        }
        if (wake >= 0 && (fds[1].revents & POLLIN)) return -ECANCELED;
        if (r == 0) continue;
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n == 0) return -ECONNRESET;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return -errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int read_frame(int fd, int wake, Frame& f, Clock::time_point deadline) {
    std::uint8_t head[w::kHeaderSize];
    if (int r = recv_all(fd, wake, head, sizeof head, deadline)) return r;
    if (!w::decode_header(head, f.header)) return -EPROTO;
    f.payload.resize(f.header.length);
    return recv_all(fd, wake, f.payload.data(), f.payload.size(), deadline);
}

bool send_frame(int fd, w::MsgType type, std::uint32_t seq, const std::vector<std::uint8_t>& p) {
    std::vector<std::uint8_t> out(w::kHeaderSize + p.size());
    w::encode_header(out.data(), {static_cast<std::uint32_t>(p.size()), type, seq});
    if (!p.empty()) std::memcpy(out.data() + w::kHeaderSize, p.data(), p.size());
    return send_all(fd, out.data(), out.size());
}

// The errno a reply's status carries. Anything outside the errno range is a protocol error:
// taken as it is, a huge status would turn negative and read as a byte count.
int status_error(std::uint32_t status) {
    return status <= 4095 ? static_cast<int>(status) : EPROTO;
}

// Sends a request and reads frames until its reply, skipping anything unsolicited. For use
// before a connection's reader thread runs. Returns the reply status (0 or errno) or -errno.
int call_inline(int fd, w::MsgType type, std::uint32_t seq, const std::vector<std::uint8_t>& p,
                std::vector<std::uint8_t>& reply) {
    if (!send_frame(fd, type, seq, p)) return -ECONNRESET;
    const auto deadline = Clock::now() + kReplyTimeout;
    for (;;) {
        Frame f;
        if (int r = read_frame(fd, -1, f, deadline)) return r;
        if (f.header.type != w::MsgType::kReply || f.header.seq != seq) continue;
        if (f.payload.size() < w::kReplyStatusSize) return -EPROTO;
        reply.assign(f.payload.begin() + w::kReplyStatusSize, f.payload.end());
        return status_error(w::get_u32(f.payload.data()));
    }
}

int hello(int fd) {
    std::vector<std::uint8_t> p(w::kHelloSize, 0), reply;
    w::put_u32(p.data(), w::kMagic);
    w::put_u16(p.data() + 4, w::kVersion);
    const int r = call_inline(fd, w::MsgType::kHello, 1, p, reply);
    if (r != 0) return r < 0 ? r : -r;
    if (reply.size() < w::kHelloSize || w::get_u32(reply.data()) != w::kMagic ||
        w::get_u16(reply.data() + 4) != w::kVersion)
        return -EPROTO;
    return 0;
}

std::string instance_name(std::uint32_t device_id, std::uint8_t interface) {
    return "devsim." + std::to_string(device_id) + "." + std::to_string(interface);
}

class DevsimConnection : public Connection {
public:
    DevsimConnection(int fd, int wake, std::uint32_t device_id, std::uint32_t handle)
        : fd_(fd), wake_(wake), device_id_(device_id), handle_(handle) {}
    ~DevsimConnection() override {
        stop();
        ::close(fd_);
        ::close(wake_);
    }

    void start(ConnectionSink sink) override {
        sink_ = std::move(sink);
        thread_ = std::thread([this] { run(); });
    }

    void stop() override {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
            cv_.notify_all();
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
        if (thread_.joinable()) thread_.join();
    }

    int write(const std::uint8_t* d, std::size_t n) override {
        return send_report(w::MsgType::kWrite, d, n);
    }
    int set_output_report(const std::uint8_t* d, std::size_t n) override {
        return send_report(w::MsgType::kSetOutputReport, d, n);
    }
    int set_feature(const std::uint8_t* d, std::size_t n) override {
        return send_report(w::MsgType::kSetFeature, d, n);
    }
    int get_feature(std::uint8_t* d, std::size_t n) override {
        return get_report(w::MsgType::kGetFeature, d, n);
    }
    int get_input_report(std::uint8_t* d, std::size_t n) override {
        return get_report(w::MsgType::kGetInputReport, d, n);
    }

private:
    int send_report(w::MsgType type, const std::uint8_t* d, std::size_t n) {
        if (n == 0 || n > w::kMaxReport) return -EINVAL;
        std::vector<std::uint8_t> p(w::kHandleSize + n);
        w::put_u32(p.data(), handle_);
        std::memcpy(p.data() + w::kHandleSize, d, n);
        std::vector<std::uint8_t> reply;
        const int r = call(type, p, reply);
        if (r != 0) return r;
        if (reply.size() < w::kAcceptedReplySize) return -EPROTO;
        return static_cast<int>(std::min<std::uint32_t>(w::get_u32(reply.data()),
                                                        static_cast<std::uint32_t>(n)));
    }

    int get_report(w::MsgType type, std::uint8_t* d, std::size_t n) {
        if (n == 0 || n > w::kMaxReport) return -EINVAL;
        std::vector<std::uint8_t> p(w::kGetReportSize, 0);
        w::put_u32(p.data(), handle_);
        w::put_u16(p.data() + 4, static_cast<std::uint16_t>(n));
        p[6] = d[0];
        std::vector<std::uint8_t> reply;
        const int r = call(type, p, reply);
        if (r != 0) return r;
        if (reply.empty() || reply.size() > n) return -EPROTO;
        std::memcpy(d, reply.data(), reply.size());
        return static_cast<int>(reply.size());
    }

    // One request through the reader thread; returns 0 or -errno.
    int call(w::MsgType type, const std::vector<std::uint8_t>& p,
             std::vector<std::uint8_t>& reply) {
        std::unique_lock lock(mutex_);
        if (stopped_ || dead_) return -ENODEV;
        const std::uint32_t seq = next_seq_++;
        if (next_seq_ == 0) next_seq_ = 2;
        Slot& slot = slots_[seq];  // map nodes stay put while others come and go
        // Not under mutex_: the reader thread must stay free to take replies while a full
        // socket buffer holds this send back.
        lock.unlock();
        bool sent;
        {
            std::lock_guard send_lock(send_mutex_);
            sent = send_frame(fd_, type, seq, p);
        }
        lock.lock();
        if (!sent) {
            slots_.erase(seq);
            return -ENODEV;
        }
        const bool answered = cv_.wait_for(lock, kReplyTimeout, [&] {
            return slot.done || stopped_ || dead_;
        });
        Slot result = std::move(slot);
        slots_.erase(seq);
        if (!result.done) return answered ? -ENODEV : -ETIMEDOUT;
        if (result.status != 0) return -result.status;
        reply = std::move(result.payload);
        return 0;
    }

    void run() {
        for (;;) {
            Frame f;
            const int r = read_frame(fd_, wake_, f, Clock::time_point::max());
            if (r == -ECANCELED) return;
            if (r != 0) {
                gone(-r);
                return;
            }
            switch (f.header.type) {
                case w::MsgType::kReply: {
                    if (f.payload.size() < w::kReplyStatusSize) {
                        gone(EPROTO);
                        return;
                    }
                    {
                        std::lock_guard lock(mutex_);
                        auto it = slots_.find(f.header.seq);
                        if (it == slots_.end()) break;  // a reply that came after its time-out
                        it->second.done = true;
                        it->second.status = status_error(w::get_u32(f.payload.data()));
                        it->second.payload.assign(f.payload.begin() + w::kReplyStatusSize,
                                                  f.payload.end());
                    }
                    // Outside the lock: the caller woken must not sleep again on the mutex.
                    cv_.notify_all();
                    break;
                }
                case w::MsgType::kInputReport:
                    if (f.payload.size() <= w::kHandleSize ||
                        f.payload.size() > w::kHandleSize + w::kMaxReport)
                        break;
                    if (w::get_u32(f.payload.data()) != handle_ || !sink_.on_input) break;
                    sink_.on_input(f.payload.data() + w::kHandleSize,
                                   f.payload.size() - w::kHandleSize);
                    break;
                case w::MsgType::kDeviceRemoved:
                    if (f.payload.size() >= w::kDeviceEventSize &&
                        w::get_u32(f.payload.data()) == device_id_) {
                        gone(ENODEV);
                        return;
                    }
                    break;
                default: break;  // arrivals and unknown messages do not concern a handle
            }
        }
    }

    void gone(int err) {
        {
            std::lock_guard lock(mutex_);
            dead_ = true;
            cv_.notify_all();
        }
        if (sink_.on_gone) sink_.on_gone(err);
    }

    struct Slot {
        bool done = false;
        int status = 0;
        std::vector<std::uint8_t> payload;
    };

    const int fd_;
    const int wake_;
    const std::uint32_t device_id_;
    const std::uint32_t handle_;
    ConnectionSink sink_;
    std::thread thread_;
    std::mutex mutex_;
    std::mutex send_mutex_;
    std::condition_variable cv_;
    std::map<std::uint32_t, Slot> slots_;
    std::uint32_t next_seq_ = 2;  // 1 was the hello
    bool stopped_ = false;
    bool dead_ = false;
};

// The interface records of a kEnumerate reply.
bool decode(const std::vector<std::uint8_t>& reply, std::vector<InterfaceInfo>& out) {
    if (reply.size() < w::kEnumCountSize) return false;
    const std::uint32_t count = w::get_u32(reply.data());
    std::size_t pos = w::kEnumCountSize;
    std::map<std::uint32_t, int> interfaces_per_device;
    std::vector<std::pair<std::uint32_t, InterfaceInfo>> records;
    for (std::uint32_t i = 0; i < count; ++i) {
        w::InterfaceRecord rec;
        const std::size_t used = w::decode_record(reply.data() + pos, reply.size() - pos, rec);
        if (used == 0) return false;
        pos += used;
        InterfaceInfo info;
        info.instance = instance_name(rec.device_id, rec.interface_number);
        info.vendor_id = rec.vendor_id;
        info.product_id = rec.product_id;
        info.release = rec.release;
        info.interface_number = rec.interface_number;
        info.descriptor.assign(rec.descriptor, rec.descriptor + rec.descriptor_len);
        info.product.assign(rec.product, rec.product_len);
        info.serial.assign(rec.serial, rec.serial_len);
        ++interfaces_per_device[rec.device_id];
        records.emplace_back(rec.device_id, std::move(info));
    }
    for (auto& [device, info] : records) {
        // As with real devices, only interfaces of composite devices carry "&mi_". The wire
        // lists HID interfaces only, so a lone interface numbered above 0 (a headset's HID
        // interface after its audio ones) still marks a composite device.
        if (interfaces_per_device[device] == 1 && info.interface_number == 0)
            info.interface_number.reset();
        out.push_back(std::move(info));
    }
    return true;
}


// Keeps the simulator's interface list current over one long-lived connection: the server
// pushes kDeviceArrived and kDeviceRemoved to it, and each event brings a fresh kEnumerate over
// the same connection. Its thread sleeps in poll until the server sends something.
class DevsimWatch {
public:
    explicit DevsimWatch(std::string path) : path_(std::move(path)) {}
    ~DevsimWatch() { disconnect(); }

    bool snapshot(InterfaceList& out, std::string& error) {
        std::unique_lock lock(mutex_);
        // A connection that broke is made again once: the server may have been restarted.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!connected_ && !connect(error)) return false;
            // Settled: no event half taken in, none waiting in the socket, no list on its way.
            // Events the server sent before this call are in the socket already, so the list
            // answered reflects every plug and unplug that happened before the scan.
            const bool settled = cv_.wait_for(lock, kReplyTimeout, [&] {
                return !connected_ || (!busy_ && outstanding_ == 0 && list_ && !readable());
            });
            if (!settled) {
                error = "devsim enumerate: " + std::string(std::strerror(ETIMEDOUT));
                return false;
            }
            if (connected_) {
                out = list_;
                return true;
            }
            error = failure_;
        }
        return false;
    }

private:
    bool readable() const {
        pollfd p = {fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

    // Under mutex_: connects, greets and asks for the first list. A thread of a connection
    // that broke has taken mutex_ for the last time, so joining it here cannot deadlock.
    bool connect(std::string& error) {
        disconnect();
        const int fd = connect_socket(path_);
        if (fd < 0) {
            error = "devsim at " + path_ + ": " + std::strerror(-fd);
            return false;
        }
        int r = hello(fd);
        if (r == 0 && !send_frame(fd, w::MsgType::kEnumerate, next_seq_, {})) r = -ECONNRESET;
        const int wake = r == 0 ? ::eventfd(0, EFD_CLOEXEC) : -1;
        if (r == 0 && wake < 0) r = -errno;
        if (r != 0) {
            ::close(fd);
            error = "devsim enumerate: " + std::string(std::strerror(r < 0 ? -r : r));
            return false;
        }
        fd_ = fd;
        wake_ = wake;
        outstanding_ = next_seq_++;
        again_ = false;
        busy_ = false;
        list_.reset();
        connected_ = true;
        thread_ = std::thread([this] { run(); });
        return true;
    }

    // Stops the thread and closes the connection.
    void disconnect() {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
            thread_.join();
        }
        if (fd_ >= 0) ::close(fd_);
        if (wake_ >= 0) ::close(wake_);
        fd_ = wake_ = -1;
    }

    void run() {
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return lost("devsim watch: " + std::string(std::strerror(errno)));
            }
            if (fds[1].revents & POLLIN) return;
            {
                std::lock_guard lock(mutex_);
                busy_ = true;
            }
            // A frame once begun comes whole at once; the deadline only bounds a hung server.
            Frame f;
            const int r = read_frame(fd_, wake_, f, Clock::now() + kReplyTimeout);
            if (r == -ECANCELED) return;
            if (r != 0) return lost("devsim watch: " + std::string(std::strerror(-r)));
            if (!take(f)) return;
            std::lock_guard lock(mutex_);
            busy_ = false;
            cv_.notify_all();
        }
    }

    // One frame from the server. False when the connection is given up.
    bool take(const Frame& f) {
        bool ask = false;
        switch (f.header.type) {
            case w::MsgType::kReply: {
                std::unique_lock lock(mutex_);
                if (f.header.seq != outstanding_) return true;
                lock.unlock();
                if (f.payload.size() < w::kReplyStatusSize) {
                    lost("devsim enumerate: " + std::string(std::strerror(EPROTO)));
                    return false;
                }
                if (const std::uint32_t status = w::get_u32(f.payload.data()); status != 0) {
                    lost("devsim enumerate: " + std::string(std::strerror(status_error(status))));
                    return false;
                }
                auto list = std::make_shared<std::vector<InterfaceInfo>>();
                const std::vector<std::uint8_t> body(f.payload.begin() + w::kReplyStatusSize,
                                                     f.payload.end());
                if (!decode(body, *list)) {
                    lost("devsim enumerate: malformed reply");
                    return false;
                }
                lock.lock();
                const bool changed = list_ && *list_ != *list;
                list_ = std::move(list);
                outstanding_ = 0;
                ask = again_;
                again_ = false;
                if (changed) {
                    lock.unlock();
                    notify_interfaces_changed();
                }
                break;
            }
            case w::MsgType::kDeviceArrived:
            case w::MsgType::kDeviceRemoved: {
                std::lock_guard lock(mutex_);
                // One list in flight at a time; an event meanwhile asks again after it.
                if (outstanding_ != 0)
                    again_ = true;
                else
                    ask = true;
                break;
            }
            default: return true;  // input reports belong to the connections of opened handles
        }
        if (!ask) return true;
        std::uint32_t seq;
        {
            std::lock_guard lock(mutex_);
            seq = outstanding_ = next_seq_++;
            if (next_seq_ == 0) next_seq_ = 2;
        }
        if (!send_frame(fd_, w::MsgType::kEnumerate, seq, {})) {
            lost("devsim enumerate: " + std::string(std::strerror(ECONNRESET)));
            return false;
        }
        return true;
    }

    void lost(std::string why) {
        {
            std::lock_guard lock(mutex_);
            connected_ = false;
            busy_ = false;
            failure_ = std::move(why);
            cv_.notify_all();
        }
        // Whoever waits for notices must look again (and connect again) by itself now.
        notify_interfaces_changed();
    }

public:
    bool watching() {
        std::lock_guard lock(mutex_);
        return connected_ && list_ != nullptr;
    }

private:

    const std::string path_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;
    int fd_ = -1;
    int wake_ = -1;
    bool connected_ = false;
    bool busy_ = false;              // the thread is taking in a frame
    std::uint32_t outstanding_ = 0;  // seq of the kEnumerate in flight, 0 for none
    bool again_ = false;             // an event came while a list was in flight
    std::uint32_t next_seq_ = 2;     // 1 is the hello
    InterfaceList list_;
    std::string failure_;
};

class DevsimBackend : public Backend {
public:
    explicit DevsimBackend(std::string path) : path_(path), watch_(std::move(path)) {}

    bool snapshot(InterfaceList& out, std::string& error) override {
        return watch_.snapshot(out, error);
    }
    bool watching() override { return watch_.watching(); }

    std::unique_ptr<Connection> open(const InterfaceInfo& info, bool read, bool write, int& error) override {
        std::uint32_t device_id = 0;
        unsigned interface = 0;
        if (std::sscanf(info.instance.c_str(), "devsim.%u.%u", &device_id, &interface) != 2) {
            error = ENOENT;
            return nullptr;
        }
        const int fd = connect_socket(path_);
        if (fd < 0) {
            error = -fd;
            return nullptr;
        }
        std::vector<std::uint8_t> p(w::kOpenSize, 0), reply;
        w::put_u32(p.data(), device_id);
        p[4] = static_cast<std::uint8_t>(interface);
        p[5] = static_cast<std::uint8_t>((read ? 1 : 0) | (write ? 2 : 0));
        int r = hello(fd);
        if (r == 0) r = call_inline(fd, w::MsgType::kOpen, 2, p, reply);
        if (r == 0 && reply.size() < w::kOpenReplySize) r = -EPROTO;
        if (r != 0) {
            ::close(fd);
            error = r < 0 ? -r : r;
            return nullptr;
        }
        const int wake = ::eventfd(0, EFD_CLOEXEC);
        if (wake < 0) {
            error = errno;
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<DevsimConnection>(fd, wake, device_id, w::get_u32(reply.data()));
    }

private:
    const std::string path_;
    DevsimWatch watch_;
};

}  // namespace

std::unique_ptr<Backend> make_devsim_backend(const std::string& socket_path) {
    return std::make_unique<DevsimBackend>(socket_path);
}

}  // namespace hid
