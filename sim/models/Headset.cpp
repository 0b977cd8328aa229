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

void HeadsetFirmware::clearLedReports()
{
    std::lock_guard lock(m_ledMutex);
    m_ledReports.clear();
}

Bytes HeadsetFirmware::ledLevels(std::uint8_t group) const
{
    std::lock_guard lock(m_ledMutex);
    if (group == 0x22)
        return m_levels[0];
    if (group == 0x44)
        return m_levels[1];
    return {};
}

bool HeadsetFirmware::setBattery(std::uint8_t percent)
{
    if (percent > 100)
        return false;
    return memory()->write("status", 0, percent) && memory()->write("status", 4, percent);
}

bool HeadsetFirmware::otherOutput(DeviceContext& context, std::uint8_t interfaceNumber, const Bytes& report)
{
    if (interfaceNumber == 3 && report[0] == 0xFF) {
        if (report.size() != 17) {
            protocolError("LED report of " + std::to_string(report.size()) + " bytes");
            return false;
        }
        const std::uint8_t group = report[1];
        const std::uint8_t channel = report[2];
        if ((group != 0x22 && group != 0x44) || channel < 0xAA || channel > 0xAF) {
            protocolError("LED report for group " + std::to_string(group) + " channel " + std::to_string(channel));
            return false;
        }
        // 0xAA-0xAC: LEDs 0-6 of red, green, blue; 0xAD-0xAF: LEDs 7-12 (byte 10 not read).
        const unsigned colour = (channel - 0xAA) % 3;
        const unsigned first = channel >= 0xAD ? 7 : 0;
        const unsigned count = channel >= 0xAD ? 6 : 7;
        std::lock_guard lock(m_ledMutex);
        m_ledReports.push_back(report);
        Bytes& levels = m_levels[group == 0x22 ? 0 : 1];
        for (unsigned i = 0; i < count; ++i)
            levels[(first + i) * 3 + colour] = report[4 + i];
        return true;
    }
    return CommandEngine::otherOutput(context, interfaceNumber, report);
}

DeviceSpec headset()
{
    auto memory = std::make_shared<DeviceMemory>();
    Bytes info(34, 0);
    info[0] = 0x07;  // device class: headset
    info[4] = kHeadsetLeds;
    memory->define("info", info);
    // Read as 34 bytes at profile x 33, written as 21 bytes at slot x 64: the two overlap, as on
    // the device. Byte 0 is the current profile.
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
