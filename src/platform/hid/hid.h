// The HID layer in one include: SetupAPI and HID class driver subset, the HID parser subset,
// and device file I/O.
#pragma once

#include <string>

#include "platform/hid/hidfile.h"
#include "platform/hid/hidpi.h"
#include "platform/hid/hidsdi.h"

namespace hid {

// Why the last call failed, in words ("HIDIOCSFEATURE: Broken pipe"), for log lines. With a
// handle: the last failed call other than a read on that handle; with nullptr: the calling
// thread's last failed enumeration or open. Never empty ("Success" when nothing failed).
std::string LastErrorText(HANDLE handle);
// The same for reads (ReadFile, GetOverlappedResult of reads), so that a reader thread and a
// writer thread do not overwrite each other's message.
std::string LastReadErrorText(HANDLE handle);

// Plug and unplug notices, for a scan that would rather wait than look again and again:
// `event` is set after every change of the HID interfaces present, and when the notices stop.
void AddChangeEvent(HANDLE event);
void RemoveChangeEvent(HANDLE event);
// True while such notices come (the list is kept from the bus's own events); false when only
// looking again can find a change. Asks nothing of the bus.
bool ChangesWatched();

}  // namespace hid
