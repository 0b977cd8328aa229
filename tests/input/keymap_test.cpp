/*
 * Checks the translation from Linux evdev codes to Windows virtual-key and scan-code pairs against
 * one shared table. It does this both by calling TranslateEvdevKey directly and by injecting each
 * evdev code and recording what a low-level keyboard hook receives. The hook test keeps its events
 * in a global vector because the hook procedure is a plain callback with no context pointer. A
 * last test pins the edge rules of PtInRect.
 */
#include "platform/input/hook.h"
#include "platform/input/keymap.h"
#include "platform/win32/win32.h"

#include "input/headless.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The keyboard key rows with a scan code: virtual-key code, the evdev code Linux gives the
// row's HID usage, scan code and extended flag.
struct ScanRow {
    // Only printed in failure messages; the table keeps it equal to the entry's position, 0 to
    // 112.
    int row;
    unsigned vk;
    unsigned evdev;
    unsigned scan;
    bool ext;
};

// Shorthands for the extended-flag column of the table below.
constexpr bool E = true, N = false;

// Several entries share a virtual-key code, and some share a scan code that only the extended flag
// tells apart (entries 0 and 4 both use 0x1D), so the tests feed each row's evdev code in and
// compare all three outputs.
const ScanRow kScanRows[] = {
    {0, 0xA2, 29, 0x1D, N},   {1, 0xA0, 42, 0x2A, N},   {2, 0xA4, 56, 0x38, N},
    {3, 0x5B, 125, 0x5B, E},  {4, 0xA3, 97, 0x1D, E},   {5, 0xA1, 54, 0x36, E},
    {6, 0xA5, 100, 0x38, E},  {7, 0x5C, 126, 0x5C, E},  {8, 0x41, 30, 0x1E, N},
    {9, 0x42, 48, 0x30, N},   {10, 0x43, 46, 0x2E, N},  {11, 0x44, 32, 0x20, N},
    {12, 0x45, 18, 0x12, N},  {13, 0x46, 33, 0x21, N},  {14, 0x47, 34, 0x22, N},
    {15, 0x48, 35, 0x23, N},  {16, 0x49, 23, 0x17, N},  {17, 0x4A, 36, 0x24, N},
    {18, 0x4B, 37, 0x25, N},  {19, 0x4C, 38, 0x26, N},  {20, 0x4D, 50, 0x32, N},
    {21, 0x4E, 49, 0x31, N},  {22, 0x4F, 24, 0x18, N},  {23, 0x50, 25, 0x19, N},
    {24, 0x51, 16, 0x10, N},  {25, 0x52, 19, 0x13, N},  {26, 0x53, 31, 0x1F, N},
    {27, 0x54, 20, 0x14, N},  {28, 0x55, 22, 0x16, N},  {29, 0x56, 47, 0x2F, N},
    {30, 0x57, 17, 0x11, N},  {31, 0x58, 45, 0x2D, N},  {32, 0x59, 21, 0x15, N},
    {33, 0x5A, 44, 0x2C, N},  {34, 0x31, 2, 0x02, N},   {35, 0x32, 3, 0x03, N},
    {36, 0x33, 4, 0x04, N},   {37, 0x34, 5, 0x05, N},   {38, 0x35, 6, 0x06, N},
    {39, 0x36, 7, 0x07, N},   {40, 0x37, 8, 0x08, N},   {41, 0x38, 9, 0x09, N},
    {42, 0x39, 10, 0x0A, N},  {43, 0x30, 11, 0x0B, N},  {44, 0x0D, 28, 0x1C, N},
    {45, 0x1B, 1, 0x01, N},   {46, 0x08, 14, 0x0E, N},  {47, 0x09, 15, 0x0F, N},
    {48, 0x20, 57, 0x39, N},  {49, 0xBD, 12, 0x0C, N},  {50, 0xBB, 13, 0x0D, N},
    {51, 0xDB, 26, 0x1A, N},  {52, 0xDD, 27, 0x1B, N},  {53, 0xDC, 43, 0x2B, N},
    {54, 0xBA, 39, 0x27, N},  {55, 0xDE, 40, 0x28, N},  {56, 0xC0, 41, 0x29, N},
    {57, 0xBC, 51, 0x33, N},  {58, 0xBE, 52, 0x34, N},  {59, 0xBF, 53, 0x35, N},
    {60, 0x14, 58, 0x3A, N},  {61, 0x70, 59, 0x3B, N},  {62, 0x71, 60, 0x3C, N},
    {63, 0x72, 61, 0x3D, N},  {64, 0x73, 62, 0x3E, N},  {65, 0x74, 63, 0x3F, N},
    {66, 0x75, 64, 0x40, N},  {67, 0x76, 65, 0x41, N},  {68, 0x77, 66, 0x42, N},
    {69, 0x78, 67, 0x43, N},  {70, 0x79, 68, 0x44, N},  {71, 0x7A, 87, 0x57, N},
    {72, 0x7B, 88, 0x58, N},  {73, 0x2C, 99, 0x37, E},  {74, 0x91, 70, 0x46, N},
    {75, 0x13, 119, 0x45, N}, {76, 0x2D, 110, 0x52, E}, {77, 0x24, 102, 0x47, E},
    {78, 0x21, 104, 0x49, E}, {79, 0x2E, 111, 0x53, E}, {80, 0x23, 107, 0x4F, E},
    {81, 0x22, 109, 0x51, E}, {82, 0x27, 106, 0x4D, E}, {83, 0x25, 105, 0x4B, E},
    {84, 0x28, 108, 0x50, E}, {85, 0x26, 103, 0x48, E}, {86, 0x90, 69, 0x45, E},
    {87, 0x6F, 98, 0x35, E},  {88, 0x6A, 55, 0x37, N},  {89, 0x6D, 74, 0x4A, N},
    // Row 91, keypad Enter: its own code 0x101 is no virtual key; the hook reports VK_RETURN.
    {90, 0x6B, 78, 0x4E, N},  {91, 0x0D, 96, 0x1C, E},  {92, 0x61, 79, 0x4F, N},
    {93, 0x62, 80, 0x50, N},  {94, 0x63, 81, 0x51, N},  {95, 0x64, 75, 0x4B, N},
    {96, 0x65, 76, 0x4C, N},  {97, 0x66, 77, 0x4D, N},  {98, 0x67, 71, 0x47, N},
    {99, 0x68, 72, 0x48, N},  {100, 0x69, 73, 0x49, N}, {101, 0x60, 82, 0x52, N},
    {102, 0x6E, 83, 0x53, N}, {103, 0x5D, 127, 0x5D, E}, {104, 0xE2, 86, 0x56, N},
    {105, 0xC1, 89, 0x73, N}, {106, 0xFF, 124, 0x7D, N}, {107, 0xC2, 121, 0x7E, N},
    {108, 0xEB, 94, 0x7B, N}, {109, 0xFF, 92, 0x79, N}, {110, 0xFF, 93, 0x70, N},
    {111, 0xE9, 123, 0x71, N}, {112, 0xFF, 122, 0x72, N},
};

TEST(KeyTranslation, EveryScanCodeRowFromItsEvdevCode) {
    // Pins the table size, so a row added or dropped without updating the count fails here instead
    // of silently changing coverage.
    ASSERT_EQ(std::size(kScanRows), 113u);
    for (const ScanRow& r : kScanRows) {
        input::KeyTranslation t;
        // ASSERT ends the test at the first evdev code that does not translate, since the field
        // checks after it would compare against an unfilled result.
        ASSERT_TRUE(input::TranslateEvdevKey(r.evdev, t)) << "row " << r.row;
        EXPECT_EQ(t.vk, r.vk) << "row " << r.row;
        EXPECT_EQ(t.scan, r.scan) << "row " << r.row;
        EXPECT_EQ(t.extended, r.ext) << "row " << r.row;
    }
}

TEST(KeyTranslation, UnknownCodesTranslateToNothing) {
    // Codes in a gap inside the table's range and far past it; each must return false.
    for (unsigned code : {0u, 84u, 240u, 767u, 100000u}) {
        input::KeyTranslation t;
        // Preset to a nonzero value so the checks below show that a failed translation clears vk
        // and scan instead of leaving them as they were.
        t.vk = 7;
        EXPECT_FALSE(input::TranslateEvdevKey(code, t)) << code;
        EXPECT_EQ(t.vk, 0);
        EXPECT_EQ(t.scan, 0);
    }
}

// Every row travels through a real hook procedure and reaches it as its scan pair and code.
std::vector<KBDLLHOOKSTRUCT> g_seen;
LRESULT CALLBACK RecordingProc(int code, WPARAM, LPARAM lParam) {
    // lParam points at a struct that lives only for this call, so it is copied into g_seen; codes
    // other than HC_ACTION are ignored.
    if (code == HC_ACTION) g_seen.push_back(*reinterpret_cast<KBDLLHOOKSTRUCT*>(lParam));
    // Returns 1 instead of handing the event on through CallNextHookEx.
    return 1;
}

TEST(KeyTranslation, EveryScanCodeRowReachesTheHook) {
    // A null module and thread 0 install the hook for every thread.
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, RecordingProc, nullptr, 0);
    ASSERT_NE(hook, nullptr);
    // g_seen is global, so it is emptied before the first injection.
    g_seen.clear();
    for (const ScanRow& r : kScanRows) {
        // Press (1) then release (0), so each row yields two hook calls; the checks after
        // unhooking rely on both having reached RecordingProc before UnhookWindowsHookEx.
        InjectKey(r.evdev, 1);
        InjectKey(r.evdev, 0);
    }
    // Unhooked before any check, so a failing ASSERT below cannot leave the hook installed.
    ASSERT_TRUE(UnhookWindowsHookEx(hook));
    ASSERT_EQ(g_seen.size(), 2 * std::size(kScanRows));
    for (std::size_t i = 0; i < std::size(kScanRows); ++i) {
        const ScanRow& r = kScanRows[i];
        for (int half = 0; half < 2; ++half) {
            // Row i's press sits at 2i and its release at 2i + 1; row 3 gives entries 6 and 7.
            const KBDLLHOOKSTRUCT& k = g_seen[2 * i + half];
            EXPECT_EQ(k.vkCode, r.vk) << "row " << r.row;
            EXPECT_EQ(k.scanCode, r.scan) << "row " << r.row;
            EXPECT_EQ((k.flags & LLKHF_EXTENDED) != 0, r.ext) << "row " << r.row;
            EXPECT_EQ((k.flags & LLKHF_UP) != 0, half == 1) << "row " << r.row;
        }
    }
}

// RECT is half-open: left and top are inside, right and bottom are not. With {10, 20, 30, 40},
// (29, 39) is the last point inside, (30, 20) and (10, 40) fall on the excluded edges, and a null
// rect gives FALSE.
TEST(Rect, PtInRectIncludesLeftTopOnly) {
    RECT rc{10, 20, 30, 40};
    struct Case {
        POINT pt;
        BOOL inside;
    } cases[] = {{{10, 20}, TRUE}, {{29, 39}, TRUE}, {{30, 20}, FALSE}, {{10, 40}, FALSE},
                 {{9, 25}, FALSE}, {{15, 19}, FALSE}};
    for (const Case& c : cases)
        EXPECT_EQ(PtInRect(&rc, c.pt), c.inside) << c.pt.x << "," << c.pt.y;
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

}  // namespace
