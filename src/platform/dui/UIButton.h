// CButtonUI: a label that can be clicked. A left click (press and release inside) calls
// Activate, which sends "click"; Space and Return do the same while it has focus. A button
// bound to a tab layout (BindTabLayoutName + BindTabIndex) selects that tab page when clicked.
#pragma once

#include "platform/dui/UILabel.h"

class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;
    bool Activate() override;
    void SetEnabled(bool bEnable = true) override;
    void DoEvent(TEventUI& event) override;

    LPCTSTR GetNormalImage() const { return m_sNormalImage.GetData(); }
    void SetNormalImage(LPCTSTR pStrImage);
    LPCTSTR GetHotImage() const { return m_sHotImage.GetData(); }
    void SetHotImage(LPCTSTR pStrImage);
    LPCTSTR GetPushedImage() const { return m_sPushedImage.GetData(); }
    void SetPushedImage(LPCTSTR pStrImage);
    LPCTSTR GetFocusedImage() const { return m_sFocusedImage.GetData(); }
    void SetFocusedImage(LPCTSTR pStrImage);
    LPCTSTR GetDisabledImage() const { return m_sDisabledImage.GetData(); }
    void SetDisabledImage(LPCTSTR pStrImage);
    LPCTSTR GetHotForeImage() const { return m_sHotForeImage.GetData(); }
    void SetHotForeImage(LPCTSTR pStrImage);
    void SetHotBkColor(UICOLOR dwColor) { m_dwHotBkColor = dwColor; Invalidate(); }
    UICOLOR GetHotBkColor() const { return m_dwHotBkColor; }
    void SetPushedBkColor(UICOLOR dwColor) { m_dwPushedBkColor = dwColor; Invalidate(); }
    UICOLOR GetPushedBkColor() const { return m_dwPushedBkColor; }
    void SetHotTextColor(UICOLOR dwColor) { m_dwHotTextColor = dwColor; }
    UICOLOR GetHotTextColor() const { return m_dwHotTextColor; }
    void SetPushedTextColor(UICOLOR dwColor) { m_dwPushedTextColor = dwColor; }
    UICOLOR GetPushedTextColor() const { return m_dwPushedTextColor; }
    void SetFocusedTextColor(UICOLOR dwColor) { m_dwFocusedTextColor = dwColor; }
    UICOLOR GetFocusedTextColor() const { return m_dwFocusedTextColor; }

    // Tab binding: a click selects page `index` of the tab layout named `name`.
    void BindTabIndex(int index);
    void BindTabLayoutName(LPCTSTR pTabLayoutName);
    void BindTriggerTabSel(int iSetSelectIndex = -1);
    void RemoveBindTabIndex();
    int GetBindTabLayoutIndex() const { return m_iBindTabIndex; }
    LPCTSTR GetBindTabLayoutName() const { return m_sBindTabLayoutName.GetData(); }

    SIZE EstimateSize(SIZE szAvailable) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintBkColor(HDC hDC) override;
    void PaintText(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;

protected:
    CDuiString m_sNormalImage;
    CDuiString m_sHotImage;
    CDuiString m_sHotForeImage;
    CDuiString m_sPushedImage;
    CDuiString m_sPushedForeImage;
    CDuiString m_sFocusedImage;
    CDuiString m_sDisabledImage;
    UICOLOR m_dwHotBkColor = 0;
    UICOLOR m_dwPushedBkColor = 0;
    UICOLOR m_dwHotTextColor = 0;
    UICOLOR m_dwPushedTextColor = 0;
    UICOLOR m_dwFocusedTextColor = 0;
    int m_iBindTabIndex = -1;
    CDuiString m_sBindTabLayoutName;
};
