/*
 * Tests CBasicProfiledata against real files in a per-test folder supplied by ProfileFolder. They
 * cover loading a user profile document, falling back to the template at the default path, setting
 * unreadable documents aside under numbered names, and saving back while keeping members that
 * others changed. Further groups check how light, audio, light-list and key records map to and
 * from JSON members, and how LightFileTest finds light step files through a row of a config
 * document. The rest check that save errors are returned, and reported through user_notices once
 * per file or per user action. Most tests load, change a record, save, then read the file back.
 */
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "ProfileFixture.h"
#include "device_io/BasicProfiledata.h"
#include "device_io/UserNotices.h"
#include "support/fs_faults.h"

namespace {

// Written as model.Json before each test. Its Device[0] is what a missing or unusable user
// document is rebuilt from, and tests compare against Parse(kTemplate)["Device"][0], so changing a
// value here changes what several tests expect. SelectItem 3 is the marker checked after each
// recovery.
const char* kTemplate = R"({"Device": [{"LightInfo": {"SelectItem": 3, "Light": 4, "Speed": 2,
    "Fx": 1, "MultiColor": 1, "Red": 10, "Green": 20, "Blue": 30, "ZZCCLedMode": 0,
    "CustomGroup": 0, "OldLedmode": 0}, "KeyList": [{"Assignment": 1048832,
    "DefaultAssignment": 1048832}]}]})";

// m_data starts with the template as its default path and user.Json as its user path; tests that
// call SetUserPath or load another path change this for themselves.
class BasicProfiledataTest : public ProfileFolder {
protected:
    void SetUp() override
    {
        ProfileFolder::SetUp();
        // The template must exist before any load so that recovery has something to copy from; the
        // test that needs no template builds its own object instead.
        WriteText("model.Json", kTemplate);
        m_data.SetDefaultPath(DuiPath("model.Json"));
        m_data.SetUserPath(DuiPath("user.Json"));
    }

    CBasicProfiledata m_data;
};

// Fills every byte, padding included, so a memcmp against another Record compares only defined
// bytes.
LightInfoRecord Record(std::uint8_t fill)
{
    LightInfoRecord r;
    std::memset(&r, fill, sizeof r);
    return r;
}

// Compares bytes against Record(0) rather than field by field, so a member no test names is still
// covered.
bool IsZero(const LightInfoRecord& r)
{
    const LightInfoRecord zero = Record(0);
    return std::memcmp(&r, &zero, sizeof r) == 0;
}

}  // namespace

TEST_F(BasicProfiledataTest, MissingUserDocumentIsCreatedFromTheTemplate)
{
    // No user.Json exists yet: the load copies the template's device into a new document and
    // writes it, with no set-aside report since nothing was moved.
    const Json::Value profile = m_data.LoadProfile(DuiPath("user.Json"));

    EXPECT_EQ(profile, Parse(kTemplate)["Device"][0]);
    const Json::Value written = ReadJson("user.Json");
    // The new document holds exactly the one Device member.
    EXPECT_EQ(written.getMemberNames(), std::vector<std::string>{"Device"});
    EXPECT_EQ(written["Device"][0], Parse(kTemplate)["Device"][0]);
    EXPECT_TRUE(m_data.TakeSetAsideDocuments().empty());
}

TEST_F(BasicProfiledataTest, DocumentWithoutDeviceGetsItAndKeepsItsNames)
{
    // A document that parses but lacks Device is completed in place, not set aside, so its other
    // members survive the write.
    WriteText("user.Json", R"({"profilename": "Work", "profileUUID": "2024_01_01"})");

    m_data.LoadProfile(DuiPath("user.Json"));

    const Json::Value written = ReadJson("user.Json");
    EXPECT_EQ(written["profilename"], "Work");
    EXPECT_EQ(written["profileUUID"], "2024_01_01");
    EXPECT_EQ(written["Device"][0]["LightInfo"]["SelectItem"], 3);
}

TEST_F(BasicProfiledataTest, NeitherDocumentGivesANullProfileAndZeroValues)
{
    // A fresh object with no default path, so there is no template to fall back to.
    CBasicProfiledata data;
    data.SetUserPath(DuiPath("user.Json"));
    EXPECT_TRUE(data.LoadProfile(DuiPath("user.Json")).isNull());
    // Even so, the user document is written, with a single null device entry.
    EXPECT_EQ(ReadJson("user.Json"), Parse(R"({"Device": [null]})"));

    // On a null profile every getter returns zeros or empty lists rather than failing.
    const LightInfoRecord info = data.GetLightInfo();
    EXPECT_TRUE(IsZero(info));
    EXPECT_TRUE(data.GetLightList().empty());
    EXPECT_TRUE(data.GetKeyAssignments().empty());
    EXPECT_TRUE(data.GetCurrentProfile().isNull());

    // A setter on the null profile turns it into an object holding only the member it sets.
    data.SetAudioLightInfo(AudioLightSetting{});
    EXPECT_EQ(data.GetCurrentProfile().getMemberNames(),
              std::vector<std::string>{"AudioLightInfo"});
}

// Whatever cannot be used as a profile document is kept aside, byte for byte, and reported.
TEST_F(BasicProfiledataTest, UnusableUserDocumentIsKeptAsideAndReported)
{
    struct Case {
        const char* text;
        const char* keptName;  // "profilename" the new document keeps, or null
    };
    // Each case fails in its own way: truncated JSON, bytes that are not JSON, a top-level array,
    // Device not an array, and Device[0] not an object. The last two still parse, so their
    // profilename survives into the rebuilt document.
    const Case cases[] = {
        {"{", nullptr},
        {"\x01\x02 not json", nullptr},
        {"[1, 2, 3]", nullptr},
        {R"({"profilename": "Mine", "Device": 5})", "Mine"},
        {R"({"profilename": "Mine", "Device": [7]})", "Mine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteText("user.Json", c.text);

        const Json::Value profile = m_data.LoadProfile(DuiPath("user.Json"));

        // SelectItem 3 comes from the template, which shows the profile was rebuilt from it.
        EXPECT_EQ(profile["LightInfo"]["SelectItem"], 3);
        const auto report = m_data.TakeSetAsideDocuments();
        ASSERT_EQ(report.size(), 1u);
        EXPECT_EQ(report[0].original, DuiPath("user.Json"));
        // The first free suffix is 1; each case removes its copy at the end, so the next case gets
        // suffix 1 again.
        EXPECT_EQ(report[0].keptAs, DuiPath("user.Json.unreadable-1"));
        EXPECT_EQ(ReadText("user.Json.unreadable-1"), c.text);
        const Json::Value written = ReadJson("user.Json");
        EXPECT_EQ(written["Device"][0], profile);
        if (c.keptName) {
            EXPECT_EQ(written["profilename"], c.keptName);
        }
        // Without this removal the next case would be kept as unreadable-2, and the suffix check
        // above would fail.
        std::filesystem::remove(Path("user.Json.unreadable-1"));
    }
}

// Editors on other systems save with a byte-order mark: the document is read, and the next
// save writes it back without one.
TEST_F(BasicProfiledataTest, UserDocumentWithAByteOrderMarkIsReadAndSavedWithoutIt)
{
    // The three bytes before the brace are the UTF-8 byte-order mark.
    WriteText("user.Json", "\xEF\xBB\xBF" R"({"profilename": "Mine", "Device": [{"LightInfo":
        {"SelectItem": 7}}]})");

    const Json::Value profile = m_data.LoadProfile(DuiPath("user.Json"));

    EXPECT_EQ(profile["LightInfo"]["SelectItem"], 7);
    EXPECT_TRUE(m_data.TakeSetAsideDocuments().empty());
    // Only the two original files exist, so the document was not treated as unreadable and no copy
    // was made.
    EXPECT_EQ(Files(), (std::vector<std::string>{"model.Json", "user.Json"}));

    m_data.SetLightInfo(Record(1));
    m_data.Save();
    const std::string written = ReadText("user.Json");
    // The first byte shows that the save dropped the mark; Red 1 comes from Record(1).
    EXPECT_EQ(written.substr(0, 1), "{");
    EXPECT_EQ(ReadJson("user.Json")["profilename"], "Mine");
    EXPECT_EQ(ReadJson("user.Json")["Device"][0]["LightInfo"]["Red"], 1);
}

TEST_F(BasicProfiledataTest, WindowsStylePathsReachTheSameFiles)
{
    std::filesystem::create_directory(Path("mouse"));
    WriteText("mouse/user.Json", "{ broken");
    // The path is the fixture folder with backslash separators; the load must still find
    // mouse/user.Json and set the copy aside beside it.
    const CDuiString path = Utf8ToDuiString(m_dir.string()) + L"\\mouse\\user.Json";

    m_data.LoadProfile(path);

    EXPECT_EQ(ReadText("mouse/user.Json.unreadable-1"), "{ broken");
    EXPECT_EQ(ReadJson("mouse/user.Json")["Device"][0]["LightInfo"]["SelectItem"], 3);
}

TEST_F(BasicProfiledataTest, KeptAsideNameNeverReplacesAnEarlierOne)
{
    // unreadable-1 is already taken, so the broken document goes to unreadable-2 and the earlier
    // copy stays unchanged.
    WriteText("user.Json.unreadable-1", "first");
    WriteText("user.Json", "second {");

    m_data.LoadProfile(DuiPath("user.Json"));

    EXPECT_EQ(ReadText("user.Json.unreadable-1"), "first");
    EXPECT_EQ(ReadText("user.Json.unreadable-2"), "second {");
}

// Something that cannot be moved aside is left alone, reported, and never written over.
TEST_F(BasicProfiledataTest, DocumentThatCannotBeMovedIsLeftAlone)
{
    // A directory at the document's path can be neither parsed nor moved.
    std::filesystem::create_directory(Path("user.Json"));
    WriteText("user.Json/inside", "x");

    const Json::Value profile = m_data.LoadProfile(DuiPath("user.Json"));
    m_data.SetLightInfo(Record(3));
    m_data.Save();

    EXPECT_EQ(profile["LightInfo"]["SelectItem"], 3);
    EXPECT_TRUE(std::filesystem::is_directory(Path("user.Json")));
    EXPECT_EQ(ReadText("user.Json/inside"), "x");
    const auto report = m_data.TakeSetAsideDocuments();
    // The load and the save each add a report; keptAs is empty because nothing was moved.
    ASSERT_EQ(report.size(), 2u);  // the load and the save
    EXPECT_EQ(report[0].original, DuiPath("user.Json"));
    EXPECT_TRUE(report[0].keptAs.IsEmpty());
}

// Restoring the default profile loads the template by its own path and saves to the user's.
TEST_F(BasicProfiledataTest, TemplateIsNeverWrittenOrMoved)
{
    WriteText("user.Json", R"({"profilename": "A", "Device": [{"LightInfo": {"Light": 1}}]})");

    // Loading the default path reads the template itself. The Save that follows still targets the
    // user path: it replaces the device with the template's, and profilename A stays.
    m_data.LoadProfile(DuiPath("model.Json"));
    m_data.Save();
    // A save aimed at the template path is refused and leaves model.Json byte for byte as written.
    m_data.SaveProfile(Json::Value(Json::objectValue), DuiPath("model.Json"));

    EXPECT_EQ(ReadText("model.Json"), kTemplate);
    const Json::Value user = ReadJson("user.Json");
    EXPECT_EQ(user["profilename"], "A");
    EXPECT_EQ(user["Device"][0], Parse(kTemplate)["Device"][0]);

    WriteText("model.Json", "{ broken template");
    // A broken template gives a null profile. Unlike a user document it is neither set aside nor
    // rewritten, and Files() shows no unreadable copy.
    EXPECT_TRUE(m_data.LoadProfile(DuiPath("model.Json")).isNull());
    EXPECT_EQ(ReadText("model.Json"), "{ broken template");
    EXPECT_EQ(Files(), (std::vector<std::string>{"model.Json", "user.Json"}));
}

TEST_F(BasicProfiledataTest, SaveKeepsWhatOthersChangedInTheDocument)
{
    WriteText("user.Json", R"({"profilename": "A", "profileUUID": "u1", "Extra": [1],
        "Device": [{"KeyList": []}]})");
    m_data.LoadProfile(DuiPath("user.Json"));
    // The profile list renames the profile while the page holds it.
    WriteText("user.Json", R"({"profilename": "B", "profileUUID": "u1", "Extra": [1],
        "Device": [{"KeyList": []}]})");

    // The save reads the document again and puts the device into what is on disk now, so the
    // rename to B and the Extra member written after the load are kept.
    m_data.SetLightInfo(Record(1));
    m_data.Save();

    const Json::Value written = ReadJson("user.Json");
    EXPECT_EQ(written["profilename"], "B");
    EXPECT_EQ(written["profileUUID"], "u1");
    EXPECT_EQ(written["Extra"], Parse("[1]"));
    EXPECT_EQ(written["Device"][0]["LightInfo"]["Red"], 1);
}

// A document that went bad or vanished after loading still gets its names back on save.
TEST_F(BasicProfiledataTest, SaveOverUnreadableOrMissingFileKeepsTheNames)
{
    for (const char* damage : {"garbage {", ""}) {
        SCOPED_TRACE(damage);
        // Each round loads a good document, then damages it: a non-empty text overwrites it, and
        // the empty string stands for deleting it.
        WriteText("user.Json", R"({"profilename": "A", "profileUUID": "u1", "Device": [{}]})");
        m_data.LoadProfile(DuiPath("user.Json"));
        if (*damage)
            WriteText("user.Json", damage);
        else
            std::filesystem::remove(Path("user.Json"));

        m_data.SetLightInfo(Record(2));
        // The save finds the file unreadable or missing. It sets an unreadable one aside as
        // unreadable-1 and writes a new document with the names remembered from the load.
        m_data.Save();

        const Json::Value written = ReadJson("user.Json");
        EXPECT_EQ(written["profilename"], "A");
        EXPECT_EQ(written["profileUUID"], "u1");
        EXPECT_EQ(written["Device"][0]["LightInfo"]["Green"], 2);
        if (*damage) {
            EXPECT_EQ(ReadText("user.Json.unreadable-1"), damage);
            EXPECT_EQ(m_data.TakeSetAsideDocuments().size(), 1u);
            // Removed so that the next round's set-aside copy again gets suffix 1.
            std::filesystem::remove(Path("user.Json.unreadable-1"));
        }
    }
}

TEST_F(BasicProfiledataTest, ReadingAMissingMemberWritesItAsNull)
{
    WriteText("user.Json", R"({"Device": [{"KeyList": []}]})");
    m_data.LoadProfile(DuiPath("user.Json"));

    // Reading a missing LightInfo returns all zeros and leaves a null LightInfo member in the
    // profile, which the save then writes.
    const LightInfoRecord info = m_data.GetLightInfo();
    m_data.Save();

    EXPECT_TRUE(IsZero(info));
    const Json::Value written = ReadJson("user.Json");
    EXPECT_TRUE(written["Device"][0].isMember("LightInfo"));
    EXPECT_TRUE(written["Device"][0]["LightInfo"].isNull());
}

TEST_F(BasicProfiledataTest, SetLightInfoReplacesTheWholeObjectAndWritesFlagsAsZeroOrOne)
{
    // Stray is an unknown member. SetLightInfo replaces the whole object, so Stray disappears and
    // only the eleven named members are written.
    WriteText("user.Json", R"({"Device": [{"LightInfo": {"Stray": 9, "Red": 1}}]})");
    m_data.LoadProfile(DuiPath("user.Json"));
    LightInfoRecord info = Record(0);
    info.SelectItem = 7;
    // MultiColor 5 is written as 1, a flag. Reserved8 and Present are not written at all, so they
    // read back 0, while OldLedmode 4 round-trips.
    info.MultiColor = 5;
    info.Blue = 200;
    info.Reserved8 = 9;
    info.Present = 1;
    info.OldLedmode = 4;

    m_data.SetLightInfo(info);

    const Json::Value expected = Parse(R"({"SelectItem": 7, "Light": 0, "Speed": 0, "Fx": 0,
        "MultiColor": 1, "Red": 0, "Green": 0, "Blue": 200, "ZZCCLedMode": 0,
        "CustomGroup": 0, "OldLedmode": 4})");
    EXPECT_EQ(m_data.GetCurrentProfile()["LightInfo"], expected);
    const LightInfoRecord back = m_data.GetLightInfo();
    EXPECT_EQ(back.MultiColor, 1);
    EXPECT_EQ(back.Reserved8, 0);
    EXPECT_EQ(back.Present, 0);
    EXPECT_EQ(back.OldLedmode, 4);
}

TEST_F(BasicProfiledataTest, AudioLightRoundTrip)
{
    m_data.LoadProfile(DuiPath("user.Json"));
    // Nine bytes in order. The eighth, 9, comes back as 1 and the others come back unchanged.
    const AudioLightSetting in{1, 2, 3, 4, 5, 6, 7, 9, 1};

    m_data.SetAudioLightInfo(in);
    m_data.Save();
    // A second object loads the saved file, so the values are checked after a full write and read,
    // not from memory.
    CBasicProfiledata again;
    again.LoadProfile(DuiPath("user.Json"));
    const AudioLightSetting out = again.GetAudioLightInfo();

    EXPECT_EQ(ReadJson("user.Json")["Device"][0]["AudioLightInfo"]["7ColorFlags"], 1);
    const std::uint8_t expected[9] = {1, 2, 3, 4, 5, 6, 7, 1, 1};
    EXPECT_EQ(std::memcmp(&out, expected, 9), 0);
}

TEST_F(BasicProfiledataTest, KeyListPacksKindAndParameters)
{
    // 16908549 is 0x01020105. Bits 16 to 23 give kind 2, bits 8 to 15 give p1 1, bits 0 to 7 give
    // p2 5, and the top byte 01 is dropped. The default 1048832 is 0x100100, giving kind 0x10, p1
    // 1 and p2 0.
    WriteText("user.Json", R"({"Device": [{"KeyList": [
        {"Assignment": 16908549, "DefaultAssignment": 1048832}]}]})");  // 0x01020105
    m_data.LoadProfile(DuiPath("user.Json"));

    std::vector<KeyInfo> keys = m_data.GetKeyAssignments();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].current.kind, 2);  // the fourth byte is ignored
    EXPECT_EQ(keys[0].current.p1, 1);
    EXPECT_EQ(keys[0].current.p2, 5);
    EXPECT_EQ(keys[0].defaults.kind, 0x10);
    EXPECT_EQ(keys[0].defaults.p1, 1);

    // The copy with kind 0x70 is written as 0x700105, which is 7340293. The first entry is written
    // back as 0x020105, so the dropped top byte is not restored. The second entry is written with
    // Assignment only.
    keys.push_back(keys[0]);
    keys[1].current.kind = 0x70;
    m_data.SetKeyAssignment(keys);

    const Json::Value list = m_data.GetCurrentProfile()["KeyList"];
    EXPECT_EQ(list[0]["Assignment"], 0x020105);
    EXPECT_EQ(list[0]["DefaultAssignment"], 1048832);
    EXPECT_EQ(list[1], Parse(R"({"Assignment": 7340293})"));  // 0x700105, no default
}

// The main window rewrites the key lists of stored profiles one after the other.
TEST_F(BasicProfiledataTest, ScratchProfileChangesAnotherDocumentOnly)
{
    // The Assignment 1 in user.Json gives p2 1; it is checked at the end to show that the current
    // profile was not touched.
    WriteText("user.Json", R"({"Device": [{"KeyList": [{"Assignment": 1}]}]})");
    WriteText("other.Json", R"({"profilename": "O", "Device": [{"KeyList": [
        {"Assignment": 7340288, "DefaultAssignment": 1048832}]}]})");
    m_data.LoadProfile(DuiPath("user.Json"));

    // The other profile is a second document held apart from the current one; its getters, setters
    // and save act on it alone.
    m_data.LoadOtherProfile(DuiPath("other.Json"));
    std::vector<KeyInfo> keys = m_data.GetOtherKeyAssignments();
    ASSERT_EQ(keys.size(), 1u);
    // Resets the key to its default: 7340288, which is 0x700100, becomes 1048832.
    keys[0].current = keys[0].defaults;
    m_data.SetOtherKeyAssignment(keys);
    m_data.SaveOtherProfile(DuiPath("other.Json"));

    const Json::Value other = ReadJson("other.Json");
    EXPECT_EQ(other["profilename"], "O");
    EXPECT_EQ(other["Device"][0]["KeyList"][0]["Assignment"], 1048832);
    EXPECT_EQ(m_data.GetKeyAssignments()[0].current.p2, 1);
    EXPECT_EQ(ReadJson("user.Json")["Device"][0]["KeyList"][0]["Assignment"], 1);
}

TEST_F(BasicProfiledataTest, LightListMarksPresentEntries)
{
    // The null first entry reads as an all-zero record. In the object, red 258 is read as its low
    // byte 2, and LEDMultiColor 7 and LEDDirection true are each read as 1.
    WriteText("user.Json", R"({"Device": [{"LightList": [null, {"LEDREGMode": 2,
        "LEDBrightness": 3, "LEDSpeed": 1, "LEDDirection": true, "LEDMultiColor": 7,
        "red": 258, "green": 2, "blue": 3}]}]})");
    m_data.LoadProfile(DuiPath("user.Json"));

    const std::vector<LightInfoRecord> list = m_data.GetLightList();

    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(IsZero(list[0]));
    const std::uint8_t expected[14] = {2, 3, 1, 1, 1, 2, 2, 3, 0, 0, 1, 0, 0, 0};
    // Fourteen leading bytes are compared against the expected values.
    EXPECT_EQ(std::memcmp(&list[1], expected, 14), 0);
}

// Hand-edited and imported profiles: members of the wrong type read as missing.
TEST_F(BasicProfiledataTest, WrongMemberTypesReadAsMissing)
{
    // Most members here have a type the reader does not expect, and strings, arrays, objects and
    // the out-of-range 1e300 all read as 0. The numbers -1 and 2.9 are converted: -1 keeps its low
    // eight bits, 255, and 2.9 is truncated to 2.
    WriteText("user.Json", R"({"Device": [{
        "LightInfo": {"SelectItem": {"x": 1}, "Light": "4", "Speed": [2], "Red": 1e300,
                      "Green": -1, "Blue": 2.9, "MultiColor": "yes"},
        "AudioLightInfo": [1, 2],
        "LightList": [5, "x", {"red": {}}],
        "KeyList": [3, {"Assignment": "1048832"}, {"Assignment": true}]}]})");
    m_data.LoadProfile(DuiPath("user.Json"));

    const LightInfoRecord info = m_data.GetLightInfo();
    EXPECT_EQ(info.SelectItem, 0);
    EXPECT_EQ(info.Light, 0);
    EXPECT_EQ(info.Speed, 0);
    EXPECT_EQ(info.Red, 0);
    EXPECT_EQ(info.Green, 255);  // low 8 bits of -1
    EXPECT_EQ(info.Blue, 2);
    EXPECT_EQ(info.MultiColor, 0);
    const AudioLightSetting audio = m_data.GetAudioLightInfo();
    EXPECT_EQ(audio.AudioMode, 0);
    // The non-object entries 5 and "x" are not marked present; the object with a bad red is
    // present, with red 0.
    const auto list = m_data.GetLightList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Present, 0);
    EXPECT_EQ(list[2].Present, 1);
    EXPECT_EQ(list[2].Red, 0);
    // A string Assignment reads as 0, while true reads as 1, giving p2 1.
    const auto keys = m_data.GetKeyAssignments();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].current.kind, 0);
    EXPECT_EQ(keys[2].current.p2, 1);

    // Writing over a member of the wrong type replaces it.
    m_data.SetAudioLightInfo(AudioLightSetting{3});
    // SetAudioLightInfo replaces the array with an object, so AudioMode 3 reads back.
    EXPECT_EQ(m_data.GetAudioLightInfo().AudioMode, 3);
}

// Adds a config document whose LightInfo member is an array of rows. Each row lists entries with a
// LightName and a Guid, and the Guid names a .light file of steps. Row 2 holds only entries whose
// Guid cannot be used as a file name.
class LightFileTest : public BasicProfiledataTest {
protected:
    void SetUp() override
    {
        BasicProfiledataTest::SetUp();
        WriteText("pelmo_light.config", R"({"LightInfo": [
            [{"LightName": "Row0", "Guid": "row0"}],
            [{"LightName": "A", "Guid": "a"}, {"LightName": "B", "Guid": "b"}],
            [{"LightName": "Bad", "Guid": "../escape"}, {"LightName": "Bad2", "Guid": "x/y"},
             {"LightName": "Bad3", "Guid": "x\\y"}, {"LightName": "NoGuid"},
             {"LightName": "Num", "Guid": 12}]]})");
        // The files have 1, 2 and 3 steps, so the size that LoadLightFile returns tells which file
        // was read.
        WriteText("row0.light", Steps(1));
        WriteText("a.light", Steps(2));
        WriteText("b.light", Steps(3));
        m_data.SetConfigPath(DuiPath("pelmo_light.config"));
        // The config must be loaded before LoadLightFile can find any names.
        m_data.LoadConfigDocument(m_data.GetConfigPath());
    }

    // Builds a document of count identical steps. Blue 513 and Time 70000 do not fit in a byte:
    // blue keeps its low byte 1, while time keeps its full value. Cyle is the member name the
    // cycle is read from.
    static std::string Steps(int count)
    {
        std::string text = R"({"LEDEffectList": [)";
        for (int i = 0; i < count; ++i) {
            text += (i ? "," : "");
            text += R"({"LEDREGMode": 1, "LEDDirection": 1, "LEDBrightness": 4, "LEDSpeed": 2,
                "LEDMultiColor": 0, "red": 255, "green": 16, "blue": 513, "Time": 70000,
                "Cyle": 3})";
        }
        return text + "]}";
    }

    // Selects an effect through SelectItem alone, with every other field zero, and returns how
    // many steps were loaded; 0 means no file or nothing to play.
    std::size_t Play(int effect)
    {
        LightInfoRecord info{};
        info.SelectItem = static_cast<std::uint8_t>(effect);
        m_data.SetLightInfo(info);
        return m_data.LoadLightFile().size();
    }
};

TEST_F(LightFileTest, StepsAreReadFromTheNamedFileInTheUserFolder)
{
    m_data.SetLightRow(1);
    LightInfoRecord info{};
    info.SelectItem = 1;
    m_data.SetLightInfo(info);

    const std::vector<LightStep> steps = m_data.LoadLightFile();

    ASSERT_EQ(steps.size(), 3u);
    // The sixteen leading bytes are mode 1, brightness 4, speed 2, direction 1 and multicolor 0,
    // then red 255, green 16 and blue 513 cut to 1, then zeros.
    const std::uint8_t head[16] = {1, 4, 2, 1, 0, 255, 16, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&steps[0], head, 16), 0);
    EXPECT_EQ(steps[0].time, 70000u);
    EXPECT_EQ(steps[0].cycle, 3u);
}

TEST_F(LightFileTest, NamesAndFilesComeFromTheSameRow)
{
    // Without a row the profile index picks it, as before.
    EXPECT_EQ(Play(0), 1u);
    // Row 1 maps effect 0 to a, with 2 steps, and effect 1 to b, with 3 steps.
    m_data.SetLightRow(1);
    EXPECT_EQ(Play(0), 2u);
    EXPECT_EQ(Play(1), 3u);
    // Built-in modes read the entry of their number, user effects count from the first.
    m_data.SetLightRow(1, 12);
    // With 12 as the first user effect, effects below 12 take the row entry of their own number.
    // So 1 still gives b, and 11 is past the row's two entries and gives nothing; 12 and 13 map to
    // entries 0 and 1.
    EXPECT_EQ(Play(1), 3u);
    EXPECT_EQ(Play(11), 0u);
    EXPECT_EQ(Play(12), 2u);
    EXPECT_EQ(Play(13), 3u);
}

TEST_F(LightFileTest, NamesThatLeaveTheFolderAreRefused)
{
    // The files the bad names point at exist, so the zero counts come from refusing the names, not
    // from missing files.
    WriteText("escape.light", Steps(1));
    std::filesystem::create_directory(Path("x"));
    WriteText("x/y.light", Steps(1));
    m_data.SetLightRow(2);
    // Effects 0 to 4 hit the five bad entries (a parent step, a forward slash, a backslash, no
    // Guid and a numeric Guid), and effect 5 is past the row.
    for (int effect = 0; effect < 6; ++effect) {
        SCOPED_TRACE(effect);
        EXPECT_EQ(Play(effect), 0u);
    }
}

TEST_F(LightFileTest, NothingToPlayEmptiesTheList)
{
    m_data.SetLightRow(1);
    // A file without LEDEffectList, a deleted file and a config that cannot be loaded each give an
    // empty list rather than the previous steps.
    WriteText("b.light", R"({"Other": []})");
    EXPECT_EQ(Play(1), 0u);
    std::filesystem::remove(Path("a.light"));
    EXPECT_EQ(Play(0), 0u);
    m_data.LoadConfigDocument(DuiPath("missing.config"));
    EXPECT_EQ(Play(0), 0u);
}

TEST_F(LightFileTest, ExplicitUserFolderIsUsed)
{
    std::filesystem::create_directory(Path("other"));
    WriteText("other/a.light", Steps(5));
    // With a user folder set, .light files are looked up there: other/a.light has 5 steps, where
    // the fixture's a.light has 2.
    m_data.SetUserFolder(DuiPath("other"));
    m_data.SetLightRow(1);
    EXPECT_EQ(Play(0), 5u);
}

// The light thread reads the light setting while the UI thread changes and saves it.
TEST_F(BasicProfiledataTest, LightSettingIsNeverReadHalfWritten)
{
    m_data.LoadProfile(DuiPath("user.Json"));
    m_data.SetLightInfo(Record(0));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    // Loops until stopped and counts any record whose four fields differ, which would mean it saw
    // part of one write and part of another.
    std::thread reader([&] {
        while (!stop) {
            LightInfoRecord r = m_data.GetLightInfo();
            if (r.Light != r.Speed || r.Speed != r.Red || r.Red != r.Blue)
                ++torn;
        }
    });
    for (int i = 0; i < 300; ++i) {
        LightInfoRecord r = Record(0);
        // Each write sets the four fields to the same value. The cast wraps at 256, but all four
        // wrap alike, so they still match. Saving every 50th round makes saves run alongside the
        // reads as well.
        r.Light = r.Speed = r.Red = r.Blue = static_cast<std::uint8_t>(i);
        m_data.SetLightInfo(r);
        if (i % 50 == 0)
            m_data.Save();
    }
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

// Every save says whether the document reached the disk; a failed one changes nothing there.
TEST_F(BasicProfiledataTest, SavesReportTheWriteError)
{
    WriteText("user.Json", R"({"profilename": "A", "Device": [{}]})");
    m_data.LoadProfile(DuiPath("user.Json"));
    m_data.LoadOtherProfile(DuiPath("user.Json"));
    m_data.SetLightInfo(Record(1));
    // Saves return 0 on success and an errno value otherwise.
    EXPECT_EQ(m_data.Save(), 0);
    EXPECT_EQ(m_data.SaveOtherProfile(DuiPath("user.Json")), 0);
    EXPECT_EQ(m_data.WriteDocument(Parse("{}"), DuiPath("doc.Json")), 0);

    std::filesystem::create_directory(Path("locked"));
    WriteText("locked/user.Json", R"({"Device": [{}]})");
    WriteText("file", "x");
    // Each path fails for its own reason: a missing folder gives ENOENT, a file used as a folder
    // gives ENOTDIR, and the template path gives EROFS because it is never written.
    struct Case {
        const char* what;
        CDuiString path;
        int error;
    } cases[] = {
        {"folder gone", DuiPath("gone/user.Json"), ENOENT},
        {"folder is a file", DuiPath("file/user.Json"), ENOTDIR},
        {"the template", DuiPath("model.Json"), EROFS},
    };
    // The three save routes must give the same error for the same path.
    for (const Case& c : cases) {
        m_data.SetUserPath(c.path);
        EXPECT_EQ(m_data.Save(), c.error) << c.what;
        EXPECT_EQ(m_data.SaveOtherProfile(c.path), c.error) << c.what;
        EXPECT_EQ(m_data.SaveProfile(Json::Value(Json::objectValue), c.path), c.error) << c.what;
    }
    // An empty path counts as a missing file.
    EXPECT_EQ(m_data.SaveOtherProfile(CDuiString()), ENOENT);
    EXPECT_EQ(m_data.SaveProfile(Json::Value(Json::objectValue), CDuiString()), ENOENT);
    EXPECT_EQ(m_data.WriteDocument(Parse("{}"), DuiPath("gone/doc.Json")), ENOENT);
    EXPECT_EQ(ReadText("model.Json"), kTemplate);

    // A read-only folder, where permissions bind this user (not root).
    ASSERT_EQ(::chmod(Path("locked").c_str(), 0500), 0);
    // Root ignores the mode bits, so these checks run only when the chmod really denies writing.
    if (::access(Path("locked").c_str(), W_OK) != 0) {
        m_data.SetUserPath(DuiPath("locked/user.Json"));
        EXPECT_EQ(m_data.Save(), EACCES);
        EXPECT_EQ(ReadText("locked/user.Json"), R"({"Device": [{}]})");
    }
    ::chmod(Path("locked").c_str(), 0700);
}

// An unreadable document that cannot be moved aside is not written over, and the save says so.
TEST_F(BasicProfiledataTest, SaveOverADocumentThatCannotBeMovedFails)
{
    std::filesystem::create_directory(Path("user.Json"));
    WriteText("user.Json/inside", "x");
    m_data.LoadProfile(DuiPath("user.Json"));
    // The directory was reported at load; the save refuses to write over it and returns EIO.
    EXPECT_EQ(m_data.Save(), EIO);
    EXPECT_EQ(ReadText("user.Json/inside"), "x");
}

// What could not be read or saved reaches the user's notices, each failure once.
class ProfileNoticesTest : public BasicProfiledataTest {
protected:
    // Notices sit in a shared queue; draining it in SetUp and TearDown keeps one test's notices
    // out of another's checks.
    void SetUp() override
    {
        BasicProfiledataTest::SetUp();
        user_notices::Take();
    }
    void TearDown() override { user_notices::Take(); }
    // Notices name files by their full path inside the fixture folder.
    std::wstring Shown(const std::string& name) const { return Path(name).wstring(); }
};

TEST_F(ProfileNoticesTest, SavesIntoAReadOnlyFolderAreToldOnceUntilOneWorks)
{
    const std::filesystem::path folder = Path("ro");
    std::filesystem::create_directories(folder);
    WriteText("ro/user.Json", R"({"Device": [{"Mine": 1}]})");
    // A read-only bind mount makes writes fail with EROFS even for root, unlike a chmod. Where
    // mounting is not allowed, the test is skipped.
    test_support::FolderMount readOnly = test_support::FolderMount::ReadOnly(folder);
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    m_data.SetUserPath(DuiPath("ro/user.Json"));
    m_data.LoadProfile(DuiPath("ro/user.Json"));
    m_data.SetLightInfo(Record(7));

    // Two failures on the same file give one notice, and the file stays unchanged.
    EXPECT_EQ(m_data.Save(), EROFS);
    EXPECT_EQ(m_data.Save(), EROFS);
    EXPECT_EQ(ReadText("ro/user.Json"), R"({"Device": [{"Mine": 1}]})");
    const std::vector<UserNotice> once{{L"profile_save_erro_text", {Shown("ro/user.Json")}}};
    EXPECT_EQ(user_notices::Take(), once);

    // Writable again, a save works; the next failure is news again.
    ASSERT_TRUE(readOnly.SetReadOnly(false));
    // A save that works clears the memory of the failure, so the next EROFS is told again.
    EXPECT_EQ(m_data.Save(), 0);
    EXPECT_TRUE(user_notices::Take().empty());
    ASSERT_TRUE(readOnly.SetReadOnly(true));
    EXPECT_EQ(m_data.Save(), EROFS);
    EXPECT_EQ(user_notices::Take(), once);
}

// Who saves decides how often a failure is told: the program's own saves once per file, a user's
// action every time, one notice however often the action saves. After each step the notices are
// taken, as the main window shows them once the action is over.
TEST_F(ProfileNoticesTest, FailedSavesAreToldOncePerFileOrOncePerUserAction)
{
    const std::filesystem::path folder = Path("ro");
    std::filesystem::create_directories(folder);
    WriteText("ro/user.Json", R"({"Device": [{"Mine": 1}]})");
    test_support::FolderMount mount = test_support::FolderMount::ReadOnly(folder);
    if (!mount.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    m_data.SetUserPath(DuiPath("ro/user.Json"));
    m_data.LoadProfile(DuiPath("ro/user.Json"));
    m_data.SetLightInfo(Record(5));

    // Own is a save outside any action, Action is one inside a UserAction scope,
    // ActionSavingThrice is three saves in one scope, and Works is a save with the folder
    // writable.
    enum Step { Own, Action, ActionSavingThrice, Works };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> notices;  // taken after each step
    };
    // Each notices list gives the count taken after the matching step. For example {Own, Action,
    // Own} gives 1, 1, 0: the first own save tells, the action tells again, and the last own save
    // is already known for this file.
    const Case cases[] = {
        {"own save twice", {Own, Own}, {1, 0}},
        {"user's action twice", {Action, Action}, {1, 1}},
        {"own save, then the user's action", {Own, Action, Own}, {1, 1, 0}},
        {"several failed saves within one action", {ActionSavingThrice}, {1}},
        {"a save that works in between", {Own, Works, Own}, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts as after a save that worked.
        ASSERT_TRUE(mount.SetReadOnly(false));
        // A working save at the start resets whatever the previous case left, so the cases do not
        // depend on their order.
        ASSERT_EQ(m_data.Save(), 0);
        ASSERT_TRUE(mount.SetReadOnly(true));
        const std::string before = ReadText("ro/user.Json");
        user_notices::Take();
        std::vector<int> told;
        for (Step step : c.steps) {
            std::vector<UserNotice> notices;
            const auto take = [&] {
                for (UserNotice& n : user_notices::Take()) notices.push_back(std::move(n));
            };
            // FailedSaves counts every failure, told or not, so the difference shows that silent
            // failures still happened.
            const unsigned long failed = user_notices::FailedSaves();
            int expectFailed = 1;
            switch (step) {
            case Own: EXPECT_EQ(m_data.Save(), EROFS); break;
            case Action: {
                user_notices::UserAction action;
                EXPECT_EQ(m_data.Save(), EROFS);
                break;
            }
            case ActionSavingThrice: {
                user_notices::UserAction action;
                for (int i = 0; i < 3; ++i) {
                    // Notices are taken before each save, so the action itself must remember that
                    // it has already told; the queue alone would not show it.
                    take();  // as when a box showed the first notice meanwhile
                    EXPECT_EQ(m_data.Save(), EROFS);
                }
                expectFailed = 3;
                break;
            }
            case Works:
                ASSERT_TRUE(mount.SetReadOnly(false));
                EXPECT_EQ(m_data.Save(), 0);
                ASSERT_TRUE(mount.SetReadOnly(true));
                expectFailed = 0;
                break;
            }
            EXPECT_EQ(user_notices::FailedSaves() - failed, static_cast<unsigned long>(expectFailed));
            take();
            for (const UserNotice& n : notices)
                EXPECT_EQ(n, (UserNotice{L"profile_save_erro_text", {Shown("ro/user.Json")}}));
            told.push_back(static_cast<int>(notices.size()));
        }
        EXPECT_EQ(told, c.notices);
        // When the last step failed, the file must be unchanged.
        if (c.steps.back() != Works) {
            EXPECT_EQ(ReadText("ro/user.Json"), before);
        }
    }
}

// The program's own work inside a user's action (a device's report met while the action's box is
// open) saves as the program: its failure is not told again.
TEST_F(ProfileNoticesTest, ProgramWorkWithinAnActionIsToldAsTheProgramsOwn)
{
    const std::filesystem::path folder = Path("ro");
    std::filesystem::create_directories(folder);
    WriteText("ro/user.Json", R"({"Device": [{"Mine": 1}]})");
    test_support::FolderMount mount = test_support::FolderMount::ReadOnly(folder);
    if (!mount.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    m_data.SetUserPath(DuiPath("ro/user.Json"));
    m_data.LoadProfile(DuiPath("ro/user.Json"));
    // This own save fails and is told, so the file's failure is already known before the action
    // starts.
    EXPECT_EQ(m_data.Save(), EROFS);
    EXPECT_EQ(user_notices::Take().size(), 1u);

    user_notices::UserAction action;
    // An action has a non-zero id; ProgramWork below sets the current action to 0 while it lasts.
    const unsigned outer = user_notices::CurrentAction();
    EXPECT_NE(outer, 0u);
    {
        user_notices::ProgramWork own;
        EXPECT_EQ(user_notices::CurrentAction(), 0u);
        // Inside ProgramWork the save counts as the program's own, and this file's failure was
        // already told, so nothing new appears.
        EXPECT_EQ(m_data.Save(), EROFS);
        EXPECT_TRUE(user_notices::Take().empty());
        {
            // An action opened inside ProgramWork gets its own id and tells the failure again.
            user_notices::UserAction nested;  // a click in the box's loop: an action of its own
            EXPECT_NE(user_notices::CurrentAction(), outer);
            EXPECT_EQ(m_data.Save(), EROFS);
            EXPECT_EQ(user_notices::Take().size(), 1u);
        }
        EXPECT_EQ(user_notices::CurrentAction(), 0u);
    }
    EXPECT_EQ(user_notices::CurrentAction(), outer);
    {
        // Opening an action while one is current joins it instead of starting another.
        user_notices::UserAction inner;  // part of the same action
        EXPECT_EQ(user_notices::CurrentAction(), outer);
    }
    // Back in the outer action, which has not told anything yet, the failure is told.
    EXPECT_EQ(m_data.Save(), EROFS);
    EXPECT_EQ(user_notices::Take().size(), 1u);
}

TEST_F(ProfileNoticesTest, FullDiskIsToldAndTheDocumentStaysWhole)
{
    // A 64 KiB tmpfs; the filler loop below writes 4 KiB blocks until a write fails, which leaves
    // the disk full.
    test_support::FolderMount disk = test_support::FolderMount::Tmpfs(Path("small"), 64 * 1024);
    if (!disk.Ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string mine = R"({"Device": [{"Mine": 1}], "profilename": "Work"})";
    WriteText("small/user.Json", mine);
    {
        std::ofstream filler(Path("small/filler"), std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) {
        }
    }
    m_data.SetUserPath(DuiPath("small/user.Json"));
    m_data.LoadProfile(DuiPath("small/user.Json"));
    m_data.SetLightInfo(Record(9));
    // The failed save must leave the old content on disk exactly as it was.
    EXPECT_EQ(m_data.Save(), ENOSPC);
    EXPECT_EQ(ReadText("small/user.Json"), mine);
    EXPECT_EQ(user_notices::Take(),
              (std::vector<UserNotice>{{L"profile_save_erro_text", {Shown("small/user.Json")}}}));
}

TEST_F(ProfileNoticesTest, DocumentsSetAsideOrLeftAreTold)
{
    WriteText("user.Json", "{ broken");
    m_data.LoadProfile(DuiPath("user.Json"));
    // Setting a document aside tells file_kept_text with both the original name and the new one.
    EXPECT_EQ(ReadText("user.Json.unreadable-1"), "{ broken");
    EXPECT_EQ(user_notices::Take(),
              (std::vector<UserNotice>{{L"file_kept_text", {Shown("user.Json"), Shown("user.Json.unreadable-1")}}}));

    // Something that is no file is left alone: told once, and the saves it blocks add nothing.
    std::filesystem::create_directory(Path("dir.Json"));
    m_data.SetUserPath(DuiPath("dir.Json"));
    m_data.LoadProfile(DuiPath("dir.Json"));
    // The directory at the user path was told as left alone at load; the EIO saves it blocks add
    // no further notices.
    EXPECT_EQ(m_data.Save(), EIO);
    EXPECT_EQ(m_data.Save(), EIO);
    EXPECT_EQ(user_notices::Take(), (std::vector<UserNotice>{{L"file_left_text", {Shown("dir.Json")}}}));
}
