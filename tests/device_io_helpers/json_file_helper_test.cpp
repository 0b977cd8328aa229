/*
 * Tests JsonFileHelper on disk. Writing produces styled text with CRLF line ends and an extra
 * blank line, replaces a file while keeping its mode, and leaves no temporary file even when it
 * fails. Loading returns null for files it cannot use and traces a fixed first line with the
 * open's error code, plus the path when the read came back empty. Loading also stops at the first
 * zero byte, honours a size cap, rejects deep nesting, and skips one UTF-8 byte order mark.
 * Further tests cover ParseJsonText, MakeTimestampName with an injected clock, and
 * GetFileBaseName.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "device_io/JsonFileHelper.h"
#include "platform/win32/localtime.h"
#include "platform/win32/trace.h"
#include "temp_dir.h"

namespace {

// Every failed load's first trace line starts with this text and continues with the open's error
// code and a newline.
const std::wstring kReadLinePrefix = L"readjsonFile \u9519\u8BEF\u5417\uFF1A\uFF1A";

// The parse result is ignored, so invalid text yields a null value.
Json::Value Parse(const std::string& text) {
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}

} // namespace

TEST(WriteJsonFile, WritesStyledTextWithCrLfAndExtraLineEnd) {
    TempDir dir;
    JsonFileHelper h;
    struct Case {
        std::string json;
        std::string bytes;
    };
    // Objects indent by three spaces per level, arrays of scalars stay on one line as "[ 1, 2 ]",
    // and an empty array stays "[]". Every line ends in CRLF, and one more CRLF follows the last
    // line.
    const Case cases[] = {
        {R"({"a":1})", "{\r\n   \"a\" : 1\r\n}\r\n\r\n"},
        {R"({"b":[1,2],"c":{"d":"x"},"e":[]})",
         "{\r\n   \"b\" : [ 1, 2 ],\r\n   \"c\" : {\r\n      \"d\" : \"x\"\r\n   },\r\n"
         "   \"e\" : []\r\n}\r\n\r\n"},
        {"null", "null\r\n\r\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(h.WriteJsonFile(dir.Wide("doc.json").c_str(), Parse(c.json)), 0);
        EXPECT_EQ(dir.ReadBytes("doc.json"), c.bytes) << c.json;
    }
    // After three writes to the same name, only that file remains in the folder.
    EXPECT_EQ(dir.EntryCount(), 1u) << "no temporary file is left behind";
}

TEST(WriteJsonFile, ReplacesExistingDocumentAndKeepsItsPermissions) {
    TempDir dir;
    // The old content is longer than the new document, so any leftover bytes would show if the
    // file were overwritten in place without truncation.
    dir.WriteBytes("doc.json", std::string(5000, 'x'));
    ASSERT_EQ(::chmod((dir.Path() / "doc.json").c_str(), 0600), 0);
    JsonFileHelper h;
    ASSERT_EQ(h.WriteJsonFile(dir.Wide("doc.json").c_str(), Parse(R"({"a":1})")), 0);
    EXPECT_EQ(dir.ReadBytes("doc.json"), "{\r\n   \"a\" : 1\r\n}\r\n\r\n");
    struct stat st {};
    ASSERT_EQ(::stat((dir.Path() / "doc.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(WriteJsonFile, AcceptsBackslashSeparators) {
    TempDir dir;
    // The name follows a backslash, and the file still lands inside the folder as doc.json, so a
    // backslash works as a separator.
    std::wstring path = dir.Path().wstring() + L"\\doc.json";
    JsonFileHelper h;
    ASSERT_EQ(h.WriteJsonFile(path.c_str(), Parse("[1]")), 0);
    EXPECT_EQ(dir.ReadBytes("doc.json"), "[ 1 ]\r\n\r\n");
}

TEST(WriteJsonFile, ReportsFailureAndLeavesNothingHalfWritten) {
    TempDir dir;
    JsonFileHelper h;
    const Json::Value doc = Parse(R"({"a":1})");
    // A missing parent folder, a null path and an empty path each return a nonzero result.
    EXPECT_NE(h.WriteJsonFile(dir.Wide("missing/doc.json").c_str(), doc), 0);
    EXPECT_NE(h.WriteJsonFile(nullptr, doc), 0);
    EXPECT_NE(h.WriteJsonFile(L"", doc), 0);
    // A folder in the target's place is not replaced, and the temporary file is removed.
    std::filesystem::create_directory(dir.Path() / "taken.json");
    EXPECT_NE(h.WriteJsonFile(dir.Wide("taken.json").c_str(), doc), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "taken.json"));
    // The single remaining entry is the folder itself.
    EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(WriteJsonFile, RoundTripsThroughLoadJsonFile) {
    TempDir dir;
    JsonFileHelper h;
    Json::Value doc;
    // The write takes UTF-8 text, objects and arrays created by indexing, and a null array
    // element, and the comparison expects all of them back unchanged.
    doc["profilename"] = WideToUtf8(L"\u914D\u7F6E 1");
    doc["Device"][0]["LightInfo"]["Red"] = 255;
    doc["list"].append(Json::Value());
    ASSERT_EQ(h.WriteJsonFile(dir.Wide("p.json").c_str(), doc), 0);
    EXPECT_EQ(h.LoadJsonFile(dir.Wide("p.json").c_str()), doc);
}

TEST(LoadJsonFile, UnusableFilesGiveNullWithTheirTraceLines) {
    TempDir dir;
    dir.WriteBytes("empty.json", "");
    dir.WriteBytes("corrupt.json", "{");
    // Five bytes of "{"a":", then a zero byte, then "1}". Reading stops at the zero byte, so the
    // text parsed is incomplete.
    dir.WriteBytes("cut.json", std::string("{\"a\":", 5) + std::string(1, '\0') + "1}");
    std::filesystem::create_directory(dir.Path() / "folder.json");
    // Like the folder, the FIFO is not a regular file, and the test expects null for it with a
    // zero error code.
    ASSERT_EQ(::mkfifo((dir.Path() / "fifo.json").c_str(), 0600), 0);
    {
        // Over the cap: refused without being read (a sparse file costs no disk).
        std::ofstream(dir.Path() / "big.json") << "{}";
        // The file is made exactly one byte longer than the cap.
        std::filesystem::resize_file(dir.Path() / "big.json", kMaxJsonFileBytes + 1);
    }
    struct Case {
        std::string name;
        int code;          // error code of the open in the first trace line
        bool pathTraced;   // an empty read also traces the path
    };
    // Only the missing file fails at open, with ENOENT. Files that read as nothing (empty, over
    // the cap, folder, FIFO) also trace their path, while text that reads but fails to parse
    // traces just the first line.
    const Case cases[] = {
        {"missing.json", ENOENT, true}, {"empty.json", 0, true},  {"big.json", 0, true},
        {"folder.json", 0, true},       {"fifo.json", 0, true},
        {"corrupt.json", 0, false},     {"cut.json", 0, false},
    };
    JsonFileHelper h;
    for (const Case& c : cases) {
        const std::wstring path = dir.Wide(c.name);
        // The capture collects only the lines traced during this iteration's load.
        trace::Capture capture;
        EXPECT_TRUE(h.LoadJsonFile(path.c_str()).isNull()) << c.name;
        std::vector<std::wstring> expected{kReadLinePrefix + std::to_wstring(c.code) + L"\n"};
        if (c.pathTraced) {
            expected.push_back(path);
        }
        EXPECT_EQ(capture.Lines(), expected) << c.name;
    }
}

TEST(LoadJsonFile, ReadsUpToTheFirstZeroByte) {
    TempDir dir;
    // The explicit length of 15 keeps the embedded zero byte and the bytes after it.
    dir.WriteBytes("z.json", std::string("{\"a\":1}\0garbage", 15));
    JsonFileHelper h;
    EXPECT_EQ(h.readjsonFile(dir.Wide("z.json").c_str()), "{\"a\":1}");
    EXPECT_EQ(h.LoadJsonFile(dir.Wide("z.json").c_str()), Parse(R"({"a":1})"));
}

TEST(LoadJsonFile, AcceptsAFileExactlyAtTheCap) {
    TempDir dir;
    std::ofstream(dir.Path() / "cap.json") << "{\"a\":2}";
    // A file of exactly kMaxJsonFileBytes is loaded, while one byte more is refused, as shown
    // above. The zero padding from resize_file ends the read after the text.
    std::filesystem::resize_file(dir.Path() / "cap.json", kMaxJsonFileBytes);
    JsonFileHelper h;
    EXPECT_EQ(h.LoadJsonFile(dir.Wide("cap.json").c_str()), Parse(R"({"a":2})"));
}

TEST(LoadJsonFile, DeepNestingGivesNullInsteadOfThrowing) {
    TempDir dir;
    // 100000 unclosed brackets make loading return null rather than letting an exception or deep
    // recursion escape.
    dir.WriteBytes("deep.json", std::string(100000, '['));
    JsonFileHelper h;
    EXPECT_TRUE(h.LoadJsonFile(dir.Wide("deep.json").c_str()).isNull());
}

TEST(ParseJsonText, FailsOnBadOrTooDeepTextWithoutThrowing) {
    const struct {
        std::string text;
        bool parses;
    } cases[] = {
        {R"({"a":[1,2]})", true},
        {"[[[]]]", true},
        {"", false},
        {"{\"a\":", false},
        {std::string(2000, '[') + std::string(2000, ']'), false},
        {std::string(100000, '{'), false},
    };
    for (const auto& c : cases) {
        Json::Value out;
        // Only the first 20 characters of the text go into the failure message, keeping the long
        // cases readable.
        EXPECT_EQ(ParseJsonText(c.text, out), c.parses) << c.text.substr(0, 20);
    }
    Json::Value out;
    ASSERT_TRUE(ParseJsonText(R"({"a":[1,2]})", out));
    EXPECT_EQ(out["a"][1].asInt(), 2);
}

TEST(MakeTimestampName, FormatsInjectedLocalTime) {
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 1;
    t.wHour = 9;
    t.wMinute = 5;
    t.wSecond = 7;
    t.wMilliseconds = 42;
    // Set returns the source it replaced, which is restored at the end. The lambda captures t by
    // reference, so reassigning t below changes the next result.
    auto previous = localtime_source::Set([&t] { return t; });
    JsonFileHelper h;
    // Fields are joined by underscores, with two-digit padding for month to second and three
    // digits for milliseconds: 9 becomes 09, and 42 becomes 042.
    EXPECT_EQ(h.MakeTimestampName(), "2024_03_01_09_05_07_042");
    // SYSTEMTIME's third field is the day of week, so the 3 here does not appear in the name, and
    // 31 is the day.
    t = SYSTEMTIME{2025, 12, 3, 31, 23, 59, 59, 999};
    EXPECT_EQ(h.MakeTimestampName(), "2025_12_31_23_59_59_999");
    localtime_source::Set(previous);
}

TEST(GetFileBaseName, DropsFolderDriveAndExtension) {
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
    };
    // The name starts after the last slash, backslash or drive colon and ends before the last dot,
    // so "fire.v2.mac" gives "fire.v2". A leading dot or a trailing separator leaves an empty
    // name.
    const Case cases[] = {
        {L"C:\\Users\\me\\Game Mouse.json", L"Game Mouse"},
        {L"/home/me/macros/fire.v2.mac", L"fire.v2"},
        {L"mixed/dir\\name.txt", L"name"},
        {L"noext", L"noext"},
        {L"D:file.json", L"file"},
        {L"folder.d/", L""},
        {L".hidden", L""},
        {L"", L""},
        {nullptr, L""},
    };
    JsonFileHelper h;
    for (const Case& c : cases) {
        EXPECT_STREQ(h.GetFileBaseName(c.path), c.name) << (c.path ? c.path : L"(null)");
    }
    // No fixed-size buffers: long components come back whole.
    const std::wstring longName(5000, L'n');
    // A 3000-character folder and a 5000-character name must come back whole.
    EXPECT_EQ(h.GetFileBaseName((L"/" + std::wstring(3000, L'd') + L"/" + longName + L".json").c_str()),
              CDuiString(longName));
}

TEST(LoadJsonFile, SkipsAUtf8ByteOrderMark) {
    TempDir dir;
    struct Case {
        std::string bytes;
        std::string json;  // what loads; empty: nothing (null)
    };
    // Only one complete leading mark is skipped. A mark alone leaves empty text, while a second
    // mark or an incomplete one remains in front of the JSON and makes the parse fail.
    const Case cases[] = {
        {"\xEF\xBB\xBF{\"a\":1}", R"({"a":1})"},
        {"\xEF\xBB\xBF\r\n[ 1 ]\r\n", "[1]"},
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", ""},  // only one mark is skipped
        {"\xEF\xBB{}", ""},
    };
    JsonFileHelper h;
    for (const Case& c : cases) {
        dir.WriteBytes("bom.json", c.bytes);
        const Json::Value loaded = h.LoadJsonFile(dir.Wide("bom.json").c_str());
        if (c.json.empty()) {
            EXPECT_TRUE(loaded.isNull()) << c.bytes;
        } else {
            EXPECT_EQ(loaded, Parse(c.json)) << c.bytes;
        }
    }
}
