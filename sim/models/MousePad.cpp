// The lit mouse pad: 15 LEDs, a 21-byte settings block per profile at profile x 64.
#include "sim/Descriptor.h"
#include "sim/models/Models.h"

namespace sim::models {

bool MousePadFirmware::changeEffect(std::uint8_t code, std::uint8_t speed)
{
    auto current = memory()->read("settings", 0, 1);
    if (!current || (*current)[0] >= kPadProfiles)
        return false;
    const std::uint32_t block = (*current)[0] * 64u;
    if (!memory()->write("settings", block + 1, code) || !memory()->write("settings", block + 3, speed))
        return false;
    return requestResync();
}

DeviceSpec mousePad()
{
    return mousePad(NotifyLayout::Plain);
}

DeviceSpec mousePad(NotifyLayout layout)
{
    auto memory = std::make_shared<DeviceMemory>();
    Bytes info(34, 0);
    info[0] = 0x03;  // device class: mouse pad
    info[4] = 15;    // LEDs
    memory->define("info", info);
    Bytes settings(kPadProfiles * 64, 0);
    for (unsigned p = 0; p < kPadProfiles; ++p) {
        // Byte 0 of block 0 is also the current profile (0 at power-on).
        settings[p * 64 + 0] = static_cast<std::uint8_t>(p);
        settings[p * 64 + 1] = 0x00;  // effect code
        settings[p * 64 + 2] = 4;     // brightness
        settings[p * 64 + 3] = 2;     // speed, inverted
        settings[p * 64 + 6] = 0x00;
        settings[p * 64 + 7] = 0x80;
        settings[p * 64 + 8] = 0xFF;
        // The pad's own bytes, never zero, so a host that zeroes them shows.
        settings[p * 64 + 4] = static_cast<std::uint8_t>(0x40 + p);
        for (unsigned i = 9; i < kPadBlockBytes; ++i)
            settings[p * 64 + i] = static_cast<std::uint8_t>(0x10 * p + i);
    }
    memory->define("settings", settings);
    memory->define("status", Bytes(8, 0));
    memory->define("version", Bytes{0x01, 0x00, 0, 0});

    EngineConfig config;
    config.framing = Framing::Sum;
    config.commandInterface = 1;
    config.notifyInterface = 1;
    config.notifyReportId = 3;
    config.notifyLayout = layout;
    Bytes second = desc::bootKeyboard(1);
    const Bytes notifications = notificationCollection(layout, 3);
    for (const Bytes& part : {desc::systemControl(2), notifications, desc::vendorCommand(4)})
        second.insert(second.end(), part.begin(), part.end());

    DeviceSpec spec;
    spec.vendorId = kPadVendor;
    spec.productId = kPadProduct;
    spec.version = 0x0100;
    spec.manufacturer = "Junova";
    spec.product = "RGB Mouse Pad";
    spec.interfaces = {{0, desc::bootKeyboard(0)}, {1, second}};
    spec.firmware = std::make_shared<MousePadFirmware>(config, std::move(memory));
    return spec;
}

}  // namespace sim::models
