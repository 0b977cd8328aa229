// Folders and files.
//
// Paths are wide strings as the callers build them. Before any file-system call a path goes
// through Win32ResolvePath: `\` becomes `/`, and below the program folder (where the shipped
// skin, fonts and templates live, spelled in whatever case the callers use) each name is
// matched without regard to case when no exact match exists. Paths this layer hands out use
// `/` and end without a separator unless stated.
//
// Folders: program = folder of the executable; local application data = $XDG_DATA_HOME
// (default ~/.local/share); application data = $XDG_CONFIG_HOME (default ~/.config);
// documents = ~/Documents; temporary = $TMPDIR or /tmp.
#pragma once

#include "platform/win32/handle.h"
#include "platform/win32/wintypes.h"

#include <chrono>
#include <cstdio>
#include <string>

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PERSONAL 0x0005
#define CSIDL_MYDOCUMENTS CSIDL_PERSONAL
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_FLAG_CREATE 0x8000

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080

// The native (UTF-8, `/`-separated) path for a caller's wide path, resolved as described above.
std::string Win32ResolvePath(const std::wstring& path);
std::string Win32ResolvePath(LPCWSTR path);
// The folder of the executable, without a trailing separator. Tests may override it.
std::wstring Win32ProgramFolder();
void Win32SetProgramFolder(const std::wstring& folder);

// The full path of the executable (module must be NULL): the number of characters copied, or
// `size` with the text truncated and ERROR_INSUFFICIENT_BUFFER, as on Windows.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// `buffer` holds MAX_PATH characters, as on Windows. FALSE when the folder is unknown, longer
// than MAX_PATH - 1, or (with create) cannot be created.
BOOL SHGetSpecialFolderPathW(HWND owner, LPWSTR buffer, int csidl, BOOL create);
// The temporary folder with a trailing `/`; returns its length (without the terminator), or the
// size needed (with the terminator) when the buffer is too small.
DWORD GetTempPathW(DWORD size, LPWSTR buffer);

// One level; the parent must exist. ERROR_ALREADY_EXISTS when the path exists.
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes);
BOOL RemoveDirectoryW(LPCWSTR path);
BOOL PathFileExistsW(LPCWSTR path);
BOOL PathIsDirectoryW(LPCWSTR path);
DWORD GetFileAttributesW(LPCWSTR path);
BOOL DeleteFileW(LPCWSTR path);
// Without MOVEFILE_REPLACE_EXISTING an existing target fails with ERROR_ALREADY_EXISTS; with it
// the target is replaced atomically (same file system) or copied then renamed into place.
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);
BOOL MoveFileW(LPCWSTR existing, LPCWSTR target);
// Copies through a temporary file renamed into place, so the target is never half written.
BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists);

// Opens a wide path as FILE*, with the C library's modes ("rb", "wb", "r", "w", "a", "+");
// a ", ccs=..." suffix is accepted and ignored. Null with errno and GetLastError() set.
FILE* _wfopen(const wchar_t* path, const wchar_t* mode);

// Writes `bytes` to `path` whole: a temporary file in the same folder, flushed, then renamed
// over the target. False (target untouched, GetLastError() set) on any failure.
bool Win32WriteFileAtomic(const std::string& nativePath, const std::string& bytes);
// Reads a whole regular file of at most maxBytes; false when missing, unreadable, larger, or
// not a regular file (a FIFO, device or folder is refused without waiting on it).
bool Win32ReadFileWhole(const std::string& nativePath, std::string* bytes,
                        std::size_t maxBytes = 64u << 20);

// How long a lock file shared with the user's other processes is waited for.
inline constexpr std::chrono::seconds kWin32FileLockWait{5};
// Takes an exclusive flock on `fd`, trying again until `wait` has passed: a peer stopped while
// holding it cannot hang the caller. False with errno set (EWOULDBLOCK: still held) otherwise.
bool Win32LockFileBounded(int fd, std::chrono::milliseconds wait = kWin32FileLockWait);
