// Global keyboard hook and mouse observation, under the Win32 names the system calls.
//
// SetWindowsHookExW(WH_KEYBOARD_LL, ...) installs a procedure on the calling thread. Every key
// event reaches the newest procedure on its installing thread, inside that thread's message
// loop (a cross-thread SendMessageW to a hidden window of the thread), with HC_ACTION, the key
// message (WM_KEYDOWN/WM_KEYUP, the WM_SYS* forms while an Alt key is down) and a
// KBDLLHOOKSTRUCT valid for the call. CallNextHookEx passes the event down the chain. A
// non-zero result swallows the key.
//
// While any hook is installed and an X display is reachable, a capture thread holds an active
// grab of the keyboard, so no other X client gets a key. The X server still toggles Caps, Num
// and Scroll Lock; any other key the chain lets pass has nowhere to go and is dropped (traced).
// A grab X refuses makes SetWindowsHookExW fail (NULL). When the installing thread takes no
// hook call for 2 s the grab is released until that thread pumps messages again. With no hook
// installed there is no thread, no X connection and no wake-up.
//
// Without a display (or on Wayland without X clients) only injected events arrive.
#pragma once

#include "platform/win32/wintypes.h"

struct HHOOK__;
typedef HHOOK__* HHOOK;
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

#define WH_KEYBOARD_LL 13
#define WH_MOUSE_LL 14
#define HC_ACTION 0

// KBDLLHOOKSTRUCT flags
#define LLKHF_EXTENDED 0x00000001
#define LLKHF_ALTDOWN 0x00000020
#define LLKHF_UP 0x00000080

#define XBUTTON1 0x0001
#define XBUTTON2 0x0002

#ifndef VK_CAPITAL
#define VK_CAPITAL 0x14
#endif
#ifndef VK_NUMLOCK
#define VK_NUMLOCK 0x90
#endif
#ifndef VK_SCROLL
#define VK_SCROLL 0x91
#endif

struct KBDLLHOOKSTRUCT {
    DWORD vkCode;
    DWORD scanCode;
    DWORD flags;
    DWORD time;
    ULONG_PTR dwExtraInfo;
};
typedef KBDLLHOOKSTRUCT* PKBDLLHOOKSTRUCT;
typedef KBDLLHOOKSTRUCT* LPKBDLLHOOKSTRUCT;

struct MOUSEHOOKSTRUCT {
    POINT pt;
    HWND hwnd;
    UINT wHitTestCode;
    ULONG_PTR dwExtraInfo;
};
// The X button (XBUTTON1 back, XBUTTON2 forward) sits in the high word of mouseData.
struct MOUSEHOOKSTRUCTEX : MOUSEHOOKSTRUCT {
    DWORD mouseData;
};
typedef MOUSEHOOKSTRUCTEX* PMOUSEHOOKSTRUCTEX;

// Only WH_KEYBOARD_LL with thread 0 is offered; anything else fails with
// ERROR_INVALID_PARAMETER. The module handle is not used.
HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
// Any thread, any time (inside a hook procedure too). FALSE for an unknown or removed handle.
BOOL UnhookWindowsHookEx(HHOOK hook);
// Calls the next older procedure of the chain; 0 at its end (the key passes).
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// Test and tooling entries: events that enter as if just read from X.
//
// A key by its Linux evdev code (X keycode - 8); value 0 release, 1 press, 2 auto-repeat.
// Runs the hook chain like a real key (waiting up to 2 s for the hook's thread; from that
// thread itself at once) and returns true when the key was swallowed; false when no hook is
// installed or the chain let it pass.
bool InjectKey(unsigned evdevCode, int value);
// A mouse button by X button number (1 left, 2 middle, 3 right, 8 back, 9 forward) at root
// position (x, y), handed to the mouse listeners on the calling thread. The mouse is observed,
// never grabbed, so this never swallows: it returns false.
bool InjectButton(unsigned button, bool down, int x, int y);

namespace input {

// True while the capture thread holds the keyboard grab (never without a display).
bool KeyboardGrabbed();

// Mouse button observation. A listener gets the button message (WM_LBUTTONDOWN ...
// WM_XBUTTONUP) and its record: pt the pointer on the root window, mouseData the X button in
// its high word. No wheel, motion or double clicks. Listeners run on the observer thread
// (real events) or the injecting thread. While at least one listener is registered and a
// display is reachable, an observer thread watches the buttons with XInput2.
using MouseListener = void (*)(UINT message, const MOUSEHOOKSTRUCTEX& record);
// Returns an id above 0, or 0 when the listener cannot be added.
int AddMouseListener(MouseListener listener);
// After the last listener goes the observer thread is stopped. Other listeners' removal does
// not wait for a call that is running on the observer thread.
void RemoveMouseListener(int id);
// True while the observer thread runs.
bool MouseObserverRunning();

}  // namespace input
