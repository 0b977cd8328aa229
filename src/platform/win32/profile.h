// INI files (the profile functions). Sections and keys compare without regard to case; values
// are trimmed, and a value in matching double quotes loses them. Files are UTF-8 (UTF-16LE
// with a byte-order mark is read too); every write replaces the file whole (temporary file
// renamed into place), keeping the lines it does not change.
#pragma once

#include "platform/win32/wintypes.h"

// section NULL: every section name; key NULL: every key of the section; each name ends with a
// NUL and the list with one more. Otherwise the value, or `defaultValue` (trailing blanks
// removed) when missing: GetLastError() is then ERROR_FILE_NOT_FOUND, or the reason the file
// could not be read (a FIFO, device or folder in its place is refused at once, not waited on).
// Returns the characters copied without the final NUL; a value that does not fit is cut to
// size - 1 (lists: size - 2).
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue,
                               LPWSTR buffer, DWORD size, LPCWSTR fileName);
// The value read as a decimal integer (leading sign, digits up to the first other character;
// no digits give 0), or defaultValue when the key is missing.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
// key NULL removes the section; value NULL removes the key. Creates the file when missing (not
// its folder). FALSE with GetLastError() when the file cannot be written.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
