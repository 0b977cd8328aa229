// Turning X11 input into the window messages the toolkit's windows handle. Pure functions: no
// display is needed, so the tables are tested on their own.
#pragma once

#include "platform/win32/wintypes.h"

namespace dui::x11 {

// One window message as a window procedure receives it.
struct TranslatedMessage {
    UINT message = 0;  // 0: nothing to deliver
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Modifier and button state of an X event (its `state` field), as the MK_* bits of a mouse
// message's wParam.
WPARAM MouseKeyStateFromX(unsigned int xState);

// An X keysym as a virtual-key code (VK_*); 0 for a keysym with no virtual key.
UINT VirtualKeyFromKeysym(unsigned long keysym);

// The WM_KEYDOWN/WM_KEYUP message of an X key event: the virtual key, a repeat count of 1, the
// set-1 scan code derived from the X keycode (evdev keycode - 8) and the previous-state and
// transition bits. With Alt held (xState) and no Ctrl, and for the Alt key itself, it is
// WM_SYSKEYDOWN/WM_SYSKEYUP with the Alt bit (29) set, so Alt+F4 reaches the default procedure.
TranslatedMessage KeyMessage(bool press, bool autoRepeat, unsigned long keysym, unsigned int keycode,
                             unsigned int xState = 0);

// A button press or release at client position (x, y). Buttons 4-7 are wheel steps: a press
// becomes WM_MOUSEWHEEL (vertical, 120 per step) and the release nothing. doubleClick turns
// a press into the matching WM_*BUTTONDBLCLK.
TranslatedMessage ButtonMessage(bool press, unsigned int button, unsigned int xState, int x, int y,
                                bool doubleClick);

// Pointer motion at client position (x, y).
TranslatedMessage MotionMessage(unsigned int xState, int x, int y);

// Decides whether two presses of the same button make a double click: within `maxMs`
// milliseconds and `maxDistance` pixels of each other. Times are X server times.
class DoubleClickTracker {
public:
    explicit DoubleClickTracker(unsigned int maxMs = 500, int maxDistance = 4)
        : m_maxMs(maxMs), m_maxDistance(maxDistance) {}
    // Reports whether this press completes a double click; a completed double click does not
    // start another one.
    bool Press(unsigned int button, unsigned long time, int x, int y);

private:
    unsigned int m_maxMs;
    int m_maxDistance;
    unsigned int m_lastButton = 0;
    unsigned long m_lastTime = 0;
    int m_lastX = 0;
    int m_lastY = 0;
    bool m_armed = false;
};

// The X font-cursor shape (XC_*) for a Windows cursor id (IDC_ARROW, IDC_HAND, IDC_IBEAM,
// the size arrows, ...), given as its integer value. Unknown ids give the arrow.
unsigned int CursorShapeFromId(LONG_PTR idcId);

// Screen DPI from the "Xft.dpi" resource text when there is one, else from the screen's size
// in pixels and millimetres; snapped to the nearest of 48, 72, 96, 120, 144, 168, 192.
int DpiFromXSettings(const char* xftDpi, int widthPixels, int widthMillimetres);

// The work area of the current desktop from the root window's _NET_WORKAREA (x, y, width,
// height per desktop) and _NET_CURRENT_DESKTOP, cut to the screen. Without a usable entry
// (no property, a short one, an empty area) it is the whole screen. A desktop number out of
// range takes the first entry.
RECT WorkAreaFromProperty(const long* values, unsigned long count, long desktop, int screenWidth,
                          int screenHeight);

// How long the pointer must rest before a hover is reported, and how far (pixels from where
// it came to rest, either way) it may drift meanwhile.
constexpr unsigned int kHoverTimeMs = 400;
constexpr int kHoverSlack = 2;

// When a window reports WM_MOUSEHOVER: once the pointer has rested kHoverTimeMs inside it,
// once per entry; Track asks for one more, as a new TrackMouseEvent would. The caller runs a
// one-shot timer: (re)started whenever a call returns true, stopped on Leave and after Fire.
class HoverTracker {
public:
    // The pointer came into the window at (x, y).
    bool Enter(int x, int y);
    // The pointer moved; entering when it was not inside. True: restart the timer.
    bool Move(int x, int y);
    void Leave();
    // Another hover from where the pointer is now (when inside). True: start the timer.
    bool Track();
    // The timer fell due: true when the hover is to be delivered now (at X(), Y()).
    bool Fire();
    bool Inside() const { return m_inside; }
    bool Pending() const { return m_pending; }
    int X() const { return m_x; }
    int Y() const { return m_y; }

private:
    bool m_inside = false;
    bool m_pending = false;
    int m_x = 0;
    int m_y = 0;
    int m_restX = 0;
    int m_restY = 0;
};

// Where a tooltip of size `tip` goes for a pointer at `pointer` (screen pixels): below and
// right of the pointer, `below` pixels down, kept inside `area`; above the pointer when it does
// not fit below.
POINT PlaceToolTip(POINT pointer, SIZE tip, RECT area, int below);

}  // namespace dui::x11
