/*
 * Text, path and attribute helpers: UTF-8 conversion wrappers, lower-casing for case-insensitive
 * comparison, resource path resolution against the paint manager's folders, a file lookup that
 * ignores case per path component, and a parser for quoted name=value lists.
 */
#include "platform/dui/UIUtil.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cwctype>
#include <vector>

#include "platform/dui/UIManager.h"
#include "platform/win32/text.h"

namespace duiutil {

std::string ToUtf8(const std::wstring& w) { return textconv::ToUtf8Lossy(w); }

std::string ToUtf8(LPCTSTR w) { return w ? ToUtf8(std::wstring(w)) : std::string(); }

std::wstring FromUtf8(const std::string& s) { return textconv::FromUtf8Lossy(s); }

std::wstring Lower(LPCTSTR s) {
    std::wstring out = s ? s : L"";
    // Lowers each wchar_t with towlower under the current C locale; null gives an empty string.
    for (auto& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

bool EqualNoCase(LPCTSTR a, LPCTSTR b) { return Lower(a) == Lower(b); }

std::wstring ResolveResourcePath(LPCTSTR name) {
    std::wstring n = name ? name : L"";
    for (auto& c : n)
        if (c == L'\\') c = L'/';
    // After the slash swap a leading slash means absolute; e.g. "skin\a.png" with resource path
    // "/opt/app/res" gives "/opt/app/res/skin/a.png".
    if (!n.empty() && n[0] == L'/') return n;
    std::wstring base = CPaintManagerUI::GetResourcePath().GetData();
    // Falls back to the instance path; with both empty the name is returned as given.
    if (base.empty()) base = CPaintManagerUI::GetInstancePath().GetData();
    for (auto& c : base)
        if (c == L'\\') c = L'/';
    if (!base.empty() && base.back() != L'/') base += L'/';
    return base + n;
}

std::string FindFileNoCase(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return path;
    // Walk the components, matching each one without regard to case.
    std::string cur = path.size() && path[0] == '/' ? "/" : "";
    size_t pos = cur.size();
    // pos ends one past path.size() after the last component, which ends the loop.
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        std::string comp = path.substr(pos, next - pos);
        pos = next + 1;
        // Doubled slashes give empty components, which are skipped.
        if (comp.empty()) continue;
        std::string candidate = cur + comp;
        if (::stat(candidate.c_str(), &st) != 0) {
            // When the exact component is missing, the first case-insensitive match in readdir
            // order is taken.
            DIR* d = ::opendir(cur.empty() ? "." : cur.c_str());
            if (!d) return "";
            std::string found;
            while (dirent* e = ::readdir(d)) {
                if (::strcasecmp(e->d_name, comp.c_str()) == 0) {
                    found = e->d_name;
                    break;
                }
            }
            ::closedir(d);
            if (found.empty()) return "";
            candidate = cur + found;
        }
        cur = candidate;
        if (pos <= path.size()) cur += '/';
    }
    // A trailing slash is kept only when the input path had one.
    if (!cur.empty() && cur.back() == '/' && (path.empty() || path.back() != '/')) cur.pop_back();
    return ::stat(cur.c_str(), &st) == 0 ? cur : "";
}

bool ParseAttributeList(LPCTSTR list, std::vector<std::pair<std::wstring, std::wstring>>& out) {
    // A null list is a valid empty list; pairs parsed before a failure stay in out.
    if (!list) return true;
    const wchar_t* p = list;
    while (*p) {
        while (*p && std::iswspace(static_cast<wint_t>(*p))) ++p;
        if (!*p) break;
        std::wstring name;
        while (*p && *p != L'=' && !std::iswspace(static_cast<wint_t>(*p))) name += *p++;
        while (*p && std::iswspace(static_cast<wint_t>(*p))) ++p;
        if (name.empty() || *p != L'=') return false;
        ++p;
        while (*p && std::iswspace(static_cast<wint_t>(*p))) ++p;
        wchar_t quote = *p;
        if (quote != L'"' && quote != L'\'') return false;
        ++p;
        std::wstring value;
        while (*p && *p != quote) value += *p++;
        if (*p != quote) return false;
        ++p;
        out.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

}  // namespace duiutil
