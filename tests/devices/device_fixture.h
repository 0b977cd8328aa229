// Shared by the device page tests: the in-process simulator and the paths of its devices.
#pragma once

#include <string>
#include <vector>

#include "device_io/HidDevice.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace devicetest {

sim::Simulator& Simulator();
// Path of a device's collection as the HID layer lists it; empty when it is not listed.
std::wstring FindPath(sim::DeviceId device, unsigned interfaceNumber, unsigned collection);
// The command reports (report id 4) the device received, in order.
std::vector<sim::Bytes> CommandReports(sim::DeviceId device);

}  // namespace devicetest
