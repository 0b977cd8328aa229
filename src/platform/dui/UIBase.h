// Basic types, constants and small helpers shared by every part of the toolkit.
//
// Threading: everything in the toolkit belongs to the UI thread that created the paint manager,
// except where a header says otherwise (CPaintManagerUI::SetTimer/KillTimer).
#pragma once

#include <cstdint>

#include "platform/win32/wintypes.h"

// The toolkit's text is wide text; LPCTSTR is how its callers spell it.
typedef wchar_t TCHAR;
typedef const wchar_t* LPCTSTR;
typedef wchar_t* LPTSTR;

// A drawing context. For this toolkit an HDC names a cairo context (cairo_t); it is handed out by
// the paint manager during painting and is valid only for the duration of that paint call.
struct HDC__;
typedef HDC__* HDC;

// 0xAARRGGBB, as skins write colours ("#FF102030"). Alpha 0 means "no colour" for fills.
typedef DWORD UICOLOR;

// Text layout flags (the GDI spelling, used by controls' textstyle / align attributes).
#ifndef DT_TOP
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000
#endif

// Message numbers the paint manager understands (the Windows values). They are repeated here as
// typed constants so the toolkit does not depend on which win32 header defines the macros.
namespace duimsg {
constexpr UINT kCreate = 0x0001;
constexpr UINT kDestroy = 0x0002;
constexpr UINT kSize = 0x0005;
constexpr UINT kSetFocus = 0x0007;
constexpr UINT kKillFocus = 0x0008;
constexpr UINT kPaint = 0x000F;
constexpr UINT kClose = 0x0010;
constexpr UINT kKeyDown = 0x0100;
constexpr UINT kKeyUp = 0x0101;
constexpr UINT kChar = 0x0102;
constexpr UINT kSysKeyDown = 0x0104;
constexpr UINT kTimer = 0x0113;
constexpr UINT kMouseMove = 0x0200;
constexpr UINT kLButtonDown = 0x0201;
constexpr UINT kLButtonUp = 0x0202;
constexpr UINT kLButtonDblClk = 0x0203;
constexpr UINT kRButtonDown = 0x0204;
constexpr UINT kRButtonUp = 0x0205;
constexpr UINT kMButtonDown = 0x0207;
constexpr UINT kMButtonUp = 0x0208;
constexpr UINT kMouseWheel = 0x020A;
constexpr UINT kMouseHover = 0x02A1;
constexpr UINT kMouseLeave = 0x02A3;
constexpr UINT kDpiChanged = 0x02E0;
constexpr UINT kUser = 0x0400;
// Posted to the paint window to run queued asynchronous notifications on the UI thread.
constexpr UINT kAppNotify = 0x0400 + 0x3A1;
}  // namespace duimsg

// Key-state bits (wParam of mouse messages, TEventUI::wKeyState), virtual keys and the wheel
// notch, under the toolkit's own names for the same Windows values.
namespace duikey {
constexpr WORD kMkLButton = 0x0001;
constexpr WORD kMkRButton = 0x0002;
constexpr WORD kMkShift = 0x0004;
constexpr WORD kMkControl = 0x0008;
constexpr WORD kMkMButton = 0x0010;
constexpr UINT kVkBack = 0x08;
constexpr UINT kVkTab = 0x09;
constexpr UINT kVkReturn = 0x0D;
constexpr UINT kVkShift = 0x10;
constexpr UINT kVkControl = 0x11;
constexpr UINT kVkEscape = 0x1B;
constexpr UINT kVkSpace = 0x20;
constexpr UINT kVkPrior = 0x21;
constexpr UINT kVkNext = 0x22;
constexpr UINT kVkEnd = 0x23;
constexpr UINT kVkHome = 0x24;
constexpr UINT kVkLeft = 0x25;
constexpr UINT kVkUp = 0x26;
constexpr UINT kVkRight = 0x27;
constexpr UINT kVkDown = 0x28;
constexpr UINT kVkDelete = 0x2E;
constexpr int kWheelDelta = 120;
}  // namespace duikey

// A RECT with the few operations layout code needs.
class CDuiRect : public RECT {
public:
    CDuiRect() { left = top = right = bottom = 0; }
    CDuiRect(const RECT& rc) { *static_cast<RECT*>(this) = rc; }
    CDuiRect(LONG l, LONG t, LONG r, LONG b) { left = l; top = t; right = r; bottom = b; }
    LONG GetWidth() const { return right - left; }
    LONG GetHeight() const { return bottom - top; }
    bool IsNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    void Empty() { left = top = right = bottom = 0; }
    void Offset(LONG cx, LONG cy) { left += cx; right += cx; top += cy; bottom += cy; }
    void Deflate(LONG l, LONG t, LONG r, LONG b) { left += l; top += t; right -= r; bottom -= b; }
    bool Contains(POINT pt) const { return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom; }
    // Intersection; an empty result is normalised to all zeros.
    bool Intersect(const RECT& a, const RECT& b);
    void Join(const RECT& rc);
};

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const RECT& a, const RECT& b) { return !(a == b); }

// Intersection of two rectangles into *out; returns false (and an all-zero *out) when empty.
bool UIIntersectRect(RECT* out, const RECT& a, const RECT& b);
bool UIPtInRect(const RECT& rc, POINT pt);
