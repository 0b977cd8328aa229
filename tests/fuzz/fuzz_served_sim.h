// For targets that read through the HID layer's devsim backend: serve the target's in-process
// simulator on a socket of the scratch folder, and find a plugged device's collection path.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "device_io/HidDevice.h"
#include "fuzz_support.h"
#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"

namespace fuzz {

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
