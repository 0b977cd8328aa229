// The mouse, on its cable and through its 2.4 GHz receiver.
#include "sim/Descriptor.h"
#include "sim/models/Models.h"

namespace sim::models {

namespace {

constexpr std::uint8_t kKeyCount = 8;
constexpr std::uint8_t kMacroUnits = 32;  // 4 KiB of macro memory

Bytes mouseInfo()
{
    Bytes info(34, 0);
    info[0] = 0x02;  // device class: mouse
    info[1] = 0x01;
    info[2] = 0x05;
    info[5] = kKeyCount;
    info[6] = kMacroUnits;
    info[7] = 8;  // profile slots
    return info;
}

Bytes mouseSettings()
{
    Bytes settings(8 * 128, 0);
    for (unsigned slot = 0; slot < 8; ++slot) {
        std::uint8_t* block = &settings[slot * 128];
        block[0] = 0;            // region byte 0: current slot
        block[1] = 0x01;         // light effect code
        block[2] = 3;            // brightness index
        block[3] = 2;            // device speed
        block[5] = 0;
        block[6] = 0xFF;         // red, green, blue
        block[7] = 0x40;
        block[8] = 0x00;
        block[11] = 3;           // polling rate index
        block[12] = 1;           // active DPI stage
        for (unsigned stage = 0; stage < 6; ++stage) {
            const unsigned dpi = 400u << (stage < 4 ? stage : 3);
            block[14 + stage * 4] = static_cast<std::uint8_t>(dpi);
            block[15 + stage * 4] = static_cast<std::uint8_t>(dpi >> 8);
        }
        block[86] = 60;          // sleep time, seconds
    }
    return settings;
}

Bytes mouseKeys()
{
    // {kind, p1, p2} per key: left, right, middle, back, forward, DPI up, DPI down, profile.
    static const std::uint8_t defaults[kKeyCount][3] = {
        {0x01, 0x01, 0x00}, {0x01, 0x02, 0x00}, {0x01, 0x04, 0x00}, {0x01, 0x08, 0x00},
        {0x01, 0x10, 0x00}, {0x03, 0x01, 0x00}, {0x03, 0x02, 0x00}, {0x03, 0x03, 0x00},
    };
    Bytes keys(512, 0);
    for (unsigned k = 0; k < kKeyCount; ++k)
        for (unsigned b = 0; b < 3; ++b)
            keys[k * 3 + b] = defaults[k][b];
    return keys;
}

DeviceSpec mouseSpec(std::uint16_t product, const char* name, std::vector<UsbInterface> interfaces,
                     std::shared_ptr<Firmware> firmware)
{
    DeviceSpec spec;
    spec.vendorId = kMouseVendor;
    spec.productId = product;
    spec.version = 0x0102;
    spec.manufacturer = "Junova";
    spec.product = name;
    spec.serial = "";
    spec.interfaces = std::move(interfaces);
    spec.firmware = std::move(firmware);
    return spec;
}

}  // namespace

std::shared_ptr<DeviceMemory> mouseMemory()
{
    auto memory = std::make_shared<DeviceMemory>();
    memory->define("info", mouseInfo());
    memory->define("settings", mouseSettings());
    memory->define("screen", Bytes(8 * 128, 0));
    memory->define("keys", mouseKeys());
    memory->define("macro", Bytes(kMacroUnits * 128u, 0));
    memory->define("shoot", Bytes(4096, 0));
    memory->define("light", Bytes(512, 0));
    memory->define("frame", Bytes(512, 0));
    // The 320 x 172 colour screen holds frames of 2 bytes per pixel.
    memory->define("picture", Bytes(2u * 1024 * 1024, 0));
    memory->define("clock", Bytes(8, 0));
    // Battery 85 %, not charging; the host fills the connection byte.
    memory->define("status", Bytes{85, 0, 0, 0, 85, 0, 0, 0});
    memory->define("version", Bytes{0x01, 0x23, 0, 0});
    return memory;
}

DeviceSpec mouseOnCable(std::shared_ptr<DeviceMemory> memory)
{
    EngineConfig config;
    config.framing = Framing::Sum;
    config.commandInterface = 1;
    config.notifyInterface = 1;
    config.notifyReportId = 3;
    auto firmware = std::make_shared<PeripheralFirmware>(config, std::move(memory));
    Bytes vendor = desc::bootKeyboard(1);
    for (const Bytes& part : {desc::systemControl(2), desc::consumerControl(3), desc::vendorCommand(4)})
        vendor.insert(vendor.end(), part.begin(), part.end());
    return mouseSpec(kMouseCableProduct, "Gaming Mouse",
                     {{0, desc::bootMouse(0)}, {1, vendor}}, std::move(firmware));
}

DeviceSpec mouseReceiver(std::shared_ptr<DeviceMemory> memory)
{
    EngineConfig config;
    config.framing = Framing::Crc;
    config.commandInterface = 0;
    config.notifyInterface = 0;
    config.notifyReportId = 3;
    config.receiver = true;
    auto firmware = std::make_shared<PeripheralFirmware>(config, std::move(memory));
    // Collections 1..5: mouse, keyboard, system control, consumer (notifications), vendor.
    Bytes all = desc::bootMouse(1);
    for (const Bytes& part : {desc::bootKeyboard(2), desc::systemControl(5), desc::consumerControl(3),
                              desc::vendorCommand(4)})
        all.insert(all.end(), part.begin(), part.end());
    return mouseSpec(kReceiverProduct, "2.4G Receiver", {{0, all}}, std::move(firmware));
}

}  // namespace sim::models
