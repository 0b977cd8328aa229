// The tooltip of an X11 window of the toolkit: a small override-redirect window beside the
// pointer, drawn with Pango in the window's default font (a title in bold over the text).
// Created on first show and kept, unmapped, until the host goes. UI thread only.
#pragma once

#include <string>

#include "platform/dui/UIX11Display.h"
#include "platform/win32/wintypes.h"

class CPaintManagerUI;
typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

class CUIToolTipX11 : public duix11::XEventSink {
public:
    CUIToolTipX11(duix11::XConnection* x, CPaintManagerUI& pm);
    ~CUIToolTipX11() override;
    CUIToolTipX11(const CUIToolTipX11&) = delete;
    CUIToolTipX11& operator=(const CUIToolTipX11&) = delete;

    // Shows `title` (none when empty) over `text` for a pointer at (rootX, rootY), inside the
    // work area. Empty text hides.
    void Show(const std::wstring& title, const std::wstring& text, int rootX, int rootY);
    void Hide();
    bool IsShown() const { return m_shown; }
    unsigned long GetXWindow() const { return m_window; }

    void OnXEvent(const XEvent& event) override;

    // Colours, for tests that look at the pixels.
    static constexpr unsigned int kBackColor = 0xFFFFFFE1;
    static constexpr unsigned int kBorderColor = 0xFF767676;
    static constexpr unsigned int kTextColor = 0xFF000000;

private:
    void Paint();
    // The laid-out title and text (caller unrefs).
    PangoLayout* MakeLayout(cairo_t* cr) const;

    duix11::XConnection* m_x;
    CPaintManagerUI& m_pm;
    unsigned long m_window = 0;
    std::wstring m_title;
    std::wstring m_text;
    SIZE m_size{0, 0};
    bool m_shown = false;
};
