/*
 * Runs the server side of a framed protocol over Unix stream sockets for a Simulator. acceptLoop
 * polls the listening socket together with an eventfd that stop() signals, and starts one thread
 * per connection. Each of these threads runs serve, which reads every header and payload, requires
 * a hello first, and answers with a reply frame carrying the request's sequence number, a status
 * and, only on success, a body. Input reports and plug events go out from other threads as frames
 * with sequence 0, so every frame on a connection is written under its writeMutex. m_connections
 * lists the live connections; m_finished keeps each one until its thread is joined.
 */
#include "sim/Server.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/hid/devsim_wire.h"

namespace sim {

namespace wire = devsim_wire;

// Shared by the accept thread, its serve thread and broadcast; input handlers reach it only
// through weak pointers. The serve thread closes the descriptor.
struct Server::Connection {
    int fd = -1;
    std::mutex writeMutex;
    bool closed = false;  // under writeMutex: no frame goes out once set
    // Atomic because broadcast reads it without any of the connection's locks.
    std::atomic<bool> greeted{false};
    // Set as the last step of serve, after its final use of the server's mutex, so joining the
    // thread under that mutex cannot block.
    std::atomic<bool> done{false};
    std::thread thread;
    std::mutex handleMutex;
    std::map<std::uint32_t, std::shared_ptr<Session>> handles;
    std::uint32_t nextHandle = 1;

    // One send for the whole frame: a reader woken by the header alone would sleep again for
    // its payload.
    bool send(wire::MsgType type, std::uint32_t seq, const Bytes& payload)
    {
        Bytes frame(wire::kHeaderSize + payload.size());
        wire::encode_header(frame.data(), {static_cast<std::uint32_t>(payload.size()), type, seq});
        if (!payload.empty())
            std::memcpy(frame.data() + wire::kHeaderSize, payload.data(), payload.size());
        // Held for the whole frame so frames from several threads never interleave.
        std::lock_guard lock(writeMutex);
        // Once serve has closed the descriptor, this stops a late input report from being written
        // to a descriptor number the system may have given to another file.
        if (closed)
            return false;
        return sendAll(frame.data(), frame.size());
    }

    bool sendAll(const std::uint8_t* data, std::size_t size)
    {
        while (size > 0) {
            // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE that
            // would end the process.
            ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    bool receiveAll(std::uint8_t* data, std::size_t size)
    {
        while (size > 0) {
            ssize_t n = ::recv(fd, data, size, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // n == 0 is the peer's orderly close; like an error, it ends serve's loop. stop()
            // relies on this after shutdown.
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    void reply(std::uint32_t seq, std::int32_t status, const Bytes& body = {})
    {
        Bytes payload(wire::kReplyStatusSize);
        wire::put_u32(payload.data(), static_cast<std::uint32_t>(status));
        // Error replies carry the status alone.
        if (status == 0)
            payload.insert(payload.end(), body.begin(), body.end());
        send(wire::MsgType::kReply, seq, payload);
    }

    std::shared_ptr<Session> handle(std::uint32_t id)
    {
        std::lock_guard lock(handleMutex);
        auto it = handles.find(id);
        return it == handles.end() ? nullptr : it->second;
    }

    void closeAll()
    {
        // The sessions are closed after the lock is released, so Session::close never runs under
        // handleMutex.
        std::map<std::uint32_t, std::shared_ptr<Session>> all;
        {
            std::lock_guard lock(handleMutex);
            all.swap(handles);
        }
        for (auto& [id, session] : all)
            session->close();
    }
};

Server::Server(Simulator& simulator) : m_simulator(simulator) {}

Server::~Server()
{
    stop();
}

bool Server::start(const std::string& socketPath, std::string* error)
{
    // Closes whatever was opened and resets both descriptors; the accept thread has not started,
    // so stop() stays a no-op.
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        if (m_listenFd >= 0)
            ::close(m_listenFd);
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
        m_listenFd = m_wakeFd = -1;
        return false;
    };
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating NUL must fit in sun_path, so with n bytes of sun_path the path
    // can be at most n - 1 characters. An empty path is refused too, reported as ENAMETOOLONG.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return fail("socket path");
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return fail("socket");
    ::unlink(socketPath.c_str());
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return fail("bind");
    if (::listen(m_listenFd, 16) != 0)
        return fail("listen");
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (m_wakeFd < 0)
        return fail("eventfd");
    m_path = socketPath;
    m_stopping = false;
    m_simulator.setListener([this](DeviceId device, bool plugged) { broadcast(device, plugged); });
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void Server::stop()
{
    // Nothing to do if the server was never started or is already stopped, which makes the
    // destructor's call harmless.
    if (!m_acceptThread.joinable())
        return;
    m_stopping = true;
    // Cleared first, so later plug events no longer call broadcast.
    m_simulator.setListener(nullptr);
    std::uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
    // After this join no connection can be added, so the lists below are complete.
    m_acceptThread.join();
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard lock(m_mutex);
        for (auto& connection : m_connections)
            ::shutdown(connection->fd, SHUT_RDWR);
        all.swap(m_finished);
    }
    // Joined outside m_mutex because each serve thread takes that mutex to leave m_connections.
    // m_finished also holds the live connections, so every thread is joined here.
    for (auto& connection : all)
        connection->thread.join();
    ::close(m_listenFd);
    ::close(m_wakeFd);
    m_listenFd = m_wakeFd = -1;
    ::unlink(m_path.c_str());
}

void Server::acceptLoop()
{
    while (!m_stopping) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        // No timeout: only a connection or the eventfd ends the wait. Errors other than EINTR end
        // the loop.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A wake signal takes precedence over a pending connection.
        if (fds[1].revents || m_stopping)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_accepted;
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        // The connection is listed before its thread starts, so stop() and broadcast see it from
        // the beginning.
        std::lock_guard lock(m_mutex);
        // Join the threads of finished connections: the HID layer connects once per opened
        // interface, so a long run would otherwise pile them up.
        std::erase_if(m_finished, [](const std::shared_ptr<Connection>& c) {
            // A thread whose done flag is still false may still need m_mutex, so only finished
            // threads are joined here.
            if (!c->done)
                return false;
            c->thread.join();
            return true;
        });
        m_connections.push_back(connection);
        m_finished.push_back(connection);
        connection->thread = std::thread([this, connection] { serve(connection); });
    }
}

void Server::broadcast(DeviceId device, bool plugged)
{
    std::vector<std::shared_ptr<Connection>> connections;
    {
        std::lock_guard lock(m_mutex);
        // Copied so that sends on slow sockets happen without m_mutex held.
        connections = m_connections;
    }
    Bytes payload(wire::kDeviceEventSize);
    wire::put_u32(payload.data(), device);
    for (auto& connection : connections)
        if (connection->greeted)
            connection->send(plugged ? wire::MsgType::kDeviceArrived : wire::MsgType::kDeviceRemoved, 0,
                             payload);
}

namespace {

// The body is a u32 count, patched in at the end, followed by one record per interface that is
// kept.
Bytes enumerate(const Simulator& simulator)
{
    std::vector<InterfaceView> views = simulator.interfaces();
    Bytes payload(wire::kEnumCountSize);
    std::uint32_t count = 0;
    for (const InterfaceView& view : views) {
        // Skipped interfaces are not counted. For example, three views, one with an empty
        // descriptor, give a count of 2.
        if (view.reportDescriptor.empty() || view.reportDescriptor.size() > wire::kMaxDescriptor)
            continue;
        wire::InterfaceRecord record;
        record.device_id = view.device;
        record.vendor_id = view.vendorId;
        record.product_id = view.productId;
        record.release = view.version;
        record.interface_number = view.number;
        record.descriptor = view.reportDescriptor.data();
        record.descriptor_len = static_cast<std::uint16_t>(view.reportDescriptor.size());
        record.product = view.product.data();
        // The length fields are one byte, so longer names are cut to 255 bytes.
        record.product_len = static_cast<std::uint8_t>(std::min<std::size_t>(view.product.size(), 255));
        record.serial = view.serial.data();
        record.serial_len = static_cast<std::uint8_t>(std::min<std::size_t>(view.serial.size(), 255));
        std::size_t at = payload.size();
        payload.resize(at + wire::record_size(record));
        wire::encode_record(payload.data() + at, record);
        ++count;
    }
    wire::put_u32(payload.data(), count);
    return payload;
}

Bytes accepted(std::size_t size)
{
    // The success body of write-type requests: the accepted report length as a u32, counting the
    // report id byte.
    Bytes body(wire::kAcceptedReplySize);
    wire::put_u32(body.data(), static_cast<std::uint32_t>(size));
    return body;
}

}  // namespace

void Server::serve(const std::shared_ptr<Connection>& connection)
{
    // Input handlers capture only this weak pointer. A strong one would form a cycle through
    // handles, session and handler that keeps the connection alive after serve ends.
    std::weak_ptr<Connection> weak = connection;
    Bytes payload;
    for (;;) {
        std::uint8_t headerBytes[wire::kHeaderSize];
        if (!connection->receiveAll(headerBytes, sizeof headerBytes))
            break;
        wire::Header header;
        if (!wire::decode_header(headerBytes, header))
            break;  // a length beyond the limit: the stream cannot be trusted any more
        payload.assign(header.length, 0);
        if (header.length && !connection->receiveAll(payload.data(), payload.size()))
            break;
        const std::uint32_t seq = header.seq;
        const std::uint8_t* p = payload.data();
        const std::size_t size = payload.size();

        if (header.type == wire::MsgType::kHello) {
            // The hello payload is a u32 magic at offset 0 and a u16 version at offset 4. A
            // mismatch is refused but keeps the connection open.
            if (size != wire::kHelloSize || wire::get_u32(p) != wire::kMagic ||
                wire::get_u16(p + 4) != wire::kVersion) {
                connection->reply(seq, EPROTO);
                continue;
            }
            Bytes body(wire::kHelloSize, 0);
            wire::put_u32(body.data(), wire::kMagic);
            wire::put_u16(body.data() + 4, wire::kVersion);
            connection->reply(seq, 0, body);
            // Set after the reply, so no device event reaches the client before the hello answer.
            connection->greeted = true;
            continue;
        }
        if (!connection->greeted) {
            connection->reply(seq, EPROTO);
            continue;
        }

        switch (header.type) {
        case wire::MsgType::kEnumerate:
            connection->reply(seq, 0, enumerate(m_simulator));
            break;
        case wire::MsgType::kOpen: {
            // The open payload is a u32 device id at 0, the interface number at 4 and access bits
            // at 5, where the value 2 means write.
            if (size != wire::kOpenSize) {
                connection->reply(seq, EINVAL);
                break;
            }
            // Access 0 comes from clients that do not state it: read and write.
            const bool write = p[5] == 0 || (p[5] & 2) != 0;
            // A write open of a refused interface fails with EACCES before any session is made;
            // read-only opens ignore the refusal.
            if (write && m_simulator.isWriteOpenRefused(wire::get_u32(p), p[4])) {
                connection->reply(seq, EACCES);
                break;
            }
            // ENOENT covers an unknown device, an interface the device lacks, and a device
            // unplugged in the meantime.
            auto session = m_simulator.open(wire::get_u32(p), p[4]);
            if (!session) {
                connection->reply(seq, ENOENT);
                break;
            }
            std::uint32_t id;
            {
                std::lock_guard lock(connection->handleMutex);
                // Ids start at 1 and only grow. The session is listed before the reply, so a close
                // sent straight after the open finds it.
                id = connection->nextHandle++;
                connection->handles[id] = session;
            }
            Bytes body(wire::kOpenReplySize);
            wire::put_u32(body.data(), id);
            // The reply goes out before the first input report of the handle; reports that
            // came in meanwhile wait on the session and follow it in order.
            connection->reply(seq, 0, body);
            // The frame body is the u32 handle id followed by the report, id byte first. Empty or
            // oversized reports are dropped.
            session->setInputHandler([weak, id](const Bytes& report) {
                if (auto c = weak.lock()) {
                    if (report.empty() || report.size() > wire::kMaxReport)
                        return;
                    Bytes frame(wire::kHandleSize);
                    wire::put_u32(frame.data(), id);
                    frame.insert(frame.end(), report.begin(), report.end());
                    c->send(wire::MsgType::kInputReport, 0, frame);
                }
            });
            break;
        }
        case wire::MsgType::kClose: {
            if (size != wire::kHandleSize) {
                connection->reply(seq, EINVAL);
                break;
            }
            std::shared_ptr<Session> session;
            {
                std::lock_guard lock(connection->handleMutex);
                auto it = connection->handles.find(wire::get_u32(p));
                if (it != connection->handles.end()) {
                    session = it->second;
                    // Erased under the lock and closed outside it. A second close of the same id
                    // finds nothing and gets ENODEV.
                    connection->handles.erase(it);
                }
            }
            if (session)
                session->close();
            connection->reply(seq, session ? 0 : ENODEV);
            break;
        }
        case wire::MsgType::kWrite:
        case wire::MsgType::kSetOutputReport:
        case wire::MsgType::kSetFeature: {
            // The body is the u32 handle followed by 1 to kMaxReport report bytes. kWrite and
            // kSetOutputReport both go to Session::write.
            if (size <= wire::kHandleSize || size - wire::kHandleSize > wire::kMaxReport) {
                connection->reply(seq, EINVAL);
                break;
            }
            auto session = connection->handle(wire::get_u32(p));
            if (!session || session->isGone()) {
                connection->reply(seq, ENODEV);
                break;
            }
            Bytes report(p + wire::kHandleSize, p + size);
            bool ok = header.type == wire::MsgType::kSetFeature ? session->setFeature(report)
                                                               : session->write(report);
            if (ok)
                connection->reply(seq, 0, accepted(report.size()));
            else
                connection->reply(seq, session->isGone() ? ENODEV : EPIPE);
            break;
        }
        case wire::MsgType::kGetFeature:
        case wire::MsgType::kGetInputReport: {
            // The body is the u32 handle at 0, the u16 room (the caller's buffer size) at 4 and
            // the report id at 6.
            if (size != wire::kGetReportSize) {
                connection->reply(seq, EINVAL);
                break;
            }
            auto session = connection->handle(wire::get_u32(p));
            const std::uint16_t room = wire::get_u16(p + 4);
            // A missing or gone handle is reported before a bad room value.
            if (!session || session->isGone()) {
                connection->reply(seq, ENODEV);
                break;
            }
            if (room == 0 || room > wire::kMaxReport) {
                connection->reply(seq, EINVAL);
                break;
            }
            std::optional<Bytes> report;
            if (header.type == wire::MsgType::kGetFeature)
                report = session->getFeature(p[6]);
            if (!report || report->empty()) {
                connection->reply(seq, ETIMEDOUT);
                break;
            }
            // The report is cut to the caller's room: with room 64, a 66-byte feature report comes
            // back as its first 64 bytes.
            if (report->size() > room)
                report->resize(room);
            connection->reply(seq, 0, *report);
            break;
        }
        default:
            connection->reply(seq, ENOSYS);
            break;
        }
    }
    // Closing the sessions clears their handlers and queues before the connection leaves the list.
    connection->closeAll();
    {
        // Out of the list first, so stop() never shuts down a descriptor closed here.
        std::lock_guard lock(m_mutex);
        std::erase(m_connections, connection);
    }
    {
        // Under writeMutex, so a send already in progress finishes before the close, and every
        // later send sees closed.
        std::lock_guard lock(connection->writeMutex);
        connection->closed = true;
        ::close(connection->fd);
    }
    connection->done = true;
}

}  // namespace sim
