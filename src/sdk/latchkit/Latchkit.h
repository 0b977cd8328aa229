// The mouse hook library the configurator links against. While a window is hooked, mouse
// button events are sent to it (SendMessageW, on the thread that observed them) as one of the
// registered messages of its mode: 4 "WM_HOOK_KEY_MSMACRO_MSG", 8
// "WM_HOOK_KEY_MSMACROPREVIOUS_MSG", 16 "WM_HOOK_KEY_MSMACROLATER_MSG", 32
// "WM_HOOK_KEY_MSMACROSINGLE_MSG"; other modes send nothing. wParam is the button message,
// lParam a MOUSEHOOKSTRUCTEX valid during the call (the X button in the high word of
// mouseData).
//
// The library keeps no state of the window or input layers: it uses the program's own, so its
// windows and message ids are the program's. Windows of this process only.
#pragma once

#include "platform/win32/wintypes.h"

extern "C" {
// Hooks (or re-hooks with a new mode) the window. 1 when done, 0 for a window that is not one
// of this process's or when the registered names cannot be had.
int InstallHook(HWND window, int mode);
// 1 when the window was hooked, else 0.
int UnInstallHook(HWND window);
}
