/*
 * Puts an icon in an XEmbed system tray and turns clicks on it into Win32-style mouse messages for
 * an owner window. CTrayIcon keeps the window, icon id, callback message and tip, and owns one
 * TrayDock while created. TrayDock creates the 24-pixel embed window, asks the screen's tray
 * manager to dock it, and listens on the root window for a manager that starts later. Button
 * events on the icon become messages passed back through CTrayIcon::Deliver to the sink, by
 * default posted to the owner's queue. Icon images are PNG paths kept in a process-wide map by
 * icon id and read again on every paint.
 */
#include "platform/dui/UITrayIcon.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cmath>
#include <map>
#include <string>

#include "platform/dui/UIX11Display.h"
#include "platform/win32/text.h"
#include "platform/win32/window.h"

namespace {

// Opcode 0 of _NET_SYSTEM_TRAY_OPCODE is the dock request; flag 1 in _XEMBED_INFO asks the
// embedder to map the icon.
constexpr long kSystemTrayRequestDock = 0;
constexpr long kXEmbedMapped = 1;
constexpr int kIconSize = 24;
// Values sent as lParam, the Win32 mouse messages named in the header.
constexpr LPARAM kWmLButtonDown = 0x0201;
constexpr LPARAM kWmLButtonUp = 0x0202;
constexpr LPARAM kWmLButtonDblClk = 0x0203;
constexpr LPARAM kWmRButtonDown = 0x0204;
constexpr LPARAM kWmRButtonUp = 0x0205;
constexpr LPARAM kWmMButtonDown = 0x0207;
constexpr LPARAM kWmMButtonUp = 0x0208;

// Shared by all icons; a later SetIconFile for the same id replaces the path.
std::map<UINT, std::wstring>& IconFiles() {
    static std::map<UINT, std::wstring> files;
    return files;
}

std::string ToUtf8(const std::wstring& text) { return textconv::ToUtf8Lossy(text); }

}  // namespace

namespace duix11 {

// The X side of one tray icon: its embedded window and the watch for a tray manager.
class TrayDock : public XEventSink {
public:
    TrayDock(XConnection* x, CTrayIcon* owner) : m_x(x), m_owner(owner) {
        Display* dpy = m_x->GetDisplay();
        char name[64];
        // The selection name carries the screen number, e.g. screen 0 gives _NET_SYSTEM_TRAY_S0;
        // its owner is the tray manager.
        std::snprintf(name, sizeof(name), "_NET_SYSTEM_TRAY_S%d", m_x->GetScreen());
        m_selection = m_x->GetAtom(name);
        XSetWindowAttributes attrs{};
        attrs.event_mask = ButtonPressMask | ButtonReleaseMask | ExposureMask | StructureNotifyMask;
        attrs.background_pixel = 0;
        // Created unmapped on the root; the tray maps it once embedded, as the _XEMBED_INFO flag
        // below asks.
        m_window = XCreateWindow(dpy, m_x->GetRoot(), 0, 0, kIconSize, kIconSize, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWEventMask | CWBackPixel, &attrs);
        long info[2] = {0, kXEmbedMapped};
        XChangeProperty(dpy, m_window, m_x->GetAtom("_XEMBED_INFO"), m_x->GetAtom("_XEMBED_INFO"), 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(info), 2);
        XSizeHints hints{};
        // Minimum size hints ask the tray not to shrink the icon below 24x24.
        hints.flags = PMinSize;
        hints.min_width = hints.min_height = kIconSize;
        XSetWMNormalHints(dpy, m_window, &hints);
        // Registered before TryDock so the ReparentNotify from the tray reaches OnXEvent.
        m_x->Register(m_window, this);
        // A tray that starts later announces itself with a MANAGER message on the root window.
        XWindowAttributes rootAttrs;
        XGetWindowAttributes(dpy, m_x->GetRoot(), &rootAttrs);
        // Adds StructureNotifyMask to this client's existing root mask rather than replacing it,
        // so other root events still arrive.
        XSelectInput(dpy, m_x->GetRoot(), rootAttrs.your_event_mask | StructureNotifyMask);
        m_x->AddRootSink(this);
        // Reads the owner's tip, so CreateTrayIcon sets m_tip before constructing the dock.
        SetTip(m_owner->m_tip);
        TryDock();
    }

    ~TrayDock() override {
        // Root sink removed and window unregistered before destroying, so no later event reaches a
        // deleted dock.
        m_x->RemoveRootSink(this);
        m_x->Unregister(m_window);
        XDestroyWindow(m_x->GetDisplay(), m_window);
        XFlush(m_x->GetDisplay());
    }

    bool IsDocked() const { return m_docked; }
    Window GetWindow() const { return m_window; }

    void SetTip(const std::wstring& tip) {
        std::string utf8 = ToUtf8(tip);
        Display* dpy = m_x->GetDisplay();
        // The same UTF-8 bytes go to _NET_WM_NAME and, through XStoreName, to the legacy WM_NAME.
        XChangeProperty(dpy, m_window, m_x->GetAtom("_NET_WM_NAME"), m_x->GetAtom("UTF8_STRING"), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()),
                        static_cast<int>(utf8.size()));
        XStoreName(dpy, m_window, utf8.c_str());
        XFlush(dpy);
    }

    void OnXEvent(const XEvent& event) override {
        // Events of the icon window are handled here; any other event reaching this sink came
        // through the root sinks.
        if (event.xany.window == m_window) {
            switch (event.type) {
            case Expose:
                if (event.xexpose.count == 0) Paint();
                break;
            case ButtonPress:
            case ButtonRelease: OnButton(event.xbutton); break;
            case ReparentNotify:
                // Docked whenever the parent is not the root: the tray reparents the icon into its
                // own window, and a move back to the root clears the flag.
                m_docked = event.xreparent.parent != m_x->GetRoot();
                break;
            case DestroyNotify: m_docked = false; break;
            default: break;
            }
            return;
        }
        if (event.type == ClientMessage && event.xclient.message_type == m_x->GetAtom("MANAGER") &&
            static_cast<Atom>(event.xclient.data.l[1]) == m_selection) {
            TryDock();
        }
    }

private:
    void TryDock() {
        Display* dpy = m_x->GetDisplay();
        Window manager = XGetSelectionOwner(dpy, m_selection);
        // No tray yet: nothing is sent, and docking waits for a MANAGER message.
        if (manager == None) return;
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = manager;
        ev.xclient.message_type = m_x->GetAtom("_NET_SYSTEM_TRAY_OPCODE");
        ev.xclient.format = 32;
        // Dock request addressed to the manager window, with the icon window in data.l[2].
        ev.xclient.data.l[0] = CurrentTime;
        ev.xclient.data.l[1] = kSystemTrayRequestDock;
        ev.xclient.data.l[2] = static_cast<long>(m_window);
        XSendEvent(dpy, manager, False, NoEventMask, &ev);
        XFlush(dpy);
        m_requested = true;
    }

    void OnButton(const XButtonEvent& button) {
        bool press = button.type == ButtonPress;
        LPARAM message = 0;
        switch (button.button) {
        case 1:
            if (press) {
                // A left press within 500 ms of the recorded one is a double-click, and the record
                // is then cleared; e.g. presses at 1000, 1300 and 1600 ms give down, double-click,
                // down.
                bool dbl = m_lastLeftPress != 0 && button.time - m_lastLeftPress < 500;
                m_lastLeftPress = dbl ? 0 : button.time;
                message = dbl ? kWmLButtonDblClk : kWmLButtonDown;
            } else {
                message = kWmLButtonUp;
            }
            break;
        case 2: message = press ? kWmMButtonDown : kWmMButtonUp; break;
        case 3: message = press ? kWmRButtonDown : kWmRButtonUp; break;
        // Buttons other than 1 to 3 are ignored, with no cursor move and no message.
        default: return;
        }
        // The owner places its menu at the cursor: the press on the icon is where it is now.
        Win32SetCursorPos(button.x_root, button.y_root);
        m_owner->Deliver(message);
    }

    void Paint() {
        Display* dpy = m_x->GetDisplay();
        XWindowAttributes attrs;
        // The window may already be gone; then nothing is drawn.
        if (!XGetWindowAttributes(dpy, m_window, &attrs)) return;
        // Drawn in memory and put as the windows' frames are: an xlib surface would leave cairo
        // caches on the display for the life of the process.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, attrs.width, attrs.height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0, 0, 0);  // the window's background
        cairo_paint(cr);
        cairo_surface_t* image = nullptr;
        auto it = IconFiles().find(m_owner->m_iconId);
        if (it != IconFiles().end()) {
            // The PNG is loaded on each paint; a failed load falls back to the disc.
            image = cairo_image_surface_create_from_png(ToUtf8(it->second).c_str());
            if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(image);
                image = nullptr;
            }
        }
        if (image != nullptr) {
            int w = cairo_image_surface_get_width(image);
            int h = cairo_image_surface_get_height(image);
            if (w > 0 && h > 0) {
                // Stretched to fill the window, aspect not kept; e.g. a 48x48 PNG in a 24x24
                // window is scaled by 0.5.
                cairo_scale(cr, static_cast<double>(attrs.width) / w, static_cast<double>(attrs.height) / h);
                cairo_set_source_surface(cr, image, 0, 0);
                cairo_paint(cr);
            }
            cairo_surface_destroy(image);
        } else {
            // Disc of 80% of half the smaller side; a 24x24 window gives radius 9.6 centred at
            // (12, 12).
            double r = std::min(attrs.width, attrs.height) / 2.0;
            cairo_arc(cr, attrs.width / 2.0, attrs.height / 2.0, r * 0.8, 0, 2 * M_PI);
            cairo_set_source_rgb(cr, 0.0, 0.6, 1.0);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        m_x->PutFrame(m_window, surface, 0, 0);
        cairo_surface_destroy(surface);
        XFlush(dpy);
    }

    XConnection* m_x;
    CTrayIcon* m_owner;
    Atom m_selection = None;
    Window m_window = 0;
    bool m_requested = false;
    bool m_docked = false;
    Time m_lastLeftPress = 0;
};

}  // namespace duix11

CTrayIcon::CTrayIcon()
    : m_sink([](HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
          // With no window the message is dropped.
          if (hWnd != nullptr) ::PostMessageW(hWnd, message, wParam, lParam);
      }) {}

CTrayIcon::~CTrayIcon() { DeleteTrayIcon(); }

void CTrayIcon::CreateTrayIcon(HWND hWnd, UINT uIconIDResource, LPCWSTR lpszToolTipText, UINT uCallbackMessage) {
    // Any earlier dock is deleted first, so a second call replaces the icon; the fields are set
    // before TrayDock, whose constructor reads them.
    DeleteTrayIcon();
    m_hWnd = hWnd;
    m_iconId = uIconIDResource;
    m_message = uCallbackMessage != 0 ? uCallbackMessage : UIMSG_TRAYICON;
    m_tip = lpszToolTipText != nullptr ? lpszToolTipText : L"";
    m_created = true;
    // With no X display the icon counts as created but has no dock, so IsDocked stays false.
    if (duix11::XConnection* x = duix11::XConnection::Get()) m_dock = new duix11::TrayDock(x, this);
}

void CTrayIcon::DeleteTrayIcon() {
    delete m_dock;
    m_dock = nullptr;
    m_created = false;
}

// True only once the tray has reparented the icon window.
bool CTrayIcon::IsDocked() const { return m_dock != nullptr && m_dock->IsDocked(); }

void CTrayIcon::SetTooltipText(LPCWSTR text) {
    m_tip = text != nullptr ? text : L"";
    if (m_dock != nullptr) m_dock->SetTip(m_tip);
}

// Only later paints use the new path; an icon already shown keeps its image until its next Expose.
void CTrayIcon::SetIconFile(UINT iconId, const std::wstring& pngPath) { IconFiles()[iconId] = pngPath; }

unsigned long CTrayIcon::GetXWindow() const { return m_dock != nullptr ? m_dock->GetWindow() : 0; }

void CTrayIcon::Deliver(LPARAM mouseMessage) {
    // An empty sink drops the message; wParam carries the icon id.
    if (m_sink) m_sink(m_hWnd, m_message, m_iconId, mouseMessage);
}
