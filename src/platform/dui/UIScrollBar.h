// CScrollBarUI: a vertical or horizontal scroll bar with two step buttons, a rail and a thumb.
// Owned by a container (SetOwner), it tells the container when the user moved it; on its own
// it sends "scroll" (wParam the new position).
#pragma once

#include "platform/dui/UIContainer.h"

class CScrollBarUI : public CControlUI, public IScrollBarUI {
public:
    CScrollBarUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetEnabled(bool bEnable = true) override;
    void SetVisible(bool bVisible = true) override;

    // IScrollBarUI
    void SetOwner(CContainerUI* pOwner) override { m_pOwner = pOwner; }
    CContainerUI* GetOwner() const { return m_pOwner; }
    bool IsHorizontal() const override { return m_bHorizontal; }
    void SetHorizontal(bool bHorizontal = true) override;
    int GetScrollRange() const override { return m_nRange; }
    void SetScrollRange(int nRange) override;
    int GetScrollPos() const override { return m_nScrollPos; }
    void SetScrollPos(int nPos) override;
    void SetLineSize(int nSize) override;
    int GetLineSize() const { return m_nLineSize; }
    CControlUI* AsControl() override { return this; }

    bool GetShowButton1() const { return m_bShowButton1; }
    void SetShowButton1(bool bShow);
    bool GetShowButton2() const { return m_bShowButton2; }
    void SetShowButton2(bool bShow);
    // Window-pixel rectangles of the parts (valid after SetPos).
    RECT GetButton1Rect() const { return m_rcButton1; }
    RECT GetButton2Rect() const { return m_rcButton2; }
    RECT GetThumbRect() const { return m_rcThumb; }

    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint) override;

private:
    void Relayout();
    // Sets the position and reports it to the owner (or sends "scroll").
    void ScrollByUser(int nPos);
    void PaintPart(HDC hDC, const RECT& rc, UINT state, const CDuiString& normal, const CDuiString& hot,
                   const CDuiString& pushed, UICOLOR color);

    CContainerUI* m_pOwner = nullptr;
    bool m_bHorizontal = false;
    int m_nRange = 100;
    int m_nScrollPos = 0;
    int m_nLineSize = 8;
    bool m_bShowButton1 = true;
    bool m_bShowButton2 = true;
    RECT m_rcButton1{};
    RECT m_rcButton2{};
    RECT m_rcThumb{};
    UINT m_uButton1State = 0;
    UINT m_uButton2State = 0;
    UINT m_uThumbState = 0;
    POINT m_ptDragStart{};
    int m_nDragStartPos = 0;
    CDuiString m_sButton1Normal, m_sButton1Hot, m_sButton1Pushed;
    CDuiString m_sButton2Normal, m_sButton2Hot, m_sButton2Pushed;
    CDuiString m_sThumbNormal, m_sThumbHot, m_sThumbPushed;
    CDuiString m_sRailImage;
    UICOLOR m_dwButtonColor = 0xFFD8D8D8;
    UICOLOR m_dwThumbColor = 0xFFB0B0B0;
    UICOLOR m_dwThumbHotColor = 0xFF909090;
};

// Also under the toolkit's namespace name.
namespace DuiLib {
using ::CScrollBarUI;
}  // namespace DuiLib
