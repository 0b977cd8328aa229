// Message queues: posting, cross-thread sends, timers and the message loop.
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/remote.h"
#include "platform/win32/sync.h"
#include "platform/win32/window_state.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <set>
#include <unordered_map>

namespace win32_detail {

// --- Queues --------------------------------------------------------------------------------

ThreadQueue::ThreadQueue() { wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

// Closes the eventfd only when the constructor obtained one; wakeFd is negative when eventfd
// failed.
ThreadQueue::~ThreadQueue() {
    if (wakeFd >= 0) close(wakeFd);
}

// Adds one to the eventfd counter, so a thread blocked in poll on wakeFd returns. Repeated wakes
// before a drain add up and still need only one read.
void ThreadQueue::Wake() {
    std::uint64_t one = 1;
    // A full counter (never in practice) still leaves the descriptor readable.
    [[maybe_unused]] ssize_t n = write(wakeFd, &one, sizeof one);
}

// One read returns the whole counter and resets it to zero. The descriptor is non-blocking, so a
// read with nothing pending fails at once instead of waiting. Callers drain before they check
// their conditions, so a wake that arrives after the check stays pending and ends the next poll.
void ThreadQueue::DrainWake() {
    std::uint64_t count;
    [[maybe_unused]] ssize_t n = read(wakeFd, &count, sizeof count);
}

namespace {

// Maps thread ids to their queues through weak pointers, so the registry never keeps a queue alive
// once its thread's holder and every other owner are gone.
struct QueueRegistry {
    std::mutex mutex;
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> byThread;
};

QueueRegistry& Queues() {
    // Allocated once and never deleted, so the registry is still usable from thread-exit
    // destructors that run while static objects are being torn down.
    static QueueRegistry* registry = new QueueRegistry;
    return *registry;
}

void CompleteCall(SentCall& call, int state, LRESULT result) {
    // The result is written before the atomic state store, so a sender that loads kDone also sees
    // the result.
    call.result = result;
    call.state.store(state);
    if (call.sender) call.sender->Wake();
}

// Declared ahead because QueueHolder's destructor needs it before its definition further down.
void ForgetThreadWindows(DWORD threadId);

// Ends the thread's queue when the thread ends: pending calls from other threads return 0 at
// once, posts start failing, and the thread's windows go away without their procedures
// (their objects may already be gone).
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    // Steps run in this order. Marking the queue dead under its mutex makes later posts, timers
    // and sends fail. Pending calls are then cancelled outside the lock. Last, the registry entry
    // and the thread's windows are dropped.
    ~QueueHolder() {
        if (!queue) return;
        std::deque<std::shared_ptr<SentCall>> pending;
        {
            std::lock_guard lock(queue->mutex);
            queue->alive = false;
            pending.swap(queue->sent);
            queue->posted.clear();
            queue->timers.clear();
        }
        for (auto& call : pending) {
            int expected = SentCall::kQueued;
            // Only a call still in kQueued is cancelled; a call already taken to kRunning or kDone
            // keeps its own completion.
            if (call->state.compare_exchange_strong(expected, SentCall::kCancelled))
                CompleteCall(*call, SentCall::kCancelled, 0);
        }
        {
            QueueRegistry& registry = Queues();
            std::lock_guard lock(registry.mutex);
            registry.byThread.erase(queue->threadId);
        }
        ForgetThreadWindows(queue->threadId);
    }
};

// One holder per thread; its destructor runs when the thread exits, and only if the thread ever
// created a queue.
thread_local QueueHolder t_holder;

}  // namespace

// Creates the calling thread's queue on first use and registers it under the thread id. Later
// calls return the same queue.
std::shared_ptr<ThreadQueue> CurrentQueue() {
    if (!t_holder.queue) {
        auto queue = std::make_shared<ThreadQueue>();
        queue->threadId = GetCurrentThreadId();
        QueueRegistry& registry = Queues();
        std::lock_guard lock(registry.mutex);
        registry.byThread[queue->threadId] = queue;
        t_holder.queue = std::move(queue);
    }
    return t_holder.queue;
}

// Reports without creating a queue, unlike CurrentQueue.
bool CurrentThreadHasQueue() { return t_holder.queue != nullptr; }

namespace {
// Bumped once for every call queued to another thread; code that compares two readings can tell
// whether a cross-thread send happened in between.
std::atomic<unsigned> g_sendGeneration{0};
}

unsigned SendGeneration() { return g_sendGeneration.load(); }

// Works on the calling thread's queue only, and does nothing if the thread has none. Calls whose
// sender is one of the listed threads are removed and completed as cancelled with result 0. A call
// with no sender counts as thread 0.
void CancelSendsFromThreads(const std::vector<DWORD>& threadIds) {
    ThreadQueue* queue = t_holder.queue.get();
    if (!queue) return;
    std::vector<std::shared_ptr<SentCall>> cancelled;
    {
        std::lock_guard lock(queue->mutex);
        for (auto it = queue->sent.begin(); it != queue->sent.end();) {
            DWORD from = (*it)->sender ? (*it)->sender->threadId : 0;
            if (std::find(threadIds.begin(), threadIds.end(), from) != threadIds.end()) {
                cancelled.push_back(*it);
                it = queue->sent.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& call : cancelled) {
        int expected = SentCall::kQueued;
        if (call->state.compare_exchange_strong(expected, SentCall::kCancelled))
            CompleteCall(*call, SentCall::kCancelled, 0);
    }
}

// Null when no queue was registered for the id or its queue has already been destroyed, since
// lock() on an expired weak pointer yields null.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId) {
    QueueRegistry& registry = Queues();
    std::lock_guard lock(registry.mutex);
    auto it = registry.byThread.find(threadId);
    return it == registry.byThread.end() ? nullptr : it->second.lock();
}

// --- Window registry -----------------------------------------------------------------------

std::mutex& StateLock() {
    // Never deleted, for the same reason as the queue registry. It guards the window map and the
    // Window fields read under it.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

namespace {

// Keyed by the low 32 bits of the HWND, the serial; the high bits only identify this process.
struct WindowRegistry {
    std::map<std::uintptr_t, std::shared_ptr<Window>> bySerial;
};

WindowRegistry& Windows() {
    static WindowRegistry* registry = new WindowRegistry;
    return *registry;
}

// The process id shifted into the high 32 bits. With pid 1234 and serial 5, the handle is 1234 <<
// 32 | 5.
std::uintptr_t ProcessBits() {
    static const std::uintptr_t bits = static_cast<std::uintptr_t>(getpid()) << 32;
    return bits;
}

// Starts at 1, so no window gets serial 0; Win32IsLocalHwnd rejects serial 0.
std::atomic<std::uint32_t> g_nextSerial{1};

// Removes every window owned by the thread. The removed windows are kept in gone until after the
// state lock is released, so their destructors never run while StateLock is held.
void ForgetThreadWindows(DWORD threadId) {
    std::vector<std::shared_ptr<Window>> gone;
    {
        std::lock_guard lock(StateLock());
        auto& map = Windows().bySerial;
        for (auto it = map.begin(); it != map.end();) {
            if (it->second->queue && it->second->queue->threadId == threadId) {
                gone.push_back(it->second);
                it = map.erase(it);
            } else {
                ++it;
            }
        }
    }
}

}  // namespace

// Combines this process's bits with a fresh serial, so handles from different processes differ
// even when their serials match.
HWND NewHwnd() {
    return reinterpret_cast<HWND>(ProcessBits() | g_nextSerial.fetch_add(1));
}

// The caller must hold StateLock. A handle whose high bits belong to another process is rejected
// before the lookup, so a foreign handle with a matching serial never resolves.
std::shared_ptr<Window> FindWindowLocked(HWND hwnd) {
    auto value = reinterpret_cast<std::uintptr_t>(hwnd);
    if ((value & ~std::uintptr_t{0xFFFFFFFF}) != ProcessBits()) return nullptr;
    auto& map = Windows().bySerial;
    auto it = map.find(value & 0xFFFFFFFF);
    return it == map.end() ? nullptr : it->second;
}

// Caller holds StateLock. An entry with the same serial is replaced.
void AddWindowLocked(const std::shared_ptr<Window>& window) {
    Windows().bySerial[reinterpret_cast<std::uintptr_t>(window->hwnd) & 0xFFFFFFFF] = window;
}

void RemoveWindowLocked(HWND hwnd) {
    Windows().bySerial.erase(reinterpret_cast<std::uintptr_t>(hwnd) & 0xFFFFFFFF);
}

// Caller holds StateLock. Returns strong references in serial order, so the windows stay valid
// after the lock is dropped.
std::vector<std::shared_ptr<Window>> AllWindowsLocked() {
    std::vector<std::shared_ptr<Window>> all;
    for (auto& entry : Windows().bySerial) all.push_back(entry.second);
    return all;
}

// Drops what is queued for a window that is being destroyed: its posted messages, its timers,
// and calls other threads are still waiting on (they return 0).
void PurgeWindowFromQueue(ThreadQueue& queue, HWND hwnd) {
    // Calls are collected under the queue mutex but completed after it is released, because
    // completing one wakes the sender's queue.
    std::vector<std::shared_ptr<SentCall>> cancelled;
    {
        std::lock_guard lock(queue.mutex);
        std::erase_if(queue.posted, [&](const MSG& m) { return m.hwnd == hwnd; });
        std::erase_if(queue.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
        for (auto it = queue.sent.begin(); it != queue.sent.end();) {
            if ((*it)->hwnd == hwnd) {
                cancelled.push_back(*it);
                it = queue.sent.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& call : cancelled) {
        int expected = SentCall::kQueued;
        if (call->state.compare_exchange_strong(expected, SentCall::kCancelled))
            CompleteCall(*call, SentCall::kCancelled, 0);
    }
}

// Calls a window's procedure on the calling (owner) thread. 0 when the window is gone.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The procedure is read under the state lock but called after releasing it, so it can create,
    // find or destroy windows without deadlocking.
    WNDPROC proc = nullptr;
    {
        std::lock_guard lock(StateLock());
        if (auto window = FindWindowLocked(hwnd)) proc = window->proc;
    }
    if (!proc) return 0;
    return proc(hwnd, message, wParam, lParam);
}

}  // namespace win32_detail

using namespace win32_detail;

// True only for handles minted by NewHwnd in this process; serial 0 is excluded.
bool Win32IsLocalHwnd(HWND hwnd) {
    auto value = reinterpret_cast<std::uintptr_t>(hwnd);
    return (value & ~std::uintptr_t{0xFFFFFFFF}) == ProcessBits() && (value & 0xFFFFFFFF) != 0;
}

// --- Timers --------------------------------------------------------------------------------

namespace {

// Timers fall due on the system tick, as Windows timers do; below 10 ms they run at 10 ms.
SteadyTime TimerDue(SteadyTime from, UINT elapseMs) {
    // Adds the interval, then rounds up to the next multiple of kWin32TickNs. A sum already on a
    // multiple stays as it is, and an interval of 3 ms is treated as 10 ms.
    if (elapseMs < 10) elapseMs = 10;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(from.time_since_epoch()).count() +
              static_cast<std::int64_t>(elapseMs) * 1'000'000;
    std::int64_t aligned = (ns + kWin32TickNs - 1) / kWin32TickNs * kWin32TickNs;
    return SteadyTime(std::chrono::duration_cast<SteadyTime::duration>(std::chrono::nanoseconds(aligned)));
}

// Thread timers (no window) draw ids from this shared counter, which starts at 1, so a thread
// timer's id is never 0.
std::atomic<UINT_PTR> g_nextThreadTimerId{1};

}  // namespace

// A window timer keeps the caller's id, and setting it again replaces the existing entry with a
// fresh due time. A thread timer ignores the id it is given and always gets a new one. The queue
// is woken so a loop already waiting recomputes its poll timeout.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    std::shared_ptr<ThreadQueue> queue;
    if (hwnd) {
        std::lock_guard lock(StateLock());
        auto window = FindWindowLocked(hwnd);
        if (!window || window->destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        queue = window->queue;
    } else {
        queue = CurrentQueue();
        id = g_nextThreadTimerId.fetch_add(1);
    }
    {
        std::lock_guard lock(queue->mutex);
        if (!queue->alive) {
            SetLastError(ERROR_INVALID_THREAD_ID);
            return 0;
        }
        Timer timer{hwnd, id, elapseMs, proc, TimerDue(std::chrono::steady_clock::now(), elapseMs)};
        auto it = std::find_if(queue->timers.begin(), queue->timers.end(),
                               [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        if (it != queue->timers.end())
            *it = timer;
        else
            queue->timers.push_back(timer);
    }
    queue->Wake();
    // A window timer set with id 0 still reports 1, so the result is nonzero on success.
    return id == 0 ? 1 : id;
}

// Also accepts a window that is being destroyed. TRUE only when a matching timer entry was
// removed; clearing queued WM_TIMER messages alone returns FALSE.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    std::shared_ptr<ThreadQueue> queue;
    if (hwnd) {
        std::lock_guard lock(StateLock());
        auto window = FindWindowLocked(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        queue = window->queue;
    } else {
        queue = CurrentQueue();
    }
    std::lock_guard lock(queue->mutex);
    auto before = queue->timers.size();
    std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // A WM_TIMER already taken from the queue but not yet dispatched is not recalled; one
    // generated later is never produced.
    std::erase_if(queue->posted, [&](const MSG& m) {
        return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id;
    });
    return queue->timers.size() != before ? TRUE : FALSE;
}

// --- Posting -------------------------------------------------------------------------------

namespace {

// A null hwnd matches every message, thread messages included. A range of 0 to 0 admits every
// message number.
bool InFilter(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd && m.hwnd != hwnd) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

// Fails once the owning thread has ended. The message is stamped with the tick count, and the wake
// is sent after the mutex is released.
BOOL PostToQueue(ThreadQueue& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard lock(queue.mutex);
        if (!queue.alive) {
            SetLastError(ERROR_INVALID_THREAD_ID);
            return FALSE;
        }
        queue.posted.push_back(MSG{hwnd, message, wParam, lParam, GetTickCount(), {}});
    }
    queue.Wake();
    return TRUE;
}

// Child windows and windows being destroyed get no broadcasts.
std::vector<HWND> LocalTopLevelWindows() {
    std::vector<HWND> list;
    std::lock_guard lock(StateLock());
    for (auto& window : AllWindowsLocked())
        if (!(window->style & WS_CHILD) && !window->destroying) list.push_back(window->hwnd);
    return list;
}

}  // namespace

// A null hwnd posts a thread message to the caller's own queue. A broadcast reports TRUE whatever
// the individual posts return. A handle from another process is handed to the bus, and fails if
// there is no bus or the message has no bus id.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) return PostToQueue(*CurrentQueue(), nullptr, message, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        for (HWND target : LocalTopLevelWindows()) PostMessageW(target, message, wParam, lParam);
        if (Win32Bus* bus = Win32GetBus()) {
            if (UINT busMessage = Win32MessageToBus(message))
                bus->Broadcast(busMessage, wParam, lParam, false, 0);
        }
        return TRUE;
    }
    if (!Win32IsLocalHwnd(hwnd)) {
        Win32Bus* bus = Win32GetBus();
        UINT busMessage = Win32MessageToBus(message);
        if (!bus || !busMessage) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        return bus->Post(hwnd, busMessage, wParam, lParam);
    }
    std::shared_ptr<ThreadQueue> queue;
    {
        std::lock_guard lock(StateLock());
        auto window = FindWindowLocked(hwnd);
        if (window) queue = window->queue;
    }
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return PostToQueue(*queue, hwnd, message, wParam, lParam);
}

// Fails for a thread that never created a queue or whose queue has ended.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    auto queue = QueueOfThread(threadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return PostToQueue(*queue, nullptr, message, wParam, lParam);
}

// Only sets a flag: TakeMessage produces WM_QUIT after every posted message that matches the
// filter, and a second call before retrieval only replaces the exit code.
void PostQuitMessage(int exitCode) {
    auto queue = CurrentQueue();
    {
        std::lock_guard lock(queue->mutex);
        queue->quit = true;
        queue->quitCode = exitCode;
    }
    queue->Wake();
}

// --- Sending -------------------------------------------------------------------------------

namespace {

// Handles every call other threads have queued for this thread. True if any ran.
bool ServeSentCalls(ThreadQueue& queue) {
    // Each call is popped under the mutex but run without it, so the procedure can post or send. A
    // call that is no longer kQueued (cancelled, or timed out by its sender) is skipped. sendDepth
    // stays raised while the procedure runs, for InSendMessage.
    bool any = false;
    for (;;) {
        std::shared_ptr<SentCall> call;
        {
            std::lock_guard lock(queue.mutex);
            if (queue.sent.empty()) return any;
            call = queue.sent.front();
            queue.sent.pop_front();
        }
        int expected = SentCall::kQueued;
        if (!call->state.compare_exchange_strong(expected, SentCall::kRunning)) continue;
        any = true;
        ++queue.sendDepth;
        LRESULT result = CallProc(call->hwnd, call->message, call->wParam, call->lParam);
        --queue.sendDepth;
        CompleteCall(*call, SentCall::kDone, result);
    }
}

// Blocks in poll on the queue's wake descriptor (and the loop descriptors when withFds) for at
// most timeoutMs (-1: no limit). Runs the callbacks of ready loop descriptors.
void WaitOnQueue(ThreadQueue& queue, int timeoutMs, bool withFds) {
    // fds[0] is always the wake descriptor; order[i] names the loop descriptor at fds[i + 1]. An
    // entry that reports pending data forces a zero timeout and runs its callback even if poll
    // marks it not ready.
    std::vector<pollfd> fds{{queue.wakeFd, POLLIN, 0}};
    std::vector<int> order;
    if (withFds) {
        for (auto& [fd, entry] : queue.fds) {
            if (entry.hasPending && entry.hasPending()) timeoutMs = 0;
            fds.push_back({fd, POLLIN, 0});
            order.push_back(fd);
        }
    }
    int n = poll(fds.data(), fds.size(), timeoutMs);
    if (n < 0) return;  // EINTR: the caller checks its conditions again
    for (std::size_t i = 0; i < order.size(); ++i) {
        int fd = order[i];
        auto it = queue.fds.find(fd);
        if (it == queue.fds.end()) continue;  // removed by an earlier callback
        bool ready = (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        if (!ready && !(it->second.hasPending && it->second.hasPending())) continue;
        auto callback = it->second.onReadable;  // the callback may remove its own entry
        if (callback) callback();
    }
}

int MsUntil(SteadyTime when) {
    auto now = std::chrono::steady_clock::now();
    if (when <= now) return 0;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - now).count() + 1;
    return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

// Waits for a call queued to another thread of this process. timeoutMs INFINITE waits for
// ever. Returns false when the call did not run (owner gone, window destroyed, timed out).
bool WaitForCall(const std::shared_ptr<SentCall>& call, DWORD timeoutMs, LRESULT* result) {
    // Runs on the sending thread, whose own queue is the call's sender. The deadline is only used
    // when timeoutMs is finite.
    ThreadQueue& self = *call->sender;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        self.DrainWake();
        int state = call->state.load();
        if (state == SentCall::kDone) {
            *result = call->result;
            return true;
        }
        if (state == SentCall::kCancelled) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        // Calls sent to this thread meanwhile run here, so two threads sending to each other
        // both make progress.
        if (ServeSentCalls(self)) continue;
        int waitMs = -1;
        if (timeoutMs != INFINITE) {
            waitMs = MsUntil(deadline);
            if (waitMs == 0 && std::chrono::steady_clock::now() >= deadline) {
                int expected = SentCall::kQueued;
                // If the CAS fails, the receiver has already taken the call. If it is finished,
                // the next pass returns kDone; if it is running, the wait goes on without a limit.
                if (call->state.compare_exchange_strong(expected, SentCall::kCancelled)) {
                    SetLastError(ERROR_TIMEOUT);
                    return false;
                }
                // Already running: its parameters may point into our memory, so wait for it.
                timeoutMs = INFINITE;
                continue;
            }
        }
        WaitOnQueue(self, waitMs, false);
    }
}

}  // namespace

// Holds only a weak reference, so the waker never keeps the queue alive, and calling it after the
// thread has ended does nothing.
std::function<void()> win32_detail::CurrentThreadWaker() {
    std::weak_ptr<ThreadQueue> queue = CurrentQueue();
    return [queue] {
        if (auto q = queue.lock()) q->Wake();
    };
}

// Returns when done() holds or the deadline passes. Meanwhile it runs calls other threads send to
// this one, so a thread waiting here cannot stall a sender that is waiting on it.
void win32_detail::WaitServingSends(const std::function<bool()>& done, SteadyTime deadline) {
    ThreadQueue& self = *CurrentQueue();
    for (;;) {
        self.DrainWake();
        if (done()) return;
        if (ServeSentCalls(self)) continue;
        const int waitMs = MsUntil(deadline);
        if (waitMs == 0) return;
        WaitOnQueue(self, waitMs, false);
    }
}

namespace {

// A window on the calling thread gets its procedure called directly, with nothing queued. The
// state lock is taken before the target queue's mutex, which is the nesting order TakeMessage
// relies on.
bool SendLocal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
               LRESULT* result) {
    std::shared_ptr<ThreadQueue> target;
    std::shared_ptr<SentCall> call;
    {
        std::lock_guard lock(StateLock());
        auto window = FindWindowLocked(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        target = window->queue;
        if (target->threadId != GetCurrentThreadId()) {
            // A window on its way out takes no more calls from other threads: its owner may be
            // waiting for the very thread that sends. Queued under the state lock, so a
            // destruction that starts later finds the call and cancels it.
            if (window->destroying) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return false;
            }
            call = std::make_shared<SentCall>();
            call->hwnd = hwnd;
            call->message = message;
            call->wParam = wParam;
            call->lParam = lParam;
            call->sender = CurrentQueue();
            std::lock_guard queueLock(target->mutex);
            if (!target->alive) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return false;
            }
            target->sent.push_back(call);
        }
    }
    if (!call) {
        *result = CallProc(hwnd, message, wParam, lParam);
        return true;
    }
    target->Wake();
    // Bumped only after the call is queued and its target woken.
    g_sendGeneration.fetch_add(1);
    // Under the wait lock, so a waiter between its check and its sleep cannot miss it.
    Win32Waitable::NotifyAllWaiters();
    return WaitForCall(call, timeoutMs, result);
}

// The result is zeroed first, so every failure path reports 0. A broadcast sends to each local
// top-level window in turn, ignores their results and returns true. A null hwnd falls through to
// SendLocal, which looks it up like any other handle.
bool SendAny(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD timeoutMs,
             LRESULT* result) {
    *result = 0;
    if (hwnd == HWND_BROADCAST) {
        for (HWND target : LocalTopLevelWindows()) {
            LRESULT ignored;
            SendLocal(target, message, wParam, lParam, timeoutMs, &ignored);
        }
        if (Win32Bus* bus = Win32GetBus()) {
            if (UINT busMessage = Win32MessageToBus(message))
                bus->Broadcast(busMessage, wParam, lParam, true, timeoutMs);
        }
        return true;
    }
    if (hwnd && !Win32IsLocalHwnd(hwnd)) {
        Win32Bus* bus = Win32GetBus();
        UINT busMessage = Win32MessageToBus(message);
        if (!bus || !busMessage) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        bool ok = false;
        *result = bus->Send(hwnd, busMessage, wParam, lParam, timeoutMs, &ok);
        if (!ok) *result = 0;
        return ok;
    }
    return SendLocal(hwnd, message, wParam, lParam, timeoutMs, result);
}

}  // namespace

// The result is whatever SendAny stored, so a failed send reads as 0.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    SendAny(hwnd, message, wParam, lParam, INFINITE, &result);
    return result;
}

// The flags argument is not used. Returns 1 when the call ran, 0 otherwise; the result is written
// either way, 0 on failure.
LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT,
                            UINT timeoutMs, PDWORD_PTR result) {
    LRESULT value = 0;
    bool ok = SendAny(hwnd, message, wParam, lParam, timeoutMs, &value);
    if (result) *result = static_cast<DWORD_PTR>(value);
    return ok ? 1 : 0;
}

// True only while ServeSentCalls is running a call from another thread. Direct calls on the same
// thread do not count.
BOOL InSendMessage() { return CurrentQueue()->sendDepth > 0 ? TRUE : FALSE; }

// --- The loop ------------------------------------------------------------------------------

namespace {

// Finds the next message for the filter, in Windows' order: posted messages, then WM_QUIT
// once nothing posted is left, then WM_PAINT, then due timers. Sent calls are served before.
bool TakeMessage(ThreadQueue& queue, MSG* out, HWND hwnd, UINT lo, UINT hi, bool remove,
                 SteadyTime* nextDue) {
    *nextDue = SteadyTime::max();
    {
        // Posted messages are scanned in arrival order, and the first one that passes the filter
        // wins even when earlier ones are skipped.
        std::lock_guard lock(queue.mutex);
        for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
            if (!InFilter(*it, hwnd, lo, hi)) continue;
            *out = *it;
            if (remove) queue.posted.erase(it);
            return true;
        }
        if (queue.quit) {
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount(), {}};
            if (remove) queue.quit = false;
            return true;
        }
    }
    {
        // The state lock is never taken inside a queue lock (senders nest them the other way).
        std::lock_guard state(StateLock());
        for (auto& window : AllWindowsLocked()) {
            // WM_PAINT is offered for windows of this queue only, and only while needsPaint is
            // set; it is never removed here.
            if (window->queue.get() != &queue || !window->needsPaint) continue;
            MSG m{window->hwnd, WM_PAINT, 0, 0, GetTickCount(), {}};
            if (!InFilter(m, hwnd, lo, hi)) continue;
            *out = m;
            return true;  // stays until the window validates itself
        }
    }
    std::lock_guard lock(queue.mutex);
    auto now = std::chrono::steady_clock::now();
    for (auto& timer : queue.timers) {
        MSG m{timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), GetTickCount(), {}};
        if (!InFilter(m, hwnd, lo, hi)) continue;
        // nextDue keeps the earliest due time among filtered timers that are not yet due. It stays
        // at max when a message is returned earlier or when no timer matches.
        if (timer.due <= now) {
            *out = m;
            // One WM_TIMER per expiry; missed periods are not made up.
            if (remove) timer.due = TimerDue(now, timer.elapseMs);
            return true;
        }
        *nextDue = std::min(*nextDue, timer.due);
    }
    return false;
}

// Gets a message; when `wait`, blocks until one comes. Returns false when !wait and none.
bool PumpFor(MSG* msg, HWND hwnd, UINT lo, UINT hi, bool remove, bool wait) {
    // Each pass drains the wake counter, runs pending cross-thread calls, then looks for a
    // message. The message time and the cursor position are recorded for every message returned.
    auto queue = CurrentQueue();
    for (;;) {
        queue->DrainWake();
        ServeSentCalls(*queue);
        SteadyTime nextDue;
        if (TakeMessage(*queue, msg, hwnd, lo, hi, remove, &nextDue)) {
            queue->lastMessageTime = msg->time;
            GetCursorPos(&msg->pt);
            return true;
        }
        if (!wait) {
            // Let the loop descriptors deliver what they have, then look once more.
            WaitOnQueue(*queue, 0, true);
            ServeSentCalls(*queue);
            if (TakeMessage(*queue, msg, hwnd, lo, hi, remove, &nextDue)) {
                queue->lastMessageTime = msg->time;
                GetCursorPos(&msg->pt);
                return true;
            }
            return false;
        }
        // Waits until the earliest pending timer falls due, or without limit when there is none.
        // Posts, sends and loop descriptors end the wait earlier.
        WaitOnQueue(*queue, nextDue == SteadyTime::max() ? -1 : MsUntil(nextDue), true);
    }
}

}  // namespace

// A null msg gives -1 through the BOOL return. Otherwise it blocks until a message comes and
// returns FALSE only for WM_QUIT.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    PumpFor(msg, hwnd, filterMin, filterMax, true, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

// Never blocks. Loop descriptors are polled once with a zero timeout before it reports that no
// message is waiting.
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return PumpFor(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, false) ? TRUE
                                                                                          : FALSE;
}

// Returns once any message is available, and leaves it where it is: with remove false, nothing is
// taken and no timer is rescheduled.
BOOL WaitMessage() {
    MSG msg;
    PumpFor(&msg, nullptr, 0, 0, false, true);
    return TRUE;
}

// Does nothing and returns FALSE for every message.
BOOL TranslateMessage(const MSG*) { return FALSE; }

// A WM_TIMER carrying a callback in lParam (set by TakeMessage) goes to that callback instead of
// the window procedure. A message without a window then goes nowhere. After a WM_PAINT the whole
// window is validated, ending the WM_PAINT that TakeMessage keeps offering while the window needs
// painting.
LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    LRESULT result = CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) ValidateRect(msg->hwnd, nullptr);
    return result;
}

// The tick count stamped on the last message PumpFor returned on this thread.
DWORD GetMessageTime() { return CurrentQueue()->lastMessageTime; }

// Registers on the calling thread's queue, and the entry is only polled by that thread's loop. A
// second registration for the same descriptor replaces the first.
void Win32AddLoopFd(int fd, std::function<void()> onReadable, std::function<bool()> hasPending) {
    auto queue = CurrentQueue();
    queue->fds[fd] = LoopFd{std::move(onReadable), std::move(hasPending)};
}

// Safe to call from inside a descriptor's own callback; WaitOnQueue looks each entry up again
// before using it.
void Win32RemoveLoopFd(int fd) { CurrentQueue()->fds.erase(fd); }

// --- Between processes ---------------------------------------------------------------------

namespace {

// The process-wide set of message ids that other processes may deliver here.
struct MessageFilter {
    std::mutex mutex;
    std::set<UINT> admitted;
};

MessageFilter& Filter() {
    static MessageFilter* filter = new MessageFilter;
    return *filter;
}

}  // namespace

// Only MSGFLT_ADD and MSGFLT_REMOVE are accepted. The local set is updated first; the bus is told
// only when one exists and the message has a bus id.
BOOL ChangeWindowMessageFilter(UINT message, DWORD action) {
    if (action != MSGFLT_ADD && action != MSGFLT_REMOVE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Id 0 is what a failed registration gives; it must never open the filter.
    if (message == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard lock(Filter().mutex);
        if (action == MSGFLT_ADD)
            Filter().admitted.insert(message);
        else
            Filter().admitted.erase(message);
    }
    if (Win32Bus* bus = Win32GetBus()) {
        if (UINT busMessage = Win32MessageToBus(message))
            bus->MessageFilterChanged(busMessage, action == MSGFLT_ADD);
    }
    return TRUE;
}

// Reads the set under its mutex, so it is consistent with concurrent ChangeWindowMessageFilter
// calls.
bool Win32IsMessageAdmitted(UINT message) {
    std::lock_guard lock(Filter().mutex);
    return Filter().admitted.count(message) != 0;
}

// Maps the bus id back to a local message and refuses unknown or unadmitted ones. delivered is
// true if at least one target accepted.
LRESULT Win32DeliverFromOutside(HWND hwnd, UINT busMessage, WPARAM wParam, LPARAM lParam,
                                bool send, bool* delivered, UINT timeoutMs) {
    bool ok = false;
    LRESULT result = 0;
    UINT message = Win32MessageFromBus(busMessage);
    // WM_COPYDATA carries a copy the bus made in this process; everything else crosses only
    // when the receiver admitted it.
    bool admitted = message != 0 && (message == WM_COPYDATA || Win32IsMessageAdmitted(message));
    if (admitted) {
        std::vector<HWND> targets;
        if (hwnd == HWND_BROADCAST)
            targets = LocalTopLevelWindows();
        else if (Win32IsLocalHwnd(hwnd))
            targets.push_back(hwnd);
        // A send to several targets returns the result of the last one that succeeded. WM_COPYDATA
        // is never posted, only sent.
        for (HWND target : targets) {
            if (send) {
                LRESULT one = 0;
                if (SendLocal(target, message, wParam, lParam, timeoutMs, &one)) {
                    ok = true;
                    result = one;
                }
            } else if (message != WM_COPYDATA && PostMessageW(target, message, wParam, lParam)) {
                ok = true;
            }
        }
    }
    if (delivered) *delivered = ok;
    return result;
}

// With BSF_IGNORECURRENTTASK, only other processes are reached, through the bus, and local windows
// are skipped. Otherwise the broadcast goes through the local broadcast paths. Returns 1 in every
// case.
long BroadcastSystemMessageW(DWORD flags, LPDWORD, UINT message, WPARAM wParam, LPARAM lParam) {
    if (flags & BSF_IGNORECURRENTTASK) {
        if (Win32Bus* bus = Win32GetBus()) {
            if (UINT busMessage = Win32MessageToBus(message))
                bus->Broadcast(busMessage, wParam, lParam, !(flags & BSF_POSTMESSAGE), INFINITE);
        }
        return 1;
    }
    if (flags & BSF_POSTMESSAGE)
        PostMessageW(HWND_BROADCAST, message, wParam, lParam);
    else
        SendMessageW(HWND_BROADCAST, message, wParam, lParam);
    return 1;
}
