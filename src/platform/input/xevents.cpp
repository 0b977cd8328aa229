#include "platform/input/xevents.h"

#include "platform/input/hook.h"
#include "platform/win32/window.h"

namespace input::detail {

bool KeyEventReader::Read(int type, unsigned keycode, unsigned& evdev, int& value) {
    constexpr int kKeyPress = 2, kKeyRelease = 3;
    if ((type != kKeyPress && type != kKeyRelease) || keycode < 8 || keycode > 255) return false;
    evdev = keycode - 8;
    if (type == kKeyPress) {
        value = m_down.insert(evdev).second ? 1 : 2;
    } else {
        m_down.erase(evdev);
        value = 0;
    }
    return true;
}

UINT ButtonMessageOf(unsigned button, bool down, DWORD& xbutton) {
    xbutton = 0;
    switch (button) {
    case 1: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case 2: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case 3: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case 8: xbutton = XBUTTON1; return down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
    case 9: xbutton = XBUTTON2; return down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
    default: return 0;
    }
}

}  // namespace input::detail
