// CDeviceKeyButtonUI: a key or light button of a device picture, and CSelectPanelUI: the area
// over such buttons where a rubber band selects them.
//
// A key button draws, over its status image, its light image tinted with the stored light state
// (DrawImageString's colour, level and flag, passed unchanged), then its key-unset and key-set
// marks when they are not hidden. It repaints itself only when what it shows changes, so a page
// may hand it the same light state on every frame at no cost.
#pragma once

#include "platform/dui/UIButton.h"
#include "platform/dui/UILayouts.h"

class CDeviceKeyButtonUI : public CButtonUI {
public:
    CDeviceKeyButtonUI();
    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void DoInit() override {}
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintStatusImage(HDC hDC) override;

    // colour as the pages pack it (red in bits 0-7, blue 8-15, green 16-23), level 0..255,
    // lit: whether the light image is drawn at all.
    void SetLightState(DWORD colour, int level, BYTE lit);
    DWORD GetLightColor() const { return m_dwLightColor; }
    int GetLightLevel() const { return m_nLightLevel; }
    BYTE GetLit() const { return m_bLit; }

    // 0 draws the mark.
    void SetKeySetHidden(int hidden);
    void SetKeyUnsetHidden(int hidden);
    void SetThirdMark(int mark);
    int GetKeySetHidden() const { return m_nKeySetHidden; }
    int GetKeyUnsetHidden() const { return m_nKeyUnsetHidden; }
    int GetThirdMark() const { return m_nThirdMark; }
    // The same three under the names the pages use.
    void SetSetImageHidden(int hidden) { SetKeySetHidden(hidden); }
    void SetUnsetImageHidden(int hidden) { SetKeyUnsetHidden(hidden); }
    void SetEditMark(int mark) { SetThirdMark(mark); }

    // Rubber-band selection; no repaint.
    void SetSelected(int selected);
    int GetSelected() const { return m_nSelected; }

    LPCTSTR GetLightImage() const { return m_sLightImage.GetData(); }
    LPCTSTR GetKeySetImage() const { return m_sKeySetImage.GetData(); }
    LPCTSTR GetKeyUnsetImage() const { return m_sKeyUnsetImage.GetData(); }

private:
    CDuiString m_sLightImage;
    CDuiString m_sKeySetImage;
    CDuiString m_sKeyUnsetImage;
    int m_nKeySetHidden = 1;
    int m_nKeyUnsetHidden = 1;
    int m_nThirdMark = 0;
    BYTE m_bLit = 0;
    DWORD m_dwLightColor = 255;
    int m_nLightLevel = 200;
    int m_nSelected = 0;
};

class CSelectPanelUI : public CVerticalLayoutUI {
public:
    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void DoEvent(TEventUI& event) override;

    // The rectangle of the last drag (window pixels).
    RECT GetSelectionRect() const { return m_rcSelect; }

private:
    bool m_bPressed = false;
    bool m_bDragging = false;
    POINT m_ptPress{0, 0};
    POINT m_ptCurrent{0, 0};
    RECT m_rcSelect{0, 0, 0, 0};
};
