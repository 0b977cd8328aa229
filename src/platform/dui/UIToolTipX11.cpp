#include "platform/dui/UIToolTipX11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>

#include "platform/dui/UIHostX11Input.h"
#include "platform/dui/UIManager.h"
#include "platform/dui/UIRender.h"
#include "platform/win32/window.h"

namespace {
// 96-DPI sizes; the manager's DPI scales them as it does the window's own.
constexpr int kPadding = 4;
constexpr int kMaxTextWidth = 400;
// Roughly the height of the pointer: the tip must not sit under it.
constexpr int kBelowPointer = 20;
constexpr UINT kTextStyle = DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX;
}  // namespace

CUIToolTipX11::CUIToolTipX11(duix11::XConnection* x, CPaintManagerUI& pm) : m_x(x), m_pm(pm) {}

CUIToolTipX11::~CUIToolTipX11() {
    if (m_window == 0) return;
    m_x->Unregister(m_window);
    XDestroyWindow(m_x->GetDisplay(), m_window);
    XFlush(m_x->GetDisplay());
}

void CUIToolTipX11::Show(const std::wstring& text, int rootX, int rootY) {
    if (text.empty()) {
        Hide();
        return;
    }
    Display* dpy = m_x->GetDisplay();
    if (m_window == 0) {
        XSetWindowAttributes attrs{};
        attrs.override_redirect = True;
        attrs.save_under = True;
        attrs.event_mask = ExposureMask;
        attrs.background_pixmap = None;
        m_window = XCreateWindow(dpy, m_x->GetRoot(), 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWSaveUnder | CWEventMask | CWBackPixmap, &attrs);
        Atom type = m_x->GetAtom("_NET_WM_WINDOW_TYPE_TOOLTIP");
        XChangeProperty(dpy, m_window, m_x->GetAtom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
        XClassHint klass{const_cast<char*>("tooltip"), const_cast<char*>("Corvane")};
        XSetClassHint(dpy, m_window, &klass);
        m_x->Register(m_window, this);
    }
    CDPI* dpi = m_pm.GetDPIObj();
    const int pad = dpi->Scale(kPadding);
    SIZE textSize = CRenderEngine::GetTextSize(&m_pm, text.c_str(), -1, kTextStyle, dpi->Scale(kMaxTextWidth));
    SIZE size{std::max<LONG>(1, textSize.cx + 2 * pad), std::max<LONG>(1, textSize.cy + 2 * pad)};
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) area = RECT{0, 0, 1920, 1080};
    POINT at = dui::x11::PlaceToolTip(POINT{rootX, rootY}, size, area, dpi->Scale(kBelowPointer));
    const bool same = m_shown && text == m_text && size.cx == m_size.cx && size.cy == m_size.cy;
    m_text = text;
    m_size = size;
    XMoveResizeWindow(dpy, m_window, at.x, at.y, static_cast<unsigned>(size.cx), static_cast<unsigned>(size.cy));
    if (!m_shown) {
        XMapRaised(dpy, m_window);
        m_shown = true;
    } else if (!same) {
        Paint();
    }
    XFlush(dpy);
}

void CUIToolTipX11::Hide() {
    if (!m_shown) return;
    m_shown = false;
    XUnmapWindow(m_x->GetDisplay(), m_window);
    XFlush(m_x->GetDisplay());
}

void CUIToolTipX11::OnXEvent(const XEvent& event) {
    if (event.type == Expose && event.xexpose.count == 0 && m_shown) Paint();
}

void CUIToolTipX11::Paint() {
    Display* dpy = m_x->GetDisplay();
    cairo_surface_t* surface =
        cairo_xlib_surface_create(dpy, m_window, DefaultVisual(dpy, m_x->GetScreen()), m_size.cx, m_size.cy);
    cairo_t* cr = cairo_create(surface);
    cairo_push_group(cr);
    HDC hdc = CRenderEngine::FromCairo(cr);
    const RECT all{0, 0, m_size.cx, m_size.cy};
    CRenderEngine::DrawColor(hdc, all, kBackColor);
    CRenderEngine::DrawRect(hdc, all, 1, kBorderColor);
    const int pad = m_pm.GetDPIObj()->Scale(kPadding);
    RECT text{pad, pad, m_size.cx - pad, m_size.cy - pad};
    CRenderEngine::DrawText(hdc, &m_pm, text, m_text.c_str(), kTextColor, -1, kTextStyle);
    cairo_pop_group_to_source(cr);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    XFlush(dpy);
}
