/*
 * Computes the two check values that the command engine writes into and tests against report bytes
 * 1-2. One is a bitwise CRC that shifts right and uses the reflected polynomial. The other is a
 * byte sum truncated to 16 bits.
 */
#include "sim/Checksum.h"

namespace sim {

std::uint16_t crc16Modbus(const std::uint8_t* data, std::size_t length)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::uint16_t byteSum16(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; ++i)
        sum += data[i];
    return static_cast<std::uint16_t>(sum & 0xFFFFu);
}

}  // namespace sim
