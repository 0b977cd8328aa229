// The headset's LED reports as the simulated headset takes them.
#include <gtest/gtest.h>

#include "devices/headset/HeadsetLeds.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace {

TEST(HeadsetLedWire, SimulatedHeadsetSeesEveryLedOfTheFrameInBothGroups)
{
    sim::Simulator simulator;
    const auto id = simulator.plug(sim::models::headset());
    auto firmware = simulator.firmwareAs<sim::models::HeadsetFirmware>(id);
    auto session = simulator.open(id, 3);
    // Thirteen LEDs at three level bytes each give the 39-byte level arrays the firmware keeps for
    // each of its two groups.
    std::vector<std::uint32_t> leds(13, 0);
    leds[6] = light::PackLedColor({255, 0, 0, 255});
    leds[12] = light::PackLedColor({0, 0, 100, 255});
    for (const auto& report : headsetleds::BuildReports(headsetleds::LevelsOf(leds)))
        ASSERT_TRUE(session->write(sim::Bytes(report.begin(), report.end())));
    EXPECT_TRUE(firmware->protocolErrors().empty());
    sim::Bytes expected(39, 0);
    // Full red at full alpha reaches the firmware as 247 and blue 100 as 99; every other byte
    // stays 0, and the frame takes 12 reports.
    expected[6 * 3] = 247;
    expected[12 * 3 + 2] = 99;
    EXPECT_EQ(firmware->ledLevels(0x22), expected);
    EXPECT_EQ(firmware->ledLevels(0x44), expected);
    EXPECT_EQ(firmware->ledReports().size(), 12u);
}

}  // namespace
