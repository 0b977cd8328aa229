// A loopback update server for tests: plain HTTP or HTTPS with one of the test certificates
// (made by make_test_certs.sh through the CTest fixture "update_certs"), bound to 127.0.0.1 on a
// free port. Replies are scripted per method and path; every request that reaches it is logged
// as received. Requests that no script answers get 404 "not scripted".
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ScriptedReply {
    static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Sent without Content-Length (chunked).
    bool noContentLength = false;
    // Closes the connection after this many body bytes, the full length still declared.
    std::size_t endAfter = kAll;
    // Sends the body in pieces of this many bytes with a pause between them (0: at once).
    std::size_t trickleBytes = 0;
    int trickleDelayMs = 0;
};

struct LoggedRequest {
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;  // by name, as the server keeps them
    std::string body;

    std::string RequestLine() const { return method + " " + target + " " + version; }
    // Number of header lines of that name (any case).
    std::size_t Count(const std::string& name) const;
    // Value of the first header of that name, "" when missing.
    std::string Header(const std::string& name) const;
};

class UpdateServer {
public:
    enum class Tls { None, Valid, Expired, WrongName, SelfSigned };

    explicit UpdateServer(Tls tls = Tls::None);
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    int Port() const;
    // "http://127.0.0.1:<port>" or "https://...", without a slash at the end.
    std::string Origin() const;
    // Sets the reply to method and path (HEAD falls back to GET's reply). With bodyContains, the
    // reply is for requests whose body holds that text (first match in the order added);
    // without, it replaces every reply of that method and path.
    void Script(const std::string& method, const std::string& path, ScriptedReply reply,
                const std::string& bodyContains = "");
    std::vector<LoggedRequest> Requests() const;
    void Stop();

    // The certificate folder of the fixture, and the authority's bundle in it.
    static std::string CertDir();
    static std::string CaBundle();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A port on 127.0.0.1 with nothing listening (bound and released at once).
int ClosedLoopbackPort();

}  // namespace testsupport
