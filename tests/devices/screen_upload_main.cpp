// The upload tests serve one simulator for the whole run, as the mouse tests do, and use their
// fixture.
#include <gtest/gtest.h>

#include "mouse/MouseFixture.h"
#include "support/served_simulator.h"

namespace mouse_test {

namespace {

test_support::ServedSimulator* g_served = nullptr;

}  // namespace

sim::Simulator& Simulator() { return g_served->simulator; }

}  // namespace mouse_test

int main(int argc, char** argv) { return test_support::RunAllTestsServed(argc, argv, "screen", mouse_test::g_served); }
