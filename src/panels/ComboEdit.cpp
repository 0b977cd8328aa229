/*
 * Makes a combo whose text can be edited in place, and the list rows it holds. CComboEditUI owns a
 * CComboEditWnd while editing. The field keeps a UIEditText, turns key and char events into edits,
 * and Changed copies every edit straight into the combo's text. The combo draws the field itself
 * in PaintText, using CalcEditRect and the field's sideways scroll offset. Losing the focus
 * destroys the field. SelectItem checks the target row before it touches the old one.
 * CComboEditContainerElementUI passes its clicks and Enter to the owning list and hands other
 * events to it.
 */
#include "panels/ComboEdit.h"

#include <algorithm>
#include <cwchar>

#include <cairo.h>

#include "panels/PanelControls.h"
#include "platform/dui/UIDlgBuilder.h"
#include "platform/dui/UIRender.h"
#include "platform/win32/text.h"

CORVANE_PANEL_CREATOR(CComboEditUI)
CORVANE_PANEL_CREATOR(CComboEditContainerElementUI)

namespace {

// The same font index is used to measure and to draw, so caret and selection positions line up
// with the drawn text.
constexpr int kFont = 1;
constexpr UICOLOR kSelectionColor = 0xFF3399FF;

// This gives null for a null control and for one that does not answer the list-item interface.
IListItemUI* ListItem(CControlUI* c) {
    return c ? static_cast<IListItemUI*>(c->GetInterface(DUI_CTR_LISTITEM)) : nullptr;
}

// Hexadecimal ARGB with an optional leading '#'.
UICOLOR HexColor(LPCTSTR value) {
    if (value && *value == L'#') ++value;
    // Parsing stops at the first non-hex character, and a null or unparsable value gives 0.
    // PaintText reads a text colour of 0 as not set.
    return static_cast<UICOLOR>(std::wcstoul(value ? value : L"", nullptr, 16));
}

}  // namespace

// ---- CComboEditWnd ----

CComboEditWnd::CComboEditWnd(CComboEditUI* owner) : m_pOwner(owner) {}

void CComboEditWnd::Init() {
    const UINT style = m_pOwner->m_uComboTextStyle;
    // DT_CENTER is tested first. SetAttribute never leaves both DT_CENTER and DT_RIGHT set.
    m_align = (style & DT_CENTER) ? kAlignCenter : (style & DT_RIGHT) ? kAlignRight : kAlignLeft;
    m_edit.SetMaxChar(0);
    m_edit.SetText(m_pOwner->m_sComboText.Str());
    m_edit.MoveCaret(UIEditText::Move::End, false);
    m_bVisible = true;
    // Changed ignores edits until this flag is set.
    m_bInitialised = true;
}

RECT CComboEditWnd::CalcEditRect() const {
    RECT rc = m_pOwner->GetPos();
    const RECT pad = m_pOwner->GetTextPadding();
    rc.left += pad.left;
    rc.top += pad.top;
    rc.right -= pad.right;
    rc.bottom -= pad.bottom;
    if (CPaintManagerUI* pm = m_pOwner->GetManager()) {
        // "Xg" measures a line with both a tall letter and a descender. The rect is narrowed only
        // when that line is shorter than the padded area.
        const int line = CRenderEngine::GetTextSize(pm, L"Xg", kFont, DT_SINGLELINE).cy;
        if (line > 0 && line < rc.bottom - rc.top) {
            // For example, a padded area 30 px high with a 16 px line moves the top down 7 and
            // keeps 16 px.
            rc.top += (rc.bottom - rc.top - line) / 2;
            rc.bottom = rc.top + line;
        }
    }
    for (CControlUI* p = m_pOwner->GetParent(); p; p = p->GetParent()) {
        RECT clipped;
        // Any hidden ancestor, or one that does not overlap the rect, gives an empty rect, and
        // PaintText then draws nothing.
        if (!p->IsVisible() || !UIIntersectRect(&clipped, rc, p->GetPos())) return RECT{0, 0, 0, 0};
        rc = clipped;
    }
    return rc;
}

void CComboEditWnd::Changed() {
    if (!m_bInitialised) return;
    // The whole text is copied back on every edit, so GetText is current while the field is still
    // open.
    m_pOwner->m_sComboText = m_edit.Text().c_str();
    m_pOwner->SetToolTip(m_pOwner->m_sComboText);
    m_pOwner->Invalidate();
    if (CPaintManagerUI* pm = m_pOwner->GetManager()) pm->SendNotify(m_pOwner, DUI_MSGTYPE_TEXTCHANGED, 0, 0);
}

bool CComboEditWnd::HandleKey(const TEventUI& event) {
    const UINT key = static_cast<UINT>(event.chKey);
    // A key that Track reports as its own stops here.
    if (m_keys.Track(true, key)) return true;
    // Shift, whether tracked or in the event's key state, makes the caret moves below extend the
    // selection.
    const bool shift = m_keys.Shift() || (event.wKeyState & duikey::kMkShift) != 0;
    auto move = [&](UIEditText::Move m) {
        m_edit.MoveCaret(m, shift);
        m_pOwner->Invalidate();
    };
    if (m_keys.Ctrl() && key == 'A') {
        m_edit.SelectAll();
        m_pOwner->Invalidate();
        return true;
    }
    switch (key) {
    case duikey::kVkReturn:
        // Enter only notifies: the field stays open and the text stays the same.
        if (CPaintManagerUI* pm = m_pOwner->GetManager()) pm->SendNotify(m_pOwner, DUI_MSGTYPE_RETURN, 0, 0);
        return true;
    case duikey::kVkBack:
        // The change is reported only when Backspace says the text changed, so Backspace at the
        // start sends no textchanged.
        if (m_edit.Backspace()) Changed();
        return true;
    case duikey::kVkDelete:
        if (m_edit.Delete()) Changed();
        return true;
    case duikey::kVkLeft: move(UIEditText::Move::Left); return true;
    case duikey::kVkRight: move(UIEditText::Move::Right); return true;
    case duikey::kVkHome: move(UIEditText::Move::Home); return true;
    case duikey::kVkEnd: move(UIEditText::Move::End); return true;
    // The field has the keyboard: keys that walk the rows stay with it.
    case duikey::kVkUp:
    case duikey::kVkDown:
    case duikey::kVkPrior:
    // Returning true here makes CComboEditUI::DoEvent return before its own row selection for
    // these keys while the field is shown.
    case duikey::kVkNext: return true;
    default: return false;
    }
}

bool CComboEditWnd::HandleChar(const TEventUI& event) {
    // Returning false passes control characters, DEL and anything typed with Ctrl held on to the
    // combo's base handling.
    if (event.chKey < 0x20 || event.chKey == 0x7F || m_keys.Ctrl()) return false;
    if (m_edit.Insert(std::wstring(1, event.chKey))) Changed();
    return true;
}

// ---- CComboEditUI ----

CComboEditUI::CComboEditUI() = default;
CComboEditUI::~CComboEditUI() = default;

CControlUI* CComboEditUI::CreateControl() { return new CComboEditUI(); }

LPCTSTR CComboEditUI::GetClass() const { return L"ComboEdit"; }

LPVOID CComboEditUI::GetInterface(LPCTSTR pstrName) {
    // The base-class pointer is returned for the combo name, so callers asking for a combo get the
    // CComboUI part.
    if (pstrName && std::wcscmp(pstrName, DUI_CTR_COMBO) == 0) return static_cast<CComboUI*>(this);
    return CComboUI::GetInterface(pstrName);
}

void CComboEditUI::SetTextColor(UICOLOR dwColor) {
    m_dwComboTextColor = dwColor;
    Invalidate();
}

void CComboEditUI::SetDisabledTextColor(UICOLOR dwColor) {
    m_dwComboDisabledTextColor = dwColor;
    Invalidate();
}

void CComboEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (std::wcscmp(pstrName, L"align") == 0) {
        const std::wstring v = pstrValue ? pstrValue : L"";
        // The alignment only: the text stays one line whatever its length.
        if (v.find(L"left") != std::wstring::npos) m_uComboTextStyle &= ~(DT_CENTER | DT_RIGHT);
        if (v.find(L"center") != std::wstring::npos) {
            m_uComboTextStyle &= ~DT_RIGHT;
            m_uComboTextStyle |= DT_CENTER;
        }
        if (v.find(L"right") != std::wstring::npos) {
            m_uComboTextStyle &= ~DT_CENTER;
            m_uComboTextStyle |= DT_RIGHT;
        }
    } else if (std::wcscmp(pstrName, L"textcolor") == 0) {
        SetTextColor(HexColor(pstrValue));
    } else if (std::wcscmp(pstrName, L"itemtextcolor") == 0) {
        m_ListInfo.dwTextColor = HexColor(pstrValue);
        Invalidate();
    } else {
        CComboUI::SetAttribute(pstrName, pstrValue);
    }
}

bool CComboEditUI::SelectItem(int iIndex, bool bTakeFocus, bool bTriggerEvent) {
    // Re-selecting the current row returns true at once and sends no event.
    if (iIndex == m_iCurSel) return true;
    if (iIndex < 0 || GetCount() == 0) return false;
    // An index past the end falls to the last row: 10 with 4 rows becomes 3.
    iIndex = std::min(iIndex, GetCount() - 1);
    CControlUI* row = GetItemAt(iIndex);
    IListItemUI* item = ListItem(row);
    // A disabled row is refused only while the combo itself is enabled.
    if (!row || (!row->IsEnabled() && IsEnabled()) || !item) return false;
    // Clamping can land on the current row again, for example 10 when row 3 of 4 is selected.
    if (iIndex == m_iCurSel) return true;

    const int previous = m_iCurSel;
    // The old row is deselected only after the target passed its checks, so a refusal changes
    // nothing.
    if (previous >= 0)
        if (IListItemUI* old = ListItem(GetItemAt(previous))) old->Select(false);
    m_sComboText = row->GetText();
    SetToolTip(m_sComboText);
    m_iCurSel = iIndex;
    if (IsDropDownOpen() || bTakeFocus) row->SetFocus();
    item->Select(true);
    // wParam carries the new index and lParam the previous one, which is negative when nothing was
    // selected.
    if (bTriggerEvent && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, iIndex, previous);
    Invalidate();
    return true;
}

void CComboEditUI::OpenEditField() {
    // Any earlier field is replaced by a new one holding the current combo text.
    m_pEditWnd = std::make_unique<CComboEditWnd>(this);
    m_pEditWnd->Init();
    // The focus lets key events reach DoEvent, and its later loss closes the field.
    SetFocus();
    Invalidate();
}

void CComboEditUI::CloseEditField() {
    if (!m_pEditWnd) return;
    // The combo's text keeps the last edit after the field is gone.
    m_pEditWnd.reset();
    Invalidate();
}

void CComboEditUI::DoEvent(TEventUI& event) {
    const bool mouse = event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND;
    if (!IsMouseEnabled() && mouse) {
        // While the mouse is disabled, mouse events go to the parent or, when there is none, to
        // the base.
        if (m_pParent) m_pParent->DoEvent(event);
        else CComboUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_KILLFOCUS:
        // Losing the focus ends the edit; the base keeps its focus state and closes its list.
        CloseEditField();
        break;
    case UIEVENT_DBLCLICK:
    case UIEVENT_RBUTTONDOWN:
        // An existing field is shown again and keeps its caret and selection instead of being
        // rebuilt.
        if (m_pEditWnd) {
            m_pEditWnd->Show(true);
            SetFocus();
            Invalidate();
            return;
        }
        OpenEditField();
        break;
    case UIEVENT_KEYDOWN: {
        if (m_pEditWnd && m_pEditWnd->IsVisible() && m_pEditWnd->HandleKey(event)) return;
        const UINT key = static_cast<UINT>(event.chKey);
        // -2 marks a key that is not a navigation key. Any other value goes to SelectItem, which
        // refuses negative indices.
        int target = -2;
        if (key == duikey::kVkUp || key == duikey::kVkPrior) target = FindSelectable(m_iCurSel - 1, false);
        else if (key == duikey::kVkDown || key == duikey::kVkNext) target = FindSelectable(m_iCurSel + 1, true);
        else if (key == duikey::kVkHome) target = FindSelectable(0, false);
        else if (key == duikey::kVkEnd) target = FindSelectable(GetCount() - 1, true);
        if (target != -2) {
            SelectItem(target, false);
            return;
        }
        break;
    }
    case UIEVENT_KEYUP:
        // Key-up is passed on even while the field is hidden, so a released modifier is never left
        // marked as held.
        if (m_pEditWnd) m_pEditWnd->HandleKeyUp(event);
        break;
    case UIEVENT_CHAR:
        if (m_pEditWnd && m_pEditWnd->IsVisible() && m_pEditWnd->HandleChar(event)) return;
        break;
    case UIEVENT_SCROLLWHEEL:
        if (GetScrollSelect()) {
            const short delta = static_cast<short>(HIWORD(event.wParam));
            // A negative delta, a wheel turned toward the user, moves to the next row. The wheel
            // event never reaches the base.
            if (delta < 0) SelectItem(FindSelectable(m_iCurSel + 1, true), false);
            else SelectItem(FindSelectable(m_iCurSel - 1, false), false);
        }
        return;
    case UIEVENT_BUTTONDOWN:
        Invalidate();
        break;
    default:
        break;
    }
    CComboUI::DoEvent(event);
}

void CComboEditUI::PaintText(HDC hDC) {
    // Unset colours are taken from the manager's defaults on the first paint and kept from then
    // on.
    if (m_dwComboTextColor == 0 && m_pManager) m_dwComboTextColor = m_pManager->GetDefaultFontColor();
    if (m_dwComboDisabledTextColor == 0 && m_pManager) m_dwComboDisabledTextColor = m_pManager->GetDefaultDisabledColor();
    const UICOLOR color = IsEnabled() ? m_dwComboTextColor : m_dwComboDisabledTextColor;

    if (m_pEditWnd && m_pEditWnd->IsVisible()) {
        // The field, drawn in place: its text in its alignment, scrolled to show the caret.
        RECT rc = m_pEditWnd->CalcEditRect();
        RECT clip{};
        // While the field is shown but has no room or lies outside the dirty area, neither it nor
        // the plain text is drawn.
        if (rc.right <= rc.left || !m_pManager || !UIIntersectRect(&clip, rc, m_rcPaint)) return;
        const UIEditText& field = m_pEditWnd->Edit();
        const std::wstring& text = field.Text();
        const int bar = CRenderEngine::GetTextSize(m_pManager, L"|", kFont, DT_SINGLELINE).cx;
        auto width = [&](size_t chars) {
            // The trailing "|" makes trailing spaces count: "ab " is measured as "ab |" less the
            // width of "|".
            const std::wstring part = text.substr(0, chars) + L"|";
            return CRenderEngine::GetTextSize(m_pManager, part.c_str(), kFont, DT_SINGLELINE).cx - bar;
        };
        const int total = width(text.size());
        const int room = int(rc.right - rc.left) - 1;  // the caret's own pixel too
        int left = rc.left;
        if (total <= room) {
            m_pEditWnd->SetScrollX(0);
            // For example, room 100 with text 60 centred starts 20 px in.
            if (m_pEditWnd->GetAlign() == CComboEditWnd::kAlignCenter) left += (room - total) / 2;
            if (m_pEditWnd->GetAlign() == CComboEditWnd::kAlignRight) left += room - total;
        } else {
            int scroll = m_pEditWnd->GetScrollX();
            const int caretAt = width(field.Caret());
            // The scroll follows the caret: caret at 150, room 100, scroll 20 moves the scroll to
            // 50. The clamp then keeps it from 0 to total less room.
            if (caretAt - scroll > room) scroll = caretAt - room;
            if (caretAt < scroll) scroll = caretAt;
            scroll = std::clamp(scroll, 0, total - room);
            m_pEditWnd->SetScrollX(scroll);
            left -= scroll;
        }
        cairo_t* cr = CRenderEngine::ToCairo(hDC);
        cairo_save(cr);
        cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
        cairo_clip(cr);
        if (field.HasSelection()) {
            RECT sel{left + width(static_cast<size_t>(field.SelectionStart())), rc.top,
                     left + width(static_cast<size_t>(field.SelectionEnd())), rc.bottom};
            RECT selClip{};
            if (UIIntersectRect(&selClip, sel, clip)) CRenderEngine::DrawColor(hDC, selClip, kSelectionColor);
        }
        // The rect is widened to the full text width so DrawText does not cut the scrolled text.
        // The cairo clip bounds what shows.
        RECT textRc{left, rc.top, std::max<LONG>(rc.right, left + total + 1), rc.bottom};
        if (!text.empty())
            CRenderEngine::DrawText(hDC, m_pManager, textRc, text.c_str(), color, kFont, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        const int x = left + width(field.Caret());
        RECT caret{x, rc.top, x + 1, rc.bottom};
        RECT caretClip{};
        // The caret is drawn only while the combo is enabled, in the text colour.
        if (IsEnabled() && UIIntersectRect(&caretClip, caret, clip)) CRenderEngine::DrawColor(hDC, caretClip, color);
        cairo_restore(cr);
        return;
    }
    if (m_sComboText.IsEmpty()) return;
    RECT rc = m_rcItem;
    // The text padding is scaled here, while CalcEditRect uses GetTextPadding.
    const RECT pad = Scale(m_rcTextPadding);
    rc.left += pad.left;
    rc.top += pad.top;
    rc.right -= pad.right;
    rc.bottom -= pad.bottom;
    CRenderEngine::DrawText(hDC, m_pManager, rc, m_sComboText, color, kFont, m_uComboTextStyle);
}

// ---- CComboEditContainerElementUI ----

CComboEditContainerElementUI::~CComboEditContainerElementUI() { RemoveAll(); }

CControlUI* CComboEditContainerElementUI::CreateControl() { return new CComboEditContainerElementUI(); }

LPCTSTR CComboEditContainerElementUI::GetClass() const { return L"ComboEditContainerElement"; }

LPVOID CComboEditContainerElementUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && std::wcscmp(pstrName, L"ComboEditContainerElement") == 0) return this;
    return CListContainerElementUI::GetInterface(pstrName);
}

void CComboEditContainerElementUI::DoInit() {
    CDialogBuilder builder;
    CControlUI* content = builder.Create(L"XML\\CustomControlXML\\ComboEditElementItem.xml", nullptr, nullptr, m_pManager);
    // If the XML cannot be built, the row keeps whatever children it had.
    if (!content) return;
    // Clearing first means a repeated DoInit does not stack a second copy of the content.
    RemoveAll();
    Add(content);
}

void CComboEditContainerElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (std::wcscmp(pstrName, L"normalimage") == 0 || std::wcscmp(pstrName, L"hotimage") == 0 ||
        std::wcscmp(pstrName, L"selectedimage") == 0)
        return;
    CContainerUI::SetAttribute(pstrName, pstrValue);
}

void CComboEditContainerElementUI::DoEvent(TEventUI& event) {
    const bool mouse = event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND;
    if (!IsMouseEnabled() && mouse) {
        if (m_pOwner) m_pOwner->DoEvent(event);
        else CContainerUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_DBLCLICK:
        if (IsEnabled()) {
            Activate();
            Invalidate();
        }
        return;
    case UIEVENT_KEYDOWN:
        if (IsEnabled() && static_cast<UINT>(event.chKey) == duikey::kVkReturn) {
            Activate();
            Invalidate();
            if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN, 0, 0);
            return;
        }
        break;
    case UIEVENT_BUTTONDOWN:
        if (IsEnabled() && m_pOwner) {
            // A Ctrl click toggles the row in a multiple selection. A plain click makes it the
            // single selection and gives it the focus.
            if (event.wKeyState & duikey::kMkControl) {
                if (IsSelected()) m_pOwner->UnSelectItem(m_iIndex);
                else m_pOwner->SelectMultiItem(m_iIndex);
            } else {
                m_pOwner->SelectItem(m_iIndex, true);
            }
        }
        return;
    case UIEVENT_BUTTONUP:
        if (IsEnabled() && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMCLICK, 0, 0);
        return;
    case UIEVENT_MOUSEMOVE:
        // Mouse moves are swallowed, so neither the owner nor the base sees them.
        return;
    case UIEVENT_MOUSEENTER:
        if (IsEnabled()) {
            m_uButtonState |= UISTATE_HOT;
            Invalidate();
        }
        return;
    case UIEVENT_MOUSELEAVE:
        if (m_uButtonState & UISTATE_HOT) {
            m_uButtonState &= ~static_cast<UINT>(UISTATE_HOT);
            Invalidate();
        }
        return;
    case UIEVENT_TIMER:
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
        return;
    case UIEVENT_CONTEXTMENU:
        if (IsContextMenuUsed()) {
            if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
            return;
        }
        break;
    default:
        break;
    }
    // Anything else, such as keys other than Enter, goes to the owning list, so list navigation
    // also works from a row.
    if (m_pOwner) m_pOwner->DoEvent(event);
    else CControlUI::DoEvent(event);
}
