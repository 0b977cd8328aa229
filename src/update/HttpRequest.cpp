/*
 * Sends one GET or POST through WinHTTP and copies the reply body into the caller's buffer. The
 * settings are one process-wide struct guarded by g_mutex. Each request works from a copy taken by
 * Current, so a reset during a request does not change it. Every failure records a code through
 * SetErrorCode. A Handles object closes whatever was opened on every return path. The steps run in
 * order: validate the input, open the session with time-outs and the optional abort event, split
 * the URL, connect, open the request, add headers, send, receive, then read the body in pieces.
 */
#include "update/HttpRequest.h"

#include "platform/http/winhttp.h"
#include "platform/win32/errors.h"
#include "platform/win32/text.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace httprequest {

namespace {

// The defaults WinHttpInitDefaults restores; the time-outs are in milliseconds.
struct Settings {
    std::wstring userAgent = L"WinHTTP Client/1.0";
    int resolveTimeout = 0;
    int connectTimeout = 60000;
    int sendTimeout = 30000;
    int receiveTimeout = 30000;
    // The last error code is kept with the settings, so a reset clears it too.
    DWORD errorCode = 0;
};

std::mutex g_mutex;
Settings g_settings;

Settings Current()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The struct is copied while the lock is held, so callers never read it unlocked.
    return g_settings;
}

void SetErrorCode(DWORD code)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings.errorCode = code;
}

// Closes the handles opened so far, in reverse order.
struct Handles {
    HINTERNET session = nullptr;
    HINTERNET connect = nullptr;
    HINTERNET request = nullptr;
    ~Handles()
    {
        // Handles are closed child first (request, connect, session), and null ones are skipped.
        for (HINTERNET h : {request, connect, session}) {
            if (h != nullptr) {
                WinHttpCloseHandle(h);
            }
        }
    }
};

}  // namespace

void WinHttpInitDefaults()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_settings = Settings{};
}

DWORD WinHttpGetErrorCode()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_settings.errorCode;
}

// The code page argument is ignored and the text is decoded as UTF-8. The copy takes size + 1
// characters so the terminator comes along.
std::unique_ptr<wchar_t[]> AnsiToWide(const char* text, UINT)
{
    if (text == nullptr) {
        return nullptr;
    }
    const std::wstring wide = textconv::FromUtf8Lossy(text);
    auto out = std::make_unique<wchar_t[]>(wide.size() + 1);
    std::wmemcpy(out.get(), wide.c_str(), wide.size() + 1);
    return out;
}

int WinHttpRequest(const wchar_t* verb, const wchar_t* url, const char* body, DWORD bodyLength, char* buffer,
                   std::size_t capacity, HANDLE abortEvent)
{
    if (url == nullptr || *url == 0) {
        SetErrorCode(ERROR_PATH_NOT_FOUND);
        return -1;
    }
    // The verb is upper-cased, so "post" is accepted. A null verb becomes empty and is refused
    // below.
    std::wstring method = verb == nullptr ? std::wstring() : std::wstring(verb);
    for (auto& c : method) {
        c = textconv::ToUpper(c);
    }
    if (method != L"GET" && method != L"POST") {
        SetErrorCode(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // One buffer byte is always kept for the terminator, so a capacity of 0 is refused. A
    // non-empty body must have a pointer.
    if (buffer == nullptr || capacity == 0 || (bodyLength > 0 && body == nullptr)) {
        SetErrorCode(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const Settings settings = Current();
    Handles h;
    h.session = WinHttpOpen(settings.userAgent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
    if (h.session == nullptr) {
        SetErrorCode(GetLastError());
        return -1;
    }
    WinHttpSetTimeouts(h.session, settings.resolveTimeout, settings.connectTimeout, settings.sendTimeout,
                       settings.receiveTimeout);
    if (abortEvent != nullptr) {
        WinHttpSetAbortEvent(h.session, abortEvent);
    }

    bool sent = false;
    std::size_t total = 0;
    bool overflow = false;
    // The buffers are fixed in size: 260 characters for the host, 1300 each for the path and the
    // query. When the URL does not split into them, no connection is made and the request ends as
    // not sent.
    std::vector<wchar_t> host(260);
    std::vector<wchar_t> path(1300);
    std::vector<wchar_t> extra(1300);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host.data();
    parts.dwHostNameLength = static_cast<DWORD>(host.size());
    parts.lpszUrlPath = path.data();
    parts.dwUrlPathLength = static_cast<DWORD>(path.size());
    parts.lpszExtraInfo = extra.data();
    parts.dwExtraInfoLength = static_cast<DWORD>(extra.size());
    if (WinHttpCrackUrl(url, 0, 0, &parts) &&
        (h.connect = WinHttpConnect(h.session, host.data(), parts.nPort, 0)) != nullptr) {
        // The object name is the path followed by the extra info, for example "/check" + "?id=3"
        // gives "/check?id=3".
        const std::wstring object = std::wstring(path.data()) + extra.data();
        h.request = WinHttpOpenRequest(h.connect, method.c_str(), object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                       WINHTTP_DEFAULT_ACCEPT_TYPES,
                                       parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    }
    if (h.request != nullptr) {
        // Certificates are always verified; a server that fails the check is not talked to.
        const std::wstring headers = L"Content-Length: " + std::to_wstring(bodyLength) +
                                     L"\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n"
                                     L"Accept:application/prs.Pelmo.v1+json\r\n";
        // A length of -1 means the header text is null-terminated. A failure here is recorded, but
        // the request is still sent.
        if (!WinHttpAddRequestHeaders(h.request, headers.c_str(), static_cast<DWORD>(-1),
                                      WINHTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON)) {
            SetErrorCode(GetLastError());
        }
        // The body is copied as exactly bodyLength bytes, so embedded zero bytes are kept.
        std::string data(body == nullptr ? "" : body, body == nullptr ? 0 : bodyLength);
        if (WinHttpSendRequest(h.request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                               data.empty() ? WINHTTP_NO_REQUEST_DATA : data.data(), bodyLength, bodyLength, 0)) {
            sent = true;
        } else {
            SetErrorCode(GetLastError());
        }
    }
    if (sent && WinHttpReceiveResponse(h.request, nullptr)) {
        DWORD status = 0;
        DWORD size = sizeof status;
        // The status is fetched but not judged: an error page's body is returned like any other.
        WinHttpQueryHeaders(h.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        for (;;) {
            DWORD available = 0;
            // Reading stops when no data is left or a query fails; anything copied so far is kept.
            if (!WinHttpQueryDataAvailable(h.request, &available) || available == 0) {
                break;
            }
            // Each piece is allocated with one spare zero byte beyond what is read.
            std::vector<char> piece(available + 1, 0);
            DWORD got = 0;
            if (!WinHttpReadData(h.request, piece.data(), available, &got) || got == 0) {
                break;
            }
            // The reply may fill at most capacity - 1 bytes. With capacity 10 and total 6, a piece
            // of 4 overflows (10 > 9); a piece of 3 fits and buffer[9] becomes 0.
            if (total + got > capacity - 1) {
                overflow = true;
                break;
            }
            std::memcpy(buffer + total, piece.data(), got);
            total += got;
            buffer[total] = 0;
        }
    } else if (sent) {
        // The request went out but no response arrived. The error is recorded, nothing was read,
        // and the function returns 0 without writing the buffer.
        SetErrorCode(GetLastError());
    }
    if (overflow) {
        // The whole buffer is cleared, including body bytes already copied.
        std::memset(buffer, 0, capacity);
        SetErrorCode(ERROR_INSUFFICIENT_BUFFER);
        return -1;
    }
    if (!sent) {
        // The marker is cut to fit: with capacity 5, the buffer holds "NO_L" and a terminator.
        const std::size_t n = std::min(capacity - 1, std::strlen(kNoLinkServer));
        std::memcpy(buffer, kNoLinkServer, n);
        buffer[n] = 0;
        return 0;
    }
    return static_cast<int>(total);
}

}  // namespace httprequest
