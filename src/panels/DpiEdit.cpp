#include "panels/DpiEdit.h"

#include "panels/PanelControls.h"
#include "platform/dui/UIRender.h"

CORVANE_PANEL_CREATOR(CDPIEditUI)
CORVANE_PANEL_CREATOR(CCloudShareListItemUI)

CControlUI* CDPIEditUI::CreateControl() { return new CDPIEditUI(); }

LPCTSTR CDPIEditUI::GetClass() const { return L"CDPIEditUI"; }

bool CDPIEditUI::Activate() {
    if (!CEditUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK, 0, 0);
    return true;
}

void CDPIEditUI::DoEvent(TEventUI& event) {
    // Taking the focus does not start editing: a press is a click; a double click edits.
    if (event.Type == UIEVENT_SETFOCUS && IsEnabled()) return CControlUI::DoEvent(event);
    if (event.Type == UIEVENT_BUTTONDOWN) {
        Activate();
        return;
    }
    const bool enter = event.Type == UIEVENT_KEYDOWN && static_cast<UINT>(event.chKey) == duikey::kVkReturn && IsEditing();
    CEditUI::DoEvent(event);
    // Enter takes the value as leaving the field does: the field gives up the focus, and its
    // "killfocus" stores and writes the value.
    if (enter && IsFocused() && m_pManager) m_pManager->SetFocus(nullptr);
}

CControlUI* CCloudShareListItemUI::CreateControl() { return new CCloudShareListItemUI(); }

LPCTSTR CCloudShareListItemUI::GetClass() const { return L"CloudShareListItemUI"; }

bool CCloudShareListItemUI::Activate() {
    // The row's own activation already reports "itemactivate"; report it once.
    if (!CHorizontalLayoutUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMACTIVATE, 0, 0);
    return true;
}

void CCloudShareListItemUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_MOUSEENTER:
        if (IsEnabled()) {
            m_uButtonState |= UISTATE_HOT;
            Invalidate();
        }
        return;
    case UIEVENT_MOUSELEAVE:
        if (m_uButtonState & UISTATE_HOT) {
            m_uButtonState &= ~static_cast<UINT>(UISTATE_HOT);
            Invalidate();
        }
        return;
    case UIEVENT_CONTEXTMENU:
        if (IsContextMenuUsed() && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
        return;
    default:
        CListContainerElementUI::DoEvent(event);
    }
}

void CCloudShareListItemUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
    CListContainerElementUI::DrawItemBk(hDC, rcItem);
    if (IsSelected() || !(m_uButtonState & UISTATE_HOT) || !m_pOwner) return;
    const TListInfoUI* info = m_pOwner->GetListInfo();
    if (info && !info->sHotImage.IsEmpty()) CRenderEngine::DrawRect(hDC, m_rcItem, 1, info->dwLineColor);
}
