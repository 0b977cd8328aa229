// CDeviceHook: the keyboard hook of macro recording and key capture. While installed, every key
// reaches the main window as the hook message of the mode (below) and no other program; the
// mouse hook library reports the mouse buttons beside it. The hook state is process-wide, since
// the hook procedure is a free function: one CDeviceHook is in use at a time, on the UI thread.
#pragma once

#include "platform/input/hook.h"
#include "platform/win32/wintypes.h"

namespace shell {

// What an installed hook reports every key as: 1 single key, 2 hit key, 4 append, 8 insert
// before, 16 insert after, 32 replace, 256/512/1024 the mouse forms. The mouse hook library
// takes the same value.
using HookMode = int;

// The hook message slot of a mode; 0 for a mode that sends nothing.
int HookSlotForMode(HookMode mode);

class CDeviceHook {
public:
    CDeviceHook() = default;
    CDeviceHook(const CDeviceHook&) = delete;
    CDeviceHook& operator=(const CDeviceHook&) = delete;
    virtual ~CDeviceHook();

    // Replaces any hook: the own keyboard hook when own is nonzero, the library's mouse hook for
    // target and mode when latch is nonzero. 1 when done; 0 when the keyboard hook could not be
    // had, and then no hook is left in place.
    int Install(HookMode mode, HWND target, int own, int latch);
    // Removes both hooks; nonzero when an own hook was removed.
    int Uninstall();
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);

    // The state the procedure reads (for the window and tests).
    static bool IsInstalled();
    static int Mode();
    static HWND Target();
};

}  // namespace shell
