// What the keyboard page exchanges with the keyboard over its command transport: the device
// information and key blocks with the maps between the page's LED positions and the device's
// keys and light slots, the 34-byte settings block, the key table, the macro data, battery and
// link status, per-key custom colours and the software light frame.
//
// The images and maps are written on the UI thread only; other threads may read the maps.
// Sequences return the first failing command result (kCmd*), after still closing the device's
// read/write sequence with 0x02.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "device_io/HidTransport.h"
#include "device_io/LightInfoRecord.h"
#include "device_io/ProfileTypes.h"
#include "devices/keyboard/KeyboardTables.h"

class CKeyboardProfiledata;

namespace keyboard {

inline constexpr int kSettingsBlockLength = 34;
inline constexpr int kSettingsBlockStride = 33;
inline constexpr int kCustomGroupStride = 512;
// Custom colour groups the lighting panel offers; -1 there is none selected.
inline constexpr int kCustomGroupCount = 4;
// Device effect codes sent as 0xFE: the host streams their frames itself.
inline constexpr std::uint8_t kHostEffectCode = 0xFE;
// After a failed light write no frame goes out for this long.
inline constexpr DWORD kLightFailureHoldMs = 200;

using KeyboardSettingsBlock = std::array<std::uint8_t, kSettingsBlockLength>;
using DeviceBuffer = std::array<std::uint8_t, 512>;
// The device information block of command 0x03; byte 5 is the number of device keys, byte 6 the
// macro capacity in 128-byte units.
using DeviceInfoBlock = std::array<std::uint8_t, 34>;

struct SettingsReadResult {
    int result = kCmdNoReply;
    int profile = 0;
    // The page's effect changed, or is the custom one: reset the effect state and start it.
    bool restartEffect = false;
};

class CKeyboardCommands {
public:
    explicit CKeyboardCommands(CHidTransport& transport);

    // Device codes of the light modes, by light-mode index ("value" of "default_light.json").
    void SetEffectCodes(std::vector<std::uint8_t> codes) { m_effectCodes = std::move(codes); }
    const std::vector<std::uint8_t>& EffectCodes() const { return m_effectCodes; }

    // 0x01, 0x03, 0x07, 0x1B, 0x02, then the maps. A key count above 170 is a device error:
    // the previous blocks and maps stay.
    void ReadDeviceInfo();
    void BuildKeyMaps();

    // Reads the active profile's block and applies it to the page's light record (effect as a
    // light-mode index) and the keyboard options, and stores both in the profile (saved). With
    // the connection closed or a read failed nothing is applied or stored.
    SettingsReadResult ReadSettingsFromDevice(LightInfoRecord& light, CKeyboardProfiledata& profile);
    // The active block into the image only (the bytes WriteSettings sends back as they are);
    // nothing is applied or stored. result and profile as above.
    SettingsReadResult ReadSettingsImage();
    // The block that WriteSettings sends.
    KeyboardSettingsBlock BuildSettingsBlock(std::uint8_t byte0, const LightInfoRecord& light,
                                     const KeyboardSystemStages& stages) const;
    int WriteSettings(int blockIndex, std::uint8_t byte0, const LightInfoRecord& light,
                      const KeyboardSystemStages& stages);

    // macroCount: entries of "macro.config". Macro keys get the slot GetMacroList gives them;
    // keys on a macro past the list are written with their default function.
    int WriteKeyTable(int blockIndex, const std::vector<KeyInfo>& keys, int macroCount);
    std::vector<int> GetMacroList(const std::vector<KeyInfo>& keys, int macroCount) const;
    // 0 when sent or nothing to send, -1 when a step failed, else how many 4-byte events too many.
    int WriteMacroData(const std::vector<int>& macros, const CDuiString& userFolder);

    // The 6 status bytes, byte 3 set to 1 through the receiver and 0 on the cable.
    int QueryPowerStatus(std::uint8_t status[6]);
    int IsWirelessLinkUp();

    // The light frame of the LED colours (level-scaled, by light slot; the first LED on a slot
    // wins) and its 0x12 stream. While a failed light write is less than 200 ms old the frame
    // is not sent (kCmdNoReply). `whole` says whether every chunk reached the device.
    DeviceBuffer BuildLedFrame(const std::vector<LedColor>& leds) const;
    int StreamLedFrame(const DeviceBuffer& frame, bool* whole = nullptr);

    // The custom colour table of group g (device offset g x 512).
    int ReadCustomColors(int group, std::vector<LedColor>& leds);
    int SendCustomColors(int group, const std::vector<LedColor>& leds);

    // Images.
    const DeviceInfoBlock& Info() const { return m_info; }
    const DeviceBuffer& KeyDefaults() const { return m_keyDefaults; }
    const DeviceBuffer& KeySlots() const { return m_keySlots; }
    const KeyboardSettingsBlock& SettingsImage() const { return m_settings; }
    void SetSettingsByte(int index, std::uint8_t value) { m_settings.at(static_cast<std::size_t>(index)) = value; }
    // Device key and light slot of an LED position; kNoPosition for none.
    std::uint8_t LedKeyPosition(int led) const;
    std::uint8_t LedLightSlot(int led) const;
    // Number of device keys the maps were built for.
    int MappedKeyCount() const { return m_mappedKeyCount; }

private:
    // Three bytes per light slot from the LEDs that reach one, the first LED of a slot winning.
    using SlotBytes = std::array<std::uint8_t, 3> (*)(const LedColor& led);
    DeviceBuffer SlotTable(const std::vector<LedColor>& leds, SlotBytes bytes) const;
    // Reads 0x03; false (image kept) when it fails or names more than 170 keys.
    int RefreshInfo();
    bool LightHeld() const;
    void NoteLightResult(int result);
    // Key positions with a device key, the first of several that reach one key only.
    std::vector<std::pair<int, int>> MappedKeys(std::size_t keyCount) const;

    CHidTransport& m_transport;
    std::vector<std::uint8_t> m_effectCodes;
    DeviceInfoBlock m_info{};
    DeviceBuffer m_keyDefaults{};
    DeviceBuffer m_keySlots{};
    // The sync threads look keys up while the UI thread may rebuild the maps: single atomics,
    // so a lookup sees each entry old or new.
    std::array<std::atomic<std::uint8_t>, kLedCount> m_ledKeyPositions;
    std::array<std::atomic<std::uint8_t>, kLedCount> m_ledSlots;
    // Read by the frame sender's thread as well.
    std::atomic<int> m_mappedKeyCount{0};
    KeyboardSettingsBlock m_settings{};
    // Byte 1 as the device last gave it: the image holds the light-mode index there.
    std::uint8_t m_deviceEffectCode = 0;
    std::atomic<bool> m_lightFailed{false};
    std::atomic<DWORD> m_lightFailedAt{0};
};

}  // namespace keyboard
