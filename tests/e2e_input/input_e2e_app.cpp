// Hooks the keyboard and prints every key the hook procedure gets, one line each:
//   "key <down|up> <vk hex> <scan hex>"
// Usage: input_e2e_app <hooked ms> <blocked ms> <after ms>
//   prints "threads <n>" (before hooking), hooks, prints "hooked <pid>" (or "refused"), blocks the thread for <blocked ms> (no message
//   pumping), pumps until <hooked ms> have passed, unhooks ("unhooked"), pumps <after ms>, ends.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/input/hook.h"
#include "platform/win32/win32.h"

namespace {

LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
    const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    if (code == HC_ACTION) {
        const bool up = wParam == WM_KEYUP || wParam == WM_SYSKEYUP;
        std::printf("key %s %02x %02x\n", up ? "up" : "down", static_cast<unsigned>(k->vkCode),
                    static_cast<unsigned>(k->scanCode));
        std::fflush(stdout);
    }
    if (k->vkCode == VK_CAPITAL || k->vkCode == VK_NUMLOCK || k->vkCode == VK_SCROLL)
        return CallNextHookEx(nullptr, code, wParam, lParam);
    return 1;
}

void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
    MSG msg;
    while (std::chrono::steady_clock::now() < end && GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    KillTimer(nullptr, timer);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const int hookedMs = std::atoi(argv[1]);
    const int blockedMs = std::atoi(argv[2]);
    const int afterMs = std::atoi(argv[3]);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    int threads = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
    std::printf("threads %d\n", threads);
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, Proc, nullptr, 0);
    if (!hook) {
        std::printf("refused\n");
        return 1;
    }
    std::printf("hooked %d\n", static_cast<int>(getpid()));
    const auto start = std::chrono::steady_clock::now();
    if (blockedMs > 0) {
        usleep(static_cast<useconds_t>(blockedMs) * 1000);
        std::printf("pumping\n");
    }
    const int spent = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
    if (hookedMs > spent) Pump(hookedMs - spent);
    UnhookWindowsHookEx(hook);
    std::printf("unhooked\n");
    Pump(afterMs);
    std::printf("end\n");
    return 0;
}
