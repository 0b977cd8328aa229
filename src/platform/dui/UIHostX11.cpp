/*
 * Connects the paint manager's windows to an X server. UIInstallX11Host adds the X connection's
 * descriptor and an eventfd to the win32 layer's message loop, registers an observer for
 * window-layer changes, and installs a factory that gives each new HWND a CUIHostX11 with its own
 * X window. A map from HWND to host lets timer callbacks, the observer and ServiceAll find the
 * host of a window. Invalidation only grows a dirty rectangle and writes to the eventfd; when the
 * loop sees that, ServiceAll runs each host's Service, which delivers posted wakes and then paints
 * the dirty area. X events reach OnXEvent and are translated into window messages sent to the
 * HWND, while ScreenWatcher follows the root window's size and work area.
 */
#include "platform/dui/UIHostX11.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <cairo.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/dui/UIHostX11Input.h"
#include "platform/dui/UIControl.h"
#include "platform/dui/UIManager.h"
#include "platform/dui/WindowImplBase.h"
#include "platform/win32/sync.h"
#include "platform/win32/text.h"
#include "platform/win32/window.h"

namespace {

// Our timers live on the window beside the program's own SetTimer ids; this bit keeps them
// apart.
constexpr UINT_PTR kHostTimerBit = 0x40000000u;
// The hover timer, apart from the paint manager's timer ids (which count up from 0x1000).
constexpr UINT_PTR kHoverTimerId = kHostTimerBit | 0x20000000u;
// The two caption style bits as one mask. ApplyWindowTypeHints keeps decorations only when both
// bits are set.
constexpr DWORD kWsCaption = 0x00C00000u;

std::map<HWND, CUIHostX11*>& Hosts() {
    // A function-local static, so the map exists on first use. It holds only hosts built with a
    // non-null HWND, keyed by that handle.
    static std::map<HWND, CUIHostX11*> hosts;
    return hosts;
}

// A non-blocking eventfd counter. It is -1 until installation and again after uninstallation, and
// WakeLoop does nothing while it is -1.
int g_wakeFd = -1;
int g_xFd = -1;
// Counts loop wake-ups from either descriptor, as reported by UIX11LoopWakeups.
std::atomic<unsigned long> g_wakeups{0};

CUIHostX11* FindHost(HWND hwnd) {
    auto it = Hosts().find(hwnd);
    return it == Hosts().end() ? nullptr : it->second;
}

void WakeLoop() {
    if (g_wakeFd < 0) return;
    // Writing adds one to the counter. ServiceAll reads it back to zero, so many wakes before the
    // loop turns cause a single service pass.
    uint64_t one = 1;
    ssize_t n = write(g_wakeFd, &one, sizeof(one));
    (void)n;  // a full counter already means "wake up"
}

void CALLBACK HostTimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    // The host bit is stripped to recover the id the manager armed. A tick for a window that no
    // longer has a host is ignored.
    if (CUIHostX11* host = FindHost(hwnd)) host->FireTimer(static_cast<UINT>(id & ~kHostTimerBit));
}

void CALLBACK HoverTimerProc(HWND hwnd, UINT, UINT_PTR, DWORD) {
    if (CUIHostX11* host = FindHost(hwnd)) host->FireHover();
}

// Reads the desktop's work area into the window layer; the whole screen without one.
void ReadWorkArea(duix11::XConnection* x, int width, int height) {
    Display* dpy = x->GetDisplay();
    // Reads up to maxItems 32-bit CARDINAL items of a root-window property. A failed read, another
    // type or another format gives an empty vector.
    auto readLongs = [&](const char* name, long maxItems) {
        std::vector<long> values;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, x->GetRoot(), x->GetAtom(name), 0, maxItems, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr && type == XA_CARDINAL && format == 32) {
            // Xlib hands 32-bit items as longs.
            const long* items = reinterpret_cast<const long*>(data);
            values.assign(items, items + count);
        }
        if (data != nullptr) XFree(data);
        return values;
    };
    std::vector<long> area = readLongs("_NET_WORKAREA", 4 * 64);
    std::vector<long> desktop = readLongs("_NET_CURRENT_DESKTOP", 1);
    // A missing current-desktop property counts as desktop 0.
    RECT rc = dui::x11::WorkAreaFromProperty(area.data(), area.size(), desktop.empty() ? 0 : desktop[0], width, height);
    const RECT screen{0, 0, width, height};
    // A work area equal to the whole screen is passed as null.
    Win32SetWorkArea(rc == screen ? nullptr : &rc);
}

// Watches the root window: the screen's size and the desktop's work area.
class ScreenWatcher : public duix11::XEventSink {
public:
    void Start(duix11::XConnection* x) {
        Display* dpy = x->GetDisplay();
        XWindowAttributes attrs{};
        XGetWindowAttributes(dpy, x->GetRoot(), &attrs);
        // The root mask this client already selected is kept, and structure and property events
        // are added to it.
        XSelectInput(dpy, x->GetRoot(), attrs.your_event_mask | StructureNotifyMask | PropertyChangeMask);
        // A non-positive root size falls back to the screen's display size.
        m_width = attrs.width > 0 ? attrs.width : DisplayWidth(dpy, x->GetScreen());
        m_height = attrs.height > 0 ? attrs.height : DisplayHeight(dpy, x->GetScreen());
        m_depth = attrs.depth;
        Win32SetScreenSize(m_width, m_height);
        ReadWorkArea(x, m_width, m_height);
        x->AddRootSink(this);
        XFlush(dpy);
    }
    void Stop(duix11::XConnection* x) {
        if (x != nullptr) x->RemoveRootSink(this);
    }
    void OnXEvent(const XEvent& event) override {
        duix11::XConnection* x = duix11::XConnection::Get();
        // Only root-window events matter here. A change to either work-area property rereads the
        // area, and a ConfigureNotify with a new positive size updates the screen size before
        // rereading the area against it.
        if (x == nullptr || event.xany.window != x->GetRoot()) return;
        if (event.type == PropertyNotify) {
            if (event.xproperty.atom == x->GetAtom("_NET_WORKAREA") ||
                event.xproperty.atom == x->GetAtom("_NET_CURRENT_DESKTOP"))
                ReadWorkArea(x, m_width, m_height);
            return;
        }
        if (event.type != ConfigureNotify) return;
        const int cx = event.xconfigure.width;
        const int cy = event.xconfigure.height;
        if (cx <= 0 || cy <= 0 || (cx == m_width && cy == m_height)) return;
        m_width = cx;
        m_height = cy;
        Win32SetScreenSize(cx, cy);
        ReadWorkArea(x, cx, cy);
        // Width and height are packed as unsigned words. wParam carries the depth read at Start,
        // or 24 if Start never ran.
        const LPARAM size = static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(cx)) |
                                                (static_cast<DWORD>(static_cast<WORD>(cy)) << 16));
        const DWORD self = GetCurrentThreadId();
        for (const Win32WindowInfo& w : Win32EnumTopLevelWindows()) {
            // Windows of other threads get it through their queue: this thread must not wait
            // on them while it serves the display.
            if (w.threadId == self) ::SendMessageW(w.hwnd, WM_DISPLAYCHANGE, static_cast<WPARAM>(m_depth), size);
            else ::PostMessageW(w.hwnd, WM_DISPLAYCHANGE, static_cast<WPARAM>(m_depth), size);
        }
    }

private:
    int m_width = 0;
    int m_height = 0;
    int m_depth = 24;
};

ScreenWatcher g_screen;

// Forwards window-layer changes to the host of the window concerned. Windows without a host are
// ignored.
class WindowObserver : public Win32WindowHost {
public:
    void WindowShown(HWND hwnd, bool visible) override {
        if (CUIHostX11* host = FindHost(hwnd)) host->Show(visible);
    }
    void WindowMoved(HWND hwnd, const RECT& rc) override {
        if (CUIHostX11* host = FindHost(hwnd)) host->Place(rc);
    }
    void WindowTextChanged(HWND hwnd) override {
        if (CUIHostX11* host = FindHost(hwnd)) host->SetTitle();
    }
    void WindowInvalidated(HWND hwnd) override {
        if (CUIHostX11* host = FindHost(hwnd)) {
            // Any invalidation from the window layer marks the whole client area.
            SIZE size = host->GetClientSize();
            host->Invalidate(RECT{0, 0, size.cx, size.cy});
        }
    }
    void WindowDestroyed(HWND hwnd) override {
        if (CUIHostX11* host = FindHost(hwnd)) host->Destroyed();
    }
    void ClassCursorChanged(HWND) override {
        // The class is shared: every window of it may show the new cursor.
        for (auto& entry : Hosts()) entry.second->ApplyClassCursor();
    }
};

WindowObserver g_observer;

void ServiceAll() {
    ++g_wakeups;
    uint64_t count = 0;
    // The counter is read back to zero before servicing, so a wake posted while hosts are being
    // serviced makes the descriptor readable again and causes another pass.
    ssize_t n = read(g_wakeFd, &count, sizeof(count));
    (void)n;
    // Copy: servicing may create or destroy windows.
    std::vector<HWND> handles;
    for (auto& entry : Hosts()) handles.push_back(entry.first);
    for (HWND hwnd : handles) {
        // Looking each handle up again skips a host destroyed earlier in the same pass.
        if (CUIHostX11* host = FindHost(hwnd)) host->Service();
    }
}

// A two-colour X cursor from a cursor file's PNG: dark pixels black, light ones white, the
// alpha channel as the mask. 0 when the PNG does not decode.
unsigned long CursorFromPng(duix11::XConnection* x, unsigned long window, const Win32CursorImage& image) {
    struct Reader {
        const std::vector<unsigned char>* bytes;
        std::size_t pos;
    } reader{&image.png, 0};
    cairo_surface_t* png = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) -> cairo_status_t {
            auto* r = static_cast<Reader*>(closure);
            // A read past the end of the bytes fails the decode instead of copying a short block.
            if (r->bytes->size() - r->pos < length) return CAIRO_STATUS_READ_ERROR;
            std::copy_n(r->bytes->data() + r->pos, length, data);
            r->pos += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    unsigned long cursor = 0;
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(png);
        const int w = cairo_image_surface_get_width(png);
        const int h = cairo_image_surface_get_height(png);
        const int stride = cairo_image_surface_get_stride(png);
        const unsigned char* data = cairo_image_surface_get_data(png);
        // X bitmaps pack 8 pixels per byte, with each row padded to a whole byte, and pixel xx
        // sets bit xx%8 of byte xx/8. A width of 20 needs 3 bytes per row.
        const int rowBytes = (w + 7) / 8;
        std::vector<char> source(static_cast<std::size_t>(rowBytes) * h, 0);
        std::vector<char> mask(source.size(), 0);
        for (int yy = 0; yy < h; ++yy) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::size_t>(stride) * yy);
            for (int xx = 0; xx < w; ++xx) {
                const uint32_t px = row[xx];
                const unsigned a = px >> 24;
                // Pixels below half opacity stay out of the mask and show as transparent.
                if (a < 128) continue;
                // Premultiplied: compare against half the alpha.
                const unsigned lum = (((px >> 16) & 0xFF) * 3 + ((px >> 8) & 0xFF) * 6 + (px & 0xFF)) / 10;
                const std::size_t at = static_cast<std::size_t>(yy) * rowBytes + xx / 8;
                mask[at] = static_cast<char>(mask[at] | (1 << (xx % 8)));
                if (lum * 2 < a) source[at] = static_cast<char>(source[at] | (1 << (xx % 8)));
            }
        }
        Display* dpy = x->GetDisplay();
        Pixmap src = XCreateBitmapFromData(dpy, window, source.data(), static_cast<unsigned>(w), static_cast<unsigned>(h));
        Pixmap msk = XCreateBitmapFromData(dpy, window, mask.data(), static_cast<unsigned>(w), static_cast<unsigned>(h));
        XColor black{};
        XColor white{};
        white.red = white.green = white.blue = 0xFFFF;
        // The hot spot is clamped into the image so the cursor is created even when the file's hot
        // spot lies outside it.
        cursor = XCreatePixmapCursor(dpy, src, msk, &black, &white,
                                     static_cast<unsigned>(std::clamp<LONG>(image.hotSpot.x, 0, w - 1)),
                                     static_cast<unsigned>(std::clamp<LONG>(image.hotSpot.y, 0, h - 1)));
        XFreePixmap(dpy, src);
        XFreePixmap(dpy, msk);
    }
    cairo_surface_destroy(png);
    return cursor;
}

// Packs the size as unsigned 16-bit words, width low and height high.
LPARAM PackSize(int cx, int cy) {
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(cx)) | (static_cast<DWORD>(static_cast<WORD>(cy)) << 16));
}

}  // namespace

bool UIInstallX11Host() {
    duix11::XConnection* x = duix11::XConnection::Get();
    // Without an X connection, nothing is installed and false is returned.
    if (x == nullptr) return false;
    // The eventfd is created only when none exists, so installing twice reuses it.
    if (g_wakeFd < 0) g_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    g_screen.Start(x);
    g_xFd = x->GetFd();
    // The X descriptor's handler dispatches what the connection has read. The predicate also makes
    // the loop dispatch events Xlib already queued when the descriptor itself is quiet.
    Win32AddLoopFd(
        g_xFd,
        [] {
            ++g_wakeups;
            if (duix11::XConnection* conn = duix11::XConnection::Get()) conn->DispatchPending();
        },
        [] {
            // Xlib may hold events it already read: those must not wait for the descriptor.
            duix11::XConnection* conn = duix11::XConnection::Get();
            return conn != nullptr && XEventsQueued(conn->GetDisplay(), QueuedAlready) > 0;
        });
    Win32AddLoopFd(g_wakeFd, [] { ServiceAll(); });
    Win32SetWindowHost(&g_observer);
    CPaintManagerUI::SetHostFactory([](HWND hwnd, CPaintManagerUI& pm) -> std::unique_ptr<IUIHost> {
        duix11::XConnection* conn = duix11::XConnection::Get();
        // The factory gives no host for a null HWND or when the connection is gone.
        if (conn == nullptr || hwnd == nullptr) return nullptr;
        return std::make_unique<CUIHostX11>(hwnd, pm, conn);
    });
    return true;
}

// Undoes installation, removing the factory first so no new host is created meanwhile. Both
// descriptors leave the loop, the eventfd is closed, and both globals return to -1 so a later
// install starts afresh.
void UIUninstallX11Host() {
    CPaintManagerUI::SetHostFactory(nullptr);
    Win32SetWindowHost(nullptr);
    g_screen.Stop(duix11::XConnection::Get());
    if (g_xFd >= 0) Win32RemoveLoopFd(g_xFd);
    if (g_wakeFd >= 0) {
        Win32RemoveLoopFd(g_wakeFd);
        close(g_wakeFd);
    }
    g_xFd = g_wakeFd = -1;
}

unsigned long UIX11LoopWakeups() { return g_wakeups.load(); }

int UIGetScreenDpi() {
    duix11::XConnection* x = duix11::XConnection::Get();
    // Without a connection, the DPI is 96.
    if (x == nullptr) return 96;
    Display* dpy = x->GetDisplay();
    std::string xftDpi;
    if (char* resources = XResourceManagerString(dpy)) {
        XrmInitialize();
        XrmDatabase db = XrmGetStringDatabase(resources);
        char* type = nullptr;
        XrmValue value{};
        // The Xft.dpi value is copied without its last byte. When the value is unset, null is
        // passed, together with the screen's width in pixels and in millimetres.
        if (db != nullptr && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
            xftDpi.assign(value.addr, value.size > 0 ? value.size - 1 : 0);
        if (db != nullptr) XrmDestroyDatabase(db);
    }
    return dui::x11::DpiFromXSettings(xftDpi.empty() ? nullptr : xftDpi.c_str(),
                                      DisplayWidth(dpy, x->GetScreen()), DisplayWidthMM(dpy, x->GetScreen()));
}

// ---- the host ----

CUIHostX11::CUIHostX11(HWND hwnd, CPaintManagerUI& pm, duix11::XConnection* x)
    : m_hwnd(hwnd), m_pm(pm), m_x(x) {
    Display* dpy = m_x->GetDisplay();
    RECT rc{0, 0, 0, 0};
    if (hwnd != nullptr) ::GetWindowRect(hwnd, &rc);
    // The size is taken from the window's rectangle and is at least 1x1.
    m_size = SIZE{std::max<LONG>(1, rc.right - rc.left), std::max<LONG>(1, rc.bottom - rc.top)};
    // A child window lives inside its parent's X window, placed relative to it; the window
    // manager never sees it.
    unsigned long xParent = m_x->GetRoot();
    // Only a child whose parent already has an X window is nested inside it. Any other window
    // becomes a top-level X window at its screen position.
    if (hwnd != nullptr && (static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_STYLE)) & WS_CHILD) != 0) {
        if (CUIHostX11* parent = FindHost(::GetParent(hwnd)); parent != nullptr && parent->m_window != 0) {
            m_parentHwnd = ::GetParent(hwnd);
            xParent = parent->m_window;
            rc = RelativeToParent(rc);
        }
    }
    XSetWindowAttributes attrs{};
    attrs.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                       PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask | StructureNotifyMask;
    // With no background and north-west bit gravity, the server keeps the existing pixels on
    // resize and does not clear exposed areas before the next paint.
    attrs.bit_gravity = NorthWestGravity;
    attrs.background_pixmap = None;
    m_window = XCreateWindow(dpy, xParent, rc.left, rc.top, static_cast<unsigned>(m_size.cx),
                             static_cast<unsigned>(m_size.cy), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWEventMask | CWBitGravity | CWBackPixmap, &attrs);
    // Top-level windows only: they take part in WM_DELETE_WINDOW, hint their requested position
    // and size to the window manager, and get class and type hints.
    if (m_parentHwnd == nullptr) {
        Atom protocols[] = {m_x->GetAtom("WM_DELETE_WINDOW")};
        XSetWMProtocols(dpy, m_window, protocols, 1);
        XSizeHints hints{};
        hints.flags = PPosition | PSize;
        hints.x = rc.left;
        hints.y = rc.top;
        hints.width = m_size.cx;
        hints.height = m_size.cy;
        XSetWMNormalHints(dpy, m_window, &hints);
        XClassHint klass{const_cast<char*>("corvane"), const_cast<char*>("Corvane")};
        XSetClassHint(dpy, m_window, &klass);
        ApplyWindowTypeHints();
    }
    m_x->Register(m_window, this);
    // The host enters the map before Show, so the wake that Show triggers reaches it through
    // ServiceAll.
    if (hwnd != nullptr) Hosts()[hwnd] = this;
    SetTitle();
    ApplyClassCursor();
    if (hwnd != nullptr && ::IsWindowVisible(hwnd)) Show(true);
    XFlush(dpy);
}

CUIHostX11::~CUIHostX11() {
    // Kills every host timer and the hover timer on the HWND and removes every map entry that
    // points to this host, under whatever handle. It detaches from the manager if still attached,
    // then destroys the X window; Destroyed returns at once if that already happened.
    HWND hwnd = m_hwnd;
    {
        std::lock_guard<std::mutex> guard(m_timerLock);
        for (UINT id : m_timers) {
            if (hwnd != nullptr) ::KillTimer(hwnd, id | kHostTimerBit);
        }
        m_timers.clear();
    }
    if (hwnd != nullptr) ::KillTimer(hwnd, kHoverTimerId);
    for (auto it = Hosts().begin(); it != Hosts().end();) {
        if (it->second == this) it = Hosts().erase(it);
        else ++it;
    }
    if (m_pm.GetHost() == this) m_pm.SetHost(nullptr);
    Destroyed();
}

void CUIHostX11::ApplyWindowTypeHints() {
    Display* dpy = m_x->GetDisplay();
    // Skinned windows draw their own caption: no decorations unless the style asks for one.
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(m_hwnd, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE));
    // Missing either caption bit gives a Motif hint that marks only the decorations field, with
    // every decoration bit clear.
    if ((style & kWsCaption) != kWsCaption) {
        long mwm[5] = {2 /* decorations field valid */, 0, 0, 0, 0};
        Atom motif = m_x->GetAtom("_MOTIF_WM_HINTS");
        XChangeProperty(dpy, m_window, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(mwm), 5);
    }
    std::vector<Atom> states;
    // A tool window gets the utility type and stays off the taskbar. A topmost window is kept
    // above others. The collected states replace the whole _NET_WM_STATE property.
    if ((exStyle & WS_EX_TOOLWINDOW) != 0) {
        Atom type = m_x->GetAtom("_NET_WM_WINDOW_TYPE_UTILITY");
        XChangeProperty(dpy, m_window, m_x->GetAtom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&type), 1);
        states.push_back(m_x->GetAtom("_NET_WM_STATE_SKIP_TASKBAR"));
    }
    if ((exStyle & WS_EX_TOPMOST) != 0) states.push_back(m_x->GetAtom("_NET_WM_STATE_ABOVE"));
    if (!states.empty()) {
        XChangeProperty(dpy, m_window, m_x->GetAtom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
    }
}

HWND CUIHostX11::GetHWND() const { return m_hwnd; }

void CUIHostX11::ArmHover(bool arm) {
    if (m_hwnd == nullptr) return;
    // One-shot and only between the pointer arriving and the hover: nothing runs while the
    // pointer is elsewhere or after the hover was reported.
    if (arm) ::SetTimer(m_hwnd, kHoverTimerId, dui::x11::kHoverTimeMs, &HoverTimerProc);
    else ::KillTimer(m_hwnd, kHoverTimerId);
}

void CUIHostX11::FireHover() {
    // The one-shot timer is disarmed first. The tracker decides whether a hover is due, and the
    // message carries the tracker's point and the key state from the last pointer event.
    ArmHover(false);
    if (!m_hover.Fire()) return;
    const LPARAM at = static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(m_hover.X())) |
                                          (static_cast<DWORD>(static_cast<WORD>(m_hover.Y())) << 16));
    Deliver(WM_MOUSEHOVER, m_hoverKeys, at);
}

void CUIHostX11::TrackHover() {
    // The tracker's answer decides whether the hover timer starts again.
    if (m_hover.Track()) ArmHover(true);
}

void CUIHostX11::PointerAt(int x, int y, int rootX, int rootY, unsigned int state) {
    // Keeps the offset from client to root coordinates for placing tooltips: client x 10 at root x
    // 310 gives an offset of 300.
    m_rootDX = rootX - x;
    m_rootDY = rootY - y;
    m_hoverKeys = dui::x11::MouseKeyStateFromX(state);
    if (m_hover.Move(x, y)) ArmHover(true);
}

void CUIHostX11::ShowToolTip(LPCTSTR title, LPCTSTR text, POINT pt) {
    // Only a mapped window shows a tooltip. The tooltip window is created on first use and placed
    // at the client point shifted by the last root offset.
    if (m_window == 0 || !m_mapped) return;
    if (!m_tip) m_tip = std::make_unique<CUIToolTipX11>(m_x, m_pm);
    m_tip->Show(title != nullptr ? std::wstring(title) : std::wstring(),
                text != nullptr ? std::wstring(text) : std::wstring(), pt.x + m_rootDX, pt.y + m_rootDY);
}

void CUIHostX11::HideToolTip() {
    if (m_tip) m_tip->Hide();
}

void CUIHostX11::Activate(bool active) {
    // Only a real change of state is acted on, so repeated FocusIn events do not send WM_ACTIVATE
    // again. On deactivation, the active window is cleared only if it is still this one.
    if (active == m_active || m_hwnd == nullptr) return;
    m_active = active;
    if (active) ::SetActiveWindow(m_hwnd);
    else if (::GetActiveWindow() == m_hwnd) ::SetActiveWindow(nullptr);
    Deliver(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

void CUIHostX11::Invalidate(const RECT& rc) {
    RECT r{std::max<LONG>(0, rc.left), std::max<LONG>(0, rc.top), std::min<LONG>(m_size.cx, rc.right),
           std::min<LONG>(m_size.cy, rc.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return;
    // When nothing was dirty, the clipped rectangle replaces the stored one instead of being
    // joined to it. PaintDirty empties m_dirty, so the first invalidation after a paint writes the
    // eventfd again.
    const bool wasClean = m_dirty.right <= m_dirty.left || m_dirty.bottom <= m_dirty.top;
    CDuiRect d(m_dirty);
    if (wasClean) d = r;
    else d.Join(r);
    m_dirty = d;
    // One wake-up per batch of invalidations; the paint happens when the loop comes round.
    if (wasClean) WakeLoop();
}

void CUIHostX11::ArmTimer(UINT id, UINT elapseMs) {
    HWND hwnd = m_hwnd;
    if (hwnd == nullptr) return;
    {
        std::lock_guard<std::mutex> guard(m_timerLock);
        // The id is recorded before SetTimer so that FireTimer recognises the first tick. The
        // window-level id carries the host bit, and the period is at least 1 ms.
        m_timers.insert(id);
    }
    ::SetTimer(hwnd, id | kHostTimerBit, std::max<UINT>(1, elapseMs), &HostTimerProc);
}

void CUIHostX11::DisarmTimer(UINT id) {
    HWND hwnd = m_hwnd;
    {
        std::lock_guard<std::mutex> guard(m_timerLock);
        m_timers.erase(id);
    }
    if (hwnd != nullptr) ::KillTimer(hwnd, id | kHostTimerBit);
}

void CUIHostX11::FireTimer(UINT id) {
    {
        std::lock_guard<std::mutex> guard(m_timerLock);
        if (m_timers.count(id) == 0) return;  // disarmed after it was queued
    }
    Deliver(duimsg::kTimer, id, 0);
}

void CUIHostX11::PostWake() {
    // The atomic flag merges several posts into one kAppNotify at the next Service.
    m_woken = true;
    WakeLoop();
}

void CUIHostX11::Service() {
    // Posted work runs first because it may change the layout. A pending manager update then marks
    // everything dirty, and painting comes last.
    if (m_woken.exchange(false)) Deliver(duimsg::kAppNotify, 0, 0);
    if (m_pm.IsUpdateNeeded()) Invalidate(RECT{0, 0, m_size.cx, m_size.cy});
    PaintDirty();
}

void CUIHostX11::PaintDirty() {
    // An unmapped window returns here with its dirty rectangle intact, so that area is still
    // painted after the window is mapped.
    if (!m_mapped || m_window == 0) return;
    RECT dirty = m_dirty;
    if (dirty.right <= dirty.left || dirty.bottom <= dirty.top) return;
    // The rectangle is cleared before layout and painting, so invalidations raised during them
    // start a new batch and wake the loop again.
    m_dirty = RECT{0, 0, 0, 0};
    m_pm.UpdateLayout();
    Display* dpy = m_x->GetDisplay();
    const int w = dirty.right - dirty.left, h = dirty.bottom - dirty.top;
    // Painted in client memory first, so the window never shows a half-drawn frame.
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(frame);
    // Translating by the dirty origin lets the manager paint in client coordinates into a frame
    // the size of the dirty area. The white fill is the background beneath its drawing.
    cairo_translate(cr, -dirty.left, -dirty.top);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    m_pm.Paint(cr, dirty);
    cairo_destroy(cr);
    m_x->PutFrame(m_window, frame, dirty.left, dirty.top);
    cairo_surface_destroy(frame);
    XFlush(dpy);
}

void CUIHostX11::SetCapture(bool capture) {
    // While captured, the pointer is grabbed for press, release and motion. An unchanged state, or
    // a host without an X window, does nothing.
    if (capture == m_captured || m_window == 0) return;
    m_captured = capture;
    Display* dpy = m_x->GetDisplay();
    if (capture) {
        XGrabPointer(dpy, m_window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime);
    } else {
        XUngrabPointer(dpy, CurrentTime);
    }
    XFlush(dpy);
}

RECT CUIHostX11::RelativeToParent(const RECT& screen) const {
    // Example: a child at screen {110,220,...} inside a parent whose rectangle starts at (100,200)
    // gives {10,20,...}.
    RECT parent{0, 0, 0, 0};
    ::GetWindowRect(m_parentHwnd, &parent);
    return RECT{screen.left - parent.left, screen.top - parent.top, screen.right - parent.left,
                screen.bottom - parent.top};
}

void CUIHostX11::ApplyClassCursor() {
    if (m_window == 0 || m_hwnd == nullptr) return;
    const auto handle = static_cast<LONG_PTR>(::GetClassLongW(m_hwnd, GCL_HCURSOR));
    // An unchanged class cursor handle is skipped. Otherwise the old X cursor is freed and a new
    // one is built from the cursor's PNG; it stays 0 when the image is missing or does not decode,
    // and the window then falls back to the font cursor.
    if (handle == m_classCursorHandle) return;
    m_classCursorHandle = handle;
    Display* dpy = m_x->GetDisplay();
    if (m_classCursor != 0) XFreeCursor(dpy, m_classCursor);
    m_classCursor = 0;
    Win32CursorImage image;
    if (handle != 0 && Win32GetCursorImage(reinterpret_cast<HCURSOR>(handle), image))
        m_classCursor = CursorFromPng(m_x, m_window, image);
    // The arrow a control asks for means "the window's own cursor", as the default window
    // procedure gives the class cursor.
    if (m_cursorShape == UICursor::Arrow) {
        XDefineCursor(dpy, m_window, m_classCursor != 0 ? m_classCursor : m_cursor);
        XFlush(dpy);
    }
}

void CUIHostX11::SetCursor(UICursor cursor) {
    if (m_window == 0) return;
    // Arrow with a class cursor shows the class cursor and leaves m_cursor untouched.
    if (cursor == UICursor::Arrow && m_classCursor != 0) {
        if (m_cursorShape != cursor) {
            m_cursorShape = cursor;
            XDefineCursor(m_x->GetDisplay(), m_window, m_classCursor);
            XFlush(m_x->GetDisplay());
        }
        return;
    }
    // For other shapes, or Arrow without a class cursor, m_cursor is replaced by a font cursor for
    // the shape. Repeating the current shape is skipped only once a font cursor exists.
    if (cursor == m_cursorShape && m_cursor != 0) return;
    m_cursorShape = cursor;
    const LONG_PTR idc = UICursorToId(cursor);
    Display* dpy = m_x->GetDisplay();
    if (m_cursor != 0) XFreeCursor(dpy, m_cursor);
    m_cursor = XCreateFontCursor(dpy, dui::x11::CursorShapeFromId(idc));
    XDefineCursor(dpy, m_window, m_cursor);
    XFlush(dpy);
}

void CUIHostX11::Show(bool visible) {
    if (m_window == 0 || visible == m_mapped) return;
    Display* dpy = m_x->GetDisplay();
    if (visible) {
        XMapRaised(dpy, m_window);
        m_mapped = true;
        Invalidate(RECT{0, 0, m_size.cx, m_size.cy});
        // What was invalidated while hidden woke nobody (painting waits for the map): wake now.
        WakeLoop();
    } else {
        // Hiding drops the tooltip, the hover state and the hover timer, so nothing fires for an
        // invisible window.
        HideToolTip();
        m_hover.Leave();
        ArmHover(false);
        XUnmapWindow(dpy, m_window);
        m_mapped = false;
    }
    XFlush(dpy);
}

void CUIHostX11::Place(const RECT& screenRect) {
    // m_inConfigure is set while a ConfigureNotify is being reported to the window layer, so that
    // the echoed move is not sent back to the server.
    if (m_window == 0 || m_inConfigure) return;
    const RECT rc = m_parentHwnd != nullptr ? RelativeToParent(screenRect) : screenRect;
    const int cx = std::max<LONG>(1, rc.right - rc.left);
    const int cy = std::max<LONG>(1, rc.bottom - rc.top);
    Display* dpy = m_x->GetDisplay();
    XMoveResizeWindow(dpy, m_window, rc.left, rc.top, static_cast<unsigned>(cx), static_cast<unsigned>(cy));
    XFlush(dpy);
    // A new size is delivered as kSize and marks the whole client area dirty.
    if (cx != m_size.cx || cy != m_size.cy) {
        m_size = SIZE{cx, cy};
        Deliver(duimsg::kSize, 0, PackSize(cx, cy));
        Invalidate(RECT{0, 0, cx, cy});
    }
}

void CUIHostX11::SetTitle() {
    HWND hwnd = m_hwnd;
    if (m_window == 0 || hwnd == nullptr) return;
    // The title is read into a 512-character buffer, so longer text is cut. It is stored both as
    // the UTF-8 _NET_WM_NAME and through XStoreName.
    wchar_t buffer[512] = {};
    ::GetWindowTextW(hwnd, buffer, 512);
    std::string utf8;
    textconv::EncodeUtf8(buffer, utf8);
    Display* dpy = m_x->GetDisplay();
    XChangeProperty(dpy, m_window, m_x->GetAtom("_NET_WM_NAME"), m_x->GetAtom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    XStoreName(dpy, m_window, utf8.c_str());
    XFlush(dpy);
}

void CUIHostX11::Destroyed() {
    // Zeroing m_window makes repeated calls return at once. The first call releases the tooltip,
    // hover, registration, both cursors and any pointer grab before destroying the X window.
    if (m_window == 0) return;
    m_tip.reset();
    m_hover.Leave();
    ArmHover(false);
    Display* dpy = m_x->GetDisplay();
    m_x->Unregister(m_window);
    if (m_cursor != 0) XFreeCursor(dpy, m_cursor);
    m_cursor = 0;
    if (m_classCursor != 0) XFreeCursor(dpy, m_classCursor);
    m_classCursor = 0;
    if (m_captured) XUngrabPointer(dpy, CurrentTime);
    XDestroyWindow(dpy, m_window);
    XFlush(dpy);
    m_window = 0;
    m_mapped = false;
}

bool CUIHostX11::StartCaptionDrag(const XButtonEvent& b) {
    // A press on the skin's caption strip, away from the controls there, moves the window:
    // skinned windows have no title bar of the window manager's.
    RECT caption = m_pm.GetCaptionRect();
    // A caption strip of zero height disables dragging.
    if (caption.bottom <= 0) return false;
    // caption.right is an inset from the right edge: with a width of 400 and right 100, only
    // presses at x below 300 count.
    if (b.y < caption.top || b.y >= caption.bottom || b.x < caption.left || b.x >= m_size.cx - caption.right) return false;
    CControlUI* hit = m_pm.FindControl(POINT{b.x, b.y});
    // Controls with flags, and buttons, keep the press for themselves.
    if (hit != nullptr && (hit->GetControlFlags() != 0 || hit->GetInterface(DUI_CTR_BUTTON) != nullptr)) return false;
    Display* dpy = m_x->GetDisplay();
    // The pointer is ungrabbed so the window manager can take it. Returning true tells the caller
    // the press was used up.
    XUngrabPointer(dpy, CurrentTime);
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = m_window;
    ev.xclient.message_type = m_x->GetAtom("_NET_WM_MOVERESIZE");
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = b.x_root;
    ev.xclient.data.l[1] = b.y_root;
    ev.xclient.data.l[2] = 8;  // move
    ev.xclient.data.l[3] = 1;  // with button 1
    ev.xclient.data.l[4] = 1;  // asked for by an application
    XSendEvent(dpy, m_x->GetRoot(), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(dpy);
    return true;
}

// The message is sent synchronously to the HWND, so the handler runs, and may destroy the window
// and this host, before Deliver returns.
LRESULT CUIHostX11::Deliver(UINT msg, WPARAM wParam, LPARAM lParam) { return ::SendMessageW(m_hwnd, msg, wParam, lParam); }

void CUIHostX11::OnXEvent(const XEvent& event) {
    Display* dpy = m_x->GetDisplay();
    // A disabled window (an owner under a modal one) takes no pointer or key input.
    switch (event.type) {
    case EnterNotify:
    case MotionNotify:
    case ButtonPress:
    case ButtonRelease:
    case KeyPress:
    case KeyRelease:
        if (m_hwnd != nullptr && !::IsWindowEnabled(m_hwnd)) return;
        break;
    default: break;
    }
    switch (event.type) {
    case Expose:
        Invalidate(RECT{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                        event.xexpose.y + event.xexpose.height});
        break;
    case ConfigureNotify: {
        const int cx = event.xconfigure.width;
        const int cy = event.xconfigure.height;
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        // The client origin is translated to root coordinates for the window layer.
        XTranslateCoordinates(dpy, m_window, m_x->GetRoot(), 0, 0, &rootX, &rootY, &child);
        HWND hwnd = m_hwnd;
        // Only the window manager moves top-level windows behind our back; a child is where
        // the window layer put it.
        if (hwnd != nullptr && m_parentHwnd == nullptr) {
            // Tell the window system layer where the window manager put us, without echo.
            m_inConfigure = true;
            ::SetWindowPos(hwnd, nullptr, rootX, rootY, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
            m_inConfigure = false;
        }
        // Only a change of size is delivered as kSize, followed by a full repaint. A plain move
        // sends nothing here.
        if (cx != m_size.cx || cy != m_size.cy) {
            m_size = SIZE{cx, cy};
            Deliver(duimsg::kSize, 0, PackSize(cx, cy));
            Invalidate(RECT{0, 0, cx, cy});
        }
        break;
    }
    case MapNotify:
        m_mapped = true;
        // Transient tool windows (menus, boxes, dialogs) take the keyboard when they appear.
        if (m_parentHwnd == nullptr &&
            (static_cast<DWORD>(::GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE)) & WS_EX_TOOLWINDOW) != 0) {
            XSetInputFocus(dpy, m_window, RevertToParent, CurrentTime);
            m_takingFocus = true;
        }
        break;
    case UnmapNotify:
        m_mapped = false;
        HideToolTip();
        break;
    case FocusIn:
        if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed) {
            // Focus that only follows the pointer (no one set it) does not activate.
            if (event.xfocus.detail != NotifyPointer) {
                m_takingFocus = false;
                Activate(true);
            }
            Deliver(duimsg::kSetFocus, 0, 0);
        }
        break;
    case FocusOut:
        // The pointer's focus gives way to the focus this window asked for.
        if (m_takingFocus && event.xfocus.detail == NotifyPointer) break;
        if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed) {
            if (event.xfocus.detail != NotifyPointer) Activate(false);
            Deliver(duimsg::kKillFocus, 0, 0);
        }
        break;
    case EnterNotify:
        if (event.xcrossing.mode == NotifyNormal)
            PointerAt(event.xcrossing.x, event.xcrossing.y, event.xcrossing.x_root, event.xcrossing.y_root,
                      event.xcrossing.state);
        break;
    case LeaveNotify:
        if (event.xcrossing.mode == NotifyNormal) {
            m_hover.Leave();
            ArmHover(false);
            HideToolTip();
            Deliver(duimsg::kMouseLeave, 0, 0);
        }
        break;
    case MotionNotify: {
        // Only the latest position of a burst of motion matters.
        XEvent latest = event;
        while (XCheckTypedWindowEvent(dpy, m_window, MotionNotify, &latest)) {
        }
        auto m = dui::x11::MotionMessage(latest.xmotion.state, latest.xmotion.x, latest.xmotion.y);
        // The window layer's cursor position is updated from root coordinates before the message
        // is delivered.
        Win32SetCursorPos(latest.xmotion.x_root, latest.xmotion.y_root);
        PointerAt(latest.xmotion.x, latest.xmotion.y, latest.xmotion.x_root, latest.xmotion.y_root,
                  latest.xmotion.state);
        Deliver(m.message, m.wParam, m.lParam);
        break;
    }
    case ButtonPress:
    case ButtonRelease: {
        const XButtonEvent& b = event.xbutton;
        const bool press = event.type == ButtonPress;
        bool dbl = false;
        // Only buttons 1 to 3 take part. A press of the same button within 500 ms and 4 pixels of
        // the previous armed press is a double click, which disarms so that a third press starts
        // afresh. Presses at t=1000 and t=1400 at (10,10) and (12,13) make a double click; a third
        // at t=1600 is single.
        if (press && b.button <= 3) {
            dbl = m_clickArmed && b.button == m_lastButton && b.time - m_lastPress <= 500 &&
                  std::abs(b.x - m_lastX) <= 4 && std::abs(b.y - m_lastY) <= 4;
            m_clickArmed = !dbl;
            m_lastButton = b.button;
            m_lastPress = b.time;
            m_lastX = b.x;
            m_lastY = b.y;
        }
        Win32SetCursorPos(b.x_root, b.y_root);
        if (press) HideToolTip();
        // Only a single left press may start a caption drag, and when it does, no button message
        // is delivered.
        if (press && b.button == 1 && !dbl && StartCaptionDrag(b)) break;
        auto m = dui::x11::ButtonMessage(press, b.button, b.state, b.x, b.y, dbl);
        if (m.message != 0) Deliver(m.message, m.wParam, m.lParam);
        break;
    }
    case KeyPress:
    case KeyRelease: {
        XKeyEvent key = event.xkey;
        const bool press = event.type == KeyPress;
        // X reports auto-repeat as a release followed at once by a press: drop the release.
        if (!press && XEventsQueued(dpy, QueuedAfterReading) > 0) {
            XEvent next;
            XPeekEvent(dpy, &next);
            if (next.type == KeyPress && next.xkey.time == key.time && next.xkey.keycode == key.keycode) {
                // The flag marks the next press as a repeat for KeyMessage. It is cleared after
                // every key that is delivered.
                m_autoRepeat = true;
                break;
            }
        }
        char text[32] = {};
        KeySym keysym = 0;
        // One byte of the buffer is held back so the text always ends in a zero.
        int n = XLookupString(&key, text, sizeof(text) - 1, &keysym, nullptr);
        auto m = dui::x11::KeyMessage(press, press && m_autoRepeat, keysym, key.keycode, key.state);
        m_autoRepeat = false;
        if (press) HideToolTip();
        const HWND hwnd = m_hwnd;
        Deliver(m.message, m.wParam, m.lParam);
        // Alt+F4 may have closed the window, and this host with it.
        if (!::IsWindow(hwnd)) break;
        // Characters typed with Alt are menu keys, not text (WM_SYSCHAR).
        const UINT charMessage = m.message == WM_SYSKEYDOWN ? WM_SYSCHAR : duimsg::kChar;
        if (press) {
            // Latin-1 text from the lookup; other keysyms that carry a Unicode value.
            if (n > 0) {
                for (int i = 0; i < n; ++i) {
                    auto ch = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
                    // Control characters other than Enter, Backspace and Tab are not delivered.
                    if (ch >= 0x20 || ch == L'\r' || ch == L'\b' || ch == L'\t') Deliver(charMessage, ch, 1);
                }
            } else if ((keysym & 0xFF000000u) == 0x01000000u) {
                Deliver(charMessage, static_cast<WPARAM>(keysym & 0x00FFFFFFu), 1);
            }
        }
        break;
    }
    case ClientMessage:
        // The window manager's close button arrives as the system's close command, so a window
        // sees it as it sees Alt+F4.
        if (static_cast<Atom>(event.xclient.data.l[0]) == m_x->GetAtom("WM_DELETE_WINDOW")) {
            Deliver(WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        break;
    default: break;
    }
}
