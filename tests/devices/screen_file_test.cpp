// "ScreenFrame.json": the streamed reader and writer against the document tree of the profile
// store.
#include <gtest/gtest.h>

#include <json/json.h>

#include <fstream>
#include <sstream>

#include "device_io/JsonFileHelper.h"
#include "device_io_helpers/temp_dir.h"
#include "devices/mouse/screen/ScreenFrameFile.h"

using screenfile::FrameData;
using screenfile::ReadStatus;

namespace {

// The media tests index these cells as 320 columns by 172 rows, each cell one ScreenPixel.
constexpr int kCells = CScreenViewControlUI::kCells;

// Builds a frame where almost every field depends on seed or cell index, so a swapped, shifted or
// dropped value shows up in a byte comparison. Casts to uint8 keep the low 8 bits: cell 40 with
// seed 9 gets red 289 & 0xFF = 33, green 5, blue 40. A cell is lit when (i + seed) is a multiple
// of 3, so seed 9 lights cell 0 and seed 1 lights cell 2.
FrameData Patterned(int seed) {
    FrameData frame;
    frame.pen[0] = static_cast<std::uint8_t>(seed);
    frame.pen[1] = 200;
    frame.pen[2] = 7;
    frame.back[0] = 1;
    frame.back[1] = static_cast<std::uint8_t>(255 - seed);
    frame.back[2] = 3;
    for (int i = 0; i < kCells; ++i) {
        ScreenPixel& c = frame.cells[static_cast<std::size_t>(i)];
        c.red = static_cast<std::uint8_t>(i * 7 + seed);
        c.green = static_cast<std::uint8_t>(i >> 3);
        c.blue = static_cast<std::uint8_t>(i % 251);
        c.lit = (i + seed) % 3 == 0 ? 1u : 0u;
    }
    return frame;
}

// Builds, with the JSON library, the tree the profile store would hold for these frames, so the
// streamed writer can be checked byte for byte against FormatJsonDocument of it.
Json::Value Tree(const std::vector<FrameData>& frames) {
    Json::Value root;
    root["Frame"] = Json::Value(Json::arrayValue);
    for (const FrameData& f : frames) {
        Json::Value v;
        v["PenColor"]["Red"] = f.pen[0];
        v["PenColor"]["Green"] = f.pen[1];
        v["PenColor"]["Blue"] = f.pen[2];
        v["BkGroundColor"]["Red"] = f.back[0];
        v["BkGroundColor"]["Green"] = f.back[1];
        v["BkGroundColor"]["Blue"] = f.back[2];
        Json::Value& pixels = v["Pixel"];
        // Sizing the array first lets each slot be filled by index; each holds Red, Green, Blue
        // and Flag, with Flag carrying the cell's lit value.
        pixels.resize(kCells);
        for (int i = 0; i < kCells; ++i) {
            const ScreenPixel& c = f.cells[static_cast<std::size_t>(i)];
            Json::Value& p = pixels[i];
            p["Red"] = c.red;
            p["Green"] = c.green;
            p["Blue"] = c.blue;
            p["Flag"] = c.lit;
        }
        root["Frame"].append(v);
    }
    return root;
}

// Pen and background are compared per channel; the cells are compared with memcmp over the whole
// array, so every byte of every ScreenPixel must match.
bool SameFrame(const FrameData& a, const FrameData& b) {
    return std::equal(a.pen, a.pen + 3, b.pen) && std::equal(a.back, a.back + 3, b.back) &&
           std::memcmp(a.cells.data(), b.cells.data(), a.cells.size() * sizeof(ScreenPixel)) == 0;
}

// Wraps text in a string stream so reader tests need no file; the returned result carries status,
// error text and the count of array entries seen.
screenfile::ReadResult Read(const std::string& text, std::vector<FrameData>& frames) {
    std::istringstream in(text);
    return screenfile::ReadScreenFrames(in, frames);
}

}  // namespace

TEST(ScreenFrameFile, WriterGivesTheStoresBytesAndReadsBack) {
    TempDir dir;
    const std::vector<FrameData> frames{Patterned(0), Patterned(9)};
    ASSERT_EQ(0, screenfile::WriteScreenFrameFile(dir.Path() / "ScreenFrame.json", frames));
    // The writer's output must equal the store's formatting exactly, not merely parse to the same
    // values.
    EXPECT_TRUE(dir.ReadBytes("ScreenFrame.json") == FormatJsonDocument(Tree(frames)));
    EXPECT_EQ(1u, dir.EntryCount());  // no temporary file left behind

    std::vector<FrameData> back;
    const auto r = screenfile::ReadScreenFrameFile(dir.Path() / "ScreenFrame.json", back);
    ASSERT_EQ(ReadStatus::kOk, r.status) << r.error;
    ASSERT_EQ(2u, back.size());
    EXPECT_TRUE(SameFrame(frames[0], back[0]));
    EXPECT_TRUE(SameFrame(frames[1], back[1]));
}

// With no frames the writer must produce exactly the default file shipped in the resources folder:
// CRLF line ends, a three-space indent and a trailing blank line. The resource is opened in binary
// mode so its CRLFs reach the comparison unchanged.
TEST(ScreenFrameFile, NoFramesIsTheDefaultCopy) {
    std::ostringstream out;
    ASSERT_TRUE(screenfile::WriteScreenFrames(out, {}));
    EXPECT_EQ("{\r\n   \"Frame\" : []\r\n}\r\n\r\n", out.str());
    EXPECT_EQ(out.str(), FormatJsonDocument(Tree({})));
    std::ifstream in(std::string(CORVANE_RES_DIR) + "DefaultData/ScreenFrame.json", std::ios::binary);
    EXPECT_EQ(out.str(), std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// Each case gives a document, the number of frames it should yield, and the expected pen,
// background and first two cells of the first frame; a field left out of the case expects 0.
TEST(ScreenFrameFile, ReaderTakesAnyDocumentOfTheShape) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t frames;
        std::uint8_t pen[3];
        std::uint8_t back[3];
        ScreenPixel cell0;
        ScreenPixel cell1;
    };
    // The cases show that missing members, a short Pixel list and a null entry read as zero, and
    // that colours keep their low 8 bits. Fractions are cut toward zero, e.g. 257 becomes 1, -1
    // becomes 255 and 2.9 becomes 2. A Flag of 4294967297 reads as lit, while true reads as 1 for
    // a colour and the string "1" reads as 0. When Frame is absent or not an array the result is
    // no frames but still kOk, and of two Frame members only the last counts.
    const Case cases[] = {
        {"compact", R"({"Frame":[{"PenColor":{"Red":1,"Green":2,"Blue":3},"BkGroundColor":{"Red":4,"Green":5,"Blue":6},)"
                    R"("Pixel":[{"Red":7,"Green":8,"Blue":9,"Flag":1},{"Red":10,"Green":11,"Blue":12,"Flag":0}]}]})",
         1, {1, 2, 3}, {4, 5, 6}, {7, 8, 9, 0, 1}, {10, 11, 12, 0, 0}},
        {"any member order, unknown members",
         " { \"x\" : [1, {\"y\": null}], \"Frame\" : [ { \"Pixel\" : [ {\"Flag\":1, \"Blue\":9, \"z\":\"q\\\"\", "
         "\"Red\":7, \"Green\":8} ], \"Other\": true, \"BkGroundColor\": {\"Blue\":6}, \"PenColor\":{\"Green\":2} } ] } \r\n",
         1, {0, 2, 0}, {0, 0, 6}, {7, 8, 9, 0, 1}, {}},
        {"missing keys and a short pixel list read 0", R"({"Frame":[{}]})", 1, {}, {}, {}, {}},
        {"null entry is a black unlit frame", R"({"Frame":[null]})", 1, {}, {}, {}, {}},
        {"low 8 bits of colours, numbers of any form",
         R"({"Frame":[{"PenColor":{"Red":257,"Green":-1,"Blue":2.9},"Pixel":[{"Red":1e2,"Flag":4294967297},{"Red":true,"Flag":"1"}]}]})",
         1, {1, 255, 2}, {}, {100, 0, 0, 0, 1}, {1, 0, 0, 0, 0}},
        {"no Frame member", R"({"Other":1})", 0, {}, {}, {}, {}},
        {"Frame not an array", R"({"Frame":{"a":1}})", 0, {}, {}, {}, {}},
        {"a repeated Frame wins", R"({"Frame":[{},{}],"Frame":[{"PenColor":{"Red":5}}]})", 1, {5, 0, 0}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FrameData> frames;
        const auto r = Read(c.text, frames);
        ASSERT_EQ(ReadStatus::kOk, r.status) << r.error;
        ASSERT_EQ(c.frames, frames.size());
        // Documents with no frames still have to read as kOk; they have no cells to check.
        if (c.frames == 0) continue;
        const FrameData& f = frames[0];
        EXPECT_TRUE(std::equal(c.pen, c.pen + 3, f.pen));
        EXPECT_TRUE(std::equal(c.back, c.back + 3, f.back));
        for (int i = 0; i < 2; ++i) {
            const ScreenPixel& want = i == 0 ? c.cell0 : c.cell1;
            const ScreenPixel& got = f.cells[static_cast<std::size_t>(i)];
            EXPECT_EQ(want.red, got.red) << i;
            EXPECT_EQ(want.green, got.green) << i;
            EXPECT_EQ(want.blue, got.blue) << i;
            EXPECT_EQ(want.lit, got.lit) << i;
        }
        // The last cell is never named in any case, so it shows that cells beyond the Pixel list
        // come out unlit.
        EXPECT_EQ(0u, f.cells.back().lit);
    }
}

// Builds 51 entries whose pen red is their index. The reader reports all 51 in entries but keeps
// only the first 50, in order, so entry 49 keeps red 49 and entry 50 is dropped.
TEST(ScreenFrameFile, FiftyOneEntriesLoadFifty) {
    std::string text = "{\"Frame\":[";
    for (int i = 0; i < 51; ++i) text += (i ? ",{\"PenColor\":{\"Red\":" : "{\"PenColor\":{\"Red\":") + std::to_string(i) + "}}";
    text += "]}";
    std::vector<FrameData> frames;
    const auto r = Read(text, frames);
    ASSERT_EQ(ReadStatus::kOk, r.status);
    EXPECT_EQ(51u, r.entries);
    ASSERT_EQ(50u, frames.size());
    EXPECT_EQ(49, frames[49].pen[0]);
}

TEST(ScreenFrameFile, BrokenDocumentsAreRefusedWithAReason) {
    // Each document breaks the JSON grammar in a different way: empty input, an array at top
    // level, an unclosed object, trailing text, a leading zero, a lone minus, a missing colon, a
    // trailing comma, a raw control character in a key, a misspelt literal, an unknown escape, and
    // nesting 2000 levels deep.
    const std::string cases[] = {
        "",
        "[]",
        "{\"Frame\":[{}]",
        "{\"Frame\":[{}]} x",
        "{\"Frame\":[{\"Pixel\":[{\"Red\":01}]}]}",
        "{\"Frame\":[{\"Pixel\":[{\"Red\":-}]}]}",
        "{\"Frame\":[{\"Pixel\":[{\"Red\" 1}]}]}",
        "{\"Frame\":[{\"Pixel\":[{\"Red\":1,}]}]}",
        "{\"Fr\x01me\":1}",
        "{\"Frame\":[tru]}",
        "{\"a\":\"\\x\"}",
        "{\"a\":" + std::string(2000, '[') + std::string(2000, ']') + "}",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        // The vector starts with one frame, so a reader that refuses a document must also clear
        // what the caller passed in.
        std::vector<FrameData> frames{FrameData{}};
        const auto r = Read(text, frames);
        EXPECT_EQ(ReadStatus::kUnparsable, r.status);
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(frames.empty());
    }
}

// Three patterned frames produce a file larger than kMaxJsonFileBytes, yet the file reader must
// still load all three; it does not apply that size limit.
TEST(ScreenFrameFile, ThreeStyledFramesAboveTheStoreLimitReadWhole) {
    TempDir dir;
    const std::vector<FrameData> frames{Patterned(1), Patterned(2), Patterned(3)};
    const auto path = dir.Path() / "ScreenFrame.json";
    ASSERT_EQ(0, screenfile::WriteScreenFrameFile(path, frames));
    ASSERT_GT(std::filesystem::file_size(path), kMaxJsonFileBytes);
    std::vector<FrameData> back;
    ASSERT_EQ(ReadStatus::kOk, screenfile::ReadScreenFrameFile(path, back).status);
    ASSERT_EQ(3u, back.size());
    EXPECT_TRUE(SameFrame(frames[2], back[2]));
}

TEST(ScreenFrameFile, MissingFileAndFailedWrites) {
    TempDir dir;
    std::vector<FrameData> frames;
    EXPECT_EQ(ReadStatus::kMissing, screenfile::ReadScreenFrameFile(dir.Path() / "none.json", frames).status);
    // Opening a folder in place of a file must read as unparsable, not as missing.
    EXPECT_EQ(ReadStatus::kUnparsable, screenfile::ReadScreenFrameFile(dir.Path(), frames).status);

    // A write into a missing folder fails with its errno and leaves nothing.
    EXPECT_EQ(ENOENT, screenfile::WriteScreenFrameFile(dir.Path() / "no" / "ScreenFrame.json", {FrameData::Empty()}));
    // A write that cannot replace the target (a folder stands there) keeps it and leaves no
    // temporary file.
    std::filesystem::create_directory(dir.Path() / "ScreenFrame.json");
    EXPECT_NE(0, screenfile::WriteScreenFrameFile(dir.Path() / "ScreenFrame.json", {FrameData::Empty()}));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "ScreenFrame.json"));
    EXPECT_EQ(1u, dir.EntryCount());
}
