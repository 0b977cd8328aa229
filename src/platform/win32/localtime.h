// Local wall-clock time, with a replaceable source so tests can fix the time.
#pragma once

#include <functional>

#include "platform/win32/wintypes.h"

// Fills *lpSystemTime with the current local time (wDayOfWeek 0 = Sunday). Null is ignored.
void GetLocalTime(SYSTEMTIME* lpSystemTime);

namespace localtime_source {

// Replaces the clock behind GetLocalTime; an empty function restores the system clock.
// Returns the previous source.
using Source = std::function<SYSTEMTIME()>;
Source Set(Source source);

} // namespace localtime_source
