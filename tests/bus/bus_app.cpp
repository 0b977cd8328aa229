// A small windowed program on the bus through the win32 layer: one top-level window with the
// class and title of its arguments, commands read from stdin inside its message loop, and the
// messages its window receives printed as "got ..." lines. "oncopy" makes the next WM_COPYDATA
// handler send a block back to the found window before it answers; "stall" keeps the program
// from answering anything for a while.
#include "platform/win32/win32.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Every name passed to message_id lands here, so window_proc can print a registered message by
// name instead of by number; an id of zero is never stored.
std::map<UINT, std::string> g_names;  // registered ids this program knows by name
// The program's own window: it is the sender handed as wParam in every copy, it is destroyed by
// "quit" or at the end of input, and it is the class template for "window".
HWND g_window = nullptr;
// Target of "copy", "post", "postraw", "sendraw" and the armed reply; only "find" sets it, so
// those commands go to a null window until a "find" has succeeded.
HWND g_found = nullptr;
// Handles from "mutex" are kept and not closed here, so each named mutex this program made or
// opened stays held while it runs, null handles included.
std::vector<HANDLE> g_mutexes;
// Bytes read from stdin that do not yet end in a newline; they wait here so a command split across
// two reads runs once, whole.
std::string g_input;
// A block to send back to the found window from inside the next WM_COPYDATA handler.
struct ReplyCopy {
    bool armed = false;
    ULONG_PTR tag = 0;
    std::vector<unsigned char> data;
    UINT timeout = 0;
};
// Set by "oncopy" and cleared by the first WM_COPYDATA that finds it armed, so one arming sends
// back one block.
ReplyCopy g_on_copy;

// Flushing after every line lets the process driving this program read each answer as soon as it
// is written.
void say(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Each byte becomes one wchar_t, so only ASCII class names, titles and message names come through
// unchanged.
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Two lowercase digits per byte, e.g. {0x01, 0xAB} gives "01ab"; an empty block prints as "-" so
// the line keeps the same number of words.
std::string hex(const void* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 0xF];
    }
    return out.empty() ? "-" : out;
}

// Inverse of hex: "-" gives an empty block, and a trailing odd digit is dropped, so "01a" gives
// just {0x01}.
std::vector<unsigned char> unhex(const std::string& text)
{
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i + 1 < text.size() && text != "-"; i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

// Registering the same name in two programs yields the same id, which is what lets bus_app
// instances and the tested program agree on message numbers.
UINT message_id(const std::string& name)
{
    UINT id = RegisterWindowMessageW(wide(name).c_str());
    if (id) g_names[id] = name;
    return id;
}

// Lowercase hex without a prefix, the same form "ready", "found" and "window" print.
std::string handle_text(HWND hwnd)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)));
    return buf;
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Registered messages are checked first and answered with 0 without reaching DefWindowProcW;
    // the title shows which of this program's windows got it.
    if (auto it = g_names.find(msg); it != g_names.end()) {
        wchar_t title[64] = {};
        GetWindowTextW(hwnd, title, 64);
        std::wstring t(title);
        say("got " + it->second + " " + std::to_string(wParam) + " " + std::to_string(lParam) +
            " @" + std::string(t.begin(), t.end()));
        return 0;
    }
    // The answer is the block size plus 1000, so the sender can tell the handler ran and saw the
    // right size, e.g. 3 bytes answer 1003.
    if (msg == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // wParam is the sender's window; its process id is in the handle's upper half.
        say("got copydata from " + std::to_string(wParam >> 32) + " " +
            std::to_string(cds->dwData) + " " + std::to_string(cds->cbData) + " " +
            hex(cds->lpData, cds->cbData));
        if (g_on_copy.armed) {
            // Sent while the other side is still waiting for this handler's answer.
            g_on_copy.armed = false;
            // An empty reply goes with a null data pointer and a size of 0.
            COPYDATASTRUCT back{g_on_copy.tag, static_cast<DWORD>(g_on_copy.data.size()),
                                g_on_copy.data.empty() ? nullptr : g_on_copy.data.data()};
            // Clearing first makes the printed error belong to this send alone.
            SetLastError(0);
            DWORD_PTR value = 0;
            SendMessageTimeoutW(g_found, WM_COPYDATA, reinterpret_cast<WPARAM>(g_window),
                                reinterpret_cast<LPARAM>(&back), SMTO_BLOCK, g_on_copy.timeout, &value);
            say("sent back " + std::to_string(value) + " " + std::to_string(GetLastError()));
        }
        return static_cast<LRESULT>(cds->cbData + 1000);
    }
    // Posting quit here ends the GetMessageW loop in main, which is how "quit" and end of input
    // stop the program.
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    if (msg == WM_SETTEXT) say("got settext");
    // Messages from WM_USER up to just below 0xC000 are printed by number and still passed on to
    // DefWindowProcW.
    if (msg >= WM_USER && msg < 0xC000) say("got app " + std::to_string(msg));
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The first word picks the command and the rest is read with >>, so missing numbers keep their
// defaults; every command except "quit" answers with a line of its own.
void run(const std::string& line)
{
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "register") {
        std::string name;
        in >> name;
        char buf[16];
        // The id is printed in hex; 0 means the registration failed.
        std::snprintf(buf, sizeof buf, "%x", message_id(name));
        say(std::string("id ") + buf);
    } else if (cmd == "admit") {
        std::string name;
        in >> name;
        // "copydata" names the system message so its filter can be opened; any other name is
        // registered first.
        UINT id = name == "copydata" ? WM_COPYDATA : message_id(name);
        say(ChangeWindowMessageFilter(id, MSGFLT_ADD) ? "admitted" : "not admitted");
    } else if (cmd == "mutex") {
        std::string name;
        in >> name;
        HANDLE h = CreateMutexW(nullptr, TRUE, wide(name).c_str());
        // Read straight after CreateMutexW, since ERROR_ALREADY_EXISTS is the only sign that the
        // mutex was opened rather than created.
        DWORD err = GetLastError();
        g_mutexes.push_back(h);
        say(!h ? "mutex null" : err == ERROR_ALREADY_EXISTS ? "mutex existed" : "mutex new");
    } else if (cmd == "broadcast") {
        std::string name;
        long long w = 0, l = 0;
        in >> name >> w >> l;
        // Sent to applications and posted, so the call does not wait for any window; "broadcast
        // done" only says it returned.
        DWORD recipients = BSM_APPLICATIONS;
        BroadcastSystemMessageW(BSF_POSTMESSAGE, &recipients, message_id(name),
                                static_cast<WPARAM>(w), static_cast<LPARAM>(l));
        say("broadcast done");
    } else if (cmd == "find") {
        std::string cls, title;
        in >> cls >> title;
        std::wstring wc = wide(cls), wt = wide(title);
        // "*" stands for a null argument, so that part matches any class or any title.
        g_found = FindWindowW(cls == "*" ? nullptr : wc.c_str(), title == "*" ? nullptr : wt.c_str());
        say(g_found ? "found " + handle_text(g_found) : "found none");
    } else if (cmd == "copy") {
        std::string tag, bytes;
        // A missing or negative timeout selects plain SendMessageW, which waits for the answer
        // without limit.
        int timeout = -1;
        in >> tag >> bytes >> timeout;
        auto data = unhex(bytes);
        // The tag is read as a decimal number and carried in dwData.
        COPYDATASTRUCT cds{static_cast<ULONG_PTR>(std::stoull(tag)),
                           static_cast<DWORD>(data.size()), data.empty() ? nullptr : data.data()};
        SetLastError(0);
        LRESULT result = 0;
        if (timeout < 0) {
            result = SendMessageW(g_found, WM_COPYDATA, reinterpret_cast<WPARAM>(g_window),
                                  reinterpret_cast<LPARAM>(&cds));
        } else {
            DWORD_PTR value = 0;
            SendMessageTimeoutW(g_found, WM_COPYDATA, reinterpret_cast<WPARAM>(g_window),
                                reinterpret_cast<LPARAM>(&cds), SMTO_BLOCK,
                                static_cast<UINT>(timeout), &value);
            result = static_cast<LRESULT>(value);
        }
        // Against another bus_app, a 3-byte block normally prints "sent 1003 0".
        say("sent " + std::to_string(result) + " " + std::to_string(GetLastError()));
    } else if (cmd == "post" || cmd == "postraw") {
        std::string what;
        long long w = 0, l = 0;
        in >> what >> w >> l;
        // "post" registers the name first, while "postraw" takes the id in hex, e.g. "postraw 401
        // 1 2" posts 0x401 with wParam 1 and lParam 2.
        UINT id = cmd == "post" ? message_id(what) : static_cast<UINT>(std::stoul(what, nullptr, 16));
        say(PostMessageW(g_found, id, static_cast<WPARAM>(w), static_cast<LPARAM>(l)) ? "posted 1"
                                                                                     : "posted 0");
    } else if (cmd == "sendraw") {
        std::string what;
        long long w = 0, l = 0;
        in >> what >> w >> l;
        SetLastError(0);
        DWORD_PTR value = 0;
        // The printed number is the call's own return, nonzero when it succeeded, not the
        // handler's answer, and the wait is limited to 30 seconds.
        LRESULT ok = SendMessageTimeoutW(g_found, static_cast<UINT>(std::stoul(what, nullptr, 16)),
                                         static_cast<WPARAM>(w), static_cast<LPARAM>(l),
                                         SMTO_BLOCK, 30000, &value);
        say("sent " + std::to_string(ok) + " " + std::to_string(GetLastError()));
    } else if (cmd == "oncopy") {
        std::string tag, bytes;
        int timeout = 0;
        in >> tag >> bytes >> timeout;
        // A missing timeout stays 0.
        g_on_copy = {true, static_cast<ULONG_PTR>(std::stoull(tag)), unhex(bytes), static_cast<UINT>(timeout)};
        say("armed");
    } else if (cmd == "stall") {
        // The window answers nothing meanwhile, as a hung program.
        int ms = 0;
        in >> ms;
        // Sleeping inside the loop callback also holds up the message loop, so messages sent
        // meanwhile wait until the sleep ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        say("stalled");
    } else if (cmd == "window") {
        // Another top-level window of the same class.
        std::string title;
        in >> title;
        wchar_t cls[64] = {};
        // Taking the class of the main window gives the new window the same window procedure and
        // lets "find" match it by that class.
        GetClassNameW(g_window, cls, 64);
        HWND extra = CreateWindowExW(0, cls, wide(title).c_str(), WS_POPUP, 0, 0, 10, 10,
                                     nullptr, nullptr, nullptr, nullptr);
        say(extra ? "window " + handle_text(extra) : "window none");
    } else if (cmd == "quit") {
        DestroyWindow(g_window);
    } else {
        say("unknown " + cmd);
    }
}

// Called from the message loop when fd 0 is readable; each call does one read and runs every
// complete line it now holds.
void read_commands()
{
    char buf[4096];
    ssize_t n = ::read(0, buf, sizeof buf);
    // At end of input, or on a read error, fd 0 leaves the loop and the window is destroyed, so
    // closing stdin ends the program.
    if (n <= 0) {
        Win32RemoveLoopFd(0);
        if (g_window) DestroyWindow(g_window);
        return;
    }
    g_input.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    // Each complete line is taken out before it runs; a partial line stays in g_input for the next
    // read.
    while ((nl = g_input.find('\n')) != std::string::npos) {
        std::string line = g_input.substr(0, nl);
        g_input.erase(0, nl + 1);
        run(line);
    }
}

}  // namespace

// argv[1] is the window class and argv[2] the title; it exits with 2 when they are missing and 4
// when the window cannot be made.
int main(int argc, char** argv)
{
    if (argc < 3) return 2;
    // Without a bus the program runs alone, as the real ones do.
    const bool on_bus = bus::install_win32_bus();
    std::wstring cls = wide(argv[1]);
    std::wstring title = wide(argv[2]);
    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = cls.c_str();
    RegisterClassW(&wc);
    g_window = CreateWindowExW(0, cls.c_str(), title.c_str(), WS_POPUP, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
    if (!g_window) return 4;
    Win32AddLoopFd(0, read_commands);
    // The first line printed carries the window handle, with " alone" added when no bus was
    // installed.
    say("ready " + handle_text(g_window) + (on_bus ? "" : " alone"));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_NULL) continue;
        DispatchMessageW(&msg);
    }
    return 0;
}
