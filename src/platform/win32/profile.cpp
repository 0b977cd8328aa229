#include "platform/win32/profile.h"

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/ini_document.h"
#include "platform/win32/text.h"

#include <cerrno>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

using win32_detail::IniDocument;

namespace {

// Profile files are small; a larger file is not one of ours and is not read whole.
constexpr std::size_t kMaxProfileFile = 4u << 20;

std::mutex g_profileMutex;

bool Load(const std::string& path, IniDocument* doc) {
    std::string bytes;
    if (!Win32ReadFileWhole(path, &bytes, kMaxProfileFile)) return false;
    doc->Parse(bytes);
    return true;
}

DWORD CopyValue(const std::wstring& text, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    DWORD n = static_cast<DWORD>(std::min<std::size_t>(text.size(), size - 1));
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = L'\0';
    return n;
}

DWORD CopyList(const std::vector<std::wstring>& names, LPWSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    if (size == 1) {
        buffer[0] = L'\0';
        return 0;
    }
    DWORD used = 0;
    for (const std::wstring& name : names) {
        if (used + name.size() + 1 > size - 1) {
            // Cut: the last name is truncated and the list closed, as Windows reports size - 2.
            DWORD room = size - 1 - used;
            if (room > 0) {
                std::wmemcpy(buffer + used, name.data(), room - 1);
                buffer[used + room - 1] = L'\0';
            }
            buffer[size - 1] = L'\0';
            return size - 2;
        }
        std::wmemcpy(buffer + used, name.data(), name.size());
        used += static_cast<DWORD>(name.size());
        buffer[used++] = L'\0';
    }
    buffer[used] = L'\0';
    return used;
}

std::wstring Unquote(const std::wstring& value) {
    if (value.size() >= 2 && ((value.front() == L'"' && value.back() == L'"') ||
                              (value.front() == L'\'' && value.back() == L'\'')))
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                               LPWSTR buffer, DWORD size, LPCWSTR fileName) {
    IniDocument doc;
    bool loaded;
    DWORD missing = ERROR_FILE_NOT_FOUND;
    {
        std::lock_guard lock(g_profileMutex);
        loaded = fileName && Load(Win32ResolvePath(fileName), &doc);
        // A file that is there but cannot be read (not a regular file, too large) says so.
        if (fileName && !loaded) missing = GetLastError();
    }
    if (!section) return CopyList(loaded ? doc.Sections() : std::vector<std::wstring>{}, buffer, size);
    if (!key) return CopyList(loaded ? doc.Keys(section) : std::vector<std::wstring>{}, buffer, size);
    std::wstring value;
    if (loaded && doc.Get(section, key, &value)) {
        SetLastError(ERROR_SUCCESS);
        return CopyValue(Unquote(value), buffer, size);
    }
    std::wstring fallback = defaultValue ? defaultValue : L"";
    while (!fallback.empty() && fallback.back() == L' ') fallback.pop_back();
    SetLastError(missing);
    return CopyValue(fallback, buffer, size);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName) {
    wchar_t buffer[64];
    if (!section || !key) return static_cast<UINT>(defaultValue);
    DWORD n = GetPrivateProfileStringW(section, key, nullptr, buffer, 64, fileName);
    if (n == 0 && GetLastError() != ERROR_SUCCESS) {
        // Missing key: the default. (A present but empty value reads as 0.)
        IniDocument doc;
        std::lock_guard lock(g_profileMutex);
        if (!fileName || !Load(Win32ResolvePath(fileName), &doc) || !doc.Get(section, key, nullptr))
            return static_cast<UINT>(defaultValue);
    }
    const wchar_t* p = buffer;
    while (*p == L' ' || *p == L'\t') ++p;
    bool negative = false;
    if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
    // Accumulate modulo 2^32 as the 32-bit result does, never overflowing a signed type.
    std::uint32_t value = 0;
    while (*p >= L'0' && *p <= L'9') value = value * 10u + static_cast<std::uint32_t>(*p++ - L'0');
    return negative ? 0u - value : value;
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
    // Names that the line format cannot hold would change other entries when read back.
    auto badName = [](LPCWSTR name, const wchar_t* forbidden) {
        return name && std::wcspbrk(name, forbidden) != nullptr;
    };
    if (!section || !fileName || !*fileName || badName(section, L"]\r\n") || badName(key, L"=\r\n")) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string path = Win32ResolvePath(fileName);
    std::lock_guard lock(g_profileMutex);
    IniDocument doc;
    if (!Load(path, &doc)) {
        DWORD err = GetLastError();
        // A missing file starts empty; any other failure (unreadable, too large, not a file)
        // must not be answered by replacing it.
        if (err != ERROR_FILE_NOT_FOUND) return FALSE;
    }
    if (!key) {
        doc.EraseSection(section);
    } else if (!value) {
        doc.EraseKey(section, key);
    } else {
        std::wstring text(value);
        // One line per value: a line break would let a value forge other keys.
        for (wchar_t& c : text)
            if (c == L'\r' || c == L'\n') c = L' ';
        doc.Set(section, key, text);
    }
    return Win32WriteFileAtomic(path, doc.Serialize()) ? TRUE : FALSE;
}
