/*
 * Packs the 14-byte light record and two spare bytes into four 32-bit values and back, each field
 * in its own byte, least significant first. FromValues undoes ToValues exactly, so a round trip
 * keeps all 16 bytes.
 */
#include "panels/PackedLightSetting.h"

namespace {

// Byte i counted from the least significant end: Byte(0x11223344, 1) is 0x33.
std::uint8_t Byte(std::uint32_t v, int i) { return static_cast<std::uint8_t>(v >> (8 * i)); }

std::uint32_t Word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return static_cast<std::uint32_t>(b0) | static_cast<std::uint32_t>(b1) << 8 |
           static_cast<std::uint32_t>(b2) << 16 | static_cast<std::uint32_t>(b3) << 24;
}

}  // namespace

void PackedLightSetting::ToValues(std::uint32_t out[4]) const {
    const LightInfoRecord& r = info;
    out[0] = Word(r.SelectItem, r.Light, r.Speed, r.Fx);
    out[1] = Word(r.MultiColor, r.Red, r.Green, r.Blue);
    out[2] = Word(r.Reserved8, r.Reserved9, r.Present, r.ZZCCLedMode);
    out[3] = Word(r.CustomGroup, r.OldLedmode, unused[0], unused[1]);
}

PackedLightSetting PackedLightSetting::FromValues(std::uint32_t v0, std::uint32_t v1,
                                                  std::uint32_t v2, std::uint32_t v3) {
    PackedLightSetting s;
    LightInfoRecord& r = s.info;
    r.SelectItem = Byte(v0, 0);
    r.Light = Byte(v0, 1);
    r.Speed = Byte(v0, 2);
    r.Fx = Byte(v0, 3);
    r.MultiColor = Byte(v1, 0);
    r.Red = Byte(v1, 1);
    r.Green = Byte(v1, 2);
    r.Blue = Byte(v1, 3);
    r.Reserved8 = Byte(v2, 0);
    r.Reserved9 = Byte(v2, 1);
    r.Present = Byte(v2, 2);
    r.ZZCCLedMode = Byte(v2, 3);
    r.CustomGroup = Byte(v3, 0);
    r.OldLedmode = Byte(v3, 1);
    s.unused[0] = Byte(v3, 2);
    s.unused[1] = Byte(v3, 3);
    return s;
}

// Alpha is forced to 0xFF, with red in bits 16-23: Red 0x12, Green 0x34, Blue 0x56 gives
// 0xFF123456.
std::uint32_t PackedLightSetting::Color() const {
    return 0xFF000000u | static_cast<std::uint32_t>(info.Red) << 16 |
           static_cast<std::uint32_t>(info.Green) << 8 | info.Blue;
}
