// The per-user bus that carries window messages between this user's processes: registered
// message names, named mutexes, and one endpoint per process for posted, sent and broadcast
// messages and for finding the top-level windows of other processes.
//
// Everything lives in a private runtime folder (mode 0700): $CORVANE_BUS_DIR when set (tests),
// else "corvane-bus" under $XDG_RUNTIME_DIR, else "/tmp/corvane-bus-<uid>". A folder owned by
// another user, reached through a symbolic link, or open to others is refused.
//
// Messages from other processes carry integers only. Of them, a process receives only what it
// admitted (admit_message(), or the win32 layer's ChangeWindowMessageFilter once
// install_win32_bus() ran): registered messages (0xC000-0xFFFF) and application messages
// (WM_USER-0xBFFF); WM_COPYDATA, when admitted, arrives as a copy of its bytes, never as a
// foreign pointer. Every other message from outside is dropped. Peers are checked: a datagram
// whose sender (SCM_CREDENTIALS) is another user is dropped.
//
// Windows of other processes are found by asking each live endpoint for its top-level windows
// (answered by its receiving thread, so a busy UI thread still answers).
//
// Limitation: a thread waiting for another process's answer to a send does not handle sends
// coming in for its own windows meanwhile; such a send waits (bounded by its time-out).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/types.h>

#include "platform/win32/wintypes.h"

namespace bus {

inline constexpr UINT kFirstRegisteredMessage = 0xC000;
inline constexpr UINT kLastRegisteredMessage = 0xFFFF;
inline constexpr UINT kCopyDataMessage = 0x004A;  // WM_COPYDATA
inline constexpr UINT kFirstAppMessage = 0x0400;  // WM_USER
inline constexpr UINT kLastAppMessage = 0xBFFF;   // end of the WM_APP range
// Longest WM_COPYDATA payload carried between processes.
inline constexpr std::size_t kMaxCopyData = 64 * 1024;
// Longest registered or object name, as Windows (MAX_PATH wide characters).
inline constexpr std::size_t kMaxNameLength = 260;

// ---- Runtime folder ----------------------------------------------------------------------

// The bus folder, created (mode 0700) and checked on every call. Empty with `ec` set when it
// cannot be made private (wrong owner, loose mode, symbolic link, not creatable).
std::filesystem::path runtime_dir(std::error_code& ec);
// The folder runtime_dir() would use, without creating or checking it.
std::filesystem::path runtime_dir_path();

// Creates `dir` with mode 0700 when missing and checks that it is a real directory owned by
// this user that nobody else may open. The parent must exist.
bool ensure_private_dir(const std::filesystem::path& dir, std::error_code& ec);

// ---- Registered names -------------------------------------------------------------------

// The id (0xC000-0xFFFF) shared by every process of the user for `name`, compared without
// regard to case; 0 when the name is empty or too long, the table is full or the folder is
// unusable. Safe from any thread.
UINT register_name(std::wstring_view name);
// The same against the table of an explicit bus folder (tests).
UINT register_name_in(const std::filesystem::path& dir, std::wstring_view name);
// The name as first registered, for an id handed out by register_name().
std::optional<std::wstring> registered_name(UINT id);

// ---- Named mutexes -----------------------------------------------------------------------

// A named mutex object: it exists while any process (this one included) holds it open, and
// the system releases it when its holder dies. Names are compared exactly, as Windows does.
class NamedMutex {
public:
    // Opens or creates the object. Null with `ec` set when the name is empty or too long or
    // the folder is unusable. already_existed() tells whether it existed before this call.
    static std::unique_ptr<NamedMutex> open(std::wstring_view name, std::error_code& ec);
    static std::unique_ptr<NamedMutex> open_in(const std::filesystem::path& dir,
                                               std::wstring_view name, std::error_code& ec);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool already_existed() const { return m_existed; }

private:
    NamedMutex(int fd, bool existed) : m_fd(fd), m_existed(existed) {}
    int m_fd;
    bool m_existed;
};

// ---- Win32 seam ----------------------------------------------------------------------------

// Opens this process's endpoint and then makes this bus the win32 layer's cross-process seam
// (Win32SetBus), so RegisterWindowMessageW, HWND_BROADCAST, foreign windows, FindWindowW, named
// CreateMutexW and ChangeWindowMessageFilter reach the user's other processes. Programs call
// it once at start; once it succeeded, later calls do nothing. When the endpoint cannot be
// opened nothing of the bus is installed: the reason is traced (and put in `reason` when
// given), false returned, and the win32 calls keep working within the process (local message
// ids, local named mutexes), so the program runs alone. Sends without a time-out (SendMessageW) wait at most
// kUnboundedSendLimit for another process.
bool install_win32_bus(std::string* reason = nullptr);
inline constexpr std::chrono::milliseconds kUnboundedSendLimit{5000};

// ---- Endpoint ----------------------------------------------------------------------------

// A top-level window as other processes see it.
struct WindowEntry {
    std::uint64_t hwnd = 0;
    std::wstring class_name;
    std::wstring title;
};

struct PeerWindow {
    pid_t pid = 0;
    WindowEntry window;
};

// Layout-compatible with COPYDATASTRUCT. lpData points into a buffer of the bus that stays
// valid while the receiving handler runs.
struct CopyDataView {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};

// How messages from other processes reach this process's windows. Called on the bus's own
// threads (never on a UI thread); implementations hand the message to the window's thread.
class Delivery {
public:
    virtual ~Delivery() = default;
    // hwnd 0: every top-level window of this process. Returns false when there is no such
    // window.
    virtual bool post(std::uint64_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // Sends and waits for the window procedure's result, at most `timeout` (the sender has
    // given up by then); nullopt when there is no such window, its thread has ended or the
    // time ran out. hwnd 0: every top-level window, the last result counts. For WM_COPYDATA
    // `data` is set and lParam is 0: the implementation passes &*data as lParam.
    virtual std::optional<LRESULT> send(std::uint64_t hwnd, UINT msg, WPARAM wParam,
                                        LPARAM lParam, CopyDataView* data,
                                        std::chrono::milliseconds timeout) = 0;
    // This process's top-level windows, for another process looking for a window. Must not
    // wait on a UI thread.
    virtual std::vector<WindowEntry> windows() = 0;
};

// How a sender with other work waits for its answer: a UI thread keeps serving the sends other
// processes make to its windows meanwhile, so two processes sending to each other both
// progress. `wake` may be called on any thread once the answer is in; `wait` returns when
// done() holds or at the deadline.
struct SendWaiter {
    std::function<void()> wake;
    std::function<void(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline)> wait;
};

enum class SendStatus {
    ok,
    no_window,  // no live process owns the window
    refused,    // the receiver does not admit the message (or it may not cross processes)
    timed_out,  // no answer within the time-out (a stuck peer, or a busy one)
    failed,     // bus unusable or bad arguments
};

// How long a search for windows waits for the other processes to answer.
inline constexpr std::chrono::milliseconds kWindowQueryTimeout{1000};

// The process's endpoint: a datagram socket in the bus folder, with a receiving thread and a
// thread that runs incoming sends. Opened on first use; all members are thread-safe.
class Endpoint {
public:
    static Endpoint& the();

    // Opens the endpoint now, so other processes can reach this one. On failure `reason`, when
    // given, says what could not be done and why.
    bool open(std::string* reason = nullptr);

    // Where incoming messages go; null (the default) drops them. The object must stay alive
    // until the process ends.
    void set_delivery(Delivery* delivery);

    // Tells the process that made a window from its handle value, when handles carry it;
    // without it (or when it returns 0) the owner is found by asking the other processes.
    void set_owner_resolver(std::function<pid_t(std::uint64_t hwnd)> resolver);

    // ChangeWindowMessageFilter: admit (true) or stop admitting (false) `msg` from outside.
    // Only registered messages, application messages and WM_COPYDATA can be admitted.
    bool admit_message(UINT msg, bool admit);
    bool is_admitted(UINT msg) const;
    // Lets another table decide what is admitted instead of admit_message() (the win32
    // layer keeps its own); the message kinds that may never cross stay refused.
    void set_filter(std::function<bool(UINT msg)> admitted);

    // Posts to a window of another process; false when no live process has it or the
    // receiver's queue stays full. Does not wait on the receiver.
    bool post(std::uint64_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // Posts to every top-level window of every other live process of the user; returns how
    // many processes it reached. Does not wait on receivers; dead endpoints are cleaned up.
    std::size_t broadcast(UINT msg, WPARAM wParam, LPARAM lParam);
    // Sends to every top-level window of the other processes, waiting at most `timeout` in
    // all; returns how many processes answered.
    std::size_t broadcast_send(UINT msg, WPARAM wParam, LPARAM lParam,
                               std::chrono::milliseconds timeout);

    // Sends to a window of another process and waits at most `timeout` for its result.
    // `data` (with msg WM_COPYDATA) is copied to the receiver; at most kMaxCopyData bytes.
    // With a waiter the wait is the waiter's (see SendWaiter).
    SendStatus send(std::uint64_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                    const CopyDataView* data, std::chrono::milliseconds timeout,
                    LRESULT* result, const SendWaiter* waiter = nullptr);

    // The top-level windows of the user's other live processes that answered in time.
    std::vector<PeerWindow> peer_windows(std::chrono::milliseconds timeout = kWindowQueryTimeout);
    // The first window of another process whose class and title match (case-insensitive);
    // a null argument matches anything.
    std::optional<PeerWindow> find_window(const wchar_t* class_name, const wchar_t* title);

    // Stops the threads and removes this process's endpoint files. Runs at exit by itself;
    // the endpoint opens again on the next use.
    void close();

    ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    class Impl;

private:
    Endpoint();
    std::unique_ptr<Impl> m_impl;
};

}  // namespace bus
