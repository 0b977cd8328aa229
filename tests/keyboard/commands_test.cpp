// The keyboard's device commands on the simulated keyboard: requests checked byte for byte.
#include <gtest/gtest.h>

#include "KeyboardFixture.h"
#include "device_io/JsonFileHelper.h"
#include "devices/keyboard/KeyboardMacroData.h"
#include "platform/win32/clock.h"

using namespace keyboard_test;
using keyboard::CKeyboardCommands;

namespace {

// The page's key list as the template gives it: every key on its default function.
std::vector<KeyInfo> DefaultKeys()
{
    // Packs each default as kind << 16 | p1 << 8 | p2, so kind 0x20, p1 0 and p2 0x04 become
    // 0x200004, and starts every key on its default.
    std::vector<KeyInfo> keys(keyboard::kLedCount);
    for (int i = 0; i < keyboard::kLedCount; ++i) {
        const keyboard::KeyFunction& f = keyboard::kLedDefaultKeys[static_cast<std::size_t>(i)];
        keys[static_cast<std::size_t>(i)].defaults = KeyAssignment::FromPacked(
            static_cast<std::uint16_t>(i), static_cast<std::int64_t>(f.kind << 16 | f.p1 << 8 | f.p2));
        keys[static_cast<std::size_t>(i)].current = keys[static_cast<std::size_t>(i)].defaults;
    }
    return keys;
}

// A macro assignment has 0x70 in the top byte and the macro index in the middle byte: index 2
// packs to 0x700200.
KeyAssignment Macro(int index)
{
    return KeyAssignment::FromPacked(0, 0x700000 | index << 8);
}

std::vector<int> Times(int command, int n)
{
    return std::vector<int>(static_cast<std::size_t>(n), command);
}

// Concatenates expected command lists: Join({{0x01}, Times(0x07, 2)}) is {0x01, 0x07, 0x07}.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

class KeyboardCommandsTest : public KeyboardTest {
protected:
    // Opened and read as the page does when the device appears.
    void OpenAndRead(bool receiver = false)
    {
        // Reading device info builds the LED maps that later commands use; the logs are cleared
        // afterwards so tests see only their own requests.
        Open(receiver);
        m_commands.ReadDeviceInfo();
        ClearLogs();
    }
    // Writes the simulated info region before the device is read. Byte 5 is the key count the
    // tests vary (3 gives the three-key device), and byte 6 sets the macro capacity.
    void SetInfoByte(int index, std::uint8_t value) { ASSERT_TRUE(m_memory->write("info", static_cast<std::uint32_t>(index), value)); }
    // The data bytes of every request with this command, in order.
    Bytes DataOf(int command) const
    {
        // Request layout in these tests: byte 3 is the command, byte 4 the data length, bytes 5
        // and 6 the offset (low byte first), and data starts at byte 8. The data of every matching
        // report is joined in order, which rebuilds a table sent in chunks.
        Bytes data;
        for (const Bytes& r : Sent())
            if (r[3] == command)
                data.insert(data.end(), r.begin() + 8, r.begin() + 8 + r[4]);
        return data;
    }
};

}  // namespace

TEST_F(KeyboardCommandsTest, DeviceInfoMapsLedsToTheDevicesKeysAndSlots)
{
    Open(false);
    m_commands.ReadDeviceInfo();
    // Read order is 0x01, 0x03, seven 0x07 key-table reads, three 0x1B reads, then 0x02. Seven
    // reads of 56 (0x38) bytes cover the 378-byte key table, which holds 126 keys of 3 bytes each.
    EXPECT_EQ(Commands(), Join({{0x01, 0x03}, Times(0x07, 7), Times(0x1B, 3), {0x02}}));
    EXPECT_EQ(Hex(Sent()[2]), "04 3F 00 07 38 00 00 00");
    EXPECT_EQ(m_commands.MappedKeyCount(), 126);
    EXPECT_EQ(m_transport.m_nBlockLength, 378);
    struct Case {
        int led;
        int key;
        int slot;
    };
    // The simulated device sorts its keys by function: the empty function first, then A.
    for (const Case& c : {Case{64, 1, 64}, Case{18, 0, 18}, Case{104, 0, 18}, Case{169, 0, 18}, Case{0, -1, 0}}) {
        SCOPED_TRACE(c.led);
        if (c.key >= 0) {
            EXPECT_EQ(m_commands.LedKeyPosition(c.led), c.key);
        }
        EXPECT_EQ(m_commands.LedLightSlot(c.led), c.slot);
    }
    // Every layout key reaches a device key of the same default function.
    for (int led = 0; led < keyboard::kKeyPositions; ++led) {
        const int k = m_commands.LedKeyPosition(led);
        ASSERT_NE(k, keyboard::kNoPosition) << led;
        // KeyDefaults holds three bytes per key; the third byte of key k must equal the LED's
        // default p2.
        EXPECT_EQ(m_commands.KeyDefaults()[static_cast<std::size_t>(3 * k + 2)], keyboard::kLedDefaultKeys[led].p2);
    }
}

TEST_F(KeyboardCommandsTest, ThreeKeyDeviceWritesItsThreeKeys)
{
    SetInfoByte(5, 3);
    // Three 3-byte key entries and three light slots, 7, 8 and 9, for the three-key device.
    ASSERT_TRUE(m_memory->write("keys", 0, Bytes{0x20, 0, 0x04, 0x20, 0, 0x05, 0x20, 0, 0x06}));
    ASSERT_TRUE(m_memory->write("slots", 0, Bytes{7, 8, 9}));
    OpenAndRead();
    for (auto [led, key] : {std::pair{64, 0}, {89, 1}, {87, 2}}) {
        EXPECT_EQ(m_commands.LedKeyPosition(led), key);
        EXPECT_EQ(m_commands.LedLightSlot(led), 7 + key);
    }
    EXPECT_EQ(m_commands.LedKeyPosition(0), keyboard::kNoPosition);

    std::vector<KeyInfo> keys = DefaultKeys();
    // 0x200204 goes out as 20 02 04 in key 0's entry, and the 09 length byte is 3 keys × 3 bytes.
    keys[64].current = KeyAssignment::FromPacked(64, 0x200204);  // Shift + A
    EXPECT_EQ(m_commands.WriteKeyTable(0, keys, 0), kCmdSuccess);
    EXPECT_EQ(Commands(), (std::vector<int>{0x03, 0x01, 0x09, 0x02}));
    EXPECT_EQ(Hex(Sent()[2], 17), "04 83 00 09 09 00 00 00 20 02 04 20 00 05 20 00 06");
}

TEST_F(KeyboardCommandsTest, TooManyKeysIsADeviceErrorThatKeepsTheMaps)
{
    OpenAndRead();
    const std::uint8_t slot = m_commands.LedLightSlot(64);
    SetInfoByte(5, 171);
    // Key count 171 makes the read stop after 0x01 and 0x03 and close with 0x02. There are no
    // key-table or slot reads, and the count, maps and block length keep their values from the
    // first read.
    m_commands.ReadDeviceInfo();
    EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x03, 0x02}));
    EXPECT_EQ(m_commands.Info()[5], 126);
    EXPECT_EQ(m_commands.LedLightSlot(64), slot);
    EXPECT_EQ(m_transport.m_nBlockLength, 378);

    // Neither a count past 170 nor one the maps were not built for gets a key table.
    for (std::uint8_t count : {171, 125}) {
        SCOPED_TRACE(count);
        SetInfoByte(5, count);
        ClearLogs();
        EXPECT_EQ(m_commands.WriteKeyTable(0, DefaultKeys(), 0), kCmdOutOfRange);
        // Only the opening 0x03 goes out before the write is refused.
        EXPECT_EQ(Commands(), (std::vector<int>{0x03}));
    }
}

TEST_F(KeyboardCommandsTest, KeylessDeviceHasEmptyMapsAndTables)
{
    SetInfoByte(5, 0);
    OpenAndRead();
    for (int led = 0; led < keyboard::kLedCount; ++led) {
        ASSERT_EQ(m_commands.LedKeyPosition(led), keyboard::kNoPosition);
        ASSERT_EQ(m_commands.LedLightSlot(led), keyboard::kNoPosition);
    }
    EXPECT_EQ(m_commands.WriteKeyTable(0, DefaultKeys(), 0), kCmdSuccess);
    // With no keys there is no 0x09 table write between 0x01 and 0x02, yet the call succeeds.
    EXPECT_EQ(Commands(), (std::vector<int>{0x03, 0x01, 0x02}));
}

TEST_F(KeyboardCommandsTest, KeyTableClosedSendsNothing)
{
    Open(false);
    m_transport.m_bOpen = FALSE;
    // A closed transport returns 0 and puts nothing on the wire.
    EXPECT_EQ(m_commands.WriteKeyTable(0, DefaultKeys(), 0), 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(KeyboardCommandsTest, MacroKeysShareSlotsInListOrder)
{
    OpenAndRead();
    std::vector<KeyInfo> keys = DefaultKeys();
    keys[64].current = Macro(2);   // A
    keys[87].current = Macro(0);   // C
    keys[89].current = Macro(2);   // B
    keys[65].current = Macro(5);   // S: past the list, written as its default
    keys[104].current = Macro(1);  // a second LED on the key LED 18 names: LED 18 wins
    // Macros are listed by first use in key order, up to the count of 3. LED 64 brings macro 2 and
    // LED 87 brings macro 0. Macro 5 is past the count, and macro 1 sits on LED 104, whose key LED
    // 18 governs.
    EXPECT_EQ(m_commands.GetMacroList(keys, 3), (std::vector<int>{2, 0}));
    ASSERT_EQ(m_commands.WriteKeyTable(0, keys, 3), kCmdSuccess);
    const Bytes table = DataOf(0x09);
    ASSERT_EQ(table.size(), 378u);
    auto at = [&](int led) {
        const int k = m_commands.LedKeyPosition(led);
        return Bytes(table.begin() + 3 * k, table.begin() + 3 * k + 3);
    };
    // A macro entry is 0x70, the macro's place in the list, then 0. Macro 2 is first (place 0) and
    // shared by LEDs 64 and 89; macro 0 is second.
    EXPECT_EQ(at(64), (Bytes{0x70, 0, 0}));
    EXPECT_EQ(at(89), (Bytes{0x70, 0, 0}));
    EXPECT_EQ(at(87), (Bytes{0x70, 1, 0}));
    EXPECT_EQ(at(65), (Bytes{0x20, 0, 0x16}));
    EXPECT_EQ(at(104), (Bytes{0x20, 0, 0}));
    // F13, which no LED names, keeps the device's default.
    bool f13 = false;
    // Searches all 126 entries, since no LED gives F13's position.
    for (std::size_t k = 0; k < 126; ++k)
        f13 = f13 || (table[3 * k] == 0x20 && table[3 * k + 2] == 0x68);
    EXPECT_TRUE(f13);
}

TEST_F(KeyboardCommandsTest, SettingsReadThroughTheReceiverAndOnTheCable)
{
    // Profile number 1 goes at offset 0. The 25 block bytes start at offset 34, which is block
    // byte 1, because profile 1's block begins at 33.
    ASSERT_TRUE(m_memory->write("settings", 0, 1));
    ASSERT_TRUE(m_memory->write("settings", 33 + 1,
                                Bytes{5, 3, 1, 1, 1, 10, 20, 30, 0, 0, 0, 0, 0, 0, 0, 9, 0x42, 2, 1, 1, 1, 0, 0, 0, 4}));
    for (bool receiver : {true, false}) {
        SCOPED_TRACE(receiver ? "receiver" : "cable");
        Open(receiver);
        LoadProfile();
        LightInfoRecord light{};
        light.SelectItem = 5;
        const keyboard::SettingsReadResult read = m_commands.ReadSettingsFromDevice(light, m_profile);
        EXPECT_EQ(read.result, kCmdSuccess);
        EXPECT_EQ(read.profile, 1);
        EXPECT_FALSE(read.restartEffect);
        std::vector<std::string> requests;
        for (const Bytes& r : Sent())
            requests.push_back(Hex(r));
        // The cable reads 1 byte at offset 0 for the profile number, then 0x22 = 34 bytes at 0x21
        // = 33, which is profile 1's block; the receiver needs three requests.
        const std::vector<std::string> expected =
            receiver ? std::vector<std::string>{"04 28 38 05 01 00 00 00", "04 13 E5 05 18 21 00 00",
                                                "04 39 DD 05 0A 39 00 00"}
                     : std::vector<std::string>{"04 06 00 05 01 00 00 00", "04 48 00 05 22 21 00 00"};
        EXPECT_EQ(requests, expected);
        const keyboard::KeyboardSettingsBlock& image = m_commands.SettingsImage();
        EXPECT_EQ(image[0], 1);
        // Block byte 16 arrives as 9 but the image holds 0, while byte 17 passes through as 0x42.
        EXPECT_EQ(image[16], 0);
        EXPECT_EQ(image[17], 0x42);
        // Speed byte 1 reads as Speed 3. The effect byte, 5, equals SelectItem 5, so no restart is
        // asked for.
        EXPECT_EQ(light.Speed, 3);
        EXPECT_EQ(light.CustomGroup, 4);

        // The profile file holds the device's light values and flags.
        CKeyboardProfiledata saved;
        saved.LoadProfile(m_profile.GetUserPath());
        const LightInfoRecord stored = saved.GetLightInfo();
        EXPECT_EQ(stored.Light, 3);
        EXPECT_EQ(stored.Fx, 1);
        EXPECT_EQ(stored.Red, 10);
        EXPECT_EQ(stored.Blue, 30);
        EXPECT_EQ(stored.ZZCCLedMode, 2);
        const KeyboardSystemStages stages = saved.GetSystemStages();
        EXPECT_EQ(stages.WFlag, 1);
        EXPECT_EQ(stages.Key6Flag, 1);
        EXPECT_EQ(stages.WinFlag, 1);
        // Unplugs and gives a fresh folder before the other side runs; m_memory stays, so the next
        // pass reads the same bytes.
        TearDown();
        SetUp();
    }
}

TEST_F(KeyboardCommandsTest, SettingsEffectAndSpeedBytes)
{
    struct Case {
        std::uint8_t effectByte;
        std::uint8_t speedByte;
        int effect;  // page effect after the read, starting from 7
        int speed;
        bool restart;
    };
    // Speed bytes 0, 1, 2 and 4 read as 4, 3, 2 and 0, and byte 5 also reads as 0. Effect byte
    // 0xFE leaves the effect at 7, and a byte equal to the current effect needs no restart. Any
    // other effect byte replaces the effect and asks for a restart.
    for (const Case& c : {Case{3, 1, 3, 3, true}, Case{0xFE, 0, 7, 4, false}, Case{7, 4, 7, 0, false},
                          Case{20, 2, 20, 2, true}, Case{7, 5, 7, 0, false}, Case{0x80, 2, 0x80, 2, true}}) {
        SCOPED_TRACE(testing::Message() << "effect byte " << int(c.effectByte) << " speed byte " << int(c.speedByte));
        // The profile number is left at 0, so block 0 starts at offset 0 and these are block bytes
        // 1 to 3.
        ASSERT_TRUE(m_memory->write("settings", 1, Bytes{c.effectByte, 0, c.speedByte}));
        Open(false);
        LoadProfile();
        LightInfoRecord light{};
        light.SelectItem = 7;
        const auto read = m_commands.ReadSettingsFromDevice(light, m_profile);
        EXPECT_EQ(light.SelectItem, c.effect);
        EXPECT_EQ(light.Speed, c.speed);
        EXPECT_EQ(read.restartEffect, c.restart);
        TearDown();
        SetUp();
    }
}

TEST_F(KeyboardCommandsTest, FailedSettingsReadKeepsImageAndProfile)
{
    OpenAndRead();
    LoadProfile();
    LightInfoRecord light{};
    ASSERT_EQ(m_commands.ReadSettingsFromDevice(light, m_profile).result, kCmdSuccess);
    const keyboard::KeyboardSettingsBlock before = m_commands.SettingsImage();
    ASSERT_TRUE(m_memory->write("settings", 1, Bytes{9, 1, 1}));
    std::filesystem::remove(m_dir / "keyboard-user.Json");

    sim::Fault fault;
    fault.kind = sim::FaultKind::StatusFF;
    fault.command = 0x05;
    fault.skip = 1;  // the block, after the profile number
    m_cableFw->injectFault(fault);
    LightInfoRecord after = light;
    // Set beforehand to show that a failed read still clears the hold flag.
    m_transport.m_bLightHold = TRUE;
    EXPECT_EQ(m_commands.ReadSettingsFromDevice(after, m_profile).result, kCmdStatusFF);
    EXPECT_FALSE(m_transport.m_bLightHold);
    // The failed block read leaves the image, the light record and the profile file (deleted
    // above) exactly as they were.
    EXPECT_EQ(m_commands.SettingsImage(), before);
    EXPECT_EQ(std::memcmp(&after, &light, sizeof light), 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "keyboard-user.Json"));

    m_transport.m_bOpen = FALSE;
    ClearLogs();
    // A closed transport gives kCmdNoReply without sending anything.
    EXPECT_EQ(m_commands.ReadSettingsFromDevice(after, m_profile).result, kCmdNoReply);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(KeyboardCommandsTest, WriteSettingsBuildsTheBlock)
{
    OpenAndRead();
    m_commands.SetSettingsByte(16, 7);
    m_commands.SetSettingsByte(30, 0x5A);
    LightInfoRecord light{};
    light.SelectItem = 29;
    light.Light = 2;
    light.Speed = 0;
    light.Fx = 1;
    light.MultiColor = 1;
    light.Red = 0x11;
    light.Green = 0x22;
    light.Blue = 0x33;
    light.ZZCCLedMode = 3;
    light.CustomGroup = 2;
    KeyboardSystemStages stages{};
    stages.WFlag = 1;
    stages.Key6Flag = 0;
    stages.WinFlag = 1;
    stages.PollingRate = 4;
    EXPECT_EQ(m_commands.WriteSettings(0, 0, light, stages), kCmdSuccess);
    EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x06, 0x02}));
    // Block byte 1 is 0xFE for item 29, and byte 3 is Speed 0 sent as 4. Bytes 18 to 22 carry
    // ZZCCLedMode, the three stage flags and the polling rate, and byte 25 the custom group. Byte
    // 16 goes out as 0 despite being set to 7, while byte 30 keeps 0x5A.
    EXPECT_EQ(Hex(DataOf(0x06), 34),
              "00 FE 02 04 01 01 11 22 33 00 00 00 00 00 00 00 00 00 03 01 00 01 04 00 00 02 00 00 00 00 5A 00 00 00");

    // Codes 29 and 30 go as the host-frames code, others as they are.
    for (auto [item, code] : {std::pair{30, 0xFE}, {12, 12}}) {
        light.SelectItem = static_cast<BYTE>(item);
        EXPECT_EQ(m_commands.BuildSettingsBlock(0, light, stages)[1], code) << item;
    }
}

TEST_F(KeyboardCommandsTest, ModeWithoutACodeSendsTheCodeLastRead)
{
    OpenAndRead();
    LoadProfile();
    // Mode i has code 10 + i; the device runs code 12, which the image holds as mode 2.
    m_commands.SetEffectCodes({10, 11, 12, 13});
    ASSERT_TRUE(m_memory->write("settings", 1, 12));
    LightInfoRecord light{};
    ASSERT_EQ(m_commands.ReadSettingsFromDevice(light, m_profile).result, kCmdSuccess);
    // The image stores the mode index 2, not the device code 12.
    ASSERT_EQ(m_commands.SettingsImage()[1], 2);
    struct Case {
        int mode;
        int code;
    };
    // Mode 3 has a code, 13. Modes 4 and 40 lie past the four codes, so the code last read, 12, is
    // sent.
    for (const Case& c : {Case{3, 13}, Case{4, 12}, Case{40, 12}}) {
        light.SelectItem = static_cast<BYTE>(c.mode);
        ClearLogs();
        ASSERT_EQ(m_commands.WriteSettings(0, 0, light, KeyboardSystemStages{}), kCmdSuccess);
        EXPECT_EQ(DataOf(0x06).at(1), c.code) << "mode " << c.mode;
    }
}

TEST_F(KeyboardCommandsTest, WriteSettingsReportsTheFirstFailureAndStillCloses)
{
    OpenAndRead();
    sim::Fault fault;
    fault.kind = sim::FaultKind::StatusFE;
    fault.command = 0x06;
    m_cableFw->injectFault(fault);
    EXPECT_EQ(m_commands.WriteSettings(0, 0, LightInfoRecord{}, KeyboardSystemStages{}), kCmdStatusFE);
    // The 0x02 that closes the write is still sent after the failed 0x06.
    EXPECT_EQ(Commands(), (std::vector<int>{0x01, 0x06, 0x02}));
}

// Macro data ------------------------------------------------------------------------------------

namespace {

std::string Events(int count)
{
    // Builds a macro file of count events that alternate between down (delay 50) and up (delay
    // 30).
    std::string text = R"({"Events": [)";
    for (int i = 0; i < count; ++i)
        text += std::string(i ? "," : "") + R"({"Type": 10, "Button": 4, "Action": ")" + (i % 2 ? "up" : "down") +
                R"(", "Delay": )" + (i % 2 ? "30" : "50") + "}";
    return text + "], \"Version\": 64}";
}

}  // namespace

TEST_F(KeyboardCommandsTest, MacroDataBlockOnTheWire)
{
    OpenAndRead();
    WriteFile("macro.config", R"({"MacroInfo": [{"MacroName": "one", "Guid": "g1"}]})");
    WriteFile("g1.mac", Events(2));
    EXPECT_EQ(m_commands.WriteMacroData({0}, Folder()), 0);
    EXPECT_EQ(Commands(), (std::vector<int>{0x03, 0x01, 0x15, 0x02}));
    // The block starts with AA 55, then length 0x1E = 30 (16 header + 2 offset + 4 count + 2
    // events × 4) and one macro. Next come offset 0x12 = 18 and count 2. Each event is a 2-byte
    // delay (0x32 = 50, 0x1E = 30), then type 0x0A with 0x80 added on the down event, then button
    // 04.
    EXPECT_EQ(Hex(DataOf(0x15), 64),
              "AA 55 1E 00 01 00 00 00 00 00 00 00 00 00 00 00 12 00 02 00 00 00 32 00 8A 04 1E 00 0A 04");
    auto macros = m_cableFw->macros();
    ASSERT_TRUE(macros);
    EXPECT_EQ(macros->size(), 1u);
}

TEST_F(KeyboardCommandsTest, MacroDataCapacityAndMissingFiles)
{
    SetInfoByte(6, 1);  // 128 bytes
    OpenAndRead();
    WriteFile("macro.config",
              R"({"MacroInfo": [{"Guid": "fits"}, {"Guid": "over"}, {"Guid": "../fits"}, {"Guid": "gone"}]})");
    WriteFile("fits.mac", Events(26));
    WriteFile("over.mac", Events(27));
    struct Case {
        const char* what;
        std::vector<int> list;
        int result;
        std::vector<int> commands;
    };
    // 26 events fit in the 128 bytes and go out in three 0x15 reports, while 27 are refused with 1
    // after only 0x03. A Guid leading out of the folder and a missing file both give an empty
    // macro, which is still written.
    for (const Case& c : {Case{"exactly full", {0}, 0, {0x03, 0x01, 0x15, 0x15, 0x15, 0x02}},
                          Case{"one event over", {1}, 1, {0x03}},
                          Case{"guid leaving the folder: no events", {2}, 0, {0x03, 0x01, 0x15, 0x02}},
                          Case{"missing file: no events", {3}, 0, {0x03, 0x01, 0x15, 0x02}},
                          Case{"empty list", {}, 0, {0x03}}}) {
        SCOPED_TRACE(c.what);
        ClearLogs();
        EXPECT_EQ(m_commands.WriteMacroData(c.list, Folder()), c.result);
        EXPECT_EQ(Commands(), c.commands);
    }
    ClearLogs();
    std::filesystem::remove(m_dir / "macro.config");
    // Without macro.config nothing is written after the opening 0x03, and the result is still 0.
    EXPECT_EQ(m_commands.WriteMacroData({0}, Folder()), 0);
    EXPECT_EQ(Commands(), (std::vector<int>{0x03}));
}

TEST(KeyboardMacroBlock, LengthPastSixteenBitsIsRefused)
{
    // 16 header bytes, 2 for the offset, 4 for the count: 16378 events end at 65534.
    for (auto [events, fits] : {std::pair{16378, true}, {16379, false}}) {
        const auto block = keyboard::PackMacroBlock({std::vector<std::uint8_t>(4u * events, 0)});
        ASSERT_EQ(block.has_value(), fits) << events;
        if (fits) {
            // FE FF is 65534, low byte first; 01 00 is one macro.
            EXPECT_EQ(Hex(Bytes(block->begin(), block->begin() + 6), 6), "AA 55 FE FF 01 00");
        }
    }
}

TEST_F(KeyboardCommandsTest, MacroDataFailureIsMinusOneAndStillCloses)
{
    OpenAndRead();
    WriteFile("macro.config", R"({"MacroInfo": [{"Guid": "g1"}]})");
    WriteFile("g1.mac", Events(2));
    sim::Fault fault;
    fault.kind = sim::FaultKind::StatusFF;
    fault.command = 0x15;
    m_cableFw->injectFault(fault);
    // A failed macro write returns -1, yet 0x02 still closes it.
    EXPECT_EQ(m_commands.WriteMacroData({0}, Folder()), -1);
    EXPECT_EQ(Commands(), (std::vector<int>{0x03, 0x01, 0x15, 0x02}));
}

// Battery, link, light ----------------------------------------------------------------------------

TEST_F(KeyboardCommandsTest, BatteryOnTheCableAndThroughTheReceiver)
{
    Open(false);
    std::uint8_t status[6] = {};
    ASSERT_EQ(m_commands.QueryPowerStatus(status), kCmdSuccess);
    ASSERT_EQ(Sent().size(), 1u);
    // On the cable there is one 0x1A request for 6 bytes.
    EXPECT_EQ(Hex(Sent()[0]), "04 20 00 1A 06 00 00 00");
    EXPECT_EQ(status[3], 0);
    EXPECT_EQ(status[4], 90);
    EXPECT_EQ(m_commands.IsWirelessLinkUp(), 0);
    TearDown();

    // m_memory outlives TearDown, so this write is what the re-plugged devices see.
    m_memory->write("status", 3, 7);
    Open(true);
    ASSERT_EQ(m_commands.QueryPowerStatus(status), kCmdSuccess);
    ASSERT_EQ(Sent().size(), 2u);
    // Through the receiver, a 0xAA request goes first, then the 0x1A.
    EXPECT_EQ(Hex(Sent()[0]), "04 6B 6B AA 00 00 00 00");
    EXPECT_EQ(Sent()[1][3], 0x1A);
    EXPECT_EQ(status[3], 1);
    EXPECT_EQ(m_commands.IsWirelessLinkUp(), 1);

    m_receiverFw->setLinkUp(false);
    ClearLogs();
    std::uint8_t untouched[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_NE(m_commands.QueryPowerStatus(untouched), kCmdSuccess);
    // With the link down, only the 0xAA goes out, the buffer keeps its bytes and IsWirelessLinkUp
    // turns 0.
    EXPECT_EQ(Commands(), (std::vector<int>{0xAA}));
    EXPECT_EQ(untouched[4], 5);
    EXPECT_EQ(m_commands.IsWirelessLinkUp(), 0);
}

TEST_F(KeyboardCommandsTest, CustomColoursGoToTheGroupBySlot)
{
    OpenAndRead();
    ASSERT_EQ(m_commands.LedLightSlot(5), 5);
    std::vector<LedColor> leds(keyboard::kLedCount);
    leds[5] = {0x11, 0x22, 0x33, 0xFF};
    leds[104] = {0x77, 0x77, 0x77, 0xFF};  // shares LED 18's slot: LED 18 wins
    ASSERT_EQ(m_commands.SendCustomColors(2, leds), kCmdSuccess);
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 7u);
    // Group 2 starts at offset 0x0400 in the light memory. The last of the seven chunks carries
    // 0x2A = 42 bytes at 0x0550 = 0x400 + 6 × 56, bringing the total to 378.
    EXPECT_EQ(Hex(sent[0]), "04 AD 00 0B 38 00 04 00");
    EXPECT_EQ(Hex(sent[6]), "04 8A 00 0B 2A 50 05 00");
    const Bytes table = DataOf(0x0B);
    ASSERT_EQ(table.size(), 378u);
    // Slot 5 sits at bytes 15 to 17. Slot 18, at bytes 54 to 56, holds LED 18's zero colour rather
    // than LED 104's.
    EXPECT_EQ(Bytes(table.begin() + 15, table.begin() + 18), (Bytes{0x11, 0x22, 0x33}));
    EXPECT_EQ(Bytes(table.begin() + 54, table.begin() + 57), (Bytes{0, 0, 0}));
    EXPECT_EQ(*m_memory->read("light", 0x400 + 15, 3), (Bytes{0x11, 0x22, 0x33}));

    // Reading the group back gives every LED on a slot its colour and keeps the levels.
    std::vector<LedColor> back(keyboard::kLedCount, LedColor{0, 0, 0, 9});
    ASSERT_EQ(m_commands.ReadCustomColors(2, back), kCmdSuccess);
    EXPECT_EQ(back[5].green, 0x22);
    EXPECT_EQ(back[5].level, 9);
    EXPECT_EQ(back[104].red, 0);
}

TEST_F(KeyboardCommandsTest, FailedCustomColourReadChangesNothing)
{
    OpenAndRead();
    sim::Fault fault;
    fault.kind = sim::FaultKind::StatusFF;
    fault.command = 0x0A;
    fault.skip = 2;
    m_cableFw->injectFault(fault);
    std::vector<LedColor> leds(keyboard::kLedCount, LedColor{1, 2, 3, 4});
    // Skip 2 makes the third 0x0A read fail. The LEDs keep their colours, so nothing from the
    // chunks read before it is written back.
    EXPECT_EQ(m_commands.ReadCustomColors(0, leds), kCmdStatusFF);
    EXPECT_EQ(leds[0].red, 1);
}

TEST_F(KeyboardCommandsTest, LedFrameScalesByLevelAndHoldsAfterAFailure)
{
    OpenAndRead();
    std::vector<LedColor> leds(keyboard::kLedCount);
    leds[0] = {255, 128, 0, 128};
    leds[18] = {200, 200, 200, 255};
    leds[19] = {100, 100, 100, 255};  // same slot as LED 18
    const keyboard::DeviceBuffer frame = m_commands.BuildLedFrame(leds);
    // The expected values fit channel × level / 256, truncated: 255 × 128 / 256 gives 127, 128 ×
    // 128 / 256 gives 64 and 200 × 255 / 256 gives 199. LED 19's 100 loses to LED 18 on the shared
    // slot.
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 3), (Bytes{127, 64, 0}));
    EXPECT_EQ(Bytes(frame.begin() + 54, frame.begin() + 57), (Bytes{199, 199, 199}));

    // A failed frame or custom-colour write holds frames back for 200 ms.
    Win32ManualClock clock(1'000'000'000'000);
    Win32SetClock(&clock);
    for (std::uint8_t failing : {0x12, 0x0B}) {
        SCOPED_TRACE(int(failing));
        sim::Fault fault;
        fault.kind = sim::FaultKind::StatusFF;
        fault.command = failing;
        m_cableFw->injectFault(fault);
        const int result = failing == 0x12 ? m_commands.StreamLedFrame(frame) : m_commands.SendCustomColors(0, leds);
        EXPECT_EQ(result, kCmdStatusFF);
        ClearLogs();
        clock.AdvanceNs(150'000'000);
        EXPECT_EQ(m_commands.StreamLedFrame(frame), kCmdNoReply);
        EXPECT_TRUE(Sent().empty());
        clock.AdvanceNs(60'000'000);
        EXPECT_EQ(m_commands.StreamLedFrame(frame), kCmdSuccess);
        // A full frame goes out as seven 0x12 reports.
        EXPECT_EQ(Commands(), Times(0x12, 7));
        EXPECT_EQ(*m_memory->read("frame", 0, 3), (Bytes{127, 64, 0}));
    }
    // Restores the default clock; the loop has no ASSERT, so a failed check does not skip this
    // line.
    Win32SetClock(nullptr);
}

TEST_F(KeyboardCommandsTest, ProfileTwoIsReadAt66AndWritesStillGoToBlockZero)
{
    ASSERT_TRUE(m_memory->write("settings", 0, 2));
    OpenAndRead();
    LoadProfile();
    LightInfoRecord light{};
    ASSERT_EQ(m_commands.ReadSettingsFromDevice(light, m_profile).profile, 2);
    // Profile 2's block is read at 0x42 = 66, two 33-byte blocks in.
    EXPECT_EQ(Hex(Sent()[1]), "04 69 00 05 22 42 00 00");
    ClearLogs();
    m_commands.WriteSettings(0, 0, light, KeyboardSystemStages{});
    // The write is still 0x01, 0x06, 0x02, and only the middle request carries the block.
    ASSERT_EQ(Sent().size(), 3u);
    const Bytes write = Sent()[1];
    EXPECT_EQ(Hex(Bytes(write.begin() + 3, write.begin() + 9), 6), "06 22 00 00 00 00") << "offset 0, byte 0 = 0";
}
