/*
 * Fills the update table's current versions from the device pages, then filters the rows handed to
 * the settings window. BuildUpdateRows starts from the previous versions and lets each page
 * overwrite its product's row. It then sets the receiver's marker and the installed version.
 * RowsToOffer resolves the marker and drops rows with no version.
 */
#include "shell/UpdateRows.h"

namespace shell {
namespace {

// The update table's product kind of a page kind: 1 mouse, 2 keyboard; 0 none.
int ProductKindOf(int pageKind)
{
    switch (pageKind) {
    case 2:
    case 6: return 1;
    case 1:
    case 9: return 2;
    default: return 0;
    }
}

}  // namespace

std::vector<UpdateEntry> BuildUpdateRows(const std::vector<UpdateEntry>& table, const std::vector<UpdateEntry>& previous,
                                         const std::vector<PageUpdateState>& pages, int installedVersion)
{
    std::vector<UpdateEntry> rows = table;
    // Rows beyond the end of `previous` start at 0.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].currentVersion = i < previous.size() ? previous[i].currentVersion : 0;
    bool receiverSeen = false;
    for (const PageUpdateState& page : pages) {
        const int product = ProductKindOf(page.kind);
        UpdateEntry* row = nullptr;
        for (UpdateEntry& candidate : rows) {
            // Takes the first row of the product that is not a receiver-firmware row; kinds that
            // map to 0 match none.
            if (product != 0 && candidate.kind == product && candidate.type != 3) {
                row = &candidate;
                break;
            }
        }
        // Counted before the row check, so a receiver page without a row still turns on the
        // receiver marker.
        if (page.open && page.receiver) receiverSeen = true;
        if (!row) continue;
        if (page.open && page.receiver) {
            // A receiver page whose bar entry is hidden keeps the previous version. Later pages of
            // the same product overwrite earlier ones.
            if (page.shown) {
                row->currentVersion = page.receiverVersion;
                row->type = 2;
                if (product == 1) row->nameTextId = L"mouse_highspeed_name_text";
            }
        } else if (page.open) {
            row->currentVersion = page.cableVersion;
            if (product == 1) row->nameTextId = L"mouse_name_text";
        } else {
            // A closed page clears its row, which RowsToOffer then drops.
            row->currentVersion = 0;
        }
    }
    for (UpdateEntry& row : rows) {
        if (row.type == 3) row.currentVersion = receiverSeen ? update::kReceiverVersionMarker : 0;
    }
    if (receiverSeen && !rows.empty()) rows[0].type = 2;
    // Overwritten even when the last row is also a product row.
    if (!rows.empty()) rows.back().currentVersion = installedVersion;
    return rows;
}

std::vector<UpdateEntry> RowsToOffer(const std::vector<UpdateEntry>& rows, int receiverFirmwareVersion)
{
    std::vector<UpdateEntry> offered;
    for (UpdateEntry row : rows) {
        if (row.currentVersion == update::kReceiverVersionMarker) row.currentVersion = receiverFirmwareVersion;
        // For example, a table whose closed keyboard row has version 0 offers no keyboard row.
        if (row.currentVersion == 0) continue;
        offered.push_back(row);
    }
    return offered;
}

}  // namespace shell
