// CEditUI: a one-line text field edited in place: caret, selection with mouse and keys,
// maximum length, digits only, a numeric range applied when it loses the focus, password mode,
// read-only, and a tip text shown while it is empty.
//
// Notifications: "textchanged" after every change the user makes; "return" for Enter (after
// the range is applied). The window sends "setfocus"/"killfocus" as for any control.
//
// Editing (typing, the caret and the selection) is apart from the focus: taking the focus starts
// it, losing the focus ends it, and a double click starts it too, so a subclass that keeps the
// focus from starting it (a field that acts as a button) is edited after a double click.
#pragma once

#include "platform/dui/UIEditText.h"
#include "platform/dui/UILabel.h"

class CEditUI : public CLabelUI {
public:
    CEditUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;
    void SetEnabled(bool bEnable = true) override;

    CDuiString GetText() const override;
    void SetText(LPCTSTR pstrText) override;

    void SetMaxChar(UINT uMax);
    UINT GetMaxChar() const { return m_edit.GetMaxChar(); }
    void SetReadOnly(bool bReadOnly);
    bool IsReadOnly() const { return m_edit.IsReadOnly(); }
    void SetPasswordMode(bool bPasswordMode);
    bool IsPasswordMode() const { return m_bPasswordMode; }
    void SetPasswordChar(TCHAR cPasswordChar);
    TCHAR GetPasswordChar() const { return m_cPasswordChar; }
    void SetNumberOnly(bool bNumberOnly) { m_edit.SetNumberOnly(bNumberOnly); }
    bool IsNumberOnly() const { return m_edit.IsNumberOnly(); }
    void SetMinValue(int iMin) { m_edit.SetMinValue(iMin); }
    int GetMinValue() const { return static_cast<int>(m_edit.GetMinValue()); }
    void SetMaxValue(int iMax) { m_edit.SetMaxValue(iMax); }
    int GetMaxValue() const { return static_cast<int>(m_edit.GetMaxValue()); }

    // Selection, as characters: (0, -1) selects all; a start of -1 removes the selection.
    void SetSel(long nStartChar, long nEndChar);
    void SetSelAll();
    void SetReplaceSel(LPCTSTR lpszReplace);
    long GetSelStart() const { return m_edit.SelectionStart(); }
    long GetSelEnd() const { return m_edit.SelectionEnd(); }
    CDuiString GetSelText() const { return CDuiString(m_edit.SelectedText()); }

    void SetTipValue(LPCTSTR pStrTipValue);
    CDuiString GetTipValue() const;
    void SetTipValueColor(UICOLOR dwColor) { m_dwTipValueColor = dwColor; Invalidate(); }
    UICOLOR GetTipValueColor() const { return m_dwTipValueColor; }
    void SetNativeEditBkColor(UICOLOR dwBkColor) { m_dwEditBkColor = dwBkColor; Invalidate(); }
    UICOLOR GetNativeEditBkColor() const { return m_dwEditBkColor; }

    void SetNormalImage(LPCTSTR pStrImage) { m_sNormalImage = pStrImage; Invalidate(); }
    void SetHotImage(LPCTSTR pStrImage) { m_sHotImage = pStrImage; Invalidate(); }
    void SetFocusedImage(LPCTSTR pStrImage) { m_sFocusedImage = pStrImage; Invalidate(); }
    void SetDisabledImage(LPCTSTR pStrImage) { m_sDisabledImage = pStrImage; Invalidate(); }

    // True while the field takes typing: focused and editing.
    bool IsEditing() const { return IsFocused() && m_bEditing; }
    // Caret index for a window point (nearest character boundary).
    long CharFromPoint(POINT pt);

    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    SIZE EstimateSize(SIZE szAvailable) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;

protected:
    // The text as drawn (password characters in password mode).
    std::wstring DisplayText() const;
    RECT TextRect() const;
    int PrefixWidth(size_t chars);
    void KeepCaretVisible();
    void TextChangedByUser();
    bool HandleKey(TEventUI& event);

    UIEditText m_edit;
    UIModifierKeys m_keys;
    bool m_bPasswordMode = false;
    TCHAR m_cPasswordChar = L'*';
    bool m_bSelecting = false;
    bool m_bEditing = false;
    int m_nScrollX = 0;  // pixels the text is shifted left to show the caret
    CDuiString m_sTipValue;
    UICOLOR m_dwTipValueColor = 0xFFBAC0C5;
    UICOLOR m_dwEditBkColor = 0;
    UICOLOR m_dwSelectionColor = 0xFF3399FF;
    CDuiString m_sNormalImage;
    CDuiString m_sHotImage;
    CDuiString m_sFocusedImage;
    CDuiString m_sDisabledImage;
};

// CRichEditUI: the rich edit as the program uses it: an edit with text, tip text and read-only.
class CRichEditUI : public CEditUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
};

// Also under the toolkit's namespace name.
namespace DuiLib {
using ::CEditUI;
using ::CRichEditUI;
}  // namespace DuiLib
