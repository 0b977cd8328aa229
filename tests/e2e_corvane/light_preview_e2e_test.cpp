// The mouse's light preview as a user sees it: the test build of corvane under a private X
// server on the simulated mouse, the Lights tab clicked, the LED buttons read off the screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace {

class LightPreviewE2E : public CorvaneApp {
protected:
    LightPreviewE2E() : CorvaneApp("light-preview-e2e") {}

    // The screen's colour at the middle of each control, "#RRGGBB" each, in one capture.
    std::vector<std::string> Colours(const std::vector<std::string>& names)
    {
        std::vector<std::pair<int, int>> at;
        for (const std::string& name : names) {
            int px = 0, py = 0;
            if (!Where(name, px, py)) return {};
            at.emplace_back(px, py);
        }
        const std::string shot = home + "/leds.png";
        RunCommand("import -display " + x.Display() + " -window root " + shot);
        std::vector<std::string> colours;
        for (const auto& [px, py] : at) {
            const std::string text = RunCommand("convert " + shot + " -crop 1x1+" + std::to_string(px) + "+" +
                                                std::to_string(py) + " txt:- 2>/dev/null");
            // "0,0: (r,g,b)  #RRGGBB  srgb(...)" after the enumeration's heading line.
            const std::size_t hash = text.find('#', text.find('\n'));
            colours.push_back(hash == std::string::npos ? "" : text.substr(hash, 7));
        }
        return colours;
    }
    static bool Lit(const std::string& colour)
    {
        // The mouse's set colour is FF 40 00: a lit LED is red before green before blue, an unlit
        // one grey.
        if (colour.size() != 7) return false;
        const int r = std::stoi(colour.substr(1, 2), nullptr, 16);
        const int g = std::stoi(colour.substr(3, 2), nullptr, 16);
        const int b = std::stoi(colour.substr(5, 2), nullptr, 16);
        return r > g + 40 && g >= b;
    }
    // Waits until the LED buttons show a frame other than `first` with some LED lit (the wave
    // dims each LED in turn).
    bool NextLitFrame(const std::vector<std::string>& leds, const std::vector<std::string>& first)
    {
        return WaitFor([&] {
            const std::vector<std::string> now = Colours(leds);
            if (now.size() != leds.size() || now == first) return false;
            for (const std::string& c : now)
                if (Lit(c)) return true;
            return false;
        });
    }
};

// The wave at full brightness in the mouse's current slot: on the Lights tab its LEDs light and
// move; after another device's page was shown, they move again.
TEST_F(LightPreviewE2E, WaveMovesOnTheLedButtonsAndAgainAfterAnotherPage)
{
    // Slot 0: effect code 0 (the wave), brightness 4, the set colour without the hue cycle.
    ASSERT_TRUE(memory->write("settings", 1, sim::Bytes{0x00, 0x04}));
    simulator.plug(sim::models::mouseOnCable(memory));
    simulator.plug(sim::models::mousePad());
    Start();
    ASSERT_TRUE(ClickFor("mouse_device_seting_option_1", [&] { return Shown("light_0_0"); }))
        << "the Lights tab did not show";
    const std::vector<std::string> leds = {"light_0_0", "light_0_3", "light_0_6", "light_0_10", "light_0_13"};
    const std::vector<std::string> first = Colours(leds);
    ASSERT_EQ(first.size(), leds.size());
    EXPECT_TRUE(NextLitFrame(leds, first)) << "the preview stands still or grey";
    RunCommand("import -display " + x.Display() + " -window root " + E2E_OUT_DIR + "mouse_light_preview.png");

    // The pad's page, then the mouse's again: the preview slept unseen and goes on.
    ASSERT_TRUE(ClickFor("device_select_next", [&] { return Shown("mousepad_device_key_light"); }));
    ASSERT_TRUE(ClickFor("device_select_prev", [&] { return Shown("light_0_0"); }))
        << "the mouse's page did not show again";
    const std::vector<std::string> back = Colours(leds);
    ASSERT_EQ(back.size(), leds.size());
    EXPECT_TRUE(NextLitFrame(leds, back)) << "the preview did not go on";
}

}  // namespace
