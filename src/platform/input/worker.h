// The life of a capture thread: started on demand, asked to stop, and joined unless the
// stopping thread may be the one it is sending to (then it ends by itself and is reaped later,
// or revived when a new start comes before it noticed the stop).
#pragma once

#include "platform/win32/wintypes.h"

#include <memory>
#include <mutex>

namespace input::detail {

class WorkerControl {
public:
    WorkerControl();
    ~WorkerControl();
    WorkerControl(const WorkerControl&) = delete;
    WorkerControl& operator=(const WorkerControl&) = delete;

    // The descriptor the thread polls; readable after Wake().
    int WakeFd() const { return m_wakeFd; }
    bool Ok() const { return m_wakeFd >= 0; }
    void Wake();
    void DrainWake();

    // Asked by the thread before each step and before each call it sends out: false once a
    // stop was requested, and from then on the thread must end without sending.
    bool Continue();

    // Owner side, under the owner's own lock.
    void SetThread(HANDLE thread) { m_thread = thread; }
    // Requests the stop and joins the thread unless the calling thread is serving a sent call
    // (it may be the one the thread waits for). True when joined.
    bool Stop();
    // Cancels a stop the thread has not noticed yet; false when it already began to end (the
    // thread is then joined, and a new one must start).
    bool Revive();
    // Joins a thread that was left to end by itself.
    void Join();

private:
    enum class State { Running, StopRequested, Exiting };
    std::mutex m_mutex;
    State m_state = State::Running;
    int m_wakeFd = -1;
    HANDLE m_thread = nullptr;
};

}  // namespace input::detail
