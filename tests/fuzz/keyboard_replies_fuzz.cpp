// What the keyboard page makes of its device's answers: the information block, key defaults,
// key slots, settings block, custom colours and status, as a simulated keyboard holds them,
// read through the HID layer and the transport as the page reads them, then the maps, key table,
// light frame and colour tables built from them.
//
// Input: up to six regions, each a u16 length (little-endian) and that many bytes, in the order
// info, keys, slots, settings, light (group 0), status. A region is laid over the model's default
// contents (shorter input keeps the rest; longer is cut to the region's size). The rest of the
// input is notification codes (u16 code, u8 channel: odd cable, even receiver) as the sync
// threads decode them, with the key events reaching the reactive effects.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "device_io/KeyboardProfiledata.h"
#include "devices/keyboard/KeyboardCommands.h"
#include "devices/keyboard/KeyboardEffects.h"
#include "devices/keyboard/KeyboardSyncCodes.h"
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
    std::shared_ptr<sim::DeviceMemory> memory = sim::models::keyboardMemory();
    // The model's own contents, laid under each input: made once, a whole memory is large.
    const std::shared_ptr<const sim::DeviceMemory> defaults = sim::models::keyboardMemory();
    std::wstring cable;
};
World* g_world = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::run_at_speed();
    g_world = new World;  // lives as long as the process
    const sim::DeviceId id = g_world->simulator.plug(sim::models::keyboardOnCable(g_world->memory));
    fuzz::serve_simulator(g_world->server);
    g_world->cable = fuzz::find_path(id, 1, 4);
    if (g_world->cable.empty()) {
        std::fprintf(stderr, "the simulated keyboard is not listed\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const auto& defaults = g_world->defaults;
    for (const char* region : {"info", "keys", "slots", "settings", "light", "status"}) {
        sim::Bytes bytes = defaults->region(region);
        const std::string_view given = in.bytes(in.u16());
        std::copy_n(given.begin(), std::min(given.size(), bytes.size()), bytes.begin());
        g_world->memory->define(region, bytes);
    }

    static CHidTransport transport;
    CHidTransport& t = fuzz::open_transport(transport, false, g_world->cable);
    keyboard::CKeyboardCommands commands(t);
    commands.SetEffectCodes({0, 1, 2, 3, 20, 29, 30});
    commands.ReadDeviceInfo();

    const int mapped = commands.MappedKeyCount();
    fuzz::expect(mapped >= 0 && mapped <= keyboard::kMaxDeviceKeys, "at most 170 keys are mapped");
    for (int led = 0; led < keyboard::kLedCount; ++led) {
        const int key = commands.LedKeyPosition(led);
        const int slot = commands.LedLightSlot(led);
        fuzz::expect(key == keyboard::kNoPosition || key < mapped, "an LED reaches a device key there is");
        fuzz::expect(slot == keyboard::kNoPosition || slot < keyboard::kLedCount, "a light slot fits the frame");
        fuzz::expect(key != keyboard::kNoPosition || slot == keyboard::kNoPosition, "a slot comes with a key");
    }

    static CKeyboardProfiledata profile;
    static const bool pathsSet = [] {
        profile.SetUserPath(Utf8ToDuiString((fuzz::scratch() / "keyboard.Json").string()));
        return true;
    }();
    (void)pathsSet;
    LightInfoRecord light{};
    commands.ReadSettingsFromDevice(light, profile);
    commands.WriteSettings(0, 0, light, KeyboardSystemStages{});

    std::vector<KeyInfo> keys(keyboard::kLedCount);
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i].current = KeyAssignment::FromPacked(0, i % 3 ? 0x700000 | (i % 7) << 8 : 0x200004);
    commands.WriteKeyTable(0, keys, 5);

    std::vector<LedColor> leds(keyboard::kLedCount, LedColor{0x10, 0x20, 0x30, 0xFF});
    commands.ReadCustomColors(0, leds);
    fuzz::expect(leds.size() == static_cast<std::size_t>(keyboard::kLedCount), "the colour list keeps its size");
    commands.SendCustomColors(0, leds);
    commands.StreamLedFrame(commands.BuildLedFrame(leds));
    std::uint8_t status[6];
    commands.QueryPowerStatus(status);

    light::CLightEngine engine;
    engine.Resize(keyboard::kLedCount);
    keyboard::CKeyboardEffects effects(engine, [&](int led) { return commands.LedKeyPosition(led); });
    PackedLightSetting setting{};
    while (!in.empty()) {
        const std::uint16_t code = in.u16();
        const int type = in.u8() & 1 ? keyboard::kSyncCable : keyboard::kSyncReceiver;
        const keyboard::SyncAction action = keyboard::DecodeSyncCode(code, type, true);
        fuzz::expect(action.profile >= 0 && action.profile <= 15, "a profile number fits its nibble");
        fuzz::expect(action.byte17 >= -1 && action.byte17 <= 15, "byte 17 fits its nibble");
        if (action.key >= 0) {
            setting.info.SelectItem = static_cast<BYTE>(code % 4 == 0 ? 25 : 7 + code % 3);
            engine.SetLightSetting(setting);
            effects.OnKeyEvent(action.key, action.keyAction);
            effects.Render(setting.info.SelectItem);
        }
    }
    fuzz::forget_traffic(g_world->simulator);
    return 0;
}
