// Windows, message queues, timers and message loops.
//
// Threads: a thread gets a message queue the first time it creates a window or calls a queue
// function (GetMessageW, PeekMessageW, PostThreadMessageW's target must already have one). A
// window belongs to the thread that created it; its window procedure only ever runs on that
// thread. Any thread may call PostMessageW, SendMessageW, SetTimer and KillTimer on any window.
//
// SendMessageW from the owner thread calls the procedure directly. From another thread it
// queues the call and blocks until the owner has handled it, meanwhile handling calls sent to
// the waiting thread itself (so two threads sending to each other do not deadlock). If the
// owner thread ends, or the window is destroyed or starts being destroyed, before the call is
// handled, the send returns 0 at once.
//
// HWND values are opaque: the process id sits in the upper half and a window serial in the
// lower, so a handle can name a window of another process (see remote.h) and is never a
// pointer. HWND_BROADCAST and foreign handles go through the installed cross-process bus.
//
// An idle thread sleeps in poll(2) inside GetMessageW; extra descriptors can join that wait
// (Win32AddLoopFd), so an X connection or a socket is served by the same loop.
#pragma once

#include "platform/win32/wintypes.h"

#include <functional>
#include <string>
#include <vector>

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;

struct WNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};
struct WNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
};

struct CREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
typedef CREATESTRUCTW* LPCREATESTRUCTW;

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

struct COPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
typedef COPYDATASTRUCT* PCOPYDATASTRUCT;

// Messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MOUSEWHEEL 0x020A
#define WM_XBUTTONDOWN 0x020B
#define WM_XBUTTONUP 0x020C
#define WM_POWERBROADCAST 0x0218
#define WM_DEVICECHANGE 0x0219
#define WM_DPICHANGED 0x02E0
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
#define WM_DISPLAYCHANGE 0x007E
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_ACTIVATE (low word of wParam)
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_SIZE
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// ShowWindow
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<std::intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<std::intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2)))
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(0xffff)))
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-3)))

// Window styles
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_LAYERED 0x00080000L
#define WS_EX_NOACTIVATE 0x08000000L
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_DROPSHADOW 0x00020000
#define CW_USEDEFAULT (static_cast<int>(0x80000000))

// Window longs
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)

// WM_SYSCOMMAND
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120

#ifndef VK_F4
#define VK_F4 0x73
#endif

// PeekMessage
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// SendMessageTimeout
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002

// ChangeWindowMessageFilter
#define MSGFLT_ADD 1
#define MSGFLT_REMOVE 2

// GetSystemMetrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYCAPTION 4
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXSMICON 49
#define SM_CYSMICON 50

// MessageBox results, for the modal loops that return them.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Window classes. Names compare without regard to case. Registering a name twice fails with
// ERROR_CLASS_ALREADY_EXISTS. Returns a non-zero atom on success.
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
ATOM RegisterClassW(const WNDCLASSW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, WNDCLASSEXW* wc);
int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount);
// Class values (style, cursor, background...) are kept per class and handed back; nothing here
// draws with them.
#define GCL_HBRBACKGROUND (-10)
#define GCL_HCURSOR (-12)
#define GCL_HICON (-14)
#define GCL_STYLE (-26)
DWORD SetClassLongW(HWND hwnd, int index, LONG value);
DWORD GetClassLongW(HWND hwnd, int index);

// Cursors from files: an ICO or CUR file whose first image is a PNG (the only image format the
// toolkit decodes). The hot spot is the CUR entry's, or the image's centre for an ICO. Null,
// with ERROR_FILE_NOT_FOUND or ERROR_INVALID_DATA, when the file is missing or not of that form.
// Handles fit in a LONG, so a class cursor (GCL_HCURSOR) can hold them. Display hosts draw
// them; the window layer only keeps the image.
HCURSOR LoadCursorFromFileW(LPCWSTR path);
BOOL DestroyCursor(HCURSOR cursor);
struct Win32CursorImage {
    std::vector<unsigned char> png;
    int width;
    int height;
    POINT hotSpot;
};
// The image behind a handle of LoadCursorFromFileW; false for any other handle.
bool Win32GetCursorImage(HCURSOR cursor, Win32CursorImage& image);

// Windows. CreateWindowExW sends WM_NCCREATE and WM_CREATE with a CREATESTRUCTW whose
// lpCreateParams is `param`; a FALSE from WM_NCCREATE or -1 from WM_CREATE fails the call
// (NULL). A visible style shows the window after WM_CREATE. DestroyWindow must run on the
// owner thread: it sends WM_DESTROY, destroys the children and owned windows, then sends
// WM_NCDESTROY, after which the handle is invalid.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
HWND CreateWindowW(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                   int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
// Sends WM_SHOWWINDOW when visibility changes; returns the previous visibility.
BOOL ShowWindow(HWND hwnd, int command);
BOOL UpdateWindow(HWND hwnd);
// Sends WM_WINDOWPOSCHANGED, then WM_MOVE / WM_SIZE for what changed.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Rectangles are in screen coordinates for top-level windows and parent-relative for children
// (no decorations here: the client area is the whole window).
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount);
int GetWindowTextLengthW(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND hwnd, HWND parent);
HWND GetWindow(HWND hwnd, UINT command);
#define GW_OWNER 4
#define GW_CHILD 5
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
// Painting. An invalid area makes the loop hand out WM_PAINT (after posted messages, before
// timers) until BeginPaint/ValidateRect clears it. There is no device context here: hdc is
// NULL and the toolkit draws on its own surface for the window.
struct PAINTSTRUCT {
    void* hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
void* BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND GetDesktopWindow();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
// Top-level windows of this process, then (with a bus) of the user's other processes, with
// className / title NULL matching any.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);
// This process's top-level windows.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM param);

// Procedures. The default procedure destroys a window on WM_CLOSE, turns Alt+F4
// (WM_SYSKEYDOWN VK_F4 with Alt) into WM_SYSCOMMAND SC_CLOSE to the top-level window, and
// carries out SC_CLOSE (sends WM_CLOSE), SC_MINIMIZE, SC_MAXIMIZE and SC_RESTORE.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Messages. PostMessageW with a NULL hwnd posts to the calling thread's queue. Posting fails
// (FALSE, ERROR_INVALID_WINDOW_HANDLE) for a destroyed window or a queue whose thread ended.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// As SendMessageW, giving up after timeoutMs (returns 0, ERROR_TIMEOUT). The result goes to
// *result when not NULL.
LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, PDWORD_PTR result);
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
void PostQuitMessage(int exitCode);
// Blocks until a message, sent call or loop descriptor is ready for this thread.
BOOL WaitMessage();
BOOL InSendMessage();
DWORD GetMessageTime();
// 0xC000-0xFFFF; the same id for the same name in any letter case; 0 on failure (empty name,
// table full), and 0 never names a registered message.
UINT RegisterWindowMessageW(LPCWSTR name);
BOOL ChangeWindowMessageFilter(UINT message, DWORD action);
#define BSF_POSTMESSAGE 0x00000010
#define BSF_IGNORECURRENTTASK 0x00000002
#define BSM_ALLCOMPONENTS 0x00000000
#define BSM_APPLICATIONS 0x00000008
// Reaches every top-level window (this process's and, with a bus, the other processes');
// BSF_POSTMESSAGE posts, otherwise each window is sent the message. Returns a positive value.
long BroadcastSystemMessageW(DWORD flags, LPDWORD recipients, UINT message, WPARAM wParam,
                             LPARAM lParam);

// Timers. Armable from any thread; WM_TIMER is posted to the window's owner thread and
// dispatched there (to the TIMERPROC when one was given). Due times fall on the system tick
// (clock.h), as on Windows. SetTimer with a window replaces that window's timer of the same id.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Screen. One monitor: the screen the display host reported.
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;
struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
typedef MONITORINFO* LPMONITORINFO;
#define MONITOR_DEFAULTTONULL 0
#define MONITOR_DEFAULTTOPRIMARY 1
#define MONITOR_DEFAULTTONEAREST 2
#define MONITORINFOF_PRIMARY 1
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info);
int GetSystemMetrics(int index);
// The host of the display sets the screen size; the default is 1920 x 1080.
void Win32SetScreenSize(int width, int height);
// The work area (the screen less the desktop's panels): rcWork of the monitor and
// SPI_GETWORKAREA. The display host sets it from the desktop; nullptr means none, and then
// the work area is the whole screen. An area reaching outside the screen is cut to it; one
// with nothing left inside the screen counts as none.
void Win32SetWorkArea(const RECT* area);
#define SPI_GETWORKAREA 0x0030
// SPI_GETWORKAREA fills the RECT that pvParam points to. Other actions, or a null pvParam,
// fail with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoW(UINT action, UINT uiParam, PVOID pvParam, UINT winIni);
BOOL GetCursorPos(LPPOINT point);
void Win32SetCursorPos(int x, int y);

// --- Seams for the other platform layers ---------------------------------------------------

// Adds a descriptor to the calling thread's message-loop wait. onReadable runs on this thread,
// inside GetMessageW/PeekMessageW/WaitMessage (not while the thread is blocked in a
// cross-thread SendMessageW, which only serves calls sent to it), whenever the descriptor
// is readable (POLLIN, POLLHUP or POLLERR). hasPending, when given, is asked before every wait:
// if it returns true, onReadable runs without waiting (for libraries that buffer input, as
// Xlib does). Adding an fd again replaces its callbacks. Callbacks may add or remove fds.
void Win32AddLoopFd(int fd, std::function<void()> onReadable,
                    std::function<bool()> hasPending = {});
void Win32RemoveLoopFd(int fd);

// Observer for the display host (the toolkit's X11 or off-screen host): told, on the thread
// that made the change, when a window's visible state, place, title or life changes, so it
// can mirror them on its own surfaces. One host per process; nullptr removes it.
struct Win32WindowHost {
    virtual ~Win32WindowHost() = default;
    virtual void WindowCreated(HWND) {}
    virtual void WindowShown(HWND, bool /*visible*/) {}
    virtual void WindowMoved(HWND, const RECT& /*windowRect, screen coordinates*/) {}
    virtual void WindowTextChanged(HWND) {}
    virtual void WindowInvalidated(HWND) {}
    virtual void WindowZOrderChanged(HWND, HWND /*insertAfter*/) {}
    virtual void WindowDestroyed(HWND) {}
    // The class cursor (GCL_HCURSOR) of the window's class changed.
    virtual void ClassCursorChanged(HWND) {}
};
void Win32SetWindowHost(Win32WindowHost* host);

// A process-local view of one top-level window, for the cross-process bus.
struct Win32WindowInfo {
    HWND hwnd;
    std::wstring className;
    std::wstring title;
    bool visible;
    DWORD threadId;
};
std::vector<Win32WindowInfo> Win32EnumTopLevelWindows();
// True when hwnd is a handle value minted by this process (alive or not).
bool Win32IsLocalHwnd(HWND hwnd);
// Messages admitted from other processes by ChangeWindowMessageFilter(MSGFLT_ADD).
bool Win32IsMessageAdmitted(UINT message);
