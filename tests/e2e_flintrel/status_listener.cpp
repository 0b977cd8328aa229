// A program on the message bus that listens for the updater's status broadcast and prints each
// one as "status <wParam> <lParam>". Prints "ready" once it can be reached; ends after status 5
// or after 120 seconds.
#include <cstdio>
#include <string>

#include "platform/win32/win32.h"

namespace {

UINT g_status = 0;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == g_status && g_status != 0) {
        std::printf("status %llu %lld\n", static_cast<unsigned long long>(wParam), static_cast<long long>(lParam));
        std::fflush(stdout);
        if (wParam == 5)
            PostQuitMessage(0);
        return 0;
    }
    if (message == WM_TIMER) {
        std::printf("timed out\n");
        std::fflush(stdout);
        PostQuitMessage(1);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int main()
{
    if (!bus::install_win32_bus()) {
        std::printf("no bus\n");
        return 2;
    }
    g_status = RegisterWindowMessageW(L"{5350745B-123B-27f3-5CFA-FBBF75C1D759}");
    ChangeWindowMessageFilter(g_status, MSGFLT_ADD);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = L"FlintrelStatusListener";
    RegisterClassExW(&wc);
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"listener", WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
    if (!g_status || !hwnd) {
        std::printf("no window\n");
        return 2;
    }
    SetTimer(hwnd, 1, 120000, nullptr);
    std::printf("ready\n");
    std::fflush(stdout);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    DestroyWindow(hwnd);
    return static_cast<int>(msg.wParam);
}
