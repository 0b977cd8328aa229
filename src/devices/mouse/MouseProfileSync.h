// Between the mouse's blocks and its profile document: what a settings write takes from the
// profile, what a settings read stores in it, and a slot or stage switched on the mouse.
#pragma once

#include "device_io/MouseProfiledata.h"
#include "devices/mouse/MouseCommands.h"
#include "devices/mouse/MouseSyncCodes.h"

namespace mouse {

// The profile's stages, active stage, system settings, light setting and first selected
// correction, with the caller's slot byte, byte 104, screen size and frame interval.
SettingsSources SourcesFromProfile(CMouseProfiledata& profile, int slotByte, int byte104, int width, int height,
                                   int frameInterval);

// The page's state a settings read fills.
struct ReadState {
    LightInfoRecord light{};     // the page's light setting copy (its direction stays)
    MouseSystemStages system{};
    int frameInterval = 0;
};

// Stores a successful read: light setting, polling rate, lift-off, sleep time (when the device's
// time has an index), anti-shake, screen block and frame interval, active stage; then saves the
// profile. Returns the profile's save result (0 when written).
int StoreReadSettings(const DecodedSettings& decoded, const ScreenBlock& screen, ReadState& state,
                      CMouseProfiledata& profile);

// On the UI thread: a profile or stage switched on the mouse: the settings image's active stage follows, and the
// profile keeps the stage so that the next write does not switch it back.
void ApplyProfileSwitch(const MouseSyncAction& action, CMouseCommands& commands, CMouseProfiledata& profile,
                        std::uint8_t& currentSlot);

}  // namespace mouse
