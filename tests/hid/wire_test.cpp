/*
 * Checks the devsim wire format. The fixed-size header is laid out little-endian and its payload
 * length is bounded on decode. An interface record survives encode and decode, while every
 * truncated record and one with an empty descriptor decode to 0.
 */
#include "platform/hid/devsim_wire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace w = devsim_wire;

TEST(DevsimWire, HeaderIsLittleEndianAndBounded) {
    std::uint8_t buf[w::kHeaderSize];
    w::encode_header(buf, {0x0102, w::MsgType::kGetFeature, 0xA0B0C0D0u});
    // The header layout is a 4-byte length (0x0102), a 2-byte type, two zero bytes, then the
    // 4-byte sequence number, each least significant byte first.
    const std::uint8_t expected[w::kHeaderSize] = {0x02, 0x01, 0, 0, 0x08, 0x00,
                                                   0,    0,    0xD0, 0xC0, 0xB0, 0xA0};
    EXPECT_EQ(0, std::memcmp(buf, expected, sizeof buf));
    w::Header h;
    ASSERT_TRUE(w::decode_header(buf, h));
    EXPECT_EQ(h.type, w::MsgType::kGetFeature);
    EXPECT_EQ(h.seq, 0xA0B0C0D0u);
    // This overwrites the length field, which must then make decode_header refuse the header.
    w::put_u32(buf, w::kMaxPayload + 1);
    EXPECT_FALSE(w::decode_header(buf, h));
}

TEST(DevsimWire, RecordRoundTripAndTruncation) {
    const std::uint8_t desc[] = {0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0xC0};
    w::InterfaceRecord r;
    r.device_id = 7;
    r.vendor_id = 0x36A7;
    r.product_id = 0xA888;
    r.release = 0x0102;
    r.interface_number = 1;
    r.descriptor = desc;
    r.descriptor_len = sizeof desc;
    r.product = "Mouse";
    r.product_len = 5;
    std::vector<std::uint8_t> out(w::record_size(r));
    w::encode_record(out.data(), r);
    // The vendor id sits at offset 4 with its low byte first, and the interface number sits at
    // offset 10.
    EXPECT_EQ(out[4], 0xA7);
    EXPECT_EQ(out[5], 0x36);
    EXPECT_EQ(out[10], 1);

    w::InterfaceRecord back;
    ASSERT_EQ(w::decode_record(out.data(), out.size(), back), out.size());
    EXPECT_EQ(back.product_id, 0xA888);
    EXPECT_EQ(0, std::memcmp(back.descriptor, desc, sizeof desc));
    EXPECT_EQ(std::string(back.product, back.product_len), "Mouse");
    EXPECT_EQ(back.serial_len, 0);

    // Every prefix shorter than the whole record, from empty up to one byte short, must decode to
    // 0.
    for (std::size_t cut = 0; cut < out.size(); ++cut)
        EXPECT_EQ(w::decode_record(out.data(), cut, back), 0u) << cut;
    // Offset 12 holds the descriptor length, so the record is refused even though all its bytes
    // are present.
    w::put_u16(out.data() + 12, 0);  // empty descriptor
    EXPECT_EQ(w::decode_record(out.data(), out.size(), back), 0u);
}
