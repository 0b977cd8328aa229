#include "platform/win32/handle.h"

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
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::condition_variable& Win32Waitable::WaitCondition() {
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
}

void Win32Waitable::NotifyWaiters() { WaitCondition().notify_all(); }

HANDLE Win32MakeHandle(std::shared_ptr<Win32Object> object) {
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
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
    if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(source);
    return *target ? TRUE : FALSE;
}
