// The registry, for the few values the system keeps there. Keys and values of
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE live in one INI file,
// $XDG_CONFIG_HOME/Dodaruvuri/registry.ini (default ~/.config): a section per key, named by
// its root and path ("HKEY_CURRENT_USER\SOFTWARE\Dodaruvuri"), a line per value:
//   LANGUAGE=dword:00000001      name=sz:text      name=hex(3):01,ff,...
// Key paths and value names compare without regard to case. Every change rewrites the file
// whole under a lock, so two processes never lose each other's values; when another process
// keeps that lock longer than kWin32FileLockWait, the change fails with ERROR_TIMEOUT and the
// file stays as it was. Reading takes no lock. A store that is not a regular file is not read
// (ERROR_ACCESS_DENIED) and never written over.
// Results are Windows error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA...).
#pragma once

#include "platform/win32/handle.h"
#include "platform/win32/wintypes.h"

#include <string>

typedef DWORD REGSAM;
typedef LONG LSTATUS;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0x0000
#define REG_CREATED_NEW_KEY 0x0001
#define REG_OPENED_EXISTING_KEY 0x0002

LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCreateKeyExW(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                        REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                        LPDWORD disposition);
LSTATUS RegCloseKey(HKEY key);
// data NULL: *dataSize gets the size needed. A buffer too small gives ERROR_MORE_DATA with the
// size needed in *dataSize. REG_SZ data is wide text with its terminating NUL.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize);
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD dataSize);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Removes the key and everything below it.
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);

// A text value (REG_SZ) answered while the store holds none of that name: what an installer
// writes elsewhere, given here by the program at start. Its key opens as if it existed.
// Nothing is written to the file; a value set in the store takes precedence.
void Win32SetDefaultRegistryValue(HKEY root, LPCWSTR subKey, LPCWSTR valueName, const std::wstring& text);

// The file the store uses (tests read it).
std::string Win32RegistryFile();
// The program's own config folder, $XDG_CONFIG_HOME/Dodaruvuri (default ~/.config), made
// (mode 0700) when missing; without a trailing separator.
std::string Win32ConfigFolder();
