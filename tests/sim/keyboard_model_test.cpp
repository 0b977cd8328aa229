// The simulated keyboard: its key blocks, its buttons' notifications and its macro region.
#include <gtest/gtest.h>

#include <set>

#include "SimFixture.h"
#include "sim/models/Models.h"

using namespace simtest;

namespace {

// Fixture that plugs one keyboard into a fresh simulator and keeps its firmware and an open
// session. Everything is set up in the constructor, so each test builds its own device and no
// state carries over between tests.
struct Keyboard {
    sim::Simulator simulator;
    sim::DeviceId id;
    std::shared_ptr<sim::models::KeyboardFirmware> firmware;
    std::shared_ptr<sim::Session> session;
    // True only when the keyboard is plugged through the receiver. It is passed to request() to
    // pick the framing, and it sets the chunk size in readAll.
    bool crc;

    // The layout only reaches the cable model; a receiver keyboard ignores it. Both kinds are
    // opened on interface 1.
    explicit Keyboard(bool receiver = false, sim::NotifyLayout layout = sim::NotifyLayout::Plain)
    {
        id = simulator.plug(receiver ? sim::models::keyboardReceiver()
                                     : sim::models::keyboardOnCable(sim::models::keyboardMemory(), layout));
        firmware = simulator.firmwareAs<sim::models::KeyboardFirmware>(id);
        session = simulator.open(id, 1);
        crc = receiver;
    }
    // Fails the test if the write is refused, then waits up to 2 s for one reply. On timeout it
    // returns an empty buffer, so a later reply.at() throws instead of reading stale data.
    Bytes exchange(const Bytes& report)
    {
        EXPECT_TRUE(session->write(report));
        return session->read(2s).value_or(Bytes{});
    }
    // A region read the way the host does it, chunk by chunk.
    Bytes readAll(std::uint8_t command, std::size_t length)
    {
        Bytes out;
        // Receiver frames carry 24 data bytes and cable frames 56. For example, the 378-byte key
        // region on the cable takes six reads of 56 and a last read of 42.
        const std::size_t chunk = crc ? 24 : 56;
        for (std::size_t at = 0; at < length; at += chunk) {
            // The last chunk is whatever remains. The value always fits in a byte because the
            // chunk is at most 56.
            const auto n = static_cast<std::uint8_t>(std::min(chunk, length - at));
            Bytes reply = exchange(request(crc, command, n, static_cast<std::uint32_t>(at)));
            // Byte 7 of a reply is the status and 0x00 means success. Data starts at byte 8, which
            // is why the copy begins there.
            EXPECT_EQ(reply.at(7), 0x00) << "chunk at " << at;
            out.insert(out.end(), reply.begin() + 8, reply.begin() + 8 + n);
        }
        return out;
    }
};

}  // namespace

TEST(KeyboardModel, KeyBlocksNameEveryLayoutKeyOnceAndThreeMore)
{
    Keyboard kb;
    // Info block, command 0x03: data byte 5 is the key count that sizes both reads below.
    const Bytes info = kb.exchange(request(false, 0x03, 34, 0));
    EXPECT_EQ(info[8 + 5], 126);
    EXPECT_EQ(info[8 + 6], 32);  // 4 KiB of macro memory

    // Each key has three function bytes in the 0x07 region and one slot byte in the 0x1B region.
    const Bytes keys = kb.readAll(0x07, 3 * 126);
    const Bytes slots = kb.readAll(0x1B, 126);
    std::set<std::array<std::uint8_t, 3>> functions;
    std::set<std::uint8_t> slotSet;
    for (std::size_t k = 0; k < 126; ++k) {
        functions.insert({keys[3 * k], keys[3 * k + 1], keys[3 * k + 2]});
        slotSet.insert(slots[k]);
    }
    // Sets catch duplicates. 126 distinct slot values whose largest is 125 can only be exactly 0
    // through 125.
    EXPECT_EQ(functions.size(), 126u) << "every key does something of its own";
    EXPECT_EQ(slotSet.size(), 126u);
    EXPECT_EQ(*slotSet.rbegin(), 125) << "slots fill the 378-byte frame";
    // A few keys from the layout, with the slot of their place in it.
    struct Case {
        std::array<std::uint8_t, 3> function;
        std::uint8_t slot;
    };
    // Each case finds the key whose three function bytes match and checks that key's slot. Because
    // the functions are all distinct, at most one key matches. The found flag catches a function
    // that no key has.
    for (const Case& c : {Case{{0x20, 0x00, 0x04}, 64}, Case{{0x20, 0x00, 0x29}, 0}, Case{{0x20, 0x00, 0x00}, 18},
                          Case{{0xA0, 0x1B, 0x00}, 16}, Case{{0xD0, 0xA2, 0x05}, 124}, Case{{0x20, 0x80, 0x00}, 125}}) {
        bool found = false;
        for (std::size_t k = 0; k < 126; ++k)
            if (keys[3 * k] == c.function[0] && keys[3 * k + 1] == c.function[1] && keys[3 * k + 2] == c.function[2]) {
                found = true;
                EXPECT_EQ(slots[k], c.slot) << "key " << k;
            }
        EXPECT_TRUE(found) << int(c.function[2]);
    }
    // The layout's own order is not the device's: A is not key 64.
    EXPECT_NE(keys[3 * 64 + 2], 0x04);
    // F13 is a device key no layout row names.
    EXPECT_TRUE(functions.count({0x20, 0x00, 0x68}));
}

TEST(KeyboardModel, OtherNotificationLayoutPadsAndShiftsTheCode)
{
    // The Offset layout gives 5-byte notifications: report ID 0x03, a zero byte, the code, its
    // argument, and a trailing zero.
    Keyboard kb(false, sim::NotifyLayout::Offset);
    ASSERT_TRUE(kb.firmware->requestResync());
    ASSERT_TRUE(kb.firmware->tapKey(0x23));
    ASSERT_TRUE(kb.firmware->switchProfile(1));
    // Reports come back in call order: one for the resync, two for the key tap, one for the
    // profile switch.
    EXPECT_EQ(kb.session->read(1s), (Bytes{0x03, 0x00, 0x02, 0x00, 0x00}));
    EXPECT_EQ(kb.session->read(1s), (Bytes{0x03, 0x00, 0x24, 0x01, 0x00}));
    EXPECT_EQ(kb.session->read(1s), (Bytes{0x03, 0x00, 0x24, 0x02, 0x00}));
    EXPECT_EQ(kb.session->read(1s), (Bytes{0x03, 0x00, 0x02, 0x0C, 0x00}));
    EXPECT_FALSE(kb.firmware->notify(0x3FF)) << "below the collection's first usage";
}

TEST(KeyboardModel, LongNotificationReportsCarryTheCodeAtTheirEnd)
{
    Keyboard kb(false, sim::NotifyLayout::Long);
    ASSERT_TRUE(kb.firmware->requestResync());
    // The Long layout sends a 66-byte report. It is all zeros apart from report ID 0x03 at byte 0
    // and the two code bytes at 64 and 65.
    Bytes resync(66, 0);
    resync[0] = 0x03;
    resync[64] = 0x01;
    resync[65] = 0x04;
    EXPECT_EQ(kb.session->read(1s), resync);
}

TEST(KeyboardModel, ButtonsSendTheirNotifications)
{
    // Receiver keyboard, so notifications are the 3-byte form {report ID, code, argument}.
    Keyboard kb(true);
    ASSERT_TRUE(kb.firmware->switchProfile(1));
    ASSERT_TRUE(kb.firmware->tapKey(0x23));
    ASSERT_TRUE(kb.firmware->requestTemplateReset());
    ASSERT_TRUE(kb.firmware->switchMode(5));
    // Five reports for four actions, because the key tap produces two.
    EXPECT_EQ(kb.session->read(1s), (Bytes{0x03, 0x01, 0x10}));
    EXPECT_EQ(kb.session->read(1s), (Bytes{0x03, 0x23, 0x05}));
    EXPECT_EQ(kb.session->read(1s), (Bytes{0x03, 0x23, 0x06}));
    EXPECT_EQ(kb.session->read(1s), (Bytes{0x03, 0x02, 0x04}));
    EXPECT_EQ(kb.session->read(1s), (Bytes{0x03, 0x51, 0x11}));
    // Mode 5 sits in byte 17 of profile 1's block; the read the host makes of it.
    const Bytes block = kb.exchange(request(true, 0x05, 24, 33));
    EXPECT_EQ(block[8 + 17], 5);
    EXPECT_EQ(block[8 + 1], 0x03);
    // Mode 16 is refused, so the mode stored in byte 17 stays below 16.
    EXPECT_FALSE(kb.firmware->switchMode(16));
}

TEST(KeyboardModel, MacroRegionDecodesOnlyAWellFormedBlock)
{
    Keyboard kb;
    // Two macros of two events and one event: records at 0x14 and 0x20, 40 bytes in all.
    const Bytes block = {0xAA, 0x55, 0x28, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0x14, 0x00, 0x20, 0x00,
                         0x02, 0x00, 0x00, 0x00, 0x32, 0x00, 0x8A, 0x04, 0x1E, 0x00, 0x0A, 0x04,
                         0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x81, 0x01};
    // Written the way the host writes it, with command 0x15 at offset 0. The status byte must be
    // 0.
    EXPECT_EQ(kb.exchange(request(false, 0x15, static_cast<std::uint8_t>(block.size()), 0, block))[7], 0x00);
    auto macros = kb.firmware->macros();
    ASSERT_TRUE(macros);
    // Each decoded macro holds only its event bytes, without the count header.
    ASSERT_EQ(macros->size(), 2u);
    EXPECT_EQ((*macros)[0], (Bytes{0x32, 0x00, 0x8A, 0x04, 0x1E, 0x00, 0x0A, 0x04}));
    EXPECT_EQ((*macros)[1], (Bytes{0x05, 0x00, 0x81, 0x01}));

    struct Broken {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    // Each case breaks one byte of the good block. The length becomes 0x4028, the second record
    // offset 48 lies past the 40-byte length, and 9 events at offset 36 would run to 72.
    for (const Broken& b : {Broken{"marker", 0, 0x55}, Broken{"length past the region", 3, 0x40},
                            Broken{"record past the length", 18, 0x30}, Broken{"events past the length", 32, 0x09}}) {
        SCOPED_TRACE(b.what);
        Bytes bad = block;
        bad[b.at] = b.value;
        // Goes straight to the "macro" memory region. This bypasses the host command, so only the
        // decoding in macros() is under test.
        ASSERT_TRUE(kb.firmware->memory()->write("macro", 0, bad));
        EXPECT_FALSE(kb.firmware->macros());
    }
}
