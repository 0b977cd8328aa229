// A small stand-in for the devsim server: one thread on a temporary Unix socket speaking the
// wire protocol, with plugged devices given as data, a log of every report received, and
// controls to push input reports and unplug devices.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/devsim_wire.h"

namespace hid_test {

namespace w = devsim_wire;

struct FakeInterface {
    std::uint8_t number = 0;
    std::vector<std::uint8_t> descriptor;
};

struct FakeDevice {
    std::uint32_t id = 0;
    std::uint16_t vid = 0, pid = 0, release = 0x0100;
    std::string product;
    std::vector<FakeInterface> interfaces;
};

struct Received {
    w::MsgType type;
    std::uint32_t device;
    std::uint8_t interface;
    std::vector<std::uint8_t> bytes;
};

class FakeDevsim {
public:
    // The server thread starts at the end of construction, after the socket is listening and the
    // wake pipe exists, because run polls both from its first pass.
    explicit FakeDevsim(std::vector<FakeDevice> devices) : devices_(std::move(devices)) {
        // mkdtemp rewrites the trailing X characters in place, so the template must be a writable
        // array and not a string literal.
        char dir[] = "/tmp/hidtestXXXXXX";
        dir_ = ::mkdtemp(dir);
        path_ = dir_ + "/devsim.sock";
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // addr was zero-initialized and at most size minus one bytes are copied, so sun_path
        // always ends in a zero byte even when the path is too long to fit.
        std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
        // Any setup failure aborts the process, since no test can run without a listening socket.
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 16) != 0)
            std::abort();
        // The read end of this pipe sits in run's poll set, so one byte written to it wakes the
        // thread even when no client is active.
        if (::pipe(wake_) != 0) std::abort();
        thread_ = std::thread([this] { run(); });
    }

    ~FakeDevsim() {
        // The byte on the wake pipe makes run return; the join has to come before any descriptor
        // is closed, so the thread never polls or reads a closed fd.
        [[maybe_unused]] ssize_t n = ::write(wake_[1], "x", 1);
        thread_.join();
        // The thread has exited at this point, so clients_ is read without taking the lock.
        for (auto& [fd, c] : clients_) ::close(fd);
        ::close(listen_);
        ::close(wake_[0]);
        ::close(wake_[1]);
        ::unlink(path_.c_str());
        ::rmdir(dir_.c_str());
    }

    const std::string& path() const { return path_; }

    // Sends an input report (as hidraw gives it) to every handle open on the interface.
    void push(std::uint32_t device, std::uint8_t interface, std::vector<std::uint8_t> report) {
        // Each handle on the interface gets its own kInputReport, across every client, so a client
        // with two handles on it receives two copies. The payload is the 4-byte handle followed by
        // the report: a 3-byte report makes a 7-byte payload. Sequence 0 marks it as unsolicited.
        std::lock_guard lock(mutex_);
        for (auto& [fd, c] : clients_)
            for (auto& [handle, target] : c.handles)
                if (target.first == device && target.second == interface) {
                    std::vector<std::uint8_t> p(4 + report.size());
                    w::put_u32(p.data(), handle);
                    std::memcpy(p.data() + 4, report.data(), report.size());
                    send(fd, w::MsgType::kInputReport, 0, p);
                }
    }

    void unplug(std::uint32_t device) {
        std::lock_guard lock(mutex_);
        // After removal, kOpen of this id answers ENOENT, and handles that are already open stay
        // in their clients' maps but answer ENODEV to writes and gets.
        std::erase_if(devices_, [&](const FakeDevice& d) { return d.id == device; });
        std::vector<std::uint8_t> p(4);
        w::put_u32(p.data(), device);
        // Only clients that have sent kHello get the kDeviceRemoved event.
        for (auto& [fd, c] : clients_)
            if (c.hello) send(fd, w::MsgType::kDeviceRemoved, 0, p);
    }

    // What the next kGetFeature / kGetInputReport of a report id answers.
    void set_report(std::uint8_t report_id, std::vector<std::uint8_t> bytes) {
        std::lock_guard lock(mutex_);
        // A later call for the same id, or a successful kSetFeature whose first byte is that id,
        // replaces these bytes.
        canned_[report_id] = std::move(bytes);
    }

    // The status every write and set request is answered with from now on (0: accepted).
    void set_write_status(std::uint32_t status) {
        std::lock_guard lock(mutex_);
        write_status_ = status;
    }

    std::vector<Received> received() {
        std::lock_guard lock(mutex_);
        // The log is returned by value, so the caller can inspect it without holding the lock
        // while the server thread keeps appending.
        return received_;
    }

    int connections() {
        std::lock_guard lock(mutex_);
        // This counts connections that are accepted and not yet closed by the peer.
        return static_cast<int>(clients_.size());
    }

private:
    // Per-connection state: hello is set by kHello, in keeps bytes that do not yet form a whole
    // message, and handles maps each handle to its device id and interface number.
    struct Client {
        bool hello = false;
        std::vector<std::uint8_t> in;
        std::map<std::uint32_t, std::pair<std::uint32_t, std::uint8_t>> handles;
    };

    // The payload is framed behind a header of length, type and sequence. MSG_NOSIGNAL makes a
    // send to a closed peer return an error instead of raising SIGPIPE; the result is ignored and
    // partial sends are not retried.
    static void send(int fd, w::MsgType type, std::uint32_t seq, const std::vector<std::uint8_t>& p) {
        std::vector<std::uint8_t> out(w::kHeaderSize + p.size());
        w::encode_header(out.data(), {static_cast<std::uint32_t>(p.size()), type, seq});
        if (!p.empty()) std::memcpy(out.data() + w::kHeaderSize, p.data(), p.size());
        [[maybe_unused]] ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    }

    // Every reply payload starts with a 4-byte status, followed by any data: the hello reply, for
    // example, is 4 plus 8 bytes.
    static void reply(int fd, std::uint32_t seq, std::uint32_t status,
                      const std::vector<std::uint8_t>& p = {}) {
        std::vector<std::uint8_t> out(4 + p.size());
        w::put_u32(out.data(), status);
        if (!p.empty()) std::memcpy(out.data() + 4, p.data(), p.size());
        send(fd, w::MsgType::kReply, seq, out);
    }

    void run() {
        for (;;) {
            // The poll set is rebuilt on every pass, so clients accepted on the previous pass are
            // included: index 0 is the wake pipe, 1 the listener, and 2 onward the clients.
            std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
            {
                std::lock_guard lock(mutex_);
                for (auto& [fd, c] : clients_) fds.push_back({fd, POLLIN, 0});
            }
            // When poll fails, for example with EINTR, the loop simply polls again.
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            // Any event on the wake pipe ends the thread before more client data is handled.
            if (fds[0].revents) return;
            if (fds[1].revents & POLLIN) {
                const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
                std::lock_guard lock(mutex_);
                // operator[] inserts a default Client for the new descriptor.
                if (fd >= 0) clients_[fd];
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                std::uint8_t buf[8192];
                // recv runs outside the lock, so push and unplug are not held up while this thread
                // waits for data.
                const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
                std::lock_guard lock(mutex_);
                // Zero means the peer closed and a negative value is an error. In both cases the
                // client and all its handles are dropped.
                if (n <= 0) {
                    ::close(fds[i].fd);
                    clients_.erase(fds[i].fd);
                    continue;
                }
                // Only this thread erases clients, so the entry polled above still exists here.
                Client& c = clients_[fds[i].fd];
                c.in.insert(c.in.end(), buf, buf + n);
                // Every complete message in the buffer is handled in turn. If a header announces
                // more payload than has arrived so far, the loop breaks and the rest waits for the
                // next recv.
                while (c.in.size() >= w::kHeaderSize) {
                    w::Header h;
                    w::decode_header(c.in.data(), h);
                    if (c.in.size() < w::kHeaderSize + h.length) break;
                    std::vector<std::uint8_t> p(c.in.begin() + w::kHeaderSize,
                                                c.in.begin() + w::kHeaderSize + h.length);
                    c.in.erase(c.in.begin(), c.in.begin() + w::kHeaderSize + h.length);
                    // handle runs with mutex_ held, so it reads and changes devices_, canned_,
                    // received_ and next_handle_ without locking again.
                    handle(fds[i].fd, c, h, p);
                }
            }
        }
    }

    // Linear search by id; it returns nullptr for an id that was unplugged or never existed.
    const FakeDevice* device(std::uint32_t id) const {
        for (const FakeDevice& d : devices_)
            if (d.id == id) return &d;
        return nullptr;
    }

    void handle(int fd, Client& c, const w::Header& h, const std::vector<std::uint8_t>& p) {
        switch (h.type) {
            // The hello reply carries the magic number at offset 0 and the version at offset 4.
            // Bytes 6 and 7 stay zero.
            case w::MsgType::kHello: {
                c.hello = true;
                std::vector<std::uint8_t> r(8, 0);
                w::put_u32(r.data(), w::kMagic);
                w::put_u16(r.data() + 4, w::kVersion);
                return reply(fd, h.seq, 0, r);
            }
            case w::MsgType::kEnumerate: {
                // The first 4 bytes are reserved for the record count, which is known only after
                // the loop. Each interface becomes one record, so a device with three interfaces
                // adds three.
                std::vector<std::uint8_t> r(4, 0);
                std::uint32_t count = 0;
                for (const FakeDevice& d : devices_)
                    for (const FakeInterface& i : d.interfaces) {
                        w::InterfaceRecord rec;
                        rec.device_id = d.id;
                        rec.vendor_id = d.vid;
                        rec.product_id = d.pid;
                        rec.release = d.release;
                        rec.interface_number = i.number;
                        rec.descriptor = i.descriptor.data();
                        // The descriptor size is cast to 16 bits and the product length to 8 bits,
                        // so for larger sizes these length fields keep only the low bits.
                        rec.descriptor_len = static_cast<std::uint16_t>(i.descriptor.size());
                        rec.product = d.product.data();
                        rec.product_len = static_cast<std::uint8_t>(d.product.size());
                        const std::size_t at = r.size();
                        r.resize(at + w::record_size(rec));
                        w::encode_record(r.data() + at, rec);
                        ++count;
                    }
                w::put_u32(r.data(), count);
                return reply(fd, h.seq, 0, r);
            }
            case w::MsgType::kOpen: {
                // The open payload is a device id followed by an interface byte at offset 4. The
                // interface number is not checked against the device's interfaces.
                const std::uint32_t id = w::get_u32(p.data());
                if (device(id) == nullptr) return reply(fd, h.seq, ENOENT);
                // Handles are numbered from 1 across all clients and are never reused, even after
                // kClose.
                const std::uint32_t handle = ++next_handle_;
                c.handles[handle] = {id, p[4]};
                std::vector<std::uint8_t> r(4);
                w::put_u32(r.data(), handle);
                return reply(fd, h.seq, 0, r);
            }
            case w::MsgType::kWrite:
            case w::MsgType::kSetOutputReport:
            case w::MsgType::kSetFeature: {
                // The payload is the 4-byte handle followed by the data. Only the data, without
                // the handle, is logged and counted.
                auto it = c.handles.find(w::get_u32(p.data()));
                if (it == c.handles.end() || device(it->second.first) == nullptr)
                    return reply(fd, h.seq, ENODEV);
                std::vector<std::uint8_t> bytes(p.begin() + 4, p.end());
                // The request is logged before the status check, so writes that are rejected by
                // set_write_status still show up in received().
                received_.push_back({h.type, it->second.first, it->second.second, bytes});
                if (write_status_ != 0) return reply(fd, h.seq, write_status_);
                // A successful feature set stores its bytes under their first byte, the report id,
                // so a later kGetFeature of that id returns them.
                if (h.type == w::MsgType::kSetFeature) canned_[bytes[0]] = bytes;
                std::vector<std::uint8_t> r(4);
                // The accepted count is always the full length of the data.
                w::put_u32(r.data(), static_cast<std::uint32_t>(bytes.size()));
                return reply(fd, h.seq, 0, r);
            }
            case w::MsgType::kGetFeature:
            case w::MsgType::kGetInputReport: {
                auto it = c.handles.find(w::get_u32(p.data()));
                if (it == c.handles.end() || device(it->second.first) == nullptr)
                    return reply(fd, h.seq, ENODEV);
                // The get payload is the handle, then a 16-bit maximum length at offset 4, then
                // the report id at offset 6. The log records only the id.
                const std::uint16_t length = w::get_u16(p.data() + 4);
                received_.push_back({h.type, it->second.first, it->second.second, {p[6]}});
                auto canned = canned_.find(p[6]);
                // EPIPE answers a report id that has no canned bytes.
                if (canned == canned_.end()) return reply(fd, h.seq, EPIPE);
                std::vector<std::uint8_t> r = canned->second;
                // The bytes are cut to the requested length but never padded: 8 canned bytes with
                // a length of 4 return the first 4, and with a length of 16 return all 8.
                r.resize(std::min<std::size_t>(r.size(), length));
                return reply(fd, h.seq, 0, r);
            }
            case w::MsgType::kClose:
                // Closing an unknown handle still answers status 0.
                c.handles.erase(w::get_u32(p.data()));
                return reply(fd, h.seq, 0);
            // Any other message type answers ENOSYS.
            default: return reply(fd, h.seq, ENOSYS);
        }
    }

    std::vector<FakeDevice> devices_;
    std::string dir_, path_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::map<int, Client> clients_;
    std::map<std::uint8_t, std::vector<std::uint8_t>> canned_;
    std::vector<Received> received_;
    std::uint32_t write_status_ = 0;
    std::uint32_t next_handle_ = 0;
};

}  // namespace hid_test
