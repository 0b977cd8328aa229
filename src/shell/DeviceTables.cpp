/*
 * Holds the shipped HID match, option and layout tables and lets a test build swap in its own. It
 * also implements DeviceTable, whose entries start as free copies of the match rows and are
 * claimed and released by the scan. Each query or change of the entries takes the mutex, so the
 * scan thread's writes and the UI thread's reads do not interleave. A path is first screened by
 * its parsed ids, then claimed by the usage page and usage the device reports.
 */
#include "shell/DeviceTables.h"

namespace shell {
namespace {

// Mind the argument order: interface number comes before collection number.
DeviceRecord Row(WORD vid, WORD pid, WORD mi, WORD col, WORD kind, WORD sub, WORD usagePage, WORD usage,
                 WORD hasPartner, WORD partner)
{
    DeviceRecord r;
    r.VendorId = vid;
    r.ProductId = pid;
    r.InterfaceNumber = mi;
    r.CollectionNumber = col;
    r.DeviceKind = kind;
    r.SubKind = sub;
    r.UsagePage = usagePage;
    r.Usage = usage;
    r.HasPartner = hasPartner;
    r.PartnerIndex = partner;
    return r;
}

// Compares only what a device path yields before opening: the ids, the collection and the
// interface.
bool SameInterface(const DeviceRecord& a, const DeviceRecord& b)
{
    return a.VendorId == b.VendorId && a.ProductId == b.ProductId && a.CollectionNumber == b.CollectionNumber &&
           a.InterfaceNumber == b.InterfaceNumber;
}

// Adds the usage page and usage, which are known only after ReadIdentity has opened the device.
bool SameReportedInterface(const DeviceRecord& a, const DeviceRecord& b)
{
    return SameInterface(a, b) && a.UsagePage == b.UsagePage && a.Usage == b.Usage;
}

}  // namespace

// The partner columns pair rows 0 and 2, 1 and 3, 4 and 6, and 5 and 7; rows 8 to 10 have no
// partner.
const std::vector<DeviceRecord>& HidMatchTable()
{
    // Sub-kind 0: the command interface (vendor page); 255: the notification interface
    // (consumer page). The keyboard rows carry no ids: no keyboard is claimed with them.
    static const std::vector<DeviceRecord> rows = {
        Row(0, 0, 1, 4, 1, 0, 0xFF1C, 0x92, 1, 2),
        Row(0, 0, 1, 3, 1, 255, 0x000C, 0x01, 1, 3),
        Row(0, 0, 1, 4, 9, 0, 0xFF1C, 0x92, 1, 0),
        Row(0, 0, 1, 3, 9, 255, 0x000C, 0x01, 1, 1),
        Row(0x36A7, 0xA888, 1, 4, 2, 0, 0xFF1C, 0x92, 1, 6),
        Row(0x36A7, 0xA888, 1, 3, 2, 255, 0x000C, 0x01, 1, 7),
        Row(0x36A7, 0xA887, 0, 5, 6, 0, 0xFF1C, 0x92, 1, 4),
        Row(0x36A7, 0xA887, 0, 4, 6, 255, 0x000C, 0x01, 1, 5),
        Row(0x320F, 0x1004, 1, 4, 3, 0, 0xFF1C, 0x92, 0, 0),
        Row(0x320F, 0x1004, 1, 3, 3, 255, 0x000C, 0x01, 0, 0),
        Row(0x0C76, 0x1630, 3, 0, 7, 0, 0x000C, 0x01, 0, 0),
    };
    return rows;
}

const std::vector<DeviceOptionRow>& DeviceOptionTable()
{
    static const std::wstring xml = L"XML\\CustomControlXML\\DeviceOption.xml";
    static const std::vector<DeviceOptionRow> rows = {
        {xml, L"tab_header_device", L"device_power_switch", L"mouse", 1, 0x36A7, 0xA888, 2, 0},
        {xml, L"tab_header_device", L"device_power_switch", L"keyboard", 0, 0, 0, 1, 0},
        {xml, L"tab_header_device", L"device_power_switch", L"MousePad", 2, 0x320F, 0x1004, 3, 0},
        {xml, L"tab_header_device", L"device_power_switch", L"HD", 3, 0x0C76, 0x1630, 7, 0},
    };
    return rows;
}

const std::vector<DeviceLayoutRow>& DeviceLayoutTable()
{
    static const std::vector<DeviceLayoutRow> rows = {
        {15, 11, 1, -1, L"XML\\DeviceXml\\mousedevice.xml", L"pelmo_light"},
        {170, 170, 0, -1, L"XML\\DeviceXml\\keyboarddevice.xml", L"pelmo_light"},
        {15, 0, 0, -1, L"XML\\DeviceXml\\mousepaddevice.xml", L"pelmo_light"},
        {13, 0, 0, -1, L"XML\\DeviceXml\\do6533device.xml", L"pelmo_light"},
    };
    return rows;
}

namespace {
// Null until InstallDeviceTables runs; while null, the Active functions fall back to the shipped
// tables.
std::vector<DeviceRecord>* g_matchRows = nullptr;
std::vector<DeviceOptionRow>* g_optionRows = nullptr;
std::vector<DeviceLayoutRow>* g_layoutRows = nullptr;
}  // namespace

void InstallDeviceTables(std::vector<DeviceRecord> matchRows, std::vector<DeviceOptionRow> optionRows,
                         std::vector<DeviceLayoutRow> layoutRows)
{
    // A second install frees the vectors that references from earlier Active calls point to.
    delete g_matchRows;
    delete g_optionRows;
    delete g_layoutRows;
    g_matchRows = new std::vector<DeviceRecord>(std::move(matchRows));
    g_optionRows = new std::vector<DeviceOptionRow>(std::move(optionRows));
    g_layoutRows = new std::vector<DeviceLayoutRow>(std::move(layoutRows));
}

const std::vector<DeviceLayoutRow>& ActiveDeviceLayoutTable()
{
    return g_layoutRows ? *g_layoutRows : DeviceLayoutTable();
}

const std::vector<DeviceRecord>& ActiveHidMatchTable() { return g_matchRows ? *g_matchRows : HidMatchTable(); }
const std::vector<DeviceOptionRow>& ActiveDeviceOptionTable()
{
    return g_optionRows ? *g_optionRows : DeviceOptionTable();
}

// Linear search where the first hit wins. Example: kind 2, sub-kind 0 with 0x36A7/0xA888 gives 4
// on the shipped rows, and kind 2 with sub-kind 1 gives -1.
int FindHidMatchRow(const std::vector<DeviceRecord>& rows, int vendorId, int productId, int kind, int subKind)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DeviceRecord& r = rows[i];
        if (r.DeviceKind == kind && r.SubKind == subKind && r.VendorId == vendorId && r.ProductId == productId)
            return static_cast<int>(i);
    }
    return -1;
}

// The same search over the option rows. On the shipped rows, kind 3, sub-kind 0 and 0x320F/0x1004
// give row 2.
int FindDeviceOptionRow(const std::vector<DeviceOptionRow>& rows, int vendorId, int productId, int kind,
                        int subKind)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DeviceOptionRow& r = rows[i];
        if (r.DeviceKind == kind && r.SubKind == subKind && r.VendorId == vendorId && r.ProductId == productId)
            return static_cast<int>(i);
    }
    return -1;
}

int PartnerRow(const std::vector<DeviceRecord>& rows, int row)
{
    const int count = static_cast<int>(rows.size());
    if (row < 0 || row >= count || !rows[row].HasPartner) return -1;
    const int partner = rows[row].PartnerIndex;
    // Both rows must name each other. Example: row 1 names 3 and row 3 names 1, so PartnerRow
    // gives 3. A row naming itself, or a partner past the end, gives -1.
    if (partner >= count || partner == row || !rows[partner].HasPartner || rows[partner].PartnerIndex != row)
        return -1;
    return partner;
}

DeviceTable::DeviceTable(std::vector<DeviceRecord> matchRows) : m_rows(std::move(matchRows))
{
    // Entries are the rows with presence and path cleared, so every entry starts free and each
    // entry's index is its row's index.
    m_entries = m_rows;
    for (DeviceRecord& entry : m_entries) {
        entry.Present = 0;
        entry.DevicePath = CDuiString();
    }
}

int DeviceTable::Size() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(m_entries.size());
}

std::optional<DeviceRecord> DeviceTable::Entry(int index) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (index < 0 || index >= static_cast<int>(m_entries.size())) return std::nullopt;
    return m_entries[index];
}

bool DeviceTable::IsWantedInterface(const DeviceRecord& parsed) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    bool inTable = false;
    // Some row must fit first, and then a free entry must fit too. An interface whose entries are
    // all claimed is therefore not opened again.
    for (const DeviceRecord& row : m_rows) inTable = inTable || SameInterface(row, parsed);
    if (!inTable) return false;
    for (const DeviceRecord& entry : m_entries) {
        if (IsFree(entry) && SameInterface(entry, parsed)) return true;
    }
    return false;
}

bool DeviceTable::AreAllEntriesClaimed() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const DeviceRecord& entry : m_entries) {
        if (IsFree(entry)) return false;
    }
    return true;
}

int DeviceTable::ClaimDeviceEntry(DeviceRecord& record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const DeviceRecord* row = nullptr;
    for (const DeviceRecord& r : m_rows) {
        // The first fitting row decides the kind. On the shipped rows, a record that fits both
        // rows 0 and 2 takes kind 1 and sub-kind 0 from row 0.
        if (SameReportedInterface(r, record)) {
            row = &r;
            break;
        }
    }
    if (!row) return -1;
    record.DeviceKind = row->DeviceKind;
    record.SubKind = row->SubKind;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        DeviceRecord& entry = m_entries[i];
        // The record, now carrying the row's kind and sub-kind, is compared with each free entry
        // using DeviceRecord's ==. Claiming marks the entry present and stores the path.
        if (IsFree(entry) && entry == record) {
            entry.Present = 1;
            entry.DevicePath = record.DevicePath;
            return static_cast<int>(i);
        }
    }
    // Also -1 when every fitting entry is already claimed; the scan then looks again sooner.
    return -1;
}

bool DeviceTable::Release(int index)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Releasing an entry that is already free, or an index outside the table, changes nothing and
    // returns false, so each removal is reported only once.
    if (index < 0 || index >= static_cast<int>(m_entries.size()) || IsFree(m_entries[index])) return false;
    m_entries[index].Present = 0;
    m_entries[index].DevicePath = CDuiString();
    return true;
}

std::vector<int> DeviceTable::ClaimedEntries() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // This is a snapshot: entries may be claimed or released after the lock drops, before the
    // caller reads them.
    std::vector<int> claimed;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!IsFree(m_entries[i])) claimed.push_back(static_cast<int>(i));
    }
    return claimed;
}

}  // namespace shell
