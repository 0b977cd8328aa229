// Internal: windows, message queues and timers shared by the source files of the window layer.
#pragma once

#include "platform/win32/window.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace win32_detail {

using SteadyTime = std::chrono::steady_clock::time_point;

// One SendMessageW call crossing threads. The sender owns the parameters (WM_COPYDATA points
// into its memory), so a call the owner has started is always finished before the sender
// returns, even after a time-out.
struct SentCall {
    enum State { kQueued, kRunning, kDone, kCancelled };
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    std::atomic<int> state{kQueued};
    std::shared_ptr<struct ThreadQueue> sender;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapseMs;
    TIMERPROC proc;
    SteadyTime due;
};

struct LoopFd {
    std::function<void()> onReadable;
    std::function<bool()> hasPending;
};

// The message queue of one thread. Fields under `mutex` unless noted.
struct ThreadQueue {
    ThreadQueue();
    ~ThreadQueue();
    void Wake();
    void DrainWake();

    DWORD threadId = 0;
    int wakeFd = -1;  // eventfd; written by Wake, read by the owner before it waits
    std::mutex mutex;
    bool alive = true;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentCall>> sent;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    int sendDepth = 0;  // owner thread only: > 0 while handling a call from another thread
    std::map<int, LoopFd> fds;  // owner thread only
    DWORD lastMessageTime = 0;  // owner thread only
};

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<ThreadQueue> queue;
    std::wstring className;
    UINT classStyle = 0;
    HINSTANCE instance = nullptr;
    WNDPROC proc = nullptr;
    std::wstring title;
    RECT rect{};  // parent-relative for children, screen for top-level windows
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HWND parent = nullptr;  // children only
    HWND owner = nullptr;   // top-level windows only
    bool minimized = false;
    bool maximized = false;
    bool destroying = false;
    bool needsPaint = false;
    RECT invalid{};
};

// All window state sits under this lock; window procedures are always called without it.
std::mutex& StateLock();
std::shared_ptr<Window> FindWindowLocked(HWND hwnd);
std::shared_ptr<ThreadQueue> CurrentQueue();
bool CurrentThreadHasQueue();

// Cross-thread sends bump this counter after queuing (and wake waiters), so a thread in
// WaitForMultipleObjects notices calls from the threads it waits for.
unsigned SendGeneration();
// Completes with 0 the calls queued to this thread by any of these threads.
void CancelSendsFromThreads(const std::vector<DWORD>& threadIds);

// For a thread that waits on something outside its queue (another process's answer): a
// function that wakes it from any thread, and a wait that keeps serving the calls other threads
// send to its windows until done() holds (checked after every wake) or the deadline passes.
std::function<void()> CurrentThreadWaker();
void WaitServingSends(const std::function<bool()>& done, SteadyTime deadline);

}  // namespace win32_detail
