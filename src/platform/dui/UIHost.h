// The host of a paint manager: what shows its pixels and feeds it input.
//
// A host (the X11 window host, the off-screen host) is attached to one CPaintManagerUI with
// CPaintManagerUI::SetHost. The paint manager calls the host for the things only a window
// system can do; the host calls the paint manager back:
//   - input: CPaintManagerUI::MessageHandler with the Windows message numbers of duimsg
//     (kMouseMove, kLButtonDown, kMouseWheel, kKeyDown, kChar, kSetFocus, kKillFocus, kSize...),
//     mouse position in client pixels packed in lParam as MAKELPARAM(x, y), wheel delta in
//     HIWORD(wParam) (signed, WHEEL_DELTA per notch), key state bits MK_* in LOWORD(wParam);
//   - painting: CPaintManagerUI::Paint with a cairo context and the rectangle to repaint;
//   - timers: when a timer armed through ArmTimer expires, the host calls
//     CPaintManagerUI::MessageHandler(duimsg::kTimer, id, 0) on the UI thread;
//   - asynchronous work: after PostWake the host calls CPaintManagerUI::ProcessPosted on the
//     UI thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/dui/UIDefine.h"

class CPaintManagerUI;
class IUIHost;

// Makes the host of a window's paint manager when the manager is bound to its window
// (CPaintManagerUI::Init). Installed once at start-up with CPaintManagerUI::SetHostFactory
// (the X11 host installs one when a display is there); without one, or when it returns null,
// the window gets the off-screen host. The new host must not call pm.SetHost itself: the
// manager attaches (and owns) what the factory returns. It delivers input as messages to the
// window (SendMessageW(hwnd, ...)), so the window's procedure sees them first.
typedef std::function<std::unique_ptr<IUIHost>(HWND hwnd, CPaintManagerUI& pm)> UIHostFactory;

class IUIHost {
public:
    virtual ~IUIHost() = default;

    // UI thread. Marks a rectangle (client pixels) as needing a repaint. The host repaints later
    // (coalesced), never from inside this call.
    virtual void Invalidate(const RECT& rc) = 0;
    // Any thread. Arms or re-arms a repeating timer `id` with a period in milliseconds.
    virtual void ArmTimer(UINT id, UINT elapseMs) = 0;
    // Any thread. Stops timer `id`; no expiry of it is delivered after this returns.
    virtual void DisarmTimer(UINT id) = 0;
    // Any thread. Asks for CPaintManagerUI::ProcessPosted to run soon on the UI thread.
    virtual void PostWake() = 0;
    // UI thread. Client area size in pixels.
    virtual SIZE GetClientSize() const = 0;
    // UI thread. Mouse capture: while set, the window gets mouse input even outside itself.
    virtual void SetCapture(bool /*capture*/) {}
    // UI thread. Cursor shape over the client area.
    virtual void SetCursor(UICursor /*cursor*/) {}
    // UI thread. Native window behind the host, if any.
    virtual HWND GetHWND() const { return nullptr; }
    // UI thread. The window's client area changed size (from its WM_SIZE).
    virtual void OnResize(int /*cx*/, int /*cy*/) {}
    // UI thread. Asks for one more kMouseHover once the pointer rests where it is now (the
    // pointer moved onto another control). Hosts report one hover per entry into the window
    // on their own; this adds one, as TrackMouseEvent does.
    virtual void TrackHover() {}
    // UI thread. Shows a tooltip (a title line, which may be empty, over the text) for the
    // pointer at client point pt, or hides it.
    virtual void ShowToolTip(LPCTSTR /*title*/, LPCTSTR /*text*/, POINT /*pt*/) {}
    virtual void HideToolTip() {}
};
