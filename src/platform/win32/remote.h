// The seam to the cross-process bus. With no bus installed every call below stays within this
// process. With one installed:
//   - RegisterWindowMessageW asks the bus, so every process of the user gets the same id;
//   - PostMessageW / SendMessageW / SendMessageTimeoutW to a foreign HWND go to the bus;
//   - to HWND_BROADCAST they reach this process's top-level windows directly and the bus
//     carries them to the other processes;
//   - FindWindowW asks the bus when no local window matches;
//   - a named CreateMutexW asks the bus;
//   - ChangeWindowMessageFilter is recorded here (Win32IsMessageAdmitted) and passed on.
// Messages that arrive from other processes are handed in by the bus with
// Win32DeliverFromOutside, on any thread; this layer checks the filter and queues them to the
// owning thread.
#pragma once

#include "platform/win32/handle.h"
#include "platform/win32/sync.h"
#include "platform/win32/wintypes.h"

#include <memory>
#include <string>

struct Win32Bus {
    virtual ~Win32Bus() = default;
    // 0xC000-0xFFFF, or 0 on failure.
    virtual UINT RegisterMessage(const std::wstring& name) = 0;
    // FALSE when the peer is unknown or gone. Non-blocking.
    virtual BOOL Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Waits at most timeoutMs (INFINITE allowed) for the peer's result; *ok false on failure.
    // For WM_COPYDATA, lParam points to a COPYDATASTRUCT in the caller: the bus copies its bytes.
    virtual LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT timeoutMs,
                         bool* ok) = 0;
    // Every top-level window of the user's other processes; send = wait for each, bounded by
    // timeoutMs per peer.
    virtual void Broadcast(UINT message, WPARAM wParam, LPARAM lParam, bool send,
                           UINT timeoutMs) = 0;
    // A top-level window of another process, or NULL.
    virtual HWND FindWindow(const std::wstring* className, const std::wstring* title) = 0;
    // A mutex shared with the user's other processes. *alreadyExisted tells whether another
    // process (or this one) already had it. Null on failure.
    virtual std::shared_ptr<Win32MutexObject> CreateNamedMutex(const std::wstring& name,
                                                            bool initialOwner,
                                                            bool* alreadyExisted) = 0;
    virtual void MessageFilterChanged(UINT message, bool admitted) = 0;
};

// Installs the bus (nullptr removes it). The caller keeps it alive while installed. Names
// registered before are registered with the bus now, in their order.
void Win32SetBus(Win32Bus* bus);
Win32Bus* Win32GetBus();

// Registered-message ids on the bus and in this process may differ (names registered before
// the bus was installed keep their local ids). Every Win32Bus call receives bus ids, and
// Win32DeliverFromOutside takes bus ids; these translate (other messages pass unchanged; an
// unknown registered id gives 0).
UINT Win32MessageToBus(UINT message);
UINT Win32MessageFromBus(UINT message);

// Delivers a message that came from another process to a local window (or, for
// HWND_BROADCAST, to every local top-level window). Only admitted messages and WM_COPYDATA
// with a local COPYDATASTRUCT pass; returns the window procedure's result when `send`.
// `send` waits at most timeoutMs for the owner to handle it (a call the owner has started is
// always waited for: lParam may point into the caller's copy). *delivered is false when the
// message was refused, the window is gone, or the time ran out.
LRESULT Win32DeliverFromOutside(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool send,
                                bool* delivered, UINT timeoutMs = INFINITE);
