// The lit mouse pad: 15 LEDs, a 21-byte settings block per profile at profile x 64.
#include "sim/Descriptor.h"
#include "sim/models/Models.h"

namespace sim::models {

DeviceSpec mousePad()
{
    auto memory = std::make_shared<DeviceMemory>();
    Bytes info(34, 0);
    info[0] = 0x03;  // device class: mouse pad
    info[4] = 15;    // LEDs
    memory->define("info", info);
    Bytes settings(4 * 64, 0);
    for (unsigned p = 0; p < 4; ++p) {
        settings[p * 64 + 1] = 0x00;  // effect code
        settings[p * 64 + 2] = 4;     // brightness
        settings[p * 64 + 3] = 2;     // speed, inverted
        settings[p * 64 + 6] = 0x00;
        settings[p * 64 + 7] = 0x80;
        settings[p * 64 + 8] = 0xFF;
    }
    memory->define("settings", settings);
    memory->define("status", Bytes(8, 0));
    memory->define("version", Bytes{0x01, 0x00, 0, 0});

    EngineConfig config;
    config.framing = Framing::Sum;
    config.commandInterface = 1;
    config.notifyInterface = 1;
    config.notifyReportId = 3;
    Bytes second = desc::bootKeyboard(1);
    for (const Bytes& part : {desc::systemControl(2), desc::consumerControl(3), desc::vendorCommand(4)})
        second.insert(second.end(), part.begin(), part.end());

    DeviceSpec spec;
    spec.vendorId = kPadVendor;
    spec.productId = kPadProduct;
    spec.version = 0x0100;
    spec.manufacturer = "Junova";
    spec.product = "RGB Mouse Pad";
    spec.interfaces = {{0, desc::bootKeyboard(0)}, {1, second}};
    spec.firmware = std::make_shared<PeripheralFirmware>(config, std::move(memory));
    return spec;
}

}  // namespace sim::models
