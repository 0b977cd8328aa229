// Check values of the command reports, as the device firmware computes them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

// CRC-16/MODBUS: initial 0xFFFF, reflected polynomial 0xA001, no final XOR.
std::uint16_t crc16Modbus(const std::uint8_t* data, std::size_t length);

// Low 16 bits of the plain byte sum.
std::uint16_t byteSum16(const std::uint8_t* data, std::size_t length);

}  // namespace sim
