// CComboUI: a drop-down list box. It owns list rows (CListLabelElementUI and the other row
// kinds) and shows the selected row's text; a click opens the drop-down list over the window,
// where a click on a row selects it. Hidden or disabled rows are skipped by the keys, the wheel
// and the list. CComboExUI adds an edit field in place of the text.
//
// Notifications: "itemselect" (wParam new index, lParam previous) when the selection changes
// and the caller asked for it; "dropdown" when the list opens. CComboExUI also sends
// "textchanged" and "return" for its edit field.
#pragma once

#include "platform/dui/UIEditText.h"
#include "platform/dui/UIList.h"

#define DUI_CTR_COMBOEX L"ComboEx"

class CComboDropUI;

class CComboUI : public CContainerUI, public IListOwnerUI {
public:
    CComboUI();
    ~CComboUI() override;
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;
    void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
    void SetEnabled(bool bEnable = true) override;
    void SetVisible(bool bVisible = true) override;
    void SetInternVisible(bool bVisible = true) override;

    // The text shown: the selected row's text.
    CDuiString GetText() const override;

    // Rows (they must offer the "ListItem" interface to be selectable).
    bool Add(CControlUI* pControl) override;
    bool AddAt(CControlUI* pControl, int iIndex) override;
    bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
    bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
    void RemoveAll() override;
    bool SetItemIndex(CControlUI* pControl, int iNewIndex) override;

    // IListOwnerUI
    TListInfoUI* GetListInfo() override { return &m_ListInfo; }
    int GetCurSel() const override { return m_iCurSel; }
    // Selects row iIndex; an index past the end selects the last row. Returns false (and
    // leaves no selection) for a negative index, an empty combo, a disabled or hidden row or
    // one that is not a list row. Selecting the current row changes nothing and sends nothing.
    bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) override;
    // The same with the notification decided by the third argument (the program's spelling).
    bool SelectItem1(int iIndex, bool bTakeFocus, bool bTriggerEvent) { return SelectItem(iIndex, bTakeFocus, bTriggerEvent); }
    bool SelectMultiItem(int iIndex, bool bTakeFocus = false) override { return SelectItem(iIndex, bTakeFocus); }
    bool UnSelectItem(int, bool = false) override { return false; }
    void DoEvent(TEventUI& event) override;

    // Wheel over the closed combo changes the selection only with scroll-select on.
    bool GetScrollSelect() const { return m_bScrollSelect; }
    void SetScrollSelect(bool bScrollSelect) { m_bScrollSelect = bScrollSelect; }
    // Drop-down box size in 96-DPI pixels (cx 0: the combo's width; cy: the most it may take).
    SIZE GetDropBoxSize() const { return m_szDropBox; }
    void SetDropBoxSize(SIZE szDropBox) { m_szDropBox = szDropBox; }
    void SetDropBoxAttributeList(LPCTSTR pstrList) { m_sDropBoxAttributes = pstrList; }
    RECT GetTextPadding() const { return m_rcTextPadding; }
    void SetTextPadding(RECT rc);

    // Opens the drop-down list (needs a window whose root is a container).
    virtual bool Activate() override;
    bool IsDropDownOpen() const { return m_pDrop != nullptr; }
    void CloseDropDown();
    // The open list's box in window pixels (empty when closed).
    RECT GetDropDownRect() const;

    // Colours of the shown text (0: the window's defaults).
    virtual void SetTextColor(UICOLOR dwColor) { m_dwTextColor = dwColor; Invalidate(); }
    virtual UICOLOR GetTextColor() const { return m_dwTextColor; }
    virtual void SetDisabledTextColor(UICOLOR dwColor) { m_dwDisabledTextColor = dwColor; Invalidate(); }
    virtual UICOLOR GetDisabledTextColor() const { return m_dwDisabledTextColor; }
    UINT GetTextStyle() const { return m_uTextStyle; }
    int GetFont() const { return m_iFont; }

    LPCTSTR GetNormalImage() const { return m_sNormalImage.GetData(); }
    void SetNormalImage(LPCTSTR pStrImage) { m_sNormalImage = pStrImage; Invalidate(); }
    void SetHotImage(LPCTSTR pStrImage) { m_sHotImage = pStrImage; Invalidate(); }
    void SetPushedImage(LPCTSTR pStrImage) { m_sPushedImage = pStrImage; Invalidate(); }
    void SetFocusedImage(LPCTSTR pStrImage) { m_sFocusedImage = pStrImage; Invalidate(); }
    void SetDisabledImage(LPCTSTR pStrImage) { m_sDisabledImage = pStrImage; Invalidate(); }

    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void Move(SIZE szOffset, bool bNeedInvalidate = true) override;
    SIZE EstimateSize(SIZE szAvailable) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;
    CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) override;

protected:
    friend class CComboDropUI;
    void RenumberFrom(int iIndex);
    // Called by the drop-down when it goes away.
    void OnDropDownClosed();

    TListInfoUI m_ListInfo;
    int m_iCurSel = -1;
    bool m_bScrollSelect = true;
    SIZE m_szDropBox{0, 150};
    CDuiString m_sDropBoxAttributes;
    RECT m_rcTextPadding{4, 0, 4, 0};  // 96 DPI
    CComboDropUI* m_pDrop = nullptr;
    CDuiString m_sNormalImage;
    CDuiString m_sHotImage;
    CDuiString m_sPushedImage;
    CDuiString m_sFocusedImage;
    CDuiString m_sDisabledImage;
    UICOLOR m_dwTextColor = 0;
    UICOLOR m_dwDisabledTextColor = 0;
    int m_iFont = -1;
    UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE | DT_LEFT | DT_END_ELLIPSIS;
};

// A combo whose text area is an edit field: typing changes the edit text (not the rows);
// choosing a row copies its text into the field. While it has the focus the keys act on the
// text as in any one-line edit (caret, Shift selection, Ctrl+A, Home and End) and the text
// scrolls to keep the caret in view; the rows change only through the open list.
class CComboExUI : public CComboUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;
    CDuiString GetEditText() const { return CDuiString(m_edit.Text()); }
    void SetEditText(LPCTSTR pstrText);
    long GetEditSelStart() const { return m_edit.SelectionStart(); }
    long GetEditSelEnd() const { return m_edit.SelectionEnd(); }
    // Pixels the text is shifted left to show the caret (0 while the field is not focused).
    int GetEditScrollX() const { return m_nScrollX; }
    bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintText(HDC hDC) override;

private:
    void OnEditChanged();
    bool HandleEditKey(const TEventUI& event);
    // The text part: the combo less its text padding and the arrow part.
    RECT EditRect() const;
    bool InArrow(POINT pt) const;
    int EditFont() const { return m_iFont >= 0 ? m_iFont : m_ListInfo.nFont; }
    int PrefixWidth(size_t chars);
    // Where the text's first character starts on the window.
    int TextOrigin();
    long CharFromPoint(POINT pt);
    void KeepCaretVisible();

    UIEditText m_edit;
    UIModifierKeys m_keys;
    int m_nScrollX = 0;
    bool m_bSelecting = false;
};

// Also under the toolkit's namespace name.
namespace DuiLib {
using ::CComboUI;
using ::CComboExUI;
}  // namespace DuiLib
