// Small controls the skin places: a ring progress, two image buttons (one pans a large image),
// a record button, a level graph, a chart and a host for an outside window.
#pragma once

#include "platform/dui/UIButton.h"
#include "platform/dui/UILabel.h"
#include "platform/dui/UIProgress.h"

// A ring: background disc, the value as a sector from the bottom clockwise, a white inner disc
// 10 pixels in. Nothing but the background when the range is empty.
class CCircleProgressUI : public CProgressUI {
public:
    static CControlUI* CreateControl();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void PaintBkColor(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;
    // The sector's sweep in whole degrees, 0..360; -1 when the range is empty.
    int GetSweep() const;
};

// A button that draws a "handimage" over its status image and reports the pointer entering
// and leaving ("msenter", "msleave"). The delete badge images are kept but never shown.
class CHandImgButtonUI : public CButtonUI {
public:
    static CControlUI* CreateControl();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintStatusImage(HDC hDC) override;
    LPCTSTR GetHandImage() const { return m_sHandImage.GetData(); }

protected:
    // Enter and leave: hot state, notification, repaint. True when the event was one of them.
    bool HandleHover(TEventUI& event);
    CDuiString m_sHandImage;
    CDuiString m_sDeleteNormalImage;
    CDuiString m_sDeleteHotImage;
};

// A button over an image larger than itself: dragging pans the part shown, never past the
// image's edges. "cursor" chooses the pointer shown over it.
class CHandImgSelectButtonUI : public CButtonUI {
public:
    static CControlUI* CreateControl();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintStatusImage(HDC hDC) override;

    // The image part shown (image pixels), the string drawn, the image size.
    RECT GetSourceRect() const { return m_rcSource; }
    LPCTSTR GetDrawnImage() const { return m_sDrawn.GetData(); }
    SIZE GetImageSize() const { return SIZE{m_cxImage, m_cyImage}; }
    // Whether a "cursor" was given, and its shape.
    bool HasCursor() const { return m_bCursor; }
    UICursor GetCursor() const { return m_cursor; }

private:
    void SetHandImage(LPCTSTR image);
    void Compose();
    CDuiString m_sHandImage;
    CDuiString m_sDrawn;
    int m_cxImage = 0;
    int m_cyImage = 0;
    bool m_bPans = false;
    RECT m_rcSource{0, 0, 0, 0};
    POINT m_ptLast{0, 0};
    bool m_bDragging = false;
    bool m_bCursor = false;
    UICursor m_cursor = UICursor::Arrow;
};

// The macro record button; its "redioimage" is kept for a pulse nothing starts.
class CRedioMacroButtonUI : public CButtonUI {
public:
    static CControlUI* CreateControl();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void DoInit() override {}
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    LPCTSTR GetRedioImage() const { return m_sRedioImage.GetData(); }

private:
    CDuiString m_sRedioImage;
};

// A level graph: 500 samples (0..8192 fills the height) as one-pixel bars two pixels apart on
// white. Samples 0..255 start at their index, the rest at 0.
class CAudioRecordUI : public CLabelUI {
public:
    static constexpr int kSamples = 500;
    CAudioRecordUI();
    static CControlUI* CreateControl();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint) override;
    int GetSample(int i) const { return i >= 0 && i < kSamples ? m_samples[i] : 0; }
    // Feeds the graph; an index outside 0..499 is ignored. Repaints when the value changes.
    void SetSample(int i, int value);

private:
    int m_samples[kSamples];
};

// A pie or histogram of named values. Nothing adds values, so it draws its base and, as a
// histogram, its shadow image.
class CChartViewUI : public CControlUI {
public:
    static CControlUI* CreateControl();
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint) override;
    int GetView() const { return m_nView; }
    bool GetShowText() const { return m_bShowText; }
    bool GetShowHtml() const { return m_bShowHtml; }

private:
    int m_nView = 0;
    CDuiString m_sShadowImage;
    int m_nShadowImageHeight = 0;
    CDuiString m_sPillarImage;
    int m_nPillarImageWidth = 0;
    bool m_bShowHtml = false;
    bool m_bShowText = true;
    int m_iFont = -1;
};

// A place for an outside window: an attached window (a child of this control's window) takes
// the control's rectangle and shows exactly while the control is visible.
class CWndUI : public CControlUI {
public:
    static CControlUI* CreateControl();
    LPCTSTR GetClass() const override;

    // Takes hwnd (null lets go) and places it at once. The window stays the caller's: the
    // control never destroys it.
    void Attach(HWND hwnd);
    HWND Detach();
    HWND GetAttached() const { return m_hwnd; }

    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void Move(SIZE szOffset, bool bNeedInvalidate = true) override;
    void SetVisible(bool bVisible = true) override;
    void SetInternVisible(bool bVisible = true) override;

private:
    void Follow();
    HWND m_hwnd = nullptr;
};
