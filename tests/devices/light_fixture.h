// A light engine on a stepped clock, with helpers that read its LED list back.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "devices/light/LightEngine.h"
#include "platform/win32/clock.h"

namespace lighttest {

// The fixture installs its manual clock in SetUp and removes it in TearDown. The engine's
// tick-based timing therefore moves only when a test calls Ticks.
class LightTest : public ::testing::Test {
protected:
    // Far from 0 so the first blink check already sees a long time since the zero stamp.
    static constexpr std::int64_t kStartNs = 1'000'000 * kWin32TickNs;

    void SetUp() override { Win32SetClock(&clock); }
    // The clock pointer is cleared here, so nothing keeps the address of this fixture's clock
    // member after the test.
    void TearDown() override { Win32SetClock(nullptr); }

    // Steps the tick clock by whole ticks (15.625 ms each).
    void Ticks(int n) { clock.AdvanceNs(n * kWin32TickNs); }

    // Packs the arguments into a PackedLightSetting and publishes it to the engine. Fields not
    // passed keep their defaults, and item defaults to 0.
    void Setting(std::uint8_t light, std::uint8_t speed, std::uint8_t fx, std::uint8_t multi,
                 std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t item = 0)
    {
        PackedLightSetting s;
        s.info.SelectItem = item;
        s.info.Light = light;
        s.info.Speed = speed;
        s.info.Fx = fx;
        s.info.MultiColor = multi;
        s.info.Red = r;
        s.info.Green = g;
        s.info.Blue = b;
        engine.SetLightSetting(s);
    }

    // Returns the level of every LED in index order, one entry per LedCount.
    std::vector<int> Levels() const
    {
        std::vector<int> out;
        for (int i = 0; i < engine.LedCount(); ++i) out.push_back(engine.GetLed(i).level);
        return out;
    }
    // Returns the RGB of one LED without its level, for comparing with ColorWheel entries and
    // literal colours.
    light::Rgb Colour(int i) const
    {
        const LedColor c = engine.GetLed(i);
        return {c.red, c.green, c.blue};
    }

    // The clock starts at kStartNs, not at 0.
    Win32ManualClock clock{kStartNs};
    light::CLightEngine engine;
};

// Builds a per-LED layer record marked Present. Every field not set here stays zero because of the
// value-initialisation.
inline LightInfoRecord Layer(std::uint8_t kind, std::uint8_t light, std::uint8_t speed,
                             std::uint8_t multi, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    LightInfoRecord l{};
    l.SelectItem = kind;
    l.Light = light;
    l.Speed = speed;
    l.MultiColor = multi;
    l.Red = r;
    l.Green = g;
    l.Blue = b;
    l.Present = 1;
    return l;
}

// Builds a light step lasting timeMs. The default colour 10, 20, 30 is what the wave-step test
// expects on LED 0.
inline LightStep Step(std::uint8_t mode, std::uint8_t light, std::uint8_t speed,
                      std::uint8_t direction, std::uint8_t multi, std::uint32_t timeMs,
                      std::uint8_t r = 10, std::uint8_t g = 20, std::uint8_t b = 30)
{
    LightStep s;
    s.mode = mode;
    s.brightness = light;
    s.speed = speed;
    s.direction = direction;
    s.multiColor = multi;
    s.red = r;
    s.green = g;
    s.blue = b;
    s.time = timeMs;
    return s;
}

}  // namespace lighttest

namespace light {
// Declared in namespace light, so gtest finds it by argument lookup and prints an Rgb as (r,g,b)
// in failure messages.
inline std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << '(' << int(c.r) << ',' << int(c.g) << ',' << int(c.b) << ')';
}
}  // namespace light
