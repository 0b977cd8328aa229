// The text, caret and selection of an edit field, with its input rules (maximum length, digits
// only, numeric range). CEditUI draws it and feeds it keys; it knows nothing of drawing.
#pragma once

#include <string>


// Shift and Ctrl as seen through the key events a control receives (key events carry no
// modifier state of their own).
class UIModifierKeys {
public:
    // Feeds a key-down or key-up; returns true when it was a modifier key.
    bool Track(bool down, unsigned int vk);
    bool Shift() const { return m_shift; }
    bool Ctrl() const { return m_ctrl; }
    void Reset() { m_shift = m_ctrl = false; }

private:
    bool m_shift = false;
    bool m_ctrl = false;
};

class UIEditText {
public:
    enum class Move { Left, Right, Home, End, WordLeft, WordRight };

    const std::wstring& Text() const { return m_text; }
    // Replaces the whole text (truncated to the maximum length; digits-only is not applied, a
    // program may set any text) and puts the caret at its end.
    void SetText(const std::wstring& text);

    // Maximum number of characters; 0 means no limit. Shortens a longer text at once.
    void SetMaxChar(unsigned int maxChar);
    unsigned int GetMaxChar() const { return m_maxChar; }
    void SetNumberOnly(bool numberOnly) { m_numberOnly = numberOnly; }
    bool IsNumberOnly() const { return m_numberOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool IsReadOnly() const { return m_readOnly; }

    // Numeric range applied by ClampToRange; inactive until both ends were set.
    void SetMinValue(long long value);
    void SetMaxValue(long long value);
    long long GetMinValue() const { return m_minValue; }
    long long GetMaxValue() const { return m_maxValue; }
    bool HasRange() const { return m_hasMin || m_hasMax; }
    // A text that is a number outside the range becomes the nearest end. An empty text or one
    // that is not a number stays as it is. Returns true when the text changed.
    bool ClampToRange();

    // Typed input: replaces the selection with the accepted part of `input` (digits only when
    // set; nothing past the maximum length; control characters dropped). Returns true when the
    // text changed.
    bool Insert(const std::wstring& input);
    bool Backspace();
    bool Delete();
    void MoveCaret(Move move, bool extendSelection);
    void SelectAll();

    // The keys every one-line edit takes the same way: arrows, Home and End (Shift extends the
    // selection, Ctrl moves by word), Backspace, Delete and Ctrl+A.
    enum class KeyEffect { NotMine, Kept, Moved, Changed };
    KeyEffect ApplyEditingKey(unsigned int vk, bool shift, bool ctrl);

    // Selection as CEditUI::SetSel takes it: start 0 and end -1 select all; start -1 removes the
    // selection and leaves the caret where it is; other values are clamped to the text.
    void SetSel(long start, long end);
    long SelectionStart() const { return static_cast<long>(m_anchor < m_caret ? m_anchor : m_caret); }
    long SelectionEnd() const { return static_cast<long>(m_anchor < m_caret ? m_caret : m_anchor); }
    bool HasSelection() const { return m_anchor != m_caret; }
    std::wstring SelectedText() const;
    size_t Caret() const { return m_caret; }

private:
    bool DeleteSelection();
    size_t WordBoundary(size_t from, bool forward) const;

    std::wstring m_text;
    size_t m_caret = 0;
    size_t m_anchor = 0;
    unsigned int m_maxChar = 255;
    bool m_numberOnly = false;
    bool m_readOnly = false;
    bool m_hasMin = false;
    bool m_hasMax = false;
    long long m_minValue = 0;
    long long m_maxValue = 0;
};

