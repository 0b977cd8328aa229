// Open and save file dialogs with the Windows calling convention (OPENFILENAMEW), shown as a
// modal toolkit window: a folder view filtered by the caller's patterns, a file name field and
// OK / Cancel. Tests answer them without a window through UISetFileDialogResponder; the answer
// goes through the same checks as a choice made in the window.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/wintypes.h"

#ifndef OFN_READONLY
#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_CREATEPROMPT 0x00002000u
#define OFN_EXPLORER 0x00080000u
#endif
#ifndef CDERR_STRUCTSIZE
#define CDERR_STRUCTSIZE 0x0001u
#define CDERR_INITIALIZATION 0x0002u
#define FNERR_BUFFERTOOSMALL 0x3003u
#define FNERR_INVALIDFILENAME 0x3002u
#endif

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;  // hooks are not supported; must be null
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
typedef OPENFILENAMEW* LPOPENFILENAMEW;

// The structure size the program's callers give (that of the 32-bit Windows layout); the
// size of this structure is accepted too.
constexpr DWORD kOpenFileNameLegacySize = 88;

// TRUE when the user chose a file: its full path is in lpstrFile (and its name in
// lpstrFileTitle when given). FALSE on cancel or error; CommDlgExtendedError tells which
// (0 for cancel).
BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
DWORD CommDlgExtendedError();

// What a dialog asks, as the responder sees it.
struct UIFileDialogRequest {
    bool save = false;
    HWND owner = nullptr;
    std::wstring title;
    // (description, patterns) pairs; patterns separated by ';'.
    std::vector<std::pair<std::wstring, std::wstring>> filters;
    int filterIndex = 1;
    std::wstring initialDir;
    std::wstring fileName;
    DWORD flags = 0;
    std::wstring defExt;
};
// Returns true with the chosen path, or false for cancel. Like the window, a save dialog with
// OFN_OVERWRITEPROMPT asks (MessageBoxW, yes/no) before it returns an existing file; declined,
// the responder is asked again (fileName then holds the declined path).
using UIFileDialogResponder = std::function<bool(const UIFileDialogRequest&, std::wstring& path)>;
void UISetFileDialogResponder(UIFileDialogResponder responder);

// Shared rules, also used by the window: the filter list parsed from its double-zero-ended
// form, whether a file name matches a pattern list (case-insensitive "*.json;*.mac"), and the
// checks a chosen path must pass (returns 0 or the error code).
std::vector<std::pair<std::wstring, std::wstring>> UIParseFileFilter(LPCWSTR filter);
bool UIMatchesFilter(const std::wstring& fileName, const std::wstring& patterns);
DWORD UICheckChosenPath(const std::wstring& path, DWORD flags, bool save);
