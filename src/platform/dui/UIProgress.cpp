/*
 * Keeps a value clamped between min and max and paints the share of the control it covers.
 * GetFilledRect turns the value into a rectangle that grows from the left edge, or from the bottom
 * when vertical. PaintStatusImage fills that rectangle with the fore colour and then the fore
 * image. The setters keep min <= max and clamp the value again, then invalidate so the next paint
 * shows the change. Skin attributes reach the same setters through SetAttribute, and unknown names
 * fall through to the label.
 */
#include "platform/dui/UIProgress.h"

#include "platform/dui/UIRender.h"

// Label text defaults to one line centred both ways, so any caption sits in the middle of the bar.
CProgressUI::CProgressUI() { m_uTextStyle = DT_SINGLELINE | DT_CENTER | DT_VCENTER; }

LPCTSTR CProgressUI::GetClass() const { return L"ProgressUI"; }

LPVOID CProgressUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_PROGRESS) == 0) return static_cast<CProgressUI*>(this);
    return CLabelUI::GetInterface(pstrName);
}

void CProgressUI::SetHorizontal(bool bHorizontal) {
    if (m_bHorizontal == bHorizontal) return;
    m_bHorizontal = bHorizontal;
    Invalidate();
}

void CProgressUI::SetMinValue(int nMin) {
    m_nMin = nMin;
    // Raising min above max drags max along, and SetValue clamps the value again: with 0..100 and
    // value 50, SetMinValue(80) gives value 80, and SetMinValue(150) gives max 150 and value 150.
    if (m_nMax < m_nMin) m_nMax = m_nMin;
    SetValue(m_nValue);
    Invalidate();
}

void CProgressUI::SetMaxValue(int nMax) {
    m_nMax = nMax;
    if (m_nMin > m_nMax) m_nMin = m_nMax;
    SetValue(m_nValue);
    Invalidate();
}

void CProgressUI::SetValue(int nValue) {
    if (nValue < m_nMin) nValue = m_nMin;
    if (nValue > m_nMax) nValue = m_nMax;
    // An unchanged value returns without invalidating, so repeated updates to the same value cause
    // no repaint.
    if (nValue == m_nValue) return;
    m_nValue = nValue;
    Invalidate();
}

void CProgressUI::SetForeColor(UICOLOR dwColor) {
    m_dwForeColor = dwColor;
    Invalidate();
}

void CProgressUI::SetStretchForeImage(bool bStretch) {
    m_bStretchForeImage = bStretch;
    Invalidate();
}

void CProgressUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    int n = 0;
    UICOLOR color = 0;
    // Attributes apply in the order given: value=150 before max=200 is clamped to the default max
    // of 100 and stays 100 after max rises.
    if (wcscmp(pstrName, L"hor") == 0) SetHorizontal(duiattr::ParseBool(pstrValue));
    else if (wcscmp(pstrName, L"min") == 0) {
        if (duiattr::ParseInt(pstrValue, &n)) SetMinValue(n);
    } else if (wcscmp(pstrName, L"max") == 0) {
        if (duiattr::ParseInt(pstrValue, &n)) SetMaxValue(n);
    } else if (wcscmp(pstrName, L"value") == 0) {
        if (duiattr::ParseInt(pstrValue, &n)) SetValue(n);
    } else if (wcscmp(pstrName, L"forecolor") == 0) {
        if (duiattr::ParseColor(pstrValue, &color)) SetForeColor(color);
    } else if (wcscmp(pstrName, L"isstretchfore") == 0) {
        SetStretchForeImage(duiattr::ParseBool(pstrValue));
    } else {
        CLabelUI::SetAttribute(pstrName, pstrValue);
    }
}

RECT CProgressUI::GetFilledRect() const {
    RECT rc = m_rcItem;
    // The range is computed in long long so INT_MIN..INT_MAX and the product with the pixel size
    // below cannot overflow.
    const long long span = static_cast<long long>(m_nMax) - m_nMin;
    // An empty range gives a zero-size rectangle, so PaintStatusImage draws nothing.
    if (span <= 0) {
        if (m_bHorizontal) rc.right = rc.left;
        else rc.top = rc.bottom;
        return rc;
    }
    const long long done = static_cast<long long>(m_nValue) - m_nMin;
    if (m_bHorizontal) {
        // Example: left 10, right 110, range 0..200, value 50 gives 100*50/200 = 25, so right =
        // 35.
        rc.right = rc.left + static_cast<LONG>((rc.right - rc.left) * done / span);
    } else {
        rc.top = rc.bottom - static_cast<LONG>((rc.bottom - rc.top) * done / span);
    }
    return rc;
}

void CProgressUI::PaintStatusImage(HDC hDC) {
    RECT filled = GetFilledRect();
    // At value == min the rectangle is empty and neither colour nor image is painted.
    if (filled.right <= filled.left || filled.bottom <= filled.top) return;
    if (m_dwForeColor != 0) {
        RECT clip{};
        if (UIIntersectRect(&clip, filled, m_rcPaint)) CRenderEngine::DrawColor(hDC, clip, m_dwForeColor);
    }
    if (m_sForeImage.IsEmpty()) return;
    // The fore image fills the done part: stretched over it, or cut from the full-size image.
    CDuiString modify;
    // The filled part, as offsets from the control's top-left corner.
    RECT rel{filled.left - m_rcItem.left, filled.top - m_rcItem.top, filled.right - m_rcItem.left,
             filled.bottom - m_rcItem.top};
    CDPI* dpi = m_pManager != nullptr ? m_pManager->GetDPIObj() : nullptr;
    // Turns window pixels back through the manager's DPI object; with no manager the offsets are
    // used as they are.
    auto back = [dpi](LONG v) { return dpi != nullptr ? dpi->ScaleBack(v) : static_cast<int>(v); };
    if (m_bStretchForeImage) {
        modify.Format(L"dest='%d,%d,%d,%d'", back(rel.left), back(rel.top), back(rel.right), back(rel.bottom));
    } else {
        // Source equals dest, so the image is not squeezed: only the part of the full-size image
        // under the filled area shows.
        modify.Format(L"dest='%d,%d,%d,%d' source='%d,%d,%d,%d'", back(rel.left), back(rel.top), back(rel.right),
                      back(rel.bottom), back(rel.left), back(rel.top), back(rel.right), back(rel.bottom));
    }
    DrawImage(hDC, m_sForeImage.GetData(), modify.GetData());
}
