// One simulator served for a whole test run, on a socket of the run's own that the HID layer's
// devsim backend finds through its environment variable.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"

namespace test_support {

struct ServedSimulator {
    sim::Simulator simulator;
    sim::Server server{simulator};
};

// Runs every test while `served` points at a simulator served on "corvane-<name>-<pid>.sock".
inline int RunAllTestsServed(int argc, char** argv, const char* name, ServedSimulator*& served)
{
    ::testing::InitGoogleTest(&argc, argv);
    const std::string socket = (std::filesystem::temp_directory_path() /
                                ("corvane-" + std::string(name) + "-" + std::to_string(::getpid()) + ".sock"))
                                   .string();
    served = new ServedSimulator;
    std::string error;
    if (!served->server.start(socket, &error)) {
        std::fprintf(stderr, "cannot serve the simulator: %s\n", error.c_str());
        return 1;
    }
    ::setenv(devsim_wire::kSocketEnv, socket.c_str(), 1);
    const int result = RUN_ALL_TESTS();
    served->server.stop();
    delete served;
    served = nullptr;
    return result;
}

}  // namespace test_support
