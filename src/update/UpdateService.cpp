/*
 * Connects the update window to the update server and the local system. QueryUpdate posts a
 * product's app key and current version to the base URL's "updates" address, and ParseUpdateReply
 * turns the JSON reply into an UpdateInfo. Download fetches a package into a private ".part" file,
 * renames it into place and reports progress through the callback. GetInstalledVersion reads the
 * version that ProvideInstalledVersion writes under the per-user uninstall key. IsAllowedUrl gates
 * both the base URL and every download address.
 */
#include "update/UpdateService.h"

#include "device_io/JsonFileHelper.h"
#include "platform/http/winhttp.h"
#include "platform/win32/errors.h"
#include "platform/win32/registry.h"
#include "platform/win32/text.h"
#include "platform/win32/trace.h"
#include "update/HttpRequest.h"

#include <json/json.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace update {

namespace {

// The whole reply must fit in this many bytes. QueryUpdate reads it only up to its first zero
// byte.
constexpr std::size_t kReplyBufferBytes = 102400;
// Download reads and writes the body in pieces of this size and reports progress after each full
// piece.
constexpr DWORD kChunkBytes = 1024;

// Lower-cases each character on its own, which is enough to compare host names with "localhost"
// and "::1".
std::wstring Lower(std::wstring text)
{
    for (auto& c : text) {
        c = textconv::ToLower(c);
    }
    return text;
}

struct UrlParts {
    INTERNET_SCHEME scheme = 0;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring object;  // path and extra information
};

bool SplitUrl(const std::wstring& url, UrlParts& out, DWORD flags)
{
    std::vector<wchar_t> host(512);
    std::vector<wchar_t> path(2048);
    std::vector<wchar_t> extra(2048);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = static_cast<DWORD>(host.size());
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = static_cast<DWORD>(path.size());
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
    if (!WinHttpCrackUrl(url.c_str(), 0, flags, &parts)) {
        return false;
    }
    out.scheme = parts.nScheme;
    out.host = host.data();
    out.port = parts.nPort;
    out.object = std::wstring(path.data()) + extra.data();
    return true;
}

// Returns true for "localhost" or "::1", ignoring case, or for a four-part dotted address whose
// first part is 127. Each part must be 0 to 255 with no leading zero, so "127.1" and "127.0.0.1."
// are rejected.
bool IsLoopbackHost(const std::wstring& host)
{
    const std::wstring h = Lower(host);
    if (h == L"localhost" || h == L"::1") {
        return true;
    }
    // 127.0.0.0/8 in plain dotted decimal only: resolvers read a leading zero as octal and
    // accept shorter forms, so "0127.0.0.1" is not this machine.
    unsigned parts[4] = {};
    std::size_t count = 0;
    std::size_t at = 0;
    while (count < 4) {
        std::size_t end = at;
        while (end < h.size() && h[end] >= L'0' && h[end] <= L'9') {
            ++end;
        }
        const std::size_t digits = end - at;
        // The test fails for a part with no digits, more than three digits, or a leading zero. So
        // "01" and "00" fail, while a single "0" passes.
        if (digits == 0 || digits > 3 || (digits > 1 && h[at] == L'0')) {
            return false;
        }
        // At most three digits reach stoul, so it cannot overflow. A value such as 300 is caught
        // just below.
        parts[count++] = static_cast<unsigned>(std::stoul(h.substr(at, digits)));
        if (parts[count - 1] > 255) {
            return false;
        }
        if (count < 4) {
            if (end >= h.size() || h[end] != L'.') {
                return false;
            }
            at = end + 1;
        } else if (end != h.size()) {
            return false;
        }
    }
    return parts[0] == 127;
}

// A member as text, by the JSON library's conversions; arrays and objects read as missing.
CDuiString TextMember(const Json::Value& root, const char* key)
{
    if (!root.isObject() || !root.isMember(key)) {
        return CDuiString();
    }
    const Json::Value& v = root[key];
    switch (v.type()) {
    case Json::stringValue:
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
        // Numbers and booleans become text, e.g. 263 reads as "263" and true as "true". Null and
        // other types read as empty.
        return Utf8ToDuiString(v.asString());
    default:
        return CDuiString();
    }
}

// A member as a 32-bit integer; text, arrays, objects and numbers out of range read as 0.
int IntMember(const Json::Value& root, const char* key)
{
    if (!root.isObject() || !root.isMember(key)) {
        return 0;
    }
    const Json::Value& v = root[key];
    switch (v.type()) {
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
        // A real number is truncated toward zero, so 3.7 gives 3. A value outside the int range
        // fails these tests and gives 0.
        if (v.isConvertibleTo(Json::intValue)) {
            const double d = v.asDouble();
            if (d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) {
                return static_cast<int>(v.isDouble() ? static_cast<long long>(d) : v.asInt64());
            }
        }
        return 0;
    case Json::booleanValue:
        return v.asBool() ? 1 : 0;
    default:
        return 0;
    }
}

// Writes to the debugger output. Download's failure path uses it.
void Trace(const std::wstring& text)
{
    OutputDebugStringW(text.c_str());
}

// The download folder must be the user's own directory, not a link to one.
bool IsOwnFolder(const std::string& folder)
{
    // lstat describes a link itself rather than its target, so a link at the folder's path fails
    // the directory test. The folder must also belong to the process's effective user.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

// Reads digits of the given base from the start of text and stops at the first character that is
// not one. So "1a" gives 1 in base 10 and 26 in base 16, and "" or "v1" gives 0. Letters count in
// either case.
std::uint32_t ParseVersionNumber(std::wstring_view text, int base)
{
    std::uint64_t value = 0;
    for (wchar_t c : text) {
        int digit;
        if (c >= L'0' && c <= L'9') {
            digit = c - L'0';
        } else if (c >= L'a' && c <= L'f') {
            digit = c - L'a' + 10;
        } else if (c >= L'A' && c <= L'F') {
            digit = c - L'A' + 10;
        } else {
            break;
        }
        if (digit >= base) {
            break;
        }
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFull) {
            value = 0xFFFFFFFFull;  // saturates; later digits keep it there
        }
    }
    return static_cast<std::uint32_t>(value);
}

// Returns start untouched when the reply is not JSON; otherwise fills a copy of it from the
// reply's members, with missing ones read as empty or 0. In hex mode, current 0x107 shows as
// "V0107" and version "0108" becomes offered 0x108. In decimal mode, current 107 shows as "V0107"
// and the shown offered text is version_name.
UpdateInfo ParseUpdateReply(std::string_view reply, int currentVersion, bool hex, UpdateInfo start)
{
    Json::Value root;
    if (!ParseJsonText(reply, root)) return start;
    UpdateInfo info = std::move(start);
    info.downloadUrl = TextMember(root, "path");
    info.name = TextMember(root, "name");
    info.versionName = TextMember(root, "version_name");
    const CDuiString version = TextMember(root, "version");
    info.serverVersionText = CDuiString(L"V") + version;
    info.deviceId = IntMember(root, "device_id");
    std::uint32_t offered;
    if (hex) {
        offered = ParseVersionNumber(version.Str(), 16);
        info.currentVersionText.Format(L"V%04x", static_cast<unsigned>(currentVersion));
    } else {
        offered = ParseVersionNumber(version.Str(), 10);
        info.currentVersionText.Format(L"V0%d", currentVersion);
        info.serverVersionText = info.versionName;
    }
    // An offered version above the current one gives 1, the row state for an update offered.
    // Anything else, including an equal version, gives 7, up to date. A reply without "version"
    // parses as 0, so a non-negative current version gives 7.
    info.status = static_cast<std::int32_t>(offered) > currentVersion ? 1 : 7;
    return info;
}

// Accepts an https address, or a plain http address only when its host is loopback. An address
// WinHttpCrackUrl cannot split fails.
bool IsAllowedUrl(const std::wstring& url)
{
    UrlParts parts;
    if (!SplitUrl(url, parts, 0)) {
        return false;
    }
    return parts.scheme == INTERNET_SCHEME_HTTPS || IsLoopbackHost(parts.host);
}

// A non-empty environment variable overrides the base URL built into the program. The result must
// end in "/", pass IsAllowedUrl and hold no space, tab or line break; otherwise this returns the
// empty string, which QueryUpdate treats as no server.
std::wstring UpdateBaseUrl()
{
    std::wstring base;
    if (const char* env = std::getenv("CORVANE_UPDATE_BASE_URL"); env != nullptr && *env != 0) {
        base = textconv::FromUtf8Lossy(env);
    } else {
        base = textconv::FromUtf8Lossy(CORVANE_UPDATE_BASE_URL);
    }
    if (base.empty() || base.back() != L'/' || !IsAllowedUrl(base) ||
        base.find_first_of(L" \t\r\n") != std::wstring::npos) {
        return {};
    }
    return base;
}

}  // namespace update

// A current version of 0 gives the literal key "NULL". Otherwise the key joins vendor, kind,
// model, product name and type with underscores, e.g. "V", 1, "M", "P", 3 gives "V_1_M_P_3".
CDuiString CUpdateService::MakeAppKey(const UpdateEntry& entry) const
{
    if (entry.currentVersion == 0) {
        return CDuiString(L"NULL");
    }
    CDuiString key;
    key.Format(L"%s_%d_%s_%s_%d", entry.vendor.GetData(), entry.kind, entry.model.GetData(),
               entry.productName.GetData(), entry.type);
    return key;
}

// Posts a form body such as "app_key=K&version=263"; with hexFlag set, 0x107 is sent as
// "version=107". The reply is then parsed. With no base URL, name holds the no-link text. When
// WinHttpRequest returns 0, its reply text goes into name and stays there only if that text is not
// JSON.
UpdateInfo CUpdateService::QueryUpdate(const CDuiString& appKey, int currentVersion, int hexFlag,
                                       HANDLE abortEvent) const
{
    UpdateInfo info;
    const std::wstring base = update::UpdateBaseUrl();
    if (base.empty()) {
        // No server configured: the same as one that cannot be reached.
        info.name = Utf8ToDuiString(httprequest::kNoLinkServer);
        return info;
    }
    const std::wstring url = base + L"updates";
    CDuiString body;
    if (hexFlag == 0) {
        body.Format(L"app_key=%s&version=%d", appKey.GetData(), currentVersion);
    } else {
        body.Format(L"app_key=%s&version=%x", appKey.GetData(), static_cast<unsigned>(currentVersion));
    }
    const std::string bytes = WideToUtf8(body.GetData());
    std::vector<char> buffer(update::kReplyBufferBytes, 0);
    httprequest::WinHttpInitDefaults();
    // The terminating zero byte goes out with the body, and Content-Length counts it.
    const int got = httprequest::WinHttpRequest(L"POST", url.c_str(), bytes.c_str(),
                                                static_cast<DWORD>(bytes.size() + 1), buffer.data(), buffer.size(),
                                                abortEvent);
    // The buffer starts zeroed, so the reply ends at its first zero byte.
    const std::string_view reply(buffer.data(), std::strlen(buffer.data()));
    if (got == 0) {
        info.name = Utf8ToDuiString(std::string(reply));
    }
    return update::ParseUpdateReply(reply, currentVersion, hexFlag != 0, std::move(info));
}

// Fetches url into localPath through a ".part" file beside it. The callback gets (total, done,
// row) after each full piece except the last, and once more after the rename. Any failure reports
// (0, bytes so far, row), so a zero total marks failure. Example: a 2500-byte package reports
// 1024, 2048, then 2500 after the rename.
void CUpdateService::Download(const CDuiString& url, const CDuiString& localPath, const ProgressCallback& callback,
                              int row, HANDLE abortEvent) const
{
    DWORD done = 0;
    auto fail = [&](const wchar_t* why) {
        update::Trace(std::wstring(L"download failed: ") + why + L"\n");
        if (callback) {
            callback(0.0, static_cast<double>(done), row);
        }
    };
    const std::string target = textconv::ToUtf8Lossy(localPath.Str());
    const std::size_t slash = target.rfind('/');
    // The path needs a slash with a file name after it. The folder before the slash is checked
    // below.
    if (target.empty() || slash == std::string::npos || slash + 1 >= target.size()) {
        fail(L"no file name");
        return;
    }
    // An http address could be answered by anyone on the way; only https, or a loopback test
    // server, may supply a program that will be run.
    update::UrlParts parts;
    if (!update::IsAllowedUrl(url.Str()) || !update::SplitUrl(url.Str(), parts, ICU_ESCAPE)) {
        fail(L"address not allowed");
        return;
    }
    if (!update::IsOwnFolder(target.substr(0, slash))) {
        fail(L"download folder is not the user's own");
        return;
    }
    // Both earlier files are removed first, so the exclusive create below can succeed and a failed
    // download leaves no older package at the target.
    const std::string part = target + ".part";
    ::unlink(target.c_str());
    ::unlink(part.c_str());

    struct Handles {
        HINTERNET session = nullptr;
        HINTERNET connect = nullptr;
        ~Handles()
        {
            if (connect != nullptr) {
                WinHttpCloseHandle(connect);
            }
            if (session != nullptr) {
                WinHttpCloseHandle(session);
            }
        }
    } h;
    h.session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (h.session == nullptr) {
        fail(L"no session");
        return;
    }
    if (abortEvent != nullptr) {
        WinHttpSetAbortEvent(h.session, abortEvent);
    }
    h.connect = WinHttpConnect(h.session, parts.host.c_str(), parts.port, 0);
    if (h.connect == nullptr) {
        fail(L"no connection");
        return;
    }
    // Requests to an https address are sent encrypted; a loopback http address is used in plain
    // text.
    const DWORD secure = parts.scheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    // Opens, sends and receives one request; its status must be 200 and its length known.
    auto open = [&](const wchar_t* verb, DWORD* length) -> HINTERNET {
        // WINHTTP_FLAG_REFRESH asks caches on the way to fetch a fresh copy instead of answering
        // from a stored one.
        HINTERNET request = WinHttpOpenRequest(h.connect, verb, parts.object.c_str(), L"HTTP/1.1", WINHTTP_NO_REFERER,
                                               WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_REFRESH | secure);
        if (request == nullptr) {
            return nullptr;
        }
        DWORD status = 0;
        DWORD size = sizeof status;
        DWORD lengthSize = sizeof *length;
        if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(request, nullptr) ||
            !WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) ||
            status != 200 ||
            !WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, length, &lengthSize, WINHTTP_NO_HEADER_INDEX)) {
            WinHttpCloseHandle(request);
            return nullptr;
        }
        return request;
    };
    DWORD total = 0;
    // HEAD supplies the expected length first. A non-200 status, a missing Content-Length or a
    // zero length stop the download, and the GET must announce the same length.
    HINTERNET head = open(L"HEAD", &total);
    if (head == nullptr || total == 0) {
        if (head != nullptr) {
            WinHttpCloseHandle(head);
        }
        fail(L"HEAD gave no package length");
        return;
    }
    WinHttpCloseHandle(head);
    DWORD length = 0;
    HINTERNET get = open(L"GET", &length);
    if (get == nullptr || length != total) {
        if (get != nullptr) {
            WinHttpCloseHandle(get);
        }
        fail(L"GET does not match HEAD");
        return;
    }
    // O_EXCL with O_NOFOLLOW refuses an existing file or a link at the ".part" path. Mode 0600
    // keeps the file private until it is complete.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        WinHttpCloseHandle(get);
        fail(L"cannot create the file");
        return;
    }
    // Closes and deletes the partial file and closes the request before reporting the failure.
    auto abandon = [&](const wchar_t* why) {
        ::close(fd);
        ::unlink(part.c_str());
        WinHttpCloseHandle(get);
        fail(why);
    };
    char chunk[update::kChunkBytes];
    unsigned chunks = 0;
    // Each pass fills one piece of want bytes: 1024, or the remainder for the last piece, e.g. 452
    // of a 2500-byte package after two full pieces.
    while (done < total) {
        std::memset(chunk, 0, sizeof chunk);
        const DWORD want = std::min<DWORD>(update::kChunkBytes, total - done);
        DWORD have = 0;
        while (have < want) {
            DWORD got = 0;
            if (!WinHttpReadData(get, chunk + have, want - have, &got)) {
                abandon(L"read failed");
                return;
            }
            // A read of zero bytes before want is reached means the body ended short of its
            // announced length.
            if (got == 0) {
                abandon(L"body ended early");
                return;
            }
            have += got;
        }
        // write may take fewer bytes than asked, so it repeats until the whole piece is on disk.
        for (DWORD written = 0; written < have;) {
            const ssize_t n = ::write(fd, chunk + written, have - written);
            if (n <= 0) {
                abandon(L"write failed");
                return;
            }
            written += static_cast<DWORD>(n);
        }
        done += have;
        if (done == total) {
            break;  // reported once the file is in place
        }
        if (callback) {
            callback(static_cast<double>(total), static_cast<double>(done), row);
        }
        // After every fifth piece the thread pauses for 1 ms between reads.
        if (++chunks % 5 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    WinHttpCloseHandle(get);
    // The data is flushed to disk and made executable for the owner only (0700) before it gets its
    // final name, since the file is to be run.
    if (::fsync(fd) != 0 || ::fchmod(fd, 0700) != 0) {
        ::close(fd);
        ::unlink(part.c_str());
        fail(L"file not written");
        return;
    }
    // rename replaces the target in one step, so the final name never shows a partial file.
    if (::close(fd) != 0 || ::rename(part.c_str(), target.c_str()) != 0) {
        ::unlink(part.c_str());
        fail(L"file not written");
        return;
    }
    // The last report, with done equal to total, comes only once the file is complete under its
    // final name.
    if (callback) {
        callback(static_cast<double>(total), static_cast<double>(done), row);
    }
}

namespace update {

namespace {

// Builds the per-user uninstall registry path that ProvideInstalledVersion and GetInstalledVersion
// share.
std::wstring UninstallKey()
{
    wchar_t subKey[260];
    std::swprintf(subKey, 260, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\%ls", L"Dodaruvuri");
    return subKey;
}

}  // namespace

// Stores the program's build version as DisplayVersion under that key, where GetInstalledVersion
// reads it.
void ProvideInstalledVersion()
{
    Win32SetDefaultRegistryValue(HKEY_CURRENT_USER, UninstallKey().c_str(), L"DisplayVersion",
                                 textconv::FromUtf8Lossy(CORVANE_PROGRAM_VERSION));
}

}  // namespace update

// Reads DisplayVersion and drops every dot, so "1.0.7" gives 107. A missing key or value, or text
// that does not start with a digit, gives 0.
int CUpdateService::GetInstalledVersion() const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, update::UninstallKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return 0;
    }
    wchar_t data[261] = {};
    DWORD type = 0;
    // Only 260 characters of room are offered, one fewer than the buffer holds. The last element
    // is zeroed below, so the text ends even when the stored value fills that room.
    DWORD size = 260 * sizeof(wchar_t);
    const LSTATUS status = RegQueryValueExW(key, L"DisplayVersion", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return 0;
    }
    data[260] = 0;
    std::unique_ptr<char[]> ansi = WideToAnsi(data);
    // A failed conversion also gives 0.
    if (!ansi) {
        return 0;
    }
    RemoveChar(ansi.get(), '.');
    const CDuiString digits = Utf8ToDuiString(ansi.get());
    return _wtoi(digits.GetData());
}
