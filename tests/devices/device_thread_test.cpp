// The worker-thread helper: start and stop pairs, stops that cut blocking reads, the join
// time-out, and a light thread beside other threads that touch the same LED list.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "device_fixture.h"
#include "devices/DeviceThread.h"
#include "devices/light/LightEngine.h"
#include "platform/win32/trace.h"

namespace {

using devicetest::FindPath;
using devicetest::Simulator;

// Counts the captured trace lines that equal text exactly. An empty capture gives 0. The thread
// tests use it to count the two exit traces, kThreadExitTimedOut and kThreadExitSignalled.
int CountLines(const std::vector<std::wstring>& lines, const wchar_t* text)
{
    int n = 0;
    // The comparison yields a bool, so each line adds 0 or 1 to the count.
    for (const auto& line : lines) n += line == text;
    return n;
}

// IdleBody adds one here each time its loop ends. A test can then check that a body had really
// finished by the time Stop returned. The counter is global and shared between tests, so each test
// that reads it resets it to 0 first.
std::atomic<int> g_exits{0};

// The body spins on DeviceThreadWait until that returns false, then counts its exit. These tests
// expect that false to come after Stop.
unsigned __stdcall IdleBody(void* raw)
{
    auto* param = static_cast<DeviceThreadParam*>(raw);
    while (DeviceThreadWait(param)) {
    }
    ++g_exits;
    return 0;
}

// Two hundred Start/Stop pairs on one CDeviceThread. After each pair the thread is not running and
// its param is cleared. The whole run must trace 200 signalled exits and no time-outs.
TEST(DeviceThread, RepeatedStartStopPairsLoseNoStop)
{
    trace::Capture capture;
    CDeviceThread thread(1000);
    g_exits = 0;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(thread.Start(nullptr, IdleBody));
        ASSERT_TRUE(thread.IsRunning());
        thread.Stop();
        // The count already equals i + 1 when Stop returns. This shows that Stop joined the body
        // instead of only signalling it.
        ASSERT_EQ(g_exits.load(), i + 1);
        ASSERT_FALSE(thread.IsRunning());
        ASSERT_EQ(thread.GetParam(), nullptr);
    }
    EXPECT_EQ(CountLines(capture.Lines(), kThreadExitTimedOut), 0);
    EXPECT_EQ(CountLines(capture.Lines(), kThreadExitSignalled), 200);
}

// A second Start on a running thread must first end the old body, so the count is 1. It must then
// run the new body with a different stop event that is not yet signalled.
TEST(DeviceThread, StartStopsTheRunningThreadFirst)
{
    CDeviceThread thread(1000);
    g_exits = 0;
    ASSERT_TRUE(thread.Start(nullptr, IdleBody));
    // The first handle is kept only to compare it with the second. It is never waited on.
    const HANDLE firstEvent = thread.GetStopEvent();
    ASSERT_TRUE(thread.Start(nullptr, IdleBody));
    EXPECT_EQ(g_exits.load(), 1);
    EXPECT_NE(thread.GetStopEvent(), firstEvent);
    // A zero time-out only polls the event. WAIT_TIMEOUT means the fresh stop event is still
    // clear.
    EXPECT_EQ(WaitForSingleObject(thread.GetStopEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    thread.Stop();
    EXPECT_EQ(g_exits.load(), 2);
}

// A Stop with no thread started, and a second Stop after a completed one, must add no trace lines.
TEST(DeviceThread, StopWithoutThreadOrTwiceDoesNothing)
{
    trace::Capture capture;
    CDeviceThread thread(1000);
    thread.Stop();
    EXPECT_TRUE(capture.Lines().empty());
    ASSERT_TRUE(thread.Start(nullptr, IdleBody));
    thread.Stop();
    // The line count is saved after the first real Stop, so the repeated Stop is measured on its
    // own.
    const auto after = capture.Lines().size();
    thread.Stop();
    EXPECT_EQ(capture.Lines().size(), after);
}

// A notification reader as the sync threads run it: a read without time-out between checks.
struct Reader {
    // This is the HID channel the body reads. It is also the abort target handed to the thread, so
    // Stop can cut a read that is waiting on it.
    CHidDevice channel;
    // An auto-reset event that starts unsignalled. The body sets it just before each read, and the
    // test waits on it before calling Stop.
    HANDLE aboutToRead = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // When true, the body holds back each read until after the stop event is set. This tests the
    // order in which the read starts after the abort.
    bool readAfterStop = false;
    // Counts reads that have returned. Each read is counted only after Read comes back.
    std::atomic<int> reads{0};
    ~Reader() { CloseHandle(aboutToRead); }
};
// The body gets a null param, so it reaches its reader through this global. The test points it at
// a local Reader before Start and clears it after Stop.
Reader* g_reader = nullptr;

unsigned __stdcall ReaderBody(void* raw)
{
    auto* param = static_cast<DeviceThreadParam*>(raw);
    while (DeviceThreadWait(param)) {
        // Signalled before the read starts, so the test knows the body is inside its loop.
        SetEvent(g_reader->aboutToRead);
        if (g_reader->readAfterStop) {
            // The stop and its first abort come before this read starts.
            WaitForSingleObject(param->hStopEvent, INFINITE);
            ::Sleep(40);
        }
        // The read below has no time-out. Only the abort that Stop sends to the channel can make
        // it return. After that, DeviceThreadWait sees the stop event and ends the loop.
        BYTE report[64] = {};
        DWORD got = 0;
        g_reader->channel.Read(report, sizeof report, &got, INFINITE);
        // The test expects exactly 1. The one blocked read returned, and the loop did not start a
        // second one.
        ++g_reader->reads;
    }
    return 0;
}

// Both orders are run: a stop during a pending read, and a stop before the read begins. Each must
// end with one read and one signalled exit, with no join time-out.
TEST(DeviceThread, StopCutsAReadWithoutTimeOut)
{
    // One simulated keyboard serves both cases. It is unplugged after the loop.
    const sim::DeviceId keyboard =
        Simulator().plug(sim::models::keyboardOnCable(sim::models::keyboardMemory()));
    for (const bool readAfterStop : {false, true}) {
        Reader reader;
        g_reader = &reader;
        reader.readAfterStop = readAfterStop;
        ASSERT_TRUE(reader.channel.Open(FindPath(keyboard, 1, 3).c_str(), TRUE, TRUE, TRUE, FALSE));
        trace::Capture capture;
        CDeviceThread thread(1000);
        // The channel is registered before Start, so the abort already covers the body's first
        // read.
        thread.SetAbortTargets({&reader.channel});
        ASSERT_TRUE(thread.Start(nullptr, ReaderBody));
        // The test waits up to 5 s until the body is about to read. Calling Stop earlier would not
        // test a blocked read.
        ASSERT_EQ(WaitForSingleObject(reader.aboutToRead, 5000), WAIT_OBJECT_0);
        thread.Stop();
        EXPECT_EQ(reader.reads.load(), 1) << readAfterStop;
        EXPECT_EQ(CountLines(capture.Lines(), kThreadExitTimedOut), 0) << readAfterStop;
        EXPECT_EQ(CountLines(capture.Lines(), kThreadExitSignalled), 1) << readAfterStop;
        reader.channel.Close();
        g_reader = nullptr;
    }
    Simulator().unplug(keyboard);
}

// A manual-reset event that StubbornBody waits on. Only the trace sink below sets it.
HANDLE g_release = nullptr;

// This body never looks at its stop event. The thread can only end once g_release is set.
unsigned __stdcall StubbornBody(void*)
{
    WaitForSingleObject(g_release, INFINITE);
    return 0;
}

// The join time-out here is 50 ms. The test expects Stop to trace the time-out, keep waiting, and
// then trace the signalled exit, in exactly that order.
TEST(DeviceThread, JoinOutlastingTheTimeOutIsTracedAndWaitedFor)
{
    // Manual reset: once set, the event stays set, so the body's wait returns whenever it runs.
    g_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::wstring> lines;
    // The release comes from the trace of the time-out itself, so no test clock is involved.
    const trace::Sink previous = trace::SetSink([&](const std::wstring& text) {
        lines.push_back(text);
        // Seeing the time-out trace releases the body. The join's own trace therefore unblocks the
        // thread it is waiting for.
        if (text == kThreadExitTimedOut) SetEvent(g_release);
    });
    {
        CDeviceThread thread(50);
        ASSERT_TRUE(thread.Start(nullptr, StubbornBody));
        thread.Stop();
        // Stop has returned, and the thread is no longer running. So Stop waited past its 50 ms
        // time-out instead of giving up.
        EXPECT_FALSE(thread.IsRunning());
    }
    // The previous sink is restored before the checks, so a failing assertion leaves no capture in
    // place that refers to this test's locals.
    trace::SetSink(previous);
    EXPECT_EQ(lines, (std::vector<std::wstring>{kThreadExitTimedOut, kThreadExitSignalled}));
    CloseHandle(g_release);
}

// The engine LightBody renders. It is set before Start and cleared only after Stop, because the
// body dereferences it on every pass.
light::CLightEngine* g_engine = nullptr;

// Each time DeviceThreadWait returns true, the body runs breathing, chase, the step sequence and
// then the key layers. The layers come last, over the frame drawn by the others.
unsigned __stdcall LightBody(void* raw)
{
    auto* param = static_cast<DeviceThreadParam*>(raw);
    while (DeviceThreadWait(param, 0)) {
        g_engine->RenderBreathing();
        g_engine->RenderChase();
        g_engine->PlayLightSequence();
        g_engine->ApplyKeyLightLayers();
    }
    return 0;
}

// Run under ThreadSanitizer: the light thread renders while another thread writes LEDs and this
// one reads them, publishes settings and replaces the step and layer lists.
TEST(DeviceThread, LightThreadBesideWritersAndReaders)
{
    // 170 LEDs. The writer thread's n % 170 and the 170-entry layer list both fit this size.
    light::CLightEngine engine;
    engine.Resize(170);
    g_engine = &engine;
    CDeviceThread thread(1000);
    ASSERT_TRUE(thread.Start(nullptr, LightBody));
    std::atomic<bool> done{false};
    // A second writer sets LED colours in a tight loop over indices 0 to 169 until done is set.
    std::thread sync([&] {
        for (std::uint32_t n = 0; !done; ++n) engine.SetLedColor(static_cast<int>(n % 170), n);
    });
    std::uint32_t sum = 0;
    // Each round publishes a new setting and replaces the two-step list and the layer list. It
    // then sets one key level and reads back all 170 LEDs while the other two threads run.
    for (int round = 0; round < 200; ++round) {
        PackedLightSetting setting;
        // The setting alternates between single and multi colour on each round.
        setting.info.MultiColor = round & 1;
        setting.info.Light = 4;
        engine.SetLightSetting(setting);
        LightStep step;
        // The step mode cycles through 0 to 5.
        step.mode = static_cast<std::uint8_t>(round % 6);
        engine.SetLightSteps({step, step});
        LightInfoRecord layer{};
        layer.Present = 1;
        layer.SelectItem = static_cast<std::uint8_t>(round % 5);
        engine.SetLayers(std::vector<LightInfoRecord>(170, layer));
        engine.SetKeyLevel(round % 170, 255);
        // The sum only consumes the reads. It is never checked.
        for (int i = 0; i < 170; ++i) sum += engine.GetLedColor(i);
    }
    // The writer is joined before Stop. g_engine is cleared only after Stop, so no thread still
    // uses the engine when it goes out of scope.
    done = true;
    sync.join();
    thread.Stop();
    g_engine = nullptr;
    (void)sum;
}

}  // namespace
