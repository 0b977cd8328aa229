/*
 * Implements small custom controls built by the panel factory. They are a ring-shaped progress, a
 * button with a hand image drawn over it, a button that pans a large image as it is dragged and
 * can set a cursor, a button storing one more image name, a bar view of audio samples, a chart
 * drawing a shadow image, and a control that keeps a native window on its layout rect. Each one
 * matches its own class name case-insensitively in GetInterface through Is, else defers to its
 * base. CWndUI moves or hides its window again after every base change of position or visibility.
 */
#include "panels/CustomControls.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>

#include "panels/PanelControls.h"
#include "platform/dui/UIRender.h"
#include "platform/win32/text.h"
#include "platform/win32/window.h"

CORVANE_PANEL_CREATOR(CCircleProgressUI)
CORVANE_PANEL_CREATOR(CHandImgButtonUI)
CORVANE_PANEL_CREATOR(CHandImgSelectButtonUI)
CORVANE_PANEL_CREATOR(CRedioMacroButtonUI)
CORVANE_PANEL_CREATOR(CAudioRecordUI)
CORVANE_PANEL_CREATOR(CChartViewUI)
CORVANE_PANEL_CREATOR(CWndUI)

namespace {

// The comparison ignores case, and a null on either side never matches.
bool Is(LPCTSTR a, LPCTSTR b) { return a && b && lstrcmpiW(a, b) == 0; }

}  // namespace

// ---- CCircleProgressUI ----

CControlUI* CCircleProgressUI::CreateControl() { return new CCircleProgressUI(); }
LPCTSTR CCircleProgressUI::GetClass() const { return L"CircleProgress"; }
LPVOID CCircleProgressUI::GetInterface(LPCTSTR pstrName) {
    return Is(pstrName, L"CircleProgress") ? this : CProgressUI::GetInterface(pstrName);
}

int CCircleProgressUI::GetSweep() const {
    // An empty or inverted range gives -1, and PaintStatusImage then draws nothing.
    if (m_nMax <= m_nMin) return -1;
    // With min 0, max 200 and value 50 this gives 90 degrees. Values outside the range clamp to 0
    // or 360.
    const double sweep = static_cast<double>(m_nValue - m_nMin) / (m_nMax - m_nMin) * 360.0;
    return static_cast<int>(std::clamp(sweep, 0.0, 360.0));
}

void CCircleProgressUI::PaintBkColor(HDC hDC) {
    if (m_dwBackColor) CRenderEngine::DrawPie(hDC, m_rcItem, 0, 360, m_dwBackColor);
}

void CCircleProgressUI::PaintStatusImage(HDC hDC) {
    const int sweep = GetSweep();
    if (sweep < 0) return;
    if (sweep > 0 && m_dwForeColor) CRenderEngine::DrawPie(hDC, m_rcItem, 90, sweep, m_dwForeColor);
    // A white disc 10 px inside each edge covers the centre, leaving a ring 10 px wide. It is
    // skipped when the control is 20 px or less across.
    const RECT inner{m_rcItem.left + 10, m_rcItem.top + 10, m_rcItem.right - 10, m_rcItem.bottom - 10};
    if (inner.right > inner.left && inner.bottom > inner.top) CRenderEngine::DrawPie(hDC, inner, 0, 360, 0xFFFFFFFF);
}

// ---- CHandImgButtonUI ----

CControlUI* CHandImgButtonUI::CreateControl() { return new CHandImgButtonUI(); }
LPCTSTR CHandImgButtonUI::GetClass() const { return L"HandImgButton"; }
LPVOID CHandImgButtonUI::GetInterface(LPCTSTR pstrName) {
    return Is(pstrName, L"HandImgButton") ? this : CButtonUI::GetInterface(pstrName);
}

void CHandImgButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (Is(pstrName, L"handimage")) {
        // Only the hand image repaints. The delete images are stored but not drawn by this
        // control.
        m_sHandImage = pstrValue;
        Invalidate();
    } else if (Is(pstrName, L"deletenormalimage")) {
        m_sDeleteNormalImage = pstrValue;
    } else if (Is(pstrName, L"deletehotimage")) {
        m_sDeleteHotImage = pstrValue;
    } else {
        CButtonUI::SetAttribute(pstrName, pstrValue);
    }
}

bool CHandImgButtonUI::HandleHover(TEventUI& event) {
    // Other event types return false so that DoEvent passes them on to the base.
    if (event.Type != UIEVENT_MOUSEENTER && event.Type != UIEVENT_MOUSELEAVE) return false;
    if (IsEnabled()) {
        const bool enter = event.Type == UIEVENT_MOUSEENTER;
        if (enter) m_uButtonState |= UISTATE_HOT;
        else m_uButtonState &= ~static_cast<UINT>(UISTATE_HOT);
        // Notifications go out only while enabled, but the base sees the event either way.
        if (m_pManager) m_pManager->SendNotify(this, enter ? L"msenter" : L"msleave");
        Invalidate();
    }
    CButtonUI::DoEvent(event);
    return true;
}

void CHandImgButtonUI::DoEvent(TEventUI& event) {
    const bool inside = UIPtInRect(m_rcItem, event.ptMouse);
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        if (inside && IsEnabled()) {
            // A press outside or while disabled is swallowed without pushing.
            m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
            Invalidate();
        }
        return;
    case UIEVENT_BUTTONUP:
        if (m_uButtonState & UISTATE_CAPTURED) {
            // The button activates only on a release inside after a captured press, so dragging
            // out before releasing cancels it.
            if (inside) Activate();
            m_uButtonState &= ~static_cast<UINT>(UISTATE_PUSHED | UISTATE_CAPTURED);
            Invalidate();
        }
        return;
    case UIEVENT_MOUSEMOVE:
        if (m_uButtonState & UISTATE_CAPTURED) {
            if (inside) m_uButtonState |= UISTATE_PUSHED;
            else m_uButtonState &= ~static_cast<UINT>(UISTATE_PUSHED);
            Invalidate();
        }
        return;
    default:
        if (!HandleHover(event)) CButtonUI::DoEvent(event);
    }
}

void CHandImgButtonUI::PaintStatusImage(HDC hDC) {
    CButtonUI::PaintStatusImage(hDC);
    // The hand image is drawn over the button's own status image.
    if (!m_sHandImage.IsEmpty()) DrawImage(hDC, m_sHandImage);
}

// ---- CHandImgSelectButtonUI ----

CControlUI* CHandImgSelectButtonUI::CreateControl() { return new CHandImgSelectButtonUI(); }
LPCTSTR CHandImgSelectButtonUI::GetClass() const { return L"HandImgSelectButton"; }
LPVOID CHandImgSelectButtonUI::GetInterface(LPCTSTR pstrName) {
    return Is(pstrName, L"HandImgSelectButton") ? this : CButtonUI::GetInterface(pstrName);
}

void CHandImgSelectButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (Is(pstrName, L"handimage")) return SetHandImage(pstrValue);
    if (Is(pstrName, L"cursor")) {
        static const struct {
            const wchar_t* name;
            LONG_PTR id;
        } kCursors[] = {
            {L"arrow", 32512},    {L"ibeam", 32513},    {L"wait", 32514},   {L"cross", 32515},  {L"uparrow", 32516},
            {L"size", 32640},     {L"icon", 32641},     {L"sizenwse", 32642}, {L"sizenesw", 32643},
            {L"sizewe", 32644},   {L"sizens", 32645},   {L"sizeall", 32646}, {L"no", 32648},     {L"hand", 32649},
        };
        for (const auto& c : kCursors) {
            if (Is(pstrValue, c.name)) {
                // m_bCursor records whether the cursor could be loaded. Names not in the table
                // leave the cursor as it was.
                m_bCursor = UICursorFromId(c.id, &m_cursor);
                return;
            }
        }
        return;  // another value is ignored
    }
    CButtonUI::SetAttribute(pstrName, pstrValue);
}

void CHandImgSelectButtonUI::SetHandImage(LPCTSTR image) {
    m_sHandImage = image;
    TDrawInfo info;
    // The name is stored even when parsing or lookup fails. The panning state and the drawn string
    // then keep their old values.
    if (!m_pManager || !CRenderEngine::ParseImageString(image, &info)) return;
    const TImageInfo* img = m_pManager->GetImageEx(info.sImageName.GetData());
    if (!img || !img->surface) return;
    m_cxImage = cairo_image_surface_get_width(img->surface);
    m_cyImage = cairo_image_surface_get_height(img->surface);
    // A fixed size is preferred over the current rect, which may still be empty before layout.
    const int cx = GetFixedWidth() > 0 ? GetFixedWidth() : m_rcItem.right - m_rcItem.left;
    const int cy = GetFixedHeight() > 0 ? GetFixedHeight() : m_rcItem.bottom - m_rcItem.top;
    // For example, a 100x50 control with a 300x50 image pans, showing source 0,0,100,50.
    m_bPans = cx < m_cxImage || cy < m_cyImage;
    m_rcSource = RECT{0, 0, std::min(cx, m_cxImage), std::min(cy, m_cyImage)};
    Compose();
}

void CHandImgSelectButtonUI::Compose() {
    if (!m_bPans) {
        m_sDrawn = m_sHandImage;
    } else {
        TDrawInfo info;
        CRenderEngine::ParseImageString(m_sHandImage, &info);
        // While panning, the drawn string holds only the file and the current source rect.
        m_sDrawn.Format(L"file='%s' source='%d,%d,%d,%d'", info.sImageName.GetData(), m_rcSource.left, m_rcSource.top,
                        m_rcSource.right, m_rcSource.bottom);
    }
    Invalidate();
}

void CHandImgSelectButtonUI::DoEvent(TEventUI& event) {
    const bool inside = UIPtInRect(m_rcItem, event.ptMouse);
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        if (inside && IsEnabled()) {
            m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
            m_ptLast = event.ptMouse;
            Invalidate();
        }
        // Dragging starts with every press this control receives, whether or not it captured.
        m_bDragging = true;
        return;
    case UIEVENT_BUTTONUP:
        if (m_uButtonState & UISTATE_CAPTURED) {
            m_uButtonState &= ~static_cast<UINT>(UISTATE_PUSHED | UISTATE_CAPTURED);
            Invalidate();
        }
        m_bDragging = false;
        return;
    case UIEVENT_MOUSEMOVE:
        if (m_bDragging) {
            // Moving the pointer left shows more of the right; the part shown stays inside the image.
            auto pan = [](LONG& lo, LONG& hi, int delta, int limit) {
                // For example, a 100 px window at 0 in a 300 px image with delta +30 moves to
                // 30..130. It stays between 0 and 200.
                const LONG size = hi - lo;
                LONG next = lo + delta;
                next = std::clamp<LONG>(next, 0, std::max<LONG>(0, limit - size));
                lo = next;
                hi = next + size;
            };
            if (m_bPans) {
                // The delta is last point minus current point, so moving the pointer left moves
                // the source right.
                pan(m_rcSource.left, m_rcSource.right, m_ptLast.x - event.ptMouse.x, m_cxImage);
                pan(m_rcSource.top, m_rcSource.bottom, m_ptLast.y - event.ptMouse.y, m_cyImage);
            }
            m_ptLast = event.ptMouse;
            Compose();
            if (m_uButtonState & UISTATE_CAPTURED) {
                if (inside) m_uButtonState |= UISTATE_PUSHED;
                else m_uButtonState &= ~static_cast<UINT>(UISTATE_PUSHED);
            }
            Invalidate();
        }
        return;
    case UIEVENT_SETCURSOR:
        // Without a loaded cursor, SETCURSOR goes to the base.
        if (m_bCursor && IsEnabled() && m_pManager && m_pManager->GetHost()) {
            m_pManager->GetHost()->SetCursor(m_cursor);
            return;
        }
        break;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
        if (IsEnabled()) {
            const bool enter = event.Type == UIEVENT_MOUSEENTER;
            if (enter) m_uButtonState |= UISTATE_HOT;
            else m_uButtonState &= ~static_cast<UINT>(UISTATE_HOT);
            if (m_pManager) m_pManager->SendNotify(this, enter ? L"msenter" : L"msleave");
            Invalidate();
        }
        break;
    default:
        break;
    }
    CButtonUI::DoEvent(event);
}

void CHandImgSelectButtonUI::PaintStatusImage(HDC hDC) {
    CButtonUI::PaintStatusImage(hDC);
    if (!m_sDrawn.IsEmpty()) DrawImage(hDC, m_sDrawn);
}

// ---- CRedioMacroButtonUI ----

CControlUI* CRedioMacroButtonUI::CreateControl() { return new CRedioMacroButtonUI(); }
LPCTSTR CRedioMacroButtonUI::GetClass() const { return L"RedioMacroButton"; }
LPVOID CRedioMacroButtonUI::GetInterface(LPCTSTR pstrName) {
    return Is(pstrName, L"RedioMacroButton") ? this : CButtonUI::GetInterface(pstrName);
}
void CRedioMacroButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (Is(pstrName, L"redioimage")) m_sRedioImage = pstrValue;
    else CButtonUI::SetAttribute(pstrName, pstrValue);
}

// ---- CAudioRecordUI ----

CAudioRecordUI::CAudioRecordUI() {
    // The first 256 samples start equal to their index and the rest start at 0.
    for (int i = 0; i < kSamples; ++i) m_samples[i] = i < 256 ? i : 0;
}
CControlUI* CAudioRecordUI::CreateControl() { return new CAudioRecordUI(); }
LPCTSTR CAudioRecordUI::GetClass() const { return L"AudioRecord"; }
LPVOID CAudioRecordUI::GetInterface(LPCTSTR pstrName) {
    return Is(pstrName, L"AudioRecord") ? this : CLabelUI::GetInterface(pstrName);
}

void CAudioRecordUI::SetSample(int i, int value) {
    // An index out of range or an unchanged value is ignored, with no repaint.
    if (i < 0 || i >= kSamples || m_samples[i] == value) return;
    m_samples[i] = value;
    Invalidate();
}

bool CAudioRecordUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    RECT clip;
    if (!UIIntersectRect(&clip, rcPaint, m_rcItem)) return true;
    CRenderEngine::DrawColor(hDC, m_rcItem, 0xFFFFFFFF);
    const int width = m_rcItem.right - m_rcItem.left;
    const int h = m_rcItem.bottom - m_rcItem.top;
    // One 1 px bar is drawn every 2 px until the width runs out: 200 px shows 100 bars.
    for (int i = 0; i < kSamples && 2 * i < width; ++i) {
        // A sample of 8192 fills the height. With h 100, a sample of 4096 starts the bar halfway
        // down.
        const int top = m_rcItem.top + (h - m_samples[i] * h / 8192);
        const RECT bar{m_rcItem.left + 2 * i, top, m_rcItem.left + 2 * i + 1, m_rcItem.bottom};
        if (bar.bottom > bar.top) CRenderEngine::DrawColor(hDC, bar, 0xFF000000);
    }
    return true;
}

// ---- CChartViewUI ----

CControlUI* CChartViewUI::CreateControl() { return new CChartViewUI(); }

void CChartViewUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // The base sees every attribute first, including the ones handled below.
    CControlUI::SetAttribute(pstrName, pstrValue);
    const std::wstring name = pstrName ? pstrName : L"";
    const std::wstring value = pstrValue ? pstrValue : L"";
    if (name == L"view") {
        // Other view values leave the view as it was.
        if (value == L"pie") m_nView = 0;
        else if (value == L"histpgram") m_nView = 1;
    } else if (name == L"shadowimage") {
        m_sShadowImage = pstrValue;
    } else if (name == L"shadowimageheight") {
        // A value that is not a number gives 0.
        m_nShadowImageHeight = _wtoi(pstrValue);
    } else if (name == L"pillarimage") {
        m_sPillarImage = pstrValue;
    } else if (name == L"pillarimagewidth") {
        m_nPillarImageWidth = _wtoi(pstrValue);
    } else if (name == L"showhtml") {
        m_bShowHtml = value == L"true";
    } else if (name == L"showtext") {
        m_bShowText = value == L"true";
    } else if (name == L"font") {
        m_iFont = _wtoi(pstrValue);
    }
}

bool CChartViewUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    RECT clip;
    if (!UIIntersectRect(&clip, rcPaint, m_rcItem)) return true;
    CControlUI::DoPaint(hDC, rcPaint);
    if (m_nView == 1 && !m_sShadowImage.IsEmpty()) {
        const int raise = m_bShowText ? 25 : 0;
        CDuiString modify;
        const int w = m_rcItem.right - m_rcItem.left;
        const int h = m_rcItem.bottom - m_rcItem.top;
        // For example, h 200, text shown and shadow height 10 give dest 0,165,w,175, a strip
        // sitting 25 px above the bottom.
        modify.Format(L"dest='0,%d,%d,%d'", h - raise - m_nShadowImageHeight, w, h - raise);
        // A failed draw clears the image name, so later paints do not try it again.
        if (!DrawImage(hDC, m_sShadowImage, modify)) m_sShadowImage.Empty();
    }
    return true;
}

// ---- CWndUI ----

CControlUI* CWndUI::CreateControl() { return new CWndUI(); }
LPCTSTR CWndUI::GetClass() const { return L"Wnd"; }

void CWndUI::Attach(HWND hwnd) {
    m_hwnd = hwnd;
    Follow();
}

HWND CWndUI::Detach() {
    // The window is handed back as last placed; nothing here moves or hides it.
    HWND hwnd = m_hwnd;
    m_hwnd = nullptr;
    return hwnd;
}

void CWndUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    Follow();
}

void CWndUI::Move(SIZE szOffset, bool bNeedInvalidate) {
    CControlUI::Move(szOffset, bNeedInvalidate);
    Follow();
}

void CWndUI::SetVisible(bool bVisible) {
    CControlUI::SetVisible(bVisible);
    Follow();
}

void CWndUI::SetInternVisible(bool bVisible) {
    CControlUI::SetInternVisible(bVisible);
    Follow();
}

void CWndUI::Follow() {
    // With no window, or one already destroyed, there is nothing to follow.
    if (m_hwnd == nullptr || !::IsWindow(m_hwnd)) return;
    const RECT& rc = GetPos();
    const bool placed = rc.right > rc.left && rc.bottom > rc.top;
    // Not laid out yet: hidden until the layout gives it a place.
    const bool show = placed && IsVisible();
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    // With no layout place, the window keeps its old position and size and is only hidden.
    if (!placed) flags |= SWP_NOMOVE | SWP_NOSIZE;
    ::SetWindowPos(m_hwnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, flags);
}
