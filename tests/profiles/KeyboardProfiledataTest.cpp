/*
 * Tests the keyboard profile data's custom light colour groups and its system stage settings. Each
 * test loads a hand-written profile through Load. It then checks the colours and settings the
 * getters return, and the groups they create or extend under CustomLightMode.LightColorInfo.
 * Reading a group with a count is expected to create or lengthen that group in the JSON. Writing a
 * shorter list is expected to change only the leading entries. The last test feeds huge, negative
 * and wrongly typed values that must neither crash nor grow the document.
 */
#include "ProfileFixture.h"
#include "device_io/KeyboardProfiledata.h"

namespace {

class KeyboardProfiledataTest : public ProfileFolder {
protected:
    void Load(const std::string& profile)
    {
        WriteText("user.Json", R"({"Device": [)" + profile + "]}");
        m_data.SetUserPath(DuiPath("user.Json"));
        m_data.LoadProfile(DuiPath("user.Json"));
    }

    // Returns a copy of one group from the in-memory profile, which reflects any growth caused by
    // earlier reads.
    Json::Value Group(int group) const
    {
        return m_data.GetCurrentProfile()["CustomLightMode"]["LightColorInfo"][group];
    }

    CKeyboardProfiledata m_data;
};

// Builds `count` colour objects with the given Red, Green 2, Blue 3 and Alpha 255. Red marks which
// entries came from the file.
std::string Entries(int count, int red)
{
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        text += (i ? "," : "");
        text += R"({"Red": )" + std::to_string(red) +
                R"(, "Green": 2, "Blue": 3, "Alpha": 255})";
    }
    return text + "]";
}

}  // namespace

TEST_F(KeyboardProfiledataTest, MissingGroupIsCreatedAsZeroColours)
{
    Load(R"({"KeyList": []})");

    // With no CustomLightMode at all, asking for group 2 is expected to create groups 0 and 1 as
    // nulls and group 2 as 170 all-zero colours, Alpha included.
    const std::vector<LedColor> colors = m_data.GetCustomLightMode(2, 170);

    ASSERT_EQ(colors.size(), 170u);
    EXPECT_EQ(colors[169].red, 0);
    const Json::Value info = m_data.GetCurrentProfile()["CustomLightMode"]["LightColorInfo"];
    ASSERT_EQ(info.size(), 3u);
    EXPECT_TRUE(info[0].isNull());
    EXPECT_TRUE(info[1].isNull());
    ASSERT_EQ(info[2].size(), 170u);
    EXPECT_EQ(info[2][0], Parse(R"({"Red": 0, "Green": 0, "Blue": 0, "Alpha": 0})"));
}

TEST_F(KeyboardProfiledataTest, ShortGroupIsExtendedWithZeros)
{
    // The list from Entries is wrapped once more, so it becomes group 0 of LightColorInfo with 100
    // entries.
    Load(R"({"CustomLightMode": {"LightColorInfo": [)" + Entries(100, 9) + "]}}");

    // Reading 170 from a 100-entry group is expected to keep entries 0 to 99, with Alpha read into
    // level, and append zero colours up to 170 in the stored JSON.
    const std::vector<LedColor> colors = m_data.GetCustomLightMode(0, 170);

    EXPECT_EQ(colors[99].red, 9);
    EXPECT_EQ(colors[99].level, 255);
    EXPECT_EQ(colors[100].red, 0);
    EXPECT_EQ(Group(0).size(), 170u);
    EXPECT_EQ(Group(0)[169]["Alpha"], 0);
}

TEST_F(KeyboardProfiledataTest, CustomColoursRoundTripAndShortListsKeepTheRest)
{
    Load(R"({"CustomLightMode": {"LightColorInfo": [)" + Entries(5, 9) + "]}}");

    // Two colours written over a five-entry group replace entries 0 and 1; entry 2 still has red 9
    // after Save and reload.
    m_data.SetCustomLightColor({{1, 2, 3, 4}, {5, 6, 7, 8}}, 0);
    m_data.SetCustomLightModeGroupIndex(0);
    m_data.Save();
    CKeyboardProfiledata again;
    again.LoadProfile(DuiPath("user.Json"));

    const auto colors = again.GetCustomLightMode(0, 5);
    EXPECT_EQ(colors[1].red, 5);
    EXPECT_EQ(colors[1].level, 8);
    EXPECT_EQ(colors[2].red, 9);
    EXPECT_EQ(again.GetCustomLightModeGroupIndex(), 0);
    // Reading user.Json from disk shows that Save wrote the group index, not just the in-memory
    // profile.
    EXPECT_EQ(ReadJson("user.Json")["Device"][0]["CustomLightMode"]["CustomLightModeGroupIndex"], 0);
}

TEST_F(KeyboardProfiledataTest, SystemStagesKeepLow16Bits)
{
    // 65539 is 0x10003, so keeping the low 16 bits gives a PollingRate of 3.
    Load(R"({"SystemStages": {"Repeat": 3, "RepeatDelay": 2, "Key6Flag": 1,
        "PollingRate": 65539, "WFlag": 0, "WinFlag": 1, "Other": "kept"}})");

    KeyboardSystemStages s = m_data.GetSystemStages();

    EXPECT_EQ(s.PollingRate, 3);
    EXPECT_EQ(s.Repeat, 3);
    EXPECT_EQ(s.WinFlag, 1);
    s.WFlag = 1;
    m_data.SetSystemStages(s);
    EXPECT_EQ(m_data.GetCurrentProfile()["SystemStages"]["WFlag"], 1);
    // "Other" is not a struct field, yet it is expected to survive SetSystemStages.
    EXPECT_EQ(m_data.GetCurrentProfile()["SystemStages"]["Other"], "kept");
}

// Group numbers and member types come from files: none of them may crash or grow the
// document without bound.
TEST_F(KeyboardProfiledataTest, HostileGroupsAndTypes)
{
    // 2147483647 is the largest int. LightColorInfo holds a number, a string and an array mixing a
    // number with a string "Red".
    Load(R"({"CustomLightMode": {"CustomLightModeGroupIndex": 2147483647,
        "LightColorInfo": [7, "x", [1, {"Red": "r"}]]}})");

    const int group = m_data.GetCustomLightModeGroupIndex();
    EXPECT_EQ(group, 2147483647);
    EXPECT_EQ(m_data.GetCustomLightMode(group, 170).size(), 170u);
    EXPECT_EQ(m_data.GetCustomLightMode(-1, 3).size(), 3u);
    m_data.SetCustomLightColor({{1, 1, 1, 1}}, group);
    // Neither reading nor writing group 2147483647 may add groups, so the array keeps its three
    // entries.
    EXPECT_EQ(m_data.GetCurrentProfile()["CustomLightMode"]["LightColorInfo"].size(), 3u);

    const auto fromNumber = m_data.GetCustomLightMode(0, 2);
    EXPECT_EQ(fromNumber[0].red, 0);
    // Group 0 was the number 7; reading two colours replaces it with a two-entry group of zeros.
    EXPECT_EQ(Group(0).size(), 2u);
    const auto mixed = m_data.GetCustomLightMode(2, 2);
    EXPECT_EQ(mixed[1].red, 0);
    // A request for 1 << 30 colours is expected to be capped at 4096 entries.
    EXPECT_EQ(m_data.GetCustomLightMode(0, 1 << 30).size(), 4096u);

    // Reloading replaces the profile. A string SystemStages and an array CustomLightMode must read
    // as zeros.
    Load(R"({"SystemStages": "fast", "CustomLightMode": []})");
    EXPECT_EQ(m_data.GetSystemStages().PollingRate, 0);
    EXPECT_EQ(m_data.GetCustomLightModeGroupIndex(), 0);
}
