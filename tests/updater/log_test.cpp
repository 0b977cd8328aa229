// The log line: time stamp, message, CR LF, bounded; and where it goes.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "platform/win32/localtime.h"
#include "updater/Log.h"

namespace {

// Only the time fields vary between calls. The date is held constant, and the expected lines carry
// no date.
SYSTEMTIME At(int h, int m, int s, int ms)
{
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 12;
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(m);
    t.wSecond = static_cast<WORD>(s);
    t.wMilliseconds = static_cast<WORD>(ms);
    return t;
}

// A variadic wrapper that produces the va_list FormatLogLine takes; va_end runs before the line is
// returned.
std::string Format(const SYSTEMTIME& t, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string line = flintrel::FormatLogLine(t, format, args);
    va_end(args);
    return line;
}

TEST(LogLine, StampMessageAndLineEnd)
{
    EXPECT_EQ(Format(At(9, 5, 7, 3), "find USB_PID%d", 2), "09:05:07:003>> find USB_PID2\r\n");
    EXPECT_EQ(Format(At(23, 59, 59, 999), "IAP upgrade fail![Err#%02d]", 14),
              "23:59:59:999>> IAP upgrade fail![Err#14]\r\n");
    const char* empty = "";
    // An empty message gives just CR LF, without the time stamp.
    EXPECT_EQ(Format(At(1, 2, 3, 4), empty), "\r\n");
}

TEST(LogLine, LongMessagesStayOneBoundedLine)
{
    const std::string text300(300, 'x');
    // 300 characters stays under the bound, so the line keeps every character.
    const std::string line = Format(At(12, 0, 0, 0), "%s", text300.c_str());
    EXPECT_EQ(line, "12:00:00:000>> " + text300 + "\r\n");

    const std::string huge(20000, 'y');
    const std::string bounded = Format(At(12, 0, 0, 0), "%s", huge.c_str());
    // A 20000-character message is cut to at most kLogLineMax bytes. The line still ends in CR LF,
    // and no CR appears before it.
    EXPECT_LE(bounded.size(), flintrel::kLogLineMax);
    EXPECT_EQ(bounded.substr(bounded.size() - 2), "\r\n");
    EXPECT_EQ(bounded.find('\r'), bounded.size() - 2);
}

TEST(LogMessage, GoesToTheSinkWithTheLocalTime)
{
    // Set returns the source it replaces, so it can be put back before the test ends.
    auto previous = localtime_source::Set([] { return At(10, 20, 30, 40); });
    std::vector<std::string> lines;
    flintrel::SetLogSink([&](const std::string& line) { lines.push_back(line); });
    LogMessage("HID device not recognized");
    // The null message adds no line; the empty one gives the bare CR LF, as in FormatLogLine. That
    // makes two lines in all.
    LogMessage(nullptr);
    const char* empty = "";
    LogMessage(empty);
    // An empty sink is passed so later log calls no longer write into this test's local vector.
    flintrel::SetLogSink({});
    localtime_source::Set(previous);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "10:20:30:040>> HID device not recognized\r\n");
    EXPECT_EQ(lines[1], "\r\n");
}

}  // namespace
