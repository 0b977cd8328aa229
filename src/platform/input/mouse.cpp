// Mouse buttons observed with XInput2 raw events on the root window: never grabbed, so every
// window (the recorder's stop button included) still gets its clicks.
#include "platform/input/hook.h"
#include "platform/input/worker.h"
#include "platform/input/xevents.h"

#include "platform/win32/sync.h"
#include "platform/win32/trace.h"
#include "platform/win32/window.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Observer {
    input::detail::WorkerControl control;
    Display* display = nullptr;
    int opcode = 0;
    std::atomic<bool> running{false};
};

std::mutex g_mutex;
std::vector<std::pair<int, input::MouseListener>> g_listeners;
int g_nextId = 1;
std::shared_ptr<Observer> g_observer;
std::mutex g_lifeMutex;

void Deliver(unsigned button, bool down, int x, int y, input::detail::WorkerControl* from) {
    DWORD xbutton = 0;
    UINT message = input::detail::ButtonMessageOf(button, down, xbutton);
    if (!message) return;
    MOUSEHOOKSTRUCTEX record{};
    record.pt.x = x;
    record.pt.y = y;
    record.mouseData = xbutton << 16;
    std::vector<input::MouseListener> listeners;
    {
        std::lock_guard lock(g_mutex);
        for (auto& entry : g_listeners) listeners.push_back(entry.second);
    }
    for (auto listener : listeners) {
        if (from && !from->Continue()) return;
        listener(message, record);
    }
}

DWORD WINAPI ObserverThread(LPVOID parameter) {
    std::shared_ptr<Observer> observer(*static_cast<std::shared_ptr<Observer>*>(parameter));
    delete static_cast<std::shared_ptr<Observer>*>(parameter);
    Display* display = observer->display;
    int xfd = ConnectionNumber(display);
    while (observer->control.Continue()) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != observer->opcode) continue;
            if (!XGetEventData(display, cookie)) continue;
            if (cookie->evtype == XI_RawButtonPress || cookie->evtype == XI_RawButtonRelease) {
                auto* raw = static_cast<XIRawEvent*>(cookie->data);
                unsigned button = static_cast<unsigned>(raw->detail);
                bool down = cookie->evtype == XI_RawButtonPress;
                Window root, child;
                int rootX = 0, rootY = 0, winX, winY;
                unsigned mask;
                XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY,
                              &winX, &winY, &mask);
                XFreeEventData(display, cookie);
                Deliver(button, down, rootX, rootY, &observer->control);
                continue;
            }
            XFreeEventData(display, cookie);
        }
        pollfd fds[2] = {{xfd, POLLIN, 0}, {observer->control.WakeFd(), POLLIN, 0}};
        poll(fds, 2, -1);
        if (fds[1].revents) observer->control.DrainWake();
    }
    XCloseDisplay(display);
    observer->display = nullptr;
    observer->running = false;
    return 0;
}

std::shared_ptr<Observer> CurrentObserver() {
    std::lock_guard lock(g_mutex);
    return g_observer;
}

void StartObserver() {
    if (auto pending = CurrentObserver()) {
        if (pending->control.Revive()) return;
        std::lock_guard lock(g_mutex);
        g_observer.reset();
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        OutputDebugStringW(L"input: no X display; mouse buttons are injected only\n");
        return;
    }
    auto observer = std::make_shared<Observer>();
    observer->display = display;
    int event = 0, error = 0, major = 2, minor = 2;
    bool ok = observer->control.Ok() &&
              XQueryExtension(display, "XInputExtension", &observer->opcode, &event, &error) &&
              XIQueryVersion(display, &major, &minor) == Success &&
              (major > 2 || (major == 2 && minor >= 1));
    if (ok) {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        ok = XISelectEvents(display, DefaultRootWindow(display), &mask, 1) == Success;
        XSync(display, False);
    }
    if (!ok) {
        OutputDebugStringW(L"input: XInput 2.1 is missing; mouse buttons are injected only\n");
        XCloseDisplay(display);
        observer->display = nullptr;
        return;
    }
    observer->running = true;
    auto* parameter = new std::shared_ptr<Observer>(observer);
    HANDLE thread = CreateThread(nullptr, 0, ObserverThread, parameter, 0, nullptr);
    if (!thread) {
        delete parameter;
        XCloseDisplay(display);
        observer->display = nullptr;
        observer->running = false;
        return;
    }
    observer->control.SetThread(thread);
    std::lock_guard lock(g_mutex);
    g_observer = observer;
}

void StopObserver() {
    std::shared_ptr<Observer> observer = CurrentObserver();
    if (!observer) return;
    if (observer->control.Stop()) {
        std::lock_guard lock(g_mutex);
        if (g_observer == observer) g_observer.reset();
    }
}

}  // namespace

bool InjectButton(unsigned button, bool down, int x, int y) {
    Deliver(button, down, x, y, nullptr);
    return false;
}

namespace input {

int AddMouseListener(MouseListener listener) {
    if (!listener) return 0;
    std::lock_guard life(g_lifeMutex);
    bool first;
    int id;
    {
        std::lock_guard lock(g_mutex);
        first = g_listeners.empty();
        id = g_nextId++;
        g_listeners.emplace_back(id, listener);
    }
    if (first) StartObserver();
    return id;
}

void RemoveMouseListener(int id) {
    std::lock_guard life(g_lifeMutex);
    bool last;
    {
        std::lock_guard lock(g_mutex);
        auto it = std::find_if(g_listeners.begin(), g_listeners.end(),
                               [id](const auto& entry) { return entry.first == id; });
        if (it == g_listeners.end()) return;
        g_listeners.erase(it);
        last = g_listeners.empty();
    }
    if (last) StopObserver();
}

bool MouseObserverRunning() {
    auto observer = CurrentObserver();
    return observer && observer->running.load();
}

}  // namespace input
