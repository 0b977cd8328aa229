// The headset page on the simulated headset: its settings block on the wire, the LED frames
// handed off the UI thread, the battery, the resynchronisation and the light thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include "device_io/UserNotices.h"
#include "devices/headset/JunovaDO6533Device.h"
#include "peripheral_fixture.h"

namespace {

using devicetest::FindPath;
using devicetest::Hex;
using devicetest::HostWindow;
using devicetest::Simulator;
using devicetest::WaitUntil;
using sim::Bytes;

class HeadsetPageTest : public devicetest::PeripheralPageFixture<CJunovaDO6533Device, sim::models::HeadsetFirmware> {
protected:
    HeadsetPageTest() : PeripheralPageFixture({L"headsetpage", L"HD", L"hd-profile", 13, 3, &sim::models::headset, 3, 0}) {}

    void Light(int mode, int brightness, int speed, std::uint8_t red = 255)
    {
        PackedLightSetting s{};
        s.info.SelectItem = static_cast<BYTE>(mode);
        s.info.Light = static_cast<BYTE>(brightness);
        s.info.Speed = static_cast<BYTE>(speed);
        s.info.Red = red;
        m_page->SetLightInfo(s);
        m_page->ApplyLightSettings();
    }

    // A blank headset opened, which then refuses the light the profile keeps.
    void RefuseALight()
    {
        ASSERT_TRUE(m_memory->write("settings", 0, Bytes(512, 0)));
        Open();
        m_page->OnDeviceOpened();
        m_page->StopLightThread();
        m_fw->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x06, 0, 1});
        Light(3, 4, 1, 0x80);
        m_page->SaveProfile();
        EXPECT_EQ(m_page->WriteSettings(0, 0, 1, 0, 0), kCmdStatusFF);
    }
};

}  // namespace

TEST_F(HeadsetPageTest, BlockIsReadAtIndexTimes33AndWrittenAtTheSlot)
{
    ASSERT_TRUE(m_memory->write("settings", 0, Bytes(512, 0)));
    Open();
    EXPECT_EQ(m_page->ReadSettingsFromDevice(nullptr), kCmdSuccess);
    Light(3, 4, 1);
    Simulator().clearTraffic(m_id);
    EXPECT_EQ(m_page->WriteSettings(0, 0, 0, 0, 0), kCmdSuccess);
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(Hex(sent[0], 0, 4), "04 01 00 01");
    EXPECT_EQ(Hex(sent[1], 0, 17), "04 2A 01 06 15 00 00 00 00 09 04 03 00 00 FF 00 00");
    EXPECT_EQ(sent[1], [&] {
        Bytes expected = sent[1];
        std::fill(expected.begin() + 17, expected.end(), 0);
        return expected;
    }());
    EXPECT_EQ(Hex(sent[2], 0, 4), "04 02 00 02");

    // Profile 2: read as 24 and 10 bytes from 66; the write still goes to slot 0.
    ASSERT_TRUE(m_memory->write("settings", 0, 2));
    ASSERT_TRUE(m_memory->write("settings", 66 + 1, 0x0A));
    Simulator().clearTraffic(m_id);
    int profile = -1;
    EXPECT_EQ(m_page->ReadSettingsFromDevice(&profile), kCmdSuccess);
    EXPECT_EQ(profile, 2);
    const std::vector<Bytes> reads = Sent();
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(Hex(reads[0], 3, 4), "05 01 00 00");
    EXPECT_EQ(Hex(reads[1], 3, 4), "05 18 42 00");
    EXPECT_EQ(Hex(reads[2], 3, 4), "05 0A 5A 00");
    EXPECT_EQ(m_page->SettingsBlock().Page().bytes[1], 4) << "code 0x0A is mode 4";
    Simulator().clearTraffic(m_id);
    m_page->WriteSettings(0, 0, 0, 0, 0);
    EXPECT_EQ(Hex(Sent()[1], 3, 5), "06 15 00 00 00");
}

// A light the headset refused, or that found it gone, stays owed until an opening writes it;
// a write on a closed connection owes nothing.
TEST_F(HeadsetPageTest, LightTheHeadsetRefusedGoesToItAtTheNextOpening)
{
    ASSERT_NO_FATAL_FAILURE(RefuseALight());
    EXPECT_TRUE(m_page->IsSettingsWriteOwed());
    EXPECT_EQ(Hex(*m_memory->read("settings", 0, 9), 0, 9), "00 00 00 00 00 00 00 00 00");

    // Closed meanwhile: the write finds no device, and the debt stays.
    CHidTransport& t = m_page->GetCommandTransport();
    t.m_bOpen = FALSE;
    t.m_channelA.Close();
    EXPECT_NE(m_page->WriteSettings(0, 0, 1, 0, 0), kCmdSuccess);
    EXPECT_TRUE(m_page->IsSettingsWriteOwed());

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Hex(*m_memory->read("settings", 0, 9), 0, 9), "00 09 04 03 00 00 80 00 00");
    EXPECT_FALSE(m_page->IsSettingsWriteOwed());

    // A write that finds the connection closed with nothing owed leaves nothing owed.
    t.m_bOpen = FALSE;
    t.m_channelA.Close();
    EXPECT_NE(m_page->WriteSettings(0, 0, 1, 0, 0), kCmdSuccess);
    EXPECT_FALSE(m_page->IsSettingsWriteOwed());
}

// A light the headset refused outlasts the program: the next start's page, the headset
// plugged throughout, writes the profile's light at its opening and the mark goes.
TEST_F(HeadsetPageTest, LightTheHeadsetRefusedGoesToItAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(RefuseALight());
    EXPECT_EQ(UserFile("SettingsOwed.config"), "{\r\n   \"SettingsOwed\" : true\r\n}\r\n\r\n");

    ASSERT_NO_FATAL_FAILURE(StartAgain());
    EXPECT_EQ(Hex(*m_memory->read("settings", 0, 9), 0, 9), "00 00 00 00 00 00 00 00 00");
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Hex(*m_memory->read("settings", 0, 9), 0, 9), "00 09 04 03 00 00 80 00 00");
    EXPECT_EQ(ProfileColour(), "80 00 00");
    EXPECT_EQ(UserFile("SettingsOwed.config"), "(none)");
    EXPECT_FALSE(m_page->IsSettingsWriteOwed());
}

// A start that finds the profile document unreadable, the mark of a refused light present: the
// light owed went with the file, kept aside as it was. The headset keeps its own bytes, the
// profile starts from the template and the mark goes.
TEST_F(HeadsetPageTest, UnreadableProfileAtAStartSendsTheHeadsetNothing)
{
    ASSERT_NO_FATAL_FAILURE(RefuseALight());
    const std::string damaged = "{\"Device\": 7}";
    m_home.Write("Dodaruvuri/HD/hd-profile.Json", damaged);
    ASSERT_TRUE(m_memory->write("settings", 0, Bytes{0x00, 0x09, 0x02, 0x01, 0x00, 0x00, 0xFF, 0x80, 0x00}));
    ASSERT_NO_FATAL_FAILURE(StartAgain());
    user_notices::Take();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Hex(*m_memory->read("settings", 0, 9), 0, 9), "00 09 02 01 00 00 FF 80 00");
    EXPECT_EQ(UserFile("hd-profile.Json.unreadable-1"), damaged);
    EXPECT_EQ(ProfileColour(), "FF 00 00") << "the template's light";
    EXPECT_EQ(UserFile("SettingsOwed.config"), "(none)");
    EXPECT_FALSE(m_page->IsSettingsWriteOwed());
    std::vector<std::wstring> told;
    for (const UserNotice& notice : user_notices::Take()) told.push_back(notice.textId);
    EXPECT_EQ(told, std::vector<std::wstring>{L"file_kept_text"});
}

TEST_F(HeadsetPageTest, LedFrameIsTwelveReportsSentOffTheUiThread)
{
    Open();
    m_page->Light().SetLed(6, {255, 0, 0}, 255);
    m_page->SendLedFrame();
    ASSERT_TRUE(WaitUntil([&] { return m_page->FramesSent() == 1; }));
    const std::vector<Bytes> reports = m_fw->ledReports();
    ASSERT_EQ(reports.size(), 12u);
    EXPECT_EQ(Hex(reports[0], 0, 17), "FF 22 AA 00 00 00 00 00 00 00 F7 00 00 00 00 00 00");
    EXPECT_EQ(Hex(reports[1], 0, 17), "FF 22 AD 00 00 00 00 00 00 00 F7 00 00 00 00 00 00");
    const char* order[] = {"22 AA", "22 AD", "44 AA", "44 AD", "22 AB", "22 AE",
                           "44 AB", "44 AE", "22 AC", "22 AF", "44 AC", "44 AF"};
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(Hex(reports[i], 1, 2), order[i]) << i;
        if (i >= 4) {
            EXPECT_EQ(Hex(reports[i], 3, 14), Hex(Bytes(14, 0), 0, 14)) << i;
        }
    }

    // An all-off frame is still twelve; frames queued behind a running one give way to the newest.
    m_fw->clearLedReports();
    m_page->Light().FillLeds({0, 0, 0}, 0);
    m_page->SendLedFrame();
    ASSERT_TRUE(WaitUntil([&] { return m_page->FramesSent() == 2; }));
    EXPECT_EQ(m_fw->ledReports().size(), 12u);
    for (int shade = 1; shade <= 30; ++shade) {
        m_page->Light().SetLed(0, {0, 0, static_cast<std::uint8_t>(shade)}, 255);
        m_page->SendLedFrame();
    }
    // The newest frame (blue 30 at full level) arrives whole.
    EXPECT_TRUE(WaitUntil([&] { return m_fw->ledLevels(0x44)[2] == 29 && m_fw->ledReports().size() % 12 == 0; }));
    EXPECT_LE(m_page->FramesSent(), 32u);
    EXPECT_TRUE(m_fw->protocolErrors().empty());

    // A frame made for a connection that closed before it left goes nowhere.
    const unsigned before = m_fw->ledReports().size();
    m_page->GetCommandTransport().m_channelA.Close();
    m_page->SendLedFrame();
    ::usleep(50'000);
    EXPECT_EQ(m_fw->ledReports().size(), before);
}

TEST_F(HeadsetPageTest, BatteryAndResyncReachTheHost)
{
    HostWindow host;
    m_page->SetHostWindow(host.hwnd);
    Open();
    ASSERT_TRUE(m_fw->setBattery(55));
    m_page->QueryPowerStatus();
    EXPECT_EQ(Commands(), (std::vector<int>{0x1A}));
    EXPECT_EQ(Hex(Sent()[0], 0, 8), "04 20 00 1A 06 00 00 00");
    ASSERT_EQ(HostWindow::messages.size(), 1u);
    EXPECT_EQ(HostWindow::messages[0], (std::pair<UINT, WPARAM>{0xD01, 55}));

    HostWindow::messages.clear();
    Simulator().clearTraffic(m_id);
    const std::wstring path = FindPath(m_id, 3, 0);
    m_page->OpenSyncChannel(path.c_str());
    m_page->OpenSyncChannel(path.c_str());
    ASSERT_TRUE(m_memory->write("settings", 0, 1));
    ASSERT_TRUE(m_fw->requestResync());
    EXPECT_TRUE(WaitUntil([&] {
        m_host->AdvanceTime(16);
        return !HostWindow::messages.empty();
    }));
    EXPECT_EQ(Commands(), (std::vector<int>{0x05, 0x05, 0x05}));
    EXPECT_EQ(HostWindow::messages[0], (std::pair<UINT, WPARAM>{0xD00, 1}));
    m_page->CloseSyncChannel();
    EXPECT_FALSE(m_page->IsSyncThreadRunning());
}

TEST_F(HeadsetPageTest, LightThreadStaticRedGoesOutAs247AndChasesStayDark)
{
    Open();
    Light(3, 4, 4);
    m_page->StartLightThread();
    ASSERT_TRUE(WaitUntil([&] { return m_page->Light().GetLed(12).level == 255; }));
    m_page->SendLedFrame();
    // Both groups: the second one's reports come last in the frame.
    EXPECT_TRUE(WaitUntil([&] { return m_fw->ledLevels(0x22)[12 * 3] == 247 && m_fw->ledLevels(0x44)[0] == 247; }));
    // The rest of that frame is on its way: it must not mix with the next one.
    ASSERT_TRUE(WaitUntil([&] { return m_page->FramesSent() == 1; }));

    for (int mode : {6, 7}) {
        Light(mode, 4, 4);
        // The light thread takes the new mode on one of its next passes: the red is gone then.
        ASSERT_TRUE(WaitUntil([&] {
            for (int led = 0; led < 13; ++led)
                if (m_page->Light().GetLed(led).red != 0 && m_page->Light().GetLed(led).level != 0) return false;
            return true;
        })) << mode;
        m_fw->clearLedReports();
        const unsigned sent = m_page->FramesSent();
        m_page->SendLedFrame();
        ASSERT_TRUE(WaitUntil([&] { return m_page->FramesSent() == sent + 1; })) << mode;
        ASSERT_EQ(m_fw->ledReports().size(), 12u) << mode;
        EXPECT_EQ(m_fw->ledLevels(0x22), Bytes(39, 0)) << mode;
    }
}
