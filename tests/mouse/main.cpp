// Serves one simulator for the whole run on a socket the HID layer's devsim backend uses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "MouseFixture.h"
#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"

namespace mouse_test {

namespace {

// Holds the simulator and the server that serves it in one object. Members are built in
// declaration order, so the simulator exists before the server takes it.
struct Served {
    sim::Simulator simulator;
    sim::Server server{simulator};
};

// Set once in main before any test runs. Simulator() dereferences it unchecked, so it must not be
// called before then.
Served* g_served = nullptr;

}  // namespace

sim::Simulator& Simulator()
{
    return g_served->simulator;
}

}  // namespace mouse_test

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The process id in the socket name keeps runs in parallel from sharing one socket.
    const std::string socket = (std::filesystem::temp_directory_path() /
                                ("corvane-mouse-" + std::to_string(::getpid()) + ".sock"))
                                   .string();
    mouse_test::g_served = new mouse_test::Served;
    std::string error;
    if (!mouse_test::g_served->server.start(socket, &error)) {
        std::fprintf(stderr, "cannot serve the simulator: %s\n", error.c_str());
        return 1;
    }
    ::setenv(devsim_wire::kSocketEnv, socket.c_str(), 1);
    // The socket variable is set above before the tests run, so each transport a test opens finds
    // this simulator.
    const int result = RUN_ALL_TESTS();
    mouse_test::g_served->server.stop();
    delete mouse_test::g_served;
    return result;
}
