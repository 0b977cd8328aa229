/*
 * UIEditText keeps a line of text with a caret and an anchor as character indices; the selection
 * is the span between them, and every edit keeps both within [0, size]. Insert filters its input,
 * fits it to maxChar after removing the selection, and replaces the selection. Backspace and
 * Delete remove a selection before single characters. ApplyEditingKey maps navigation and deletion
 * keys onto these and reports through KeyEffect whether the text changed, only the caret moved, or
 * the key is not handled. UIModifierKeys separately records Shift and Ctrl from key-down and
 * key-up codes.
 */
#include "platform/dui/UIEditText.h"

#include "platform/dui/UIBase.h"

#include <cwctype>


bool UIModifierKeys::Track(bool down, unsigned int vk) {
    // Three codes each set m_shift or m_ctrl. The result is true only for these, so the caller
    // consumes the event, and false for any other key.
    if (vk == 0x10 || vk == 0xA0 || vk == 0xA1) m_shift = down;
    else if (vk == 0x11 || vk == 0xA2 || vk == 0xA3) m_ctrl = down;
    else return false;
    return true;
}

void UIEditText::SetText(const std::wstring& text) {
    m_text = text;
    // The text is cut only when maxChar is above 0; the caret and anchor both end at the end,
    // leaving no selection.
    if (m_maxChar > 0 && m_text.size() > m_maxChar) m_text.resize(m_maxChar);
    m_caret = m_anchor = m_text.size();
}

void UIEditText::SetMaxChar(unsigned int maxChar) {
    m_maxChar = maxChar;
    if (m_maxChar > 0 && m_text.size() > m_maxChar) {
        m_text.resize(m_maxChar);
        // After cutting the text, the caret and anchor are pulled in so they stay within the text.
        if (m_caret > m_text.size()) m_caret = m_text.size();
        if (m_anchor > m_text.size()) m_anchor = m_text.size();
    }
}

void UIEditText::SetMinValue(long long value) {
    m_minValue = value;
    // Setting a value also turns that bound on.
    m_hasMin = true;
}

void UIEditText::SetMaxValue(long long value) {
    m_maxValue = value;
    m_hasMax = true;
}

// Returns true only when the text was rewritten. Empty text, a lone sign or any non-digit leaves
// it alone. Example: range 0..100 and "007" gives 7, and "7" differs from "007", so the text
// becomes "7". Likewise "250" becomes "100".
bool UIEditText::ClampToRange() {
    if (!HasRange() || m_text.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (m_text[0] == L'-' || m_text[0] == L'+') {
        negative = m_text[0] == L'-';
        i = 1;
    }
    if (i >= m_text.size()) return false;
    // Saturate instead of overflowing: a long run of digits is simply "very large".
    long long value = 0;
    for (; i < m_text.size(); ++i) {
        if (m_text[i] < L'0' || m_text[i] > L'9') return false;
        // Once the value reaches 10^15, further digits are ignored, so long inputs stay large
        // without overflowing.
        if (value < 1000000000000000LL) value = value * 10 + (m_text[i] - L'0');
    }
    if (negative) value = -value;
    long long clamped = value;
    if (m_hasMax && clamped > m_maxValue) clamped = m_maxValue;
    if (m_hasMin && clamped < m_minValue) clamped = m_minValue;
    std::wstring formatted = std::to_wstring(clamped);
    if (formatted == m_text) return false;
    // SetText puts the caret at the end of the new text.
    SetText(formatted);
    return true;
}

// Removes the selected span and leaves the caret and anchor at its start.
bool UIEditText::DeleteSelection() {
    if (!HasSelection()) return false;
    size_t start = static_cast<size_t>(SelectionStart());
    m_text.erase(start, static_cast<size_t>(SelectionEnd()) - start);
    m_caret = m_anchor = start;
    return true;
}

bool UIEditText::Insert(const std::wstring& input) {
    if (m_readOnly) return false;
    std::wstring accepted;
    for (wchar_t ch : input) {
        // Control characters are dropped; in digits-only mode so are signs and any other
        // non-digit.
        if (ch < 0x20 || ch == 0x7F) continue;
        if (m_numberOnly && (ch < L'0' || ch > L'9')) continue;
        accepted.push_back(ch);
    }
    if (accepted.empty()) return false;
    size_t selected = static_cast<size_t>(SelectionEnd() - SelectionStart());
    // Room is maxChar minus what remains once the selection is gone. Example: maxChar 5 and "abcd"
    // with "bc" selected leaves 2, so room is 3 and "xyzw" inserts "xyz".
    size_t room = m_maxChar == 0 ? accepted.size()
                                 : (m_text.size() - selected >= m_maxChar ? 0 : m_maxChar - (m_text.size() - selected));
    // When full, nothing changes and the selection is kept.
    if (room == 0) return false;
    if (accepted.size() > room) accepted.resize(room);
    DeleteSelection();
    m_text.insert(m_caret, accepted);
    m_caret += accepted.size();
    m_anchor = m_caret;
    return true;
}

bool UIEditText::Backspace() {
    if (m_readOnly) return false;
    if (DeleteSelection()) return true;
    if (m_caret == 0) return false;
    m_text.erase(m_caret - 1, 1);
    m_anchor = --m_caret;
    return true;
}

bool UIEditText::Delete() {
    if (m_readOnly) return false;
    if (DeleteSelection()) return true;
    if (m_caret >= m_text.size()) return false;
    // The caret stays put, since the next character moves onto it.
    m_text.erase(m_caret, 1);
    return true;
}

// Forward skips non-word characters and then word characters; backward does the same toward the
// start. Example: in "foo  bar", forward from 3 gives 8.
size_t UIEditText::WordBoundary(size_t from, bool forward) const {
    auto isWord = [](wchar_t ch) { return std::iswalnum(static_cast<wint_t>(ch)) || ch == L'_'; };
    size_t pos = from;
    if (forward) {
        while (pos < m_text.size() && !isWord(m_text[pos])) ++pos;
        while (pos < m_text.size() && isWord(m_text[pos])) ++pos;
    } else {
        while (pos > 0 && !isWord(m_text[pos - 1])) --pos;
        while (pos > 0 && isWord(m_text[pos - 1])) --pos;
    }
    return pos;
}

void UIEditText::MoveCaret(Move move, bool extendSelection) {
    size_t target = m_caret;
    switch (move) {
    case Move::Left:
        // Without Shift, Left or Right on a selection collapses it to its edge instead of moving
        // one more character.
        if (!extendSelection && HasSelection()) target = static_cast<size_t>(SelectionStart());
        else if (target > 0) --target;
        break;
    case Move::Right:
        if (!extendSelection && HasSelection()) target = static_cast<size_t>(SelectionEnd());
        else if (target < m_text.size()) ++target;
        break;
    case Move::Home: target = 0; break;
    case Move::End: target = m_text.size(); break;
    case Move::WordLeft: target = WordBoundary(m_caret, false); break;
    case Move::WordRight: target = WordBoundary(m_caret, true); break;
    }
    m_caret = target;
    // When extending, the anchor stays and the selection grows toward the caret.
    if (!extendSelection) m_anchor = m_caret;
}

void UIEditText::SelectAll() {
    m_anchor = 0;
    m_caret = m_text.size();
}

UIEditText::KeyEffect UIEditText::ApplyEditingKey(unsigned int vk, bool shift, bool ctrl) {
    switch (vk) {
    case duikey::kVkLeft: MoveCaret(ctrl ? Move::WordLeft : Move::Left, shift); return KeyEffect::Moved;
    case duikey::kVkRight: MoveCaret(ctrl ? Move::WordRight : Move::Right, shift); return KeyEffect::Moved;
    case duikey::kVkHome: MoveCaret(Move::Home, shift); return KeyEffect::Moved;
    case duikey::kVkEnd: MoveCaret(Move::End, shift); return KeyEffect::Moved;
    case duikey::kVkBack: return Backspace() ? KeyEffect::Changed : KeyEffect::Kept;
    case duikey::kVkDelete: return Delete() ? KeyEffect::Changed : KeyEffect::Kept;
    default: break;
    }
    // Ctrl+A selects all and counts as a caret move, since the text is unchanged.
    if (ctrl && (vk == 'A' || vk == 'a')) {
        SelectAll();
        return KeyEffect::Moved;
    }
    return KeyEffect::NotMine;
}

void UIEditText::SetSel(long start, long end) {
    // A negative start collapses the selection onto the caret.
    if (start < 0) {
        m_anchor = m_caret;
        return;
    }
    const long size = static_cast<long>(m_text.size());
    if (end < 0 || end > size) end = size;
    if (start > size) start = size;
    m_anchor = static_cast<size_t>(start);
    // The caret takes the end position, so SetSel(5, 2) puts the caret at 2 and the anchor at 5.
    m_caret = static_cast<size_t>(end);
}

std::wstring UIEditText::SelectedText() const {
    return m_text.substr(static_cast<size_t>(SelectionStart()),
                         static_cast<size_t>(SelectionEnd() - SelectionStart()));
}

