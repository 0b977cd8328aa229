// IDevicePage: what the panels may ask of a device page. The pages live above this library and
// derive from it, so a panel never includes a device model.
#pragma once

#include <cstdint>
#include <functional>

#include "device_io/HidTransport.h"
#include "platform/win32/win32.h"

class CControlUI;
class CDeviceOptionUI;

class IDevicePage {
public:
    virtual ~IDevicePage() = default;

    // Nonzero while the receiver's link answers; pages on the cable answer 1.
    virtual int IsWirelessLinkUp() = 0;
    // The device can be used: read it, load its profile, start its light thread.
    virtual void OnDeviceOpened() = 0;
    // Battery level last read; 0 for devices without a battery.
    virtual int GetPowerLevel() = 0;
    // Receiver of the page's window messages (none is sent while null) and the page's index in
    // the main window's device list.
    virtual HWND GetHostWindow() = 0;
    virtual int GetListIndex() = 0;
    // The device asked to be read again.
    virtual void OnSyncRequest() = 0;
    virtual void OnTimer1003() = 0;
    virtual void OnTimer1004() = 0;
    // Reads link and battery state and shows it.
    virtual void QueryPowerStatus() = 0;
    // The page's key selection panel, null before the page is initialised.
    virtual CControlUI* GetSelectPanel() = 0;
    // Shows the LED colour list on the page and hands the frame to the device.
    virtual void SendLedFrame() = 0;
    // Nonzero while the main window is active or hovered.
    virtual int IsWindowHovered() = 0;
    // What SendLedFrame shows: a count that moves whenever that changes, and a one-shot wake
    // (run on any thread) at the next change; false when it moved past `seen` already. A page
    // that cannot tell answers 0 and false, and its frames are sent on every tick.
    virtual std::uint64_t GetLedFrameVersion() { return 0; }
    virtual bool ArmLedFrameWake(std::uint64_t, std::function<void()>) { return false; }
    // False while SendLedFrame would change nothing that is seen or sent (no light button
    // shown, no frame for the device): the entry then waits for the layout pass that shows
    // the buttons rather than for each change of the list.
    virtual bool ShowsLedFrames() { return true; }
    // The device-bar entry that drives the page's timers.
    virtual void SetListItem(CDeviceOptionUI* item) = 0;

    // The connection every command goes through; its open and CRC flags tell the entry whether
    // the device is reachable and whether it runs through the receiver.
    virtual CHidTransport& GetCommandTransport() = 0;
};

// Window messages the pages and panels send to their host window (SendMessageW).
inline constexpr UINT WM_DEVICE_PROFILE_INDEX = 0xD00;
inline constexpr UINT WM_DEVICE_BATTERY_LEVEL = 0xD01;
// wParam the page's list index, lParam 1 link up, 0 link lost.
inline constexpr UINT WM_DEVICE_LINK_STATE = 0xD03;
// A key table the device refused can be saved again now that the device is back (no arguments).
inline constexpr UINT WM_DEVICE_KEYS_TO_SAVE = 0xD04;
inline constexpr UINT WM_SCREEN_UNDO_READY = 1012;
inline constexpr UINT WM_SCREEN_CHANGED = 1013;
