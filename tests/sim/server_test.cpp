// The devsim server against a minimal client written from the wire header.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "SimFixture.h"
#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"
#include "sim/models/Models.h"

using namespace simtest;
namespace wire = devsim_wire;

namespace {

// Socket path in the temp directory. The test name and the process ID keep concurrent test runs
// from sharing a socket.
std::string tempSocket(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("devsim-") + name + "-" +
                                                      std::to_string(::getpid()) + ".sock"))
        .string();
}

// Raw Unix stream client for the devsim wire protocol. Each frame is a fixed header carrying the
// payload length, type and sequence number, followed by the payload.
class Client {
public:
    explicit Client(const std::string& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zero-initialised and at most sizeof − 1 bytes are copied, so the path
        // always stays terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        m_ok = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // A 10 s receive timeout makes a silent server fail next() instead of hanging the test.
        timeval tv{10, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Client() { ::close(m_fd); }
    bool ok() const { return m_ok; }

    // The header is sent first and then the payload, if there is one. An ASSERT failure here
    // returns from send only, and the test is marked failed.
    void send(wire::MsgType type, std::uint32_t seq, const Bytes& payload)
    {
        std::uint8_t header[wire::kHeaderSize];
        wire::encode_header(header, {static_cast<std::uint32_t>(payload.size()), type, seq});
        ASSERT_EQ(::send(m_fd, header, sizeof header, 0), static_cast<ssize_t>(sizeof header));
        if (!payload.empty()) {
            ASSERT_EQ(::send(m_fd, payload.data(), payload.size(), 0), static_cast<ssize_t>(payload.size()));
        }
    }
    void sendRaw(const std::uint8_t* bytes, std::size_t n) { ASSERT_EQ(::send(m_fd, bytes, n, 0), static_cast<ssize_t>(n)); }
    // The next frame; type kReply with seq 0 when the connection ended.
    std::pair<wire::Header, Bytes> next()
    {
        std::uint8_t header[wire::kHeaderSize];
        wire::Header h;
        if (!readAll(header, sizeof header) || !wire::decode_header(header, h))
            return {wire::Header{}, {}};
        Bytes payload(h.length);
        if (h.length && !readAll(payload.data(), payload.size()))
            return {wire::Header{}, {}};
        return {h, payload};
    }
    // Sends a request and returns the reply payload, collecting unsolicited frames on the way.
    Bytes call(wire::MsgType type, const Bytes& payload, std::vector<std::pair<wire::Header, Bytes>>* extra = nullptr)
    {
        const std::uint32_t seq = ++m_seq;
        send(type, seq, payload);
        for (;;) {
            auto frame = next();
            if (frame.first.type == wire::MsgType::kReply && frame.first.seq == seq)
                return frame.second;
            if (frame.first.seq == 0 && frame.first.type == wire::MsgType::kReply)
                return {};
            if (extra)
                extra->push_back(frame);
        }
    }
    Bytes hello()
    {
        // Magic number at byte 0 and protocol version at byte 4, with the rest of the fixed hello
        // size left zero.
        Bytes payload(wire::kHelloSize, 0);
        wire::put_u32(payload.data(), wire::kMagic);
        wire::put_u16(payload.data() + 4, wire::kVersion);
        return call(wire::MsgType::kHello, payload);
    }

private:
    // Loops over short reads. recv returning 0 (peer closed) or −1 (error or timeout) fails.
    bool readAll(std::uint8_t* p, std::size_t n)
    {
        while (n) {
            ssize_t got = ::recv(m_fd, p, n, 0);
            if (got <= 0)
                return false;
            p += got;
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }
    int m_fd;
    bool m_ok = false;
    std::uint32_t m_seq = 0;
};

// The status is the first 4 reply bytes. A reply shorter than that, such as the empty one at
// connection end, gives −1.
std::int32_t status(const Bytes& reply)
{
    return reply.size() < 4 ? -1 : static_cast<std::int32_t>(wire::get_u32(reply.data()));
}

}  // namespace

TEST(Server, HelloEnumerateOpenWriteAndInput)
{
    sim::Simulator simulator;
    auto id = simulator.plug(sim::models::mouseOnCable());
    sim::Server server(simulator);
    const std::string path = tempSocket("basic");
    std::string error;
    ASSERT_TRUE(server.start(path, &error)) << error;

    Client client(path);
    ASSERT_TRUE(client.ok());
    // Any request other than hello before the handshake is answered with EPROTO.
    EXPECT_EQ(status(client.call(wire::MsgType::kEnumerate, {})), EPROTO);  // before hello
    EXPECT_EQ(status(client.hello()), 0);

    // The enumerate reply holds the status, the record count at byte 4 (two interfaces for this
    // mouse), and the records from byte 8.
    Bytes list = client.call(wire::MsgType::kEnumerate, {});
    ASSERT_EQ(status(list), 0);
    ASSERT_GE(list.size(), 8u);
    EXPECT_EQ(wire::get_u32(list.data() + 4), 2u);
    wire::InterfaceRecord record;
    std::size_t used = wire::decode_record(list.data() + 8, list.size() - 8, record);
    ASSERT_GT(used, 0u);
    EXPECT_EQ(record.device_id, id);
    EXPECT_EQ(record.vendor_id, 0x36A7);
    EXPECT_EQ(record.product_id, 0xA888);
    EXPECT_EQ(record.interface_number, 0);
    EXPECT_EQ(std::string(record.product, record.product_len), "Gaming Mouse");

    // The open payload holds the device ID at byte 0 and the interface number at byte 4. The reply
    // carries the handle at byte 4.
    Bytes open(wire::kOpenSize, 0);
    wire::put_u32(open.data(), id);
    open[4] = 1;
    Bytes opened = client.call(wire::MsgType::kOpen, open);
    ASSERT_EQ(status(opened), 0);
    const std::uint32_t handle = wire::get_u32(opened.data() + 4);

    // The write payload is the handle followed by the raw report. The reply reports the 64 bytes
    // written.
    Bytes write(4);
    wire::put_u32(write.data(), handle);
    Bytes report = request(false, 0x01, 0, 0);
    write.insert(write.end(), report.begin(), report.end());
    std::vector<std::pair<wire::Header, Bytes>> extra;
    Bytes written = client.call(wire::MsgType::kWrite, write, &extra);
    ASSERT_EQ(status(written), 0);
    EXPECT_EQ(wire::get_u32(written.data() + 4), 64u);
    // The device's reply can arrive before or after the write's reply. Whichever frame came first,
    // the check looks at it.
    if (extra.empty())
        extra.push_back(client.next());
    ASSERT_EQ(extra[0].first.type, wire::MsgType::kInputReport);
    // An input frame carries the handle and then the 64-byte report. Byte 3 of that report echoes
    // command 0x01.
    EXPECT_EQ(wire::get_u32(extra[0].second.data()), handle);
    EXPECT_EQ(extra[0].second.size(), 4u + 64u);
    EXPECT_EQ(extra[0].second[4 + 3], 0x01);

    // Unplugging tells the client and kills the handle.
    simulator.unplug(id);
    auto removed = client.next();
    EXPECT_EQ(removed.first.type, wire::MsgType::kDeviceRemoved);
    EXPECT_EQ(status(client.call(wire::MsgType::kWrite, write)), ENODEV);
    server.stop();
    // stop() removes the socket file.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Server, MalformedRequestsGetErrors)
{
    sim::Simulator simulator;
    auto id = simulator.plug(sim::models::mouseOnCable());
    sim::Server server(simulator);
    const std::string path = tempSocket("bad");
    ASSERT_TRUE(server.start(path));
    Client client(path);
    ASSERT_EQ(status(client.hello()), 0);
    Bytes open(wire::kOpenSize, 0);
    wire::put_u32(open.data(), id);
    open[4] = 9;
    // Interface 9 does not exist on the device.
    EXPECT_EQ(status(client.call(wire::MsgType::kOpen, open)), ENOENT);
    // An open payload shorter than the fixed open size is EINVAL.
    EXPECT_EQ(status(client.call(wire::MsgType::kOpen, Bytes(3))), EINVAL);
    // A write holding only a handle, with no report, is EINVAL. A write to handle 9, which was
    // never issued, is ENODEV.
    EXPECT_EQ(status(client.call(wire::MsgType::kWrite, Bytes{1, 0, 0, 0})), EINVAL);
    EXPECT_EQ(status(client.call(wire::MsgType::kWrite, Bytes{9, 0, 0, 0, 4})), ENODEV);
    EXPECT_EQ(status(client.call(static_cast<wire::MsgType>(0x33), {})), ENOSYS);
    // A header announcing more than the limit ends the connection.
    std::uint8_t header[wire::kHeaderSize];
    wire::encode_header(header, {wire::kMaxPayload + 1, wire::MsgType::kWrite, 99});
    client.sendRaw(header, sizeof header);
    // The server closes the connection. next() then returns the empty seq-0 frame.
    auto end = client.next();
    EXPECT_EQ(end.first.seq, 0u);
    EXPECT_TRUE(end.second.empty());
}
