// Device page tests run against the in-process simulator, served on the socket that
// $CORVANE_DEVSIM names before the HID layer is first used.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "device_fixture.h"
#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"

namespace devicetest {

namespace {

struct Served {
    sim::Simulator simulator;
    sim::Server server{simulator};
};

Served* g_served = nullptr;

}  // namespace

sim::Simulator& Simulator() { return g_served->simulator; }

std::wstring FindPath(sim::DeviceId device, unsigned interfaceNumber, unsigned collection)
{
    CHidDevice scan;
    if (!scan.BeginEnumeration()) return {};
    wchar_t want[64];
    if (collection)
        std::swprintf(want, 64, L"&col%02x#devsim.%u.%u#", collection, device, interfaceNumber);
    else
        std::swprintf(want, 64, L"#devsim.%u.%u#", device, interfaceNumber);
    while (LPCWSTR path = scan.NextPath()) {
        std::wstring text(path);
        if (text.find(want) != std::wstring::npos) return text;
    }
    return {};
}

std::vector<sim::Bytes> CommandReports(sim::DeviceId device)
{
    std::vector<sim::Bytes> reports;
    for (const sim::TrafficRecord& record : Simulator().traffic(device))
        if (record.kind == sim::ReportKind::Output && !record.bytes.empty() && record.bytes[0] == 4)
            reports.push_back(record.bytes);
    return reports;
}

}  // namespace devicetest

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const std::string socket = (std::filesystem::temp_directory_path() /
                                ("corvane-devices-" + std::to_string(::getpid()) + ".sock"))
                                   .string();
    devicetest::g_served = new devicetest::Served;
    std::string error;
    if (!devicetest::g_served->server.start(socket, &error)) {
        std::fprintf(stderr, "cannot serve the simulator: %s\n", error.c_str());
        return 1;
    }
    ::setenv(devsim_wire::kSocketEnv, socket.c_str(), 1);
    const int result = RUN_ALL_TESTS();
    devicetest::g_served->server.stop();
    delete devicetest::g_served;
    return result;
}
