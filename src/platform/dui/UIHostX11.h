// The X11 host: shows a window of the toolkit in an X window and feeds it the X input.
//
// UIInstallX11Host opens the display and installs the host factory (CPaintManagerUI::SetHostFactory)
// and the window observer (Win32SetWindowHost), so every window created afterwards gets an X
// window that follows its show state, place, size and title. Without a display it installs
// nothing and returns false: windows then get the off-screen host.
//
// Threads: the host belongs to the UI thread that created the window; ArmTimer, DisarmTimer
// and PostWake may be called from any thread. The X connection is served by the thread's
// message loop (Win32AddLoopFd), which sleeps while nothing happens: an idle window costs no
// CPU.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

#include "platform/dui/UIHost.h"
#include "platform/dui/UIHostX11Input.h"
#include "platform/dui/UIToolTipX11.h"
#include "platform/dui/UIX11Display.h"

class CPaintManagerUI;

// Installs the X11 host for the calling (UI) thread. True when a display is there. It also
// keeps the window layer's screen size and work area (Win32SetScreenSize, Win32SetWorkArea)
// in step with the display and the desktop's _NET_WORKAREA, and sends WM_DISPLAYCHANGE to
// the process's top-level windows when the screen changes size.
bool UIInstallX11Host();
// Removes the factory, the observer and the loop descriptors (tests).
void UIUninstallX11Host();
// Screen DPI (48..192 in steps of 24) from Xft.dpi or the screen size; 96 without a display.
int UIGetScreenDpi();
// Number of times the message loop woke for the X connection or the hosts' wake-up descriptor
// (tests use it to see that an idle window sleeps).
unsigned long UIX11LoopWakeups();

class CUIHostX11 : public IUIHost, public duix11::XEventSink {
public:
    CUIHostX11(HWND hwnd, CPaintManagerUI& pm, duix11::XConnection* x);
    ~CUIHostX11() override;
    CUIHostX11(const CUIHostX11&) = delete;
    CUIHostX11& operator=(const CUIHostX11&) = delete;

    // IUIHost
    void Invalidate(const RECT& rc) override;
    void ArmTimer(UINT id, UINT elapseMs) override;
    void DisarmTimer(UINT id) override;
    void PostWake() override;
    SIZE GetClientSize() const override { return m_size; }
    void SetCapture(bool capture) override;
    void SetCursor(UICursor cursor) override;
    HWND GetHWND() const override;
    void TrackHover() override;
    void ShowToolTip(LPCTSTR title, LPCTSTR text, POINT pt) override;
    void HideToolTip() override;

    // XEventSink
    void OnXEvent(const XEvent& event) override;

    // Window observer calls (UI thread).
    void Show(bool visible);
    void Place(const RECT& windowRect);
    void SetTitle();
    void Destroyed();
    // Shows the window class's cursor (GCL_HCURSOR) where controls ask for the arrow.
    void ApplyClassCursor();

    unsigned long GetXWindow() const { return m_window; }
    // Paints what was invalidated and runs posted work (the loop calls this when woken).
    void Service();
    // A timer armed with ArmTimer fell due (UI thread).
    void FireTimer(UINT id);
    // The pointer rested long enough: WM_MOUSEHOVER, when one is due.
    void FireHover();
    // The tooltip window (0 until one was shown) and whether it shows now.
    unsigned long GetToolTipWindow() const { return m_tip ? m_tip->GetXWindow() : 0; }
    bool IsToolTipShown() const { return m_tip && m_tip->IsShown(); }

private:
    void PaintDirty();
    LRESULT Deliver(UINT msg, WPARAM wParam, LPARAM lParam);
    void ApplyWindowTypeHints();
    bool StartCaptionDrag(const XButtonEvent& b);
    void PointerAt(int x, int y, int rootX, int rootY, unsigned int state);
    void ArmHover(bool arm);
    void Activate(bool active);
    RECT RelativeToParent(const RECT& screen) const;

    HWND m_hwnd;
    CPaintManagerUI& m_pm;
    duix11::XConnection* m_x;
    unsigned long m_window = 0;
    // The parent of a child window (whose X window sits inside the parent's), else null.
    HWND m_parentHwnd = nullptr;
    unsigned long m_classCursor = 0;
    LONG_PTR m_classCursorHandle = 0;
    SIZE m_size{0, 0};
    RECT m_dirty{0, 0, 0, 0};
    bool m_mapped = false;
    // Set while a transient window takes the keyboard it asked for: the pointer-only focus it
    // loses on the way is no loss.
    bool m_takingFocus = false;
    bool m_captured = false;
    unsigned long m_cursor = 0;
    UICursor m_cursorShape = UICursor::Arrow;
    std::atomic<bool> m_woken{false};
    std::mutex m_timerLock;
    std::set<UINT> m_timers;
    // Set while a move or size from our own X events is passed on, so it is not sent back.
    bool m_inConfigure = false;
    unsigned long m_lastPress = 0;
    unsigned int m_lastButton = 0;
    int m_lastX = 0;
    int m_lastY = 0;
    bool m_clickArmed = false;
    bool m_autoRepeat = false;
    bool m_active = false;
    dui::x11::HoverTracker m_hover;
    WPARAM m_hoverKeys = 0;
    // Root position of the client origin, from the last pointer event.
    int m_rootDX = 0;
    int m_rootDY = 0;
    std::unique_ptr<CUIToolTipX11> m_tip;
};
