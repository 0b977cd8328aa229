// Serves one simulator for the whole run on a socket the HID layer's devsim backend uses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "KeyboardFixture.h"
#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"
#include "support/served_simulator.h"

namespace keyboard_test {

namespace {

using Served = test_support::ServedSimulator;

Served* g_served = nullptr;

}  // namespace

sim::Simulator& Simulator()
{
    return g_served->simulator;
}

}  // namespace keyboard_test

int main(int argc, char** argv)
{
    return test_support::RunAllTestsServed(argc, argv, "keyboard", keyboard_test::g_served);
}
