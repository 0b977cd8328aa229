// devsim: serves simulated devices on a Unix socket for the programs' devsim HID backend.
//
//   devsim [--socket PATH] [--device NAME]... [--list]
//          [--fault NAME] [--fault-chunk N] [--boot-mode] [--flash-file PATH]
//          [--erase-ms N] [--program-ms N]
//
// The socket defaults to $CORVANE_DEVSIM, else $XDG_RUNTIME_DIR/corvane-devsim.sock. Without
// --device the mouse on its cable is plugged. Runs until SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <pthread.h>
#include <signal.h>

#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"
#include "sim/models/ReceiverUpgrade.h"

namespace {

// The receiver for the firmware updater (application and boot mode). The --fault options
// choose what goes wrong once (sim/models/ReceiverUpgrade.h); SIGUSR1 plugs a receiver kept
// away by "no-device"; --flash-file receives its flash after every upgrade and at exit. Its
// plug and unplug events are printed on stderr.
constexpr char kUpgradeReceiver[] = "receiver-upgrade";

bool writeFlash(const std::string& path, const sim::Bytes& flash)
{
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(flash.data(), 1, flash.size(), f) == flash.size();
    if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::string defaultSocket()
{
    if (const char* path = std::getenv(devsim_wire::kSocketEnv); path && *path)
        return path;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return std::string(runtime && *runtime ? runtime : "/tmp") + "/corvane-devsim.sock";
}

void usage(FILE* out)
{
    std::fprintf(out,
                 "usage: devsim [--socket PATH] [--device NAME]... [--list]\n"
                 "              [--fault NAME] [--fault-chunk N] [--boot-mode] [--flash-file PATH]\n"
                 "              [--erase-ms N] [--program-ms N]\n"
                 "faults of %s: none no-device no-iap reject-chunk verify-mismatch disconnect\n",
                 kUpgradeReceiver);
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
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string socketPath = defaultSocket();
    std::vector<std::string> devices;
    sim::models::ReceiverUpgradeOptions upgradeOptions;
    std::string flashFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--socket" || arg == "--device") && i + 1 < argc) {
            (arg == "--socket" ? socketPath : devices.emplace_back()) = argv[++i];
        } else if (arg == "--fault" && i + 1 < argc) {
            auto fault = sim::models::iapFaultByName(argv[++i]);
            if (!fault) {
                std::fprintf(stderr, "devsim: unknown fault '%s'\n", argv[i]);
                usage(stderr);
                return 2;
            }
            upgradeOptions.fault = *fault;
        } else if (arg == "--fault-chunk" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long chunk = std::strtoul(argv[++i], &end, 10);
            if (!end || *end || chunk > 0xFFFF) {
                std::fprintf(stderr, "devsim: bad chunk number '%s'\n", argv[i]);
                return 2;
            }
            upgradeOptions.faultChunk = static_cast<unsigned>(chunk);
        } else if ((arg == "--erase-ms" || arg == "--program-ms") && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long ms = std::strtoul(argv[++i], &end, 10);
            if (!end || *end || ms > 60000) {
                std::fprintf(stderr, "devsim: bad time '%s'\n", argv[i]);
                return 2;
            }
            (arg == "--erase-ms" ? upgradeOptions.eraseTime : upgradeOptions.programTime) =
                std::chrono::milliseconds(ms);
        } else if (arg == "--boot-mode") {
            upgradeOptions.startInBootMode = true;
        } else if (arg == "--flash-file" && i + 1 < argc) {
            flashFile = argv[++i];
        } else if (arg == "--list") {
            for (const std::string& name : sim::models::names())
                std::printf("%s\n", name.c_str());
            std::printf("%s\n", kUpgradeReceiver);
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
    std::unique_ptr<sim::models::ReceiverUpgradeRig> receiver;
    for (const std::string& name : devices) {
        if (name == kUpgradeReceiver && !receiver) {
            receiver = std::make_unique<sim::models::ReceiverUpgradeRig>(simulator, upgradeOptions);
            sim::models::ReceiverUpgradeRig* rig = receiver.get();
            receiver->setEventListener([rig, flashFile](const std::string& what) {
                if (what == "upgraded" && !flashFile.empty() && !writeFlash(flashFile, rig->flash()))
                    std::fprintf(stderr, "devsim: cannot write %s\n", flashFile.c_str());
                std::fprintf(stderr, "devsim: %s: %s\n", kUpgradeReceiver, what.c_str());
            });
            continue;
        }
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
    while (sigwait(&stopSignals, &signal) == 0 && signal == SIGUSR1) {
        if (receiver)
            receiver->plugPending();
    }
    server.stop();
    if (receiver && !flashFile.empty() && !writeFlash(flashFile, receiver->flash()))
        std::fprintf(stderr, "devsim: cannot write %s\n", flashFile.c_str());
    receiver.reset();
    return 0;
}
