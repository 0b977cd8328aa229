// Every command result from its injected fault, the receiver's resend request, late and foreign
// replies, disconnects, the link check and concurrent exchanges.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "TransportFixture.h"
#include "platform/win32/clock.h"
#include "platform/win32/trace.h"

using namespace transport_test;
using sim::Fault;
using sim::FaultKind;

namespace {

// Byte 3 of a command report holds its command code, so this counts the reports sent for one
// command.
std::size_t CountOf(const std::vector<Bytes>& reports, std::uint8_t command)
{
    std::size_t n = 0;
    for (const Bytes& r : reports)
        n += r[3] == command;
    return n;
}

}  // namespace

// Every case reads one byte with 0x05 on the receiver. Foreign replies in front of the real one
// are skipped. When only foreign replies arrive, the result is the same as getting no reply at
// all.
TEST_F(TransportTest, ResultCodeOfEachReceiverFault)
{
    struct Case {
        const char* name;
        Fault fault;
        int result;
    } const cases[] = {
        {"status FF", {.kind = FaultKind::StatusFF}, kCmdStatusFF},
        {"status FE", {.kind = FaultKind::StatusFE}, kCmdStatusFE},
        {"wrong check value", {.kind = FaultKind::BadCheck}, kCmdCheckFailed},
        {"no reply", {.kind = FaultKind::NoReply}, kCmdNoReply},
        {"two foreign replies first", {.kind = FaultKind::ForeignReply, .foreignReports = 2}, kCmdSuccess},
        {"only foreign replies",
         {.kind = FaultKind::ForeignReply, .foreignReports = 3, .realReplyAfter = false}, kCmdNoReply},
    };
    PlugMouse(false, true);
    OpenReceiver();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the logs per case makes the Sent count below cover only this case's report.
        ClearLogs();
        Fault fault = c.fault;
        fault.command = 0x05;
        m_receiverFw->injectFault(fault);
        BYTE slot = 0xEE;
        EXPECT_EQ(m_transport.ReadRegion05(&slot, 1, 0), c.result);
        EXPECT_EQ(Sent(m_receiver).size(), 1u);  // never resent
        // The busy flag is released on every error path; if it stayed set, later exchanges would
        // be disturbed.
        EXPECT_EQ(m_transport.m_bBusy, 0);
        // The next command is not disturbed by what is left of the fault.
        EXPECT_EQ(m_transport.SendCommand01(), kCmdSuccess);
    }
}

TEST_F(TransportTest, UncheckedRepliesPassWithAWrongCheckValue)
{
    PlugMouse(false, true);
    OpenReceiver();
    // All three BadCheck faults are queued before any call. Each of 0x1A, 0xAA and 0x35 then
    // succeeds, because their replies' check values are not tested.
    for (std::uint8_t command : {0x1A, 0xAA, 0x35}) {
        SCOPED_TRACE(command);
        m_receiverFw->injectFault({.kind = FaultKind::BadCheck, .command = command});
    }
    BYTE status[6] = {};
    EXPECT_EQ(m_transport.ReadStatus1A(status, 6, 0), kCmdSuccess);
    EXPECT_EQ(status[0], 85);
    EXPECT_TRUE(m_transport.CheckLinkAA());
    BYTE screen[13];
    EXPECT_EQ(m_transport.ReadRegion35(screen, 13, 0), kCmdSuccess);
}

TEST_F(TransportTest, CableRepliesAreNotCheckTested)
{
    PlugMouse(true, false);
    OpenCable();
    // The cable ignores a wrong check value but still reports the FE status byte.
    m_cableFw->injectFault({.kind = FaultKind::BadCheck});
    EXPECT_EQ(m_transport.SendCommand01(), kCmdSuccess);
    m_cableFw->injectFault({.kind = FaultKind::StatusFE});
    EXPECT_EQ(m_transport.SendCommand01(), kCmdStatusFE);
}

TEST_F(TransportTest, SendAgainIsAnsweredByResending)
{
    PlugMouse(false, true);
    OpenReceiver();
    // With two resend requests, the host writes 0xC0 three times and still receives version 0x01
    // 0x23.
    m_receiverFw->injectFault({.kind = FaultKind::SendAgain, .times = 2});
    BYTE version[2] = {};
    EXPECT_EQ(m_transport.ReadBlockC0(version, 2, 0), kCmdSuccess);
    EXPECT_EQ(CountOf(Sent(m_receiver), 0xC0), 3u);
    EXPECT_EQ(version[0], 0x01);
    EXPECT_EQ(version[1], 0x23);

    // A third request for a resend is not honoured: three writes, then no answer.
    ClearLogs();
    m_receiverFw->injectFault({.kind = FaultKind::SendAgain, .times = 3});
    EXPECT_EQ(m_transport.SendCommand01(), kCmdNoReply);
    EXPECT_EQ(CountOf(Sent(m_receiver), 0x01), 3u);
    // The third resend request used up the fault, so the next command gets a normal reply.
    EXPECT_EQ(m_transport.SendCommand01(), kCmdSuccess);
}

TEST_F(TransportTest, StatusOnASecondChunkKeepsTheFirstChunk)
{
    PlugMouse(false, true);
    OpenReceiver();
    Bytes expected = *m_memory->read("settings", 0, 24);
    // skip = 1 lets the first 24-byte chunk through and puts the FE status on the second one.
    m_receiverFw->injectFault({.kind = FaultKind::StatusFE, .command = 0x05, .skip = 1});
    Bytes out(117, 0xEE);
    EXPECT_EQ(m_transport.ReadRegion05(out.data(), 117, 0), kCmdStatusFE);
    // The first chunk has already been copied into the caller's buffer. Everything from byte 24 on
    // keeps its fill.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 24), expected);
    EXPECT_EQ(out[24], 0xEE);
}

TEST_F(TransportTest, InformationAndVersionAreCopiedOnlyOnSuccess)
{
    PlugMouse(true, false);
    OpenCable();
    BYTE info[34];
    std::memset(info, 0xEE, sizeof info);
    m_cableFw->injectFault({.kind = FaultKind::StatusFF, .command = 0x03});
    EXPECT_EQ(m_transport.ReadBlock03(info), kCmdStatusFF);
    // On failure, ReadBlock03 leaves the whole 34-byte buffer untouched. Byte 5 is checked as a
    // sample.
    EXPECT_EQ(info[5], 0xEE);
    EXPECT_EQ(m_transport.ReadBlock03(info), kCmdSuccess);
    EXPECT_EQ(Bytes(info, info + 34), m_memory->region("info"));

    BYTE version[2] = {0xEE, 0xEE};
    m_cableFw->injectFault({.kind = FaultKind::StatusFF, .command = 0xC0});
    // ReadBlockC0 also copies nothing on a status error or on no reply.
    EXPECT_EQ(m_transport.ReadBlockC0(version, 2, 0), kCmdStatusFF);
    EXPECT_EQ(version[0], 0xEE);
    m_cableFw->injectFault({.kind = FaultKind::NoReply, .command = 0xC0});
    EXPECT_EQ(m_transport.ReadBlockC0(version, 2, 0), kCmdNoReply);
    EXPECT_EQ(version[0], 0xEE);
}

TEST_F(TransportTest, LateReplyIsNotTakenAsTheNextCommandsAnswer)
{
    PlugMouse(false, true);
    OpenReceiver();
    // The 4000 ms delay outlasts the host's wait, so the read gives up before the reply arrives.
    m_receiverFw->injectFault({.kind = FaultKind::LateReply, .command = 0x05, .delay = 4000ms});
    BYTE slot = 0xEE;
    EXPECT_EQ(m_transport.ReadRegion05(&slot, 1, 0), kCmdNoReply);
    // Wait (generously) until the late reply has reached the host's queue.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    auto inputs = [&] {
        std::size_t n = 0;
        for (const auto& r : Simulator().traffic(m_receiver))
            n += r.kind == sim::ReportKind::Input;
        return n;
    };
    while (inputs() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    // Exactly one input report is waiting: the late 0x05 reply. The 0xC0 exchange below must
    // discard it and take its own reply (version byte 0x23).
    ASSERT_EQ(inputs(), 1u);
    BYTE version[2] = {};
    EXPECT_EQ(m_transport.ReadBlockC0(version, 2, 0), kCmdSuccess);
    EXPECT_EQ(version[1], 0x23);
}

TEST_F(TransportTest, DisconnectMidBlockThenWritesFail)
{
    PlugMouse(false, true);
    OpenReceiver();
    // skip = 1 makes the device vanish while the second 0x06 chunk is being handled. The first 24
    // bytes are already stored, as the check below shows.
    m_receiverFw->injectFault({.kind = FaultKind::Disconnect, .command = 0x06, .skip = 1});
    const Bytes block(117, 0x42);
    // The device leaves while taking the second chunk: whether that write still counts as
    // done is a race, but the block never reports success.
    const int result = m_transport.WriteBlock06(block.data(), 117, 0);
    EXPECT_TRUE(result == kCmdNoReply || result == kCmdWriteFailed) << result;
    EXPECT_EQ(*m_memory->read("settings", 0, 24), Bytes(24, 0x42));
    // With the device gone, even a plain command fails at the write.
    EXPECT_EQ(m_transport.SendCommand01(), kCmdWriteFailed);
    m_receiver = 0;  // already gone
}

TEST_F(TransportTest, LinkCheck)
{
    PlugMouse(true, true);
    OpenCable();
    // With only the cable open, the link check passes without sending anything.
    EXPECT_TRUE(m_transport.CheckLinkAA());
    EXPECT_TRUE(Sent(m_cable).empty());
    OpenReceiver();
    EXPECT_TRUE(m_transport.CheckLinkAA());
    m_receiverFw->setLinkUp(false);
    // With the receiver open, the check follows the link state the firmware reports.
    EXPECT_FALSE(m_transport.CheckLinkAA());
    m_receiverFw->injectFault({.kind = FaultKind::StatusFE, .command = 0xAA});
    m_receiverFw->setLinkUp(true);
    // An FE status fails a single check even with the link up. The fault is then used up, so the
    // next check passes.
    EXPECT_FALSE(m_transport.CheckLinkAA());
    EXPECT_TRUE(m_transport.CheckLinkAA());
}

TEST_F(TransportTest, LightFramesAreDroppedWhileAnExchangeRuns)
{
    PlugMouse(false, true);
    OpenReceiver();
    trace::Capture capture;
    const Bytes frame(60, 0x10);
    // Setting the busy flag by hand stands in for a running exchange. The light call then drops
    // its frame but still returns success.
    m_transport.m_bBusy = 1;
    EXPECT_EQ(m_transport.StreamLightData12(frame.data(), 60), kCmdSuccess);
    m_transport.m_bBusy = 0;
    EXPECT_TRUE(Sent(m_receiver).empty());
    const auto lines = capture.Lines();
    // A 60-byte frame in 24-byte chunks is 24 + 24 + 12, so three chunks are dropped and one trace
    // line is written for each.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::wstring(L"放弃灯光数据")), 3);

    // Frames go out without trace lines.
    EXPECT_EQ(m_transport.StreamLightData12(frame.data(), 60), kCmdSuccess);
    EXPECT_EQ(Sent(m_receiver).size(), 3u);
    EXPECT_EQ(capture.Lines().size(), lines.size());

    // A link-check reply to a light chunk is a check failure.
    m_receiverFw->injectFault(
        {.kind = FaultKind::ForeignReply, .command = 0x12, .foreignCommand = 0xAA, .realReplyAfter = false});
    // Only a link-check (0xAA) reply comes back to a light chunk, and it is counted as a check
    // failure.
    EXPECT_EQ(m_transport.StreamLightData12(frame.data(), 24), kCmdCheckFailed);
}

// A second thread runs 0x0B writes and 0x12 streams 40 times each, while this thread reads 0x05 40
// times. Any crossed reply would show as a failed call, different data or a firmware protocol
// error.
TEST_F(TransportTest, ConcurrentCommandAndLightExchangesKeepTheirReplies)
{
    PlugMouse(false, true);
    OpenReceiver();
    Bytes settings(117);
    for (std::size_t i = 0; i < settings.size(); ++i)
        settings[i] = static_cast<std::uint8_t>(i ^ 0x5A);
    // The settings are written at offset 128 first, so every read below has known data to match.
    ASSERT_EQ(m_transport.WriteBlock06(settings.data(), 117, 128), kCmdSuccess);
    std::atomic<int> failures{0};
    std::thread light([&] {
        const Bytes colours(48, 0x33);
        for (int i = 0; i < 40; ++i) {
            if (m_transport.WriteBlock0B(colours.data(), 48, 0, 512) != kCmdSuccess)
                ++failures;
            if (m_transport.StreamLightData12(colours.data(), 48) != kCmdSuccess)
                ++failures;
        }
    });
    for (int i = 0; i < 40; ++i) {
        Bytes back(117, 0);
        if (m_transport.ReadRegion05(back.data(), 117, 128) != kCmdSuccess || back != settings)
            ++failures;
    }
    light.join();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(m_receiverFw->protocolErrors().empty());
}

TEST_F(TransportTest, ScreenUploadWaitsOnlyAfterTheChunkAtOffsetZero)
{
    PlugMouse(true, false);
    OpenCable();
    // A manual clock makes every sleep in the transport wait until the test moves time forward.
    Win32ManualClock clock(1'000'000'000);
    Win32SetClock(&clock);
    std::atomic<bool> done{false};
    std::vector<std::int64_t> sleeps;
    const Bytes picture(112, 0x7E);
    int result = 0;
    std::thread upload([&] {
        result = m_transport.WriteBlock31(picture.data(), 112, 0, 3);
        done = true;
    });
    // Each time a sleeper is waiting, the loop records how long it asked to wait and jumps the
    // clock to that deadline. A timed-out wait or a negative deadline (no sleeper) simply loops
    // again until the upload thread finishes.
    while (!done) {
        if (!clock.WaitForSleepers(1, 200))
            continue;
        const std::int64_t deadline = clock.EarliestDeadlineNs();
        if (deadline < 0)
            continue;
        sleeps.push_back(deadline - clock.NowNs());
        clock.SetNs(deadline);
    }
    upload.join();
    // Puts back the system clock so that later tests sleep normally.
    Win32SetClock(nullptr);
    EXPECT_EQ(result, kCmdSuccess);
    // Two 1 ms pauses after each report and one wait of 3 x 700 ms after the first.
    std::size_t long_waits = 0;
    for (std::int64_t ns : sleeps) {
        if (ns >= 2'100'000'000)
            ++long_waits;
        else
            EXPECT_LT(ns, 100'000'000);
    }
    EXPECT_EQ(long_waits, 1u);
    // 112 bytes in 56-byte chunks make exactly two 0x31 reports.
    EXPECT_EQ(CountOf(Sent(m_cable), 0x31), 2u);
}

// The 1 ms a no-reply report leaves the device is a wait on the system clock, so a program that
// installs another clock (tests, fuzzing) decides how long it lasts.
TEST_F(TransportTest, PauseAfterANoReplyReportRunsOnTheSystemClock)
{
    PlugMouse(true, false);
    OpenCable();
    Win32ManualClock clock(1'000'000'000);
    Win32SetClock(&clock);
    const Bytes picture(112, 0x7E);
    std::atomic<int> result{-1};
    // Not at offset 0: no long wait after the first chunk, only the pause before the second.
    std::thread upload([&] { result = m_transport.WriteBlock31(picture.data(), 112, 56, 0); });
    // Only one report has gone out before the first sleep, and that sleep is exactly 1 ms (1 000
    // 000 ns) long. Moving the clock to its deadline lets the second report go.
    ASSERT_TRUE(clock.WaitForSleepers(1, 30'000));
    EXPECT_EQ(clock.EarliestDeadlineNs(), clock.NowNs() + 1'000'000);
    EXPECT_EQ(CountOf(Sent(m_cable), 0x31), 1u);
    clock.SetNs(clock.EarliestDeadlineNs());
    upload.join();
    Win32SetClock(nullptr);
    EXPECT_EQ(result, kCmdSuccess);
    EXPECT_EQ(CountOf(Sent(m_cable), 0x31), 2u);
}

TEST_F(TransportTest, MacroDataWaitsLongerForTheReceiver)
{
    PlugMouse(false, true);
    OpenReceiver();
    // Later than three 500 ms reads, well inside three 2000 ms ones.
    m_receiverFw->injectFault({.kind = FaultKind::LateReply, .command = 0x15, .delay = 2500ms});
    const Bytes macro(10, 0x21);
    // A single 0x15 report shows that the reply arriving after 2500 ms was accepted, with no
    // resend and no time-out.
    EXPECT_EQ(m_transport.WriteBlock15(macro.data(), 10), kCmdSuccess);
    EXPECT_EQ(CountOf(Sent(m_receiver), 0x15), 1u);
}

TEST_F(TransportTest, ClockWritePausesAfterItsReportAndSequenceCloseBefore)
{
    PlugMouse(true, false);
    OpenCable();
    Win32ManualClock clock(1'000'000'000);
    Win32SetClock(&clock);
    // sentDuringWait shows which side of the report the pause falls on. For 0x37, one report is
    // already sent and the wait is at least 500 ms. For 0x02, none is sent yet and the wait is at
    // least 10 ms. Both waits must end within two clock ticks of that minimum.
    struct Case {
        const char* name;
        std::function<int()> call;
        std::size_t sentDuringWait;
        std::int64_t atLeastNs;
    } const cases[] = {
        {"37 after the chunk at offset 0",
         [&] {
             const BYTE time[] = {0x0C, 0x1E};
             return m_transport.WriteBlock37(time, 2);
         },
         1, 500'000'000},
        {"02 before its report", [&] { return m_transport.SendCommand02(0); }, 0, 10'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLogs();
        std::atomic<int> result{-1};
        std::thread caller([&] { result = c.call(); });
        ASSERT_TRUE(clock.WaitForSleepers(1, 30'000));
        const std::int64_t wait = clock.EarliestDeadlineNs() - clock.NowNs();
        EXPECT_GE(wait, c.atLeastNs);
        EXPECT_LT(wait, c.atLeastNs + 2 * kWin32TickNs);
        EXPECT_EQ(Sent(m_cable).size(), c.sentDuringWait);
        clock.SetNs(clock.EarliestDeadlineNs());
        caller.join();
        EXPECT_EQ(result, kCmdSuccess);
        ASSERT_EQ(Sent(m_cable).size(), 1u);
        // Both commands send bytes 5 and 7 as zero here.
        EXPECT_EQ(Sent(m_cable)[0][5], 0x00);
        EXPECT_EQ(Sent(m_cable)[0][7], 0x00);
    }
    Win32SetClock(nullptr);
}
