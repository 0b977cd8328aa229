// The keyboard, on its cable and through its receiver.
#include "sim/Descriptor.h"
#include "sim/models/Models.h"

namespace sim::models {

namespace {

constexpr std::uint8_t kKeyCount = 126;
constexpr std::uint8_t kMacroUnits = 32;

Bytes keyboardKeys()
{
    // Device key k defaults to the keyboard usage 4 + k, a plausible layout for a table.
    Bytes keys(512, 0);
    for (unsigned k = 0; k < kKeyCount; ++k) {
        keys[k * 3] = 0x20;
        keys[k * 3 + 2] = static_cast<std::uint8_t>(0x04 + k);
    }
    return keys;
}

Bytes keyboardSlots()
{
    Bytes slots(512, 0);
    for (unsigned k = 0; k < kKeyCount; ++k)
        slots[k] = static_cast<std::uint8_t>(k);
    return slots;
}

Bytes keyboardSettings()
{
    // Block k at k x 33, 34 bytes; byte 0 of the region is the active profile.
    Bytes settings(512, 0);
    for (unsigned p = 0; p < 4; ++p) {
        std::uint8_t* block = &settings[p * 33];
        block[1] = 0x03;  // effect code
        block[2] = 4;     // brightness
        block[3] = 2;     // speed, inverted
        block[6] = 0xFF;
        block[22] = 3;    // polling rate index
    }
    settings[0] = 0;
    return settings;
}

DeviceSpec keyboardSpec(std::uint16_t product, const char* name, Framing framing,
                        std::shared_ptr<DeviceMemory> memory)
{
    EngineConfig config;
    config.framing = framing;
    config.commandInterface = 1;
    config.notifyInterface = 1;
    config.notifyReportId = 3;
    config.receiver = framing == Framing::Crc;
    // Interface 1 collections: 1 keyboard or mouse, 2 system, 3 consumer, 4 vendor.
    Bytes second = framing == Framing::Crc ? desc::bootMouse(1) : desc::bootKeyboard(1);
    for (const Bytes& part : {desc::systemControl(2), desc::consumerControl(3), desc::vendorCommand(4)})
        second.insert(second.end(), part.begin(), part.end());
    DeviceSpec spec;
    spec.vendorId = kKeyboardVendor;
    spec.productId = product;
    spec.version = 0x0105;
    spec.manufacturer = "Junova";
    spec.product = name;
    spec.interfaces = {{0, desc::bootKeyboard(0)}, {1, second}};
    spec.firmware = std::make_shared<PeripheralFirmware>(config, std::move(memory));
    return spec;
}

}  // namespace

std::shared_ptr<DeviceMemory> keyboardMemory()
{
    auto memory = std::make_shared<DeviceMemory>();
    Bytes info(34, 0);
    info[0] = 0x01;  // device class: keyboard
    info[5] = kKeyCount;
    info[6] = kMacroUnits;
    memory->define("info", info);
    memory->define("settings", keyboardSettings());
    memory->define("keys", keyboardKeys());
    memory->define("keys2", Bytes(512, 0));
    memory->define("slots", keyboardSlots());
    memory->define("macro", Bytes(kMacroUnits * 128u, 0));
    // Custom colour groups at group x 512.
    memory->define("light", Bytes(8 * 512, 0));
    memory->define("frame", Bytes(512, 0));
    memory->define("status", Bytes{0, 0, 0, 0, 90, 0, 0, 0});
    memory->define("version", Bytes{0x01, 0x05, 0, 0});
    return memory;
}

DeviceSpec keyboardOnCable(std::shared_ptr<DeviceMemory> memory)
{
    return keyboardSpec(kKeyboardCableProduct, "Gaming Keyboard", Framing::Sum, std::move(memory));
}

DeviceSpec keyboardReceiver(std::shared_ptr<DeviceMemory> memory)
{
    return keyboardSpec(kKeyboardReceiverProduct, "2.4G Keyboard Receiver", Framing::Crc, std::move(memory));
}

}  // namespace sim::models
