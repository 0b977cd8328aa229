/*
 * Maps handle values to shared objects in one process-wide table, and keeps the lists that let
 * waiting threads be woken. Win32MakeHandle stores an object under a fresh key, and
 * Win32LookupHandle hands out a copy of its shared_ptr. CloseHandle erases the key and runs
 * OnClose only when no other key names the same object. A Win32WaitScope lists the thread's own
 * condition with each object it waits on, and in one global list, for as long as it lives. The
 * table has its own mutex; both waiter lists are guarded by WaitLock().
 */
#include "platform/win32/handle.h"

#include <atomic>

#include <unordered_map>

namespace {

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Win32Object>> objects;
    // Handles are multiples of 4 starting well above the special values (NULL, -1, the
    // pseudo-handles), as on Windows; never reused within a run, so a stale handle stays invalid.
    std::uintptr_t next = 0x1000;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable;  // outlives static destructors of callers
    return *table;
}

// The value GetCurrentProcess returns: a pseudo-handle that is not in the table.
const std::uintptr_t kCurrentProcessPseudo = static_cast<std::uintptr_t>(-1);

}  // namespace

std::mutex& Win32Waitable::WaitLock() {
    // Never deleted, like the table, so waits and notifications made during static destruction
    // still lock a live mutex.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

namespace {

// Every thread inside a wait, for NotifyAllWaiters; under WaitLock().
std::vector<std::condition_variable*>& AllWaiters() {
    static auto* waiters = new std::vector<std::condition_variable*>;
    return *waiters;
}

// Bumped once for every return from Wait or WaitUntil, timeouts and spurious wake-ups included;
// relaxed order is enough because it is only read as a count.
std::atomic<unsigned long> g_wakeups{0};

// Removes only the first match, so an object passed twice to one scope holds the condition twice,
// and the destructor's loop removes it twice.
void Unlist(std::vector<std::condition_variable*>& list, std::condition_variable* cv) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == cv) {
            list.erase(it);
            return;
        }
    }
}

}  // namespace

void Win32Waitable::NotifyWaiters() {
    std::lock_guard lock(WaitLock());
    // notify_one is enough: each condition belongs to exactly one sleeping thread.
    for (std::condition_variable* cv : waiters_) cv->notify_one();
}

void Win32Waitable::NotifyAllWaiters() {
    std::lock_guard lock(WaitLock());
    for (std::condition_variable* cv : AllWaiters()) cv->notify_one();
}

Win32WaitScope::Win32WaitScope(std::unique_lock<std::mutex>& lock, Win32Waitable* const* objects, std::size_t count)
    : lock_(lock), objects_(objects), count_(count) {
    // One condition per thread: a thread is in at most one wait at a time.
    thread_local std::condition_variable own;
    cv_ = &own;
    AllWaiters().push_back(cv_);
    // Must run with WaitLock() held through `lock`, since these lists are changed here without
    // taking it.
    for (std::size_t i = 0; i < count_; ++i) objects_[i]->waiters_.push_back(cv_);
}

Win32WaitScope::~Win32WaitScope() {
    // Also changes the lists without locking, so the caller's `lock` must still hold WaitLock()
    // when the scope ends.
    for (std::size_t i = 0; i < count_; ++i) Unlist(objects_[i]->waiters_, cv_);
    Unlist(AllWaiters(), cv_);
}

void Win32WaitScope::Wait() {
    cv_->wait(lock_);
    g_wakeups.fetch_add(1, std::memory_order_relaxed);
}

bool Win32WaitScope::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    const bool notified = cv_->wait_until(lock_, deadline) == std::cv_status::no_timeout;
    g_wakeups.fetch_add(1, std::memory_order_relaxed);
    return notified;
}

std::size_t Win32WaitingThreads() {
    std::lock_guard lock(Win32Waitable::WaitLock());
    return AllWaiters().size();
}

unsigned long Win32WaitWakeups() { return g_wakeups.load(); }

HANDLE Win32MakeHandle(std::shared_ptr<Win32Object> object) {
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    // Keys go 0x1000, 0x1004, 0x1008 and so on; the counter only grows, so a closed handle's value
    // is never handed out again.
    std::uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Win32Object> Win32LookupHandle(HANDLE handle) {
    HandleTable& table = Table();
    {
        std::lock_guard lock(table.mutex);
        auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        // A copy of the shared_ptr, so the object survives a CloseHandle on another thread while
        // the caller still uses it.
        if (it != table.objects.end()) return it->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<Win32Object> object;
    bool last = true;
    HandleTable& table = Table();
    {
        std::lock_guard lock(table.mutex);
        auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == table.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        table.objects.erase(it);
        // Duplicated handles are separate keys sharing one object. After DuplicateHandle makes
        // 0x1004 from 0x1000, closing 0x1000 finds 0x1004 here and skips OnClose; closing 0x1004
        // then runs it.
        for (const auto& entry : table.objects) {
            if (entry.second == object) {
                last = false;
                break;
            }
        }
    }
    // Outside the table lock: closing a device may wait for its readers.
    if (last) object->OnClose();
    return TRUE;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(kCurrentProcessPseudo); }

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD options) {
    if (!target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<Win32Object> object = Win32LookupHandle(source);
    if (!object) return FALSE;
    *target = Win32MakeHandle(object);
    // The new handle is already in the table when the source is closed, so CloseHandle finds it
    // and does not run OnClose.
    if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(source);
    return *target ? TRUE : FALSE;
}
