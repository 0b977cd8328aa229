// What the mouse page exchanges with the mouse over its command transport: device information
// with the key block and the map of the page's eleven keys onto device key positions, the
// 117-byte settings block and 13-byte screen block of a slot, the key table, the macro and
// recoil blocks, and the power status.
//
// Blocks are built and parsed byte by byte (little-endian, unaligned). Writing sequences open
// with 0x01 and, once that succeeded, always close with 0x02; they return the first failing
// step. Over the receiver the link is checked before each step.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "device_io/HidTransport.h"
#include "device_io/LightInfoRecord.h"
#include "device_io/ProfileTypes.h"
#include "platform/dui/CDuiString.h"

class CMouseProfiledata;

// Firmware version high << 8 | low, as 0xC0 last reported it; the update list reads it.
extern std::atomic<std::uint16_t> MouseFirmwareVersion;

namespace mouse {

inline constexpr int kKeyCount = 11;
inline constexpr int kSlotStride = 128;
inline constexpr int kSettingsBlockLength = 117;
inline constexpr int kScreenBlockLength = 13;
inline constexpr int kDpiStageCount = 8;
inline constexpr int kDpiStageOffset = 14;
inline constexpr std::uint8_t kNoPosition = 170;
inline constexpr int kMaxKeyPositions = 170;
inline constexpr int kShootGuns = 4;

using MouseSettingsBlock = std::array<std::uint8_t, kSettingsBlockLength>;
using ScreenBlock = std::array<std::uint8_t, kScreenBlockLength>;
using DeviceBuffer = std::array<std::uint8_t, 512>;
// The macro block (command 0x15) and the recoil block (0x17) share the keyboard's layout; the
// recoil block's entries are the four guns' events.
using MouseMacroData = std::vector<std::uint8_t>;
using MouseShootData = std::vector<std::uint8_t>;

// The page's eleven keys: text id of the name and the device function that finds the key's
// position in the device key table.
struct MouseKeyButton {
    const char* nameId;
    std::uint8_t kind;
    std::uint8_t p1;
    std::uint8_t p2;
};
extern const std::array<MouseKeyButton, kKeyCount> MouseKeyButtons;

// Sleep-time index of a device sleep time in seconds; nothing for a time without an index.
std::optional<int> SleepIndexOfSeconds(unsigned seconds);
// Seconds of a sleep-time index 1..3; nothing for the indexes that keep the device's bytes.
std::optional<unsigned> SleepSecondsOfIndex(int index);

// The page's light state as the settings block carries it.
struct MouseLightState {
    std::uint8_t mode = 0;
    std::uint8_t brightness = 0;
    std::uint8_t speed = 0;
    std::uint8_t multiColor = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// What WriteSettings takes from the profile and the caller.
struct SettingsSources {
    std::vector<DpiStage> stages;
    int activeStage = 0;
    MouseSystemStages system{};
    LightInfoRecord light{};
    std::uint8_t correctMin = 0;
    std::uint8_t correctThreshold = 0;
    int slotByte = 0;
    int byte104 = 1;
    int width = 0;
    int height = 0;
    int frameInterval = 0;
    // The screen's language index the host chose; -1 keeps the image's byte.
    int screenLanguage = -1;
};

// Fills the settings block from the sources onto the device's image (bytes the sources do not
// name are kept). `effectCodes` maps light-mode indexes to device codes.
void FillSettingsBlock(MouseSettingsBlock& block, const SettingsSources& sources,
                       const std::vector<std::uint32_t>& effectCodes, const SYSTEMTIME& now);
// The screen block written beside the settings block: bytes 0..5 from the settings block,
// 6..9 and 11 from the screen image, 10 zero, 12 kept.
ScreenBlock BuildScreenBlock(const MouseSettingsBlock& settings, const ScreenBlock& image);

// A settings block read from the device, decoded.
struct DecodedSettings {
    MouseLightState light;
    int activeStage = 0;
    std::uint16_t pollingRate = 0;
    std::uint16_t silentAltitude = 0;
    std::optional<int> sleepIndex;
    std::uint16_t antiShake = 0;
};
// Effect code back to a light-mode index (the first mode with that code, else the code).
DecodedSettings DecodeSettingsBlock(const MouseSettingsBlock& block, const std::vector<std::uint32_t>& effectCodes);

// The 4-byte device events of "ShootData_<gun>.Shoot" in the folder; empty when missing.
std::vector<std::uint8_t> ReadShootEvents(const CDuiString& folder, int gun);

class CMouseCommands {
public:
    explicit CMouseCommands(CHidTransport& transport);

    // Steps go ahead over a lost link while this says an upload runs (the check is still sent).
    void SetUploadRunning(std::function<bool()> running) { m_uploadRunning = std::move(running); }

    // A new connection: the images are no longer the device's until read again.
    void OnOpened() { m_settingsRead = false; }

    // 0x01, 0x03, 0x07, 0xC0, 0x02, then the key map. Stops at the first failure (a sequence
    // it opened is closed).
    void ReadDeviceInfo();
    void MapKeyButtons();

    // Reads the current slot and its blocks into the images. Returns the first failing read;
    // on success `decoded` and `slot` are filled. Over the cable the screen image is zeroed.
    int ReadSettings(const std::vector<std::uint32_t>& effectCodes, DecodedSettings& decoded, std::uint8_t& slot);

    // 0x01, 0x06 (and 0x36 over the receiver) at slot x 128, 0x02. Until a settings read has
    // succeeded on this connection the blocks are read first, and nothing is sent when that fails.
    int WriteSettings(int slot, const SettingsSources& sources, const std::vector<std::uint32_t>& effectCodes);

    // Macro numbers (indexes into "macro.config") the mapped keys use, in device slot order.
    std::vector<int> GetMacroList(const std::vector<KeyInfo>& keys, int macroCount) const;
    int WriteKeyTable(int blockIndex, const std::vector<KeyInfo>& keys, int macroCount);
    // 0 when sent or nothing to send, -1 when a step failed, else how many events too many.
    int WriteMacroData(const std::vector<int>& macros, const CDuiString& userFolder);
    // Recoil patterns of the four guns; a block over 65535 bytes is refused unsent.
    int WriteShootData(const CDuiString& userFolder);

    // The 6 status bytes, byte 3 = 1 through the receiver.
    int QueryPowerStatus(std::uint8_t status[6]);

    const std::array<std::uint8_t, 34>& Info() const { return m_info; }
    const DeviceBuffer& KeyBlock() const { return m_keyBlock; }
    std::uint8_t KeyPosition(int key) const;
    const MouseSettingsBlock& SettingsImage() const { return m_settings; }
    const ScreenBlock& ScreenImage() const { return m_screen; }
    MouseSettingsBlock& SettingsImage() { return m_settings; }
    ScreenBlock& ScreenImage() { return m_screen; }
    bool SettingsRead() const { return m_settingsRead; }

private:
    bool OverReceiver() const { return m_transport.m_bCrcMode; }
    // The link check before a step; true when the step may go ahead.
    bool StepAllowed();
    // The blocks of the current slot into `settings` / `screen`; the first failing read.
    int ReadBlocks(std::uint8_t& slot, MouseSettingsBlock& settings, ScreenBlock& screen);
    int RefreshInfo();
    // Runs 0x01, the writes, 0x02 with the link gate; the first failing step.
    int Sequence(const std::function<int(int&)>& writes);

    CHidTransport& m_transport;
    std::function<bool()> m_uploadRunning;
    std::array<std::uint8_t, 34> m_info{};
    DeviceBuffer m_keyBlock{};
    std::array<std::uint8_t, kKeyCount> m_keyPositions;
    int m_mappedKeyCount = -1;
    MouseSettingsBlock m_settings{};
    ScreenBlock m_screen{};
    bool m_settingsRead = false;
};

}  // namespace mouse
