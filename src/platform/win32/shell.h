// Starting programs and opening documents (the ShellExecute subset).
//
// A URL ("scheme:..." with a scheme of two or more letters) or an existing folder or
// non-executable file is handed to the desktop's opener (xdg-open). An executable file (a path,
// or a bare name found on PATH) is started directly with posix_spawn: the parameters are split
// into arguments by the Windows command-line rules (blanks separate, double quotes group,
// backslashes escape quotes) and never pass through a shell. SW_HIDE and the other show
// commands are accepted; the started program decides how it shows. Every child is reaped by a
// waiter thread, so none is left a zombie.
#pragma once

#include "platform/win32/handle.h"
#include "platform/win32/wintypes.h"

#include <string>
#include <vector>

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400
#define SEE_MASK_NOASYNC 0x00000100

struct SHELLEXECUTEINFOW {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList;
    LPCWSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess;  // with SEE_MASK_NOCLOSEPROCESS: signalled when the program ends
};
typedef SHELLEXECUTEINFOW* LPSHELLEXECUTEINFOW;

// A value above 32 on success, else one of the SE_ERR_* codes.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, int showCommand);
// FALSE with GetLastError() on failure; hInstApp holds the SE_ERR_* code either way.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
// STILL_ACTIVE while running; the exit status, or 128 + signal number when killed.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);

// Splits a command line by the Windows rules described above.
std::vector<std::wstring> Win32SplitCommandLine(const std::wstring& parameters);
// The program that opens URLs, folders and documents ("xdg-open"); tests substitute their own.
void Win32SetOpenCommand(const std::string& program);
