// Records that the profile documents hand to the device pages and panels. Byte layouts are
// fixed: pages copy several of them straight into device blocks.
#pragma once

#include <array>
#include <cstdint>

#include "platform/dui/CDuiString.h"

// One key function: kind << 16 | p1 << 8 | p2 in a profile's "KeyList".
struct KeyAssignment {
    std::uint16_t id = 0;
    std::uint8_t kind = 0;
    std::uint8_t p1 = 0;
    std::uint8_t p2 = 0;
    std::uint8_t p3 = 0;

    // Id and p3 are not part of the function.
    friend bool operator==(const KeyAssignment& a, const KeyAssignment& b)
    {
        return a.kind == b.kind && a.p1 == b.p1 && a.p2 == b.p2;
    }

    std::int32_t Packed() const { return kind << 16 | p1 << 8 | p2; }
    static KeyAssignment FromPacked(std::uint16_t id, std::int64_t packed)
    {
        KeyAssignment a;
        a.id = id;
        a.kind = static_cast<std::uint8_t>(packed >> 16);
        a.p1 = static_cast<std::uint8_t>(packed >> 8);
        a.p2 = static_cast<std::uint8_t>(packed);
        return a;
    }
};
static_assert(sizeof(KeyAssignment) == 6);

// A key's current function followed by its default.
struct KeyInfo {
    KeyAssignment current;
    KeyAssignment defaults;
};
static_assert(sizeof(KeyInfo) == 12);

// "AudioLightInfo" of a profile, in member order.
struct AudioLightSetting {
    std::uint8_t AudioMode = 0;
    std::uint8_t BkColorR = 0;
    std::uint8_t BkColorG = 0;
    std::uint8_t BkColorB = 0;
    std::uint8_t FgColorR = 0;
    std::uint8_t FgColorG = 0;
    std::uint8_t FgColorB = 0;
    std::uint8_t SevenColorFlags = 0;
    std::uint8_t ColorTypeFlags = 0;
};
static_assert(sizeof(AudioLightSetting) == 9);

// One LED of a page's colour list; level is the LED's brightness.
struct LedColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t level = 0;
};
static_assert(sizeof(LedColor) == 4);

// One step of a user light effect (".light" file).
struct LightStep {
    std::uint8_t mode = 0;
    std::uint8_t brightness = 0;
    std::uint8_t speed = 0;
    std::uint8_t direction = 0;
    std::uint8_t multiColor = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t reserved[8] = {};
    std::uint32_t time = 0;   // milliseconds
    std::uint32_t cycle = 0;  // "Cyle"; carried, not played
};
static_assert(sizeof(LightStep) == 24);

// One DPI stage as the mouse's settings block holds it; 16-bit values little-endian.
struct DpiStage {
    std::uint8_t enabled = 0;
    std::uint8_t separateXY = 0;
    std::uint8_t dpiX[2] = {};
    std::uint8_t dpiY[2] = {};
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    std::uint16_t DpiX() const { return static_cast<std::uint16_t>(dpiX[0] | dpiX[1] << 8); }
    std::uint16_t DpiY() const { return static_cast<std::uint16_t>(dpiY[0] | dpiY[1] << 8); }
    void SetDpiX(std::uint16_t v) { dpiX[0] = v & 0xFF; dpiX[1] = v >> 8; }
    void SetDpiY(std::uint16_t v) { dpiY[0] = v & 0xFF; dpiY[1] = v >> 8; }
};
static_assert(sizeof(DpiStage) == 9);

// The mouse page's system settings; field 7 is not stored.
struct MouseSystemStages {
    std::uint16_t DoubleClickTime = 0;
    std::uint16_t MouseSpeed = 0;
    std::uint16_t PointerPrecision = 0;
    std::uint16_t ScrollPage = 0;
    std::uint16_t WheelScrollLines = 0;
    std::uint16_t PollingRate = 0;
    std::uint16_t DormancyTime = 0;
    std::uint16_t Unused = 0;
    std::uint16_t AntiShake = 0;
    std::uint16_t SilentAltitudeItem = 0;
    std::uint16_t SensorLif = 0;
    std::uint16_t MotionSync = 0;
};
static_assert(sizeof(MouseSystemStages) == 24);

// The mouse's 13-byte screen block; the profile keeps bytes 6, 7 and 8-9.
using MouseScreenBlock = std::array<std::uint8_t, 13>;

// One sensor correction entry of "CorrectInfo".
struct CorrectInfoEntry {
    std::uint8_t CorrectPixThresh = 0;
    std::uint8_t CorrectMinSq = 0;
    std::uint8_t CorrectSelect = 0;
    CDuiString CorrectName;
};

// The keyboard's "SystemStages".
struct KeyboardSystemStages {
    std::uint16_t Repeat = 0;
    std::uint16_t RepeatDelay = 0;
    std::uint16_t Key6Flag = 0;
    std::uint16_t PollingRate = 0;
    std::uint16_t WFlag = 0;
    std::uint16_t WinFlag = 0;
};
static_assert(sizeof(KeyboardSystemStages) == 12);

// The headset's "SystemSetStages".
struct HeadsetSystemSetStages {
    std::int32_t MagicEnable = 0;
    std::int32_t MagicType = 0;
    std::int32_t EqType = 0;
    std::int32_t CustomEqSeletIndex = 0;
    std::int32_t MicInSelect = 0;
    std::int32_t MicInValue = 0;
    std::int32_t MicMoniterSelect = 0;
    std::int32_t MicMoniterValue = 0;
};
static_assert(sizeof(HeadsetSystemSetStages) == 32);
