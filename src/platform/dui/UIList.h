// Lists: CListUI (a scrolling vertical list of rows with an optional column header), CListExUI,
// and the row types CListLabelElementUI (one text), CListTextElementUI (one text per column)
// and CListContainerElementUI (a row of child controls). Rows answer the "ListItem" interface;
// the list and the combo box own them through the "IListOwner" interface.
//
// Notifications: "itemselect" (wParam new index, lParam previous) when the selection changes
// and the caller asked for it; "itemclick" when a row is clicked; "itemactivate" when a row is
// double-clicked or Return is pressed on it.
#pragma once

#include <vector>

#include "platform/dui/UILayouts.h"

#define DUI_CTR_LISTITEM L"ListItem"
#define DUI_CTR_ILISTOWNER L"IListOwner"
#define DUI_CTR_LISTHEADER L"ListHeader"
#define DUI_CTR_LISTHEADERITEM L"ListHeaderItem"
#define DUI_CTR_LISTELEMENT L"ListElement"
#define DUI_CTR_LISTLABELELEMENT L"ListLabelElement"
#define DUI_CTR_LISTTEXTELEMENT L"ListTextElement"
#define DUI_CTR_LISTCONTAINERELEMENT L"ListContainerElement"
#define DUI_CTR_LISTEX L"ListEx"

// How the rows of a list (or a combo's drop-down) look; shared by every row of the owner.
struct TListInfoUI {
    int nColumns = 0;
    RECT rcColumn[32]{};
    int nFont = -1;
    UINT uTextStyle = DT_VCENTER | DT_SINGLELINE;
    RECT rcTextPadding{4, 0, 4, 0};  // 96 DPI
    UICOLOR dwTextColor = 0;
    UICOLOR dwBkColor = 0;
    CDuiString sBkImage;
    UICOLOR dwSelectedTextColor = 0;
    UICOLOR dwSelectedBkColor = 0;
    CDuiString sSelectedImage;
    UICOLOR dwHotTextColor = 0;
    UICOLOR dwHotBkColor = 0;
    CDuiString sHotImage;
    UICOLOR dwDisabledTextColor = 0;
    UICOLOR dwDisabledBkColor = 0;
    UICOLOR dwLineColor = 0;
    bool bMultiExpandable = false;
};

// Sets a row-look attribute ("itemtextcolor", "itemselectedbkcolor", "itemfont", ...) on a
// TListInfoUI. Returns false when the name is not one of them.
bool SetListInfoAttribute(TListInfoUI& info, LPCTSTR pstrName, LPCTSTR pstrValue);

class IListOwnerUI {
public:
    virtual ~IListOwnerUI() = default;
    virtual TListInfoUI* GetListInfo() = 0;
    virtual int GetCurSel() const = 0;
    virtual bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) = 0;
    virtual bool SelectMultiItem(int iIndex, bool bTakeFocus = false) = 0;
    virtual bool UnSelectItem(int iIndex, bool bOthers = false) = 0;
    // Events of rows that the owner handles (wheel, keys).
    virtual void DoEvent(TEventUI& event) = 0;
};

class IListItemUI {
public:
    virtual ~IListItemUI() = default;
    virtual int GetIndex() const = 0;
    virtual void SetIndex(int iIndex) = 0;
    virtual IListOwnerUI* GetOwner() = 0;
    virtual void SetOwner(CControlUI* pOwner) = 0;
    virtual bool IsSelected() const = 0;
    virtual bool Select(bool bSelect = true) = 0;
    virtual bool SelectMulti(bool bSelect = true) = 0;
    virtual bool IsExpanded() const = 0;
    virtual bool Expand(bool bExpand = true) = 0;
    virtual void DrawItemText(HDC hDC, const RECT& rcItem) = 0;
};

// A column heading; its width gives the column's width.
class CListHeaderItemUI : public CControlUI {
public:
    CListHeaderItemUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    SIZE EstimateSize(SIZE szAvailable) override;
    void PaintText(HDC hDC) override;

private:
    UICOLOR m_dwTextColor = 0;
    int m_iFont = -1;
    UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE | DT_CENTER;
};

class CListHeaderUI : public CHorizontalLayoutUI {
public:
    CListHeaderUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    SIZE EstimateSize(SIZE szAvailable) override;
};

class CListUI : public CVerticalLayoutUI, public IListOwnerUI {
public:
    CListUI();
    ~CListUI() override;
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;

    // Rows. A ListHeader added here becomes the column header (not a row).
    bool Add(CControlUI* pControl) override;
    bool AddAt(CControlUI* pControl, int iIndex) override;
    bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
    bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
    void RemoveAll() override;
    bool SetItemIndex(CControlUI* pControl, int iNewIndex) override;
    CListHeaderUI* GetHeader() const { return m_pHeader; }

    // IListOwnerUI
    TListInfoUI* GetListInfo() override { return &m_ListInfo; }
    int GetCurSel() const override { return m_iCurSel; }
    // Selects row iIndex (-1 clears). Returns false for a missing, hidden or disabled row.
    bool SelectItem(int iIndex, bool bTakeFocus = false, bool bTriggerEvent = true) override;
    bool SelectMultiItem(int iIndex, bool bTakeFocus = false) override;
    bool UnSelectItem(int iIndex, bool bOthers = false) override;
    void DoEvent(TEventUI& event) override;
    // Selects the row and activates it ("itemactivate").
    bool SelectItemActivate(int iIndex);
    bool IsMultiSelect() const { return m_bMultiSel; }
    void SetMultiSelect(bool bMultiSel);
    std::vector<int> GetSelectedItems() const;

    // Scrolls so that row iIndex is fully visible.
    void EnsureVisible(int iIndex);
    // Scrolls by a pixel offset.
    void Scroll(int dx, int dy);

    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint) override;
    void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
    CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) override;

protected:
    void RenumberFrom(int iIndex);
    void UpdateColumns();

    CListHeaderUI* m_pHeader = nullptr;
    TListInfoUI m_ListInfo;
    int m_iCurSel = -1;
    bool m_bMultiSel = false;
    std::vector<int> m_aSelItems;
};

class CListExUI : public CListUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    // Gets the list ready for rows: makes sure there is a one-column layout when no header
    // was given. Safe to call more than once.
    void InitListCtrl();
};

// Base of the rows that draw themselves (no children).
class CListElementUI : public CControlUI, public IListItemUI {
public:
    CListElementUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;
    void SetEnabled(bool bEnable = true) override;
    void SetVisible(bool bVisible = true) override;
    bool Activate() override;

    int GetIndex() const override { return m_iIndex; }
    void SetIndex(int iIndex) override { m_iIndex = iIndex; }
    IListOwnerUI* GetOwner() override { return m_pOwner; }
    void SetOwner(CControlUI* pOwner) override;
    bool IsSelected() const override { return m_bSelected; }
    bool Select(bool bSelect = true) override;
    bool SelectMulti(bool bSelect = true) override;
    bool IsExpanded() const override { return false; }
    bool Expand(bool) override { return false; }

    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    // Background of the row by state (selected, hot, disabled, normal).
    virtual void DrawItemBk(HDC hDC, const RECT& rcItem);

protected:
    int m_iIndex = -1;
    bool m_bSelected = false;
    IListOwnerUI* m_pOwner = nullptr;
};

class CListLabelElementUI : public CListElementUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    SIZE EstimateSize(SIZE szAvailable) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint) override;
    void DrawItemText(HDC hDC, const RECT& rcItem) override;
};

class CListTextElementUI : public CListLabelElementUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    // Text of a column (column 0 is also the row's text).
    CDuiString GetText(int iIndex) const;
    void SetText(int iIndex, LPCTSTR pstrText);
    using CListLabelElementUI::GetText;
    using CListLabelElementUI::SetText;
    void DrawItemText(HDC hDC, const RECT& rcItem) override;

private:
    std::vector<CDuiString> m_aTexts;
};

// A row laid out horizontally from child controls.
class CListContainerElementUI : public CHorizontalLayoutUI, public IListItemUI {
public:
    CListContainerElementUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;
    void SetEnabled(bool bEnable = true) override;
    void SetVisible(bool bVisible = true) override;
    bool Activate() override;

    int GetIndex() const override { return m_iIndex; }
    void SetIndex(int iIndex) override { m_iIndex = iIndex; }
    IListOwnerUI* GetOwner() override { return m_pOwner; }
    void SetOwner(CControlUI* pOwner) override;
    bool IsSelected() const override { return m_bSelected; }
    bool Select(bool bSelect = true) override;
    bool SelectMulti(bool bSelect = true) override;
    bool IsExpanded() const override { return false; }
    bool Expand(bool) override { return false; }

    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint) override;
    void DrawItemText(HDC hDC, const RECT& rcItem) override;
    virtual void DrawItemBk(HDC hDC, const RECT& rcItem);

protected:
    int m_iIndex = -1;
    bool m_bSelected = false;
    IListOwnerUI* m_pOwner = nullptr;
};

// Shared row behaviour for the two row kinds.
namespace duilist {
// Background colour or image of a row in its state; draws into rcItem clipped to rcPaint.
void DrawRowBk(CControlUI* row, HDC hDC, const RECT& rcItem, const RECT& rcPaint, TListInfoUI* info,
               bool selected, UINT state);
// Text colour of a row in its state (0: the manager's default).
UICOLOR RowTextColor(CControlUI* row, TListInfoUI* info, bool selected, UINT state);
}  // namespace duilist

// Also under the toolkit's namespace name.
namespace DuiLib {
using ::CListUI;
using ::CListExUI;
using ::CListHeaderUI;
using ::CListHeaderItemUI;
using ::CListElementUI;
using ::CListLabelElementUI;
using ::CListTextElementUI;
using ::CListContainerElementUI;
using ::IListOwnerUI;
using ::IListItemUI;
using ::TListInfoUI;
}  // namespace DuiLib
