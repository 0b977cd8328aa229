// CRenderEngine: all drawing of the toolkit, on Cairo (shapes, images) and Pango (text).
//
// An HDC handed to these functions is the cairo context the paint manager paints with
// (CRenderEngine::ToCairo / FromCairo convert). Rectangles are window pixels; colours are
// 0xAARRGGBB.
//
// Image strings (skin attributes such as bkimage, normalimage):
//   either a bare file name ("btn.png"), or key='value' pairs:
//     file='name'      image file in the resource folder (required)
//     res='name'       same as file
//     source='l,t,r,b' part of the image to use (image pixels; default the whole image)
//     dest='l,t,r,b'   where to draw, relative to the control (96 DPI; default the control)
//     corner='l,t,r,b' nine-grid: fixed borders, the middle stretches or tiles
//     mask='#AARRGGBB' pixels of this colour become transparent
//     fade='0..255'    overall opacity (255 opaque)
//     hole='true'      nine-grid without its middle
//     xtiled='true'    tile the middle horizontally instead of stretching
//     ytiled='true'    tile the middle vertically instead of stretching
//     restype='type'   accepted, unused (file resources only)
//     hsl='true'       accepted; images are drawn without a hue/saturation shift
//   Unknown keys make the string invalid: nothing is drawn and false is returned.
#pragma once

#include <string>

#include "platform/dui/CDuiString.h"
#include "platform/dui/UIManager.h"

// A parsed image string.
struct TDrawInfo {
    CDuiString sImageName;
    CDuiString sResType;
    RECT rcDest{0, 0, 0, 0};     // relative to the control, 96 DPI; all 0: whole control
    RECT rcSource{0, 0, 0, 0};   // all 0: whole image
    RECT rcCorner{0, 0, 0, 0};
    UICOLOR dwMask = 0;
    BYTE uFade = 255;
    bool bHole = false;
    bool bTiledX = false;
    bool bTiledY = false;
    bool bHsl = false;
    bool bHasDest = false;
    bool bHasSource = false;
};

class CRenderEngine {
public:
    static cairo_t* ToCairo(HDC hDC) { return reinterpret_cast<cairo_t*>(hDC); }
    static HDC FromCairo(cairo_t* cr) { return reinterpret_cast<HDC>(cr); }

    // Parses an image string; false (with *error set when given) for a malformed one.
    static bool ParseImageString(LPCTSTR pStrImage, TDrawInfo* out, CDuiString* error = nullptr);

    // Draws an image string (and the optional modifier string, whose keys override the first)
    // into rcItem, clipped to rcPaint. The three extra arguments carry a light state:
    //   color (0x00BBGGRR: red in the low byte, then green... as handed by callers, see below),
    //   level (0..255: strength of the tint; 0 leaves the image as it is),
    //   flag  (0: draw the image as it is; nonzero: tint the image's opaque pixels with color
    //          at the given level, keeping the image's alpha).
    // Callers hand red, blue and green from the low byte up; the tint uses byte 0 as red,
    // byte 1 as blue and byte 2 as green. Returns false when the string is invalid or the
    // image cannot be loaded.
    static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem,
                                const RECT& rcPaint, LPCTSTR pStrImage,
                                LPCTSTR pStrModify = nullptr, DWORD dwColor = 0, int iLevel = 0,
                                int iFlag = 0);
    // Draws a parsed image (dest already resolved to window pixels in rcDest).
    static void DrawImage(HDC hDC, const TImageInfo* img, const RECT& rcDest, const RECT& rcPaint,
                          const RECT& rcSource, const RECT& rcCorner, BYTE uFade, bool bHole,
                          bool bTiledX, bool bTiledY);

    static void DrawColor(HDC hDC, const RECT& rc, UICOLOR color);
    // Vertical (or horizontal) gradient from dwFirst to dwSecond.
    static void DrawGradient(HDC hDC, const RECT& rc, UICOLOR dwFirst, UICOLOR dwSecond,
                             bool bVertical);
    static void DrawLine(HDC hDC, const RECT& rc, int nSize, UICOLOR dwPenColor);
    // Outline of a rectangle, the pen inside the rectangle.
    static void DrawRect(HDC hDC, const RECT& rc, int nSize, UICOLOR dwPenColor);
    static void DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int nSize,
                              UICOLOR dwPenColor);
    static void FillRoundRect(HDC hDC, const RECT& rc, int width, int height, UICOLOR color);
    // A filled pie (circle sector) inside rc from startDeg, sweeping sweepDeg (clockwise,
    // 0 = 3 o'clock).
    static void DrawPie(HDC hDC, const RECT& rc, double startDeg, double sweepDeg, UICOLOR color);
    static void DrawEllipse(HDC hDC, const RECT& rc, int nSize, UICOLOR color);
    static void SetPixel(HDC hDC, int x, int y, UICOLOR color);

    // Draws text inside rc with the manager's font iFont (-1 default) and DT_* flags:
    // DT_LEFT/DT_CENTER/DT_RIGHT, DT_TOP/DT_VCENTER/DT_BOTTOM, DT_SINGLELINE, DT_WORDBREAK,
    // DT_END_ELLIPSIS. With DT_CALCRECT nothing is drawn and rc is set to the text's extent
    // (width limited to rc's width when DT_WORDBREAK).
    static void DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                         UICOLOR dwTextColor, int iFont, UINT uStyle);
    // Size of a text in pixels (single line unless maxWidth > 0 with word break).
    static SIZE GetTextSize(CPaintManagerUI* pManager, LPCTSTR pstrText, int iFont, UINT uStyle,
                            int maxWidth = 0);

    // Loads a PNG file (absolute path or relative to the resource folder); null when missing or
    // unreadable. The caller owns the returned surface (cairo_surface_destroy).
    static cairo_surface_t* LoadImageFile(LPCTSTR path, DWORD mask = 0);
    // Adds a font file to the process's fonts (fontconfig). False when it cannot be added.
    static bool AddFontFile(LPCTSTR path);
    // The family that text drawn in `face` uses: the face itself when it is a family, else the
    // family of the font whose full name, PostScript name or "family style" it is (weight: that
    // style's weight, 0 for a family). A face no font has comes back unchanged.
    static std::wstring ResolveFontFace(LPCTSTR face, int* weight = nullptr);
};
