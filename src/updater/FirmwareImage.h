// The firmware image the program carries, embedded at build time (FLINTREL_FIRMWARE_IMAGE
// names the file; without it a generated stand-in of 53,760 bytes).
#pragma once

#include <cstdint>
#include <span>

namespace flintrel {

std::span<const std::uint8_t> FirmwareImage();

}  // namespace flintrel
