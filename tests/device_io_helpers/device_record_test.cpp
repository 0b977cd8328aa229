/*
 * Tests the path parsers that read the hex numbers after the vid_, pid_, mi_ and col markers in a
 * device path, and DeviceRecord's equality and copying. Equality compares only the eight identity
 * fields and ignores presence, partner link and path. Copying and assignment carry every field,
 * and each copy's path can change without affecting the source.
 */
#include <gtest/gtest.h>

#include "device_io/DeviceRecord.h"

TEST(DevicePathParsers, ReadHexAfterMarkers) {
    struct Case {
        const wchar_t* path;
        WORD vid, pid, mi, col;
    };
    // The table shows the rules: markers match in any case, digits are hex, only the low 16 bits
    // are kept (0x123456789ABCDEF0 gives 0xDEF0, col10001 gives 0x0001), and a missing marker or
    // missing digits give 0.
    const Case cases[] = {
        {L"\\\\?\\hid#vid_36a7&pid_a888&mi_01&col04#7&1a2b&0&0003#{4d1e55b2-f16f}", 0x36A7, 0xA888, 1,
         4},
        {L"\\\\?\\HID#VID_36A7&PID_A888&MI_01&COL04#x", 0x36A7, 0xA888, 1, 4},
        // Single interface, single collection: missing markers give 0.
        {L"/dev/hidraw3:vid_1234&pid_00ff", 0x1234, 0x00FF, 0, 0},
        {L"no markers here", 0, 0, 0, 0},
        // Longer numbers keep their low 16 bits.
        {L"vid_123456789abcdef0&pid_fffff&mi_100&col10001", 0xDEF0, 0xFFFF, 0x100, 0x0001},
        // Leading white space is skipped; a marker without digits gives 0.
        {L"vid_  12&pid_&mi_zz&col", 0x12, 0, 0, 0},
        // The first occurrence counts.
        {L"vid_0001&vid_0002&pid_3", 1, 3, 0, 0},
        // "vid_" inside another word still counts, as a plain search finds it.
        {L"xvid_0a", 0x0A, 0, 0, 0},
        {L"", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each failure message streams the path, so the failing row can be identified.
        EXPECT_EQ(ParseVid(c.path), c.vid) << c.path;
        EXPECT_EQ(ParsePid(c.path), c.pid) << c.path;
        EXPECT_EQ(ParseInterfaceNumber(c.path), c.mi) << c.path;
        EXPECT_EQ(ParseCollectionNumber(c.path), c.col) << c.path;
    }
    // A null path gives 0 instead of being dereferenced.
    EXPECT_EQ(ParseVid(nullptr), 0);
}

namespace {

// Every identity field is set to a value below 0xFFFF, so adding one to any of them yields a
// different value without wrapping.
DeviceRecord MouseCommandRecord() {
    DeviceRecord r;
    r.VendorId = 0x36A7;
    r.ProductId = 0xA888;
    r.InterfaceNumber = 1;
    r.CollectionNumber = 4;
    r.DeviceKind = 2;
    r.SubKind = 0;
    r.UsagePage = 0xFF1C;
    r.Usage = 0x92;
    return r;
}

} // namespace

// Present, HasPartner, PartnerIndex and DevicePath are set to differ, yet the records still
// compare equal.
TEST(DeviceRecord, EqualityIgnoresPresenceLinkAndPath) {
    const DeviceRecord table = MouseCommandRecord();
    DeviceRecord found = table;
    found.Present = 1;
    found.HasPartner = 1;
    found.PartnerIndex = 7;
    found.DevicePath = L"\\\\?\\hid#vid_36a7&pid_a888&mi_01&col04";
    EXPECT_TRUE(found == table);

    // Pointers to the identity members let the loop change one field at a time, showing that each
    // takes part in == and that != is its negation.
    WORD DeviceRecord::*identity[] = {
        &DeviceRecord::VendorId,   &DeviceRecord::ProductId, &DeviceRecord::InterfaceNumber,
        &DeviceRecord::CollectionNumber, &DeviceRecord::DeviceKind, &DeviceRecord::SubKind,
        &DeviceRecord::UsagePage,  &DeviceRecord::Usage,
    };
    for (auto field : identity) {
        DeviceRecord other = table;
        // The cast back to WORD is needed because the addition promotes to int.
        other.*field = static_cast<WORD>(other.*field + 1);
        EXPECT_FALSE(other == table);
        EXPECT_TRUE(other != table);
    }
}

TEST(DeviceRecord, CopyAndAssignCopyEveryFieldAndOwnThePath) {
    DeviceRecord src = MouseCommandRecord();
    src.Present = 1;
    src.HasPartner = 1;
    src.PartnerIndex = 3;
    src.DevicePath = L"path-a";

    DeviceRecord copy(src);
    DeviceRecord assigned;
    assigned = src;
    // The same checks run on both the copy-constructed and the assigned record.
    for (DeviceRecord* r : {&copy, &assigned}) {
        EXPECT_TRUE(*r == src);
        EXPECT_EQ(r->Present, 1);
        EXPECT_EQ(r->HasPartner, 1);
        EXPECT_EQ(r->PartnerIndex, 3);
        EXPECT_STREQ(r->DevicePath, L"path-a");
        // Changing each copy's path after the checks, then reading the source's path below, shows
        // that the copies do not share the source's text.
        r->DevicePath = L"changed";
    }
    EXPECT_STREQ(src.DevicePath, L"path-a");
    // A default-constructed record starts with an empty path.
    EXPECT_TRUE(DeviceRecord().DevicePath.IsEmpty());
}
