// The debug trace sink behind OutputDebugStringW/A.
// Lines go to stderr (as UTF-8, exactly as given: no line end is added) when the environment
// variable CORVANE_TRACE is "1" at the first trace, and are dropped otherwise. Any thread may
// trace; texts from different threads never interleave.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/wintypes.h"

void OutputDebugStringW(LPCWSTR lpOutputString);
// The text is taken as UTF-8; bytes that are not valid UTF-8 reach the sink as U+FFFD.
void OutputDebugStringA(LPCSTR lpOutputString);

namespace trace {

// Receives every traced text instead of the default sink while installed; called under the
// sink's lock, so it must not trace itself. Returns the previous sink; an empty function
// restores the default.
using Sink = std::function<void(const std::wstring& text)>;
Sink SetSink(Sink sink);

// True while traced text reaches anything (a sink is installed, or stderr is on): a caller may
// skip building text that would be dropped.
bool Listening();

// For tests: collects every traced text while it lives.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<std::wstring> Lines() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::wstring> m_lines;
    Sink m_previous;
};

} // namespace trace
