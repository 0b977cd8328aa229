/*
 * Tests of the device simulator: each model is plugged into a fresh sim::Simulator, sessions are
 * opened by interface number, and reports are written and read through them. The tests check what
 * the simulator keeps per device: the interface views, a traffic log, and firmware reached through
 * firmwareAs. They also check how sessions end on unplug or close. The firmware calls
 * requestResync and pressKey queue input reports for sessions of the interface that were open at
 * the time.
 */
#include <gtest/gtest.h>

#include <thread>

#include "SimFixture.h"
#include "sim/models/Models.h"

using namespace simtest;

TEST(Simulator, InterfacesOfEachModelMatchTheMatchTable)
{
    struct Case {
        const char* name;
        std::uint16_t vid, pid;
        std::vector<std::uint8_t> interfaces;
    };
    // Each model's expected vendor and product ids, and its interface numbers in the order
    // interfaces() yields them; the headset exposes only interface 3.
    const Case cases[] = {
        {"mouse", 0x36A7, 0xA888, {0, 1}},
        {"receiver", 0x36A7, 0xA887, {0}},
        {"mousepad", 0x320F, 0x1004, {0, 1}},
        {"headset", 0x0C76, 0x1630, {3}},
        {"keyboard", 0x36A7, 0xA890, {0, 1}},
        {"keyboard-receiver", 0x36A7, 0xA891, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Simulator simulator;
        // Every name in the table must be known, since the result of byName is dereferenced
        // unchecked.
        simulator.plug(*sim::models::byName(c.name));
        std::vector<std::uint8_t> numbers;
        for (const auto& view : simulator.interfaces()) {
            EXPECT_EQ(view.vendorId, c.vid);
            EXPECT_EQ(view.productId, c.pid);
            // Every interface must carry a report descriptor, whatever its number.
            EXPECT_FALSE(view.reportDescriptor.empty());
            numbers.push_back(view.number);
        }
        EXPECT_EQ(numbers, c.interfaces);
    }
    // An unknown model name gives an empty result.
    EXPECT_FALSE(sim::models::byName("toaster"));
}

TEST(Simulator, EveryReportInAndOutIsLogged)
{
    sim::Simulator simulator;
    auto id = simulator.plug(sim::models::mouseOnCable());
    auto session = simulator.open(id, 1);
    Bytes req = request(false, 0x01, 0, 0);
    ASSERT_TRUE(session->write(req));
    auto reply = session->read(2s);
    ASSERT_TRUE(reply);
    auto log = simulator.traffic(id);
    // Exactly two entries are expected: the written output report and its one input reply, in that
    // order.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, sim::ReportKind::Output);
    EXPECT_EQ(log[0].bytes, req);
    EXPECT_EQ(log[1].kind, sim::ReportKind::Input);
    // The reply is logged against interface 1, the one the session was opened on.
    EXPECT_EQ(log[1].interfaceNumber, 1);
    EXPECT_EQ(log[1].bytes, *reply);
    // Clearing empties this device's log.
    simulator.clearTraffic(id);
    EXPECT_TRUE(simulator.traffic(id).empty());
}

TEST(Simulator, EverySessionOfAnInterfaceGetsInputAfterItOpened)
{
    sim::Simulator simulator;
    auto id = simulator.plug(sim::models::mouseOnCable());
    auto firmware = simulator.firmwareAs<sim::models::PeripheralFirmware>(id);
    // early is open before requestResync, so it receives that call's reports; late, opened after
    // it, starts with the key press's {3, 0x03, 0x04}.
    auto early = simulator.open(id, 1);
    firmware->requestResync();
    auto late = simulator.open(id, 1);
    auto other = simulator.open(id, 0);
    firmware->pressKey();
    EXPECT_EQ(early->read(1s), (Bytes{3, 0x01, 0x04}));
    EXPECT_EQ(early->read(1s), (Bytes{3, 0, 0}));
    EXPECT_EQ(early->read(1s), (Bytes{3, 0x03, 0x04}));
    EXPECT_EQ(late->read(1s), (Bytes{3, 0x03, 0x04}));
    // Interface 0 receives none of the reports sent on interface 1.
    EXPECT_FALSE(other->read(20ms));
    // The model has no interface 7, so open gives an empty result.
    EXPECT_FALSE(simulator.open(id, 7));
}

TEST(Simulator, UnplugEndsABlockedReadAndFailsWrites)
{
    sim::Simulator simulator;
    auto id = simulator.plug(sim::models::mouseOnCable());
    auto session = simulator.open(id, 1);
    // Seeded non-empty so the later EXPECT_FALSE shows the read really returned empty.
    std::optional<Bytes> result = Bytes{1};
    // The hour-long timeout means the test finishes only if unplug wakes the blocked read.
    std::thread reader([&] { result = session->read(std::chrono::hours(1)); });
    bool seen = false;
    // seen becomes true only when the callback reports this device as unplugged.
    simulator.setListener([&](sim::DeviceId device, bool plugged) { seen = device == id && !plugged; });
    EXPECT_TRUE(simulator.unplug(id));
    reader.join();
    EXPECT_FALSE(result);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(session->isGone());
    EXPECT_FALSE(session->write(request(false, 0x01, 0, 0)));
    // After an unplug, the id can be neither unplugged again nor opened.
    EXPECT_FALSE(simulator.unplug(id));
    EXPECT_FALSE(simulator.open(id, 1));
}

TEST(Simulator, CloseEndsABlockedRead)
{
    sim::Simulator simulator;
    auto id = simulator.plug(sim::models::mousePad());
    auto session = simulator.open(id, 1);
    // close() from the test thread has to end this read; otherwise join waits out the hour.
    std::thread reader([&] { EXPECT_FALSE(session->read(std::chrono::hours(1))); });
    session->close();
    reader.join();
}

TEST(Simulator, CableAndReceiverShareOneMouse)
{
    sim::Simulator simulator;
    // Both models get the same memory object, so a value stored through the cable is read back
    // through the receiver.
    auto memory = sim::models::mouseMemory();
    auto cable = simulator.plug(sim::models::mouseOnCable(memory));
    auto receiver = simulator.plug(sim::models::mouseReceiver(memory));
    auto viaCable = simulator.open(cable, 1);
    auto viaReceiver = simulator.open(receiver, 0);
    ASSERT_TRUE(viaCable->write(request(false, 0x06, 1, 5, {0x77})));
    // Reading the cable's reply first ensures the store is done before the receiver asks.
    ASSERT_TRUE(viaCable->read(2s));
    ASSERT_TRUE(viaReceiver->write(request(true, 0x05, 1, 5)));
    auto reply = viaReceiver->read(2s);
    ASSERT_TRUE(reply);
    // The value 0x77 written through the cable is expected at offset 8 of the receiver's reply.
    EXPECT_EQ((*reply)[8], 0x77);
}

TEST(Simulator, InputHandlerGetsWhatArrivedBeforeItFirst)
{
    sim::Simulator simulator;
    auto id = simulator.plug(sim::models::mouseOnCable());
    auto firmware = simulator.firmwareAs<sim::models::PeripheralFirmware>(id);
    auto session = simulator.open(id, 1);
    firmware->requestResync();
    std::vector<Bytes> seen;
    // The handler is set after the resync reports were queued; it gets that backlog first, then
    // the key press's reports before pressKey returns.
    session->setInputHandler([&](const Bytes& report) { seen.push_back(report); });
    firmware->pressKey();
    EXPECT_EQ(seen, (std::vector<Bytes>{{3, 0x01, 0x04}, {3, 0, 0}, {3, 0x03, 0x04}, {3, 0, 0}}));
    // Reports handed to the handler are not also left for read.
    EXPECT_FALSE(session->read(10ms));
}
