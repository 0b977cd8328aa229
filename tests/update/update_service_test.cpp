// The update query, the request helper and package downloads against the loopback server.
#include "platform/win32/registry.h"
#include "platform/win32/sync.h"
#include "support/update_server.h"
#include "update/HttpRequest.h"
#include "update/UpdateEntries.h"
#include "update/UpdateService.h"
#include "update/update_fixture.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

using testsupport::ScriptedReply;
using testsupport::UpdateServer;

namespace {

// Builds n test bytes where byte i is (i*13 + i/509) & 0xFF. For example, i=1 gives 13 and i=509
// gives (6617+1) & 0xFF = 218. Since 13 is odd, i*13 alone would repeat every 256 bytes, and so
// every 1 KiB. The i/509 term shifts the pattern, so a chunk written at the wrong offset shows up
// as a mismatch. Byte 0 is zero, so comparisons must use whole std::string values, not C strings.
std::string Pattern(std::size_t n)
{
    std::string text(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        text[i] = static_cast<char>((i * 13 + i / 509) & 0xFF);
    }
    return text;
}

// Entries share type 1, vendor "V" and product "P"; only kind, model and version vary. The first
// query test expects kind 0 with model "ALL" to give the app key "V_0_ALL_P_1".
UpdateEntry Entry(int kind, const wchar_t* model, int version)
{
    UpdateEntry e;
    e.kind = kind;
    e.type = 1;
    e.currentVersion = version;
    e.vendor = L"V";
    e.model = model;
    e.productName = L"P";
    return e;
}

class QueryTest : public UpdateFixture {
protected:
    // The fixture clears CORVANE_UPDATE_BASE_URL, so each test points it at this server after
    // SetUp. The "/api/" suffix makes the service's query land on the scripted POST /api/updates
    // path.
    void Serve(UpdateServer& server, const std::string& reply)
    {
        ScriptedReply r;
        r.body = reply;
        r.headers = {{"Content-Type", "application/json"}};
        server.Script("POST", "/api/updates", r);
        setenv("CORVANE_UPDATE_BASE_URL", (server.Origin() + "/api/").c_str(), 1);
    }
    CUpdateService service;
};

TEST_F(QueryTest, FormBodyGoesOutByteForByte)
{
    UpdateServer server;
    Serve(server, "{}");
    // Kind 0 sends the version in decimal, so 107 becomes "version=107".
    service.QueryUpdate(service.MakeAppKey(Entry(0, L"ALL", 107)), 107, 0);
    UpdateEntry mouse = Entry(2, L"M", 0x1A2B);
    // Kind 2 sends the version in lowercase hexadecimal, so 0x1A2B becomes "1a2b".
    service.QueryUpdate(service.MakeAppKey(mouse), mouse.currentVersion, mouse.kind);

    const auto log = server.Requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].RequestLine(), "POST /api/updates HTTP/1.1");
    // The body carries a trailing NUL that counts in Content-Length:
    // "app_key=V_0_ALL_P_1&version=107" is 31 characters, plus the NUL makes 32.
    EXPECT_EQ(log[0].Header("Content-Length"), "32");
    EXPECT_EQ(log[0].body, std::string("app_key=V_0_ALL_P_1&version=107\0", 32));
    EXPECT_EQ(log[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(log[0].Header("Accept"), "application/prs.Pelmo.v1+json");
    EXPECT_EQ(log[0].Header("User-Agent"), "WinHTTP Client/1.0");
    EXPECT_EQ(log[0].Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
    // Each header must be sent exactly once, not added again on top of one the request already
    // carries.
    for (const char* name : {"Content-Length", "Content-Type", "Accept", "User-Agent", "Host"}) {
        EXPECT_EQ(log[0].Count(name), 1u) << name;
    }
    // 30 visible characters plus the NUL give 31.
    EXPECT_EQ(log[1].body, std::string("app_key=V_2_M_P_1&version=1a2b\0", 31));
}

TEST_F(QueryTest, AppKeyOfAnEntryWithoutVersionIsNull)
{
    // A zero version yields the literal key "NULL" rather than one built from the entry's texts.
    EXPECT_EQ(service.MakeAppKey(Entry(1, L"M", 0)), L"NULL");
    EXPECT_EQ(service.MakeAppKey(Entry(1, L"M", 0x104)), L"V_1_M_P_1");
}

TEST_F(QueryTest, RepliesMapToResults)
{
    // Each row gives a reply body, the installed version and whether versions are hexadecimal,
    // then the expected status, device id, current and server version texts, name and URL.
    struct Case {
        const char* reply;
        int current;
        bool hex;
        int status;
        int deviceId;
        const wchar_t* currentText;
        const wchar_t* serverText;
        const wchar_t* name;
        const wchar_t* url;
    };
    // The current text is "V" plus four zero-padded digits in the chosen base: 107 gives "V0107"
    // and 0x19 gives "V0019". Rows that expect status 1 have a server version above the current
    // one, such as "108" over 107 or hex "0105" over 0x104. Unreadable or wrongly typed versions
    // give 7. The last row shows a leading // comment line is accepted.
    const Case cases[] = {
        {R"({"version":"108","version_name":"V1.0.8","name":"n","path":"https://h/p.exe","device_id":2})", 107, false,
         1, 2, L"V0107", L"V1.0.8", L"n", L"https://h/p.exe"},
        {R"({"version":"0105"})", 0x0104, true, 1, 0, L"V0104", L"V0105", L"", L""},
        {R"({"version":"1.0.8","version_name":"x"})", 107, false, 7, 0, L"V0107", L"x", L"", L""},
        {R"({"version":"ffffffff"})", 0x0104, true, 7, 0, L"V0104", L"Vffffffff", L"", L""},
        {R"({"version":"99999999999"})", 107, false, 7, 0, L"V0107", L"", L"", L""},
        {R"({"version":108,"device_id":true})", 107, false, 1, 1, L"V0107", L"", L"", L""},
        {R"({"version":"x","device_id":"x","name":[1],"path":{}})", 0x0104, true, 7, 0, L"V0104", L"Vx", L"", L""},
        {R"({"version":null,"device_id":1e12})", 107, false, 7, 0, L"V0107", L"", L"", L""},
        {R"([1,2])", 107, false, 7, 0, L"V0107", L"", L"", L""},
        {"// comment\n{\"version\":\"1a\"}", 0x19, true, 1, 0, L"V0019", L"V1a", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const UpdateInfo info = update::ParseUpdateReply(c.reply, c.current, c.hex);
        EXPECT_EQ(info.status, c.status);
        EXPECT_EQ(info.deviceId, c.deviceId);
        EXPECT_EQ(info.currentVersionText, c.currentText);
        EXPECT_EQ(info.serverVersionText, c.serverText);
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.downloadUrl, c.url);
    }
    // Not JSON: the start values stay.
    const std::string deep = "{\"path\":" + std::string(5000, '[');
    for (const char* junk : {"", "<html>error</html>", "{\"version\":", "NO_LINK_SERVER", deep.c_str()}) {
        UpdateInfo start;
        start.name = L"kept";
        // This overload starts from the given UpdateInfo, so a failed parse must hand back "kept"
        // as the name and no version text.
        const UpdateInfo info = update::ParseUpdateReply(junk, 107, false, start);
        EXPECT_EQ(info.status, 0) << std::string(junk).substr(0, 40);
        EXPECT_EQ(info.name, L"kept");
        EXPECT_TRUE(info.currentVersionText.IsEmpty());
    }
}

// A reachable server with a newer version gives status 1, and the name and version name come from
// the reply.
TEST_F(QueryTest, ReplyFromTheServerAndItsAbsence)
{
    {
        UpdateServer server;
        Serve(server, R"({"version":"108","version_name":"V1.0.8","name":"pkg"})");
        const UpdateInfo info = service.QueryUpdate(L"k", 107, 0);
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.name, L"pkg");
        EXPECT_EQ(info.serverVersionText, L"V1.0.8");
    }
    // Nothing listening, no server configured, or one that is plain http to another host: all
    // count as not sent.
    const std::string bases[] = {
        "http://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/api/",
        "",
        "http://192.0.2.1/api/",
    };
    // Every failure to send reports the name "NO_LINK_SERVER" with status 0, whatever the cause.
    for (const std::string& base : bases) {
        setenv("CORVANE_UPDATE_BASE_URL", base.c_str(), 1);
        const UpdateInfo info = service.QueryUpdate(L"k", 107, 0);
        EXPECT_EQ(info.name, L"NO_LINK_SERVER") << base;
        EXPECT_EQ(info.status, 0) << base;
    }
}

// CORVANE_UPDATE_CA supplies the test authority. Only the Valid certificate may let a request
// reach the server. For the others the request count must be zero, so the handshake failure stops
// it before any HTTP is sent.
TEST_F(QueryTest, HttpsQueryNeedsAVerifiedServer)
{
    setenv("CORVANE_UPDATE_CA", UpdateServer::CaBundle().c_str(), 1);
    const std::pair<UpdateServer::Tls, bool> cases[] = {
        {UpdateServer::Tls::Valid, true},
        {UpdateServer::Tls::Expired, false},
        {UpdateServer::Tls::WrongName, false},
        {UpdateServer::Tls::SelfSigned, false},
    };
    for (const auto& [tls, ok] : cases) {
        UpdateServer server(tls);
        Serve(server, R"({"version":"108"})");
        const UpdateInfo info = service.QueryUpdate(L"k", 107, 0);
        EXPECT_EQ(info.status, ok ? 1 : 0) << static_cast<int>(tls);
        EXPECT_EQ(info.name, ok ? L"" : L"NO_LINK_SERVER");
        EXPECT_EQ(server.Requests().size(), ok ? 1u : 0u);
    }
}

class RequestHelperTest : public UpdateFixture {};

TEST_F(RequestHelperTest, RefusalsAndReplies)
{
    UpdateServer server;
    ScriptedReply missing;
    missing.status = 404;
    missing.body = "not here";
    server.Script("POST", "/missing", missing);
    server.Script("GET", "/got", ScriptedReply{200, {}, "got it"});
    ScriptedReply big;
    big.body = std::string(200, 'x');
    server.Script("GET", "/big", big);
    const std::wstring origin = W(server.Origin());
    // A loopback port with no listener, so the connection itself fails.
    const std::wstring closed = L"http://127.0.0.1:" + std::to_wstring(testsupport::ClosedLoopbackPort()) + L"/";

    struct Case {
        const wchar_t* verb;
        std::wstring url;
        std::size_t capacity;
        int result;
        DWORD error;
        std::string buffer;
    };
    // Columns give verb, URL, buffer capacity, expected return, error code and buffer text. A 404
    // still returns its body length (8) with error 0, so HTTP status is not an error here. A
    // refused verb or empty URL gives -1. A 200-byte body needs 201 bytes of room, one extra for a
    // terminating NUL, or the call fails with -1. The lowercase "get" is accepted.
    const Case cases[] = {
        {L"get", origin + L"/got", 64, 6, 0, "got it"},
        {L"POST", origin + L"/missing", 64, 8, 0, "not here"},
        {L"PUT", origin + L"/got", 64, -1, 87, ""},
        {L"POST", L"", 64, -1, 3, ""},
        {L"POST", closed, 64, 0, 12029, "NO_LINK_SERVER"},
        {L"GET", origin + L"/big", 200, -1, 122, ""},
        {L"GET", origin + L"/big", 201, 200, 0, std::string(200, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.verb) + L" " + c.url));
        // Resets the helper's error state before each case, so one case's code cannot leak into
        // the next check.
        httprequest::WinHttpInitDefaults();
        std::vector<char> buffer(c.capacity, 0);
        const int result = httprequest::WinHttpRequest(c.verb, c.url.c_str(), "a", 1, buffer.data(), buffer.size());
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(httprequest::WinHttpGetErrorCode(), c.error);
        // The buffer is read as a C string, so it must be NUL-terminated after every call,
        // including refusals that leave it empty.
        EXPECT_EQ(std::string(buffer.data()), c.buffer);
    }
    httprequest::WinHttpInitDefaults();
    // A reset alone must bring the error code back to 0.
    EXPECT_EQ(httprequest::WinHttpGetErrorCode(), 0u);
    // The first request the server saw is GET /got, so PUT and the empty URL were refused before
    // anything was sent, and "get" went out in uppercase.
    EXPECT_EQ(server.Requests().front().RequestLine(), "GET /got HTTP/1.1");
}

TEST_F(RequestHelperTest, EmptyBodySendsLengthZero)
{
    UpdateServer server;
    server.Script("POST", "/api/updates", ScriptedReply{200, {}, "{}"});
    char buffer[16] = {};
    const std::wstring url = W(server.Origin()) + L"/api/updates";
    // A null body with length 0 is allowed. The return value 2 is the length of the "{}" reply.
    EXPECT_EQ(httprequest::WinHttpRequest(L"POST", url.c_str(), nullptr, 0, buffer, sizeof buffer), 2);
    const auto log = server.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].Header("Content-Length"), "0");
    EXPECT_EQ(log[0].Count("Content-Length"), 1u);
    EXPECT_EQ(log[0].body, "");
}

TEST_F(RequestHelperTest, AnsiToWideConvertsAndKeepsNull)
{
    EXPECT_EQ(httprequest::AnsiToWide(nullptr, 0), nullptr);
    // The bytes C3 A9 are decoded as UTF-8 into the single character U+00E9.
    EXPECT_EQ(std::wstring(httprequest::AnsiToWide("h\xC3\xA9", 0).get()), L"h\u00e9");
}

class DownloadTest : public UpdateFixture {
protected:
    // The download folder sits under the fixture's private TMPDIR with mode 0700.
    // UntrustedPlacesAreNeverUsed shows a folder that is a link is refused.
    void SetUp() override
    {
        UpdateFixture::SetUp();
        folder = root + "/tmp/UpdateData";
        std::filesystem::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        target = folder + "/pkg.exe";
    }
    // One progress callback: the total size, the bytes done so far and the row number passed
    // through from Fetch.
    struct Report {
        double total;
        double done;
        int row;
    };
    // Downloads to target with row 3 and an optional abort event. It gathers every progress
    // callback in order, and a final total of 0 marks failure.
    std::vector<Report> Fetch(const std::string& url, HANDLE abort = nullptr)
    {
        std::vector<Report> reports;
        service.Download(W(url).c_str(), W(target).c_str(),
                         [&](double total, double done, int row) { reports.push_back({total, done, row}); }, 3, abort);
        return reports;
    }
    // Lists what is left in the download folder, so tests can check no partial or temporary file
    // stays behind.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }
    CUpdateService service;
    std::string folder;
    std::string target;
};

TEST_F(DownloadTest, WholePackageInChunksOfKiB)
{
    UpdateServer server;
    const std::string body = Pattern(5000);
    server.Script("GET", "/pkg.exe", ScriptedReply{200, {}, body});
    const auto reports = Fetch(server.Origin() + "/pkg.exe");
    // 5000 bytes arrive in four 1024-byte chunks and a final 904, giving five reports.
    ASSERT_EQ(reports.size(), 5u);
    const double done[] = {1024, 2048, 3072, 4096, 5000};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(reports[i].total, 5000.0);
        EXPECT_EQ(reports[i].done, done[i]);
        EXPECT_EQ(reports[i].row, 3);
    }
    EXPECT_EQ(Read(target), body);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The written package gets mode 0700.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"pkg.exe"});
    const auto log = server.Requests();
    // A HEAD request comes before the GET, and the GET carries no User-Agent header.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].RequestLine(), "HEAD /pkg.exe HTTP/1.1");
    EXPECT_EQ(log[1].RequestLine(), "GET /pkg.exe HTTP/1.1");
    EXPECT_EQ(log[1].Count("User-Agent"), 0u);
}

TEST_F(DownloadTest, HttpsPackageWithTheTestAuthority)
{
    setenv("CORVANE_UPDATE_CA", UpdateServer::CaBundle().c_str(), 1);
    UpdateServer server(UpdateServer::Tls::Valid);
    server.Script("GET", "/pkg.exe", ScriptedReply{200, {}, Pattern(3000)});
    const auto reports = Fetch(server.Origin() + "/pkg.exe");
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().done, 3000.0);
    EXPECT_EQ(Read(target), Pattern(3000));
}

// Each fault must produce exactly one failure report: only the last report has total 0, all
// earlier ones have a positive total. Nothing may be left in the folder.
TEST_F(DownloadTest, EveryFaultFailsOnceAndLeavesNoFile)
{
    const std::string body = Pattern(5000);
    struct Case {
        const char* what;
        ScriptedReply head;
        ScriptedReply get;
    };
    ScriptedReply ok{200, {}, body};
    ScriptedReply notFound{404, {}, body};
    ScriptedReply unsized = ok;
    unsized.noContentLength = true;
    ScriptedReply shorter{200, {}, body.substr(0, 4000)};
    ScriptedReply cut = ok;
    // The connection closes after 2500 of the 5000 announced bytes.
    cut.endAfter = 2500;
    ScriptedReply empty{200, {}, ""};
    const Case cases[] = {
        {"HEAD not 200", notFound, ok},
        {"GET not 200", ok, notFound},
        {"no Content-Length", unsized, unsized},
        {"GET length differs", ok, shorter},
        {"body ends early", ok, cut},
        {"empty package", empty, empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateServer server;
        server.Script("HEAD", "/pkg.exe", c.head);
        server.Script("GET", "/pkg.exe", c.get);
        const auto reports = Fetch(server.Origin() + "/pkg.exe");
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().total, 0.0);
        for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
            EXPECT_GT(reports[i].total, 0.0);
        }
        EXPECT_TRUE(FolderNames().empty());
    }
}

TEST_F(DownloadTest, UntrustedPlacesAreNeverUsed)
{
    UpdateServer server;
    server.Script("GET", "/pkg.exe", ScriptedReply{200, {}, Pattern(100)});
    // Plain http off the loopback host: refused before any connection ("0127.0.0.1" is octal
    // to a resolver, and 87.0.0.1 is elsewhere).
    for (const char* url : {"http://192.0.2.1/pkg.exe", "http://updates.invalid/pkg.exe", "ftp://127.0.0.1/pkg.exe",
                            "file:///bin/sh", "http://0127.0.0.1/pkg.exe", "http://127.1/pkg.exe",
                            "http://127.0.0.1.example/pkg.exe", "http://2130706433/pkg.exe"}) {
        // Each refused URL gives a single failure report, with no progress before it.
        const auto reports = Fetch(url);
        ASSERT_EQ(reports.size(), 1u) << url;
        EXPECT_EQ(reports[0].total, 0.0);
    }
    // A download folder that is a link, or not the user's own directory.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(root + "/elsewhere");
    std::filesystem::create_directory_symlink(root + "/elsewhere", folder);
    // The folder is now a symlink to another directory. The download must be refused without
    // writing through the link and without contacting the server.
    auto reports = Fetch(server.Origin() + "/pkg.exe");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].total, 0.0);
    EXPECT_TRUE(std::filesystem::is_empty(root + "/elsewhere"));
    // This also shows that none of the URLs refused above reached the server.
    EXPECT_TRUE(server.Requests().empty());
    // A file that cannot be created.
    std::filesystem::remove(folder);
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0500);
    // Mode 0500 blocks writing for ordinary users only, so the check runs only when the folder
    // really is not writable.
    if (::access(folder.c_str(), W_OK) != 0) {  // root can write anyway
        reports = Fetch(server.Origin() + "/pkg.exe");
        EXPECT_EQ(reports.back().total, 0.0);
    }
    ::chmod(folder.c_str(), 0700);
}

TEST_F(DownloadTest, AbortEndsATrickledDownload)
{
    UpdateServer server;
    // The 100 KiB body is sent 1024 bytes every 200 ms, so it would take about 20 s. The abort
    // event is set after 400 ms.
    ScriptedReply slow{200, {}, Pattern(100 * 1024)};
    slow.trickleBytes = 1024;
    slow.trickleDelayMs = 200;
    server.Script("GET", "/pkg.exe", slow);
    // Manual-reset event, so it stays signalled once set and every later wait sees it.
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        SetEvent(stop);
    });
    const auto reports = Fetch(server.Origin() + "/pkg.exe", stop);
    stopper.join();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().total, 0.0);
    // The abort must end the transfer before the full size arrives, report failure and remove the
    // partial file.
    EXPECT_LT(reports.back().done, 100.0 * 1024);
    EXPECT_TRUE(FolderNames().empty());
    CloseHandle(stop);
}

class InstalledVersionTest : public UpdateFixture {};

TEST_F(InstalledVersionTest, DisplayVersionWithoutDots)
{
    CUpdateService service;
    // With no uninstall key in the fixture's private registry, the installed version is 0.
    EXPECT_EQ(service.GetInstalledVersion(), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dodaruvuri",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The dots are dropped and the digits read in decimal: "1.0.10" gives 1010, and text without
    // digits gives 0.
    const std::pair<const wchar_t*, int> cases[] = {{L"1.0.7", 107}, {L"1.0.10", 1010}, {L"abc", 0}};
    for (const auto& [text, version] : cases) {
        // The size in bytes includes the terminating wide NUL.
        RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t)));
        EXPECT_EQ(service.GetInstalledVersion(), version) << testing::PrintToString(std::wstring(text));
    }
    RegCloseKey(key);
}

TEST(UpdateEntries, TextsTravelUnencoded)
{
    const auto entries = update::DefaultUpdateEntries();
    ASSERT_EQ(entries.size(), 4u);
    for (const UpdateEntry& e : entries) {
        for (const CDuiString* text : {&e.vendor, &e.model, &e.productName}) {
            ASSERT_FALSE(text->IsEmpty());
            for (wchar_t c : text->Str()) {
                // These texts go into the form body unencoded, so they must be printable ASCII
                // without the characters that split or escape form fields.
                EXPECT_TRUE(c > 0x20 && c < 0x7F && c != L'&' && c != L'=' && c != L'%' && c != L'+')
                    << testing::PrintToString(text->Str());
            }
        }
    }
    EXPECT_EQ(entries[1].currentVersion, update::kReceiverVersionMarker);
    EXPECT_EQ(entries[3].model, L"ALL");
}

}  // namespace
