// The off-screen host: paints into an image in memory and takes injected input. No display is
// needed; tests drive windows with it, and windows get it when no other host is installed.
//
// Time: by default timers use the host's own clock, which starts at 0 and moves only with
// AdvanceTime, so tests decide exactly when timers fire. After UseWindowTimers the host arms
// real timers of a win32 window instead (WM_TIMER, and duimsg::kAppNotify for posted work,
// reach the window's procedure through its message loop); skinned windows do this, so a
// program without a display still runs its timers.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/dui/UIHost.h"
#include "platform/dui/UIManager.h"

class CUIHostOffscreen : public IUIHost {
public:
    // Attaches itself to the paint manager (and detaches on destruction).
    CUIHostOffscreen(CPaintManagerUI& pm, int cx, int cy);
    ~CUIHostOffscreen() override;

    // Where input goes (a window's HandleMessage); default: the paint manager.
    void SetMessageSink(std::function<LRESULT(UINT, WPARAM, LPARAM)> sink);
    // Timers and wake-ups through the message queue of hwnd from now on (see above).
    void UseWindowTimers(HWND hwnd);

    // ---- IUIHost ----
    void Invalidate(const RECT& rc) override;
    void ArmTimer(UINT id, UINT elapseMs) override;
    void DisarmTimer(UINT id) override;
    void PostWake() override;
    SIZE GetClientSize() const override { return SIZE{m_cx, m_cy}; }
    void SetCapture(bool capture) override { m_bCapture = capture; }
    void SetCursor(UICursor cursor) override { m_cursor = cursor; }
    HWND GetHWND() const override { return m_hwndTimers; }
    void OnResize(int cx, int cy) override;
    void TrackHover() override { ++m_hoverTracks; }
    void ShowToolTip(LPCTSTR title, LPCTSTR text, POINT pt) override;
    void HideToolTip() override { m_toolTip.clear(); m_toolTitle.clear(); }

    // ---- size and pixels ----
    // Resizes the surface and tells the window (kSize), as a user resizing it would.
    void Resize(int cx, int cy);
    // Lays out if needed and paints the whole window into the image.
    void Render();
    // Colour of a pixel of the last Render (0xAARRGGBB, un-premultiplied); 0 outside.
    UICOLOR GetPixel(int x, int y) const;
    // Writes the last Render as PNG. False on failure.
    bool WritePng(const char* path) const;
    // Invalidated area since the last Render (empty when none).
    RECT GetDirtyRect() const { return m_rcDirty; }
    UICursor GetCursor() const { return m_cursor; }
    bool IsCaptured() const { return m_bCapture; }

    // ---- injected input (client pixels) ----
    void MouseMove(int x, int y, WORD keys = 0);
    void LButtonDown(int x, int y);
    void LButtonUp(int x, int y);
    // Press and release at one point.
    void Click(int x, int y);
    void DoubleClick(int x, int y);
    void RButtonDown(int x, int y);
    void RButtonUp(int x, int y);
    // notches > 0 scrolls up (away from the user).
    void Wheel(int x, int y, int notches);
    void KeyDown(UINT vk);
    void KeyUp(UINT vk);
    void Char(wchar_t ch);
    // Key down, char, key up for each character.
    void TypeText(const wchar_t* text);
    void Focus(bool focused);
    void MouseLeave();
    // The pointer rested at (x, y) for the hover time (what a display host reports).
    void MouseHover(int x, int y);

    // ---- hover and tooltip, as the manager asked for them ----
    // Times the manager asked for another hover (TrackHover).
    int HoverTrackCount() const { return m_hoverTracks; }
    // The tooltip shown now ("" when none) and the client point it was shown for.
    const std::wstring& GetToolTip() const { return m_toolTip; }
    const std::wstring& GetToolTipTitle() const { return m_toolTitle; }
    POINT GetToolTipPoint() const { return m_toolTipAt; }

    // ---- time ----
    // Moves the host's clock forward and fires every timer that falls due, in time order, on
    // the calling (UI) thread. Runs posted work too. (Not with window timers.)
    void AdvanceTime(UINT ms);
    DWORD GetTime() const;
    // Runs asynchronous notifications posted since the last call.
    void ProcessPosted();
    // Number of timers armed now.
    size_t ArmedTimerCount() const;

private:
    LRESULT Send(UINT msg, WPARAM w, LPARAM l);
    CPaintManagerUI& m_pm;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> m_sink;
    int m_cx;
    int m_cy;
    cairo_surface_t* m_surface = nullptr;
    RECT m_rcDirty{0, 0, 0, 0};
    bool m_bCapture = false;
    UICursor m_cursor = UICursor::Arrow;
    POINT m_ptLast{0, 0};
    int m_hoverTracks = 0;
    std::wstring m_toolTip;
    std::wstring m_toolTitle;
    POINT m_toolTipAt{0, 0};
    struct Timer {
        UINT elapse;
        unsigned long long due;
    };
    mutable std::mutex m_lock;  // guards m_timers, m_now, m_woken
    std::map<UINT, Timer> m_timers;
    unsigned long long m_now = 0;
    bool m_woken = false;
    HWND m_hwndTimers = nullptr;
};
