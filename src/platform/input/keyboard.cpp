// The keyboard hook chain, its delivery on the installing thread, and the X capture thread.
#include "platform/input/hook.h"
#include "platform/input/keymap.h"
#include "platform/input/worker.h"
#include "platform/input/xevents.h"

#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/sync.h"
#include "platform/win32/trace.h"
#include "platform/win32/window.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

constexpr UINT kMsgHookCall = WM_APP + 0x3A1;   // lParam: KBDLLHOOKSTRUCT*, wParam: key message
constexpr UINT kMsgChainCall = WM_APP + 0x3A2;  // lParam: ChainCall*
constexpr UINT kMsgPumped = WM_APP + 0x3A3;     // the thread is pumping again
constexpr DWORD kHookAnswerMs = 2000;
constexpr int kRegrabRetryMs = 200;
const wchar_t kWindowClass[] = L"CorvaneInputHookWindow";

struct Hook {
    std::uintptr_t id;
    HOOKPROC proc;
    DWORD thread;
    HWND window;
};

struct ChainCall {
    int code;
    WPARAM wParam;
    LPARAM lParam;
};

struct Capture {
    input::detail::WorkerControl control;
    Display* display = nullptr;
    std::atomic<bool> grabbed{false};
    std::atomic<bool> stalled{false};
};

std::mutex g_mutex;                         // the chain and the capture pointer
std::vector<Hook> g_chain;                  // newest first
std::uintptr_t g_nextId = 1;
std::shared_ptr<Capture> g_capture;         // while hooked with a display, or left to end
std::mutex g_lifeMutex;                     // serialises starting and stopping the capture

std::mutex g_keyMutex;                      // key state shared by X and injected keys
std::set<unsigned> g_keysDown;

thread_local HWND t_hookWindow = nullptr;

void Trace(const wchar_t* text) { OutputDebugStringW(text); }

std::shared_ptr<Capture> CurrentCapture() {
    std::lock_guard lock(g_mutex);
    return g_capture;
}

LRESULT CallHook(const Hook& hook, int code, WPARAM wParam, LPARAM lParam) {
    if (hook.thread == GetCurrentThreadId()) return hook.proc(code, wParam, lParam);
    // The procedure runs on its own thread; an older hook of another thread is reached through
    // that thread's window.
    ChainCall call{code, wParam, lParam};
    return SendMessageW(hook.window, kMsgChainCall, hook.id, reinterpret_cast<LPARAM>(&call));
}

// Runs the newest hook procedure for an event (on any thread; the procedure on its own).
LRESULT RunChain(int code, WPARAM wParam, LPARAM lParam) {
    Hook first{};
    {
        std::lock_guard lock(g_mutex);
        if (g_chain.empty()) return 0;
        first = g_chain.front();
    }
    return CallHook(first, code, wParam, lParam);
}

void NoteStall(const std::shared_ptr<Capture>& capture, HWND window) {
    if (!capture || capture->stalled.exchange(true)) return;
    Trace(L"input: the hook thread took no key for 2 s; keyboard released until it pumps\n");
    capture->control.Wake();
    PostMessageW(window, kMsgPumped, 0, 0);
}

void NotePumped() {
    if (auto capture = CurrentCapture()) {
        if (capture->stalled.exchange(false)) capture->control.Wake();
    }
}

LRESULT CALLBACK HookWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kMsgHookCall:
        NotePumped();
        return RunChain(HC_ACTION, wParam, lParam);
    case kMsgChainCall: {
        Hook hook{};
        bool found = false;
        {
            std::lock_guard lock(g_mutex);
            for (const Hook& h : g_chain) {
                if (h.id == static_cast<std::uintptr_t>(wParam)) {
                    hook = h;
                    found = true;
                }
            }
        }
        auto* call = reinterpret_cast<ChainCall*>(lParam);
        if (!found || hook.thread != GetCurrentThreadId()) return 0;
        return hook.proc(call->code, call->wParam, call->lParam);
    }
    case kMsgPumped:
        NotePumped();
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

HWND ThreadHookWindow() {
    if (t_hookWindow && IsWindow(t_hookWindow)) return t_hookWindow;
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = HookWindowProc;
        wc.lpszClassName = kWindowClass;
        RegisterClassExW(&wc);
    });
    t_hookWindow = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                   nullptr, nullptr);
    return t_hookWindow;
}

bool IsLockKey(DWORD vk) { return vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL; }

// One key event, from X or injected: translated, then run through the hook chain on the
// newest hook's thread. Returns true when swallowed.
bool DeliverKey(unsigned evdev, int value, input::detail::WorkerControl* from) {
    {
        std::lock_guard lock(g_mutex);
        if (g_chain.empty()) return false;
    }
    input::KeyTranslation t;
    if (!input::TranslateEvdevKey(evdev, t)) t.vk = 0xFF;  // a key Windows has no code for
    bool down = value != 0;
    KBDLLHOOKSTRUCT record{};
    WPARAM message;
    {
        std::lock_guard lock(g_keyMutex);
        if (down) {
            g_keysDown.insert(evdev);
        } else {
            g_keysDown.erase(evdev);
        }
        bool alt = g_keysDown.count(56) || g_keysDown.count(100);
        message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        record.vkCode = t.vk;
        record.scanCode = t.scan;
        record.flags = (t.extended ? LLKHF_EXTENDED : 0u) | (alt ? LLKHF_ALTDOWN : 0u) |
                       (down ? 0u : LLKHF_UP);
        record.time = GetTickCount();
    }
    HWND target = nullptr;
    DWORD thread = 0;
    std::shared_ptr<Capture> capture;
    {
        std::lock_guard lock(g_mutex);
        if (g_chain.empty()) return false;
        target = g_chain.front().window;
        thread = g_chain.front().thread;
        capture = g_capture;
    }
    LRESULT result = 0;
    if (thread == GetCurrentThreadId()) {
        result = RunChain(HC_ACTION, message, reinterpret_cast<LPARAM>(&record));
    } else {
        // The capture thread sends nothing once a stop was requested, nor while the hook's
        // thread is stuck (its keys are already grabbed: they are dropped).
        if (from && !from->Continue()) return true;
        if (from && capture && capture->stalled.load()) return true;
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(target, kMsgHookCall, message,
                                 reinterpret_cast<LPARAM>(&record), SMTO_NORMAL, kHookAnswerMs,
                                 &answer)) {
            if (GetLastError() == ERROR_TIMEOUT) NoteStall(capture, target);
            return false;
        }
        result = static_cast<LRESULT>(answer);
    }
    bool swallowed = result != 0;
    if (!swallowed && capture && capture->grabbed.load() && !IsLockKey(record.vkCode)) {
        // No key identity in the trace: what is typed while recording may be private.
        Trace(L"input: a key the hook chain passed was dropped (the keyboard is grabbed)\n");
    }
    return swallowed;
}

bool TryGrab(Capture& capture) {
    int status = XGrabKeyboard(capture.display, DefaultRootWindow(capture.display), False,
                               GrabModeAsync, GrabModeAsync, CurrentTime);
    XSync(capture.display, False);
    capture.grabbed = status == GrabSuccess;
    return capture.grabbed;
}

void Ungrab(Capture& capture) {
    if (!capture.grabbed.exchange(false)) return;
    XUngrabKeyboard(capture.display, CurrentTime);
    XSync(capture.display, False);
}

DWORD WINAPI CaptureThread(LPVOID parameter) {
    // The thread keeps its own reference: a stop left to it may outlive the owner's.
    std::shared_ptr<Capture> capture(*static_cast<std::shared_ptr<Capture>*>(parameter));
    delete static_cast<std::shared_ptr<Capture>*>(parameter);
    Display* display = capture->display;
    input::detail::KeyEventReader reader;
    int xfd = ConnectionNumber(display);
    while (capture->control.Continue()) {
        if (capture->stalled.load()) {
            Ungrab(*capture);
        } else if (!capture->grabbed.load() && TryGrab(*capture)) {
            Trace(L"input: keyboard grabbed again\n");
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            unsigned evdev = 0;
            int value = 0;
            if (event.type != KeyPress && event.type != KeyRelease) continue;
            if (!reader.Read(event.type, event.xkey.keycode, evdev, value)) continue;
            DeliverKey(evdev, value, &capture->control);
            if (!capture->control.Continue()) break;
        }
        pollfd fds[2] = {{xfd, POLLIN, 0}, {capture->control.WakeFd(), POLLIN, 0}};
        bool waitingForGrab = !capture->grabbed.load() && !capture->stalled.load();
        poll(fds, 2, waitingForGrab ? kRegrabRetryMs : -1);
        if (fds[1].revents) capture->control.DrainWake();
    }
    Ungrab(*capture);
    XCloseDisplay(display);
    capture->display = nullptr;
    return 0;
}

// Starts (or keeps) the capture for a first hook. False when X refuses the grab.
bool StartCapture() {
    std::shared_ptr<Capture> pending = CurrentCapture();
    if (pending) {
        if (pending->control.Revive()) return true;
        std::lock_guard lock(g_mutex);
        g_capture.reset();
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        Trace(L"input: no X display; the hook sees injected keys only\n");
        return true;
    }
    auto capture = std::make_shared<Capture>();
    capture->display = display;
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(display, True, &detectable);
    if (!capture->control.Ok() || !TryGrab(*capture)) {
        Trace(L"input: X refused the keyboard grab; no hook installed\n");
        XCloseDisplay(display);
        capture->display = nullptr;
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    auto* parameter = new std::shared_ptr<Capture>(capture);
    HANDLE thread = CreateThread(nullptr, 0, CaptureThread, parameter, 0, nullptr);
    if (!thread) {
        delete parameter;
        Ungrab(*capture);
        XCloseDisplay(display);
        capture->display = nullptr;
        return false;
    }
    capture->control.SetThread(thread);
    std::lock_guard lock(g_mutex);
    g_capture = capture;
    return true;
}

void StopCapture() {
    std::shared_ptr<Capture> capture = CurrentCapture();
    if (!capture) return;
    if (capture->control.Stop()) {
        std::lock_guard lock(g_mutex);
        if (g_capture == capture) g_capture.reset();
    }
}

}  // namespace

HHOOK SetWindowsHookExW(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (idHook != WH_KEYBOARD_LL || !proc || threadId != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HWND window = ThreadHookWindow();
    if (!window) return nullptr;
    std::lock_guard life(g_lifeMutex);
    bool first;
    {
        std::lock_guard lock(g_mutex);
        first = g_chain.empty();
    }
    if (first && !StartCapture()) return nullptr;
    std::lock_guard lock(g_mutex);
    std::uintptr_t id = g_nextId++;
    g_chain.insert(g_chain.begin(), Hook{id, proc, GetCurrentThreadId(), window});
    return reinterpret_cast<HHOOK>(id);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    auto id = reinterpret_cast<std::uintptr_t>(hook);
    std::lock_guard life(g_lifeMutex);
    bool last;
    {
        std::lock_guard lock(g_mutex);
        auto it = std::find_if(g_chain.begin(), g_chain.end(),
                               [id](const Hook& h) { return h.id == id; });
        if (it == g_chain.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        g_chain.erase(it);
        last = g_chain.empty();
    }
    if (last) {
        StopCapture();
        std::lock_guard lock(g_keyMutex);
        g_keysDown.clear();
    }
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    auto id = reinterpret_cast<std::uintptr_t>(hook);
    Hook next{};
    {
        std::lock_guard lock(g_mutex);
        auto it = std::find_if(g_chain.begin(), g_chain.end(),
                               [id](const Hook& h) { return h.id == id; });
        if (it == g_chain.end() || ++it == g_chain.end()) return 0;
        next = *it;
    }
    return CallHook(next, code, wParam, lParam);
}

bool InjectKey(unsigned evdevCode, int value) {
    if (value < 0 || value > 2) return false;
    return DeliverKey(evdevCode, value, nullptr);
}

namespace input {

bool KeyboardGrabbed() {
    auto capture = CurrentCapture();
    return capture && capture->grabbed.load();
}

}  // namespace input
