// The simulated mouse pad and headset as a host talks to them: settings blocks at the offsets
// each page uses, the pad's effect button, the headset's battery and LED output reports.
#include <gtest/gtest.h>

#include "SimFixture.h"
#include "sim/models/Models.h"

using namespace simtest;

namespace {

// Device-generic fixture. The caller supplies the device spec and the interface, and the firmware
// type decides which test hooks are available.
template <typename FirmwareT>
struct Bench {
    sim::Simulator simulator;
    sim::DeviceId id;
    std::shared_ptr<FirmwareT> firmware;
    std::shared_ptr<sim::Session> session;

    Bench(sim::DeviceSpec spec, std::uint8_t interfaceNumber)
    {
        id = simulator.plug(std::move(spec));
        firmware = simulator.firmwareAs<FirmwareT>(id);
        session = simulator.open(id, interfaceNumber);
    }
    Bytes exchange(const Bytes& report)
    {
        EXPECT_TRUE(session->write(report));
        // On timeout it returns 64 zero bytes, so header() and data() never index past the end.
        return session->read(2s).value_or(Bytes(64, 0));
    }
    // Reply bytes 3–7. In these tests they echo the command, the length and the offset; for
    // example, {0x05, 0x15, 0x80, 0, 0} means a read of 21 bytes at 128.
    Bytes header(const Bytes& reply) { return Bytes(reply.begin() + 3, reply.begin() + 8); }
    Bytes data(const Bytes& reply, std::size_t n) { return Bytes(reply.begin() + 8, reply.begin() + 8 + n); }
};

using Pad = Bench<sim::models::MousePadFirmware>;
using Headset = Bench<sim::models::HeadsetFirmware>;

TEST(MousePadModel, BlocksAtProfileTimes64CarryTheirProfileAndThePadsOwnBytes)
{
    Pad pad(sim::models::mousePad(), 1);
    // Settings byte 0 is the current profile, 0 on a fresh pad.
    EXPECT_EQ(pad.data(pad.exchange(request(false, 0x05, 1, 0)), 1), Bytes{0x00});
    // Offset 128 is profile 2's block (2 × 64). Its byte 0 is the profile number 2.
    const Bytes reply = pad.exchange(request(false, 0x05, 21, 128));
    EXPECT_EQ(pad.header(reply), (Bytes{0x05, 0x15, 0x80, 0x00, 0x00}));
    EXPECT_EQ(pad.data(reply, 21), (Bytes{0x02, 0x00, 0x04, 0x02, 0x42, 0x00, 0x00, 0x80, 0xFF, 0x29, 0x2A,
                                          0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34}));

    // A host write of one block touches only that block.
    Bytes block(21, 0x11);
    block[0] = 0x02;
    // Command 0x06 writes the 21 bytes at 128 and echoes command, length and offset.
    const Bytes ack = pad.exchange(request(false, 0x06, 21, 128, block));
    EXPECT_EQ(pad.header(ack), (Bytes{0x06, 0x15, 0x80, 0x00, 0x00}));
    EXPECT_EQ(*pad.firmware->memory()->read("settings", 128, 21), block);
    // The neighbouring blocks at 64 and 192 keep their own bytes, so the write stayed inside its
    // 21 bytes.
    EXPECT_EQ((*pad.firmware->memory()->read("settings", 64, 21))[4], 0x41);
    EXPECT_EQ((*pad.firmware->memory()->read("settings", 192, 21))[0], 0x03);
}

TEST(MousePadModel, EffectButtonChangesTheCurrentBlockThenAsksForAResync)
{
    Pad pad(sim::models::mousePad(), 1);
    ASSERT_TRUE(pad.firmware->switchProfile(2));
    // Switching profile sends {0x03, 0x02, 0x10}.
    EXPECT_EQ(pad.session->read(1s), (Bytes{0x03, 0x02, 0x10}));
    const Bytes before = *pad.firmware->memory()->read("settings", 0, 4 * 64);

    ASSERT_TRUE(pad.firmware->changeEffect(0x05, 0x00));
    EXPECT_EQ(pad.session->read(1s), (Bytes{0x03, 0x01, 0x04}));
    // The effect change lands in the current profile's block at 2 × 64 = 128, in bytes 1 and 3.
    Bytes after = *pad.firmware->memory()->read("settings", 0, 4 * 64);
    EXPECT_EQ(after[128 + 1], 0x05);
    EXPECT_EQ(after[128 + 3], 0x00);
    // Putting those two bytes back must give the whole 256-byte region unchanged. That proves
    // nothing else was touched.
    after[128 + 1] = before[128 + 1];
    after[128 + 3] = before[128 + 3];
    EXPECT_EQ(after, before);

    // A current profile the pad does not have changes nothing and sends nothing.
    ASSERT_TRUE(pad.firmware->memory()->write("settings", 0, 7));
    EXPECT_FALSE(pad.firmware->changeEffect(0x01, 0x01));
    EXPECT_FALSE(pad.session->read(50ms));
}

TEST(HeadsetModel, BlockIsReadAtProfileTimes33AndWrittenAtSlotTimes64)
{
    // The headset is opened on interface 3. Its notifications use report ID 0x01 rather than 0x03.
    Headset headset(sim::models::headset(), 3);
    // Offset 66 is profile 2 × 33. The block is seeded before the switch so the read below has
    // known bytes.
    ASSERT_TRUE(headset.firmware->memory()->write("settings", 66, Bytes{0x02, 0x09, 0x04, 0x03}));
    ASSERT_TRUE(headset.firmware->switchProfile(2));
    EXPECT_EQ(headset.session->read(1s), (Bytes{0x01, 0x02, 0x10}));

    EXPECT_EQ(headset.data(headset.exchange(request(false, 0x05, 1, 0)), 1), Bytes{0x02});
    // 34 bytes in chunks of 24 and 10.
    const Bytes first = headset.exchange(request(false, 0x05, 24, 66));
    const Bytes second = headset.exchange(request(false, 0x05, 10, 90));
    EXPECT_EQ(headset.header(first), (Bytes{0x05, 0x18, 0x42, 0x00, 0x00}));
    EXPECT_EQ(headset.header(second), (Bytes{0x05, 0x0A, 0x5A, 0x00, 0x00}));
    EXPECT_EQ(headset.data(first, 4), (Bytes{0x02, 0x09, 0x04, 0x03}));

    Bytes block(21, 0);
    block[1] = 0x09;
    block[2] = 0x04;
    block[3] = 0x03;
    block[6] = 0xFF;
    // A write to slot 0 goes to offset 0 × 64. It stores the 21 bytes exactly as sent, including
    // the zero at byte 0.
    const Bytes ack = headset.exchange(request(false, 0x06, 21, 0, block));
    EXPECT_EQ(headset.header(ack), (Bytes{0x06, 0x15, 0x00, 0x00, 0x00}));
    EXPECT_EQ(*headset.firmware->memory()->read("settings", 0, 21), block);
}

TEST(HeadsetModel, BatteryStatusAndResyncRequest)
{
    Headset headset(sim::models::headset(), 3);
    const Bytes query = request(false, 0x1A, 6, 0);
    // The first 8 request bytes on the cable framing are 0x04, 0x20, a zero, the command, the
    // length and three offset bytes.
    EXPECT_EQ(Bytes(query.begin(), query.begin() + 8), (Bytes{0x04, 0x20, 0x00, 0x1A, 0x06, 0x00, 0x00, 0x00}));
    // The default level is 70. It appears at data bytes 0 and 4.
    EXPECT_EQ(headset.data(headset.exchange(query), 6), (Bytes{70, 0, 0, 0, 70, 0}));
    ASSERT_TRUE(headset.firmware->setBattery(33));
    // 101 is refused, so the level stays 33.
    EXPECT_FALSE(headset.firmware->setBattery(101));
    EXPECT_EQ(headset.data(headset.exchange(query), 6), (Bytes{33, 0, 0, 0, 33, 0}));

    ASSERT_TRUE(headset.firmware->requestResync());
    EXPECT_EQ(headset.session->read(1s), (Bytes{0x01, 0x01, 0x04}));
}

// Builds a 17-byte LED output report: 0xFF at byte 0, then group and channel, a zero at byte 3,
// and levels from byte 4. There is room for at most 13 levels.
Bytes LedReport(std::uint8_t group, std::uint8_t channel, std::initializer_list<std::uint8_t> levels)
{
    Bytes r(17, 0);
    r[0] = 0xFF;
    r[1] = group;
    r[2] = channel;
    std::size_t i = 4;
    for (std::uint8_t v : levels)
        r[i++] = v;
    return r;
}

TEST(HeadsetModel, LedReportsSetTheLevelsOfTheirGroupAndChannel)
{
    Headset headset(sim::models::headset(), 3);
    // The second half's report still carries the seventh level of the report before in byte 10:
    // the headset does not take it.
    const Bytes accepted[] = {
        LedReport(0x22, 0xAA, {1, 2, 3, 4, 5, 6, 7}),
        LedReport(0x22, 0xAD, {8, 9, 10, 11, 12, 13, 0xF7}),
        LedReport(0x22, 0xAF, {0, 0, 0, 0, 0, 0xEE}),
        LedReport(0x44, 0xAB, {0, 0, 0, 0, 0, 0, 0x55}),
    };
    for (const Bytes& r : accepted)
        EXPECT_TRUE(headset.session->write(r));
    // Group 0x33 is unknown. Channels 0xA9 and 0xB0 lie just outside the 0xAA–0xAF channels
    // accepted above.
    const Bytes refused[] = {LedReport(0x33, 0xAA, {1}), LedReport(0x22, 0xB0, {1}), LedReport(0x22, 0xA9, {1})};
    for (const Bytes& r : refused)
        EXPECT_FALSE(headset.session->write(r));
    // Each refused write counts as a protocol error, and each accepted one is kept as an LED
    // report.
    EXPECT_EQ(headset.firmware->protocolErrors().size(), 3u);
    EXPECT_EQ(headset.firmware->ledReports().size(), 4u);

    // 13 LEDs × 3 components = 39 bytes. LED n's component c is at n × 3 + c.
    Bytes group22(39, 0);
    for (unsigned led = 0; led < 13; ++led)
        group22[led * 3] = static_cast<std::uint8_t>(led + 1);
    group22[12 * 3 + 2] = 0xEE;
    EXPECT_EQ(headset.firmware->ledLevels(0x22), group22);
    Bytes group44(39, 0);
    group44[6 * 3 + 1] = 0x55;
    EXPECT_EQ(headset.firmware->ledLevels(0x44), group44);
    // A group that never received a report has no levels at all.
    EXPECT_TRUE(headset.firmware->ledLevels(0x33).empty());

    headset.firmware->clearLedReports();
    EXPECT_TRUE(headset.firmware->ledReports().empty());
}

}  // namespace
