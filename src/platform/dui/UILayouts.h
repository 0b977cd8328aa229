// The layouts: vertical, horizontal, tile and tab.
//
// Vertical/horizontal: children are stacked along the axis. A child with a fixed size along
// the axis gets it (clamped to its min/max); the rest share what is left equally. Padding of a
// child is added around it; child padding separates children. Across the axis a child fills the
// container unless it has a fixed size (then it is aligned by the child (v)align). Float children
// are placed at their fixed position relative to the container's top-left and take no room.
// Content larger than the container scrolls (CContainerUI scrolling).
#pragma once

#include "platform/dui/UIContainer.h"

class CVerticalLayoutUI : public CContainerUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    SIZE EstimateSize(SIZE szAvailable) override;
};

class CHorizontalLayoutUI : public CContainerUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    SIZE EstimateSize(SIZE szAvailable) override;
};

// Children in rows of equal cells: `columns` per row (or as many `itemsize` cells as fit).
class CTileLayoutUI : public CContainerUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    int GetColumns() const { return m_nColumns; }
    void SetColumns(int nCols);
    SIZE GetItemSize() const { return m_szItem; }
    void SetItemSize(SIZE szItem);

private:
    int m_nColumns = 1;
    SIZE m_szItem{0, 0};  // 96 DPI; 0: from the columns
};

// Shows one child at a time. Selecting a page sends "tabselect" (wParam new, lParam old).
class CTabLayoutUI : public CContainerUI {
public:
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    bool Add(CControlUI* pControl) override;
    bool AddAt(CControlUI* pControl, int iIndex) override;
    bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
    bool SetItemIndex(CControlUI* pControl, int iNewIndex) override;
    void RemoveAll() override;
    int GetCurSel() const { return m_iCurSel; }
    // Selects page iIndex. Returns false (and changes nothing) for an index out of range.
    virtual bool SelectItem(int iIndex);
    virtual bool SelectItem(CControlUI* pControl);
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void DoInit() override;

private:
    int m_iCurSel = -1;
    int m_iInitSel = 0;
};
