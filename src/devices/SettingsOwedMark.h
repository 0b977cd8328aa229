// "SettingsOwed.config" of a model's user folder: a settings write the device refused is still
// owed after the program closes. While the mark is there, the next opening brings the profile's
// values to the device instead of reading the device's over the profile. The file is a JSON
// object, {"SettingsOwed": true}, written whole; it is removed once the device takes a write.
#pragma once

#include <string_view>

#include "platform/dui/CDuiString.h"

namespace settings_owed {

inline constexpr wchar_t kFileName[] = L"SettingsOwed.config";

// Whether the mark's text owes a write. Only a JSON object whose "SettingsOwed" is false owes
// none: a damaged mark owes one, since writing the profile's values again loses nothing the
// user set, while reading the device's over them would lose the change without a word.
bool TextOwes(std::string_view text);

// The mark of the folder: no file owes nothing; a file that cannot be read owes a write.
// An unknown (empty) folder has no mark.
bool IsMarked(const CDuiString& folder);

// Writes the mark whole, renamed into place; false when it could not be written.
bool Mark(const CDuiString& folder);

// Removes the mark; false when it is still there.
bool Clear(const CDuiString& folder);

// The mark's path (empty for an unknown folder).
CDuiString MarkPath(const CDuiString& folder);

}  // namespace settings_owed
