// Shared vocabulary of the simulator.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;
using DeviceId = std::uint32_t;

// What crossed the wire, seen from the host: Output and FeatureSet went to the device, Input and
// FeatureGet came from it.
enum class ReportKind : std::uint8_t { Input, Output, FeatureSet, FeatureGet };

struct TrafficRecord {
    ReportKind kind;
    std::uint8_t interfaceNumber;
    Bytes bytes;
};

}  // namespace sim
