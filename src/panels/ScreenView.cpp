/*
 * Keeps a 320 x 172 cell frame and a matching lit map, both owned by the control, and paints the
 * frame scaled to the control's width. SetPixel writes one cell in the current fore or back
 * colour. DoPaint builds a new cairo image on each paint and draws it, then a border that turns
 * white when the option is selected or hot. Mouse events go to the parent when the control does
 * not take the mouse.
 */
#include "panels/ScreenView.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/dui/UIRender.h"
#include "platform/win32/text.h"

// The () value-initialises both arrays, so every cell starts black with lit 0.
CScreenViewControlUI::CScreenViewControlUI()
    : m_cellMap(new BYTE[kCells]()), m_frame(new ScreenPixel[kCells]()) {}

CScreenViewControlUI::~CScreenViewControlUI() = default;

LPCTSTR CScreenViewControlUI::GetClass() const { return L"ScreenViewControl"; }

UINT CScreenViewControlUI::GetControlFlags() const {
    // Enabled, the control is a tab stop and sets its own cursor; disabled, it reports the
    // button's flags.
    return IsEnabled() ? (UIFLAG_TABSTOP | UIFLAG_SETCURSOR) : CButtonUI::GetControlFlags();
}

// Position, moves and visibility go straight to CControlUI, past the button and option layers.
void CScreenViewControlUI::SetPos(RECT rc, bool bNeedInvalidate) { CControlUI::SetPos(rc, bNeedInvalidate); }
void CScreenViewControlUI::Move(SIZE szOffset, bool bNeedInvalidate) { CControlUI::Move(szOffset, bNeedInvalidate); }
void CScreenViewControlUI::SetVisible(bool bVisible) { CControlUI::SetVisible(bVisible); }

void CScreenViewControlUI::SetForeColor(DWORD rgb) {
    m_fore[0] = static_cast<BYTE>(rgb >> 16);
    m_fore[1] = static_cast<BYTE>(rgb >> 8);
    m_fore[2] = static_cast<BYTE>(rgb);
}

void CScreenViewControlUI::SetBackColor(DWORD rgb) {
    m_back[0] = static_cast<BYTE>(rgb >> 16);
    m_back[1] = static_cast<BYTE>(rgb >> 8);
    m_back[2] = static_cast<BYTE>(rgb);
}

void CScreenViewControlUI::SetPixel(HDC, BOOL lit, DWORD position) {
    // Position 0x000A0005 is x 5, y 10, cell 10 * 320 + 5 = 3205. Both halves are unsigned, so the
    // two upper bounds reject everything outside.
    const DWORD x = position & 0xFFFF;
    const DWORD y = position >> 16;
    if (x >= static_cast<DWORD>(kWidth) || y >= static_cast<DWORD>(kHeight)) return;
    const size_t i = y * kWidth + x;
    const BYTE* c = lit ? m_fore : m_back;
    m_cellMap[i] = lit ? 1 : 0;
    m_frame[i] = ScreenPixel{c[0], c[1], c[2], 0, lit ? 1u : 0u};
}

void CScreenViewControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    static const wchar_t* const kIgnored[] = {L"readonly",      L"numberonly",     L"password",      L"passwordchar",
                                              L"maxchar",       L"normalimage",    L"hotimage",      L"focusedimage",
                                              L"disabledimage", L"nativetextcolor", L"nativebkcolor", L"min", L"max"};
    // The listed attributes are dropped without effect; names compare without regard to case, and
    // all others go to the option.
    for (const wchar_t* name : kIgnored)
        if (lstrcmpiW(pstrName, name) == 0) return;
    COptionUI::SetAttribute(pstrName, pstrValue);
}

void CScreenViewControlUI::DoEvent(TEventUI& event) {
    const bool mouse = event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND;
    // Returning here means the parent, not the button, handles the event.
    if (!IsMouseEnabled() && mouse && m_pParent) return m_pParent->DoEvent(event);
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        if (IsEnabled()) {
            // While enabled the hand cursor is set and the button's own cursor handling is
            // skipped.
            if (m_pManager && m_pManager->GetHost()) m_pManager->GetHost()->SetCursor(UICursor::Hand);
            return;
        }
        break;
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
        if (IsEnabled()) Invalidate();
        break;
    case UIEVENT_CONTEXTMENU:
        // Context menus stop here and never reach the button.
        return;
    case UIEVENT_MOUSEENTER:
        if (IsEnabled()) {
            m_uButtonState |= UISTATE_HOT;
            Invalidate();
        }
        break;
    case UIEVENT_MOUSELEAVE:
        if (IsEnabled()) {
            m_uButtonState &= ~static_cast<UINT>(UISTATE_HOT);
            Invalidate();
        }
        break;
    default:
        break;
    }
    CButtonUI::DoEvent(event);
}

bool CScreenViewControlUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    if (!UIIntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return true;
    const int w = m_rcItem.right - m_rcItem.left;
    const int h = m_rcItem.bottom - m_rcItem.top;
    // Scale follows the width only; the height just limits which rows fit. A 640-pixel-wide
    // control gives scale 2.
    m_scale = static_cast<float>(w) / kWidth;
    m_hPaintDC = hDC;
    if (w <= 0 || h <= 0) return true;

    // The cells go into an image of the control's size (black where none lands), later cells
    // over earlier ones; what falls outside the control is dropped.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        std::memset(data, 0, static_cast<size_t>(stride) * h);
        for (int i = 0; i < kHeight; ++i) {
            // Each cell lands on a single pixel at ((j+1)*scale, (i+1)*scale). At scale 0.5, cells
            // 1 and 2 both land on x 1 and the later one wins. The first row or column past the
            // control ends its loop.
            const int y = static_cast<int>((i + 1) * m_scale);
            if (y >= h) break;
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(stride) * y);
            const ScreenPixel* cells = &m_frame[static_cast<size_t>(i) * kWidth];
            for (int j = 0; j < kWidth; ++j) {
                const int x = static_cast<int>((j + 1) * m_scale);
                if (x >= w) break;
                row[x] = 0xFF000000u | (uint32_t{cells[j].red} << 16) | (uint32_t{cells[j].green} << 8) | cells[j].blue;
            }
        }
        // Marking the surface dirty makes cairo use the raw writes. The paint is clipped to the
        // update rectangle and uses nearest filtering, so no pixels blend.
        cairo_surface_mark_dirty(image);
        cairo_t* cr = CRenderEngine::ToCairo(hDC);
        cairo_save(cr);
        cairo_rectangle(cr, m_rcPaint.left, m_rcPaint.top, m_rcPaint.right - m_rcPaint.left,
                        m_rcPaint.bottom - m_rcPaint.top);
        cairo_clip(cr);
        cairo_set_source_surface(cr, image, m_rcItem.left, m_rcItem.top);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(image);
    PaintBorder(hDC);
    return true;
}

void CScreenViewControlUI::PaintBorder(HDC hDC) {
    const bool bright = IsSelected() || (m_uButtonState & UISTATE_HOT);
    // The border rectangle is one pixel wider and taller than the item and is drawn 2 pixels wide.
    const RECT rc{m_rcItem.left, m_rcItem.top, m_rcItem.right + 1, m_rcItem.bottom + 1};
    CRenderEngine::DrawRoundRect(hDC, rc, 0, 0, 2, bright ? 0xFFFFFFFF : 0xFF000000);
}
