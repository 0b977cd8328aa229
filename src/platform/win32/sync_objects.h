// Internal: the waitable kinds of this layer, shared by its source files.
#pragma once

#include "platform/win32/handle.h"
#include "platform/win32/sync.h"

#include <atomic>
#include <string>

namespace win32_detail {

class Event : public Win32Waitable {
public:
    Event(bool manualReset, bool initialState) : manualReset_(manualReset), signalled_(initialState) {}
    bool IsSignalledLocked() const override { return signalled_; }
    void ConsumeLocked() override {
        if (!manualReset_) signalled_ = false;
    }
    void Set();
    void Reset();

private:
    const bool manualReset_;
    bool signalled_;
};

// An in-process mutex, recursive per thread.
class Mutex : public Win32MutexObject {
public:
    bool IsSignalledLocked() const override;
    void ConsumeLocked() override;
    // False when the calling thread does not own it.
    bool Release() override;
    // Under WaitLock(): take ownership for the calling thread.
    void AcquireLocked() { ConsumeLocked(); }

private:
    DWORD owner_ = 0;
    unsigned count_ = 0;
};

class Thread : public Win32Waitable {
public:
    bool IsSignalledLocked() const override { return finished_; }
    void Finish(DWORD exitCode);
    DWORD ExitCodeLocked() const { return finished_ ? exitCode_ : STILL_ACTIVE_CODE; }
    void Resume();

    static constexpr DWORD STILL_ACTIVE_CODE = 259;
    std::atomic<DWORD> id{0};
    bool suspended = false;  // under WaitLock()

private:
    bool finished_ = false;
    DWORD exitCode_ = 0;
};

// Thrown by ExitThread on a thread of this layer and caught by its start routine.
struct ThreadExit {
    DWORD code;
};
bool InLayerThread();

}  // namespace win32_detail
