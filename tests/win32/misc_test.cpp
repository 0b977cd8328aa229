/*
 * Tests three separate parts of the Win32 platform code: ExitThread inside a thread from
 * CreateThread, loading a shared library with LoadLibraryExW and GetProcAddress, and turning
 * invalidated window areas into WM_PAINT. Guard and PaintProc count, through a pointer or the
 * window's user data, that a destructor ran or a paint was handled.
 */
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Guard {
    ~Guard() { ++*count; }
    int* count;
};

TEST(ExitThread, UnwindsAndSetsTheExitCode) {
    // The counter is static so the lambda can reach it without captures, since only a lambda
    // without captures converts to the thread routine pointer.
    static int destroyed = 0;
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID) -> DWORD {
        Guard guard{&destroyed};
        // Guard's destructor counting 1 shows that ExitThread unwinds the thread's stack rather
        // than leaving its objects undestroyed.
        ExitThread(17);
    }, nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 17u);
    EXPECT_EQ(destroyed, 1);
    CloseHandle(t);
}

TEST(Library, LoadsSharedLibraryAndFindsSymbols) {
    HMODULE m = LoadLibraryExW(L"libm.so.6", nullptr, 0);
    ASSERT_NE(m, nullptr);
    auto cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(m, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(GetProcAddress(m, "no_such_symbol"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(LoadLibraryExW(L"SDK\\NoSuchLibrary.dll", nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

LRESULT CALLBACK PaintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, GetWindowLongPtrW(hwnd, GWLP_USERDATA) + 1);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(Paint, InvalidationGivesOneWmPaintAfterPostedMessages) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PaintProc;
    wc.lpszClassName = L"PaintTest";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND hwnd = CreateWindowW(L"PaintTest", L"", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr,
                              nullptr, nullptr);
    RECT a{1, 2, 3, 4}, b{10, 0, 20, 5};
    InvalidateRect(hwnd, &a, FALSE);
    InvalidateRect(hwnd, &b, FALSE);
    RECT update;
    // The two rectangles merge into their bounding box: left 1 from a, right 20 and bottom 5 from
    // b.
    ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_EQ(update.left, 1);
    EXPECT_EQ(update.right, 20);
    EXPECT_EQ(update.bottom, 5);
    PostMessageW(hwnd, WM_USER, 0, 0);
    MSG msg;
    // WM_PAINT leaves the queue only after the posted WM_USER, and once BeginPaint and EndPaint
    // have run no second WM_PAINT is left, so the count is 1.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageW(&msg);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 1);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(hwnd);
}

}  // namespace
