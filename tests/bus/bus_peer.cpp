// A process on the bus, driven by the tests one command per line on stdin. Replies go to
// stdout one line each; messages that reach its windows are printed as "got ..." lines.
#include "platform/win32/bus.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Guards stdout so each line from say is written whole when more than one thread prints.
std::mutex g_out;

// Flushes after every line so the test reading the pipe gets each reply at once instead of when
// the buffer fills.
void say(const std::string& line)
{
    std::lock_guard lock(g_out);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Two lowercase digits per byte, so bytes 09 00 give "0900". An empty block gives "-" so the
// space-separated field is never missing.
std::string hex(const void* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 0xF];
    }
    return out.empty() ? "-" : out;
}

// Reverses hex: "-" gives no bytes, and digits are read in pairs, so a trailing odd digit is
// ignored. std::stoul throws on a pair that is not hex.
std::vector<unsigned char> unhex(const std::string& text)
{
    std::vector<unsigned char> out;
    if (text == "-") return out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<unsigned char>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Each char becomes one wchar_t of the same value, with no decoding.
std::wstring wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// The bus hands incoming posts and sends to this object, and asks it for the window list it
// publishes for searches.
class PrintingDelivery : public bus::Delivery {
public:
    // hwnd and msg print in hex and w and l in decimal. This matches test lines such as "got post
    // 0 c000 4294967295 -1".
    bool post(std::uint64_t hwnd, UINT msg, WPARAM w, LPARAM l) override
    {
        if (m_quiet) return true;
        std::ostringstream line;
        line << "got post " << std::hex << hwnd << ' ' << msg << std::dec << ' ' << w << ' ' << l;
        say(line.str());
        return true;
    }
    // The delay runs before the handler answers, so a test can make a send outlast the sender's
    // time-out. The time-out argument itself is not used here.
    std::optional<LRESULT> send(std::uint64_t hwnd, UINT msg, WPARAM w, LPARAM l,
                                bus::CopyDataView* data, std::chrono::milliseconds) override
    {
        if (m_delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m_delay_ms));
        // Quiet mode still returns the same result as the printing path. For example, msg 0xc000
        // plus wParam 5 gives 49157, and a 40-byte block gives 1040.
        if (m_quiet) return static_cast<LRESULT>(data ? data->cbData + 1000 : msg + w);
        std::ostringstream line;
        line << "got send " << std::hex << hwnd << ' ' << msg << std::dec << ' ' << w << ' ' << l;
        if (data) {
            line << " data " << data->dwData << ' ' << data->cbData << ' '
                 << hex(data->lpData, data->cbData);
        }
        say(line.str());
        // A result the sender can check: the message plus wParam, or the byte count.
        return static_cast<LRESULT>(data ? data->cbData + 1000 : msg + w);
    }
    // Returns a copy taken under the lock, so the caller gets a snapshot even while publish adds a
    // window.
    std::vector<bus::WindowEntry> windows() override
    {
        std::lock_guard lock(m_mutex);
        return m_windows;
    }
    void add_window(bus::WindowEntry w)
    {
        std::lock_guard lock(m_mutex);
        m_windows.push_back(std::move(w));
    }
    // These are atomic because the command loop sets them while the delivery methods read them.
    std::atomic<int> m_delay_ms{0};
    std::atomic<bool> m_quiet{false};  // benchmarks: deliver without printing

private:
    std::mutex m_mutex;
    std::vector<bus::WindowEntry> m_windows;
};

// Turns a send status into the word used in "sent ..." replies.
const char* status_name(bus::SendStatus s)
{
    switch (s) {
    case bus::SendStatus::ok: return "ok";
    case bus::SendStatus::no_window: return "no_window";
    case bus::SendStatus::refused: return "refused";
    case bus::SendStatus::timed_out: return "timed_out";
    case bus::SendStatus::failed: return "failed";
    }
    return "?";
}

}  // namespace

// The delivery is installed before any command is read, so nothing that arrives after publish goes
// unprinted. Commands are read until end of input or quit, and then the endpoint is closed.
int main()
{
    PrintingDelivery delivery;
    bus::Endpoint::the().set_delivery(&delivery);
    // Each mutex stays open for the life of the process, so its name stays held until the process
    // quits or is killed.
    std::vector<std::unique_ptr<bus::NamedMutex>> mutexes;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        auto& ep = bus::Endpoint::the();
        if (cmd == "register") {
            std::string name;
            std::ostringstream out;
            out << "ids";
            while (in >> name) out << ' ' << std::hex << bus::register_name(wide(name));
            say(out.str());
        } else if (cmd == "mutex") {
            std::string name;
            in >> name;
            std::error_code ec;
            auto m = bus::NamedMutex::open(wide(name), ec);
            say(!m ? "mutex error" : m->already_existed() ? "mutex existed" : "mutex new");
            mutexes.push_back(std::move(m));
        } else if (cmd == "publish") {
            std::string hwnd, cls, title;
            in >> hwnd >> cls >> title;
            // The window is recorded before the endpoint opens, so it is already in the list the
            // endpoint publishes.
            delivery.add_window({std::stoull(hwnd, nullptr, 16), wide(cls), wide(title)});
            say(ep.open() ? "published" : "publish failed");
        } else if (cmd == "admit") {
            std::string msg;
            in >> msg;
            say(ep.admit_message(static_cast<UINT>(std::stoul(msg, nullptr, 16)), true)
                    ? "admitted 1" : "admitted 0");
        } else if (cmd == "quiet") {
            delivery.m_quiet = true;
            say("quiet");
        } else if (cmd == "delay") {
            int ms = 0;
            in >> ms;
            delivery.m_delay_ms = ms;
            say("delayed");
        } else if (cmd == "broadcast") {
            std::string msg;
            // w and l are read as signed long long and then cast. This lets wParam 4294967295 and
            // lParam -1 travel as given.
            long long w = 0, l = 0;
            in >> msg >> w >> l;
            auto n = ep.broadcast(static_cast<UINT>(std::stoul(msg, nullptr, 16)),
                                  static_cast<WPARAM>(w), static_cast<LPARAM>(l));
            say("reached " + std::to_string(n));
        } else if (cmd == "post") {
            std::string hwnd, msg;
            long long w = 0, l = 0;
            in >> hwnd >> msg >> w >> l;
            bool ok = ep.post(std::stoull(hwnd, nullptr, 16),
                              static_cast<UINT>(std::stoul(msg, nullptr, 16)),
                              static_cast<WPARAM>(w), static_cast<LPARAM>(l));
            say(ok ? "posted 1" : "posted 0");
        } else if (cmd == "find") {
            std::string cls, title;
            in >> cls >> title;
            std::wstring wc = wide(cls), wt = wide(title);
            // "*" stands for no filter on that field and is passed as null.
            auto found = ep.find_window(cls == "*" ? nullptr : wc.c_str(),
                                        title == "*" ? nullptr : wt.c_str());
            std::ostringstream out;
            if (found) {
                // The pid prints in decimal and the window in hex, as in "found 1234 b0001".
                out << "found " << found->pid << ' ' << std::hex << found->window.hwnd;
            } else {
                out << "found none";
            }
            say(out.str());
        } else if (cmd == "send" || cmd == "copy") {
            std::string hwnd, msg_or_tag, third;
            long long l = 0;
            int timeout = 0;
            LRESULT result = 0;
            bus::SendStatus status;
            if (cmd == "send") {
                long long w = 0;
                in >> hwnd >> msg_or_tag >> w >> l >> timeout;
                status = ep.send(std::stoull(hwnd, nullptr, 16),
                                 static_cast<UINT>(std::stoul(msg_or_tag, nullptr, 16)),
                                 static_cast<WPARAM>(w), static_cast<LPARAM>(l), nullptr,
                                 std::chrono::milliseconds(timeout), &result);
            } else {
                std::string bytes;
                // A size of -1 keeps the bytes as given. Any other size resizes the block, padding
                // with 0x5A, so "- 5000 65536" sends 65536 bytes of 5a.
                long long size = -1;
                in >> hwnd >> msg_or_tag >> bytes >> timeout >> size;
                auto data = unhex(bytes);
                if (size >= 0) data.resize(static_cast<std::size_t>(size), 0x5A);
                // The tag is parsed as decimal, unlike the window, which is hex. An empty block
                // passes a null pointer.
                bus::CopyDataView view{static_cast<ULONG_PTR>(std::stoull(msg_or_tag)),
                                       static_cast<DWORD>(data.size()),
                                       data.empty() ? nullptr : data.data()};
                // The copy always goes with wParam 0x77, which the receiver prints as 119.
                status = ep.send(std::stoull(hwnd, nullptr, 16), bus::kCopyDataMessage, 0x77,
                                 0, &view, std::chrono::milliseconds(timeout), &result);
            }
            // The status and the result are printed together whatever the status is.
            say(std::string("sent ") + status_name(status) + ' ' + std::to_string(result));
        } else if (cmd == "syncbroadcast") {
            std::string msg;
            int timeout = 0;
            in >> msg >> timeout;
            // wParam 1 and lParam 2 are fixed, which is why receivers print "got send 0 c000 1 2".
            auto n = ep.broadcast_send(static_cast<UINT>(std::stoul(msg, nullptr, 16)), 1, 2,
                                       std::chrono::milliseconds(timeout));
            say("answered " + std::to_string(n));
        } else if (cmd == "quit") {
            break;
        } else {
            say("unknown " + cmd);
        }
    }
    bus::Endpoint::the().close();
    return 0;
}
