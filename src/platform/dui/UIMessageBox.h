// The plain message box: a small modal toolkit window with a text, a caption and the buttons of
// its type. Tests answer it without showing anything through UISetMessageBoxResponder.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/wintypes.h"

#ifndef MB_OK
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_ICONERROR 0x00000010u
#define MB_ICONWARNING 0x00000030u
#define MB_ICONINFORMATION 0x00000040u
#endif
#ifndef IDYES
#define IDYES 6
#define IDNO 7
#endif

// Shows the box modally over hWnd (may be null) and returns the button chosen: IDOK, IDCANCEL,
// IDYES or IDNO. Closing the box otherwise gives IDCANCEL (IDNO for MB_YESNO, IDOK for MB_OK).
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// Answers every message box instead of showing it (null: show them again). The responder gets
// the owner, text, caption and type and returns the button id.
using UIMessageBoxResponder = std::function<int(HWND, const std::wstring&, const std::wstring&, UINT)>;
void UISetMessageBoxResponder(UIMessageBoxResponder responder);
// The responder in place (empty when boxes are shown): skinned boxes answer through it too.
UIMessageBoxResponder UIGetMessageBoxResponder();

// The result when a box of this type is closed without a button.
int UIMessageBoxCloseResult(UINT uType);
