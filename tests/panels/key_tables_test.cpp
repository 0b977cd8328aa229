// The key tables against literal rows, and the input layer's translation against every scan row.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "panels/KeyCodeTables.h"
#include "panels/PackedLightSetting.h"
#include "platform/input/keymap.h"

namespace {

using namespace KeyCodeTables;

// Copies the row's name into a std::wstring, so EXPECT_EQ compares text rather than pointers and
// failure messages can stream it.
std::wstring Name(const KeyTableRow& r) { return r.name; }

// Table sizes are fixed: 142 keyboard rows, of which the first 113 also have scan rows, 222 names,
// 18 media rows and 15 mouse-message rows. Name slots 80, 210 and 221 hold the names that
// SampleRows expects for keyboard rows 0, 130 and 141.
TEST(KeyTables, CountsAndNameArray) {
    EXPECT_EQ(std::size(KeyboardKeys), 142u);
    EXPECT_EQ(std::size(ScanCodes), 113u);
    EXPECT_EQ(std::size(KeyNameTable), 222u);
    EXPECT_EQ(std::size(MediaKeys), 18u);
    EXPECT_EQ(std::size(MouseMessageKeys), 15u);
    EXPECT_EQ(std::wstring(KeyNameTable[0]), L"gun_1_txt");
    EXPECT_EQ(std::wstring(KeyNameTable[14]), L"custem_magnify");
    EXPECT_EQ(std::wstring(KeyNameTable[33]), L"mouse_key_fire_key");
    EXPECT_EQ(std::wstring(KeyNameTable[79]), L"mouse_text");
    EXPECT_EQ(std::wstring(KeyNameTable[80]), L"keyboard_key_LCtrl");
    EXPECT_EQ(std::wstring(KeyNameTable[210]), L"wed_stop");
    EXPECT_EQ(std::wstring(KeyNameTable[221]), L"keyboard_key_GM");
    // Each keyboard row's name is its entry in the name array.
    for (int r = 0; r < KeyboardKeyCount; ++r)
        EXPECT_EQ(Name(KeyboardKeys[r]), KeyNameTable[KeyboardNameBase + r]) << r;
    // Media rows take name slots 34 to 51 and mouse-message rows take 64 to 78, so slot 79,
    // "mouse_text", sits just after the last mouse-message name.
    for (int r = 0; r < MediaKeyCount; ++r) EXPECT_EQ(Name(MediaKeys[r]), KeyNameTable[34 + r]) << r;
    for (int r = 0; r < MouseMessageKeyCount; ++r)
        EXPECT_EQ(Name(MouseMessageKeys[r]), KeyNameTable[64 + r]) << r;
}

TEST(KeyTables, SampleRows) {
    // Holds a reference, so each case reads the table's own row rather than a copy.
    struct Case {
        const KeyTableRow& row;
        unsigned id, kind, p1, p2;
        const wchar_t* name;
    } cases[] = {
        {KeyboardKeys[0], 0xA2, 0x20, 0x01, 0, L"keyboard_key_LCtrl"},
        {KeyboardKeys[5], 0xA1, 0x20, 0x20, 0, L"keyboard_key_RShift"},
        {KeyboardKeys[7], 0x5C, 0x20, 0x80, 0, L"keyboard_key_RWin"},
        {KeyboardKeys[8], 0x41, 0x20, 0, 0x04, L"keyboard_key_A"},
        {KeyboardKeys[43], 0x30, 0x20, 0, 0x27, L"keyboard_key_0"},
        {KeyboardKeys[53], 0xDC, 0x20, 0, 0x31, L"keyboard_key_xiegang"},
        {KeyboardKeys[73], 0x2C, 0x20, 0, 0x46, L"keyboard_key_Print Scr"},
        {KeyboardKeys[91], 0x101, 0x20, 0, 0x58, L"keyboard_key_Num Enter"},
        {KeyboardKeys[113], 0xBF, 0x20, 0, 0x32, L"keyboard_key_K42"},
        {KeyboardKeys[114], 0xB7, 0x30, 0x92, 0x01, L"keyboard_key_Launch App2"},
        {KeyboardKeys[130], 0xA9, 0x30, 0x26, 0x02, L"wed_stop"},
        {KeyboardKeys[134], 0x105, 0x40, 0x04, 0, L"keyboard_key_Wakeup"},
        {KeyboardKeys[139], 0, 0xD0, 0xA2, 5, L"keyboard_key_M5"},
        {KeyboardKeys[141], 0, 0xA0, 0x1B, 0, L"keyboard_key_GM"},
        {MouseButtonKeys[1], 1, 0x10, 0x04, 0, L"mouse_key_middle"},
        {MediaKeys[0], 0, 0x30, 0x83, 0x01, L"media_text"},
        {ShortcutKeys[4], 4, 0x20, 0x10, 0x06, L"custem_copy"},
        {MouseMessageKeys[8], 0x020B, 0x10, 0x08, 0x81, L"mouse_key_back"},
        {MouseMessageKeys[12], 0x0005, 0x15, 0, 0x85, L"mouse_move_to_up_text"},
        {DpiKeys[2], 2, 0x13, 3, 0, L"mouse_key_DPI_loop"},
        {SystemKeys[1], 1, 0x40, 2, 0, L"system_sleep"},
    };
    // Every sampled row, whatever its table, must have p3 zero.
    for (const Case& c : cases) {
        EXPECT_EQ(c.row.key.id, c.id) << Name(c.row);
        EXPECT_EQ(c.row.key.kind, c.kind) << Name(c.row);
        EXPECT_EQ(c.row.key.p1, c.p1) << Name(c.row);
        EXPECT_EQ(c.row.key.p2, c.p2) << Name(c.row);
        EXPECT_EQ(c.row.key.p3, 0) << Name(c.row);
        EXPECT_EQ(Name(c.row), c.name);
    }
}

// The first eight keyboard rows are the modifiers: each has kind 0x20, one bit of p1 (row 5,
// RShift, is 1 << 5 = 0x20) and p2 zero.
TEST(KeyTables, ModifierRowsAndScanLookups) {
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(KeyboardKeys[r].key.kind, 0x20);
        EXPECT_EQ(KeyboardKeys[r].key.p1, 1 << r);
        EXPECT_EQ(KeyboardKeys[r].key.p2, 0);
        EXPECT_EQ(ScanCodes[r].vk, KeyboardKeys[r].key.id);
    }
    // Scan row 5 is listed only as extended 0x36, so the plain 0x36 lookup below finds no row and
    // gives -1.
    EXPECT_EQ(ScanCodes[5].scan, 0x36);
    EXPECT_EQ(ScanCodes[5].extended, 1);
    // The extended flag chooses between rows that share a scan code: 0x45 gives row 86 when
    // extended and 75 when plain, and 0x1D gives 4 and 0. Scan 0x00 has no row.
    struct Lookup {
        unsigned scan;
        bool ext;
        int row;
    } lookups[] = {{0x45, true, 86},  {0x45, false, 75}, {0x35, false, 59}, {0x35, true, 87},
                   {0x1D, false, 0},  {0x1D, true, 4},   {0x1C, true, 91},  {0x36, false, -1},
                   {0x00, false, -1}, {0x7D, false, 106}};
    for (const Lookup& l : lookups) EXPECT_EQ(FindScanCodeRow(l.scan, l.ext), l.row) << l.scan;
    // Scan rows line up with keyboard rows by index: every scan row's vk equals the id of the
    // keyboard row with the same number.
    for (int r = 0; r < ScanCodeCount; ++r) EXPECT_EQ(ScanCodes[r].vk, KeyboardKeys[r].key.id) << r;
}

// The two records lie back to back. v[0] takes the current id in its low half, kind in byte 2 and
// p1 in byte 3 (0x22, 0x20, 0x0102). v[1] holds the current p2 in its low byte and the default id
// in its high half. v[2] starts with the default kind, then its p1 (0x0110).
TEST(KeyTables, PackedRecordsCrossAsLittleEndianValues) {
    KeyInfo info{{0x0102, 0x20, 0x22, 0x04, 0x00}, {0x0102, 0x10, 0x01, 0x00, 0x00}};
    std::uint32_t v[3];
    PackKeyInfo(info, v);
    EXPECT_EQ(v[0], 0x22200102u);
    EXPECT_EQ(v[1], 0x01020004u);
    EXPECT_EQ(v[2], 0x00000110u);
    KeyInfo back = UnpackKeyInfo(v[0], v[1], v[2]);
    EXPECT_EQ(back.current.id, 0x0102);
    EXPECT_TRUE(back.current == info.current);
    EXPECT_TRUE(back.defaults == info.defaults);

    // Bytes are read low first. SelectItem is byte 0 and Fx is byte 3 of the first word. The
    // second word holds red, green and blue in bytes 1 to 3, and Color() puts them under alpha
    // 0xFF to give 0xFF123456. ZZCCLedMode is the top byte of the third word, and CustomGroup and
    // OldLedmode are the two low bytes of the fourth.
    PackedLightSetting light = PackedLightSetting::FromValues(0x04030201, 0x56341201, 0x11000000, 0x00000705);
    EXPECT_EQ(light.info.SelectItem, 1);
    EXPECT_EQ(light.info.Fx, 4);
    EXPECT_EQ(light.info.Red, 0x12);
    EXPECT_EQ(light.info.ZZCCLedMode, 0x11);
    EXPECT_EQ(light.info.CustomGroup, 5);
    EXPECT_EQ(light.info.OldLedmode, 7);
    EXPECT_EQ(light.Color(), 0xFF123456u);
    std::uint32_t lv[4];
    light.ToValues(lv);
    EXPECT_EQ(lv[0], 0x04030201u);
    EXPECT_EQ(lv[1], 0x56341201u);
    EXPECT_EQ(lv[2], 0x11000000u);
    EXPECT_EQ(lv[3], 0x00000705u);

    // The nine fields pack one byte each, in order, low byte first: 3, 1, 2, 3 make 0x03020103,
    // then 4, 5, 6, 1 fill the second word, and the last 1 sits alone in the third.
    AudioLightSetting audio{3, 1, 2, 3, 4, 5, 6, 1, 1};
    std::uint32_t av[3];
    PackAudioLightSetting(audio, av);
    EXPECT_EQ(av[0], 0x03020103u);
    EXPECT_EQ(av[1], 0x01060504u);
    EXPECT_EQ(av[2], 0x00000001u);
    // Setting the upper three bytes of the third word shows that unpacking reads only its low
    // byte.
    AudioLightSetting a = UnpackAudioLightSetting(av[0], av[1], av[2] | 0xFFFFFF00u);
    EXPECT_EQ(a.ColorTypeFlags, 1);
    EXPECT_EQ(a.FgColorB, 6);
}

// The evdev code Linux gives each HID keyboard usage of the scan rows.
const std::map<unsigned, unsigned> kEvdevOfUsage = {
    {0xE0, 29},  {0xE1, 42},  {0xE2, 56},  {0xE3, 125}, {0xE4, 97},  {0xE5, 54},  {0xE6, 100},
    {0xE7, 126}, {0x04, 30},  {0x05, 48},  {0x06, 46},  {0x07, 32},  {0x08, 18},  {0x09, 33},
    {0x0A, 34},  {0x0B, 35},  {0x0C, 23},  {0x0D, 36},  {0x0E, 37},  {0x0F, 38},  {0x10, 50},
    {0x11, 49},  {0x12, 24},  {0x13, 25},  {0x14, 16},  {0x15, 19},  {0x16, 31},  {0x17, 20},
    {0x18, 22},  {0x19, 47},  {0x1A, 17},  {0x1B, 45},  {0x1C, 21},  {0x1D, 44},  {0x1E, 2},
    {0x1F, 3},   {0x20, 4},   {0x21, 5},   {0x22, 6},   {0x23, 7},   {0x24, 8},   {0x25, 9},
    {0x26, 10},  {0x27, 11},  {0x28, 28},  {0x29, 1},   {0x2A, 14},  {0x2B, 15},  {0x2C, 57},
    {0x2D, 12},  {0x2E, 13},  {0x2F, 26},  {0x30, 27},  {0x31, 43},  {0x33, 39},  {0x34, 40},
    {0x35, 41},  {0x36, 51},  {0x37, 52},  {0x38, 53},  {0x39, 58},  {0x3A, 59},  {0x3B, 60},
    {0x3C, 61},  {0x3D, 62},  {0x3E, 63},  {0x3F, 64},  {0x40, 65},  {0x41, 66},  {0x42, 67},
    {0x43, 68},  {0x44, 87},  {0x45, 88},  {0x46, 99},  {0x47, 70},  {0x48, 119}, {0x49, 110},
    {0x4A, 102}, {0x4B, 104}, {0x4C, 111}, {0x4D, 107}, {0x4E, 109}, {0x4F, 106}, {0x50, 105},
    {0x51, 108}, {0x52, 103}, {0x53, 69},  {0x54, 98},  {0x55, 55},  {0x56, 74},  {0x57, 78},
    {0x58, 96},  {0x59, 79},  {0x5A, 80},  {0x5B, 81},  {0x5C, 75},  {0x5D, 76},  {0x5E, 77},
    {0x5F, 71},  {0x60, 72},  {0x61, 73},  {0x62, 82},  {0x63, 83},  {0x65, 127}, {0x64, 86},
    {0x87, 89},  {0x89, 124}, {0x85, 121}, {0x8B, 94},  {0x8A, 92},  {0x88, 93},  {0x91, 123},
    {0x90, 122},
};

// Runs each scan row through the input layer. The HID usage is 0xE0 + r for the eight modifier
// rows and the row's p2 otherwise. The map gives its evdev code, and the translated scan code and
// extended flag must find that same row again.
TEST(KeyTables, CapturedKeysFindTheirOwnScanRow) {
    for (int r = 0; r < ScanCodeCount; ++r) {
        unsigned usage = r < 8 ? 0xE0 + r : KeyboardKeys[r].key.p2;
        auto it = kEvdevOfUsage.find(usage);
        // Asserts, so a usage missing from the map stops the test before it->second is read from
        // end().
        ASSERT_NE(it, kEvdevOfUsage.end()) << "row " << r;
        input::KeyTranslation t;
        ASSERT_TRUE(input::TranslateEvdevKey(it->second, t)) << "row " << r;
        EXPECT_EQ(FindScanCodeRow(t.scan, t.extended), r) << "row " << r;
        // The table gives row 91, "Num Enter", the id 0x101, which is not the vk the translation
        // reports.
        if (r != 91) {  // 91: VK_RETURN
            EXPECT_EQ(t.vk, ScanCodes[r].vk) << "row " << r;
        }
    }
}

}  // namespace
