// How the main window's own stores read their user files: what a file must hold to be used.
// A file that is there but unusable is never written over (user_file::SetAside).
#pragma once

#include <json/json.h>

#include <array>
#include <optional>
#include <string>

#include "platform/dui/CDuiString.h"
#include "platform/win32/wintypes.h"

namespace shell {

enum class StoreFile { Nothing, Usable, Unusable };

// "AudioFile.json": an object whose "Device", when there, is an object. For an object with
// another "Device", doc keeps its other members (the user's); otherwise doc is null.
StoreFile ReadAudioFile(const std::wstring& path, Json::Value& doc);

// "color_option_info.config": an object whose "coloroptioninfo", when there, is an object;
// doc is null unless usable.
StoreFile ReadColorOptionFile(const std::wstring& path, Json::Value& doc);

// What the colour picker shows from a usable document.
struct CollectedColor {
    DWORD color = 0;
    CDuiString userData;
};
struct ColorOptionInfo {
    std::optional<int> presetIndex;
    // Slots whose colour is not eight hexadecimal digits stay empty.
    std::array<std::optional<CollectedColor>, 20> collected;
};
ColorOptionInfo ReadColorOptionInfo(const Json::Value& doc);

}  // namespace shell
