/*
 * CComboUI is a container whose children are list rows. While closed it lays the rows out as empty
 * rectangles and paints only its status image and the selected row's text. Activate creates a
 * CComboDropUI, adds it to the root container and keeps it in m_pDrop. The drop-down covers the
 * whole window, positions and paints the rows inside its box, and turns a release on a row into
 * SelectItem followed by CloseDropDown. Each insertion, removal or move renumbers the list items
 * and keeps m_iCurSel pointing at the same row. CComboExUI adds an editable text field with caret,
 * selection and horizontal scrolling, while its square arrow part still opens the list.
 */
#include "platform/dui/UICombo.h"

#include <algorithm>

#include <cairo.h>

#include "platform/dui/UIRender.h"

namespace {

// Null for a null control or for a child that is not a list item.
IListItemUI* AsListItem(CControlUI* control) {
    return control != nullptr ? static_cast<IListItemUI*>(control->GetInterface(DUI_CTR_LISTITEM)) : nullptr;
}

}  // namespace

// The open drop-down list: a float control over the whole window (a click outside its box
// closes it) that lays out, paints and hit-tests the combo's visible rows inside its box.
// The rows stay children of the combo; the drop-down only borrows their positions.
class CComboDropUI : public CControlUI {
public:
    // Float, so the root does not lay it out among its own children; SetPos gives it the whole
    // window.
    explicit CComboDropUI(CComboUI* owner) : m_pOwner(owner) {
        SetFloat(true);
        SetName(L"__combo_dropdown");
    }
    // When something other than CloseDropDown destroys it, this clears the owner's m_pDrop so the
    // pointer is not left dangling. CloseDropDown and the combo's destructor call Detach first, so
    // they skip this.
    ~CComboDropUI() override {
        if (m_pOwner != nullptr) m_pOwner->OnDropDownClosed();
    }

    LPCTSTR GetClass() const override { return L"ComboDropUI"; }
    // The combo keeps the keyboard while its list is open.
    void SetFocus() override {}
    // After Detach the control paints, hit-tests and handles nothing.
    void Detach() { m_pOwner = nullptr; }
    RECT GetBox() const { return m_rcBox; }

    // The rectangle given is ignored; the drop-down always spans its parent so that a click
    // anywhere reaches it.
    void SetPos(RECT, bool bNeedInvalidate = true) override {
        RECT whole = m_pParent != nullptr ? m_pParent->GetPos() : m_rcItem;
        CControlUI::SetPos(whole, bNeedInvalidate);
        Layout();
    }

    // The width comes from the drop-box size, or else the combo's width. The height is the sum of
    // the visible rows, capped by the drop-box height when one is set. Example: window 0..600,
    // combo 500..530, rows total 200: below=70 and above=500, so the list opens upwards with box
    // 300..500. The box is then moved left to fit the window's right edge, and the rows are placed
    // one under another, offset by the scroll.
    void Layout() {
        if (m_pOwner == nullptr) return;
        const RECT combo = m_pOwner->GetPos();
        SIZE drop = m_pOwner->GetDropBoxSize();
        const int width = drop.cx > 0 ? Scale(drop.cx) : combo.right - combo.left;
        int total = 0;
        for (int i = 0; i < m_pOwner->GetCount(); ++i) {
            CControlUI* row = m_pOwner->GetItemAt(i);
            if (row->IsVisible()) total += RowHeight(row, width);
        }
        int height = std::min(total, drop.cy > 0 ? Scale(drop.cy) : total);
        const int below = m_rcItem.bottom - combo.bottom;
        const int above = combo.top - m_rcItem.top;
        // Open downwards unless the rows fit better above the combo.
        RECT box{combo.left, combo.bottom, combo.left + width, combo.bottom + height};
        if (height > below && above > below) {
            height = std::min(height, above);
            box = RECT{combo.left, combo.top - height, combo.left + width, combo.top};
        } else {
            // With the combo partly off the bottom, 'below' is negative and the box gets zero
            // height.
            height = std::min(height, std::max(below, 0));
            box.bottom = box.top + height;
        }
        if (box.right > m_rcItem.right) {
            // The shift is capped at the distance to the window's left edge, so a box wider than
            // the window sticks out on the right instead.
            const int shift = std::min<int>(box.right - m_rcItem.right, box.left - m_rcItem.left);
            box.left -= shift;
            box.right -= shift;
        }
        m_rcBox = box;
        // Scroll range is what does not fit; re-clamping keeps a scroll valid after rows are
        // removed or the window shrinks.
        m_nRange = std::max(0, total - height);
        m_nScroll = std::clamp(m_nScroll, 0, m_nRange);
        int y = box.top - m_nScroll;
        for (int i = 0; i < m_pOwner->GetCount(); ++i) {
            CControlUI* row = m_pOwner->GetItemAt(i);
            if (!row->IsVisible()) continue;
            const int h = RowHeight(row, width);
            row->SetPos(RECT{box.left, y, box.right, y + h}, false);
            y += h;
        }
    }

    // Scrolls by the least amount that brings the row fully into the box; Layout clamps the result
    // to the range.
    void ScrollTo(int index) {
        CControlUI* row = m_pOwner != nullptr ? m_pOwner->GetItemAt(index) : nullptr;
        if (row == nullptr || !row->IsVisible()) return;
        RECT rc = row->GetPos();
        if (rc.top < m_rcBox.top) m_nScroll -= m_rcBox.top - rc.top;
        else if (rc.bottom > m_rcBox.bottom) m_nScroll += rc.bottom - m_rcBox.bottom;
        Layout();
        Invalidate();
    }

    // Paints only inside the box. The background is the drop-box colour or else the list's, then
    // each visible row is painted clipped to its overlap with the box, then the border.
    bool DoPaint(HDC hDC, const RECT& rcPaint) override {
        RECT clip{};
        if (m_pOwner == nullptr || !UIIntersectRect(&clip, rcPaint, m_rcBox)) return true;
        UICOLOR bk = m_dwBkColor != 0 ? m_dwBkColor : m_pOwner->GetListInfo()->dwBkColor;
        if (bk != 0) CRenderEngine::DrawColor(hDC, clip, bk);
        cairo_t* cr = CRenderEngine::ToCairo(hDC);
        cairo_save(cr);
        cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
        cairo_clip(cr);
        for (int i = 0; i < m_pOwner->GetCount(); ++i) {
            CControlUI* row = m_pOwner->GetItemAt(i);
            if (!row->IsVisible()) continue;
            RECT rowClip{};
            if (UIIntersectRect(&rowClip, row->GetPos(), clip)) row->DoPaint(hDC, rowClip);
        }
        cairo_restore(cr);
        if (m_dwBorderColor != 0) CRenderEngine::DrawRect(hDC, m_rcBox, 1, m_dwBorderColor);
        return true;
    }

    // Claiming every hit while open sends clicks outside the box here, where they close the list.
    CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) override {
        // Everything under the drop-down belongs to it while it is open.
        if (uFlags & UIFIND_HITTEST) return IsVisible() && m_pOwner != nullptr ? this : nullptr;
        return CControlUI::FindControl(Proc, pData, uFlags);
    }

    void DoEvent(TEventUI& event) override {
        if (m_pOwner == nullptr) return;
        switch (event.Type) {
        case UIEVENT_MOUSEMOVE: SetHot(RowAt(event.ptMouse)); return;
        case UIEVENT_MOUSELEAVE: SetHot(-1); return;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_RBUTTONDOWN:
            // A press inside the box does nothing; the row is chosen on release.
            if (!UIPtInRect(m_rcBox, event.ptMouse)) Close();
            return;
        case UIEVENT_BUTTONUP: {
            if (!UIPtInRect(m_rcBox, event.ptMouse)) return;
            int row = RowAt(event.ptMouse);
            if (row < 0) return;
            // Copied first because CloseDropDown destroys this object, so members must not be
            // touched after it.
            CComboUI* owner = m_pOwner;
            owner->SelectItem(row, false, true);
            owner->CloseDropDown();  // destroys this control: nothing may follow
            return;
        }
        case UIEVENT_SCROLLWHEEL: {
            // Each wheel message scrolls a fixed 30 scaled pixels, whatever the size of the turn.
            const short delta = static_cast<short>(HIWORD(event.wParam));
            m_nScroll = std::clamp(m_nScroll + (delta > 0 ? -Scale(30) : Scale(30)), 0, m_nRange);
            Layout();
            Invalidate();
            return;
        }
        // The combo moves the selection, and SelectItem then scrolls the open list to it.
        case UIEVENT_KEYDOWN: m_pOwner->DoEvent(event); return;
        default: break;
        }
    }

    // A small reader: it finds the first "key=" in the list and takes the text between matching
    // single or double quotes. An unquoted or unterminated value counts as absent and the default
    // colour stays.
    void ApplyAttributes(LPCTSTR list) {
        // Only the looks of the box are taken from the drop-box attribute list.
        CDuiString text(list);
        const std::wstring& s = text.Str();
        auto value = [&s](const wchar_t* key) -> std::wstring {
            std::wstring pattern = std::wstring(key) + L"=";
            size_t at = s.find(pattern);
            if (at == std::wstring::npos) return L"";
            at += pattern.size();
            if (at >= s.size()) return L"";
            wchar_t quote = s[at];
            if (quote != L'"' && quote != L'\'') return L"";
            size_t end = s.find(quote, at + 1);
            return end == std::wstring::npos ? L"" : s.substr(at + 1, end - at - 1);
        };
        UICOLOR color = 0;
        if (duiattr::ParseColor(value(L"bkcolor").c_str(), &color)) m_dwBkColor = color;
        if (duiattr::ParseColor(value(L"bordercolor").c_str(), &color)) m_dwBorderColor = color;
    }

private:
    // A fixed height wins; otherwise the row is estimated at the box width, and a row that reports
    // no height gets 24 scaled pixels.
    int RowHeight(CControlUI* row, int width) {
        if (row->GetFixedHeight() > 0) return row->GetFixedHeight();
        SIZE size = row->EstimateSize(SIZE{width, 0});
        return size.cy > 0 ? size.cy : Scale(24);
    }

    // Disabled rows are never hit, so they can't become hot or be picked with the mouse.
    int RowAt(POINT pt) const {
        if (m_pOwner == nullptr || !UIPtInRect(m_rcBox, pt)) return -1;
        for (int i = 0; i < m_pOwner->GetCount(); ++i) {
            CControlUI* row = m_pOwner->GetItemAt(i);
            if (row->IsVisible() && row->IsEnabled() && UIPtInRect(row->GetPos(), pt)) return i;
        }
        return -1;
    }

    // Moves the hot state from the previous row to the new one; -1 clears it.
    void SetHot(int index) {
        if (index == m_iHot || m_pOwner == nullptr) return;
        if (CControlUI* old = m_pOwner->GetItemAt(m_iHot)) {
            old->SetState(old->GetState() & ~UISTATE_HOT);
            old->Invalidate();
        }
        m_iHot = index;
        if (CControlUI* row = m_pOwner->GetItemAt(m_iHot)) {
            row->SetState(row->GetState() | UISTATE_HOT);
            row->Invalidate();
        }
    }

    void Close() { m_pOwner->CloseDropDown(); }

    CComboUI* m_pOwner;
    RECT m_rcBox{};
    int m_nScroll = 0;
    int m_nRange = 0;
    int m_iHot = -1;
    // Defaults (white background, grey border) that the dropbox attribute list can override.
    UICOLOR m_dwBkColor = 0xFFFFFFFF;
    UICOLOR m_dwBorderColor = 0xFF999999;
};

CComboUI::CComboUI() = default;

// Detaching keeps the drop-down's destructor from calling back into this destroyed combo.
CComboUI::~CComboUI() {
    // The window may be tearing its tree down around us: leave the open list in place, inert;
    // it goes with the window.
    if (m_pDrop != nullptr) {
        m_pDrop->Detach();
        m_pDrop = nullptr;
    }
}

LPCTSTR CComboUI::GetClass() const { return L"ComboUI"; }

LPVOID CComboUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_COMBO) == 0) return static_cast<CComboUI*>(this);
    if (wcscmp(pstrName, DUI_CTR_ILISTOWNER) == 0) return static_cast<IListOwnerUI*>(this);
    return CContainerUI::GetInterface(pstrName);
}

UINT CComboUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_TABSTOP : 0; }

// The open list lives in the old manager's root, so it is closed before a move to another manager.
void CComboUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    if (pManager != m_pManager) CloseDropDown();
    CContainerUI::SetManager(pManager, pParent, bInit);
}

// A disabled combo loses any hot or pushed look and its open list.
void CComboUI::SetEnabled(bool bEnable) {
    CContainerUI::SetEnabled(bEnable);
    if (!IsEnabled()) {
        m_uButtonState = 0;
        CloseDropDown();
    }
}

void CComboUI::SetVisible(bool bVisible) {
    CContainerUI::SetVisible(bVisible);
    if (!IsVisible()) CloseDropDown();
}

void CComboUI::SetInternVisible(bool bVisible) {
    CContainerUI::SetInternVisible(bVisible);
    if (!bVisible) CloseDropDown();
}

// Empty when nothing is selected.
CDuiString CComboUI::GetText() const {
    if (m_iCurSel < 0 || m_iCurSel >= GetCount()) return CDuiString();
    return GetItemAt(m_iCurSel)->GetText();
}

// Only list items get a new index; other children keep their slot but are skipped.
void CComboUI::RenumberFrom(int iIndex) {
    for (int i = std::max(0, iIndex); i < GetCount(); ++i) {
        if (IListItemUI* item = AsListItem(GetItemAt(i))) item->SetIndex(i);
    }
}

bool CComboUI::Add(CControlUI* pControl) {
    if (pControl == nullptr) return false;
    if (IListItemUI* item = AsListItem(pControl)) {
        item->SetOwner(this);
        // Set before the append, when GetCount() equals the index the row will get.
        item->SetIndex(GetCount());
    }
    if (!CContainerUI::Add(pControl)) return false;
    if (m_pDrop != nullptr) m_pDrop->Layout();
    return true;
}

// The index is clamped to 0..count. Example: with row 2 selected, inserting at 1 makes the
// selection 3, while inserting at 3 leaves it at 2.
bool CComboUI::AddAt(CControlUI* pControl, int iIndex) {
    if (pControl == nullptr) return false;
    iIndex = std::clamp(iIndex, 0, GetCount());
    if (!CContainerUI::AddAt(pControl, iIndex)) return false;
    if (IListItemUI* item = AsListItem(pControl)) item->SetOwner(this);
    RenumberFrom(iIndex);
    if (m_iCurSel >= iIndex) ++m_iCurSel;
    if (m_pDrop != nullptr) m_pDrop->Layout();
    return true;
}

// The selected control is remembered and found again after the move, because a move shifts every
// row between the old and new places.
bool CComboUI::SetItemIndex(CControlUI* pControl, int iNewIndex) {
    int iOld = GetItemIndex(pControl);
    if (iOld < 0) return false;
    if (iOld == iNewIndex) return true;
    CControlUI* selected = m_iCurSel >= 0 ? GetItemAt(m_iCurSel) : nullptr;
    if (!CContainerUI::SetItemIndex(pControl, iNewIndex)) return false;
    RenumberFrom(std::min(iOld, iNewIndex));
    if (selected != nullptr) m_iCurSel = GetItemIndex(selected);
    if (m_pDrop != nullptr) m_pDrop->Layout();
    return true;
}

bool CComboUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
    int index = GetItemIndex(pControl);
    return index >= 0 && RemoveAt(index, bDoNotDestroy);
}

// When the selected row is removed, m_iCurSel is cleared first so SelectItem does not try to
// deselect the removed row. The search then starts at the same index, or at the last row when the
// end was removed: for 5 rows with row 4 selected, min(4,3) gives 3. An emptied combo passes -1
// and ends with no selection.
bool CComboUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
    if (iIndex < 0 || iIndex >= GetCount()) return false;
    if (!CContainerUI::RemoveAt(iIndex, bDoNotDestroy)) return false;
    RenumberFrom(iIndex);
    if (iIndex == m_iCurSel) {
        // The row that moved into the removed one's place (or the one before) is selected.
        m_iCurSel = -1;
        SelectItem(FindSelectable(std::min(iIndex, GetCount() - 1), false), false);
    } else if (iIndex < m_iCurSel) {
        --m_iCurSel;
    }
    if (m_pDrop != nullptr) m_pDrop->Layout();
    Invalidate();
    return true;
}

// The selection is reset before the children go, so nothing refers to a removed row.
void CComboUI::RemoveAll() {
    m_iCurSel = -1;
    CContainerUI::RemoveAll();
    if (m_pDrop != nullptr) m_pDrop->Layout();
    Invalidate();
}

// Reselecting the current row returns true and sends nothing. Otherwise the old row is deselected
// first, so a negative index, an empty combo or a rejected row all leave nothing selected and
// return false. An index past the end selects the last row.
bool CComboUI::SelectItem(int iIndex, bool bTakeFocus, bool bTriggerEvent) {
    if (iIndex == m_iCurSel && iIndex >= 0) return true;
    const int old = m_iCurSel;
    if (m_iCurSel >= 0) {
        if (IListItemUI* item = AsListItem(GetItemAt(m_iCurSel))) item->Select(false);
        m_iCurSel = -1;
    }
    if (iIndex < 0 || GetCount() == 0) {
        Invalidate();
        return false;
    }
    if (iIndex >= GetCount()) iIndex = GetCount() - 1;
    CControlUI* row = GetItemAt(iIndex);
    IListItemUI* item = AsListItem(row);
    // Rows of a combo on a hidden page are hidden only through it: they stay selectable; so do
    // the rows of a combo shut with its container (a program still shows values in it).
    const bool rowHidden = row != nullptr && !row->IsVisible() && IsVisible();
    if (row == nullptr || rowHidden || (!row->IsEnabled() && IsEnabled()) || item == nullptr) {
        Invalidate();
        return false;
    }
    m_iCurSel = iIndex;
    item->Select(true);
    SetToolTip(row->GetText().GetData());
    if (m_pDrop != nullptr) m_pDrop->ScrollTo(iIndex);
    if (bTakeFocus && m_pManager != nullptr) SetFocus();
    // wParam is the new index and lParam the previous one (-1 when there was none).
    if (bTriggerEvent && m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, m_iCurSel, old);
    Invalidate();
    return true;
}

// Acts as a toggle: a second activation closes the list. Opening needs a manager whose root is a
// container. If the root refuses the drop-down, it is detached before being deleted so its
// destructor leaves m_pDrop alone. After it is added, it takes the root's area, scrolls the
// selected row into view and the combo sends the dropdown notification.
bool CComboUI::Activate() {
    if (!CContainerUI::Activate()) return false;
    if (m_pDrop != nullptr) {
        CloseDropDown();
        return true;
    }
    if (m_pManager == nullptr || m_pManager->GetRoot() == nullptr) return false;
    auto* root = static_cast<CContainerUI*>(m_pManager->GetRoot()->GetInterface(DUI_CTR_CONTAINER));
    if (root == nullptr) return false;
    m_pDrop = new CComboDropUI(this);
    m_pDrop->ApplyAttributes(m_sDropBoxAttributes.GetData());
    if (!root->Add(m_pDrop)) {
        m_pDrop->Detach();
        delete m_pDrop;
        m_pDrop = nullptr;
        return false;
    }
    m_pDrop->SetPos(root->GetPos(), false);
    if (m_iCurSel >= 0) m_pDrop->ScrollTo(m_iCurSel);
    m_pDrop->Invalidate();
    m_pManager->SendNotify(this, DUI_MSGTYPE_DROPDOWN);
    return true;
}

// m_pDrop is cleared and the drop-down detached before removal, so its destructor and any nested
// call see the list as closed. The invalidation comes first so the area it covered is repainted.
// If the root does not remove it, it is deleted here.
void CComboUI::CloseDropDown() {
    if (m_pDrop == nullptr) return;
    CComboDropUI* drop = m_pDrop;
    m_pDrop = nullptr;
    drop->Detach();
    drop->Invalidate();
    if (CControlUI* parent = drop->GetParent()) {
        auto* root = static_cast<CContainerUI*>(parent->GetInterface(DUI_CTR_CONTAINER));
        if (root != nullptr && root->Remove(drop)) return;
    }
    delete drop;
}

void CComboUI::OnDropDownClosed() { m_pDrop = nullptr; }

// An empty rectangle while the list is closed.
RECT CComboUI::GetDropDownRect() const { return m_pDrop != nullptr ? m_pDrop->GetBox() : RECT{}; }

void CComboUI::SetTextPadding(RECT rc) {
    m_rcTextPadding = rc;
    Invalidate();
}

// Sets only the combo's own rectangle; the container layout is skipped because the rows do not sit
// inside the combo.
void CComboUI::SetPos(RECT rc, bool bNeedInvalidate) {
    // The rows are laid out by the drop-down, not inside the combo.
    CControlUI::SetPos(rc, bNeedInvalidate);
    if (m_pDrop != nullptr) {
        m_pDrop->Layout();
    } else {
        // Closed: the rows take no room, and a row left wanting a layout would have the window
        // laid out and painted again on every pass.
        for (int i = 0; i < GetCount(); ++i) {
            if (CControlUI* row = GetItemAt(i)) row->SetPos(RECT{}, false);
        }
    }
}

// Moves only the combo; the rows are positioned by the drop-down or held empty.
void CComboUI::Move(SIZE szOffset, bool bNeedInvalidate) { CControlUI::Move(szOffset, bNeedInvalidate); }

// With no fixed height, the combo is one line of its font ("Xg" covers ascender and descender)
// plus 8 scaled pixels.
SIZE CComboUI::EstimateSize(SIZE szAvailable) {
    SIZE size = CControlUI::EstimateSize(szAvailable);
    if (size.cy == 0 && m_pManager != nullptr) {
        size.cy = CRenderEngine::GetTextSize(m_pManager, L"Xg", m_iFont, DT_SINGLELINE).cy + Scale(8);
    }
    return size;
}

// Non-hit-test searches still walk the rows, for example to find one by name.
CControlUI* CComboUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
    // The rows are not under the closed combo: a hit test finds the combo itself.
    if (uFlags & UIFIND_HITTEST) return CControlUI::FindControl(Proc, pData, uFlags);
    return CContainerUI::FindControl(Proc, pData, uFlags);
}

// Clicks toggle the list through Activate. Losing focus closes it. Arrow keys, Page Up/Down, Home
// and End move the selection by one row or to an end. Return toggles the list, and Escape only
// closes it. With scrollselect on and the list closed, the wheel steps the selection.
void CComboUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent != nullptr) m_pParent->DoEvent(event);
        else CContainerUI::DoEvent(event);
        return;
    }
    if (!IsEnabled()) {
        CControlUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
        m_bFocused = event.Type == UIEVENT_SETFOCUS;
        if (!m_bFocused) CloseDropDown();
        Invalidate();
        return;
    case UIEVENT_BUTTONDOWN:
        m_uButtonState |= UISTATE_PUSHED;
        Invalidate();
        Activate();
        return;
    case UIEVENT_BUTTONUP:
        m_uButtonState &= ~UISTATE_PUSHED;
        Invalidate();
        return;
    case UIEVENT_MOUSEENTER:
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
        return;
    case UIEVENT_MOUSELEAVE:
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
        return;
    case UIEVENT_MOUSEMOVE: return;
    case UIEVENT_KEYDOWN: {
        const UINT key = static_cast<UINT>(event.chKey);
        // -2 means the key is not a navigation key; -1 from FindSelectable means no row qualifies,
        // and the key is swallowed without a change.
        int target = -2;
        if (key == duikey::kVkUp || key == duikey::kVkPrior) target = FindSelectable(m_iCurSel - 1, false);
        else if (key == duikey::kVkDown || key == duikey::kVkNext) target = FindSelectable(m_iCurSel + 1, true);
        else if (key == duikey::kVkHome) target = FindSelectable(0, true);
        else if (key == duikey::kVkEnd) target = FindSelectable(GetCount() - 1, false);
        else if (key == duikey::kVkReturn || key == duikey::kVkEscape) {
            if (m_pDrop != nullptr) {
                CloseDropDown();
                return;
            }
            if (key == duikey::kVkReturn) Activate();
            return;
        }
        if (target != -2) {
            if (target >= 0) SelectItem(target, false);
            return;
        }
        break;
    }
    case UIEVENT_SCROLLWHEEL:
        if (m_bScrollSelect && m_pDrop == nullptr) {
            const short delta = static_cast<short>(HIWORD(event.wParam));
            int target = delta > 0 ? FindSelectable(m_iCurSel - 1, false) : FindSelectable(m_iCurSel + 1, true);
            if (target >= 0) SelectItem(target, false);
            return;
        }
        break;
    default: break;
    }
    CContainerUI::DoEvent(event);
}

// Shared list attributes (fonts and colours of the rows) are tried first and win over the names
// below.
void CComboUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (SetListInfoAttribute(m_ListInfo, pstrName, pstrValue)) {
        Invalidate();
        return;
    }
    RECT rc{};
    SIZE size{};
    UICOLOR color = 0;
    int n = 0;
    if (wcscmp(pstrName, L"textpadding") == 0) {
        if (duiattr::ParseRect(pstrValue, &rc)) SetTextPadding(rc);
    } else if (wcscmp(pstrName, L"normalimage") == 0) SetNormalImage(pstrValue);
    else if (wcscmp(pstrName, L"hotimage") == 0) SetHotImage(pstrValue);
    else if (wcscmp(pstrName, L"pushedimage") == 0) SetPushedImage(pstrValue);
    else if (wcscmp(pstrName, L"focusedimage") == 0) SetFocusedImage(pstrValue);
    else if (wcscmp(pstrName, L"disabledimage") == 0) SetDisabledImage(pstrValue);
    else if (wcscmp(pstrName, L"dropbox") == 0) SetDropBoxAttributeList(pstrValue);
    else if (wcscmp(pstrName, L"dropboxsize") == 0) {
        if (duiattr::ParseSize(pstrValue, &size)) SetDropBoxSize(size);
    } else if (wcscmp(pstrName, L"scrollselect") == 0) SetScrollSelect(duiattr::ParseBool(pstrValue));
    else if (wcscmp(pstrName, L"textcolor") == 0) {
        if (duiattr::ParseColor(pstrValue, &color)) m_dwTextColor = color;
    } else if (wcscmp(pstrName, L"disabledtextcolor") == 0) {
        if (duiattr::ParseColor(pstrValue, &color)) m_dwDisabledTextColor = color;
    } else if (wcscmp(pstrName, L"font") == 0) {
        if (duiattr::ParseInt(pstrValue, &n)) m_iFont = n;
    } else if (wcscmp(pstrName, L"align") == 0) {
        // Left alignment is what remains when the value names neither center nor right.
        m_uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
        if (wcsstr(pstrValue, L"center") != nullptr) m_uTextStyle |= DT_CENTER;
        else if (wcsstr(pstrValue, L"right") != nullptr) m_uTextStyle |= DT_RIGHT;
    } else {
        CContainerUI::SetAttribute(pstrName, pstrValue);
    }
}

// Painted as a plain control, so the container's child painting is skipped and the rows never show
// inside the closed combo.
bool CComboUI::DoPaint(HDC hDC, const RECT& rcPaint) { return CControlUI::DoPaint(hDC, rcPaint); }

// Precedence runs disabled, pushed, hot, focused; a state whose image is empty falls through to
// the next, ending at the normal image.
void CComboUI::PaintStatusImage(HDC hDC) {
    const CDuiString* image = &m_sNormalImage;
    if (!IsEnabled() && !m_sDisabledImage.IsEmpty()) image = &m_sDisabledImage;
    else if ((m_uButtonState & UISTATE_PUSHED) && !m_sPushedImage.IsEmpty()) image = &m_sPushedImage;
    else if ((m_uButtonState & UISTATE_HOT) && !m_sHotImage.IsEmpty()) image = &m_sHotImage;
    else if (IsFocused() && !m_sFocusedImage.IsEmpty()) image = &m_sFocusedImage;
    if (!image->IsEmpty()) DrawImage(hDC, image->GetData());
}

// The text colour is tried in turn from the combo's own, then the list's, then the manager
// default. The font is the combo's own when not negative, otherwise the list's.
void CComboUI::PaintText(HDC hDC) {
    if (m_iCurSel < 0) return;
    CControlUI* row = GetItemAt(m_iCurSel);
    if (row == nullptr) return;
    RECT rc = m_rcItem;
    RECT pad = Scale(m_rcTextPadding);
    rc.left += pad.left;
    rc.top += pad.top;
    rc.right -= pad.right;
    rc.bottom -= pad.bottom;
    UICOLOR color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
    if (color == 0) color = IsEnabled() ? m_ListInfo.dwTextColor : m_ListInfo.dwDisabledTextColor;
    if (color == 0 && m_pManager != nullptr)
        color = IsEnabled() ? m_pManager->GetDefaultFontColor() : m_pManager->GetDefaultDisabledColor();
    CDuiString text = row->GetText();
    CRenderEngine::DrawText(hDC, m_pManager, rc, text.GetData(), color, m_iFont >= 0 ? m_iFont : m_ListInfo.nFont,
                            m_uTextStyle);
}

// ---- combo with an edit field ----

LPCTSTR CComboExUI::GetClass() const { return L"ComboExUI"; }

// Answers to its own name and otherwise to everything a plain combo does.
LPVOID CComboExUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_COMBOEX) == 0) return static_cast<CComboExUI*>(this);
    return CComboUI::GetInterface(pstrName);
}

// The text part shows the text cursor, as any field one types into.
UINT CComboExUI::GetControlFlags() const { return IsEnabled() ? (UIFLAG_TABSTOP | UIFLAG_SETCURSOR) : 0; }

// Null becomes empty text. The scroll goes back to the start, and the caret is brought into view
// only while the field has focus.
void CComboExUI::SetEditText(LPCTSTR pstrText) {
    m_edit.SetText(pstrText != nullptr ? pstrText : L"");
    // The tooltip names what the field shows, whoever set it.
    SetToolTip(m_edit.Text().c_str());
    m_nScrollX = 0;
    if (IsFocused()) KeepCaretVisible();
    Invalidate();
}

// Only a successful pick replaces the field's text; a rejected one leaves what was typed.
bool CComboExUI::SelectItem(int iIndex, bool bTakeFocus, bool bTriggerEvent) {
    bool ok = CComboUI::SelectItem(iIndex, bTakeFocus, bTriggerEvent);
    if (ok) SetEditText(GetText().GetData());
    return ok;
}

// Called after every change to the text, so TEXTCHANGED arrives once per key or insertion.
void CComboExUI::OnEditChanged() {
    SetToolTip(m_edit.Text().c_str());
    KeepCaretVisible();
    Invalidate();
    if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
}

// The arrow is taken as a square as wide as the control is high. Example: item x 0..200, height
// 24, right padding 4: right=min(196,176)=176.
RECT CComboExUI::EditRect() const {
    RECT rc = m_rcItem;
    RECT pad = Scale(m_rcTextPadding);
    rc.left += pad.left;
    rc.top += pad.top;
    rc.bottom -= pad.bottom;
    // The right padding of a skin usually holds the arrow already; never less than the arrow.
    const LONG arrow = m_rcItem.bottom - m_rcItem.top;
    rc.right = std::min(rc.right - pad.right, m_rcItem.right - arrow);
    if (rc.right < rc.left) rc.right = rc.left;
    return rc;
}

// The same square as in EditRect: the rightmost (height) pixels.
bool CComboExUI::InArrow(POINT pt) const { return pt.x >= m_rcItem.right - (m_rcItem.bottom - m_rcItem.top); }

// Example: "ab " is measured as "ab |" minus "|", so the trailing space keeps its width.
int CComboExUI::PrefixWidth(size_t chars) {
    if (chars == 0 || m_pManager == nullptr) return 0;
    const std::wstring part = m_edit.Text().substr(0, chars) + L"|";
    // Trailing spaces count: measure with a sentinel and take it off again.
    return CRenderEngine::GetTextSize(m_pManager, part.c_str(), EditFont(), DT_SINGLELINE).cx -
           CRenderEngine::GetTextSize(m_pManager, L"|", EditFont(), DT_SINGLELINE).cx;
}

// Screen x of the text's first character.
int CComboExUI::TextOrigin() {
    const RECT rc = EditRect();
    const int room = rc.right - rc.left;
    const int total = PrefixWidth(m_edit.Text().size());
    // Centred or right-aligned text only while it fits; a longer text scrolls from the left.
    if (total < room && (m_uTextStyle & DT_CENTER) != 0) return rc.left + (room - total) / 2;
    if (total < room && (m_uTextStyle & DT_RIGHT) != 0) return rc.right - total;
    return rc.left - m_nScrollX;
}

// Returns the character boundary nearest to x. Example: prefix widths 7 and 14 and x=10: at i=2,
// x-7=3 < 14-10=4, so the result is 1. A point past the text gives its length and one before the
// origin gives 0.
long CComboExUI::CharFromPoint(POINT pt) {
    const int x = pt.x - TextOrigin();
    const size_t n = m_edit.Text().size();
    if (x <= 0) return 0;
    int previous = 0;
    for (size_t i = 1; i <= n; ++i) {
        const int width = PrefixWidth(i);
        if (x < width) return static_cast<long>(x - previous < width - x ? i - 1 : i);
        previous = width;
    }
    return static_cast<long>(n);
}

// Scrolls just enough to keep the caret inside the field. It then pulls the scroll back so no
// empty space shows after the text's end. Example: room 99, caret at 150, scroll 0 gives 51; with
// total 160, 160-51=109 is not below 99, so it stays.
void CComboExUI::KeepCaretVisible() {
    if (m_pManager == nullptr) return;
    const RECT rc = EditRect();
    const int room = std::max<int>(1, rc.right - rc.left - 1);  // the caret's own pixel too
    const int caret = PrefixWidth(m_edit.Caret());
    if (caret - m_nScrollX > room) m_nScrollX = caret - room;
    if (caret < m_nScrollX) m_nScrollX = caret;
    const int total = PrefixWidth(m_edit.Text().size());
    if (total - m_nScrollX < room) m_nScrollX = std::max(0, total - room);
}

bool CComboExUI::HandleEditKey(const TEventUI& event) {
    const UINT key = static_cast<UINT>(event.chKey);
    // Modifiers are read from the key tracker or from the event's own flags, whichever reports
    // them.
    const bool shift = m_keys.Shift() || (event.wKeyState & duikey::kMkShift) != 0;
    const bool ctrl = m_keys.Ctrl() || (event.wKeyState & duikey::kMkControl) != 0;
    // The edit model gets the key first; true tells DoEvent the key was consumed.
    switch (m_edit.ApplyEditingKey(key, shift, ctrl)) {
    case UIEditText::KeyEffect::Moved:
        KeepCaretVisible();
        Invalidate();
        return true;
    case UIEditText::KeyEffect::Changed: OnEditChanged(); return true;
    case UIEditText::KeyEffect::Kept: return true;
    case UIEditText::KeyEffect::NotMine: break;
    }
    switch (key) {
    case duikey::kVkUp:
    case duikey::kVkDown:
    case duikey::kVkPrior:
    case duikey::kVkNext:
        // The open list walks its rows; a closed one leaves the row alone, so a key meant for the
        // text never switches what the combo stands for.
        return m_pDrop == nullptr;
    // With the list open, Return falls through to the combo, which closes it. Closed, it sends
    // RETURN instead of opening the list.
    case duikey::kVkReturn:
        if (m_pDrop != nullptr) return false;
        if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
        return true;
    default: return false;
    }
}

// A disabled or mouse-disabled combo gets the plain combo behaviour. Otherwise the field takes the
// text cursor, clicks, drags, characters and editing keys. Presses in the arrow square and keys
// the field does not use go on to CComboUI::DoEvent, where a press toggles the list.
void CComboExUI::DoEvent(TEventUI& event) {
    if (!IsEnabled() || (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND)) {
        CComboUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        if (m_pManager != nullptr && m_pManager->GetHost() != nullptr) {
            m_pManager->GetHost()->SetCursor(InArrow(event.ptMouse) ? UICursor::Arrow : UICursor::IBeam);
            return;
        }
        break;
    case UIEVENT_SETFOCUS:
        m_keys.Reset();
        break;
    case UIEVENT_KILLFOCUS:
        // Leaving the field ends the edit: no selection, the name shown from its start.
        m_keys.Reset();
        m_bSelecting = false;
        // Collapses the selection and caret to the start, matching the zero scroll below.
        m_edit.SetSel(-1, 0);
        m_nScrollX = 0;
        break;
    case UIEVENT_BUTTONDOWN: {
        // The arrow part opens the list; the rest places the caret (Shift extends the selection).
        if (InArrow(event.ptMouse)) break;
        if (!IsFocused()) SetFocus();
        const long pos = CharFromPoint(event.ptMouse);
        if ((event.wKeyState & duikey::kMkShift) != 0) {
            // The anchor is the selection end the caret is not on, so Shift-click extends from the
            // fixed end; without a selection it is the caret.
            const long anchor = m_edit.HasSelection() ? (static_cast<size_t>(m_edit.SelectionEnd()) == m_edit.Caret()
                                                             ? m_edit.SelectionStart()
                                                             : m_edit.SelectionEnd())
                                                      : static_cast<long>(m_edit.Caret());
            m_edit.SetSel(anchor, pos);
        } else {
            m_edit.SetSel(pos, pos);
        }
        m_bSelecting = true;
        KeepCaretVisible();
        Invalidate();
        return;
    }
    case UIEVENT_DBLCLICK:
        if (InArrow(event.ptMouse)) break;
        if (!IsFocused()) SetFocus();
        m_edit.SelectAll();
        KeepCaretVisible();
        Invalidate();
        return;
    case UIEVENT_MOUSEMOVE:
        if (m_bSelecting) {
            // Same anchor rule as Shift-click, so a drag keeps the end where the press started.
            const long anchor = static_cast<size_t>(m_edit.SelectionEnd()) == m_edit.Caret() ? m_edit.SelectionStart()
                                                                                            : m_edit.SelectionEnd();
            m_edit.SetSel(anchor, CharFromPoint(event.ptMouse));
            KeepCaretVisible();
            Invalidate();
            return;
        }
        break;
    case UIEVENT_BUTTONUP:
        m_bSelecting = false;
        break;
    case UIEVENT_CHAR:
        // Ctrl+letter arrives as a control character or, from some keyboards, as the letter: not text.
        if (m_keys.Ctrl()) return;
        // Only printable characters are inserted; control characters and DEL go on to the combo.
        if (event.chKey >= 0x20 && event.chKey != 0x7F) {
            if (m_edit.Insert(std::wstring(1, event.chKey))) OnEditChanged();
            return;
        }
        break;
    case UIEVENT_KEYDOWN:
        // Modifier keys are tracked and swallowed here; HandleEditKey reads their state.
        if (m_keys.Track(true, static_cast<UINT>(event.chKey))) return;
        if (HandleEditKey(event)) return;
        break;
    case UIEVENT_KEYUP:
        if (m_keys.Track(false, static_cast<UINT>(event.chKey))) return;
        break;
    case UIEVENT_SCROLLWHEEL:
        // A text being edited is not replaced by the next row under a turn of the wheel.
        if (IsFocused() && m_pDrop == nullptr) return;
        break;
    default: break;
    }
    CComboUI::DoEvent(event);
}

void CComboExUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    int n = 0;
    if (wcscmp(pstrName, L"maxchar") == 0) {
        // Negative values are ignored.
        if (duiattr::ParseInt(pstrValue, &n) && n >= 0) m_edit.SetMaxChar(static_cast<unsigned>(n));
    } else if (wcscmp(pstrName, L"edittext") == 0) {
        SetEditText(pstrValue);
    } else {
        CComboUI::SetAttribute(pstrName, pstrValue);
    }
}

// At rest the text is drawn once in the field's style. While editing, it draws the selection
// highlight, then the text left-aligned at TextOrigin, then a one-pixel caret, all clipped to the
// field. The colour falls back from the combo's own straight to the manager default.
void CComboExUI::PaintText(HDC hDC) {
    if (m_pManager == nullptr) return;
    const RECT rc = EditRect();
    RECT clip{};
    if (!UIIntersectRect(&clip, rc, m_rcPaint)) return;
    UICOLOR color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
    if (color == 0) color = IsEnabled() ? m_pManager->GetDefaultFontColor() : m_pManager->GetDefaultDisabledColor();
    const int font = EditFont();
    const std::wstring& text = m_edit.Text();
    const bool editing = IsFocused() && IsEnabled();

    cairo_t* cr = CRenderEngine::ToCairo(hDC);
    cairo_save(cr);
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);
    const int lineHeight = CRenderEngine::GetTextSize(m_pManager, L"Xg", font, DT_SINGLELINE).cy;
    const int lineTop = rc.top + ((rc.bottom - rc.top) - lineHeight) / 2;
    if (!editing) {
        // At rest the name is shown from its start, cut with an ellipsis when it is too long.
        RECT textRc = rc;
        if (!text.empty())
            CRenderEngine::DrawText(hDC, m_pManager, textRc, text.c_str(), color, font, m_uTextStyle | DT_SINGLELINE);
        cairo_restore(cr);
        return;
    }
    const int origin = TextOrigin();
    if (m_edit.HasSelection()) {
        RECT sel{origin + PrefixWidth(static_cast<size_t>(m_edit.SelectionStart())), lineTop,
                 origin + PrefixWidth(static_cast<size_t>(m_edit.SelectionEnd())), lineTop + lineHeight};
        RECT selClip{};
        if (UIIntersectRect(&selClip, sel, clip)) CRenderEngine::DrawColor(hDC, selClip, 0xFF3399FF);
    }
    if (!text.empty()) {
        // Widened to the full text width so DrawText neither wraps nor cuts it; the cairo clip
        // limits what shows.
        RECT textRc{origin, rc.top, std::max<LONG>(rc.right, origin + PrefixWidth(text.size()) + 1), rc.bottom};
        // Alignment is already in TextOrigin, so it is dropped here along with the ellipsis.
        const UINT style = (m_uTextStyle & ~(DT_CENTER | DT_RIGHT | DT_END_ELLIPSIS)) | DT_SINGLELINE | DT_LEFT;
        CRenderEngine::DrawText(hDC, m_pManager, textRc, text.c_str(), color, font, style);
    }
    const int x = origin + PrefixWidth(m_edit.Caret());
    RECT caret{x, lineTop, x + 1, lineTop + lineHeight};
    RECT caretClip{};
    if (UIIntersectRect(&caretClip, caret, clip)) CRenderEngine::DrawColor(hDC, caretClip, color);
    cairo_restore(cr);
}
