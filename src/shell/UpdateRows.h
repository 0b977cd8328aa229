// The update list's rows filled in from the connected devices before the settings window opens.
#pragma once

#include <vector>

#include "update/UpdateTypes.h"

namespace shell {

// What the rows need of one device page, in bar order.
struct PageUpdateState {
    int kind = 0;  // the page's device kind: 2 mouse, 1 keyboard, 3 mouse pad, 7 headset
    bool open = false;
    bool receiver = false;  // open through the receiver
    bool shown = false;     // its bar entry is visible
    int cableVersion = 0;   // the interfaces' release numbers
    int receiverVersion = 0;
};

// The rows of the table with the current versions: a page fills the row of its product (the
// mouse row 0, the keyboard row 2); the receiver's firmware row takes the marker while any page
// runs through the receiver; the last row the installed configurator's version. Versions not
// set here keep those of `previous`.
std::vector<UpdateEntry> BuildUpdateRows(const std::vector<UpdateEntry>& table, const std::vector<UpdateEntry>& previous,
                                         const std::vector<PageUpdateState>& pages, int installedVersion);

// The rows handed to the settings window: the marker replaced by the receiver's firmware
// version, then the rows without a version left out.
std::vector<UpdateEntry> RowsToOffer(const std::vector<UpdateEntry>& rows, int receiverFirmwareVersion);

}  // namespace shell
