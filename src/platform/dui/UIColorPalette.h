// CColorPaletteUI: a colour picker. The upper area runs through the hues from left to right and
// from full saturation at the top to grey at the bottom; the bar below sets the brightness.
// Clicking or dragging in either sends "colorchanged" (wParam the colour, 0xAARRGGBB).
#pragma once

#include "platform/dui/UIControl.h"

typedef struct _cairo_surface cairo_surface_t;

class CColorPaletteUI : public CControlUI {
public:
    CColorPaletteUI();
    ~CColorPaletteUI() override;
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;

    // The selected colour, always opaque (0xFFRRGGBB).
    DWORD GetSelectColor() const;
    // Selects a colour (alpha ignored); no notification.
    void SetSelectColor(DWORD dwColor);

    // Heights in 96-DPI pixels of the hue/saturation area and of the brightness bar.
    void SetPalletHeight(int nHeight);
    int GetPalletHeight() const { return m_nPalletHeight; }
    void SetBarHeight(int nHeight);
    int GetBarHeight() const { return m_nBarHeight; }
    void SetThumbImage(LPCTSTR pszImage);

    // Hue 0..359, saturation and brightness 0..255 of the selection.
    int GetHue() const { return m_nHue; }
    int GetSaturation() const { return m_nSaturation; }
    int GetBrightness() const { return m_nBrightness; }

    // Window-pixel rectangles of the two parts.
    RECT GetPalletRect() const;
    RECT GetBarRect() const;

    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintBkImage(HDC hDC) override;

    // HSV (hue 0..359, saturation/value 0..255) to 0xFFRRGGBB and back.
    static DWORD HsvToRgb(int hue, int saturation, int value);
    static void RgbToHsv(DWORD color, int* hue, int* saturation, int* value);

private:
    enum class Drag { None, Pallet, Bar };
    void PickAt(POINT pt, Drag part);
    void DropCache();

    int m_nHue = 0;
    int m_nSaturation = 255;
    int m_nBrightness = 255;
    int m_nPalletHeight = 0;  // 0: what the bar leaves
    int m_nBarHeight = 10;
    CDuiString m_sThumbImage;
    Drag m_drag = Drag::None;
    cairo_surface_t* m_pCache = nullptr;  // the hue/saturation area at the current brightness
    int m_nCacheW = 0;
    int m_nCacheH = 0;
    int m_nCacheBrightness = -1;
};

// Also under the toolkit's namespace name.
namespace DuiLib {
using ::CColorPaletteUI;
}  // namespace DuiLib
