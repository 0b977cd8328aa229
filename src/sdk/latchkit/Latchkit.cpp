#include "sdk/latchkit/Latchkit.h"

#include "platform/input/hook.h"
#include "platform/win32/window.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct Target {
    HWND window;
    UINT message;
};

std::mutex g_mutex;
std::vector<Target> g_targets;
int g_listener = 0;

const wchar_t* MessageName(int mode) {
    switch (mode) {
    case 4: return L"WM_HOOK_KEY_MSMACRO_MSG";
    case 8: return L"WM_HOOK_KEY_MSMACROPREVIOUS_MSG";
    case 16: return L"WM_HOOK_KEY_MSMACROLATER_MSG";
    case 32: return L"WM_HOOK_KEY_MSMACROSINGLE_MSG";
    default: return nullptr;
    }
}

void OnButton(UINT message, const MOUSEHOOKSTRUCTEX& record) {
    std::vector<Target> targets;
    {
        std::lock_guard lock(g_mutex);
        targets = g_targets;
    }
    for (const Target& target : targets) {
        if (!target.message) continue;
        MOUSEHOOKSTRUCTEX copy = record;
        SendMessageW(target.window, target.message, message, reinterpret_cast<LPARAM>(&copy));
    }
}

}  // namespace

extern "C" int InstallHook(HWND window, int mode) {
    if (!window || !Win32IsLocalHwnd(window) || !IsWindow(window)) return 0;
    UINT message = 0;
    if (const wchar_t* name = MessageName(mode)) {
        message = RegisterWindowMessageW(name);
        if (!message) return 0;
    }
    bool first = false;
    {
        std::lock_guard lock(g_mutex);
        auto it = std::find_if(g_targets.begin(), g_targets.end(),
                               [window](const Target& t) { return t.window == window; });
        if (it != g_targets.end()) {
            it->message = message;
            return 1;
        }
        first = g_targets.empty();
        g_targets.push_back({window, message});
    }
    if (first) {
        int id = input::AddMouseListener(OnButton);
        std::lock_guard lock(g_mutex);
        g_listener = id;
    }
    return 1;
}

extern "C" int UnInstallHook(HWND window) {
    int listener = 0;
    {
        std::lock_guard lock(g_mutex);
        auto it = std::find_if(g_targets.begin(), g_targets.end(),
                               [window](const Target& t) { return t.window == window; });
        if (it == g_targets.end()) return 0;
        g_targets.erase(it);
        if (g_targets.empty()) std::swap(listener, g_listener);
    }
    if (listener) input::RemoveMouseListener(listener);
    return 1;
}
