// Notification codes of the keyboard's sync channels and what each asks of the page.
#include <gtest/gtest.h>

#include "devices/keyboard/KeyboardSyncCodes.h"

using keyboard::DecodeSyncCode;
using keyboard::kSyncCable;
using keyboard::kSyncReceiver;

TEST(KeyboardSyncCodes, EachCodeOnEachChannel)
{
    // One row per decoding. The code, channel type and open flag go in; the resync, template
    // reset, key, key action, profile switch, profile and byte17 come out. Here -1, 0 and false
    // mean nothing is asked.
    struct Case {
        std::uint16_t code;
        int type;
        bool open;
        bool resync, reset;
        int key, keyAction;
        bool profileSwitch;
        int profile, byte17;
    };
    // Codes 0x5nn and 0x6nn give key nn with action 1 or 2, but on the cable only. Type 6 is
    // neither channel and yields nothing, even for 0x401.
    const Case cases[] = {
        {0x401, kSyncCable, true, true, false, -1, 0, false, 0, -1},
        {0x402, kSyncReceiver, false, true, true, -1, 0, false, 0, -1},
        {0x400, kSyncCable, true, false, false, -1, 0, false, 0, -1},
        {0x523, kSyncCable, true, false, false, 0x23, 1, false, 0, -1},
        {0x623, kSyncCable, true, false, false, 0x23, 2, false, 0, -1},
        {0x523, kSyncReceiver, true, false, false, -1, 0, false, 0, -1},
        {0x1003, kSyncCable, true, false, false, -1, 0, true, 3, -1},
        {0x1153, kSyncReceiver, true, false, false, -1, 0, true, 3, 5},
        {0x1153, kSyncCable, false, false, false, -1, 0, false, 0, -1},
        {0x1203, kSyncCable, true, false, false, -1, 0, false, 0, -1},
        {0x401, 6, true, false, false, -1, 0, false, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code << " type " << std::dec << c.type);
        const keyboard::SyncAction a = DecodeSyncCode(c.code, c.type, c.open);
        EXPECT_EQ(a.resync, c.resync);
        EXPECT_EQ(a.templateReset, c.reset);
        EXPECT_EQ(a.key, c.key);
        EXPECT_EQ(a.keyAction, c.keyAction);
        EXPECT_EQ(a.profileSwitch, c.profileSwitch);
        EXPECT_EQ(a.profile, c.profile);
        EXPECT_EQ(a.byte17, c.byte17);
    }
}

TEST(KeyboardSyncCodes, TemplateResetIsTakenOncePerRequest)
{
    // A fresh request has nothing to take; each Note allows exactly one successful Take.
    keyboard::CTemplateResetRequest request;
    EXPECT_FALSE(request.Take());
    request.Note();
    EXPECT_TRUE(request.Take());
    EXPECT_FALSE(request.Take()) << "a later resync keeps the profile";
}
