// COptionUI: a button with a selected state. Options sharing a group name in one window are
// exclusive: selecting one clears the others. An option bound to a tab layout
// (BindTabLayoutName + BindTabIndex) shows its page whenever it becomes selected.
// CCheckBoxUI: an option that toggles and also reports "checkclick" when the user clicks it.
#pragma once

#include "platform/dui/UIButton.h"

class COptionUI : public CButtonUI {
public:
    COptionUI();
    ~COptionUI() override;
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
    bool Activate() override;
    void SetEnabled(bool bEnable = true) override;

    LPCTSTR GetGroup() const { return m_sGroupName.GetData(); }
    // Joining a group clears this option's selection when another member is selected.
    void SetGroup(LPCTSTR pStrGroupName = nullptr);
    bool IsSelected() const { return m_bSelected; }
    // Selects or clears the option; "selectchanged" is sent only when bTriggerEvent and the
    // state changed. Selecting clears the other options of the group (each of them notifies
    // too, when bTriggerEvent).
    virtual void Selected(bool bSelected, bool bTriggerEvent = true);

    LPCTSTR GetSelectedImage() const { return m_sSelectedImage.GetData(); }
    void SetSelectedImage(LPCTSTR pStrImage);
    LPCTSTR GetSelectedHotImage() const { return m_sSelectedHotImage.GetData(); }
    void SetSelectedHotImage(LPCTSTR pStrImage);
    LPCTSTR GetSelectedForeImage() const { return m_sSelectedForeImage.GetData(); }
    void SetSelectedForeImage(LPCTSTR pStrImage);
    void SetSelectedTextColor(UICOLOR dwTextColor) { m_dwSelectedTextColor = dwTextColor; }
    UICOLOR GetSelectedTextColor() const { return m_dwSelectedTextColor; }
    void SetSelectedBkColor(UICOLOR dwBkColor);
    UICOLOR GetSelectBkColor() const { return m_dwSelectedBkColor; }

    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintBkColor(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;

protected:
    void ClearGroupSiblings(bool bTriggerEvent);
    void ShowBoundTab();

    bool m_bSelected = false;
    CDuiString m_sGroupName;
    CDuiString m_sSelectedImage;
    CDuiString m_sSelectedHotImage;
    CDuiString m_sSelectedPushedImage;
    CDuiString m_sSelectedForeImage;
    UICOLOR m_dwSelectedTextColor = 0;
    UICOLOR m_dwSelectedBkColor = 0;
};

class CCheckBoxUI : public COptionUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    bool Activate() override;
    void SetCheck(bool bCheck, bool bTriggerEvent = true) { Selected(bCheck, bTriggerEvent); }
    bool GetCheck() const { return IsSelected(); }
};

// Also under the toolkit's namespace name.
namespace DuiLib {
using ::COptionUI;
using ::CCheckBoxUI;
}  // namespace DuiLib
