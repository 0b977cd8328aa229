/*
 * Implements a scroll bar control: it lays out two step buttons and a proportional thumb inside
 * its rectangle, turns mouse input into position changes, and paints each part from images or
 * fallback colours. Setters that change the geometry call Relayout, which recomputes the button
 * and thumb rectangles from m_rcItem, the range and the position. DoEvent and DoPaint only read
 * those rectangles, so Relayout has to run after any such change. User-driven moves go through
 * ScrollByUser, which reports to the owner container or else sends a scroll notification. The
 * position is kept within 0..range.
 */
#include "platform/dui/UIScrollBar.h"

#include <algorithm>

#include "platform/dui/UIRender.h"

CScrollBarUI::CScrollBarUI() { m_cxyFixed = SIZE{12, 12}; }

LPCTSTR CScrollBarUI::GetClass() const { return L"ScrollBarUI"; }

// The two names return differently cast pointers: the interface pointer for the scroll bar control
// name, the concrete class for "ScrollBarControl"; with multiple inheritance these addresses can
// differ.
LPVOID CScrollBarUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_SCROLLBAR) == 0) return static_cast<IScrollBarUI*>(this);
    if (wcscmp(pstrName, L"ScrollBarControl") == 0) return static_cast<CScrollBarUI*>(this);
    return CControlUI::GetInterface(pstrName);
}

void CScrollBarUI::SetEnabled(bool bEnable) {
    CControlUI::SetEnabled(bEnable);
    // Disabling clears pushed, hot and captured states, so a thumb drag in progress stops and
    // every part paints in its normal look.
    if (!IsEnabled()) m_uButton1State = m_uButton2State = m_uThumbState = 0;
}

void CScrollBarUI::SetVisible(bool bVisible) {
    if (IsVisible() == bVisible) return;
    CControlUI::SetVisible(bVisible);
}

void CScrollBarUI::SetHorizontal(bool bHorizontal) {
    m_bHorizontal = bHorizontal;
    Relayout();
    NeedParentUpdate();
}

// A negative range becomes 0, and the position is pulled down into the new range without any
// notification.
void CScrollBarUI::SetScrollRange(int nRange) {
    m_nRange = std::max(0, nRange);
    if (m_nScrollPos > m_nRange) m_nScrollPos = m_nRange;
    Relayout();
    Invalidate();
}

// No notification is sent here; only ScrollByUser reports changes. An unchanged position skips the
// relayout and repaint.
void CScrollBarUI::SetScrollPos(int nPos) {
    nPos = std::clamp(nPos, 0, m_nRange);
    if (nPos == m_nScrollPos) return;
    m_nScrollPos = nPos;
    Relayout();
    Invalidate();
}

// Zero or negative sizes become 1, so button clicks and the wheel always move by at least one
// unit.
void CScrollBarUI::SetLineSize(int nSize) { m_nLineSize = nSize > 0 ? nSize : 1; }

void CScrollBarUI::SetShowButton1(bool bShow) {
    m_bShowButton1 = bShow;
    Relayout();
    Invalidate();
}

void CScrollBarUI::SetShowButton2(bool bShow) {
    m_bShowButton2 = bShow;
    Relayout();
    Invalidate();
}

// Relayout must follow the base SetPos because every part rectangle is derived from the new
// m_rcItem.
void CScrollBarUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    Relayout();
}

// Button length equals the bar's thickness, and thumb length is the visible share of the track.
// Horizontal and vertical bars share this computation along different axes.
void CScrollBarUI::Relayout() {
    const RECT& rc = m_rcItem;
    if (m_bHorizontal) {
        const int button = rc.bottom - rc.top;
        // A hidden button collapses to an empty rectangle at the edge, so the track then starts or
        // ends at the bar's edge.
        m_rcButton1 = m_bShowButton1 ? RECT{rc.left, rc.top, rc.left + button, rc.bottom} : RECT{rc.left, rc.top, rc.left, rc.bottom};
        m_rcButton2 = m_bShowButton2 ? RECT{rc.right - button, rc.top, rc.right, rc.bottom} : RECT{rc.right, rc.top, rc.right, rc.bottom};
        const int track = m_rcButton2.left - m_rcButton1.right;
        const int whole = rc.right - rc.left;
        // Example: bar 200 px long and 12 px thick, range 300, both buttons shown: the track is
        // 176 px and the thumb is 176*200/500 = 70 px. The products use long long so large ranges
        // cannot overflow int.
        int thumb = m_nRange + whole > 0 ? static_cast<int>(static_cast<long long>(track) * whole / (m_nRange + whole)) : track;
        // The thumb is kept at least a button length long, but never longer than the track. When
        // the bar is shorter than its two buttons, the track is negative and the thumb collapses
        // to zero.
        thumb = std::clamp(thumb, std::min(button, track), std::max(track, 0));
        // The offset spreads the free travel (track minus thumb) over the range: with the numbers
        // above and position 150, the thumb starts 106*150/300 = 53 px after button 1. With a
        // range of 0, the thumb sits at the start.
        const int left = m_rcButton1.right + (m_nRange > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * m_nScrollPos / m_nRange) : 0);
        m_rcThumb = RECT{left, rc.top, left + thumb, rc.bottom};
    } else {
        // Vertical bar: the same computation along y, with buttons as tall as the bar is wide.
        const int button = rc.right - rc.left;
        m_rcButton1 = m_bShowButton1 ? RECT{rc.left, rc.top, rc.right, rc.top + button} : RECT{rc.left, rc.top, rc.right, rc.top};
        m_rcButton2 = m_bShowButton2 ? RECT{rc.left, rc.bottom - button, rc.right, rc.bottom} : RECT{rc.left, rc.bottom, rc.right, rc.bottom};
        const int track = m_rcButton2.top - m_rcButton1.bottom;
        const int whole = rc.bottom - rc.top;
        int thumb = m_nRange + whole > 0 ? static_cast<int>(static_cast<long long>(track) * whole / (m_nRange + whole)) : track;
        thumb = std::clamp(thumb, std::min(button, track), std::max(track, 0));
        const int top = m_rcButton1.bottom + (m_nRange > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * m_nScrollPos / m_nRange) : 0);
        m_rcThumb = RECT{rc.left, top, rc.right, top + thumb};
    }
}

// Reports only a real change; for example, clicking button 1 at position 0 sends nothing. An owner
// takes precedence; otherwise the notification carries the new position and then the old one.
void CScrollBarUI::ScrollByUser(int nPos) {
    int before = m_nScrollPos;
    SetScrollPos(nPos);
    if (m_nScrollPos == before) return;
    if (m_pOwner != nullptr) m_pOwner->OnScrollBarChanged(this);
    else if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_SCROLL, m_nScrollPos, before);
}

void CScrollBarUI::DoEvent(TEventUI& event) {
    // While the mouse is disabled, mouse events go to the owner container's DoEvent, or to the
    // base class when there is no owner; other events fall through to the checks below.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pOwner != nullptr) m_pOwner->DoEvent(event);
        else CControlUI::DoEvent(event);
        return;
    }
    if (!IsEnabled()) {
        CControlUI::DoEvent(event);
        return;
    }
    // A page is the bar's whole length in pixels, buttons included, and is what a click on the
    // rail scrolls by.
    const int page = m_bHorizontal ? (m_rcItem.right - m_rcItem.left) : (m_rcItem.bottom - m_rcItem.top);
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        // The buttons are hit-tested before the thumb, so they win where rectangles touch.
        if (UIPtInRect(m_rcButton1, event.ptMouse)) {
            m_uButton1State |= UISTATE_PUSHED;
            ScrollByUser(m_nScrollPos - m_nLineSize);
        } else if (UIPtInRect(m_rcButton2, event.ptMouse)) {
            m_uButton2State |= UISTATE_PUSHED;
            ScrollByUser(m_nScrollPos + m_nLineSize);
        } else if (UIPtInRect(m_rcThumb, event.ptMouse)) {
            // The drag anchor (pointer and position at press) lets each move be computed from the
            // start rather than step by step, so rounding errors do not build up.
            m_uThumbState |= UISTATE_PUSHED | UISTATE_CAPTURED;
            m_ptDragStart = event.ptMouse;
            m_nDragStartPos = m_nScrollPos;
        } else {
            // A click on the rail pages toward the click: before the thumb scrolls back one page,
            // after it scrolls forward.
            bool before = m_bHorizontal ? event.ptMouse.x < m_rcThumb.left : event.ptMouse.y < m_rcThumb.top;
            ScrollByUser(m_nScrollPos + (before ? -page : page));
        }
        Invalidate();
        return;
    // Releasing the button anywhere clears the pushed state of all parts and ends any thumb drag.
    case UIEVENT_BUTTONUP:
        m_uButton1State &= ~UISTATE_PUSHED;
        m_uButton2State &= ~UISTATE_PUSHED;
        m_uThumbState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        return;
    case UIEVENT_MOUSEMOVE:
        if (m_uThumbState & UISTATE_CAPTURED) {
            // The free travel here matches the denominator Relayout uses for the thumb offset, so
            // the thumb stays under the pointer. With 106 px of free travel and range 300, a 53 px
            // move adds 150. When the thumb fills the track, free travel is 0 and dragging does
            // nothing.
            const int track = m_bHorizontal ? (m_rcButton2.left - m_rcButton1.right) - (m_rcThumb.right - m_rcThumb.left)
                                            : (m_rcButton2.top - m_rcButton1.bottom) - (m_rcThumb.bottom - m_rcThumb.top);
            const int moved = m_bHorizontal ? event.ptMouse.x - m_ptDragStart.x : event.ptMouse.y - m_ptDragStart.y;
            if (track > 0) ScrollByUser(m_nDragStartPos + static_cast<int>(static_cast<long long>(moved) * m_nRange / track));
            return;
        }
        {
            // The hover state updates only when no drag is in progress, and the bar repaints only
            // when that state flips.
            UINT hot = UIPtInRect(m_rcThumb, event.ptMouse) ? UISTATE_HOT : 0;
            if ((m_uThumbState & UISTATE_HOT) != hot) {
                m_uThumbState = (m_uThumbState & ~UISTATE_HOT) | hot;
                Invalidate();
            }
        }
        return;
    case UIEVENT_MOUSELEAVE:
        m_uThumbState &= ~UISTATE_HOT;
        Invalidate();
        return;
    case UIEVENT_SCROLLWHEEL: {
        // The delta is the signed high word of wParam. A positive delta scrolls toward 0, and any
        // size of delta moves exactly three lines.
        const short delta = static_cast<short>(HIWORD(event.wParam));
        ScrollByUser(m_nScrollPos + (delta > 0 ? -m_nLineSize * 3 : m_nLineSize * 3));
        return;
    }
    default: break;
    }
    CControlUI::DoEvent(event);
}

// Attributes apply in order, so value='250' given before range='500' is clamped against the
// default range of 100 and ends at 100. Unparsable numbers and colours are ignored.
void CScrollBarUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    int n = 0;
    UICOLOR color = 0;
    if (wcscmp(pstrName, L"hor") == 0) SetHorizontal(duiattr::ParseBool(pstrValue));
    else if (wcscmp(pstrName, L"linesize") == 0) {
        if (duiattr::ParseInt(pstrValue, &n)) SetLineSize(n);
    } else if (wcscmp(pstrName, L"range") == 0) {
        if (duiattr::ParseInt(pstrValue, &n)) SetScrollRange(n);
    } else if (wcscmp(pstrName, L"value") == 0) {
        if (duiattr::ParseInt(pstrValue, &n)) SetScrollPos(n);
    } else if (wcscmp(pstrName, L"showbutton1") == 0) SetShowButton1(duiattr::ParseBool(pstrValue));
    else if (wcscmp(pstrName, L"showbutton2") == 0) SetShowButton2(duiattr::ParseBool(pstrValue));
    else if (wcscmp(pstrName, L"button1normalimage") == 0) m_sButton1Normal = pstrValue;
    else if (wcscmp(pstrName, L"button1hotimage") == 0) m_sButton1Hot = pstrValue;
    else if (wcscmp(pstrName, L"button1pushedimage") == 0) m_sButton1Pushed = pstrValue;
    else if (wcscmp(pstrName, L"button2normalimage") == 0) m_sButton2Normal = pstrValue;
    else if (wcscmp(pstrName, L"button2hotimage") == 0) m_sButton2Hot = pstrValue;
    else if (wcscmp(pstrName, L"button2pushedimage") == 0) m_sButton2Pushed = pstrValue;
    else if (wcscmp(pstrName, L"thumbnormalimage") == 0) m_sThumbNormal = pstrValue;
    else if (wcscmp(pstrName, L"thumbhotimage") == 0) m_sThumbHot = pstrValue;
    else if (wcscmp(pstrName, L"thumbpushedimage") == 0) m_sThumbPushed = pstrValue;
    else if (wcscmp(pstrName, L"railnormalimage") == 0) m_sRailImage = pstrValue;
    else if (wcscmp(pstrName, L"buttoncolor") == 0) {
        if (duiattr::ParseColor(pstrValue, &color)) m_dwButtonColor = color;
    } else if (wcscmp(pstrName, L"thumbcolor") == 0) {
        if (duiattr::ParseColor(pstrValue, &color)) m_dwThumbColor = color;
    } else if (wcscmp(pstrName, L"thumbhotcolor") == 0) {
        if (duiattr::ParseColor(pstrValue, &color)) m_dwThumbHotColor = color;
    } else {
        CControlUI::SetAttribute(pstrName, pstrValue);
    }
}

void CScrollBarUI::PaintPart(HDC hDC, const RECT& rc, UINT state, const CDuiString& normal, const CDuiString& hot,
                             const CDuiString& pushed, UICOLOR color) {
    // Empty rectangles, such as a collapsed thumb, are skipped.
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    const CDuiString* image = &normal;
    // The pushed image beats the hot image; an empty state image falls back to the normal one.
    if ((state & UISTATE_PUSHED) && !pushed.IsEmpty()) image = &pushed;
    else if ((state & UISTATE_HOT) && !hot.IsEmpty()) image = &hot;
    if (!image->IsEmpty()) {
        CDPI* dpi = m_pManager != nullptr ? m_pManager->GetDPIObj() : nullptr;
        auto back = [dpi](LONG v) { return dpi != nullptr ? dpi->ScaleBack(v) : static_cast<int>(v); };
        CDuiString modify;
        // Image strings take dest relative to the control at 96 DPI, so the part's window
        // rectangle is made relative and then scaled back through the DPI object.
        modify.Format(L"dest='%d,%d,%d,%d'", back(rc.left - m_rcItem.left), back(rc.top - m_rcItem.top),
                      back(rc.right - m_rcItem.left), back(rc.bottom - m_rcItem.top));
        // When the image string is empty, invalid or cannot be loaded, the part is filled with the
        // fallback colour instead; a colour of 0 draws nothing.
        if (DrawImage(hDC, image->GetData(), modify.GetData())) return;
    }
    RECT clip{};
    if (color != 0 && UIIntersectRect(&clip, rc, m_rcPaint)) CRenderEngine::DrawColor(hDC, clip, color);
}

bool CScrollBarUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    // m_rcPaint becomes the visible part of the bar; PaintPart clips its colour fills to it.
    if (!UIIntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return true;
    PaintBkColor(hDC);
    // Paint order puts later parts on top: background, rail, buttons, thumb, border.
    PaintBkImage(hDC);
    if (!m_sRailImage.IsEmpty()) DrawImage(hDC, m_sRailImage.GetData());
    if (m_bShowButton1) PaintPart(hDC, m_rcButton1, m_uButton1State, m_sButton1Normal, m_sButton1Hot, m_sButton1Pushed, m_dwButtonColor);
    if (m_bShowButton2) PaintPart(hDC, m_rcButton2, m_uButton2State, m_sButton2Normal, m_sButton2Hot, m_sButton2Pushed, m_dwButtonColor);
    // With a range of 0 there is nothing to scroll and no thumb is drawn. Both hot and pushed
    // states use the hot colour.
    if (m_nRange > 0) {
        PaintPart(hDC, m_rcThumb, m_uThumbState, m_sThumbNormal, m_sThumbHot, m_sThumbPushed,
                  (m_uThumbState & (UISTATE_HOT | UISTATE_PUSHED)) ? m_dwThumbHotColor : m_dwThumbColor);
    }
    PaintBorder(hDC);
    return true;
}
