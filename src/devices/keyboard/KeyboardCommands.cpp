/*
 * Carries out the keyboard's command exchanges over the HID transport. ReadDeviceInfo fills the
 * info, key-default and key-slot images and builds from them the LED-to-key and LED-to-slot maps.
 * The settings, key-table, custom-colour and light-frame calls depend on those maps and on
 * m_mappedKeyCount. The settings image read by ReadSettingsImage is the base that
 * BuildSettingsBlock edits, so a read must come first for untouched bytes to go back as the device
 * gave them. Light writes share one failure stamp that briefly holds further frames.
 */
#include "devices/keyboard/KeyboardCommands.h"

#include <algorithm>
#include <cstring>

#include "device_io/KeyboardProfiledata.h"
#include "devices/KeyCommandSteps.h"
#include "devices/keyboard/KeyboardMacroData.h"

namespace keyboard {

using keycmd::FirstFailure;
using keycmd::TableAssignment;

CKeyboardCommands::CKeyboardCommands(CHidTransport& transport) : m_transport(transport)
{
    // The atomic arrays get their starting values here, so every LED starts with no device key and
    // no light slot until BuildKeyMaps runs.
    for (int j = 0; j < kLedCount; ++j) {
        m_ledKeyPositions[static_cast<std::size_t>(j)] = kNoPosition;
        m_ledSlots[static_cast<std::size_t>(j)] = kNoPosition;
    }
}

std::uint8_t CKeyboardCommands::LedKeyPosition(int led) const
{
    // Out-of-range LED indexes answer kNoPosition instead of reading past the arrays.
    return led >= 0 && led < kLedCount ? m_ledKeyPositions[static_cast<std::size_t>(led)].load() : kNoPosition;
}

std::uint8_t CKeyboardCommands::LedLightSlot(int led) const
{
    return led >= 0 && led < kLedCount ? m_ledSlots[static_cast<std::size_t>(led)].load() : kNoPosition;
}

int CKeyboardCommands::RefreshInfo()
{
    std::uint8_t fresh[34] = {};
    // The read goes into a scratch buffer, so a failed or rejected read leaves m_info as it was.
    const int result = m_transport.ReadBlock03(fresh);
    if (result != kCmdSuccess)
        return result;
    // Byte 5 is the device key count; a count above kMaxDeviceKeys would make the 3-bytes-per-key
    // images overrun their 512-byte buffers.
    if (fresh[5] > kMaxDeviceKeys)
        return kCmdOutOfRange;
    std::memcpy(m_info.data(), fresh, sizeof fresh);
    return kCmdSuccess;
}

void CKeyboardCommands::ReadDeviceInfo()
{
    if (!m_transport.IsOpen())
        return;
    m_transport.SendCommand01();
    // Only a rejected key count ends the sequence here, still closing it with 0x02 and keeping the
    // old images and maps.
    if (RefreshInfo() == kCmdOutOfRange) {
        m_transport.SendCommand02(0);
        return;
    }
    // The 0x07 and 0x1B reads that follow are sized by this length: 3 bytes for each of the
    // device's keys.
    if (!m_transport.SetMaxLength(static_cast<USHORT>(3 * m_info[5])))
        return;
    m_transport.ReadBuffer07(m_keyDefaults.data());
    m_transport.ReadBuffer1B(m_keySlots.data());
    m_transport.SendCommand02(0);
    BuildKeyMaps();
}

void CKeyboardCommands::BuildKeyMaps()
{
    // Clamped again so a stale or odd m_info can never index past the key images.
    const int keys = std::min<int>(m_info[5], kMaxDeviceKeys);
    // All entries are cleared first so an LED whose default function no device key carries ends up
    // unmapped, not left with an old mapping.
    for (int j = 0; j < kLedCount; ++j) {
        m_ledKeyPositions[static_cast<std::size_t>(j)] = kNoPosition;
        m_ledSlots[static_cast<std::size_t>(j)] = kNoPosition;
    }
    for (int j = 0; j < kLedCount; ++j) {
        const KeyFunction& row = kLedDefaultKeys[static_cast<std::size_t>(j)];
        // Linear search: the first device key whose three default bytes (kind, p1, p2) equal the
        // LED's row in kLedDefaultKeys becomes its key. Later matches are ignored by the break.
        for (int k = 0; k < keys; ++k) {
            const std::uint8_t* entry = &m_keyDefaults[static_cast<std::size_t>(3 * k)];
            if (entry[0] != row.kind || entry[1] != row.p1 || entry[2] != row.p2)
                continue;
            m_ledKeyPositions[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(k);
            // A slot past the 170 the frame holds would write beyond it.
            const std::uint8_t slot = m_keySlots[static_cast<std::size_t>(k)];
            m_ledSlots[static_cast<std::size_t>(j)] = slot < kLedCount ? slot : kNoPosition;
            break;
        }
    }
    // Recorded so WriteKeyTable can refuse to write when the device later reports a different key
    // count.
    m_mappedKeyCount = keys;
}

SettingsReadResult CKeyboardCommands::ReadSettingsImage()
{
    SettingsReadResult read;
    // The light hold flag is cleared on every call, including when the device is closed.
    m_transport.m_bLightHold = FALSE;
    if (!m_transport.IsOpen())
        return read;
    std::uint8_t active = 0;
    // Offset 0 of region 0x05 holds the index of the active profile, which selects the block read
    // next.
    read.result = m_transport.ReadRegion05(&active, 1, 0);
    if (read.result != kCmdSuccess)
        return read;
    KeyboardSettingsBlock block{};
    // Block n sits at n * 33. For example, active 2 reads 34 bytes from offset 66.
    read.result = m_transport.ReadRegion05(block.data(), kSettingsBlockLength, active * kSettingsBlockStride);
    if (read.result != kCmdSuccess)
        return read;

    read.profile = active;
    block[0] = active;
    // The raw code is kept before byte 1 is rewritten, so BuildSettingsBlock can send it back for
    // a mode with no code.
    m_deviceEffectCode = block[1];
    // A code found in the light-mode list becomes its index. An unknown code is left in byte 1 as
    // the device gave it.
    const auto code = std::find(m_effectCodes.begin(), m_effectCodes.end(), block[1]);
    if (code != m_effectCodes.end())
        block[1] = static_cast<std::uint8_t>(code - m_effectCodes.begin());
    block[16] = 0;
    m_settings = block;
    return read;
}

SettingsReadResult CKeyboardCommands::ReadSettingsFromDevice(LightInfoRecord& light, CKeyboardProfiledata& profile)
{
    SettingsReadResult read = ReadSettingsImage();
    if (read.result != kCmdSuccess)
        return read;
    const KeyboardSettingsBlock& block = m_settings;

    const std::uint8_t before = light.SelectItem;
    // A host-streamed code leaves the page's selected effect as it is, since the device does not
    // name which host effect runs.
    if (block[1] != kHostEffectCode)
        light.SelectItem = block[1];
    light.Light = block[2];
    // Speeds run 0 to 4; a byte past that is read as the slowest.
    light.Speed = block[3] <= 4 ? static_cast<BYTE>(4 - block[3]) : 0;
    light.Fx = block[4];
    light.MultiColor = block[5];
    light.Red = block[6];
    light.Green = block[7];
    light.Blue = block[8];
    light.ZZCCLedMode = block[18];
    light.CustomGroup = block[25];
    // The custom effect (20) always restarts, so its colours are reloaded even when the selection
    // did not change.
    read.restartEffect = light.SelectItem != before || light.SelectItem == 20;

    KeyboardSystemStages stages = profile.GetSystemStages();
    stages.WFlag = block[19];
    stages.Key6Flag = block[20];
    stages.WinFlag = block[21];
    profile.SetSystemStages(stages);
    profile.SetLightInfo(light);
    profile.Save();
    return read;
}

KeyboardSettingsBlock CKeyboardCommands::BuildSettingsBlock(std::uint8_t byte0, const LightInfoRecord& light,
                                                   const KeyboardSystemStages& stages) const
{
    // Starts from the last read image, so bytes this function does not set go back to the device
    // unchanged.
    KeyboardSettingsBlock block = m_settings;
    block[0] = byte0;
    if (light.SelectItem < m_effectCodes.size()) {
        const std::uint8_t code = m_effectCodes[light.SelectItem];
        // Codes 29 and 30 are sent as kHostEffectCode, telling the device the host will stream
        // their frames.
        block[1] = code == 29 || code == 30 ? kHostEffectCode : code;
    } else {
        // No code for this mode: the device keeps what it runs.
        block[1] = m_deviceEffectCode;
    }
    block[2] = light.Light;
    // Inverse of the speed mapping in ReadSettingsFromDevice.
    block[3] = static_cast<std::uint8_t>(4 - light.Speed);
    block[4] = light.Fx;
    block[5] = light.MultiColor;
    block[6] = light.Red;
    block[7] = light.Green;
    block[8] = light.Blue;
    block[16] = 0;
    block[18] = light.ZZCCLedMode;
    block[19] = static_cast<std::uint8_t>(stages.WFlag);
    block[20] = static_cast<std::uint8_t>(stages.Key6Flag);
    block[21] = static_cast<std::uint8_t>(stages.WinFlag);
    block[22] = static_cast<std::uint8_t>(stages.PollingRate);
    block[25] = light.CustomGroup;
    return block;
}

int CKeyboardCommands::WriteSettings(int blockIndex, std::uint8_t byte0, const LightInfoRecord& light,
                                     const KeyboardSystemStages& stages)
{
    const KeyboardSettingsBlock block = BuildSettingsBlock(byte0, light, stages);
    FirstFailure first;
    // 0x01 opens the sequence only when the transport is open. The write and the closing 0x02 are
    // still attempted, and FirstFailure keeps the earliest failing result.
    if (m_transport.IsOpen())
        first(m_transport.SendCommand01());
    first(m_transport.WriteBlock06(block.data(), kSettingsBlockLength, blockIndex * kSettingsBlockStride));
    first(m_transport.SendCommand02(0));
    return first.result;
}

std::vector<std::pair<int, int>> CKeyboardCommands::MappedKeys(std::size_t keyCount) const
{
    std::vector<std::pair<int, int>> mapped;
    // Guards against two LED positions that map to the same device key, so only the first of them
    // gets an entry.
    std::array<bool, 256> taken{};
    const int positions = static_cast<int>(std::min<std::size_t>(keyCount, kKeyPositions));
    for (int i = 0; i < positions; ++i) {
        const std::uint8_t k = m_ledKeyPositions[static_cast<std::size_t>(i)];
        if (k == kNoPosition || taken[k])
            continue;
        taken[k] = true;
        mapped.emplace_back(i, k);
    }
    return mapped;
}

std::vector<int> CKeyboardCommands::GetMacroList(const std::vector<KeyInfo>& keys, int macroCount) const
{
    std::vector<int> list;
    for (const auto& [i, k] : MappedKeys(keys.size())) {
        // TableAssignment appends macro slots to the list in MappedKeys order. WriteKeyTable walks
        // that same order, so slot numbers written to keys match this list's entries.
        TableAssignment(keys[static_cast<std::size_t>(i)], macroCount, list);
    }
    return list;
}

int CKeyboardCommands::WriteKeyTable(int blockIndex, const std::vector<KeyInfo>& keys, int macroCount)
{
    if (!m_transport.IsOpen())
        return kCmdNoReply;
    FirstFailure first;
    if (first(RefreshInfo()) == kCmdOutOfRange)
        return kCmdOutOfRange;
    // Keys and slots were mapped for the count read when the device opened.
    const int count = m_info[5];
    // The maps were built for m_mappedKeyCount keys; a changed count would put assignments on the
    // wrong keys, so nothing is written.
    if (count != m_mappedKeyCount)
        return kCmdOutOfRange;
    DeviceBuffer table{};
    // Seeded with the device defaults, so keys no LED position reaches keep their default
    // function.
    std::copy_n(m_keyDefaults.begin(), 3 * count, table.begin());
    std::vector<int> slots;
    for (const auto& [i, k] : MappedKeys(keys.size())) {
        const KeyAssignment a = TableAssignment(keys[static_cast<std::size_t>(i)], macroCount, slots);
        table[static_cast<std::size_t>(3 * k)] = a.kind;
        table[static_cast<std::size_t>(3 * k + 1)] = a.p1;
        table[static_cast<std::size_t>(3 * k + 2)] = a.p2;
    }
    if (m_transport.IsOpen())
        first(m_transport.SendCommand01());
    first(m_transport.WriteBlock09(table.data(), blockIndex));
    first(m_transport.SendCommand02(0));
    return first.result;
}

int CKeyboardCommands::WriteMacroData(const std::vector<int>& macros, const CDuiString& userFolder)
{
    // Refreshes byte 6, the macro capacity checked below.
    if (m_transport.IsOpen())
        RefreshInfo();
    const auto guids = ReadMacroGuids(userFolder);
    // No readable guid list, or no macros, counts as nothing to send and returns 0.
    if (!guids || macros.empty())
        return 0;
    // Each macro file is read once, however many list entries name it.
    std::vector<std::vector<std::uint8_t>> events;
    for (int m : macros) {
        const bool listed = m >= 0 && static_cast<std::size_t>(m) < guids->size();
        // An index outside the guid list yields an empty event list, keeping list positions
        // aligned with macro slots.
        events.push_back(listed ? ReadMacroEvents(userFolder, (*guids)[static_cast<std::size_t>(m)])
                                : std::vector<std::uint8_t>{});
    }
    const std::size_t length = MacroBlockLength(events);
    const std::size_t capacity = std::size_t{m_info[6]} * 128;
    if (length > capacity)
        return static_cast<int>((length - capacity) / 4 + 1);
    const auto block = PackMacroBlock(events);
    if (!block)
        return -1;
    FirstFailure first;
    if (m_transport.IsOpen()) {
        first(m_transport.SendCommand01());
        first(m_transport.WriteBlock15(block->data(), static_cast<int>(block->size())));
    }
    first(m_transport.SendCommand02(0));
    return first.result == kCmdSuccess ? 0 : -1;
}

int CKeyboardCommands::QueryPowerStatus(std::uint8_t status[6])
{
    if (!m_transport.IsOpen())
        return kCmdNoReply;
    // Without the link check passing, the status is not read at all.
    if (!m_transport.CheckLinkAA())
        return kCmdNoReply;
    std::uint8_t bytes[6] = {};
    const int result = m_transport.ReadStatus1A(bytes, 6, 0);
    if (result != kCmdSuccess)
        return result;
    // Byte 3 is overwritten with the transport's CRC mode, whatever the device put there.
    bytes[3] = m_transport.m_bCrcMode ? 1 : 0;
    std::memcpy(status, bytes, sizeof bytes);
    return kCmdSuccess;
}

int CKeyboardCommands::IsWirelessLinkUp()
{
    return m_transport.IsOpen() && m_transport.m_bCrcMode && m_transport.CheckLinkAA() ? 1 : 0;
}

DeviceBuffer CKeyboardCommands::SlotTable(const std::vector<LedColor>& leds, SlotBytes bytes) const
{
    DeviceBuffer table{};
    // When two LEDs share a slot, only the first one's bytes are used. Slots no LED reaches stay
    // zero.
    std::array<bool, kLedCount> taken{};
    const int count = static_cast<int>(std::min<std::size_t>(leds.size(), kLedCount));
    for (int i = 0; i < count; ++i) {
        const std::uint8_t s = m_ledSlots[static_cast<std::size_t>(i)];
        if (s == kNoPosition || taken[s])
            continue;
        taken[s] = true;
        const std::array<std::uint8_t, 3> b = bytes(leds[static_cast<std::size_t>(i)]);
        std::copy(b.begin(), b.end(), table.begin() + 3 * s);
    }
    return table;
}

DeviceBuffer CKeyboardCommands::BuildLedFrame(const std::vector<LedColor>& leds) const
{
    return SlotTable(leds, [](const LedColor& c) {
        // Scales each channel by level / 256. For example, red 200 at level 128 gives 200 * 128 >>
        // 8 = 100.
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(c.red * c.level >> 8),
                                           static_cast<std::uint8_t>(c.green * c.level >> 8),
                                           static_cast<std::uint8_t>(c.blue * c.level >> 8)};
    });
}

bool CKeyboardCommands::LightHeld() const
{
    // Unsigned tick subtraction keeps the 200 ms window correct across a GetTickCount wrap.
    return m_lightFailed && GetTickCount() - m_lightFailedAt < kLightFailureHoldMs;
}

void CKeyboardCommands::NoteLightResult(int result)
{
    // A success clears the hold at once. A failure restarts the window from now.
    m_lightFailed = result != kCmdSuccess;
    if (m_lightFailed)
        m_lightFailedAt = GetTickCount();
}

int CKeyboardCommands::StreamLedFrame(const DeviceBuffer& frame, bool* whole)
{
    if (whole)
        *whole = false;
    if (LightHeld())
        return kCmdNoReply;
    int dropped = 0;
    // Only 3 bytes per mapped key are sent, not the whole 512-byte frame.
    const int result = m_transport.StreamLightData12(frame.data(), 3 * m_mappedKeyCount, &dropped);
    NoteLightResult(result);
    if (whole)
        *whole = result == kCmdSuccess && dropped == 0;
    return result;
}

int CKeyboardCommands::ReadCustomColors(int group, std::vector<LedColor>& leds)
{
    if (group < 0)
        return kCmdOutOfRange;
    DeviceBuffer table{};
    // Group g is read from offset g * 512. The length is 3 bytes per mapped key, as in the frame.
    const int result = m_transport.ReadRegion0A(table.data(), 3 * m_mappedKeyCount, group, kCustomGroupStride);
    if (result != kCmdSuccess)
        return result;
    // The list is grown to 170 entries so every LED index below can be written. A longer list
    // keeps its extra entries.
    if (leds.size() < kLedCount)
        leds.resize(kLedCount);
    for (int i = 0; i < kLedCount; ++i) {
        // Only LEDs with a slot are overwritten, and only their colours; levels and unmapped LEDs
        // keep their values.
        const std::uint8_t s = m_ledSlots[static_cast<std::size_t>(i)];
        if (s == kNoPosition)
            continue;
        LedColor& c = leds[static_cast<std::size_t>(i)];
        c.red = table[3u * s];
        c.green = table[3u * s + 1];
        c.blue = table[3u * s + 2];
    }
    return kCmdSuccess;
}

int CKeyboardCommands::SendCustomColors(int group, const std::vector<LedColor>& leds)
{
    if (group < 0)
        return kCmdOutOfRange;
    const DeviceBuffer table =
        SlotTable(leds, [](const LedColor& c) { return std::array<std::uint8_t, 3>{c.red, c.green, c.blue}; });
    const int result = m_transport.WriteBlock0B(table.data(), 3 * m_mappedKeyCount, group, kCustomGroupStride);
    // A failed colour write also starts the hold on light frames.
    NoteLightResult(result);
    return result;
}

}  // namespace keyboard
