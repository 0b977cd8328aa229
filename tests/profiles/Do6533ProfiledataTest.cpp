/*
 * Tests the headset profile data against small hand-written profiles: preset equaliser rows,
 * custom equaliser values and names, the system settings object, and profiles whose members have
 * the wrong JSON type. Each test calls Load, which writes one profile into a fresh user.Json in
 * the fixture's temporary folder and loads it. It then checks either the values the getters return
 * or the in-memory JSON that Member reads. The round-trip test also saves, then reads the file
 * back into a second object.
 */
#include "ProfileFixture.h"
#include "device_io/Do6533Profiledata.h"

namespace {

class Do6533ProfiledataTest : public ProfileFolder {
protected:
    void Load(const std::string& profile)
    {
        // The profile becomes the only element of the "Device" array. The user path is set to the
        // same file before loading, so a later Save writes back to user.Json and a second object
        // can reload it.
        WriteText("user.Json", R"({"Device": [)" + profile + "]}");
        m_data.SetUserPath(DuiPath("user.Json"));
        m_data.LoadProfile(DuiPath("user.Json"));
    }

    // Reads from the in-memory current profile, so edits made by setters show up here before any
    // Save.
    Json::Value Member(const char* name) const { return m_data.GetCurrentProfile()[name]; }

    CDo6533Profiledata m_data;
};

// Builds `rows` rows of ten {"value": n} objects with n = r * 10 + b. For example, Rows(13) row 5
// holds 50..59, so a row's first value tells which row a getter returned.
std::string Rows(int rows)
{
    std::string text = "[";
    for (int r = 0; r < rows; ++r) {
        text += (r ? ",[" : "[");
        for (int b = 0; b < 10; ++b)
            text += (b ? "," : "") + std::string(R"({"value": )") + std::to_string(r * 10 + b) + "}";
        text += "]";
    }
    return text + "]";
}

}  // namespace

TEST_F(Do6533ProfiledataTest, PresetChoicesMapToTheirRows)
{
    // Thirteen rows give stored indices 0 to 12.
    Load(R"({"EQHzValueInfo": )" + Rows(13) + "}");
    struct Case {
        int choice;
        int row;
    };
    // Choices 1 to 12 are expected to read the row of the same index, while 0, 14 and -1 all read
    // row 1.
    for (const Case c : {Case{1, 1}, Case{12, 12}, Case{5, 5}, Case{0, 1}, Case{14, 1},
                         Case{-1, 1}}) {
        SCOPED_TRACE(c.choice);
        const std::vector<int> values = m_data.GetEQHzValues(c.choice);
        ASSERT_EQ(values.size(), 10u);
        EXPECT_EQ(values[0], c.row * 10);
        EXPECT_EQ(values[9], c.row * 10 + 9);
    }
    // Choice 13, one past the last stored row, is expected to give an empty list rather than a
    // fallback row.
    EXPECT_TRUE(m_data.GetEQHzValues(13).empty());

    // Writing with choice 0 lands in row 1, the same row that reading choice 0 returns.
    m_data.SetEQHzValue(0, {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4});
    EXPECT_EQ(m_data.GetEQHzValues(1)[0], -5);
    const Json::Value before = Member("EQHzValueInfo");
    // Choice 13 is expected to change nothing; comparing the whole member before and after proves
    // no row was added.
    m_data.SetEQHzValue(13, std::vector<int>(10, 99));
    EXPECT_EQ(Member("EQHzValueInfo"), before);
}

// With no CustomEQHzValueInfo member, reading index 2 is expected to create the array with nulls
// at 0 and 1 and ten zero-valued entries at 2.
TEST_F(Do6533ProfiledataTest, MissingCustomEqualiserIsCreatedWithZeroBands)
{
    Load(R"({"KeyList": []})");

    const std::vector<int> values = m_data.GetCustomEQHzValues(2);

    EXPECT_EQ(values, std::vector<int>(10, 0));
    const Json::Value custom = Member("CustomEQHzValueInfo");
    ASSERT_EQ(custom.size(), 3u);
    EXPECT_TRUE(custom[0].isNull());
    EXPECT_TRUE(custom[1].isNull());
    ASSERT_EQ(custom[2].size(), 10u);
    EXPECT_EQ(custom[2][9], Parse(R"({"value": 0})"));
}

TEST_F(Do6533ProfiledataTest, CustomEqualiserRoundTrip)
{
    // Rows(2) stores 0..9 in row 0, so row 0 reading 3 at index 3 after the reload shows that
    // writing row 1 left it alone.
    Load(R"({"CustomEQHzValueInfo": )" + Rows(2) + "}");
    const std::vector<int> in{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

    m_data.SetCustomEQHzValue(1, in);
    // The non-ASCII character checks that the name survives conversion to JSON, Save and reload
    // unchanged.
    m_data.SetCustomEQName({CDuiString(L"Bass \u4e2d"), CDuiString(L"Two")});
    m_data.Save();
    CDo6533Profiledata again;
    again.LoadProfile(DuiPath("user.Json"));

    EXPECT_EQ(again.GetCustomEQHzValues(1), in);
    EXPECT_EQ(again.GetCustomEQHzValues(0)[3], 3);
    const auto names = again.GetCustomEQNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], CDuiString(L"Bass \u4e2d"));
}

TEST_F(Do6533ProfiledataTest, SetCustomEqNameReplacesTheWholeList)
{
    // Five stored names are replaced by two, so the list is expected to shrink rather than keep
    // "c" to "e".
    Load(R"({"CustomEQNameInfo": [{"Name": "a"}, {"Name": "b"}, {"Name": "c"}, {"Name": "d"},
        {"Name": "e"}]})");

    m_data.SetCustomEQName({CDuiString(L"x"), CDuiString(L"y")});

    EXPECT_EQ(Member("CustomEQNameInfo"), Parse(R"([{"Name": "x"}, {"Name": "y"}])"));
}

TEST_F(Do6533ProfiledataTest, SystemSetStagesKeepFurtherMembers)
{
    // "Future" is not a field of the settings struct; the test checks that it is still present
    // after the struct is written back.
    Load(R"({"SystemSetStages": {"MagicEnable": 1, "MagicType": 3, "EqType": 13,
        "CustomEqSeletIndex": 2, "MicInSelect": 1, "MicInValue": 80, "MicMoniterSelect": 0,
        "MicMoniterValue": 40, "Future": [1]}})");

    HeadsetSystemSetStages s = m_data.GetSystemSetStages();
    EXPECT_EQ(s.EqType, 13);
    EXPECT_EQ(s.CustomEqSeletIndex, 2);
    EXPECT_EQ(s.MicMoniterValue, 40);

    s.MicInValue = 55;
    m_data.SetSystemSetStages(s);
    EXPECT_EQ(Member("SystemSetStages")["MicInValue"], 55);
    EXPECT_EQ(Member("SystemSetStages")["Future"], Parse("[1]"));
}

TEST_F(Do6533ProfiledataTest, WrongTypesReadAsMissing)
{
    // A string in place of an object, an object in place of an array, a string or float "value",
    // and non-object or non-string names should all read as if missing, not fail.
    Load(R"({"SystemSetStages": "on", "EQHzValueInfo": {"1": 2},
        "CustomEQHzValueInfo": [[1, {"value": "3"}, {"value": 4.5}]],
        "CustomEQNameInfo": [{"Name": 5}, "x", {"Name": "ok"}]})");

    EXPECT_EQ(m_data.GetSystemSetStages().EqType, 0);
    // EQHzValueInfo is an object here, and the expected result is ten zeros, not the empty list
    // that choice 13 gives in the first test.
    EXPECT_EQ(m_data.GetEQHzValues(2), std::vector<int>(10, 0));
    const auto custom = m_data.GetCustomEQHzValues(0);
    EXPECT_EQ(custom[0], 0);
    EXPECT_EQ(custom[1], 0);
    // 4.5 is expected to read as 4; 1 is not an object and "3" is a string, so both read as 0.
    EXPECT_EQ(custom[2], 4);
    const auto names = m_data.GetCustomEQNames();
    ASSERT_EQ(names.size(), 3u);
    // Malformed name entries still count toward the three names and read as empty strings.
    EXPECT_TRUE(names[0].IsEmpty());
    EXPECT_EQ(names[2], CDuiString(L"ok"));
    EXPECT_EQ(m_data.GetCustomEQHzValues(100000), std::vector<int>(10, 0));
}
