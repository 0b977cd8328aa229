// What the small modal windows of the shell share: the DPI setter and the caption behaviour.
#pragma once

#include <initializer_list>

#include "platform/dui/WindowImplBase.h"

namespace shell {

// The DPI setter's rule: the DPI to apply, or 0 when `requested` equals `current`. A value the
// toolkit does not support traces `badValueTrace` and gives 96.
int ChooseWindowDpi(int current, int requested, const wchar_t* badValueTrace);

// WM_DPICHANGED as these windows take it: the manager's new DPI, assets reloaded, the window on
// the suggested rectangle (lParam, may be null) without activation or a Z-order change.
void ApplyDpiChanged(HWND hwnd, CPaintManagerUI& pm, WPARAM wParam, LPARAM lParam);

// A secondary window with caption buttons (about, audio light, colour picker). The opener owns
// the object; closing it in any way ends the modal loop with 0.
class CSecondaryWnd : public WindowImplBase {
public:
    void OnFinalMessage(HWND) override {}
    // SC_CLOSE (Alt+F4, the window manager's close) closes this window with 0. Other commands
    // run as usual; a change of the maximised state swaps "maxbtn" and "restorebtn".
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    int GetDPI() const { return m_dpi; }

protected:
    // Keeps the named caption buttons that the layout has; call from InitWindow.
    void FindCaptionButtons(std::initializer_list<const wchar_t*> names);
    // A click on a kept caption button: "closebtn" (and `alsoClose`, when given) closes with 0,
    // "minbtn", "maxbtn", "restorebtn" send their system command, "menubtn" does nothing.
    // False when the sender is none of them.
    bool HandleCaptionClick(TNotifyUI& msg, const wchar_t* alsoClose = nullptr);
    // The DPI setter on this window's own manager.
    void SetOwnDPI(int dpi, const wchar_t* badValueTrace);

    int m_dpi = 96;

private:
    static constexpr int kMaxCaptionButtons = 6;
    CControlUI* m_caption[kMaxCaptionButtons] = {};
};

}  // namespace shell
