// The bus behind the win32 layer's cross-process seam (remote.h): ids, posts, sends,
// broadcasts, window searches, named mutexes and the message filter of the user's processes.
#include "platform/win32/bus.h"

#include "platform/win32/errors.h"
#include "platform/win32/handle.h"
#include "platform/win32/remote.h"
#include "platform/win32/sync.h"
#include "platform/win32/trace.h"
#include "platform/win32/window.h"
#include "platform/win32/window_state.h"

#include <map>
#include <memory>
#include <mutex>

namespace bus {

namespace {

std::uint64_t handle_value(HWND hwnd)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd));
}

HWND to_hwnd(std::uint64_t value)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
}

std::chrono::milliseconds send_limit(UINT timeoutMs)
{
    if (timeoutMs == INFINITE || std::chrono::milliseconds(timeoutMs) > kUnboundedSendLimit)
        return kUnboundedSendLimit;
    return std::chrono::milliseconds(timeoutMs);
}

// A named mutex as a waitable handle. The name is held across processes by the bus; taking
// and releasing ownership is recursive per thread as for any mutex, among this process's
// threads.
class SharedMutex final : public Win32MutexObject {
public:
    explicit SharedMutex(std::unique_ptr<NamedMutex> name) : m_name(std::move(name)) {}

    bool IsSignalledLocked() const override
    {
        return m_count == 0 || m_owner == GetCurrentThreadId();
    }
    void ConsumeLocked() override
    {
        m_owner = GetCurrentThreadId();
        ++m_count;
    }
    bool Release() override
    {
        {
            std::lock_guard lock(WaitLock());
            if (m_count == 0 || m_owner != GetCurrentThreadId()) return false;
            if (--m_count == 0) m_owner = 0;
        }
        NotifyWaiters();
        return true;
    }

private:
    std::unique_ptr<NamedMutex> m_name;
    DWORD m_owner = 0;
    unsigned m_count = 0;
};

class Win32Bridge final : public Win32Bus, public Delivery {
public:
    // --- Win32Bus: calls of this process going out ---

    UINT RegisterMessage(const std::wstring& name) override { return register_name(name); }

    BOOL Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kCopyDataMessage ||
            !Endpoint::the().post(handle_value(hwnd), message, wParam, lParam)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        return TRUE;
    }

    LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs,
                 bool* ok) override
    {
        *ok = false;
        CopyDataView view{};
        const CopyDataView* data = nullptr;
        if (message == kCopyDataMessage) {
            // Only the bytes cross; the receiver gets its own COPYDATASTRUCT.
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (!cds) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            view = {cds->dwData, cds->cbData, cds->lpData};
            data = &view;
            lParam = 0;
        }
        LRESULT result = 0;
        // A thread with windows keeps serving sends to them while it waits: the peer may be
        // sending to us at this very moment.
        SendWaiter waiter;
        const bool serving = win32_detail::CurrentThreadHasQueue();
        if (serving) {
            waiter.wake = win32_detail::CurrentThreadWaker();
            waiter.wait = &win32_detail::WaitServingSends;
        }
        switch (Endpoint::the().send(handle_value(hwnd), message, wParam, lParam, data,
                                     send_limit(timeoutMs), &result, serving ? &waiter : nullptr)) {
        case SendStatus::ok:
            *ok = true;
            return result;
        case SendStatus::timed_out:
            SetLastError(ERROR_TIMEOUT);
            return 0;
        case SendStatus::refused:
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        case SendStatus::no_window:
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        case SendStatus::failed:
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return 0;
    }

    void Broadcast(UINT message, WPARAM wParam, LPARAM lParam, bool send,
                   UINT timeoutMs) override
    {
        // WM_COPYDATA points into the sender; it is never broadcast.
        if (message == kCopyDataMessage) return;
        if (send) {
            Endpoint::the().broadcast_send(message, wParam, lParam, send_limit(timeoutMs));
        } else {
            Endpoint::the().broadcast(message, wParam, lParam);
        }
    }

    HWND FindWindow(const std::wstring* className, const std::wstring* title) override
    {
        auto found = Endpoint::the().find_window(className ? className->c_str() : nullptr,
                                                 title ? title->c_str() : nullptr);
        return found ? to_hwnd(found->window.hwnd) : nullptr;
    }

    std::shared_ptr<Win32MutexObject> CreateNamedMutex(const std::wstring& name,
                                                       bool initialOwner,
                                                       bool* alreadyExisted) override
    {
        std::lock_guard lock(m_mutexes_lock);
        // Every handle of this process to one name shares one object, as on Windows.
        if (auto existing = m_mutexes[name].lock()) {
            *alreadyExisted = true;
            return existing;
        }
        std::error_code ec;
        auto held = NamedMutex::open(name, ec);
        if (!held) {
            SetLastError(ec == std::errc::invalid_argument ? ERROR_INVALID_PARAMETER
                                                           : ERROR_ACCESS_DENIED);
            return nullptr;
        }
        *alreadyExisted = held->already_existed();
        auto object = std::make_shared<SharedMutex>(std::move(held));
        // An existing mutex is opened, not taken, whatever initialOwner says.
        if (initialOwner && !*alreadyExisted) {
            std::lock_guard waitLock(Win32Waitable::WaitLock());
            object->ConsumeLocked();
        }
        m_mutexes[name] = object;
        return object;
    }

    void MessageFilterChanged(UINT message, bool admitted) override
    {
        // The filter itself is the win32 layer's table (see set_filter below); this only makes
        // sure the endpoint is open, so the admitted messages can arrive.
        (void)message;
        (void)admitted;
        Endpoint::the().open();
    }

    // --- Delivery: messages of other processes coming in ---

    bool post(std::uint64_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        bool delivered = false;
        Win32DeliverFromOutside(hwnd ? to_hwnd(hwnd) : HWND_BROADCAST, msg, wParam, lParam,
                                false, &delivered);
        return delivered;
    }

    std::optional<LRESULT> send(std::uint64_t hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                CopyDataView* data, std::chrono::milliseconds timeout) override
    {
        UINT message = Win32MessageFromBus(msg);
        if (message == 0 || (message != WM_COPYDATA && !Win32IsMessageAdmitted(message)))
            return std::nullopt;
        COPYDATASTRUCT cds{};
        if (data) {
            cds = {data->dwData, data->cbData, data->lpData};
            lParam = reinterpret_cast<LPARAM>(&cds);
        }
        std::vector<HWND> targets;
        if (hwnd == 0) {
            for (const auto& w : Win32EnumTopLevelWindows()) targets.push_back(w.hwnd);
        } else if (Win32IsLocalHwnd(to_hwnd(hwnd))) {
            targets.push_back(to_hwnd(hwnd));
        }
        // Bounded by the sender's time-out, so a hung window never holds this thread for
        // longer than anyone waits for the answer.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        std::optional<LRESULT> result;
        for (HWND target : targets) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            DWORD_PTR value = 0;
            if (SendMessageTimeoutW(target, message, wParam, lParam, SMTO_BLOCK,
                                    static_cast<UINT>(left.count()), &value)) {
                result = static_cast<LRESULT>(value);
            }
        }
        return result;
    }

    std::vector<WindowEntry> windows() override
    {
        std::vector<WindowEntry> out;
        for (const auto& w : Win32EnumTopLevelWindows()) {
            out.push_back({handle_value(w.hwnd), w.className, w.title});
        }
        return out;
    }

private:
    std::mutex m_mutexes_lock;
    std::map<std::wstring, std::weak_ptr<SharedMutex>> m_mutexes;
};

}  // namespace

bool install_win32_bus(std::string* reason)
{
    static std::mutex lock;
    // Lives until the process ends: the endpoint's threads may call it up to exit.
    static Win32Bridge* bridge = nullptr;
    std::lock_guard guard(lock);
    Endpoint& endpoint = Endpoint::the();
    if (bridge) return endpoint.open();

    auto candidate = std::make_unique<Win32Bridge>();
    endpoint.set_delivery(candidate.get());
    endpoint.set_owner_resolver([](std::uint64_t hwnd) -> pid_t {
        DWORD pid = 0;
        GetWindowThreadProcessId(to_hwnd(hwnd), &pid);
        return static_cast<pid_t>(pid);
    });
    // One filter for the process: the win32 layer's ChangeWindowMessageFilter table.
    endpoint.set_filter([](UINT busMessage) {
        UINT message = Win32MessageFromBus(busMessage);
        return message != 0 && Win32IsMessageAdmitted(message);
    });
    std::string why;
    if (!endpoint.open(&why)) {
        // Half a bus would hand out message ids of 0; without one the process runs alone.
        endpoint.set_delivery(nullptr);
        endpoint.set_owner_resolver({});
        endpoint.set_filter({});
        OutputDebugStringA(("bus: not installed, this process runs alone (" + why + ")\n").c_str());
        if (reason) *reason = why;
        return false;
    }
    bridge = candidate.release();
    Win32SetBus(bridge);
    return true;
}

}  // namespace bus
