// The toolkit's wide string: the string type of names, texts and paths.
// Always holds a terminated text; GetData() never returns null.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/win32/wintypes.h"

class CDuiString {
public:
    CDuiString() = default;
    CDuiString(wchar_t ch);
    // Copies at most len characters of text; len < 0 copies up to the terminator. Null is empty.
    CDuiString(const wchar_t* text, int len = -1);
    CDuiString(std::wstring_view text);
    CDuiString(const std::wstring& text);
    CDuiString(const CDuiString&) = default;
    CDuiString(CDuiString&&) noexcept = default;
    CDuiString& operator=(const CDuiString&) = default;
    CDuiString& operator=(CDuiString&&) noexcept = default;
    CDuiString& operator=(const wchar_t* text);
    CDuiString& operator=(wchar_t ch);
    ~CDuiString() = default;

    const wchar_t* GetData() const { return m_text.c_str(); }
    operator const wchar_t*() const { return m_text.c_str(); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // The same text as a standard string, for code that works with the standard library.
    const std::wstring& Str() const { return m_text; }

    void Append(const wchar_t* text);
    void Assign(const wchar_t* text, int len = -1);

    // Out-of-range positions read as 0 and are ignored on write.
    wchar_t GetAt(int index) const;
    void SetAt(int index, wchar_t ch);
    wchar_t operator[](int index) const { return GetAt(index); }

    CDuiString& operator+=(const CDuiString& other);
    CDuiString& operator+=(const wchar_t* text);
    CDuiString& operator+=(wchar_t ch);

    friend CDuiString operator+(const CDuiString& a, const CDuiString& b);
    friend CDuiString operator+(const CDuiString& a, const wchar_t* b);
    friend CDuiString operator+(const wchar_t* a, const CDuiString& b);
    friend CDuiString operator+(const CDuiString& a, wchar_t b);

    friend bool operator==(const CDuiString& a, const CDuiString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CDuiString& a, const wchar_t* b) { return a.Compare(b) == 0; }
    friend bool operator<(const CDuiString& a, const CDuiString& b) { return a.m_text < b.m_text; }
    friend bool operator<=(const CDuiString& a, const CDuiString& b) { return a.m_text <= b.m_text; }
    friend bool operator>(const CDuiString& a, const CDuiString& b) { return a.m_text > b.m_text; }
    friend bool operator>=(const CDuiString& a, const CDuiString& b) { return a.m_text >= b.m_text; }

    // <0, 0, >0 as wcscmp; a null text compares as empty.
    int Compare(const wchar_t* text) const;
    // As Compare, with both sides lower-cased character by character.
    int CompareNoCase(const wchar_t* text) const;

    void MakeUpper();
    void MakeLower();

    // Positions and lengths are clamped to the text.
    CDuiString Left(int len) const;
    CDuiString Mid(int pos, int len = -1) const;
    CDuiString Right(int len) const;

    // Index of the first occurrence at or after pos, or -1.
    int Find(wchar_t ch, int pos = 0) const;
    int Find(const wchar_t* text, int pos = 0) const;
    // Index of the last occurrence, or -1.
    int ReverseFind(wchar_t ch) const;
    // Replaces every occurrence of from (not empty) by to; returns how many were replaced.
    int Replace(const wchar_t* from, const wchar_t* to);

    // printf-style formatting with the toolkit's wide conventions: in the format, %s and %c
    // take wide arguments and %S and %C narrow ones (the C library's wide printf takes %s as
    // narrow, so the format is translated first). Returns the new length, -1 on a bad format
    // (the text is then empty).
    int Format(const wchar_t* format, ...);
    int FormatV(const wchar_t* format, va_list args);

private:
    std::wstring m_text;
};

// Turns a format in the toolkit's wide conventions into one for the C library's wide printf.
std::wstring DuiTranslateWideFormat(const wchar_t* format);
