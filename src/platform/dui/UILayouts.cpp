/*
 * Places the children of the vertical, horizontal, tile and tab containers. Each SetPos first
 * takes its own rectangle through CControlUI::SetPos. It then lays out the visible children in the
 * content rectangle, shifted by the scroll position, and hands float children to SetFloatPos. The
 * vertical, horizontal and tile layouts end by reporting the content extent to ProcessScrollBar.
 * Vertical and horizontal layouts work in two passes: the first estimates each child and sums the
 * fixed sizes, the second shares what is left among children whose estimate along the axis is 0.
 * The tab layout keeps m_iCurSel pointing at the same page as children are added, moved and
 * removed.
 */
#include "platform/dui/UILayouts.h"

#include <algorithm>

#include "platform/dui/UIUtil.h"

namespace {

// One child's share along the layout axis.
struct Slot {
    // The child being placed.
    CControlUI* c;
    // The child's estimate; for a fixed child the size along the axis is already clamped to its
    // min/max.
    SIZE est;
    // True when the estimate along the axis is 0: the child takes a share of the room left over.
    bool adjustable;
};

// The upper bound is raised to the minimum when the maximum is smaller, because std::clamp needs
// lo <= hi. For example, min 50 and max 30 clamp every width to 50.
int ClampW(CControlUI* c, int w) { return std::clamp(w, c->GetMinWidth(), std::max(c->GetMinWidth(), c->GetMaxWidth())); }
int ClampH(CControlUI* c, int h) { return std::clamp(h, c->GetMinHeight(), std::max(c->GetMinHeight(), c->GetMaxHeight())); }

}  // namespace

// ---- vertical ----

LPCTSTR CVerticalLayoutUI::GetClass() const { return L"VerticalLayoutUI"; }

LPVOID CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (duiutil::EqualNoCase(pstrName, DUI_CTR_VERTICALLAYOUT)) return static_cast<CVerticalLayoutUI*>(this);
    return CContainerUI::GetInterface(pstrName);
}

void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    RECT content = GetContentRect();
    int width = content.right - content.left;
    int height = content.bottom - content.top;
    int childPadding = GetChildPadding();
    std::vector<Slot> slots;
    int fixedSum = 0;
    int adjustables = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* c = m_items[i];
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        RECT pad = c->GetPadding();
        // Each child is estimated with the content width less its own horizontal padding, and the
        // full content height.
        SIZE est = c->EstimateSize(SIZE{width - pad.left - pad.right, height});
        bool adjustable = est.cy == 0;
        if (adjustable) {
            ++adjustables;
        } else {
            est.cy = ClampH(c, est.cy);
            fixedSum += est.cy;
        }
        // Padding counts as used room for adjustable children too; only their height is shared
        // out.
        fixedSum += pad.top + pad.bottom;
        slots.push_back(Slot{c, est, adjustable});
    }
    // n children have n-1 gaps between them.
    if (!slots.empty()) fixedSum += childPadding * static_cast<int>(slots.size() - 1);
    // Content that already overflows leaves 0 to share; adjustable children are then held only by
    // their minimum height.
    int remaining = std::max(0, height - fixedSum);
    int expand = adjustables ? remaining / adjustables : 0;
    // The integer remainder of the split. For example, 100 pixels over 3 adjustable children gives
    // 33 each and a leftover of 1.
    int leftover = adjustables ? remaining - expand * adjustables : 0;
    int needed = 0;
    int y = content.top - m_szScrollPos.cy;
    int adjustSeen = 0;
    for (Slot& s : slots) {
        RECT pad = s.c->GetPadding();
        int h = s.est.cy;
        if (s.adjustable) {
            ++adjustSeen;
            // The leftover goes to the last adjustable child only, so the shares add up to the
            // remaining height: 33, 33, 34 in the example.
            h = expand + (adjustSeen == adjustables ? leftover : 0);
            // Clamping can make the shares differ from the remaining height; the difference is not
            // handed to other children.
            h = ClampH(s.c, h);
        }
        int availW = width - pad.left - pad.right;
        // A child without a fixed width fills the available width, clamped to its min/max. The
        // next line then cuts it back to the available width, so its minimum cannot push it past
        // the content.
        int w = s.est.cx > 0 ? ClampW(s.c, s.est.cx) : ClampW(s.c, availW);
        if (s.est.cx <= 0) w = std::min(w, std::max(0, availW));
        int x = content.left + pad.left - m_szScrollPos.cx;
        // Only fixed-width children are aligned; filling children already span the width.
        if (s.est.cx > 0) {
            if (m_iChildAlign & DT_CENTER) x = content.left + pad.left + (availW - w) / 2 - m_szScrollPos.cx;
            else if (m_iChildAlign & DT_RIGHT) x = content.right - pad.right - w - m_szScrollPos.cx;
        }
        y += pad.top;
        s.c->SetPos(RECT{x, y, x + w, y + h}, false);
        y += h + pad.bottom + childPadding;
        // needed adds one gap per child; the trailing gap is taken off after the loop.
        needed += h + pad.top + pad.bottom + childPadding;
    }
    if (!slots.empty()) needed -= childPadding;
    // The total height of the rows sets the vertical scroll range; no horizontal range is
    // reported.
    ProcessScrollBar(content, 0, needed);
}

SIZE CVerticalLayoutUI::EstimateSize(SIZE szAvailable) {
    SIZE sz = CContainerUI::EstimateSize(szAvailable);
    // Only an auto-sized layout measures its children; otherwise the base size is returned.
    if (!m_bAutoHeight && !m_bAutoWidth) return sz;
    int h = 0, w = 0, n = 0;
    for (CControlUI* c : m_items) {
        if (!c->IsVisible() || c->IsFloat()) continue;
        RECT pad = c->GetPadding();
        // Children are estimated with the whole available size, and an adjustable child adds only
        // its padding to the height.
        SIZE e = c->EstimateSize(szAvailable);
        h += e.cy + pad.top + pad.bottom;
        w = std::max<int>(w, e.cx + pad.left + pad.right);
        ++n;
    }
    RECT inset = GetInset();
    // Gaps between the counted children are added, and the inset is added at the end.
    if (n > 1) h += GetChildPadding() * (n - 1);
    if (m_bAutoHeight) sz.cy = h + inset.top + inset.bottom;
    if (m_bAutoWidth) sz.cx = w + inset.left + inset.right;
    return sz;
}

// ---- horizontal ----

LPCTSTR CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayoutUI"; }

LPVOID CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (duiutil::EqualNoCase(pstrName, DUI_CTR_HORIZONTALLAYOUT)) return static_cast<CHorizontalLayoutUI*>(this);
    return CContainerUI::GetInterface(pstrName);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    RECT content = GetContentRect();
    int width = content.right - content.left;
    int height = content.bottom - content.top;
    int childPadding = GetChildPadding();
    std::vector<Slot> slots;
    int fixedSum = 0;
    int adjustables = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* c = m_items[i];
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        RECT pad = c->GetPadding();
        // Mirror of the vertical layout: each child gets the full content width and its height
        // less its vertical padding.
        SIZE est = c->EstimateSize(SIZE{width, height - pad.top - pad.bottom});
        // A zero width marks the child as sharing the leftover width.
        bool adjustable = est.cx == 0;
        if (adjustable) {
            ++adjustables;
        } else {
            est.cx = ClampW(c, est.cx);
            fixedSum += est.cx;
        }
        fixedSum += pad.left + pad.right;
        slots.push_back(Slot{c, est, adjustable});
    }
    if (!slots.empty()) fixedSum += childPadding * static_cast<int>(slots.size() - 1);
    int remaining = std::max(0, width - fixedSum);
    int expand = adjustables ? remaining / adjustables : 0;
    int leftover = adjustables ? remaining - expand * adjustables : 0;
    int needed = 0;
    int x = content.left - m_szScrollPos.cx;
    // With no adjustable child a row of fixed widths can leave room, so the whole row is aligned.
    // For example, width 300 and fixedSum 200 shift the row 50 right when centred, or 100 when
    // right-aligned.
    if (adjustables == 0 && fixedSum < width) {
        if (m_iChildAlign & DT_CENTER) x += (width - fixedSum) / 2;
        else if (m_iChildAlign & DT_RIGHT) x += width - fixedSum;
    }
    int adjustSeen = 0;
    for (Slot& s : slots) {
        RECT pad = s.c->GetPadding();
        int w = s.est.cx;
        if (s.adjustable) {
            ++adjustSeen;
            w = expand + (adjustSeen == adjustables ? leftover : 0);
            w = ClampW(s.c, w);
        }
        int availH = height - pad.top - pad.bottom;
        // A child without a fixed height fills the available height, clamped, and never grows past
        // it.
        int h = s.est.cy > 0 ? ClampH(s.c, s.est.cy) : ClampH(s.c, availH);
        if (s.est.cy <= 0) h = std::min(h, std::max(0, availH));
        int y = content.top + pad.top - m_szScrollPos.cy;
        // Only fixed-height children are aligned vertically, each on its own.
        if (s.est.cy > 0) {
            if (m_iChildVAlign & DT_VCENTER) y = content.top + pad.top + (availH - h) / 2 - m_szScrollPos.cy;
            else if (m_iChildVAlign & DT_BOTTOM) y = content.bottom - pad.bottom - h - m_szScrollPos.cy;
        }
        x += pad.left;
        s.c->SetPos(RECT{x, y, x + w, y + h}, false);
        x += w + pad.right + childPadding;
        // needed adds one gap per child; the trailing gap is removed after the loop.
        needed += w + pad.left + pad.right + childPadding;
    }
    if (!slots.empty()) needed -= childPadding;
    // The total width sets the horizontal scroll range.
    ProcessScrollBar(content, needed, 0);
}

SIZE CHorizontalLayoutUI::EstimateSize(SIZE szAvailable) {
    SIZE sz = CContainerUI::EstimateSize(szAvailable);
    if (!m_bAutoHeight && !m_bAutoWidth) return sz;
    int h = 0, w = 0, n = 0;
    for (CControlUI* c : m_items) {
        if (!c->IsVisible() || c->IsFloat()) continue;
        RECT pad = c->GetPadding();
        SIZE e = c->EstimateSize(szAvailable);
        // Widths add up along the axis; the height is that of the tallest child.
        w += e.cx + pad.left + pad.right;
        h = std::max<int>(h, e.cy + pad.top + pad.bottom);
        ++n;
    }
    RECT inset = GetInset();
    if (n > 1) w += GetChildPadding() * (n - 1);
    if (m_bAutoHeight) sz.cy = h + inset.top + inset.bottom;
    if (m_bAutoWidth) sz.cx = w + inset.left + inset.right;
    return sz;
}

// ---- tile ----

LPCTSTR CTileLayoutUI::GetClass() const { return L"TileLayoutUI"; }

LPVOID CTileLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (duiutil::EqualNoCase(pstrName, DUI_CTR_TILELAYOUT)) return static_cast<CTileLayoutUI*>(this);
    return CContainerUI::GetInterface(pstrName);
}

void CTileLayoutUI::SetColumns(int n) {
    // A column count of zero or less is ignored, so m_nColumns stays at least 1 for the division
    // below.
    if (n <= 0) return;
    m_nColumns = n;
    NeedUpdate();
}

void CTileLayoutUI::SetItemSize(SIZE sz) {
    m_szItem = sz;
    NeedUpdate();
}

void CTileLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    RECT content = GetContentRect();
    int width = content.right - content.left;
    int pad = GetChildPadding();
    int cellW, cellH, columns;
    if (m_szItem.cx > 0) {
        // With a fixed item width, the column count is as many cells as fit, with a gap only
        // between cells. For example, width 310, cell 100 and gap 5 give 315 / 105 = 3 columns.
        cellW = Scale(m_szItem.cx);
        columns = std::max(1, (width + pad) / std::max(1, cellW + pad));
    } else {
        columns = m_nColumns;
        // Otherwise the width left after the gaps is split among m_nColumns. For example, width
        // 300, 3 columns and gap 6 give (300 - 12) / 3 = 96.
        cellW = std::max(0, (width - pad * (columns - 1)) / columns);
    }
    // A cell height of 0 means each child sets its own height.
    cellH = m_szItem.cy > 0 ? Scale(m_szItem.cy) : 0;
    int col = 0;
    int y = content.top - m_szScrollPos.cy;
    int rowH = 0;
    int needed = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* c = m_items[i];
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        int h = cellH;
        if (h == 0) {
            SIZE est = c->EstimateSize(SIZE{cellW, 0});
            // A child with no estimated height gets a square cell, as tall as the cell width.
            h = est.cy > 0 ? est.cy : cellW;
        }
        // A row is as tall as its tallest child, and the next row starts below it.
        rowH = std::max(rowH, h);
        int x = content.left + col * (cellW + pad) - m_szScrollPos.cx;
        RECT p = c->GetPadding();
        // A child's padding shrinks it inside its cell; the cell itself does not grow.
        c->SetPos(RECT{x + p.left, y + p.top, x + cellW - p.right, y + h - p.bottom}, false);
        // After the last column, wrap to a new row and count the finished row plus one gap.
        if (++col == columns) {
            col = 0;
            y += rowH + pad;
            needed += rowH + pad;
            rowH = 0;
        }
    }
    // A partial last row adds its height. When the last row was complete, the gap counted after it
    // is taken back.
    if (col != 0) needed += rowH;
    else if (needed > 0) needed -= pad;
    ProcessScrollBar(content, 0, needed);
}

void CTileLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    std::wstring n = duiutil::Lower(pstrName);
    int i;
    SIZE sz;
    if (n == L"columns") {
        if (duiattr::ParseInt(pstrValue, &i)) SetColumns(i);
    } else if (n == L"itemsize") {
        if (duiattr::ParseSize(pstrValue, &sz)) SetItemSize(sz);
    } else {
        CContainerUI::SetAttribute(pstrName, pstrValue);
    }
}

// ---- tab ----

LPCTSTR CTabLayoutUI::GetClass() const { return L"TabLayoutUI"; }

LPVOID CTabLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (duiutil::EqualNoCase(pstrName, DUI_CTR_TABLAYOUT)) return static_cast<CTabLayoutUI*>(this);
    return CContainerUI::GetInterface(pstrName);
}

// Add goes through AddAt so the selection bookkeeping lives in one place.
bool CTabLayoutUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }

bool CTabLayoutUI::AddAt(CControlUI* pControl, int iIndex) {
    if (!CContainerUI::AddAt(pControl, iIndex)) return false;
    // The first visible child added becomes the selected page. Every other child is hidden, and an
    // insert at or before the selection moves the selected index up by one.
    if (m_iCurSel == -1 && pControl->IsVisible()) {
        m_iCurSel = GetItemIndex(pControl);
    } else {
        if (iIndex <= m_iCurSel) ++m_iCurSel;
        pControl->SetVisible(false);
    }
    return true;
}

bool CTabLayoutUI::SetItemIndex(CControlUI* pControl, int iNewIndex) {
    // The selected page is remembered by pointer and found again after the move.
    CControlUI* selected = GetItemAt(m_iCurSel);
    if (!CContainerUI::SetItemIndex(pControl, iNewIndex)) return false;
    m_iCurSel = GetItemIndex(selected);
    return true;
}

bool CTabLayoutUI::RemoveAt(int index, bool bDoNotDestroy) {
    if (!CContainerUI::RemoveAt(index, bDoNotDestroy)) return false;
    // Removing the selected page selects the page now at that index, or the last one. m_iCurSel is
    // set to -1 first so SelectItem does not stop on equal indexes.
    if (m_iCurSel == index) {
        m_iCurSel = -1;
        if (GetCount() > 0) SelectItem(std::min(index, GetCount() - 1));
    } else if (m_iCurSel > index) {
        --m_iCurSel;
    }
    return true;
}

void CTabLayoutUI::RemoveAll() {
    // The selection is dropped before the children go.
    m_iCurSel = -1;
    CContainerUI::RemoveAll();
}

bool CTabLayoutUI::SelectItem(int iIndex) {
    if (iIndex < 0 || iIndex >= GetCount()) return false;
    // Selecting the current page again changes nothing and sends no notification.
    if (iIndex == m_iCurSel) return true;
    int old = m_iCurSel;
    m_iCurSel = iIndex;
    // Only the selected page stays visible.
    for (int i = 0; i < GetCount(); ++i) m_items[i]->SetVisible(i == iIndex);
    NeedParentUpdate();
    NeedUpdate();
    // The keyboard stays where the user put it (the control that chose the page); a control
    // hidden with the old page has lost it already. Handing it on would give it to the first
    // field of the shown page, which a stray key would then edit.
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TABSELECT, iIndex, old);
    return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* pControl) {
    int i = GetItemIndex(pControl);
    return i >= 0 && SelectItem(i);
}

void CTabLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    RECT content = GetContentRect();
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* c = m_items[i];
        if (!c->IsVisible()) continue;
        if (c->IsFloat()) {
            SetFloatPos(i);
            continue;
        }
        RECT pad = c->GetPadding();
        c->SetPos(RECT{content.left + pad.left, content.top + pad.top, content.right - pad.right,
                       content.bottom - pad.bottom}, false);
    }
}

void CTabLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    int i;
    // The attribute only records the index; DoInit applies it once the children exist.
    if (duiutil::EqualNoCase(pstrName, L"selectedid")) {
        if (duiattr::ParseInt(pstrValue, &i)) m_iInitSel = i;
    } else {
        CContainerUI::SetAttribute(pstrName, pstrValue);
    }
}

void CTabLayoutUI::DoInit() {
    // Index 0 is left to AddAt's choice of the first visible child, and out-of-range indexes are
    // ignored. The page is switched without SelectItem, so no tabselect is sent.
    if (m_iInitSel > 0 && m_iInitSel < GetCount()) {
        int old = m_iCurSel;
        m_iCurSel = m_iInitSel;
        for (int i = 0; i < GetCount(); ++i) m_items[i]->SetVisible(i == m_iCurSel);
        (void)old;
    }
}
