/*
 * A clickable label that keeps hot, pushed, captured, focused and disabled bits in m_uButtonState.
 * Mouse and key events change these bits and repaint. Activation selects a bound tab page and then
 * sends a click notification. Painting chooses the background colour, text colour and images from
 * the same bits, checking pushed before hot and hot before focused.
 */
#include "platform/dui/UIButton.h"

#include "platform/dui/UILayouts.h"
#include "platform/dui/UIRender.h"
#include "platform/dui/UIUtil.h"

CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

LPCTSTR CButtonUI::GetClass() const { return L"ButtonUI"; }

LPVOID CButtonUI::GetInterface(LPCTSTR pstrName) {
    if (duiutil::EqualNoCase(pstrName, DUI_CTR_BUTTON)) return static_cast<CButtonUI*>(this);
    return CLabelUI::GetInterface(pstrName);
}

UINT CButtonUI::GetControlFlags() const {
    // A tab stop only while the keyboard is enabled; the cursor flag only while the control is
    // enabled.
    return (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | (IsEnabled() ? UIFLAG_SETCURSOR : 0);
}

bool CButtonUI::Activate() {
    // The base decides whether activation may happen; if it refuses, neither the tab switch nor
    // the click takes place.
    if (!CControlUI::Activate()) return false;
    if (m_pManager) {
        // The tab switch happens before "click", so handlers see the new page.
        BindTriggerTabSel();
        m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
    }
    return true;
}

void CButtonUI::SetEnabled(bool bEnable) {
    CControlUI::SetEnabled(bEnable);
    // Disabling drops hot, pushed and captured, so the button is not drawn pressed and a later
    // button-up cannot complete a click.
    if (!IsEnabled()) m_uButtonState &= ~static_cast<UINT>(UISTATE_HOT | UISTATE_PUSHED | UISTATE_CAPTURED);
}

void CButtonUI::DoEvent(TEventUI& event) {
    // With mouse input off, mouse events go to the parent, so a container under the button still
    // gets them.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent) m_pParent->DoEvent(event);
        else CLabelUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
        CLabelUI::DoEvent(event);
        Invalidate();
        return;
    case UIEVENT_KEYDOWN:
        if (IsKeyboardEnabled() && (event.chKey == duikey::kVkSpace || event.chKey == duikey::kVkReturn)) {
            Activate();
            return;
        }
        break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        // Captured lets the button keep following the pointer outside its rectangle until the
        // release.
        if (UIPtInRect(m_rcItem, event.ptMouse) && IsEnabled()) {
            m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
            Invalidate();
        }
        return;
    case UIEVENT_MOUSEMOVE:
        if (m_uButtonState & UISTATE_CAPTURED) {
            // While captured, pushed tracks whether the pointer is inside, so dragging out shows
            // the button raised.
            if (UIPtInRect(m_rcItem, event.ptMouse)) m_uButtonState |= UISTATE_PUSHED;
            else m_uButtonState &= ~static_cast<UINT>(UISTATE_PUSHED);
            Invalidate();
        }
        return;
    case UIEVENT_BUTTONUP:
        if (m_uButtonState & UISTATE_CAPTURED) {
            // The state is cleared before Activate, so handlers see the button released. The click
            // fires only when the release is inside: press, drag away and release cancels it.
            m_uButtonState &= ~static_cast<UINT>(UISTATE_PUSHED | UISTATE_CAPTURED);
            Invalidate();
            if (UIPtInRect(m_rcItem, event.ptMouse)) Activate();
        }
        return;
    case UIEVENT_CONTEXTMENU:
        if (IsContextMenuUsed() && m_pManager)
            m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
        return;
    case UIEVENT_MOUSEENTER:
        if (IsEnabled()) {
            m_uButtonState |= UISTATE_HOT;
            Invalidate();
        }
        return;
    case UIEVENT_MOUSELEAVE:
        // Also when disabled meanwhile: a control shut under the pointer must not stay hot.
        if (m_uButtonState & UISTATE_HOT) {
            m_uButtonState &= ~static_cast<UINT>(UISTATE_HOT);
            Invalidate();
        }
        return;
    case UIEVENT_SETCURSOR:
        if (m_pManager && m_pManager->GetHost()) m_pManager->GetHost()->SetCursor(UICursor::Hand);
        return;
    default:
        break;
    }
    CLabelUI::DoEvent(event);
}

void CButtonUI::SetNormalImage(LPCTSTR p) { m_sNormalImage = p; Invalidate(); }
void CButtonUI::SetHotImage(LPCTSTR p) { m_sHotImage = p; Invalidate(); }
void CButtonUI::SetPushedImage(LPCTSTR p) { m_sPushedImage = p; Invalidate(); }
void CButtonUI::SetFocusedImage(LPCTSTR p) { m_sFocusedImage = p; Invalidate(); }
void CButtonUI::SetDisabledImage(LPCTSTR p) { m_sDisabledImage = p; Invalidate(); }
void CButtonUI::SetHotForeImage(LPCTSTR p) { m_sHotForeImage = p; Invalidate(); }

void CButtonUI::BindTabIndex(int index) { m_iBindTabIndex = index; }
void CButtonUI::BindTabLayoutName(LPCTSTR name) { m_sBindTabLayoutName = name; }
void CButtonUI::RemoveBindTabIndex() {
    m_iBindTabIndex = -1;
    m_sBindTabLayoutName.Empty();
}

void CButtonUI::BindTriggerTabSel(int iSetSelectIndex) {
    if (m_sBindTabLayoutName.IsEmpty() || !m_pManager) return;
    // A non-negative argument overrides the bound index; bindtabindex=2 with no argument selects
    // page 2. A missing layout name, a missing manager, a negative index or a control that is not
    // a tab layout does nothing.
    int index = iSetSelectIndex >= 0 ? iSetSelectIndex : m_iBindTabIndex;
    if (index < 0) return;
    CControlUI* c = m_pManager->FindControl(m_sBindTabLayoutName);
    auto* tab = c ? static_cast<CTabLayoutUI*>(c->GetInterface(DUI_CTR_TABLAYOUT)) : nullptr;
    if (tab) tab->SelectItem(index);
}

SIZE CButtonUI::EstimateSize(SIZE szAvailable) { return CLabelUI::EstimateSize(szAvailable); }

void CButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // Names are matched in lower case. Colour and integer values apply only when they parse, so a
    // bad value keeps the old setting; unknown names go to the label.
    std::wstring n = duiutil::Lower(pstrName);
    UICOLOR c;
    int i;
    if (n == L"normalimage") SetNormalImage(pstrValue);
    else if (n == L"hotimage") SetHotImage(pstrValue);
    else if (n == L"pushedimage") SetPushedImage(pstrValue);
    else if (n == L"focusedimage") SetFocusedImage(pstrValue);
    else if (n == L"disabledimage") SetDisabledImage(pstrValue);
    else if (n == L"hotforeimage") SetHotForeImage(pstrValue);
    else if (n == L"pushedforeimage") m_sPushedForeImage = pstrValue;
    else if (n == L"hotbkcolor") { if (duiattr::ParseColor(pstrValue, &c)) SetHotBkColor(c); }
    else if (n == L"pushedbkcolor") { if (duiattr::ParseColor(pstrValue, &c)) SetPushedBkColor(c); }
    else if (n == L"hottextcolor") { if (duiattr::ParseColor(pstrValue, &c)) SetHotTextColor(c); }
    else if (n == L"pushedtextcolor") { if (duiattr::ParseColor(pstrValue, &c)) SetPushedTextColor(c); }
    else if (n == L"focusedtextcolor") { if (duiattr::ParseColor(pstrValue, &c)) SetFocusedTextColor(c); }
    else if (n == L"bindtabindex") { if (duiattr::ParseInt(pstrValue, &i)) BindTabIndex(i); }
    else if (n == L"bindtablayoutname") BindTabLayoutName(pstrValue);
    else CLabelUI::SetAttribute(pstrName, pstrValue);
}

void CButtonUI::PaintBkColor(HDC hDC) {
    UICOLOR c = 0;
    // A zero colour counts as unset. When neither the pushed nor the hot colour applies, the label
    // paints its own background.
    if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedBkColor) c = m_dwPushedBkColor;
    else if ((m_uButtonState & UISTATE_HOT) && m_dwHotBkColor) c = m_dwHotBkColor;
    if (c) {
        SIZE round = GetBorderRound();
        if (round.cx > 0 || round.cy > 0) CRenderEngine::FillRoundRect(hDC, m_rcItem, round.cx, round.cy, c);
        else CRenderEngine::DrawColor(hDC, m_rcItem, c);
        return;
    }
    CLabelUI::PaintBkColor(hDC);
}

void CButtonUI::PaintText(HDC hDC) {
    // The text colour is swapped only while the label paints, then restored, so the stored normal
    // colour survives.
    UICOLOR saved = m_dwTextColor;
    if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedTextColor) m_dwTextColor = m_dwPushedTextColor;
    else if ((m_uButtonState & UISTATE_HOT) && m_dwHotTextColor) m_dwTextColor = m_dwHotTextColor;
    else if (IsFocused() && m_dwFocusedTextColor) m_dwTextColor = m_dwFocusedTextColor;
    CLabelUI::PaintText(hDC);
    m_dwTextColor = saved;
}

void CButtonUI::PaintStatusImage(HDC hDC) {
    // Focused and disabled are refreshed here from the control's state, because no event handler
    // above sets them.
    if (IsFocused()) m_uButtonState |= UISTATE_FOCUSED;
    else m_uButtonState &= ~static_cast<UINT>(UISTATE_FOCUSED);
    if (!IsEnabled()) m_uButtonState |= UISTATE_DISABLED;
    else m_uButtonState &= ~static_cast<UINT>(UISTATE_DISABLED);

    // The first image of the state that draws wins; the normal image is the fallback.
    bool drawn = false;
    if ((m_uButtonState & UISTATE_DISABLED) && !m_sDisabledImage.IsEmpty())
        drawn = DrawImage(hDC, m_sDisabledImage);
    else if ((m_uButtonState & UISTATE_PUSHED) && !m_sPushedImage.IsEmpty())
        drawn = DrawImage(hDC, m_sPushedImage);
    else if ((m_uButtonState & UISTATE_HOT) && !m_sHotImage.IsEmpty())
        drawn = DrawImage(hDC, m_sHotImage);
    else if ((m_uButtonState & UISTATE_FOCUSED) && !m_sFocusedImage.IsEmpty())
        drawn = DrawImage(hDC, m_sFocusedImage);
    // The normal image is the fallback when no state image applies, and also when drawing the
    // state image failed.
    if (!drawn && !m_sNormalImage.IsEmpty()) DrawImage(hDC, m_sNormalImage);

    // Only one fore image is drawn: the pushed one, else the hot one, else the plain fore image.
    if ((m_uButtonState & UISTATE_PUSHED) && !m_sPushedForeImage.IsEmpty())
        DrawImage(hDC, m_sPushedForeImage);
    else if ((m_uButtonState & UISTATE_HOT) && !m_sHotForeImage.IsEmpty())
        DrawImage(hDC, m_sHotForeImage);
    else if (!m_sForeImage.IsEmpty())
        DrawImage(hDC, m_sForeImage);
}
