// The USB headset: audio on interfaces 0-2 (not simulated), one HID interface 3 that carries
// the consumer keys, the command reports and the LED output reports.
#include "sim/Descriptor.h"
#include "sim/models/Models.h"

namespace sim::models {

std::vector<Bytes> HeadsetFirmware::ledReports() const
{
    std::lock_guard lock(m_ledMutex);
    return m_ledReports;
}

bool HeadsetFirmware::otherOutput(DeviceContext& context, std::uint8_t interfaceNumber, const Bytes& report)
{
    if (interfaceNumber == 3 && report[0] == 0xFF) {
        if (report.size() != 17) {
            protocolError("LED report of " + std::to_string(report.size()) + " bytes");
            return false;
        }
        std::lock_guard lock(m_ledMutex);
        m_ledReports.push_back(report);
        return true;
    }
    return CommandEngine::otherOutput(context, interfaceNumber, report);
}

DeviceSpec headset()
{
    auto memory = std::make_shared<DeviceMemory>();
    Bytes info(34, 0);
    info[0] = 0x07;  // device class: headset
    info[4] = 13;    // LEDs
    memory->define("info", info);
    // Read as 34 bytes at profile x 33, written as 21 bytes at profile x 64.
    Bytes settings(512, 0);
    settings[1] = 0x01;
    settings[2] = 3;
    settings[3] = 2;
    memory->define("settings", settings);
    memory->define("status", Bytes{70, 0, 0, 0, 70, 0, 0, 0});
    memory->define("version", Bytes{0x02, 0x01, 0, 0});

    EngineConfig config;
    config.framing = Framing::Sum;
    config.commandInterface = 3;
    config.notifyInterface = 3;
    config.notifyReportId = 1;

    DeviceSpec spec;
    spec.vendorId = kHeadsetVendor;
    spec.productId = kHeadsetProduct;
    spec.version = 0x0200;
    spec.manufacturer = "Junova";
    spec.product = "USB Headset";
    spec.interfaces = {{3, desc::headsetInterface()}};
    spec.firmware = std::make_shared<HeadsetFirmware>(config, std::move(memory));
    return spec;
}

}  // namespace sim::models
