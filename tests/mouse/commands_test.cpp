// The mouse's device commands on the simulated mouse: requests and blocks checked byte for byte.
#include <gtest/gtest.h>

#include "MouseFixture.h"
#include "platform/win32/localtime.h"

using namespace mouse_test;
using mouse::CMouseCommands;

namespace {

// Join concatenates expected command lists, and Times(c, n) repeats one command n times;
// Join({{0xAA}, Times(0x05, 2)}) is {0xAA, 0x05, 0x05}.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<int> Times(int command, int n)
{
    return std::vector<int>(static_cast<std::size_t>(n), command);
}

// The page's key list on the template's defaults.
std::vector<KeyInfo> DefaultKeys()
{
    std::vector<KeyInfo> keys(mouse::kKeyCount);
    for (int i = 0; i < mouse::kKeyCount; ++i) {
        const auto& row = mouse::MouseKeyButtons[static_cast<std::size_t>(i)];
        keys[static_cast<std::size_t>(i)].defaults =
            KeyAssignment::FromPacked(static_cast<std::uint16_t>(i), row.kind << 16 | row.p1 << 8 | row.p2);
        keys[static_cast<std::size_t>(i)].current = keys[static_cast<std::size_t>(i)].defaults;
    }
    return keys;
}

KeyAssignment Macro(int index)
{
    // Kind 0x70 with the macro index in the middle byte, so Macro(5) packs to 0x700500.
    return KeyAssignment::FromPacked(0, 0x700000 | index << 8);
}

// A ".mac" or ".Shoot" document of n events, event i: delay i, type 1, button 4, down when even.
std::string Events(int n)
{
    // Delays are written as strings, while Type and Button are numbers. Event i is down for even
    // i, so Events(2) is one down and one up.
    std::string text = "{\"Events\":[";
    for (int i = 0; i < n; ++i)
        text += std::string(i ? "," : "") + "{\"Delay\":\"" + std::to_string(i) + "\",\"Type\":1,\"Action\":\"" +
                (i % 2 ? "up" : "down") + "\",\"Button\":4}";
    return text + "]}";
}

std::string MacroList(int n)
{
    // Entry i gets guid gi, the name of the gi.mac file that WriteFile puts in the test folder.
    std::string text = "{\"MacroInfo\":[";
    for (int i = 0; i < n; ++i)
        text += std::string(i ? "," : "") + "{\"MacroName\":\"m" + std::to_string(i) + "\",\"Guid\":\"g" +
                std::to_string(i) + "\"}";
    return text + "]}";
}

class MouseCommandsTest : public MouseTest {
protected:
    // Opened, read and with its settings read, as the page is once the device appeared.
    void OpenAndRead(bool receiver = false)
    {
        Open(receiver);
        m_commands.ReadDeviceInfo();
        mouse::DecodedSettings decoded;
        std::uint8_t slot = 0;
        ASSERT_EQ(m_commands.ReadSettings(m_codes, decoded, slot), kCmdSuccess);
        // Logs are cleared after the reads, so each test's command checks start with its own
        // requests.
        ClearLogs();
    }
    void SetByte(const char* region, std::uint32_t offset, std::uint8_t value)
    {
        ASSERT_TRUE(m_memory->write(region, offset, value));
    }
    mouse::SettingsSources Sources() const
    {
        mouse::SettingsSources s;
        // The write tests look for these values in the settings block, with the colour 0x11 0x22
        // 0x33 at bytes 6 to 8.
        s.light.SelectItem = 3;
        s.light.Light = 4;
        s.light.Speed = 1;
        s.light.Red = 0x11;
        s.light.Green = 0x22;
        s.light.Blue = 0x33;
        return s;
    }
};

}  // namespace

TEST_F(MouseCommandsTest, DeviceInfoMapsEveryKeyAndReadsTheVersion)
{
    // Cable and receiver run in one test. TearDown and SetUp between rounds unplug both devices
    // and renew the folder.
    for (bool receiver : {false, true}) {
        SCOPED_TRACE(receiver ? "receiver" : "cable");
        // The global version is zeroed, so reading 0x0123 shows it came from this round's read.
        MouseFirmwareVersion = 0;
        Open(receiver);
        m_commands.ReadDeviceInfo();
        // The receiver starts with a 0xAA check and sends 0x03 and 0x07 twice each; the cable
        // sends each once.
        const std::vector<int> reads = receiver ? Join({{0xAA, 0x01}, Times(0x03, 2), Times(0x07, 2), {0xC0, 0x02}})
                                                : std::vector<int>{0x01, 0x03, 0x07, 0xC0, 0x02};
        EXPECT_EQ(Commands(), reads);
        EXPECT_EQ(m_transport.m_nBlockLength, 42);
        EXPECT_EQ(MouseFirmwareVersion.load(), 0x0123);
        // Each key's position in the device's table, by key index. Key 3 at 1, key 7 at 8 and key
        // 9 at 10 are used by the key-table test.
        const int positions[mouse::kKeyCount] = {6, 0, 3, 1, 5, 9, 7, 8, 11, 10, 12};
        for (int key = 0; key < mouse::kKeyCount; ++key)
            EXPECT_EQ(m_commands.KeyPosition(key), positions[key]) << "key " << key;
        EXPECT_FALSE(Active()->sequenceOpen());
        TearDown();
        SetUp();
    }
}

TEST_F(MouseCommandsTest, FailedDeviceInfoKeepsTheBlocksAndClosesTheSequence)
{
    OpenAndRead();
    MouseFirmwareVersion = 0x0123;
    // Key byte 0 is set to 0x99. The block keeps 0x10 when 0x03 or 0x07 fails and takes 0x99 only
    // when the failure comes at 0xC0.
    SetByte("keys", 0, 0x99);
    for (std::uint8_t command : {0x03, 0x07, 0xC0}) {
        SCOPED_TRACE(command);
        Active()->injectFault({.kind = sim::FaultKind::StatusFF, .command = command});
        // The version byte is changed before each attempt and restored after, so an unchanged
        // MouseFirmwareVersion shows the failed read left it alone.
        SetByte("version", 0, 0x77);
        m_commands.ReadDeviceInfo();
        EXPECT_FALSE(Active()->sequenceOpen());
        EXPECT_EQ(m_commands.KeyBlock()[0], command == 0xC0 ? 0x99 : 0x10);
        // A failed version read leaves the version as it was.
        EXPECT_EQ(MouseFirmwareVersion.load(), 0x0123);
        SetByte("version", 0, 0x01);
    }
    // A table of more than 170 positions is not taken.
    SetByte("info", 5, 171);
    m_commands.ReadDeviceInfo();
    // The count 171 is refused, and the 14 found by the earlier read stays.
    EXPECT_EQ(m_commands.Info()[5], 14);
    EXPECT_FALSE(Active()->sequenceOpen());
}

TEST_F(MouseCommandsTest, SettingsReadTakesTheCurrentSlot)
{
    for (bool receiver : {false, true}) {
        SCOPED_TRACE(receiver ? "receiver" : "cable");
        Open(receiver);
        // Byte 0 names the current slot and each slot is 128 bytes, so slot 5's bytes 86 and 87
        // sit at 5 * 128 + 86. The bytes 0x2C, 0x01 make 300, which decodes to sleep index 3.
        SetByte("settings", 0, 5);
        SetByte("settings", 5 * 128 + 86, 0x2C);
        SetByte("settings", 5 * 128 + 87, 0x01);
        mouse::DecodedSettings d;
        std::uint8_t slot = 0;
        ASSERT_EQ(m_commands.ReadSettings(m_codes, d, slot), kCmdSuccess);
        // The receiver read is a 0xAA check, six 0x05 requests and 0x35, while the cable needs
        // four 0x05 requests and no 0x35.
        EXPECT_EQ(Commands(), receiver ? Join({{0xAA}, Times(0x05, 6), {0x35}}) : Join({Times(0x05, 4)}));
        EXPECT_EQ(slot, 5);
        EXPECT_EQ(d.light.mode, 8);
        EXPECT_EQ(d.light.brightness, 0);
        EXPECT_EQ(d.light.speed, 2);
        EXPECT_EQ(d.sleepIndex, 3);
        EXPECT_EQ(d.pollingRate, 3);
        EXPECT_EQ(d.activeStage, 1);
        EXPECT_EQ(d.antiShake, 2);
        // The cable has no screen block: its image is zero.
        EXPECT_EQ(Hex(m_commands.ScreenImage().data(), 13),
                  receiver ? "08 00 02 FF 40 50 01 03 64 00 00 00 E7" : "00 00 00 00 00 00 00 00 00 00 00 00 00");
        TearDown();
        SetUp();
    }
}

TEST_F(MouseCommandsTest, DecodingSettings)
{
    struct Case {
        const char* name;
        int at;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint32_t> codes;
        int mode;
        std::optional<int> sleep;
    };
    // The sleep time is two bytes, low byte first. Only 0, 30, 60 and 300 map to indexes 0 to 3;
    // 44 alone and 0x022C = 556 have none. The mode is the position of the device code in codes,
    // so 0x21 gives 1, and an unknown code passes through.
    const Case cases[] = {
        {"known code", 1, {0x21}, {0x10, 0x21}, 1, std::nullopt},
        {"unknown code stays the index", 1, {0x40}, {0, 1, 2}, 0x40, std::nullopt},
        {"sleep 0", 86, {0, 0}, {}, 0, 0},
        {"sleep 30", 86, {30, 0}, {}, 0, 1},
        {"sleep 60", 86, {60, 0}, {}, 0, 2},
        {"sleep 300", 86, {0x2C, 0x01}, {}, 0, 3},
        {"sleep 120 unknown", 86, {120, 0}, {}, 0, std::nullopt},
        {"sleep 44 alone unknown", 86, {44, 0}, {}, 0, std::nullopt},
        {"sleep 556 unknown", 86, {0x2C, 0x02}, {}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mouse::MouseSettingsBlock block{};
        // Byte 86 starts at 120, a time with no index, so cases that do not write there expect no
        // sleep index.
        block[86] = 120;
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            block[static_cast<std::size_t>(c.at) + i] = c.bytes[i];
        const auto d = mouse::DecodeSettingsBlock(block, c.codes);
        EXPECT_EQ(d.light.mode, c.mode);
        EXPECT_EQ(d.sleepIndex, c.sleep);
    }
}

TEST_F(MouseCommandsTest, SettingsWriteFillsTheBlockOnTheDevicesBytes)
{
    OpenAndRead(true);
    // The clock source is replaced so the written time is fixed, and the returned previous source
    // is put back after the write.
    const auto restore = localtime_source::Set([] {
        SYSTEMTIME t{};
        t.wYear = 2026;
        t.wMonth = 3;
        t.wDay = 10;
        t.wDayOfWeek = 2;
        t.wHour = 9;
        t.wMinute = 5;
        t.wSecond = 30;
        return t;
    });
    // The device's bytes before the write, used to check which bytes the write leaves as they
    // were.
    const Bytes before = Memory("settings", 0, 117);
    mouse::SettingsSources s = Sources();
    s.stages.resize(3);
    s.stages[0].enabled = 1;
    s.stages[0].SetDpiX(1600);
    s.stages[0].SetDpiY(1600);
    s.activeStage = 2;
    s.system.DormancyTime = 3;
    s.system.PollingRate = 4;
    s.width = 1920;
    s.height = 1080;
    s.frameInterval = 0x1234;
    EXPECT_EQ(m_commands.WriteSettings(0, s, m_codes), kCmdSuccess);
    localtime_source::Set(restore);
    // On the receiver each stage begins with a 0xAA check: 0x01, five 0x06 settings chunks, 0x36
    // for the screen block, then 0x02.
    EXPECT_EQ(Commands(), Join({{0xAA, 0x01, 0xAA}, Times(0x06, 5), {0x36, 0xAA, 0x02}}));
    const Bytes block = Memory("settings", 0, 117);
    // Byte 1 is m_codes[3] = 3 for SelectItem 3, and bytes 6 to 8 hold the colour.
    EXPECT_EQ(Hex(block.data(), 14), "00 03 04 03 00 00 11 22 33 00 A1 04 02 00");
    // Stage 0 is enabled, then 1600 = 0x0640 for X and for Y, low byte first.
    EXPECT_EQ(Hex(block.data() + 14, 9), "01 00 40 06 40 06 00 00 00");
    EXPECT_EQ(Bytes(block.begin() + 41, block.begin() + 86), Bytes(before.begin() + 41, before.begin() + 86));
    // DormancyTime 3 is written as 300 = 0x012C, low byte first.
    EXPECT_EQ(Hex(block.data() + 86, 4), "2C 01 58 02");
    // 1920 = 0x0780 and 1080 = 0x0438, low byte first.
    EXPECT_EQ(Hex(block.data() + 93, 4), "80 07 38 04");
    EXPECT_EQ(block[104], 1);
    // Seconds, minute, hour, day of week, day and month of the fixed time, each written so its hex
    // digits read as the decimal value: 30 seconds gives 0x30.
    EXPECT_EQ(Hex(block.data() + 107, 6), "30 05 09 02 10 03");
    for (int at : {10, 99, 100, 101, 102, 103, 105, 106, 113, 114, 115, 116})
        EXPECT_EQ(block[static_cast<std::size_t>(at)], before[static_cast<std::size_t>(at)]) << "device byte " << at;
    // Screen block: the light bytes of the settings block, the image's own, the interval.
    EXPECT_EQ(Hex(Memory("screen", 0, 13)), "03 04 03 11 22 33 01 03");
    // Interval 0x1234 is written low byte first at screen byte 8, followed by two zeros and the
    // device's E7.
    EXPECT_EQ(Hex(Memory("screen", 8, 5), 5), "34 12 00 00 E7");
    EXPECT_FALSE(Active()->sequenceOpen());
    // Read back, the sleep time is index 3 again.
    mouse::DecodedSettings d;
    std::uint8_t slot = 0;
    ASSERT_EQ(m_commands.ReadSettings(m_codes, d, slot), kCmdSuccess);
    EXPECT_EQ(d.sleepIndex, 3);
}

TEST_F(MouseCommandsTest, EffectCodeOfTheModeIndex)
{
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::vector<std::uint32_t> codes;
        std::uint8_t byte1;
    };
    // Byte 1 is preset to 0x77, so the last case shows that an empty code list leaves the device's
    // byte.
    const Case cases[] = {
        {"mode 5", 5, {0x20, 0x21, 0x22, 0x23, 0x24, 0x25}, 0x25},
        {"user effect 12 plays mode 0", 12, {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C}, 0x30},
        {"past a short list: mode 0's code", 7, {0x40, 0x41}, 0x40},
        {"no codes: the device's byte", 2, {}, 0x77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mouse::MouseSettingsBlock block{};
        block[1] = 0x77;
        mouse::SettingsSources s;
        s.light.SelectItem = c.mode;
        mouse::FillSettingsBlock(block, s, c.codes, SYSTEMTIME{});
        EXPECT_EQ(block[1], c.byte1);
    }
}

TEST_F(MouseCommandsTest, CableWriteSendsTheSettingsBlockOnly)
{
    OpenAndRead(false);
    EXPECT_EQ(m_commands.WriteSettings(0, Sources(), m_codes), kCmdSuccess);
    // The cable writes the 117-byte block in three 0x06 chunks at offsets 0, 56 and 112, with no
    // 0x36 screen block.
    EXPECT_EQ(Commands(), Join({{0x01}, Times(0x06, 3), {0x02}}));
    std::vector<std::uint32_t> offsets;
    for (const auto& r : Active()->commands())
        if (r.command == 0x06)
            offsets.push_back(r.offset);
    EXPECT_EQ(offsets, (std::vector<std::uint32_t>{0, 56, 112}));
}

TEST_F(MouseCommandsTest, FirstWriteReadsTheDevicesBytesAndSendsNothingWhenThatFails)
{
    Open(true);
    const Bytes device = Memory("settings", 0, 117);
    // With no earlier read, the write first reads the device's bytes. A failed 0x35 stops it
    // before any 0x01, and memory stays as it was.
    Active()->injectFault({.kind = sim::FaultKind::StatusFF, .command = 0x35});
    EXPECT_NE(m_commands.WriteSettings(0, Sources(), m_codes), kCmdSuccess);
    EXPECT_EQ(Commands(), Join({{0xAA}, Times(0x05, 6), {0x35}}));
    EXPECT_EQ(Memory("settings", 0, 117), device);
    ClearLogs();
    // A language chosen before the first read goes out over the device's screen bytes.
    mouse::SettingsSources sources = Sources();
    sources.screenLanguage = 1;
    EXPECT_EQ(m_commands.WriteSettings(0, sources, m_codes), kCmdSuccess);
    // The retry reads again, then writes as a normal receiver write does.
    EXPECT_EQ(Commands(), Join({{0xAA}, Times(0x05, 6), {0x35, 0xAA, 0x01, 0xAA}, Times(0x06, 5), {0x36, 0xAA, 0x02}}));
    const Bytes written = Memory("settings", 0, 117);
    // Bytes 99 to 103 keep the device's values.
    EXPECT_EQ(Bytes(written.begin() + 99, written.begin() + 104), Bytes(device.begin() + 99, device.begin() + 104));
    // The language lands at screen byte 11, and byte 12 keeps the device's E7.
    EXPECT_EQ(Memory("screen", 11, 2), (Bytes{0x01, 0xE7}));
}

TEST_F(MouseCommandsTest, FaultsFailTheWritesAndNeverLeaveASequenceOpen)
{
    struct Case {
        const char* name;
        sim::Fault fault;
    };
    // For "link lost after 0x01", skip 1 lets one 0xAA check through before the StatusFF fault
    // applies.
    const Case cases[] = {
        {"no reply to the block", {.kind = sim::FaultKind::NoReply, .command = -2}},
        {"status FF", {.kind = sim::FaultKind::StatusFF, .command = -2}},
        {"status FE", {.kind = sim::FaultKind::StatusFE, .command = -2}},
        {"bad check value", {.kind = sim::FaultKind::BadCheck, .command = -2}},
        {"no reply to 0x01", {.kind = sim::FaultKind::NoReply, .command = 0x01}},
        {"link lost after 0x01", {.kind = sim::FaultKind::StatusFF, .command = 0xAA, .skip = 1}},
    };
    struct Write {
        const char* name;
        int block;
        std::function<bool(CMouseCommands&, const CDuiString&)> failed;
    };
    const Write writes[] = {
        {"settings", 0x06, [&](CMouseCommands& c, const CDuiString&) { return c.WriteSettings(0, Sources(), m_codes) != kCmdSuccess; }},
        {"keys", 0x09, [](CMouseCommands& c, const CDuiString&) { return c.WriteKeyTable(0, DefaultKeys(), 0) != kCmdSuccess; }},
        {"macros", 0x15, [](CMouseCommands& c, const CDuiString& f) { return c.WriteMacroData({0}, f) == -1; }},
        {"recoil", 0x17, [](CMouseCommands& c, const CDuiString& f) { return c.WriteShootData(f) != kCmdSuccess; }},
    };
    WriteFile("macro.config", MacroList(1));
    WriteFile("g0.mac", Events(2));
    OpenAndRead(true);
    for (const Write& w : writes) {
        for (Case c : cases) {
            SCOPED_TRACE(std::string(w.name) + ": " + c.name);
            // Rows with command -2 are aimed at the write's own block command. c is a copy, so the
            // table row keeps -2 for the next write.
            if (c.fault.command == -2)
                c.fault.command = w.block;
            Active()->injectFault(c.fault);
            EXPECT_TRUE(w.failed(m_commands, Folder()));
            Active()->clearFaults();
            // The fault is cleared after each write, and no sequence may be left open, so every
            // case starts from a closed sequence.
            EXPECT_FALSE(Active()->sequenceOpen());
        }
    }
}

TEST_F(MouseCommandsTest, LinkDownSendsNothingButTheCheck)
{
    OpenAndRead(true);
    // With the link down each write sends only its 0xAA check: the settings write returns
    // kCmdNoReply and the macro write -1.
    Active()->setLinkUp(false);
    EXPECT_EQ(m_commands.WriteSettings(0, Sources(), m_codes), kCmdNoReply);
    EXPECT_EQ(m_commands.WriteMacroData({0}, Folder()), -1);
    EXPECT_EQ(Commands(), (std::vector<int>{0xAA, 0xAA}));
    // While a screen upload runs the steps go ahead after their check.
    Active()->setLinkUp(true);
    ClearLogs();
    // With an upload reported running, the power query returns kCmdNoReply without sending
    // anything, not even the check.
    m_commands.SetUploadRunning([] { return true; });
    std::uint8_t status[6] = {};
    EXPECT_EQ(m_commands.QueryPowerStatus(status), kCmdNoReply);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(MouseCommandsTest, KeyTableCarriesMacroSlotsAtTheMappedPositions)
{
    WriteFile("macro.config", MacroList(6));
    OpenAndRead(false);
    std::vector<KeyInfo> keys = DefaultKeys();
    keys[3].current = Macro(5);
    keys[7].current = Macro(5);
    keys[9].current = Macro(2);
    keys[0].current = Macro(6);  // past the list: written as its default
    // Slots follow first use: macro 5 gets slot 0 for both its keys and macro 2 slot 1. Macro 6,
    // past macros 0 to 5, is dropped.
    EXPECT_EQ(m_commands.GetMacroList(keys, 6), (std::vector<int>{5, 2}));
    EXPECT_EQ(m_commands.WriteKeyTable(0, keys, 6), kCmdSuccess);
    EXPECT_EQ(Commands(), (std::vector<int>{0x03, 0x01, 0x09, 0x02}));
    // Each position takes three bytes, so position p starts at byte 3p. Positions 1, 8 and 10
    // start at 3, 24 and 30, and 42 bytes hold 14 positions.
    const Bytes table = Memory("keys", 0, 42);
    Bytes expected = sim::models::mouseKeyTable();
    expected.resize(42);
    expected[3] = 0x70;  // key 3 (right) at position 1: slot 0
    expected[4] = 0;
    expected[24] = 0x70;  // key 7 (DPI cycle) at position 8: slot 0
    expected[25] = 0;
    expected[30] = 0x70;  // key 9 (M8) at position 10: slot 1
    expected[31] = 1;
    expected[32] = 0;
    EXPECT_EQ(table, expected);
}

TEST_F(MouseCommandsTest, KeyTableIsNotWrittenForAChangedDevice)
{
    OpenAndRead(false);
    // Info byte 5 now says 15 rather than the 14 found by the earlier read, so the write stops
    // after its 0x03 read.
    SetByte("info", 5, 15);
    EXPECT_EQ(m_commands.WriteKeyTable(0, DefaultKeys(), 0), kCmdOutOfRange);
    EXPECT_EQ(Commands(), (std::vector<int>{0x03}));
}

TEST_F(MouseCommandsTest, MacroBlockLayout)
{
    WriteFile("macro.config", MacroList(3));
    WriteFile("g0.mac", R"({"Events":[{"Delay":"10","Type":1,"Action":"down","Button":4},)"
                        R"({"Delay":"300","Type":1,"Action":"up","Button":4}]})");
    WriteFile("g1.mac", Events(3));
    WriteFile("g2.mac", Events(5));
    OpenAndRead(false);
    EXPECT_EQ(m_commands.WriteMacroData({0}, Folder()), 0);
    // The header is AA 55, a 16-bit length of 30 and a macro count of 1, with 2-byte offsets from
    // byte 16. Macro 0 starts at 18 with a 4-byte event count and 4 bytes per event, giving 18 + 4
    // + 2 * 4 = 30; the delays 10 and 300 appear as 0A 00 and 2C 01.
    EXPECT_EQ(Hex(DataOf(0x15), 30),
              "AA 55 1E 00 01 00 00 00 00 00 00 00 00 00 00 00 12 00 02 00 00 00 0A 00 81 04 2C 01 01 04");
    EXPECT_EQ(Commands(), (std::vector<int>{0x03, 0x01, 0x15, 0x02}));
    ClearLogs();
    EXPECT_EQ(m_commands.WriteMacroData({1, 2}, Folder()), 0);
    const Bytes block = DataOf(0x15);
    ASSERT_EQ(block.size(), 60u);
    // Two offsets end at 20, where macro 1 begins. Its 3 events take 4 + 3 * 4 = 16 bytes, so
    // macro 2 starts at 36, and its 5 events end the block at 36 + 24 = 60.
    EXPECT_EQ(Hex(block.data() + 16, 4), "14 00 24 00");
    EXPECT_EQ(Hex(block.data() + 20, 4), "03 00 00 00");
    EXPECT_EQ(Hex(block.data() + 36, 4), "05 00 00 00");
    // Nothing to write.
    ClearLogs();
    EXPECT_EQ(m_commands.WriteMacroData({}, Folder()), 0);
    // An empty list still sends the 0x03 read but writes no block.
    EXPECT_EQ(Commands(), (std::vector<int>{0x03}));
}

TEST_F(MouseCommandsTest, MacroCapacity)
{
    struct Case {
        const char* name;
        std::vector<int> counts;
        int result;
    };
    // Size is 16 + 2 and 4 per macro + 4 per event, so one macro of 27 events is 16 + 6 + 108 =
    // 130. With info byte 6 set to 1, only the 126-byte case is sent; the others return non-zero
    // and send no block.
    const Case cases[] = {
        {"27 events: 130 bytes", {27}, 1},
        {"27 events in two macros: 136 bytes", {20, 7}, 3},
        {"26 events: 126 bytes", {26}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("macro.config", MacroList(static_cast<int>(c.counts.size())));
        std::vector<int> list;
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            WriteFile("g" + std::to_string(i) + ".mac", Events(c.counts[i]));
            list.push_back(static_cast<int>(i));
        }
        Open(false);
        SetByte("info", 6, 1);
        EXPECT_EQ(m_commands.WriteMacroData(list, Folder()), c.result);
        EXPECT_EQ(DataOf(0x15).size(), c.result == 0 ? 126u : 0u);
        TearDown();
        SetUp();
    }
}

TEST_F(MouseCommandsTest, MacroWithAPathForAGuidIsEmpty)
{
    WriteFile("macro.config", R"({"MacroInfo":[{"MacroName":"x","Guid":"../g0"}]})");
    WriteFile("g0.mac", Events(2));
    OpenAndRead(false);
    EXPECT_EQ(m_commands.WriteMacroData({0}, Folder()), 0);
    // The guid "../g0" does not reach g0.mac: the macro goes out with a zero event count, 16 + 2 +
    // 4 = 22 bytes.
    EXPECT_EQ(Hex(DataOf(0x15), 22), "AA 55 16 00 01 00 00 00 00 00 00 00 00 00 00 00 12 00 00 00 00 00");
}

TEST_F(MouseCommandsTest, RecoilBlock)
{
    OpenAndRead(false);
    EXPECT_EQ(m_commands.WriteShootData(Folder()), kCmdSuccess);
    // With no ShootData files, four guns each get a 4-byte zero count at offsets 24, 28, 32 and
    // 36, after the 16-byte header and four 2-byte offsets, making 40 bytes.
    EXPECT_EQ(Hex(DataOf(0x17), 40),
              "AA 55 28 00 04 00 00 00 00 00 00 00 00 00 00 00 18 00 1C 00 20 00 24 00 "
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(Commands(), (std::vector<int>{0x03, 0x01, 0x17, 0x02}));
    // Gun 2 with 3 events.
    WriteFile("ShootData_2.Shoot", Events(3));
    ClearLogs();
    EXPECT_EQ(m_commands.WriteShootData(Folder()), kCmdSuccess);
    const Bytes block = DataOf(0x17);
    ASSERT_EQ(block.size(), 52u);
    // ShootData_2 is the third entry: its 4 + 3 * 4 = 16 bytes move the fourth gun from 36 to 48
    // and grow the block to 52.
    EXPECT_EQ(Hex(block.data() + 16, 8), "18 00 1C 00 20 00 30 00");
    EXPECT_EQ(Hex(block.data() + 32, 8), "03 00 00 00 00 00 81 04");
    // Beyond what the length field can say: nothing is sent.
    WriteFile("ShootData_1.Shoot", Events(16400));
    ClearLogs();
    // 16400 events need 65600 bytes, more than a 16-bit length can hold, so only the 0x03 read
    // goes out.
    EXPECT_EQ(m_commands.WriteShootData(Folder()), kCmdOutOfRange);
    EXPECT_EQ(Commands(), (std::vector<int>{0x03}));
}

TEST_F(MouseCommandsTest, PowerStatus)
{
    for (bool receiver : {false, true}) {
        SCOPED_TRACE(receiver ? "receiver" : "cable");
        Open(receiver);
        // Battery 42 = 0x2A appears at bytes 0 and 4, and byte 3 differs between cable and
        // receiver.
        ASSERT_TRUE(Active()->setBattery(42, true));
        std::uint8_t status[6] = {};
        EXPECT_EQ(m_commands.QueryPowerStatus(status), kCmdSuccess);
        EXPECT_EQ(Hex(status, 6), receiver ? "2A 01 00 01 2A 00" : "2A 01 00 00 2A 00");
        // On the receiver the query is preceded by its 0xAA check.
        EXPECT_EQ(Commands(), receiver ? (std::vector<int>{0xAA, 0x1A}) : std::vector<int>{0x1A});
        TearDown();
        SetUp();
    }
}
