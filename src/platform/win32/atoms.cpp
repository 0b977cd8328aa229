#include "platform/win32/remote.h"
#include "platform/win32/window.h"

#include <cwctype>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Registered names compare without regard to case, as Windows atoms do.
std::wstring FoldCase(const wchar_t* name) {
    std::wstring folded(name);
    for (wchar_t& c : folded) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return folded;
}

constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr UINT kLastRegisteredMessage = 0xFFFF;
// Windows refuses atom names longer than 255 characters.
constexpr std::size_t kMaxAtomName = 255;

struct AtomTable {
    std::mutex mutex;
    std::unordered_map<std::wstring, UINT> ids;
    UINT next = kFirstRegisteredMessage;
};

AtomTable& Atoms() {
    static AtomTable* table = new AtomTable;
    return *table;
}

}  // namespace

UINT RegisterWindowMessageW(LPCWSTR name) {
    if (!name || !*name || std::wcslen(name) > kMaxAtomName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (Win32Bus* bus = Win32GetBus()) {
        UINT id = bus->RegisterMessage(name);
        if (id < kFirstRegisteredMessage || id > kLastRegisteredMessage) return 0;
        return id;
    }
    AtomTable& table = Atoms();
    std::lock_guard lock(table.mutex);
    std::wstring key = FoldCase(name);
    auto it = table.ids.find(key);
    if (it != table.ids.end()) return it->second;
    if (table.next > kLastRegisteredMessage) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    UINT id = table.next++;
    table.ids.emplace(std::move(key), id);
    return id;
}
