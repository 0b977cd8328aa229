// The packed macro data block the keyboard (and the mouse) receive with command 0x15, built from
// the macro list "macro.config" and the "<Guid>.mac" files of a device's user folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dui/CDuiString.h"

namespace keyboard {

// The packed block of command 0x15: header, offset table, then per macro its event count and
// events.
using MacroDataBlock = std::vector<std::uint8_t>;

// The "Guid" of each "MacroInfo" entry, in list order; nothing when the file is missing, is no
// JSON document or has no "MacroInfo" array.
std::optional<std::vector<std::string>> ReadMacroGuids(const CDuiString& folder);

// The 4-byte device events of the "Events" array of a document (a macro or shoot file); empty
// when the file is missing or unreadable or has no such array.
std::vector<std::uint8_t> ReadEventsFile(const CDuiString& path);

// The 4-byte device events of one macro file; empty when the file is missing or unreadable, or
// the Guid is no plain file name (it must not reach outside the folder).
std::vector<std::uint8_t> ReadMacroEvents(const CDuiString& folder, const std::string& guid);

// Header, offset table and records of the listed macros, whose events are given per list entry
// (4 bytes each). Nothing when the block would not fit its 16-bit length field.
std::optional<MacroDataBlock> PackMacroBlock(const std::vector<std::vector<std::uint8_t>>& macros);

// Length of the block PackMacroBlock makes of these macros.
std::size_t MacroBlockLength(const std::vector<std::vector<std::uint8_t>>& macros);

}  // namespace keyboard
