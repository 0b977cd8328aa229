// Notification codes as a device's report descriptor lays them out.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

class CHidDevice;

// Decodes an input report read from `channel` and gives the first usage of the first button
// item of its decoding table (0 when the report holds none). False when the report is not that
// item's (a command reply on a shared collection), or the channel has no button item or cannot
// decode it. Only the channel's one reader may call it: the table is the channel's own.
bool NotificationCode(CHidDevice& channel, const BYTE* report, DWORD length, std::uint16_t& code);

// The bytes of the channel's longest input report, id byte included, as its capabilities give
// them (at least 1, so a read of a channel without input fails rather than overruns).
DWORD InputReportLength(const CHidDevice& channel);
