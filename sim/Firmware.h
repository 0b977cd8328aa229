// A simulated device: identity, USB interfaces with their report descriptors, and the firmware
// object that answers the host.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/Types.h"

namespace sim {

// What firmware may do towards the host. Owned by the simulator; valid from Firmware::attached
// until Firmware::detached, and a no-op once the device is unplugged.
class DeviceContext {
public:
    virtual ~DeviceContext() = default;
    // Queues an input report (report id in byte 0) on an interface, at once or after a delay.
    virtual void sendInput(std::uint8_t interfaceNumber, Bytes report,
                           std::chrono::milliseconds delay = std::chrono::milliseconds(0)) = 0;
    // Unplugs the device once the current host request has been handled.
    virtual void unplugSelf() = 0;
};

// Calls are serialised per device: at most one of these runs at a time for one firmware object.
class Firmware {
public:
    virtual ~Firmware() = default;
    virtual void attached(DeviceContext& context) { (void)context; }
    virtual void detached() {}
    // An output report, report id in byte 0. False refuses it (the host's write fails).
    virtual bool output(DeviceContext& context, std::uint8_t interfaceNumber, const Bytes& report) = 0;
    virtual bool setFeature(DeviceContext& context, std::uint8_t interfaceNumber, const Bytes& report)
    {
        (void)context, (void)interfaceNumber, (void)report;
        return false;
    }
    // The feature report with this id, id in byte 0; nothing when the device has none.
    virtual std::optional<Bytes> getFeature(DeviceContext& context, std::uint8_t interfaceNumber,
                                            std::uint8_t reportId)
    {
        (void)context, (void)interfaceNumber, (void)reportId;
        return std::nullopt;
    }
};

struct UsbInterface {
    std::uint8_t number = 0;
    Bytes reportDescriptor;
};

struct DeviceSpec {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t version = 0;
    std::string manufacturer;
    std::string product;
    std::string serial;
    std::vector<UsbInterface> interfaces;
    std::shared_ptr<Firmware> firmware;
};

}  // namespace sim
