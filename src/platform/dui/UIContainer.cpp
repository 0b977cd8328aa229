/*
 * Keeps an ordered list of child controls and lays them out, scrolls them, paints them and finds
 * controls among them; this plain container stretches each child over the content rectangle less
 * the child's padding. Scrolling is held in m_szScrollPos and m_szScrollRange: ProcessScrollBar
 * derives the range from the laid-out content and shows or hides the optional scroll bars, and a
 * change of scroll position shifts the children with Move and pushes the new position to the bars.
 * Adding a child hands it to the manager, or only records the parent when there is none; removal
 * either detaches a kept child or destroys it. Insets, padding and step sizes are stored at 96 DPI
 * and scaled when read.
 */
#include "platform/dui/UIContainer.h"

#include <cairo.h>

#include <algorithm>

#include "platform/dui/UIControlFactory.h"
#include "platform/dui/UIRender.h"
#include "platform/dui/UIUtil.h"

namespace {
// How much of a disabled container's content shows through.
constexpr double kDisabledAlpha = 0.45;
}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
    // Children first: their destructors still find the manager.
    std::vector<CControlUI*> items;
    // Swapping leaves m_items empty while the children are deleted, so nothing reached from a
    // child's destructor walks a list of half-deleted controls.
    items.swap(m_items);
    for (CControlUI* c : items) delete c;
    // The container owns its scroll bars and deletes them through their control side.
    if (m_pVerticalScrollBar) delete m_pVerticalScrollBar->AsControl();
    if (m_pHorizontalScrollBar) delete m_pHorizontalScrollBar->AsControl();
}

LPCTSTR CContainerUI::GetClass() const { return L"ContainerUI"; }

LPVOID CContainerUI::GetInterface(LPCTSTR pstrName) {
    if (duiutil::EqualNoCase(pstrName, L"IContainer")) return static_cast<IContainerUI*>(this);
    if (duiutil::EqualNoCase(pstrName, DUI_CTR_CONTAINER)) return static_cast<CContainerUI*>(this);
    return CControlUI::GetInterface(pstrName);
}

// An out-of-range index gives nullptr; RemoveAt depends on this to reject bad indexes.
CControlUI* CContainerUI::GetItemAt(int i) const {
    return (i >= 0 && i < static_cast<int>(m_items.size())) ? m_items[i] : nullptr;
}

int CContainerUI::GetItemIndex(CControlUI* p) const {
    auto it = std::find(m_items.begin(), m_items.end(), p);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

// iNew is the final position after the row is taken out: with [a,b,c], moving a to 2 erases it to
// give [b,c] and inserts at 2 to give [b,c,a]. iNew must be below the count, and a control that is
// not a child gives false.
bool CContainerUI::SetItemIndex(CControlUI* p, int iNew) {
    int cur = GetItemIndex(p);
    if (cur < 0 || iNew < 0 || iNew >= static_cast<int>(m_items.size())) return false;
    m_items.erase(m_items.begin() + cur);
    m_items.insert(m_items.begin() + iNew, p);
    NeedUpdate();
    return true;
}

int CContainerUI::GetCount() const { return static_cast<int>(m_items.size()); }

bool CContainerUI::Add(CControlUI* p) { return AddAt(p, static_cast<int>(m_items.size())); }

bool CContainerUI::AddAt(CControlUI* p, int i) {
    // Null, the container itself and a control that is already a child are all rejected; i may
    // equal the count, which appends.
    if (!p || p == this || GetItemIndex(p) >= 0) return false;
    if (i < 0 || i > static_cast<int>(m_items.size())) return false;
    m_items.insert(m_items.begin() + i, p);
    if (m_pManager)
        m_pManager->InitControls(p, this);
    else
        p->SetManager(nullptr, this, false);
    // A child added to a hidden container starts hidden as well.
    if (!IsVisible()) p->SetInternVisible(false);
    NeedUpdate();
    return true;
}

bool CContainerUI::Remove(CControlUI* p, bool bDoNotDestroy) {
    int i = GetItemIndex(p);
    if (i < 0) return false;
    return RemoveAt(i, bDoNotDestroy);
}

bool CContainerUI::RemoveAt(int i, bool bDoNotDestroy) {
    CControlUI* p = GetItemAt(i);
    if (!p) return false;
    m_items.erase(m_items.begin() + i);
    NeedUpdate();
    // A kept child is detached: the manager drops its references to it and the child loses both
    // manager and parent, so the caller owns it from here on.
    if (bDoNotDestroy || !m_bAutoDestroy) {
        if (m_pManager) m_pManager->ReapObjects(p);
        p->SetManager(nullptr, nullptr, false);
        return true;
    }
    // Otherwise the child goes to the manager's delayed cleanup rather than being deleted here;
    // without a manager it is deleted at once.
    if (m_pManager)
        m_pManager->AddDelayedCleanup(p);
    else
        delete p;
    return true;
}

void CContainerUI::RemoveAll() {
    while (!m_items.empty()) RemoveAt(static_cast<int>(m_items.size()) - 1);
    m_szScrollPos = SIZE{0, 0};
    NeedUpdate();
}

// m_rcInset stays at 96 DPI; only the getter scales it, so setters take unscaled values.
RECT CContainerUI::GetInset() const { return Scale(m_rcInset); }
void CContainerUI::SetInset(RECT rc) { m_rcInset = rc; NeedUpdate(); }
int CContainerUI::GetChildPadding() const { return Scale(m_iChildPadding); }
void CContainerUI::SetChildPadding(int i) { m_iChildPadding = std::max(0, i); NeedUpdate(); }
void CContainerUI::SetChildAlign(UINT a) { m_iChildAlign = a; NeedUpdate(); }
void CContainerUI::SetChildVAlign(UINT a) { m_iChildVAlign = a; NeedUpdate(); }

SIZE CContainerUI::GetScrollPos() const { return m_szScrollPos; }
SIZE CContainerUI::GetScrollRange() const { return m_szScrollRange; }

void CContainerUI::SetScrollPos(SIZE szPos, bool bMsg) {
    // The position is clamped to [0, range]: with a range of 200, a request of 250 gives 200 and a
    // request of -10 gives 0.
    szPos.cx = std::clamp<LONG>(szPos.cx, 0, std::max<LONG>(0, m_szScrollRange.cx));
    szPos.cy = std::clamp<LONG>(szPos.cy, 0, std::max<LONG>(0, m_szScrollRange.cy));
    if (szPos.cx == m_szScrollPos.cx && szPos.cy == m_szScrollPos.cy) return;
    // delta is old minus new, so scrolling down by 30 moves each child up by 30.
    SIZE delta{m_szScrollPos.cx - szPos.cx, m_szScrollPos.cy - szPos.cy};
    m_szScrollPos = szPos;
    for (CControlUI* c : m_items) {
        // Floating children keep their fixed place and hidden ones are laid out when shown, so
        // neither is moved.
        if (!c->IsVisible() || c->IsFloat()) continue;
        c->Move(delta, false);
    }
    if (m_pVerticalScrollBar) m_pVerticalScrollBar->SetScrollPos(m_szScrollPos.cy);
    if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->SetScrollPos(m_szScrollPos.cx);
    Invalidate();
    if (bMsg && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SCROLL, delta.cx, delta.cy);
}

int CContainerUI::GetScrollStepSize() const {
    // A step size of zero or below means the default of 30 pixels at 96 DPI.
    return m_nScrollStepSize > 0 ? Scale(m_nScrollStepSize) : Scale(30);
}

void CContainerUI::LineUp() { SetScrollPos(SIZE{m_szScrollPos.cx, m_szScrollPos.cy - GetScrollStepSize()}); }
void CContainerUI::LineDown() { SetScrollPos(SIZE{m_szScrollPos.cx, m_szScrollPos.cy + GetScrollStepSize()}); }
void CContainerUI::LineLeft() { SetScrollPos(SIZE{m_szScrollPos.cx - GetScrollStepSize(), m_szScrollPos.cy}); }
void CContainerUI::LineRight() { SetScrollPos(SIZE{m_szScrollPos.cx + GetScrollStepSize(), m_szScrollPos.cy}); }

void CContainerUI::PageUp() {
    RECT rc = GetContentRect();
    // A page is the content height, at least 1 so that an empty content rectangle still moves.
    SetScrollPos(SIZE{m_szScrollPos.cx, m_szScrollPos.cy - std::max<LONG>(1, rc.bottom - rc.top)});
}

void CContainerUI::PageDown() {
    RECT rc = GetContentRect();
    SetScrollPos(SIZE{m_szScrollPos.cx, m_szScrollPos.cy + std::max<LONG>(1, rc.bottom - rc.top)});
}

void CContainerUI::HomeUp() { SetScrollPos(SIZE{m_szScrollPos.cx, 0}); }
// Asks for the full range; SetScrollPos keeps the result within it.
void CContainerUI::EndDown() { SetScrollPos(SIZE{m_szScrollPos.cx, m_szScrollRange.cy}); }

void CContainerUI::EnableScrollBar(bool bEnableVertical, bool bEnableHorizontal) {
    // The wanted flags are remembered so the vscrollbar and hscrollbar attributes can each change
    // one bar without touching the other.
    m_bVScrollWanted = bEnableVertical;
    m_bHScrollWanted = bEnableHorizontal;
    auto make = [&](bool horizontal) -> IScrollBarUI* {
        CControlUI* c = CControlFactory::GetInstance()->CreateControl(DUI_CTR_SCROLLBAR);
        if (!c) return nullptr;
        // A created control that has no scroll-bar interface is deleted and no bar is made.
        auto* bar = static_cast<IScrollBarUI*>(c->GetInterface(DUI_CTR_SCROLLBAR));
        if (!bar) {
            delete c;
            return nullptr;
        }
        bar->SetHorizontal(horizontal);
        bar->SetOwner(this);
        // The new bar gets the manager but no parent here; SetManager later gives it this
        // container as parent.
        c->SetManager(m_pManager, nullptr, false);
        return bar;
    };
    if (bEnableVertical && !m_pVerticalScrollBar) m_pVerticalScrollBar = make(false);
    if (!bEnableVertical && m_pVerticalScrollBar) {
        delete m_pVerticalScrollBar->AsControl();
        m_pVerticalScrollBar = nullptr;
    }
    if (bEnableHorizontal && !m_pHorizontalScrollBar) m_pHorizontalScrollBar = make(true);
    if (!bEnableHorizontal && m_pHorizontalScrollBar) {
        delete m_pHorizontalScrollBar->AsControl();
        m_pHorizontalScrollBar = nullptr;
    }
    NeedUpdate();
}

void CContainerUI::OnScrollBarChanged(IScrollBarUI* pBar) {
    // The bar reports a position the user chose; if it equals the current one, SetScrollPos
    // returns without moving anything.
    if (pBar == m_pVerticalScrollBar)
        SetScrollPos(SIZE{m_szScrollPos.cx, pBar->GetScrollPos()});
    else if (pBar == m_pHorizontalScrollBar)
        SetScrollPos(SIZE{pBar->GetScrollPos(), m_szScrollPos.cy});
}

RECT CContainerUI::GetContentRect() const {
    RECT rc = m_rcItem;
    RECT inset = GetInset();
    rc.left += inset.left;
    rc.top += inset.top;
    rc.right -= inset.right;
    rc.bottom -= inset.bottom;
    // Visible scroll bars take their fixed width or height from the content; a rectangle squeezed
    // past empty is collapsed to zero size, never inverted.
    if (m_pVerticalScrollBar && m_pVerticalScrollBar->AsControl()->IsVisible())
        rc.right -= m_pVerticalScrollBar->AsControl()->GetFixedWidth();
    if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->AsControl()->IsVisible())
        rc.bottom -= m_pHorizontalScrollBar->AsControl()->GetFixedHeight();
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

void CContainerUI::ProcessScrollBar(RECT rc, int cxRequired, int cyRequired) {
    // rc is the content rectangle the children were laid out in.
    SIZE range{std::max<LONG>(0, cxRequired - (rc.right - rc.left)),
               std::max<LONG>(0, cyRequired - (rc.bottom - rc.top))};
    m_szScrollRange = range;
    SIZE pos{std::min(m_szScrollPos.cx, range.cx), std::min(m_szScrollPos.cy, range.cy)};
    if (pos.cx != m_szScrollPos.cx || pos.cy != m_szScrollPos.cy) {
        // The content shrank under the scroll position: lay out again at the clamped one.
        m_szScrollPos = pos;
        // m_bScrollProcess blocks re-entry: a layout started here that reaches ProcessScrollBar
        // again does not trigger another relayout.
        if (!m_bScrollProcess) {
            m_bScrollProcess = true;
            SetPos(m_rcItem, false);
            m_bScrollProcess = false;
        }
    }
    auto placeBar = [&](IScrollBarUI* bar, bool vertical, LONG r) {
        if (!bar) return;
        CControlUI* c = bar->AsControl();
        bool show = r > 0;
        // Showing or hiding a bar changes the content rectangle, so the children are laid out
        // again and the nested pass places the bar; inside that pass the bar is placed directly.
        if (c->IsVisible() != show) {
            c->SetVisible(show);
            if (!m_bScrollProcess) {
                m_bScrollProcess = true;
                SetPos(m_rcItem, false);  // the content rectangle changed
                m_bScrollProcess = false;
                return;
            }
        }
        if (!show) return;
        bar->SetScrollRange(r);
        bar->SetScrollPos(vertical ? m_szScrollPos.cy : m_szScrollPos.cx);
        RECT inset = GetInset();
        RECT br;
        // The bar runs along the right or bottom edge inside the inset, not inside the content
        // rectangle.
        if (vertical)
            br = RECT{m_rcItem.right - inset.right - c->GetFixedWidth(), m_rcItem.top + inset.top,
                      m_rcItem.right - inset.right, m_rcItem.bottom - inset.bottom};
        else
            br = RECT{m_rcItem.left + inset.left, m_rcItem.bottom - inset.bottom - c->GetFixedHeight(),
                      m_rcItem.right - inset.right, m_rcItem.bottom - inset.bottom};
        c->SetPos(br, false);
    };
    placeBar(m_pVerticalScrollBar, true, range.cy);
    placeBar(m_pHorizontalScrollBar, false, range.cx);
}

void CContainerUI::DoEvent(TEventUI& event) {
    // The wheel is taken only when there is something to scroll; otherwise it goes on to the base
    // control.
    if (event.Type == UIEVENT_SCROLLWHEEL && (m_szScrollRange.cy > 0 || m_szScrollRange.cx > 0)) {
        int delta = static_cast<SHORT>(HIWORD(event.wParam));
        // The wheel scrolls sideways only when there is no vertical range; a positive delta moves
        // up or left.
        bool horizontal = m_szScrollRange.cy == 0;
        if (delta > 0) {
            horizontal ? LineLeft() : LineUp();
        } else if (delta < 0) {
            horizontal ? LineRight() : LineDown();
        }
        return;
    }
    CControlUI::DoEvent(event);
}

void CContainerUI::SetVisible(bool bVisible) {
    if (m_bVisible == bVisible) return;
    CControlUI::SetVisible(bVisible);
    // Children get the container's resulting visibility, so they hide and show with it.
    for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool bVisible) {
    CControlUI::SetInternVisible(bVisible);
    for (CControlUI* c : m_items) c->SetInternVisible(IsVisible());
}

void CContainerUI::SetEnabled(bool bEnable) {
    CControlUI::SetEnabled(bEnable);
    // The children's look depends on this flag too.
    Invalidate();
}

void CContainerUI::SetMouseEnabled(bool bEnable) {
    // The scroll bars follow the container's mouse setting.
    if (m_pVerticalScrollBar) m_pVerticalScrollBar->AsControl()->SetMouseEnabled(bEnable);
    if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->AsControl()->SetMouseEnabled(bEnable);
    CControlUI::SetMouseEnabled(bEnable);
}

void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
    // Plain container: every child fills the content rectangle.
    CControlUI::SetPos(rc, bNeedInvalidate);
    if (m_items.empty()) return;
    RECT content = GetContentRect();
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        CControlUI* c = m_items[i];
        if (!c->IsVisible()) continue;
        // Floating children ignore the content rectangle and are placed at their fixed offset by
        // SetFloatPos.
        if (c->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        RECT pad = c->GetPadding();
        RECT r{content.left + pad.left, content.top + pad.top, content.right - pad.right,
               content.bottom - pad.bottom};
        c->SetPos(r, false);
    }
}

void CContainerUI::Move(SIZE off, bool bNeedInvalidate) {
    // The move is a placement at the shifted rectangle, which lays out the children and the
    // scroll bars there. Moving them once more put every nested level off by the offset again:
    // a scrolled page drew its inner panels squeezed and out of place.
    CControlUI::Move(off, bNeedInvalidate);
}

// A floating child sits at its fixed offset from the container's own top-left corner, not the
// content rectangle, with no inset or scroll applied: a container at (100,50) with offset (10,5)
// and size 20x20 gives (110,55,130,75).
void CContainerUI::SetFloatPos(int iIndex) {
    CControlUI* c = GetItemAt(iIndex);
    if (!c || !c->IsVisible() || !c->IsFloat()) return;
    SIZE xy = c->GetFixedXY();
    SIZE sz{c->GetFixedWidth(), c->GetFixedHeight()};
    RECT r{m_rcItem.left + xy.cx, m_rcItem.top + xy.cy, m_rcItem.left + xy.cx + sz.cx,
           m_rcItem.top + xy.cy + sz.cy};
    c->SetPos(r, false);
}

bool CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    RECT rcTemp;
    // Returning true lets the caller go on painting siblings even when this container is outside
    // the paint area.
    if (!UIIntersectRect(&rcTemp, rcPaint, m_rcItem)) return true;
    cairo_t* cr = CRenderEngine::ToCairo(hDC);
    cairo_save(cr);
    cairo_rectangle(cr, rcTemp.left, rcTemp.top, rcTemp.right - rcTemp.left, rcTemp.bottom - rcTemp.top);
    cairo_clip(cr);
    CControlUI::DoPaint(hDC, rcPaint);
    // The outermost disabled container fades what it holds, whatever images its children
    // have for their own disabled state.
    const bool fade = !m_bEnabled && (m_pParent == nullptr || m_pParent->IsEnabled()) && !m_items.empty();
    if (fade) cairo_push_group(cr);
    if (!m_items.empty()) {
        // This content rectangle is the inset rectangle only; it is not reduced by the scroll bars
        // as GetContentRect is.
        RECT content = m_rcItem;
        RECT inset = GetInset();
        content.left += inset.left; content.top += inset.top;
        content.right -= inset.right; content.bottom -= inset.bottom;
        RECT clipRc;
        for (CControlUI* c : m_items) {
            if (!c->IsVisible()) continue;
            RECT childArea;
            if (!UIIntersectRect(&childArea, rcPaint, c->GetPos())) continue;
            if (c->IsFloat()) {
                if (!UIIntersectRect(&clipRc, m_rcItem, c->GetPos())) continue;
                // A child returning false stops painting of all later children.
                if (!c->DoPaint(hDC, rcTemp)) break;
            } else {
                if (!UIIntersectRect(&clipRc, rcTemp, content)) continue;
                cairo_save(cr);
                cairo_rectangle(cr, clipRc.left, clipRc.top, clipRc.right - clipRc.left, clipRc.bottom - clipRc.top);
                cairo_clip(cr);
                bool go = c->DoPaint(hDC, clipRc);
                cairo_restore(cr);
                if (!go) break;
            }
        }
    }
    if (fade) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, kDisabledAlpha);
    }
    // The scroll bars are painted after the fade group is popped, so they are never faded.
    for (IScrollBarUI* bar : {m_pVerticalScrollBar, m_pHorizontalScrollBar}) {
        if (bar && bar->AsControl()->IsVisible()) bar->AsControl()->DoPaint(hDC, rcTemp);
    }
    cairo_restore(cr);
    return true;
}

void CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // The attribute name matches without case; a value that fails to parse leaves the setting
    // unchanged.
    std::wstring n = duiutil::Lower(pstrName);
    RECT rc;
    int i;
    if (n == L"inset") {
        if (duiattr::ParseRect(pstrValue, &rc)) SetInset(rc);
    } else if (n == L"mousechild") {
        SetMouseChildEnabled(duiattr::ParseBool(pstrValue));
    } else if (n == L"vscrollbar") {
        EnableScrollBar(duiattr::ParseBool(pstrValue), m_bHScrollWanted);
    } else if (n == L"hscrollbar") {
        EnableScrollBar(m_bVScrollWanted, duiattr::ParseBool(pstrValue));
    } else if (n == L"childpadding") {
        if (duiattr::ParseInt(pstrValue, &i)) SetChildPadding(i);
    } else if (n == L"childalign") {
        std::wstring v = duiutil::Lower(pstrValue);
        // An unknown horizontal alignment means left.
        SetChildAlign(v == L"center" ? DT_CENTER : v == L"right" ? DT_RIGHT : DT_LEFT);
    } else if (n == L"childvalign") {
        std::wstring v = duiutil::Lower(pstrValue);
        // An unknown vertical alignment means top; both "vcenter" and "center" mean centred.
        SetChildVAlign(v == L"vcenter" || v == L"center" ? DT_VCENTER : v == L"bottom" ? DT_BOTTOM : DT_TOP);
    } else if (n == L"scrollstepsize") {
        if (duiattr::ParseInt(pstrValue, &i)) SetScrollStepSize(i);
    } else {
        CControlUI::SetAttribute(pstrName, pstrValue);
    }
}

void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    // Children and scroll bars receive the container as parent before the container itself takes
    // the manager.
    for (CControlUI* c : m_items) c->SetManager(pManager, this, bInit);
    if (m_pVerticalScrollBar) m_pVerticalScrollBar->AsControl()->SetManager(pManager, this, bInit);
    if (m_pHorizontalScrollBar) m_pHorizontalScrollBar->AsControl()->SetManager(pManager, this, bInit);
    CControlUI::SetManager(pManager, pParent, bInit);
}

CControlUI* CContainerUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
    if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
    if ((uFlags & UIFIND_HITTEST) && !UIPtInRect(m_rcItem, *static_cast<POINT*>(pData))) return nullptr;
    // A disabled container takes the pointer for everything it holds: nothing in it is hot
    // or pressed, and the manager drops the press on a disabled target.
    if ((uFlags & UIFIND_HITTEST) && (!m_bMouseChildEnabled || !m_bEnabled)) {
        return m_bMouseEnabled ? Proc(this, pData) : nullptr;
    }
    if (uFlags & UIFIND_ME_FIRST) {
        if (!(uFlags & UIFIND_HITTEST) || m_bMouseEnabled) {
            if (CControlUI* r = Proc(this, pData)) return r;
        }
    }
    // Scroll bars are tried before the children, so a bar wins over content under it.
    for (IScrollBarUI* bar : {m_pVerticalScrollBar, m_pHorizontalScrollBar}) {
        if (!bar) continue;
        if (CControlUI* r = bar->AsControl()->FindControl(Proc, pData, uFlags)) return r;
    }
    RECT content = m_rcItem;
    RECT inset = GetInset();
    content.left += inset.left; content.top += inset.top;
    content.right -= inset.right; content.bottom -= inset.bottom;
    auto visit = [&](CControlUI* c) -> CControlUI* {
        // In a hit test a non-floating child is considered only when the point lies within the
        // inset rectangle.
        if ((uFlags & UIFIND_HITTEST) && !c->IsFloat() && !UIPtInRect(content, *static_cast<POINT*>(pData)))
            return nullptr;
        return c->FindControl(Proc, pData, uFlags);
    };
    if (uFlags & UIFIND_TOP_FIRST) {
        // Top-first walks from the last child, which is painted last and so lies on top.
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
            if (CControlUI* r = visit(*it)) return r;
    } else {
        for (CControlUI* c : m_items)
            if (CControlUI* r = visit(c)) return r;
    }
    // With me-first the container was already tried, so it is not offered again.
    if (uFlags & UIFIND_ME_FIRST) return nullptr;
    if ((uFlags & UIFIND_HITTEST) && !m_bMouseEnabled) return nullptr;
    return Proc(this, pData);
}

SIZE CContainerUI::EstimateSize(SIZE szAvailable) { return CControlUI::EstimateSize(szAvailable); }

// The start index is clamped into range: with 5 items, a forward search from 9 starts at 4. The
// result is the first visible, enabled child in that direction, or -1 when there is none or the
// container is empty.
int CContainerUI::FindSelectable(int iIndex, bool bForward) const {
    int n = GetCount();
    if (n == 0) return -1;
    iIndex = std::clamp(iIndex, 0, n - 1);
    if (bForward) {
        for (int i = iIndex; i < n; ++i)
            if (m_items[i]->IsVisible() && m_items[i]->IsEnabled()) return i;
    } else {
        for (int i = iIndex; i >= 0; --i)
            if (m_items[i]->IsVisible() && m_items[i]->IsEnabled()) return i;
    }
    return -1;
}

CControlUI* CContainerUI::FindSubControl(LPCTSTR name) {
    // Without a manager no lookup is possible and nullptr is returned.
    return m_pManager ? m_pManager->FindSubControlByName(this, name) : nullptr;
}
