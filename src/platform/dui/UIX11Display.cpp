/*
 * Holds the process's single X connection, opened on the first Get and cached; a failed open is
 * not retried until Reset. The connection caches interned atoms, routes each event to the sink
 * registered for its window or else to every root sink, and copies cairo image frames onto
 * windows, directly as an XImage when the visual's pixel layout matches cairo's and through a
 * cairo xlib surface otherwise.
 */
#include "platform/dui/UIX11Display.h"

#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <memory>
#include <vector>

namespace duix11 {
namespace {

std::unique_ptr<XConnection>& Slot() {
    static std::unique_ptr<XConnection> connection;
    return connection;
}
bool g_openFailed = false;

// A missing or broken display must not end the process: Xlib's default error handler exits.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XConnection* XConnection::Get() {
    auto& slot = Slot();
    if (slot) return slot.get();
    if (g_openFailed) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        g_openFailed = true;
        return nullptr;
    }
    // The handler is process-wide and is installed only after a display opened.
    XSetErrorHandler(IgnoreXError);
    slot.reset(new XConnection(display));
    return slot.get();
}

void XConnection::Reset() {
    // Closes the display through the destructor and allows Get to try again; pointers from an
    // earlier Get no longer hold.
    Slot().reset();
    g_openFailed = false;
}

XConnection::~XConnection() {
    if (m_display != nullptr) XCloseDisplay(m_display);
}

void XConnection::PutFrame(Window window, cairo_surface_t* frame, int x, int y) {
    const int screen = GetScreen();
    Visual* visual = DefaultVisual(m_display, screen);
    const int depth = DefaultDepth(m_display, screen);
    const int w = cairo_image_surface_get_width(frame), h = cairo_image_surface_get_height(frame);
    if (w <= 0 || h <= 0) return;
    // Flushed so pending cairo drawing is in the data read below.
    cairo_surface_flush(frame);
    // A true-colour 8:8:8 screen takes cairo's pixels (0x00RRGGBB in host order) as they are.
    if (visual->c_class == TrueColor && (depth == 24 || depth == 32) && visual->red_mask == 0xFF0000 &&
        visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF) {
        XImage* image = XCreateImage(m_display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(cairo_image_surface_get_data(frame)),
                                     static_cast<unsigned>(w), static_cast<unsigned>(h), 32,
                                     cairo_image_surface_get_stride(frame));
        if (image != nullptr) {
            // Cairo keeps each pixel as a native 32-bit value, so the image takes the host byte
            // order.
            image->byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
            XPutImage(m_display, window, DefaultGC(m_display, screen), image, 0, 0, x, y,
                      static_cast<unsigned>(w), static_cast<unsigned>(h));
            image->data = nullptr;  // cairo's memory
            XDestroyImage(image);
            return;
        }
    }
    // Other visuals: cairo converts the pixels, onto a surface just large enough to cover the
    // frame at (x, y).
    cairo_surface_t* surface = cairo_xlib_surface_create(m_display, window, visual, x + w, y + h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_surface(cr, frame, x, y);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

int XConnection::GetFd() const { return ConnectionNumber(m_display); }

Atom XConnection::GetAtom(const char* name) {
    auto it = m_atoms.find(name);
    if (it != m_atoms.end()) return it->second;
    Atom atom = XInternAtom(m_display, name, False);
    // Each name is asked of the server once; False lets the server create the atom when it is new.
    m_atoms.emplace(name, atom);
    return atom;
}

void XConnection::Register(Window window, XEventSink* sink) { m_sinks[window] = sink; }

void XConnection::Unregister(Window window) { m_sinks.erase(window); }

// Adding a sink twice raises its count, but RemoveRootSink drops the entry in one call.
void XConnection::AddRootSink(XEventSink* sink) { ++m_rootSinks[sink]; }

void XConnection::RemoveRootSink(XEventSink* sink) { m_rootSinks.erase(sink); }

int XConnection::DispatchPending() {
    int handled = 0;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        ++handled;
        // A window sink takes the event alone; events of unregistered windows go to every root
        // sink.
        auto it = m_sinks.find(event.xany.window);
        if (it != m_sinks.end()) {
            it->second->OnXEvent(event);
            continue;
        }
        // Copy first: a sink may remove itself while handling.
        std::vector<XEventSink*> roots;
        for (auto& [sink, count] : m_rootSinks) roots.push_back(sink);
        for (XEventSink* sink : roots) {
            // Skips a sink removed by an earlier sink while handling this same event.
            if (m_rootSinks.count(sink)) sink->OnXEvent(event);
        }
    }
    // Counts every event read, whether or not a sink took it.
    return handled;
}

}  // namespace duix11
