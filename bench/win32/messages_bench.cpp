// Costs of the message paths the device threads and the UI use most.
#include "platform/win32/win32.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

LRESULT CALLBACK EchoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) return static_cast<LRESULT>(wParam) + 1;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeEchoWindow() {
    static bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = EchoProc;
        wc.lpszClassName = L"BenchEcho";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowW(L"BenchEcho", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                         nullptr);
}

// A worker's SendMessageW to a window whose thread sits in GetMessageW.
void BM_SendMessageAcrossThreads(benchmark::State& state) {
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND hwnd = nullptr;
    std::thread ui([&] {
        hwnd = MakeEchoWindow();
        SetEvent(ready);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        DestroyWindow(hwnd);
    });
    WaitForSingleObject(ready, INFINITE);
    WPARAM i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SendMessageW(hwnd, WM_USER, i++, 0));
    DWORD uiThread = GetWindowThreadProcessId(hwnd, nullptr);
    PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
    ui.join();
    CloseHandle(ready);
}
BENCHMARK(BM_SendMessageAcrossThreads)->UseRealTime();

// Post then take back on the same thread: the cost of one queued message.
void BM_PostAndGetMessage(benchmark::State& state) {
    HWND hwnd = MakeEchoWindow();
    MSG msg;
    for (auto _ : state) {
        PostMessageW(hwnd, WM_USER, 1, 0);
        GetMessageW(&msg, nullptr, 0, 0);
        benchmark::DoNotOptimize(DispatchMessageW(&msg));
    }
    DestroyWindow(hwnd);
}
BENCHMARK(BM_PostAndGetMessage);

// The 1 ms stop-event poll of every device worker thread, when the event is not set.
void BM_WaitOnSignalledEvent(benchmark::State& state) {
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(WaitForSingleObject(event, 0));
    CloseHandle(event);
}
BENCHMARK(BM_WaitOnSignalledEvent);

}  // namespace

BENCHMARK_MAIN();
