/*
 * Implements the device key button and the rubber-band panel over it. A key button takes its three
 * images from skin attributes. It turns a double click into a pressed look and a "dbclick"
 * notification, and paints its light and marks over the button's own status image. The panel
 * follows press, move and release. A drag builds a rectangle, and on release every direct
 * DeviceKeyButton child is marked selected or not by whether its position meets that rectangle. It
 * then repaints and sends "click_select_end", so a page reading GetSelected in that handler sees
 * the new selection.
 */
#include "panels/DeviceKeyButton.h"

#include <algorithm>
#include <cwchar>

#include "panels/PanelControls.h"
#include "platform/dui/UIRender.h"
#include "platform/win32/text.h"

CORVANE_PANEL_CREATOR(CDeviceKeyButtonUI)
CORVANE_PANEL_CREATOR(CSelectPanelUI)

CDeviceKeyButtonUI::CDeviceKeyButtonUI() = default;

CControlUI* CDeviceKeyButtonUI::CreateControl() { return new CDeviceKeyButtonUI(); }

LPCTSTR CDeviceKeyButtonUI::GetClass() const { return L"DeviceKeyButton"; }

LPVOID CDeviceKeyButtonUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && lstrcmpiW(pstrName, L"DeviceKeyButton") == 0) return this;
    return CButtonUI::GetInterface(pstrName);
}

// Only these three names are handled here; any other attribute goes to the base button unchanged.
// Each image set here repaints, even when the value is the same.
void CDeviceKeyButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    CDuiString* image = nullptr;
    if (lstrcmpiW(pstrName, L"lightimage") == 0) image = &m_sLightImage;
    else if (lstrcmpiW(pstrName, L"keysetimage") == 0) image = &m_sKeySetImage;
    else if (lstrcmpiW(pstrName, L"keyunsetimage") == 0) image = &m_sKeyUnsetImage;
    if (!image) return CButtonUI::SetAttribute(pstrName, pstrValue);
    *image = pstrValue;
    Invalidate();
}

void CDeviceKeyButtonUI::DoEvent(TEventUI& event) {
    // An enabled double click inside the button leaves it pushed and captured and notifies
    // "dbclick"; the base button never sees it.
    if (event.Type == UIEVENT_DBLCLICK && IsEnabled() && UIPtInRect(m_rcItem, event.ptMouse)) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        if (m_pManager) m_pManager->SendNotify(this, L"dbclick");
        Invalidate();
        return;
    }
    // A double click outside the button or while it is disabled is swallowed as well.
    if (event.Type == UIEVENT_DBLCLICK) return;
    CButtonUI::DoEvent(event);
}

// Lit is compared only as zero or not: going from 1 to 2 with the same colour and level does not
// repaint, though the new value is stored. With no light image nothing is drawn, so nothing is
// repainted.
void CDeviceKeyButtonUI::SetLightState(DWORD colour, int level, BYTE lit) {
    // Only what is drawn counts: an unlit button shows no colour or level.
    const bool shownChanged = (lit != 0) != (m_bLit != 0) || (lit && (colour != m_dwLightColor || level != m_nLightLevel));
    m_dwLightColor = colour;
    m_nLightLevel = level;
    m_bLit = lit;
    if (shownChanged && !m_sLightImage.IsEmpty()) Invalidate();
}

void CDeviceKeyButtonUI::SetKeySetHidden(int hidden) {
    if (hidden == m_nKeySetHidden) return;
    m_nKeySetHidden = hidden;
    Invalidate();
}

void CDeviceKeyButtonUI::SetKeyUnsetHidden(int hidden) {
    if (hidden == m_nKeyUnsetHidden) return;
    m_nKeyUnsetHidden = hidden;
    Invalidate();
}

void CDeviceKeyButtonUI::SetThirdMark(int mark) {
    if (mark == m_nThirdMark) return;
    m_nThirdMark = mark;
    Invalidate();
}

// Stores only. The panel repaints once after it has set every button.
void CDeviceKeyButtonUI::SetSelected(int selected) {
    if (selected != m_nSelected) m_nSelected = selected;
}

// Drawing order: status image, light, then the unset mark, then the set mark on top.
void CDeviceKeyButtonUI::PaintStatusImage(HDC hDC) {
    CButtonUI::PaintStatusImage(hDC);
    if (m_bLit && !m_sLightImage.IsEmpty())
        CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, m_sLightImage, nullptr, m_dwLightColor,
                                       m_nLightLevel, m_bLit);
    if (!m_nKeyUnsetHidden && !m_sKeyUnsetImage.IsEmpty()) DrawImage(hDC, m_sKeyUnsetImage);
    if (!m_nKeySetHidden && !m_sKeySetImage.IsEmpty()) DrawImage(hDC, m_sKeySetImage);
}

CControlUI* CSelectPanelUI::CreateControl() { return new CSelectPanelUI(); }

LPCTSTR CSelectPanelUI::GetClass() const { return L"SelectPanel"; }

LPVOID CSelectPanelUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && lstrcmpiW(pstrName, L"SelectPanel") == 0) return this;
    return CVerticalLayoutUI::GetInterface(pstrName);
}

void CSelectPanelUI::DoEvent(TEventUI& event) {
    CVerticalLayoutUI::DoEvent(event);
    switch (event.Type) {
    // A press is recorded only while the panel is enabled, so a disabled panel never starts a
    // drag.
    case UIEVENT_BUTTONDOWN:
        if (IsEnabled()) {
            m_bPressed = true;
            m_ptPress = event.ptMouse;
        }
        break;
    case UIEVENT_MOUSEMOVE:
        // Only a move away from the press point starts a drag.
        if (m_bPressed && (event.ptMouse.x != m_ptPress.x || event.ptMouse.y != m_ptPress.y)) m_bDragging = true;
        if (m_bDragging) {
            m_ptCurrent = event.ptMouse;
            // The corners are ordered whatever way the drag went: press (50,40) and pointer
            // (20,60) give {20,40,50,60}.
            m_rcSelect = RECT{std::min(m_ptPress.x, m_ptCurrent.x), std::min(m_ptPress.y, m_ptCurrent.y),
                              std::max(m_ptPress.x, m_ptCurrent.x), std::max(m_ptPress.y, m_ptCurrent.y)};
            Invalidate();
        }
        break;
    // A release without a drag only clears the press. Selections stay as they were and nothing is
    // notified.
    case UIEVENT_BUTTONUP: {
        m_bPressed = false;
        if (!m_bDragging) break;
        m_bDragging = false;
        m_ptPress = m_ptCurrent;
        // Buttons outside the rectangle are set to 0, so each drag replaces the earlier selection.
        // The class test is case-sensitive and looks at direct children only.
        for (int i = 0; i < GetCount(); ++i) {
            CControlUI* child = GetItemAt(i);
            if (std::wcscmp(child->GetClass(), L"DeviceKeyButton") != 0) continue;
            RECT overlap;
            static_cast<CDeviceKeyButtonUI*>(child)->SetSelected(UIIntersectRect(&overlap, child->GetPos(), m_rcSelect) ? 1 : 0);
        }
        Invalidate();
        if (m_pManager) m_pManager->SendNotify(this, L"click_select_end");
        break;
    }
    default:
        break;
    }
}
