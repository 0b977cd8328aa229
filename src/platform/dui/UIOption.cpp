/*
 * Adds a selected state to a button. Selected sets or clears the state bit, clears the other
 * members of the same group by walking the window's whole control tree, shows a bound tab page and
 * notifies. Group clearing also runs when a selected option gets its group or joins a window, so
 * it still happens when the option had no manager yet. Painting swaps in the selected colours and
 * images. CCheckBoxUI adds a "checkclick" notification after each activation.
 */
#include "platform/dui/UIOption.h"

#include "platform/dui/UILayouts.h"
#include "platform/dui/UIRender.h"

namespace {

struct GroupSearch {
    const wchar_t* group;
    COptionUI* self;
    std::vector<COptionUI*> found;
};

// Callback for FindControl. Returning null never ends the walk, so every option of the searched
// group except this one is gathered.
CControlUI* CollectGroupMember(CControlUI* pControl, LPVOID pData) {
    auto* search = static_cast<GroupSearch*>(pData);
    auto* option = static_cast<COptionUI*>(pControl->GetInterface(DUI_CTR_OPTION));
    if (option != nullptr && option != search->self && wcscmp(option->GetGroup(), search->group) == 0) {
        search->found.push_back(option);
    }
    return nullptr;  // keep walking
}

// A chosen option that is shut keeps its choice in sight on a darker ground.
UICOLOR Darker(UICOLOR c) {
    // Halves each colour channel and keeps the alpha. The mask drops the bit each channel receives
    // from the one above it. For example, 0xFF80C0FF becomes 0xFF40607F.
    const UICOLOR rgb = c & 0x00FFFFFF;
    return (c & 0xFF000000) | ((rgb >> 1) & 0x007F7F7F);
}

}  // namespace

COptionUI::COptionUI() = default;

COptionUI::~COptionUI() = default;

LPCTSTR COptionUI::GetClass() const { return L"OptionUI"; }

LPVOID COptionUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_OPTION) == 0) return static_cast<COptionUI*>(this);
    return CButtonUI::GetInterface(pstrName);
}

void COptionUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    CButtonUI::SetManager(pManager, pParent, bInit);
    // A selected member that joins a window settles the group there.
    if (m_bSelected && !m_sGroupName.IsEmpty()) ClearGroupSiblings(false);
}

void COptionUI::SetGroup(LPCTSTR pStrGroupName) {
    m_sGroupName = pStrGroupName != nullptr ? pStrGroupName : L"";
    if (m_bSelected && !m_sGroupName.IsEmpty()) ClearGroupSiblings(false);
}

void COptionUI::ClearGroupSiblings(bool bTriggerEvent) {
    // Without a manager or root there is no tree to search. SetManager runs this again once the
    // option joins a window.
    if (m_pManager == nullptr || m_pManager->GetRoot() == nullptr) return;
    GroupSearch search{m_sGroupName.GetData(), this, {}};
    m_pManager->GetRoot()->FindControl(CollectGroupMember, &search, UIFIND_ALL);
    // Each member is cleared with the same bTriggerEvent, so each one sends its own selectchanged
    // when asked to.
    for (COptionUI* other : search.found) other->Selected(false, bTriggerEvent);
}

void COptionUI::ShowBoundTab() {
    // A negative index or an empty layout name means there is no binding. A named control that is
    // not a tab layout is left alone.
    if (m_pManager == nullptr || m_iBindTabIndex < 0 || m_sBindTabLayoutName.IsEmpty()) return;
    CControlUI* found = m_pManager->FindControl(m_sBindTabLayoutName.GetData());
    auto* tab = found != nullptr ? static_cast<CTabLayoutUI*>(found->GetInterface(DUI_CTR_TABLAYOUT)) : nullptr;
    if (tab != nullptr) tab->SelectItem(m_iBindTabIndex);
}

void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
    // Unchanged states return at once. This also stops the clearing from recursing, since a
    // sibling being cleared never clears others.
    if (m_bSelected == bSelected) return;
    m_bSelected = bSelected;
    if (m_bSelected) m_uButtonState |= UISTATE_SELECTED;
    else m_uButtonState &= ~UISTATE_SELECTED;
    if (m_bSelected && !m_sGroupName.IsEmpty()) ClearGroupSiblings(bTriggerEvent);
    if (m_bSelected) ShowBoundTab();
    if (bTriggerEvent && m_pManager != nullptr) {
        m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED, m_bSelected ? 1 : 0, 0);
    }
    Invalidate();
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate()) return false;
    // A grouped option can only be selected by a click, like a radio button, while an ungrouped
    // one toggles.
    if (!m_sGroupName.IsEmpty()) Selected(true);
    else Selected(!m_bSelected);
    return true;
}

void COptionUI::SetEnabled(bool bEnable) {
    CButtonUI::SetEnabled(bEnable);
    // The selected bit is set again after the base call, so a disabled chosen option still draws
    // as chosen.
    if (!IsEnabled() && m_bSelected) m_uButtonState |= UISTATE_SELECTED;
}

void COptionUI::SetSelectedImage(LPCTSTR pStrImage) {
    m_sSelectedImage = pStrImage;
    Invalidate();
}

void COptionUI::SetSelectedHotImage(LPCTSTR pStrImage) {
    m_sSelectedHotImage = pStrImage;
    Invalidate();
}

void COptionUI::SetSelectedForeImage(LPCTSTR pStrImage) {
    m_sSelectedForeImage = pStrImage;
    Invalidate();
}

void COptionUI::SetSelectedBkColor(UICOLOR dwBkColor) {
    m_dwSelectedBkColor = dwBkColor;
    Invalidate();
}

void COptionUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    UICOLOR color = 0;
    // Unknown names fall through to CButtonUI. The selected attribute changes the state without
    // notifying, and colours that fail to parse are ignored.
    if (wcscmp(pstrName, L"group") == 0) SetGroup(pstrValue);
    else if (wcscmp(pstrName, L"selected") == 0) Selected(duiattr::ParseBool(pstrValue), false);
    else if (wcscmp(pstrName, L"selectedimage") == 0) SetSelectedImage(pstrValue);
    else if (wcscmp(pstrName, L"selectedhotimage") == 0) SetSelectedHotImage(pstrValue);
    else if (wcscmp(pstrName, L"selectedpushedimage") == 0) m_sSelectedPushedImage = pstrValue;
    else if (wcscmp(pstrName, L"selectedforeimage") == 0) SetSelectedForeImage(pstrValue);
    else if (wcscmp(pstrName, L"selectedbkcolor") == 0) {
        if (duiattr::ParseColor(pstrValue, &color)) SetSelectedBkColor(color);
    } else if (wcscmp(pstrName, L"selectedtextcolor") == 0) {
        if (duiattr::ParseColor(pstrValue, &color)) SetSelectedTextColor(color);
    } else {
        CButtonUI::SetAttribute(pstrName, pstrValue);
    }
}

void COptionUI::PaintBkColor(HDC hDC) {
    // A selected background colour of 0 counts as unset, and the button's own background is drawn.
    if (m_bSelected && m_dwSelectedBkColor != 0) {
        CRenderEngine::DrawColor(hDC, m_rcPaint, IsEnabled() ? m_dwSelectedBkColor : Darker(m_dwSelectedBkColor));
        return;
    }
    CButtonUI::PaintBkColor(hDC);
}

void COptionUI::PaintStatusImage(HDC hDC) {
    if (m_bSelected) {
        const CDuiString* image = &m_sSelectedImage;
        // The pushed image wins over the hot one. With no selected image at all, the plain button
        // images are drawn and the selected fore image goes over them.
        if ((m_uButtonState & UISTATE_PUSHED) && !m_sSelectedPushedImage.IsEmpty()) image = &m_sSelectedPushedImage;
        else if ((m_uButtonState & UISTATE_HOT) && !m_sSelectedHotImage.IsEmpty()) image = &m_sSelectedHotImage;
        if (!image->IsEmpty()) {
            DrawImage(hDC, image->GetData());
            if (!m_sSelectedForeImage.IsEmpty()) DrawImage(hDC, m_sSelectedForeImage.GetData());
            return;
        }
    }
    CButtonUI::PaintStatusImage(hDC);
    if (m_bSelected && !m_sSelectedForeImage.IsEmpty()) DrawImage(hDC, m_sSelectedForeImage.GetData());
}

void COptionUI::PaintText(HDC hDC) {
    if (m_bSelected && !IsEnabled() && m_dwSelectedBkColor != 0) {
        // The disabled text colour is made for the plain ground: on the chosen one it would vanish.
        UICOLOR old = m_dwDisabledTextColor;
        // Falls back to the normal text colour when no selected text colour is set. The stored
        // colour is restored after painting, so the setting itself is unchanged.
        m_dwDisabledTextColor = m_dwSelectedTextColor != 0 ? m_dwSelectedTextColor : m_dwTextColor;
        CButtonUI::PaintText(hDC);
        m_dwDisabledTextColor = old;
        return;
    }
    if (m_bSelected && m_dwSelectedTextColor != 0) {
        UICOLOR old = m_dwTextColor;
        m_dwTextColor = m_dwSelectedTextColor;
        CButtonUI::PaintText(hDC);
        m_dwTextColor = old;
        return;
    }
    CButtonUI::PaintText(hDC);
}

LPCTSTR CCheckBoxUI::GetClass() const { return L"CheckBoxUI"; }

LPVOID CCheckBoxUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_CHECKBOX) == 0) return static_cast<CCheckBoxUI*>(this);
    return COptionUI::GetInterface(pstrName);
}

bool CCheckBoxUI::Activate() {
    if (!COptionUI::Activate()) return false;
    // Sent after the option has toggled, so wParam carries the new state: 1 for checked, 0 for
    // clear.
    if (m_pManager != nullptr) m_pManager->SendNotify(this, L"checkclick", IsSelected() ? 1 : 0, 0);
    return true;
}
