// Frames from the device simulator as the HID layer's devsim backend reads them: an in-process
// server on a scratch socket sends the input's bytes, and the backend enumerates, opens an
// interface and runs every kind of request over it.
//
// Input: parts, each a u16 length (little-endian) and that many bytes.
//   part 0   all the server sends on the enumeration connection
//   part 1   all it sends on the open connection at once (hello and open replies, and anything
//            unsolicited)
//   part 2.. what it sends after each further request arrives
// The server hangs up once a part does not finish the reply the backend waits for, so no
// request waits for the backend's own time-out.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool wait_readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 5000) > 0;
}

bool recv_all(int fd, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        if (!wait_readable(fd)) return false;
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The next request frame from the backend after its hello and open; false at end of stream.
bool read_request(int fd) {
    for (;;) {
        std::uint8_t head[w::kHeaderSize];
        if (!recv_all(fd, head, sizeof head)) return false;
        w::Header h;
        if (!w::decode_header(head, h)) return false;
        std::vector<std::uint8_t> payload(h.length);
        if (!recv_all(fd, payload.data(), payload.size())) return false;
        if (h.type != w::MsgType::kHello && h.type != w::MsgType::kOpen) return true;
    }
}

// True when a frame finished after `from` in `stream` is a well-formed reply to `seq`, read as
// the backend frames the stream.
bool answers(const std::string& stream, std::size_t from, std::uint32_t seq) {
    std::size_t pos = 0;
    while (stream.size() - pos >= w::kHeaderSize) {
        w::Header h;
        if (!w::decode_header(reinterpret_cast<const std::uint8_t*>(stream.data() + pos), h))
            return false;
        const std::size_t end = pos + w::kHeaderSize + h.length;
        if (end > stream.size()) return false;
        if (h.type == w::MsgType::kReply && h.length < w::kReplyStatusSize) return false;
        if (end > from && h.type == w::MsgType::kReply && h.seq == seq) return true;
        pos = end;
    }
    return false;
}

void drain_and_close(int fd) {
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    while (wait_readable(fd) && ::recv(fd, sink, sizeof sink, 0) > 0) {
    }
    ::close(fd);
}

int accept_one() {
    if (!wait_readable(g_listen)) return -1;
    return ::accept4(g_listen, nullptr, nullptr, SOCK_CLOEXEC);
}

void serve(const std::vector<std::string>& parts) {
    int fd = accept_one();
    if (fd < 0) return;
    send_all(fd, parts.size() > 0 ? parts[0] : std::string());
    drain_and_close(fd);

    fd = accept_one();
    if (fd < 0) return;
    std::string stream = parts.size() > 1 ? parts[1] : std::string();
    send_all(fd, stream);
    // The backend numbers an open connection's requests from 2 on.
    std::uint32_t seq = 2;
    for (std::size_t k = 2; k < parts.size(); ++k, ++seq) {
        if (!read_request(fd)) break;
        const std::size_t from = stream.size();
        stream += parts[k];
        if (!send_all(fd, parts[k]) || !answers(stream, from, seq)) break;
    }
    drain_and_close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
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
    std::vector<std::string> parts;
    while (!in.empty() && parts.size() < 8) parts.emplace_back(in.bytes(in.u16()));

    std::thread server(serve, parts);
    auto backend = hid::make_devsim_backend(g_path);
    std::vector<hid::InterfaceInfo> found;
    std::string error;
    if (backend->enumerate(found, error)) {
        for (const hid::InterfaceInfo& i : found) {
            fuzz::expect(!i.descriptor.empty() && i.descriptor.size() <= w::kMaxDescriptor,
                         "an enumerated descriptor has a length the wire allows");
        }
    } else {
        fuzz::expect(!error.empty(), "a failed enumeration says why");
    }
    hid::InterfaceInfo target;
    target.instance = found.empty() ? "devsim.1.0" : found.front().instance;
    int open_error = 0;
    std::unique_ptr<hid::Connection> c = backend->open(target, true, true, open_error);
    if (c) {
        std::vector<std::uint8_t> seen;
        hid::ConnectionSink sink;
        sink.on_input = [&seen](const std::uint8_t* d, std::size_t n) { seen.assign(d, d + n); };
        sink.on_gone = [](int) {};
        c->start(std::move(sink));
        std::uint8_t buffer[65] = {4};
        const int got = c->get_feature(buffer, sizeof buffer);
        fuzz::expect(got <= static_cast<int>(sizeof buffer), "a feature report fits its buffer");
        std::uint8_t small[3] = {4};
        fuzz::expect(c->get_input_report(small, sizeof small) <= 3, "an input report fits its buffer");
        c->write(buffer, 64);
        c->set_feature(buffer, 9);
        c->set_output_report(buffer, 2);
        c->stop();
        c.reset();
    }
    server.join();
    return 0;
}
