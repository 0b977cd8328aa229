/*
 * GetLocalTime returns the time from the replaceable source when one is set, and the system's
 * local time otherwise; Set swaps the source under the same mutex.
 */
#include "platform/win32/localtime.h"

#include <ctime>
#include <mutex>

namespace {

std::mutex& SourceMutex() {
    static std::mutex m;
    return m;
}

localtime_source::Source& CurrentSource() {
    static localtime_source::Source source;
    return source;
}

SYSTEMTIME SystemLocalTime() {
    SYSTEMTIME st{};
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    const std::time_t secs = ts.tv_sec;
    if (localtime_r(&secs, &tm) == nullptr) {
        // When the conversion fails, the result is all zeros.
        return st;
    }
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    // tm_mon counts from 0, so January's 0 becomes 1.
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    // A leap second reads as second 59, as Windows never reports 60.
    st.wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    // Truncated, not rounded: 999999999 ns reads as 999 ms.
    st.wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
    return st;
}

} // namespace

void GetLocalTime(SYSTEMTIME* lpSystemTime) {
    if (lpSystemTime == nullptr) {
        return;
    }
    localtime_source::Source source;
    {
        std::lock_guard<std::mutex> lock(SourceMutex());
        // Copied out so the source runs without the mutex held; a source that calls Set itself
        // therefore cannot deadlock.
        source = CurrentSource();
    }
    *lpSystemTime = source ? source() : SystemLocalTime();
}

namespace localtime_source {

Source Set(Source source) {
    std::lock_guard<std::mutex> lock(SourceMutex());
    Source previous = std::move(CurrentSource());
    CurrentSource() = std::move(source);
    return previous;
}

} // namespace localtime_source
