// The records of the update list: one product the list covers, and the result of one query.
#pragma once

#include "platform/dui/CDuiString.h"

#include <vector>

// One product of the update list; copied by value between the main window and the settings
// window.
struct UpdateEntry {
    int kind = 0;            // 0 the configurator, 1 a mouse, 2 a keyboard; non-zero: hexadecimal versions
    int type = 0;            // product variant in the app key; 3: the receiver's firmware
    int currentVersion = 0;  // 0: not known
    CDuiString vendor;
    CDuiString model;        // "ALL" marks the configurator's own entry
    CDuiString productName;
    CDuiString nameTextId;
    CDuiString versionText;  // the configurator's version as listed (kind 0 only)
};

// The result of one query; one per list row.
struct UpdateInfo {
    int status = 0;    // row state: 1 newer package, 7 up to date, 0 no reply parsed
    int deviceId = 0;  // 1: the package is started shown and not waited for
    CDuiString name;
    CDuiString currentVersionText;
    CDuiString versionName;
    CDuiString serverVersionText;
    CDuiString downloadUrl;
    CDuiString localPath;  // filled by the settings window
};

namespace update {

// The current version 61942 marks the entry that takes the mouse receiver's firmware version.
inline constexpr int kReceiverVersionMarker = 61942;

// The four products the update list covers, current versions not yet filled in (the
// configurator's own is 0 here too). Vendor, model and product texts travel unencoded inside
// the form body, so they are printable ASCII without '&', '=', '%' and '+'.
std::vector<UpdateEntry> DefaultUpdateEntries();

}  // namespace update
