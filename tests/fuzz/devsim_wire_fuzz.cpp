// Frames from the device simulator as the HID layer's devsim backend reads them: an in-process
// server on a scratch socket answers with the input's bytes while the backend lists the
// interfaces (its watch connection), opens one and runs every kind of request over it.
//
// Input: u8 mode (bit 0: list the interfaces, bit 1: open one and make requests), then parts,
// each a u16 length (little-endian) and that many bytes. The server handles one connection at
// a time; for every request it gets it sends parts, in input order across connections, until
// one of them finishes a reply to that request and leaves no frame half sent (the backend would
// wait for its rest, and the server for a request that never comes). When the parts run out it
// hangs up, so no request waits for the backend's own time-out. Unsolicited frames may sit
// anywhere in a part.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fuzz_support.h"
#include "platform/hid/backend.h"
#include "platform/hid/devsim_wire.h"

namespace w = devsim_wire;

namespace {

int g_listen = -1;
std::string g_path;

bool send_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Up to 5 s; the fuzzer's time-out alarm may interrupt the wait, which then goes on.
bool wait_readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, 5000);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool recv_all(int fd, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        if (!wait_readable(fd)) return false;
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The next request frame from the backend; false at end of stream.
bool read_request(int fd, w::Header& h) {
    std::uint8_t head[w::kHeaderSize];
    if (!recv_all(fd, head, sizeof head) || !w::decode_header(head, h)) return false;
    std::vector<std::uint8_t> payload(h.length);
    return recv_all(fd, payload.data(), payload.size());
}

// True when a frame finished after `from` in `stream` is a reply to `seq`, read as the backend
// frames the stream from its start.
bool answers(const std::string& stream, std::size_t from, std::uint32_t seq) {
    std::size_t pos = 0;
    while (stream.size() - pos >= w::kHeaderSize) {
        w::Header h;
        if (!w::decode_header(reinterpret_cast<const std::uint8_t*>(stream.data() + pos), h))
            return false;
        const std::size_t end = pos + w::kHeaderSize + h.length;
        if (end > stream.size()) return false;
        if (end > from && h.type == w::MsgType::kReply && h.seq == seq) return true;
        pos = end;
    }
    return false;
}

// True when `stream` ends inside a frame, read as the backend frames it: the backend then
// waits for the rest of that frame and sends no request until it has it.
bool mid_frame(const std::string& stream) {
    std::size_t pos = 0;
    while (pos < stream.size()) {
        if (stream.size() - pos < w::kHeaderSize) return true;
        w::Header h;
        // A header it cannot take ends the connection on the backend's side: nothing to wait for.
        if (!w::decode_header(reinterpret_cast<const std::uint8_t*>(stream.data() + pos), h))
            return false;
        pos += w::kHeaderSize + h.length;
    }
    return pos > stream.size();
}

void hang_up(int fd) {
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    while (wait_readable(fd) && ::recv(fd, sink, sizeof sink, 0) > 0) {
    }
    ::close(fd);
}

struct Server {
    std::vector<std::string> parts;
    std::size_t next = 0;
    int wake[2] = {-1, -1};

    Server() {
        if (::pipe2(wake, O_CLOEXEC) != 0) std::abort();
    }
    ~Server() {
        ::close(wake[0]);
        ::close(wake[1]);
    }
    void stop() { [[maybe_unused]] ssize_t n = ::write(wake[1], "x", 1); }

    void run() {
        for (;;) {
            pollfd p[2] = {{g_listen, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(p, 2, -1) <= 0) continue;
            if (p[1].revents) return;
            const int fd = ::accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) serve(fd);
        }
    }

    void serve(int fd) {
        std::string stream;
        w::Header request;
        while (read_request(fd, request)) {
            const std::size_t from = stream.size();
            do {
                if (next == parts.size() || !send_all(fd, parts[next])) return hang_up(fd);
                stream += parts[next++];
            } while (!answers(stream, from, request.seq) || mid_frame(stream));
        }
        ::close(fd);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::stay_on_one_core();
    g_path = (fuzz::scratch() / "devsim.sock").string();
    g_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, g_path.c_str(), sizeof addr.sun_path - 1);
    if (g_listen < 0 || ::bind(g_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(g_listen, 4) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.u8();
    Server server;
    while (!in.empty() && server.parts.size() < 16) server.parts.emplace_back(in.bytes(in.u16()));
    std::thread thread([&server] { server.run(); });

    hid::InterfaceInfo target;
    target.instance = "devsim.1.0";
    if (mode & 1) {
        auto backend = hid::make_devsim_backend(g_path);
        for (int round = 0; round < 2; ++round) {
            hid::InterfaceList list;
            std::string error;
            if (!backend->snapshot(list, error)) {
                fuzz::expect(!error.empty(), "a failed listing says why");
                break;
            }
            fuzz::expect(list != nullptr, "a listing has a list");
            if (std::getenv("CORVANE_FUZZ_VERBOSE"))
                std::fprintf(stderr, "listed %zu interfaces\n", list->size());
            for (const hid::InterfaceInfo& i : *list) {
                fuzz::expect(!i.descriptor.empty() && i.descriptor.size() <= w::kMaxDescriptor,
                             "a listed descriptor has a length the wire allows");
                target = i;
            }
        }
    }
    if (mode & 2) {
        auto backend = hid::make_devsim_backend(g_path);
        int open_error = 0;
        std::unique_ptr<hid::Connection> c = backend->open(target, true, true, open_error);
        if (std::getenv("CORVANE_FUZZ_VERBOSE"))
            std::fprintf(stderr, "open %s: %d\n", target.instance.c_str(), c ? 0 : open_error);
        if (c) {
            std::vector<std::uint8_t> seen;
            hid::ConnectionSink sink;
            sink.on_input = [&seen](const std::uint8_t* d, std::size_t n) { seen.assign(d, d + n); };
            sink.on_gone = [](int) {};
            c->start(std::move(sink));
            std::uint8_t buffer[65] = {4};
            fuzz::expect(c->get_feature(buffer, sizeof buffer) <= static_cast<int>(sizeof buffer),
                         "a feature report fits its buffer");
            std::uint8_t small[3] = {4};
            fuzz::expect(c->get_input_report(small, sizeof small) <= 3,
                         "an input report fits its buffer");
            c->write(buffer, 64);
            c->set_feature(buffer, 9);
            c->set_output_report(buffer, 2);
            c->stop();
        }
    }
    server.stop();
    thread.join();
    return 0;
}
