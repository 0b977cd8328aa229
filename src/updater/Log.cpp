/*
 * Formats time-stamped log lines and passes each one to the debugger output, stdout and an
 * optional sink that any thread can replace.
 */
#include "updater/Log.h"

#include <cstdio>
#include <mutex>

#include "platform/win32/localtime.h"
#include "platform/win32/trace.h"

namespace flintrel {

namespace {

std::mutex g_sinkMutex;
std::function<void(const std::string&)> g_sink;

}  // namespace

// At 09:05:03.007 the message "go" gives "09:05:03:007>> go\r\n". A longer message is cut, so that
// the whole line, CR LF included, stays below kLogLineMax.
std::string FormatLogLine(const SYSTEMTIME& time, const char* format, va_list arguments)
{
    if (!*format)
        return "\r\n";
    char buffer[kLogLineMax];
    int stamp = std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d:%03d>> ", time.wHour,
                              time.wMinute, time.wSecond, time.wMilliseconds);
    if (stamp < 0)
        stamp = 0;
    // Room for the message, keeping two bytes for the line end and one for the terminator.
    const std::size_t room = sizeof buffer - static_cast<std::size_t>(stamp) - 2;
    int written = std::vsnprintf(buffer + stamp, room, format, arguments);
    std::size_t length = static_cast<std::size_t>(stamp);
    if (written > 0)
        length += std::min(static_cast<std::size_t>(written), room - 1);
    std::string line(buffer, length);
    line += "\r\n";
    return line;
}

void SetLogSink(std::function<void(const std::string& line)> sink)
{
    std::lock_guard lock(g_sinkMutex);
    g_sink = std::move(sink);
}

}  // namespace flintrel

void LogMessage(const char* format, ...)
{
    if (!format)
        return;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    va_list arguments;
    va_start(arguments, format);
    const std::string line = flintrel::FormatLogLine(now, format, arguments);
    va_end(arguments);

    OutputDebugStringA(line.c_str());
    // One write per line, so lines of two threads never interleave.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    // The sink is copied under the lock and called outside it, so neither a sink that logs nor a
    // concurrent SetLogSink can deadlock on g_sinkMutex.
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard lock(flintrel::g_sinkMutex);
        sink = flintrel::g_sink;
    }
    if (sink)
        sink(line);
}
