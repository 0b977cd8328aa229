/*
 * Implements the toolkit's wide string over a std::wstring member, treating null pointers as empty
 * text and clamping or ignoring out-of-range positions instead of failing. Comparisons go through
 * CompareTexts, which can lower each character through textconv first. Format first rewrites the
 * toolkit's format conventions with DuiTranslateWideFormat. It then retries vswprintf with a
 * growing buffer while this thread's locale is switched.
 */
#include "platform/dui/CDuiString.h"

#include "platform/win32/text.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// Number of characters to copy: 0 for null, the whole terminated length for a negative len,
// otherwise up to len or the first terminator, whichever comes first; for example ("ab\0cd", 5)
// gives 2.
int ClampedLength(const wchar_t* text, int len) {
    if (text == nullptr) {
        return 0;
    }
    if (len < 0) {
        return static_cast<int>(std::wcslen(text));
    }
    // Stop at a terminator inside the first len characters.
    int n = 0;
    while (n < len && text[n] != L'\0') {
        ++n;
    }
    return n;
}

// Compares as wint_t codes, one position at a time; if one text is a prefix of the other, the
// shorter sorts first, so "ab" against "abc" gives -1.
int CompareTexts(std::wstring_view a, std::wstring_view b, bool ignoreCase) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::wint_t ca = static_cast<std::wint_t>(a[i]);
        std::wint_t cb = static_cast<std::wint_t>(b[i]);
        if (ignoreCase) {
            ca = static_cast<std::wint_t>(textconv::ToLower(static_cast<wchar_t>(ca)));
            cb = static_cast<std::wint_t>(textconv::ToLower(static_cast<wchar_t>(cb)));
        }
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

CDuiString::CDuiString(wchar_t ch) : m_text(1, ch) {}

CDuiString::CDuiString(const wchar_t* text, int len) { Assign(text, len); }

CDuiString::CDuiString(std::wstring_view text) : m_text(text) {}

CDuiString::CDuiString(const std::wstring& text) : m_text(text) {}

CDuiString& CDuiString::operator=(const wchar_t* text) {
    Assign(text);
    return *this;
}

CDuiString& CDuiString::operator=(wchar_t ch) {
    m_text.assign(1, ch);
    return *this;
}

void CDuiString::Append(const wchar_t* text) {
    if (text != nullptr) {
        m_text.append(text);
    }
}

void CDuiString::Assign(const wchar_t* text, int len) {
    // Assigning from our own buffer must work, so copy through a temporary.
    std::wstring copy(text == nullptr ? L"" : text, static_cast<std::size_t>(ClampedLength(text, len)));
    m_text.swap(copy);
}

wchar_t CDuiString::GetAt(int index) const {
    if (index < 0 || index >= GetLength()) {
        return L'\0';
    }
    return m_text[static_cast<std::size_t>(index)];
}

void CDuiString::SetAt(int index, wchar_t ch) {
    if (index < 0 || index >= GetLength()) {
        return;
    }
    m_text[static_cast<std::size_t>(index)] = ch;
}

CDuiString& CDuiString::operator+=(const CDuiString& other) {
    m_text += other.m_text;
    return *this;
}

CDuiString& CDuiString::operator+=(const wchar_t* text) {
    Append(text);
    return *this;
}

CDuiString& CDuiString::operator+=(wchar_t ch) {
    m_text.push_back(ch);
    return *this;
}

CDuiString operator+(const CDuiString& a, const CDuiString& b) {
    CDuiString r(a);
    r += b;
    return r;
}

CDuiString operator+(const CDuiString& a, const wchar_t* b) {
    CDuiString r(a);
    r += b;
    return r;
}

CDuiString operator+(const wchar_t* a, const CDuiString& b) {
    CDuiString r(a);
    r += b;
    return r;
}

CDuiString operator+(const CDuiString& a, wchar_t b) {
    CDuiString r(a);
    r += b;
    return r;
}

int CDuiString::Compare(const wchar_t* text) const {
    return CompareTexts(m_text, text == nullptr ? L"" : text, false);
}

int CDuiString::CompareNoCase(const wchar_t* text) const {
    return CompareTexts(m_text, text == nullptr ? L"" : text, true);
}

void CDuiString::MakeUpper() {
    for (wchar_t& c : m_text) {
        c = textconv::ToUpper(c);
    }
}

void CDuiString::MakeLower() {
    for (wchar_t& c : m_text) {
        c = textconv::ToLower(c);
    }
}

CDuiString CDuiString::Left(int len) const { return Mid(0, len); }

CDuiString CDuiString::Mid(int pos, int len) const {
    const int size = GetLength();
    // pos is clamped to [0, size], and a negative or too large len takes the rest; on "hello",
    // Mid(3, 10) gives "lo" and Mid(9) gives "".
    pos = std::clamp(pos, 0, size);
    if (len < 0 || len > size - pos) {
        len = size - pos;
    }
    return CDuiString(std::wstring_view(m_text).substr(static_cast<std::size_t>(pos),
                                                        static_cast<std::size_t>(len)));
}

CDuiString CDuiString::Right(int len) const {
    const int size = GetLength();
    // len is clamped first, so Right(10) on "abc" becomes Mid(0, 3), the whole text.
    len = std::clamp(len, 0, size);
    return Mid(size - len, len);
}

int CDuiString::Find(wchar_t ch, int pos) const {
    // pos equal to the length is accepted, and the search then finds nothing.
    if (pos < 0 || pos > GetLength()) {
        return -1;
    }
    const std::size_t at = m_text.find(ch, static_cast<std::size_t>(pos));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CDuiString::Find(const wchar_t* text, int pos) const {
    if (text == nullptr || pos < 0 || pos > GetLength()) {
        return -1;
    }
    const std::size_t at = m_text.find(text, static_cast<std::size_t>(pos));
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CDuiString::ReverseFind(wchar_t ch) const {
    const std::size_t at = m_text.rfind(ch);
    return at == std::wstring::npos ? -1 : static_cast<int>(at);
}

int CDuiString::Replace(const wchar_t* from, const wchar_t* to) {
    // An empty pattern is refused because it would match at every position without ever advancing.
    if (from == nullptr || *from == L'\0') {
        return 0;
    }
    const std::wstring_view f(from);
    const std::wstring_view t(to == nullptr ? L"" : to);
    std::wstring out;
    int count = 0;
    std::size_t start = 0;
    // Builds the result in a separate buffer from the text between matches plus the replacement.
    // The search resumes after each match, so matches never overlap: "aa" to "b" in "aaa" gives
    // "ba" with a count of 1.
    for (;;) {
        const std::size_t at = m_text.find(f, start);
        if (at == std::wstring::npos) {
            break;
        }
        out.append(m_text, start, at - start);
        out.append(t);
        start = at + f.size();
        ++count;
    }
    // With no match, m_text is left untouched.
    if (count > 0) {
        out.append(m_text, start, std::wstring::npos);
        m_text.swap(out);
    }
    return count;
}

// Literal text and "%%" pass through, and flags, width and precision are copied as they are.
// Length modifiers are collected first, so that the conversion letter decides how they are
// spelled.
std::wstring DuiTranslateWideFormat(const wchar_t* format) {
    std::wstring out;
    if (format == nullptr) {
        return out;
    }
    for (const wchar_t* p = format; *p != L'\0';) {
        if (*p != L'%') {
            out.push_back(*p++);
            continue;
        }
        out.push_back(*p++);
        if (*p == L'%') {
            out.push_back(*p++);
            continue;
        }
        // Flags, width, precision.
        while (*p != L'\0' && std::wcschr(L"-+ #0123456789.*'", *p) != nullptr) {
            out.push_back(*p++);
        }
        // Length modifiers; a lone h or l in front of s/c picks narrow or wide explicitly.
        std::wstring length;
        while (*p != L'\0' && std::wcschr(L"hlLqjztI", *p) != nullptr) {
            length.push_back(*p++);
            // I64 and I32 are read as one modifier, so their digits are not taken as the
            // conversion letter.
            if (length.back() == L'I' && (std::wcsncmp(p, L"64", 2) == 0 || std::wcsncmp(p, L"32", 2) == 0)) {
                length.append(p, 2);
                p += 2;
            }
        }
        const wchar_t conv = *p;
        // A format that ends inside a conversion keeps what was read and stops.
        if (conv == L'\0') {
            out += length;
            break;
        }
        ++p;
        // %s and %c become wide %ls and %lc, unless an explicit h asked for narrow: "%hs" becomes
        // "%s".
        if (conv == L's' || conv == L'c') {
            out += (length == L"h") ? L"" : L"l";
            out.push_back(conv);
        } else if (conv == L'S' || conv == L'C') {
            out += (length == L"l") ? L"l" : L"";
            out.push_back(static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(conv))));
        } else if (length == L"I64") {
            out += L"ll";
            out.push_back(conv);
        } else if (length == L"I32" || length == L"I") {
            out.push_back(conv);
        } else {
            out += length;
            out.push_back(conv);
        }
    }
    return out;
}

int CDuiString::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = FormatV(format, args);
    va_end(args);
    return n;
}

int CDuiString::FormatV(const wchar_t* format, va_list args) {
    // Cleared first, so every failing path leaves the text empty.
    m_text.clear();
    if (format == nullptr) {
        return -1;
    }
    const std::wstring fmt = DuiTranslateWideFormat(format);
    // vswprintf cannot report the size it needs (it fails alike on a short buffer and a bad
    // format), so grow the buffer up to a bound and then give up.
    // Narrow arguments are UTF-8 (the ANSI code page here), whatever the process locale is.
    const locale_t previous = uselocale(textconv::UnicodeLocale());
    std::vector<wchar_t> buf(256);
    constexpr std::size_t kMaxChars = std::size_t{1} << 24;
    int result = -1;
    // The buffer grows fourfold from 256 characters; after eight growths it reaches 16,777,216,
    // the bound, and a further failure ends the loop with -1. uselocale is undone below on every
    // path, since the loop is left only through break.
    for (;;) {
        va_list copy;
        // vswprintf consumes the argument list it is given, so each attempt works on a fresh copy.
        va_copy(copy, args);
        errno = 0;
        const int n = std::vswprintf(buf.data(), buf.size(), fmt.c_str(), copy);
        const int err = errno;
        va_end(copy);
        if (n >= 0) {
            m_text.assign(buf.data(), static_cast<std::size_t>(n));
            result = n;
            break;
        }
        // A bad sequence or an invalid format is not cured by a larger buffer, so these errors
        // stop the retries at once.
        if (err == EILSEQ || err == EINVAL || buf.size() >= kMaxChars) {
            break;
        }
        buf.resize(buf.size() * 4);
    }
    uselocale(previous);
    return result;
}
