/*
 * Tests drive simulated devices the way a host does: request() builds a framed 64-byte report, a
 * session writes it, and the test checks the reply bytes, the device's memory and the firmware's
 * command and error logs. Bench plugs one device into a private Simulator, fetches its firmware
 * and opens a session on one interface, and exchange pairs each write with one timed read. The
 * tests cover both check-value framings, chunked memory access, refused requests, one-shot and
 * filtered injected faults, link state, uploads that get no reply, device buttons, headset LED
 * reports and descriptor bytes.
 */
#include <gtest/gtest.h>

#include "SimFixture.h"
#include "sim/CommandEngine.h"
#include "sim/Descriptor.h"
#include "sim/models/Models.h"

using namespace simtest;
using sim::CommandEngine;
using sim::Fault;
using sim::FaultKind;

namespace {

// Each Bench owns its Simulator, so devices, faults and traffic never carry over between tests.
// crc is read from the firmware's framing so that request() builds reports this device accepts.
struct Bench {
    sim::Simulator simulator;
    sim::DeviceId id;
    std::shared_ptr<sim::models::PeripheralFirmware> firmware;
    std::shared_ptr<sim::Session> session;
    bool crc;

    explicit Bench(sim::DeviceSpec spec, std::uint8_t interfaceNumber = 1)
    {
        id = simulator.plug(std::move(spec));
        firmware = simulator.firmwareAs<sim::models::PeripheralFirmware>(id);
        session = simulator.open(id, interfaceNumber);
        crc = firmware->config().framing == sim::Framing::Crc;
    }
    // nullopt means either that the write was refused or that nothing arrived within wait; tests
    // that expect silence pass a short wait to stay fast.
    std::optional<Bytes> exchange(const Bytes& report, std::chrono::milliseconds wait = 2000ms)
    {
        if (!session->write(report))
            return std::nullopt;
        return session->read(wait);
    }
};

}  // namespace

TEST(Checksum, CheckValuesOfBothFramings)
{
    const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The first value is the standard check value of CRC-16/MODBUS over "123456789". The byte sum
    // is 0xFF + 0xFF + 0x02 = 0x200, kept as 16 bits.
    EXPECT_EQ(sim::crc16Modbus(digits, 9), 0x4B37);
    const std::uint8_t zeros[29] = {};
    EXPECT_EQ(sim::crc16Modbus(zeros, 29), 0xBEEB);
    const std::uint8_t some[] = {0xFF, 0xFF, 0x02};
    EXPECT_EQ(sim::byteSum16(some, 3), 0x0200);
}

TEST(CommandEngine, CableReadReplyIsFramedWithTheSum)
{
    Bench bench(sim::models::mouseOnCable());
    // The cable sums bytes 3 to 63, so the check is 0xC0 + 0x02 + 0x01 + 0x23 = 0xE6, stored low
    // byte first. Status byte 7 stays zero on success.
    auto reply = bench.exchange(request(false, 0xC0, 2, 0));
    ASSERT_TRUE(reply);
    Bytes expected(64, 0);
    expected[0] = 0x04;
    expected[1] = 0xE6;  // 0xC0 + 2 + 0x01 + 0x23
    expected[2] = 0x00;
    expected[3] = 0xC0;
    expected[4] = 0x02;
    expected[8] = 0x01;
    expected[9] = 0x23;
    EXPECT_EQ(*reply, expected);
}

TEST(CommandEngine, ReceiverReplyCarriesCrcOfBytes3To31)
{
    Bench bench(sim::models::mouseReceiver(), 0);
    auto reply = bench.exchange(request(true, 0xAA, 0, 0));
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[3], 0xAA);
    EXPECT_EQ((*reply)[8], 0xFF);  // link up
    const std::uint16_t crc = sim::crc16Modbus(&(*reply)[3], 29);
    EXPECT_EQ((*reply)[1], crc & 0xFF);
    EXPECT_EQ((*reply)[2], crc >> 8);
}

TEST(CommandEngine, ChunkedWritesLandInMemoryAndReadBack)
{
    // Both devices share one memory object. 117 bytes written at offset 128 take three cable
    // writes (56, 56, 5) but five receiver writes (4 × 24, then 21). The read at 228 must return
    // block[100..110).
    for (bool receiver : {false, true}) {
        SCOPED_TRACE(receiver ? "receiver" : "cable");
        auto memory = sim::models::mouseMemory();
        Bench bench(receiver ? sim::models::mouseReceiver(memory) : sim::models::mouseOnCable(memory),
                    receiver ? 0 : 1);
        const std::size_t chunk = receiver ? 24 : 56;
        Bytes block(117);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<std::uint8_t>(i * 7 + 1);
        for (std::size_t p = 0; p < block.size(); p += chunk) {
            std::size_t n = std::min(chunk, block.size() - p);
            Bytes part(block.begin() + p, block.begin() + p + n);
            auto reply = bench.exchange(request(bench.crc, 0x06, n, 128 + p, part));
            ASSERT_TRUE(reply);
            EXPECT_EQ((*reply)[7], 0x00);
        }
        EXPECT_EQ(*memory->read("settings", 128, 117), block);
        auto reply = bench.exchange(request(bench.crc, 0x05, 10, 128 + 100));
        ASSERT_TRUE(reply);
        EXPECT_EQ(Bytes(reply->begin() + 8, reply->begin() + 18), Bytes(block.begin() + 100, block.begin() + 110));
        auto log = bench.firmware->commands();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[0].offset, 128u);
        EXPECT_EQ(log[0].length, chunk);
        EXPECT_TRUE(bench.firmware->protocolErrors().empty());
    }
}

TEST(CommandEngine, RequestsTheDeviceCannotServeGetStatusFF)
{
    struct Case {
        const char* name;
        Bytes report;
    };
    // Each case gets a fresh Bench. The first case starts 4 bytes before 16 * 128 and asks for 8
    // bytes, and the second asks for one byte more than the cable's 56-byte chunk.
    const Case cases[] = {
        {"past the region", request(false, 0x05, 8, 16 * 128 - 4)},
        {"chunk over 56", request(false, 0x05, 57, 0)},
        {"key table block 1", request(false, 0x09, 24, 512, Bytes(24, 1))},
        {"unknown command", request(false, 0x77, 0, 0)},
        {"region the model lacks", request(false, 0x1B, 8, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench(sim::models::mouseOnCable());
        auto reply = bench.exchange(c.report);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)[7], 0xFF);
    }
}

// Flipping one bit of the check's low byte is enough for the report to be dropped without a reply
// while a protocol error is logged.
TEST(CommandEngine, WrongCheckValueIsIgnoredAndLogged)
{
    Bench bench(sim::models::mouseOnCable());
    Bytes report = request(false, 0x01, 0, 0);
    report[1] ^= 1;
    EXPECT_FALSE(bench.exchange(report, 100ms));
    ASSERT_EQ(bench.firmware->protocolErrors().size(), 1u);
    // A CRC-framed report means nothing on the cable.
    EXPECT_FALSE(bench.exchange(request(true, 0x01, 0, 0), 100ms));
    EXPECT_EQ(bench.firmware->protocolErrors().size(), 2u);
}

TEST(CommandEngine, InjectedFaults)
{
    struct Case {
        const char* name;
        Fault fault;
        std::function<void(Bench&, const std::optional<Bytes>&)> check;
    };
    const Case cases[] = {
        {"no reply", {FaultKind::NoReply}, [](Bench&, const auto& r) { EXPECT_FALSE(r); }},
        {"status FF", {FaultKind::StatusFF}, [](Bench&, const auto& r) { ASSERT_TRUE(r); EXPECT_EQ((*r)[7], 0xFF); }},
        {"status FE", {FaultKind::StatusFE}, [](Bench&, const auto& r) { ASSERT_TRUE(r); EXPECT_EQ((*r)[7], 0xFE); }},
        {"bad check", {FaultKind::BadCheck},
         [](Bench&, const auto& r) {
             ASSERT_TRUE(r);
             // Only the low check byte is altered; the high byte still matches the CRC.
             EXPECT_NE((*r)[1], sim::crc16Modbus(&(*r)[3], 29) & 0xFF);
             EXPECT_EQ((*r)[2], sim::crc16Modbus(&(*r)[3], 29) >> 8);
         }},
        {"foreign reply first", {.kind = FaultKind::ForeignReply, .foreignCommand = 0x05},
         [](Bench& b, const auto& r) {
             ASSERT_TRUE(r);
             EXPECT_EQ((*r)[3], 0x05);
             auto real = b.session->read(2000ms);
             ASSERT_TRUE(real);
             EXPECT_EQ((*real)[3], 0xC0);
         }},
        {"send again", {FaultKind::SendAgain}, [](Bench&, const auto& r) { ASSERT_TRUE(r); EXPECT_EQ((*r)[3], 0x50); }},
        {"late reply", {.kind = FaultKind::LateReply, .delay = 300ms},
         [](Bench& b, const auto& r) {
             EXPECT_FALSE(r);
             EXPECT_TRUE(b.session->read(10s));
         }},
        {"disconnect", {FaultKind::Disconnect},
         [](Bench& b, const auto& r) {
             EXPECT_FALSE(r);
             EXPECT_TRUE(b.session->isGone());
             EXPECT_TRUE(b.simulator.devices().empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench(sim::models::mouseReceiver(), 0);
        bench.firmware->injectFault(c.fault);
        // The late reply is sent after 300 ms, so a 50 ms wait makes the first read miss it, and
        // the case's check then waits for it to arrive.
        const auto wait = c.fault.kind == FaultKind::LateReply ? 50ms : 300ms;
        c.check(bench, bench.exchange(request(true, 0xC0, 2, 0), wait));
        // A fault applies once: the next request is answered normally (unless the device left).
        if (c.fault.kind != FaultKind::Disconnect) {
            auto next = bench.exchange(request(true, 0x01, 0, 0));
            ASSERT_TRUE(next);
            EXPECT_EQ((*next)[3], 0x01);
        }
    }
}

TEST(CommandEngine, FaultFilterSkipsAndCounts)
{
    Bench bench(sim::models::mouseOnCable());
    // Only 0x05 requests count: the first is skipped, and the next two get FE. With commands 01,
    // 05, 05, 01, 05, 05 the statuses are 0, 0 (skipped), FE, 0, FE, and then 0 because both uses
    // are spent.
    bench.firmware->injectFault({.kind = FaultKind::StatusFE, .command = 0x05, .skip = 1, .times = 2});
    std::vector<std::uint8_t> statuses;
    for (std::uint8_t command : {0x01, 0x05, 0x05, 0x01, 0x05, 0x05}) {
        auto reply = bench.exchange(request(false, command, command == 0x05 ? 1 : 0, 0));
        ASSERT_TRUE(reply);
        statuses.push_back((*reply)[7]);
    }
    EXPECT_EQ(statuses, (std::vector<std::uint8_t>{0, 0, 0xFE, 0, 0xFE, 0}));
}

TEST(CommandEngine, ReceiverWithLinkDownAnswersOnlyTheLinkCheck)
{
    Bench bench(sim::models::mouseReceiver(), 0);
    // With the link down, the link check 0xAA is still answered, with byte 8 = 0, while a read
    // gets no reply until the link is up again.
    bench.firmware->setLinkUp(false);
    auto link = bench.exchange(request(true, 0xAA, 0, 0));
    ASSERT_TRUE(link);
    EXPECT_EQ((*link)[8], 0x00);
    EXPECT_FALSE(bench.exchange(request(true, 0x05, 1, 0), 200ms));
    bench.firmware->setLinkUp(true);
    EXPECT_TRUE(bench.exchange(request(true, 0x05, 1, 0)));
}

TEST(CommandEngine, ScreenUploadTakes24BitOffsetsWithoutReply)
{
    Bench bench(sim::models::mouseReceiver(), 0);
    Bytes data(56, 0x5A);
    // offset24 puts the third offset byte (0x01) in report byte 7. No reply comes, yet the data is
    // stored and logged with replied false.
    EXPECT_FALSE(bench.exchange(request(true, 0x31, 56, 0x012345, data, true), 100ms));
    EXPECT_EQ(*bench.firmware->memory()->read("picture", 0x012345, 56), data);
    auto log = bench.firmware->commands();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].offset, 0x012345u);
    EXPECT_FALSE(log[0].replied);
}

TEST(PeripheralFirmware, DeviceButtonsSendNotificationsAndChangeMemory)
{
    Bench bench(sim::models::mouseOnCable());
    // Each action must queue notifications in order: profile 2 gives two reports, DPI stage 3
    // gives two more, and the key press gives one. Memory must then hold 2 at offset 0 and 3 at 2
    // * 128 + 12 = 268.
    ASSERT_TRUE(bench.firmware->switchProfile(2));
    ASSERT_TRUE(bench.firmware->switchDpiStage(3));
    ASSERT_TRUE(bench.firmware->pressKey());
    EXPECT_EQ(bench.session->read(1s), (Bytes{0x03, 0x02, 0x10}));
    EXPECT_EQ(bench.session->read(1s), (Bytes{0x03, 0x00, 0x00}));
    EXPECT_EQ(bench.session->read(1s), (Bytes{0x03, 0x32, 0x11}));
    EXPECT_EQ(bench.session->read(1s), (Bytes{0x03, 0x00, 0x00}));
    EXPECT_EQ(bench.session->read(1s), (Bytes{0x03, 0x03, 0x04}));
    EXPECT_EQ((*bench.firmware->memory()->read("settings", 0, 1))[0], 2);
    EXPECT_EQ((*bench.firmware->memory()->read("settings", 2 * 128 + 12, 1))[0], 3);
    EXPECT_FALSE(bench.firmware->switchProfile(16));
}

TEST(HeadsetFirmware, KeepsLedReportsAndRefusesWrongSizes)
{
    sim::Simulator simulator;
    auto id = simulator.plug(sim::models::headset());
    auto session = simulator.open(id, 3);
    auto firmware = simulator.firmwareAs<sim::models::HeadsetFirmware>(id);
    Bytes led(17, 0);
    led[0] = 0xFF;
    led[1] = 0x22;
    led[2] = 0xAA;
    // The 17-byte report is accepted and kept exactly as sent, while the 16-byte write is refused
    // and not kept.
    EXPECT_TRUE(session->write(led));
    EXPECT_FALSE(session->write(Bytes(16, 0xFF)));
    ASSERT_EQ(firmware->ledReports().size(), 1u);
    EXPECT_EQ(firmware->ledReports()[0], led);
}

TEST(Descriptor, VendorCommandCollectionBytes)
{
    const Bytes expected = {0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0x85, 0x04, 0x09, 0x01, 0x15, 0x00,
                            0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02, 0x09, 0x02, 0x91, 0x02,
                            0xC0};
    // The bytes are compared exactly, so any change in what vendorCommand builds fails this test.
    EXPECT_EQ(sim::desc::vendorCommand(4), expected);
}
