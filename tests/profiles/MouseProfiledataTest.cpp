/*
 * Tests the mouse profile data: DPI stages and their byte layout, system stages with the polling
 * rate kept in a separate member, the screen block against the top-level frame interval,
 * correction entries, and wrongly typed members. The fixture's SetUp installs a six-stage template
 * as the default path, and a profile without DPIStages falls back to it. Each test then loads its
 * own user profile through Load and checks getters or the in-memory JSON. Round trips also save
 * and reload into a second object.
 */
#include <cstring>

#include "ProfileFixture.h"
#include "device_io/MouseProfiledata.h"

namespace {

// Builds a DPIStages object with StageActive 2 and `count` stages. StageDPIX is dpiBase + i, for
// example 100..107 for Stages(8, 100); DPIY is 100 and the colour is 1, 2, 3.
std::string Stages(int count, int dpiBase)
{
    std::string text = R"({"StageActive": 2, "StageDPIs": [)";
    for (int i = 0; i < count; ++i) {
        text += (i ? "," : "");
        text += R"({"StageActive": 1, "StageXY": 0, "StageDPIX": )" +
                std::to_string(dpiBase + i) + R"(, "StageDPIY": 100, "StageColorR": 1,
                "StageColorG": 2, "StageColorB": 3})";
    }
    return text + "]}";
}

class MouseProfiledataTest : public ProfileFolder {
protected:
    // The base SetUp must run first because it creates the temporary folder that WriteText writes
    // into.
    void SetUp() override
    {
        ProfileFolder::SetUp();
        WriteText("mouse.Json", R"({"Device": [{"DPIStages": )" + Stages(6, 1000) + "}]}");
        m_data.SetDefaultPath(DuiPath("mouse.Json"));
    }

    void Load(const std::string& profile)
    {
        WriteText("user.Json", R"({"Device": [)" + profile + "]}");
        m_data.SetUserPath(DuiPath("user.Json"));
        m_data.LoadProfile(DuiPath("user.Json"));
    }

    CMouseProfiledata m_data;
};

}  // namespace

TEST_F(MouseProfiledataTest, DpiStagesRoundTripByteForByte)
{
    Load(R"({"DPIStages": {"StageActive": 0, "StageDPIs": [{"StageActive": 1, "StageXY": 1,
        "StageDPIX": 26000, "StageDPIY": 50, "StageColorR": 255, "StageColorG": 128,
        "StageColorB": 7}]}})");

    const std::vector<DpiStage> stages = m_data.GetDPIStages();

    ASSERT_EQ(stages.size(), 1u);
    // Nine bytes are compared: active, XY, DPIX 26000 = 0x6590 low byte first, DPIY 50 = 0x0032
    // low byte first, then R, G, B. So DpiStage must keep exactly this packed order at its start.
    const std::uint8_t expected[9] = {1, 1, 0x90, 0x65, 0x32, 0x00, 255, 128, 7};
    EXPECT_EQ(std::memcmp(&stages[0], expected, 9), 0);

    std::vector<DpiStage> changed = stages;
    changed[0].SetDpiY(800);
    // Appending a copy makes the written list longer than the stored one, so Save must add a
    // second stage entry.
    changed.push_back(changed[0]);
    m_data.SetDPIStages(changed);
    m_data.Save();
    CMouseProfiledata again;
    again.LoadProfile(DuiPath("user.Json"));
    const std::vector<DpiStage> back = again.GetDPIStages();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].DpiY(), 800);
    EXPECT_EQ(back[1].DpiX(), 26000);
}

// Stages of one profile never leak into the next one read.
TEST_F(MouseProfiledataTest, DpiStagesAreExactlyThoseOfTheCurrentProfile)
{
    // Eight stages are loaded first so that any stale entries would show when the four-stage
    // profile is read next.
    Load(R"({"DPIStages": )" + Stages(8, 100) + "}");
    EXPECT_EQ(m_data.GetDPIStages().size(), 8u);

    Load(R"({"DPIStages": )" + Stages(4, 200) + "}");
    const auto four = m_data.GetDPIStages();
    ASSERT_EQ(four.size(), 4u);
    // Stages(4, 200) numbers DPIX as 200 to 203, so 203 confirms that the last stage came from the
    // second profile.
    EXPECT_EQ(four[3].DpiX(), 203);
    EXPECT_EQ(m_data.GetStageActive(), 2);

    // A profile without stages shows the template's.
    Load(R"({"KeyList": []})");
    // The six stages with a first DPIX of 1000 come from the template that SetUp wrote to
    // mouse.Json.
    const auto fallback = m_data.GetDPIStages();
    ASSERT_EQ(fallback.size(), 6u);
    EXPECT_EQ(fallback[0].DpiX(), 1000);
}

TEST_F(MouseProfiledataTest, WritingFewerStagesKeepsTheRest)
{
    Load(R"({"DPIStages": )" + Stages(8, 100) + "}");
    // Two default stages are written over eight stored ones. Entries 0 and 1 change, and entry 7
    // keeps DPIX 100 + 7 = 107.
    std::vector<DpiStage> two(2);
    two[0].SetDpiX(5);

    m_data.SetDPIStages(two);
    m_data.SetStageActive(1);

    const Json::Value dpi = m_data.GetCurrentProfile()["DPIStages"];
    EXPECT_EQ(dpi["StageActive"], 1);
    ASSERT_EQ(dpi["StageDPIs"].size(), 8u);
    EXPECT_EQ(dpi["StageDPIs"][0]["StageDPIX"], 5);
    EXPECT_EQ(dpi["StageDPIs"][7]["StageDPIX"], 107);
}

TEST_F(MouseProfiledataTest, SystemStagesReadFlagsAndPollingRate)
{
    // DoubleClickTime 70000 keeps its low 16 bits (4464). SensorLif 5 and MotionSync true are both
    // expected to read as 1, and PollingRate reads 0 because ReportStages is absent.
    Load(R"({"SystemStages": {"DoubleClickTime": 70000, "MouseSpeed": 10,
        "PointerPrecision": 1, "ScorllPage": 1, "WheelScorlllinse": 3, "DormancyTime": 2,
        "AntiShake": 4, "SilentAltitudeItem": 1, "SensorLif": 5, "MotionSync": true}})");

    MouseSystemStages s = m_data.GetSystemStages();

    EXPECT_EQ(s.DoubleClickTime, 70000 & 0xFFFF);
    EXPECT_EQ(s.WheelScrollLines, 3);
    EXPECT_EQ(s.PollingRate, 0);  // no "ReportStages"
    EXPECT_EQ(s.DormancyTime, 2);
    EXPECT_EQ(s.SensorLif, 1);
    EXPECT_EQ(s.MotionSync, 1);

    // PollingRate is expected to be written to ReportStages.StageActive. SensorLif 7 is stored as
    // 1, and Unused is not written, which the count of ten members confirms.
    s.PollingRate = 3;
    s.SensorLif = 7;
    s.Unused = 9;
    m_data.SetSystemStages(s);
    const Json::Value p = m_data.GetCurrentProfile();
    EXPECT_EQ(p["ReportStages"]["StageActive"], 3);
    EXPECT_EQ(p["SystemStages"]["SensorLif"], 1);
    EXPECT_EQ(p["SystemStages"]["AntiShake"], 4);
    EXPECT_EQ(p["SystemStages"].size(), 10u);
}

TEST_F(MouseProfiledataTest, ScreenStagesAndFrameIntervalAreSeparate)
{
    // In the 13-byte block, OledMode sits at index 6 and PictureCount at 7. FrameIntervalTime 300
    // = 0x012C fills bytes 8 and 9 low byte first. The top-level FrameIntervalTime of 40 is a
    // different value.
    Load(R"({"ScreenStages": {"OledMode": 2, "PictureCount": 9, "FrameIntervalTime": 300},
        "FrameIntervalTime": 40})");

    MouseScreenBlock block = m_data.GetScreenStages();
    const MouseScreenBlock expected{0, 0, 0, 0, 0, 0, 2, 9, 0x2C, 0x01, 0, 0, 0};
    EXPECT_EQ(block, expected);
    EXPECT_EQ(m_data.GetFrameIntervalTime(), 40);

    // The top-level setter must not touch ScreenStages. Bytes 0x10, 0x00 written through the block
    // store 16 there and leave the top-level 55.
    m_data.SetFrameIntervalTime(55);
    EXPECT_EQ(m_data.GetCurrentProfile()["ScreenStages"]["FrameIntervalTime"], 300);
    block[8] = 0x10;
    block[9] = 0;
    m_data.SetScreenStages(block);
    EXPECT_EQ(m_data.GetCurrentProfile()["ScreenStages"]["FrameIntervalTime"], 16);
    EXPECT_EQ(m_data.GetFrameIntervalTime(), 55);
}

TEST_F(MouseProfiledataTest, CorrectInfoEntries)
{
    // The number 7 still counts as an entry and reads with zero fields, so the list has two
    // entries.
    Load(R"({"CorrectInfo": [{"CorrectName": "Glas \u00e9", "CorrectPixThresh": 3,
        "CorrectMinSq": 4, "CorrectSelect": 1}, 7]})");

    const auto entries = m_data.GetCorrectInfo();

    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].CorrectName, CDuiString(L"Glas \u00e9"));
    EXPECT_EQ(entries[0].CorrectPixThresh, 3);
    EXPECT_EQ(entries[0].CorrectMinSq, 4);
    EXPECT_EQ(entries[0].CorrectSelect, 1);
    EXPECT_EQ(entries[1].CorrectSelect, 0);
}

TEST_F(MouseProfiledataTest, WrongTypesReadAsMissing)
{
    // Every member has the wrong type. The stage list still yields two stages, and the string
    // "800" reads as DPIX 0.
    Load(R"({"DPIStages": {"StageActive": "2", "StageDPIs": [5, {"StageDPIX": "800"}]},
        "SystemStages": [1, 2], "ReportStages": 4, "ScreenStages": "x",
        "FrameIntervalTime": {}, "CorrectInfo": {"a": 1}})");

    const auto stages = m_data.GetDPIStages();
    ASSERT_EQ(stages.size(), 2u);
    EXPECT_EQ(stages[1].DpiX(), 0);
    EXPECT_EQ(m_data.GetStageActive(), 0);
    EXPECT_EQ(m_data.GetSystemStages().MouseSpeed, 0);
    EXPECT_EQ(m_data.GetScreenStages(), MouseScreenBlock{});
    EXPECT_EQ(m_data.GetFrameIntervalTime(), 0);
    EXPECT_TRUE(m_data.GetCorrectInfo().empty());

    // MouseSystemStages{1} sets only DoubleClickTime. Writing it over the array-typed SystemStages
    // is expected to make that value readable.
    m_data.SetSystemStages(MouseSystemStages{1});
    EXPECT_EQ(m_data.GetSystemStages().DoubleClickTime, 1);
}
