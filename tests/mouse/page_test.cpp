// The mouse page on the simulated mouse: what opening sends on each link, its notification
// threads and what they hand to the UI thread, and its thread shutdown. The UI thread is the
// test's, its timers driven by the off-screen host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "MouseFixture.h"
#include "devices/mouse/JunovaMouseDevice.h"
#include "panels/DeviceOption.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIlib.h"
#include "platform/win32/clock.h"
#include "platform/win32/localtime.h"
#include "support/light_files.h"
#include "support/page_host.h"

using namespace mouse_test;

namespace {

template <typename F>
bool WaitUntil(F done)
{
    // Polls about every millisecond for up to 3000 rounds. It then checks done() once more, so a
    // condition that turns true during the last sleep still counts.
    for (int i = 0; i < 3000 && !done(); ++i)
        ::usleep(1000);
    return done();
}

// Points $name at a folder for the fixture's lifetime.
class ScopedEnv {
public:
    // Keeps any earlier value so the destructor can restore it. If there was none, the destructor
    // unsets the variable instead of leaving the test's folder behind.
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class MousePageTest : public MouseTest {
protected:
    // Both folder variables are set before the page is created, so any profile or light file the
    // page loads or saves lands under the fixture's folder.
    void SetUp() override
    {
        MouseTest::SetUp();
        m_data = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (m_dir / "data").string());
        m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (m_dir / "config").string());
        // A raw pointer: once hosted, the page belongs to the UI tree. Removing it from the root
        // deletes it, which is why the destroy test nulls this member.
        m_page = new CJunovaMouseDevice;
        m_entry = testsupport::HostPageWithEntry(m_pm, L"mousepage", m_page, m_host);
        ASSERT_NE(m_entry, nullptr);
        m_page->SetModelName(L"mouse");
        m_page->SetProfileFileName(L"profile-under-test");
        m_page->SetKeyCount(mouse::kKeyCount);
        m_page->SetLedCount(mouse::kMouseLedCount);
        Plug();
    }
    // Stops both sync readers and the light thread while the page still exists, before the host
    // goes. After the destroy test m_page is null and the page is already gone.
    void TearDown() override
    {
        if (m_page) {
            m_page->CloseSyncChannel(mouse::kSyncCable);
            m_page->CloseSyncChannel(mouse::kSyncReceiver);
            m_page->StopLightThread();
        }
        m_host.reset();
        MouseTest::TearDown();
    }
    // Opens the simulated link on the page's own command transport. receiver picks the wireless
    // link over the cable.
    void Connect(bool receiver) { OpenOn(m_page->GetCommandTransport(), receiver); }
    // Loads the profile first, so the setting starts from the saved one. Only the mode and a
    // brightness of 4 change before it is applied.
    void Mode(int mode)
    {
        m_page->LoadProfile();
        PackedLightSetting s = m_page->Light().GetLightSetting();
        s.info.SelectItem = static_cast<BYTE>(mode);
        s.info.Light = 4;
        m_page->SetLightInfo(s);
        m_page->ApplyLightSettings();
    }

    std::unique_ptr<ScopedEnv> m_data;
    std::unique_ptr<ScopedEnv> m_config;
    CPaintManagerUI m_pm;
    std::unique_ptr<CUIHostOffscreen> m_host;
    CJunovaMouseDevice* m_page = nullptr;
    CDeviceOptionUI* m_entry = nullptr;
};

// A fixed local time makes the clock write predictable. The opening test checks only its hour and
// minute bytes.
SYSTEMTIME NineOhFive()
{
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 10;
    t.wDayOfWeek = 2;
    t.wHour = 9;
    t.wMinute = 5;
    t.wSecond = 30;
    return t;
}

}  // namespace

TEST_F(MousePageTest, OpeningSendsTheReadsTheClockAndOneSettingsWrite)
{
    struct Case {
        bool receiver;
        std::vector<int> commands;
    };
    // Receiver: link checks before each step, the key block in 24-byte chunks, the screen block
    // read and written beside the settings, the clock between read and write.
    const Case cases[] = {
        {true, {0xAA, 0x01, 0x03, 0x03, 0x07, 0x07, 0xC0, 0x02, 0xAA, 0x05, 0x05, 0x05, 0x05, 0x05, 0x05, 0x35,
                0x37, 0xAA, 0x01, 0xAA, 0x06, 0x06, 0x06, 0x06, 0x06, 0x36, 0xAA, 0x02}},
        {false, {0x01, 0x03, 0x07, 0xC0, 0x02, 0x05, 0x05, 0x05, 0x05, 0x01, 0x06, 0x06, 0x06, 0x02}},
    };
    // Swaps the page's time source for this test. It is put back after the loop; EXPECT failures
    // do not return early, so the restore still runs.
    const auto previous = localtime_source::Set(NineOhFive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.receiver ? "receiver" : "cable");
        // Each case reconnects the same page. ClearLogs then drops the connect traffic, so only
        // what opening sends is compared.
        Connect(c.receiver);
        ClearLogs();
        m_page->OnDeviceOpened();
        EXPECT_EQ(Commands(), c.commands);
        EXPECT_FALSE(Active()->sequenceOpen());
        EXPECT_TRUE(m_page->IsLightThreadRunning());
        // Returns an int: 1 over the receiver and 0 over the cable.
        EXPECT_EQ(m_page->IsWirelessLinkUp(), c.receiver ? 1 : 0);
        if (c.receiver) {
            // The first two bytes of command 0x37 come from NineOhFive: hour 9, minute 5.
            EXPECT_EQ(Hex(DataOf(0x37), 2), "09 05");
        }
        // Stopped after each case, so the next opening starts the light thread anew.
        m_page->StopLightThread();
    }
    localtime_source::Set(previous);
}

TEST_F(MousePageTest, NoSettingsWriteWhileTheSettingsCannotBeRead)
{
    Connect(false);
    sim::Fault fault;
    fault.kind = sim::FaultKind::StatusFF;
    fault.command = 0x05;
    // 100 repeats outlast every attempt opening makes at command 0x05, so each of them fails.
    fault.times = 100;
    Active()->injectFault(fault);
    ClearLogs();
    m_page->OnDeviceOpened();
    const std::vector<int> sent = Commands();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x06), 0);
    EXPECT_FALSE(Active()->sequenceOpen());
    // The simulator serves the whole run, so the fault is cleared here to keep it out of later
    // tests.
    Active()->clearFaults();
}

TEST_F(MousePageTest, ResyncRequestOnEitherInterfaceReadsTheSettingsOnTheUiThread)
{
    Connect(false);
    m_page->OpenSyncChannel(NotificationPath(false).c_str(), mouse::kSyncCable);
    m_page->OpenSyncChannel(NotificationPath(true).c_str(), mouse::kSyncReceiver);
    // Both codes ask for the same resynchronisation, on either interface.
    for (auto [fw, code] : {std::pair{m_cableFw, 0x401}, {m_cableFw, 0x402}, {m_receiverFw, 0x402}}) {
        SCOPED_TRACE(code);
        ClearLogs();
        // Both codes go through the cable and 0x402 also through the receiver. Each must lead to
        // the same four 0x05 commands.
        ASSERT_TRUE(fw->notify(static_cast<std::uint16_t>(code)));
        ::usleep(50'000);
        // The sync thread only hands the request over. Nothing is sent until the host's
        // AdvanceTime drives the UI thread's timer.
        EXPECT_TRUE(Commands().empty()) << "nothing before the UI thread's timer";
        EXPECT_TRUE(WaitUntil([&] {
            m_host->AdvanceTime(10);
            return Commands().size() >= 3;
        }));
        EXPECT_EQ(Commands(), (std::vector<int>{0x05, 0x05, 0x05, 0x05}));
    }
}

TEST_F(MousePageTest, StageSwitchedOnTheMouseIsKeptByTheNextWrite)
{
    Connect(false);
    m_page->OnDeviceOpened();
    m_page->StopLightThread();
    m_page->OpenSyncChannel(NotificationPath(false).c_str(), mouse::kSyncCable);
    // Puts 3 in byte 0 of the simulated settings memory. That is the slot the page reads back once
    // the stage switch makes it reread.
    ASSERT_TRUE(m_memory->write("settings", 0, 3));
    ASSERT_TRUE(m_cableFw->switchDpiStage(2));  // 0x1123
    ::usleep(50'000);
    // 50 ms after the switch the slot is still 0. The page takes the switch only when the UI timer
    // runs.
    EXPECT_EQ(m_page->GetCurrentSlot(), 0) << "the switch waits for the UI thread";
    EXPECT_TRUE(WaitUntil([&] {
        m_host->AdvanceTime(5);
        return m_page->GetCurrentSlot() == 3;
    }));
    EXPECT_EQ(m_page->Profile().GetStageActive(), 2);
    // Codes that are neither a profile nor a stage switch change nothing.
    m_page->OnProfileSwitched(0x1201);
    m_page->OnProfileSwitched(0x3FF);
    EXPECT_EQ(m_page->GetCurrentSlot(), 3);
    ClearLogs();
    ASSERT_EQ(m_page->WriteSettings(0, 0, 1, 0, 0), 1);
    const Bytes written = DataOf(0x06);
    ASSERT_GE(written.size(), 13u);
    // Byte 12 of the 0x06 write holds the stage switched on the mouse (2), so the write keeps the
    // mouse's choice rather than overwriting it.
    EXPECT_EQ(written[12], 2);
}

TEST_F(MousePageTest, KeyPressStartsTheFadeOnTheCableOnly)
{
    Connect(false);
    Mode(6);
    m_page->OpenSyncChannel(NotificationPath(false).c_str(), mouse::kSyncCable);
    m_page->OpenSyncChannel(NotificationPath(true).c_str(), mouse::kSyncReceiver);
    // The receiver's press comes first, with 100 ms to act. The fade must still be idle, so only
    // the cable's presses start it.
    ASSERT_TRUE(m_receiverFw->pressKey());
    ::usleep(100'000);
    EXPECT_EQ(m_page->Effects().FadeState(0), mouse::kFadeIdle) << "the receiver's presses light nothing";
    ASSERT_TRUE(m_cableFw->pressKey());
    // The fade is seen on LED 14 and the key level on every LED, so one press reaches each LED.
    EXPECT_TRUE(WaitUntil([&] { return m_page->Effects().FadeState(14) == mouse::kFadeRising; }));
    for (int led = 0; led < mouse::kMouseLedCount; ++led)
        EXPECT_EQ(m_page->Light().KeyLevel(led), 255) << led;
}

TEST_F(MousePageTest, FadeRunsOnTheLightThreadWhileKeysArePressedAndTheLightChanges)
{
    Connect(false);
    m_page->LoadProfile();
    auto setMode = [&](int mode) {
        PackedLightSetting s = m_page->Light().GetLightSetting();
        s.info.SelectItem = static_cast<BYTE>(mode);
        s.info.Light = 4;
        s.info.Speed = 4;
        m_page->SetLightInfo(s);
        m_page->ApplyLightSettings();
    };
    setMode(6);
    m_page->OpenSyncChannel(NotificationPath(false).c_str(), mouse::kSyncCable);
    m_page->StartLightThread();
    // The sync thread starts fades, the light thread renders them, the UI thread changes modes.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(m_cableFw->pressKey());
        // The mode alternates every 5 ms while presses arrive: odd rounds pick 6, even rounds 5.
        // Fades start and stop while the light thread renders.
        setMode(i % 2 ? 6 : 5);
        ::usleep(5000);
    }
    setMode(6);
    ASSERT_TRUE(m_cableFw->pressKey());
    // The last press comes in mode 6. The fade must reach falling and then leave every LED at
    // level 0.
    EXPECT_TRUE(WaitUntil([&] { return m_page->Effects().FadeState(0) == mouse::kFadeFalling; }));
    EXPECT_TRUE(WaitUntil([&] {
        for (int led = 0; led < mouse::kMouseLedCount; ++led)
            if (m_page->Light().GetLed(led).level != 0)
                return false;
        return true;
    })) << "every LED dark once the fade has run out";
    m_page->StopLightThread();
}

TEST_F(MousePageTest, LightThreadRendersNothingWhileTheLightsAreSynchronised)
{
    Connect(false);
    Mode(3);
    // While the transport holds the lights, the light thread renders nothing: after 100 ms LED 0
    // is still at level 0. Clearing the flag lets it render.
    m_page->GetCommandTransport().m_bLightHold = TRUE;
    ClearLogs();
    m_page->StartLightThread();
    ::usleep(100'000);
    EXPECT_EQ(m_page->Light().GetLed(0).level, 0);
    m_page->GetCommandTransport().m_bLightHold = FALSE;
    EXPECT_TRUE(WaitUntil([&] { return m_page->Light().GetLed(0).level != 0; }));
    m_page->StopLightThread();
    // No commands were logged during the whole run, so the preview is drawn only on the page's
    // LEDs and none is sent to the mouse.
    EXPECT_TRUE(Commands().empty()) << "the preview never goes to the mouse";
}

// The mouse's effects after its 12 modes are the user's own: the first plays the file of the
// config row's entry 0, and the area mode 9 the entry of its number.
TEST_F(MousePageTest, UserEffectsAndTheAreaModePlayTheFilesTheConfigNames)
{
    m_page->SetConfigFileName(L"pelmo_light");
    m_page->SetDefaultLightIndex(1);
    m_page->LoadProfile();
    // Under the data folder that SetUp pointed XDG_DATA_HOME at.
    const std::filesystem::path folder = m_dir / "data" / "Dodaruvuri" / "mouse";
    // The config names entry 0, 1 and 9. The light files that follow give each a distinct step
    // count and red value to tell them apart.
    testsupport::WriteLightConfig(folder / "pelmo_light.config", 1, 10, {{0, "u0"}, {1, "u1"}, {9, "area"}});
    testsupport::WriteLightFile(folder, "u0", 2, 40);
    testsupport::WriteLightFile(folder, "u1", 1, 41);
    testsupport::WriteLightFile(folder, "area", 3, 49);
    m_page->LoadMacroAndLightLists();
    ASSERT_EQ(m_page->GetLightModeNames().size(), 12u);

    const struct {
        int effect, steps, red;
    } cases[] = {{12, 2, 40}, {13, 1, 41}, {9, 3, 49}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        Mode(c.effect);
        EXPECT_EQ(m_page->Light().GetStepCount(), c.steps);
        m_page->Light().PlayLightSequence();
        EXPECT_EQ(m_page->Light().GetLed(0).red, c.red);
    }
}

TEST_F(MousePageTest, SettingsReadOnTheCableClearsTheScreenBlockAndAClosedConnectionChangesNothing)
{
    m_page->LoadProfile();
    MouseScreenBlock screen{};
    screen[6] = 1;
    screen[7] = 4;
    screen[8] = 100;
    m_page->Profile().SetScreenStages(screen);
    m_page->Profile().SetFrameIntervalTime(100);
    // With no connection the read returns 0 and the screen block and frame interval set just above
    // stay as they were.
    EXPECT_EQ(m_page->ReadSettingsFromDevice(nullptr), 0);
    EXPECT_EQ(m_page->Profile().GetScreenStages(), screen);
    EXPECT_EQ(m_page->Profile().GetFrameIntervalTime(), 100);

    Connect(false);
    int slot = -1;
    ASSERT_EQ(m_page->ReadSettingsFromDevice(&slot), 1);
    // Connected, the slot reported is byte 0 of the simulated settings memory. A cable read resets
    // the screen block and the frame interval to zero.
    EXPECT_EQ(slot, m_memory->read("settings", 0, 1).value()[0]);
    EXPECT_EQ(m_page->Profile().GetScreenStages(), MouseScreenBlock{});
    EXPECT_EQ(m_page->Profile().GetFrameIntervalTime(), 0);
    EXPECT_EQ(m_page->GetFrameIntervalValue(), 0);
}

TEST_F(MousePageTest, RestoringTheTemplateSendsNothingAndKeepsTheFrameInterval)
{
    Connect(false);
    m_page->LoadProfile();
    const std::vector<DpiStage> original = m_page->GetDpiStages();
    ASSERT_FALSE(original.empty());
    std::vector<DpiStage> changed = original;
    changed[0].SetDpiX(12345);
    m_page->SetDpiStages(changed);
    m_page->SetFrameInterval(250);
    ClearLogs();
    // Sends nothing itself. The DPI stages return to the template, but the frame interval of 250
    // set above survives.
    m_page->RestoreDefaultProfile();
    EXPECT_TRUE(Commands().empty()) << "the caller writes the settings";
    EXPECT_EQ(m_page->GetDpiStages()[0].DpiX(), original[0].DpiX());
    EXPECT_EQ(m_page->GetFrameIntervalValue(), 250);
    // Saved: the next load reads the template's stages back.
    m_page->LoadProfile();
    EXPECT_EQ(m_page->GetDpiStages()[0].DpiX(), original[0].DpiX());
}

TEST_F(MousePageTest, UploadStepRunsOnTheLightThreadAndItsSettingsWriteOnTheUiThread)
{
    Connect(true);
    m_page->OnDeviceOpened();
    std::atomic<int> steps{0};
    m_page->SetScreenUploadStep([&] {
        ++steps;
        // Setting the state back to 0 inside the step makes it run once; the later count check
        // relies on that.
        m_page->SetUploadState(0);
        m_page->PostScreenSettings(1, 4);
    });
    ClearLogs();
    m_page->SetUploadState(1);
    EXPECT_TRUE(WaitUntil([&] { return steps.load() == 1; }));
    ::usleep(20'000);
    // 20 ms after the step, no 0x36 write has gone out. PostScreenSettings only queues it for the
    // UI thread, which the AdvanceTime below runs.
    EXPECT_TRUE(DataOf(0x36).empty()) << "no write off the UI thread";
    m_host->AdvanceTime(5);
    const Bytes screen = DataOf(0x36);
    ASSERT_EQ(screen.size(), 13u);
    // Bytes 6 and 7 of the screen write carry the 1 and 4 passed to PostScreenSettings.
    EXPECT_EQ(screen[6], 1);
    EXPECT_EQ(screen[7], 4);
    EXPECT_EQ(steps.load(), 1);
    m_page->StopLightThread();
}

// While the page is not shown the preview thread leaves the clock and renders nothing; a screen
// upload still wakes it, runs, and lets it sleep again; shown again, it renders on its ticks.
TEST_F(MousePageTest, PreviewSleepsWhileThePageIsNotShownButUploadsStillRun)
{
    Win32ManualClock clock{1'000'000'000'000};
    Win32SetClock(&clock);
    // Declared after the clock, so its destructor runs first. It stops the thread and unsets the
    // clock before the clock goes, also when an ASSERT returns early.
    struct Restore {
        CJunovaMouseDevice* page;
        ~Restore()
        {
            page->StopLightThread();
            Win32SetClock(nullptr);
        }
    } restore{m_page};
    Connect(false);
    Mode(0);
    std::atomic<int> steps{0};
    m_page->SetScreenUploadStep([&] {
        ++steps;
        m_page->SetUploadState(0);
    });
    m_page->StartLightThread();
    // On the clock: asleep with a deadline ahead. Off it: asleep on the page's gate.
    const auto onClock = [&] { return clock.SleeperCount() == 1 && clock.EarliestDeadlineNs() > clock.NowNs(); };
    // Moves one tick at a time, up to limit ticks, until the thread stops sleeping on the clock
    // (no sleepers). Returns false if the thread stays on the clock or a wait times out.
    const auto tickUntilOffClock = [&](int limit) {
        for (int i = 0; i < limit; ++i) {
            clock.AdvanceNs(kWin32TickNs);
            if (!WaitUntil([&] { return onClock() || clock.SleeperCount() == 0; }))
                return false;
            if (clock.SleeperCount() == 0)
                return true;
        }
        return false;
    };
    for (int tick = 0; tick < 16; ++tick) {
        ASSERT_TRUE(WaitUntil(onClock));
        clock.AdvanceNs(kWin32TickNs);
    }
    ASSERT_TRUE(WaitUntil(onClock));
    m_page->SetVisible(false);
    ASSERT_TRUE(tickUntilOffClock(16)) << "asleep on the page, not on the clock";
    // The engine's version is kept before 200 ticks pass. An unchanged version shows that no frame
    // was drawn while hidden.
    const std::uint64_t hidden = m_page->Light().Version();
    clock.AdvanceNs(200 * kWin32TickNs);
    ::usleep(20'000);
    EXPECT_EQ(clock.SleeperCount(), 0u);
    EXPECT_EQ(m_page->Light().Version(), hidden) << "nothing rendered unseen";

    // The upload wakes the hidden thread. Ticks are given only while it waits on the clock, until
    // the step has run.
    m_page->SetUploadState(1);
    for (int tick = 0; tick < 16; ++tick) {
        ASSERT_TRUE(WaitUntil([&] { return onClock() || steps.load() == 1; }));
        if (steps.load() == 1)
            break;
        clock.AdvanceNs(kWin32TickNs);
    }
    EXPECT_EQ(steps.load(), 1) << "the upload runs unseen";
    EXPECT_TRUE(WaitUntil(onClock));
    EXPECT_TRUE(tickUntilOffClock(16)) << "and the thread sleeps again";

    m_page->SetVisible(true);
    // The version after showing the page again. It must change once the ticks resume.
    const std::uint64_t woken = m_page->Light().Version();
    for (int tick = 0; tick < 16; ++tick) {
        ASSERT_TRUE(WaitUntil(onClock));
        clock.AdvanceNs(kWin32TickNs);
    }
    EXPECT_TRUE(WaitUntil([&] { return m_page->Light().Version() != woken; })) << "frames again once shown";
}

// Shown again after 400 unseen ticks, the wave (a frame every fourth tick at speed 2) shows the
// frame of tick 420, as if the preview had never stopped.
TEST_F(MousePageTest, PreviewShownAgainGoesOnInPhase)
{
    Win32ManualClock clock{1'000'000'000'000};
    Win32SetClock(&clock);
    struct Restore {
        CJunovaMouseDevice* page;
        ~Restore()
        {
            page->StopLightThread();
            Win32SetClock(nullptr);
        }
    } restore{m_page};
    Connect(false);
    m_page->LoadProfile();
    PackedLightSetting s = m_page->Light().GetLightSetting();
    s.info.SelectItem = 0;
    s.info.Light = 4;
    s.info.Speed = 2;
    // Wave mode at speed 2 with MultiColor set. At this speed the preview draws a frame on every
    // fourth tick.
    s.info.MultiColor = 1;
    m_page->SetLightInfo(s);
    m_page->ApplyLightSettings();
    m_page->StartLightThread();
    const auto onClock = [&] { return clock.SleeperCount() == 1 && clock.EarliestDeadlineNs() > clock.NowNs(); };
    for (int tick = 1; tick <= 16; ++tick) {
        ASSERT_TRUE(WaitUntil(onClock)) << "tick " << tick;
        clock.AdvanceNs(kWin32TickNs);
    }
    ASSERT_TRUE(WaitUntil(onClock));
    m_page->SetVisible(false);
    // The wait under way ends on tick 20; the thread then waits for the page.
    for (int tick = 17; tick <= 20; ++tick) {
        ASSERT_TRUE(WaitUntil([&] { return clock.SleeperCount() == 1; })) << "tick " << tick;
        clock.AdvanceNs(kWin32TickNs);
    }
    // No sleeper left: the thread now waits for the page, not the clock.
    ASSERT_TRUE(WaitUntil([&] { return clock.SleeperCount() == 0; }));
    // 400 ticks pass unseen after tick 20, so the clock stands at tick 420 when the page is shown
    // again.
    clock.AdvanceNs(400 * kWin32TickNs);
    m_page->SetVisible(true);
    ASSERT_TRUE(WaitUntil(onClock));

    light::CLightEngine reference;
    reference.Resize(mouse::kMouseLedCount);
    reference.SetLightSetting(m_page->Light().GetLightSetting());
    mouse::CMouseEffects effects{reference};
    // 420 ticks at one frame every fourth tick make 105 frames. A reference engine rendering 105
    // waves must match the page's LEDs.
    for (int frame = 1; frame <= 105; ++frame)
        effects.RenderWave();
    for (int led = 0; led < mouse::kMouseLedCount; ++led)
        EXPECT_EQ(m_page->Light().GetLedColor(led), reference.GetLedColor(led)) << "LED " << led;
}

TEST_F(MousePageTest, ReopeningLeavesOneReaderAndClosingEndsABlockedOne)
{
    Connect(false);
    const CDuiString path = NotificationPath(false).c_str();
    m_page->OpenSyncChannel(path, mouse::kSyncCable);
    m_page->OpenSyncChannel(path, mouse::kSyncCable);
    // Opening twice and then reopening must still leave one reader thread on the cable channel.
    m_page->ReopenSyncChannel(path, mouse::kSyncCable);
    EXPECT_TRUE(m_page->IsSyncThreadRunning(mouse::kSyncCable));
    ::usleep(20'000);  // the reader is blocked in its read by now
    // Closing must end a reader already blocked in its read. Channel 7 is neither known channel,
    // so opening on it starts no thread.
    m_page->CloseSyncChannel(mouse::kSyncCable);
    EXPECT_FALSE(m_page->IsSyncThreadRunning(mouse::kSyncCable));
    m_page->OpenSyncChannel(path, 7);
    EXPECT_FALSE(m_page->IsSyncThreadRunning(7));
}

TEST_F(MousePageTest, DestroyingAConnectedPageStopsEveryThread)
{
    Connect(true);
    m_page->OnDeviceOpened();
    m_page->OpenSyncChannel(NotificationPath(false).c_str(), mouse::kSyncCable);
    m_page->OpenSyncChannel(NotificationPath(true).c_str(), mouse::kSyncReceiver);
    ASSERT_TRUE(m_page->IsLightThreadRunning());
    ::usleep(20'000);
    // Detaches the option entry first, so it no longer points at the page that is deleted next.
    m_entry->SetDevice(nullptr);
    auto* root = static_cast<CContainerUI*>(m_pm.GetRoot());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(root->Remove(m_page));  // deletes the page
    // Nulled so TearDown skips the page. Remove returning at all shows the page's destruction
    // stopped its light and sync threads.
    m_page = nullptr;
    // Kept in the test report; the figure belongs in the closing note, not in an assertion.
    RecordProperty("destroy_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::steady_clock::now() - start)
                                                      .count()));
}
