#include <gtest/gtest.h>
// After gtest: X.h defines None, which gtest uses as a name.
#include <X11/X.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include "platform/dui/UIHostX11Input.h"

using namespace dui::x11;

TEST(X11Input, keysyms_map_to_virtual_keys) {
    struct Case {
        unsigned long keysym;
        UINT vk;
    };
    const Case cases[] = {
        {XK_a, 'A'},        {XK_Z, 'Z'},         {XK_5, '5'},         {XK_F1, 0x70},
        {XK_F12, 0x7B},     {XK_Return, 0x0D},   {XK_KP_Enter, 0x0D}, {XK_BackSpace, 0x08},
        {XK_Tab, 0x09},     {XK_Escape, 0x1B},   {XK_Left, 0x25},     {XK_Down, 0x28},
        {XK_Delete, 0x2E},  {XK_KP_7, 0x67},     {XK_Control_L, 0x11}, {XK_Shift_R, 0x10},
        {XK_minus, 0xBD},   {XK_exclam, '1'},    {XK_Caps_Lock, 0x14}, {XK_Num_Lock, 0x90},
        {XK_Scroll_Lock, 0x91}, {0x12345678, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromKeysym(c.keysym), c.vk) << std::hex << c.keysym;
}

TEST(X11Input, key_messages_carry_scan_code_and_transition_bits) {
    // X keycode 38 is evdev 30, the 'A' key: set-1 scan code 0x1E.
    TranslatedMessage down = KeyMessage(true, false, XK_a, 38);
    EXPECT_EQ(down.message, 0x0100u);
    EXPECT_EQ(down.wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(static_cast<DWORD>(down.lParam), 0x001E0001u);
    TranslatedMessage repeat = KeyMessage(true, true, XK_a, 38);
    EXPECT_EQ(static_cast<DWORD>(repeat.lParam), 0x401E0001u);
    TranslatedMessage up = KeyMessage(false, false, XK_a, 38);
    EXPECT_EQ(up.message, 0x0101u);
    EXPECT_EQ(static_cast<DWORD>(up.lParam), 0xC01E0001u);
    // X keycode 111 is evdev 103, the Up arrow: extended, scan code 0x48.
    TranslatedMessage arrow = KeyMessage(true, false, XK_Up, 111);
    EXPECT_EQ(static_cast<DWORD>(arrow.lParam), 0x01480001u);
}

TEST(X11Input, alt_turns_keys_into_system_keys) {
    // X keycode 70 is evdev 62, F4 (scan code 0x3E); 64 is evdev 56, left Alt (0x38).
    struct Case {
        bool press;
        unsigned long keysym;
        unsigned int keycode;
        unsigned int state;
        UINT message;
        DWORD lParam;
    } cases[] = {
        {true, XK_F4, 70, Mod1Mask, 0x0104u, 0x203E0001u},                // Alt+F4: WM_SYSKEYDOWN, Alt bit
        {false, XK_F4, 70, Mod1Mask, 0x0105u, 0xE03E0001u},               // its release: WM_SYSKEYUP
        {true, XK_Alt_L, 64, 0, 0x0104u, 0x20380001u},                    // the Alt key itself
        {true, XK_F4, 70, 0, 0x0100u, 0x003E0001u},                       // F4 alone
        {true, XK_F4, 70, Mod1Mask | ControlMask, 0x0100u, 0x003E0001u},  // Ctrl+Alt+F4 is no system key
        {true, XK_F4, 70, ShiftMask, 0x0100u, 0x003E0001u},
    };
    for (const Case& c : cases) {
        TranslatedMessage m = KeyMessage(c.press, false, c.keysym, c.keycode, c.state);
        EXPECT_EQ(m.message, c.message) << c.keysym << " state " << c.state;
        EXPECT_EQ(static_cast<DWORD>(m.lParam), c.lParam) << c.keysym << " state " << c.state;
    }
    EXPECT_EQ(KeyMessage(true, false, XK_F4, 70, Mod1Mask).wParam, 0x73u);
}

TEST(X11Input, buttons_and_wheel) {
    TranslatedMessage press = ButtonMessage(true, 1, ShiftMask, 10, 20, false);
    EXPECT_EQ(press.message, 0x0201u);
    EXPECT_EQ(press.wParam, 0x0001u | 0x0004u);
    EXPECT_EQ(static_cast<DWORD>(press.lParam), 0x0014000Au);
    // The release carries the buttons still held afterwards: none.
    TranslatedMessage release = ButtonMessage(false, 1, Button1Mask, 10, 20, false);
    EXPECT_EQ(release.message, 0x0202u);
    EXPECT_EQ(release.wParam, 0u);
    EXPECT_EQ(ButtonMessage(true, 3, 0, 0, 0, true).message, 0x0206u);
    EXPECT_EQ(ButtonMessage(true, 2, 0, 0, 0, false).message, 0x0207u);

    TranslatedMessage up = ButtonMessage(true, 4, 0, 5, 6, false);
    EXPECT_EQ(up.message, 0x020Au);
    EXPECT_EQ(static_cast<short>(HIWORD(up.wParam)), 120);
    TranslatedMessage down = ButtonMessage(true, 5, ControlMask, 5, 6, false);
    EXPECT_EQ(static_cast<short>(HIWORD(down.wParam)), -120);
    EXPECT_EQ(LOWORD(down.wParam), 0x0008);
    EXPECT_EQ(ButtonMessage(false, 5, 0, 5, 6, false).message, 0u);
    EXPECT_EQ(ButtonMessage(true, 9, 0, 0, 0, false).message, 0u);

    // Negative coordinates (captured drags outside the window) survive packing.
    TranslatedMessage move = MotionMessage(Button1Mask, -3, 7);
    EXPECT_EQ(move.message, 0x0200u);
    EXPECT_EQ(static_cast<short>(LOWORD(move.lParam)), -3);
    EXPECT_EQ(static_cast<short>(HIWORD(move.lParam)), 7);
}

TEST(X11Input, double_click_needs_same_button_close_in_time_and_place) {
    DoubleClickTracker tracker(500, 4);
    EXPECT_FALSE(tracker.Press(1, 1000, 10, 10));
    EXPECT_TRUE(tracker.Press(1, 1300, 12, 11));
    // A third press starts over rather than making another double click.
    EXPECT_FALSE(tracker.Press(1, 1400, 12, 11));
    EXPECT_FALSE(tracker.Press(1, 2000, 12, 11));  // too late
    EXPECT_FALSE(tracker.Press(3, 2100, 12, 11));  // other button
    EXPECT_FALSE(tracker.Press(3, 2200, 30, 11));  // too far
}

TEST(X11Input, cursor_shapes_and_dpi) {
    EXPECT_EQ(CursorShapeFromId(32649), static_cast<unsigned>(XC_hand2));
    EXPECT_EQ(CursorShapeFromId(32513), static_cast<unsigned>(XC_xterm));
    EXPECT_EQ(CursorShapeFromId(1), static_cast<unsigned>(XC_left_ptr));

    EXPECT_EQ(DpiFromXSettings("96", 0, 0), 96);
    EXPECT_EQ(DpiFromXSettings("144.5", 0, 0), 144);
    EXPECT_EQ(DpiFromXSettings("110", 0, 0), 120);
    EXPECT_EQ(DpiFromXSettings(nullptr, 1920, 508), 96);  // 1920 px over 20 inches
    EXPECT_EQ(DpiFromXSettings("junk", 3840, 508), 192);
    EXPECT_EQ(DpiFromXSettings(nullptr, 0, 0), 96);
}

TEST(X11Input, work_area_from_the_desktop_property) {
    const long two[] = {0, 0, 1280, 760, 64, 0, 1216, 800};
    const long wide[] = {-20, 10, 2000, 2000};
    const long empty[] = {0, 0, 0, 800};
    struct Case {
        const char* what;
        const long* values;
        unsigned long count;
        long desktop;
        RECT expected;
    };
    const Case cases[] = {
        {"no property", nullptr, 0, 0, {0, 0, 1280, 800}},
        {"first desktop", two, 8, 0, {0, 0, 1280, 760}},
        {"second desktop", two, 8, 1, {64, 0, 1280, 800}},
        {"desktop out of range", two, 8, 5, {0, 0, 1280, 760}},
        {"no current desktop", two, 8, -1, {0, 0, 1280, 760}},
        {"short property", two, 3, 0, {0, 0, 1280, 800}},
        {"cut to the screen", wide, 4, 0, {0, 10, 1280, 800}},
        {"empty area", empty, 4, 0, {0, 0, 1280, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RECT r = WorkAreaFromProperty(c.values, c.count, c.desktop, 1280, 800);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(X11Input, hover_fires_once_per_entry_after_the_pointer_rests) {
    HoverTracker h;
    EXPECT_FALSE(h.Fire());        // nothing inside: a stale timer delivers nothing
    EXPECT_TRUE(h.Move(10, 10));   // motion without an enter event still enters
    EXPECT_FALSE(h.Move(12, 8));   // drift inside the slack keeps the timer running
    EXPECT_TRUE(h.Move(13, 10));   // beyond it: measured again from here
    EXPECT_TRUE(h.Fire());
    EXPECT_EQ(h.X(), 13);
    EXPECT_EQ(h.Y(), 10);
    EXPECT_FALSE(h.Fire());        // once
    EXPECT_FALSE(h.Move(40, 40));  // moving after the hover starts nothing
    EXPECT_FALSE(h.Fire());
    EXPECT_TRUE(h.Track());        // asked again: one more, from where the pointer is
    EXPECT_TRUE(h.Fire());
    EXPECT_EQ(h.X(), 40);
    h.Leave();
    EXPECT_FALSE(h.Track());       // outside nothing is tracked
    EXPECT_FALSE(h.Fire());
    EXPECT_TRUE(h.Enter(5, 5));    // a new entry: a new hover
    EXPECT_TRUE(h.Fire());
    EXPECT_TRUE(h.Enter(5, 5));
    h.Leave();
    EXPECT_FALSE(h.Fire());        // left before the time was up
}

TEST(X11Input, tooltip_stays_inside_the_work_area) {
    const RECT area{0, 0, 1280, 760};
    struct Case {
        const char* what;
        POINT pointer;
        SIZE tip;
        POINT expected;
    };
    const Case cases[] = {
        {"below right of the pointer", {100, 100}, {80, 24}, {100, 120}},
        {"at the right edge", {1250, 100}, {80, 24}, {1200, 120}},
        {"at the bottom: above", {100, 740}, {80, 24}, {100, 714}},
        {"bottom right corner", {1279, 759}, {80, 24}, {1200, 733}},
        {"taller than the room above", {100, 10}, {80, 900}, {100, 0}},
        {"wider than the area", {100, 100}, {1400, 24}, {0, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        POINT p = PlaceToolTip(c.pointer, c.tip, area, 20);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}
