/*
 * Turns raw X input into window messages, each packed like the Win32 message it copies. The key,
 * button and motion helpers return a TranslatedMessage whose wParam and lParam follow the Win32
 * bit layouts, and they share the key state and point packing defined here. DoubleClickTracker and
 * HoverTracker keep their own small per-object state between calls. The remaining helpers are pure
 * functions for cursor shapes, screen DPI, work area and tooltip placement. None of them talks to
 * the X server.
 */
#include "platform/dui/UIHostX11Input.h"

#include <X11/X.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace dui::x11 {
namespace {

// Window message numbers and flags, local so this file does not depend on which Win32 headers
// define them.
constexpr UINT kWmMouseMove = 0x0200;
constexpr UINT kWmLButtonDown = 0x0201;
constexpr UINT kWmLButtonUp = 0x0202;
constexpr UINT kWmLButtonDblClk = 0x0203;
constexpr UINT kWmRButtonDown = 0x0204;
constexpr UINT kWmRButtonUp = 0x0205;
constexpr UINT kWmRButtonDblClk = 0x0206;
constexpr UINT kWmMButtonDown = 0x0207;
constexpr UINT kWmMButtonUp = 0x0208;
constexpr UINT kWmMButtonDblClk = 0x0209;
constexpr UINT kWmMouseWheel = 0x020A;
constexpr UINT kWmMouseHWheel = 0x020E;
constexpr UINT kWmKeyDown = 0x0100;
constexpr UINT kWmKeyUp = 0x0101;
constexpr UINT kWmSysKeyDown = 0x0104;
constexpr UINT kWmSysKeyUp = 0x0105;
constexpr WPARAM kMkLButton = 0x0001;
constexpr WPARAM kMkRButton = 0x0002;
constexpr WPARAM kMkShift = 0x0004;
constexpr WPARAM kMkControl = 0x0008;
constexpr WPARAM kMkMButton = 0x0010;
// Height of one wheel notch; the sign gives the direction.
constexpr int kWheelDelta = 120;

// Keeps the low 16 bits of each coordinate, so negatives survive: x = -5 becomes 0xFFFB in the low
// word, and a receiver that reads it as a signed short gets -5 back.
LPARAM PackPoint(int x, int y) {
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(static_cast<SHORT>(x))) |
                               (static_cast<DWORD>(static_cast<WORD>(static_cast<SHORT>(y))) << 16));
}

struct KeysymVk {
    unsigned long keysym;
    UINT vk;
};

// Keys whose virtual key is not derived from a letter or digit.
constexpr KeysymVk kKeyTable[] = {
    {XK_BackSpace, 0x08}, {XK_Tab, 0x09}, {XK_ISO_Left_Tab, 0x09}, {XK_Clear, 0x0C},
    {XK_Return, 0x0D}, {XK_KP_Enter, 0x0D},
    // Window key messages name the modifier, not its side.
    {XK_Shift_L, 0x10}, {XK_Shift_R, 0x10}, {XK_Control_L, 0x11}, {XK_Control_R, 0x11},
    {XK_Alt_L, 0x12}, {XK_Alt_R, 0x12}, {XK_ISO_Level3_Shift, 0x12}, {XK_Meta_L, 0x12},
    {XK_Meta_R, 0x12}, {XK_Pause, 0x13},
    {XK_Caps_Lock, 0x14}, {XK_Escape, 0x1B}, {XK_space, 0x20}, {XK_Prior, 0x21},
    {XK_Next, 0x22}, {XK_End, 0x23}, {XK_Home, 0x24}, {XK_Left, 0x25}, {XK_Up, 0x26},
    {XK_Right, 0x27}, {XK_Down, 0x28}, {XK_Select, 0x29}, {XK_Print, 0x2C},
    {XK_Execute, 0x2B}, {XK_Insert, 0x2D}, {XK_Delete, 0x2E}, {XK_Help, 0x2F},
    {XK_Super_L, 0x5B}, {XK_Super_R, 0x5C}, {XK_Menu, 0x5D},
    {XK_KP_0, 0x60}, {XK_KP_1, 0x61}, {XK_KP_2, 0x62}, {XK_KP_3, 0x63}, {XK_KP_4, 0x64},
    {XK_KP_5, 0x65}, {XK_KP_6, 0x66}, {XK_KP_7, 0x67}, {XK_KP_8, 0x68}, {XK_KP_9, 0x69},
    {XK_KP_Insert, 0x2D}, {XK_KP_End, 0x23}, {XK_KP_Down, 0x28}, {XK_KP_Next, 0x22},
    {XK_KP_Left, 0x25}, {XK_KP_Begin, 0x0C}, {XK_KP_Right, 0x27}, {XK_KP_Home, 0x24},
    {XK_KP_Up, 0x26}, {XK_KP_Prior, 0x21}, {XK_KP_Delete, 0x2E},
    {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B}, {XK_KP_Separator, 0x6C},
    {XK_KP_Subtract, 0x6D}, {XK_KP_Decimal, 0x6E}, {XK_KP_Divide, 0x6F},
    {XK_Num_Lock, 0x90}, {XK_Scroll_Lock, 0x91},
    {XK_semicolon, 0xBA}, {XK_colon, 0xBA}, {XK_equal, 0xBB}, {XK_plus, 0xBB},
    {XK_comma, 0xBC}, {XK_less, 0xBC}, {XK_minus, 0xBD}, {XK_underscore, 0xBD},
    {XK_period, 0xBE}, {XK_greater, 0xBE}, {XK_slash, 0xBF}, {XK_question, 0xBF},
    {XK_grave, 0xC0}, {XK_asciitilde, 0xC0}, {XK_bracketleft, 0xDB}, {XK_braceleft, 0xDB},
    {XK_backslash, 0xDC}, {XK_bar, 0xDC}, {XK_bracketright, 0xDD}, {XK_braceright, 0xDD},
    {XK_apostrophe, 0xDE}, {XK_quotedbl, 0xDE},
    // Shifted digits on a US layout keep their digit key.
    {XK_exclam, '1'}, {XK_at, '2'}, {XK_numbersign, '3'}, {XK_dollar, '4'},
    {XK_percent, '5'}, {XK_asciicircum, '6'}, {XK_ampersand, '7'}, {XK_asterisk, '8'},
    {XK_parenleft, '9'}, {XK_parenright, '0'},
};

// Linux key codes (X keycode - 8) that Windows reports with the extended flag, and the set-1
// scan code they carry.
struct ExtendedKey {
    unsigned int linuxCode;
    unsigned int scanCode;
};
// Searched linearly by KeyMessage; a key missing here counts as not extended.
constexpr ExtendedKey kExtendedKeys[] = {
    {96, 0x1C},   // keypad Enter
    {97, 0x1D},   // right Ctrl
    {98, 0x35},   // keypad /
    {99, 0x37},   // Print Screen
    {100, 0x38},  // right Alt
    {102, 0x47},  // Home
    {103, 0x48},  // Up
    {104, 0x49},  // Page Up
    {105, 0x4B},  // Left
    {106, 0x4D},  // Right
    {107, 0x4F},  // End
    {108, 0x50},  // Down
    {109, 0x51},  // Page Down
    {110, 0x52},  // Insert
    {111, 0x53},  // Delete
    {125, 0x5B},  // left Super
    {126, 0x5C},  // right Super
    {127, 0x5D},  // Menu
};

}  // namespace

// Only the three main buttons, Shift and Control have flags; Alt and X buttons 4 and up are
// dropped.
WPARAM MouseKeyStateFromX(unsigned int xState) {
    WPARAM keys = 0;
    if (xState & Button1Mask) keys |= kMkLButton;
    if (xState & Button2Mask) keys |= kMkMButton;
    if (xState & Button3Mask) keys |= kMkRButton;
    if (xState & ShiftMask) keys |= kMkShift;
    if (xState & ControlMask) keys |= kMkControl;
    return keys;
}

// Lower-case letters share the upper-case key: XK_q gives 'Q'. F-keys count up from 0x70, so XK_F3
// gives 0x72. Anything not listed gives 0.
UINT VirtualKeyFromKeysym(unsigned long keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<UINT>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<UINT>(keysym);
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<UINT>(keysym);
    if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<UINT>(0x70 + (keysym - XK_F1));
    for (const auto& entry : kKeyTable) {
        if (entry.keysym == keysym) return entry.vk;
    }
    return 0;
}

TranslatedMessage KeyMessage(bool press, bool autoRepeat, unsigned long keysym, unsigned int keycode,
                             unsigned int xState) {
    TranslatedMessage out;
    const bool altKey = keysym == XK_Alt_L || keysym == XK_Alt_R;
    // Alt without Control makes a system key. The Alt key's own keysym is checked because its
    // press event may not yet carry Mod1Mask. Ctrl+Alt (as used for AltGr) stays an ordinary key.
    const bool system = (altKey || (xState & Mod1Mask) != 0) && (xState & ControlMask) == 0;
    out.message = system ? (press ? kWmSysKeyDown : kWmSysKeyUp) : (press ? kWmKeyDown : kWmKeyUp);
    out.wParam = VirtualKeyFromKeysym(keysym);
    // X keycodes start at 8; anything lower is treated as code 0.
    unsigned int linuxCode = keycode >= 8 ? keycode - 8 : 0;
    // Linux codes up to 0x58 are used unchanged as the scan code. Higher ones keep a scan code
    // only if the extended table lists them.
    unsigned int scan = linuxCode <= 0x58 ? linuxCode : 0;
    bool extended = false;
    for (const auto& key : kExtendedKeys) {
        if (key.linuxCode == linuxCode) {
            scan = key.scanCode;
            extended = true;
            break;
        }
    }
    // Bit 0 sets a repeat count of 1, and bits 16-23 hold the scan code. Pressing keycode 38 gives
    // linux code 30 and lParam 0x001E0001. Releasing it adds bits 30 and 31, giving 0xC01E0001.
    DWORD bits = 1u | ((scan & 0xFFu) << 16);
    if (extended) bits |= 1u << 24;
    if (system) bits |= 1u << 29;  // Alt down
    if (!press || autoRepeat) bits |= 1u << 30;  // key was down before
    if (!press) bits |= 1u << 31;                // transition to up
    out.lParam = static_cast<LPARAM>(bits);
    return out;
}

// Buttons 4-7 become wheel messages; 1, 2 and 3 become left, middle and right messages. Any other
// button returns the default-constructed message.
TranslatedMessage ButtonMessage(bool press, unsigned int button, unsigned int xState, int x, int y,
                                bool doubleClick) {
    TranslatedMessage out;
    WPARAM keys = MouseKeyStateFromX(xState);
    if (button >= 4 && button <= 7) {
        // A wheel click arrives as a press and a release; only the press scrolls.
        if (!press) return out;
        // Buttons 4/5 scroll up/down, 6/7 left/right; a step up is a positive delta.
        int delta = (button == 4 || button == 7) ? kWheelDelta : -kWheelDelta;
        out.message = button <= 5 ? kWmMouseWheel : kWmMouseHWheel;
        // Delta goes in the high word and key flags in the low word. Button 4 with Shift gives
        // 0x00780004, and button 5 gives 0xFF880004.
        out.wParam = static_cast<WPARAM>(static_cast<DWORD>(keys & 0xFFFF) |
                                         (static_cast<DWORD>(static_cast<WORD>(static_cast<SHORT>(delta))) << 16));
        out.lParam = PackPoint(x, y);
        return out;
    }
    // The X state reports the buttons held before this event; the message carries them after.
    WPARAM buttonBit = button == 1 ? kMkLButton : button == 2 ? kMkMButton : button == 3 ? kMkRButton : 0;
    if (buttonBit == 0) return out;
    // Example: on a left press the state lacks Button1Mask, so MK_LBUTTON is added here. On the
    // release it is still set in the state, so it is removed.
    keys = press ? (keys | buttonBit) : (keys & ~buttonBit);
    switch (button) {
    case 1: out.message = press ? (doubleClick ? kWmLButtonDblClk : kWmLButtonDown) : kWmLButtonUp; break;
    case 2: out.message = press ? (doubleClick ? kWmMButtonDblClk : kWmMButtonDown) : kWmMButtonUp; break;
    default: out.message = press ? (doubleClick ? kWmRButtonDblClk : kWmRButtonDown) : kWmRButtonUp; break;
    }
    out.wParam = keys;
    out.lParam = PackPoint(x, y);
    return out;
}

TranslatedMessage MotionMessage(unsigned int xState, int x, int y) {
    return {kWmMouseMove, MouseKeyStateFromX(xState), PackPoint(x, y)};
}

// A press counts as a double click when it repeats the previous button within m_maxMs and within
// m_maxDistance on both axes.
bool DoubleClickTracker::Press(unsigned int button, unsigned long time, int x, int y) {
    // The time >= m_lastTime test keeps a backwards or wrapped timestamp from turning into a huge
    // unsigned difference that then passes.
    bool dbl = m_armed && button == m_lastButton && time >= m_lastTime && time - m_lastTime <= m_maxMs &&
               std::abs(x - m_lastX) <= m_maxDistance && std::abs(y - m_lastY) <= m_maxDistance;
    // After a double click the tracker disarms, so a third quick press starts a new pair and is
    // not a second double click.
    m_armed = !dbl;
    m_lastButton = button;
    m_lastTime = time;
    m_lastX = x;
    m_lastY = y;
    return dbl;
}

// Ids not listed fall back to the arrow.
unsigned int CursorShapeFromId(LONG_PTR idcId) {
    switch (idcId) {
    case 32512: return XC_left_ptr;            // IDC_ARROW
    case 32513: return XC_xterm;               // IDC_IBEAM
    case 32514: return XC_watch;               // IDC_WAIT
    case 32515: return XC_crosshair;           // IDC_CROSS
    case 32516: return XC_sb_up_arrow;         // IDC_UPARROW
    case 32640: return XC_fleur;               // IDC_SIZE
    case 32641: return XC_icon;                // IDC_ICON
    case 32642: return XC_bottom_right_corner; // IDC_SIZENWSE
    case 32643: return XC_bottom_left_corner;  // IDC_SIZENESW
    case 32644: return XC_sb_h_double_arrow;   // IDC_SIZEWE
    case 32645: return XC_sb_v_double_arrow;   // IDC_SIZENS
    case 32646: return XC_fleur;               // IDC_SIZEALL
    case 32648: return XC_X_cursor;            // IDC_NO
    case 32649: return XC_hand2;               // IDC_HAND
    case 32650: return XC_watch;               // IDC_APPSTARTING
    case 32651: return XC_question_arrow;      // IDC_HELP
    default: return XC_left_ptr;
    }
}

// Xft.dpi wins when it parses to a value in (0, 2000). Otherwise the physical width is used: 1920
// px over 340 mm gives about 143.4, which snaps to 144. With neither, the result is 96.
int DpiFromXSettings(const char* xftDpi, int widthPixels, int widthMillimetres) {
    double dpi = 0;
    if (xftDpi != nullptr && *xftDpi != '\0') {
        char* end = nullptr;
        // strtod takes any numeric prefix, so "120.5abc" still yields 120.5.
        double value = std::strtod(xftDpi, &end);
        if (end != xftDpi && value > 0 && value < 2000) dpi = value;
    }
    if (dpi <= 0 && widthPixels > 0 && widthMillimetres > 0) {
        dpi = widthPixels * 25.4 / widthMillimetres;
    }
    if (dpi <= 0) return 96;
    static constexpr int kSteps[] = {48, 72, 96, 120, 144, 168, 192};
    int best = 96;
    double bestDistance = 1e9;
    for (int step : kSteps) {
        double distance = std::fabs(dpi - step);
        // The strict < keeps the lower step on a tie: 108 is 12 from both 96 and 120, so 96 wins.
        // Values above 192 give 192.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = step;
        }
    }
    return best;
}

// The values hold four longs (x, y, width, height) for each desktop. A desktop index out of range
// uses the first desktop. Example: {0, 27, 1920, 1053} on a 1920x1080 screen gives {0, 27, 1920,
// 1080}.
RECT WorkAreaFromProperty(const long* values, unsigned long count, long desktop, int screenWidth,
                          int screenHeight) {
    const RECT screen{0, 0, screenWidth, screenHeight};
    if (values == nullptr || count < 4) return screen;
    const unsigned long desktops = count / 4;
    const unsigned long index = desktop >= 0 && static_cast<unsigned long>(desktop) < desktops ? static_cast<unsigned long>(desktop) : 0;
    const long* v = values + index * 4;
    // An empty area, or one clipped away entirely, falls back to the whole screen.
    if (v[2] <= 0 || v[3] <= 0) return screen;
    RECT r{static_cast<LONG>(std::max<long>(v[0], 0)), static_cast<LONG>(std::max<long>(v[1], 0)),
           static_cast<LONG>(std::min<long>(v[0] + v[2], screenWidth)),
           static_cast<LONG>(std::min<long>(v[1] + v[3], screenHeight))};
    if (r.right <= r.left || r.bottom <= r.top) return screen;
    return r;
}

// Entering always starts a new hover wait, measured from the entry point.
bool HoverTracker::Enter(int x, int y) {
    m_inside = true;
    m_pending = true;
    m_x = m_restX = x;
    m_y = m_restY = y;
    return true;
}

// Returns true when the hover wait should restart. That happens when the pointer first enters, or
// when it has moved more than kHoverSlack from where the wait began.
bool HoverTracker::Move(int x, int y) {
    if (!m_inside) return Enter(x, y);
    m_x = x;
    m_y = y;
    if (!m_pending) return false;
    // Small jitter inside the slack keeps the current wait running.
    if (std::abs(x - m_restX) <= kHoverSlack && std::abs(y - m_restY) <= kHoverSlack) return false;
    // It has not come to rest yet: measure again from here.
    m_restX = x;
    m_restY = y;
    return true;
}

void HoverTracker::Leave() {
    m_inside = false;
    m_pending = false;
}

// Re-arms one hover from the last known position. It does nothing while the pointer is outside.
bool HoverTracker::Track() {
    if (!m_inside) return false;
    m_pending = true;
    m_restX = m_x;
    m_restY = m_y;
    return true;
}

// Returns true at most once per arming, and only while the pointer is inside.
bool HoverTracker::Fire() {
    if (!m_inside || !m_pending) return false;
    m_pending = false;
    return true;
}

// The tip goes `below` pixels under the pointer. If it would cross the bottom, it flips to 2
// pixels above the pointer. Example: pointer (1900, 1000), tip 200x40, area 1920x1080 and below 20
// give y = 1020 and x = 1720.
POINT PlaceToolTip(POINT pointer, SIZE tip, RECT area, int below) {
    LONG x = pointer.x;
    LONG y = pointer.y + below;
    if (y + tip.cy > area.bottom) y = pointer.y - tip.cy - 2;
    if (x + tip.cx > area.right) x = area.right - tip.cx;
    // The left and top clamps run last, so when the tip is larger than the area its top-left
    // corner stays inside.
    x = std::max(x, area.left);
    y = std::max(y, area.top);
    return POINT{x, y};
}

}  // namespace dui::x11
