#include "platform/win32/remote.h"
#include "platform/win32/text.h"
#include "platform/win32/window.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Registered messages. Without a bus the ids are this process's own. With a bus, every name
// also has the bus's id, shared by the user's processes; the two may differ for names that
// were registered before the bus was installed (the system registers its names during static
// initialisation), so messages crossing the bus are translated at the boundary.

namespace {

std::wstring FoldCase(const wchar_t* name) {
    std::wstring folded(name);
    for (wchar_t& c : folded) c = textconv::ToLower(c);
    return folded;
}

constexpr UINT kFirst = 0xC000;
constexpr UINT kLast = 0xFFFF;
// Windows refuses atom names longer than 255 characters.
constexpr std::size_t kMaxAtomName = 255;

struct AtomTable {
    std::mutex mutex;
    std::unordered_map<std::wstring, UINT> localByName;  // folded name -> local id
    std::vector<std::wstring> names;                      // in registration order (as given)
    std::unordered_map<UINT, UINT> toBus;
    std::unordered_map<UINT, UINT> fromBus;
    std::vector<bool> used = std::vector<bool>(kLast - kFirst + 1, false);
    UINT next = kFirst;
};

AtomTable& Atoms() {
    static AtomTable* table = new AtomTable;
    return *table;
}

std::atomic<Win32Bus*> g_bus{nullptr};

// A free local id: `preferred` when it is free, else the next free one; 0 when full.
UINT AllocateLocked(AtomTable& table, UINT preferred) {
    if (preferred >= kFirst && preferred <= kLast && !table.used[preferred - kFirst]) {
        table.used[preferred - kFirst] = true;
        return preferred;
    }
    for (UINT id = table.next; id <= kLast; ++id) {
        if (!table.used[id - kFirst]) {
            table.used[id - kFirst] = true;
            table.next = id + 1;
            return id;
        }
    }
    return 0;
}

void MapLocked(AtomTable& table, UINT local, UINT bus) {
    if (bus < kFirst || bus > kLast) return;
    table.toBus[local] = bus;
    table.fromBus[bus] = local;
}

}  // namespace

UINT RegisterWindowMessageW(LPCWSTR name) {
    if (!name || !*name || std::wcslen(name) > kMaxAtomName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    AtomTable& table = Atoms();
    std::lock_guard lock(table.mutex);
    Win32Bus* bus = g_bus.load();
    std::wstring key = FoldCase(name);
    auto it = table.localByName.find(key);
    if (it != table.localByName.end()) return it->second;
    UINT busId = 0;
    if (bus) {
        busId = bus->RegisterMessage(name);
        if (busId < kFirst || busId > kLast) return 0;
    }
    UINT local = AllocateLocked(table, busId);
    if (local == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    table.localByName.emplace(std::move(key), local);
    table.names.emplace_back(name);
    if (bus) MapLocked(table, local, busId);
    return local;
}

void Win32SetBus(Win32Bus* bus) {
    AtomTable& table = Atoms();
    std::lock_guard lock(table.mutex);
    g_bus.store(bus);
    table.toBus.clear();
    table.fromBus.clear();
    if (!bus) return;
    for (const std::wstring& name : table.names) {
        UINT local = table.localByName[FoldCase(name.c_str())];
        MapLocked(table, local, bus->RegisterMessage(name));
    }
}

Win32Bus* Win32GetBus() { return g_bus.load(); }

UINT Win32MessageToBus(UINT message) {
    if (message < kFirst || message > kLast) return message;
    AtomTable& table = Atoms();
    std::lock_guard lock(table.mutex);
    auto it = table.toBus.find(message);
    return it == table.toBus.end() ? 0 : it->second;
}

UINT Win32MessageFromBus(UINT message) {
    if (message < kFirst || message > kLast) return message;
    AtomTable& table = Atoms();
    std::lock_guard lock(table.mutex);
    auto it = table.fromBus.find(message);
    return it == table.fromBus.end() ? 0 : it->second;
}
