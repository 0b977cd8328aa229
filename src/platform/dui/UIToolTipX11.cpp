/*
 * Shows a tooltip as an override-redirect X window beside the pointer. Show lays out the title and
 * text with Pango to size the window, places it inside the work area and maps it on first use. The
 * window is then painted on Expose, or at once when an already shown tip gets new strings.
 * MakeLayout serves both measuring and painting, so the size found in Show matches what Paint
 * draws. Paint renders into an in-memory image and hands it to the connection's PutFrame. Hide
 * only unmaps; the window stays registered until destruction.
 */
#include "platform/dui/UIToolTipX11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>

#include "platform/dui/UIHostX11Input.h"
#include "platform/dui/UIManager.h"
#include "platform/dui/UIRender.h"
#include "platform/dui/UIUtil.h"
#include "platform/win32/window.h"

namespace {
// 96-DPI sizes; the manager's DPI scales them as it does the window's own.
constexpr int kPadding = 4;
constexpr int kMaxTextWidth = 400;
// Roughly the height of the pointer: the tip must not sit under it.
constexpr int kBelowPointer = 20;

// One 1x1 image context per thread, kept in thread_local storage and reused on each call, used
// only to measure layouts before anything is drawn.
cairo_t* MeasureContext() {
    thread_local cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    thread_local cairo_t* cr = cairo_create(surface);
    return cr;
}

// Splits 0xAARRGGBB into cairo's 0..1 channels; e.g. kTextColor 0xFF000000 gives red, green and
// blue 0 with alpha 1.0.
void SetSource(cairo_t* cr, unsigned int argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0);
}
}  // namespace

CUIToolTipX11::CUIToolTipX11(duix11::XConnection* x, CPaintManagerUI& pm) : m_x(x), m_pm(pm) {}

// With no window, Show never created one and there is nothing to undo; the window is unregistered
// before being destroyed so the connection stops routing its events here.
CUIToolTipX11::~CUIToolTipX11() {
    if (m_window == 0) return;
    m_x->Unregister(m_window);
    XDestroyWindow(m_x->GetDisplay(), m_window);
    XFlush(m_x->GetDisplay());
}

PangoLayout* CUIToolTipX11::MakeLayout(cairo_t* cr) const {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    const TFontInfo* font = m_pm.GetFontInfo(-1);
    PangoFontDescription* desc = pango_font_description_new();
    const std::string family = font != nullptr ? duiutil::ToUtf8(font->sFontName.GetData()) : std::string();
    pango_font_description_set_family(desc, family.empty() ? "Sans" : family.c_str());
    // With no default font the family becomes Sans and the size 12 before DPI scaling; an empty
    // font name alone also gives Sans.
    const int px = m_pm.GetDPIObj()->Scale(font != nullptr ? font->iSize : 12);
    // Absolute size is in Pango units, so pixels are multiplied by PANGO_SCALE, never below 1
    // pixel.
    pango_font_description_set_absolute_size(desc, std::max(1, px) * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    std::string text;
    // The newline puts the title on its own line, and titleBytes counts UTF-8 bytes, the unit of
    // Pango attribute indices; e.g. title "Hi" gives 3, so bytes 0..3 are bold.
    if (!m_title.empty()) text = duiutil::ToUtf8(m_title) + "\n";
    const auto titleBytes = static_cast<guint>(text.size());
    text += duiutil::ToUtf8(m_text);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    // A long word wraps without a hyphen added, as every text of the toolkit does.
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    if (titleBytes > 0) {
        PangoAttribute* bold = pango_attr_weight_new(PANGO_WEIGHT_BOLD);
        bold->start_index = 0;
        bold->end_index = titleBytes;
        pango_attr_list_insert(attrs, bold);
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    // Wrap width is 400 pixels at 96 DPI, scaled, in Pango units; WORD_CHAR breaks at word
    // boundaries and inside a word only when it cannot fit.
    pango_layout_set_width(layout, m_pm.GetDPIObj()->Scale(kMaxTextWidth) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    return layout;
}

void CUIToolTipX11::Show(const std::wstring& title, const std::wstring& text, int rootX, int rootY) {
    // Empty text hides the tip even when a title is given.
    if (text.empty()) {
        Hide();
        return;
    }
    Display* dpy = m_x->GetDisplay();
    // Created on the first non-empty Show; override_redirect keeps the window manager from framing
    // it, and with no background pixmap the server does not clear it before Paint draws.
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
    // Compared before storing, so a repeat Show with the same strings only moves the window and
    // does not repaint.
    const bool changed = title != m_title || text != m_text;
    m_title = title;
    m_text = text;
    PangoLayout* layout = MakeLayout(MeasureContext());
    int tw = 0;
    int th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    g_object_unref(layout);
    const int pad = m_pm.GetDPIObj()->Scale(kPadding);
    // Layout size plus padding on each side, never below 1; e.g. a 100x16 layout at 96 DPI (pad 4)
    // gives 108x24.
    m_size = SIZE{std::max(1, tw + 2 * pad), std::max(1, th + 2 * pad)};
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) area = RECT{0, 0, 1920, 1080};
    POINT at = dui::x11::PlaceToolTip(POINT{rootX, rootY}, m_size, area, m_pm.GetDPIObj()->Scale(kBelowPointer));
    XMoveResizeWindow(dpy, m_window, at.x, at.y, static_cast<unsigned>(m_size.cx), static_cast<unsigned>(m_size.cy));
    // A newly mapped window waits for Expose; a shown one is repainted here only when the strings
    // changed.
    if (!m_shown) {
        // Painted on its first Expose.
        XMapRaised(dpy, m_window);
        m_shown = true;
    } else if (changed) {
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
    // count 0 marks the last Expose of a series, so one paint per series; Expose while hidden is
    // ignored.
    if (event.type == Expose && event.xexpose.count == 0 && m_shown) Paint();
}

void CUIToolTipX11::Paint() {
    Display* dpy = m_x->GetDisplay();
    // The whole tip is redrawn each time at the size measured by the last Show.
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_size.cx, m_size.cy);
    cairo_t* cr = cairo_create(frame);
    HDC hdc = CRenderEngine::FromCairo(cr);
    const RECT all{0, 0, m_size.cx, m_size.cy};
    CRenderEngine::DrawColor(hdc, all, kBackColor);
    CRenderEngine::DrawRect(hdc, all, 1, kBorderColor);
    const int pad = m_pm.GetDPIObj()->Scale(kPadding);
    PangoLayout* layout = MakeLayout(cr);
    SetSource(cr, kTextColor);
    cairo_move_to(cr, pad, pad);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_destroy(cr);
    // PutFrame sends the pixels before it returns, so the frame can be destroyed right after.
    m_x->PutFrame(m_window, frame, 0, 0);
    cairo_surface_destroy(frame);
    XFlush(dpy);
}
