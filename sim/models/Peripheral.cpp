/*
 * Implements the profile and DPI buttons that mouse and keyboard firmware share, and builds models
 * by name. Each button writes device memory first and notifies the host only if that write
 * succeeds.
 */
#include "sim/models/Models.h"

namespace sim::models {

bool PeripheralFirmware::switchProfile(std::uint8_t slot)
{
    // Slots above 15 are refused so the slot fits the low nibble of the code: slot 3 gives 0x1003.
    if (slot > 0x0F || !memory()->write("settings", 0, slot))
        return false;
    return notify(static_cast<std::uint16_t>(0x1000 | slot));
}

bool PeripheralFirmware::switchDpiStage(std::uint8_t stage)
{
    auto slot = memory()->read("settings", 0, 1);
    // Byte 12 of the current slot's 128-byte block; slot 1 with stage 2 writes offset 140 and
    // notifies 0x1121.
    if (stage > 0x0F || !slot || !memory()->write("settings", (*slot)[0] * 128u + 12u, stage))
        return false;
    return notify(static_cast<std::uint16_t>(0x1100 | stage << 4 | ((*slot)[0] & 0x0F)));
}

// Each call builds a fresh model with its own memory from the default arguments; keep these names
// in step with names().
std::optional<DeviceSpec> byName(const std::string& name)
{
    if (name == "mouse")
        return mouseOnCable();
    if (name == "receiver")
        return mouseReceiver();
    if (name == "keyboard")
        return keyboardOnCable();
    if (name == "keyboard-receiver")
        return keyboardReceiver();
    if (name == "mousepad")
        return mousePad();
    if (name == "headset")
        return headset();
    return std::nullopt;
}

std::vector<std::string> names()
{
    return {"mouse", "receiver", "keyboard", "keyboard-receiver", "mousepad", "headset"};
}

}  // namespace sim::models
