// What the mouse pad and the headset share beside their settings block: the notification
// channel whose 0x401 asks the UI thread for a resynchronisation, and the battery query.
#pragma once

#include "devices/DeviceThread.h"
#include "platform/dui/CDuiString.h"

class CJunovaUSBDevice;

namespace peripheral {

inline constexpr std::uint16_t kResyncCode = 0x401;
inline constexpr unsigned kResyncDelayMs = 500;

// The notification interface on the cable channel of the page's sync transport, with the
// thread that reads it. Opening while open does nothing; closing stops the thread whatever the
// channel's flag says.
class CResyncChannel {
public:
    explicit CResyncChannel(CJunovaUSBDevice& page) : m_page(page) {}
    ~CResyncChannel() { Close(); }

    void Open(const CDuiString& path);
    void Close();
    bool IsThreadRunning() const { return m_thread.IsRunning(); }

private:
    static unsigned __stdcall SyncThread(void* param);

    CJunovaUSBDevice& m_page;
    CDeviceThread m_thread{1000};
};

// Command 0x1A (six status bytes, byte 3 the receiver flag, byte 4 the level) onto the page's
// battery indicator and, with byte 4, WM_DEVICE_BATTERY_LEVEL to its host window. Nothing while
// the command transport is closed or when the query fails.
void QueryPowerStatus(CJunovaUSBDevice& page);

}  // namespace peripheral
