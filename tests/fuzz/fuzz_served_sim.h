// For targets that read through the HID layer's devsim backend: serve the target's in-process
// simulator on a socket of the scratch folder, and find a plugged device's collection path.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "device_io/HidDevice.h"
#include "device_io/HidTransport.h"
#include "fuzz_support.h"
#include "platform/hid/devsim_wire.h"
#include "platform/win32/clock.h"
#include "sim/CommandEngine.h"
#include "sim/Server.h"
#include "sim/Simulator.h"

namespace fuzz {

// The pauses the transport and the pages keep for a real device (10 ms before 0x02, the wait
// after a chunk, the quiet after a no-reply report) jump the system clock instead of passing, so
// an input costs only its work. Read time-outs stay real: they are waits for a reply.
inline void jump_over_pauses() {
    static Win32JumpClock clock;
    Win32SetClock(&clock);
}

// What the device targets set up before anything else: pauses jumped, one core.
inline void run_at_speed() {
    jump_over_pauses();
    stay_on_one_core();
}

// A channel opened once for the whole run: opening one costs a connection and two threads,
// more than many inputs' work. The simulated device answers every report at once, so no reply
// is left over for the next input; what the previous input set on the transport is reset.
inline CHidTransport& open_transport(CHidTransport& t, bool receiver, const std::wstring& path) {
    if (!t.m_bOpen) {
        if (!(receiver ? t.m_channelB : t.m_channelA).Open(path.c_str(), TRUE, TRUE, TRUE, FALSE))
            std::abort();
        t.m_bOpen = TRUE;
    }
    t.SetProtocolMode(receiver ? 2 : 1);
    t.SetMaxLength(kMaxBlockLength);
    t.m_bLightHold = FALSE;
    return t;
}

// The simulator keeps every report and command it saw; a long run must not.
inline void forget_traffic(sim::Simulator& simulator) {
    for (sim::DeviceId id : simulator.devices()) {
        simulator.clearTraffic(id);
        if (auto engine = simulator.firmwareAs<sim::CommandEngine>(id)) engine->clearCommands();
    }
}

// `server` must live as long as the process; its connection threads are joined at exit.
inline void serve_simulator(sim::Server& server) {
    const std::string socket = (scratch() / "devsim.sock").string();
    std::string error;
    if (!server.start(socket, &error)) {
        std::fprintf(stderr, "cannot serve the simulator: %s\n", error.c_str());
        std::abort();
    }
    static sim::Server* served = &server;
    std::atexit([] { served->stop(); });
    ::setenv(devsim_wire::kSocketEnv, socket.c_str(), 1);
}

inline std::wstring find_path(sim::DeviceId device, unsigned interfaceNumber, unsigned collection) {
    CHidDevice scan;
    if (!scan.BeginEnumeration()) return {};
    wchar_t want[64];
    std::swprintf(want, 64, L"&col%02x#devsim.%u.%u#", collection, device, interfaceNumber);
    while (LPCWSTR path = scan.NextPath())
        if (std::wstring(path).find(want) != std::wstring::npos) return path;
    return {};
}

}  // namespace fuzz
