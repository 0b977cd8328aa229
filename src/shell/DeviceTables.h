// The supported HID interfaces (match table), the page kinds (option and layout tables), and the
// device table the scan keeps in step with the bus. All tables are data: a table with other ids
// (tests: the simulator's keyboard) brings a device in without code changes.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device_io/DeviceRecord.h"

namespace shell {

inline constexpr int kHidMatchRowCount = 11;
// The shipped rows, in row order; an entry's index in the device table is its row here.
const std::vector<DeviceRecord>& HidMatchTable();

struct DeviceOptionRow {
    std::wstring OptionXml;
    std::wstring GroupName;
    std::wstring PowerSwitchName;
    std::wstring ModelName;
    int DefaultLightIndex = 0;
    int VendorId = 0;
    int ProductId = 0;
    int DeviceKind = 0;
    int SubKind = 0;
};

struct DeviceLayoutRow {
    int LedCount = 0;
    int KeyCount = 0;
    int BatteryFlag = 0;
    int LogoLedIndex = -1;
    std::wstring PageXml;
    std::wstring ConfigName;
};

inline constexpr int kDeviceOptionRowCount = 4;
// Rows 0 mouse, 1 keyboard, 2 mouse pad, 3 headset; the layout table has the same row order.
const std::vector<DeviceOptionRow>& DeviceOptionTable();
const std::vector<DeviceLayoutRow>& DeviceLayoutTable();

// First match-table row with these kind, sub-kind and ids, or -1.
int FindHidMatchRow(const std::vector<DeviceRecord>& rows, int vendorId, int productId, int kind, int subKind);
// First option row with these kind, sub-kind and ids, or -1.
int FindDeviceOptionRow(const std::vector<DeviceOptionRow>& rows, int vendorId, int productId, int kind,
                        int subKind);
// The partner row of a row (cable and receiver side of one interface), or -1 unless the two
// rows name each other.
int PartnerRow(const std::vector<DeviceRecord>& rows, int row);

// The tables the main window uses: the shipped ones unless a test build of the program
// installed its own before start-up (the shipped program never does).
// A layout row's PageXml may also be the layout text itself (tests: a page of the base class).
void InstallDeviceTables(std::vector<DeviceRecord> matchRows, std::vector<DeviceOptionRow> optionRows,
                         std::vector<DeviceLayoutRow> layoutRows = DeviceLayoutTable());
const std::vector<DeviceRecord>& ActiveHidMatchTable();
const std::vector<DeviceOptionRow>& ActiveDeviceOptionTable();
const std::vector<DeviceLayoutRow>& ActiveDeviceLayoutTable();

// The device table: a copy of the match rows whose entries the scan claims (present, with a
// path) and releases. Guarded: the scan writes while the UI thread reads.
class DeviceTable {
public:
    explicit DeviceTable(std::vector<DeviceRecord> matchRows = HidMatchTable());

    int Size() const;
    // A copy of the entry, or nothing outside the table.
    std::optional<DeviceRecord> Entry(int index) const;

    // Whether a path's parsed ids, interface and collection fit some row with a free entry:
    // only such interfaces are opened.
    bool IsWantedInterface(const DeviceRecord& parsed) const;
    bool AreAllEntriesClaimed() const;
    // Claims the first free entry equal to the record's ids, interface, collection, usage page
    // and usage (which the device reported); the record takes the row's kind and sub-kind. The
    // entry's index, or -1 when no row or no free entry fits.
    int ClaimDeviceEntry(DeviceRecord& record);
    // Frees a claimed entry; false when it was not claimed.
    bool Release(int index);
    // Indexes of the claimed entries, in index order.
    std::vector<int> ClaimedEntries() const;

    const std::vector<DeviceRecord>& MatchRows() const { return m_rows; }

private:
    static bool IsFree(const DeviceRecord& entry) { return entry.Present == 0 && entry.DevicePath.IsEmpty(); }

    const std::vector<DeviceRecord> m_rows;
    mutable std::mutex m_lock;
    std::vector<DeviceRecord> m_entries;
};

}  // namespace shell
