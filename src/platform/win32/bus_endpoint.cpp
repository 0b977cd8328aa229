// The process's endpoint: a Unix datagram socket "ep-<pid>.sock" in the bus folder, beside
// "ep-<pid>.info", which names the process incarnation so that stale files are recognised.
// Datagrams carry a fixed header and, for WM_COPYDATA and window lists only, bytes after it.
// Nothing waits on a receiver without a time-out: a peer whose queue stays full (stopped)
// loses posts, and a send waits for its reply at most its time-out. A receiving thread keeps
// the socket drained and answers window searches itself; incoming sends run one at a time on
// a second thread, so replies to our own sends keep arriving while a handler runs.
#include "platform/win32/bus.h"
#include "platform/win32/bus_internal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace bus {

namespace fs = std::filesystem;
using namespace detail;

namespace {

// handle_datagram drops any datagram whose first header field is not this value or whose version
// differs from kVersion.
constexpr std::uint32_t kMagic = 0x53425643;  // "CVBS"
constexpr std::uint16_t kVersion = 1;
// kPost and kSend carry window messages. kReply answers a kSend with a status and a result. kQuery
// asks a peer for its window list, and kQueryReply returns that list as payload bytes.
enum Kind : std::uint16_t { kPost = 1, kSend = 2, kReply = 3, kQuery = 4, kQueryReply = 5 };
// In a reply, only kStatusOk makes the result meaningful. kStatusNoWindow covers no Delivery, no
// result, time used up and the endpoint closing. kStatusRefused means the receiver has not
// admitted the message.
enum Status : std::uint32_t { kStatusOk = 0, kStatusNoWindow = 1, kStatusRefused = 2 };
// Marks the bytes after the header as WM_COPYDATA payload. handle_datagram rejects trailing bytes
// without this flag unless the datagram is a query reply.
constexpr std::uint32_t kFlagCopyData = 1;
// Caps the run queue. A send arriving when it is full is dropped without a reply, so its sender
// waits out its own time-out.
constexpr std::size_t kMaxQueuedSends = 256;
constexpr const char* kInfoHeader = "corvane-endpoint 1";

// The header is copied raw into and out of datagrams, so both ends need this exact layout. For
// kSend the status field carries the sender's time-out in milliseconds instead of a status.
struct Wire {
    std::uint32_t magic;
    std::uint16_t version;
    std::uint16_t kind;
    std::uint64_t seq;
    std::uint64_t target;
    std::uint64_t wparam;
    std::int64_t lparam;
    std::uint64_t data_tag;
    std::uint32_t msg;
    std::uint32_t data_size;
    std::int64_t result;
    std::uint32_t status;
    std::uint32_t flags;
};
// The fields add up to 72 bytes, and each 8-byte field lands on an offset that is a multiple of 8
// (seq at 8, result at 56), so no padding is inserted.
static_assert(sizeof(Wire) == 72, "the header layout is part of the bus protocol");

// The endpoint's info file names the process incarnation behind "ep-<pid>.sock", so a later
// process that got the same pid is not taken for it.
std::optional<std::uint64_t> parse_info(const std::string& text, pid_t pid)
{
    // Expects "header", then "pid <n>", then "start <n>". Stream extraction skips the newlines
    // between the tokens.
    std::istringstream in(text);
    std::string header, pid_tag, start_tag;
    long long file_pid = 0;
    unsigned long long start = 0;
    // If getline fails, header stays empty and fails the comparison below, so an empty or
    // unreadable file yields nullopt.
    std::getline(in, header);
    // The pid check rejects a file written by a different process. For example, text saying pid
    // 4120, read for pid 4121, returns nullopt, which peer_gone then treats as having no info
    // file.
    if (header != kInfoHeader || !(in >> pid_tag >> file_pid >> start_tag >> start) ||
        pid_tag != "pid" || start_tag != "start" || file_pid != pid) {
        return std::nullopt;
    }
    return start;
}

// Window lists travel as lines "<hwnd hex> <class hex> <title hex>", "-" for an empty text.
std::string format_windows(const std::vector<WindowEntry>& windows)
{
    // Hex keeps spaces out of each field, so the three-token parse in parse_windows lines up. An
    // empty text would give an empty hex string and so no token at all, which is why it is written
    // as "-".
    std::string out;
    for (const auto& w : windows) {
        std::string cls = to_hex(to_utf8(w.class_name));
        std::string title = to_hex(to_utf8(w.title));
        char hwnd[24];
        std::snprintf(hwnd, sizeof hwnd, "%llx", static_cast<unsigned long long>(w.hwnd));
        std::string line = std::string(hwnd) + ' ' + (cls.empty() ? "-" : cls) + ' ' +
                           (title.empty() ? "-" : title) + '\n';
        // Keeps the whole list within kMaxCopyData so it passes the receiver's size check in one
        // datagram. Windows after the first one that would not fit are left out, even if a later
        // one is shorter.
        if (out.size() + line.size() > kMaxCopyData) break;
        out += line;
    }
    return out;
}

// Any malformed entry makes the whole list empty, so a bad reply contributes no windows at all. A
// trailing incomplete line just ends the loop.
std::vector<WindowEntry> parse_windows(const std::string& text)
{
    std::vector<WindowEntry> out;
    std::istringstream in(text);
    std::string hwnd, cls, title;
    while (in >> hwnd >> cls >> title) {
        auto c = cls == "-" ? std::optional<std::string>("") : from_hex(cls);
        auto t = title == "-" ? std::optional<std::string>("") : from_hex(title);
        char* end = nullptr;
        unsigned long long value = std::strtoull(hwnd.c_str(), &end, 16);
        // The end-pointer check rejects non-hex characters in the handle. A zero handle is
        // rejected because post and send refuse handle 0 anyway.
        if (!c || !t || *end != '\0' || value == 0) return {};
        out.push_back({value, from_utf8(*c), from_utf8(*t)});
    }
    return out;
}

// Builds a filesystem socket address. The length includes the terminating NUL.
bool make_address(const fs::path& file, sockaddr_un& addr, socklen_t& len)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string& s = file.native();
    // The path plus its NUL must fit in sun_path. With Linux's 108-byte sun_path, a path of 108 or
    // more characters is refused here and reported as ENAMETOOLONG.
    if (s.size() >= sizeof addr.sun_path) {
        return false;
    }
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + s.size() + 1);
    return true;
}

// Maps a folder entry such as "ep-123.sock" to 123. "ep-.sock" fails the size check, and anything
// that is not all digits is skipped.
std::optional<pid_t> pid_of_socket_file(const std::string& name)
{
    constexpr std::string_view prefix = "ep-";
    constexpr std::string_view suffix = ".sock";
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // At most nine digits keeps stol from overflowing and the value within pid_t.
    if (digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<pid_t>(std::stol(digits));
}

// A null pattern matches anything. Otherwise the comparison ignores case by folding both sides.
bool names_match(const wchar_t* want, const std::wstring& have)
{
    return want == nullptr || fold_case(want) == fold_case(have);
}

}  // namespace

// Three locks guard separate state. m_mutex guards the socket, folder, sets, maps and callbacks.
// m_pending_mutex guards the waits for replies. m_queue_mutex guards incoming sends awaiting the
// run thread. Methods take them one at a time, and user callbacks such as the filter and the
// Delivery's send run outside m_mutex.
class Endpoint::Impl {
public:
    // Runs close(), which stops and joins both threads before the members they use are destroyed.
    ~Impl() { close(); }

    bool open(std::string* reason)
    {
        std::lock_guard lock(m_mutex);
        return open_locked(reason);
    }

    // Atomic, so the receive and run threads read it without a lock. While it is null, queries get
    // an empty list, posts are dropped and sends are answered with no-window.
    void set_delivery(Delivery* d) { m_delivery.store(d); }

    void set_owner_resolver(std::function<pid_t(std::uint64_t)> resolver)
    {
        std::lock_guard lock(m_mutex);
        m_resolver = std::move(resolver);
    }

    // Messages outside the copy-data, registered and application ranges are refused without
    // touching the set. Otherwise the result reports whether the endpoint is open, so removing a
    // message also opens it, and a failed open returns false even though the set changed.
    bool admit(UINT msg, bool add)
    {
        bool allowed = msg == kCopyDataMessage ||
                       (msg >= kFirstRegisteredMessage && msg <= kLastRegisteredMessage) ||
                       (msg >= kFirstAppMessage && msg <= kLastAppMessage);
        if (!allowed) return false;
        std::lock_guard lock(m_mutex);
        if (add) {
            m_admitted.insert(msg);
        } else {
            m_admitted.erase(msg);
        }
        // The endpoint must exist for anyone to reach us.
        return open_locked();
    }

    // A filter, once set, replaces the admitted set entirely. The set is consulted only while no
    // filter exists.
    bool admitted(UINT msg) const
    {
        std::function<bool(UINT)> filter;
        {
            std::lock_guard lock(m_mutex);
            if (!m_filter) return m_admitted.count(msg) != 0;
            filter = m_filter;
        }
        // Outside our lock: the filter takes the win32 layer's own locks.
        return filter(msg);
    }

    void set_filter(std::function<bool(UINT)> filter)
    {
        std::lock_guard lock(m_mutex);
        m_filter = std::move(filter);
    }

    // owner_of gives 0 for this process's own windows, so posting to a local window fails here
    // instead of crossing the bus.
    bool post(std::uint64_t hwnd, UINT msg, WPARAM w, LPARAM l)
    {
        if (hwnd == 0) return false;
        pid_t pid = owner_of(hwnd);
        if (pid <= 0) return false;
        Wire wire = header(kPost, hwnd, msg, w, l);
        return post_to(pid, wire) == 0;
    }

    // Every peer gets the same header and seq, which is harmless because posts get no reply. The
    // count is of peers whose socket accepted the datagram, not of peers that handled it.
    std::size_t broadcast(UINT msg, WPARAM w, LPARAM l)
    {
        std::size_t reached = 0;
        // Target 0 leaves the choice of windows to each receiver's Delivery.
        Wire wire = header(kPost, 0, msg, w, l);
        for (pid_t pid : live_peers()) {
            if (post_to(pid, wire) == 0) ++reached;
        }
        return reached;
    }

    // Each peer gets its own seq because replies are matched by seq and sender pid. A peer whose
    // queue is full is tried once and skipped, unlike in send. All waits share one deadline, so
    // the whole call lasts about the time-out, not the time-out per peer.
    std::size_t broadcast_send(UINT msg, WPARAM w, LPARAM l, std::chrono::milliseconds timeout)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Pending>>> waits;
        for (pid_t pid : live_peers()) {
            Wire wire = header(kSend, 0, msg, w, l);
            wire.status = timeout_field(timeout);
            auto pending = expect(wire.seq, pid);
            if (deliver(pid, &wire, nullptr, 0) == 0) {
                waits.emplace_back(wire.seq, pending);
            } else {
                forget(wire.seq);
            }
        }
        std::size_t answered = 0;
        for (auto& [seq, pending] : waits) {
            if (wait_for(pending, deadline) && pending->status == kStatusOk) ++answered;
            forget(seq);
        }
        return answered;
    }

    SendStatus send(std::uint64_t hwnd, UINT msg, WPARAM w, LPARAM l, const CopyDataView* data,
                    std::chrono::milliseconds timeout, LRESULT* result, const SendWaiter* waiter)
    {
        // Copy data is checked before anything is sent: it must accompany WM_COPYDATA only, stay
        // within kMaxCopyData, and have a buffer whenever its size is non-zero.
        if (hwnd == 0) return SendStatus::failed;
        if (msg == kCopyDataMessage) {
            if (!data || data->cbData > kMaxCopyData || (data->cbData > 0 && !data->lpData))
                return SendStatus::failed;
        } else if (data) {
            return SendStatus::failed;
        }
        auto deadline = std::chrono::steady_clock::now() + timeout;
        pid_t pid = owner_of(hwnd);
        if (pid <= 0) return SendStatus::no_window;
        // For WM_COPYDATA the lParam would be a pointer into this process, so 0 travels instead.
        // The receiver rebuilds a view from the payload bytes and the tag.
        Wire wire = header(kSend, hwnd, msg, w, msg == kCopyDataMessage ? 0 : l);
        wire.status = timeout_field(timeout);
        if (data) {
            wire.flags = kFlagCopyData;
            wire.data_tag = data->dwData;
        }
        // Registered before sending, because handle_datagram ignores a reply whose seq is not in
        // m_pending, and a fast peer could otherwise answer first.
        auto pending = expect(wire.seq, pid);
        // Set under m_pending_mutex because the receive thread reads wake under that lock when the
        // reply arrives.
        if (waiter) {
            std::lock_guard lock(m_pending_mutex);
            pending->wake = waiter->wake;
        }
        int err = 0;
        // A full queue means the peer is busy; keep trying until the time-out.
        auto pause = std::chrono::milliseconds(1);
        while ((err = deliver(pid, &wire, data ? data->lpData : nullptr,
                              data ? data->cbData : 0)) == EAGAIN &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(16));
        }
        SendStatus status = SendStatus::ok;
        // EAGAIN left at the deadline means the peer never took the datagram: timed_out. Any other
        // errno, such as ENOENT or ECONNREFUSED for a vanished peer, maps to no_window.
        if (err != 0) {
            status = err == EAGAIN ? SendStatus::timed_out : SendStatus::no_window;
        } else if (!(waiter ? wait_serving(pending, deadline, *waiter) : wait_for(pending, deadline))) {
            status = SendStatus::timed_out;
        } else if (pending->status == kStatusOk) {
            if (result) *result = static_cast<LRESULT>(pending->result);
        } else if (pending->status == kStatusRefused) {
            status = SendStatus::refused;
        } else {
            // Besides an explicit no-window reply, this covers waits failed by close(), which sets
            // kStatusNoWindow.
            status = SendStatus::no_window;
        }
        // Always removed, so a reply arriving after a time-out finds no entry and is ignored.
        forget(wire.seq);
        return status;
    }

    // Queries every peer first and then waits on one shared deadline. Peers that do not answer in
    // time contribute nothing.
    std::vector<PeerWindow> peer_windows(std::chrono::milliseconds timeout)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Pending>>> waits;
        for (pid_t pid : live_peers()) {
            Wire wire = header(kQuery, 0, 0, 0, 0);
            auto pending = expect(wire.seq, pid);
            if (deliver(pid, &wire, nullptr, 0) == 0) {
                waits.emplace_back(wire.seq, pending);
            } else {
                forget(wire.seq);
            }
        }
        std::vector<PeerWindow> out;
        for (auto& [seq, pending] : waits) {
            if (wait_for(pending, deadline)) {
                for (auto& w : parse_windows(pending->payload)) {
                    out.push_back({pending->pid, std::move(w)});
                }
            }
            forget(seq);
        }
        // Caches each reported owner so later owner_of calls skip the search. Entries go only when
        // remove_peer_files sees that peer gone.
        std::lock_guard lock(m_mutex);
        for (const auto& pw : out) {
            m_known_owner[pw.window.hwnd] = pw.pid;
        }
        return out;
    }

    // Joining must happen outside m_mutex, because the receive thread takes it through admitted()
    // and open_locked() paths.
    void close()
    {
        std::unique_lock lock(m_mutex);
        if (m_sock < 0) return;
        m_stop = true;
        std::uint64_t one = 1;
        // Adding to the eventfd counter makes it readable, and receive_loop ends on POLLIN from
        // it.
        [[maybe_unused]] auto n = ::write(m_wake, &one, sizeof one);
        {
            // Notifying under m_queue_mutex keeps the runner from missing the wakeup between
            // checking m_stop and starting to wait.
            std::lock_guard qlock(m_queue_mutex);
            m_queue_cv.notify_all();
        }
        lock.unlock();
        // The threads take m_mutex only briefly; join outside it.
        if (m_receiver.joinable()) m_receiver.join();
        if (m_runner.joinable()) m_runner.join();
        lock.lock();
        ::unlink(endpoint_file(m_dir, ::getpid(), ".sock").c_str());
        ::unlink(endpoint_file(m_dir, ::getpid(), ".info").c_str());
        ::close(m_sock);
        ::close(m_wake);
        m_sock = -1;
        m_wake = -1;
        // Resetting the flags lets a later open_locked start fresh threads. Sends still queued are
        // discarded.
        m_stop = false;
        m_queue.clear();
        // Fails every outstanding wait with no-window, so threads blocked in wait_for return at
        // once instead of at their deadlines.
        std::lock_guard plock(m_pending_mutex);
        for (auto& [seq, p] : m_pending) {
            p->done = true;
            p->status = kStatusNoWindow;
        }
        m_pending_cv.notify_all();
    }

private:
    // Shared so a waiter keeps its result after forget() erases the map entry. The receive thread
    // writes done, status, result and payload under m_pending_mutex.
    struct Pending {
        bool done = false;
        std::function<void()> wake;  // the waiting thread's, when it serves its queue meanwhile
        pid_t pid = 0;
        std::uint32_t status = kStatusNoWindow;
        std::int64_t result = 0;
        std::string payload;
    };
    // received lets the run thread subtract queueing time from the sender's time-out. from
    // addresses the reply.
    struct Incoming {
        std::chrono::steady_clock::time_point received;
        sockaddr_un from{};
        socklen_t from_len = 0;
        Wire wire{};
        std::vector<BYTE> data;
    };

    static fs::path endpoint_file(const fs::path& dir, pid_t pid, const char* suffix)
    {
        return dir / ("ep-" + std::to_string(pid) + suffix);
    }

    // fetch_add gives concurrent callers distinct sequence numbers, starting at 1.
    Wire header(Kind kind, std::uint64_t target, UINT msg, WPARAM w, LPARAM l)
    {
        Wire wire{};
        wire.magic = kMagic;
        wire.version = kVersion;
        wire.kind = kind;
        wire.seq = m_next_seq.fetch_add(1);
        wire.target = target;
        wire.msg = msg;
        wire.wparam = w;
        wire.lparam = l;
        return wire;
    }

    // A send tells the receiver how long its sender waits (in the status field), so the
    // receiver never waits on its own window longer than anyone cares for the answer.
    static std::uint32_t timeout_field(std::chrono::milliseconds timeout)
    {
        // Negative time-outs become 0 and huge ones 2^31-1 ms. With 0 the receiver computes no
        // time left and answers no-window without delivering.
        auto ms = std::clamp<long long>(timeout.count(), 0, 0x7FFFFFFF);
        return static_cast<std::uint32_t>(ms);
    }

    std::shared_ptr<Pending> expect(std::uint64_t seq, pid_t pid)
    {
        auto pending = std::make_shared<Pending>();
        pending->pid = pid;
        std::lock_guard lock(m_pending_mutex);
        m_pending[seq] = pending;
        return pending;
    }

    void forget(std::uint64_t seq)
    {
        std::lock_guard lock(m_pending_mutex);
        m_pending.erase(seq);
    }

    // The predicate reads done under m_pending_mutex. It is checked once more after the waiter
    // returns, so the flag itself decides the outcome at the deadline.
    bool wait_serving(const std::shared_ptr<Pending>& pending,
                      std::chrono::steady_clock::time_point deadline, const SendWaiter& waiter)
    {
        auto done = [&] {
            std::lock_guard lock(m_pending_mutex);
            return pending->done;
        };
        waiter.wait(done, deadline);
        return done();
    }

    // notify_all in handle_datagram wakes every waiter, and each one's predicate checks only its
    // own Pending.
    bool wait_for(const std::shared_ptr<Pending>& pending,
                  std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(m_pending_mutex);
        return m_pending_cv.wait_until(lock, deadline, [&] { return pending->done; });
    }

    // Opens the socket and its info file; on failure says why in `reason` when given.
    bool open_locked(std::string* reason = nullptr)
    {
        // Callers hold m_mutex. An open endpoint returns true at once, which is why admit,
        // live_peers and deliver can call this freely.
        if (m_sock >= 0) return true;
        auto fail = [&](const std::string& what, int err) {
            if (reason) *reason = what + ": " + std::generic_category().message(err);
            return false;
        };
        std::error_code ec;
        m_dir = runtime_dir(ec);
        if (m_dir.empty()) return fail("folder " + runtime_dir_path().string(), ec.value());
        // The start time goes into the info file so peers can tell this process from a later one
        // that reuses the pid.
        auto start = process_start_time(::getpid());
        if (!start) return fail("no start time in /proc", ESRCH);
        sockaddr_un addr;
        socklen_t len;
        auto file = endpoint_file(m_dir, ::getpid(), ".sock");
        if (!make_address(file, addr, len)) return fail(file.string(), ENAMETOOLONG);
        // Non-blocking, so neither sending to a full peer nor draining the socket ever blocks a
        // thread.
        int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (sock < 0) return fail("socket", errno);
        int on = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
        // 1 MiB buffers leave room to queue many maximum-size datagrams before senders see EAGAIN.
        int bufsize = 1 << 20;
        ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &bufsize, sizeof bufsize);
        ::setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &bufsize, sizeof bufsize);
        // A file of ours with this pid can only be left by an earlier process with our pid.
        ::unlink(file.c_str());
        if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
            int err = errno;
            ::close(sock);
            return fail("bind " + file.string(), err);
        }
        std::error_code info_ec;
        int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // errno is saved immediately, before later calls can overwrite it.
        int wake_err = errno;
        // The info file is written after bind. peer_gone covers the gap by falling back to the
        // process's current start time when no info file exists yet.
        if (wake < 0 ||
            !write_file_whole(endpoint_file(m_dir, ::getpid(), ".info"),
                              std::string(kInfoHeader) + "\npid " + std::to_string(::getpid()) +
                                  "\nstart " + std::to_string(*start) + "\n",
                              info_ec)) {
            if (wake >= 0) ::close(wake);
            ::close(sock);
            ::unlink(file.c_str());
            return wake < 0 ? fail("eventfd", wake_err)
                            : fail(endpoint_file(m_dir, ::getpid(), ".info").string(),
                                   info_ec.value());
        }
        m_sock = sock;
        m_wake = wake;
        // Started only after m_sock and m_wake are set, since both threads read them without
        // locking.
        m_receiver = std::thread([this] { receive_loop(); });
        m_runner = std::thread([this] { run_loop(); });
        // The exit hook is registered once per process, even across repeated close and open, and
        // it closes only the shared endpoint.
        static std::once_flag once;
        std::call_once(once, [] { std::atexit([] { Endpoint::the().close(); }); });
        return true;
    }

    // The process behind a window handle: from the handle itself when the resolver knows,
    // from an earlier search, else by asking every peer.
    pid_t owner_of(std::uint64_t hwnd)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_resolver) {
                pid_t pid = m_resolver(hwnd);
                if (pid > 0) return pid == ::getpid() ? 0 : pid;
            }
            if (auto it = m_known_owner.find(hwnd); it != m_known_owner.end()) return it->second;
        }
        // The fallback can block for up to kWindowQueryTimeout while every peer is asked.
        for (const auto& pw : peer_windows(kWindowQueryTimeout)) {
            if (pw.window.hwnd == hwnd) return pw.pid;
        }
        return 0;
    }

    // The other processes with a live endpoint; files of dead ones are removed on the way.
    std::vector<pid_t> live_peers()
    {
        // Opening here means the first broadcast or search also creates our own endpoint.
        fs::path dir;
        {
            std::lock_guard lock(m_mutex);
            if (!open_locked()) return {};
            dir = m_dir;
        }
        std::vector<pid_t> out;
        std::error_code ec;
        // On a folder error the iterator stays at end, so the result is just empty.
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            auto pid = pid_of_socket_file(entry.path().filename().string());
            if (!pid || *pid == ::getpid()) continue;
            if (peer_gone(dir, *pid)) {
                remove_peer_files(dir, *pid);
                continue;
            }
            out.push_back(*pid);
        }
        // Sorting gives broadcasts and searches a fixed peer order, lowest pid first.
        std::sort(out.begin(), out.end());
        return out;
    }

    static bool peer_gone(const fs::path& dir, pid_t pid)
    {
        // A missing, oversized or malformed info file falls through to the start-time check below.
        auto text = read_small_file(endpoint_file(dir, pid, ".info"), 4096);
        auto start = text ? parse_info(*text, pid) : std::nullopt;
        if (!start) {
            // Between bind and writing the info file, or left by a crash in between.
            auto now = process_start_time(pid);
            return !now || !process_alive(pid, *now);
        }
        return !process_alive(pid, *start);
    }

    // Clearing the cached owners and the congestion mark keeps a later process that reuses the pid
    // from inheriting them.
    void remove_peer_files(const fs::path& dir, pid_t pid)
    {
        ::unlink(endpoint_file(dir, pid, ".sock").c_str());
        ::unlink(endpoint_file(dir, pid, ".info").c_str());
        std::lock_guard lock(m_mutex);
        std::erase_if(m_known_owner, [pid](const auto& entry) { return entry.second == pid; });
        m_congested.erase(pid);
    }

    // Sends one datagram to a peer's endpoint without blocking. 0 on success, else errno;
    // a dead peer's files are removed.
    int deliver(pid_t pid, const Wire* wire, const void* data, std::size_t size)
    {
        int sock;
        fs::path dir;
        {
            // The socket and folder are copied under the lock so sendmsg runs without holding
            // m_mutex.
            std::lock_guard lock(m_mutex);
            if (!open_locked()) return ENOTCONN;
            sock = m_sock;
            dir = m_dir;
        }
        sockaddr_un addr;
        socklen_t len;
        if (!make_address(endpoint_file(dir, pid, ".sock"), addr, len)) return ENAMETOOLONG;
        Wire copy = *wire;
        // data_size is filled in on a copy, so the caller's header can be reused for other peers.
        copy.data_size = static_cast<std::uint32_t>(size);
        // iovec needs a non-const pointer. sendmsg only reads from it.
        iovec iov[2] = {{&copy, sizeof copy}, {const_cast<void*>(data), size}};
        msghdr msg{};
        msg.msg_name = &addr;
        msg.msg_namelen = len;
        msg.msg_iov = iov;
        msg.msg_iovlen = size > 0 ? 2 : 1;
        for (;;) {
            if (::sendmsg(sock, &msg, MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) return 0;
            if (errno == EINTR) continue;
            int err = errno;
            // ENOENT or ECONNREFUSED alone could be a peer between bind and info, so its files are
            // removed only after peer_gone agrees.
            if ((err == ECONNREFUSED || err == ENOENT) && peer_gone(dir, pid)) {
                remove_peer_files(dir, pid);
            }
            // Callers compare against EAGAIN only, so EWOULDBLOCK is reported under that name.
            return err == EWOULDBLOCK ? EAGAIN : err;
        }
    }

    // A post to a peer whose queue is full waits a little for the peer's receiving thread to
    // catch up (a busy machine), but a peer that stayed full (stopped) gets no more waits until
    // it takes a datagram again, so it cannot slow every broadcast down.
    int post_to(pid_t pid, const Wire& wire)
    {
        bool congested;
        {
            std::lock_guard lock(m_mutex);
            congested = m_congested.count(pid) != 0;
        }
        auto deadline = std::chrono::steady_clock::now() +
                        (congested ? std::chrono::milliseconds(0) : std::chrono::milliseconds(250));
        int err;
        auto pause = std::chrono::milliseconds(1);
        while ((err = deliver(pid, &wire, nullptr, 0)) == EAGAIN &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(16));
        }
        std::lock_guard lock(m_mutex);
        if (err == EAGAIN) {
            m_congested.insert(pid);
        } else {
            m_congested.erase(pid);
        }
        return err;
    }

    // The range check repeats admit's because a filter may accept any number. WM_COPYDATA must
    // carry the data flag, and every other message must not.
    bool admissible(UINT msg, bool has_data) const
    {
        if (msg == kCopyDataMessage) return has_data && admitted(msg);
        if (has_data) return false;
        bool integer_message = (msg >= kFirstRegisteredMessage && msg <= kLastRegisteredMessage) ||
                               (msg >= kFirstAppMessage && msg <= kLastAppMessage);
        return integer_message && admitted(msg);
    }

    void reply(const Incoming& to, Kind kind, std::uint32_t status, std::int64_t result,
               const std::string& payload = {})
    {
        // A sender without a bound name cannot be addressed, so no reply is possible. A reply that
        // meets a full queue is lost, and the sender times out.
        if (to.from_len <= offsetof(sockaddr_un, sun_path)) return;  // unnamed sender
        Wire wire{};
        wire.magic = kMagic;
        wire.version = kVersion;
        wire.kind = kind;
        // Echoing seq is what lets the sender's handle_datagram find its Pending.
        wire.seq = to.wire.seq;
        wire.status = status;
        wire.result = result;
        wire.data_size = static_cast<std::uint32_t>(payload.size());
        iovec iov[2] = {{&wire, sizeof wire}, {const_cast<char*>(payload.data()), payload.size()}};
        msghdr msg{};
        msg.msg_name = const_cast<sockaddr_un*>(&to.from);
        msg.msg_namelen = to.from_len;
        msg.msg_iov = iov;
        msg.msg_iovlen = payload.empty() ? 1 : 2;
        ::sendmsg(m_sock, &msg, MSG_DONTWAIT | MSG_NOSIGNAL);
    }

    void receive_loop()
    {
        // One byte beyond the largest valid datagram means a longer one fails the exact size check
        // even before MSG_TRUNC is consulted.
        std::vector<char> buffer(sizeof(Wire) + kMaxCopyData + 1);
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        pollfd fds[2] = {{m_sock, POLLIN, 0}, {m_wake, POLLIN, 0}};
        for (;;) {
            // A poll error other than EINTR ends the thread. The wake check comes first, so
            // datagrams still queued at close are not read.
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
            if (fds[1].revents & POLLIN) break;
            // Drains until recvmsg fails with EAGAIN, so one wakeup handles every datagram already
            // queued.
            for (;;) {
                Incoming in;
                iovec iov{buffer.data(), buffer.size()};
                msghdr msg{};
                msg.msg_name = &in.from;
                msg.msg_namelen = sizeof in.from;
                msg.msg_iov = &iov;
                msg.msg_iovlen = 1;
                msg.msg_control = control;
                msg.msg_controllen = sizeof control;
                ssize_t n = ::recvmsg(m_sock, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    break;
                }
                // The kernel shortens msg_namelen to the sender's actual address length, which
                // reply() uses to detect unnamed senders.
                in.from_len = msg.msg_namelen;
                handle_datagram(in, msg, buffer.data(), static_cast<std::size_t>(n));
            }
        }
    }

    void handle_datagram(Incoming& in, const msghdr& msg, const char* bytes, std::size_t n)
    {
        // Datagrams or credentials that did not fit are dropped whole rather than parsed
        // partially.
        if (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) return;
        const ucred* cred = nullptr;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(const_cast<msghdr*>(&msg), c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
                c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                cred = reinterpret_cast<const ucred*>(CMSG_DATA(c));
            }
        }
        // Only this user's processes may talk to us.
        if (!cred || cred->uid != ::geteuid()) return;
        // The datagram must hold a full header and exactly the data_size bytes it announces.
        if (n < sizeof(Wire)) return;
        std::memcpy(&in.wire, bytes, sizeof(Wire));
        const Wire& w = in.wire;
        if (w.magic != kMagic || w.version != kVersion || w.data_size > kMaxCopyData ||
            n != sizeof(Wire) + w.data_size) {
            return;
        }
        bool has_data = (w.flags & kFlagCopyData) != 0;
        // Query replies carry their window list without the copy-data flag. Any other datagram
        // with bytes must set the flag.
        if (!has_data && w.data_size != 0 && w.kind != kQueryReply) return;
        switch (w.kind) {
        case kReply:
        case kQueryReply: {
            std::function<void()> wake;
            {
                std::lock_guard lock(m_pending_mutex);
                auto it = m_pending.find(w.seq);
                // A reply is accepted only from the pid the request went to, and only the first
                // time. Later or forged answers leave the result untouched.
                if (it != m_pending.end() && it->second->pid == cred->pid && !it->second->done) {
                    it->second->done = true;
                    it->second->status = w.status;
                    it->second->result = w.result;
                    it->second->payload.assign(bytes + sizeof(Wire), bytes + n);
                    wake = it->second->wake;
                    m_pending_cv.notify_all();
                }
            }
            // wake runs outside m_pending_mutex because it belongs to the waiting side and may
            // take its own locks.
            if (wake) wake();
            return;
        }
        // Answered on this thread so window searches never wait behind queued sends.
        case kQuery: {
            Delivery* d = m_delivery.load();
            reply(in, kQueryReply, kStatusOk, 0, d ? format_windows(d->windows()) : std::string());
            return;
        }
        // Posts go straight to the Delivery from this thread. Posts that are not admitted are
        // dropped silently.
        case kPost: {
            if (has_data || !admissible(w.msg, false)) return;
            if (Delivery* d = m_delivery.load()) {
                d->post(w.target, w.msg, static_cast<WPARAM>(w.wparam),
                        static_cast<LPARAM>(w.lparam));
            }
            return;
        }
        case kSend: {
            // A send that is not admitted is refused at once, so its sender need not wait out the
            // time-out.
            if (!admissible(w.msg, has_data)) {
                reply(in, kReply, kStatusRefused, 0);
                return;
            }
            in.data.assign(bytes + sizeof(Wire), bytes + n);
            // Stamped on arrival so time spent in the queue counts against the sender's time-out.
            in.received = std::chrono::steady_clock::now();
            std::lock_guard lock(m_queue_mutex);
            if (m_queue.size() >= kMaxQueuedSends) {
                return;  // the sender times out, as with a hung window
            }
            m_queue.push_back(std::move(in));
            m_queue_cv.notify_one();
            return;
        }
        default:
            return;
        }
    }

    // Runs queued sends one at a time. m_stop is checked before taking an item, so whatever is
    // still queued at close is abandoned.
    void run_loop()
    {
        for (;;) {
            Incoming in;
            {
                std::unique_lock lock(m_queue_mutex);
                m_queue_cv.wait(lock, [&] { return m_stop.load() || !m_queue.empty(); });
                if (m_stop.load()) return;
                in = std::move(m_queue.front());
                m_queue.pop_front();
            }
            const Wire& w = in.wire;
            std::optional<LRESULT> result;
            // Example: a sender waiting 500 ms whose send sat queued for 200 ms leaves 300 ms for
            // the Delivery. With no time left or no Delivery, the reply is no-window.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                in.received + std::chrono::milliseconds(w.status) -
                std::chrono::steady_clock::now());
            Delivery* d = m_delivery.load();
            if (d && left.count() > 0) {
                if (w.flags & kFlagCopyData) {
                    CopyDataView view{static_cast<ULONG_PTR>(w.data_tag),
                                      static_cast<DWORD>(in.data.size()),
                                      in.data.empty() ? nullptr : in.data.data()};
                    result = d->send(w.target, w.msg, static_cast<WPARAM>(w.wparam), 0, &view,
                                     left);
                } else {
                    result = d->send(w.target, w.msg, static_cast<WPARAM>(w.wparam),
                                     static_cast<LPARAM>(w.lparam), nullptr, left);
                }
            }
            // A missing result, whether from no window or from the time running out, is reported
            // as kStatusNoWindow.
            reply(in, kReply, result ? kStatusOk : kStatusNoWindow,
                  result ? static_cast<std::int64_t>(*result) : 0);
        }
    }

    // Mutable so the const admitted() can lock it.
    mutable std::mutex m_mutex;
    fs::path m_dir;
    int m_sock = -1;
    int m_wake = -1;
    // Atomic because close() sets it under m_mutex while the run thread reads it under
    // m_queue_mutex.
    std::atomic<bool> m_stop{false};
    std::set<UINT> m_admitted;
    std::set<pid_t> m_congested;
    // Window handle to owning pid, filled by searches and pruned when a peer's files are removed.
    std::map<std::uint64_t, pid_t> m_known_owner;
    std::function<pid_t(std::uint64_t)> m_resolver;
    std::function<bool(UINT)> m_filter;
    std::thread m_receiver;
    std::thread m_runner;
    std::atomic<Delivery*> m_delivery{nullptr};
    std::atomic<std::uint64_t> m_next_seq{1};

    std::mutex m_pending_mutex;
    std::condition_variable m_pending_cv;
    std::map<std::uint64_t, std::shared_ptr<Pending>> m_pending;

    std::mutex m_queue_mutex;
    std::condition_variable m_queue_cv;
    std::deque<Incoming> m_queue;
};

Endpoint::Endpoint() : m_impl(std::make_unique<Impl>()) {}
Endpoint::~Endpoint() = default;

// Every caller shares this one endpoint, and the function-local static is initialised once, even
// under concurrent first calls.
Endpoint& Endpoint::the()
{
    // Never destroyed: the threads are stopped by close() at exit, before other statics go.
    static Endpoint* endpoint = new Endpoint();
    return *endpoint;
}

bool Endpoint::open(std::string* reason) { return m_impl->open(reason); }
void Endpoint::set_delivery(Delivery* delivery) { m_impl->set_delivery(delivery); }
void Endpoint::set_owner_resolver(std::function<pid_t(std::uint64_t)> resolver)
{
    m_impl->set_owner_resolver(std::move(resolver));
}
bool Endpoint::admit_message(UINT msg, bool admit) { return m_impl->admit(msg, admit); }
bool Endpoint::is_admitted(UINT msg) const { return m_impl->admitted(msg); }
void Endpoint::set_filter(std::function<bool(UINT)> admitted)
{
    m_impl->set_filter(std::move(admitted));
}
bool Endpoint::post(std::uint64_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return m_impl->post(hwnd, msg, wParam, lParam);
}
std::size_t Endpoint::broadcast(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return m_impl->broadcast(msg, wParam, lParam);
}
std::size_t Endpoint::broadcast_send(UINT msg, WPARAM wParam, LPARAM lParam,
                                     std::chrono::milliseconds timeout)
{
    return m_impl->broadcast_send(msg, wParam, lParam, timeout);
}
SendStatus Endpoint::send(std::uint64_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                          const CopyDataView* data, std::chrono::milliseconds timeout,
                          LRESULT* result, const SendWaiter* waiter)
{
    return m_impl->send(hwnd, msg, wParam, lParam, data, timeout, result, waiter);
}
std::vector<PeerWindow> Endpoint::peer_windows(std::chrono::milliseconds timeout)
{
    return m_impl->peer_windows(timeout);
}
// Takes the first match in peer order, lowest pid first and then each peer's own list order. Each
// call searches afresh rather than using cached owners.
std::optional<PeerWindow> Endpoint::find_window(const wchar_t* class_name, const wchar_t* title)
{
    for (auto& pw : m_impl->peer_windows(kWindowQueryTimeout)) {
        if (names_match(class_name, pw.window.class_name) && names_match(title, pw.window.title))
            return pw;
    }
    return std::nullopt;
}
void Endpoint::close() { m_impl->close(); }

}  // namespace bus
