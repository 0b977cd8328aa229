// What the mouse's notification codes ask of the page, decoded on the sync threads. Everything
// that touches controls, the profile or the settings image goes to the UI thread; only the key
// press for the reactive light fade is handled on the sync thread (cable only).
#pragma once

#include <cstdint>
#include <string>

namespace mouse {

// Interface types of the two notification channels.
inline constexpr int kSyncCable = 2;
inline constexpr int kSyncReceiver = 6;
// Delay of the resynchronisation the UI thread runs after a request.
inline constexpr unsigned kResyncDelayMs = 50;

// The DPI range the page offers.
inline constexpr int kDpiMin = 50;
inline constexpr int kDpiMax = 26000;

struct MouseSyncAction {
    bool resync = false;         // 0x401, 0x402
    bool keyPressed = false;     // 0x403 on the cable
    bool profileSwitch = false;  // 0x10nn, 0x11nn
    int slot = 0;                // the device's current slot after the switch
    int stage = -1;              // new active DPI stage (0x11nn), -1 to keep it
};

// The action of a code read on a channel of the given type. Profile switches need the command
// connection open (commandOpen); codes without a meaning give no action.
MouseSyncAction DecodeSyncCode(std::uint16_t code, int type, bool commandOpen);

// The DPI value typed into a stage's edit: leading decimal digits (none counts as 0), clamped
// to the page's range.
int ParseDpiText(const std::wstring& text);

// An option group's index: outside 0..count-1 selects option 0.
inline int OptionIndex(int index, int count)
{
    return index >= 0 && index < count ? index : 0;
}

}  // namespace mouse
