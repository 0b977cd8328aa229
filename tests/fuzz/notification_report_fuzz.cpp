// Notification reports as the sync threads decode them: through the decoding tables of the
// notification collections of a keyboard laid out plainly, one laid out with a pad byte and an
// offset array, the headset, whose collection also carries command replies, and a keyboard whose
// notification reports are longer than its command reports.
//
// Input: u8 channel (taken modulo 4), then the report bytes, report id first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>

#include "device_io/HidDevice.h"
#include "devices/NotificationReport.h"
#include "fuzz_served_sim.h"
#include "fuzz_support.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace {

struct World {
    sim::Simulator simulator;
    sim::Server server{simulator};
    CHidDevice channels[4];
};
World* g_world = nullptr;

// A single-collection interface's path carries no collection number.
std::wstring interface_path(sim::DeviceId device, unsigned interfaceNumber) {
    CHidDevice scan;
    if (!scan.BeginEnumeration()) return {};
    wchar_t want[64];
    std::swprintf(want, 64, L"#devsim.%u.%u#", device, interfaceNumber);
    while (LPCWSTR path = scan.NextPath())
        if (std::wstring(path).find(want) != std::wstring::npos) return path;
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_world = new World;  // lives as long as the process
    const sim::DeviceId plain = g_world->simulator.plug(sim::models::keyboardOnCable());
    const sim::DeviceId offset = g_world->simulator.plug(
        sim::models::keyboardOnCable(sim::models::keyboardMemory(), sim::NotifyLayout::Offset));
    const sim::DeviceId headset = g_world->simulator.plug(sim::models::headset());
    const sim::DeviceId longer = g_world->simulator.plug(
        sim::models::keyboardOnCable(sim::models::keyboardMemory(), sim::NotifyLayout::Long));
    fuzz::serve_simulator(g_world->server);
    const std::wstring paths[4] = {fuzz::find_path(plain, 1, 3), fuzz::find_path(offset, 1, 3),
                                   interface_path(headset, 3), fuzz::find_path(longer, 1, 3)};
    for (int i = 0; i < 4; ++i) {
        if (paths[i].empty() || !g_world->channels[i].Open(paths[i].c_str(), TRUE, TRUE, TRUE, FALSE)) {
            std::fprintf(stderr, "notification collection %d is not there\n", i);
            std::abort();
        }
    }
    // The channels' reader threads end before the server does (handlers run last-registered
    // first), so none is left running at exit.
    std::atexit([] {
        for (CHidDevice& channel : g_world->channels) channel.Close();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    CHidDevice& channel = g_world->channels[in.u8() % 4];
    const std::string_view report = in.rest();
    std::uint16_t code = 0xFFFF;
    if (!NotificationCode(channel, reinterpret_cast<const BYTE*>(report.data()), static_cast<DWORD>(report.size()), code))
        return 0;
    const HidDataItem* button = nullptr;
    for (ULONG i = 0; i < channel.m_nInputDataLength && !button; ++i)
        if (channel.m_pInputData[i].IsButtonData) button = &channel.m_pInputData[i];
    fuzz::expect(button != nullptr, "a code comes from a button item");
    fuzz::expect(code == 0 || (code >= button->ButtonData.UsageMin && code <= button->ButtonData.UsageMax),
                 "a code lies in its item's usage range");
    return 0;
}
