/*
 * Builds, parses and exchanges the mouse's configuration blocks over the HID transport. The free
 * functions turn profile values into the 117-byte settings block and the 13-byte screen block, and
 * decode a read settings block back into page values. CMouseCommands caches the device info, the
 * key block, the key-position map and the slot images. ReadDeviceInfo has to map the keys before
 * WriteKeyTable will send anything, and WriteSettings reads the blocks first so that bytes the
 * host does not set go back unchanged. Every write goes through Sequence, which sends 0x01, then
 * the writes, then 0x02.
 */
#include "devices/mouse/MouseCommands.h"

#include <algorithm>
#include <cstring>

#include "device_io/JsonFileHelper.h"
#include "device_io/ProfilePaths.h"
#include "devices/KeyCommandSteps.h"
#include "devices/keyboard/KeyboardMacroData.h"

// Stays zero until ReadDeviceInfo gets a 0xC0 reply; the first reply byte becomes the high byte.
std::atomic<std::uint16_t> MouseFirmwareVersion{0};

namespace mouse {

// Row order is the page's key index b, so KeyPosition(b) and keys[b] refer to the same key.
// MapKeyButtons matches each row's kind, p1, p2 triple against the 3-byte entries of the device
// key block.
const std::array<MouseKeyButton, kKeyCount> MouseKeyButtons = {{
    {"mouse_key_forward", 0x10, 0x10, 0x00},
    {"mouse_key_left", 0x10, 0x01, 0x00},
    {"mouse_key_middle", 0x10, 0x04, 0x00},
    {"mouse_key_right", 0x10, 0x02, 0x00},
    {"mouse_key_back", 0x10, 0x08, 0x00},
    {"mouse_key_DPI_add", 0x13, 0x01, 0x00},
    {"mouse_key_DPI_sub", 0x13, 0x02, 0x00},
    {"mouse_key_DPI_loop", 0x13, 0x03, 0x00},
    {"keyboard_key_GM", 0xA0, 0x1B, 0x00},
    {"mouse_key_M8_key", 0x16, 0x90, 0x01},
    {"mouse_key_fire_key", 0x14, 0x78, 0x02},
}};

using keycmd::FirstFailure;
using keycmd::TableAssignment;

namespace {

// Writes the low byte first: 600 (0x0258) becomes 0x58, 0x02. Bits above 16 are dropped.
void Put16(std::uint8_t* at, unsigned value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Packs the tens digit into the high nibble and the units into the low one, so 45 becomes 0x45; it
// is only meaningful for 0..99, which is why callers reduce with modulo first.
std::uint8_t Bcd(unsigned value)
{
    return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

}  // namespace

// 0 seconds maps to index 0 here, but SleepSecondsOfIndex gives nothing for index 0, so decoding
// accepts a value that encoding never writes.
std::optional<int> SleepIndexOfSeconds(unsigned seconds)
{
    switch (seconds) {
    case 0: return 0;
    case 30: return 1;
    case 60: return 2;
    case 300: return 3;
    default: return std::nullopt;
    }
}

// Any index other than 1..3 leaves bytes 86..87 as the device image has them.
std::optional<unsigned> SleepSecondsOfIndex(int index)
{
    switch (index) {
    case 1: return 30u;
    case 2: return 60u;
    case 3: return 300u;
    default: return std::nullopt;
    }
}

// Only the bytes named below are written; all others keep what `block` already held, which
// WriteSettings takes from the device image.
void FillSettingsBlock(MouseSettingsBlock& block, const SettingsSources& s, const std::vector<std::uint32_t>& effectCodes,
                       const SYSTEMTIME& now)
{
    block[0] = static_cast<std::uint8_t>(s.slotByte);
    block[11] = static_cast<std::uint8_t>(s.system.PollingRate);
    block[12] = static_cast<std::uint8_t>(s.activeStage);
    block[13] = static_cast<std::uint8_t>(s.system.SilentAltitudeItem);
    if (auto seconds = SleepSecondsOfIndex(s.system.DormancyTime))
        Put16(&block[86], *seconds);
    // Bytes 88..89 get 600 on every write, whatever the sources say.
    Put16(&block[88], 600);
    // Stages the profile lacks keep the device's bytes.
    for (std::size_t i = 0; i < s.stages.size() && i < kDpiStageCount; ++i) {
        const DpiStage& st = s.stages[i];
        // Each stage takes 9 bytes starting at byte 14, so stage 2 sits at 32..40 and eight stages
        // end at byte 85, just before the sleep bytes.
        std::uint8_t* at = &block[kDpiStageOffset + 9 * i];
        at[0] = st.enabled;
        at[1] = st.separateXY;
        at[2] = st.dpiX[0];
        at[3] = st.dpiX[1];
        at[4] = st.dpiY[0];
        at[5] = st.dpiY[1];
        at[6] = st.red;
        at[7] = st.green;
        at[8] = st.blue;
    }
    // Modes from 12 on are user effects the device cannot run: it shows mode 0 instead. A mode
    // past the code list gets mode 0's code too; without codes the device's byte stays.
    const std::size_t mode = s.light.SelectItem >= 12 ? 0 : s.light.SelectItem;
    // Example: SelectItem 13 becomes mode 0; SelectItem 5 with only 3 codes also sends codes[0].
    if (!effectCodes.empty())
        block[1] = static_cast<std::uint8_t>(effectCodes[mode < effectCodes.size() ? mode : 0]);
    block[2] = s.light.Light;
    // Speed is stored reversed: speed 1 goes out as 3, and DecodeSettingsBlock undoes this with 4
    // minus the byte.
    block[3] = static_cast<std::uint8_t>(4 - s.light.Speed);
    block[4] = s.light.Fx;
    block[5] = s.light.MultiColor;
    block[6] = s.light.Red;
    block[7] = s.light.Green;
    block[8] = s.light.Blue;
    block[9] = 0;
    block[90] = static_cast<std::uint8_t>(s.system.AntiShake);
    block[91] = static_cast<std::uint8_t>(s.system.SensorLif);
    block[92] = static_cast<std::uint8_t>(s.system.MotionSync);
    Put16(&block[93], static_cast<unsigned>(s.width));
    Put16(&block[95], static_cast<unsigned>(s.height));
    block[97] = s.correctMin;
    block[98] = s.correctThreshold;
    block[104] = static_cast<std::uint8_t>(s.byte104);
    // The clock goes out in BCD, except the day of week, which is a plain 0..6: 14:07:33 becomes
    // 0x33, 0x07, 0x14. No year is written.
    block[107] = Bcd(now.wSecond % 60);
    block[108] = Bcd(now.wMinute % 60);
    block[109] = Bcd(now.wHour % 24);
    block[110] = static_cast<std::uint8_t>(now.wDayOfWeek % 7);
    block[111] = Bcd(now.wDay % 100);
    block[112] = Bcd(now.wMonth % 100);
}

// Works on a copy, so the caller's image, m_screen in WriteSettings, does not take on the six
// copied bytes or the cleared byte 10.
ScreenBlock BuildScreenBlock(const MouseSettingsBlock& settings, const ScreenBlock& image)
{
    ScreenBlock screen = image;
    screen[0] = settings[1];
    screen[1] = settings[2];
    screen[2] = settings[3];
    screen[3] = settings[6];
    screen[4] = settings[7];
    screen[5] = settings[8];
    screen[10] = 0;
    return screen;
}

// Bytes 4, 9 and the DPI stages are not decoded. Example: with codes {7, 9}, block[1] = 9 gives
// mode 1, while an unlisted 4 gives mode 4 as it stands.
DecodedSettings DecodeSettingsBlock(const MouseSettingsBlock& block, const std::vector<std::uint32_t>& effectCodes)
{
    DecodedSettings d;
    const auto code = std::find(effectCodes.begin(), effectCodes.end(), block[1]);
    d.light.mode = code == effectCodes.end() ? block[1] : static_cast<std::uint8_t>(code - effectCodes.begin());
    d.light.brightness = block[2];
    d.light.speed = static_cast<std::uint8_t>(4 - block[3]);
    d.light.multiColor = block[5];
    d.light.red = block[6];
    d.light.green = block[7];
    d.light.blue = block[8];
    d.pollingRate = block[11];
    d.activeStage = block[12];
    d.silentAltitude = block[13];
    // Bytes 0x2C, 0x01 read little-endian give 300, which is index 3; a value like 45 leaves
    // sleepIndex empty.
    d.sleepIndex = SleepIndexOfSeconds(static_cast<unsigned>(block[86] | block[87] << 8));
    d.antiShake = block[90];
    return d;
}

// For gun 2 the file read is "ShootData_2.Shoot" in `folder`.
std::vector<std::uint8_t> ReadShootEvents(const CDuiString& folder, int gun)
{
    return keyboard::ReadEventsFile(
        profile_paths::InFolder(folder, (L"ShootData_" + std::to_wstring(gun) + L".Shoot").c_str()));
}

// ---------------------------------------------------------------------------------------------

CMouseCommands::CMouseCommands(CHidTransport& transport) : m_transport(transport)
{
    // Every key starts unmapped until MapKeyButtons finds it in the device key block.
    m_keyPositions.fill(kNoPosition);
}

std::uint8_t CMouseCommands::KeyPosition(int key) const
{
    // A key index outside 0..10 also gives kNoPosition, so callers test a single value.
    return key >= 0 && key < kKeyCount ? m_keyPositions[static_cast<std::size_t>(key)] : kNoPosition;
}

// The link check is sent before the upload callback is asked. Without a callback, a step needs
// both an open transport and a good link, over the cable too.
bool CMouseCommands::StepAllowed()
{
    const bool linked = m_transport.CheckLinkAA() != FALSE;
    if (m_uploadRunning && m_uploadRunning())
        return true;
    return m_transport.IsOpen() && linked;
}

// If 0x01 fails, the writes are skipped but 0x02 is still sent; `first` keeps the earliest failure
// for the return value.
int CMouseCommands::Sequence(const std::function<int(int&)>& writes)
{
    if (!StepAllowed())
        return kCmdNoReply;
    FirstFailure first;
    // A 0x01 that got no answer may still have reached the device: close it in any case.
    first(m_transport.SendCommand01());
    if (first.result == kCmdSuccess) {
        if (StepAllowed()) {
            int result = kCmdSuccess;
            // Only the value written through `result` counts; the callback's return value is
            // ignored.
            writes(result);
            first(result);
        } else {
            first(kCmdNoReply);
        }
    }
    // A link lost during the writes is recorded, but the close is still attempted.
    if (!StepAllowed())
        first(kCmdNoReply);
    first(m_transport.SendCommand02(0));
    return first.result;
}

// Reads into a temporary so that a failed 0x03 leaves m_info as it was.
int CMouseCommands::RefreshInfo()
{
    std::uint8_t fresh[34] = {};
    const int result = m_transport.ReadBlock03(fresh);
    if (result == kCmdSuccess)
        std::memcpy(m_info.data(), fresh, sizeof fresh);
    return result;
}

// Over the cable no link check is made. Whatever happens after a successful 0x01, the sequence is
// closed with 0x02.
void CMouseCommands::ReadDeviceInfo()
{
    if (!m_transport.IsOpen())
        return;
    if (OverReceiver() && !m_transport.CheckLinkAA())
        return;
    if (m_transport.SendCommand01() != kCmdSuccess) {
        m_transport.SendCommand02(0);
        return;
    }
    const bool done = [&] {
        std::uint8_t fresh[34] = {};
        if (m_transport.ReadBlock03(fresh) != kCmdSuccess)
            return false;
        // fresh[5] is the number of 3-byte key positions. For example, 20 positions set the
        // transfer length to 60. A count above 170 stops the read before m_info is replaced.
        if (fresh[5] > kMaxKeyPositions || !m_transport.SetMaxLength(static_cast<USHORT>(fresh[5] * 3)))
            return false;
        std::memcpy(m_info.data(), fresh, sizeof fresh);
        DeviceBuffer keys{};
        // 170 positions times 3 is 510 bytes, within the 512-byte buffer.
        if (m_transport.ReadBuffer07(keys.data()) != kCmdSuccess)
            return false;
        m_keyBlock = keys;
        std::uint8_t version[2] = {};
        // A failed version read does not fail the sequence; the previous version stays.
        if (m_transport.ReadBlockC0(version, 2, 0) == kCmdSuccess)
            MouseFirmwareVersion = static_cast<std::uint16_t>(version[0] << 8 | version[1]);
        return true;
    }();
    m_transport.SendCommand02(0);
    // The key map is rebuilt only when every required read succeeded, after 0x02 has gone out.
    if (done)
        MapKeyButtons();
}

// Each page key takes the lowest device position with a matching triple, so duplicates map to the
// first one. The count is recorded so that WriteKeyTable can spot a device whose table size has
// changed since.
void CMouseCommands::MapKeyButtons()
{
    const int n = std::min<int>(m_info[5], kMaxKeyPositions);
    m_keyPositions.fill(kNoPosition);
    for (int b = 0; b < kKeyCount; ++b) {
        const MouseKeyButton& row = MouseKeyButtons[static_cast<std::size_t>(b)];
        for (int k = 0; k < n; ++k) {
            const std::uint8_t* at = &m_keyBlock[static_cast<std::size_t>(3 * k)];
            if (at[0] == row.kind && at[1] == row.p1 && at[2] == row.p2) {
                m_keyPositions[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(k);
                break;
            }
        }
    }
    m_mappedKeyCount = n;
}

// Uses no 0x01/0x02 framing. Example: a current slot of 2 reads settings at offset 256. Over the
// cable the screen stays zero-filled and the result is still success.
int CMouseCommands::ReadBlocks(std::uint8_t& slot, MouseSettingsBlock& settings, ScreenBlock& screen)
{
    if (!m_transport.IsOpen())
        return kCmdNoReply;
    if (OverReceiver() && !m_transport.CheckLinkAA())
        return kCmdNoReply;
    std::uint8_t current = 0;
    int result = m_transport.ReadRegion05(&current, 1, 0);
    if (result != kCmdSuccess)
        return result;
    // `slot` is set before the settings read, so it is filled even when that read later fails.
    slot = current;
    const int offset = current * kSlotStride;
    result = m_transport.ReadRegion05(settings.data(), kSettingsBlockLength, offset);
    if (result != kCmdSuccess)
        return result;
    screen.fill(0);
    if (OverReceiver())
        result = m_transport.ReadRegion35(screen.data(), kScreenBlockLength, offset);
    return result;
}

// The images change only on success. Image byte 1 then holds the mode index rather than the device
// code, until FillSettingsBlock rewrites it when effect codes are given.
int CMouseCommands::ReadSettings(const std::vector<std::uint32_t>& effectCodes, DecodedSettings& decoded,
                                 std::uint8_t& slot)
{
    MouseSettingsBlock settings{};
    ScreenBlock screen{};
    const int result = ReadBlocks(slot, settings, screen);
    if (result != kCmdSuccess)
        return result;
    m_settings = settings;
    m_screen = screen;
    m_settingsRead = true;
    decoded = DecodeSettingsBlock(m_settings, effectCodes);
    m_settings[1] = decoded.light.mode;
    m_settings[9] = 0;
    return kCmdSuccess;
}

// m_settings is never updated with the sent block, while m_screen keeps the frame interval and
// language even if sending fails.
int CMouseCommands::WriteSettings(int slot, const SettingsSources& sources, const std::vector<std::uint32_t>& effectCodes)
{
    // Bytes the host does not own go back as the device has them, never as zeros.
    if (!m_settingsRead) {
        std::uint8_t current = 0;
        MouseSettingsBlock settings{};
        ScreenBlock screen{};
        const int result = ReadBlocks(current, settings, screen);
        if (result != kCmdSuccess)
            return result;
        m_settings = settings;
        m_screen = screen;
        m_settingsRead = true;
    }
    MouseSettingsBlock block = m_settings;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    FillSettingsBlock(block, sources, effectCodes, now);
    Put16(&m_screen[8], static_cast<unsigned>(sources.frameInterval));
    // Chosen before a first read may have replaced the image: it goes out all the same.
    if (sources.screenLanguage >= 0)
        m_screen[11] = static_cast<std::uint8_t>(sources.screenLanguage);
    const ScreenBlock screen = BuildScreenBlock(block, m_screen);
    // The target is the `slot` argument, not the slot reported by the read: slot 1 writes at
    // offset 128.
    const int offset = slot * kSlotStride;
    // 0x36 goes out only over the receiver; the first failing write becomes the sequence's result.
    return Sequence([&](int& result) {
        FirstFailure first;
        first(m_transport.WriteBlock06(block.data(), kSettingsBlockLength, offset));
        if (OverReceiver())
            first(m_transport.WriteBlock36(screen.data(), kScreenBlockLength, offset));
        result = first.result;
        return result;
    });
}

// Only keys that have a device position are passed to TableAssignment, in page key order, and
// `list` is filled through it.
std::vector<int> CMouseCommands::GetMacroList(const std::vector<KeyInfo>& keys, int macroCount) const
{
    std::vector<int> list;
    for (int b = 0; b < kKeyCount && static_cast<std::size_t>(b) < keys.size(); ++b) {
        if (m_keyPositions[static_cast<std::size_t>(b)] == kNoPosition)
            continue;
        TableAssignment(keys[static_cast<std::size_t>(b)], macroCount, list);
    }
    return list;
}

// m_mappedKeyCount starts at -1, so this refuses with kCmdOutOfRange until ReadDeviceInfo has
// mapped keys against a table of the same size.
int CMouseCommands::WriteKeyTable(int blockIndex, const std::vector<KeyInfo>& keys, int macroCount)
{
    if (!m_transport.IsOpen())
        return kCmdNoReply;
    if (OverReceiver() && !m_transport.CheckLinkAA())
        return kCmdNoReply;
    const int refreshed = RefreshInfo();
    if (refreshed != kCmdSuccess)
        return refreshed;
    // The key map belongs to the table read when the device opened.
    const int count = m_info[5];
    if (count > kMaxKeyPositions || count != m_mappedKeyCount)
        return kCmdOutOfRange;
    DeviceBuffer table{};
    // Positions the page does not own keep the device's own entries; bytes past 3 x count stay
    // zero.
    std::copy_n(m_keyBlock.begin(), 3 * count, table.begin());
    std::vector<int> slots;
    for (int b = 0; b < kKeyCount && static_cast<std::size_t>(b) < keys.size(); ++b) {
        const std::uint8_t k = m_keyPositions[static_cast<std::size_t>(b)];
        if (k == kNoPosition)
            continue;
        // `slots` accumulates over the keys in the same order GetMacroList walks them. A key at
        // position 4 fills bytes 12..14.
        const KeyAssignment a = TableAssignment(keys[static_cast<std::size_t>(b)], macroCount, slots);
        table[3u * k] = a.kind;
        table[3u * k + 1] = a.p1;
        table[3u * k + 2] = a.p2;
    }
    return Sequence([&](int& result) { return result = m_transport.WriteBlock09(table.data(), blockIndex); });
}

// The result of RefreshInfo is not checked; with the transport closed, the capacity check uses the
// cached m_info[6].
int CMouseCommands::WriteMacroData(const std::vector<int>& macros, const CDuiString& userFolder)
{
    if (m_transport.IsOpen()) {
        if (OverReceiver() && !m_transport.CheckLinkAA())
            return -1;
        RefreshInfo();
    }
    const auto guids = keyboard::ReadMacroGuids(userFolder);
    if (!guids || macros.empty())
        return 0;
    // Each macro file is read once.
    std::vector<std::vector<std::uint8_t>> events;
    for (int m : macros) {
        const bool listed = m >= 0 && static_cast<std::size_t>(m) < guids->size();
        // A macro number outside the guid list gets empty events, so entries stay aligned with
        // `macros`.
        events.push_back(listed ? keyboard::ReadMacroEvents(userFolder, (*guids)[static_cast<std::size_t>(m)])
                                : std::vector<std::uint8_t>{});
    }
    const std::size_t length = keyboard::MacroBlockLength(events);
    // Capacity is m_info[6] x 128 bytes. Example: m_info[6] = 8 gives 1024; a length of 1040
    // exceeds it by 16 and returns 16/4 + 1 = 5.
    const std::size_t capacity = std::size_t{m_info[6]} * 128;
    if (length > capacity)
        return static_cast<int>((length - capacity) / 4 + 1);
    const std::optional<MouseMacroData> block = keyboard::PackMacroBlock(events);
    if (!block)
        return -1;
    const int result = Sequence([&](int& r) {
        return r = m_transport.WriteBlock15(block->data(), static_cast<int>(block->size()));
    });
    // Every transport failure code collapses to -1 here.
    return result == kCmdSuccess ? 0 : -1;
}

// No capacity check against m_info is made here; missing gun files add empty event lists, and all
// four are always packed.
int CMouseCommands::WriteShootData(const CDuiString& userFolder)
{
    if (m_transport.IsOpen()) {
        if (OverReceiver() && !m_transport.CheckLinkAA())
            return kCmdNoReply;
        RefreshInfo();
    }
    std::vector<std::vector<std::uint8_t>> guns;
    for (int g = 0; g < kShootGuns; ++g)
        guns.push_back(ReadShootEvents(userFolder, g));
    const std::optional<MouseShootData> block = keyboard::PackMacroBlock(guns);
    if (!block)
        return kCmdOutOfRange;
    return Sequence([&](int& r) { return r = m_transport.WriteBlock17(block->data(), static_cast<int>(block->size())); });
}

// Unlike StepAllowed, a running upload blocks this query. The link is checked over the cable too,
// and `status` is untouched on failure.
int CMouseCommands::QueryPowerStatus(std::uint8_t status[6])
{
    if (!m_transport.IsOpen() || (m_uploadRunning && m_uploadRunning()))
        return kCmdNoReply;
    if (!m_transport.CheckLinkAA())
        return kCmdNoReply;
    std::uint8_t bytes[6] = {};
    const int result = m_transport.ReadStatus1A(bytes, 6, 0);
    if (result != kCmdSuccess)
        return result;
    bytes[3] = OverReceiver() ? 1 : 0;
    std::memcpy(status, bytes, sizeof bytes);
    return kCmdSuccess;
}

}  // namespace mouse
