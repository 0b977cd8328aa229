// Another X client for keyboard tests: a focused window of its own that counts the keys it gets,
// and can tell whether the keyboard is held by someone else.
#pragma once

#include <string>

// After gtest and the simulator, where included: X.h defines None.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

class XWitness {
public:
    explicit XWitness(const std::string& display)
    {
        m_dpy = XOpenDisplay(display.c_str());
        if (!m_dpy) return;
        m_win = XCreateSimpleWindow(m_dpy, DefaultRootWindow(m_dpy), 0, 0, 100, 100, 0, 0, 0);
        XSelectInput(m_dpy, m_win, KeyPressMask | StructureNotifyMask);
        XMapWindow(m_dpy, m_win);
        XEvent e;
        do XNextEvent(m_dpy, &e);
        while (e.type != MapNotify);
        Focus();
    }
    ~XWitness()
    {
        if (m_dpy) XCloseDisplay(m_dpy);
    }
    XWitness(const XWitness&) = delete;
    XWitness& operator=(const XWitness&) = delete;

    bool Ok() const { return m_dpy != nullptr; }
    void Focus()
    {
        XSetInputFocus(m_dpy, m_win, RevertToParent, CurrentTime);
        XSync(m_dpy, False);
    }
    // Key presses received since the last call.
    int TakePresses()
    {
        XSync(m_dpy, False);
        int n = 0;
        while (XPending(m_dpy)) {
            XEvent e;
            XNextEvent(m_dpy, &e);
            if (e.type == KeyPress) ++n;
        }
        return n;
    }
    bool CapsLockOn()
    {
        unsigned state = 0;
        XkbGetIndicatorState(m_dpy, XkbUseCoreKbd, &state);
        return (state & 1) != 0;
    }
    // Whether the keyboard is free: a grab held elsewhere refuses this one.
    bool KeyboardFree()
    {
        const int r = XGrabKeyboard(m_dpy, DefaultRootWindow(m_dpy), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (r == GrabSuccess) XUngrabKeyboard(m_dpy, CurrentTime);
        XSync(m_dpy, False);
        return r == GrabSuccess;
    }
    // Holds the keyboard until this client goes away.
    void Grab()
    {
        XGrabKeyboard(m_dpy, DefaultRootWindow(m_dpy), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        XSync(m_dpy, False);
    }

private:
    Display* m_dpy = nullptr;
    Window m_win = 0;
};
