// The mouse's blocks and its profile document: a read stored, a write taken from the profile, a
// stage switched on the mouse kept by the next write.
#include <gtest/gtest.h>

#include "MouseFixture.h"
#include "device_io/JsonFileHelper.h"
#include "devices/mouse/MouseProfileSync.h"

using namespace mouse_test;

namespace {

// Fixture that adds a profile document, loaded by LoadProfile from the mouse template and a user
// file in the test folder.
class MouseProfileSyncTest : public MouseTest {
protected:
    // Both paths are set before LoadProfile, which is handed the user path just set; tests that
    // check the file later reload from that same path.
    void LoadProfile()
    {
        m_profile.SetDefaultPath(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/mouse.Json"));
        m_profile.SetUserPath(Folder() + L"user.Json");
        m_profile.LoadProfile(m_profile.GetUserPath());
    }
    CMouseProfiledata m_profile;
};

}  // namespace

TEST_F(MouseProfileSyncTest, ReadIsStoredAndSaved)
{
    LoadProfile();
    Open(true);
    // Seeds the simulated settings block before the read: two bytes at offset 86 and the value 4
    // at offset 12; the later checks expect a frame interval of 100 and stage active 4 back from
    // the profile.
    ASSERT_TRUE(m_memory->write("settings", 86, Bytes{30, 0}));
    ASSERT_TRUE(m_memory->write("settings", 12, 4));
    mouse::DecodedSettings d;
    std::uint8_t slot = 0;
    ASSERT_EQ(m_commands.ReadSettings(m_codes, d, slot), kCmdSuccess);
    mouse::ReadState state;
    state.light.Fx = 1;
    // StoreReadSettings returns 0 here, fills state from the decoded read and the screen image,
    // and writes the same values into m_profile.
    EXPECT_EQ(mouse::StoreReadSettings(d, m_commands.ScreenImage(), state, m_profile), 0);
    EXPECT_EQ(state.frameInterval, 100);
    EXPECT_EQ(state.light.Fx, 1);  // the direction is not the device's

    // A second document loaded from the same user path shows the read reached the file, not only
    // the in-memory profile.
    CMouseProfiledata again;
    again.SetDefaultPath(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/mouse.Json"));
    again.SetUserPath(m_profile.GetUserPath());
    again.LoadProfile(again.GetUserPath());
    const LightInfoRecord light = again.GetLightInfo();
    EXPECT_EQ(light.SelectItem, 3);
    EXPECT_EQ(light.Speed, 2);
    EXPECT_EQ(light.Red, 0xFF);
    const MouseSystemStages system = again.GetSystemStages();
    EXPECT_EQ(system.PollingRate, 3);
    EXPECT_EQ(system.DormancyTime, 1);
    EXPECT_EQ(system.AntiShake, 2);
    EXPECT_EQ(again.GetFrameIntervalTime(), 100);
    again.GetDPIStages();
    EXPECT_EQ(again.GetStageActive(), 4);
    EXPECT_EQ(again.GetScreenStages()[6], 1);
}

TEST_F(MouseProfileSyncTest, WriteTakesTheProfileAndAStageSwitchedOnTheMouseStays)
{
    LoadProfile();
    Open(false);
    mouse::DecodedSettings d;
    std::uint8_t slot = 0;
    ASSERT_EQ(m_commands.ReadSettings(m_codes, d, slot), kCmdSuccess);
    std::uint8_t current = 0;
    // The switch decoded from 0x1123 on the cable sets the current slot to 3 and puts stage 2 into
    // byte 12 of the settings image before any write.
    mouse::ApplyProfileSwitch(mouse::DecodeSyncCode(0x1123, mouse::kSyncCable, true), m_commands, m_profile, current);
    EXPECT_EQ(current, 3);
    EXPECT_EQ(m_commands.SettingsImage()[12], 2);
    // The write is built from the profile, but byte 12 must still hold 2, the stage switched on
    // the mouse, rather than whatever the profile held.
    const auto sources = mouse::SourcesFromProfile(m_profile, 0, 1, 1920, 1080, 0);
    EXPECT_EQ(sources.stages.size(), 8u);
    ASSERT_EQ(m_commands.WriteSettings(0, sources, m_codes), kCmdSuccess);
    // Reads back the first 117 bytes of the settings block that the write produced in the
    // simulated memory.
    const Bytes block = Memory("settings", 0, 117);
    EXPECT_EQ(block[12], 2);
    // The template's first stage: on, 400 DPI, red.
    EXPECT_EQ(Hex(block.data() + 14, 9), "01 00 90 01 90 01 FF 00 00");
    // A slot-only switch leaves the stage.
    mouse::ApplyProfileSwitch(mouse::DecodeSyncCode(0x1005, mouse::kSyncCable, true), m_commands, m_profile, current);
    // The code 0x1005 changes only the slot; the profile's active stage stays 2.
    EXPECT_EQ(current, 5);
    EXPECT_EQ(m_profile.GetStageActive(), 2);
}
