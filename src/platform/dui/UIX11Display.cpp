#include "platform/dui/UIX11Display.h"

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
    XSetErrorHandler(IgnoreXError);
    slot.reset(new XConnection(display));
    return slot.get();
}

void XConnection::Reset() {
    Slot().reset();
    g_openFailed = false;
}

XConnection::~XConnection() {
    if (m_display != nullptr) XCloseDisplay(m_display);
}

int XConnection::GetFd() const { return ConnectionNumber(m_display); }

Atom XConnection::GetAtom(const char* name) {
    auto it = m_atoms.find(name);
    if (it != m_atoms.end()) return it->second;
    Atom atom = XInternAtom(m_display, name, False);
    m_atoms.emplace(name, atom);
    return atom;
}

void XConnection::Register(Window window, XEventSink* sink) { m_sinks[window] = sink; }

void XConnection::Unregister(Window window) { m_sinks.erase(window); }

void XConnection::AddRootSink(XEventSink* sink) { ++m_rootSinks[sink]; }

void XConnection::RemoveRootSink(XEventSink* sink) { m_rootSinks.erase(sink); }

int XConnection::DispatchPending() {
    int handled = 0;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        ++handled;
        auto it = m_sinks.find(event.xany.window);
        if (it != m_sinks.end()) {
            it->second->OnXEvent(event);
            continue;
        }
        // Copy first: a sink may remove itself while handling.
        std::vector<XEventSink*> roots;
        for (auto& [sink, count] : m_rootSinks) roots.push_back(sink);
        for (XEventSink* sink : roots) {
            if (m_rootSinks.count(sink)) sink->OnXEvent(event);
        }
    }
    return handled;
}

}  // namespace duix11
