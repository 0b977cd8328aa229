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
#include "support/served_simulator.h"

namespace devicetest {

namespace {

using Served = test_support::ServedSimulator;

// Simulator() dereferences this pointer with no check. A test may only call it once main has
// handed the pointer to RunAllTestsServed.
Served* g_served = nullptr;

}  // namespace

sim::Simulator& Simulator() { return g_served->simulator; }

std::wstring FindPath(sim::DeviceId device, unsigned interfaceNumber, unsigned collection)
{
    CHidDevice scan;
    if (!scan.BeginEnumeration()) return {};
    wchar_t want[64];
    // With a collection the pattern includes it in two lower-case hex digits. For device 3,
    // interface 1 and collection 2 it is "&col02#devsim.3.1#". Collection 0 matches on
    // "#devsim.3.1#" alone.
    if (collection)
        std::swprintf(want, 64, L"&col%02x#devsim.%u.%u#", collection, device, interfaceNumber);
    else
        std::swprintf(want, 64, L"#devsim.%u.%u#", device, interfaceNumber);
    // The first enumerated path that contains the pattern is returned. A failed enumeration or no
    // match gives an empty string.
    while (LPCWSTR path = scan.NextPath()) {
        std::wstring text(path);
        if (text.find(want) != std::wstring::npos) return text;
    }
    return {};
}

std::vector<sim::Bytes> CommandReports(sim::DeviceId device)
{
    std::vector<sim::Bytes> reports;
    // Only output reports whose first byte is 4 count as commands. The emptiness test comes first
    // so byte 0 is never read from an empty record.
    for (const sim::TrafficRecord& record : Simulator().traffic(device))
        if (record.kind == sim::ReportKind::Output && !record.bytes.empty() && record.bytes[0] == 4)
            reports.push_back(record.bytes);
    return reports;
}

}  // namespace devicetest

int main(int argc, char** argv)
{
    return test_support::RunAllTestsServed(argc, argv, "devices", devicetest::g_served);
}
