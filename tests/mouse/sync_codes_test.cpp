// The mouse's notification codes and the DPI edit's text, as the page takes them.
#include <gtest/gtest.h>

#include "devices/mouse/MouseSyncCodes.h"

using mouse::DecodeSyncCode;
using mouse::kSyncCable;
using mouse::kSyncReceiver;

// Each row passes one code, a channel type and whether the connection is open to DecodeSyncCode,
// then checks all five fields of the result. Rows that decode nothing expect slot 0 and stage -1.
// The two 0x403 rows show that the same code gives the lights flag on the cable but nothing on the
// receiver.
TEST(MouseSyncCodes, CodesOnEitherChannel)
{
    struct Case {
        const char* name;
        std::uint16_t code;
        int type;
        bool open;
        bool resync, key, profile;
        int slot, stage;
    };
    const Case cases[] = {
        {"0x401 cable", 0x401, kSyncCable, true, true, false, false, 0, -1},
        {"0x402 receiver", 0x402, kSyncReceiver, false, true, false, false, 0, -1},
        {"0x403 cable lights", 0x403, kSyncCable, true, false, true, false, 0, -1},
        {"0x403 receiver nothing", 0x403, kSyncReceiver, true, false, false, false, 0, -1},
        {"0x1123 slot 3 stage 2", 0x1123, kSyncReceiver, true, false, false, true, 3, 2},
        {"0x1103 slot 3 stage 0", 0x1103, kSyncCable, true, false, false, true, 3, 0},
        {"0x1005 slot 5 keeps the stage", 0x1005, kSyncCable, true, false, false, true, 5, -1},
        {"0x1042 slot 2", 0x1042, kSyncCable, true, false, false, true, 2, -1},
        {"0x1123 closed connection", 0x1123, kSyncCable, false, false, false, false, 0, -1},
        {"0x1201 nothing", 0x1201, kSyncCable, true, false, false, false, 0, -1},
        {"0x3FF nothing", 0x3FF, kSyncCable, true, false, false, false, 0, -1},
        {"release report nothing", 0, kSyncCable, true, false, false, false, 0, -1},
        {"unknown type nothing", 0x401, 3, true, false, false, false, 0, -1},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE tags any failure with the row's name, so a broken row can be told apart
        // from the others.
        SCOPED_TRACE(c.name);
        const auto a = DecodeSyncCode(c.code, c.type, c.open);
        EXPECT_EQ(a.resync, c.resync);
        EXPECT_EQ(a.keyPressed, c.key);
        EXPECT_EQ(a.profileSwitch, c.profile);
        EXPECT_EQ(a.slot, c.slot);
        EXPECT_EQ(a.stage, c.stage);
    }
}

// ParseDpiText keeps every result inside 50..26000. Empty, non-numeric, negative and too-small
// text all give 50, and an overlong run of digits gives 26000 rather than overflowing. Letters
// after the digits are dropped, so "1200abc" gives 1200.
TEST(MouseSyncCodes, DpiTextIsClampedToTheRange)
{
    struct Case {
        const wchar_t* text;
        int value;
    };
    const Case cases[] = {
        {L"", 50}, {L"25", 50}, {L"30000", 26000}, {L"1200abc", 1200}, {L"abc", 50},
        {L"26000", 26000}, {L"99999999999999999999", 26000}, {L"-5", 50},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mouse::ParseDpiText(c.text), c.value) << "'" << std::string(c.text, c.text + wcslen(c.text)) << "'";
    // OptionIndex falls back to 0 for an index at or past the count, or below zero. An index in
    // range passes through, as 5 of 6 shows.
    EXPECT_EQ(mouse::OptionIndex(6, 6), 0);
    EXPECT_EQ(mouse::OptionIndex(-1, 6), 0);
    EXPECT_EQ(mouse::OptionIndex(5, 6), 5);
}
