// The WinHTTP subset against the loopback update server: what goes on the wire, replies read
// in pieces, certificate checks, proxies from the environment, aborts.
#include "platform/http/winhttp.h"
#include "platform/win32/errors.h"
#include "platform/win32/sync.h"
#include "platform/win32/handle.h"
#include "support/update_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

using testsupport::ScriptedReply;
using testsupport::UpdateServer;

namespace {

// Sets an environment variable for its own lifetime. On destruction it restores the earlier value,
// or unsets the variable if there was none. The name pointer must outlive the object.
class Env {
public:
    Env(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            had_ = true;
        }
        setenv(name, value.c_str(), 1);
    }
    ~Env()
    {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// Records how far one Exchange got. Each stage's fields keep their defaults when an earlier stage
// fails, so readOk stays true whenever no read was tried.
struct Outcome {
    bool sent = false;
    DWORD sendError = 0;
    bool received = false;
    DWORD receiveError = 0;
    DWORD status = 0;
    bool hasLength = false;
    DWORD length = 0;
    std::string body;
    bool readOk = true;
    DWORD readError = 0;
};

// The inputs of one Exchange. The defaults give a plain GET of / over HTTP through the
// environment's proxy settings, with reads of 1024 bytes.
struct Call {
    std::wstring verb = L"GET";
    std::wstring path = L"/";
    bool secure = false;
    // Default-proxy access is what lets http_proxy and no_proxy take effect. The proxy test
    // switches to NO_PROXY to go direct.
    DWORD access = WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
    std::wstring agent = L"WinHTTP Client/1.0";
    std::wstring headers;
    DWORD headerFlags = WINHTTP_ADDREQ_FLAG_ADD;
    std::string body;
    // The buffer size handed to each WinHttpReadData call. The read loop checks that no read
    // returns more than this.
    DWORD chunk = 1024;
    // When set, the event is attached to the session so that signalling it cancels whichever call
    // is in progress.
    HANDLE abort = nullptr;
};

// One exchange through the calls the update code makes, in its order.
Outcome Exchange(int port, const Call& call)
{
    Outcome out;
    // An empty agent is passed as null rather than as an empty string.
    HINTERNET session = WinHttpOpen(call.agent.empty() ? nullptr : call.agent.c_str(), call.access,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    EXPECT_NE(session, nullptr);
    // The abort event is set on the session before any connection, so it covers every later step.
    if (call.abort != nullptr) {
        WinHttpSetAbortEvent(session, call.abort);
    }
    // The host is always loopback and only the port varies. In the proxy test this is the origin's
    // port, while the proxy address comes from the environment.
    HINTERNET connect = WinHttpConnect(session, L"127.0.0.1", static_cast<INTERNET_PORT>(port), 0);
    HINTERNET request = WinHttpOpenRequest(connect, call.verb.c_str(), call.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, call.secure ? WINHTTP_FLAG_SECURE : 0);
    EXPECT_NE(request, nullptr);
    if (!call.headers.empty()) {
        // Length -1 means the header string is read up to its terminating null. The caller's
        // modifier flags decide how duplicates are merged.
        EXPECT_TRUE(WinHttpAddRequestHeaders(request, call.headers.c_str(), static_cast<DWORD>(-1), call.headerFlags));
    }
    std::string body = call.body;
    // An empty body goes as null with length 0. The total length equals the body length, so no
    // later write is expected.
    out.sent = WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, body.empty() ? nullptr : body.data(),
                                  static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0) != FALSE;
    // At most one stage records an error, and later stages are skipped once one fails.
    if (!out.sent) {
        out.sendError = GetLastError();
    } else if (!WinHttpReceiveResponse(request, nullptr)) {
        out.receiveError = GetLastError();
    } else {
        out.received = true;
        // The size argument is both input and output, so it is set again before the second query.
        DWORD size = sizeof(DWORD);
        WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &out.status, &size,
                            nullptr);
        size = sizeof(DWORD);
        // hasLength is false when the reply carries no Content-Length header.
        out.hasLength = WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH | WINHTTP_QUERY_FLAG_NUMBER, nullptr,
                                            &out.length, &size, nullptr) != FALSE;
        // One buffer of chunk bytes is reused for every read, and only the got bytes are appended.
        std::string piece(call.chunk, '\0');
        for (;;) {
            DWORD got = 0;
            // A failed read keeps what was already appended, so a test can compare the partial
            // body.
            if (!WinHttpReadData(request, piece.data(), call.chunk, &got)) {
                out.readOk = false;
                out.readError = GetLastError();
                break;
            }
            EXPECT_LE(got, call.chunk);
            // A read of zero bytes marks the end of the body.
            if (got == 0) {
                break;
            }
            out.body.append(piece.data(), got);
        }
    }
    // Request, connection and session are closed in that order on every path through the function.
    WinHttpCloseHandle(request);
    WinHttpCloseHandle(connect);
    WinHttpCloseHandle(session);
    return out;
}

std::string Pattern(std::size_t n)
{
    // Each byte is (i*7 + i/251) & 0xFF. For example, i=1 gives 7 and i=251 gives 1758 & 0xFF =
    // 222. The i/251 term shifts the sequence every 251 bytes, so it does not repeat every 256
    // bytes and a piece read out of place changes the result.
    std::string text(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        text[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return text;
}

class WinHttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The machine's own proxy settings must not reroute loopback tests.
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                                 "NO_PROXY", "CORVANE_UPDATE_CA"}) {
            // Clearing the CA variable as well means a test trusts the test CA only when it sets
            // the variable itself.
            unsetenv(name);
        }
    }
};

TEST_F(WinHttpTest, PostSendsEachHeaderOnceAndTheBodyBytes)
{
    // The server answers by method and path, and its request log shows exactly what arrived.
    UpdateServer server;
    ScriptedReply reply;
    reply.body = "{\"ok\":1}";
    server.Script("POST", "/api/updates", reply);
    Call call;
    call.verb = L"POST";
    call.path = L"/api/updates";
    // The explicit length keeps the trailing NUL, making eight bytes to match the Content-Length
    // header given below.
    call.body = std::string("a=1&b=2\0", 8);
    // The empty line must not end the header section early.
    call.headers = L"Content-Length: 8\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n"
                   L"Accept:application/prs.Pelmo.v1+json\r\n";
    // Even with a coalescing modifier, no header may be duplicated: each expected name below must
    // appear once.
    call.headerFlags = WINHTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON;
    const Outcome out = Exchange(server.Port(), call);
    ASSERT_TRUE(out.sent);
    EXPECT_EQ(out.status, 200u);
    EXPECT_EQ(out.body, "{\"ok\":1}");

    const auto log = server.Requests();
    ASSERT_EQ(log.size(), 1u);
    const auto& got = log[0];
    EXPECT_EQ(got.RequestLine(), "POST /api/updates HTTP/1.1");
    EXPECT_EQ(got.body, std::string("a=1&b=2\0", 8));
    // User-Agent comes from Call's default agent, and Host carries the port. The test's header
    // string supplies neither.
    const std::pair<const char*, std::string> expected[] = {
        {"Content-Length", "8"},
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Accept", "application/prs.Pelmo.v1+json"},
        {"User-Agent", "WinHTTP Client/1.0"},
        {"Host", "127.0.0.1:" + std::to_string(server.Port())},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(got.Count(name), 1u) << name;
        EXPECT_EQ(got.Header(name), value) << name;
    }
    // Only the given headers and these defaults may be sent; the body goes with its stated length.
    for (const char* absent : {"Expect", "Pragma", "Transfer-Encoding"}) {
        EXPECT_EQ(got.Count(absent), 0u) << absent;
    }
}

TEST_F(WinHttpTest, HeadersAddedTwiceFollowTheModifier)
{
    UpdateServer server;
    // An empty reply is enough because only the request log matters here. One server serves every
    // case.
    server.Script("GET", "/", {});
    struct Case {
        DWORD flags;
        bool accepted;
        std::string value;
    };
    // This is the effect of adding X-Test a second time. Semicolon and comma join the two values,
    // and REPLACE keeps only b. ADD_IF_NEW succeeds but keeps a, while plain ADD fails and leaves
    // a.
    const Case cases[] = {
        {WINHTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON, true, "a; b"},
        {WINHTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA, true, "a, b"},
        {WINHTTP_ADDREQ_FLAG_REPLACE, true, "b"},
        {WINHTTP_ADDREQ_FLAG_ADD_IF_NEW, true, "a"},
        {WINHTTP_ADDREQ_FLAG_ADD, false, "a"},
    };
    for (const Case& c : cases) {
        HINTERNET session = WinHttpOpen(L"t", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
        HINTERNET connect = WinHttpConnect(session, L"127.0.0.1", static_cast<INTERNET_PORT>(server.Port()), 0);
        HINTERNET request = WinHttpOpenRequest(connect, L"GET", L"/", nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(WinHttpAddRequestHeaders(request, L"X-Test: a", static_cast<DWORD>(-1), WINHTTP_ADDREQ_FLAG_ADD));
        EXPECT_EQ(WinHttpAddRequestHeaders(request, L"X-Test: b", static_cast<DWORD>(-1), c.flags) != FALSE, c.accepted);
        ASSERT_TRUE(WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0));
        ASSERT_TRUE(WinHttpReceiveResponse(request, nullptr));
        WinHttpCloseHandle(request);
        WinHttpCloseHandle(connect);
        WinHttpCloseHandle(session);
        const auto log = server.Requests();
        // The log grows across cases on the one server, so back() is this case's request. The
        // header must still occur only once.
        EXPECT_EQ(log.back().Count("X-Test"), 1u);
        EXPECT_EQ(log.back().Header("X-Test"), c.value) << c.flags;
    }
}

TEST_F(WinHttpTest, BodyOfAnyStatusIsReadInBoundedPieces)
{
    UpdateServer server;
    // 200000 bytes read in 1024-byte pieces gives 195 full pieces, or 199680 bytes, plus a last
    // piece of 320 bytes.
    const std::string big = Pattern(200000);
    ScriptedReply ok;
    ok.body = big;
    server.Script("GET", "/big", ok);
    ScriptedReply missing;
    missing.status = 404;
    missing.body = "no such package";
    server.Script("GET", "/missing", missing);

    Call call;
    call.path = L"/big";
    call.chunk = 1024;
    Outcome out = Exchange(server.Port(), call);
    EXPECT_EQ(out.status, 200u);
    EXPECT_TRUE(out.hasLength);
    EXPECT_EQ(out.length, 200000u);
    EXPECT_TRUE(out.readOk);
    EXPECT_EQ(out.body, big);

    // A 404 body is read the same way as a 200 body, because the status does not stop the read.
    call.path = L"/missing";
    out = Exchange(server.Port(), call);
    EXPECT_EQ(out.status, 404u);
    EXPECT_EQ(out.body, "no such package");
}

TEST_F(WinHttpTest, ContentLengthOfHeadAndItsAbsence)
{
    UpdateServer server;
    ScriptedReply sized;
    sized.body = Pattern(5000);
    server.Script("GET", "/sized", sized);
    ScriptedReply unsized;
    unsized.body = Pattern(3000);
    unsized.noContentLength = true;
    server.Script("GET", "/unsized", unsized);

    // A HEAD reply announces the 5000-byte length but carries no body, so the read loop must end
    // at once.
    Call head;
    head.verb = L"HEAD";
    head.path = L"/sized";
    Outcome out = Exchange(server.Port(), head);
    EXPECT_TRUE(out.hasLength);
    EXPECT_EQ(out.length, 5000u);
    EXPECT_EQ(out.body, "");

    // Without Content-Length the body is still read to its end, and hasLength reports the header
    // as missing.
    Call get;
    get.path = L"/unsized";
    out = Exchange(server.Port(), get);
    EXPECT_FALSE(out.hasLength);
    EXPECT_EQ(out.body, unsized.body);
    ASSERT_EQ(server.Requests().size(), 2u);
    // The first logged request being HEAD shows that the verb went out as given.
    EXPECT_EQ(server.Requests()[0].RequestLine(), "HEAD /sized HTTP/1.1");
}

TEST_F(WinHttpTest, BodyEndingBeforeItsLengthFailsTheRead)
{
    UpdateServer server;
    ScriptedReply cut;
    cut.body = Pattern(5000);
    // The server stops after 3000 of the 5000 announced bytes.
    cut.endAfter = 3000;
    server.Script("GET", "/cut", cut);
    Call call;
    call.path = L"/cut";
    const Outcome out = Exchange(server.Port(), call);
    EXPECT_EQ(out.length, 5000u);
    EXPECT_FALSE(out.readOk);
    // The short body counts as a read error, not as an end, yet the first 3000 bytes still arrive
    // in body.
    EXPECT_EQ(out.readError, static_cast<DWORD>(ERROR_WINHTTP_CONNECTION_ERROR));
    EXPECT_EQ(out.body, cut.body.substr(0, 3000));
}

TEST_F(WinHttpTest, NothingListeningIsNotSent)
{
    Call call;
    // A failure to connect shows up at send, so receive and read are never tried.
    const Outcome out = Exchange(testsupport::ClosedLoopbackPort(), call);
    EXPECT_FALSE(out.sent);
    EXPECT_EQ(out.sendError, static_cast<DWORD>(ERROR_WINHTTP_CANNOT_CONNECT));
}

TEST_F(WinHttpTest, CertificatesAreVerified)
{
    struct Case {
        UpdateServer::Tls tls;
        bool trustTestCa;
        bool sent;
    };
    // Only a valid certificate with the test CA trusted goes through. The same certificate without
    // the CA fails, and so do expired, wrongly named and self-signed ones even with the CA.
    const Case cases[] = {
        {UpdateServer::Tls::Valid, true, true},
        {UpdateServer::Tls::Valid, false, false},
        {UpdateServer::Tls::Expired, true, false},
        {UpdateServer::Tls::WrongName, true, false},
        {UpdateServer::Tls::SelfSigned, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tls));
        UpdateServer server(c.tls);
        ScriptedReply reply;
        reply.body = "secret";
        server.Script("GET", "/", reply);
        // Holding the Env in a unique_ptr clears the variable again when the iteration ends,
        // before the next case starts.
        std::unique_ptr<Env> ca;
        if (c.trustTestCa) {
            ca = std::make_unique<Env>("CORVANE_UPDATE_CA", UpdateServer::CaBundle());
        }
        Call call;
        call.secure = true;
        const Outcome out = Exchange(server.Port(), call);
        EXPECT_EQ(out.sent, c.sent);
        if (c.sent) {
            EXPECT_EQ(out.body, "secret");
            EXPECT_EQ(server.Requests().size(), 1u);
        } else {
            EXPECT_EQ(out.sendError, static_cast<DWORD>(ERROR_WINHTTP_SECURE_FAILURE));
            EXPECT_TRUE(server.Requests().empty());
        }
    }
}

TEST_F(WinHttpTest, ProxyComesFromTheEnvironmentUnlessTurnedOff)
{
    UpdateServer origin;
    UpdateServer proxy;
    ScriptedReply reply;
    reply.body = "direct";
    origin.Script("GET", "/p", reply);
    // Through a proxy the request line carries the full URL, so the proxy's reply is keyed on that
    // URL.
    const std::string absolute = "http://127.0.0.1:" + std::to_string(origin.Port()) + "/p";
    // The proxy sees the absolute form of the target.
    ScriptedReply viaProxy;
    viaProxy.body = "proxied";
    proxy.Script("GET", absolute, viaProxy);

    // http_proxy stays set for the rest of the test. From here on only the access type and
    // no_proxy decide whether it is used.
    Env proxyEnv("http_proxy", proxy.Origin());
    Call call;
    call.path = L"/p";
    EXPECT_EQ(Exchange(origin.Port(), call).body, "proxied");
    ASSERT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(proxy.Requests()[0].RequestLine(), "GET " + absolute + " HTTP/1.1");

    // NO_PROXY access ignores the environment and goes straight to the origin.
    call.access = WINHTTP_ACCESS_TYPE_NO_PROXY;
    EXPECT_EQ(Exchange(origin.Port(), call).body, "direct");
    {
        // Listing the host in no_proxy bypasses the proxy even with default access. The bypass
        // ends with this block.
        Env bypass("no_proxy", "127.0.0.1");
        call.access = WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
        EXPECT_EQ(Exchange(origin.Port(), call).body, "direct");
    }
    // In total the proxy saw only the first request and the origin saw the other two.
    EXPECT_EQ(proxy.Requests().size(), 1u);
    EXPECT_EQ(origin.Requests().size(), 2u);
}

TEST_F(WinHttpTest, AbortEventEndsATrickledRead)
{
    UpdateServer server;
    ScriptedReply slow;
    slow.body = Pattern(100 * 1024);
    slow.trickleBytes = 1024;
    slow.trickleDelayMs = 200;  // 20 s in all: the abort, not the end, finishes the test
    server.Script("GET", "/slow", slow);
    // The event is manual-reset and starts clear, so once signalled it stays signalled for
    // whichever call checks it next.
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread stopper([&] {
        // Once the request is in, 300 ms later the body is usually trickling.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls every 5 ms for at most 10 s, so a request that never arrives does not leave the
        // thread waiting forever.
        while (server.Requests().empty() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SetEvent(stop);
    });
    Call call;
    call.path = L"/slow";
    call.abort = stop;
    const Outcome out = Exchange(server.Port(), call);
    stopper.join();
    // On a loaded machine the abort can still come before the reply's head: that step ends
    // cancelled instead of the read.
    const DWORD error = !out.sent ? out.sendError : !out.received ? out.receiveError : out.readError;
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_WINHTTP_OPERATION_CANCELLED));
    if (out.received) {
        EXPECT_FALSE(out.readOk);
    }
    // Some bytes may arrive before the abort, but never the whole body.
    EXPECT_LT(out.body.size(), slow.body.size());
    CloseHandle(stop);
}

TEST_F(WinHttpTest, CrackUrlSplitsAndCopies)
{
    struct Case {
        const wchar_t* url;
        bool ok;
        INTERNET_SCHEME scheme;
        const wchar_t* host;
        INTERNET_PORT port;
        const wchar_t* path;
        const wchar_t* extra;
    };
    // ICU_ESCAPE turns the space into %20, default ports are 443 and 80, and the IPv6 host loses
    // its brackets. A missing path becomes /, and query and fragment both go to extra. A non-HTTP
    // scheme, a port above 65535, an empty host and a missing scheme are all refused.
    const Case cases[] = {
        {L"https://updates.example/api/updates", true, INTERNET_SCHEME_HTTPS, L"updates.example", 443, L"/api/updates", L""},
        {L"http://127.0.0.1:8080/a/b.exe?x=1#f", true, INTERNET_SCHEME_HTTP, L"127.0.0.1", 8080, L"/a/b.exe", L"?x=1#f"},
        {L"HTTP://[::1]:81", true, INTERNET_SCHEME_HTTP, L"::1", 81, L"/", L""},
        {L"http://host/a b", true, INTERNET_SCHEME_HTTP, L"host", 80, L"/a%20b", L""},
        {L"ftp://host/file", false, 0, L"", 0, L"", L""},
        {L"http://host:99999/", false, 0, L"", 0, L"", L""},
        {L"http:///nohost", false, 0, L"", 0, L"", L""},
        {L"no scheme", false, 0, L"", 0, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.url)));
        wchar_t host[260] = {};
        wchar_t path[1300] = {};
        wchar_t extra[1300] = {};
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        parts.lpszHostName = host;
        // Buffer lengths are counts of wide characters, matching the array sizes.
        parts.dwHostNameLength = 260;
        parts.lpszUrlPath = path;
        parts.dwUrlPathLength = 1300;
        parts.lpszExtraInfo = extra;
        parts.dwExtraInfoLength = 1300;
        const bool ok = WinHttpCrackUrl(c.url, 0, ICU_ESCAPE, &parts) != FALSE;
        ASSERT_EQ(ok, c.ok);
        if (!ok) {
            // A refused URL's parts are not compared.
            continue;
        }
        EXPECT_EQ(parts.nScheme, c.scheme);
        EXPECT_EQ(std::wstring(host), c.host);
        EXPECT_EQ(parts.nPort, c.port);
        EXPECT_EQ(std::wstring(path), c.path);
        EXPECT_EQ(std::wstring(extra), c.extra);
    }
    // A part longer than its buffer is refused, not cut.
    wchar_t small[4] = {};
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = small;
    // longhost needs 8 characters plus a terminator, more than the 4 given.
    parts.dwHostNameLength = 4;
    EXPECT_FALSE(WinHttpCrackUrl(L"http://longhost/", 0, 0, &parts));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(WinHttpTest, StaleAndWrongHandlesFail)
{
    HINTERNET session = WinHttpOpen(L"t", WINHTTP_ACCESS_TYPE_NO_PROXY, nullptr, nullptr, 0);
    // A request must be opened on a connection handle, so a session handle is the wrong type.
    EXPECT_EQ(WinHttpOpenRequest(session, L"GET", L"/", nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WINHTTP_INCORRECT_HANDLE_TYPE));
    ASSERT_TRUE(WinHttpCloseHandle(session));
    // Closing a handle a second time fails, so a closed handle cannot be used again.
    EXPECT_FALSE(WinHttpCloseHandle(session));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
