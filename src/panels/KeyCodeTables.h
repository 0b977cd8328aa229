// The constant key tables every key editor reads: the functions a key can carry, each with its
// name text id; the scan codes that identify a captured key; the display-name array.
// KeyAssignment and KeyInfo are the profile documents' records.
#pragma once

#include <cstdint>

#include "device_io/ProfileTypes.h"

// One row of a key table: the function and the language text id of its name.
struct KeyTableRow {
    KeyAssignment key;
    const wchar_t* name;
};

// The scan record of a keyboard key row: its virtual-key code, set-1 scan code and extended flag.
struct ScanCodeRow {
    std::uint16_t vk;
    std::uint8_t scan;
    std::uint8_t extended;
};

namespace KeyCodeTables {

constexpr int MouseButtonKeyCount = 5;
constexpr int DpiKeyCount = 3;
constexpr int SystemKeyCount = 3;
constexpr int MediaKeyCount = 18;
constexpr int ShortcutKeyCount = 11;
constexpr int MouseMessageKeyCount = 15;
constexpr int KeyboardKeyCount = 142;
constexpr int ScanCodeCount = 113;
constexpr int KeyNameCount = 222;
// The first keyboard row in KeyNameTable; row r's name is entry KeyboardNameBase + r.
constexpr int KeyboardNameBase = 80;

extern const KeyTableRow MouseButtonKeys[MouseButtonKeyCount];
extern const KeyTableRow DpiKeys[DpiKeyCount];
extern const KeyTableRow SystemKeys[SystemKeyCount];
extern const KeyTableRow MediaKeys[MediaKeyCount];
extern const KeyTableRow ShortcutKeys[ShortcutKeyCount];
extern const KeyTableRow MouseMessageKeys[MouseMessageKeyCount];
extern const KeyTableRow KeyboardKeys[KeyboardKeyCount];

}  // namespace KeyCodeTables

// Row r belongs to KeyboardKeys row r (rows 0-112; row 113 has none).
extern const ScanCodeRow ScanCodes[KeyCodeTables::ScanCodeCount];
extern const wchar_t* const KeyNameTable[KeyCodeTables::KeyNameCount];

// The KeyboardKeys row a captured key names (scan code and extended flag), -1 for none.
int FindScanCodeRow(unsigned scanCode, bool extended);

// Records that cross between panels, pages and the main window as 32-bit values, packed
// little-endian byte by byte (never as struct images).
void PackKeyInfo(const KeyInfo& info, std::uint32_t out[3]);
KeyInfo UnpackKeyInfo(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2);
void PackAudioLightSetting(const AudioLightSetting& s, std::uint32_t out[3]);
AudioLightSetting UnpackAudioLightSetting(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2);
