/*
 * Implements a subset of the WinHTTP client API as blocking calls on top of libcurl's multi
 * interface. Each HINTERNET is a key into a locked global table of shared objects, and each object
 * is tagged as a session, connection or request; a connection holds its session and a request
 * holds its connection. Calls must come in order: open, connect, open request, optionally add
 * headers, send, receive the response, then query headers, check available data and read, and
 * finally close. No background thread moves a transfer: all progress happens in Drive, inside
 * whichever call is waiting. libcurl callbacks fill the Request's status, headers and body buffer.
 * WinHttpCrackUrl is a separate URL splitter that keeps no state.
 */
#include "platform/http/winhttp.h"

#include "platform/win32/errors.h"
#include "platform/win32/sync.h"
#include "platform/win32/text.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The tag lets Find reject a handle of the wrong type with ERROR_WINHTTP_INCORRECT_HANDLE_TYPE
// before it does the unchecked static_pointer_cast.
enum class Kind { Session, Connect, Request };

// The virtual destructor lets the table hold every object as shared_ptr<Object> and still run
// ~Request, which frees the curl handles, when the last owner lets go.
struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
};

// Settings for every request made under this session. connectMs is read once when a request is
// sent. receiveMs and the abort event are read again on each pass of Drive, so changing them also
// affects transfers already running.
struct Session : Object {
    Session() : Object(Kind::Session) {}
    std::string userAgent;
    DWORD accessType = WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
    std::string proxy;
    std::string bypass;
    // Timeouts are in milliseconds. Zero means no limit, and WinHttpSetTimeouts turns -1 into 0.
    int connectMs = 60000;
    int sendMs = 30000;
    int receiveMs = 30000;
    // Guards only abortEvent, because WinHttpSetAbortEvent can replace the event while another
    // call is inside Drive checking it.
    std::mutex abortMutex;
    HANDLE abortEvent = nullptr;

    // Copies the event handle under the lock and waits on it with a zero timeout outside the lock,
    // so the check never blocks. A null event counts as not aborted.
    bool Aborted()
    {
        HANDLE event;
        {
            std::lock_guard<std::mutex> lock(abortMutex);
            event = abortEvent;
        }
        return event != nullptr && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    }
};

// Holding the Session by shared_ptr keeps its settings alive after the session handle is closed,
// as long as a connection or request still uses them.
struct Connect : Object {
    Connect() : Object(Kind::Connect) {}
    std::shared_ptr<Session> session;
    std::string host;
    INTERNET_PORT port = 0;
};

struct Header {
    std::string name;
    std::string value;
};

// Owns one transfer. The curl callbacks get a raw pointer to this object, so the object must stay
// alive at the same address while the easy handle exists. make_shared and the table ensure that.
struct Request : Object {
    Request() : Object(Kind::Request) {}
    ~Request() override { Release(); }

    std::shared_ptr<Connect> connect;
    std::string verb;
    std::string path;
    bool secure = false;
    bool refresh = false;
    std::vector<Header> headers;

    // Transfer state.
    CURLM* multi = nullptr;
    // The multi handle belongs to this request alone, so Drive's perform and poll calls only ever
    // advance this one transfer.
    CURL* easy = nullptr;
    // libcurl does not copy the list given to CURLOPT_HTTPHEADER, so the list must live until the
    // easy handle is cleaned up. Release frees it last.
    curl_slist* headerList = nullptr;
    // CURLOPT_POSTFIELDS points into this string without copying it, so the string must not change
    // while the transfer runs.
    std::string body;
    // started is set by WinHttpSendRequest. connected is set by OnConnected. headersDone is set by
    // the blank line after a final status, by the first body bytes, or by ReceiveResponse's
    // end-of-transfer case. done is set by Finish.
    bool started = false;
    bool connected = false;
    bool headersDone = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    DWORD failure = 0;  // our own reason when we ended the transfer
    // Set when OnBody refused data. Resume clears it and unpauses curl.
    bool paused = false;
    // Body bytes received but not yet read by WinHttpReadData. A deque makes erasing the read
    // bytes from the front cheap.
    std::deque<char> buffer;
    // The status from the most recent status line. It stays 0 until one arrives, or if that line
    // has no space.
    long status = 0;
    std::vector<Header> responseHeaders;
    // Refreshed by the callbacks and by Resume. Drive compares it against receiveMs to end an idle
    // transfer.
    Clock::time_point lastActivity;

    // Safe to call twice, because each pointer is set to null after it is freed. The easy handle
    // is taken out of the multi before either is cleaned up, and the header list is freed only
    // after the easy handle that referred to it is gone.
    void Release()
    {
        if (easy != nullptr) {
            if (multi != nullptr) {
                curl_multi_remove_handle(multi, easy);
            }
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        if (multi != nullptr) {
            curl_multi_cleanup(multi);
            multi = nullptr;
        }
        if (headerList != nullptr) {
            curl_slist_free_all(headerList);
            headerList = nullptr;
        }
    }
};

// Guards g_table and g_nextHandle. Objects are only inserted, looked up and erased while it is
// held.
std::mutex g_tableMutex;
std::map<std::uintptr_t, std::shared_ptr<Object>> g_table;
// Starting above zero means no handle ever equals nullptr, which the API returns on failure. The
// counter only grows, by 4 per object, so a closed handle's value is not handed out again.
std::uintptr_t g_nextHandle = 0x1000;

// The handle is the table key cast to a pointer type. It never points at the object.
HINTERNET Insert(std::shared_ptr<Object> object)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const std::uintptr_t key = g_nextHandle;
    g_nextHandle += 4;
    g_table[key] = std::move(object);
    return reinterpret_cast<HINTERNET>(key);
}

// Returns a copy of the shared_ptr, so the object stays alive for the rest of the calling function
// even if another thread closes the handle in the meantime. On a miss it sets the last error and
// returns null.
template <class T>
std::shared_ptr<T> Find(HINTERNET handle, Kind kind)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    auto it = g_table.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == g_table.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (it->second->kind != kind) {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return std::static_pointer_cast<T>(it->second);
}

void GlobalInit()
{
    static std::once_flag once;
    // call_once runs curl_global_init, which is not thread-safe, exactly once however many
    // sessions are opened.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A length of (DWORD)-1 means the text ends at its null terminator. Any other length takes exactly
// that many characters. A null pointer gives an empty string. Characters that cannot be converted
// are replaced, not reported.
std::string Narrow(LPCWSTR text, DWORD length = static_cast<DWORD>(-1))
{
    if (text == nullptr) {
        return {};
    }
    std::wstring_view view = length == static_cast<DWORD>(-1) ? std::wstring_view(text)
                                                                 : std::wstring_view(text, length);
    return textconv::ToUtf8Lossy(view);
}

// ASCII case-insensitive equality. Casting to unsigned char keeps tolower defined for bytes above
// 0x7F. For example, "content-length" matches "Content-Length".
bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The front loses only spaces and tabs. The back also loses CR and LF, because curl hands over
// header lines with their "\r\n". For example, "  Host: x \r\n" becomes "Host: x".
std::string Trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) {
        ++begin;
    }
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                           text[end - 1] == '\n')) {
        --end;
    }
    return text.substr(begin, end - begin);
}

// Turns a finished transfer's curl code into the WinHTTP error the caller sees. CURLE_OK gives 0.
DWORD MapCurlError(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_WINHTTP_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_WINHTTP_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_WINHTTP_TIMEOUT;
    case CURLE_ABORTED_BY_CALLBACK:
        return ERROR_WINHTTP_OPERATION_CANCELLED;
    case CURLE_URL_MALFORMAT:
        return ERROR_WINHTTP_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
        return ERROR_WINHTTP_SECURE_FAILURE;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
    case CURLE_OUT_OF_MEMORY:
        return ERROR_NOT_ENOUGH_MEMORY;
    // Any curl code not listed above is reported as a generic connection error.
    default:
        return ERROR_WINHTTP_CONNECTION_ERROR;
    }
}

// libcurl callbacks. They run inside curl_multi_perform on the caller's thread.

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    // curl calls this once per line, including each status line and the blank line that ends a
    // header block. Returning the full length tells curl that the line was accepted.
    auto* request = static_cast<Request*>(user);
    const size_t length = size * count;
    request->lastActivity = Clock::now();
    std::string line(data, length);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line: a final reply follows any 1xx reply, so start over.
        request->responseHeaders.clear();
        request->headersDone = false;
        const std::size_t space = line.find(' ');
        // The status is the number after the first space. "HTTP/1.1 200 OK" has its space at index
        // 8, so strtol reads 200.
        request->status = space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
        return length;
    }
    const std::string trimmed = Trim(line);
    if (trimmed.empty()) {
        // A blank line after a 1xx block does not finish the headers, so WinHttpReceiveResponse
        // keeps waiting for the final reply.
        if (request->status >= 200) {
            request->headersDone = true;
        }
        return length;
    }
    // Lines without a colon, such as folded continuations, are dropped.
    const std::size_t colon = trimmed.find(':');
    if (colon != std::string::npos) {
        request->responseHeaders.push_back({Trim(trimmed.substr(0, colon)), Trim(trimmed.substr(colon + 1))});
    }
    return length;
}

// Appends body bytes to the request's buffer, or pauses the transfer when the buffer is full.
size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* request = static_cast<Request*>(user);
    const size_t length = size * count;
    // The check happens before the append, so the buffer can go past kWinHttpBufferLimit by up to
    // one chunk. When paused, curl delivers the same chunk again after it is resumed.
    if (request->buffer.size() >= kWinHttpBufferLimit) {
        // The caller has not read what it has; curl keeps this piece until we resume.
        request->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    request->lastActivity = Clock::now();
    // Body data means the header section is over, even if no blank line was seen.
    request->headersDone = true;
    request->buffer.insert(request->buffer.end(), data, data + length);
    return length;
}

// This only runs because WinHttpSendRequest clears CURLOPT_NOPROGRESS. A non-zero return makes
// curl end the transfer with CURLE_ABORTED_BY_CALLBACK, which is reported as cancelled.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* request = static_cast<Request*>(user);
    return request->connect->session->Aborted() ? 1 : 0;
}

// curl runs the prereq callback once a connection is ready and before the request goes out.
// WinHttpSendRequest waits for exactly this moment.
int OnConnected(void* user, char*, char*, int, int)
{
    auto* request = static_cast<Request*>(user);
    request->connected = true;
    request->lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

// Taking the easy handle out of the multi stops any further progress. The handle itself is kept
// until Release. A non-zero failure later takes precedence over the curl code in FailureOf.
void Finish(Request& request, CURLcode code, DWORD failure = 0)
{
    request.done = true;
    request.result = code;
    request.failure = failure;
    if (request.easy != nullptr && request.multi != nullptr) {
        curl_multi_remove_handle(request.multi, request.easy);
    }
}

DWORD FailureOf(const Request& request)
{
    if (request.failure != 0) {
        return request.failure;
    }
    // A transfer that ended with CURLE_OK but did not reach the state the caller waited for is
    // reported as a connection error.
    return request.result == CURLE_OK ? ERROR_WINHTTP_CONNECTION_ERROR : MapCurlError(request.result);
}

// Moves the transfer on until `until` holds or it has ended.
template <class Pred>
void Drive(Request& request, Pred until)
{
    Session& session = *request.connect->session;
    // The condition is checked before any work is done, so a wait that is already satisfied
    // returns without touching curl.
    while (!request.done && !until()) {
        // The abort event is checked on every pass, so a signalled event ends the transfer within
        // about one 50 ms poll.
        if (session.Aborted()) {
            Finish(request, CURLE_ABORTED_BY_CALLBACK, ERROR_WINHTTP_OPERATION_CANCELLED);
            break;
        }
        int running = 0;
        curl_multi_perform(request.multi, &running);
        int queued = 0;
        // Drains every queued message. Only completion of this request's own easy handle ends it.
        while (CURLMsg* message = curl_multi_info_read(request.multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == request.easy) {
                Finish(request, message->data.result);
            }
        }
        if (request.done || until()) {
            break;
        }
        // The idle limit applies only once connected. Before that, CURLOPT_CONNECTTIMEOUT_MS
        // governs. With receiveMs at 30000, more than 30 s without any callback or resume ends the
        // transfer with ERROR_WINHTTP_TIMEOUT.
        const int limitMs = request.headersDone || request.connected ? session.receiveMs : 0;
        if (limitMs > 0 && Clock::now() - request.lastActivity > std::chrono::milliseconds(limitMs)) {
            Finish(request, CURLE_OPERATION_TIMEDOUT, ERROR_WINHTTP_TIMEOUT);
            break;
        }
        // Waits up to 50 ms for socket activity. This bounds how late an abort or an idle timeout
        // is noticed.
        curl_multi_poll(request.multi, nullptr, 0, 50, nullptr);
    }
}

void Resume(Request& request)
{
    // Resuming only below half the limit gives hysteresis: with a limit L, the transfer pauses at
    // L or more and restarts only under L/2, instead of toggling on every small read.
    if (request.paused && !request.done && request.buffer.size() < kWinHttpBufferLimit / 2) {
        request.paused = false;
        // Time spent paused waiting for the caller must not count as idle time, or the transfer
        // would time out right after resuming.
        request.lastActivity = Clock::now();
        curl_easy_pause(request.easy, CURLPAUSE_CONT);
    }
}

std::string HostForUrl(const std::string& host)
{
    // An unbracketed IPv6 literal is wrapped so its colons are not read as a port separator. For
    // example, "::1" becomes "[::1]", and "[::1]" is left as it is.
    if (host.find(':') != std::string::npos && host.front() != '[') {
        return "[" + host + "]";
    }
    return host;
}

// Applies one "Name: value" line to the request's header list. It returns false for a malformed
// line, or when the name already exists and none of the flags handled below is set.
bool AddHeaderLine(Request& request, const std::string& line, DWORD modifiers)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    const std::string name = Trim(line.substr(0, colon));
    const std::string value = Trim(line.substr(colon + 1));
    if (name.empty() || name.find_first_of(" \t") != std::string::npos) {
        return false;
    }
    auto it = std::find_if(request.headers.begin(), request.headers.end(),
                           [&](const Header& h) { return EqualNoCase(h.name, name); });
    if (it == request.headers.end()) {
        // REPLACE with an empty value removes a header. When the header is absent, there is
        // nothing to remove and the call still succeeds.
        if ((modifiers & WINHTTP_ADDREQ_FLAG_REPLACE) != 0 && value.empty()) {
            return true;
        }
        request.headers.push_back({name, value});
        return true;
    }
    // REPLACE is checked before the coalesce flags, so it wins when both are set.
    if ((modifiers & WINHTTP_ADDREQ_FLAG_REPLACE) != 0) {
        if (value.empty()) {
            request.headers.erase(it);
        } else {
            it->value = value;
        }
        return true;
    }
    // The value is appended to the existing one. For example, an existing "a" with
    // COALESCE_WITH_COMMA and "b" becomes "a, b".
    if ((modifiers & WINHTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON) != 0) {
        it->value += "; " + value;
        return true;
    }
    if ((modifiers & WINHTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA) != 0) {
        it->value += ", " + value;
        return true;
    }
    // ADD_IF_NEW keeps the existing value and still succeeds. WinHttpSendRequest relies on this
    // for the refresh headers.
    if ((modifiers & WINHTTP_ADDREQ_FLAG_ADD_IF_NEW) != 0) {
        return true;
    }
    return false;
}

bool AddHeaderText(Request& request, const std::string& text, DWORD modifiers)
{
    bool ok = true;
    std::size_t start = 0;
    // Using <= also processes the final segment after the last newline. "A: 1\r\nB: 2" yields two
    // lines, and a trailing "\r\n" yields an empty line that is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // An empty line would end the header section early: it is never sent.
        if (!Trim(line).empty() && !AddHeaderLine(request, line, modifiers)) {
            ok = false;
        }
        // Each line is processed even after an earlier one fails, so the valid lines still apply
        // while the call reports failure.
        start = end + 1;
    }
    return ok;
}

bool HasHeader(const Request& request, const char* name)
{
    return std::any_of(request.headers.begin(), request.headers.end(),
                       [&](const Header& h) { return EqualNoCase(h.name, name); });
}

// Returns the first matching header. The pointer becomes invalid when OnHeader next changes
// responseHeaders, that is, during the next Drive.
const Header* FindResponseHeader(const Request& request, const char* name)
{
    for (const Header& header : request.responseHeaders) {
        if (EqualNoCase(header.name, name)) {
            return &header;
        }
    }
    return nullptr;
}

// Printable ASCII other than space is kept as it is, including '%'. Everything else is
// percent-encoded byte by byte as UTF-8. For example, a space becomes %20 and U+00E9 becomes
// %C3%A9.
std::wstring Escape(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text) {
        if (c > 0x20 && c < 0x7F) {
            out.push_back(c);
            continue;
        }
        std::string bytes;
        textconv::EncodeUtf8(std::wstring_view(&c, 1), bytes);
        // A character that yields no UTF-8 bytes is replaced by '?', which is then encoded as %3F.
        if (bytes.empty()) {
            bytes = "?";
        }
        for (unsigned char b : bytes) {
            wchar_t hex[4];
            // Four wide characters hold "%XX" plus the terminator.
            std::swprintf(hex, 4, L"%%%02X", b);
            out += hex;
        }
    }
    return out;
}

// One part of WinHttpCrackUrl's output: copy, pointer or skip.
bool StorePart(const wchar_t* url, const std::wstring& part, std::size_t offset, bool pointable,
               LPWSTR* buffer, DWORD* length)
{
    // Follows the URL_COMPONENTS rules. A caller buffer gets a copy with a terminator, and its
    // length must be larger than the part, so a 5-character buffer fits "host". The length
    // returned excludes the terminator.
    if (*buffer != nullptr) {
        if (*length <= part.size()) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        std::wmemcpy(*buffer, part.c_str(), part.size() + 1);
        *length = static_cast<DWORD>(part.size());
        return true;
    }
    // With a null buffer and a non-zero length, the caller wants a pointer into the URL. That only
    // works when the part appears there unchanged, so a rewritten part fails here.
    if (*length != 0) {
        if (!pointable) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        *buffer = const_cast<LPWSTR>(url + offset);
        *length = static_cast<DWORD>(part.size());
    }
    // A null buffer with a zero length means the caller did not ask for this part.
    return true;
}

}  // namespace

// A named proxy must come with a non-empty proxy name. The bypass list is kept only for a named
// proxy, because it is only used together with one.
HINTERNET WinHttpOpen(LPCWSTR userAgent, DWORD accessType, LPCWSTR proxyName, LPCWSTR proxyBypass, DWORD)
{
    if (accessType != WINHTTP_ACCESS_TYPE_DEFAULT_PROXY && accessType != WINHTTP_ACCESS_TYPE_NO_PROXY &&
        accessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (accessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && (proxyName == nullptr || *proxyName == 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    GlobalInit();
    auto session = std::make_shared<Session>();
    session->userAgent = Narrow(userAgent);
    session->accessType = accessType;
    if (accessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY) {
        session->proxy = Narrow(proxyName);
        session->bypass = Narrow(proxyBypass);
    }
    return Insert(session);
}

// Values below -1 are rejected. Only the connect and receive limits affect transfers.
BOOL WinHttpSetTimeouts(HINTERNET handle, int resolveTimeout, int connectTimeout, int sendTimeout, int receiveTimeout)
{
    if (resolveTimeout < -1 || connectTimeout < -1 || sendTimeout < -1 || receiveTimeout < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto session = Find<Session>(handle, Kind::Session);
    if (!session) {
        return FALSE;
    }
    // -1 means "no limit" as 0 does.
    session->connectMs = std::max(connectTimeout, 0);
    session->sendMs = std::max(sendTimeout, 0);
    session->receiveMs = std::max(receiveTimeout, 0);
    return TRUE;
}

// A null event turns abort checking off. The session never closes the event; the caller still owns
// it.
BOOL WinHttpSetAbortEvent(HINTERNET handle, HANDLE hEvent)
{
    auto session = Find<Session>(handle, Kind::Session);
    if (!session) {
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(session->abortMutex);
    session->abortEvent = hEvent;
    return TRUE;
}

// Erasing the entry makes the handle invalid at once. Connections and requests created from it
// keep their own shared_ptr to its object.
BOOL WinHttpCloseHandle(HINTERNET handle)
{
    std::shared_ptr<Object> object;
    {
        std::lock_guard<std::mutex> lock(g_tableMutex);
        auto it = g_table.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == g_table.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The object is moved out under the lock and destroyed after the lock is released, so a
        // request's curl cleanup does not hold up Find or Insert on other threads.
        object = std::move(it->second);
        g_table.erase(it);
    }
    // Freed outside the table lock; a request's transfer ends here.
    object.reset();
    return TRUE;
}

BOOL WinHttpCrackUrl(LPCWSTR url, DWORD urlLength, DWORD flags, LPURL_COMPONENTS c)
{
    if (url == nullptr || c == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A urlLength of 0 means the URL ends at its null terminator.
    const std::wstring text = urlLength == 0 ? std::wstring(url) : std::wstring(url, urlLength);
    const std::size_t schemeEnd = text.find(L"://");
    if (schemeEnd == std::wstring::npos || schemeEnd == 0) {
        SetLastError(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
        return FALSE;
    }
    // The scheme is compared case-insensitively, and only http and https are accepted.
    std::wstring scheme = text.substr(0, schemeEnd);
    for (auto& ch : scheme) {
        ch = textconv::ToLower(ch);
    }
    INTERNET_SCHEME nScheme;
    INTERNET_PORT defaultPort;
    if (scheme == L"http") {
        nScheme = INTERNET_SCHEME_HTTP;
        defaultPort = INTERNET_DEFAULT_HTTP_PORT;
    } else if (scheme == L"https") {
        nScheme = INTERNET_SCHEME_HTTPS;
        defaultPort = INTERNET_DEFAULT_HTTPS_PORT;
    } else {
        SetLastError(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
        return FALSE;
    }
    const std::size_t authorityStart = schemeEnd + 3;
    std::size_t authorityEnd = text.find_first_of(L"/?#", authorityStart);
    if (authorityEnd == std::wstring::npos) {
        authorityEnd = text.size();
    }
    const std::wstring authority = text.substr(authorityStart, authorityEnd - authorityStart);
    std::size_t hostOffset = authorityStart;
    std::wstring hostPort = authority;
    std::wstring user;
    std::wstring password;
    std::size_t userOffset = authorityStart;
    std::size_t passwordOffset = authorityStart;
    const std::size_t at = authority.rfind(L'@');
    if (at != std::wstring::npos) {
        const std::wstring userInfo = authority.substr(0, at);
        const std::size_t colon = userInfo.find(L':');
        user = userInfo.substr(0, colon);
        if (colon != std::wstring::npos) {
            password = userInfo.substr(colon + 1);
            passwordOffset = authorityStart + colon + 1;
        }
        hostPort = authority.substr(at + 1);
        hostOffset = authorityStart + at + 1;
    }
    std::wstring host;
    std::wstring portText;
    // For a bracketed IPv6 host, the brackets are removed, and hostOffset moves past '[' so
    // pointer mode lands on the address itself. Only ":port" may follow ']'.
    if (!hostPort.empty() && hostPort.front() == L'[') {
        const std::size_t close = hostPort.find(L']');
        if (close == std::wstring::npos) {
            SetLastError(ERROR_WINHTTP_INVALID_URL);
            return FALSE;
        }
        host = hostPort.substr(1, close - 1);
        ++hostOffset;
        if (close + 1 < hostPort.size()) {
            if (hostPort[close + 1] != L':') {
                SetLastError(ERROR_WINHTTP_INVALID_URL);
                return FALSE;
            }
            portText = hostPort.substr(close + 2);
        }
    } else {
        const std::size_t colon = hostPort.find(L':');
        host = hostPort.substr(0, colon);
        if (colon != std::wstring::npos) {
            portText = hostPort.substr(colon + 1);
        }
    }
    if (host.empty() || host.find_first_of(L" \t\r\n") != std::wstring::npos) {
        SetLastError(ERROR_WINHTTP_INVALID_URL);
        return FALSE;
    }
    INTERNET_PORT port = defaultPort;
    if (!portText.empty()) {
        unsigned long value = 0;
        for (wchar_t ch : portText) {
            // Checking for values above 65535 inside the loop stops overflow on long digit
            // strings. "65536" fails after the loop, and port "0" is rejected as well.
            if (ch < L'0' || ch > L'9' || value > 65535) {
                SetLastError(ERROR_WINHTTP_INVALID_URL);
                return FALSE;
            }
            value = value * 10 + static_cast<unsigned long>(ch - L'0');
        }
        if (value == 0 || value > 65535) {
            SetLastError(ERROR_WINHTTP_INVALID_URL);
            return FALSE;
        }
        port = static_cast<INTERNET_PORT>(value);
    }
    // Extra info starts at the first '?' or '#' after the host and includes that character.
    const std::size_t extraStart = std::min(text.find_first_of(L"?#", authorityEnd), text.size());
    std::wstring path = text.substr(authorityEnd, extraStart - authorityEnd);
    std::wstring extra = text.substr(extraStart);
    bool pathPointable = true;
    bool extraPointable = true;
    if ((flags & ICU_ESCAPE) != 0) {
        std::wstring escapedPath = Escape(path);
        std::wstring escapedExtra = Escape(extra);
        // An escaped part that differs from the original no longer exists in the URL text, so it
        // can only be returned by copy.
        pathPointable = escapedPath == path;
        extraPointable = escapedExtra == extra;
        path = std::move(escapedPath);
        extra = std::move(escapedExtra);
    }
    std::size_t pathOffset = authorityEnd;
    // A missing path is reported as "/". Because "/" is not in the URL text, it can only be
    // copied.
    if (path.empty()) {
        path = L"/";
        pathPointable = false;
    }
    c->nScheme = nScheme;
    c->nPort = port;
    // The offsets were computed on text, which starts with the same characters as url, so they
    // index url directly.
    const wchar_t* base = url;
    if (!StorePart(base, scheme, 0, true, &c->lpszScheme, &c->dwSchemeLength) ||
        !StorePart(base, host, hostOffset, true, &c->lpszHostName, &c->dwHostNameLength) ||
        !StorePart(base, user, userOffset, true, &c->lpszUserName, &c->dwUserNameLength) ||
        !StorePart(base, password, passwordOffset, true, &c->lpszPassword, &c->dwPasswordLength) ||
        !StorePart(base, path, pathOffset, pathPointable, &c->lpszUrlPath, &c->dwUrlPathLength) ||
        !StorePart(base, extra, extraStart, extraPointable, &c->lpszExtraInfo, &c->dwExtraInfoLength)) {
        return FALSE;
    }
    return TRUE;
}

// Characters that would break the URL built at send time are refused. A serverPort of 0 means the
// default port, which is chosen at send time from the secure flag.
HINTERNET WinHttpConnect(HINTERNET handle, LPCWSTR serverName, INTERNET_PORT serverPort, DWORD)
{
    auto session = Find<Session>(handle, Kind::Session);
    if (!session) {
        return nullptr;
    }
    if (serverName == nullptr || *serverName == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto connect = std::make_shared<Connect>();
    connect->session = session;
    connect->host = Narrow(serverName);
    if (connect->host.find_first_of(" \t\r\n/?#@") != std::string::npos) {
        SetLastError(ERROR_WINHTTP_INVALID_URL);
        return nullptr;
    }
    connect->port = serverPort;
    return Insert(connect);
}

HINTERNET WinHttpOpenRequest(HINTERNET handle, LPCWSTR verb, LPCWSTR objectName, LPCWSTR, LPCWSTR,
                             LPCWSTR*, DWORD flags)
{
    auto connect = Find<Connect>(handle, Kind::Connect);
    if (!connect) {
        return nullptr;
    }
    auto request = std::make_shared<Request>();
    request->connect = connect;
    // A null or empty verb defaults to GET, and an empty object name defaults to "/". A missing
    // leading slash is added, so "a/b" becomes "/a/b".
    request->verb = verb == nullptr || *verb == 0 ? std::string("GET") : Narrow(verb);
    request->path = objectName == nullptr || *objectName == 0 ? std::string("/") : Narrow(objectName);
    if (request->verb.find_first_of(" \t\r\n") != std::string::npos ||
        request->path.find_first_of(" \t\r\n") != std::string::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (request->path.front() != '/') {
        request->path.insert(request->path.begin(), '/');
    }
    request->secure = (flags & WINHTTP_FLAG_SECURE) != 0;
    request->refresh = (flags & WINHTTP_FLAG_REFRESH) != 0;
    return Insert(request);
}

BOOL WinHttpAddRequestHeaders(HINTERNET handle, LPCWSTR headers, DWORD headersLength, DWORD modifiers)
{
    auto request = Find<Request>(handle, Kind::Request);
    if (!request) {
        return FALSE;
    }
    // Headers can only change before the send, because the send turns them into curl's list.
    if (headers == nullptr || request->started) {
        SetLastError(headers == nullptr ? ERROR_INVALID_PARAMETER : ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    if (!AddHeaderText(*request, Narrow(headers, headersLength), modifiers)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL WinHttpSendRequest(HINTERNET handle, LPCWSTR headers, DWORD headersLength, LPVOID optional,
                        DWORD optionalLength, DWORD totalLength, DWORD_PTR)
{
    auto request = Find<Request>(handle, Kind::Request);
    if (!request) {
        return FALSE;
    }
    if (request->started) {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    // The whole body must be passed in this call, so totalLength has to equal optionalLength.
    if (totalLength != optionalLength || (optionalLength > 0 && optional == nullptr)) {
        // The whole body travels with the send; later writes are not offered.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Headers passed with the send use plain ADD, so a name that is already set makes the send
    // fail before any transfer starts.
    if (headers != nullptr && !AddHeaderText(*request, Narrow(headers, headersLength), WINHTTP_ADDREQ_FLAG_ADD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Request& r = *request;
    Session& session = *r.connect->session;
    // started is set before the curl handles are created, so a failed init still leaves the handle
    // refusing a second send.
    r.started = true;
    r.body.assign(static_cast<const char*>(optional), optionalLength);
    r.multi = curl_multi_init();
    r.easy = curl_easy_init();
    if (r.multi == nullptr || r.easy == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    const std::string url = std::string(r.secure ? "https://" : "http://") + HostForUrl(r.connect->host) + ":" +
                            std::to_string(r.connect->port == 0 ? (r.secure ? 443 : 80) : r.connect->port) + r.path;
    CURL* easy = r.easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Only http and https are allowed. Redirects are not followed, so the caller sees any 3xx
    // status itself.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // NOSIGNAL stops curl from using signals, which is needed when calls come from several
    // threads. The request is forced to HTTP/1.1.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // Certificate and host-name checks stay on. An environment variable, when set and non-empty,
    // names the CA bundle file to use.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* bundle = std::getenv("CORVANE_UPDATE_CA"); bundle != nullptr && *bundle != 0) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, bundle);
    }
    if (!session.userAgent.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERAGENT, session.userAgent.c_str());
    }
    // An empty CURLOPT_PROXY turns proxies off, including any named in the environment. The
    // default access type leaves curl's own proxy choice in place.
    if (session.accessType == WINHTTP_ACCESS_TYPE_NO_PROXY) {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    } else if (session.accessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY) {
        curl_easy_setopt(easy, CURLOPT_PROXY, session.proxy.c_str());
        curl_easy_setopt(easy, CURLOPT_NOPROXY, session.bypass.c_str());
    }
    // Keeps a proxy's CONNECT reply out of OnHeader, so status and headers come from the target
    // server.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (session.connectMs > 0) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(session.connectMs));
    }
    // HEAD uses NOBODY. A GET that carries a body falls through to the POST setup, with
    // CUSTOMREQUEST restoring the verb.
    if (r.verb == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (r.verb == "GET" && r.body.empty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        // Any verb other than POST keeps the POST body setup, but CUSTOMREQUEST puts the caller's
        // verb on the wire.
        if (r.verb != "POST") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.verb.c_str());
        }
    }
    // Because these use ADD_IF_NEW, caching headers the caller set themselves are kept.
    if (r.refresh) {
        AddHeaderLine(r, "Pragma: no-cache", WINHTTP_ADDREQ_FLAG_ADD_IF_NEW);
        AddHeaderLine(r, "Cache-Control: no-cache", WINHTTP_ADDREQ_FLAG_ADD_IF_NEW);
    }
    for (const Header& header : r.headers) {
        const std::string line = header.name + ": " + header.value;
        r.headerList = curl_slist_append(r.headerList, line.c_str());
    }
    // Only what the caller asked for goes out: no default Accept, no Expect pause, and the
    // body's type only when the caller names it.
    if (!HasHeader(r, "Accept")) {
        // A header with no value tells curl to drop the header it would add by default. An empty
        // Expect stops curl from waiting for 100 Continue before sending the body.
        r.headerList = curl_slist_append(r.headerList, "Accept:");
    }
    if (!HasHeader(r, "Content-Type")) {
        r.headerList = curl_slist_append(r.headerList, "Content-Type:");
    }
    r.headerList = curl_slist_append(r.headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, r.headerList);
    // Every callback gets &r. Its address is stable because the Request lives in a shared_ptr in
    // the table.
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &r);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &r);
    // Starts the idle clock from the moment of sending.
    r.lastActivity = Clock::now();
    curl_multi_add_handle(r.multi, easy);
    // Returns once the connection is ready, before the request is fully written. Sending continues
    // during later Drive calls in WinHttpReceiveResponse and after.
    Drive(r, [&] { return r.connected; });
    if (!r.connected) {
        SetLastError(FailureOf(r));
        return FALSE;
    }
    return TRUE;
}

// Waits until the final reply's headers are complete.
BOOL WinHttpReceiveResponse(HINTERNET handle, LPVOID)
{
    auto request = Find<Request>(handle, Kind::Request);
    if (!request) {
        return FALSE;
    }
    if (!request->connected) {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    Drive(*request, [&] { return request->headersDone; });
    if (!request->headersDone) {
        // A transfer that ended cleanly after a final status, but without the blank line, still
        // counts as having complete headers. A clean end with no final status is an invalid
        // response.
        if (request->done && request->result == CURLE_OK && request->status >= 200) {
            request->headersDone = true;
            return TRUE;
        }
        SetLastError(request->done && request->result == CURLE_OK ? ERROR_WINHTTP_INVALID_SERVER_RESPONSE
                                                                 : FailureOf(*request));
        return FALSE;
    }
    return TRUE;
}

// Answers only the status code and Content-Length, either as text or with
// WINHTTP_QUERY_FLAG_NUMBER as a DWORD. The header name and index arguments do not change the
// result.
BOOL WinHttpQueryHeaders(HINTERNET handle, DWORD infoLevel, LPCWSTR, LPVOID buffer, LPDWORD bufferLength, LPDWORD)
{
    auto request = Find<Request>(handle, Kind::Request);
    if (!request) {
        return FALSE;
    }
    if (!request->headersDone) {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    if (bufferLength == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool asNumber = (infoLevel & WINHTTP_QUERY_FLAG_NUMBER) != 0;
    // The query level is in the low 16 bits. The modifier flags are in the high bits.
    const DWORD level = infoLevel & 0xFFFFu;
    std::string value;
    if (level == WINHTTP_QUERY_STATUS_CODE) {
        value = std::to_string(request->status);
    } else if (level == WINHTTP_QUERY_CONTENT_LENGTH) {
        const Header* header = FindResponseHeader(*request, "Content-Length");
        if (header == nullptr) {
            SetLastError(ERROR_WINHTTP_HEADER_NOT_FOUND);
            return FALSE;
        }
        value = header->value;
    } else {
        SetLastError(ERROR_WINHTTP_INVALID_OPTION);
        return FALSE;
    }
    if (asNumber) {
        // The value must be all digits, at most 10 of them, and fit in 32 bits. "4294967296" is
        // rejected, while "4294967295" passes.
        if (value.empty() || value.size() > 10 || value.find_first_not_of("0123456789") != std::string::npos ||
            std::stoull(value) > 0xFFFFFFFFull) {
            SetLastError(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
            return FALSE;
        }
        // With a buffer that is too small or null, the caller learns the 4 bytes it needs.
        if (*bufferLength < sizeof(DWORD) || buffer == nullptr) {
            *bufferLength = sizeof(DWORD);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        const DWORD number = static_cast<DWORD>(std::stoull(value));
        std::memcpy(buffer, &number, sizeof number);
        *bufferLength = sizeof(DWORD);
        return TRUE;
    }
    std::wstring wide;
    textconv::DecodeUtf8(value, wide);
    // The size needed counts the terminator, but a successful call returns the length without it.
    // Status 200 needs 8 bytes, and the call then reports 6.
    const DWORD needed = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
    if (buffer == nullptr || *bufferLength < needed) {
        *bufferLength = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::wmemcpy(static_cast<wchar_t*>(buffer), wide.c_str(), wide.size() + 1);
    *bufferLength = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
    return TRUE;
}

// Waits until body bytes are buffered or the transfer has ended. A clean end with nothing buffered
// reports 0, which marks the end of the body.
BOOL WinHttpQueryDataAvailable(HINTERNET handle, LPDWORD bytesAvailable)
{
    auto request = Find<Request>(handle, Kind::Request);
    if (!request) {
        return FALSE;
    }
    if (!request->headersDone) {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    Drive(*request, [&] { return !request->buffer.empty(); });
    // Bytes already buffered are handed out before any transfer error is reported.
    if (request->buffer.empty() && request->done && request->result != CURLE_OK) {
        SetLastError(FailureOf(*request));
        return FALSE;
    }
    if (bytesAvailable != nullptr) {
        *bytesAvailable = static_cast<DWORD>(request->buffer.size());
    }
    return TRUE;
}

BOOL WinHttpReadData(HINTERNET handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead)
{
    auto request = Find<Request>(handle, Kind::Request);
    if (!request) {
        return FALSE;
    }
    // bytesRead is cleared first, so every failure path reports 0 bytes.
    if (bytesRead != nullptr) {
        *bytesRead = 0;
    }
    if (!request->headersDone) {
        SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return FALSE;
    }
    // A null buffer is allowed only when zero bytes are asked for.
    if (buffer == nullptr && bytesToRead > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Drive(*request, [&] { return !request->buffer.empty(); });
    if (request->buffer.empty() && request->done && request->result != CURLE_OK) {
        SetLastError(FailureOf(*request));
        return FALSE;
    }
    // Copies as much as both the request and the buffer allow, then drops those bytes from the
    // front of the buffer.
    const std::size_t count = std::min<std::size_t>(bytesToRead, request->buffer.size());
    std::copy_n(request->buffer.begin(), count, static_cast<char*>(buffer));
    request->buffer.erase(request->buffer.begin(), request->buffer.begin() + static_cast<std::ptrdiff_t>(count));
    if (bytesRead != nullptr) {
        *bytesRead = static_cast<DWORD>(count);
    }
    // After the buffer has been drained, a paused transfer may continue.
    Resume(*request);
    return TRUE;
}
