/*
 * Converts between UTF-8 and wchar_t text and provides case folding and small string and number
 * helpers. Every accepted code page is handled as UTF-8. The strict DecodeUtf8 and EncodeUtf8
 * reject any ill-formed input and back the code-page calls; the lossy variants put U+FFFD in place
 * of each bad unit. Case and space tests take an ASCII fast path and otherwise use a C.UTF-8
 * locale that is made once.
 */
#include "platform/win32/text.h"

#include <locale.h>

#include <climits>
#include <cwchar>
#include <cwctype>

namespace {

// CP_ACP and CP_OEMCP are both converted as UTF-8; any other code page fails.
bool IsKnownCodePage(UINT cp) { return cp == CP_ACP || cp == CP_OEMCP || cp == CP_UTF8; }

// Surrogates and values past U+10FFFF are not scalar values.
bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Comparisons fold both sides to lower case.
wchar_t FoldCase(wchar_t c) { return textconv::ToLower(c); }

// The code-page calls' output rule: a capacity of 0 asks for the size; a text that does not fit
// gives 0 and leaves the buffer alone.
template <class Str, class Char>
int CopyConverted(const Str& converted, Char* out, int capacity) {
    // A size that cannot be returned as an int counts as not fitting.
    if (converted.size() > static_cast<std::size_t>(INT_MAX)) {
        return 0;
    }
    const int needed = static_cast<int>(converted.size());
    if (capacity == 0) {
        return needed;
    }
    // No partial write takes place: needed 5 with capacity 4 returns 0 and leaves the buffer
    // unchanged.
    if (needed > capacity) {
        return 0;
    }
    // No terminator is added; the output has one only if the input length covered it.
    converted.copy(out, converted.size());
    return needed;
}

} // namespace

namespace textconv {

locale_t UnicodeLocale() {
    static const locale_t loc = [] {
        // Without a C.UTF-8 locale, a copy of the global locale is used instead. The locale is
        // never freed.
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l != static_cast<locale_t>(nullptr) ? l : duplocale(LC_GLOBAL_LOCALE);
    }();
    return loc;
}

namespace {

// Decodes the sequence at p[i]; returns its length, or 0 when it is not well-formed UTF-8.
std::size_t DecodeOne(const unsigned char* p, std::size_t n, std::size_t i, char32_t& cp) {
    const unsigned char b0 = p[i];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t extra = 0;
    char32_t min = 0;
    // For example, C3 A9: the lead byte keeps 0x03, and (0x03 << 6) | 0x29 gives U+00E9.
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        // Stray continuation bytes and lead bytes F8 and above are rejected.
        return 0;
    }
    // The sequence must fit in what remains: E2 with only one byte after it fails.
    if (n - i <= extra) {
        return 0;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        const unsigned char b = p[i + k];
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms would let one text have several spellings.
    if (cp < min || !IsScalarValue(cp)) {
        // Three-byte encodings of surrogates are also refused here.
        return 0;
    }
    return extra + 1;
}

// Callers pass only scalar values. For example, U+00E9 is written as C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

bool DecodeUtf8(std::string_view utf8, std::wstring& out) {
    // out is emptied at once, so on failure it stays empty, never partly filled.
    out.clear();
    std::wstring result;
    result.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t len = DecodeOne(p, utf8.size(), i, cp);
        if (len == 0) {
            return false;
        }
        // Each code point becomes one wchar_t; no surrogate pairs are made.
        result.push_back(static_cast<wchar_t>(cp));
        i += len;
    }
    out.swap(result);
    return true;
}

bool EncodeUtf8(std::wstring_view wide, std::string& out) {
    out.clear();
    std::string result;
    result.reserve(wide.size());
    for (const wchar_t wc : wide) {
        const auto c = static_cast<char32_t>(wc);
        // Each wchar_t is taken as a whole code point, so a surrogate unit fails the call.
        if (!IsScalarValue(c)) {
            return false;
        }
        AppendUtf8(result, c);
    }
    out.swap(result);
    return true;
}

std::wstring FromUtf8Lossy(std::string_view utf8) {
    std::wstring result;
    result.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t len = DecodeOne(p, utf8.size(), i, cp);
        result.push_back(static_cast<wchar_t>(len ? cp : kReplacement));
        // A bad byte is skipped on its own. The trailing E2 82 therefore gives two U+FFFD, because
        // each byte fails separately.
        i += len ? len : 1;
    }
    return result;
}

std::string ToUtf8Lossy(std::wstring_view wide) {
    std::string result;
    result.reserve(wide.size());
    for (const wchar_t wc : wide) {
        const auto c = static_cast<char32_t>(wc);
        AppendUtf8(result, IsScalarValue(c) ? c : kReplacement);
    }
    return result;
}

wchar_t ToLower(wchar_t c) {
    if (c < 0x80) {
        // The ASCII fast path does not depend on any locale.
        return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
    }
    return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), textconv::UnicodeLocale()));
}

wchar_t ToUpper(wchar_t c) {
    if (c < 0x80) {
        return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
    }
    return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), textconv::UnicodeLocale()));
}

bool IsSpace(wchar_t c) {
    if (c < 0x80) {
        // The range '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
        // return.
        return c == L' ' || (c >= L'\t' && c <= L'\r');
    }
    return iswspace_l(static_cast<wint_t>(c), textconv::UnicodeLocale()) != 0;
}

bool ScanHex32(const wchar_t* text, DWORD* value) {
    if (text == nullptr || value == nullptr) {
        return false;
    }
    const wchar_t* p = text;
    while (textconv::IsSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == L'+' || *p == L'-') {
        negative = (*p == L'-');
        ++p;
    }
    auto digit = [](wchar_t c) -> int {
        if (c >= L'0' && c <= L'9') {
            return c - L'0';
        }
        if (c >= L'a' && c <= L'f') {
            return c - L'a' + 10;
        }
        if (c >= L'A' && c <= L'F') {
            return c - L'A' + 10;
        }
        return -1;
    };
    // "0x" counts as a prefix only when a hex digit follows; "0xg" reads as 0.
    if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X') && digit(p[2]) >= 0) {
        p += 2;
    }
    if (digit(*p) < 0) {
        return false;
    }
    // A leading minus negates modulo 2^32 at the end, so "-1" gives 0xFFFFFFFF.
    DWORD v = 0;
    // Only the last eight digits survive the shifts: "123456789" gives 0x23456789.
    for (; digit(*p) >= 0; ++p) {
        v = static_cast<DWORD>((v << 4) | static_cast<DWORD>(digit(*p)));
    }
    *value = negative ? static_cast<DWORD>(0u - v) : v;
    return true;
}

} // namespace textconv

int MultiByteToWideChar(UINT CodePage, DWORD /*dwFlags*/, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    // Flags are ignored. A length of 0 or below -1 fails, and so does a nonzero capacity with no
    // buffer.
    if (!IsKnownCodePage(CodePage) || lpMultiByteStr == nullptr || cbMultiByte == 0 ||
        cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && lpWideCharStr == nullptr)) {
        return 0;
    }
    // With -1, the terminator is counted and converted: "ab" gives 3 wide characters, the last
    // being L'\0'.
    const std::size_t len =
        cbMultiByte == -1 ? std::char_traits<char>::length(lpMultiByteStr) + 1
                          : static_cast<std::size_t>(cbMultiByte);
    std::wstring wide;
    // Any ill-formed byte fails the whole call with 0.
    if (!textconv::DecodeUtf8(std::string_view(lpMultiByteStr, len), wide)) {
        return 0;
    }
    return CopyConverted(wide, lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD /*dwFlags*/, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        BOOL* lpUsedDefaultChar) {
    // A default character is refused because nothing is ever substituted; text that cannot be
    // encoded fails instead.
    if (!IsKnownCodePage(CodePage) || lpWideCharStr == nullptr || cchWideChar == 0 ||
        cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && lpMultiByteStr == nullptr) ||
        lpDefaultChar != nullptr) {
        return 0;
    }
    // The flag is always FALSE, since no default character is used.
    if (lpUsedDefaultChar != nullptr) {
        *lpUsedDefaultChar = FALSE;
    }
    const std::size_t len = cchWideChar == -1 ? std::wcslen(lpWideCharStr) + 1
                                              : static_cast<std::size_t>(cchWideChar);
    std::string bytes;
    // An unpaired surrogate fails the whole call.
    if (!textconv::EncodeUtf8(std::wstring_view(lpWideCharStr, len), bytes)) {
        return 0;
    }
    return CopyConverted(bytes, lpMultiByteStr, cbMultiByte);
}

LPWSTR StrStrIW(LPCWSTR pszFirst, LPCWSTR pszSrch) {
    if (pszFirst == nullptr || pszSrch == nullptr) {
        return nullptr;
    }
    // Each start position is compared in turn. An empty pattern matches at pszFirst.
    for (const wchar_t* start = pszFirst;; ++start) {
        const wchar_t* a = start;
        const wchar_t* b = pszSrch;
        while (*a != L'\0' && *b != L'\0' && FoldCase(*a) == FoldCase(*b)) {
            ++a;
            ++b;
        }
        // The match test comes before the end test, so a pattern that ends exactly at the end of
        // the text is still found.
        if (*b == L'\0') {
            return const_cast<LPWSTR>(start);
        }
        if (*start == L'\0') {
            return nullptr;
        }
    }
}

int _wtoi(const wchar_t* str) {
    if (str == nullptr) {
        return 0;
    }
    const wchar_t* p = str;
    while (textconv::IsSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == L'+' || *p == L'-') {
        negative = (*p == L'-');
        ++p;
    }
    long long v = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        v = v * 10 + (*p - L'0');
        // v is capped at INT_MAX + 1, so long digit runs cannot overflow: "-2147483648" gives
        // INT_MIN, while "99999999999" gives INT_MAX.
        if (v > static_cast<long long>(INT_MAX) + 1) {
            v = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        return static_cast<int>(-v);
    }
    return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

int lstrlenW(LPCWSTR lpString) {
    return lpString == nullptr ? 0 : static_cast<int>(std::wcslen(lpString));
}

int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
    // A null string compares as empty.
    const wchar_t* a = lpString1 == nullptr ? L"" : lpString1;
    const wchar_t* b = lpString2 == nullptr ? L"" : lpString2;
    for (;; ++a, ++b) {
        const wchar_t ca = FoldCase(*a);
        const wchar_t cb = FoldCase(*b);
        if (ca != cb) {
            // The order is that of the lower-cased code units: "abc" against "ABD" gives -1.
            return ca < cb ? -1 : 1;
        }
        if (ca == L'\0') {
            return 0;
        }
    }
}

int _wcsicmp(const wchar_t* string1, const wchar_t* string2) { return lstrcmpiW(string1, string2); }
