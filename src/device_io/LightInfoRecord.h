// The 14-byte light setting of a profile ("LightInfo") and the element of its "LightList".
// Device pages keep it as the first 14 bytes of their packed light setting, so the layout is
// fixed byte for byte.
#pragma once

#include <cstddef>

#include "platform/win32/wintypes.h"

struct LightInfoRecord {
    BYTE SelectItem;  // 0: light effect (index in the model's mode list); "LEDREGMode" in a list
    BYTE Light;       // 1: brightness
    BYTE Speed;       // 2: speed
    BYTE Fx;          // 3: direction
    BYTE MultiColor;  // 4: colour-cycle flag, 0 or 1
    BYTE Red;         // 5
    BYTE Green;       // 6
    BYTE Blue;        // 7
    BYTE Reserved8;   // 8: not stored
    BYTE Reserved9;   // 9: not stored
    BYTE Present;     // 10: 1 for a present light list entry, else 0
    BYTE ZZCCLedMode; // 11
    BYTE CustomGroup; // 12
    BYTE OldLedmode;  // 13: previous LED mode
};

static_assert(sizeof(LightInfoRecord) == 14, "LightInfoRecord is a 14-byte device record");
static_assert(offsetof(LightInfoRecord, Present) == 10);
static_assert(offsetof(LightInfoRecord, OldLedmode) == 13);
