/*
 * Keeps the selection as three ints (hue, saturation, brightness) and derives the 0xFFRRGGBB
 * colour from them on demand with HsvToRgb. A press chooses the area or the bar, and later moves
 * keep feeding PickAt until the button is released. PickAt notifies only when the derived colour
 * really changes. PaintBkImage first draws the hue/saturation area from a cairo RGB24 surface,
 * which is rebuilt only when its size or the brightness changes. It then draws a
 * black-to-full-brightness gradient bar and the two markers. The height setters drop that surface.
 */
#include "platform/dui/UIColorPalette.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/dui/UIRender.h"

namespace {
// Only used when the area height is automatic (0) and there is a bar.
constexpr int kGap = 4;  // 96-DPI pixels between the area and the bar
}

CColorPaletteUI::CColorPaletteUI() = default;

CColorPaletteUI::~CColorPaletteUI() { DropCache(); }

LPCTSTR CColorPaletteUI::GetClass() const { return L"ColorPaletteUI"; }

LPVOID CColorPaletteUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_COLORPALETTE) == 0) return static_cast<CColorPaletteUI*>(this);
    return CControlUI::GetInterface(pstrName);
}

UINT CColorPaletteUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_SETCURSOR : 0; }

// Frees the cached area; the next PaintBkImage sees a null surface and rebuilds it.
void CColorPaletteUI::DropCache() {
    if (m_pCache != nullptr) cairo_surface_destroy(m_pCache);
    m_pCache = nullptr;
    m_nCacheBrightness = -1;
}

// Sector conversion: the hue picks one of six 60° sectors, c is the chroma, x the second component
// and m lifts all three. Example: hue 120, saturation 255, value 255 gives c=1,
// x=1*(1-|fmod(2,2)-1|)=0, m=0, sector 2, so the result is 0xFF00FF00.
DWORD CColorPaletteUI::HsvToRgb(int hue, int saturation, int value) {
    // Wraps any hue, negative ones too, into 0..359; for example -30 becomes ((-30%360)+360)%360 =
    // 330.
    hue = ((hue % 360) + 360) % 360;
    const double s = std::clamp(saturation, 0, 255) / 255.0;
    const double v = std::clamp(value, 0, 255) / 255.0;
    const double c = v * s;
    const double x = c * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1));
    const double m = v - c;
    double r = 0, g = 0, b = 0;
    switch (hue / 60) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
    }
    // part+m stays in 0..1, so each channel rounds to 0..255 and never spills into its neighbour's
    // byte.
    auto byte = [m](double part) { return static_cast<DWORD>(std::lround((part + m) * 255.0)); };
    return 0xFF000000u | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

// Alpha is ignored. Example: 0x000080FF gives r=0, g=128, b=255, so value=255, saturation=255 and
// blue is the maximum. The hue is then 60*((0-128)/255+4) ≈ 209.9, which rounds to 210. A black
// colour sets saturation 0 and, being grey, keeps the old hue.
void CColorPaletteUI::RgbToHsv(DWORD color, int* hue, int* saturation, int* value) {
    const int r = (color >> 16) & 0xFF;
    const int g = (color >> 8) & 0xFF;
    const int b = color & 0xFF;
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    const int delta = max - min;
    *value = max;
    *saturation = max == 0 ? 0 : static_cast<int>(std::lround(delta * 255.0 / max));
    if (delta == 0) return;  // grey: the hue stays as it was
    double h = 0;
    if (max == r) h = 60.0 * std::fmod((g - b) / static_cast<double>(delta), 6.0);
    else if (max == g) h = 60.0 * ((b - r) / static_cast<double>(delta) + 2.0);
    else h = 60.0 * ((r - g) / static_cast<double>(delta) + 4.0);
    // fmod keeps the sign, so a red maximum with g < b gives a negative angle that is moved into
    // range here; the final % 360 turns a rounded 360 into 0.
    if (h < 0) h += 360.0;
    *hue = static_cast<int>(std::lround(h)) % 360;
}

// Recomputed on every call, so a colour passed through SetSelectColor can come back off by one per
// channel from rounding.
DWORD CColorPaletteUI::GetSelectColor() const { return HsvToRgb(m_nHue, m_nSaturation, m_nBrightness); }

// No cache drop is needed: PaintBkImage compares the cached brightness itself.
void CColorPaletteUI::SetSelectColor(DWORD dwColor) {
    RgbToHsv(dwColor, &m_nHue, &m_nSaturation, &m_nBrightness);
    Invalidate();
}

// Negative heights become 0, which means the area takes whatever the bar leaves.
void CColorPaletteUI::SetPalletHeight(int nHeight) {
    m_nPalletHeight = std::max(0, nHeight);
    DropCache();
    Invalidate();
}

void CColorPaletteUI::SetBarHeight(int nHeight) {
    m_nBarHeight = std::max(0, nHeight);
    DropCache();
    Invalidate();
}

void CColorPaletteUI::SetThumbImage(LPCTSTR pszImage) {
    m_sThumbImage = pszImage;
    Invalidate();
}

// The bar hugs the bottom of the control, at its scaled height.
RECT CColorPaletteUI::GetBarRect() const {
    return RECT{m_rcItem.left, m_rcItem.bottom - Scale(m_nBarHeight), m_rcItem.right, m_rcItem.bottom};
}

// An explicit area height is capped at the bar's top with no gap. An automatic one stops a scaled
// kGap above the bar. The bottom is never above the top, so a control too short for both gets an
// empty area that is neither painted nor hit.
RECT CColorPaletteUI::GetPalletRect() const {
    RECT bar = GetBarRect();
    int bottom = m_nPalletHeight > 0 ? std::min<int>(m_rcItem.top + Scale(m_nPalletHeight), bar.top)
                                     : bar.top - (m_nBarHeight > 0 ? Scale(kGap) : 0);
    return RECT{m_rcItem.left, m_rcItem.top, m_rcItem.right, std::max<int>(bottom, m_rcItem.top)};
}

// Maps a point to HSV. In the area, x runs over 0..w with w=width-1 and hue=x*360/(w+1); for a
// width of 361 and x=180 that gives 180*360/361=179. Saturation goes from 255 on the top row to 0
// on the last. On the bar, the leftmost pixel is brightness 0 and the rightmost 255. The max(1,…)
// guards keep one-pixel or empty parts from dividing by zero.
void CColorPaletteUI::PickAt(POINT pt, Drag part) {
    const DWORD before = GetSelectColor();
    if (part == Drag::Pallet) {
        RECT rc = GetPalletRect();
        const int w = std::max<int>(1, rc.right - rc.left - 1);
        const int h = std::max<int>(1, rc.bottom - rc.top - 1);
        const int x = std::clamp<int>(pt.x - rc.left, 0, w);
        const int y = std::clamp<int>(pt.y - rc.top, 0, h);
        m_nHue = std::min(359, x * 360 / (w + 1));
        m_nSaturation = 255 - y * 255 / h;
    } else {
        RECT rc = GetBarRect();
        const int w = std::max<int>(1, rc.right - rc.left - 1);
        m_nBrightness = std::clamp<int>(pt.x - rc.left, 0, w) * 255 / w;
    }
    Invalidate();
    const DWORD after = GetSelectColor();
    // Compared as RGB, so dragging the hue across a grey (saturation 0) changes m_nHue but sends
    // nothing; wParam is the new colour, lParam the old one.
    if (after != before && m_pManager != nullptr) m_pManager->SendNotify(this, L"colorchanged", after, before);
}

// With the mouse disabled, mouse events go to the parent; when disabled, everything goes to the
// base class.
void CColorPaletteUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent != nullptr) m_pParent->DoEvent(event);
        return;
    }
    if (!IsEnabled()) {
        CControlUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
        // A press outside both parts is swallowed without starting a drag; the area is tested
        // first.
        if (UIPtInRect(GetPalletRect(), event.ptMouse)) m_drag = Drag::Pallet;
        else if (UIPtInRect(GetBarRect(), event.ptMouse)) m_drag = Drag::Bar;
        else return;
        PickAt(event.ptMouse, m_drag);
        return;
    case UIEVENT_MOUSEMOVE:
        // Once a drag has started, moves keep picking on the part chosen at the press; PickAt
        // clamps any point outside it.
        if (m_drag != Drag::None) PickAt(event.ptMouse, m_drag);
        return;
    case UIEVENT_BUTTONUP: m_drag = Drag::None; return;
    case UIEVENT_SETCURSOR:
        if (m_pManager != nullptr && m_pManager->GetHost() != nullptr) {
            m_pManager->GetHost()->SetCursor(UICursor::Hand);
            return;
        }
        break;
    default: break;
    }
    CControlUI::DoEvent(event);
}

// A value that fails to parse is ignored and the current setting stays.
void CColorPaletteUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    int n = 0;
    UICOLOR color = 0;
    if (wcscmp(pstrName, L"palletheight") == 0) {
        if (duiattr::ParseInt(pstrValue, &n)) SetPalletHeight(n);
    } else if (wcscmp(pstrName, L"barheight") == 0) {
        if (duiattr::ParseInt(pstrValue, &n)) SetBarHeight(n);
    } else if (wcscmp(pstrName, L"thumbimage") == 0) {
        SetThumbImage(pstrValue);
    } else if (wcscmp(pstrName, L"selectcolor") == 0) {
        if (duiattr::ParseColor(pstrValue, &color)) SetSelectColor(color);
    } else {
        CControlUI::SetAttribute(pstrName, pstrValue);
    }
}

void CColorPaletteUI::PaintBkImage(HDC hDC) {
    CControlUI::PaintBkImage(hDC);
    cairo_t* cr = CRenderEngine::ToCairo(hDC);
    RECT pallet = GetPalletRect();
    const int w = pallet.right - pallet.left;
    const int h = pallet.bottom - pallet.top;
    if (w > 0 && h > 0) {
        // Only size and brightness shape the area's pixels, so hue or saturation changes reuse the
        // surface and only the markers move.
        if (m_pCache == nullptr || m_nCacheW != w || m_nCacheH != h || m_nCacheBrightness != m_nBrightness) {
            DropCache();
            m_pCache = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
            // cairo needs a flush before the pixels are written directly and mark_dirty after, or
            // it may use stale data.
            cairo_surface_flush(m_pCache);
            unsigned char* data = cairo_image_surface_get_data(m_pCache);
            const int stride = cairo_image_surface_get_stride(m_pCache);
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
                // Top row saturation 255, bottom row 0; a one-row area uses 255 alone.
                const int sat = 255 - (h > 1 ? y * 255 / (h - 1) : 0);
                // RGB24 ignores the top byte, so the alpha from HsvToRgb is masked off.
                for (int x = 0; x < w; ++x) row[x] = HsvToRgb(std::min(359, x * 360 / w), sat, m_nBrightness) & 0xFFFFFF;
            }
            cairo_surface_mark_dirty(m_pCache);
            m_nCacheW = w;
            m_nCacheH = h;
            m_nCacheBrightness = m_nBrightness;
        }
        cairo_save(cr);
        cairo_rectangle(cr, m_rcPaint.left, m_rcPaint.top, m_rcPaint.right - m_rcPaint.left, m_rcPaint.bottom - m_rcPaint.top);
        cairo_clip(cr);
        cairo_set_source_surface(cr, m_pCache, pallet.left, pallet.top);
        cairo_rectangle(cr, pallet.left, pallet.top, w, h);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    RECT bar = GetBarRect();
    const int bw = bar.right - bar.left;
    if (bw > 0 && bar.bottom > bar.top) {
        cairo_save(cr);
        cairo_rectangle(cr, m_rcPaint.left, m_rcPaint.top, m_rcPaint.right - m_rcPaint.left, m_rcPaint.bottom - m_rcPaint.top);
        cairo_clip(cr);
        // Black at the left to the current hue and saturation at full value on the right, matching
        // how PickAt maps x to brightness.
        cairo_pattern_t* ramp = cairo_pattern_create_linear(bar.left, 0, bar.right, 0);
        DWORD bright = HsvToRgb(m_nHue, m_nSaturation, 255);
        cairo_pattern_add_color_stop_rgb(ramp, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgb(ramp, 1, ((bright >> 16) & 0xFF) / 255.0, ((bright >> 8) & 0xFF) / 255.0,
                                         (bright & 0xFF) / 255.0);
        cairo_set_source(cr, ramp);
        cairo_rectangle(cr, bar.left, bar.top, bw, bar.bottom - bar.top);
        cairo_fill(cr);
        cairo_pattern_destroy(ramp);
        cairo_restore(cr);
    }
    // Markers: a ring at the selection in the area, a line on the bar.
    if (w > 0 && h > 0) {
        const int mx = pallet.left + m_nHue * w / 360;
        // Uses h-1, as PickAt does, so saturation 0 puts the marker on the last row.
        const int my = pallet.top + (255 - m_nSaturation) * (h - 1) / 255;
        if (!m_sThumbImage.IsEmpty()) {
            CDPI* dpi = m_pManager != nullptr ? m_pManager->GetDPIObj() : nullptr;
            // The dest string is in 96-DPI units relative to the control, so the scaled offsets
            // are converted back before DrawImage scales them again; the thumb is a box about 10
            // scaled pixels wide centred on the selection.
            auto back = [dpi](LONG v) { return dpi != nullptr ? dpi->ScaleBack(v) : static_cast<int>(v); };
            CDuiString modify;
            modify.Format(L"dest='%d,%d,%d,%d'", back(mx - m_rcItem.left - Scale(5)), back(my - m_rcItem.top - Scale(5)),
                          back(mx - m_rcItem.left + Scale(5)), back(my - m_rcItem.top + Scale(5)));
            DrawImage(hDC, m_sThumbImage.GetData(), modify.GetData());
        } else {
            RECT ring{mx - Scale(4), my - Scale(4), mx + Scale(4), my + Scale(4)};
            // The ring is black over bright areas (brightness above 128) and white over dark ones.
            CRenderEngine::DrawEllipse(hDC, ring, 1, m_nBrightness > 128 ? 0xFF000000 : 0xFFFFFFFF);
        }
    }
    if (bw > 0) {
        // Brightness 255 puts the 2-pixel line at bw-1, the bar's last pixel; the line is clipped
        // to the paint rectangle.
        const int bx = bar.left + m_nBrightness * (bw - 1) / 255;
        RECT line{bx, bar.top, bx + Scale(2), bar.bottom};
        RECT clip{};
        if (UIIntersectRect(&clip, line, m_rcPaint)) CRenderEngine::DrawColor(hDC, clip, m_nBrightness > 128 ? 0xFF000000 : 0xFFFFFFFF);
    }
}
