/*
 * CEditUI is a one-line label made editable in place. The text, caret and selection live in a
 * UIEditText (m_edit), and mouse, key and char events become calls on it. After each call the
 * control copies the text into the label's m_sText, moves the horizontal scroll and repaints.
 * Pixel positions all come from PrefixWidth, which measures the display text (masked in password
 * mode) through the paint manager, so CharFromPoint, KeepCaretVisible and PaintText only give
 * useful results once a manager is attached. Focus starts and ends editing; losing focus or
 * pressing Enter applies the numeric range, and "textchanged" is sent only for changes made by the
 * user.
 */
#include "platform/dui/UIEdit.h"

#include <algorithm>

#include <cairo.h>

#include "platform/dui/UIRender.h"

// Defaults: one vertically centred, left-aligned line with 4 units of padding on the left and
// right, scaled later in TextRect.
CEditUI::CEditUI() {
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    m_rcTextPadding = RECT{4, 0, 4, 0};
}

LPCTSTR CEditUI::GetClass() const { return L"EditUI"; }

LPVOID CEditUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_EDIT) == 0) return static_cast<CEditUI*>(this);
    return CLabelUI::GetInterface(pstrName);
}

// A disabled edit reports no flags, so it gets no cursor handling and is skipped in tab order.
UINT CEditUI::GetControlFlags() const { return IsEnabled() ? (UIFLAG_SETCURSOR | UIFLAG_TABSTOP) : 0; }

void CEditUI::SetEnabled(bool bEnable) {
    CLabelUI::SetEnabled(bEnable);
    // Disabling drops every button-state bit, so the field stops painting as hot.
    if (!IsEnabled()) m_uButtonState = 0;
}

// The text is read from m_edit; m_sText is only a copy kept for the label's own code.
CDuiString CEditUI::GetText() const { return CDuiString(m_edit.Text()); }

// A null text becomes empty. UIEditText::SetText cuts the text to maxchar and leaves the caret at
// the end with no selection. The scroll restarts at the left, and no "textchanged" is sent because
// this is a program change.
void CEditUI::SetText(LPCTSTR pstrText) {
    m_edit.SetText(pstrText != nullptr ? pstrText : L"");
    m_sText = m_edit.Text().c_str();
    m_nScrollX = 0;
    Invalidate();
}

// Lowering the limit can cut the current text, so the copy in m_sText is refreshed.
void CEditUI::SetMaxChar(UINT uMax) {
    m_edit.SetMaxChar(uMax);
    m_sText = m_edit.Text().c_str();
    Invalidate();
}

// Read-only is kept twice: in m_edit, where it blocks every edit, and as UISTATE_READONLY in the
// button state.
void CEditUI::SetReadOnly(bool bReadOnly) {
    m_edit.SetReadOnly(bReadOnly);
    if (bReadOnly) m_uButtonState |= UISTATE_READONLY;
    else m_uButtonState &= ~UISTATE_READONLY;
    Invalidate();
}

void CEditUI::SetPasswordMode(bool bPasswordMode) {
    m_bPasswordMode = bPasswordMode;
    Invalidate();
}

void CEditUI::SetPasswordChar(TCHAR cPasswordChar) {
    m_cPasswordChar = cPasswordChar;
    Invalidate();
}

// UIEditText::SetSel clamps the range and puts the caret on the end position, so the scroll
// follows the end of the selection.
void CEditUI::SetSel(long nStartChar, long nEndChar) {
    m_edit.SetSel(nStartChar, nEndChar);
    KeepCaretVisible();
    Invalidate();
}

void CEditUI::SetSelAll() { SetSel(0, -1); }

void CEditUI::SetReplaceSel(LPCTSTR lpszReplace) {
    if (lpszReplace == nullptr) return;
    // A program's replacement is not subject to digits-only; it may put any text.
    bool numberOnly = m_edit.IsNumberOnly();
    m_edit.SetNumberOnly(false);
    // An empty replacement deletes the selection, or the character after the caret when nothing is
    // selected. Insert still drops control characters and stays within maxchar and read-only, and
    // no notification is sent.
    if (*lpszReplace == L'\0') m_edit.Delete();
    else m_edit.Insert(lpszReplace);
    m_edit.SetNumberOnly(numberOnly);
    m_sText = m_edit.Text().c_str();
    KeepCaretVisible();
    Invalidate();
}

void CEditUI::SetTipValue(LPCTSTR pStrTipValue) {
    m_sTipValue = pStrTipValue != nullptr ? pStrTipValue : L"";
    Invalidate();
}

CDuiString CEditUI::GetTipValue() const { return m_sTipValue; }

// Password mode gives one mask character per real character, so indices and widths line up with
// the real text.
std::wstring CEditUI::DisplayText() const {
    if (!m_bPasswordMode) return m_edit.Text();
    return std::wstring(m_edit.Text().size(), m_cPasswordChar);
}

// The item rectangle shrunk by the scaled text padding; selection, caret, hit testing and clipping
// all use it.
RECT CEditUI::TextRect() const {
    RECT rc = m_rcItem;
    RECT pad = Scale(m_rcTextPadding);
    rc.left += pad.left;
    rc.right -= pad.right;
    rc.top += pad.top;
    rc.bottom -= pad.bottom;
    return rc;
}

// Pixel width of the first chars display characters; 0 for no characters or no manager.
int CEditUI::PrefixWidth(size_t chars) {
    if (chars == 0 || m_pManager == nullptr) return 0;
    std::wstring text = DisplayText().substr(0, chars);
    // Trailing spaces count: measure with a sentinel and take the sentinel off again.
    SIZE with = CRenderEngine::GetTextSize(m_pManager, (text + L"|").c_str(), m_iFont, DT_SINGLELINE);
    SIZE bar = CRenderEngine::GetTextSize(m_pManager, L"|", m_iFont, DT_SINGLELINE);
    // Example: if "ab |" measures 30 and "|" measures 4, the result is 26, and the trailing space
    // is counted.
    return with.cx - bar.cx;
}

// Positions are in text coordinates: offset from the text rectangle plus the scroll. Each prefix
// is measured in turn, so the cost grows with length. Example: prefix widths 10 and 20 at x = 13:
// at i = 2, 13 < 20, and 13 - 10 = 3 is less than 20 - 13 = 7, so it returns 1. A point right of
// all text returns the length.
long CEditUI::CharFromPoint(POINT pt) {
    RECT rc = TextRect();
    const int x = pt.x - rc.left + m_nScrollX;
    const size_t n = m_edit.Text().size();
    if (x <= 0) return 0;
    int previous = 0;
    for (size_t i = 1; i <= n; ++i) {
        int width = PrefixWidth(i);
        if (x < width) return static_cast<long>(x - previous < width - x ? i - 1 : i);
        previous = width;
    }
    return static_cast<long>(n);
}

// Makes the caret's pixel position fall inside [scroll, scroll + room]. Example: with room 100 and
// caret at 250 from scroll 0, scroll becomes 150. If the text is only 180 wide, 180 - 150 = 30 <
// 100, so the third step pulls scroll back to 80 and no blank space is left on the right.
void CEditUI::KeepCaretVisible() {
    if (m_pManager == nullptr) return;
    RECT rc = TextRect();
    const int room = std::max<int>(1, rc.right - rc.left);
    const int caret = PrefixWidth(m_edit.Caret());
    if (caret - m_nScrollX > room) m_nScrollX = caret - room;
    if (caret < m_nScrollX) m_nScrollX = caret;
    const int total = PrefixWidth(m_edit.Text().size());
    if (total - m_nScrollX < room) m_nScrollX = std::max(0, total - room);
}

// Shared tail for every user edit: copy the text, scroll, repaint, then send "textchanged".
// Program setters skip it.
void CEditUI::TextChangedByUser() {
    m_sText = m_edit.Text().c_str();
    KeepCaretVisible();
    Invalidate();
    if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
}

// Returns true when the key is consumed; false lets DoEvent pass it to the label.
bool CEditUI::HandleKey(TEventUI& event) {
    const UINT key = static_cast<UINT>(event.chKey);
    // Pressing Shift or Ctrl only updates m_keys and is consumed.
    if (m_keys.Track(true, key)) return true;
    const bool shift = m_keys.Shift() || (event.wKeyState & duikey::kMkShift) != 0;
    const bool ctrl = m_keys.Ctrl() || (event.wKeyState & duikey::kMkControl) != 0;
    switch (m_edit.ApplyEditingKey(key, shift, ctrl)) {
    case UIEditText::KeyEffect::Moved:
        KeepCaretVisible();
        Invalidate();
        return true;
    case UIEditText::KeyEffect::Changed: TextChangedByUser(); return true;
    // A Backspace or Delete that changed nothing is still consumed.
    case UIEditText::KeyEffect::Kept: return true;
    case UIEditText::KeyEffect::NotMine: break;
    }
    if (key == duikey::kVkReturn) {
        // The range is applied first, so a listener sees "textchanged" and then "return" with the
        // clamped text.
        if (m_edit.ClampToRange()) TextChangedByUser();
        if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
        return true;
    }
    return false;
}

void CEditUI::DoEvent(TEventUI& event) {
    // With mouse input off, mouse events go to the parent, or to the label's handling when there
    // is no parent.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent != nullptr) m_pParent->DoEvent(event);
        else CLabelUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        // The I-beam cursor is shown only when enabled and a host exists; otherwise the label's
        // handling runs.
        if (IsEnabled() && m_pManager != nullptr && m_pManager->GetHost() != nullptr) {
            m_pManager->GetHost()->SetCursor(UICursor::IBeam);
            return;
        }
        break;
    // Focus on a disabled field changes nothing and is not passed on.
    case UIEVENT_SETFOCUS:
        if (IsEnabled()) {
            m_bFocused = true;
            m_bEditing = true;
            Invalidate();
        }
        return;
    case UIEVENT_KILLFOCUS:
        m_bFocused = false;
        m_bEditing = false;
        // Clears Shift or Ctrl held when the focus leaves, so they are not still recorded as held
        // later.
        m_keys.Reset();
        m_bSelecting = false;
        // The range applies when the user leaves the field, before "killfocus" is reported.
        if (m_edit.ClampToRange()) TextChangedByUser();
        // A start of -1 collapses the selection onto the caret, so no selection is left to draw.
        m_edit.SetSel(-1, 0);
        Invalidate();
        return;
    case UIEVENT_BUTTONDOWN:
        if (IsEnabled()) {
            if (!IsFocused()) SetFocus();
            long pos = CharFromPoint(event.ptMouse);
            // Shift+click extends from the current selection start, or from the caret when nothing
            // is selected, to the clicked position.
            if ((event.wKeyState & duikey::kMkShift) != 0) m_edit.SetSel(m_edit.HasSelection() ? m_edit.SelectionStart() : static_cast<long>(m_edit.Caret()), pos);
            else m_edit.SetSel(pos, pos);
            // Dragging keeps extending the selection until the button is released.
            m_bSelecting = true;
            Invalidate();
        }
        return;
    case UIEVENT_DBLCLICK:
        if (IsEnabled()) {
            if (!IsFocused()) SetFocus();
            // Editing turns on only if the focus was actually taken. This lets a field whose focus
            // does not start editing become editable by double click.
            m_bEditing = IsFocused();
            m_edit.SelectAll();
            Invalidate();
        }
        return;
    case UIEVENT_MOUSEMOVE:
        if (m_bSelecting) {
            // The fixed end is whichever selection end the caret is not on; with no selection both
            // ends equal the caret, so the anchor is the caret.
            long anchor = m_edit.Caret() == static_cast<size_t>(m_edit.SelectionEnd()) ? m_edit.SelectionStart() : m_edit.SelectionEnd();
            m_edit.SetSel(anchor, CharFromPoint(event.ptMouse));
            KeepCaretVisible();
            Invalidate();
        }
        return;
    case UIEVENT_BUTTONUP:
        m_bSelecting = false;
        return;
    case UIEVENT_MOUSEENTER:
        if (IsEnabled()) {
            m_uButtonState |= UISTATE_HOT;
            Invalidate();
        }
        return;
    case UIEVENT_MOUSELEAVE:
        if (m_uButtonState & UISTATE_HOT) {
            m_uButtonState &= ~UISTATE_HOT;
            Invalidate();
        }
        return;
    case UIEVENT_KEYDOWN:
        // Keys are used only while enabled and editing; unused keys fall through to the label.
        if (IsEnabled() && m_bEditing && HandleKey(event)) return;
        break;
    case UIEVENT_KEYUP:
        // Releasing Shift or Ctrl is consumed; other key-ups go to the label.
        if (m_keys.Track(false, static_cast<UINT>(event.chKey))) return;
        break;
    case UIEVENT_CHAR:
        // Ctrl+letter arrives as a control character and is not text.
        if (IsEnabled() && m_bEditing && event.chKey >= 0x20 && event.chKey != 0x7F && !m_keys.Ctrl()) {
            // Insert applies digits-only, maxchar and read-only. The char is consumed even when
            // nothing is inserted, and "textchanged" is sent only on a real change.
            if (m_edit.Insert(std::wstring(1, event.chKey))) TextChangedByUser();
            return;
        }
        break;
    default: break;
    }
    CLabelUI::DoEvent(event);
}

void CEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    int n = 0;
    UICOLOR color = 0;
    if (wcscmp(pstrName, L"readonly") == 0) SetReadOnly(duiattr::ParseBool(pstrValue));
    else if (wcscmp(pstrName, L"numberonly") == 0) SetNumberOnly(duiattr::ParseBool(pstrValue));
    else if (wcscmp(pstrName, L"password") == 0) SetPasswordMode(duiattr::ParseBool(pstrValue));
    else if (wcscmp(pstrName, L"passwordchar") == 0) {
        // Only the first character is used; an empty value is ignored.
        if (pstrValue[0] != L'\0') SetPasswordChar(pstrValue[0]);
    } else if (wcscmp(pstrName, L"maxchar") == 0) {
        // A negative or unparsable value is ignored; 0 sets no length limit (UIEditText only cuts
        // when the limit is above 0).
        if (duiattr::ParseInt(pstrValue, &n) && n >= 0) SetMaxChar(static_cast<UINT>(n));
    } else if (wcscmp(pstrName, L"min") == 0 || wcscmp(pstrName, L"minvalue") == 0) {
        // "min" and "minvalue" are the same attribute; either one turns the lower bound on.
        if (duiattr::ParseInt(pstrValue, &n)) SetMinValue(n);
    } else if (wcscmp(pstrName, L"max") == 0 || wcscmp(pstrName, L"maxvalue") == 0) {
        if (duiattr::ParseInt(pstrValue, &n)) SetMaxValue(n);
    } else if (wcscmp(pstrName, L"tipvalue") == 0) SetTipValue(pstrValue);
    else if (wcscmp(pstrName, L"tipvaluecolor") == 0) {
        if (duiattr::ParseColor(pstrValue, &color)) SetTipValueColor(color);
    } else if (wcscmp(pstrName, L"nativebkcolor") == 0) {
        if (duiattr::ParseColor(pstrValue, &color)) SetNativeEditBkColor(color);
    } else if (wcscmp(pstrName, L"selectioncolor") == 0) {
        // Stored directly, with no repaint.
        if (duiattr::ParseColor(pstrValue, &color)) m_dwSelectionColor = color;
    } else if (wcscmp(pstrName, L"normalimage") == 0) SetNormalImage(pstrValue);
    else if (wcscmp(pstrName, L"hotimage") == 0) SetHotImage(pstrValue);
    else if (wcscmp(pstrName, L"focusedimage") == 0) SetFocusedImage(pstrValue);
    else if (wcscmp(pstrName, L"disabledimage") == 0) SetDisabledImage(pstrValue);
    else if (wcscmp(pstrName, L"text") == 0) SetText(pstrValue);
    else CLabelUI::SetAttribute(pstrName, pstrValue);
}

SIZE CEditUI::EstimateSize(SIZE szAvailable) {
    SIZE size = CControlUI::EstimateSize(szAvailable);
    if (size.cy == 0 && m_pManager != nullptr) {
        // With no height from the base class: the line height of "Xg" (a capital and a descender)
        // plus 8 scaled units. The width stays as the base class gives it.
        size.cy = CRenderEngine::GetTextSize(m_pManager, L"Xg", m_iFont, DT_SINGLELINE).cy + Scale(8);
    }
    return size;
}

void CEditUI::PaintStatusImage(HDC hDC) {
    const CDuiString* image = &m_sNormalImage;
    // Precedence: disabled, then focused, then hot, each only when its image is set; otherwise the
    // normal image.
    if (!IsEnabled() && !m_sDisabledImage.IsEmpty()) image = &m_sDisabledImage;
    else if (IsFocused() && !m_sFocusedImage.IsEmpty()) image = &m_sFocusedImage;
    else if ((m_uButtonState & UISTATE_HOT) && !m_sHotImage.IsEmpty()) image = &m_sHotImage;
    if (!image->IsEmpty()) DrawImage(hDC, image->GetData());
    // While focused, a nonzero edit background colour fills the text area only.
    if (IsFocused() && m_dwEditBkColor != 0) {
        RECT clip{};
        RECT rc = TextRect();
        if (UIIntersectRect(&clip, rc, m_rcPaint)) CRenderEngine::DrawColor(hDC, clip, m_dwEditBkColor);
    }
}

void CEditUI::PaintText(HDC hDC) {
    RECT rc = TextRect();
    RECT clip{};
    // Nothing is drawn when the text area is outside the dirty region.
    if (!UIIntersectRect(&clip, rc, m_rcPaint)) return;
    cairo_t* cr = CRenderEngine::ToCairo(hDC);
    // The clip keeps text shifted by the scroll inside the padded area; cairo_restore runs on both
    // exit paths.
    cairo_save(cr);
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);

    const std::wstring shown = DisplayText();
    // The tip shows only for an empty field without focus.
    if (shown.empty() && !IsFocused() && !m_sTipValue.IsEmpty()) {
        RECT tip = rc;
        CRenderEngine::DrawText(hDC, m_pManager, tip, m_sTipValue.GetData(), m_dwTipValueColor, m_iFont, m_uTextStyle);
        cairo_restore(cr);
        return;
    }
    UICOLOR color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
    // A colour of 0 falls back to the manager's default normal or disabled colour.
    if (color == 0 && m_pManager != nullptr)
        color = IsEnabled() ? m_pManager->GetDefaultFontColor() : m_pManager->GetDefaultDisabledColor();

    // Selection behind the text, then the text shifted by the scroll offset, then the caret.
    const int textHeight = m_pManager != nullptr ? CRenderEngine::GetTextSize(m_pManager, L"Xg", m_iFont, DT_SINGLELINE).cy : 0;
    // A line box centred on the "Xg" height; the selection and the caret share it.
    const int lineTop = rc.top + ((rc.bottom - rc.top) - textHeight) / 2;
    if (IsEditing() && m_edit.HasSelection()) {
        int x0 = rc.left - m_nScrollX + PrefixWidth(static_cast<size_t>(m_edit.SelectionStart()));
        int x1 = rc.left - m_nScrollX + PrefixWidth(static_cast<size_t>(m_edit.SelectionEnd()));
        RECT sel{x0, lineTop, x1, lineTop + textHeight};
        RECT selClip{};
        if (UIIntersectRect(&selClip, sel, clip)) CRenderEngine::DrawColor(hDC, selClip, m_dwSelectionColor);
    }
    if (!shown.empty()) {
        // The right edge is pushed far out so the draw call neither cuts nor ends the text at the
        // field width; the clip does the cutting.
        RECT textRc{rc.left - m_nScrollX, rc.top, rc.right + 10000, rc.bottom};
        // By default the text is drawn left-aligned with no ellipsis, starting at the scroll
        // offset.
        UINT style = (m_uTextStyle & ~(DT_CENTER | DT_RIGHT | DT_END_ELLIPSIS)) | DT_SINGLELINE;
        const bool fits = PrefixWidth(shown.size()) < rc.right - rc.left;
        // Centred or right-aligned text only while it fits; a longer text scrolls from the left.
        if ((m_uTextStyle & (DT_CENTER | DT_RIGHT)) != 0 && fits) {
            textRc = rc;
            style = m_uTextStyle & ~DT_END_ELLIPSIS;
        } else if ((m_uTextStyle & DT_END_ELLIPSIS) != 0 && !fits && !IsEditing()) {
            // Until the field is edited, a text too long for it ends in "..." as a label's does.
            textRc = rc;
            style = (m_uTextStyle & ~(DT_CENTER | DT_RIGHT)) | DT_SINGLELINE;
        }
        CRenderEngine::DrawText(hDC, m_pManager, textRc, shown.c_str(), color, m_iFont, style);
    }
    // A 1-pixel caret in the text colour, drawn only while editing an enabled field that is not
    // read-only.
    if (IsEditing() && IsEnabled() && !m_edit.IsReadOnly()) {
        int x = rc.left - m_nScrollX + PrefixWidth(m_edit.Caret());
        RECT caret{x, lineTop, x + 1, lineTop + textHeight};
        RECT caretClip{};
        if (UIIntersectRect(&caretClip, caret, clip)) CRenderEngine::DrawColor(hDC, caretClip, color);
    }
    cairo_restore(cr);
}

// The rich edit differs from CEditUI only in its class name and interface name.
LPCTSTR CRichEditUI::GetClass() const { return L"RichEditUI"; }

LPVOID CRichEditUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_RICHEDIT) == 0) return static_cast<CRichEditUI*>(this);
    return CEditUI::GetInterface(pstrName);
}
