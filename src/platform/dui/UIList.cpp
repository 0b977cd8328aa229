/*
 * Implements the list control, its header and its row kinds. CListUI is a vertical layout that
 * tells each row its owner and index as the row is added. It keeps m_iCurSel and m_aSelItems in
 * step with inserts, moves and removals. It lays the header out above the rows and records the
 * header's visible column rectangles in m_ListInfo. Rows reach that shared TListInfoUI through
 * their owner for colours, font, images and columns. A mouse press on a row goes to the owner's
 * SelectItem, SelectMultiItem or UnSelectItem, which call back each row's Select or SelectMulti
 * and send itemselect.
 */
#include "platform/dui/UIList.h"

#include <algorithm>

#include "platform/dui/UIRender.h"

namespace {

// A row is recognised by the list-item interface; a null control gives null.
IListItemUI* AsListItem(CControlUI* control) {
    return control != nullptr ? static_cast<IListItemUI*>(control->GetInterface(DUI_CTR_LISTITEM)) : nullptr;
}

bool IsKey(const TEventUI& event, UINT vk) { return static_cast<UINT>(event.chKey) == vk; }

}  // namespace

// Returns true when the name is one of the shared item attributes, even if its value fails to
// parse. On false the caller handles the attribute itself. Names are compared case-sensitively.
bool SetListInfoAttribute(TListInfoUI& info, LPCTSTR pstrName, LPCTSTR pstrValue) {
    UICOLOR color = 0;
    int n = 0;
    RECT rc{};
    // The lambda returns true as soon as the name matches, which stops the || chain at the first
    // match.
    auto colorAttr = [&](const wchar_t* name, UICOLOR& slot) {
        if (wcscmp(pstrName, name) != 0) return false;
        if (duiattr::ParseColor(pstrValue, &color)) slot = color;
        return true;
    };
    if (colorAttr(L"itemtextcolor", info.dwTextColor) || colorAttr(L"itembkcolor", info.dwBkColor) ||
        colorAttr(L"itemselectedtextcolor", info.dwSelectedTextColor) ||
        colorAttr(L"itemselectedbkcolor", info.dwSelectedBkColor) ||
        colorAttr(L"itemhottextcolor", info.dwHotTextColor) || colorAttr(L"itemhotbkcolor", info.dwHotBkColor) ||
        colorAttr(L"itemdisabledtextcolor", info.dwDisabledTextColor) ||
        colorAttr(L"itemdisabledbkcolor", info.dwDisabledBkColor) || colorAttr(L"itemlinecolor", info.dwLineColor)) {
        return true;
    }
    if (wcscmp(pstrName, L"itemfont") == 0) {
        if (duiattr::ParseInt(pstrValue, &n)) info.nFont = n;
    } else if (wcscmp(pstrName, L"itemalign") == 0) {
        // Clearing all horizontal bits leaves left alignment unless the value names center or
        // right.
        info.uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
        if (wcsstr(pstrValue, L"center") != nullptr) info.uTextStyle |= DT_CENTER;
        else if (wcsstr(pstrValue, L"right") != nullptr) info.uTextStyle |= DT_RIGHT;
    } else if (wcscmp(pstrName, L"itemendellipsis") == 0) {
        if (duiattr::ParseBool(pstrValue)) info.uTextStyle |= DT_END_ELLIPSIS;
        else info.uTextStyle &= ~DT_END_ELLIPSIS;
    } else if (wcscmp(pstrName, L"itemtextpadding") == 0) {
        if (duiattr::ParseRect(pstrValue, &rc)) info.rcTextPadding = rc;
    } else if (wcscmp(pstrName, L"itembkimage") == 0) {
        info.sBkImage = pstrValue;
    } else if (wcscmp(pstrName, L"itemselectedimage") == 0) {
        info.sSelectedImage = pstrValue;
    } else if (wcscmp(pstrName, L"itemhotimage") == 0) {
        info.sHotImage = pstrValue;
    } else {
        return false;
    }
    return true;
}

namespace duilist {

// State priority is disabled, then selected, then hot. A state whose colour is 0 or whose image is
// empty keeps the normal colour or image.
void DrawRowBk(CControlUI* row, HDC hDC, const RECT& rcItem, const RECT& rcPaint, TListInfoUI* info, bool selected,
               UINT state) {
    if (info == nullptr) return;
    UICOLOR color = info->dwBkColor;
    const CDuiString* image = &info->sBkImage;
    if (!row->IsEnabled()) {
        if (info->dwDisabledBkColor != 0) color = info->dwDisabledBkColor;
    } else if (selected) {
        if (info->dwSelectedBkColor != 0) color = info->dwSelectedBkColor;
        if (!info->sSelectedImage.IsEmpty()) image = &info->sSelectedImage;
    } else if (state & UISTATE_HOT) {
        if (info->dwHotBkColor != 0) color = info->dwHotBkColor;
        if (!info->sHotImage.IsEmpty()) image = &info->sHotImage;
    }
    RECT clip{};
    // The fill is clipped to the part being painted; the image is drawn over it.
    if (color != 0 && UIIntersectRect(&clip, rcItem, rcPaint)) CRenderEngine::DrawColor(hDC, clip, color);
    if (!image->IsEmpty()) row->DrawImage(hDC, image->GetData());
    if (info->dwLineColor != 0) {
        // A zero-height rectangle on the row's last pixel line, drawn 1 pixel wide as a separator.
        RECT line{rcItem.left, rcItem.bottom - 1, rcItem.right, rcItem.bottom - 1};
        CRenderEngine::DrawLine(hDC, line, 1, info->dwLineColor);
    }
}

UICOLOR RowTextColor(CControlUI* row, TListInfoUI* info, bool selected, UINT state) {
    if (info == nullptr) return 0;
    // For a disabled row the disabled colour is returned even when it is 0; the caller then falls
    // back to the manager's default.
    if (!row->IsEnabled()) return info->dwDisabledTextColor;
    if (selected && info->dwSelectedTextColor != 0) return info->dwSelectedTextColor;
    if ((state & UISTATE_HOT) && info->dwHotTextColor != 0) return info->dwHotTextColor;
    return info->dwTextColor;
}

}  // namespace duilist

// ---- header ----

CListHeaderItemUI::CListHeaderItemUI() = default;

LPCTSTR CListHeaderItemUI::GetClass() const { return L"ListHeaderItemUI"; }

LPVOID CListHeaderItemUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_LISTHEADERITEM) == 0) return this;
    return CControlUI::GetInterface(pstrName);
}

void CListHeaderItemUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    UICOLOR color = 0;
    int n = 0;
    if (wcscmp(pstrName, L"textcolor") == 0) {
        if (duiattr::ParseColor(pstrValue, &color)) m_dwTextColor = color;
    } else if (wcscmp(pstrName, L"font") == 0) {
        if (duiattr::ParseInt(pstrValue, &n)) m_iFont = n;
    } else if (wcscmp(pstrName, L"align") == 0) {
        // The header text is centred unless the value names left or right.
        m_uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
        if (wcsstr(pstrValue, L"left") != nullptr) m_uTextStyle |= DT_LEFT;
        else if (wcsstr(pstrValue, L"right") != nullptr) m_uTextStyle |= DT_RIGHT;
        else m_uTextStyle |= DT_CENTER;
    } else {
        CControlUI::SetAttribute(pstrName, pstrValue);
    }
}

SIZE CListHeaderItemUI::EstimateSize(SIZE szAvailable) {
    SIZE size = CControlUI::EstimateSize(szAvailable);
    // Without a set height the header item is 24 pixels at 96 DPI, scaled.
    if (size.cy == 0 && m_pManager != nullptr) size.cy = Scale(24);
    return size;
}

void CListHeaderItemUI::PaintText(HDC hDC) {
    CDuiString text = GetText();
    if (text.IsEmpty()) return;
    RECT rc = m_rcItem;
    rc.left += Scale(4);
    rc.right -= Scale(4);
    // Without a colour of its own or a manager, the text falls back to a fixed colour.
    UICOLOR color = m_dwTextColor != 0 ? m_dwTextColor : (m_pManager ? m_pManager->GetDefaultFontColor() : 0xFF000000);
    CRenderEngine::DrawText(hDC, m_pManager, rc, text.GetData(), color, m_iFont, m_uTextStyle);
}

CListHeaderUI::CListHeaderUI() = default;

LPCTSTR CListHeaderUI::GetClass() const { return L"ListHeaderUI"; }

LPVOID CListHeaderUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_LISTHEADER) == 0) return this;
    return CHorizontalLayoutUI::GetInterface(pstrName);
}

SIZE CListHeaderUI::EstimateSize(SIZE szAvailable) {
    SIZE size = CHorizontalLayoutUI::EstimateSize(szAvailable);
    // A fixed height wins; with no height at all, 24 pixels at 96 DPI, scaled.
    if (GetFixedHeight() > 0) size.cy = GetFixedHeight();
    else if (size.cy <= 0) size.cy = Scale(24);
    return size;
}

// ---- list ----

CListUI::CListUI() {
    // Rows stack with no gap; the list scrolls when they do not fit.
    EnableScrollBar(true, false);
}

// The header is owned by the list but is not one of its items, so the list deletes it here.
CListUI::~CListUI() { delete m_pHeader; }

LPCTSTR CListUI::GetClass() const { return L"ListUI"; }

LPVOID CListUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_LIST) == 0) return static_cast<CListUI*>(this);
    if (wcscmp(pstrName, DUI_CTR_ILISTOWNER) == 0) return static_cast<IListOwnerUI*>(this);
    return CVerticalLayoutUI::GetInterface(pstrName);
}

// The list is a tab stop.
UINT CListUI::GetControlFlags() const { return UIFLAG_TABSTOP; }

void CListUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    CVerticalLayoutUI::SetManager(pManager, pParent, bInit);
    // The header is outside the item array, so it must be given the manager here.
    if (m_pHeader != nullptr) m_pHeader->SetManager(pManager, this, bInit);
}

void CListUI::RenumberFrom(int iIndex) {
    // Indexes from iIndex to the end are rewritten; a negative start is treated as 0.
    for (int i = std::max(0, iIndex); i < GetCount(); ++i) {
        if (IListItemUI* item = AsListItem(GetItemAt(i))) item->SetIndex(i);
    }
}

bool CListUI::Add(CControlUI* pControl) {
    if (pControl == nullptr) return false;
    // A header is not added as a row. It replaces any previous header, which is deleted unless it
    // is the same object.
    if (pControl->GetInterface(DUI_CTR_LISTHEADER) != nullptr) {
        if (m_pHeader != nullptr && m_pHeader != pControl) delete m_pHeader;
        m_pHeader = static_cast<CListHeaderUI*>(pControl->GetInterface(DUI_CTR_LISTHEADER));
        if (m_pManager != nullptr) m_pHeader->SetManager(m_pManager, this, true);
        NeedUpdate();
        return true;
    }
    if (IListItemUI* item = AsListItem(pControl)) {
        item->SetOwner(this);
        // Before appending, the count equals the index the row is about to take.
        item->SetIndex(GetCount());
    }
    return CVerticalLayoutUI::Add(pControl);
}

bool CListUI::AddAt(CControlUI* pControl, int iIndex) {
    if (pControl == nullptr) return false;
    if (pControl->GetInterface(DUI_CTR_LISTHEADER) != nullptr) return Add(pControl);
    // Out-of-range indexes are clamped, so the row is prepended or appended.
    iIndex = std::clamp(iIndex, 0, GetCount());
    if (!CVerticalLayoutUI::AddAt(pControl, iIndex)) return false;
    if (IListItemUI* item = AsListItem(pControl)) item->SetOwner(this);
    RenumberFrom(iIndex);
    // Every selected index at or after the insert point moves up by one.
    if (m_iCurSel >= iIndex) ++m_iCurSel;
    for (int& sel : m_aSelItems) {
        if (sel >= iIndex) ++sel;
    }
    return true;
}

bool CListUI::SetItemIndex(CControlUI* pControl, int iNewIndex) {
    int iOld = GetItemIndex(pControl);
    if (iOld < 0) return false;
    if (iOld == iNewIndex) return true;
    // The current row is remembered by pointer so its new index can be found after the move.
    CControlUI* selected = m_iCurSel >= 0 ? GetItemAt(m_iCurSel) : nullptr;
    if (!CVerticalLayoutUI::SetItemIndex(pControl, iNewIndex)) return false;
    // Only rows between the old and new positions change index.
    RenumberFrom(std::min(iOld, iNewIndex));
    if (selected != nullptr) m_iCurSel = GetItemIndex(selected);
    return true;
}

bool CListUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
    int index = GetItemIndex(pControl);
    if (index < 0) {
        // The header is not among the items, so removing it is handled here.
        if (pControl != nullptr && pControl == m_pHeader) {
            if (!bDoNotDestroy) delete m_pHeader;
            m_pHeader = nullptr;
            NeedUpdate();
            return true;
        }
        return false;
    }
    return RemoveAt(index, bDoNotDestroy);
}

bool CListUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
    if (iIndex < 0 || iIndex >= GetCount()) return false;
    if (!CVerticalLayoutUI::RemoveAt(iIndex, bDoNotDestroy)) return false;
    RenumberFrom(iIndex);
    std::vector<int> kept;
    // The removed index is dropped and later indexes move down. For example, {1, 4, 6} with row 4
    // removed becomes {1, 5}.
    for (int sel : m_aSelItems) {
        if (sel < iIndex) kept.push_back(sel);
        else if (sel > iIndex) kept.push_back(sel - 1);
    }
    m_aSelItems = kept;
    if (iIndex == m_iCurSel) {
        // The row that takes the removed one's place, or the one before, becomes selected.
        m_iCurSel = -1;
        SelectItem(FindSelectable(iIndex, false), false);
    } else if (iIndex < m_iCurSel) {
        --m_iCurSel;
    }
    return true;
}

void CListUI::RemoveAll() {
    // The selection is dropped before the rows go.
    m_iCurSel = -1;
    m_aSelItems.clear();
    CVerticalLayoutUI::RemoveAll();
}

bool CListUI::SelectItem(int iIndex, bool bTakeFocus, bool bTriggerEvent) {
    // Reselecting the only selected row sends nothing and at most moves the focus; it returns
    // whether a row is selected. With several rows selected this test fails, so the call collapses
    // the selection to this row.
    if (iIndex == m_iCurSel && (iIndex < 0 || m_aSelItems.size() <= 1)) {
        if (bTakeFocus && iIndex >= 0) GetItemAt(iIndex)->SetFocus();
        return iIndex >= 0;
    }
    const int old = m_iCurSel;
    // Every selected row is deselected first, so afterwards at most one row is selected.
    for (int sel : m_aSelItems) {
        if (IListItemUI* item = AsListItem(GetItemAt(sel))) item->Select(false);
    }
    m_aSelItems.clear();
    m_iCurSel = -1;
    // An index out of range, including -1, leaves nothing selected. itemselect is sent with wParam
    // -1 only when a row was selected before.
    if (iIndex < 0 || iIndex >= GetCount()) {
        if (bTriggerEvent && old >= 0 && m_pManager != nullptr)
            m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(-1), old);
        return false;
    }
    CControlUI* row = GetItemAt(iIndex);
    IListItemUI* item = AsListItem(row);
    // The row must be a list item and visible. It must also be enabled, unless the whole list is
    // disabled.
    if (item == nullptr || !row->IsVisible() || (!row->IsEnabled() && IsEnabled())) return false;
    m_iCurSel = iIndex;
    m_aSelItems.push_back(iIndex);
    item->Select(true);
    // The row is scrolled into view before it takes the focus and the notification goes out.
    EnsureVisible(iIndex);
    if (bTakeFocus) row->SetFocus();
    if (bTriggerEvent && m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, iIndex, old);
    return true;
}

bool CListUI::SelectMultiItem(int iIndex, bool bTakeFocus) {
    // Without multi-selection this is a plain single select.
    if (!m_bMultiSel) return SelectItem(iIndex, bTakeFocus);
    if (iIndex < 0 || iIndex >= GetCount()) return false;
    // A row already selected returns true with no notification.
    if (std::find(m_aSelItems.begin(), m_aSelItems.end(), iIndex) != m_aSelItems.end()) return true;
    CControlUI* row = GetItemAt(iIndex);
    IListItemUI* item = AsListItem(row);
    if (item == nullptr || !row->IsVisible() || (!row->IsEnabled() && IsEnabled())) return false;
    m_aSelItems.push_back(iIndex);
    const int old = m_iCurSel;
    // The newest addition becomes the current row; the others stay selected.
    m_iCurSel = iIndex;
    item->SelectMulti(true);
    if (bTakeFocus) row->SetFocus();
    if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, iIndex, old);
    return true;
}

bool CListUI::UnSelectItem(int iIndex, bool bOthers) {
    if (!m_bMultiSel) return false;
    std::vector<int> kept;
    bool found = false;
    for (int sel : m_aSelItems) {
        // With bOthers every selected row except iIndex is dropped; without it only iIndex is
        // dropped.
        bool drop = bOthers ? sel != iIndex : sel == iIndex;
        if (sel == iIndex) found = true;
        if (drop) {
            if (IListItemUI* item = AsListItem(GetItemAt(sel))) item->SelectMulti(false);
        } else {
            kept.push_back(sel);
        }
    }
    m_aSelItems = kept;
    // Dropping the current row makes the last kept row current. For example, {2, 5, 7} with 7
    // current and 7 unselected becomes {2, 5} with 5 current.
    if (!bOthers && m_iCurSel == iIndex) m_iCurSel = kept.empty() ? -1 : kept.back();
    return found;
}

void CListUI::SetMultiSelect(bool bMultiSel) {
    m_bMultiSel = bMultiSel;
    // Turning multi-selection off collapses several selected rows to the current one, with no
    // notification.
    if (!bMultiSel && m_aSelItems.size() > 1) {
        int keep = m_iCurSel;
        m_iCurSel = -1;
        SelectItem(keep, false, false);
    }
}

// Returns a copy, so the caller cannot change the list's selection through it.
std::vector<int> CListUI::GetSelectedItems() const { return m_aSelItems; }

bool CListUI::SelectItemActivate(int iIndex) {
    // Activation is tried only when the selection succeeded.
    if (!SelectItem(iIndex, true)) return false;
    CControlUI* row = GetItemAt(iIndex);
    return row != nullptr && row->Activate();
}

void CListUI::EnsureVisible(int iIndex) {
    CControlUI* row = GetItemAt(iIndex);
    if (row == nullptr) return;
    RECT content = GetContentRect();
    // The visible area starts below a visible header.
    if (m_pHeader != nullptr && m_pHeader->IsVisible()) content.top = m_pHeader->GetPos().bottom;
    RECT rcRow = row->GetPos();
    int dy = 0;
    // Scrolls by the least amount that brings the row's edge into view. For example, a row top at
    // 90 and an area top at 100 give dy = -10.
    if (rcRow.top < content.top) dy = rcRow.top - content.top;
    else if (rcRow.bottom > content.bottom) dy = rcRow.bottom - content.bottom;
    if (dy != 0) Scroll(0, dy);
}

void CListUI::Scroll(int dx, int dy) {
    // A zero move does not touch the scroll position.
    if (dx == 0 && dy == 0) return;
    SIZE pos = GetScrollPos();
    SetScrollPos(SIZE{pos.cx + dx, pos.cy + dy});
}

void CListUI::UpdateColumns() {
    m_ListInfo.nColumns = 0;
    if (m_pHeader == nullptr) return;
    // At most 32 header columns are read, and hidden columns are skipped. Row column i is
    // therefore the i-th visible header column.
    int n = std::min(m_pHeader->GetCount(), 32);
    for (int i = 0; i < n; ++i) {
        CControlUI* col = m_pHeader->GetItemAt(i);
        if (!col->IsVisible()) continue;
        m_ListInfo.rcColumn[m_ListInfo.nColumns++] = col->GetPos();
    }
}

void CListUI::SetPos(RECT rc, bool bNeedInvalidate) {
    if (m_pHeader == nullptr || !m_pHeader->IsVisible()) {
        CVerticalLayoutUI::SetPos(rc, bNeedInvalidate);
        UpdateColumns();
        return;
    }
    // The header is estimated against the full rectangle and sits at the top, inside the scaled
    // inset.
    SIZE header = m_pHeader->EstimateSize(SIZE{rc.right - rc.left, rc.bottom - rc.top});
    RECT inset = GetInset();
    RECT rcHeader{rc.left + Scale(inset.left), rc.top + Scale(inset.top), rc.right - Scale(inset.right),
                  rc.top + Scale(inset.top) + header.cy};
    // Rows start below the header: lay them out with the header's height added to the inset.
    const RECT saved = m_rcInset;
    // The inset is kept at 96 DPI, so the header height is converted back before it is added. The
    // inset is restored right after, so the height is not added again on the next layout.
    m_rcInset.top += m_pManager != nullptr ? m_pManager->GetDPIObj()->ScaleBack(header.cy) : header.cy;
    CVerticalLayoutUI::SetPos(rc, bNeedInvalidate);
    m_rcInset = saved;
    m_pHeader->SetPos(rcHeader, bNeedInvalidate);
    // Columns are read after the header is placed so the rectangles are current.
    UpdateColumns();
}

bool CListUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    if (!CVerticalLayoutUI::DoPaint(hDC, rcPaint)) return false;
    // The header is painted after the rows, covering any row scrolled under it.
    if (m_pHeader != nullptr && m_pHeader->IsVisible()) m_pHeader->DoPaint(hDC, rcPaint);
    return true;
}

CControlUI* CListUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
    if (m_pHeader != nullptr && (uFlags & UIFIND_HITTEST) != 0 && m_pHeader->IsVisible()) {
        // In a hit test pData is the point, and a point on the header is looked up there before
        // the rows.
        if (UIPtInRect(m_pHeader->GetPos(), *static_cast<POINT*>(pData))) {
            if (CControlUI* hit = m_pHeader->FindControl(Proc, pData, uFlags)) return hit;
        }
    }
    if (m_pHeader != nullptr && (uFlags & UIFIND_HITTEST) == 0) {
        // Other searches also try the header first.
        if (CControlUI* found = m_pHeader->FindControl(Proc, pData, uFlags)) return found;
    }
    return CVerticalLayoutUI::FindControl(Proc, pData, uFlags);
}

void CListUI::DoEvent(TEventUI& event) {
    // When the list ignores the mouse, mouse events go to its parent.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent != nullptr) m_pParent->DoEvent(event);
        else CVerticalLayoutUI::DoEvent(event);
        return;
    }
    if (event.Type == UIEVENT_KEYDOWN && IsEnabled()) {
        // -2 means no navigation key. A key whose search finds no row yields -1 and is consumed
        // without changing the selection.
        int target = -2;
        if (IsKey(event, duikey::kVkUp)) target = FindSelectable(m_iCurSel - 1, false);
        else if (IsKey(event, duikey::kVkDown)) target = FindSelectable(m_iCurSel + 1, true);
        else if (IsKey(event, duikey::kVkHome)) target = FindSelectable(0, true);
        else if (IsKey(event, duikey::kVkEnd)) target = FindSelectable(GetCount() - 1, false);
        else if (IsKey(event, duikey::kVkReturn) && m_iCurSel >= 0) {
            if (CControlUI* row = GetItemAt(m_iCurSel)) row->Activate();
            return;
        }
        if (target != -2) {
            if (target >= 0) SelectItem(target, true);
            return;
        }
    }
    CVerticalLayoutUI::DoEvent(event);
}

void CListUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (SetListInfoAttribute(m_ListInfo, pstrName, pstrValue)) {
        // Any change to the shared row attributes repaints the list.
        Invalidate();
        return;
    }
    if (wcscmp(pstrName, L"multiselect") == 0) SetMultiSelect(duiattr::ParseBool(pstrValue));
    else if (wcscmp(pstrName, L"header") == 0) {
        // Affects only a header already added: "hidden" hides it, and any other value shows it.
        if (m_pHeader != nullptr) m_pHeader->SetVisible(wcscmp(pstrValue, L"hidden") != 0);
    } else {
        CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
    }
}

LPCTSTR CListExUI::GetClass() const { return L"ListExUI"; }

LPVOID CListExUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_LISTEX) == 0) return static_cast<CListExUI*>(this);
    return CListUI::GetInterface(pstrName);
}

void CListExUI::InitListCtrl() {
    // Rows of a list without a header draw column 0 over their whole width; nothing to build.
    if (m_pHeader == nullptr) m_ListInfo.nColumns = 0;
    NeedUpdate();
}

// ---- rows ----

namespace {

// Row behaviour shared by both row kinds: press selects, release reports a click, double click
// and Return activate; keys and the wheel go to the owner.
template <typename Row>
bool HandleRowEvent(Row* row, IListOwnerUI* owner, CPaintManagerUI* manager, TEventUI& event, UINT& state) {
    // Returns true when the event is consumed; false lets the row's base class handle it.
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
        if (row->IsEnabled() && owner != nullptr) {
            // Ctrl+press on a selected row deselects it, Ctrl+press on another row adds it, and a
            // plain press selects only this row.
            if ((event.wKeyState & duikey::kMkControl) != 0 && row->IsSelected()) {
                owner->UnSelectItem(row->GetIndex());
            } else if ((event.wKeyState & duikey::kMkControl) != 0) {
                owner->SelectMultiItem(row->GetIndex(), true);
            } else {
                owner->SelectItem(row->GetIndex(), true);
            }
            row->Invalidate();
        }
        return true;
    case UIEVENT_BUTTONUP:
        // The click is reported on release.
        if (row->IsEnabled() && manager != nullptr) manager->SendNotify(row, DUI_MSGTYPE_ITEMCLICK);
        return true;
    case UIEVENT_DBLCLICK:
        if (row->IsEnabled()) {
            row->Activate();
            row->Invalidate();
        }
        return true;
    case UIEVENT_KEYDOWN:
        // Return activates the row; other keys go on to the owner below.
        if (row->IsEnabled() && static_cast<UINT>(event.chKey) == duikey::kVkReturn) {
            row->Activate();
            row->Invalidate();
            return true;
        }
        break;
    case UIEVENT_MOUSEENTER:
        // Only an enabled row turns hot; leaving clears the hot state in any case.
        if (row->IsEnabled()) {
            state |= UISTATE_HOT;
            row->Invalidate();
        }
        return true;
    case UIEVENT_MOUSELEAVE:
        if (state & UISTATE_HOT) {
            state &= ~UISTATE_HOT;
            row->Invalidate();
        }
        return true;
    // Moves are consumed so the base class does not handle them.
    case UIEVENT_MOUSEMOVE: return true;
    default: break;
    }
    // Keys and the wheel go to the owner, so arrow keys move the selection while a row has focus.
    if (owner != nullptr && (event.Type == UIEVENT_KEYDOWN || event.Type == UIEVENT_SCROLLWHEEL)) {
        owner->DoEvent(event);
        return true;
    }
    return false;
}

}  // namespace

CListElementUI::CListElementUI() = default;

LPCTSTR CListElementUI::GetClass() const { return L"ListElementUI"; }

LPVOID CListElementUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_LISTITEM) == 0) return static_cast<IListItemUI*>(this);
    if (wcscmp(pstrName, DUI_CTR_LISTELEMENT) == 0) return static_cast<CListElementUI*>(this);
    return CControlUI::GetInterface(pstrName);
}

UINT CListElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }

void CListElementUI::SetOwner(CControlUI* pOwner) {
    // A control without the list-owner interface leaves the row ownerless.
    m_pOwner = pOwner != nullptr ? static_cast<IListOwnerUI*>(pOwner->GetInterface(DUI_CTR_ILISTOWNER)) : nullptr;
}

void CListElementUI::SetEnabled(bool bEnable) {
    CControlUI::SetEnabled(bEnable);
    // Disabling clears the hot state so a disabled row is not drawn highlighted.
    if (!IsEnabled()) m_uButtonState = 0;
}

void CListElementUI::SetVisible(bool bVisible) {
    CControlUI::SetVisible(bVisible);
    // Hiding the selected row clears the list's selection.
    if (!IsVisible() && m_bSelected && m_pOwner != nullptr) m_pOwner->SelectItem(-1);
}

bool CListElementUI::Select(bool bSelect) {
    // An unchanged state does not repaint.
    if (bSelect == m_bSelected) return true;
    m_bSelected = bSelect;
    Invalidate();
    return true;
}

bool CListElementUI::SelectMulti(bool bSelect) { return Select(bSelect); }

bool CListElementUI::Activate() {
    // itemactivate is sent only when the base activation succeeds.
    if (!CControlUI::Activate()) return false;
    if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMACTIVATE);
    return true;
}

void CListElementUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pOwner != nullptr) m_pOwner->DoEvent(event);
        else CControlUI::DoEvent(event);
        return;
    }
    if (!HandleRowEvent(this, m_pOwner, m_pManager, event, m_uButtonState)) CControlUI::DoEvent(event);
}

void CListElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (wcscmp(pstrName, L"selected") == 0) {
        // Selecting through the owner keeps the list's bookkeeping right, with no focus and no
        // event. Without an owner, or for false, only the row's own flag changes.
        if (duiattr::ParseBool(pstrValue) && m_pOwner != nullptr) m_pOwner->SelectItem(m_iIndex, false, false);
        else Select(duiattr::ParseBool(pstrValue));
    } else {
        CControlUI::SetAttribute(pstrName, pstrValue);
    }
}

void CListElementUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
    duilist::DrawRowBk(this, hDC, rcItem, m_rcPaint, m_pOwner ? m_pOwner->GetListInfo() : nullptr, m_bSelected,
                       m_uButtonState);
}

LPCTSTR CListLabelElementUI::GetClass() const { return L"ListLabelElementUI"; }

LPVOID CListLabelElementUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_LISTLABELELEMENT) == 0) return static_cast<CListLabelElementUI*>(this);
    return CListElementUI::GetInterface(pstrName);
}

SIZE CListLabelElementUI::EstimateSize(SIZE szAvailable) {
    SIZE size = CListElementUI::EstimateSize(szAvailable);
    // The default height is the height of a sample string in the item font, plus 8 pixels at 96
    // DPI, scaled.
    if (size.cy <= 0 && m_pManager != nullptr) {
        TListInfoUI* info = m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr;
        SIZE text = CRenderEngine::GetTextSize(m_pManager, L"Xg", info ? info->nFont : -1, DT_SINGLELINE);
        size.cy = text.cy + Scale(8);
    }
    return size;
}

bool CListLabelElementUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    // m_rcPaint becomes the visible part of the row, which DrawItemBk uses to clip its fill. Rows
    // outside the paint area draw nothing.
    if (!UIIntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return true;
    DrawItemBk(hDC, m_rcItem);
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    DrawItemText(hDC, m_rcItem);
    PaintBorder(hDC);
    return true;
}

void CListLabelElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
    CDuiString text = GetText();
    if (text.IsEmpty()) return;
    TListInfoUI* info = m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr;
    UICOLOR color = duilist::RowTextColor(this, info, m_bSelected, m_uButtonState);
    if (color == 0 && m_pManager != nullptr)
        color = IsEnabled() ? m_pManager->GetDefaultFontColor() : m_pManager->GetDefaultDisabledColor();
    RECT rc = rcItem;
    RECT pad = info != nullptr ? Scale(info->rcTextPadding) : RECT{};
    rc.left += pad.left;
    rc.right -= pad.right;
    rc.top += pad.top;
    rc.bottom -= pad.bottom;
    CRenderEngine::DrawText(hDC, m_pManager, rc, text.GetData(), color, info ? info->nFont : -1,
                            info ? info->uTextStyle : (DT_VCENTER | DT_SINGLELINE));
}

LPCTSTR CListTextElementUI::GetClass() const { return L"ListTextElementUI"; }

LPVOID CListTextElementUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_LISTTEXTELEMENT) == 0) return static_cast<CListTextElementUI*>(this);
    return CListLabelElementUI::GetInterface(pstrName);
}

CDuiString CListTextElementUI::GetText(int iIndex) const {
    // Column 0 falls back to the row's plain text when no column text was set.
    if (iIndex == 0 && m_aTexts.empty()) return m_sText;
    if (iIndex < 0 || iIndex >= static_cast<int>(m_aTexts.size())) return CDuiString();
    return m_aTexts[static_cast<size_t>(iIndex)];
}

void CListTextElementUI::SetText(int iIndex, LPCTSTR pstrText) {
    // At most 32 columns, the same limit UpdateColumns reads.
    if (iIndex < 0 || iIndex >= 32) return;
    if (static_cast<int>(m_aTexts.size()) <= iIndex) m_aTexts.resize(static_cast<size_t>(iIndex) + 1);
    m_aTexts[static_cast<size_t>(iIndex)] = pstrText != nullptr ? pstrText : L"";
    // Column 0 is mirrored into the plain text, so GetText() returns it.
    if (iIndex == 0) m_sText = m_aTexts[0];
    Invalidate();
}

void CListTextElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
    TListInfoUI* info = m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr;
    // With no columns the row draws one text over its width, as a label row does.
    if (info == nullptr || info->nColumns == 0) {
        CListLabelElementUI::DrawItemText(hDC, rcItem);
        return;
    }
    UICOLOR color = duilist::RowTextColor(this, info, m_bSelected, m_uButtonState);
    if (color == 0 && m_pManager != nullptr)
        color = IsEnabled() ? m_pManager->GetDefaultFontColor() : m_pManager->GetDefaultDisabledColor();
    RECT pad = Scale(info->rcTextPadding);
    for (int i = 0; i < info->nColumns; ++i) {
        CDuiString text = GetText(i);
        if (text.IsEmpty()) continue;
        // Each cell takes its left and right from the header column and its top and bottom from
        // the row.
        RECT rc{info->rcColumn[i].left + pad.left, rcItem.top + pad.top, info->rcColumn[i].right - pad.right,
                rcItem.bottom - pad.bottom};
        CRenderEngine::DrawText(hDC, m_pManager, rc, text.GetData(), color, info->nFont, info->uTextStyle);
    }
}

CListContainerElementUI::CListContainerElementUI() = default;

LPCTSTR CListContainerElementUI::GetClass() const { return L"ListContainerElementUI"; }

LPVOID CListContainerElementUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_LISTITEM) == 0) return static_cast<IListItemUI*>(this);
    if (wcscmp(pstrName, DUI_CTR_LISTCONTAINERELEMENT) == 0) return static_cast<CListContainerElementUI*>(this);
    return CHorizontalLayoutUI::GetInterface(pstrName);
}

UINT CListContainerElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }

void CListContainerElementUI::SetOwner(CControlUI* pOwner) {
    m_pOwner = pOwner != nullptr ? static_cast<IListOwnerUI*>(pOwner->GetInterface(DUI_CTR_ILISTOWNER)) : nullptr;
}

void CListContainerElementUI::SetEnabled(bool bEnable) {
    CHorizontalLayoutUI::SetEnabled(bEnable);
    if (!IsEnabled()) m_uButtonState = 0;
}

void CListContainerElementUI::SetVisible(bool bVisible) {
    CHorizontalLayoutUI::SetVisible(bVisible);
    if (!IsVisible() && m_bSelected && m_pOwner != nullptr) m_pOwner->SelectItem(-1);
}

bool CListContainerElementUI::Select(bool bSelect) {
    if (bSelect == m_bSelected) return true;
    m_bSelected = bSelect;
    Invalidate();
    return true;
}

bool CListContainerElementUI::SelectMulti(bool bSelect) { return Select(bSelect); }

bool CListContainerElementUI::Activate() {
    if (!CHorizontalLayoutUI::Activate()) return false;
    if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMACTIVATE);
    return true;
}

void CListContainerElementUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pOwner != nullptr) m_pOwner->DoEvent(event);
        else CHorizontalLayoutUI::DoEvent(event);
        return;
    }
    // Timer and context-menu events become notifications for the window and go no further.
    if (event.Type == UIEVENT_TIMER) {
        if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
        return;
    }
    if (event.Type == UIEVENT_CONTEXTMENU) {
        if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
        return;
    }
    if (!HandleRowEvent(this, m_pOwner, m_pManager, event, m_uButtonState)) CHorizontalLayoutUI::DoEvent(event);
}

void CListContainerElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (wcscmp(pstrName, L"selected") == 0) {
        if (duiattr::ParseBool(pstrValue) && m_pOwner != nullptr) m_pOwner->SelectItem(m_iIndex, false, false);
        else Select(duiattr::ParseBool(pstrValue));
    } else {
        CHorizontalLayoutUI::SetAttribute(pstrName, pstrValue);
    }
}

bool CListContainerElementUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    RECT clip{};
    if (!UIIntersectRect(&clip, rcPaint, m_rcItem)) return true;
    // m_rcPaint is set before DrawItemBk so its fill is clipped to the current paint area; the
    // children are painted after.
    m_rcPaint = clip;
    DrawItemBk(hDC, m_rcItem);
    return CHorizontalLayoutUI::DoPaint(hDC, rcPaint);
}

// Container rows draw no text of their own; their children do.
void CListContainerElementUI::DrawItemText(HDC, const RECT&) {}

void CListContainerElementUI::DrawItemBk(HDC hDC, const RECT& rcItem) {
    duilist::DrawRowBk(this, hDC, rcItem, m_rcPaint, m_pOwner ? m_pOwner->GetListInfo() : nullptr, m_bSelected,
                       m_uButtonState);
}
