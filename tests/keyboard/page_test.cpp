// The keyboard page on the simulated keyboard: opening, its light thread, and its sync threads
// with what they hand to the UI thread. The UI thread is this test's, its timers driven by the
// off-screen host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "device_io/JsonFileHelper.h"
#include "KeyboardFixture.h"
#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "panels/DeviceOption.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIlib.h"
#include "support/light_files.h"
#include "support/page_host.h"

using namespace keyboard_test;

namespace {

template <typename F>
bool WaitUntil(F done)
{
    // At most 3000 polls with about 1 ms of sleep between them; done() is checked once more at the
    // end, so a condition met during the last sleep still counts. The predicates below that
    // advance host time do so on every poll.
    for (int i = 0; i < 3000 && !done(); ++i)
        ::usleep(1000);
    return done();
}

// SetUp builds the page, hosts it off-screen, points the data folder into the test's folder, names
// its files, then plugs the simulated keyboard and opens the command transport; TearDown undoes
// this in reverse.
class KeyboardPageTest : public KeyboardTest {
protected:
    void SetUp() override
    {
        KeyboardTest::SetUp();
        m_page = new CJunovaKeyboardDevice;
        m_entry = testsupport::HostPageWithEntry(m_pm, L"keyboardpage", m_page, m_host);
        // A fatal failure in SetUp stops the test body from running, so the tests never see a null
        // entry.
        ASSERT_NE(m_entry, nullptr);
        m_page->SetLedCount(keyboard::kLedCount);
        // The page's user folder lives in the test's folder.
        const char* old = std::getenv("XDG_DATA_HOME");
        // The previous value is kept so TearDown can restore it, or unset the variable if it was
        // unset before.
        m_oldDataHome = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
        m_page->SetModelName(L"keyboard");
        m_page->SetProfileFileName(L"p1");
        m_page->SetConfigFileName(L"pelmo_light");
        m_page->SetDefaultLightIndex(0);
        Plug();
        OpenOn(m_page->GetCommandTransport(), false);
    }
    void TearDown() override
    {
        // Both sync channels and the light thread are stopped before the host is released and
        // before the base TearDown runs.
        m_page->CloseSyncChannel(keyboard::kSyncCable);
        m_page->CloseSyncChannel(keyboard::kSyncReceiver);
        m_page->StopLightThread();
        m_host.reset();
        if (m_oldDataHome)
            ::setenv("XDG_DATA_HOME", m_oldDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        KeyboardTest::TearDown();
    }
    void Effect(int effect)
    {
        // Starts from the page's current setting, so only the effect and Light change.
        PackedLightSetting s = m_page->Light().GetLightSetting();
        s.info.SelectItem = static_cast<BYTE>(effect);
        s.info.Light = 4;
        m_page->Light().SetLightSetting(s);
    }

    CPaintManagerUI m_pm;
    std::unique_ptr<CUIHostOffscreen> m_host;
    CJunovaKeyboardDevice* m_page = nullptr;
    CDeviceOptionUI* m_entry = nullptr;
    std::optional<std::string> m_oldDataHome;
};

// The profile document the page keeps in its user folder.
Json::Value ReadDocument(const std::filesystem::path& path)
{
    JsonFileHelper helper;
    return helper.LoadJsonFile(Utf8ToDuiString(path.string()));
}

}  // namespace

TEST_F(KeyboardPageTest, OpeningReadsTheDeviceStoresItsSettingsAndStartsTheLightThread)
{
    // Profile 2 is active: its block at 66 holds static (code 6), brightness 3, speed byte 1,
    // direction 1, colour 11 22 33, ZZCC mode 2, W 1, six-key 0, Win lock 1, custom group 2.
    ASSERT_TRUE(m_memory->write("settings", 0, 2));
    // The bytes start at 66 + 1; together with the writes at 66 + 18 and 66 + 25 they fill profile
    // 2's block, which starts at 66.
    ASSERT_TRUE(m_memory->write("settings", 66 + 1, Bytes{6, 3, 1, 1, 0, 0x11, 0x22, 0x33}));
    ASSERT_TRUE(m_memory->write("settings", 66 + 18, Bytes{2, 1, 0, 1}));
    ASSERT_TRUE(m_memory->write("settings", 66 + 25, 2));
    // The command list that follows is the whole opening exchange, checked command by command in
    // order.
    m_page->OnDeviceOpened();
    const std::vector<int> expected = {0x01, 0x03, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
                                       0x1B, 0x1B, 0x1B, 0x02, 0x05, 0x05};
    EXPECT_EQ(Commands(), expected);
    EXPECT_EQ(Hex(Sent().back()), "04 69 00 05 22 42 00 00") << "profile 2's block read at 66";
    EXPECT_EQ(m_page->Commands().MappedKeyCount(), 126);
    EXPECT_EQ(m_page->GetCurrentProfile(), 2);

    const Json::Value doc = ReadDocument(m_dir / "data" / "Dodaruvuri" / "keyboard" / "p1.Json");
    const Json::Value& light = doc["Device"][0]["LightInfo"];
    const Json::Value& stages = doc["Device"][0]["SystemStages"];
    EXPECT_EQ(light["SelectItem"].asInt(), 6);
    EXPECT_EQ(light["Light"].asInt(), 3);
    // The device's speed byte was 1 but the document holds 3, so the page converts the speed
    // rather than copying it.
    EXPECT_EQ(light["Speed"].asInt(), 3);
    EXPECT_EQ(light["Fx"].asInt(), 1);
    EXPECT_EQ(light["Red"].asInt(), 0x11);
    EXPECT_EQ(light["Green"].asInt(), 0x22);
    EXPECT_EQ(light["Blue"].asInt(), 0x33);
    EXPECT_EQ(light["ZZCCLedMode"].asInt(), 2);
    EXPECT_EQ(light["CustomGroup"].asInt(), 2);
    EXPECT_EQ(stages["WFlag"].asInt(), 1);
    EXPECT_EQ(stages["Key6Flag"].asInt(), 0);
    EXPECT_EQ(stages["WinFlag"].asInt(), 1);
    // The device gave no repeat delay, so this value comes from the template.
    EXPECT_EQ(stages["RepeatDelay"].asInt(), 1) << "kept from the template";

    // The next write goes to block 0 with byte 0 = 0 whatever profile the device is on.
    ClearLogs();
    m_page->WriteSettings(0, 0, 1, 0, 0);
    ASSERT_EQ(Commands(), (std::vector<int>{0x01, 0x06, 0x02}));
    // The settings write is the second report sent, between the 0x01 and 0x02 commands.
    const Bytes write = Sent()[1];
    EXPECT_EQ(Hex(Bytes(write.begin() + 3, write.begin() + 9), 6), "06 22 00 00 00 00");
    EXPECT_EQ(write[9], 6) << "static goes out as its code";

    EXPECT_TRUE(m_page->IsLightThreadRunning());
    // The thread renders the static colour onto the LEDs.
    EXPECT_TRUE(WaitUntil([&] { return m_page->Light().GetLed(0).red == 0x11; }));
    // Opening again while the thread runs must leave a thread running.
    m_page->OnDeviceOpened();
    EXPECT_TRUE(m_page->IsLightThreadRunning()) << "restarted";
    m_page->StopLightThread();
    EXPECT_FALSE(m_page->IsLightThreadRunning());
}

TEST_F(KeyboardPageTest, ApplyingLightSettingsRestartsOnlyAChangedOrCustomEffect)
{
    m_page->Commands().ReadDeviceInfo();
    m_page->LoadProfile();
    // Each apply clears the logs just before ApplyLightSettings, so Commands() afterwards holds
    // only what that call sent. CustomGroup is cleared so the custom effect picks group 0.
    const auto apply = [&](int effect) {
        PackedLightSetting s = m_page->GetLightInfo();
        s.info.SelectItem = static_cast<BYTE>(effect);
        s.info.CustomGroup = 0;
        m_page->SetLightInfo(s);
        ClearLogs();
        m_page->ApplyLightSettings();
    };
    apply(7);
    // A reactive key press gives key 64 fade state 1; the calls below show whether an apply keeps
    // that state or resets it.
    m_page->Effects().OnReactiveKey(64, 1);
    ASSERT_EQ(m_page->Effects().FadeState(64), 1);
    apply(7);
    EXPECT_EQ(m_page->Effects().FadeState(64), 1) << "same effect: its state runs on";
    apply(8);
    EXPECT_EQ(m_page->Effects().FadeState(64), 0) << "another effect starts afresh";
    // Only the last apply (effect 8) is in the logs: changing a non-custom effect sends nothing to
    // the device.
    EXPECT_TRUE(Commands().empty());

    // The custom effect reloads its group from the profile and sends it, every time.
    std::vector<LedColor> colours = m_page->Profile().GetCustomLightMode(0, keyboard::kLedCount);
    // LED 5's new colour in group 0; full level 255 keeps it undimmed.
    colours[5] = LedColor{0x11, 0x22, 0x33, 255};
    m_page->Profile().SetCustomLightColor(colours, 0);
    m_page->Profile().SetCustomLightModeGroupIndex(0);
    for (int round = 0; round < 2; ++round) {
        apply(20);
        // Both rounds send the same seven 0x0B commands, so the custom group is sent again even
        // when the effect has not changed.
        EXPECT_EQ(Commands(), std::vector<int>(7, 0x0B)) << round;
    }
    EXPECT_EQ(m_page->Light().GetLed(5).green, 0x22);
    // Slot 5 at three bytes per slot starts at byte 5 × 3 = 15 of the light memory.
    EXPECT_EQ(*m_memory->read("light", 15, 3), (Bytes{0x11, 0x22, 0x33}));
}

// The sequence modes 0 and 19 read the config entries of their own numbers; the user effects,
// numbered after the keyboard's 31 modes, count from entry 0 as their names do.
TEST_F(KeyboardPageTest, SequenceModesAndUserEffectsPlayTheirOwnConfigEntries)
{
    m_page->LoadProfile();
    const std::filesystem::path folder = m_dir / "data" / "Dodaruvuri" / "keyboard";
    // The config has entries 0, 1 and 19; the cases expect e0 to have 1 step with red 10, e1 2
    // steps with red 11, and e19 3 steps with red 29.
    testsupport::WriteLightConfig(folder / "pelmo_light.config", 0, 20, {{0, "e0"}, {1, "e1"}, {19, "e19"}});
    testsupport::WriteLightFile(folder, "e0", 1, 10);
    testsupport::WriteLightFile(folder, "e1", 2, 11);
    testsupport::WriteLightFile(folder, "e19", 3, 29);
    m_page->LoadMacroAndLightLists();
    // The keyboard's 31 modes are numbered 0 to 30, so effect 31 is user entry 0 and effect 32 is
    // user entry 1.
    ASSERT_EQ(m_page->GetLightModeNames().size(), 31u);

    const struct {
        int effect, steps, red;
    } cases[] = {{0, 1, 10}, {19, 3, 29}, {31, 1, 10}, {32, 2, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        PackedLightSetting s = m_page->GetLightInfo();
        s.info.SelectItem = static_cast<BYTE>(c.effect);
        m_page->SetLightInfo(s);
        m_page->ApplyLightSettings();
        EXPECT_EQ(m_page->Light().GetStepCount(), c.steps);
        // After one play, LED 0 shows the red of the entry the effect picked.
        m_page->Light().PlayLightSequence();
        EXPECT_EQ(m_page->Light().GetLed(0).red, c.red);
    }
}

TEST_F(KeyboardPageTest, RestoringTheDefaultProfileRewritesTheDocument)
{
    m_page->LoadProfile();
    PackedLightSetting s = m_page->GetLightInfo();
    // The red value 7 is saved first, so the 255 read afterwards can only come from the restore.
    s.info.Red = 7;
    m_page->SetLightInfo(s);
    m_page->SaveProfile();
    m_page->RestoreDefaultProfile();
    const Json::Value doc = ReadDocument(m_dir / "data" / "Dodaruvuri" / "keyboard" / "p1.Json");
    EXPECT_EQ(doc["Device"][0]["LightInfo"]["Red"].asInt(), 255) << "the template's";
    EXPECT_EQ(m_page->GetLightInfo().info.Red, 255);
}

TEST_F(KeyboardPageTest, CableKeyEventsLightTheNeighboursReceiverKeysDoNot)
{
    m_page->Commands().ReadDeviceInfo();
    Effect(25);
    m_page->OpenSyncChannel(NotificationPath(false).c_str(), keyboard::kSyncCable);
    m_page->OpenSyncChannel(NotificationPath(true).c_str(), keyboard::kSyncReceiver);
    // Device key 0x23 is the one LED 0x23's default names; find its LED through the map.
    int led = -1;
    // Stops at the first LED mapped to device key 0x23.
    for (int j = 0; j < keyboard::kLedCount && led < 0; ++j)
        if (m_page->Commands().LedKeyPosition(j) == 0x23)
            led = j;
    ASSERT_GE(led, 0);
    int column = 0;
    int row = 0;
    ASSERT_TRUE(keyboard::FindInMatrix(led, column, row));
    // The neighbour one row down, or one row up when the key is on row 5, the last of the six; for
    // example row 5 gives row 4.
    const int below = keyboard::kKeyMatrix[column][row + 1 < 6 ? row + 1 : row - 1];

    // The receiver's key goes first; a fixed 100 ms sleep is used because the absence of a change
    // can't be polled for.
    ASSERT_TRUE(m_receiverFw->keyDown(0x23));
    ::usleep(100'000);
    EXPECT_EQ(m_page->Light().KeyLevel(led), 0) << "the receiver's thread does not forward keys";

    ASSERT_TRUE(m_cableFw->keyDown(0x23));
    // The key and then its neighbours are lit by the device thread: wait for the last of them.
    EXPECT_TRUE(WaitUntil([&] { return m_page->Light().KeyLevel(led) == 255 && m_page->Light().KeyLevel(below) == 150; }))
        << int(m_page->Light().KeyLevel(led)) << " " << int(m_page->Light().KeyLevel(below));
}

TEST_F(KeyboardPageTest, ProfileSwitchReachesTheUiThread)
{
    m_page->Commands().ReadDeviceInfo();
    m_page->OpenSyncChannel(NotificationPath(false).c_str(), keyboard::kSyncCable);
    // Profile 3 is stored in the device memory before the switch is sent, so reading the settings
    // after the switch finds it.
    ASSERT_TRUE(m_memory->write("settings", 0, 3));
    ASSERT_TRUE(m_cableFw->switchMode(5));
    // Nothing changes until the UI thread runs its timers.
    ::usleep(100'000);
    EXPECT_EQ(m_page->GetCurrentProfile(), 0);
    // Each poll advances the host by 16 ms so the UI thread's timers run and take what the sync
    // thread handed over.
    EXPECT_TRUE(WaitUntil([&] {
        m_host->AdvanceTime(16);
        return m_page->GetCurrentProfile() == 3;
    }));
    // The mode value 5 from the switch ends up in byte 17 of the settings image.
    EXPECT_EQ(m_page->Commands().SettingsImage()[17], 5);
}

TEST_F(KeyboardPageTest, ResyncRunsOnTheUiThreadAndTheTemplateResetOnce)
{
    m_page->Commands().ReadDeviceInfo();
    m_page->OpenSyncChannel(NotificationPath(false).c_str(), keyboard::kSyncCable);
    ClearLogs();
    // The logs were cleared first, so the two reads below come only from this request.
    ASSERT_TRUE(m_cableFw->requestTemplateReset());
    ::usleep(100'000);
    EXPECT_TRUE(Commands().empty());
    // A single 60 ms advance is enough for the UI thread to run the resync.
    m_host->AdvanceTime(60);
    EXPECT_EQ(Commands(), (std::vector<int>{0x05, 0x05}));
    EXPECT_FALSE(m_page->TakeTemplateReset()) << "taken by the resynchronisation";
}

// The page takes the code from where the keyboard's report descriptor puts it, so a keyboard
// whose notification collection is laid out otherwise, or whose reports are longer than the
// command reports (the code past byte 63), is heard the same.
class KeyboardNotifyLayoutTest : public KeyboardPageTest, public testing::WithParamInterface<sim::NotifyLayout> {
protected:
    void SetUp() override
    {
        // The layout is chosen before the base SetUp runs, which plugs and opens the keyboard.
        m_cableLayout = GetParam();
        KeyboardPageTest::SetUp();
    }
};

TEST_P(KeyboardNotifyLayoutTest, ResyncProfileSwitchAndKeyReachThePage)
{
    m_page->Commands().ReadDeviceInfo();
    // Effect 25 is the reactive effect this test puts in place before the resync.
    Effect(25);
    m_page->OpenSyncChannel(NotificationPath(false).c_str(), keyboard::kSyncCable);

    // The key first: a resync reads the device's effect over the reactive one.
    int led = -1;
    for (int j = 0; j < keyboard::kLedCount && led < 0; ++j)
        if (m_page->Commands().LedKeyPosition(j) == 0x23)
            led = j;
    ASSERT_GE(led, 0);
    ASSERT_TRUE(m_cableFw->keyDown(0x23));
    // The key is checked before the resync, because the resync reads the device's effect and
    // replaces the reactive one.
    EXPECT_TRUE(WaitUntil([&] { return m_page->Light().KeyLevel(led) == 255; }));

    ClearLogs();
    ASSERT_TRUE(m_cableFw->requestResync());
    EXPECT_TRUE(WaitUntil([&] {
        m_host->AdvanceTime(16);
        // Waits until at least two commands are logged, then checks that exactly the two reads
        // were sent.
        return Commands().size() >= 2;
    }));
    EXPECT_EQ(Commands(), (std::vector<int>{0x05, 0x05}));

    ASSERT_TRUE(m_memory->write("settings", 0, 3));
    ASSERT_TRUE(m_cableFw->switchMode(5));
    EXPECT_TRUE(WaitUntil([&] {
        m_host->AdvanceTime(16);
        return m_page->GetCurrentProfile() == 3;
    }));
    EXPECT_EQ(m_page->Commands().SettingsImage()[17], 5);
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardNotifyLayoutTest,
                         testing::Values(sim::NotifyLayout::Plain, sim::NotifyLayout::Offset,
                                         sim::NotifyLayout::Long),
                         [](const testing::TestParamInfo<sim::NotifyLayout>& info) {
                             // Gives each parameter a readable test name; any other layout value
                             // is named Plain.
                             switch (info.param) {
                             case sim::NotifyLayout::Offset:
                                 return "Offset";
                             case sim::NotifyLayout::Long:
                                 return "Long";
                             default:
                                 return "Plain";
                             }
                         });

TEST_F(KeyboardPageTest, ReopeningAChannelLeavesOneThread)
{
    const CDuiString path = NotificationPath(false).c_str();
    m_page->OpenSyncChannel(path, keyboard::kSyncCable);
    ::usleep(50'000);  // blocked in its read on a quiet channel: the close cuts it
    m_page->CloseSyncChannel(keyboard::kSyncCable);
    EXPECT_FALSE(m_page->IsSyncThreadRunning(keyboard::kSyncCable));
    m_page->OpenSyncChannel(path, keyboard::kSyncCable);
    m_page->OpenSyncChannel(path, keyboard::kSyncCable);
    EXPECT_TRUE(m_page->IsSyncThreadRunning(keyboard::kSyncCable));
    m_page->CloseSyncChannel(keyboard::kSyncCable);
    EXPECT_FALSE(m_page->IsSyncThreadRunning(keyboard::kSyncCable));
    // Channel number 6 is neither kSyncCable nor kSyncReceiver here, and opening it starts no
    // thread.
    m_page->OpenSyncChannel(path, 6);
    EXPECT_FALSE(m_page->IsSyncThreadRunning(6));
}

TEST_F(KeyboardPageTest, CustomKeyColourGoesToTheProfileAndTheDevice)
{
    m_page->Commands().ReadDeviceInfo();
    CKeyboardProfiledata& profile = m_page->Profile();
    // The profile is loaded from the shipped template with its user copy in the test's folder, so
    // saves can be read back from disk.
    profile.SetDefaultPath(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/keyboard.Json"));
    profile.SetUserPath(Utf8ToDuiString((m_dir / "keyboard-user.Json").string()));
    profile.LoadProfile(profile.GetUserPath());
    ClearLogs();

    struct Case {
        int effect;
        int group;
        bool sent;
    };
    // Only the last case sends: effect 6 does not, and neither does effect 20 with group 7; effect
    // 20 with group 0 does.
    for (const Case& c : {Case{6, 0, false}, Case{20, 7, false}, Case{20, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "effect " << c.effect << " group " << c.group);
        PackedLightSetting s{};
        s.info.SelectItem = static_cast<BYTE>(c.effect);
        s.info.CustomGroup = static_cast<BYTE>(c.group);
        s.info.Red = 0x11;
        s.info.Green = 0x22;
        s.info.Blue = 0x33;
        m_page->Light().SetLightSetting(s);
        // Logs are cleared on every round, so the check after the loop sees only the last case's
        // seven reports.
        ClearLogs();
        m_page->SetCustomKeyColor(5);
        EXPECT_EQ(!Commands().empty(), c.sent);
    }
    // LED 5 sits on slot 5: bytes 15 to 17 of group 0's table.
    EXPECT_EQ(Commands(), std::vector<int>(7, 0x0B));
    EXPECT_EQ(*m_memory->read("light", 15, 3), (Bytes{0x11, 0x22, 0x33}));
    // A fresh profile object read from the user file shows that the colour was saved to disk, not
    // only held in memory.
    CKeyboardProfiledata saved;
    saved.LoadProfile(profile.GetUserPath());
    const auto colours = saved.GetCustomLightMode(0, keyboard::kLedCount);
    EXPECT_EQ(colours[5].green, 0x22);
    // Index kLedCount is one past the last LED.
    m_page->SetCustomKeyColor(keyboard::kLedCount);  // past the LEDs: nothing
}

TEST_F(KeyboardPageTest, GroupsBeyondTheFirstArePaintedSavedAndSentOnTheirOwn)
{
    m_page->Commands().ReadDeviceInfo();
    CKeyboardProfiledata& profile = m_page->Profile();
    profile.SetDefaultPath(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/keyboard.Json"));
    profile.SetUserPath(Utf8ToDuiString((m_dir / "keyboard-user.Json").string()));
    profile.LoadProfile(profile.GetUserPath());
    const std::vector<LedColor> first = profile.GetCustomLightMode(0, keyboard::kLedCount);
    // Group 0's table on the device: slot 5 holds 5A 5A 5A.
    ASSERT_TRUE(m_memory->write("light", 15, Bytes{0x5A, 0x5A, 0x5A}));

    struct Case {
        const char* name;
        int group;
        bool fill;
    };
    for (const Case& c : {Case{"paint", 1, false}, Case{"fill", 3, true}}) {
        SCOPED_TRACE(c.name);
        PackedLightSetting s{};
        s.info.SelectItem = keyboard::kEffectCustom;
        s.info.Red = 0x11;
        s.info.Green = 0x22;
        s.info.Blue = 0x33;
        m_page->Light().SetLightSetting(s);
        // Group 1 (paint) and group 3 (fill) are absent from the profile, so loading them leaves
        // LED 5 black.
        m_page->SetCustomLightGroup(c.group);
        m_page->LoadCustomLightColors();
        EXPECT_EQ(m_page->Light().GetLed(5).green, 0) << "a group the profile lacked starts black";
        ClearLogs();
        if (c.fill)
            m_page->FillCustomLightColors(1);
        else
            m_page->SetCustomKeyColor(5);
        EXPECT_EQ(Commands(), std::vector<int>(7, 0x0B));
        // Each group's table is 512 bytes, so slot 5 of group 1 is at 512 + 15 = 527 and of group
        // 3 at 1536 + 15 = 1551.
        const std::uint32_t table = static_cast<std::uint32_t>(c.group) * 512;
        EXPECT_EQ(*m_memory->read("light", table + 15, 3), (Bytes{0x11, 0x22, 0x33}));
        EXPECT_EQ(*m_memory->read("light", 15, 3), (Bytes{0x5A, 0x5A, 0x5A})) << "group 0 untouched";

        CKeyboardProfiledata saved;
        saved.LoadProfile(profile.GetUserPath());
        const std::vector<LedColor> stored = saved.GetCustomLightMode(c.group, keyboard::kLedCount);
        EXPECT_EQ(stored[5].red, 0x11);
        EXPECT_EQ(stored[5].green, 0x22);
        EXPECT_EQ(stored[5].blue, 0x33);
        const std::vector<LedColor> kept = saved.GetCustomLightMode(0, keyboard::kLedCount);
        // Group 0 is compared byte for byte, including the level, against the copy taken before
        // any changes.
        for (int i = 0; i < keyboard::kLedCount; ++i)
            ASSERT_EQ(std::memcmp(&kept[i], &first[i], sizeof(LedColor)), 0) << "group 0, LED " << i;

        // Loaded again, the group's colours come back onto the LEDs.
        m_page->Light().SetLed(5, {0, 0, 0}, 255);
        m_page->LoadCustomLightColors();
        EXPECT_EQ(m_page->Light().GetLed(5).green, 0x22);
    }
}

TEST_F(KeyboardPageTest, KeyLightsGoOutAtTheirLevels)
{
    m_page->Commands().ReadDeviceInfo();
    CKeyboardProfiledata& profile = m_page->Profile();
    profile.SetDefaultPath(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/keyboard.Json"));
    profile.SetUserPath(Utf8ToDuiString((m_dir / "keyboard-user.Json").string()));
    profile.LoadProfile(profile.GetUserPath());
    std::vector<LedColor> colours = profile.GetCustomLightMode(1, keyboard::kLedCount);
    // Level 128 is half of full; the device copy below is dimmed by it.
    colours[5] = LedColor{0x80, 0x40, 0x20, 128};
    profile.SetCustomLightColor(colours, 1);
    // The effect is 6, yet WriteKeyLights sends the group named by CustomGroup; group 40 is not in
    // the profile, so nothing is sent for it.
    for (int group : {1, 40}) {
        SCOPED_TRACE(group);
        PackedLightSetting s{};
        s.info.SelectItem = 6;
        s.info.CustomGroup = static_cast<BYTE>(group);
        m_page->Light().SetLightSetting(s);
        ClearLogs();
        m_page->WriteKeyLights();
        EXPECT_EQ(Commands(), group == 1 ? std::vector<int>(7, 0x0B) : std::vector<int>{}) << "only a group the profile holds";
    }
    // LED 5 sits on slot 5 of group 1's table, at half level.
    EXPECT_EQ(*m_memory->read("light", 512 + 15, 3), (Bytes{0x40, 0x20, 0x10}));
    EXPECT_EQ(m_page->Light().GetLed(5).red, 0x80) << "the LEDs keep the colours, the device gets them dimmed";
}

TEST_F(KeyboardPageTest, SelectedKeyAssignmentNeedsASelectedKey)
{
    CKeyboardProfiledata& profile = m_page->Profile();
    profile.SetDefaultPath(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/keyboard.Json"));
    profile.SetUserPath(Utf8ToDuiString((m_dir / "keyboard-user.Json").string()));
    profile.LoadProfile(profile.GetUserPath());
    KeyInfo info = profile.GetKeyAssignments()[64];
    info.current = KeyAssignment::FromPacked(64, 0x200104);
    m_page->SetSelectedKeyAssignment(info);  // nothing selected yet
    // With no key selected, key 64's current assignment still equals its default.
    EXPECT_EQ(profile.GetKeyAssignments()[64].current.Packed(), profile.GetKeyAssignments()[64].defaults.Packed());
    m_page->SelectKey(64);
    // Selecting -1 does not clear the earlier selection: the assignment below still reaches key
    // 64.
    m_page->SelectKey(-1);
    m_page->SetSelectedKeyAssignment(info);
    EXPECT_EQ(m_page->GetKeyAssignments()[64].current.Packed(), 0x200104u);
}

TEST_F(KeyboardPageTest, StaticFrameCutByABatteryQueryGoesAgainWholeAfterIt)
{
    // The query below is the only one: the entry's own would block this thread's timers.
    m_page->SetPowerLevel(0);
    m_entry->StartLinkTimer();
    m_host->AdvanceTime(50);
    // The light thread is stopped so LED 0 changes only through the SetLed calls below.
    m_page->StopLightThread();
    Effect(30);
    // LED 0's slot must lie inside the 126 slots of the 3 × 126-byte frame read back.
    const int slot = m_page->Commands().LedLightSlot(0);
    ASSERT_LT(slot, 126);
    const auto frameOnDevice = [&] { return *m_memory->read("frame", 0, 3 * 126); };
    const auto expected = [&](std::uint8_t red) {
        Bytes frame(3 * 126, 0);
        // Red is scaled by 255 and shifted right by 8: 0x40 gives 63 and 0x80 gives 127; every
        // other byte stays 0.
        frame[3 * slot] = static_cast<std::uint8_t>(red * 255 >> 8);
        return frame;
    };
    m_page->Light().SetLed(0, {0x40, 0, 0}, 255);
    ASSERT_TRUE(WaitUntil([&] {
        m_host->AdvanceTime(10);
        // Waits for both the frame and the pump resting, so the next frame starts from a still
        // pump.
        return frameOnDevice() == expected(0x40) && m_entry->IsLedFrameResting();
    }));
    // Copies the pump handed over before it rested run out first: an exchange that ends
    // clears the transport's busy flag, whoever set it.
    ASSERT_TRUE(WaitUntil([&] { return !m_page->IsLedFrameStreaming(); }));

    // The query holds the connection until its late reply; frames meanwhile lose their chunks.
    sim::Fault late;
    late.kind = sim::FaultKind::LateReply;
    late.command = 0x1A;
    // The 1.5 s delay is shorter than WaitUntil's roughly 3 s limit, so the waits below can
    // outlast the query.
    late.delay = std::chrono::milliseconds(1500);
    m_cableFw->injectFault(late);
    ClearLogs();  // the entry's own battery query ran at the opening
    // The query runs on its own thread because it blocks until the late reply; this thread keeps
    // running the timers.
    std::thread query([&] { m_page->QueryPowerStatus(); });
    const auto queried = [&] {
        const std::vector<int> sent = Commands();
        return std::find(sent.begin(), sent.end(), 0x1A) != sent.end();
    };
    EXPECT_TRUE(WaitUntil(queried));
    m_page->Light().SetLed(0, {0x80, 0, 0}, 255);
    const std::uint64_t tried = m_page->LedFramesTried();
    // At least two frame attempts while the query holds the connection show that the pump kept
    // trying and lost its chunks.
    EXPECT_TRUE(WaitUntil([&] {
        m_host->AdvanceTime(10);
        return m_page->LedFramesTried() >= tried + 2;
    }));
    EXPECT_EQ(frameOnDevice(), expected(0x40)) << "nothing of the new frame while the query runs";
    // Joined before the final checks, so the frames after this point run with the connection free.
    query.join();

    EXPECT_TRUE(WaitUntil([&] {
        m_host->AdvanceTime(10);
        return frameOnDevice() == expected(0x80);
    }));
    EXPECT_TRUE(WaitUntil([&] {
        m_host->AdvanceTime(10);
        return m_entry->IsLedFrameResting();
    })) << "once whole, the pump rests";
}

TEST_F(KeyboardPageTest, LedFramesStreamOffTheUiThreadOnlyInTheHostEffects)
{
    m_page->Commands().ReadDeviceInfo();
    ClearLogs();
    // Effects 6 and 20 are not host effects, so SendLedFrame sends nothing; the 100 ms sleep gives
    // any stray stream time to show up.
    for (int effect : {6, 20})
    {
        Effect(effect);
        m_page->SendLedFrame();
    }
    ::usleep(100'000);
    EXPECT_TRUE(Commands().empty());

    Effect(29);
    for (int shade = 1; shade <= 20; ++shade) {
        m_page->Light().SetLed(0, {static_cast<std::uint8_t>(shade), 0, 0}, 255);
        m_page->SendLedFrame();
    }
    // Frames that queue up behind a running stream are replaced: the device ends on the newest.
    EXPECT_TRUE(WaitUntil([&] { return (*m_memory->read("frame", 0, 1))[0] == 19 && Commands().size() % 7 == 0; }));
    const std::vector<int> sent = Commands();
    // No more than the 20 frames asked for: frames that were replaced never go out.
    EXPECT_LE(sent.size(), 20u * 7);
    for (int command : sent)
        EXPECT_EQ(command, 0x12);

    // The host's other effect streams as well.
    ClearLogs();
    Effect(30);
    m_page->Light().SetLed(0, {200, 0, 0}, 255);
    m_page->SendLedFrame();
    // One frame sends exactly seven 0x12 commands.
    EXPECT_TRUE(WaitUntil([&] { return Commands() == std::vector<int>(7, 0x12); }));
}
