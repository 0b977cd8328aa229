// Key translation of the input layer: a Linux evdev key code (X keycode - 8) as the Windows
// records expect it. US layout, left and right modifiers apart. The scan codes and extended
// flags are the ones the key code tables of the system carry (a few differ from a PC's, e.g.
// right Shift is 0x36 extended), so a captured key finds its row.
#pragma once

#include <cstdint>

namespace input {

struct KeyTranslation {
    std::uint16_t vk = 0;    // virtual-key code; 0 when the key has none
    std::uint8_t scan = 0;   // set-1 scan code
    bool extended = false;   // the E0 prefix flag
};

// False for a code the map does not know (the result is then all zero).
bool TranslateEvdevKey(unsigned evdevCode, KeyTranslation& out);

// Alt keys (left or right), whose state picks the WM_SYS* messages.
bool IsAltKey(unsigned evdevCode);

}  // namespace input
