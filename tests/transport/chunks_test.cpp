// Chunk lengths and offsets of block reads and writes at 24 and 56 bytes, and the checks made
// before anything is sent.
#include "TransportFixture.h"

using namespace transport_test;

namespace {

// One command as the firmware logged it. The defaulted == lets EXPECT_EQ compare whole vectors of
// chunks in order.
struct Chunk {
    unsigned length;
    unsigned offset;
    bool operator==(const Chunk&) const = default;
};

// Lets gtest print a failing chunk list as {length @offset} instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Chunk& c)
{
    return os << "{" << c.length << " @" << c.offset << "}";
}

// The bool parameter picks the mode through OpenMode: true is CRC (the receiver, 24-byte chunks in
// these expectations), false is sum (the cable, 56-byte chunks).
class Chunks : public TransportTest, public ::testing::WithParamInterface<bool> {
protected:
    // Keeps only the records of one command code from the active firmware's log, in the order
    // received, so a test can compare the exact sequence of lengths and offsets.
    std::vector<Chunk> Logged(std::uint8_t command) const
    {
        std::vector<Chunk> chunks;
        for (const sim::CommandRecord& r : Active()->commands())
            if (r.command == command)
                chunks.push_back({r.length, r.offset});
        return chunks;
    }
};

// Makes non-constant data so a chunk written at the wrong offset changes the content. Each byte is
// seed + 3·i, truncated to 8 bits, so seed 9 gives 9, 12, 15 and so on.
Bytes Pattern(std::size_t n, std::uint8_t seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(seed + i * 3);
    return b;
}

}  // namespace

TEST_P(Chunks, SettingsBlockOf117Bytes)
{
    OpenMode(GetParam());
    const Bytes block = Pattern(117, 9);
    EXPECT_EQ(m_transport.WriteBlock06(block.data(), 117, 0), 1);
    // 117 bytes split into 24-byte chunks gives four full chunks (96 bytes) and then 21 at offset
    // 96. Split into 56-byte chunks it gives 56 at 0, 56 at 56, then 5 at 112.
    const std::vector<Chunk> expected = GetParam()
        ? std::vector<Chunk>{{24, 0}, {24, 24}, {24, 48}, {24, 72}, {21, 96}}
        : std::vector<Chunk>{{56, 0}, {56, 56}, {5, 112}};
    EXPECT_EQ(Logged(0x06), expected);
    // Reads the simulated memory directly, so the write is checked without relying on the
    // transport's own read.
    EXPECT_EQ(*m_memory->read("settings", 0, 117), block);

    // And back.
    Bytes back(117, 0);
    EXPECT_EQ(m_transport.ReadRegion05(back.data(), 117, 0), 1);
    EXPECT_EQ(back, block);
    // The read splits the region in the same way as the write.
    EXPECT_EQ(Logged(0x05), expected);
}

TEST_P(Chunks, WriteAtAStartOffset)
{
    OpenMode(GetParam());
    const Bytes block = Pattern(34, 1);
    EXPECT_EQ(m_transport.WriteBlock06(block.data(), 34, 33), 1);
    // Offsets in the log are absolute. In CRC mode the second chunk starts at 33 + 24 = 57. In sum
    // mode all 34 bytes fit in one 56-byte chunk.
    const std::vector<Chunk> expected =
        GetParam() ? std::vector<Chunk>{{24, 33}, {10, 57}} : std::vector<Chunk>{{34, 33}};
    EXPECT_EQ(Logged(0x06), expected);
    const std::vector<Bytes> sent = SentByActive();
    ASSERT_EQ(sent.size(), expected.size());
    // Byte 5 of the last report holds the low byte of that chunk's offset (57 = 0x39, 33 = 0x21).
    // Byte 6 is zero for offsets this small.
    EXPECT_EQ(sent.back()[5], GetParam() ? 0x39 : 0x21);
    EXPECT_EQ(sent.back()[6], 0x00);
}

// Data starts at byte 8 of a report. Past the tail (117 % 24 = 21, or 117 % 56 = 5), the last
// report still holds the previous chunk's bytes. In sum mode, bytes 1 and 2 are the 16-bit sum of
// bytes 3 to 63, stale bytes included.
TEST_P(Chunks, ShorterLastChunkCarriesThePreviousBytesInItsSum)
{
    OpenMode(GetParam());
    const Bytes block = Pattern(117, 0x40);
    ASSERT_EQ(m_transport.WriteBlock06(block.data(), 117, 0), 1);
    const std::vector<Bytes> sent = SentByActive();
    ASSERT_GE(sent.size(), 2u);
    const Bytes& last = sent.back();
    const Bytes& before = sent[sent.size() - 2];
    const unsigned chunk = GetParam() ? 24 : 56;
    const unsigned tail = 117 % chunk;
    for (unsigned i = tail; i < chunk; ++i)
        EXPECT_EQ(last[8 + i], before[8 + i]) << i;
    if (!GetParam()) {
        unsigned sum = 0;
        for (int i = 3; i < 64; ++i)
            sum += last[i];
        EXPECT_EQ(last[1], sum & 0xFF);
        EXPECT_EQ(last[2], (sum >> 8) & 0xFF);
    }
    // An empty error list means the firmware accepted every report's check value and layout.
    EXPECT_TRUE(Active()->protocolErrors().empty());
}

TEST_P(Chunks, FixedChunkCommandsUse56InBothModes)
{
    OpenMode(GetParam());
    const Bytes shoot = Pattern(130, 2);
    EXPECT_EQ(m_transport.WriteBlock17(shoot.data(), 130), 1);
    // Command 0x17 uses 56-byte chunks even in CRC mode: 130 = 56 + 56 + 18.
    EXPECT_EQ(Logged(0x17), (std::vector<Chunk>{{56, 0}, {56, 56}, {18, 112}}));
    const Bytes picture = Pattern(120, 5);
    EXPECT_EQ(m_transport.WriteBlock31(picture.data(), 120, 0x10000, 1), 1);
    // Command 0x31 keeps its 24-bit base in the offsets: 0x10000, 0x10000 + 56 = 0x10038, and
    // 0x10000 + 112 = 0x10070, with 120 = 56 + 56 + 8.
    EXPECT_EQ(Logged(0x31), (std::vector<Chunk>{{56, 0x10000}, {56, 0x10038}, {8, 0x10070}}));
    EXPECT_EQ(*m_memory->read("picture", 0x10000, 120), picture);
}

TEST_P(Chunks, KeyBlockLengthsComeFromTheBlockLength)
{
    OpenMode(GetParam());
    Bytes keys(512, 0);
    EXPECT_EQ(m_transport.ReadBuffer07(keys.data()), 1);
    EXPECT_EQ(keys, m_memory->region("keys"));
    unsigned total = 0;
    // Only the total is checked for command 0x07, not how the 512 bytes were split.
    for (const Chunk& c : Logged(0x07))
        total += c.length;
    EXPECT_EQ(total, 512u);
    // After SetMaxLength(24), a 0x09 write of block 0 is a single 24-byte chunk at offset 0, so
    // the block length sets both its size and position.
    ASSERT_TRUE(m_transport.SetMaxLength(24));
    const Bytes table = Pattern(24, 7);
    EXPECT_EQ(m_transport.WriteBlock09(table.data(), 0), 1);
    EXPECT_EQ(Logged(0x09), (std::vector<Chunk>{{24, 0}}));
    EXPECT_EQ(*m_memory->read("keys", 0, 24), table);
}

TEST_P(Chunks, LightDataAtBaseTimesStride)
{
    OpenMode(GetParam());
    const Bytes colours = Pattern(30, 3);
    // Base 0 times stride 512 stays inside the range checks, so the round trip succeeds.
    EXPECT_EQ(m_transport.WriteBlock0B(colours.data(), 30, 0, 512), 1);
    Bytes back(30, 0);
    EXPECT_EQ(m_transport.ReadRegion0A(back.data(), 30, 0, 512), 1);
    EXPECT_EQ(back, colours);
}

INSTANTIATE_TEST_SUITE_P(Modes, Chunks, ::testing::Bool(), ModeName);

TEST_F(TransportTest, SlotBlockIsAThirdOfTheBlockLength)
{
    PlugKeyboard();
    OpenCable();
    Bytes slots(512, 0xEE);
    // ReadBuffer1B always fills 512 / 3 = 170 bytes (integer division). That is why the log totals
    // 170 and byte 170 keeps its 0xEE fill.
    EXPECT_EQ(m_transport.ReadBuffer1B(slots.data()), 1);
    unsigned total = 0;
    for (const sim::CommandRecord& r : m_cableFw->commands())
        total += r.command == 0x1B ? r.length : 0;
    EXPECT_EQ(total, 170u);
    const Bytes device = m_memory->region("slots");
    EXPECT_EQ(Bytes(slots.begin(), slots.begin() + 170), Bytes(device.begin(), device.begin() + 170));
    EXPECT_EQ(slots[170], 0xEE);
}

// Each case breaks one range or block rule and must return kCmdOutOfRange before any report goes
// out. For example, 0xFFC0 + 117 passes 0xFFFF, and 0x1000000 is one past the largest 24-bit
// address.
TEST_F(TransportTest, ArgumentsThatDoNotFitSendNothing)
{
    PlugMouse(true, false);
    OpenCable();
    Bytes data(600, 1);
    struct Case {
        const char* name;
        std::function<int()> call;
    } const cases[] = {
        {"09 block 1", [&] { return m_transport.WriteBlock09(data.data(), 1); }},
        {"27 block 1", [&] { return m_transport.WriteBlock27(data.data(), 1); }},
        {"06 past 16 bits", [&] { return m_transport.WriteBlock06(data.data(), 117, 0xFFC0); }},
        {"05 negative start", [&] { return m_transport.ReadRegion05(data.data(), 4, -1); }},
        {"05 negative length", [&] { return m_transport.ReadRegion05(data.data(), -4, 0); }},
        {"0B base x stride", [&] { return m_transport.WriteBlock0B(data.data(), 3, 200, 512); }},
        {"31 past 24 bits", [&] { return m_transport.WriteBlock31(data.data(), 56, 0x1000000, 0); }},
        {"1A over one reply", [&] { return m_transport.ReadStatus1A(data.data(), 57, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), kCmdOutOfRange);
    }
    // The empty log shows that none of the eight rejected calls reached the device.
    EXPECT_TRUE(Sent(m_cable).empty());
    // A length of 0 sends nothing and succeeds.
    EXPECT_EQ(m_transport.ReadRegion05(data.data(), 0, 0xFFF0), 1);
    EXPECT_TRUE(Sent(m_cable).empty());
}
