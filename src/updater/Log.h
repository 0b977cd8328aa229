// The updater's log: one time-stamped line per message, to the debug output, the standard
// output and the dialog's log box.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

#include "platform/win32/wintypes.h"

namespace flintrel {

// At most this many bytes per line, CR LF included.
inline constexpr std::size_t kLogLineMax = 5120;

// "hh:mm:ss:mmm>> " + the formatted message + CR LF; "\r\n" alone for an empty message.
std::string FormatLogLine(const SYSTEMTIME& time, const char* format, va_list arguments);

// Where lines go besides the debug output and stdout (the dialog's log box). Any thread calls
// it; empty removes it.
void SetLogSink(std::function<void(const std::string& line)> sink);

}  // namespace flintrel

// A null format writes nothing.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
