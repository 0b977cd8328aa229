// What the mouse pad and the headset pages make of their device's settings region: the profile
// index and its block read through the HID layer and the transport, converted to the page's
// form, then written back to a slot.
//
// Input: u8 (bit 0: the headset, else the pad), u8 (the slot written), then up to two regions,
// each a u16 length (little-endian) and that many bytes, in the order settings, status. A region
// is laid over the model's default contents (shorter input keeps the rest; longer is cut).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "device_io/HidTransport.h"
#include "devices/LightBlock.h"
#include "fuzz_served_sim.h"
#include "fuzz_support.h"
#include "sim/CommandEngine.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace {

struct World {
    sim::Simulator simulator;
    sim::Server server{simulator};
    std::shared_ptr<sim::DeviceMemory> pad;
    std::shared_ptr<sim::DeviceMemory> headset;
    std::wstring padPath;
    std::wstring headsetPath;
    // The models' own contents, laid under each input.
    std::shared_ptr<sim::DeviceMemory> padDefaults;
    std::shared_ptr<sim::DeviceMemory> headsetDefaults;
};
World* g_world = nullptr;

std::wstring FindPath(sim::DeviceId device, const wchar_t* suffix)
{
    CHidDevice scan;
    if (!scan.BeginEnumeration()) return {};
    const std::wstring want = suffix + std::to_wstring(device) + L".";
    while (LPCWSTR path = scan.NextPath())
        if (std::wstring(path).find(want) != std::wstring::npos) return path;
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::run_at_speed();
    g_world = new World;  // lives as long as the process
    const sim::DeviceId pad = g_world->simulator.plug(sim::models::mousePad());
    const sim::DeviceId headset = g_world->simulator.plug(sim::models::headset());
    g_world->pad = g_world->simulator.firmwareAs<sim::models::MousePadFirmware>(pad)->memory();
    g_world->headset = g_world->simulator.firmwareAs<sim::models::HeadsetFirmware>(headset)->memory();
    g_world->padDefaults = std::dynamic_pointer_cast<sim::CommandEngine>(sim::models::mousePad().firmware)->memory();
    g_world->headsetDefaults = std::dynamic_pointer_cast<sim::CommandEngine>(sim::models::headset().firmware)->memory();
    fuzz::serve_simulator(g_world->server);
    g_world->padPath = fuzz::find_path(pad, 1, 4);
    g_world->headsetPath = FindPath(headset, L"#devsim.");
    if (g_world->padPath.empty() || g_world->headsetPath.empty()) {
        std::fprintf(stderr, "the simulated pad or headset is not listed\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const bool headset = in.u8() & 1;
    const int slot = in.u8();
    auto& memory = headset ? g_world->headset : g_world->pad;
    const auto& fresh = headset ? g_world->headsetDefaults : g_world->padDefaults;
    for (const char* region : {"settings", "status"}) {
        sim::Bytes bytes = fresh->region(region);
        const std::string_view given = in.bytes(in.u16());
        std::copy_n(given.begin(), std::min(given.size(), bytes.size()), bytes.begin());
        memory->define(region, bytes);
    }

    CHidTransport t;
    if (!t.m_channelA.Open((headset ? g_world->headsetPath : g_world->padPath).c_str(), TRUE, TRUE, TRUE, FALSE))
        std::abort();
    t.m_bOpen = TRUE;
    const lightblock::Geometry geometry = headset ? lightblock::Geometry{34, 33} : lightblock::Geometry{21, 64};
    lightblock::CSettingsBlock block(t, geometry);
    const std::vector<std::uint32_t> codes{1, 2, 5, 3, 4, 6, 7, 8, 0};
    int profile = -1;
    const auto before = block.Page();
    if (block.Read(codes, &profile) == kCmdSuccess) {
        fuzz::expect(profile == memory->region("settings")[0], "the profile index is the region's first byte");
        fuzz::expect(block.Page().bytes[3] <= lightblock::kMaxSpeed, "a speed index is 0 to 4");
        fuzz::expect(block.Page().rawEffect || block.Page().bytes[1] < codes.size(), "a mode is in the list or raw");
    } else {
        fuzz::expect(block.Page().bytes == before.bytes, "a failed read keeps the block");
    }
    const int written = block.Write(slot, codes);
    if (written == kCmdSuccess) {
        const auto stored = memory->read("settings", static_cast<std::uint32_t>(slot) * 64, lightblock::kBytes);
        fuzz::expect(stored && (*stored)[0] == block.Page().bytes[0], "the written block holds the profile index");
    }
    BYTE status[6] = {};
    t.ReadStatus1A(status, 6, 0);
    t.m_bOpen = FALSE;
    t.m_channelA.Close();
    fuzz::forget_traffic(g_world->simulator);
    return 0;
}
