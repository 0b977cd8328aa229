/*
 * Builds a slider on top of the progress control. The base class supplies the value, range and
 * orientation; this class adds a thumb that is drawn over the progress image, dragged with the
 * mouse, and moved by the wheel and arrow keys. GetThumbRect and ValueFromPoint map between value
 * and pixel in opposite directions over the same travel (control length minus thumb length), so
 * the thumb's centre follows the pointer. During a drag each change sends "movevaluechanged", and
 * the release sends one value-changed notification measured from the value at press. Vertical
 * sliders grow upward, with the minimum at the bottom.
 */
#include "platform/dui/UISlider.h"

#include "platform/dui/UIRender.h"

CSliderUI::CSliderUI() {
    m_uTextStyle = DT_SINGLELINE | DT_CENTER;
}

LPCTSTR CSliderUI::GetClass() const { return L"SliderUI"; }

LPVOID CSliderUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_SLIDER) == 0) return static_cast<CSliderUI*>(this);
    return CProgressUI::GetInterface(pstrName);
}

UINT CSliderUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_SETCURSOR : 0; }

void CSliderUI::SetEnabled(bool bEnable) {
    CProgressUI::SetEnabled(bEnable);
    if (!IsEnabled()) {
        m_uThumbState = 0;
        // Disabling during a drag ends it, so no release notification follows.
        m_bDragging = false;
    }
}

// Non-positive steps become 1, so the wheel and the keys always move the value.
void CSliderUI::SetChangeStep(int step) { m_nStep = step > 0 ? step : 1; }

void CSliderUI::SetThumbSize(SIZE szXY) {
    m_szThumb = szXY;
    Invalidate();
}

void CSliderUI::SetThumbImage(LPCTSTR pStrImage) {
    m_sThumbImage = pStrImage;
    Invalidate();
}

void CSliderUI::SetThumbHotImage(LPCTSTR pStrImage) {
    m_sThumbHotImage = pStrImage;
    Invalidate();
}

void CSliderUI::SetThumbPushedImage(LPCTSTR pStrImage) {
    m_sThumbPushedImage = pStrImage;
    Invalidate();
}

void CSliderUI::SetThumbColor(UICOLOR color) {
    m_dwThumbColor = color;
    Invalidate();
}

// Example: horizontal control 200 px wide, thumb 10 px, range 0..100, value 25: travel 190, so the
// thumb's left edge sits 190*25/100 = 47 px in. A vertical slider measures the same offset up from
// the bottom. The thumb is centred across the control, and an empty span leaves it at the minimum
// end.
RECT CSliderUI::GetThumbRect() const {
    const int cx = Scale(m_szThumb.cx);
    const int cy = Scale(m_szThumb.cy);
    const long long span = static_cast<long long>(m_nMax) - m_nMin;
    const long long done = static_cast<long long>(m_nValue) - m_nMin;
    RECT rc{};
    if (m_bHorizontal) {
        const int travel = (m_rcItem.right - m_rcItem.left) - cx;
        const int left = m_rcItem.left + (span > 0 ? static_cast<int>(travel * done / span) : 0);
        const int top = (m_rcItem.top + m_rcItem.bottom - cy) / 2;
        rc = {left, top, left + cx, top + cy};
    } else {
        const int travel = (m_rcItem.bottom - m_rcItem.top) - cy;
        const int top = m_rcItem.bottom - cy - (span > 0 ? static_cast<int>(travel * done / span) : 0);
        const int left = (m_rcItem.left + m_rcItem.right - cx) / 2;
        rc = {left, top, left + cx, top + cy};
    }
    return rc;
}

// The offset is measured from the thumb centre at the minimum position. Example with the numbers
// above: a pointer 101 px from the left edge gives offset 96, and (9600+95)/190 = 51, the rounded
// 50.5.
int CSliderUI::ValueFromPoint(POINT pt) const {
    const long long span = static_cast<long long>(m_nMax) - m_nMin;
    if (span <= 0) return m_nMin;
    long long offset = 0;
    long long travel = 0;
    if (m_bHorizontal) {
        const int cx = Scale(m_szThumb.cx);
        travel = (m_rcItem.right - m_rcItem.left) - cx;
        offset = pt.x - (m_rcItem.left + cx / 2);
    } else {
        const int cy = Scale(m_szThumb.cy);
        travel = (m_rcItem.bottom - m_rcItem.top) - cy;
        offset = (m_rcItem.bottom - cy / 2) - pt.y;
    }
    if (travel <= 0) return m_nMin;
    // A pointer before the minimum end gives min; one beyond the far end gives max. A pointer
    // below a vertical slider counts as negative.
    if (offset <= 0) return m_nMin;
    if (offset >= travel) return m_nMax;
    // Round to the nearest value, then to the step.
    long long value = m_nMin + (offset * span + travel / 2) / travel;
    // Steps count from m_nMin; with step 5, the 51 above becomes ((51+2)/5)*5 = 50.
    if (m_nStep > 1) value = m_nMin + ((value - m_nMin + m_nStep / 2) / m_nStep) * m_nStep;
    // Rounding to a step can overshoot: with max 99 and step 5, 98 rounds to 100 and is capped at
    // 99.
    if (value > m_nMax) value = m_nMax;
    return static_cast<int>(value);
}

// Notifies only when the value really changed, passing the new value and then the old one.
void CSliderUI::SetValueByUser(int value, LPCTSTR notification) {
    int before = m_nValue;
    SetValue(value);
    if (m_nValue != before && m_pManager != nullptr) m_pManager->SendNotify(this, notification, m_nValue, before);
}

void CSliderUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent != nullptr) m_pParent->DoEvent(event);
        else CProgressUI::DoEvent(event);
        return;
    }
    if (!IsEnabled()) {
        CProgressUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK: {
        // A press anywhere on the control starts a drag, so pressing the rail and then moving
        // keeps following the pointer.
        m_uThumbState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        m_bDragging = true;
        // The value at press is kept so the release reports the whole change, even after
        // "movevaluechanged" has reported each step.
        m_nDragStart = m_nValue;
        RECT thumb = GetThumbRect();
        // Pressing the thumb itself does not move it; pressing the rail jumps there.
        if (!UIPtInRect(thumb, event.ptMouse)) {
            int before = m_nValue;
            SetValue(ValueFromPoint(event.ptMouse));
            if (m_nValue != before && m_pManager != nullptr)
                m_pManager->SendNotify(this, L"movevaluechanged", m_nValue, before);
        }
        Invalidate();
        return;
    }
    case UIEVENT_MOUSEMOVE:
        if (m_bDragging) {
            int before = m_nValue;
            SetValue(ValueFromPoint(event.ptMouse));
            if (m_nValue != before && m_pManager != nullptr)
                m_pManager->SendNotify(this, L"movevaluechanged", m_nValue, before);
            return;
        }
        {
            // Hover is tracked only when no drag is in progress, and the slider repaints only when
            // it flips.
            bool hot = UIPtInRect(GetThumbRect(), event.ptMouse);
            bool wasHot = (m_uThumbState & UISTATE_HOT) != 0;
            if (hot != wasHot) {
                if (hot) m_uThumbState |= UISTATE_HOT;
                else m_uThumbState &= ~UISTATE_HOT;
                Invalidate();
            }
        }
        return;
    case UIEVENT_BUTTONUP:
        if (m_bDragging) {
            m_bDragging = false;
            m_uThumbState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
            // The release position sets the value once more. Dragging 20 to 60 and back to 20
            // sends "movevaluechanged" along the way but no value-changed, because the end value
            // equals the value at press.
            SetValue(ValueFromPoint(event.ptMouse));
            if (m_pManager != nullptr && m_nValue != m_nDragStart)
                m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED, m_nValue, m_nDragStart);
            Invalidate();
        }
        return;
    case UIEVENT_SCROLLWHEEL: {
        // Unlike the scroll bar, a positive wheel delta raises the value, by one step whatever the
        // delta's size.
        const short delta = static_cast<short>(HIWORD(event.wParam));
        SetValueByUser(m_nValue + (delta > 0 ? m_nStep : -m_nStep), DUI_MSGTYPE_VALUECHANGED);
        return;
    }
    case UIEVENT_KEYDOWN:
        // Left and Down lower the value and Right and Up raise it, whatever the orientation; Home
        // and End jump to the ends. Other keys go to the base class.
        switch (event.chKey) {
        case duikey::kVkLeft:
        case duikey::kVkDown: SetValueByUser(m_nValue - m_nStep, DUI_MSGTYPE_VALUECHANGED); return;
        case duikey::kVkRight:
        case duikey::kVkUp: SetValueByUser(m_nValue + m_nStep, DUI_MSGTYPE_VALUECHANGED); return;
        case duikey::kVkHome: SetValueByUser(m_nMin, DUI_MSGTYPE_VALUECHANGED); return;
        case duikey::kVkEnd: SetValueByUser(m_nMax, DUI_MSGTYPE_VALUECHANGED); return;
        default: break;
        }
        break;
    case UIEVENT_MOUSELEAVE:
        if (m_uThumbState & UISTATE_HOT) {
            m_uThumbState &= ~UISTATE_HOT;
            Invalidate();
        }
        break;
    default: break;
    }
    CProgressUI::DoEvent(event);
}

// Unparsable sizes, colours and steps are ignored; other attributes go to the progress control.
void CSliderUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    SIZE size{};
    int n = 0;
    UICOLOR color = 0;
    if (wcscmp(pstrName, L"thumbimage") == 0) SetThumbImage(pstrValue);
    else if (wcscmp(pstrName, L"thumbhotimage") == 0) SetThumbHotImage(pstrValue);
    else if (wcscmp(pstrName, L"thumbpushedimage") == 0) SetThumbPushedImage(pstrValue);
    else if (wcscmp(pstrName, L"thumbsize") == 0) {
        if (duiattr::ParseSize(pstrValue, &size)) SetThumbSize(size);
    } else if (wcscmp(pstrName, L"thumbcolor") == 0) {
        if (duiattr::ParseColor(pstrValue, &color)) SetThumbColor(color);
    } else if (wcscmp(pstrName, L"step") == 0) {
        if (duiattr::ParseInt(pstrValue, &n)) SetChangeStep(n);
    } else {
        CProgressUI::SetAttribute(pstrName, pstrValue);
    }
}

void CSliderUI::PaintStatusImage(HDC hDC) {
    // The progress image is painted first so the thumb lands on top of it.
    CProgressUI::PaintStatusImage(hDC);
    RECT thumb = GetThumbRect();
    RECT rel{thumb.left - m_rcItem.left, thumb.top - m_rcItem.top, thumb.right - m_rcItem.left,
             thumb.bottom - m_rcItem.top};
    const CDuiString* image = &m_sThumbImage;
    if ((m_uThumbState & UISTATE_PUSHED) && !m_sThumbPushedImage.IsEmpty()) image = &m_sThumbPushedImage;
    else if ((m_uThumbState & UISTATE_HOT) && !m_sThumbHotImage.IsEmpty()) image = &m_sThumbHotImage;
    // The thumb image gets a dest relative to the control, scaled back to 96 DPI. Unlike the
    // scroll bar, a thumb image that fails to draw does not fall back to the colour.
    if (!image->IsEmpty()) {
        CDPI* dpi = m_pManager != nullptr ? m_pManager->GetDPIObj() : nullptr;
        auto back = [dpi](LONG v) { return dpi != nullptr ? dpi->ScaleBack(v) : static_cast<int>(v); };
        CDuiString modify;
        modify.Format(L"dest='%d,%d,%d,%d'", back(rel.left), back(rel.top), back(rel.right), back(rel.bottom));
        DrawImage(hDC, image->GetData(), modify.GetData());
    } else if (m_dwThumbColor != 0) {
        RECT clip{};
        if (UIIntersectRect(&clip, thumb, m_rcPaint)) CRenderEngine::DrawColor(hDC, clip, m_dwThumbColor);
    }
}
