// Waits until a top-level window with the given name is mapped and prints the monotonic time of
// that moment in nanoseconds (CLOCK_REALTIME, as bash's $EPOCHREALTIME). Watching the root's
// substructure sees the map the moment the server does, where polling tools add their period.
// Usage: bench_wait_mapped NAME [timeout-seconds]; prints "ready" once it listens.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

long long NowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

bool HasName(Display* dpy, Window w, const std::string& name)
{
    char* got = nullptr;
    const bool same = XFetchName(dpy, w, &got) != 0 && got != nullptr && name == got;
    if (got != nullptr) XFree(got);
    return same;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s NAME [timeout-seconds]\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    const int timeout = argc > 2 ? std::atoi(argv[2]) : 30;
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) return 2;
    XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
    XSync(dpy, False);
    std::printf("ready\n");
    std::fflush(stdout);
    const long long end = NowNs() + timeout * 1'000'000'000LL;
    while (NowNs() < end) {
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && HasName(dpy, ev.xmap.window, name)) {
                std::printf("%lld\n", NowNs());
                return 0;
            }
        }
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, 100);
    }
    return 1;
}
