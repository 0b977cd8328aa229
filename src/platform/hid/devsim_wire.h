// Wire protocol between the HID layer's simulator backend (client) and the device simulator
// server `devsim` (server), over a Unix stream socket whose path is in $CORVANE_DEVSIM.
//
// This header is self-contained (standard library only) so that sim/ can include it without
// pulling in anything else of src/.
//
// ---------------------------------------------------------------------------------------------
// Framing
//   Every message is one frame: a 12-byte header followed by `length` payload bytes.
//   All integers are little-endian; there is no padding anywhere.
//
//     offset  size  field
//     0       4     length    payload bytes after the header, 0..kMaxPayload
//     4       2     type      MsgType
//     6       2     reserved  0 when sent, ignored on receipt
//     8       4     seq       request number chosen by the client (non-zero); a reply carries the
//                             seq of its request; unsolicited server messages carry 0
//
//   A receiver checks `length` against kMaxPayload before reading the payload and checks every
//   payload against the sizes below before using it. A frame that fails a check is a protocol
//   error: the peer closes the connection (a server may instead answer kReply with EPROTO and
//   skip the frame when the header itself was sound).
//
// Conversation
//   1. The client connects and sends kHello; the server answers with kReply. Nothing else is
//      accepted before a successful hello (the server answers EPROTO).
//   2. Requests are answered in order, each with exactly one kReply carrying the request's seq.
//      Between a request and its reply the server may send any number of unsolicited frames
//      (kInputReport, kDeviceArrived, kDeviceRemoved); the client must accept them at any time.
//   3. Handles returned by kOpen belong to the connection; closing the socket closes them all.
//      The HID layer opens one connection per opened interface and keeps one more open for
//      enumeration: it asks kEnumerate once, then again after each kDeviceArrived or
//      kDeviceRemoved, so a server must send those to every greeted connection. A server must
//      allow several open handles per connection.
//
// Reply (kReply) payload: i32 status, then the request type's reply payload (only when status
// is 0). status is 0 on success or a positive Linux errno value:
//   ENODEV   the device or handle is gone (unplugged); every later request on it gets ENODEV
//   ENOENT   no such device id / interface number (kOpen)
//   EINVAL   malformed payload, bad report id or length
//   EPIPE    the device did not accept the report (stalled transfer)
//   ETIMEDOUT the device did not answer (get feature / get input report)
//   ENOSYS   request type not known to this server
//   EPROTO   request before hello, or version mismatch
//
// Report bytes are exactly what hidraw carries:
//   - client to server (kWrite, kSetOutputReport, kSetFeature): byte 0 is the report id, 0 for a
//     device whose descriptor declares no report ids (that 0 is not part of the report sent on
//     the bus, as with hidraw write() and HIDIOCSFEATURE/HIDIOCSOUTPUT).
//   - kGetFeature / kGetInputReport reply: byte 0 is the report id (0 without report ids), then
//     the report's data, as HIDIOCGFEATURE/HIDIOCGINPUT fill their buffer.
//   - kInputReport (server to client): as read() on hidraw gives it: the report id first only
//     when the descriptor declares report ids; without ids the data alone.
//
// Messages (payload layouts; "bytes" means the rest of the payload)
//   kHello            C->S  u32 magic (kMagic), u16 version (kVersion), u16 reserved
//                     reply: u32 magic, u16 version, u16 reserved
//   kEnumerate        C->S  (empty)
//                     reply: u32 count, then `count` interface records:
//                       u32 device_id      server-chosen, never reused while the server runs
//                                          (a re-plugged device gets a new id)
//                       u16 vendor_id
//                       u16 product_id
//                       u16 release        bcdDevice
//                       u8  interface      USB interface number
//                       u8  reserved
//                       u16 desc_len       report descriptor bytes, 1..kMaxDescriptor
//                       u8  product_len    UTF-8 product string bytes, 0..255
//                       u8  serial_len     UTF-8 serial string bytes, 0..255
//                       desc_len bytes     the raw report descriptor
//                       product_len bytes  product string (not zero-terminated)
//                       serial_len bytes   serial string (not zero-terminated)
//                     One record per USB HID interface of each plugged device.
//   kOpen             C->S  u32 device_id, u8 interface, u8 access, u8[2] reserved
//                     access: bit 0 read, bit 1 write; 0 (not stated) is taken as both
//                     reply: u32 handle (non-zero, unique within the connection)
//                     From the reply on, the server sends every input report of that interface
//                     to this connection as kInputReport with this handle.
//   kClose            C->S  u32 handle                      reply: (empty)
//   kWrite            C->S  u32 handle, bytes (interrupt OUT write, 1..kMaxReport)
//                     reply: u32 bytes accepted (the full length on success)
//   kSetOutputReport  C->S  u32 handle, bytes (output report over the control pipe)
//                     reply: u32 bytes accepted
//   kSetFeature       C->S  u32 handle, bytes (1..kMaxReport)
//                     reply: u32 bytes accepted
//   kGetFeature       C->S  u32 handle, u16 length (room the client has, report id byte
//                     included, 1..kMaxReport), u8 report_id, u8 reserved
//                     reply: bytes (1..length), byte 0 = report id
//   kGetInputReport   C->S  same layout as kGetFeature       reply: same as kGetFeature
//   kInputReport      S->C  u32 handle, bytes (1..kMaxReport), seq 0
//   kDeviceArrived    S->C  u32 device_id, seq 0 (sent to every connection past its hello)
//   kDeviceRemoved    S->C  u32 device_id, seq 0 (sent to every connection past its hello);
//                     handles on that device are dead from then on: the server sends no more
//                     input reports for them and answers requests on them with ENODEV.
// ---------------------------------------------------------------------------------------------
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace devsim_wire {

inline constexpr char kSocketEnv[] = "CORVANE_DEVSIM";

inline constexpr std::uint32_t kMagic = 0x4D495344u;  // "DSIM" as little-endian bytes
inline constexpr std::uint16_t kVersion = 1;

inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::uint32_t kMaxPayload = 256u * 1024u;
inline constexpr std::size_t kMaxReport = 4096;      // bytes of one report incl. report id
inline constexpr std::size_t kMaxDescriptor = 4096;  // the kernel's own descriptor limit

enum class MsgType : std::uint16_t {
    kHello = 0x01,
    kEnumerate = 0x02,
    kOpen = 0x03,
    kClose = 0x04,
    kWrite = 0x05,
    kSetOutputReport = 0x06,
    kSetFeature = 0x07,
    kGetFeature = 0x08,
    kGetInputReport = 0x09,

    kInputReport = 0x40,
    kDeviceArrived = 0x41,
    kDeviceRemoved = 0x42,

    kReply = 0x80,
};

// Fixed payload sizes (minimums where a variable part follows).
inline constexpr std::size_t kHelloSize = 8;
inline constexpr std::size_t kReplyStatusSize = 4;
inline constexpr std::size_t kEnumCountSize = 4;
inline constexpr std::size_t kEnumRecordFixedSize = 16;
inline constexpr std::size_t kOpenSize = 8;
inline constexpr std::size_t kOpenReplySize = 4;
inline constexpr std::size_t kHandleSize = 4;           // kClose; prefix of report messages
inline constexpr std::size_t kAcceptedReplySize = 4;    // kWrite/kSet* reply
inline constexpr std::size_t kGetReportSize = 8;        // kGetFeature / kGetInputReport
inline constexpr std::size_t kDeviceEventSize = 4;      // kDeviceArrived / kDeviceRemoved

// ---- little-endian helpers --------------------------------------------------------------------

inline void put_u8(std::uint8_t* p, std::uint8_t v) { p[0] = v; }
inline void put_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put_u32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline std::uint16_t get_u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t get_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// ---- header -----------------------------------------------------------------------------------

struct Header {
    std::uint32_t length = 0;
    MsgType type = MsgType::kReply;
    std::uint32_t seq = 0;
};

inline void encode_header(std::uint8_t* out, const Header& h) {
    put_u32(out, h.length);
    put_u16(out + 4, static_cast<std::uint16_t>(h.type));
    put_u16(out + 6, 0);
    put_u32(out + 8, h.seq);
}

// Returns false when the announced payload is larger than kMaxPayload.
inline bool decode_header(const std::uint8_t* in, Header& h) {
    h.length = get_u32(in);
    h.type = static_cast<MsgType>(get_u16(in + 4));
    h.seq = get_u32(in + 8);
    return h.length <= kMaxPayload;
}

// ---- enumeration record -----------------------------------------------------------------------

struct InterfaceRecord {
    std::uint32_t device_id = 0;
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::uint16_t release = 0;
    std::uint8_t interface_number = 0;
    const std::uint8_t* descriptor = nullptr;  // points into the payload being parsed/built
    std::uint16_t descriptor_len = 0;
    const char* product = nullptr;
    std::uint8_t product_len = 0;
    const char* serial = nullptr;
    std::uint8_t serial_len = 0;
};

inline std::size_t record_size(const InterfaceRecord& r) {
    return kEnumRecordFixedSize + r.descriptor_len + r.product_len + r.serial_len;
}

// Writes one record at `out`, which has room for record_size(r) bytes.
inline void encode_record(std::uint8_t* out, const InterfaceRecord& r) {
    put_u32(out, r.device_id);
    put_u16(out + 4, r.vendor_id);
    put_u16(out + 6, r.product_id);
    put_u16(out + 8, r.release);
    put_u8(out + 10, r.interface_number);
    put_u8(out + 11, 0);
    put_u16(out + 12, r.descriptor_len);
    put_u8(out + 14, r.product_len);
    put_u8(out + 15, r.serial_len);
    std::uint8_t* p = out + kEnumRecordFixedSize;
    if (r.descriptor_len) std::memcpy(p, r.descriptor, r.descriptor_len);
    p += r.descriptor_len;
    if (r.product_len) std::memcpy(p, r.product, r.product_len);
    p += r.product_len;
    if (r.serial_len) std::memcpy(p, r.serial, r.serial_len);
}

// Reads one record from `in` (`avail` bytes left in the payload). Returns the bytes consumed,
// or 0 when the record is truncated or its descriptor length is out of range. The pointers of
// `r` point into `in`.
inline std::size_t decode_record(const std::uint8_t* in, std::size_t avail, InterfaceRecord& r) {
    if (avail < kEnumRecordFixedSize) return 0;
    r.device_id = get_u32(in);
    r.vendor_id = get_u16(in + 4);
    r.product_id = get_u16(in + 6);
    r.release = get_u16(in + 8);
    r.interface_number = in[10];
    r.descriptor_len = get_u16(in + 12);
    r.product_len = in[14];
    r.serial_len = in[15];
    if (r.descriptor_len == 0 || r.descriptor_len > kMaxDescriptor) return 0;
    const std::size_t total = record_size(r);
    if (avail < total) return 0;
    r.descriptor = in + kEnumRecordFixedSize;
    r.product = reinterpret_cast<const char*>(r.descriptor + r.descriptor_len);
    r.serial = r.product + r.product_len;
    return total;
}

}  // namespace devsim_wire
