// The mouse pad page on the simulated pad: its settings block on the wire, opening, the
// resynchronisation its notification asks for, and the light thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include "device_io/UserNotices.h"
#include "devices/mousepad/JunovaMousePadDevice.h"
#include "support/fs_faults.h"
#include "peripheral_fixture.h"

namespace {

using devicetest::FindPath;
using devicetest::Hex;
using devicetest::HostWindow;
using devicetest::Simulator;
using devicetest::WaitUntil;
using sim::Bytes;

using PadDevice = sim::DeviceSpec (*)();

sim::DeviceSpec PadOfOtherLayout()
{
    return sim::models::mousePad(sim::NotifyLayout::Offset);
}

// Its notification reports are 66 bytes, the code in the last two.
sim::DeviceSpec PadOfLongReports()
{
    return sim::models::mousePad(sim::NotifyLayout::Long);
}

class PadPageTest : public devicetest::PeripheralPageFixture<CJunovaMousePadDevice, sim::models::MousePadFirmware> {
protected:
    explicit PadPageTest(PadDevice device = &sim::models::mousePad)
        : PeripheralPageFixture({L"padpage", L"MousePad", L"pad-profile", 15, 2, device, 1, 4})
    {
    }

    void Light(int mode, int speed)
    {
        PackedLightSetting s = m_page->Light().GetLightSetting();
        s.info.SelectItem = static_cast<BYTE>(mode);
        s.info.Speed = static_cast<BYTE>(speed);
        s.info.Light = 4;
        s.info.Red = 0x11;
        s.info.Green = 0x22;
        s.info.Blue = 0x33;
        m_page->SetLightInfo(s);
        m_page->ApplyLightSettings();
    }

    // Opens the pad, and has it refuse the light the profile then keeps; the pad's settings bytes
    // are as they were before the refusal.
    std::string RefuseALight()
    {
        Open();
        m_page->OnDeviceOpened();
        m_page->StopLightThread();
        const std::string before = Hex(*m_memory->read("settings", 0, 21), 0, 21);
        m_fw->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
        Light(3, 1);
        m_page->SaveProfile();
        EXPECT_EQ(m_page->WriteSettings(0, 0, 1, 0, 0), kCmdStatusFF);
        return before;
    }

    // The page's light thread on a clock the test steps; the thread stops before the clock goes,
    // whatever fails.
    struct ManualClockThread {
        explicit ManualClockThread(CJunovaMousePadDevice* p) : page(p) { Win32SetClock(&clock); }
        ~ManualClockThread()
        {
            page->StopLightThread();
            Win32SetClock(nullptr);
        }
        // The light thread alone sleeps on the clock, and its deadline is ahead.
        bool Asleep()
        {
            return WaitUntil([&] { return clock.SleeperCount() == 1 && clock.EarliestDeadlineNs() > clock.NowNs(); });
        }
        Win32ManualClock clock{1'000'000'000'000};
        CJunovaMousePadDevice* page;
    };
};

// Pads whose notification collections are laid out differently.
class PadLayoutTest : public PadPageTest, public testing::WithParamInterface<PadDevice> {
protected:
    PadLayoutTest() : PadPageTest(GetParam()) {}
};

}  // namespace

TEST_F(PadPageTest, OpeningReadsInfoAndBlockThenShowsTheProfile)
{
    Open();
    m_page->OnDeviceOpened();
    // 34 info bytes in two 24-byte chunks.
    EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x03, 0x03, 0x02, 0x05, 0x05}));
    EXPECT_EQ(m_page->DeviceInfo()[4], 15);
    EXPECT_TRUE(m_page->IsLightThreadRunning());
    // The template's light (wave, brightness 4, speed 2) over the device's own bytes.
    const auto& block = m_page->SettingsBlock().Page().bytes;
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(block[2], 4);
    EXPECT_EQ(block[3], 2);
    EXPECT_EQ(block[4], 0x40);
    EXPECT_EQ(block[9], 9);
    EXPECT_TRUE(std::filesystem::exists(m_home.Root() / "Dodaruvuri/MousePad/pad-profile.Json"));
}

TEST_F(PadPageTest, WriteSendsTheBlockInASequenceWithTheDevicesOwnBytes)
{
    Open();
    m_page->OnDeviceOpened();
    struct Case {
        int profile;
        int mode, speed;
        const char* header;  // bytes 3-7 of the 0x06 report
        const char* data;    // its 21 data bytes
    } cases[] = {
        // Mode 2 goes out as its code 0x05, speed 4 as 0; bytes 0, 4 and 9-20 as the pad held them,
        // byte 5 the template's colour cycle.
        {0, 2, 4, "06 15 00 00 00",
         "00 05 04 00 40 01 11 22 33 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14"},
        {2, 3, 1, "06 15 80 00 00",
         "00 03 04 03 40 01 11 22 33 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        Light(c.mode, c.speed);
        Simulator().clearTraffic(m_id);
        EXPECT_EQ(m_page->WriteSettings(c.profile, 0, 0, 0, 0), kCmdSuccess);
        const std::vector<Bytes> sent = Sent();
        ASSERT_EQ(Commands(), (std::vector<int>{0x01, 0x06, 0x02}));
        EXPECT_EQ(Hex(sent[1], 3, 5), c.header);
        EXPECT_EQ(Hex(sent[1], 8, 21), c.data);
        EXPECT_EQ(m_page->SettingsBlock().Page().bytes[1], c.mode) << "the page keeps its mode";
    }
    EXPECT_EQ(Hex(*m_memory->read("settings", 128, 21), 0, 21),
              "00 03 04 03 40 01 11 22 33 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14");
}

TEST_F(PadPageTest, AFailingBlockWriteIsReportedAndTheSequenceStillCloses)
{
    Open();
    m_page->OnDeviceOpened();
    Simulator().clearTraffic(m_id);
    sim::Fault fault;
    fault.kind = sim::FaultKind::StatusFF;
    fault.command = 0x06;
    m_fw->injectFault(fault);
    EXPECT_EQ(m_page->WriteSettings(0, 0, 0, 0, 0), kCmdStatusFF);
    EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x06, 0x02}));
}

// A light the pad refused stays owed: the next opening writes the profile's light over the
// pad's own bytes; an opening with nothing owed writes nothing.
TEST_F(PadPageTest, LightThePadRefusedGoesToItAtTheNextOpening)
{
    const std::string before = RefuseALight();
    EXPECT_TRUE(m_page->IsSettingsWriteOwed());
    EXPECT_EQ(Hex(*m_memory->read("settings", 0, 21), 0, 21), before);

    Simulator().clearTraffic(m_id);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x03, 0x03, 0x02, 0x05, 0x05, 0x01, 0x06, 0x02}));
    EXPECT_EQ(Hex(*m_memory->read("settings", 0, 21), 0, 21),
              "00 03 04 03 40 01 11 22 33 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14");
    EXPECT_FALSE(m_page->IsSettingsWriteOwed());

    Simulator().clearTraffic(m_id);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x03, 0x03, 0x02, 0x05, 0x05}));
}

// The mark a refusal leaves in the model's folder: the light stays owed when the program ends
// before the pad takes it. The next start's page writes the profile's light at its opening
// (the pad plugged only after the start) and removes the mark once the pad takes it.
TEST_F(PadPageTest, LightThePadRefusedGoesToItAfterARestart)
{
    const std::string before = RefuseALight();
    EXPECT_EQ(UserFile("SettingsOwed.config"), "{\r\n   \"SettingsOwed\" : true\r\n}\r\n\r\n");

    // The pad is away at the start and comes back later, its memory as it was.
    const Bytes kept = *m_memory->read("settings", 0, 21);
    Simulator().unplug(m_id);
    ASSERT_NO_FATAL_FAILURE(StartAgain());
    m_id = Simulator().plug(sim::models::mousePad());
    m_fw = Simulator().firmwareAs<sim::models::MousePadFirmware>(m_id);
    m_memory = m_fw->memory();
    ASSERT_TRUE(m_memory->write("settings", 0, kept));
    EXPECT_EQ(Hex(kept, 0, 21), before);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Hex(*m_memory->read("settings", 0, 21), 0, 21),
              "00 03 04 03 40 01 11 22 33 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14");
    EXPECT_EQ(ProfileColour(), "11 22 33");
    EXPECT_EQ(UserFile("SettingsOwed.config"), "(none)");
    EXPECT_FALSE(m_page->IsSettingsWriteOwed());

    // Taken: the start after that reads the pad's bytes again and writes nothing.
    ASSERT_NO_FATAL_FAILURE(StartAgain());
    Simulator().clearTraffic(m_id);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x03, 0x03, 0x02, 0x05, 0x05}));
}

// What a start finds in the mark's place. Only a mark that says it owes nothing lets the pad's
// bytes come over the profile; a damaged one writes the profile's light, which loses nothing.
TEST_F(PadPageTest, MarkThatCannotBeReadOwesTheWrite)
{
    struct Case {
        const char* text;
        bool owed;
    };
    const Case cases[] = {
        {"{\"SettingsOwed\": true}", true},
        {"{\"SettingsOwed\": false}", false},
        {"{\"SettingsOwed\": 0}", true},
        {"{\"SettingsOwed\": tr", true},
        {"[false]", true},
        {"", true},
        {"\xEF\xBB\xBF\x00\xFF", true},
    };
    const std::vector<int> reads{0x01, 0x03, 0x03, 0x02, 0x05, 0x05};
    const std::vector<int> readsAndWrite{0x01, 0x03, 0x03, 0x02, 0x05, 0x05, 0x01, 0x06, 0x02};
    // The profile document a write is owed from, as the run that left the mark wrote it.
    Open();
    m_page->OnDeviceOpened();
    m_page->StopLightThread();
    ASSERT_NE(UserFile("pad-profile.Json"), "(none)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        m_home.Write("Dodaruvuri/MousePad/SettingsOwed.config", c.text);
        ASSERT_NO_FATAL_FAILURE(StartAgain());
        Simulator().clearTraffic(m_id);
        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(Commands(), c.owed ? readsAndWrite : reads);
        EXPECT_EQ(UserFile("SettingsOwed.config"), c.owed ? "(none)" : c.text);
    }
    // A folder in the mark's place cannot be read either.
    std::filesystem::create_directories(m_home.Root() / "Dodaruvuri/MousePad/SettingsOwed.config/x");
    ASSERT_NO_FATAL_FAILURE(StartAgain());
    Simulator().clearTraffic(m_id);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Commands(), readsAndWrite);
}

// A folder that takes no file: the refusal stays owed for this run, and the user is told once
// that it will not outlast it.
TEST_F(PadPageTest, MarkThatCannotBeWrittenIsToldOnceAndTheRunStillOwes)
{
    Open();
    m_page->OnDeviceOpened();
    m_page->StopLightThread();
    const std::filesystem::path folder = m_home.Root() / "Dodaruvuri/MousePad";
    test_support::FolderMount readOnly = test_support::FolderMount::ReadOnly(folder);
    ASSERT_TRUE(readOnly.Ok());
    user_notices::Take();
    // Read after each refusal: equal notices still waiting would be merged into one.
    const std::vector<UserNotice> expected[] = {
        {{L"write_owed_unmarked_text", {(folder / "SettingsOwed.config").wstring()}}},
        {},
    };
    for (const std::vector<UserNotice>& told : expected) {
        SCOPED_TRACE(told.size());
        m_fw->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
        Light(3, 1);
        EXPECT_EQ(m_page->WriteSettings(0, 0, 1, 0, 0), kCmdStatusFF);
        EXPECT_TRUE(m_page->IsSettingsWriteOwed());
        std::vector<UserNotice> unmarked;
        for (const UserNotice& notice : user_notices::Take())
            if (notice.textId == L"write_owed_unmarked_text") unmarked.push_back(notice);
        EXPECT_EQ(unmarked, told);
    }
    EXPECT_EQ(UserFile("SettingsOwed.config"), "(none)");

    Simulator().clearTraffic(m_id);
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x03, 0x03, 0x02, 0x05, 0x05, 0x01, 0x06, 0x02}));
    EXPECT_FALSE(m_page->IsSettingsWriteOwed());
}

// A start that finds the profile document unreadable, the mark of a refused light present: the
// light owed went with it, kept aside or left in place (a folder cannot be moved). Nothing is
// owed, the mark goes, the profile starts from the template and the pad keeps its own bytes.
TEST_F(PadPageTest, UnreadableProfileAtAStartSendsThePadNothing)
{
    const Bytes own{0x00, 0x05, 0x02, 0x01, 0x40, 0x00, 0xFF, 0x80, 0x00, 0x09, 0x0A,
                    0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14};
    const std::string mark = "{\"SettingsOwed\": true}";
    const std::string damaged = "{\"Device\": [{\"LightInfo\": ";
    const std::filesystem::path doc = m_home.Root() / "Dodaruvuri/MousePad/pad-profile.Json";
    struct Case {
        const char* what;
        bool folder;
        const wchar_t* told;
    };
    const Case cases[] = {
        {"damaged", false, L"file_kept_text"},
        {"folder in its place", true, L"file_left_text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_home.Write("Dodaruvuri/MousePad/SettingsOwed.config", mark);
        std::filesystem::remove_all(doc);
        if (c.folder)
            std::filesystem::create_directories(doc / "x");
        else
            m_home.Write("Dodaruvuri/MousePad/pad-profile.Json", damaged);
        ASSERT_TRUE(m_memory->write("settings", 0, own));
        ASSERT_NO_FATAL_FAILURE(StartAgain());
        user_notices::Take();
        Simulator().clearTraffic(m_id);
        ASSERT_NO_FATAL_FAILURE(Reopen());
        EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x03, 0x03, 0x02, 0x05, 0x05}));
        EXPECT_EQ(Hex(*m_memory->read("settings", 0, 21), 0, 21),
                  "00 05 02 01 40 00 FF 80 00 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14");
        EXPECT_EQ(UserFile("SettingsOwed.config"), "(none)");
        std::vector<std::wstring> told;
        for (const UserNotice& notice : user_notices::Take()) told.push_back(notice.textId);
        EXPECT_EQ(told, std::vector<std::wstring>{c.told});
        EXPECT_FALSE(m_page->IsSettingsWriteOwed());
        if (!c.folder) {
            EXPECT_EQ(UserFile("pad-profile.Json.unreadable-1"), damaged);
            EXPECT_EQ(ProfileColour(), "FF 00 00") << "the template's light";
        }
    }
}

// The owed light refused again at a later start is told, as the refusal was, and stays owed;
// the opening that brings it says nothing.
TEST_F(PadPageTest, OwedLightRefusedAtAStartIsToldAndStaysMarked)
{
    const std::string before = RefuseALight();
    ASSERT_NO_FATAL_FAILURE(StartAgain());
    user_notices::Take();
    m_fw->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(user_notices::Take(), (std::vector<UserNotice>{{L"write_erro_text", {}}}));
    EXPECT_EQ(Hex(*m_memory->read("settings", 0, 21), 0, 21), before);
    EXPECT_EQ(UserFile("SettingsOwed.config"), "{\r\n   \"SettingsOwed\" : true\r\n}\r\n\r\n");
    EXPECT_TRUE(m_page->IsSettingsWriteOwed());

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_TRUE(user_notices::Take().empty());
    EXPECT_EQ(Hex(*m_memory->read("settings", 0, 21), 0, 21),
              "00 03 04 03 40 01 11 22 33 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14");
    EXPECT_EQ(UserFile("SettingsOwed.config"), "(none)");
}

TEST_F(PadPageTest, FirstWriteWithoutAReadTakesTheDevicesBytesOrSendsNothing)
{
    Light(3, 1);
    // Closed: nothing known of the pad, nothing sent, the failure told.
    EXPECT_EQ(m_page->WriteSettings(0, 0, 0, 0, 0), kCmdNoReply);
    EXPECT_TRUE(Sent().empty());

    Open();
    EXPECT_EQ(m_page->WriteSettings(1, 0, 0, 0, 0), kCmdSuccess);
    EXPECT_EQ(Commands(), (std::vector<int>{0x05, 0x05, 0x01, 0x06, 0x02}));
    EXPECT_EQ(Hex(Sent()[3], 8, 21), "00 03 04 03 40 00 11 22 33 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14");
}

TEST_F(PadPageTest, ReadConvertsCodesAndSpeedsAndKeepsTheBlockWhenItFails)
{
    Open();
    struct Case {
        std::uint8_t profile, code, speed;
        int mode, pageSpeed;
        const char* reads;  // offsets of the two 0x05 reports, bytes 5-6
    } cases[] = {
        {0, 0x05, 0, 2, 4, "00 00"},
        {2, 0x00, 4, 8, 0, "80 00"},
        {1, 0x77, 9, 0x77, 0, "40 00"},  // unknown code stays raw; speed past the scale is the slowest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.profile));
        ASSERT_TRUE(m_memory->write("settings", 0, c.profile));
        ASSERT_TRUE(m_memory->write("settings", c.profile * 64u + 1, c.code));
        ASSERT_TRUE(m_memory->write("settings", c.profile * 64u + 3, c.speed));
        Simulator().clearTraffic(m_id);
        int profile = -1;
        EXPECT_EQ(m_page->ReadDeviceSettings(&profile), kCmdSuccess);
        EXPECT_EQ(profile, c.profile);
        EXPECT_EQ(Hex(Sent()[1], 5, 2), c.reads);
        const auto& block = m_page->SettingsBlock().Page();
        EXPECT_EQ(block.bytes[0], c.profile);
        EXPECT_EQ(block.bytes[1], c.mode);
        EXPECT_EQ(block.bytes[3], c.pageSpeed);
        EXPECT_EQ(m_page->SettingsBlock().Mode(), c.mode);
    }
    const auto before = m_page->SettingsBlock().Page().bytes;
    m_page->GetCommandTransport().m_bOpen = FALSE;
    EXPECT_NE(m_page->ReadDeviceSettings(nullptr), kCmdSuccess);
    EXPECT_EQ(m_page->SettingsBlock().Page().bytes, before);
}

TEST_P(PadLayoutTest, ResyncRequestReadsTheBlockOnTheUiThreadAndTellsTheHost)
{
    HostWindow host;
    m_page->SetHostWindow(host.hwnd);
    Open();
    const std::wstring notify = FindPath(m_id, 1, 3);
    ASSERT_FALSE(notify.empty());
    m_page->OpenSyncChannel(notify.c_str());
    m_page->OpenSyncChannel(notify.c_str());  // open already: no second thread
    EXPECT_TRUE(m_page->IsSyncThreadRunning());

    ASSERT_TRUE(m_memory->write("settings", 0, 2));
    ASSERT_TRUE(m_fw->notify(0x402));
    ASSERT_TRUE(m_fw->changeEffect(0x05, 1));
    // Armed for 500 ms: nothing before the UI thread's clock gets there.
    ::usleep(100'000);
    m_host->AdvanceTime(400);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(WaitUntil([&] {
        m_host->AdvanceTime(16);
        return !HostWindow::messages.empty();
    }));
    EXPECT_EQ(Commands(), (std::vector<int>{0x05, 0x05}));
    ASSERT_EQ(HostWindow::messages.size(), 1u);
    EXPECT_EQ(HostWindow::messages[0], (std::pair<UINT, WPARAM>{3328, 2}));
    EXPECT_EQ(m_page->SettingsBlock().Page().bytes[1], 2);
    EXPECT_EQ(m_page->SettingsBlock().Page().bytes[3], 3);

    m_page->CloseSyncChannel();
    EXPECT_FALSE(m_page->IsSyncThreadRunning());
    EXPECT_FALSE(m_page->GetSyncTransport().m_bOpen);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PadLayoutTest,
                         testing::Values(static_cast<PadDevice>(&sim::models::mousePad), &PadOfOtherLayout,
                                         &PadOfLongReports),
                         [](const testing::TestParamInfo<PadDevice>& info) {
                             if (info.param == &PadOfOtherLayout)
                                 return "Offset";
                             return info.param == &PadOfLongReports ? "Long" : "Plain";
                         });

TEST_F(PadPageTest, SyncChannelOnABadPathLeavesOneThreadThatAReopenReplaces)
{
    m_page->OpenSyncChannel(L"\\\\?\\hid#none");
    EXPECT_FALSE(m_page->GetSyncTransport().m_bOpen);
    EXPECT_TRUE(m_page->IsSyncThreadRunning());
    m_page->OpenSyncChannel(FindPath(m_id, 1, 3).c_str());
    EXPECT_TRUE(m_page->GetSyncTransport().m_bOpen);
    EXPECT_TRUE(m_page->IsSyncThreadRunning());
    m_page->CloseSyncChannel();
    m_page->CloseSyncChannel();
    EXPECT_FALSE(m_page->IsSyncThreadRunning());
}

TEST_F(PadPageTest, LightThreadRendersTheBlocksModeAndIdlesWhileClosed)
{
    Light(3, 4);  // static, fastest
    m_page->StartLightThread();
    ::usleep(150'000);
    EXPECT_EQ(m_page->Light().GetLed(0).level, 0) << "closed: nothing rendered";
    Open();
    EXPECT_TRUE(WaitUntil([&] { return m_page->Light().GetLed(14).level == 255; }));
    const LedColor led = m_page->Light().GetLed(14);
    EXPECT_EQ(led.red, 0x11);
    EXPECT_EQ(led.blue, 0x33);
    Light(8, 4);
    EXPECT_TRUE(WaitUntil([&] { return m_page->Light().GetLed(0).level == 0; }));
    m_page->StopLightThread();
    EXPECT_FALSE(m_page->IsLightThreadRunning());
}

// A pass is a 1 ms wait and a 1 ms sleep, each to the next tick: spectrum at speed 2 (a frame
// every fourth pass) shows a frame every eighth tick, though the thread sleeps through the passes
// between.
TEST_F(PadPageTest, LightPassesTakeTwoTicks)
{
    ManualClockThread thread{m_page};
    Win32ManualClock& clock = thread.clock;
    Open();
    Light(1, 2);
    m_page->StartLightThread();
    // The thread is back asleep once its deadline is ahead.
    const auto asleep = [&] { return thread.Asleep(); };
    std::vector<int> frames;
    std::uint64_t shown = m_page->Light().Version();
    for (int tick = 1; tick <= 24; ++tick) {
        ASSERT_TRUE(asleep()) << "tick " << tick;
        clock.AdvanceNs(kWin32TickNs);
        ASSERT_TRUE(asleep()) << "tick " << tick;
        if (m_page->Light().Version() != shown) frames.push_back(tick);
        shown = m_page->Light().Version();
    }
    EXPECT_EQ(frames, (std::vector<int>{8, 16, 24}));
}

// While the page is not the current one its frames go nowhere: the thread leaves the clock and
// sleeps until the page shows again, then renders the frames it missed, so the spectrum stands
// where it would have had the thread run all along (a frame every eighth tick).
TEST_F(PadPageTest, LightThreadSleepsWhileThePageIsNotShownAndResumesInPhase)
{
    ManualClockThread thread{m_page};
    Win32ManualClock& clock = thread.clock;
    Open();
    Light(1, 2);
    m_page->StartLightThread();
    const auto onClock = [&] { return thread.Asleep(); };
    for (int tick = 1; tick <= 24; ++tick) {
        ASSERT_TRUE(onClock()) << "tick " << tick;
        clock.AdvanceNs(kWin32TickNs);
    }
    ASSERT_TRUE(onClock());
    m_page->SetVisible(false);
    EXPECT_FALSE(m_page->AreFramesSeen());
    // The wait under way ends on tick 32; then the thread waits for the page instead.
    for (int tick = 25; tick <= 32; ++tick) {
        ASSERT_TRUE(WaitUntil([&] { return clock.SleeperCount() == 1; })) << "tick " << tick;
        clock.AdvanceNs(kWin32TickNs);
    }
    ASSERT_TRUE(WaitUntil([&] { return clock.SleeperCount() == 0; }));
    const std::uint64_t hidden = m_page->Light().Version();
    clock.AdvanceNs(800 * kWin32TickNs);
    ::usleep(20'000);
    EXPECT_EQ(clock.SleeperCount(), 0u) << "asleep on the page, not on the clock";
    EXPECT_EQ(m_page->Light().Version(), hidden) << "nothing rendered unseen";

    m_page->SetVisible(true);
    ASSERT_TRUE(onClock());
    // Tick 832: frame 104, as if the thread had never slept.
    light::CLightEngine reference;
    reference.Resize(15);
    reference.SetLightSetting(m_page->Light().GetLightSetting());
    for (int frame = 1; frame <= 104; ++frame) reference.RenderSpectrum();
    EXPECT_EQ(m_page->Light().GetLedColor(0), reference.GetLedColor(0));
    // And the next frame comes on the next eighth tick.
    std::uint64_t shown = m_page->Light().Version();
    std::vector<int> frames;
    for (int tick = 833; tick <= 848; ++tick) {
        clock.AdvanceNs(kWin32TickNs);
        ASSERT_TRUE(onClock()) << "tick " << tick;
        if (m_page->Light().Version() != shown) frames.push_back(tick);
        shown = m_page->Light().Version();
    }
    EXPECT_EQ(frames, (std::vector<int>{840, 848}));
}

// A page in a window of its own: the window hidden, or the page switched away, and nobody sees
// its frames; shown and switched back, they are seen again. A minimised window stays on the
// screen here, its frames with it.
TEST(PadPageWindow, FramesAreSeenOnlyWhileTheWindowShowsThePage)
{
    static CPaintManagerUI* routed = nullptr;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        LRESULT result = 0;
        if (routed != nullptr && routed->MessageHandler(msg, w, l, result)) return result;
        return DefWindowProcW(h, msg, w, l);
    };
    wc.lpszClassName = L"PadPageWindowTest";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, L"PadPageWindowTest", L"", 0, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    {
        CPaintManagerUI pm;
        pm.Init(hwnd, L"padwindow");
        routed = &pm;
        auto* root = new CHorizontalLayoutUI;
        auto* page = new CJunovaMousePadDevice;
        root->Add(page);
        pm.AttachDialog(root);

        const struct {
            const char* step;
            int show;  // a ShowWindow command, or -1: switch the page away, -2: back
            bool seen;
        } steps[] = {
            {"shown", SW_SHOW, true},       {"hidden to the tray", SW_HIDE, false},
            {"shown again", SW_SHOW, true}, {"minimised", SW_MINIMIZE, true},
            {"restored", SW_RESTORE, true}, {"another page", -1, false},
            {"this page", -2, true},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.step);
            if (s.show >= 0)
                ShowWindow(hwnd, s.show);
            else
                page->SetVisible(s.show == -2);
            EXPECT_EQ(page->AreFramesSeen(), s.seen);
        }
        routed = nullptr;
    }
    DestroyWindow(hwnd);
}

TEST_F(PadPageTest, BatteryQueryGoesToTheHostWithTheLevel)
{
    HostWindow host;
    m_page->SetHostWindow(host.hwnd);
    m_page->QueryPowerStatus();  // closed: nothing
    EXPECT_TRUE(HostWindow::messages.empty());
    Open();
    ASSERT_TRUE(m_memory->write("status", 4, 66));
    m_page->QueryPowerStatus();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Hex(Sent()[0], 0, 8), "04 20 00 1A 06 00 00 00");
    ASSERT_EQ(HostWindow::messages.size(), 1u);
    EXPECT_EQ(HostWindow::messages[0], (std::pair<UINT, WPARAM>{0xD01, 66}));
}

// The pad's and the headset's rows of "default_light.json": the light threads' nine modes in
// their order, each with its device code.
TEST(PadHeadsetLightRows, NineModesInTheLightThreadsOrderWithTheirCodes)
{
    JsonFileHelper files;
    const Json::Value lights =
        files.LoadJsonFile((CPaintManagerUI::GetInstancePath() + L"DefaultData\\default_light.json").GetData());
    const std::vector<std::wstring> names = {
        L"light_mode_wave",  L"light_mode_spectrum", L"light_mode_breath",       L"light_mode_static", L"light_mode_blink",
        L"light_mode_area",  L"light_mode_chase",    L"light_mode_chase_pairs", L"light_mode_off"};
    struct Row {
        int row;
        std::vector<std::uint32_t> codes;
    } rows[] = {
        {2, {0x01, 0x02, 0x05, 0x03, 0x04, 0x06, 0x07, 0x08, 0x00}},
        {3, {0x01, 0x02, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x00}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        std::vector<CDuiString> read;
        std::vector<int> shown;
        std::vector<std::uint32_t> codes;
        ASSERT_TRUE(page_lists::ReadLightModes(lights, r.row, read, shown, codes));
        ASSERT_EQ(read.size(), names.size());
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(read[i].GetData(), names[i]) << i;
        EXPECT_EQ(codes, r.codes);
        EXPECT_EQ(shown, std::vector<int>(9, 1));
    }
}

// The shipped templates of both pages start on a mode of those rows, at a brightness and speed
// of the devices' scales.
TEST(PadHeadsetLightRows, TemplatesStartOnAKnownModeBrightnessAndSpeed)
{
    JsonFileHelper files;
    for (const wchar_t* name : {L"MousePad.Json", L"HD.Json"}) {
        SCOPED_TRACE(std::string(name, name + std::wcslen(name)));
        const Json::Value profile =
            files.LoadJsonFile((CPaintManagerUI::GetInstancePath() + L"DefaultData\\" + name).GetData());
        const Json::Value& light = profile["Device"][0]["LightInfo"];
        ASSERT_TRUE(light.isObject());
        EXPECT_GE(light["SelectItem"].asInt(), 0);
        EXPECT_LE(light["SelectItem"].asInt(), 8);
        EXPECT_GE(light["Light"].asInt(), 0);
        EXPECT_LE(light["Light"].asInt(), 4);
        EXPECT_GE(light["Speed"].asInt(), 0);
        EXPECT_LE(light["Speed"].asInt(), 4);
    }
}
