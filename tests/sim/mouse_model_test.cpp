// The simulated mouse: its settings and screen slots, key table, notifications and battery, on
// the cable and through the receiver.
#include <gtest/gtest.h>

#include "SimFixture.h"
#include "sim/models/Models.h"

using namespace simtest;

namespace {

// Mouse counterpart of the keyboard fixture. It differs in the interface it opens and in how a
// missing reply is handled.
struct Mouse {
    sim::Simulator simulator;
    sim::DeviceId id;
    std::shared_ptr<sim::models::MouseFirmware> firmware;
    std::shared_ptr<sim::Session> session;
    bool crc;

    explicit Mouse(bool receiver = false)
    {
        id = simulator.plug(receiver ? sim::models::mouseReceiver() : sim::models::mouseOnCable());
        firmware = simulator.firmwareAs<sim::models::MouseFirmware>(id);
        // The receiver mouse is opened on interface 0 and the cable mouse on interface 1.
        session = simulator.open(id, receiver ? 0 : 1);
        crc = receiver;
    }
    Bytes exchange(const Bytes& report)
    {
        EXPECT_TRUE(session->write(report));
        // On timeout it returns 64 zero bytes, so fixed reply offsets stay in range even when no
        // reply came.
        return session->read(2s).value_or(Bytes(64, 0));
    }
    // A region read chunk by chunk, as the host reads it.
    Bytes readAll(std::uint8_t command, std::size_t length, std::uint32_t offset = 0)
    {
        Bytes out;
        const std::size_t chunk = crc ? 24 : 56;
        for (std::size_t at = 0; at < length; at += chunk) {
            const auto n = static_cast<std::uint8_t>(std::min(chunk, length - at));
            Bytes reply = exchange(request(crc, command, n, static_cast<std::uint32_t>(offset + at)));
            EXPECT_EQ(reply.at(7), 0x00) << "chunk at " << at;
            out.insert(out.end(), reply.begin() + 8, reply.begin() + 8 + n);
        }
        return out;
    }
};

}  // namespace

TEST(MouseModel, KeyTableHoldsEveryButtonOffItsKeyNumber)
{
    Mouse mouse;
    // Data byte 5 is the key count, 14. That sizes the 42-byte table read below.
    const Bytes info = mouse.exchange(request(false, 0x03, 34, 0));
    EXPECT_EQ(info[8 + 5], 14);
    EXPECT_EQ(info[8 + 6], 32);
    // The configurator's eleven keys in its own order, {kind, p1, p2}.
    const std::uint8_t keys[11][3] = {
        {0x10, 0x10, 0}, {0x10, 0x01, 0}, {0x10, 0x04, 0}, {0x10, 0x02, 0}, {0x10, 0x08, 0}, {0x13, 1, 0},
        {0x13, 2, 0},    {0x13, 3, 0},    {0xA0, 0x1B, 0}, {0x16, 0x90, 1}, {0x14, 0x78, 2},
    };
    const Bytes table = mouse.readAll(0x07, 14 * 3);
    // For each configurator key, it finds the first table entry with the same three bytes. The
    // entry must exist and must not sit at the configurator's own index.
    for (unsigned key = 0; key < 11; ++key) {
        int found = -1;
        for (unsigned k = 0; k < 14 && found < 0; ++k)
            if (table[3 * k] == keys[key][0] && table[3 * k + 1] == keys[key][1] && table[3 * k + 2] == keys[key][2])
                found = static_cast<int>(k);
        EXPECT_GE(found, 0) << "key " << key;
        EXPECT_NE(found, static_cast<int>(key)) << "key " << key;
    }
    const Bytes defaults = sim::models::mouseKeyTable();
    // The whole table must equal the first 42 bytes of the model's default key table.
    EXPECT_EQ(table, Bytes(defaults.begin(), defaults.begin() + 42));
}

TEST(MouseModel, SettingsSlotsFollowTheBlockLayout)
{
    for (bool receiver : {false, true}) {
        SCOPED_TRACE(receiver ? "receiver" : "cable");
        Mouse mouse(receiver);
        // One byte at offset 0, the current profile, which is 0 on a fresh device.
        const Bytes slot = mouse.readAll(0x05, 1);
        EXPECT_EQ(slot, Bytes{0});
        // Profile 5's block starts at 5 × 128 = 640, and 117 bytes are read. On the cable that is
        // 56+56+5; through the receiver it is four reads of 24 and one of 21.
        const Bytes block = mouse.readAll(0x05, 117, 5 * 128);
        EXPECT_EQ(block[1], 8);                                         // effect code
        EXPECT_EQ(Bytes(block.begin() + 14, block.begin() + 23),        // stage 0: on, 400, colour
                  (Bytes{1, 0, 0x90, 0x01, 0x90, 0x01, 0x00, 0xFF, 0x80}));
        // Stages are 9 bytes apart from byte 14, so stage 6 starts at 14 + 54 = 68. Only its first
        // six bytes are checked.
        EXPECT_EQ(Bytes(block.begin() + 14 + 9 * 6, block.begin() + 14 + 9 * 6 + 6), (Bytes{0, 0, 0x90, 0x65, 0x90, 0x65}));
        EXPECT_EQ(Bytes(block.begin() + 86, block.begin() + 90), (Bytes{0x3C, 0x00, 0x58, 0x02}));
        for (int at : {10, 99, 100, 101, 102, 103, 105, 106, 113, 114, 115, 116})
            EXPECT_NE(block[static_cast<std::size_t>(at)], 0) << "device data byte " << at;
        // Command 0x35 reads the screen data of the same slot, using the same 640 offset.
        const Bytes screen = mouse.readAll(0x35, 13, 5 * 128);
        EXPECT_EQ(screen, (Bytes{8, 0, 2, 0xFF, 0x40, 0x50, 1, 3, 100, 0, 0, 0, 0xE7}));
        // The last slot is there, one past it is not.
        EXPECT_EQ(mouse.exchange(request(receiver, 0x05, 1, 15 * 128 + 116))[7], 0x00);
        EXPECT_EQ(mouse.exchange(request(receiver, 0x05, 1, 16 * 128))[7], 0xFF);
    }
}

TEST(MouseModel, NotificationsEndWithAReleaseReport)
{
    Mouse mouse;
    ASSERT_TRUE(mouse.firmware->switchProfile(3));
    ASSERT_TRUE(mouse.firmware->switchDpiStage(2));
    ASSERT_TRUE(mouse.firmware->pressKey());
    // Each event report is followed by an all-zero release report {3, 0, 0}, so three actions give
    // six reads.
    for (const Bytes& expected : {Bytes{3, 0x03, 0x10}, Bytes{3, 0, 0}, Bytes{3, 0x23, 0x11}, Bytes{3, 0, 0},
                                  Bytes{3, 0x03, 0x04}, Bytes{3, 0, 0}})
        EXPECT_EQ(mouse.session->read(1s), expected);
    // Byte 12 of profile 3's block, at 3 × 128 + 12, now holds DPI stage 2. This shows the stage
    // switch is stored in the current profile's block.
    EXPECT_EQ((*mouse.firmware->memory()->read("settings", 3 * 128 + 12, 1))[0], 2);
    EXPECT_TRUE(mouse.firmware->switchProfile(15));
    EXPECT_FALSE(mouse.firmware->switchProfile(16));
}

TEST(MouseModel, BatteryShowsInTheStatusReply)
{
    Mouse mouse(true);
    // Levels over 100 are refused. The second argument shows up as byte 1 of the status reply.
    ASSERT_TRUE(mouse.firmware->setBattery(42, true));
    EXPECT_FALSE(mouse.firmware->setBattery(101, false));
    const Bytes reply = mouse.exchange(request(true, 0x1A, 6, 0));
    EXPECT_EQ(Bytes(reply.begin() + 8, reply.begin() + 14), (Bytes{42, 1, 0, 0, 42, 0}));
    // Without its link the receiver answers nothing but the link check.
    mouse.firmware->setLinkUp(false);
    ASSERT_TRUE(mouse.session->write(request(true, 0x1A, 6, 0)));
    EXPECT_FALSE(mouse.session->read(100ms));
    // Command 0xAA still gets a reply with data byte 0 equal to 0x00 while the link is down.
    EXPECT_EQ(mouse.exchange(request(true, 0xAA, 1, 0))[8], 0x00);
}
