// Text conversions and the wide-string helpers of the Win32 subset.
// wchar_t is 32-bit here and holds one Unicode code point; the ANSI and OEM code pages are UTF-8.
// Unlike Windows, malformed input is never patched with replacement characters: invalid
// UTF-8, surrogate halves and values above U+10FFFF make a conversion fail (result 0).
#pragma once

#include <locale.h>

#include <string>
#include <string_view>

#include "platform/win32/wintypes.h"

#ifndef CP_ACP
#define CP_ACP 0u
#endif
#ifndef CP_OEMCP
#define CP_OEMCP 1u
#endif
#ifndef CP_UTF8
#define CP_UTF8 65001u
#endif
#ifndef MB_ERR_INVALID_CHARS
#define MB_ERR_INVALID_CHARS 0x00000008u
#endif
#ifndef WC_ERR_INVALID_CHARS
#define WC_ERR_INVALID_CHARS 0x00000080u
#endif

// Converts cbMultiByte bytes (-1: up to and including the terminator) of src to wide text.
// With cchWideChar 0 returns the number of wide characters needed and writes nothing.
// Returns the number written, or 0 on failure: unknown code page, null or empty input,
// malformed text, or an output buffer that is too small.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);

// The reverse of MultiByteToWideChar, same conventions. lpDefaultChar must be null (nothing
// valid is unmappable here); *lpUsedDefaultChar, when given, is set to FALSE.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        BOOL* lpUsedDefaultChar);

// First occurrence of pszSrch in pszFirst ignoring case, or null (also for null arguments).
// An empty pszSrch matches at the start.
LPWSTR StrStrIW(LPCWSTR pszFirst, LPCWSTR pszSrch);

// Leading white space, an optional sign, then decimal digits; 0 when there are none.
// Saturates at INT_MAX / INT_MIN instead of overflowing. Null gives 0.
int _wtoi(const wchar_t* str);

// Length in characters; null gives 0.
int lstrlenW(LPCWSTR lpString);

// Case-insensitive compare (<0, 0, >0), character by character after lower-casing.
// A null text compares as empty.
int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
int _wcsicmp(const wchar_t* string1, const wchar_t* string2);

namespace textconv {

// Whole-text UTF-8 <-> wide conversions; false (and out left empty) on malformed input.
bool DecodeUtf8(std::string_view utf8, std::wstring& out);
bool EncodeUtf8(std::wstring_view wide, std::string& out);

// Lenient conversions for text that should survive one bad character (trace lines, titles,
// names from files and peers): each malformed sequence or invalid code point becomes U+FFFD.
std::wstring FromUtf8Lossy(std::string_view utf8);
std::string ToUtf8Lossy(std::wstring_view wide);

// What swscanf(text, L"%x", &value) reads: leading white space, an optional sign, an optional
// 0x prefix, then hexadecimal digits, accumulated modulo 2^32 so that long numbers keep their
// low bits instead of overflowing. Returns false (value untouched) when no digit follows.
bool ScanHex32(const wchar_t* text, DWORD* value);

// Case mapping and white space by Unicode rules whatever the process locale is (the "C"
// locale would only know ASCII).
// The C.UTF-8 character-type locale these use (for *_l functions and uselocale).
locale_t UnicodeLocale();
wchar_t ToLower(wchar_t c);
wchar_t ToUpper(wchar_t c);
bool IsSpace(wchar_t c);

} // namespace textconv
