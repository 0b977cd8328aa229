/*
 * Routes every traced text through one process-wide sink chosen at the moment of tracing: an
 * installed trace::Sink if there is one, otherwise stderr when CORVANE_TRACE was "1", otherwise
 * nowhere. Emit holds SinkMutex while delivering, so texts never interleave and a sink must not
 * trace. SetSink swaps the function under the same lock and mirrors whether one is set into an
 * atomic flag, so Listening can answer without locking. Capture installs a collecting sink when
 * built and puts the previous one back when destroyed.
 */
#include "platform/win32/trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/win32/text.h"

namespace {

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

trace::Sink& CurrentSink() {
    static trace::Sink sink;
    return sink;
}

// Set with the sink, so a look whether anyone listens takes no lock.
std::atomic<bool>& SinkInstalled() {
    static std::atomic<bool> installed{false};
    return installed;
}

bool StderrEnabled() {
    // Read once, on the first call; later changes to the environment are not seen.
    static const bool enabled = [] {
        const char* v = std::getenv("CORVANE_TRACE");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    return enabled;
}

// Best-effort UTF-8 for stderr: a value that is no code point becomes U+FFFD.
std::string ToUtf8Lossy(const std::wstring& text) { return textconv::ToUtf8Lossy(text); }

std::wstring FromUtf8Lossy(const char* text) { return textconv::FromUtf8Lossy(text); }

void Emit(std::wstring text) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (CurrentSink()) {
        CurrentSink()(text);
        return;
    }
    if (StderrEnabled()) {
        const std::string bytes = ToUtf8Lossy(text);
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        std::fflush(stderr);
    }
}

} // namespace

void OutputDebugStringW(LPCWSTR lpOutputString) {
    if (lpOutputString == nullptr) {
        return;
    }
    Emit(std::wstring(lpOutputString));
}

void OutputDebugStringA(LPCSTR lpOutputString) {
    if (lpOutputString == nullptr) {
        return;
    }
    Emit(FromUtf8Lossy(lpOutputString));
}

namespace trace {

Sink SetSink(Sink sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    // Stored while the lock is still held, so the flag always matches the sink Emit would see.
    SinkInstalled().store(static_cast<bool>(CurrentSink()));
    return previous;
}

bool Listening() { return SinkInstalled().load() || StderrEnabled(); }

Capture::Capture() {
    m_previous = SetSink([this](const std::wstring& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(text);
    });
}

Capture::~Capture() { SetSink(std::move(m_previous)); }

std::vector<std::wstring> Capture::Lines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

} // namespace trace
