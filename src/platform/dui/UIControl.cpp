/*
 * Implements the base control: string parsers for markup attributes, a process-wide registry of
 * live controls, and CControlUI's state, layout, event and paint logic. Setters store unscaled
 * values and then either repaint the control through Invalidate or ask the parent for a new layout
 * through NeedParentUpdate. Getters for sizes scale through the manager's DPI object. SetAttribute
 * parses name/value strings with duiattr and routes them to those setters. Events pass through the
 * OnEvent hooks into DoEvent, which passes unhandled ones up to the parent, and DoPaint draws the
 * layers in a fixed order.
 */
#include "platform/dui/UIControl.h"

#include <cairo.h>

#include <algorithm>
#include <cwctype>
#include <unordered_set>

#include "platform/dui/UIRender.h"
#include "platform/dui/UIResourceManager.h"
#include "platform/dui/UIUtil.h"

// ---------------------------------------------------------------------------------------------
// Attribute parsing

namespace duiattr {

// Only "true" and "1", in any case, give true. Any other text, including "yes" or an empty string,
// gives false.
bool ParseBool(LPCTSTR v) {
    std::wstring s = duiutil::Lower(v);
    return s == L"true" || s == L"1";
}

// Accepts "#" or "0x"/"0X" followed by exactly 6 or 8 hex digits, with surrounding whitespace
// allowed. On failure *out is left untouched.
bool ParseColor(LPCTSTR v, UICOLOR* out) {
    if (!v) return false;
    std::wstring s = v;
    while (!s.empty() && std::iswspace(static_cast<wint_t>(s.back()))) s.pop_back();
    size_t start = s.find_first_not_of(L" \t");
    if (start == std::wstring::npos) return false;
    s = s.substr(start);
    if (s[0] == L'#')
        s = s.substr(1);
    else if (s.size() > 2 && s[0] == L'0' && (s[1] == L'x' || s[1] == L'X'))
        s = s.substr(2);
    else
        return false;
    // A value with 8 digits is taken as written, with the top byte as alpha. With 6 digits the
    // alpha is forced to opaque, so "#FF0000" gives 0xFFFF0000.
    if (s.size() != 6 && s.size() != 8) return false;
    UICOLOR value = 0;
    for (wchar_t c : s) {
        int d;
        if (c >= L'0' && c <= L'9') d = c - L'0';
        else if (c >= L'a' && c <= L'f') d = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F') d = c - L'A' + 10;
        else return false;
        // At most 8 digits are shifted in, so the value fits in 32 bits and nothing is lost.
        value = (value << 4) | static_cast<UICOLOR>(d);
    }
    if (s.size() == 6) value |= 0xFF000000u;
    *out = value;
    return true;
}

// Parses an optional sign and decimal digits, allowing spaces or tabs on both sides. Any other
// trailing character, such as in "12px", makes it fail and leaves *out unchanged.
bool ParseInt(LPCTSTR v, int* out) {
    if (!v) return false;
    const wchar_t* p = v;
    while (*p == L' ' || *p == L'\t') ++p;
    bool neg = false;
    if (*p == L'-' || *p == L'+') neg = (*p++ == L'-');
    if (*p < L'0' || *p > L'9') return false;
    long long value = 0;
    while (*p >= L'0' && *p <= L'9') {
        value = value * 10 + (*p++ - L'0');
        // The check runs after each digit, so an overlong number is rejected before the long long
        // can overflow.
        if (value > 0x7FFFFFFF) return false;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    if (*p) return false;
    *out = static_cast<int>(neg ? -value : value);
    return true;
}

namespace {
// Splits on commas and parses up to n integers into vals. Slots with no value keep the caller's
// preset values, so "1,2" for a rect yields {1,2,0,0}. Values past n are ignored. An empty part,
// as in "1,,2" or a trailing comma, fails the whole list, although earlier slots may already have
// been written.
bool ParseIntList(LPCTSTR v, int* vals, int n) {
    if (!v) return false;
    std::wstring s = v;
    int i = 0;
    size_t pos = 0;
    while (pos <= s.size() && i < n) {
        size_t comma = s.find(L',', pos);
        std::wstring part = s.substr(pos, comma == std::wstring::npos ? std::wstring::npos : comma - pos);
        if (!ParseInt(part.c_str(), &vals[i++])) return false;
        if (comma == std::wstring::npos) break;
        pos = comma + 1;
    }
    // An empty input string still enters the loop once and fails in ParseInt, so this check only
    // matters if n is 0.
    return i > 0;
}
}  // namespace

// The values are taken in the order left, top, right, bottom. The caller's RECT changes only on
// success.
bool ParseRect(LPCTSTR v, RECT* out) {
    int vals[4] = {0, 0, 0, 0};
    if (!ParseIntList(v, vals, 4)) return false;
    *out = RECT{vals[0], vals[1], vals[2], vals[3]};
    return true;
}

bool ParseSize(LPCTSTR v, SIZE* out) {
    int vals[2] = {0, 0};
    if (!ParseIntList(v, vals, 2)) return false;
    *out = SIZE{vals[0], vals[1]};
    return true;
}

// Applies the words in order on top of the current style, so a later word wins: "left center" ends
// centred. Unknown words are skipped.
UINT ParseTextStyle(LPCTSTR v, UINT current) {
    // Words separated by commas, spaces or '|'.
    std::vector<std::wstring> words;
    std::wstring cur;
    for (wchar_t ch : duiutil::Lower(v)) {
        if (ch == L',' || ch == L' ' || ch == L'|' || ch == L'\t') {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) words.push_back(cur);
    UINT style = current;
    for (const auto& w : words) {
        // Left and top are expressed by clearing the centre and right bits and the vcenter and
        // bottom bits. They set no bit of their own.
        if (w == L"left") style &= ~static_cast<UINT>(DT_CENTER | DT_RIGHT);
        else if (w == L"center" || w == L"hcenter") { style &= ~static_cast<UINT>(DT_RIGHT); style |= DT_CENTER; }
        else if (w == L"right") { style &= ~static_cast<UINT>(DT_CENTER); style |= DT_RIGHT; }
        else if (w == L"top") style &= ~static_cast<UINT>(DT_VCENTER | DT_BOTTOM);
        else if (w == L"vcenter") { style &= ~static_cast<UINT>(DT_BOTTOM); style |= DT_VCENTER; }
        else if (w == L"bottom") { style &= ~static_cast<UINT>(DT_VCENTER); style |= DT_BOTTOM; }
        else if (w == L"endellipsis") style |= DT_END_ELLIPSIS;
        else if (w == L"singleline") { style &= ~static_cast<UINT>(DT_WORDBREAK); style |= DT_SINGLELINE; }
        else if (w == L"multiline" || w == L"wordbreak") { style &= ~static_cast<UINT>(DT_SINGLELINE); style |= DT_WORDBREAK; }
        else if (w == L"noprefix") style |= DT_NOPREFIX;
    }
    return style;
}

}  // namespace duiattr

// ---------------------------------------------------------------------------------------------

namespace {
// A function-local static, so the set exists before the first control is built, whatever the order
// of static initialisation. It is changed only while LiveLock is held.
std::unordered_set<const CControlUI*>& LiveSet() {
    static std::unordered_set<const CControlUI*> set;
    return set;
}
}  // namespace

std::mutex& CControlUI::LiveLock() {
    static std::mutex lock;
    return lock;
}

// Reads the set without taking LiveLock. The constructor and destructor change the set only under
// that lock, so a reader on another thread must hold it for the check to hold.
bool CControlUI::IsLive(const CControlUI* p) { return LiveSet().count(p) != 0; }

CControlUI::CControlUI() {
    std::lock_guard<std::mutex> g(LiveLock());
    LiveSet().insert(this);
}

CControlUI::~CControlUI() {
    {
        // Gone for other threads first; then its timers and references are dropped.
        std::lock_guard<std::mutex> g(LiveLock());
        // The control is erased before ReapObjects runs, so another thread that checks IsLive
        // stops treating the control as valid before its manager-side state is torn down.
        LiveSet().erase(this);
    }
    if (m_pManager) m_pManager->ReapObjects(this);
}

CDuiString CControlUI::GetName() const { return m_sName; }

// The name registry is touched only after Init, so names set from markup before initialisation are
// registered later rather than twice.
void CControlUI::SetName(LPCTSTR pstrName) {
    if (m_pManager && m_bInited) m_pManager->UnregisterName(this);
    m_sName = pstrName;
    if (m_pManager && m_bInited) m_pManager->RegisterName(this);
}

LPCTSTR CControlUI::GetClass() const { return L"ControlUI"; }

LPVOID CControlUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && duiutil::EqualNoCase(pstrName, DUI_CTR_CONTROL)) return this;
    return nullptr;
}

UINT CControlUI::GetControlFlags() const { return 0; }
bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }
CPaintManagerUI* CControlUI::GetManager() const { return m_pManager; }

void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    if (m_pManager && m_pManager != pManager) m_pManager->ReapObjects(this);
    m_pManager = pManager;
    m_pParent = pParent;
    if (bInit && m_pManager && !m_bInited) Init();
}

CControlUI* CControlUI::GetParent() const { return m_pParent; }

CDuiString CControlUI::GetText() const {
    // With resource text on, m_sText is a key. If the resource manager has no entry for it, the
    // key itself is shown.
    if (!m_bResourceText) return m_sText;
    LPCTSTR t = CResourceManager::GetInstance()->GetText(m_sText);
    return t ? CDuiString(t) : m_sText;
}

void CControlUI::SetText(LPCTSTR pstrText) {
    // Setting the same text does nothing, so it causes no repaint.
    if (m_sText == CDuiString(pstrText)) return;
    m_sText = pstrText;
    Invalidate();
}

void CControlUI::SetResourceText(bool bResource) {
    if (m_bResourceText == bResource) return;
    m_bResourceText = bResource;
    Invalidate();
}

void CControlUI::SetBkColor(UICOLOR c) { if (m_dwBackColor != c) { m_dwBackColor = c; Invalidate(); } }
void CControlUI::SetBkColor2(UICOLOR c) { if (m_dwBackColor2 != c) { m_dwBackColor2 = c; Invalidate(); } }
void CControlUI::SetBorderColor(UICOLOR c) { if (m_dwBorderColor != c) { m_dwBorderColor = c; Invalidate(); } }
void CControlUI::SetFocusBorderColor(UICOLOR c) { if (m_dwFocusBorderColor != c) { m_dwFocusBorderColor = c; Invalidate(); } }
int CControlUI::GetBorderSize() const { return Scale(m_nBorderSize); }
// A negative size is stored as 0, which turns off border painting.
void CControlUI::SetBorderSize(int n) { m_nBorderSize = std::max(0, n); Invalidate(); }
SIZE CControlUI::GetBorderRound() const { return SIZE{Scale(m_cxyBorderRound.cx), Scale(m_cxyBorderRound.cy)}; }
void CControlUI::SetBorderRound(SIZE cxy) { m_cxyBorderRound = cxy; Invalidate(); }
void CControlUI::SetBkImage(LPCTSTR p) { if (m_sBkImage == CDuiString(p)) return; m_sBkImage = p; Invalidate(); }
void CControlUI::SetForeImage(LPCTSTR p) { if (m_sForeImage == CDuiString(p)) return; m_sForeImage = p; Invalidate(); }

bool CControlUI::DrawImage(HDC hDC, LPCTSTR pStrImage, LPCTSTR pStrModify) {
    return CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, pStrImage, pStrModify);
}

const RECT& CControlUI::GetPos() const { return m_rcItem; }

// An inverted rectangle becomes empty at its left/top edge rather than being rejected. This also
// clears the pending-update flag, because the control now has a layout.
void CControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    RECT old = m_rcItem;
    m_rcItem = rc;
    m_bUpdateNeeded = false;
    // The invalidated area is the union of the old and new rectangles, so moving {0,0,10,10} to
    // {20,0,30,10} repaints {0,0,30,10} and wipes the old spot as well.
    if (bNeedInvalidate && m_pManager && old != rc) {
        CDuiRect inv(old);
        inv.Join(rc);
        m_pManager->Invalidate(inv);
    }
}

void CControlUI::Move(SIZE off, bool bNeedInvalidate) {
    RECT rc = m_rcItem;
    rc.left += off.cx; rc.right += off.cx; rc.top += off.cy; rc.bottom += off.cy;
    SetPos(rc, bNeedInvalidate);
}

int CControlUI::GetWidth() const { return m_rcItem.right - m_rcItem.left; }
int CControlUI::GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
int CControlUI::GetX() const { return m_rcItem.left; }
int CControlUI::GetY() const { return m_rcItem.top; }
// The m_ fields hold unscaled values. Each getter here returns them scaled by the manager's DPI
// object, and each setter stores its argument unscaled.
RECT CControlUI::GetPadding() const { return Scale(m_rcPadding); }
void CControlUI::SetPadding(RECT rc) { m_rcPadding = rc; NeedParentUpdate(); }
SIZE CControlUI::GetFixedXY() const { return SIZE{Scale(m_cXY.cx), Scale(m_cXY.cy)}; }
void CControlUI::SetFixedXY(SIZE sz) { m_cXY = sz; NeedParentUpdate(); }
int CControlUI::GetFixedWidth() const { return Scale(m_cxyFixed.cx); }
// A negative value is ignored silently and keeps the previous setting.
void CControlUI::SetFixedWidth(int cx) { if (cx < 0) return; m_cxyFixed.cx = cx; NeedParentUpdate(); }
int CControlUI::GetFixedHeight() const { return Scale(m_cxyFixed.cy); }
void CControlUI::SetFixedHeight(int cy) { if (cy < 0) return; m_cxyFixed.cy = cy; NeedParentUpdate(); }
int CControlUI::GetMinWidth() const { return Scale(m_cxyMin.cx); }
void CControlUI::SetMinWidth(int cx) { if (cx < 0) return; m_cxyMin.cx = cx; NeedParentUpdate(); }
int CControlUI::GetMaxWidth() const { return Scale(m_cxyMax.cx); }
void CControlUI::SetMaxWidth(int cx) { if (cx < 0) return; m_cxyMax.cx = cx; NeedParentUpdate(); }
int CControlUI::GetMinHeight() const { return Scale(m_cxyMin.cy); }
void CControlUI::SetMinHeight(int cy) { if (cy < 0) return; m_cxyMin.cy = cy; NeedParentUpdate(); }
int CControlUI::GetMaxHeight() const { return Scale(m_cxyMax.cy); }
void CControlUI::SetMaxHeight(int cy) { if (cy < 0) return; m_cxyMax.cy = cy; NeedParentUpdate(); }
void CControlUI::SetAutoWidth(bool b) { m_bAutoWidth = b; NeedParentUpdate(); }
void CControlUI::SetAutoHeight(bool b) { m_bAutoHeight = b; NeedParentUpdate(); }

// The tooltip is picked in this order: user tool text if set, then the resource lookup of the
// tooltip key, then the raw tooltip string.
CDuiString CControlUI::GetToolTip() const {
    if (!m_sUserToolText.IsEmpty()) return m_sUserToolText;
    if (m_bResourceText && !m_sToolTip.IsEmpty()) {
        LPCTSTR t = CResourceManager::GetInstance()->GetText(m_sToolTip);
        if (t) return CDuiString(t);
    }
    return m_sToolTip;
}
void CControlUI::SetToolTip(LPCTSTR p) { m_sToolTip = p; }
void CControlUI::SetUserToolTitle(LPCTSTR p) { m_sUserToolTitle = p; }
void CControlUI::SetUserToolText(LPCTSTR p) { m_sUserToolText = p; }

const CDuiString& CControlUI::GetUserData() const { return m_sUserData; }
void CControlUI::SetUserData(LPCTSTR p) { m_sUserData = p; }
UINT_PTR CControlUI::GetTag() const { return m_pTag; }
void CControlUI::SetTag(UINT_PTR t) { m_pTag = t; }

// An empty value falls back to the nearest ancestor that has one, and gives an empty string if
// none does.
CDuiString CControlUI::GetVirtualWnd() const {
    if (!m_sVirtualWnd.IsEmpty()) return m_sVirtualWnd;
    return m_pParent ? m_pParent->GetVirtualWnd() : CDuiString();
}
void CControlUI::SetVirtualWnd(LPCTSTR p) { m_sVirtualWnd = p; }

// Visibility is effective only when both the control's own flag and the flag set from outside by
// its container are on.
bool CControlUI::IsVisible() const { return m_bVisible && m_bInternVisible; }

void CControlUI::SetVisible(bool bVisible) {
    if (m_bVisible == bVisible) return;
    bool wasVisible = IsVisible();
    m_bVisible = bVisible;
    if (m_bFocused && !bVisible && m_pManager) m_pManager->SetFocus(nullptr);
    // A layout request is made only when effective visibility changes, so toggling a control whose
    // container hides it causes no relayout.
    if (IsVisible() != wasVisible) NeedParentUpdate();
}

// Unlike SetVisible, this changes no layout. It only drops focus from a control that becomes
// hidden.
void CControlUI::SetInternVisible(bool bVisible) {
    m_bInternVisible = bVisible;
    if (!bVisible && m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
}

// This walks up the parent chain on every call, so the cost grows with tree depth.
bool CControlUI::IsEnabled() const {
    // A disabled container disables all it holds. Each control keeps its own flag, so enabling
    // the container again gives every child back the state it had.
    for (const CControlUI* c = this; c; c = c->m_pParent)
        if (!c->m_bEnabled) return false;
    return true;
}
void CControlUI::SetEnabled(bool b) {
    if (m_bEnabled == b) return;
    m_bEnabled = b;
    // When a control is disabled, the manager is told through ReleaseDisabled.
    if (!b && m_pManager) m_pManager->ReleaseDisabled(this);
    Invalidate();
}
bool CControlUI::IsMouseEnabled() const { return m_bMouseEnabled; }
void CControlUI::SetMouseEnabled(bool b) { m_bMouseEnabled = b; }
bool CControlUI::IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
void CControlUI::SetKeyboardEnabled(bool b) { m_bKeyboardEnabled = b; }
bool CControlUI::IsFocused() const { return m_bFocused; }
void CControlUI::SetFocus() { if (m_pManager) m_pManager->SetFocus(this); }
bool CControlUI::IsFloat() const { return m_bFloat; }
void CControlUI::SetFloat(bool b) { if (m_bFloat == b) return; m_bFloat = b; NeedParentUpdate(); }

// Each requested flag filters the control out before Proc runs. With UIFIND_HITTEST, pData must
// point to a POINT, and controls with mouse input off are skipped.
CControlUI* CControlUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
    if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
    if ((uFlags & UIFIND_HITTEST) &&
        (!m_bMouseEnabled || !UIPtInRect(m_rcItem, *static_cast<POINT*>(pData))))
        return nullptr;
    return Proc(this, pData);
}

void CControlUI::Invalidate() {
    if (!IsVisible() || !m_pManager) return;
    RECT inv = m_rcItem;
    // Only the part that its ancestors show.
    for (CControlUI* p = m_pParent; p; p = p->GetParent()) {
        // If any ancestor's rectangle does not overlap the narrowed area, nothing is invalidated
        // at all.
        if (!UIIntersectRect(&inv, inv, p->GetPos())) return;
    }
    m_pManager->Invalidate(inv);
}

bool CControlUI::IsUpdateNeeded() const { return m_bUpdateNeeded; }

void CControlUI::NeedUpdate() {
    // A hidden control cannot request an update. Layout for it is left to the parent when it
    // becomes visible.
    if (!IsVisible()) return;
    m_bUpdateNeeded = true;
    Invalidate();
    if (m_pManager) m_pManager->NeedUpdate();
}

// Changing a control's size or place affects its siblings, so the parent is asked to lay out
// again. A root control asks only for its own update.
void CControlUI::NeedParentUpdate() {
    if (m_pParent) {
        m_pParent->NeedUpdate();
        m_pParent->Invalidate();
    } else {
        NeedUpdate();
    }
    if (m_pManager) m_pManager->NeedUpdate();
}

// m_bInited is set only after DoInit returns, so SetName calls made inside DoInit do not reach the
// manager's name registry.
void CControlUI::Init() {
    DoInit();
    m_bInited = true;
}

void CControlUI::DoInit() {}

void CControlUI::Event(TEventUI& event) {
    // A hook that returns false consumes the event, and DoEvent is then skipped.
    for (auto& hook : OnEvent)
        if (!hook(event)) return;
    DoEvent(event);
}

void CControlUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        if (m_pManager && m_pManager->GetHost()) m_pManager->GetHost()->SetCursor(UICursor::Arrow);
        return;
    case UIEVENT_SETFOCUS:
        m_bFocused = true;
        Invalidate();
        return;
    case UIEVENT_KILLFOCUS:
        m_bFocused = false;
        Invalidate();
        return;
    case UIEVENT_TIMER:
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
        return;
    case UIEVENT_CONTEXTMENU:
        if (m_pManager && IsContextMenuUsed()) {
            m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
            return;
        }
        break;
    default:
        break;
    }
    // Unhandled events go straight to the parent's DoEvent, bypassing the parent's OnEvent hooks.
    // A context menu bubbles up only when this control does not use menus.
    if (m_pParent) m_pParent->DoEvent(event);
}

void CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // Names are matched case-insensitively. A value that fails to parse is ignored and keeps the
    // current setting.
    std::wstring n = duiutil::Lower(pstrName);
    RECT rc;
    SIZE sz;
    UICOLOR c;
    int i;
    if (n == L"pos") {
        if (duiattr::ParseRect(pstrValue, &rc)) {
            // "pos" gives left, top, right, bottom. "10,20,110,50" sets fixed position {10,20} and
            // fixed size {100,30}.
            m_cXY = SIZE{rc.left, rc.top};
            m_cxyFixed = SIZE{rc.right - rc.left, rc.bottom - rc.top};
            NeedParentUpdate();
        }
    } else if (n == L"padding") {
        if (duiattr::ParseRect(pstrValue, &rc)) SetPadding(rc);
    } else if (n == L"bkcolor" || n == L"bkcolor1") {
        if (duiattr::ParseColor(pstrValue, &c)) SetBkColor(c);
    } else if (n == L"bkcolor2") {
        if (duiattr::ParseColor(pstrValue, &c)) SetBkColor2(c);
    } else if (n == L"bordercolor") {
        if (duiattr::ParseColor(pstrValue, &c)) SetBorderColor(c);
    } else if (n == L"focusbordercolor") {
        if (duiattr::ParseColor(pstrValue, &c)) SetFocusBorderColor(c);
    } else if (n == L"bordersize") {
        if (duiattr::ParseInt(pstrValue, &i)) SetBorderSize(i);
    } else if (n == L"borderround") {
        if (duiattr::ParseSize(pstrValue, &sz)) SetBorderRound(sz);
    } else if (n == L"bkimage") {
        SetBkImage(pstrValue);
    } else if (n == L"foreimage") {
        SetForeImage(pstrValue);
    } else if (n == L"width") {
        if (duiattr::ParseInt(pstrValue, &i)) SetFixedWidth(i);
    } else if (n == L"height") {
        if (duiattr::ParseInt(pstrValue, &i)) SetFixedHeight(i);
    } else if (n == L"minwidth") {
        if (duiattr::ParseInt(pstrValue, &i)) SetMinWidth(i);
    } else if (n == L"minheight") {
        if (duiattr::ParseInt(pstrValue, &i)) SetMinHeight(i);
    } else if (n == L"maxwidth") {
        if (duiattr::ParseInt(pstrValue, &i)) SetMaxWidth(i);
    } else if (n == L"maxheight") {
        if (duiattr::ParseInt(pstrValue, &i)) SetMaxHeight(i);
    } else if (n == L"autowidth") {
        SetAutoWidth(duiattr::ParseBool(pstrValue));
    } else if (n == L"autoheight") {
        SetAutoHeight(duiattr::ParseBool(pstrValue));
    } else if (n == L"name") {
        SetName(pstrValue);
    } else if (n == L"text") {
        SetText(pstrValue);
    } else if (n == L"resourcetext") {
        SetResourceText(duiattr::ParseBool(pstrValue));
    } else if (n == L"tooltip") {
        SetToolTip(pstrValue);
    } else if (n == L"userdata") {
        SetUserData(pstrValue);
    } else if (n == L"tag") {
        if (duiattr::ParseInt(pstrValue, &i)) SetTag(static_cast<UINT_PTR>(i));
    } else if (n == L"enabled") {
        SetEnabled(duiattr::ParseBool(pstrValue));
    } else if (n == L"mouse") {
        SetMouseEnabled(duiattr::ParseBool(pstrValue));
    } else if (n == L"keyboard") {
        SetKeyboardEnabled(duiattr::ParseBool(pstrValue));
    } else if (n == L"visible") {
        SetVisible(duiattr::ParseBool(pstrValue));
    } else if (n == L"float") {
        SetFloat(duiattr::ParseBool(pstrValue));
    } else if (n == L"virtualwnd") {
        SetVirtualWnd(pstrValue);
    } else if (n == L"menu") {
        m_bMenuUsed = duiattr::ParseBool(pstrValue);
    } else if (n == L"style") {
        // A style names an attribute list registered with the manager, and that list is applied as
        // if written inline. Without a manager or a matching style, the pair is kept as a custom
        // attribute and appended each time, unlike the de-duplicated entries below.
        LPCTSTR list = m_pManager ? m_pManager->GetStyle(pstrValue) : nullptr;
        if (list) ApplyAttributeList(list);
        else m_customAttrs.emplace_back(CDuiString(pstrName), CDuiString(pstrValue));
    } else {
        // An unknown attribute replaces an earlier value of the same name, compared
        // case-insensitively, or is appended, so GetCustomAttribute can read it back.
        for (auto& kv : m_customAttrs) {
            if (duiutil::EqualNoCase(kv.first, pstrName)) {
                kv.second = pstrValue;
                return;
            }
        }
        m_customAttrs.emplace_back(CDuiString(pstrName), CDuiString(pstrValue));
    }
}

// Attributes are applied in list order, so a later duplicate overrides an earlier one. It returns
// this so calls can be chained.
CControlUI* CControlUI::ApplyAttributeList(LPCTSTR pstrList) {
    std::vector<std::pair<std::wstring, std::wstring>> attrs;
    duiutil::ParseAttributeList(pstrList, attrs);
    for (auto& [k, v] : attrs) SetAttribute(k.c_str(), v.c_str());
    return this;
}

// Returns the first match. An empty string means the attribute is unset or was set to empty, and
// the two cannot be told apart.
CDuiString CControlUI::GetCustomAttribute(LPCTSTR pstrName) const {
    for (auto& kv : m_customAttrs)
        if (duiutil::EqualNoCase(kv.first, pstrName)) return kv.second;
    return CDuiString();
}

// The available size is ignored. The base control asks only for its scaled fixed size.
SIZE CControlUI::EstimateSize(SIZE) { return SIZE{GetFixedWidth(), GetFixedHeight()}; }

bool CControlUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    // m_rcPaint keeps the visible part for the Paint helpers. No overlap means nothing to draw,
    // and this still counts as success.
    if (!UIIntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return true;
    cairo_t* cr = CRenderEngine::ToCairo(hDC);
    SIZE round = GetBorderRound();
    // The clip needs both radii to be positive, while the fill and border helpers use rounding
    // when either radius is positive.
    bool clipRound = round.cx > 0 && round.cy > 0;
    if (clipRound) {
        cairo_save(cr);
        cairo_rectangle(cr, m_rcItem.left, m_rcItem.top, m_rcItem.right - m_rcItem.left, m_rcItem.bottom - m_rcItem.top);
        cairo_clip(cr);
    }
    // The order matters: each layer paints over the previous one, and the border comes last so
    // that images and text never cover it.
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    PaintStatusImage(hDC);
    PaintText(hDC);
    PaintBorder(hDC);
    if (clipRound) cairo_restore(cr);
    return true;
}

void CControlUI::PaintBkColor(HDC hDC) {
    // A colour whose alpha byte is zero counts as unset, and the background is left transparent.
    if ((m_dwBackColor >> 24) == 0) return;
    SIZE round = GetBorderRound();
    // A non-zero second colour selects a gradient, which takes precedence over the rounded fill.
    if (m_dwBackColor2 != 0) {
        CRenderEngine::DrawGradient(hDC, m_rcItem, m_dwBackColor, m_dwBackColor2, true);
    } else if (round.cx > 0 || round.cy > 0) {
        CRenderEngine::FillRoundRect(hDC, m_rcItem, round.cx, round.cy, m_dwBackColor);
    } else {
        CRenderEngine::DrawColor(hDC, m_rcItem, m_dwBackColor);
    }
}

void CControlUI::PaintBkImage(HDC hDC) {
    if (m_sBkImage.IsEmpty()) return;
    DrawImage(hDC, m_sBkImage);
}

void CControlUI::PaintStatusImage(HDC hDC) {
    // Controls without states show their foreground image here; buttons replace this.
    if (!m_sForeImage.IsEmpty()) DrawImage(hDC, m_sForeImage);
}
void CControlUI::PaintText(HDC) {}

void CControlUI::PaintBorder(HDC hDC) {
    int size = GetBorderSize();
    if (size <= 0) return;
    // The focus colour is used only while focused and when it is non-zero. Otherwise the normal
    // border colour is used, and a zero-alpha result draws nothing.
    UICOLOR color = (m_bFocused && m_dwFocusBorderColor) ? m_dwFocusBorderColor : m_dwBorderColor;
    if ((color >> 24) == 0) return;
    SIZE round = GetBorderRound();
    if (round.cx > 0 || round.cy > 0)
        CRenderEngine::DrawRoundRect(hDC, m_rcItem, round.cx, round.cy, size, color);
    else
        CRenderEngine::DrawRect(hDC, m_rcItem, size, color);
}

// Without a manager there is no DPI object, so values pass through unscaled.
int CControlUI::Scale(int v) const { return m_pManager ? m_pManager->GetDPIObj()->Scale(v) : v; }

RECT CControlUI::Scale(RECT rc) const {
    if (m_pManager) m_pManager->GetDPIObj()->Scale(&rc);
    return rc;
}
