/*
 * Keeps one process-wide low-level keyboard hook, plus the hook library's mouse hook, in
 * file-level atomics that the static procedure reads. Install replaces whatever was in place, and
 * Uninstall, which the destructor also runs, removes both. Each HC_ACTION key event goes to the
 * target window as the mode's hook message and is then swallowed unless it is a lock key.
 */
#include "shell/DeviceHook.h"

#include <atomic>

#include "device_io/HookMessages.h"
#include "platform/win32/win32.h"
#include "sdk/latchkit/Latchkit.h"
#include "shell/ShellMessages.h"

namespace shell {
namespace {

// Written on the UI thread; the procedure runs there too, atomics keep tests on other threads
// honest.
std::atomic<HHOOK> g_hook{nullptr};
std::atomic<int> g_mode{0};
std::atomic<HWND> g_target{nullptr};
std::atomic<bool> g_latched{false};

struct ModeSlot {
    int mode;
    int slot;
};
// Only exact values match, with no bit tests. Mode 8 gives HookKeyKbMacroPrevious, while a
// combined mode such as 3 finds no row, so HookSlotForMode returns 0 and the procedure sends
// nothing.
constexpr ModeSlot kModeSlots[] = {
    {1, HookKeySingleKey},       {2, HookKeyHitKey},       {4, HookKeyKbMacro},
    {8, HookKeyKbMacroPrevious}, {16, HookKeyKbMacroLater}, {32, HookKeyKbMacroSingle},
    {256, HookMouSingleKey},     {512, HookMouHitKey},     {1024, HookMouKbMacro},
};

}  // namespace

int HookSlotForMode(HookMode mode)
{
    for (const ModeSlot& row : kModeSlots) {
        if (row.mode == mode) return row.slot;
    }
    return 0;
}

CDeviceHook::~CDeviceHook() { Uninstall(); }

int CDeviceHook::Install(HookMode mode, HWND target, int own, int latch)
{
    // Both old hooks are removed before anything new is set, so when SetWindowsHookExW fails
    // below, no hook of either kind is left.
    if (HHOOK old = g_hook.exchange(nullptr)) UnhookWindowsHookEx(old);
    if (g_latched.exchange(false)) UnInstallHook(target);
    if (own) {
        HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, &CDeviceHook::HookProc, nullptr, 0);
        if (!hook) return 0;
        g_hook = hook;
    }
    if (latch) {
        InstallHook(target, mode);
        g_latched = true;
    }
    g_target = target;
    g_mode = mode;
    return 1;
}

int CDeviceHook::Uninstall()
{
    int removed = 0;
    // Returns 1 only when an own hook existed and unhooking it succeeded. The library's mouse hook
    // is removed for the last target whether or not it was latched.
    if (HHOOK hook = g_hook.exchange(nullptr)) removed = UnhookWindowsHookEx(hook) ? 1 : 0;
    UnInstallHook(g_target.load());
    g_latched = false;
    return removed;
}

LRESULT CALLBACK CDeviceHook::HookProc(int code, WPARAM wParam, LPARAM lParam)
{
    // Codes below zero belong to the chain and pass on untouched.
    if (code < 0) return CallNextHookEx(g_hook.load(), code, wParam, lParam);
    const auto* record = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    if (code == HC_ACTION) {
        const int slot = HookSlotForMode(g_mode.load());
        const UINT message = slot ? HookMessages().Id(slot) : 0;
        const HWND target = g_target.load();
        // SendMessageW blocks until the window handles the message, so the record that lParam
        // points to is still valid while the window reads it.
        if (message && target) SendMessageW(target, message, wParam, lParam);
    }
    // The lock keys keep working; every other key reaches no other program.
    const DWORD vk = record ? record->vkCode : 0;
    if (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL) {
        return CallNextHookEx(g_hook.load(), code, wParam, lParam);
    }
    // Nonzero stops the key here. This also covers codes other than HC_ACTION and a null record,
    // whose key code counts as 0.
    return 1;
}

bool CDeviceHook::IsInstalled() { return g_hook.load() != nullptr; }
int CDeviceHook::Mode() { return g_mode.load(); }
HWND CDeviceHook::Target() { return g_target.load(); }

}  // namespace shell
