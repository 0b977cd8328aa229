// How the capture threads read X events, apart from the X connection so it can be checked
// (and fuzzed) on its own.
#pragma once

#include "platform/win32/wintypes.h"

#include <set>

namespace input::detail {

// Key events as the keyboard grab delivers them (detectable auto-repeat on: a held key gives
// presses, then one release).
class KeyEventReader {
public:
    // type: KeyPress (2) or KeyRelease (3). False for other events and keycodes outside the
    // X range 8-255. evdev = keycode - 8; value 1 press, 2 repeat, 0 release.
    bool Read(int type, unsigned keycode, unsigned& evdev, int& value);

private:
    std::set<unsigned> m_down;
};

// The button message of an X button number (1-3, 8 back, 9 forward); 0 for every other button
// (the wheel included). xbutton is XBUTTON1/XBUTTON2 for 8 and 9, else 0.
UINT ButtonMessageOf(unsigned button, bool down, DWORD& xbutton);

}  // namespace input::detail
