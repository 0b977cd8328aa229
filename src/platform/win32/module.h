// Run-time libraries, process end and the COM start-up calls the programs make.
#pragma once

#include "platform/win32/wintypes.h"

// void (*)() so callers may cast it to the real signature without a warning.
typedef void(WINAPI* FARPROC)();

#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100

// Loads a shared library by path (resolved as files.h says). A name ending in ".dll" that is
// not found is tried again with ".so" in its place, so the callers keep their library names.
// NULL with GetLastError() (ERROR_MOD_NOT_FOUND) on failure; the reason goes to the trace.
HMODULE LoadLibraryExW(LPCWSTR path, HANDLE reserved, DWORD flags);
HMODULE LoadLibraryW(LPCWSTR path);
// NULL with ERROR_PROC_NOT_FOUND when the library has no such symbol.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// Ends the process at once with `code`, without running other threads down or static
// destructors (they could still be in use by those threads); stdio buffers are flushed.
[[noreturn]] void ExitProcess(UINT code);
// Ends the calling thread with `code`. On a thread this layer started, the stack unwinds
// (destructors run) up to the thread function, and the thread handle gets the code.
[[noreturn]] void ExitThread(DWORD code);

// There is no COM here; the programs' start-up and shut-down calls succeed and do nothing.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
void CoUninitialize();
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();

#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
