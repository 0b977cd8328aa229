/*
 * Maps library loading onto dlopen, dlsym and dlclose, with the HMODULE being the dlopen handle
 * itself. Also ends the process or the calling thread, and answers the COM start-up calls with
 * success.
 */
#include "platform/win32/module.h"

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/sync_objects.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#if __has_include("platform/win32/trace.h")
#include "platform/win32/trace.h"
#define WIN32_HAVE_TRACE 1
#endif

namespace {

void TraceLoadFailure(const char* what) {
#ifdef WIN32_HAVE_TRACE
    // dlerror may return null when no error text is pending.
    std::string line = std::string("LoadLibrary: ") + (what ? what : "unknown error") + "\n";
    OutputDebugStringA(line.c_str());
#else
    (void)what;
#endif
}

}  // namespace

HMODULE LoadLibraryExW(LPCWSTR path, HANDLE, DWORD) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string native = Win32ResolvePath(path);
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at the first
    // call. RTLD_LOCAL keeps this library's symbols out of the lookup for libraries loaded later.
    void* handle = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The extension compares without case. For L"plugins/Foo.DLL" the retry loads
    // L"plugins/Foo.so", built from the caller's path and resolved again.
    if (!handle && native.size() > 4) {
        std::string ext = native.substr(native.size() - 4);
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".dll") {
            std::wstring so(path);
            so.replace(so.size() - 4, 4, L".so");
            handle = dlopen(Win32ResolvePath(so).c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    if (!handle) {
        // Read straight after the failure, so it reports the last dlopen that was tried.
        TraceLoadFailure(dlerror());
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HMODULE>(handle);
}

HMODULE LoadLibraryW(LPCWSTR path) { return LoadLibraryExW(path, nullptr, 0); }

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (!module || !name) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Clears any error text left from earlier calls.
    dlerror();
    void* symbol = dlsym(module, name);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Returns FALSE without setting the last error when dlclose fails.
    return dlclose(module) == 0 ? TRUE : FALSE;
}

void ExitProcess(UINT code) {
    std::fflush(nullptr);
    // _exit skips atexit handlers and static destructors, which is why every output stream is
    // flushed first.
    _exit(static_cast<int>(code));
}

void ExitThread(DWORD code) {
    // Thrown so that destructors on this thread's stack run on the way out.
    if (win32_detail::InLayerThread()) throw win32_detail::ThreadExit{code};
    // A thread this layer did not start: leave as its own library would.
    pthread_exit(nullptr);
}

HRESULT CoInitialize(LPVOID) { return S_OK; }
HRESULT CoInitializeEx(LPVOID, DWORD) { return S_OK; }
void CoUninitialize() {}
HRESULT OleInitialize(LPVOID) { return S_OK; }
void OleUninitialize() {}
