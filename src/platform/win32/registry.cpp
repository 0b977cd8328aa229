/*
 * Keeps registry keys and values in one INI document on disk, a section per key and a text line
 * per value. FullPath turns a root or opened handle plus a subkey into the backslash path that
 * names a section. Value names pass through Escape, and data through Encode and Decode, to become
 * line text. Reads load the whole file without any lock. Every change to the file takes StoreLock,
 * reloads the store, edits the IniDocument and writes it back whole through SaveStore. In-memory
 * defaults answer lookups the store misses.
 */
#include "platform/win32/registry.h"

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/ini_document.h"
#include "platform/win32/text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <vector>

using win32_detail::IniDocument;
using win32_detail::IniNameEquals;

namespace {

// Read limit for the whole store, passed to Win32ReadFileWhole: 4u << 20 is 4 MiB.
constexpr std::size_t kMaxRegistryFile = 4u << 20;
// Largest value RegSetValueExW accepts and Decode builds from a hex line: 1u << 20 bytes, 1 MiB.
constexpr std::size_t kMaxValueBytes = 1u << 20;

// Object behind an opened key handle. It holds only the full key path and no loaded data, so each
// call on the handle loads the store again and acts on that path.
class RegKey : public Win32Object {
public:
    explicit RegKey(std::wstring path) : path(std::move(path)) {}
    const std::wstring path;  // "HKEY_CURRENT_USER\\SOFTWARE\\Dodaruvuri"
};

// XDG_CONFIG_HOME is used only when it is absolute. A relative or unset value falls back to
// HOME/.config, and to /.config when HOME is unset or empty.
std::string ConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/Dodaruvuri";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/") + "/.config/Dodaruvuri";
}

// Maps the three predefined root handles to their section-name prefixes. Any other handle gives
// null, which callers use to tell roots from opened keys.
const wchar_t* RootName(HKEY root) {
    if (root == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
    if (root == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
    if (root == HKEY_CLASSES_ROOT) return L"HKEY_CLASSES_ROOT";
    return nullptr;
}

// The full path for root + subKey, or empty when root is not a key.
std::wstring FullPath(HKEY root, LPCWSTR subKey) {
    std::wstring base;
    if (const wchar_t* name = RootName(root)) {
        base = name;
    } else if (auto key = Win32LookupHandleAs<RegKey>(root)) {
        base = key->path;
    } else {
        return std::wstring();
    }
    std::wstring sub = subKey ? subKey : L"";
    // A key name the store's section lines cannot hold is refused rather than mangled.
    if (sub.find_first_of(L"[]\r\n", 0) != std::wstring::npos) return std::wstring();
    // Forward slashes count as separators, just like backslashes.
    for (wchar_t& c : sub)
        if (c == L'/') c = L'\\';
    std::wstring path = base;
    std::size_t pos = 0;
    // Only non-empty segments are appended, so doubled or trailing separators vanish:
    // HKEY_CURRENT_USER with "Software//App/" becomes HKEY_CURRENT_USER\Software\App. A null or
    // empty subKey leaves the base path alone.
    while (pos < sub.size()) {
        std::size_t end = sub.find(L'\\', pos);
        if (end == std::wstring::npos) end = sub.size();
        if (end > pos) path += L"\\" + sub.substr(pos, end - pos);
        pos = end + 1;
    }
    return path;
}

// True when path equals ancestor or lies below it, ignoring case. The separator check stops a
// prefix match inside a name, so A\B is under A but AB is not.
bool IsAncestorOrSelf(const std::wstring& ancestor, const std::wstring& path) {
    if (path.size() < ancestor.size()) return false;
    if (!IniNameEquals(path.substr(0, ancestor.size()), ancestor)) return false;
    return path.size() == ancestor.size() || path[ancestor.size()] == L'\\';
}

// Escapes what would break the line format: '%', '=' and ';' at the start, line breaks, and
// blanks at either end.
std::wstring Escape(const std::wstring& text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        // A blank counts only as the first or last character; blanks inside the text stay as they
        // are.
        bool edgeBlank = (c == L' ' || c == L'\t') && (i == 0 || i + 1 == text.size());
        // Each escaped character becomes '%' and two hex digits of its low byte: "a=b" becomes
        // a%3Db and a leading space becomes %20. Every escaped character is ASCII, so the low byte
        // is the whole character.
        if (c == L'%' || c == L'=' || c == L'\r' || c == L'\n' || c == L'[' || c == L';' ||
            c == 0 || edgeBlank) {
            wchar_t hex[8];
            std::swprintf(hex, 8, L"%%%02X", static_cast<unsigned>(c) & 0xFF);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// Reverses Escape: a '%' followed by two hex digits becomes that character. A '%' without two
// digits after it is kept literally, so text not made by Escape still reads back.
std::wstring Unescape(const std::wstring& text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 2 < text.size() + 0 && std::iswxdigit(text[i + 1]) &&
            std::iswxdigit(text[i + 2])) {
            out += static_cast<wchar_t>(std::wcstoul(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Picks the most readable line form. A 4-byte REG_DWORD becomes dword:, a clean REG_SZ becomes
// sz:, and anything else becomes hex(type):. For example, REG_DWORD 1 gives dword:00000001, and
// type 3 with bytes 01 FF gives hex(3):01,ff.
std::wstring Encode(DWORD type, const BYTE* data, DWORD size) {
    if (type == REG_DWORD && size == 4) {
        DWORD value;
        std::memcpy(&value, data, 4);
        wchar_t text[32];
        std::swprintf(text, 32, L"dword:%08x", value);
        return text;
    }
    // REG_SZ uses the sz: form only when its bytes are whole wide characters ending in one NUL
    // with no other NUL inside. Otherwise it falls through to hex, so no byte is lost.
    if (type == REG_SZ && size % sizeof(wchar_t) == 0) {
        std::wstring text(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t));
        if (!text.empty() && text.back() == L'\0') {
            text.pop_back();
            if (text.find(L'\0') == std::wstring::npos) return L"sz:" + Escape(text);
        }
    }
    wchar_t prefix[32];
    std::swprintf(prefix, 32, L"hex(%u):", type);
    std::wstring out = prefix;
    for (DWORD i = 0; i < size; ++i) {
        wchar_t byte[4];
        // The first byte gets no leading comma.
        std::swprintf(byte, 4, i ? L",%02x" : L"%02x", data[i]);
        out += byte;
    }
    return out;
}

// Inverse of Encode. Returns false for text that matches none of the three forms or carries a
// malformed number.
bool Decode(const std::wstring& text, DWORD* type, std::vector<BYTE>* bytes) {
    bytes->clear();
    if (text.rfind(L"dword:", 0) == 0) {
        wchar_t* end = nullptr;
        unsigned long value = std::wcstoul(text.c_str() + 6, &end, 16);
        // Rejects an empty number and any characters after the hex digits.
        if (end == text.c_str() + 6 || *end) return false;
        DWORD dw = static_cast<DWORD>(value);
        bytes->resize(4);
        std::memcpy(bytes->data(), &dw, 4);
        *type = REG_DWORD;
        return true;
    }
    if (text.rfind(L"sz:", 0) == 0) {
        std::wstring value = Unescape(text.substr(3));
        // An sz: line stores the text without its terminator, so the terminator is added back
        // here. The returned REG_SZ bytes then end in NUL: "ab" yields three wide characters.
        value.push_back(L'\0');
        bytes->resize(value.size() * sizeof(wchar_t));
        std::memcpy(bytes->data(), value.data(), bytes->size());
        *type = REG_SZ;
        return true;
    }
    if (text.rfind(L"hex(", 0) == 0) {
        wchar_t* end = nullptr;
        unsigned long t = std::wcstoul(text.c_str() + 4, &end, 10);
        // The decimal type must be followed directly by "):". Nothing after that is a valid empty
        // value.
        if (!end || std::wcsncmp(end, L"):", 2) != 0) return false;
        const wchar_t* p = end + 2;
        while (*p) {
            wchar_t* next = nullptr;
            unsigned long byte = std::wcstoul(p, &next, 16);
            // Stops at kMaxValueBytes so one line cannot produce more than that many bytes. A
            // number above 0xFF or a non-hex character fails the whole line.
            if (next == p || byte > 0xFF || bytes->size() >= kMaxValueBytes) return false;
            bytes->push_back(static_cast<BYTE>(byte));
            p = next;
            if (*p == L',') ++p;
        }
        *type = static_cast<DWORD>(t);
        return true;
    }
    return false;
}

// Changes to the store: read, changed and written back under the process mutex and a lock
// file, so concurrent writers in other processes are serialised too. Readers take neither: the
// file is only ever replaced whole, so a reader sees the old or the new store.
std::mutex g_registryMutex;

// Holds the process mutex and then the lock file for its lifetime. Members are destroyed after the
// destructor body runs, so the file is closed before the mutex is released. Callers must check
// Held before changing the store.
class StoreLock {
public:
    StoreLock() : guard_(g_registryMutex) {
        std::string folder = Win32ConfigFolder();
        // Win32ConfigFolder makes the folder first, so the lock file can be created even when the
        // folder does not yet exist.
        fd_ = open((folder + "/registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // Another process that keeps the lock must not hang this one: after a while the change
        // is given up and its caller told.
        if (fd_ >= 0 && !Win32LockFileBounded(fd_)) held_ = false;
    }
    ~StoreLock() {
        if (fd_ >= 0) close(fd_);
    }
    bool Held() const { return held_; }

private:
    std::lock_guard<std::mutex> guard_;
    int fd_ = -1;
    // Starts true and becomes false only when the bounded lock attempt fails.
    bool held_ = true;
};

// False when the file exists but cannot be read (then nothing may be written over it).
bool LoadStore(IniDocument* doc) {
    std::string bytes;
    if (!Win32ReadFileWhole(Win32RegistryFile(), &bytes, kMaxRegistryFile))
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    doc->Parse(bytes);
    return true;
}

// Writes the serialised document in one atomic replace. Returns the failure's error code, or
// ERROR_WRITE_FAULT when none was set, so a failed save is never reported as ERROR_SUCCESS.
LSTATUS SaveStore(const IniDocument& doc) {
    if (!Win32WriteFileAtomic(Win32RegistryFile(), doc.Serialize())) {
        DWORD err = GetLastError();
        return static_cast<LSTATUS>(err ? err : ERROR_WRITE_FAULT);
    }
    return ERROR_SUCCESS;
}

bool KeyExists(const IniDocument& doc, const std::wstring& path) {
    // Root keys always exist; others when their section or a subkey's section does.
    if (path.find(L'\\') == std::wstring::npos) return true;
    // Any section at or below path makes path exist, so a key that exists only as the parent of
    // others still opens.
    for (const std::wstring& section : doc.Sections())
        if (IsAncestorOrSelf(path, section)) return true;
    return false;
}

// Values answered when the store holds none of their own; never written to the file.
struct DefaultValue {
    std::wstring path;
    std::wstring name;
    std::wstring text;
};
// Guards Defaults(); every reader and writer of the list takes it.
std::mutex g_defaultsMutex;
std::vector<DefaultValue>& Defaults() {
    static std::vector<DefaultValue> defaults;
    return defaults;
}

// Uses an ancestor match, so every key above a default value's key also opens.
bool DefaultKeyExists(const std::wstring& path) {
    std::lock_guard<std::mutex> lock(g_defaultsMutex);
    for (const DefaultValue& d : Defaults())
        if (IsAncestorOrSelf(path, d.path)) return true;
    return false;
}

// Exact match on both path and name, ignoring case. There is one entry per pair, because
// Win32SetDefaultRegistryValue updates a matching entry in place.
bool FindDefault(const std::wstring& path, const std::wstring& name, std::wstring* text) {
    std::lock_guard<std::mutex> lock(g_defaultsMutex);
    for (const DefaultValue& d : Defaults()) {
        if (IniNameEquals(d.path, path) && IniNameEquals(d.name, name)) {
            *text = d.text;
            return true;
        }
    }
    return false;
}

// Each open makes a new handle that owns its own RegKey, which RegCloseKey releases. A null handle
// is reported as ERROR_OUTOFMEMORY.
LSTATUS OpenHandle(const std::wstring& path, PHKEY result) {
    HANDLE handle = Win32MakeHandle(std::make_shared<RegKey>(path));
    if (!handle) return ERROR_OUTOFMEMORY;
    *result = reinterpret_cast<HKEY>(handle);
    return ERROR_SUCCESS;
}

}  // namespace

// Returns the path only; unlike Win32ConfigFolder, it creates nothing.
std::string Win32RegistryFile() { return ConfigFolder() + "/registry.ini"; }

std::string Win32ConfigFolder() {
    std::string folder = ConfigFolder();
    // The config folder above it too; both private to the user.
    std::string parent = folder.substr(0, folder.rfind('/'));
    mkdir(parent.c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    return folder;
}

// A key counts as present when the store or a default value has it or something below it. The
// returned handle carries only the resolved path.
LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::wstring path = FullPath(root, subKey);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    IniDocument doc;
    // An unreadable store is refused rather than treated as empty.
    if (!LoadStore(&doc)) return ERROR_ACCESS_DENIED;
    if (!KeyExists(doc, path) && !DefaultKeyExists(path)) return ERROR_FILE_NOT_FOUND;
    return OpenHandle(path, result);
}

void Win32SetDefaultRegistryValue(HKEY root, LPCWSTR subKey, LPCWSTR valueName, const std::wstring& text) {
    const std::wstring path = FullPath(root, subKey);
    if (path.empty()) return;
    const std::wstring name = valueName ? valueName : L"";
    std::lock_guard<std::mutex> lock(g_defaultsMutex);
    for (DefaultValue& d : Defaults()) {
        if (IniNameEquals(d.path, path) && IniNameEquals(d.name, name)) {
            d.text = text;
            return;
        }
    }
    Defaults().push_back({path, name, text});
}

// Checks first without the lock, so opening an existing key never writes. A new key is checked
// again under the lock, because another process may have created it between the two loads;
// disposition reflects that second check.
LSTATUS RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM,
                        LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::wstring path = FullPath(root, subKey);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    IniDocument doc;
    if (!LoadStore(&doc)) return ERROR_ACCESS_DENIED;
    bool existed = KeyExists(doc, path);
    if (!existed) {
        // Only a new key changes the store.
        StoreLock lock;
        if (!lock.Held()) return ERROR_TIMEOUT;
        if (!LoadStore(&doc)) return ERROR_ACCESS_DENIED;
        existed = KeyExists(doc, path);
        if (!existed) {
            // A key is an empty section, and adding the section is what makes KeyExists see it.
            doc.AddSection(path);
            if (LSTATUS status = SaveStore(doc)) return status;
        }
    }
    if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return OpenHandle(path, result);
}

// Predefined roots are never real handles, so closing one succeeds without effect. Handles of
// other kinds are rejected rather than closed here.
LSTATUS RegCloseKey(HKEY key) {
    if (RootName(key)) return ERROR_SUCCESS;
    if (!Win32LookupHandleAs<RegKey>(key)) return ERROR_INVALID_HANDLE;
    return CloseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
    // A null subKey makes FullPath return the key's own path.
    std::wstring path = FullPath(key, nullptr);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    if (data && !dataSize) return ERROR_INVALID_PARAMETER;
    IniDocument doc;
    if (!LoadStore(&doc)) return ERROR_ACCESS_DENIED;
    std::wstring text;
    // Value names are stored escaped, so the lookup escapes them the same way RegSetValueExW does.
    if (!doc.Get(path, Escape(valueName ? valueName : L""), &text)) {
        std::wstring fallback;
        if (!FindDefault(path, valueName ? valueName : L"", &fallback)) return ERROR_FILE_NOT_FOUND;
        // A default becomes an sz: line so it goes through the same Decode path and comes back as
        // REG_SZ with its terminator.
        text = L"sz:" + Escape(fallback);
    }
    DWORD valueType = REG_NONE;
    std::vector<BYTE> bytes;
    if (!Decode(text, &valueType, &bytes)) return ERROR_FILE_NOT_FOUND;  // damaged line
    if (type) *type = valueType;
    // A null dataSize asks for the type only. A null data reports the needed size. A buffer that
    // is too small gets the needed size with ERROR_MORE_DATA, and nothing is copied; for example,
    // REG_SZ "ab" needs 3 * sizeof(wchar_t) bytes.
    if (!dataSize) return ERROR_SUCCESS;
    DWORD room = *dataSize;
    *dataSize = static_cast<DWORD>(bytes.size());
    if (!data) return ERROR_SUCCESS;
    if (room < bytes.size()) return ERROR_MORE_DATA;
    // An empty value has no buffer to copy from.
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataSize) {
    std::wstring path = FullPath(key, nullptr);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    // Checked before the lock is taken, so invalid input never touches the store. A REG_DWORD must
    // be exactly 4 bytes to match the dword: form.
    if ((!data && dataSize) || dataSize > kMaxValueBytes) return ERROR_INVALID_PARAMETER;
    if (type == REG_DWORD && dataSize != 4) return ERROR_INVALID_PARAMETER;
    // Load, change and save all happen under the lock, so a value another process wrote meanwhile
    // is kept.
    StoreLock lock;
    if (!lock.Held()) return ERROR_TIMEOUT;
    IniDocument doc;
    if (!LoadStore(&doc)) return ERROR_ACCESS_DENIED;
    // The whole document is rewritten, even for a single value.
    doc.Set(path, Escape(valueName ? valueName : L""), Encode(type, data, dataSize));
    return SaveStore(doc);
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    std::wstring path = FullPath(key, nullptr);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    StoreLock lock;
    if (!lock.Held()) return ERROR_TIMEOUT;
    IniDocument doc;
    if (!LoadStore(&doc)) return ERROR_ACCESS_DENIED;
    std::wstring name = Escape(valueName ? valueName : L"");
    // An absent value returns without rewriting the file. Defaults are not touched, so a name
    // whose store value is deleted is answered by its default again.
    if (!doc.Get(path, name, nullptr)) return ERROR_FILE_NOT_FOUND;
    doc.EraseKey(path, name);
    return SaveStore(doc);
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    std::wstring path = FullPath(key, subKey);
    if (path.empty()) return ERROR_INVALID_HANDLE;
    StoreLock lock;
    if (!lock.Held()) return ERROR_TIMEOUT;
    IniDocument doc;
    if (!LoadStore(&doc)) return ERROR_ACCESS_DENIED;
    // Root paths always exist, so a root key with a null subKey removes every section under that
    // root.
    if (!KeyExists(doc, path)) return ERROR_FILE_NOT_FOUND;
    // The case-insensitive ancestor match removes the key's own section and every section below
    // it.
    for (const std::wstring& section : doc.Sections())
        if (IsAncestorOrSelf(path, section)) doc.EraseSection(section);
    return SaveStore(doc);
}
