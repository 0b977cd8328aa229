// Host time of a captured key: from the moment it enters after the X read to its recorded row in
// the macro editor (hook procedure, hook message sent to the main window, row built), on the
// hook's own thread and from a capture thread; and what the input layer keeps while unhooked.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "panels/MacroControl.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIList.h"
#include "platform/dui/UIlib.h"
#include "platform/input/hook.h"
#include "platform/win32/win32.h"

namespace {

CMacroControlUI* g_editor = nullptr;
HWND g_window = nullptr;
UINT g_message = 0;
std::atomic<long> g_calls{0};

// Forwards each HC_ACTION event to g_window through SendMessageW, which blocks until WindowProc
// has built the row, so the key's time includes the recording. The nonzero return keeps the key
// from the rest of the hook chain.
LRESULT CALLBACK ToWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) SendMessageW(g_window, g_message, wParam, lParam);
    return 1;
}

// Adds one for every call, whatever the code. g_calls is never reset, so the counter reported
// below is the total since the process started.
LRESULT CALLBACK Counting(int, WPARAM, LPARAM) {
    g_calls.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // lParam is the KBDLLHOOKSTRUCT pointer that ToWindow passed on. A null g_editor sends the
    // message to DefWindowProcW instead.
    if (message == g_message && g_editor) {
        g_editor->RecordKeyAppend(wParam, reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int Threads() {
    int n = 0;
    // Each entry under /proc/self/task is one thread of this process.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

void BM_InjectedKeyToRecordedRow(benchmark::State& state) {
    unsetenv("DISPLAY");
    RegisterPanelControls();
    CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
    CPaintManagerUI pm;
    pm.Init(nullptr, L"bench_macro");
    // The folder name carries the pid so that parallel runs use different folders. It is removed
    // at the end of the run.
    const auto folder = std::filesystem::temp_directory_path() / ("corvane-bench-input-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    CControlUI* root = CreatePanelControl(L"MacroSetControlUI", &pm);
    g_editor = static_cast<CMacroControlUI*>(root);
    g_editor->SetMacroFolder(CDuiString((folder.wstring() + L"/").c_str()));
    g_editor->AddMacro();
    g_message = RegisterWindowMessageW(L"WM_HOOK_KEY_KBMACRO_MSG");
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = L"BenchHookWindow";
    RegisterClassExW(&wc);
    g_window = CreateWindowExW(0, L"BenchHookWindow", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // Recording starts before the hook is installed, so the first injected key already finds a
    // recording editor.
    g_editor->StartRecord(1);
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, ToWindow, nullptr, 0);
    auto* list = static_cast<CListUI*>(g_editor->FindSubControl(L"macro_action_list"));
    // Keys cycle through 16..25, ten codes in all, then wrap back to 16.
    unsigned key = 16;
    for (auto _ : state) {
        InjectKey(key, 1);
        InjectKey(key, 0);
        key = key == 25 ? 16 : key + 1;
        // With Arg(100), the list is emptied once it holds 100 rows, outside timing. Every
        // measured key therefore appends to a list of fewer than 100 rows.
        if (list->GetCount() >= state.range(0)) {
            state.PauseTiming();
            list->RemoveAll();
            state.ResumeTiming();
        }
    }
    // Each iteration injects two events, key down and key up.
    state.SetItemsProcessed(state.iterations() * 2);
    // Unhooking first stops new messages. Nulling g_editor before the window and root are
    // destroyed keeps WindowProc from reaching a deleted editor.
    UnhookWindowsHookEx(hook);
    g_editor->StopRecord();
    g_editor = nullptr;
    DestroyWindow(g_window);
    delete root;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_InjectedKeyToRecordedRow)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A key handed from another thread (as the capture thread hands it) to the hook's thread.
void BM_KeyAcrossThreads(benchmark::State& state) {
    unsetenv("DISPLAY");
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> uiThread{0};
    std::thread ui([&] {
        uiThread = GetCurrentThreadId();
        HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, Counting, nullptr, 0);
        MSG msg;
        // PM_NOREMOVE makes the thread create its message queue before ready is signalled. This
        // lets the WM_QUIT posted with PostThreadMessageW find a queue.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        SetEvent(ready);
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        UnhookWindowsHookEx(hook);
    });
    WaitForSingleObject(ready, INFINITE);
    // Keys are injected from the benchmark thread, while the hook runs on the ui thread that pumps
    // GetMessageW.
    for (auto _ : state) benchmark::DoNotOptimize(InjectKey(30, 1));
    PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
    ui.join();
    CloseHandle(ready);
    state.counters["calls"] = static_cast<double>(g_calls.load());
}
BENCHMARK(BM_KeyAcrossThreads)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Unhooked, the input layer keeps no thread and costs no CPU: one second of idle, measured.
void BM_UnhookedIdle(benchmark::State& state) {
    for (auto _ : state) {
        const int before = Threads();
        timespec a{}, b{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
        state.counters["threads"] = before;
        // This clock sums the CPU time of every thread in the process. Over one second of sleep,
        // for example, 0.002 s of CPU becomes 0.2 percent.
        state.counters["idle_cpu_percent"] =
            100.0 * ((b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) / 1e9);
    }
}
// A single iteration, so each counter is written once.
BENCHMARK(BM_UnhookedIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
