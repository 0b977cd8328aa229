// CProgressUI: a bar filled in proportion to its value between min and max (horizontal from the
// left, vertical from the bottom), drawn with a fore colour or a fore image.
#pragma once

#include "platform/dui/UILabel.h"

class CProgressUI : public CLabelUI {
public:
    CProgressUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;

    bool IsHorizontal() const { return m_bHorizontal; }
    void SetHorizontal(bool bHorizontal = true);
    int GetMinValue() const { return m_nMin; }
    // Keeps min <= max and the value inside them.
    void SetMinValue(int nMin);
    int GetMaxValue() const { return m_nMax; }
    void SetMaxValue(int nMax);
    int GetValue() const { return m_nValue; }
    // Clamped to [min, max].
    virtual void SetValue(int nValue);
    LPCTSTR GetForeImage() const { return m_sForeImage.GetData(); }
    UICOLOR GetForeColor() const { return m_dwForeColor; }
    void SetForeColor(UICOLOR dwColor);
    bool IsStretchForeImage() const { return m_bStretchForeImage; }
    void SetStretchForeImage(bool bStretch = true);

    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintStatusImage(HDC hDC) override;

protected:
    // The filled part of the control, in window pixels.
    RECT GetFilledRect() const;

    bool m_bHorizontal = true;
    bool m_bStretchForeImage = true;
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nValue = 0;
    UICOLOR m_dwForeColor = 0;
};

// Also under the toolkit's namespace name.
namespace DuiLib {
using ::CProgressUI;
}  // namespace DuiLib
