// Serves one simulator for the whole run on a socket the HID layer's devsim backend uses.
#include "shell_devices/sim_pages.h"
#include "support/served_simulator.h"

namespace shell_devices {

namespace {
test_support::ServedSimulator* g_served = nullptr;
}  // namespace

sim::Simulator& Simulator() { return g_served->simulator; }

}  // namespace shell_devices

int main(int argc, char** argv)
{
    return test_support::RunAllTestsServed(argc, argv, "shell-devices", shell_devices::g_served);
}
