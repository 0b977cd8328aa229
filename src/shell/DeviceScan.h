// The device scan: keeps the device table in step with the HID bus, one pass about every
// 100 ms, and tells the main window of every claim and release.
#pragma once

#include <functional>

#include "device_io/DeviceRecord.h"
#include "platform/win32/win32.h"
#include "shell/DeviceTables.h"

namespace shell {

inline constexpr UINT WM_DEVICE_ARRIVED_MSG = 3090;
inline constexpr UINT WM_DEVICE_REMOVED_MSG = 3091;
inline constexpr UINT WM_CLOCK_TICK_MSG = 3095;

// What a pass needs of the bus. The real one lists HID interfaces through CHidDevice.
class IScanBus {
public:
    virtual ~IScanBus() = default;
    // False when the interfaces could not be listed.
    virtual bool BeginEnumeration() = 0;
    // The next listed path, null after the last.
    virtual const wchar_t* NextPath() = 0;
    virtual void FreePaths() = 0;
    // Opens the path read-only and, when it opens, puts the device's vendor and product id and
    // the interface's usage page and usage into the record; the interface is closed again.
    virtual bool ReadIdentity(const wchar_t* path, DeviceRecord& record) = 0;
    // Whether the path still opens with no access at all (needs no rights on the device).
    virtual bool IsPresent(const wchar_t* path) = 0;
};

// Where a pass reports: a synchronous send to the main window (3090, 3091, 3095 with the
// entry's index) and the single post after the first pass.
struct ScanSink {
    std::function<void(UINT message, WPARAM index)> send;
    std::function<void()> postFirstPass;
};

class DeviceScanner {
public:
    DeviceScanner(DeviceTable& table, IScanBus& bus, ScanSink sink);

    // One pass with the local time's seconds field.
    void Pass(int localSeconds);
    bool FirstPassDone() const { return !m_firstPass; }
    // The last pass left something that only another look can settle: the bus could not be
    // listed, or an interface that a free entry wants did not open or claim.
    bool NeedsAnotherLook() const { return m_needsLook; }

private:
    void Enumerate();
    void ProbeClaimed();

    DeviceTable& m_table;
    IScanBus& m_bus;
    ScanSink m_sink;
    bool m_firstPass = true;
    bool m_needsLook = false;
};

// How long the scan thread rests after a pass, in milliseconds. A pass about every 100 ms while
// the bus gives no plug and unplug notices, while the last pass needs another look, and through
// second 0 of each minute (the clock message goes out once a pass there); otherwise until the
// next second 0, unless a notice comes first. `second` and `millisecond` are the local time's.
DWORD ScanRestMs(bool busWatched, bool needsLook, int second, int millisecond);

// The bus through CHidDevice and zero-access CreateFileW.
class HidScanBus : public IScanBus {
public:
    HidScanBus();
    ~HidScanBus() override;
    bool BeginEnumeration() override;
    const wchar_t* NextPath() override;
    void FreePaths() override;
    bool ReadIdentity(const wchar_t* path, DeviceRecord& record) override;
    bool IsPresent(const wchar_t* path) override;

private:
    struct Impl;
    Impl* m_impl;
};

// The scan thread: passes until the stop event is set. The parameter is a MainThreadParam.
unsigned __stdcall DeviceScanThread(void* param);

}  // namespace shell
