// Datagrams from other processes as this process's bus endpoint takes them: the input is sent
// as one datagram from a socket of this user to the endpoint's socket; a post that follows it
// tells when the endpoint has handled it. Posts, sends (WM_COPYDATA too) and window searches
// reach a recording delivery, which reads every byte it is given.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/win32/bus.h"

namespace {

constexpr UINT kMarkerMessage = 0xC000;
constexpr std::uint64_t kMarkerTarget = 0x6d61726b65720001ull;

class Recorder : public bus::Delivery {
public:
    bool post(std::uint64_t hwnd, UINT msg, WPARAM wParam, LPARAM) override {
        if (hwnd == kMarkerTarget && msg == kMarkerMessage) {
            std::lock_guard lock(m_mutex);
            m_marker = static_cast<std::uint64_t>(wParam);
            m_cv.notify_all();
        }
        return true;
    }
    std::optional<LRESULT> send(std::uint64_t, UINT msg, WPARAM, LPARAM lParam,
                                bus::CopyDataView* data, std::chrono::milliseconds) override {
        fuzz::expect(msg != bus::kCopyDataMessage || data, "WM_COPYDATA arrives with its bytes");
        fuzz::expect(!data || lParam == 0, "copied data never comes with a foreign pointer");
        LRESULT sum = 0;
        if (data) {
            fuzz::expect(data->cbData <= bus::kMaxCopyData, "copied data is within the limit");
            fuzz::expect(data->cbData == 0 || data->lpData, "copied bytes are there");
            const auto* bytes = static_cast<const std::uint8_t*>(data->lpData);
            for (DWORD i = 0; i < data->cbData; ++i) sum += bytes[i];
        }
        return sum;
    }
    std::vector<bus::WindowEntry> windows() override {
        return {{0x10001, L"CorvaneMain", L"Corvane \x4E2D"}, {0x10002, L"Tool", L""}};
    }
    bool wait_marker(std::uint64_t value) {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_marker == value; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::uint64_t m_marker = 0;
};

Recorder* g_recorder = nullptr;
int g_sock = -1;
sockaddr_un g_endpoint{};
std::uint64_t g_round = 0;

// A post datagram: the 72-byte header as the bus lays it out, no data.
std::vector<std::uint8_t> marker(std::uint64_t value) {
    std::vector<std::uint8_t> d(72, 0);
    auto put = [&d](std::size_t at, std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, 0x53425643, 4);  // magic
    put(4, 1, 2);           // version
    put(6, 1, 2);           // kind: post
    put(8, value, 8);       // sequence
    put(16, kMarkerTarget, 8);
    put(24, value, 8);  // wParam
    put(48, kMarkerMessage, 4);
    return d;
}

// One datagram; the fuzzer's time-out alarm may interrupt a send that waits for room.
bool send_datagram(const void* data, std::size_t size) {
    ssize_t n;
    do {
        n = ::send(g_sock, data, size, 0);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path dir = fuzz::scratch() / "bus";
    ::setenv("CORVANE_BUS_DIR", dir.c_str(), 1);
    g_recorder = new Recorder;  // the endpoint keeps it until the process ends
    bus::Endpoint& ep = bus::Endpoint::the();
    std::string reason;
    if (!ep.open(&reason)) {
        std::fprintf(stderr, "no bus endpoint: %s\n", reason.c_str());
        std::abort();
    }
    ep.set_delivery(g_recorder);
    for (UINT msg : {kMarkerMessage, 0xC001u, bus::kCopyDataMessage, 0x0401u, 0xBFFFu})
        ep.admit_message(msg, true);

    // A named sender, so that replies to sends and searches have somewhere to go.
    g_sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un self{};
    self.sun_family = AF_UNIX;
    std::snprintf(self.sun_path, sizeof self.sun_path, "%s/fuzz-sender.sock", dir.c_str());
    g_endpoint.sun_family = AF_UNIX;
    std::snprintf(g_endpoint.sun_path, sizeof g_endpoint.sun_path, "%s/ep-%d.sock", dir.c_str(),
                  static_cast<int>(::getpid()));
    if (g_sock < 0 || ::bind(g_sock, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0 ||
        ::connect(g_sock, reinterpret_cast<sockaddr*>(&g_endpoint), sizeof g_endpoint) != 0)
        std::abort();
    const int big = 1 << 20;
    ::setsockopt(g_sock, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    send_datagram(data, size);
    const std::uint64_t value = ++g_round;
    const std::vector<std::uint8_t> m = marker(value);
    if (!send_datagram(m.data(), m.size()) || !g_recorder->wait_marker(value)) {
        std::fprintf(stderr, "the endpoint stopped taking datagrams\n");
        std::abort();
    }
    // Replies to sends and searches: read and dropped.
    char sink[512];
    while (::recv(g_sock, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    return 0;
}
