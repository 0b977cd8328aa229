// The X server's pointer acceleration as the Pointer tab reads it, whatever the server holds.
#include <gtest/gtest.h>

#include "shell/PointerFeel.h"

namespace {

using shell::FromXAcceleration;
using shell::PointerFeel;
using shell::ToXAcceleration;
using shell::XPointerAcceleration;

TEST(PointerFeel, ServerValuesReadAsTheTabShowsThem)
{
    struct Case {
        XPointerAcceleration server;
        PointerFeel shown;
    } cases[] = {
        {{2, 1, 4}, {10, true}},     // the server's default: the middle of the slider
        {{3, 5, 1}, {3, false}},     // every move scaled: no precision
        {{7, 2, 0}, {18, true}},     // the server's own curve accelerates too
        {{1000, 1, 4}, {20, true}},  // beyond the slider: its end
        {{1, 100, 4}, {1, true}},
        {{0, 0, 4}, {10, true}},     // no factor at all: the default speed, never a division by 0
        {{-3, 1, 4}, {10, true}},
        {{3, -1, 1}, {10, false}},
    };
    for (const Case& c : cases) {
        const PointerFeel got = FromXAcceleration(c.server);
        EXPECT_EQ(got.speed, c.shown.speed) << c.server.numerator << "/" << c.server.denominator;
        EXPECT_EQ(got.precision, c.shown.precision) << c.server.threshold;
    }
}

TEST(PointerFeel, EverySpeedComesBackFromTheServer)
{
    for (int speed = 1; speed <= 20; ++speed) {
        for (bool precision : {false, true}) {
            const PointerFeel feel{speed, precision};
            EXPECT_EQ(FromXAcceleration(ToXAcceleration(feel)), feel) << speed << " " << precision;
        }
    }
    EXPECT_EQ(ToXAcceleration({0, true}), (XPointerAcceleration{1, 5, 4}));
    EXPECT_EQ(ToXAcceleration({99, false}), (XPointerAcceleration{20, 5, 1}));
}

}  // namespace
