// CContainerUI: a control with children, an inset, child padding and alignment, and optional
// scrolling. The vertical, horizontal, tile and tab layouts derive from it (UILayouts.h).
#pragma once

#include <vector>

#include "platform/dui/UIControl.h"

class CContainerUI;

// What a container needs of a scroll bar. The scroll bar control (CScrollBarUI) implements it
// and answers GetInterface(DUI_CTR_SCROLLBAR) with static_cast<IScrollBarUI*>(this).
class IScrollBarUI {
public:
    virtual ~IScrollBarUI() = default;
    virtual void SetOwner(CContainerUI* pOwner) = 0;
    virtual bool IsHorizontal() const = 0;
    virtual void SetHorizontal(bool bHorizontal) = 0;
    virtual int GetScrollRange() const = 0;
    virtual void SetScrollRange(int nRange) = 0;
    virtual int GetScrollPos() const = 0;
    virtual void SetScrollPos(int nPos) = 0;
    virtual void SetLineSize(int nSize) = 0;
    // The bar as a control (for layout and painting).
    virtual CControlUI* AsControl() = 0;
};

// Operations every container offers (GetInterface(L"IContainer")).
class IContainerUI {
public:
    virtual ~IContainerUI() = default;
    virtual CControlUI* GetItemAt(int iIndex) const = 0;
    virtual int GetItemIndex(CControlUI* pControl) const = 0;
    virtual bool SetItemIndex(CControlUI* pControl, int iNewIndex) = 0;
    virtual int GetCount() const = 0;
    virtual bool Add(CControlUI* pControl) = 0;
    virtual bool AddAt(CControlUI* pControl, int iIndex) = 0;
    virtual bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) = 0;
    virtual bool RemoveAt(int iIndex, bool bDoNotDestroy = false) = 0;
    virtual void RemoveAll() = 0;
};

class CContainerUI : public CControlUI, public IContainerUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;

    // ---- children (a container owns what is added to it) ----
    CControlUI* GetItemAt(int iIndex) const override;
    int GetItemIndex(CControlUI* pControl) const override;
    bool SetItemIndex(CControlUI* pControl, int iNewIndex) override;
    int GetCount() const override;
    // Takes ownership. Adding null fails; a control is never in two containers.
    bool Add(CControlUI* pControl) override;
    bool AddAt(CControlUI* pControl, int iIndex) override;
    // Destroys the control unless bDoNotDestroy (then the caller owns it again).
    bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
    bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
    void RemoveAll() override;
    // With auto-destroy off, removed children are handed back instead of destroyed.
    bool IsAutoDestroy() const { return m_bAutoDestroy; }
    void SetAutoDestroy(bool bAuto) { m_bAutoDestroy = bAuto; }

    // ---- spacing and alignment ----
    virtual RECT GetInset() const;
    virtual void SetInset(RECT rcInset);
    virtual int GetChildPadding() const;
    virtual void SetChildPadding(int iPadding);
    // DT_LEFT / DT_CENTER / DT_RIGHT for horizontal placement of children.
    virtual UINT GetChildAlign() const { return m_iChildAlign; }
    virtual void SetChildAlign(UINT iAlign);
    // DT_TOP / DT_VCENTER / DT_BOTTOM.
    virtual UINT GetChildVAlign() const { return m_iChildVAlign; }
    virtual void SetChildVAlign(UINT iVAlign);
    virtual bool IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
    virtual void SetMouseChildEnabled(bool bEnable = true) { m_bMouseChildEnabled = bEnable; }

    // ---- scrolling ----
    // Scroll position and range in pixels (0,0 when the content fits).
    virtual SIZE GetScrollPos() const;
    virtual SIZE GetScrollRange() const;
    virtual void SetScrollPos(SIZE szPos, bool bMsg = true);
    virtual void SetScrollStepSize(int nSize) { m_nScrollStepSize = nSize; }
    virtual int GetScrollStepSize() const;
    virtual void LineUp();
    virtual void LineDown();
    virtual void PageUp();
    virtual void PageDown();
    virtual void HomeUp();
    virtual void EndDown();
    virtual void LineLeft();
    virtual void LineRight();
    // Shows scroll bars (created through the control factory as "ScrollBar" when registered;
    // without a scroll bar class the container still scrolls by wheel and by these calls).
    virtual void EnableScrollBar(bool bEnableVertical = true, bool bEnableHorizontal = false);
    IScrollBarUI* GetVerticalScrollBar() const { return m_pVerticalScrollBar; }
    IScrollBarUI* GetHorizontalScrollBar() const { return m_pHorizontalScrollBar; }
    // Called by a scroll bar when the user moved it.
    virtual void OnScrollBarChanged(IScrollBarUI* pBar);
    // Hook for derived layouts: content size after layout, to set the scroll ranges.
    virtual void ProcessScrollBar(RECT rc, int cxRequired, int cyRequired);

    // ---- control overrides ----
    void DoEvent(TEventUI& event) override;
    void SetVisible(bool bVisible = true) override;
    void SetInternVisible(bool bVisible = true) override;
    void SetEnabled(bool bEnable = true) override;
    void SetMouseEnabled(bool bEnable = true) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void Move(SIZE szOffset, bool bNeedInvalidate = true) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
    CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) override;
    SIZE EstimateSize(SIZE szAvailable) override;

    // Finds the next or previous selectable (enabled, visible) child from an index.
    virtual int FindSelectable(int iIndex, bool bForward = true) const;
    // Sub-control by name in this subtree (convenience over the paint manager).
    CControlUI* FindSubControl(LPCTSTR pstrSubControlName);

protected:
    // Lays out float children against this container's rectangle.
    void SetFloatPos(int iIndex);
    // The rectangle children are laid out in: the item minus inset and scroll bars.
    RECT GetContentRect() const;

    std::vector<CControlUI*> m_items;
    RECT m_rcInset{0, 0, 0, 0};  // 96 DPI
    int m_iChildPadding = 0;     // 96 DPI
    UINT m_iChildAlign = DT_LEFT;
    UINT m_iChildVAlign = DT_TOP;
    bool m_bAutoDestroy = true;
    bool m_bMouseChildEnabled = true;
    int m_nScrollStepSize = 0;
    SIZE m_szScrollPos{0, 0};
    SIZE m_szScrollRange{0, 0};
    bool m_bScrollProcess = false;
    IScrollBarUI* m_pVerticalScrollBar = nullptr;
    IScrollBarUI* m_pHorizontalScrollBar = nullptr;
    bool m_bVScrollWanted = false;
    bool m_bHScrollWanted = false;
};
