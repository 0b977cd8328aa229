/*
 * Tests the emulated window manager: windows with a procedure the test supplies, cross-thread
 * SendMessage and its release when the owner ends or waits, timers, the thread message queue, loop
 * descriptors, geometry and text, handle encoding, the screen work area and the default
 * procedure's Alt+F4. TestProc forwards each message to a Handler whose pointer rides in the
 * creation parameters and then the window's user data, falling back to DefWindowProcW when the
 * handler answers kDefault. UiThread gives a window its own owner thread, with or without a
 * message loop, so sends from the test thread cross threads.
 */
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kLongMs = 20000;
// Private message ids above WM_USER, given meaning by each test's handler.
constexpr UINT WM_TEST_ADD = WM_USER + 1;
constexpr UINT WM_TEST_WHO = WM_USER + 2;

// A window whose procedure the test supplies, through the window's user data.
using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

LRESULT CALLBACK TestProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is the first message with the creation parameters, so the Handler pointer is
    // stored then and already reaches this same message below.
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* handler = reinterpret_cast<Handler*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // A null pointer or an empty function falls through to the default procedure.
    if (handler && *handler) {
        LRESULT r = (*handler)(hwnd, message, wParam, lParam);
        // kDefault, -12345, asks for the default procedure; any other value is the answer.
        if (r != -12345) return r;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

constexpr LRESULT kDefault = -12345;

void EnsureClass() {
    // Registered once per process; a second registration of the name would fail.
    static bool done = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = TestProc;
        wc.lpszClassName = L"Win32TestWindow";
        return RegisterClassExW(&wc) != 0;
    }();
    ASSERT_TRUE(done);
}

HWND MakeWindow(Handler* handler, HWND parent = nullptr, DWORD style = WS_POPUP,
                const wchar_t* title = L"test") {
    EnsureClass();
    // The lower-case class name still finds Win32TestWindow, since class names match without
    // regard to case; the handler pointer becomes lpCreateParams.
    return CreateWindowExW(0, L"win32testwindow", title, style, 10, 20, 300, 200, parent, nullptr,
                           nullptr, handler);
}

// A thread that owns one window and runs a message loop until WM_QUIT.
class UiThread {
public:
    // The window is created on the new thread so that thread owns it; the constructor returns only
    // after ready_ is set, so hwnd() and threadId() are valid from then on.
    explicit UiThread(Handler handler, bool pump = true) : handler_(std::move(handler)) {
        ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, pump] {
            threadId_ = GetCurrentThreadId();
            hwnd_ = MakeWindow(&handler_);
            SetEvent(ready_);
            if (pump) {
                MSG msg;
                // Ends on WM_QUIT, whose wParam becomes the exit code.
                while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
                exitCode_ = static_cast<int>(msg.wParam);
            } else {
                // Without a loop the thread never handles its window's messages; it only waits for
                // release_.
                WaitForSingleObject(release_, INFINITE);
            }
        });
        EXPECT_EQ(WaitForSingleObject(ready_, kLongMs), WAIT_OBJECT_0);
    }
    ~UiThread() {
        Stop();
        CloseHandle(ready_);
        CloseHandle(release_);
    }
    void Stop() {
        // Tests that joined the thread themselves leave nothing to stop.
        if (!thread_.joinable()) return;
        // release_ ends a non-pumping thread; WM_QUIT or WM_CLOSE ends a pumping one, whichever
        // its handler acts on.
        SetEvent(release_);
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    void Release() { SetEvent(release_); }
    HWND hwnd() const { return hwnd_; }
    DWORD threadId() const { return threadId_; }
    int exitCode() const { return exitCode_; }
    std::thread& thread() { return thread_; }

private:
    Handler handler_;
    HANDLE ready_, release_;
    std::thread thread_;
    // Written on the owner thread and read on the test thread, hence atomic.
    std::atomic<HWND> hwnd_{nullptr};
    std::atomic<DWORD> threadId_{0};
    std::atomic<int> exitCode_{-1};
};

TEST(SendMessage, CrossThreadRunsOnOwnerAndReturnsResult) {
    UiThread ui([](HWND hwnd, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_TEST_ADD) return static_cast<LRESULT>(w) + l;
        // Runs on the owner, so the answer is the owner's thread id.
        if (m == WM_TEST_WHO) return GetCurrentThreadId();
        // Quit code 5 lets the test see the loop ended through WM_DESTROY.
        if (m == WM_DESTROY) PostQuitMessage(5);
        (void)hwnd;
        return kDefault;
    });
    EXPECT_EQ(SendMessageW(ui.hwnd(), WM_TEST_ADD, 40, 2), 42);
    EXPECT_EQ(static_cast<DWORD>(SendMessageW(ui.hwnd(), WM_TEST_WHO, 0, 0)), ui.threadId());
    EXPECT_NE(ui.threadId(), GetCurrentThreadId());
    // Many senders at once all get their own answers.
    std::vector<std::thread> senders;
    std::atomic<int> right{0};
    for (int i = 0; i < 8; ++i)
        senders.emplace_back([&, i] {
            // Each sender expects 1000 + i, so a reply handed to the wrong sender would lower the
            // count.
            if (SendMessageW(ui.hwnd(), WM_TEST_ADD, i, 1000) == 1000 + i) ++right;
        });
    for (auto& t : senders) t.join();
    EXPECT_EQ(right.load(), 8);
    // WM_CLOSE's default destroys the window, WM_DESTROY posts quit 5, and the loop ends.
    PostMessageW(ui.hwnd(), WM_CLOSE, 0, 0);
    ui.thread().join();
    EXPECT_EQ(ui.exitCode(), 5);
}

TEST(SendMessage, ReturnsZeroWhenOwnerThreadHasEnded) {
    std::atomic<bool> handled{false};
    UiThread ui([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_TEST_ADD) handled = true;
        return kDefault;
    }, /*pump=*/false);
    HWND hwnd = ui.hwnd();
    // The owner never pumps; a sender is stuck until the owner ends, then gets 0.
    std::atomic<LRESULT> result{-1};
    // Blocks: the owner never pumps, so the message stays undelivered.
    std::thread sender([&] { result = SendMessageW(hwnd, WM_TEST_ADD, 1, 2); });
    // Ending the owner thread destroys its window and releases the stuck send with 0.
    ui.Release();
    ui.thread().join();
    sender.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(handled.load());
    EXPECT_FALSE(IsWindow(hwnd));
    // Once the window is gone, sends return 0 and posts fail.
    EXPECT_EQ(SendMessageW(hwnd, WM_TEST_ADD, 1, 2), 0);
    EXPECT_FALSE(PostMessageW(hwnd, WM_TEST_ADD, 1, 2));
}

TEST(SendMessage, OwnerWaitingForSenderWhileDestroyingDoesNotDeadlock) {
    // The owner's WM_DESTROY waits for a worker that is blocked sending to the same window:
    // the send must give up with 0 so the worker can end.
    static HANDLE worker = nullptr;
    // Statics because the captureless thread procedure cannot capture locals.
    static std::atomic<LRESULT> workerResult{-1};
    static HANDLE sending = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> waitResult{0};
    UiThread ui([&](HWND hwnd, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_TEST_ADD) {
            // Starts the worker, then is busy until the worker is inside its send.
            worker = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
                // Signals just before the send, letting the owner go on to destroy the window.
                SetEvent(sending);
                workerResult = SendMessageW(static_cast<HWND>(p), WM_TEST_WHO, 0, 0);
                return 0;
            }, hwnd, 0, nullptr);
            WaitForSingleObject(sending, kLongMs);
            DestroyWindow(hwnd);
            return 0;
        }
        if (m == WM_DESTROY) {
            // Succeeds only if the worker's send gave up; otherwise this wait would run out after
            // kLongMs.
            waitResult = WaitForSingleObject(worker, kLongMs);
            PostQuitMessage(0);
        }
        return kDefault;
    });
    PostMessageW(ui.hwnd(), WM_TEST_ADD, 0, 0);
    ui.thread().join();
    EXPECT_EQ(waitResult.load(), WAIT_OBJECT_0);
    // 0 shows the send was released rather than answered by WM_TEST_WHO.
    EXPECT_EQ(workerResult.load(), 0);
    CloseHandle(worker);
}

TEST(SendMessage, OwnerWaitingForTheSendingThreadReleasesItsSend) {
    // The owner stops a worker (stop event, then a wait for the thread) from inside a message
    // handler, its window alive, while the worker is blocked sending to that window.
    static HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Auto-reset, unlike the stop event; statics again because the thread procedure captures
    // nothing.
    static HANDLE sending = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    static std::atomic<LRESULT> sendResult{-1};
    std::atomic<DWORD> waitResult{0};
    UiThread ui([&](HWND hwnd, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_TEST_WHO) return 5;
        if (m != WM_TEST_ADD) return kDefault;
        HANDLE worker = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
            SetEvent(sending);
            // WM_TEST_WHO would answer 5; a 0 result shows the send was given up while the owner
            // waited for this thread.
            sendResult = SendMessageW(static_cast<HWND>(p), WM_TEST_WHO, 0, 0);
            WaitForSingleObject(stop, INFINITE);
            return 0;
        }, hwnd, 0, nullptr);
        WaitForSingleObject(sending, kLongMs);
        SetEvent(stop);
        // The owner blocks on the worker here, inside its handler, with the window still alive.
        waitResult = WaitForSingleObject(worker, kLongMs);
        CloseHandle(worker);
        PostQuitMessage(0);
        return 0;
    });
    PostMessageW(ui.hwnd(), WM_TEST_ADD, 0, 0);
    ui.thread().join();
    EXPECT_EQ(waitResult.load(), WAIT_OBJECT_0);
    EXPECT_EQ(sendResult.load(), 0);
}

TEST(SendMessage, TwoThreadsSendingToEachOtherBothComplete) {
    // Static so a's captureless procedure can reach b's window.
    static std::atomic<HWND> otherWindow{nullptr};
    UiThread b([](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == WM_TEST_ADD) return static_cast<LRESULT>(w) * 2;
        return kDefault;
    });
    // a's procedure sends to b while b sends to a.
    UiThread a([](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
        // Runs on a's thread, sends on to b and returns b's answer.
        if (m == WM_TEST_ADD) return SendMessageW(otherWindow, WM_TEST_ADD, w + 1, 0);
        return kDefault;
    });
    // Set before any send reaches a.
    otherWindow = b.hwnd();
    // 10 becomes 11 in a's handler and b doubles it: 22.
    EXPECT_EQ(SendMessageW(a.hwnd(), WM_TEST_ADD, 10, 0), 22);
}

TEST(SendMessage, TimeoutGivesUpOnABusyOwner) {
    // The owner never pumps, so only the timeout can end the send.
    UiThread ui([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return kDefault; }, false);
    DWORD_PTR result = 99;
    EXPECT_EQ(SendMessageTimeoutW(ui.hwnd(), WM_TEST_ADD, 1, 1, SMTO_BLOCK, 50, &result), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    // On timeout the result is set to 0, replacing the 99.
    EXPECT_EQ(result, 0u);
}

TEST(Timer, ArmedFromWorkerFiresOnOwnerThread) {
    std::atomic<DWORD> firedOn{0};
    std::atomic<int> fired{0};
    UiThread ui([&](HWND hwnd, UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == WM_TIMER && w == 7) {
            firedOn = GetCurrentThreadId();
            // The third tick kills the timer and ends the loop, letting join return.
            if (++fired == 3) {
                KillTimer(hwnd, 7);
                PostQuitMessage(0);
            }
            return 0;
        }
        return kDefault;
    });
    // Armed from another thread; the returned id is the one asked for.
    std::thread arm([&] { EXPECT_EQ(SetTimer(ui.hwnd(), 7, 10, nullptr), 7u); });
    arm.join();
    ui.thread().join();
    EXPECT_EQ(fired.load(), 3);
    EXPECT_EQ(firedOn.load(), ui.threadId());
}

TEST(Timer, KillTimerFromWorkerStopsIt) {
    std::atomic<int> fired{0};
    UiThread ui([&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_TIMER) ++fired;
        return kDefault;
    });
    SetTimer(ui.hwnd(), 3, 10, nullptr);
    EXPECT_TRUE(KillTimer(ui.hwnd(), 3));
    // A second kill fails because the timer is already gone.
    EXPECT_FALSE(KillTimer(ui.hwnd(), 3));
    // A later message round-trip through the loop shows nothing fired in between.
    SendMessageW(ui.hwnd(), WM_NULL, 0, 0);
    EXPECT_EQ(fired.load(), 0);
}

TEST(MessageLoop, PostedMessagesArriveInOrderThenQuit) {
    MakeWindow(nullptr);  // the thread needs a queue; a window gives it one
    // A null window posts to this thread's own queue.
    PostMessageW(nullptr, WM_USER + 10, 1, 0);
    PostMessageW(nullptr, WM_USER + 11, 2, 0);
    PostQuitMessage(9);
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 10));
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 11));
    // WM_QUIT comes after both posted messages; GetMessageW returns false for it and its wParam
    // holds the code 9.
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 9u);
    // The queue is empty once the quit is taken.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageLoop, PeekHonoursFilterAndRemoveFlag) {
    PostMessageW(nullptr, WM_USER + 20, 0, 0);
    PostMessageW(nullptr, WM_USER + 30, 0, 0);
    MSG msg;
    // The filter picks WM_USER + 30 although WM_USER + 20 was posted first; PM_NOREMOVE leaves it
    // queued.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 30, WM_USER + 30, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 30));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 30, WM_USER + 30, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER + 30, WM_USER + 30, PM_REMOVE));
    // With no filter the remaining, earlier message comes out.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 20));
}

TEST(MessageLoop, LoopDescriptorIsServedInsideGetMessage) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::atomic<DWORD> servedOn{0};
    // The callback runs when the pipe's read end becomes readable, on the thread waiting in
    // GetMessageW.
    Win32AddLoopFd(fds[0], [&] {
        char c;
        ASSERT_EQ(read(fds[0], &c, 1), 1);
        servedOn = GetCurrentThreadId();
        // Quitting with the byte read, 4, ends the GetMessageW below.
        PostQuitMessage(c);
    });
    std::thread writer([&] {
        char c = 4;
        EXPECT_EQ(write(fds[1], &c, 1), 1);
    });
    MSG msg;
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 4u);
    EXPECT_EQ(servedOn.load(), GetCurrentThreadId());
    writer.join();
    // Removed before closing, so the loop no longer watches a closed descriptor.
    Win32RemoveLoopFd(fds[0]);
    close(fds[0]);
    close(fds[1]);
}

TEST(Window, CreationHandsParamsAndDestroyOrdersMessages) {
    std::vector<std::pair<HWND, UINT>> log;
    Handler h = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> LRESULT {
        if (m == WM_CREATE || m == WM_DESTROY || m == WM_NCDESTROY) log.emplace_back(hwnd, m);
        return kDefault;
    };
    HWND parent = MakeWindow(&h);
    ASSERT_NE(parent, nullptr);
    // The child gets the same handler, so its messages are logged too.
    HWND child = MakeWindow(&h, parent, WS_CHILD | WS_VISIBLE);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(GetWindowLongPtrW(parent, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&h));
    RECT r;
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(r.left, 20);  // child at 10,20 inside a parent at 10,20
    EXPECT_EQ(r.top, 40);
    EXPECT_FALSE(IsWindowVisible(child));  // parent still hidden
    ShowWindow(parent, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
    ASSERT_TRUE(DestroyWindow(parent));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
    // The parent's WM_DESTROY comes before its child's, while WM_NCDESTROY goes child first.
    std::vector<std::pair<HWND, UINT>> expected{{parent, WM_CREATE}, {child, WM_CREATE},
                                                {parent, WM_DESTROY}, {child, WM_DESTROY},
                                                {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(log, expected);
}

TEST(Window, CreateFailsWhenProcedureRefuses) {
    Handler refuse = [](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
        // -1 from WM_CREATE makes CreateWindowExW fail and return nullptr.
        return m == WM_CREATE ? -1 : kDefault;
    };
    EXPECT_EQ(MakeWindow(&refuse), nullptr);
    EnsureClass();
    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST(Window, TextPlaceAndVisibility) {
    HWND hwnd = MakeWindow(nullptr, nullptr, WS_POPUP, L"first");
    wchar_t buffer[4];
    EXPECT_EQ(GetWindowTextW(hwnd, buffer, 4), 3);  // truncated, always terminated
    EXPECT_STREQ(buffer, L"fir");
    SetWindowTextW(hwnd, L"second");
    EXPECT_EQ(GetWindowTextLengthW(hwnd), 6);
    // ShowWindow returns the earlier visibility: false while hidden, true once shown.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
    // SWP_NOSIZE keeps the 300 width, so right is 5 + 300 = 305.
    SetWindowPos(hwnd, HWND_TOPMOST, 5, 6, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right, 305);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Class names are matched without regard to case.
    EXPECT_EQ(FindWindowW(L"WIN32TESTWINDOW", L"second"), hwnd);
    EXPECT_EQ(FindWindowW(L"Win32TestWindow", L"nope"), nullptr);
    DestroyWindow(hwnd);
}

TEST(Window, HandlesAreNotPointersAndCarryTheProcess) {
    HWND hwnd = MakeWindow(nullptr);
    auto value = reinterpret_cast<std::uintptr_t>(hwnd);
    EXPECT_EQ(value >> 32, static_cast<std::uintptr_t>(getpid()));
    EXPECT_TRUE(Win32IsLocalHwnd(hwnd));
    // Flipping bit 40 changes the process part of the handle, so it names no local window.
    HWND foreign = reinterpret_cast<HWND>((value ^ (std::uintptr_t{1} << 40)));
    EXPECT_FALSE(Win32IsLocalHwnd(foreign));
    EXPECT_FALSE(IsWindow(foreign));
    EXPECT_EQ(SendMessageW(foreign, WM_USER, 0, 0), 0);  // no bus: nowhere to go
    DestroyWindow(hwnd);
}

// The work area the monitor and SPI_GETWORKAREA report: the desktop's, cut to the screen, and
// the whole screen when there is none or nothing of it is left on the screen.
TEST(Screen, WorkAreaFollowsTheDesktopAndFallsBackToTheScreen) {
    struct Case {
        const char* what;
        bool set;
        RECT area;
        RECT expected;
    };
    const Case cases[] = {
        {"none", false, {}, {0, 0, 1280, 800}},
        {"panel at the bottom", true, {0, 0, 1280, 760}, {0, 0, 1280, 760}},
        {"panel at the left", true, {48, 0, 1280, 800}, {48, 0, 1280, 800}},
        {"reaches past the screen", true, {-10, 20, 1400, 900}, {0, 20, 1280, 800}},
        {"off the screen", true, {1300, 0, 1600, 800}, {0, 0, 1280, 800}},
        {"empty", true, {100, 100, 100, 400}, {0, 0, 1280, 800}},
    };
    // A 1280x800 screen for every case.
    Win32SetScreenSize(1280, 800);
    // Each area is cut to the screen: {-10, 20, 1400, 900} becomes {0, 20, 1280, 800}; an area
    // starting at 1300 leaves nothing on screen, and one with left equal to right is empty, so
    // both give the whole screen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null pointer clears the work area, the "none" case.
        Win32SetWorkArea(c.set ? &c.area : nullptr);
        RECT spi{};
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &spi, 0));
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(nullptr, MONITOR_DEFAULTTONEAREST), &info));
        // SPI_GETWORKAREA and the monitor's rcWork must agree in each case, while rcMonitor stays
        // the whole screen.
        for (const RECT& r : {spi, info.rcWork}) {
            EXPECT_EQ(r.left, c.expected.left);
            EXPECT_EQ(r.top, c.expected.top);
            EXPECT_EQ(r.right, c.expected.right);
            EXPECT_EQ(r.bottom, c.expected.bottom);
        }
        EXPECT_EQ(info.rcMonitor.right, 1280);
        EXPECT_EQ(info.rcMonitor.bottom, 800);
    }
    // The screen shrinking under a set area cuts the area with it.
    const RECT area{0, 0, 1280, 760};
    Win32SetWorkArea(&area);
    // The area set for 1280x800 is now larger than the screen and is cut to 1024x700.
    Win32SetScreenSize(1024, 700);
    RECT r{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0));
    EXPECT_EQ(r.right, 1024);
    EXPECT_EQ(r.bottom, 700);

    // A null output pointer fails with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETWORKAREA, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Another action code is refused.
    EXPECT_FALSE(SystemParametersInfoW(0x0066, 0, &r, 0));
    // Clears the work area and leaves a 1920x1080 screen for the tests that follow.
    Win32SetWorkArea(nullptr);
    Win32SetScreenSize(1920, 1080);
}

}  // namespace

namespace {

TEST(DefaultProcedure, AltF4AsksTheTopLevelWindowToClose) {
    struct Case {
        const char* what;
        WPARAM vk;
        LPARAM lParam;
        bool fromChild;
        bool closes;
    } cases[] = {
        {"Alt+F4", VK_F4, LPARAM{1} << 29, false, true},
        {"Alt+F4 in a child", VK_F4, LPARAM{1} << 29, true, true},
        {"F4 without Alt", VK_F4, 0, false, false},
        {"Alt+F3", 0x72, LPARAM{1} << 29, false, false},
    };
    for (const Case& c : cases) {
        std::vector<WPARAM> commands;
        int closes = 0;
        // Logs on the top-level window only; the child has no handler.
        Handler top = [&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
            if (m == WM_SYSCOMMAND) commands.push_back(w);
            if (m == WM_CLOSE) ++closes;
            return kDefault;
        };
        HWND hwnd = MakeWindow(&top);
        // With no handler, the child's default procedure must hand Alt+F4 on to the top-level
        // window.
        HWND child = MakeWindow(nullptr, hwnd, WS_CHILD);
        // Bit 29 of lParam is the context code, set when Alt is down; the added 1 is a repeat
        // count of one.
        SendMessageW(c.fromChild ? child : hwnd, WM_SYSKEYDOWN, c.vk, c.lParam | 1);
        // SC_CLOSE becomes WM_CLOSE, which the default procedure answers by destroying.
        EXPECT_EQ(commands, c.closes ? std::vector<WPARAM>{SC_CLOSE} : std::vector<WPARAM>{}) << c.what;
        EXPECT_EQ(closes, c.closes ? 1 : 0) << c.what;
        EXPECT_EQ(IsWindow(hwnd) != FALSE, !c.closes) << c.what;
        // A window that did not close is destroyed so each case starts fresh.
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
    }
}

}  // namespace
