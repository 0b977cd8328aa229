/*
 * Unit tests of the report descriptor parser and of the HidP_* readers built on what it gives.
 * Each test parses a fixture from descriptors.h, checks the collections, fields and report
 * lengths, then builds preparsed data for one collection through Preparsed and reads hand-made
 * reports with HidP_GetUsages, HidP_GetUsageValue and the caps calls. Error paths are covered by
 * malformed byte lists, every truncation of a real descriptor and null preparsed data. Report
 * buffers start with the report id byte.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hid/descriptors.h"
#include "platform/hid/hidpi.h"
#include "platform/hid/report_descriptor.h"

namespace {

using hid::ReportKind;

// Holds the preparsed data of one collection for the life of a scope, so every way out of a test
// frees it.
struct Preparsed {
    explicit Preparsed(const hid::Collection& c) : p(hid::make_preparsed_data(c)) {}
    ~Preparsed() { hid::free_preparsed_data(p); }
    PHIDP_PREPARSED_DATA p;
};

// EXPECT_TRUE records a failed parse without stopping the test, and the descriptor is returned
// anyway.
hid::ParsedDescriptor parse_ok(const std::vector<std::uint8_t>& d) {
    hid::ParseResult r = hid::parse_report_descriptor(d);
    EXPECT_TRUE(r.ok) << r.error;
    return r.descriptor;
}

// Builds and frees preparsed data just to copy out the HIDP_CAPS, a plain struct that outlives it.
HIDP_CAPS caps_of(const hid::Collection& c) {
    Preparsed pp(c);
    HIDP_CAPS caps;
    EXPECT_EQ(HidP_GetCaps(pp.p, &caps), HIDP_STATUS_SUCCESS);
    return caps;
}

TEST(ReportDescriptor, MouseWithVendorCollectionSplitsIntoThreeCollections) {
    const hid::ParsedDescriptor d = parse_ok(hid_test::kMouseWithVendor);
    ASSERT_EQ(d.collections.size(), 3u);
    EXPECT_TRUE(d.uses_report_ids);
    struct Expected {
        USAGE page, usage;
        USHORT in, out, feature;
        USHORT links;
    };
    // The mouse collection has 2 link collection nodes, the others 1; only the vendor collection
    // has an output report.
    const Expected expected[] = {
        {0x0001, 0x02, 8, 0, 0, 2},
        {0x000C, 0x01, 3, 0, 0, 1},
        {0xFF1C, 0x92, 64, 64, 0, 1},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const HIDP_CAPS caps = caps_of(d.collections[i]);
        EXPECT_EQ(caps.UsagePage, expected[i].page);
        EXPECT_EQ(caps.Usage, expected[i].usage);
        EXPECT_EQ(caps.InputReportByteLength, expected[i].in);
        EXPECT_EQ(caps.OutputReportByteLength, expected[i].out);
        EXPECT_EQ(caps.FeatureReportByteLength, expected[i].feature);
        EXPECT_EQ(caps.NumberLinkCollectionNodes, expected[i].links);
    }
    // collection_for_input maps an input report id to the index of the collection that declares
    // it; id 2 belongs to none and gives -1.
    EXPECT_EQ(d.collection_for_input(1), 0);
    EXPECT_EQ(d.collection_for_input(3), 1);
    EXPECT_EQ(d.collection_for_input(4), 2);
    EXPECT_EQ(d.collection_for_input(2), -1);
}

TEST(ReportDescriptor, MouseCapsAndValues) {
    const hid::ParsedDescriptor d = parse_ok(hid_test::kMouseWithVendor);
    Preparsed pp(d.collections[0]);
    HIDP_CAPS caps;
    ASSERT_EQ(HidP_GetCaps(pp.p, &caps), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(caps.NumberInputButtonCaps, 1);
    EXPECT_EQ(caps.NumberInputValueCaps, 4);  // X, Y, wheel, AC pan
    // 9 data indices: 5 for the buttons 1 to 5 and 1 for each of the 4 values.
    EXPECT_EQ(caps.NumberInputDataIndices, 9);

    // n is both ways: capacity in, count out.
    HIDP_BUTTON_CAPS b[1];
    USHORT n = 1;
    ASSERT_EQ(HidP_GetSpecificButtonCaps(HidP_Input, 0, 0, 0, b, &n, pp.p), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(b[0].UsagePage, 0x09);
    EXPECT_EQ(b[0].ReportID, 1);
    EXPECT_TRUE(b[0].IsRange);
    EXPECT_EQ(b[0].Range.UsageMin, 1);
    EXPECT_EQ(b[0].Range.UsageMax, 5);
    EXPECT_EQ(b[0].LinkCollection, 1);
    EXPECT_EQ(b[0].LinkUsage, 0x01);

    HIDP_VALUE_CAPS v[4];
    n = 4;
    ASSERT_EQ(HidP_GetSpecificValueCaps(HidP_Input, 0, 0, 0, v, &n, pp.p), HIDP_STATUS_SUCCESS);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(v[0].NotRange.Usage, 0x30);
    EXPECT_EQ(v[0].BitSize, 16);
    EXPECT_EQ(v[0].LogicalMin, -32767);
    EXPECT_EQ(v[0].LogicalMax, 32767);
    EXPECT_FALSE(v[0].IsAbsolute);
    EXPECT_EQ(v[1].NotRange.Usage, 0x31);
    EXPECT_EQ(v[3].UsagePage, 0x0C);
    EXPECT_EQ(v[3].NotRange.Usage, 0x0238);

    // Filters: by usage, and a page with nothing.
    n = 4;
    // Filtering on usage 0x38 leaves only the wheel, whose logical minimum is -127 rather than X's
    // -32767.
    ASSERT_EQ(HidP_GetSpecificValueCaps(HidP_Input, 0x01, 0, 0x38, v, &n, pp.p),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(v[0].LogicalMin, -127);
    n = 4;
    // With nothing to return the call fails with USAGE_NOT_FOUND and sets n to 0 instead of
    // leaving the capacity.
    EXPECT_EQ(HidP_GetSpecificValueCaps(HidP_Feature, 0, 0, 0, v, &n, pp.p),
              HIDP_STATUS_USAGE_NOT_FOUND);
    EXPECT_EQ(n, 0);

    // id 1: buttons 1 and 3, X = 0x1234, Y = -2, wheel = -1, pan = 5.
    char report[8] = {0x01, 0x05, 0x34, 0x12, char(0xFE), char(0xFF), char(0xFF), 0x05};
    USAGE usages[5] = {};
    // Byte 1 is 0x05, binary 101: bits 0 and 2, which with UsageMin 1 give usages 1 and 3. X is
    // bytes 2-3 little endian, Y bytes 4-5, the wheel byte 6 and pan byte 7.
    ULONG count = 5;
    ASSERT_EQ(HidP_GetUsages(HidP_Input, 0x09, 0, usages, &count, pp.p, report, 8),
              HIDP_STATUS_SUCCESS);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(usages[0], 1);
    EXPECT_EQ(usages[1], 3);
    // The list length is the size of the range 1 to 5, not the number pressed.
    EXPECT_EQ(HidP_MaxUsageListLength(HidP_Input, 0x09, pp.p), 5u);

    ULONG raw = 0;
    ASSERT_EQ(HidP_GetUsageValue(HidP_Input, 0x01, 0, 0x30, &raw, pp.p, report, 8),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(raw, 0x1234u);
    ASSERT_EQ(HidP_GetUsageValue(HidP_Input, 0x01, 0, 0x31, &raw, pp.p, report, 8),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(raw, 0xFFFEu);  // raw values are not sign-extended
    LONG scaled = 0;
    // Scaled values are sign-extended: 0xFFFE read as 16-bit signed is -2.
    ASSERT_EQ(HidP_GetScaledUsageValue(HidP_Input, 0x01, 0, 0x31, &scaled, pp.p, report, 8),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(scaled, -2);
    // The wheel byte 0xFF read as 8-bit signed gives -1.
    ASSERT_EQ(HidP_GetScaledUsageValue(HidP_Input, 0x01, 0, 0x38, &scaled, pp.p, report, 8),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(scaled, -1);
    ASSERT_EQ(HidP_GetUsageValue(HidP_Input, 0x0C, 0, 0x0238, &raw, pp.p, report, 8),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(raw, 5u);

    // Errors: a report of another id, a short report, a usage the collection lacks.
    char other[8] = {0x03};
    // other starts with id 3, not the id 1 of the report that holds X.
    EXPECT_EQ(HidP_GetUsageValue(HidP_Input, 0x01, 0, 0x30, &raw, pp.p, other, 8),
              HIDP_STATUS_INCOMPATIBLE_REPORT_ID);
    count = 5;
    EXPECT_EQ(HidP_GetUsages(HidP_Input, 0x09, 0, usages, &count, pp.p, other, 8),
              HIDP_STATUS_INCOMPATIBLE_REPORT_ID);
    // A length of 3 is shorter than the 8-byte input report and is refused.
    EXPECT_EQ(HidP_GetUsageValue(HidP_Input, 0x01, 0, 0x30, &raw, pp.p, report, 3),
              HIDP_STATUS_INVALID_REPORT_LENGTH);
    EXPECT_EQ(HidP_GetUsageValue(HidP_Input, 0x01, 0, 0x32, &raw, pp.p, report, 8),
              HIDP_STATUS_USAGE_NOT_FOUND);
    // Room for 1 but 2 buttons are pressed: the call fails and count tells the 2 slots needed.
    count = 1;
    EXPECT_EQ(HidP_GetUsages(HidP_Input, 0x09, 0, usages, &count, pp.p, report, 8),
              HIDP_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 2u);
}

// The consumer control is an array: the code in the report is the usage, over the range 0 to
// 0x3FF.
TEST(ReportDescriptor, ConsumerArrayGivesTheUsageOfTheCode) {
    const hid::ParsedDescriptor d = parse_ok(hid_test::kMouseWithVendor);
    Preparsed pp(d.collections[1]);
    EXPECT_EQ(HidP_MaxUsageListLength(HidP_Input, 0x0C, pp.p), 1u);
    HIDP_BUTTON_CAPS b[1];
    USHORT n = 1;
    ASSERT_EQ(HidP_GetSpecificButtonCaps(HidP_Input, 0x0C, 0, 0, b, &n, pp.p),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(b[0].ReportID, 3);
    EXPECT_EQ(b[0].Range.UsageMin, 0);
    EXPECT_EQ(b[0].Range.UsageMax, 0x3FF);

    // The code 0x00E9 is little endian across bytes 1 and 2.
    char pressed[3] = {0x03, char(0xE9), 0x00};  // volume up
    USAGE usages[1] = {};
    ULONG count = 1;
    ASSERT_EQ(HidP_GetUsages(HidP_Input, 0x0C, 0, usages, &count, pp.p, pressed, 3),
              HIDP_STATUS_SUCCESS);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(usages[0], 0xE9);

    char released[3] = {0x03, 0x00, 0x00};
    count = 1;
    ASSERT_EQ(HidP_GetUsages(HidP_Input, 0x0C, 0, usages, &count, pp.p, released, 3),
              HIDP_STATUS_SUCCESS);
    // A code of 0 gives an empty list, not usage 0.
    EXPECT_EQ(count, 0u);
}

TEST(ReportDescriptor, KeyboardWithConsumerAndVendorCollections) {
    const hid::ParsedDescriptor d = parse_ok(hid_test::kKeyboardWithConsumerAndVendor);
    ASSERT_EQ(d.collections.size(), 3u);
    const HIDP_CAPS kb = caps_of(d.collections[0]);
    EXPECT_EQ(kb.Usage, 0x06);
    EXPECT_EQ(kb.InputReportByteLength, 9);
    EXPECT_EQ(kb.OutputReportByteLength, 2);
    const HIDP_CAPS vendor = caps_of(d.collections[2]);
    EXPECT_EQ(vendor.UsagePage, 0xFF1C);
    EXPECT_EQ(vendor.InputReportByteLength, 64);
    EXPECT_EQ(vendor.FeatureReportByteLength, 65);
    EXPECT_EQ(vendor.OutputReportByteLength, 0);
    // declares checks the kind too: id 5 is a feature report of the vendor collection and no
    // input.
    EXPECT_TRUE(d.collections[2].declares(ReportKind::kFeature, 5));
    EXPECT_FALSE(d.collections[2].declares(ReportKind::kInput, 5));

    Preparsed pp(d.collections[0]);
    EXPECT_EQ(HidP_MaxUsageListLength(HidP_Input, 0x07, pp.p), 14u);  // 8 modifiers + 6 keys
    // Left shift, right alt, keys 'a' and 'b'; the rest of the array is empty.
    char report[9] = {0x01, 0x42, 0x00, 0x04, 0x05, 0, 0, 0, 0};
    USAGE usages[14];
    ULONG count = 14;
    ASSERT_EQ(HidP_GetUsages(HidP_Input, 0x07, 0, usages, &count, pp.p, report, 9),
              HIDP_STATUS_SUCCESS);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(usages[0], 0xE1);
    EXPECT_EQ(usages[1], 0xE6);
    EXPECT_EQ(usages[2], 0x04);
    EXPECT_EQ(usages[3], 0x05);
    // LEDs are output buttons on page 8.
    EXPECT_EQ(HidP_MaxUsageListLength(HidP_Output, 0x08, pp.p), 5u);
}

// Without report ids every length counts a leading zero id byte: 512 data bytes give 513 and 64
// give 65, and input id 0 maps to the only collection.
TEST(ReportDescriptor, WithoutReportIdsLengthsCountTheZeroIdByte) {
    const hid::ParsedDescriptor d = parse_ok(hid_test::kVendorNoReportIds);
    ASSERT_EQ(d.collections.size(), 1u);
    EXPECT_FALSE(d.uses_report_ids);
    const HIDP_CAPS caps = caps_of(d.collections[0]);
    EXPECT_EQ(caps.InputReportByteLength, 513);
    EXPECT_EQ(caps.OutputReportByteLength, 513);
    EXPECT_EQ(caps.FeatureReportByteLength, 65);
    EXPECT_EQ(d.collection_for_input(0), 0);
}

TEST(ReportDescriptor, FieldsWiderThan32BitsTakeTheirPlaceButGetNoCaps) {
    const hid::ParseResult r = hid::parse_report_descriptor(hid_test::kWideFields);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.notes.empty());
    const hid::Collection& c = r.descriptor.collections.at(0);
    // kind, id, bit offset, bits per element, of every field in order.
    struct Field {
        ReportKind kind;
        unsigned id, offset, bits;
    };
    // bits is the size of one element, so the field at offset 8 with 16 bits covers X and Y and
    // ends at bit 40, where the 64-bit field starts; the next field starts at 40 + 64 = 104.
    // Offsets are counted after the id byte.
    const Field expected[] = {
        {ReportKind::kInput, 2, 0, 1},      {ReportKind::kInput, 2, 1, 1},
        {ReportKind::kInput, 2, 8, 16},     {ReportKind::kInput, 2, 40, 64},
        {ReportKind::kInput, 2, 104, 16},   {ReportKind::kFeature, 3, 0, 64},
        {ReportKind::kFeature, 3, 64, 8},   {ReportKind::kFeature, 4, 0, 256},
    };
    ASSERT_EQ(c.fields.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.fields[i].kind, expected[i].kind);
        EXPECT_EQ(c.fields[i].report_id, expected[i].id);
        EXPECT_EQ(c.fields[i].bit_offset, expected[i].offset);
        EXPECT_EQ(c.fields[i].bit_size, expected[i].bits);
    }
    // Sizes count the id byte: input 2 ends at bit 104 + 16 = 120, 15 bytes + 1 = 16; feature 3
    // ends at 64 + 8 = 72 bits, 9 + 1 = 10; feature 4 holds 256 bits, 32 + 1 = 33.
    EXPECT_EQ(c.report_size(ReportKind::kInput, 2), 16);
    EXPECT_EQ(c.report_size(ReportKind::kFeature, 3), 10);
    EXPECT_EQ(c.report_size(ReportKind::kFeature, 4), 33);

    // pp and caps_of each build their own preparsed data from the same collection.
    Preparsed pp(c);
    const HIDP_CAPS caps = caps_of(c);
    EXPECT_EQ(caps.InputReportByteLength, 16);
    EXPECT_EQ(caps.FeatureReportByteLength, 33);
    EXPECT_EQ(caps.NumberInputButtonCaps, 1);  // tip switch
    EXPECT_EQ(caps.NumberInputValueCaps, 3);   // X, Y, pressure; not the serial number
    EXPECT_EQ(caps.NumberInputDataIndices, 4);
    EXPECT_EQ(caps.NumberFeatureValueCaps, 1);  // the 8-bit value only

    // Tip down, X 0x1234, Y 0x5678, serial 0x1122334455667788, pressure 0x0ABC.
    char report[16] = {0x02, 0x01, 0x34, 0x12, 0x78, 0x56, char(0x88), 0x77, 0x66,
                       0x55, 0x44,  0x33, 0x22, 0x11, char(0xBC), 0x0A};
    struct Value {
        USAGE page, usage;
        NTSTATUS status;
        ULONG value;
    };
    // Bits 40 to 103 are bytes 6 to 13 after the id byte; pressure at bytes 14-15 still reads
    // right, so the 64-bit field keeps its place though it gets no cap. The last entry expects no
    // cap at all.
    const Value values[] = {
        {0x01, 0x30, HIDP_STATUS_SUCCESS, 0x1234},
        {0x01, 0x31, HIDP_STATUS_SUCCESS, 0x5678},
        {0x0D, 0x30, HIDP_STATUS_SUCCESS, 0x0ABC},
        {0x0D, 0x5B, HIDP_STATUS_USAGE_NOT_FOUND, 0},
    };
    for (const Value& v : values) {
        SCOPED_TRACE(v.usage);
        ULONG raw = 0;
        EXPECT_EQ(HidP_GetUsageValue(HidP_Input, v.page, 0, v.usage, &raw, pp.p, report, 16),
                  v.status);
        // The not-found entry expects raw still at the 0 it started with.
        EXPECT_EQ(raw, v.value);
    }
    USAGE pressed[1] = {};
    ULONG count = 1;
    ASSERT_EQ(HidP_GetUsages(HidP_Input, 0x0D, 0, pressed, &count, pp.p, report, 16),
              HIDP_STATUS_SUCCESS);
    ASSERT_EQ(count, 1u);
    // The tip switch is bit 0 of byte 1 and reads as usage 0x42.
    EXPECT_EQ(pressed[0], 0x42);

    // Feature id 3: bytes 1 to 8 fill the 64-bit field and byte 9 is the 8-bit value, the only one
    // with a cap; usage 0x01 on the page finds none.
    char feature[10] = {0x03, 1, 2, 3, 4, 5, 6, 7, 8, 0x5A};
    ULONG raw = 0;
    ASSERT_EQ(HidP_GetUsageValue(HidP_Feature, 0xFF00, 0, 0x02, &raw, pp.p, feature, 10),
              HIDP_STATUS_SUCCESS);
    EXPECT_EQ(raw, 0x5Au);
    EXPECT_EQ(HidP_GetUsageValue(HidP_Feature, 0xFF00, 0, 0x01, &raw, pp.p, feature, 10),
              HIDP_STATUS_USAGE_NOT_FOUND);
}

// Each undefined main item gives a note with its byte offset and tag and changes neither the bit
// offsets nor the usages of later fields.
TEST(ReportDescriptor, UndefinedMainItemsAreSkippedWithTheirOffset) {
    const hid::ParseResult r = hid::parse_report_descriptor(hid_test::kUndefinedMainItems);
    ASSERT_TRUE(r.ok) << r.error;
    const std::vector<std::string> notes = {
        "byte 24: skipped undefined main item tag 13",
        "byte 39: skipped undefined main item tag 0",
        "byte 40: skipped undefined main item tag 0",
    };
    EXPECT_EQ(r.notes, notes);
    const hid::Collection& c = r.descriptor.collections.at(0);
    ASSERT_EQ(c.fields.size(), 3u);
    // The second field starts at bit 16 although a skipped item lies before it.
    EXPECT_EQ(c.fields[1].bit_offset, 16u);
    // Input id 5 is 7 bytes and output id 5 is 9, both counting the id byte.
    EXPECT_EQ(c.report_size(ReportKind::kInput, 5), 7);
    EXPECT_EQ(c.report_size(ReportKind::kOutput, 5), 9);

    // The usage before the skipped item does not leak into the field after it.
    Preparsed pp(c);
    HIDP_VALUE_CAPS v[2];
    USHORT n = 2;
    ASSERT_EQ(HidP_GetSpecificValueCaps(HidP_Input, 0, 0, 0, v, &n, pp.p), HIDP_STATUS_SUCCESS);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(v[0].NotRange.Usage, 0x02);
    EXPECT_EQ(v[1].NotRange.Usage, 0x04);
    EXPECT_EQ(v[1].ReportCount, 4);

    // Zero bytes alone are still no descriptor.
    const std::vector<std::uint8_t> zeros(4, 0x00);
    // The zero bytes are the same tag 0 items skipped above; the parse still fails because no
    // collection is declared.
    EXPECT_EQ(hid::parse_report_descriptor(zeros).error, "descriptor declares no collection");
}

TEST(ReportDescriptor, MalformedDescriptorsGiveAClearError) {
    // 40 levels: each a usage item (09 01) and a collection (A1 00), then 40 end-collection bytes
    // (C0), deeper than the parser allows.
    std::vector<std::uint8_t> deep;
    for (int i = 0; i < 40; ++i) deep.insert(deep.end(), {0x09, 0x01, 0xA1, 0x00});
    for (int i = 0; i < 40; ++i) deep.push_back(0xC0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // The low two bits of a prefix give its data size: 0x26 needs 2 bytes but has 1; 0xFE opens a
    // long item of 0x10 bytes with only 1 present; 0x76 01 01 sets report size 0x0101 = 257; 0x96
    // 01 04 sets count 0x0401 = 1025, which at 32 bits is 4100 bytes; the mixed case has an input
    // before any report id and one with id 2.
    const Case cases[] = {
        {"empty", {}, "empty descriptor"},
        {"truncated item", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x26, 0xFF}, "truncated item"},
        {"truncated long item", {0xFE, 0x10, 0x00, 0x01}, "truncated long item"},
        {"nesting too deep", deep, "nested too deep"},
        {"report size out of range",
         {0xA1, 0x01, 0x76, 0x01, 0x01, 0x95, 0x01, 0x81, 0x02, 0xC0},
         "report size 257 out of range"},
        {"report too long",
         {0xA1, 0x01, 0x75, 0x20, 0x96, 0x01, 0x04, 0x81, 0x02, 0xC0}, "longer than"},
        {"collection not closed", {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0xC0},
         "collection not closed"},
        {"end without collection", {0xC0}, "end collection without collection"},
        {"data outside a collection", {0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
         "outside any collection"},
        {"report id 0", {0xA1, 0x01, 0x85, 0x00, 0xC0}, "report id 0"},
        {"mixed report ids",
         {0xA1, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x85, 0x02, 0x81, 0x02, 0xC0},
         "mixes reports"},
        {"pop without push", {0xB4}, "pop without push"},
        {"no collection", {0x05, 0x01}, "no collection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const hid::ParseResult r = hid::parse_report_descriptor(c.bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    }
}

TEST(ReportDescriptor, EveryTruncationOfARealDescriptorFailsCleanly) {
    // A cut is whole only at an item boundary after a collection, with all of them closed.
    const auto& full = hid_test::kKeyboardWithConsumerAndVendor;
    std::vector<bool> whole(full.size() + 1, false);
    int depth = 0, closed = 0;
    for (std::size_t i = 0; i < full.size();) {
        const std::uint8_t prefix = full[i];
        // The low two bits give the data size, 3 meaning 4 bytes: 0x26 is followed by 2 bytes and
        // 0x27 by 4.
        i += 1 + ((prefix & 3) == 3 ? 4 : (prefix & 3));
        // 0xA0 to 0xA3 are the collection item with each data size.
        if ((prefix & 0xFC) == 0xA0) ++depth;
        if (prefix == 0xC0 && --depth == 0) ++closed;
        // whole is indexed by cut length: whole[i] is true when the first i bytes end on an item
        // boundary with every collection closed and at least one closed.
        if (i <= full.size()) whole[i] = depth == 0 && closed > 0;
    }
    // Every proper prefix from 1 byte to one short of the whole; ok and an empty error must always
    // agree.
    for (std::size_t n = 1; n < full.size(); ++n) {
        const hid::ParseResult r = hid::parse_report_descriptor(full.data(), n);
        EXPECT_EQ(r.ok, bool(whole[n])) << n << ": " << r.error;
        EXPECT_EQ(r.error.empty(), r.ok) << n;
    }
}

TEST(ReportDescriptor, NullAndStalePreparsedDataAreRefused) {
    HIDP_CAPS caps;
    EXPECT_EQ(HidP_GetCaps(nullptr, &caps), HIDP_STATUS_INVALID_PREPARSED_DATA);
    USAGE u[1];
    ULONG n = 1;
    char report[2] = {};
    EXPECT_EQ(HidP_GetUsages(HidP_Input, 1, 0, u, &n, nullptr, report, 2),
              HIDP_STATUS_INVALID_PREPARSED_DATA);
    // With no status to return, null preparsed data gives a list length of 0.
    EXPECT_EQ(HidP_MaxUsageListLength(HidP_Input, 0, nullptr), 0u);
}

// Bits count from the least significant bit of byte 0: bits 0-3 of 0xA5 are 5; bits 4-11 join A
// from 0xA5 and C from 0x3C into 0xCA; bits 12-19 hold only the 3 of 0x3C, the rest read 0.
TEST(ReportDescriptor, ExtractBitsReadsLsbFirstAndStopsAtTheEnd) {
    const std::uint8_t data[] = {0xA5, 0x3C};
    EXPECT_EQ(hid::extract_bits(data, 2, 0, 4), 0x5u);
    EXPECT_EQ(hid::extract_bits(data, 2, 4, 8), 0xCAu);
    EXPECT_EQ(hid::extract_bits(data, 2, 12, 8), 0x3u);  // bits past the end read 0
}

}  // namespace
