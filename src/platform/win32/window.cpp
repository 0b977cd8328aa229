// Window classes, windows and their state.
#include "platform/win32/errors.h"
#include "platform/win32/remote.h"
#include "platform/win32/text.h"
#include "platform/win32/sync.h"
#include "platform/win32/window_state.h"

#include <algorithm>
#include <cwchar>

namespace win32_detail {
// The Locked helpers expect the caller to hold StateLock.
HWND NewHwnd();
void AddWindowLocked(const std::shared_ptr<Window>& window);
void RemoveWindowLocked(HWND hwnd);
std::vector<std::shared_ptr<Window>> AllWindowsLocked();
void PurgeWindowFromQueue(ThreadQueue& queue, HWND hwnd);
}  // namespace win32_detail

using namespace win32_detail;

namespace {

// Class names are keyed case-insensitively by lower-casing each character with textconv::ToLower,
// and a null text folds to empty; "MyWnd" and "MYWND" both give "mywnd".
std::wstring Fold(const wchar_t* text) {
    std::wstring folded(text ? text : L"");
    for (wchar_t& c : folded) c = textconv::ToLower(c);
    return folded;
}

// One registered class. name keeps the spelling given at registration, while the table key is
// folded. longs holds the values reached through SetClassLongW and GetClassLongW, keyed by index;
// GCL_STYLE starts as the style and is kept in step with it.
struct WindowClass {
    std::wstring name;
    UINT style;
    WNDPROC proc;
    HINSTANCE instance;
    ATOM atom;
    std::map<int, LONG> longs;
};

struct ClassTable {
    std::map<std::wstring, WindowClass> byName;  // folded name
    // Atoms are handed out in rising order from 0xC000 and are not reused, even after
    // UnregisterClassW.
    ATOM nextAtom = 0xC000;
};

ClassTable& Classes() {
    // Allocated once and never freed, so the table stays valid even while static objects are being
    // destroyed.
    static ClassTable* table = new ClassTable;
    return *table;
}

// The optional observer told of creation, showing, moves, text changes and destruction. It is
// atomic so it can be read without StateLock; null means nobody is told.
std::atomic<Win32WindowHost*> g_host{nullptr};

// Process-wide focus, activation, capture, screen and cursor state, read and written only under
// StateLock.
struct Globals {
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    // A 1920x1080 screen until Win32SetScreenSize changes it.
    int screenWidth = 1920;
    int screenHeight = 1080;
    bool hasWorkArea = false;
    RECT workArea{};
    POINT cursor{0, 0};
};

Globals& G() {
    // Never freed, like the class table.
    static Globals* globals = new Globals;
    return *globals;
}

// Screen origin of a window's coordinate space (its parent's client origin, or 0,0).
POINT OriginLocked(const Window& window) {
    // Every rect is relative to its parent, so this walks up the parent chain adding each parent's
    // top-left; a parent that no longer exists ends the walk. A child whose parent sits at
    // (100,50) inside a top-level window at (10,10) gets origin (110,60).
    POINT origin{0, 0};
    HWND parent = window.parent;
    while (parent) {
        auto p = FindWindowLocked(parent);
        if (!p) break;
        origin.x += p->rect.left;
        origin.y += p->rect.top;
        parent = p->parent;
    }
    return origin;
}

RECT ScreenRectLocked(const Window& window) {
    // Adding that origin to the stored rect gives screen coordinates.
    POINT o = OriginLocked(window);
    return RECT{window.rect.left + o.x, window.rect.top + o.y, window.rect.right + o.x,
                window.rect.bottom + o.y};
}

// True when the calling thread owns the queue the window was created on.
bool OnOwnerThread(const Window& window) {
    return window.queue->threadId == GetCurrentThreadId();
}

// Runs f on the window under StateLock. For an unknown handle it sets ERROR_INVALID_WINDOW_HANDLE
// and returns a value-initialised result (0, FALSE, false or null). The lambdas given to it only
// touch fields; the callers send messages and notify the host after it returns, with the lock
// released.
template <class F>
auto WithWindow(HWND hwnd, F f) -> decltype(f(std::declval<Window&>())) {
    std::lock_guard lock(StateLock());
    auto window = FindWindowLocked(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return decltype(f(std::declval<Window&>()))();
    }
    return f(*window);
}

}  // namespace

// Null clears the observer; each notification loads it afresh.
void Win32SetWindowHost(Win32WindowHost* host) { g_host.store(host); }

// --- Classes -------------------------------------------------------------------------------

static ATOM RegisterClassCommon(UINT style, WNDPROC proc, HINSTANCE instance, LPCWSTR name) {
    // A class needs a non-empty name and a procedure.
    if (!name || !*name || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(StateLock());
    ClassTable& table = Classes();
    std::wstring key = Fold(name);
    // Names clash case-insensitively: registering "Foo" after "foo" fails with
    // ERROR_CLASS_ALREADY_EXISTS.
    if (table.byName.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ATOM atom = table.nextAtom++;
    // longs is seeded with GCL_STYLE so that GetClassLongW(GCL_STYLE) matches the registered
    // style.
    table.byName.emplace(key, WindowClass{name, style, proc, instance, atom, {{GCL_STYLE, static_cast<LONG>(style)}}});
    return atom;
}

// Of the structure, only style, procedure, instance and class name are used.
ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return RegisterClassCommon(wc->style, wc->lpfnWndProc, wc->hInstance, wc->lpszClassName);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return RegisterClassCommon(wc->style, wc->lpfnWndProc, wc->hInstance, wc->lpszClassName);
}

// The instance is ignored. Windows already created keep the class name, style and procedure they
// copied.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    std::lock_guard lock(StateLock());
    if (Classes().byName.erase(Fold(className)) == 0) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    return TRUE;
}

// Fills a zeroed structure from the class. lpszClassName points at the caller's own string, not a
// stored copy, so it lives only as long as that string does. A null wc also reports
// ERROR_CLASS_DOES_NOT_EXIST.
BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc) {
    std::lock_guard lock(StateLock());
    auto it = Classes().byName.find(Fold(className));
    if (it == Classes().byName.end() || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *wc = WNDCLASSEXW{};
    wc->cbSize = sizeof(WNDCLASSEXW);
    wc->style = it->second.style;
    wc->lpfnWndProc = it->second.proc;
    wc->hInstance = it->second.instance;
    wc->lpszClassName = className;
    return TRUE;
}

// Copies at most maxCount-1 characters, always adds a terminator, and returns the count copied
// without it: "Hello" with maxCount 4 gives "Hel" and 3. A null buffer or a count of 0 or less
// writes nothing and returns 0.
static int CopyOut(const std::wstring& text, LPWSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return 0;
    int n = std::min<int>(static_cast<int>(text.size()), maxCount - 1);
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = L'\0';
    return n;
}

// Returns 0 for an unknown window, with the error set.
int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount) {
    return WithWindow(hwnd, [&](Window& w) { return CopyOut(w.className, buffer, maxCount); });
}

// Acts on the class the window was created from, found again by its folded name. A class that has
// since been unregistered gives 0 without an error. An index never set before reads as 0 and is
// returned as the old value.
DWORD SetClassLongW(HWND hwnd, int index, LONG value) {
    LONG old = 0;
    {
        std::lock_guard lock(StateLock());
        auto window = FindWindowLocked(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        auto it = Classes().byName.find(Fold(window->className.c_str()));
        if (it == Classes().byName.end()) return 0;
        old = it->second.longs[index];
        it->second.longs[index] = value;
        if (index == GCL_STYLE) it->second.style = static_cast<UINT>(value);
    }
    // The host is told only after the lock is released, and only when the cursor value really
    // changed.
    if (index == GCL_HCURSOR && old != value) {
        if (Win32WindowHost* host = g_host.load()) host->ClassCursorChanged(hwnd);
    }
    return static_cast<DWORD>(old);
}

// 0 comes back both for an index never set and for a missing class, so 0 alone does not signal
// failure.
DWORD GetClassLongW(HWND hwnd, int index) {
    std::lock_guard lock(StateLock());
    auto window = FindWindowLocked(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto it = Classes().byName.find(Fold(window->className.c_str()));
    if (it == Classes().byName.end()) return 0;
    auto value = it->second.longs.find(index);
    return value == it->second.longs.end() ? 0 : static_cast<DWORD>(value->second);
}

// --- Creation and destruction --------------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    // Allocated before taking the lock and filled from the class under it. A WS_CHILD window must
    // name an existing parent, while a top-level window stores whatever it is given as its owner
    // without checking it.
    auto window = std::make_shared<Window>();
    {
        std::lock_guard lock(StateLock());
        auto it = Classes().byName.find(Fold(className));
        if (it == Classes().byName.end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return nullptr;
        }
        if ((style & WS_CHILD) && !FindWindowLocked(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        window->className = it->second.name;
        window->classStyle = it->second.style;
        window->proc = it->second.proc;
    }
    // CW_USEDEFAULT in x places the window at 0,0, and in width gives 800x600; y and height are
    // overridden along with them.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) {
        width = 800;
        height = 600;
    }
    window->queue = CurrentQueue();
    window->hwnd = NewHwnd();
    window->instance = instance;
    window->title = windowName ? windowName : L"";
    // Negative sizes become 0. The rect lies in the parent's coordinate space, which is the screen
    // for a top-level window.
    window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    // WS_VISIBLE is held back and applied through ShowWindow at the end, so the window is shown
    // only once creation has succeeded, and the procedure then gets WM_SHOWWINDOW.
    window->style = style & ~static_cast<DWORD>(WS_VISIBLE);
    window->exStyle = exStyle;
    if (style & WS_CHILD) {
        window->parent = parent;
        // For a child, the menu argument carries the control id.
        window->id = reinterpret_cast<LONG_PTR>(menu);
    } else {
        window->owner = parent;
    }
    HWND hwnd = window->hwnd;
    {
        std::lock_guard lock(StateLock());
        // From here on the window can be found and can receive messages, before WM_NCCREATE is
        // sent.
        AddWindowLocked(window);
    }
    // The host hears of the window before WM_NCCREATE, so a creation that fails later still
    // reaches it as WindowDestroyed through DestroyWindow.
    if (Win32WindowHost* host = g_host.load()) host->WindowCreated(hwnd);

    // The structure carries the position and size after CW_USEDEFAULT substitution, but the style
    // as passed, WS_VISIBLE included.
    CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x,
                     static_cast<LONG>(style), windowName, className, exStyle};
    // FALSE from WM_NCCREATE, or -1 from WM_CREATE, aborts creation. DestroyWindow then sends
    // WM_DESTROY and WM_NCDESTROY, and null is returned.
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A procedure that destroys its own window during WM_CREATE leaves nothing to return; no error
    // is set on this path.
    if (!IsWindow(hwnd)) return nullptr;  // destroyed itself while being created
    // WM_SIZE and then WM_MOVE report the size and position in effect after substitution.
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                   int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    return CreateWindowExW(0, className, windowName, style, x, y, width, height, parent, menu,
                           instance, param);
}

BOOL DestroyWindow(HWND hwnd) {
    std::shared_ptr<ThreadQueue> queue;
    std::vector<HWND> dependents;
    {
        std::lock_guard lock(StateLock());
        auto window = FindWindowLocked(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Only the thread owning the window's queue may destroy it; other threads get
        // ERROR_ACCESS_DENIED.
        if (!OnOwnerThread(*window)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A repeated call while destruction is under way returns TRUE at once. This also stops
        // recursion when a WM_DESTROY handler or a dependent's teardown comes back to this window.
        if (window->destroying) return TRUE;
        window->destroying = true;
        queue = window->queue;
        // Children and owned windows are collected now and destroyed after this window's
        // WM_DESTROY, but before its WM_NCDESTROY.
        for (auto& other : AllWindowsLocked())
            if (other->parent == hwnd || other->owner == hwnd) dependents.push_back(other->hwnd);
    }
    // From here on, other threads' calls to the window return 0 instead of waiting for it.
    PurgeWindowFromQueue(*queue, hwnd);
    // A visible window is hidden first, without WM_SHOWWINDOW, so the host drops it before the
    // procedure hears WM_DESTROY.
    bool wasVisible = IsWindowVisible(hwnd);
    if (wasVisible) {
        WithWindow(hwnd, [](Window& w) {
            w.style &= ~static_cast<DWORD>(WS_VISIBLE);
            return 0;
        });
        if (Win32WindowHost* host = g_host.load()) host->WindowShown(hwnd, false);
    }
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    // Each dependent goes through the whole sequence itself; one that is already gone just returns
    // FALSE.
    for (HWND dependent : dependents) DestroyWindow(dependent);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    {
        std::lock_guard lock(StateLock());
        // After removal the handle is unknown to every lookup, and focus, active and capture no
        // longer name it.
        RemoveWindowLocked(hwnd);
        Globals& g = G();
        if (g.focus == hwnd) g.focus = nullptr;
        if (g.active == hwnd) g.active = nullptr;
        if (g.capture == hwnd) g.capture = nullptr;
    }
    // Anything queued while the procedure ran goes too.
    PurgeWindowFromQueue(*queue, hwnd);
    if (Win32WindowHost* host = g_host.load()) host->WindowDestroyed(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    std::lock_guard lock(StateLock());
    return FindWindowLocked(hwnd) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    std::lock_guard lock(StateLock());
    auto window = FindWindowLocked(hwnd);
    // Visible only when it and all its parents are.
    while (window) {
        if (!(window->style & WS_VISIBLE)) return FALSE;
        if (!window->parent) return TRUE;
        window = FindWindowLocked(window->parent);
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    return WithWindow(hwnd, [](Window& w) { return (w.style & WS_DISABLED) ? FALSE : TRUE; });
}

// Returns whether the window was disabled before the call, not whether anything changed; an
// unknown window gives FALSE.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled = false;
    bool changed = WithWindow(hwnd, [&](Window& w) {
        wasDisabled = (w.style & WS_DISABLED) != 0;
        if (enable)
            w.style &= ~static_cast<DWORD>(WS_DISABLED);
        else
            w.style |= WS_DISABLED;
        // A change happened when the old disabled state equals the new enabled state: disabled
        // before with enable TRUE, or enabled before with enable FALSE. Only then is WM_ENABLE
        // sent.
        return wasDisabled == (enable != FALSE);
    });
    if (changed) SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    return WithWindow(hwnd, [](Window& w) { return w.minimized ? TRUE : FALSE; });
}

BOOL IsZoomed(HWND hwnd) {
    return WithWindow(hwnd, [](Window& w) { return w.maximized ? TRUE : FALSE; });
}

// Every command except SW_HIDE makes the window visible. Only the minimise, maximise and restore
// commands touch the minimized and maximized flags. Returns the previous visibility, so an unknown
// window looks like a hidden one.
BOOL ShowWindow(HWND hwnd, int command) {
    bool show = command != SW_HIDE;
    bool was = false;
    bool exists = WithWindow(hwnd, [&](Window& w) {
        was = (w.style & WS_VISIBLE) != 0;
        if (show)
            w.style |= WS_VISIBLE;
        else
            w.style &= ~static_cast<DWORD>(WS_VISIBLE);
        switch (command) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            w.minimized = true;
            break;
        case SW_SHOWMAXIMIZED:
            w.maximized = true;
            w.minimized = false;
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            w.minimized = w.maximized = false;
            break;
        default:
            break;
        }
        return true;
    });
    if (!exists) return FALSE;
    // WM_SHOWWINDOW and the host call happen outside the lock, and only when visibility really
    // changed.
    if (was != show) {
        SendMessageW(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (Win32WindowHost* host = g_host.load()) host->WindowShown(hwnd, show);
    }
    return was ? TRUE : FALSE;
}

// Sends WM_PAINT at once, and only when an invalid region is pending. It then validates the window
// in case the procedure neither called BeginPaint nor passed the message on. Returns whether the
// window still exists afterwards.
BOOL UpdateWindow(HWND hwnd) {
    bool needsPaint = WithWindow(hwnd, [](Window& w) { return w.needsPaint; });
    if (needsPaint) {
        SendMessageW(hwnd, WM_PAINT, 0, 0);
        ValidateRect(hwnd, nullptr);
    }
    return IsWindow(hwnd);
}

// --- Geometry ------------------------------------------------------------------------------

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // The old and new rects are copied out under the lock so that messages and host calls can be
    // made after it is released.
    RECT before{}, after{};
    bool exists = WithWindow(hwnd, [&](Window& w) {
        before = w.rect;
        // SWP_NOMOVE and SWP_NOSIZE keep the current corner or size; a negative size becomes 0.
        int nx = (flags & SWP_NOMOVE) ? w.rect.left : x;
        int ny = (flags & SWP_NOMOVE) ? w.rect.top : y;
        int ncx = (flags & SWP_NOSIZE) ? w.rect.right - w.rect.left : std::max(cx, 0);
        int ncy = (flags & SWP_NOSIZE) ? w.rect.bottom - w.rect.top : std::max(cy, 0);
        w.rect = RECT{nx, ny, nx + ncx, ny + ncy};
        after = w.rect;
        // Only HWND_TOPMOST and HWND_NOTOPMOST change state here; any other insert-after value is
        // only passed on to the host.
        if (!(flags & SWP_NOZORDER)) {
            if (insertAfter == HWND_TOPMOST) w.exStyle |= WS_EX_TOPMOST;
            if (insertAfter == HWND_NOTOPMOST) w.exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
        }
        return true;
    });
    if (!exists) return FALSE;
    WINDOWPOS pos{hwnd, insertAfter, static_cast<int>(after.left), static_cast<int>(after.top),
                  static_cast<int>(after.right - after.left),
                  static_cast<int>(after.bottom - after.top), flags};
    // WM_WINDOWPOSCHANGED goes out on every successful call, even when nothing changed. WM_MOVE
    // and WM_SIZE follow only for a real change of position or size.
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    bool moved = before.left != after.left || before.top != after.top;
    bool sized = before.right - before.left != after.right - after.left ||
                 before.bottom - before.top != after.bottom - after.top;
    if (moved) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(after.left, after.top));
    if (sized)
        SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(after.right - after.left, after.bottom - after.top));
    Win32WindowHost* host = g_host.load();
    if (host && (moved || sized)) {
        RECT screen{};
        // The host gets screen coordinates, which for a child include all its parents' origins.
        GetWindowRect(hwnd, &screen);
        host->WindowMoved(hwnd, screen);
    }
    if (host && !(flags & SWP_NOZORDER)) host->WindowZOrderChanged(hwnd, insertAfter);
    // Show and hide flags are applied last, after the geometry messages.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

// The repaint flag is ignored and z-order is left alone.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FALSE;
    return WithWindow(hwnd, [&](Window& w) {
        *rect = ScreenRectLocked(w);
        return TRUE;
    });
}

// The client area is the whole window rect: no frame or caption is taken off.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FALSE;
    return WithWindow(hwnd, [&](Window& w) {
        *rect = RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
        return TRUE;
    });
}

// Adds the window's screen top-left to the point; ScreenToClient below subtracts the same offset,
// so the two undo each other exactly.
BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    if (!point) return FALSE;
    return WithWindow(hwnd, [&](Window& w) {
        RECT r = ScreenRectLocked(w);
        point->x += r.left;
        point->y += r.top;
        return TRUE;
    });
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    if (!point) return FALSE;
    return WithWindow(hwnd, [&](Window& w) {
        RECT r = ScreenRectLocked(w);
        point->x -= r.left;
        point->y -= r.top;
        return TRUE;
    });
}

// --- Text and attributes -------------------------------------------------------------------

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    bool exists = WithWindow(hwnd, [&](Window& w) {
        w.title = text ? text : L"";
        return true;
    });
    if (!exists) return FALSE;
    // The procedure hears of it too (the default procedure stores the same text again).
    SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L""));
    // The host is told after the procedure has seen WM_SETTEXT.
    if (Win32WindowHost* host = g_host.load()) host->WindowTextChanged(hwnd);
    return TRUE;
}

// The buffer holds an empty string even when the handle is unknown. Returns the number of
// characters copied.
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
    if (buffer && maxCount > 0) buffer[0] = L'\0';
    return WithWindow(hwnd, [&](Window& w) { return CopyOut(w.title, buffer, maxCount); });
}

int GetWindowTextLengthW(HWND hwnd) {
    return WithWindow(hwnd, [](Window& w) { return static_cast<int>(w.title.size()); });
}

// Gives the parent of a child, and the owner of a top-level window.
HWND GetParent(HWND hwnd) {
    return WithWindow(hwnd, [](Window& w) { return w.parent ? w.parent : w.owner; });
}

// Only the parent link and WS_CHILD change. The new parent is not checked, and the rect keeps its
// numbers, which are now read in the new parent's space. Returns the old parent, which is null for
// a former top-level window.
HWND SetParent(HWND hwnd, HWND parent) {
    return WithWindow(hwnd, [&](Window& w) {
        HWND old = w.parent;
        w.parent = parent;
        if (parent)
            w.style |= WS_CHILD;
        else
            w.style &= ~static_cast<DWORD>(WS_CHILD);
        return old;
    });
}

// Only GW_OWNER and GW_CHILD are answered. GW_CHILD gives the first child in AllWindowsLocked
// order that is not being destroyed. Other commands return null without setting an error.
HWND GetWindow(HWND hwnd, UINT command) {
    std::lock_guard lock(StateLock());
    auto window = FindWindowLocked(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (command == GW_OWNER) return window->owner;
    if (command == GW_CHILD) {
        for (auto& other : AllWindowsLocked())
            if (other->parent == hwnd && !other->destroying) return other->hwnd;
    }
    return nullptr;
}

// GWLP_HWNDPARENT reads the owner, not the parent. Unknown indexes set ERROR_INVALID_PARAMETER and
// return 0.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    return WithWindow(hwnd, [&](Window& w) -> LONG_PTR {
        switch (index) {
        case GWL_STYLE: return static_cast<LONG_PTR>(w.style);
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(w.exStyle);
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w.proc);
        case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w.instance);
        case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w.owner);
        case GWLP_ID: return w.id;
        case GWLP_USERDATA: return w.userData;
        default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
        }
    });
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    // The error is cleared first, so a caller can tell a previous value of 0 from a failure by
    // checking GetLastError.
    SetLastError(ERROR_SUCCESS);
    bool styleChanged = false;
    LONG_PTR old = WithWindow(hwnd, [&](Window& w) -> LONG_PTR {
        LONG_PTR previous = 0;
        switch (index) {
        case GWL_STYLE:
            previous = static_cast<LONG_PTR>(w.style);
            w.style = static_cast<DWORD>(value);
            // Other style bits, WS_CHILD among them, are stored as given. Only a flip of
            // WS_VISIBLE is reported, and only to the host: no WM_SHOWWINDOW is sent.
            styleChanged = ((previous ^ value) & WS_VISIBLE) != 0;
            break;
        case GWL_EXSTYLE:
            previous = static_cast<LONG_PTR>(w.exStyle);
            w.exStyle = static_cast<DWORD>(value);
            break;
        case GWLP_WNDPROC:
            previous = reinterpret_cast<LONG_PTR>(w.proc);
            // A null procedure is quietly refused: the old one stays and is still returned.
            if (value) w.proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_HINSTANCE:
            previous = reinterpret_cast<LONG_PTR>(w.instance);
            w.instance = reinterpret_cast<HINSTANCE>(value);
            break;
        case GWLP_HWNDPARENT:
            previous = reinterpret_cast<LONG_PTR>(w.owner);
            w.owner = reinterpret_cast<HWND>(value);
            break;
        case GWLP_ID:
            previous = w.id;
            w.id = value;
            break;
        case GWLP_USERDATA:
            previous = w.userData;
            w.userData = value;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            break;
        }
        return previous;
    });
    if (styleChanged) {
        if (Win32WindowHost* host = g_host.load()) host->WindowShown(hwnd, (value & WS_VISIBLE) != 0);
    }
    return old;
}

// The narrow forms pass through the pointer-sized versions and truncate to LONG.
LONG GetWindowLongW(HWND hwnd, int index) {
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

// For another process's window the thread id returned is 0. A local window reports this process
// and the thread of its queue; null and unknown handles go through WithWindow and fail.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    if (hwnd && !Win32IsLocalHwnd(hwnd)) {
        // Another process's window: its process id is part of the handle value.
        if (processId) *processId = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(hwnd) >> 32);
        return 0;
    }
    return WithWindow(hwnd, [&](Window& w) {
        if (processId) *processId = GetCurrentProcessId();
        return w.queue->threadId;
    });
}

// --- Painting ------------------------------------------------------------------------------

static RECT Union(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Collects all invalidation into one client-relative rect, where null means the whole client area;
// the erase flag is ignored. Invalidating (0,0,10,10) and then (20,20,30,30) leaves (0,0,30,30).
// The owning thread's queue is then woken.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
    std::shared_ptr<ThreadQueue> queue;
    bool ok = WithWindow(hwnd, [&](Window& w) {
        RECT all{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
        RECT add = rect ? *rect : all;
        w.invalid = w.needsPaint ? Union(w.invalid, add) : add;
        w.needsPaint = true;
        queue = w.queue;
        return true;
    });
    if (!ok) return FALSE;
    queue->Wake();
    if (Win32WindowHost* host = g_host.load()) host->WindowInvalidated(hwnd);
    return TRUE;
}

// The rect argument is ignored: the whole window becomes valid.
BOOL ValidateRect(HWND hwnd, const RECT*) {
    return WithWindow(hwnd, [](Window& w) {
        w.needsPaint = false;
        w.invalid = RECT{};
        return TRUE;
    });
}

// Returns TRUE only while a paint is pending, and gives the pending rect, or an empty one.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    return WithWindow(hwnd, [&](Window& w) {
        if (rect) *rect = w.needsPaint ? w.invalid : RECT{};
        return w.needsPaint ? TRUE : FALSE;
    });
}

// Hands the pending rect to the caller in rcPaint and validates the window. There is no device
// context, so the result is always null and EndPaint does nothing. For an unknown window the
// structure stays zeroed.
void* BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    if (!paint) return nullptr;
    *paint = PAINTSTRUCT{};
    WithWindow(hwnd, [&](Window& w) {
        paint->rcPaint = w.needsPaint ? w.invalid : RECT{};
        w.needsPaint = false;
        w.invalid = RECT{};
        return true;
    });
    return nullptr;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

// --- Focus, activation, capture ------------------------------------------------------------

HWND SetFocus(HWND hwnd) {
    HWND old;
    {
        std::lock_guard lock(StateLock());
        // A non-null handle must exist, and null clears the focus. A failure returns null without
        // setting an error.
        if (hwnd && !FindWindowLocked(hwnd)) return nullptr;
        old = G().focus;
        G().focus = hwnd;
    }
    // Only on a real change, and after the lock is released: WM_KILLFOCUS goes to the old window
    // before WM_SETFOCUS goes to the new one.
    if (old != hwnd) {
        if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        if (hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    }
    return old;
}

HWND GetFocus() {
    std::lock_guard lock(StateLock());
    return G().focus;
}

HWND GetActiveWindow() {
    std::lock_guard lock(StateLock());
    return G().active;
}

// No activation messages are sent. An unknown handle is ignored, but the current active window is
// still returned.
HWND SetActiveWindow(HWND hwnd) {
    std::lock_guard lock(StateLock());
    HWND old = G().active;
    if (!hwnd || FindWindowLocked(hwnd)) G().active = hwnd;
    return old;
}

// Foreground and active are one and the same value here.
BOOL SetForegroundWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    SetActiveWindow(hwnd);
    return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

// There is no desktop window, so the result is always null.
HWND GetDesktopWindow() { return nullptr; }

// Any handle is accepted without checking; returns the previous capture.
HWND SetCapture(HWND hwnd) {
    std::lock_guard lock(StateLock());
    HWND old = G().capture;
    G().capture = hwnd;
    return old;
}

BOOL ReleaseCapture() {
    std::lock_guard lock(StateLock());
    G().capture = nullptr;
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard lock(StateLock());
    return G().capture;
}

// --- Enumeration ---------------------------------------------------------------------------

std::vector<Win32WindowInfo> Win32EnumTopLevelWindows() {
    // The list is a snapshot taken under the lock, so callers such as EnumWindows and FindWindowW
    // can run callbacks that create or destroy windows while they walk it.
    std::vector<Win32WindowInfo> list;
    std::lock_guard lock(StateLock());
    for (auto& w : AllWindowsLocked()) {
        // Child windows and windows being destroyed are left out.
        if ((w->style & WS_CHILD) || w->destroying) continue;
        list.push_back(Win32WindowInfo{w->hwnd, w->className, w->title,
                                       (w->style & WS_VISIBLE) != 0, w->queue->threadId});
    }
    return list;
}

// A null argument matches any window. The class is compared case-insensitively and the title
// exactly. Local top-level windows are searched first; only if none matches is the bus asked, with
// the same criteria, when one exists.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    std::wstring cls = Fold(className), title = windowName ? windowName : L"";
    for (const Win32WindowInfo& info : Win32EnumTopLevelWindows()) {
        if (className && Fold(info.className.c_str()) != cls) continue;
        if (windowName && info.title != title) continue;
        return info.hwnd;
    }
    if (Win32Bus* bus = Win32GetBus()) {
        std::wstring clsArg = className ? className : L"";
        return bus->FindWindow(className ? &clsArg : nullptr, windowName ? &title : nullptr);
    }
    return nullptr;
}

BOOL EnumWindows(WNDENUMPROC callback, LPARAM param) {
    if (!callback) return FALSE;
    // Stops at the first FALSE from the callback, but still returns TRUE.
    for (const Win32WindowInfo& info : Win32EnumTopLevelWindows())
        if (!callback(info.hwnd, param)) break;
    return TRUE;
}

// --- Procedures ----------------------------------------------------------------------------

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: return TRUE;
    // WM_CLOSE destroys the window by default, so a procedure that wants to refuse closing must
    // handle the message itself.
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETTEXT:
        WithWindow(hwnd, [&](Window& w) {
            const auto* text = reinterpret_cast<const wchar_t*>(lParam);
            w.title = text ? text : L"";
            return true;
        });
        return TRUE;
    case WM_GETTEXT:
        return GetWindowTextW(hwnd, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return GetWindowTextLengthW(hwnd);
    case WM_SYSKEYDOWN:
        // Alt+F4 (bit 29: Alt was down) asks the top-level window to close.
        if (wParam == VK_F4 && (static_cast<DWORD>(lParam) & (1u << 29)) != 0) {
            HWND top = hwnd;
            // Climbs from WS_CHILD windows through GetParent to the first window that is not a
            // child, stopping early if a parent is missing.
            while ((GetWindowLongPtrW(top, GWL_STYLE) & WS_CHILD) != 0) {
                HWND parent = GetParent(top);
                if (!parent) break;
                top = parent;
            }
            SendMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked off before matching.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    // Passing WM_PAINT on here clears the invalid region.
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    // The background is reported as already erased.
    case WM_ERASEBKGND: return 1;
    case WM_NCACTIVATE: return TRUE;
    default: return 0;
    }
}

// A null procedure gives 0 instead of a call.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// --- Screen and cursor ---------------------------------------------------------------------

int GetSystemMetrics(int index) {
    // The screen size comes from the settable globals; the other metrics are fixed, and unknown
    // indexes give 0.
    std::lock_guard lock(StateLock());
    switch (index) {
    case SM_CXSCREEN: return G().screenWidth;
    case SM_CYSCREEN: return G().screenHeight;
    case SM_CXVSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}

namespace {
// The one monitor's handle value: never dereferenced.
HMONITOR const kPrimaryMonitor = reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(0x10001));

// Kept apart from the screen size: the screen may change after the area was set, and the
// area then counts only as far as it still lies on the screen.
RECT WorkAreaLocked() {
    const RECT screen{0, 0, G().screenWidth, G().screenHeight};
    if (!G().hasWorkArea) return screen;
    const RECT& a = G().workArea;
    // The area is clipped to the screen, and an area with nothing left falls back to the whole
    // screen. On a 1920x1080 screen, (0,0,2000,1040) gives (0,0,1920,1040), while
    // (2000,0,2500,100) clips to left 2000 and right 1920 and so gives the whole screen.
    RECT r{std::max(a.left, screen.left), std::max(a.top, screen.top), std::min(a.right, screen.right),
           std::min(a.bottom, screen.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return screen;
    return r;
}
}  // namespace

// Every handle, null included, maps to the single primary monitor.
HMONITOR MonitorFromWindow(HWND, DWORD) { return kPrimaryMonitor; }

// Only the handle returned by MonitorFromWindow is accepted.
BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
    if (monitor != kPrimaryMonitor || !info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(StateLock());
    info->rcMonitor = RECT{0, 0, G().screenWidth, G().screenHeight};
    info->rcWork = WorkAreaLocked();
    info->dwFlags = MONITORINFOF_PRIMARY;
    return TRUE;
}

// No validation is done; WorkAreaLocked clips a stored work area to the new size when it is read.
void Win32SetScreenSize(int width, int height) {
    std::lock_guard lock(StateLock());
    G().screenWidth = width;
    G().screenHeight = height;
}

// Null goes back to the whole screen; the stored rect is kept but no longer used.
void Win32SetWorkArea(const RECT* area) {
    std::lock_guard lock(StateLock());
    G().hasWorkArea = area != nullptr;
    if (area) G().workArea = *area;
}

// Only SPI_GETWORKAREA is served, with the same result as rcWork from GetMonitorInfoW.
BOOL SystemParametersInfoW(UINT action, UINT, PVOID pvParam, UINT) {
    if (action != SPI_GETWORKAREA || !pvParam) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(StateLock());
    *static_cast<RECT*>(pvParam) = WorkAreaLocked();
    return TRUE;
}

// Gives the position last set with Win32SetCursorPos, which starts at 0,0.
BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    std::lock_guard lock(StateLock());
    *point = G().cursor;
    return TRUE;
}

void Win32SetCursorPos(int x, int y) {
    std::lock_guard lock(StateLock());
    G().cursor = POINT{x, y};
}
