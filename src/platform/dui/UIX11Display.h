// The process's one connection to the X server, shared by the toolkit's X11 windows and the
// tray icon. Opened on first use; absent when there is no display. UI thread only.
#pragma once

#include <X11/Xlib.h>
#include <cairo.h>

#include <map>
#include <string>

namespace duix11 {

// Something that owns X windows and wants their events.
class XEventSink {
public:
    virtual ~XEventSink() = default;
    virtual void OnXEvent(const XEvent& event) = 0;
};

class XConnection {
public:
    // The shared connection, opened from $DISPLAY on first call; null when that fails (the
    // failure is remembered until Reset).
    static XConnection* Get();
    // Closes the shared connection (tests open a fresh one per display).
    static void Reset();

    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* GetDisplay() const { return m_display; }
    int GetFd() const;
    int GetScreen() const { return DefaultScreen(m_display); }
    Window GetRoot() const { return RootWindow(m_display, GetScreen()); }
    Atom GetAtom(const char* name);

    // Events for `window` go to `sink` until Unregister; several windows may share a sink.
    void Register(Window window, XEventSink* sink);
    void Unregister(Window window);
    // Events on windows nobody registered (the root window, selections) go here too.
    void AddRootSink(XEventSink* sink);
    void RemoveRootSink(XEventSink* sink);

    // Puts a painted frame (an RGB24 image surface) on `window` with its top left at x, y.
    // Windows are painted in client memory and put on screen this way: cairo's X back end
    // keeps glyph caches behind a closed display, and composing part of an image onto a
    // window loses a small record per paint.
    void PutFrame(Window window, cairo_surface_t* frame, int x, int y);

    // Reads and dispatches every event already queued; never blocks. Returns the number of
    // events handled.
    int DispatchPending();

private:
    explicit XConnection(Display* display) : m_display(display) {}

    Display* m_display;
    std::map<Window, XEventSink*> m_sinks;
    std::map<XEventSink*, int> m_rootSinks;
    std::map<std::string, Atom> m_atoms;
};

}  // namespace duix11
