// What the mouse page makes of its device's answers: the information block, the default key
// table, the settings and screen blocks of the current slot, the version and the status, as a
// simulated mouse holds them, read through the HID layer and the transport as the page reads
// them, then the key map, settings decoding, and the settings and key table written back.
//
// Input: u8 (bit 0: through the receiver), then up to six regions, each a u16 length
// (little-endian) and that many bytes, in the order info, keys, settings, screen, version,
// status. A region is laid over the model's default contents (shorter input keeps the rest;
// longer is cut to the region's size).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/mouse/MouseCommands.h"
#include "fuzz_served_sim.h"
#include "fuzz_support.h"
#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace {

struct World {
    sim::Simulator simulator;
    sim::Server server{simulator};
    std::shared_ptr<sim::DeviceMemory> memory = sim::models::mouseMemory();
    // The model's own contents, laid under each input: made once, a whole memory is large.
    const std::shared_ptr<const sim::DeviceMemory> defaults = sim::models::mouseMemory();
    std::wstring cable;
    std::wstring receiver;
};
World* g_world = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::run_at_speed();
    g_world = new World;  // lives as long as the process
    const sim::DeviceId cable = g_world->simulator.plug(sim::models::mouseOnCable(g_world->memory));
    const sim::DeviceId receiver = g_world->simulator.plug(sim::models::mouseReceiver(g_world->memory));
    fuzz::serve_simulator(g_world->server);
    g_world->cable = fuzz::find_path(cable, 1, 4);
    g_world->receiver = fuzz::find_path(receiver, 0, 5);
    if (g_world->cable.empty() || g_world->receiver.empty()) {
        std::fprintf(stderr, "the simulated mouse is not listed\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const bool overReceiver = in.u8() & 1;
    const auto& defaults = g_world->defaults;
    for (const char* region : {"info", "keys", "settings", "screen", "version", "status"}) {
        sim::Bytes bytes = defaults->region(region);
        const std::string_view given = in.bytes(in.u16());
        std::copy_n(given.begin(), std::min(given.size(), bytes.size()), bytes.begin());
        g_world->memory->define(region, bytes);
    }

    static CHidTransport overCable, overLink;
    CHidTransport& t = overReceiver ? fuzz::open_transport(overLink, true, g_world->receiver)
                                    : fuzz::open_transport(overCable, false, g_world->cable);
    mouse::CMouseCommands commands(t);
    commands.OnOpened();
    commands.ReadDeviceInfo();
    const int positions = commands.Info()[5];
    for (int key = 0; key < mouse::kKeyCount; ++key) {
        const int k = commands.KeyPosition(key);
        fuzz::expect(k == mouse::kNoPosition || k < positions, "a key maps to a position the table has");
    }

    const std::vector<std::uint32_t> codes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    mouse::DecodedSettings decoded;
    std::uint8_t slot = 0;
    if (commands.ReadSettings(codes, decoded, slot) == kCmdSuccess) {
        fuzz::expect(!decoded.sleepIndex || (*decoded.sleepIndex >= 0 && *decoded.sleepIndex <= 3),
                     "a sleep index is 0 to 3");
        fuzz::expect(commands.SettingsImage()[9] == 0, "byte 9 of the image is cleared");
        if (!overReceiver)
            for (std::uint8_t b : commands.ScreenImage()) fuzz::expect(b == 0, "no screen block on the cable");
    }

    mouse::SettingsSources sources;
    sources.light.SelectItem = static_cast<BYTE>(decoded.light.mode);
    sources.stages.resize(3);
    commands.WriteSettings(slot % 16, sources, codes);

    std::vector<KeyInfo> keys(mouse::kKeyCount);
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i].current = KeyAssignment::FromPacked(0, i % 3 ? 0x700000 | (i % 7) << 8 : 0x100001);
    const auto macros = commands.GetMacroList(keys, 5);
    fuzz::expect(macros.size() <= 5, "at most the listed macros");
    commands.WriteKeyTable(0, keys, 5);

    std::uint8_t status[6] = {};
    if (commands.QueryPowerStatus(status) == kCmdSuccess)
        fuzz::expect(status[3] == (overReceiver ? 1 : 0), "byte 3 says the connection");
    fuzz::forget_traffic(g_world->simulator);
    return 0;
}
