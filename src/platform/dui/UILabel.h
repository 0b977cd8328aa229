// CLabelUI: one line (or wrapped lines) of text with font, colours, alignment and ellipsis.
// CTextUI: a multi-line label (word break on by default).
#pragma once

#include "platform/dui/UIControl.h"

class CLabelUI : public CControlUI {
public:
    CLabelUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetText(LPCTSTR pstrText) override;

    // DT_* flags.
    void SetTextStyle(UINT uStyle);
    UINT GetTextStyle() const { return m_uTextStyle; }
    void SetTextColor(UICOLOR dwTextColor);
    UICOLOR GetTextColor() const { return m_dwTextColor; }
    void SetDisabledTextColor(UICOLOR dwTextColor);
    UICOLOR GetDisabledTextColor() const { return m_dwDisabledTextColor; }
    // Font id of the manager's font table (-1: the default font).
    void SetFont(int index);
    int GetFont() const { return m_iFont; }
    RECT GetTextPadding() const { return m_rcTextPadding; }
    void SetTextPadding(RECT rc);
    bool IsShowHtml() const { return false; }

    SIZE EstimateSize(SIZE szAvailable) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintText(HDC hDC) override;

protected:
    UICOLOR m_dwTextColor = 0;
    UICOLOR m_dwDisabledTextColor = 0;
    int m_iFont = -1;
    UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
    RECT m_rcTextPadding{0, 0, 0, 0};  // 96 DPI
};

class CTextUI : public CLabelUI {
public:
    CTextUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
};
