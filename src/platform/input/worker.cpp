#include "platform/input/worker.h"

#include "platform/win32/sync.h"
#include "platform/win32/window.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace input::detail {

WorkerControl::WorkerControl() { m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

WorkerControl::~WorkerControl() {
    if (m_thread) CloseHandle(m_thread);
    if (m_wakeFd >= 0) close(m_wakeFd);
}

void WorkerControl::Wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(m_wakeFd, &one, sizeof one);
}

void WorkerControl::DrainWake() {
    std::uint64_t value;
    [[maybe_unused]] ssize_t n = read(m_wakeFd, &value, sizeof value);
}

bool WorkerControl::Continue() {
    std::lock_guard lock(m_mutex);
    if (m_state == State::Running) return true;
    m_state = State::Exiting;
    return false;
}

bool WorkerControl::Stop() {
    {
        std::lock_guard lock(m_mutex);
        if (m_state == State::Running) m_state = State::StopRequested;
    }
    Wake();
    // Waiting here while the thread waits for this very thread to answer its call would never
    // end; the thread notices the stop once that call returns.
    if (InSendMessage()) return false;
    Join();
    return true;
}

bool WorkerControl::Revive() {
    {
        std::lock_guard lock(m_mutex);
        if (m_state == State::StopRequested) {
            m_state = State::Running;
            return true;
        }
        if (m_state == State::Running) return true;
    }
    Join();
    return false;
}

void WorkerControl::Join() {
    if (!m_thread) return;
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
}

}  // namespace input::detail
