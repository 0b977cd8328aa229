/*
 * Moves values between the profile document and the mouse's settings blocks. SourcesFromProfile
 * collects what a settings write needs. StoreReadSettings copies a decoded read into the caller's
 * ReadState and the profile, then saves the profile. ApplyProfileSwitch follows a slot or stage
 * change made on the mouse.
 */
#include "devices/mouse/MouseProfileSync.h"

namespace mouse {

SettingsSources SourcesFromProfile(CMouseProfiledata& profile, int slotByte, int byte104, int width, int height,
                                   int frameInterval)
{
    SettingsSources s;
    s.stages = profile.GetDPIStages();
    s.system = profile.GetSystemStages();
    s.activeStage = profile.GetStageActive();
    s.light = profile.GetLightInfo();
    // Only the first entry with CorrectSelect set is used. With none, correctMin and
    // correctThreshold keep their defaults.
    for (const CorrectInfoEntry& entry : profile.GetCorrectInfo()) {
        if (entry.CorrectSelect != 0) {
            s.correctMin = entry.CorrectMinSq;
            s.correctThreshold = entry.CorrectPixThresh;
            break;
        }
    }
    s.slotByte = slotByte;
    s.byte104 = byte104;
    s.width = width;
    s.height = height;
    s.frameInterval = frameInterval;
    return s;
}

int StoreReadSettings(const DecodedSettings& d, const ScreenBlock& screen, ReadState& state,
                      CMouseProfiledata& profile)
{
    state.light.SelectItem = d.light.mode;
    state.light.Light = d.light.brightness;
    state.light.Speed = d.light.speed;
    state.light.MultiColor = d.light.multiColor;
    state.light.Red = d.light.red;
    state.light.Green = d.light.green;
    state.light.Blue = d.light.blue;
    state.system.PollingRate = d.pollingRate;
    state.system.SilentAltitudeItem = d.silentAltitude;
    // Without a sleep index the dormancy time keeps the value already in state.system.
    if (d.sleepIndex)
        state.system.DormancyTime = static_cast<std::uint16_t>(*d.sleepIndex);
    state.system.AntiShake = d.antiShake;
    // The frame interval is little-endian: byte 8 is the low byte and byte 9 the high byte. For
    // example, bytes 0x2C and 0x01 give 300.
    state.frameInterval = screen[9] << 8 | screen[8];
    MouseScreenBlock block{};
    // The whole screen block is copied, so MouseScreenBlock must be at least as long as
    // ScreenBlock.
    std::copy(screen.begin(), screen.end(), block.begin());
    profile.SetScreenStages(block);
    profile.SetFrameIntervalTime(state.frameInterval);
    profile.SetSystemStages(state.system);
    profile.SetStageActive(d.activeStage);
    profile.SetLightInfo(state.light);
    return profile.Save();
}

void ApplyProfileSwitch(const MouseSyncAction& action, CMouseCommands& commands, CMouseProfiledata& profile,
                        std::uint8_t& currentSlot)
{
    if (!action.profileSwitch)
        return;
    currentSlot = static_cast<std::uint8_t>(action.slot);
    // A negative stage switches only the slot; the image's byte 12 and the profile's active stage
    // stay as they were.
    if (action.stage >= 0) {
        commands.SettingsImage()[12] = static_cast<std::uint8_t>(action.stage);
        profile.SetStageActive(action.stage);
    }
}

}  // namespace mouse
