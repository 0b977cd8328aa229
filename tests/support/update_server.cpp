#include "support/update_server.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

// Compares byte by byte with std::tolower, so "content-type" equals "Content-Type" but strings of
// different lengths never match.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Counts every header whose name matches in any case, so a header sent twice counts 2.
std::size_t LoggedRequest::Count(const std::string& name) const
{
    std::size_t n = 0;
    for (const auto& header : headers) {
        n += SameName(header.first, name) ? 1 : 0;
    }
    return n;
}

// Returns the first match in any case, or an empty string; an empty value and a missing header
// look the same.
std::string LoggedRequest::Header(const std::string& name) const
{
    for (const auto& header : headers) {
        if (SameName(header.first, name)) {
            return header.second;
        }
    }
    return {};
}

struct UpdateServer::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    bool tls = false;
    // Read by the content providers on server threads while Stop() sets it, hence atomic.
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    // Key (method, path) maps to (body substring, reply) pairs, which Handle tries in list order.
    std::map<std::pair<std::string, std::string>, std::vector<std::pair<std::string, ScriptedReply>>> scripts;
    std::vector<LoggedRequest> log;

    void Handle(const httplib::Request& req, httplib::Response& res)
    {
        ScriptedReply reply;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            LoggedRequest entry;
            entry.method = req.method;
            entry.target = req.target;
            entry.version = req.version;
            for (const auto& header : req.headers) {
                // Headers the server library adds for its own bookkeeping are not on the wire.
                if (header.first == "REMOTE_ADDR" || header.first == "REMOTE_PORT" ||
                    header.first == "LOCAL_ADDR" || header.first == "LOCAL_PORT") {
                    continue;
                }
                entry.headers.emplace_back(header.first, header.second);
            }
            entry.body = req.body;
            log.push_back(std::move(entry));
            // Matching uses req.path, so a query string never picks the script, while the log
            // keeps the full target.
            auto it = scripts.find({req.method, req.path});
            // A HEAD request with no script of its own is answered with the GET script for the
            // same path.
            if (it == scripts.end() && req.method == "HEAD") {
                it = scripts.find({"GET", req.path});
            }
            if (it != scripts.end()) {
                for (const auto& [match, candidate] : it->second) {
                    // An empty substring matches any body. With [("a", R1), ("", R2)], a body
                    // "xyz" gets R2 and "cat" gets R1.
                    if (match.empty() || req.body.find(match) != std::string::npos) {
                        reply = candidate;
                        found = true;
                        break;
                    }
                }
            }
        }
        if (!found) {
            res.status = 404;
            res.set_content("not scripted", "text/plain");
            return;
        }
        res.status = reply.status;
        std::string type = "application/octet-stream";
        // Content-Type is pulled out because set_content and the providers take the type as an
        // argument; the default is application/octet-stream.
        for (const auto& header : reply.headers) {
            if (SameName(header.first, "Content-Type")) {
                type = header.second;
            } else {
                res.set_header(header.first.c_str(), header.second);
            }
        }
        // Without truncation, chunking or trickling, the whole body goes out in one set_content.
        const bool simple = !reply.noContentLength && reply.endAfter == ScriptedReply::kAll && reply.trickleBytes == 0;
        if (simple) {
            res.set_content(reply.body, type.c_str());
            return;
        }
        auto body = std::make_shared<std::string>(reply.body);
        // With a 1000-byte body and endAfter 400, limit is 400, and the provider refuses at offset
        // 400.
        const std::size_t limit = std::min(reply.endAfter, body->size());
        // A trickleBytes of 0 means the whole body goes out in one write.
        const std::size_t piece = reply.trickleBytes == 0 ? body->size() : reply.trickleBytes;
        const int delay = reply.trickleDelayMs;
        auto provider = [this, body, limit, piece, delay](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= limit) {
                return false;  // closes the connection short of the declared length
            }
            // The delay is skipped before the first piece. With a delay of 12 ms, the loop sleeps
            // at waited 0, 5 and 10, i.e. 15 ms, and quits early once stopping is set.
            if (offset > 0 && delay > 0) {
                for (int waited = 0; waited < delay; waited += 5) {
                    if (stopping) {
                        return false;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
            const std::size_t count = std::min(piece, limit - offset);
            return sink.write(body->data() + offset, count);
        };
        if (reply.noContentLength) {
            // At the full body size the terminating chunk is sent. If limit falls short, returning
            // false there ends the stream without that terminator.
            auto chunked = [provider, limit, body](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                if (offset >= limit) {
                    return false;
                }
                return provider(offset, sink);
            };
            res.set_chunked_content_provider(type.c_str(), chunked);
        } else {
            // The declared length is the full body size even when limit is smaller, so the client
            // sees a short read.
            res.set_content_provider(body->size(), type.c_str(),
                                     [provider](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         return provider(offset, sink);
                                     });
        }
    }
};

std::string UpdateServer::CertDir()
{
    return CORVANE_TEST_CERT_DIR;
}

std::string UpdateServer::CaBundle()
{
    return CertDir() + "/ca.pem";
}

UpdateServer::UpdateServer(Tls tls) : impl_(std::make_unique<Impl>())
{
    if (tls == Tls::None) {
        impl_->server = std::make_unique<httplib::Server>();
    } else {
        // The certificate and key files are picked by mode; any mode other than Valid, Expired or
        // WrongName uses the self-signed pair.
        const char* name = tls == Tls::Valid     ? "valid"
                           : tls == Tls::Expired ? "expired"
                           : tls == Tls::WrongName ? "wrongname"
                                                   : "selfsigned";
        const std::string cert = CertDir() + "/" + name + ".pem";
        const std::string key = CertDir() + "/" + name + ".key";
        auto server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        if (!server->is_valid()) {
            throw std::runtime_error("test certificate " + cert + " not usable; run the update_certs fixture");
        }
        impl_->server = std::move(server);
        impl_->tls = true;
    }
    Impl* impl = impl_.get();
    // The raw Impl pointer stays valid because the destructor's Stop() joins the server thread
    // before impl_ is destroyed.
    auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->Handle(req, res); };
    impl_->server->Get(".*", handler);
    impl_->server->Post(".*", handler);
    impl_->server->Put(".*", handler);
    impl_->server->Delete(".*", handler);
    impl_->server->Patch(".*", handler);
    impl_->server->Options(".*", handler);
    // Binding before the thread starts makes Port() and Origin() usable as soon as the constructor
    // returns.
    impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) {
        throw std::runtime_error("update server: no free port on 127.0.0.1");
    }
    impl_->thread = std::thread([impl] { impl->server->listen_after_bind(); });
    // Waiting for is_running means a request sent right after construction finds the server
    // listening.
    while (!impl_->server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

UpdateServer::~UpdateServer()
{
    Stop();
}

void UpdateServer::Stop()
{
    // joinable() makes a second Stop(), such as the destructor's after an explicit one, do
    // nothing.
    if (impl_->thread.joinable()) {
        // The flag is set before stop() so trickle delays end instead of holding up the join.
        impl_->stopping = true;
        impl_->server->stop();
        impl_->thread.join();
    }
}

int UpdateServer::Port() const
{
    return impl_->port;
}

std::string UpdateServer::Origin() const
{
    return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

void UpdateServer::Script(const std::string& method, const std::string& path, ScriptedReply reply,
                          const std::string& bodyContains)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto& list = impl_->scripts[{method, path}];
    // Without a substring, the whole list for this method and path is replaced; with one, the
    // entry is appended after the existing ones.
    if (bodyContains.empty()) {
        list.clear();
    }
    list.emplace_back(bodyContains, std::move(reply));
}

std::vector<LoggedRequest> UpdateServer::Requests() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // A copy is returned, taken under the lock, so callers can read it while requests keep
    // arriving.
    return impl_->log;
}

// Binds port 0 so the system picks a free loopback port, reads the number back, then closes the
// socket, leaving nothing listening there. Returns 0 if bind or getsockname fails.
int ClosedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

}  // namespace testsupport
