// The match, option and layout tables, and the claim rules of the device table.
#include <gtest/gtest.h>

#include <tuple>

#include "shell/DeviceTables.h"

namespace {

using shell::DeviceTable;

// Builds a record with only what the bus reports. Kind, sub kind and Present are left at their
// defaults for the claim to fill.
DeviceRecord Found(WORD vid, WORD pid, WORD mi, WORD col, WORD usagePage, WORD usage, const wchar_t* path)
{
    DeviceRecord r;
    r.VendorId = vid;
    r.ProductId = pid;
    r.InterfaceNumber = mi;
    r.CollectionNumber = col;
    r.UsagePage = usagePage;
    r.Usage = usage;
    r.DevicePath = path;
    return r;
}

// Tuple columns are vid, pid, mi, col, kind, sub, usage page, usage, HasPartner and PartnerIndex.
// Rows come in pairs of a command interface (sub 0, usage page 0xFF1C) and a notification
// interface (sub 255, usage page 0x0C), except the last row, which has no partner.
TEST(DeviceTables, MatchRowsAndPartners)
{
    using R = std::tuple<int, int, int, int, int, int, int, int, int, int>;
    const R expected[] = {
        {0, 0, 1, 4, 1, 0, 0xFF1C, 0x92, 1, 2},           {0, 0, 1, 3, 1, 255, 0x0C, 0x01, 1, 3},
        {0, 0, 1, 4, 9, 0, 0xFF1C, 0x92, 1, 0},           {0, 0, 1, 3, 9, 255, 0x0C, 0x01, 1, 1},
        {0x36A7, 0xA888, 1, 4, 2, 0, 0xFF1C, 0x92, 1, 6}, {0x36A7, 0xA888, 1, 3, 2, 255, 0x0C, 0x01, 1, 7},
        {0x36A7, 0xA887, 0, 5, 6, 0, 0xFF1C, 0x92, 1, 4}, {0x36A7, 0xA887, 0, 4, 6, 255, 0x0C, 0x01, 1, 5},
        {0x320F, 0x1004, 1, 4, 3, 0, 0xFF1C, 0x92, 0, 0}, {0x320F, 0x1004, 1, 3, 3, 255, 0x0C, 0x01, 0, 0},
        {0x0C76, 0x1630, 3, 0, 7, 0, 0x0C, 0x01, 0, 0},
    };
    const std::vector<DeviceRecord>& rows = shell::HidMatchTable();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(shell::kHidMatchRowCount));
    for (int i = 0; i < shell::kHidMatchRowCount; ++i) {
        const DeviceRecord& r = rows[i];
        EXPECT_EQ(R(r.VendorId, r.ProductId, r.InterfaceNumber, r.CollectionNumber, r.DeviceKind, r.SubKind,
                    r.UsagePage, r.Usage, r.HasPartner, r.PartnerIndex),
                  expected[i])
            << "row " << i;
        EXPECT_EQ(r.Present, 0);
        EXPECT_TRUE(r.DevicePath.IsEmpty());
    }
    // Rows 8 to 10 have no partner, so they give -1, and every other row names the row that names
    // it back.
    const int partners[] = {2, 3, 0, 1, 6, 7, 4, 5, -1, -1, -1};
    for (int i = 0; i < shell::kHidMatchRowCount; ++i) EXPECT_EQ(shell::PartnerRow(rows, i), partners[i]) << i;
    // A pair counts only when both rows name each other.
    std::vector<DeviceRecord> broken = rows;
    // Row 4 still names 6, but row 6 now names 5, so neither counts as a pair. Out-of-range
    // partner or row indexes (40, 11) also give -1.
    broken[6].PartnerIndex = 5;
    EXPECT_EQ(shell::PartnerRow(broken, 4), -1);
    EXPECT_EQ(shell::PartnerRow(broken, 6), -1);
    broken[0].PartnerIndex = 40;
    EXPECT_EQ(shell::PartnerRow(broken, 0), -1);
    EXPECT_EQ(shell::PartnerRow(rows, 11), -1);
}

// Lookups need vid, pid, kind and sub all to match. The cable's ids with the receiver's kind 6
// find nothing. Option rows exist only for sub 0 of kinds 1, 2, 3 and 7, so notification rows and
// the receiver give -1.
TEST(DeviceTables, RowLookups)
{
    struct Case {
        int vid, pid, kind, sub;
        int matchRow, optionRow;
    };
    const Case cases[] = {
        {0x36A7, 0xA888, 2, 0, 4, 0},  {0x36A7, 0xA888, 2, 255, 5, -1}, {0x36A7, 0xA887, 6, 0, 6, -1},
        {0, 0, 1, 0, 0, 1},            {0, 0, 9, 255, 3, -1},           {0x320F, 0x1004, 3, 0, 8, 2},
        {0x0C76, 0x1630, 7, 0, 10, 3}, {0x36A7, 0xA888, 6, 0, -1, -1},  {0x1234, 0x5678, 2, 0, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::FindHidMatchRow(shell::HidMatchTable(), c.vid, c.pid, c.kind, c.sub), c.matchRow)
            << c.kind << "/" << c.sub;
        EXPECT_EQ(shell::FindDeviceOptionRow(shell::DeviceOptionTable(), c.vid, c.pid, c.kind, c.sub), c.optionRow)
            << c.kind << "/" << c.sub;
    }
}

TEST(DeviceTables, OptionAndLayoutRows)
{
    // Option and layout rows are index-aligned, so row i of each table describes the same model.
    const auto& options = shell::DeviceOptionTable();
    const auto& layouts = shell::DeviceLayoutTable();
    ASSERT_EQ(options.size(), 4u);
    ASSERT_EQ(layouts.size(), 4u);
    const wchar_t* models[] = {L"mouse", L"keyboard", L"MousePad", L"HD"};
    const int lights[] = {1, 0, 2, 3};
    // Tuple order is LedCount, KeyCount, BatteryFlag, LogoLedIndex.
    const std::tuple<int, int, int, int> counts[] = {{15, 11, 1, -1}, {170, 170, 0, -1}, {15, 0, 0, -1}, {13, 0, 0, -1}};
    const wchar_t* pages[] = {L"XML\\DeviceXml\\mousedevice.xml", L"XML\\DeviceXml\\keyboarddevice.xml",
                              L"XML\\DeviceXml\\mousepaddevice.xml", L"XML\\DeviceXml\\do6533device.xml"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(options[i].OptionXml, L"XML\\CustomControlXML\\DeviceOption.xml");
        EXPECT_EQ(options[i].GroupName, L"tab_header_device");
        EXPECT_EQ(options[i].PowerSwitchName, L"device_power_switch");
        EXPECT_EQ(options[i].ModelName, models[i]);
        EXPECT_EQ(options[i].DefaultLightIndex, lights[i]);
        EXPECT_EQ(std::make_tuple(layouts[i].LedCount, layouts[i].KeyCount, layouts[i].BatteryFlag,
                                  layouts[i].LogoLedIndex),
                  counts[i]);
        EXPECT_EQ(layouts[i].PageXml, pages[i]);
        EXPECT_EQ(layouts[i].ConfigName, L"pelmo_light");
    }
}

TEST(DeviceTable, ClaimsAndReleases)
{
    DeviceTable table;
    // One entry per match row, 11 in all, none claimed yet.
    ASSERT_EQ(table.Size(), 11);
    EXPECT_FALSE(table.AreAllEntriesClaimed());

    // Mouse on the cable: notification and command interface, each its own entry.
    DeviceRecord notify = Found(0x36A7, 0xA888, 1, 3, 0x0C, 0x01, L"/dev/hidraw1");
    DeviceRecord command = Found(0x36A7, 0xA888, 1, 4, 0xFF1C, 0x92, L"/dev/hidraw0");
    EXPECT_TRUE(table.IsWantedInterface(command));
    // A claim also writes the row's kind and sub kind into the caller's record, so notify comes
    // back as kind 2, sub 255.
    EXPECT_EQ(table.ClaimDeviceEntry(notify), 5);
    EXPECT_EQ(notify.DeviceKind, 2);
    EXPECT_EQ(notify.SubKind, 255);
    EXPECT_EQ(table.ClaimDeviceEntry(command), 4);
    EXPECT_EQ(table.Entry(4)->DevicePath, L"/dev/hidraw0");
    EXPECT_EQ(table.Entry(4)->Present, 1);
    // The same interface again (a second mouse): no free entry left for it.
    EXPECT_FALSE(table.IsWantedInterface(command));
    DeviceRecord twin = command;
    EXPECT_EQ(table.ClaimDeviceEntry(twin), -1);
    // The receiver is claimed beside the cable.
    DeviceRecord receiver = Found(0x36A7, 0xA887, 0, 5, 0xFF1C, 0x92, L"/dev/hidraw2");
    EXPECT_EQ(table.ClaimDeviceEntry(receiver), 6);

    // A path without ids naming mi 1 col 4 fits the keyboard rows and is opened, but the ids
    // the device reports decide the claim.
    DeviceRecord unnamed = Found(0, 0, 1, 4, 0, 0, L"/dev/hidraw7");
    EXPECT_TRUE(table.IsWantedInterface(unnamed));
    DeviceRecord opened = Found(0x1234, 0x5678, 1, 4, 0xFF1C, 0x92, L"/dev/hidraw7");
    EXPECT_EQ(table.ClaimDeviceEntry(opened), -1);
    // Unknown ids are never wanted; a known interface with another usage is not claimed.
    EXPECT_FALSE(table.IsWantedInterface(Found(0x1234, 0x5678, 1, 4, 0, 0, L"x")));
    // These ids, mi and col fit row 8, but its usage is 0xFF1C/0x92, not 0x01/0x02, so nothing is
    // claimed.
    DeviceRecord wrongUsage = Found(0x320F, 0x1004, 1, 4, 0x01, 0x02, L"/dev/hidraw9");
    EXPECT_EQ(table.ClaimDeviceEntry(wrongUsage), -1);

    // Claimed entries come in ascending index order. Release is true only for a claimed index
    // inside the table.
    EXPECT_EQ(table.ClaimedEntries(), (std::vector<int>{4, 5, 6}));
    EXPECT_TRUE(table.Release(5));
    EXPECT_FALSE(table.Release(5));
    EXPECT_FALSE(table.Release(11));
    EXPECT_EQ(table.Entry(5)->Present, 0);
    EXPECT_TRUE(table.Entry(5)->DevicePath.IsEmpty());
    // Plugged again under another path: the same entry.
    DeviceRecord again = Found(0x36A7, 0xA888, 1, 3, 0x0C, 0x01, L"/dev/hidraw5");
    // The entry is chosen by the row, not the path, so the replug takes entry 5 again under its
    // new path.
    EXPECT_EQ(table.ClaimDeviceEntry(again), 5);
    EXPECT_EQ(table.Entry(5)->DevicePath, L"/dev/hidraw5");
    EXPECT_FALSE(table.Entry(11).has_value());
}

TEST(DeviceTable, KeyboardComesWithItsIdsInTheTable)
{
    // The shipped keyboard rows carry no ids; a table with the simulator's ids claims it.
    std::vector<DeviceRecord> rows = shell::HidMatchTable();
    for (int i : {0, 1}) {
        rows[i].VendorId = 0x36A7;
        rows[i].ProductId = 0xA890;
    }
    for (int i : {2, 3}) {
        rows[i].VendorId = 0x36A7;
        rows[i].ProductId = 0xA891;
    }
    // A table built from edited rows matches against those rows; the default constructor uses the
    // shipped ones.
    DeviceTable table(rows);
    DeviceRecord command = Found(0x36A7, 0xA890, 1, 4, 0xFF1C, 0x92, L"/dev/hidraw3");
    DeviceRecord notify = Found(0x36A7, 0xA890, 1, 3, 0x0C, 0x01, L"/dev/hidraw4");
    EXPECT_EQ(table.ClaimDeviceEntry(command), 0);
    EXPECT_EQ(command.DeviceKind, 1);
    EXPECT_EQ(table.ClaimDeviceEntry(notify), 1);
    // MatchRows returns the table's own rows, so the lookup sees the edited ids.
    EXPECT_EQ(shell::FindHidMatchRow(table.MatchRows(), 0x36A7, 0xA890, 1, 0), 0);

    DeviceTable shipped;
    DeviceRecord none = Found(0x36A7, 0xA890, 1, 4, 0xFF1C, 0x92, L"/dev/hidraw3");
    // The shipped keyboard rows carry zero ids, so a keyboard reporting real ids finds no entry.
    EXPECT_EQ(shipped.ClaimDeviceEntry(none), -1);
}

}  // namespace
