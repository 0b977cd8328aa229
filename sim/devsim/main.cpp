// devsim: serves simulated devices on a Unix socket for the programs' devsim HID backend.
//
//   devsim [--socket PATH] [--device NAME]... [--control] [--list]
//          [--fault NAME] [--fault-chunk N] [--boot-mode] [--flash-file PATH]
//          [--erase-ms N] [--program-ms N]
//
// The socket defaults to $CORVANE_DEVSIM, else $XDG_RUNTIME_DIR/corvane-devsim.sock. Without
// --device the mouse on its cable is plugged. Runs until SIGINT or SIGTERM, or, with --control,
// until standard input ends or says "quit". With --control each line of standard input is a
// command (answers go to standard output, one line each):
//   list                      plugged devices: "<id> <name>"
//   plug NAME                 "<id>"
//   unplug ID
//   link ID up|down           the receiver's link to its device
//   notify ID CODE            a notification code (hex), e.g. 401
//   profile ID SLOT           the device's profile button
//   dpi ID STAGE              the device's DPI button
//   press ID                  mouse: a key pressed (0x403)
//   resync ID                 mouse: asks the host to read its settings again (0x401)
//   battery ID PERCENT [charging]  mouse: the battery level and charging state
//   key ID KEY down|up|tap    keyboard: device key KEY (decimal) pressed, released or both
//   mode ID MODE              keyboard: the mode button (MODE hex, 0 to F)
//   reset ID                  keyboard: asks the host to reload its profile template
//   fault ID KIND [COMMAND]   noreply, late, badcheck, statusff, statusfe, foreign, disconnect,
//                             sendagain; COMMAND (hex) limits it to one command byte
// Each answer is "ok", a value, or "error: <reason>".
//
// "receiver-upgrade" is the receiver for the firmware updater (application and boot mode). The
// --fault options choose what goes wrong once (sim/models/ReceiverUpgrade.h); SIGUSR1 plugs a
// receiver kept away by "no-device"; --flash-file receives its flash after every upgrade and at
// exit; --erase-ms and --program-ms make the flash take its time. Its plug and unplug events are
// printed on stderr.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"
#include "sim/models/ReceiverUpgrade.h"

namespace {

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

bool parseCount(const char* text, unsigned long max, unsigned long& value)
{
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return end && end != text && *end == 0 && value <= max;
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
                 "usage: devsim [--socket PATH] [--device NAME]... [--control] [--list]\n"
                 "              [--fault NAME] [--fault-chunk N] [--boot-mode] [--flash-file PATH]\n"
                 "              [--erase-ms N] [--program-ms N]\n"
                 "device %s: the receiver in application and boot mode, for the updater;\n"
                 "  its faults: none no-device no-iap reject-chunk verify-mismatch disconnect\n",
                 kUpgradeReceiver);
}

bool parseHex(const std::string& text, unsigned long max, unsigned long& value)
{
    if (text.empty() || text.size() > 8)
        return false;
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, 16);
    return end && *end == 0 && value <= max;
}

class Control {
public:
    explicit Control(sim::Simulator& simulator) : m_simulator(simulator) {}

    sim::DeviceId plug(const std::string& name, std::string& error)
    {
        auto spec = sim::models::byName(name);
        if (!spec) {
            error = "no device model '" + name + "' (see --list)";
            return 0;
        }
        sim::DeviceId id = m_simulator.plug(std::move(*spec));
        m_names[id] = name;
        return id;
    }

    // One command line; the answer without its line end.
    std::string run(const std::string& line)
    {
        std::istringstream in(line);
        std::string verb, a, b, c;
        in >> verb >> a >> b >> c;
        if (verb == "list") {
            std::string out;
            for (sim::DeviceId id : m_simulator.devices())
                out += (out.empty() ? "" : "; ") + std::to_string(id) + " " + m_names[id];
            return out;
        }
        if (verb == "plug") {
            std::string error;
            sim::DeviceId id = plug(a, error);
            return id ? std::to_string(id) : "error: " + error;
        }
        char* end = nullptr;
        const unsigned long id = a.empty() || a.size() > 9 ? 0 : std::strtoul(a.c_str(), &end, 10);
        if (id == 0 || !end || *end)
            return "error: a device id is needed";
        const auto device = static_cast<sim::DeviceId>(id);
        if (verb == "unplug")
            return m_simulator.unplug(device) ? "ok" : "error: no such device";
        // refuse <id> <interface>: opens for writing are refused, read-only ones go on.
        unsigned long number = 0;
        if (verb == "refuse" && parseCount(b.c_str(), 0xFF, number)) {
            m_simulator.refuseWriteOpen(device, static_cast<std::uint8_t>(number));
            return "ok";
        }
        auto engine = m_simulator.firmwareAs<sim::CommandEngine>(device);
        if (!engine)
            return "error: no such device";
        auto peripheral = std::dynamic_pointer_cast<sim::models::PeripheralFirmware>(engine);
        unsigned long value = 0;
        if (verb == "link" && (b == "up" || b == "down")) {
            engine->setLinkUp(b == "up");
            return "ok";
        }
        if (verb == "notify" && parseHex(b, 0xFFFF, value))
            return engine->notify(static_cast<std::uint16_t>(value)) ? "ok" : "error: not delivered";
        if ((verb == "profile" || verb == "dpi") && peripheral && parseHex(b, 0x0F, value)) {
            const bool done = verb == "profile" ? peripheral->switchProfile(static_cast<std::uint8_t>(value))
                                                : peripheral->switchDpiStage(static_cast<std::uint8_t>(value));
            return done ? "ok" : "error: not done";
        }
        auto mouse = std::dynamic_pointer_cast<sim::models::MouseFirmware>(engine);
        if (mouse && (verb == "press" || verb == "resync"))
            return (verb == "press" ? mouse->pressKey() : mouse->requestResync()) ? "ok" : "error: not delivered";
        if (mouse && verb == "battery" && parseCount(b.c_str(), 100, value) && (c.empty() || c == "charging"))
            return mouse->setBattery(static_cast<std::uint8_t>(value), c == "charging") ? "ok" : "error: not done";
        auto keyboard = std::dynamic_pointer_cast<sim::models::KeyboardFirmware>(engine);
        if (keyboard && verb == "key" && parseCount(b.c_str(), 0xFF, value) &&
            (c == "down" || c == "up" || c == "tap")) {
            const auto key = static_cast<std::uint8_t>(value);
            const bool done = c == "down" ? keyboard->keyDown(key) : c == "up" ? keyboard->keyUp(key) : keyboard->tapKey(key);
            return done ? "ok" : "error: not delivered";
        }
        if (keyboard && verb == "mode" && parseHex(b, 0x0F, value))
            return keyboard->switchMode(static_cast<std::uint8_t>(value)) ? "ok" : "error: not done";
        if (keyboard && verb == "reset")
            return keyboard->requestTemplateReset() ? "ok" : "error: not delivered";
        if (verb == "fault") {
            static const std::map<std::string, sim::FaultKind> kinds = {
                {"noreply", sim::FaultKind::NoReply},     {"late", sim::FaultKind::LateReply},
                {"badcheck", sim::FaultKind::BadCheck},   {"statusff", sim::FaultKind::StatusFF},
                {"statusfe", sim::FaultKind::StatusFE},   {"foreign", sim::FaultKind::ForeignReply},
                {"disconnect", sim::FaultKind::Disconnect}, {"sendagain", sim::FaultKind::SendAgain},
            };
            auto kind = kinds.find(b);
            if (kind == kinds.end())
                return "error: unknown fault '" + b + "'";
            sim::Fault fault;
            fault.kind = kind->second;
            if (!c.empty()) {
                if (!parseHex(c, 0xFF, value))
                    return "error: bad command byte '" + c + "'";
                fault.command = static_cast<int>(value);
            }
            engine->injectFault(fault);
            return "ok";
        }
        return "error: cannot do '" + line + "'";
    }

private:
    sim::Simulator& m_simulator;
    std::map<sim::DeviceId, std::string> m_names;
};

}  // namespace

int main(int argc, char** argv)
{
    // Blocked before any thread starts, so every thread inherits the mask and the main loop
    // takes the stop signals from a signalfd.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string socketPath = defaultSocket();
    std::vector<std::string> devices;
    bool control = false;
    sim::models::ReceiverUpgradeOptions upgradeOptions;
    std::string flashFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        unsigned long number = 0;
        if ((arg == "--socket" || arg == "--device") && i + 1 < argc) {
            (arg == "--socket" ? socketPath : devices.emplace_back()) = argv[++i];
        } else if (arg == "--control") {
            control = true;
        } else if (arg == "--fault" && i + 1 < argc) {
            auto fault = sim::models::iapFaultByName(argv[++i]);
            if (!fault) {
                std::fprintf(stderr, "devsim: unknown fault '%s'\n", argv[i]);
                usage(stderr);
                return 2;
            }
            upgradeOptions.fault = *fault;
        } else if (arg == "--fault-chunk" && i + 1 < argc) {
            if (!parseCount(argv[++i], 0xFFFF, number)) {
                std::fprintf(stderr, "devsim: bad chunk number '%s'\n", argv[i]);
                return 2;
            }
            upgradeOptions.faultChunk = static_cast<unsigned>(number);
        } else if ((arg == "--erase-ms" || arg == "--program-ms") && i + 1 < argc) {
            if (!parseCount(argv[++i], 60000, number)) {
                std::fprintf(stderr, "devsim: bad time '%s'\n", argv[i]);
                return 2;
            }
            (arg == "--erase-ms" ? upgradeOptions.eraseTime : upgradeOptions.programTime) =
                std::chrono::milliseconds(number);
        } else if (arg == "--boot-mode") {
            upgradeOptions.startInBootMode = true;
        } else if (arg == "--flash-file" && i + 1 < argc) {
            flashFile = argv[++i];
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
    Control commands(simulator);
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
        std::string error;
        if (!commands.plug(name, error)) {
            std::fprintf(stderr, "devsim: %s\n", error.c_str());
            return 2;
        }
    }

    sim::Server server(simulator);
    std::string error;
    if (!server.start(socketPath, &error)) {
        std::fprintf(stderr, "devsim: cannot serve on %s: %s\n", socketPath.c_str(), error.c_str());
        return 1;
    }
    std::fprintf(stderr, "devsim: serving %zu device(s) on %s\n", devices.size(), socketPath.c_str());

    const int signals = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    std::string pending;
    bool running = signals >= 0;
    while (running) {
        pollfd fds[2] = {{signals, POLLIN, 0}, {control ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;  // EINTR
        if (fds[0].revents) {
            signalfd_siginfo info{};
            if (read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info) &&
                info.ssi_signo == SIGUSR1) {
                if (receiver)
                    receiver->plugPending();
                continue;
            }
            break;
        }
        if (!fds[1].revents)
            continue;
        char chunk[512];
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0)
            break;  // the controller went away
        pending.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "quit") {
                running = false;
                break;
            }
            if (line.empty())
                continue;
            std::printf("%s\n", commands.run(line).c_str());
            std::fflush(stdout);
        }
    }
    if (signals < 0)
        std::fprintf(stderr, "devsim: cannot wait for signals: %s\n", std::strerror(errno));
    else
        close(signals);
    server.stop();
    if (receiver && !flashFile.empty() && !writeFlash(flashFile, receiver->flash()))
        std::fprintf(stderr, "devsim: cannot write %s\n", flashFile.c_str());
    receiver.reset();
    return 0;
}
