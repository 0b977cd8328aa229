// What the keyboard's notification codes ask of the page. The sync threads decode each code
// here and hand the UI thread everything that touches controls, the profile or the settings
// image; only key events for the light effects are handled on the sync thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace keyboard {

// Interface types of the notification channels.
inline constexpr int kSyncCable = 1;
inline constexpr int kSyncReceiver = 9;
// Delay of the resynchronisation the UI thread runs after a request.
inline constexpr unsigned kResyncDelayMs = 50;

struct SyncAction {
    bool resync = false;          // run the resynchronisation on the UI thread
    bool templateReset = false;   // ... and reload the profile template first (0x402)
    int key = -1;                 // device key of a key event, -1 for none
    int keyAction = 0;            // 1 press, 2 release
    bool profileSwitch = false;   // the device switched profile (UI thread)
    int profile = 0;
    int byte17 = -1;              // new value of settings byte 17, -1 to keep it
};

// The action of a code read on a channel of the given type; key events come from the cable only.
// commandOpen: the command connection is open (profile switches need it).
SyncAction DecodeSyncCode(std::uint16_t code, int type, bool commandOpen);

// The template reset a 0x402 asks for, taken once by the resynchronisation that acts on it.
class CTemplateResetRequest {
public:
    void Note() { m_pending.store(true); }
    bool Take() { return m_pending.exchange(false); }

private:
    std::atomic<bool> m_pending{false};
};

}  // namespace keyboard
