// devsim: serves simulated devices on a Unix socket for the programs' devsim HID backend.
//
//   devsim [--socket PATH] [--device NAME]... [--list]
//
// The socket defaults to $CORVANE_DEVSIM, else $XDG_RUNTIME_DIR/corvane-devsim.sock. Without
// --device the mouse on its cable is plugged. Runs until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <pthread.h>
#include <signal.h>

#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace {

std::string defaultSocket()
{
    if (const char* path = std::getenv(devsim_wire::kSocketEnv); path && *path)
        return path;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return std::string(runtime && *runtime ? runtime : "/tmp") + "/corvane-devsim.sock";
}

void usage(FILE* out)
{
    std::fprintf(out, "usage: devsim [--socket PATH] [--device NAME]... [--list]\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // Blocked before any thread starts, so every thread inherits the mask and the main thread
    // takes the stop signals with sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string socketPath = defaultSocket();
    std::vector<std::string> devices;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--socket" || arg == "--device") && i + 1 < argc) {
            (arg == "--socket" ? socketPath : devices.emplace_back()) = argv[++i];
        } else if (arg == "--list") {
            for (const std::string& name : sim::models::names())
                std::printf("%s\n", name.c_str());
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "devsim: unknown argument '%s'\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (devices.empty())
        devices.push_back("mouse");

    sim::Simulator simulator;
    for (const std::string& name : devices) {
        auto spec = sim::models::byName(name);
        if (!spec) {
            std::fprintf(stderr, "devsim: no device model '%s' (see --list)\n", name.c_str());
            return 2;
        }
        simulator.plug(std::move(*spec));
    }

    sim::Server server(simulator);
    std::string error;
    if (!server.start(socketPath, &error)) {
        std::fprintf(stderr, "devsim: cannot serve on %s: %s\n", socketPath.c_str(), error.c_str());
        return 1;
    }
    std::fprintf(stderr, "devsim: serving %zu device(s) on %s\n", devices.size(), socketPath.c_str());
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    return 0;
}
