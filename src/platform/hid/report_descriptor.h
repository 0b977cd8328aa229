// Our own HID report descriptor parser: pure functions, no I/O.
//
// The result is the view the HID class driver gives one top-level collection: its usage, its
// report ids, its report byte lengths (counting the report id byte, which is 0 for devices
// without report ids) and its button and value capabilities. The HidP_* functions (hidpi.h)
// and the device interfaces (one per top-level collection) are built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hid {

enum class ReportKind : std::uint8_t { kInput = 0, kOutput = 1, kFeature = 2 };
inline constexpr int kReportKinds = 3;

// Limits; a descriptor beyond them is refused with an error.
inline constexpr int kMaxCollectionDepth = 32;
inline constexpr int kMaxGlobalStack = 16;
inline constexpr std::uint32_t kMaxReportSizeBits = 256;  // bits of one field element
// Wider fields (serial numbers, 64-bit counters) take their place in the report but get no
// capability: the HidP_* value calls read 32 bits at most.
inline constexpr std::uint32_t kMaxCapabilityBits = 32;
inline constexpr std::uint32_t kMaxReportBytes = 4095;   // one report, id byte excluded
inline constexpr std::size_t kMaxUsagesPerItem = 4096;

// Main item flag bits (Input/Output/Feature data).
inline constexpr std::uint32_t kFlagConstant = 0x01;
inline constexpr std::uint32_t kFlagVariable = 0x02;
inline constexpr std::uint32_t kFlagRelative = 0x04;
inline constexpr std::uint32_t kFlagNullState = 0x40;

// One usage entry of a main item: a single usage or a range, each with its usage page.
struct UsageEntry {
    std::uint16_t usage_page = 0;
    std::uint16_t usage_min = 0;
    std::uint16_t usage_max = 0;
    bool is_range = false;
    std::uint32_t count() const { return std::uint32_t(usage_max) - usage_min + 1; }
};

// One Input/Output/Feature main item.
struct ReportField {
    ReportKind kind = ReportKind::kInput;
    std::uint8_t report_id = 0;
    std::uint32_t bit_offset = 0;  // from the first data byte (after the report id byte)
    std::uint32_t bit_size = 0;    // per element
    std::uint32_t count = 0;       // elements
    std::uint32_t flags = 0;
    std::int32_t logical_min = 0, logical_max = 0;
    std::int32_t physical_min = 0, physical_max = 0;
    std::uint32_t unit = 0, unit_exponent = 0;
    std::uint16_t link_collection = 0;  // index into Collection::links
    std::vector<UsageEntry> usages;     // in declaration order; empty for padding
    bool is_variable() const { return (flags & kFlagVariable) != 0; }
    bool is_constant() const { return (flags & kFlagConstant) != 0; }
};

// A capability: what HIDP_BUTTON_CAPS / HIDP_VALUE_CAPS describe. Refers to one field and, for
// a variable field, to the elements of it that carry its usages.
struct Capability {
    ReportKind kind = ReportKind::kInput;
    bool is_button = false;
    std::uint8_t report_id = 0;
    std::uint16_t usage_page = 0;
    std::uint16_t usage_min = 0, usage_max = 0;
    bool is_range = false;
    std::uint16_t data_index_min = 0, data_index_max = 0;
    std::uint32_t field = 0;          // index into Collection::fields
    std::uint32_t first_element = 0;  // variable fields: element of usage_min
    std::uint32_t element_count = 0;  // variable fields: elements covered; arrays: field count
    std::uint32_t array_index = 0;    // arrays: position of usage_min in the field's usage list
};

struct LinkCollection {
    std::uint16_t usage_page = 0;
    std::uint16_t usage = 0;
    std::uint16_t parent = 0;
    std::uint16_t first_child = 0, next_sibling = 0, number_of_children = 0;
    std::uint8_t type = 0;  // collection type byte (1 application, 2 logical, ...)
};

struct Collection {
    std::uint16_t usage_page = 0;
    std::uint16_t usage = 0;
    std::vector<LinkCollection> links;  // [0] is the top-level collection itself
    std::vector<ReportField> fields;
    std::vector<Capability> button_caps[kReportKinds];
    std::vector<Capability> value_caps[kReportKinds];
    std::vector<std::uint8_t> report_ids[kReportKinds];  // sorted; {0} without report ids
    std::uint16_t report_length[kReportKinds] = {0, 0, 0};  // id byte included; 0 when none
    std::uint16_t data_indices[kReportKinds] = {0, 0, 0};
    // Byte length of each declared report id, id byte included (same order as report_ids).
    std::vector<std::uint16_t> report_sizes[kReportKinds];

    bool declares(ReportKind kind, std::uint8_t report_id) const;
    // Length of one report of this collection, id byte included; 0 when not declared.
    std::uint16_t report_size(ReportKind kind, std::uint8_t report_id) const;
};

struct ParsedDescriptor {
    bool uses_report_ids = false;
    std::vector<Collection> collections;  // top-level collections in descriptor order
    // The collection (index) declaring an input report id, or -1.
    int collection_for_input(std::uint8_t report_id) const;
};

struct ParseResult {
    bool ok = false;
    std::string error;  // "byte 12: ..." when !ok
    // Items skipped on the way ("byte 40: ..."), for the caller to trace.
    std::vector<std::string> notes;
    ParsedDescriptor descriptor;
};

ParseResult parse_report_descriptor(const std::uint8_t* data, std::size_t size);
inline ParseResult parse_report_descriptor(const std::vector<std::uint8_t>& d) {
    return parse_report_descriptor(d.data(), d.size());
}

// Reads `bits` bits (1..32) at bit offset `bit` of `data` (LSB first, as HID packs fields).
// Bits beyond `size` bytes read as 0.
std::uint32_t extract_bits(const std::uint8_t* data, std::size_t size, std::uint32_t bit,
                           std::uint32_t bits);

}  // namespace hid
