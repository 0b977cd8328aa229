/*
 * Checks the device_io helpers one behaviour per test: conversions between UTF-8, wide, ANSI and
 * OEM text, small string and byte utilities, the splitting of indexed control names, and the
 * readers that turn JSON macro events and LED steps into fixed-size records. Most tests run a
 * table of cases through one helper and print the failing case. The JSON readers get both
 * well-formed and wrongly typed input, and the expectations pin every byte written, including
 * those that must stay untouched.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "device_io/JsonFileHelper.h"
#include "platform/win32/trace.h"

TEST(TextConversions, Utf8AndWideRoundTrip) {
    EXPECT_EQ(Utf8ToWide("\xE9\xBC\xA0\xE6\xA0\x87 A"), L"\u9F20\u6807 A");
    EXPECT_EQ(WideToUtf8(L"\u9F20\u6807 A"), "\xE9\xBC\xA0\xE6\xA0\x87 A");
    EXPECT_STREQ(Utf8ToDuiString("Macro \xE2\x82\xAC"), L"Macro \u20AC");
    // The string form stops at a zero byte, as the zero-terminated form does.
    EXPECT_STREQ(Utf8ToDuiString(std::string("ab\0cd", 5)), L"ab");
}

TEST(TextConversions, FailuresGiveEmptyOrNull) {
    // A truncated multibyte sequence fails the whole conversion to an empty string, not a partial
    // one; a lone low surrogate fails the wide-to-narrow forms the same way.
    EXPECT_EQ(Utf8ToWide("ok \xC3"), L"");
    EXPECT_EQ(Utf8ToWide(nullptr), L"");
    const wchar_t bad[] = {L'a', static_cast<wchar_t>(0xDC00), 0};
    EXPECT_EQ(WideToUtf8(bad), "");
    EXPECT_EQ(WideToUtf8(nullptr), "");
    EXPECT_EQ(WideToAnsi(nullptr), nullptr);
    EXPECT_EQ(WideToAnsi(bad), nullptr);
    EXPECT_EQ(WideToOem(bad), nullptr);
}

TEST(TextConversions, AnsiAndOemCopiesAreZeroTerminatedWithSpareBytes) {
    // The é becomes two bytes, so the ANSI form here produces UTF-8 and the text is six bytes
    // long.
    const auto ansi = WideToAnsi(L"1.2.\u00E9");
    ASSERT_NE(ansi, nullptr);
    EXPECT_STREQ(ansi.get(), "1.2.\xC3\xA9");
    // Text (6 bytes), terminator, then two spare zero bytes.
    EXPECT_EQ(ansi[6], '\0');
    EXPECT_EQ(ansi[7], '\0');
    EXPECT_EQ(ansi[8], '\0');
    const auto oem = WideToOem(L"http://h/api/updates");
    ASSERT_NE(oem, nullptr);
    EXPECT_STREQ(oem.get(), "http://h/api/updates");
}

TEST(TextHelpers, RemoveCharDropsEveryOccurrence) {
    char version[] = "1.0.12.";
    // RemoveChar compacts in place and returns the new terminator: four digits remain, so end is
    // version + 4.
    char* end = RemoveChar(version, '.');
    EXPECT_STREQ(version, "1012");
    EXPECT_EQ(end, version + 4);
    char none[] = "";
    EXPECT_EQ(RemoveChar(none, '.'), none);
    EXPECT_EQ(RemoveChar(nullptr, '.'), nullptr);
}

TEST(TextHelpers, IsBlankText) {
    EXPECT_TRUE(IsBlankText(L""));
    EXPECT_TRUE(IsBlankText(L" \t\r\n"));
    // U+3000, the ideographic space, counts as blank along with the ASCII whitespace.
    EXPECT_TRUE(IsBlankText(L"\u3000"));
    EXPECT_FALSE(IsBlankText(L"  a "));
    EXPECT_FALSE(IsBlankText(L"\u9F20"));
}

TEST(TextHelpers, FormatHex32KeepsEightUpperCaseDigits) {
    EXPECT_STREQ(FormatHex32(26), L"0000001A");
    EXPECT_STREQ(FormatHex32(0), L"00000000");
    EXPECT_STREQ(FormatHex32(0xDEADBEEF), L"DEADBEEF");
    EXPECT_STREQ(FormatHex32(0x00A0000F), L"00A0000F");
}

TEST(ParseIndexSuffix, SplitsAtTheLastUnderscore) {
    struct Case {
        const wchar_t* name;
        const wchar_t* prefix;
        int number;
    };
    // The prefix keeps the last underscore; the number is the leading decimal after it, so x7
    // gives 0, 7x gives 7, a minus sign is honoured, and an overflowing value is clamped to
    // INT_MAX.
    const Case cases[] = {
        {L"DPI_slider_3", L"DPI_slider_", 3},
        {L"key_12", L"key_", 12},
        {L"trailing_", L"trailing_", 0},
        {L"light_x7", L"light_", 0},
        {L"light_7x", L"light_", 7},
        {L"a_b_-2", L"a_b_", -2},
        {L"_5", L"_", 5},
        {L"big_99999999999", L"big_", 2147483647},
    };
    for (const Case& c : cases) {
        CDuiString prefix;
        int number = -99;
        ASSERT_TRUE(ParseIndexSuffix(c.name, prefix, number)) << c.name;
        EXPECT_STREQ(prefix, c.prefix) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
    }
}

TEST(ParseIndexSuffix, NameWithoutUnderscoreLeavesOutputsUntouched) {
    CDuiString prefix(L"keep");
    int number = 42;
    // A failure, a null name included, must leave both outputs as they were.
    EXPECT_FALSE(ParseIndexSuffix(L"DPIslider3", prefix, number));
    EXPECT_FALSE(ParseIndexSuffix(nullptr, prefix, number));
    EXPECT_STREQ(prefix, L"keep");
    EXPECT_EQ(number, 42);
}

TEST(ReadMacroEvent, BuildsTheFourByteDeviceEvent) {
    struct Case {
        const char* json;
        BYTE bytes[4];
    };
    // Traced from the first case: Delay 300 is 0x012C, stored low byte first as 2C 01; Action down
    // sets 0x80 on top of Type 1 to give 81; Button 4 is the last byte. Only lower-case down sets
    // the bit, Button 260 and Type 257 keep their low bytes, a delay string is read up to its
    // first non-digit, and 70000 keeps only its low 16 bits, 70 11.
    const Case cases[] = {
        {R"({"Action":"down","Button":4,"Type":1,"Delay":"300"})", {0x2C, 0x01, 0x81, 0x04}},
        {R"({"Action":"up","Button":4,"Type":1,"Delay":"300"})", {0x2C, 0x01, 0x01, 0x04}},
        {R"({"Action":"Down","Button":65,"Type":2,"Delay":300})", {0x2C, 0x01, 0x02, 0x41}},
        {R"({"Action":"down","Button":260,"Type":257,"Delay":"70000ms"})", {0x70, 0x11, 0x81, 0x04}},
        {R"({"Action":"down","Delay":"ms"})", {0x00, 0x00, 0x80, 0x00}},
        {R"({"Delay":12.9})", {0x0C, 0x00, 0x00, 0x00}},
        {R"({"Delay":" 5"})", {0x05, 0x00, 0x00, 0x00}},
        // Members of the wrong type read as 0 instead of throwing.
        {R"({"Action":1,"Button":"4","Type":{},"Delay":[1]})", {0x00, 0x00, 0x00, 0x00}},
        {R"([1,2])", {0x00, 0x00, 0x00, 0x00}},
        {R"("text")", {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        Json::Value v;
        ASSERT_TRUE(Json::Reader().parse(c.json, v)) << c.json;
        BYTE out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_TRUE(ReadMacroEvent(v, out));
        EXPECT_EQ(std::memcmp(out, c.bytes, 4), 0)
            << c.json << " -> " << int(out[0]) << " " << int(out[1]) << " " << int(out[2]) << " "
            << int(out[3]);
    }
    // A null output buffer makes the reader return false.
    EXPECT_FALSE(ReadMacroEvent(Json::Value(), nullptr));
}

TEST(ReadLedEffectList, FillsPresentStepsAndClearsNullOnes) {
    Json::Value steps;
    ASSERT_TRUE(Json::Reader().parse(
        R"([{"LEDREGMode":3,"LEDBrightness":4,"LEDSpeed":2,"LEDDirection":true,
             "LEDMultiColor":5,"red":511,"green":"x","blue":-1},
            null,
            {"LEDDirection":"yes"}])",
        steps));
    // Every record is filled with 0x77 first, so the checks can tell the bytes the reader wrote
    // from those it left alone.
    std::vector<LightInfoRecord> list(5);
    for (auto& r : list) {
        std::memset(&r, 0x77, sizeof r);
    }
    EXPECT_TRUE(ReadLedEffectList(steps, list, 4));

    // Bytes 8, 9 and 11 to 13 keep 0x77 in every expected record; byte 10 is 1 for a step given as
    // an object, even an empty one, and 0 for a null step.
    const BYTE first[14] = {3, 4, 2, 1, 1, 0xFF, 0, 0xFF, 0x77, 0x77, 1, 0x77, 0x77, 0x77};
    const BYTE cleared[14] = {0, 0, 0, 0, 0, 0, 0, 0, 0x77, 0x77, 0, 0x77, 0x77, 0x77};
    const BYTE emptyStep[14] = {0, 0, 0, 0, 0, 0, 0, 0, 0x77, 0x77, 1, 0x77, 0x77, 0x77};
    BYTE untouched[14];
    std::memset(untouched, 0x77, sizeof untouched);
    EXPECT_EQ(std::memcmp(&list[0], first, 14), 0);
    EXPECT_EQ(std::memcmp(&list[1], cleared, 14), 0);
    EXPECT_EQ(std::memcmp(&list[2], emptyStep, 14), 0);
    EXPECT_EQ(std::memcmp(&list[3], cleared, 14), 0) << "beyond the array reads as null";
    EXPECT_EQ(std::memcmp(&list[4], untouched, 14), 0) << "beyond count stays";
}

TEST(ReadLedEffectList, CountIsClampedAndNonArraysReadAsNull) {
    std::vector<LightInfoRecord> list(2);
    std::memset(list.data(), 0x55, 2 * sizeof(LightInfoRecord));
    Json::Value notArray(Json::objectValue);
    notArray["LEDREGMode"] = 1;
    // A non-array reads as if every element were null, and count 100 is clamped to the two records
    // in the list; a negative count is also accepted.
    EXPECT_TRUE(ReadLedEffectList(notArray, list, 100));
    EXPECT_EQ(list[1].Present, 0);
    EXPECT_EQ(list[1].SelectItem, 0);
    EXPECT_EQ(list[1].OldLedmode, 0x55);
    EXPECT_TRUE(ReadLedEffectList(notArray, list, -1));
}

TEST(StepWrap, RunsWithinTheLimit) {
    struct Case {
        bool up;
        int limit, value, step, result;
    };
    // Going up past the top restarts at 0 (191+1 under 192), going below 0 lands near the top (0−1
    // gives 191, 3−5 gives 187), 250+10 gives 4, a value already above the limit going down gives
    // 191, and a limit of 0 gives 0.
    const Case cases[] = {
        {true, 192, 191, 1, 0},  {false, 192, 0, 1, 191}, {true, 192, 10, 1, 11},
        {false, 192, 10, 1, 9},  {true, 192, 250, 10, 4}, {false, 192, 3, 5, 187},
        {true, 0, 5, 1, 0},      {true, 255, 254, 1, 0},  {false, 192, 200, 1, 191},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepWrap(c.up, static_cast<BYTE>(c.limit), static_cast<BYTE>(c.value),
                           static_cast<BYTE>(c.step)),
                  c.result)
            << c.up << " " << c.limit << " " << c.value << " " << c.step;
    }
}

TEST(ZeroFill, ClearsExactlyCountBytes) {
    BYTE buf[6] = {1, 2, 3, 4, 5, 6};
    ZeroFill(buf + 1, 3);
    const BYTE expected[6] = {1, 0, 0, 0, 5, 6};
    EXPECT_EQ(std::memcmp(buf, expected, 6), 0);
    // A null buffer must be ignored whatever the count.
    ZeroFill(nullptr, 10);
}

TEST(DebugOutput, PassesTextUnchanged) {
    trace::Capture capture;
    DebugOutput(L"\u6253\u5F00\u5931\u8D25");
    DebugOutput(L"line\r\n");
    EXPECT_EQ(capture.Lines(), (std::vector<std::wstring>{L"\u6253\u5F00\u5931\u8D25", L"line\r\n"}));
}

TEST(JsonRead, WrongTypesReadAsFallback) {
    Json::Value v;
    ASSERT_TRUE(Json::Reader().parse(
        R"({"i":7,"d":2.9,"b":true,"s":"x","o":{},"a":[],"n":null,"huge":1e300,"neg":-3})", v));
    EXPECT_EQ(jsonread::Int(v, "i"), 7);
    // Doubles truncate toward zero and true reads as 1; strings, containers, null, a double too
    // large for int and a missing key all give the fallback.
    EXPECT_EQ(jsonread::Int(v, "d"), 2);
    EXPECT_EQ(jsonread::Int(v, "b"), 1);
    EXPECT_EQ(jsonread::Int(v, "neg"), -3);
    for (const char* key : {"s", "o", "a", "n", "huge", "missing"}) {
        EXPECT_EQ(jsonread::Int(v, key, -5), -5) << key;
    }
    // A value that is not an object gives the fallback too.
    EXPECT_EQ(jsonread::Int(Json::Value(3), "i", 9), 9);
    EXPECT_TRUE(jsonread::Bool(v, "i"));
    EXPECT_FALSE(jsonread::Bool(v, "s"));
    EXPECT_EQ(jsonread::String(v, "s"), "x");
    EXPECT_EQ(jsonread::String(v, "i", "fb"), "fb");
    EXPECT_TRUE(jsonread::IsMember(v, "n"));
    EXPECT_FALSE(jsonread::IsMember(Json::Value("x"), "n"));
}
