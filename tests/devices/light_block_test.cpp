// The pad's and headset's settings block between the device's bytes and the page's form.
#include <gtest/gtest.h>

#include "devices/LightBlock.h"

namespace {

using Block = std::array<std::uint8_t, lightblock::kBytes>;

Block DeviceBlock(std::uint8_t code, std::uint8_t speed)
{
    Block b{};
    for (int i = 0; i < lightblock::kBytes; ++i) b[i] = static_cast<std::uint8_t>(0x30 + i);
    b[0] = 2;
    b[1] = code;
    b[3] = speed;
    return b;
}

const std::vector<int> kCodes = {0x00, 0x01, 0x05, 0x09, 0x104, 0x05};

TEST(LightBlock, ModeAndSpeedConvertBothWaysAndOtherBytesPassUntouched)
{
    struct Case {
        std::uint8_t deviceCode, deviceSpeed;
        std::uint8_t mode, speed;
        bool raw;
    } cases[] = {
        {0x05, 0, 2, 4, false},     // first match wins; speed 0 on the device is the fastest
        {0x09, 3, 3, 1, false},     //
        {0x04, 4, 4, 0, false},     // low byte of a wider code
        {0x77, 2, 0x77, 2, true},   // unknown code stays raw
    };
    for (const Case& c : cases) {
        const Block device = DeviceBlock(c.deviceCode, c.deviceSpeed);
        const lightblock::PageBlock page = lightblock::FromDevice(device, kCodes);
        EXPECT_EQ(page.bytes[1], c.mode) << int(c.deviceCode);
        EXPECT_EQ(page.bytes[3], c.speed) << int(c.deviceCode);
        EXPECT_EQ(page.rawEffect, c.raw) << int(c.deviceCode);
        // Round trip: the device gets back exactly what it held.
        EXPECT_EQ(lightblock::ToDevice(page, kCodes), device) << int(c.deviceCode);
    }
}

TEST(LightBlock, SpeedsOutsideTheScaleAreClamped)
{
    EXPECT_EQ(lightblock::FromDevice(DeviceBlock(0, 5), kCodes).bytes[3], 0);
    EXPECT_EQ(lightblock::FromDevice(DeviceBlock(0, 0xFF), kCodes).bytes[3], 0);
    lightblock::PageBlock page;
    page.bytes[3] = 9;
    EXPECT_EQ(lightblock::ToDevice(page, kCodes)[3], 0);
}

TEST(LightBlock, PageModesBecomeCodesAndModesPastTheListGoAsTheyAre)
{
    lightblock::PageBlock page;
    page.bytes[1] = 2;
    page.bytes[3] = 4;
    const Block sent = lightblock::ToDevice(page, kCodes);
    EXPECT_EQ(sent[1], 0x05);
    EXPECT_EQ(sent[3], 0);
    EXPECT_EQ(page.bytes[1], 2);  // the page keeps its own numbering
    page.bytes[1] = 6;
    EXPECT_EQ(lightblock::ToDevice(page, kCodes)[1], 6);
    EXPECT_EQ(lightblock::ToDevice(page, {})[1], 6);
}

}  // namespace
