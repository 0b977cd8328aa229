// CSliderUI: a progress bar with a thumb the user drags or clicks to. While dragging it sends
// "movevaluechanged" for every new value; when the button is released (or a click, a wheel
// step or an arrow key changed the value) it sends "valuechanged".
#pragma once

#include "platform/dui/UIProgress.h"

class CSliderUI : public CProgressUI {
public:
    CSliderUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;
    void SetEnabled(bool bEnable = true) override;

    int GetChangeStep() const { return m_nStep; }
    void SetChangeStep(int step);
    // Thumb size in 96-DPI pixels.
    void SetThumbSize(SIZE szXY);
    // Thumb rectangle in window pixels.
    RECT GetThumbRect() const;
    LPCTSTR GetThumbImage() const { return m_sThumbImage.GetData(); }
    void SetThumbImage(LPCTSTR pStrImage);
    void SetThumbHotImage(LPCTSTR pStrImage);
    void SetThumbPushedImage(LPCTSTR pStrImage);
    void SetThumbColor(UICOLOR color);
    // Value the thumb would have with its centre at a point (window pixels).
    int ValueFromPoint(POINT pt) const;

    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintStatusImage(HDC hDC) override;

protected:
    void SetValueByUser(int value, LPCTSTR notification);

    SIZE m_szThumb{10, 10};  // 96 DPI
    int m_nStep = 1;
    UINT m_uThumbState = 0;
    bool m_bDragging = false;
    int m_nDragStart = 0;
    CDuiString m_sThumbImage;
    CDuiString m_sThumbHotImage;
    CDuiString m_sThumbPushedImage;
    UICOLOR m_dwThumbColor = 0;
};

// Also under the toolkit's namespace name.
namespace DuiLib {
using ::CSliderUI;
}  // namespace DuiLib
