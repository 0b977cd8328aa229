// The light setting a device page keeps and hands to the lighting panel: 16 bytes, the first 14
// the profile's light record, carried as four 32-bit little-endian values.
#pragma once

#include <cstdint>

#include "device_io/LightInfoRecord.h"

struct PackedLightSetting {
    LightInfoRecord info{};
    std::uint8_t unused[2] = {};

    void ToValues(std::uint32_t out[4]) const;
    static PackedLightSetting FromValues(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2,
                                         std::uint32_t v3);
    // The light colour as an opaque toolkit colour.
    std::uint32_t Color() const;
};
static_assert(sizeof(PackedLightSetting) == 16);
