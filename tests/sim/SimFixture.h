// Helpers for talking to simulated devices the way a host does, byte by byte.
#pragma once

#include <chrono>
#include <cstdint>

#include "sim/Checksum.h"
#include "sim/Simulator.h"

namespace simtest {

using sim::Bytes;
using namespace std::chrono_literals;

// A 64-byte request: report id 4, command, length, offset, data, check value over the framing.
inline Bytes request(bool crc, std::uint8_t command, std::uint8_t length, std::uint32_t offset,
                     const Bytes& data = {}, bool offset24 = false)
{
    Bytes r(64, 0);
    r[0] = 4;
    r[3] = command;
    r[4] = length;
    r[5] = static_cast<std::uint8_t>(offset);
    r[6] = static_cast<std::uint8_t>(offset >> 8);
    if (offset24)
        r[7] = static_cast<std::uint8_t>(offset >> 16);
    for (std::size_t i = 0; i < data.size(); ++i)
        r[8 + i] = data[i];
    std::uint16_t check = crc ? sim::crc16Modbus(&r[3], 29) : sim::byteSum16(&r[3], 61);
    r[1] = static_cast<std::uint8_t>(check);
    r[2] = static_cast<std::uint8_t>(check >> 8);
    return r;
}

}  // namespace simtest
