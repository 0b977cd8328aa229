/*
 * Implements the HidP_* parser calls over a parsed hid::Collection, which make_preparsed_data
 * copies into a tagged heap record that callers hold as an opaque pointer until
 * free_preparsed_data. Every call first goes through collection_of, which validates the tag, and
 * through kind_index, which maps the report type to the slot used in the per-kind arrays of caps,
 * report lengths and data indices. The caps queries filter Capability lists with cap_matches and
 * copy matches out through fill_cap. HidP_GetUsages and read_value take the id from byte 0 and
 * pull bits from the data after it, after fits has checked the report length.
 */
#include "platform/hid/hidpi.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/hid/report_descriptor.h"

using hid::Capability;
using hid::Collection;
using hid::ReportField;
using hid::ReportKind;

// A copy of one collection plus a tag; every entry point reads the collection only through
// collection_of, which rejects any pointer whose tag differs from kTag.
struct HidpPreparsedData {
    static constexpr std::uint32_t kTag = 0x50524550;  // catches stale or foreign pointers
    std::uint32_t tag = kTag;
    Collection collection;
};

namespace hid {

// The record owns its own copy of the collection, so the caller's Collection may change or go away
// afterwards; the result must be released with free_preparsed_data.
PHIDP_PREPARSED_DATA make_preparsed_data(const Collection& collection) {
    auto* p = new HidpPreparsedData;
    p->collection = collection;
    return p;
}

// A null pointer or a pointer with a wrong tag is ignored and nothing is deleted; otherwise the
// tag is cleared before the delete.
void free_preparsed_data(PHIDP_PREPARSED_DATA data) {
    if (data == nullptr || data->tag != HidpPreparsedData::kTag) return;
    data->tag = 0;
    delete data;
}

}  // namespace hid

namespace {

// Returns null for a null or untagged pointer. Most callers turn that into
// HIDP_STATUS_INVALID_PREPARSED_DATA; HidP_MaxUsageListLength turns it into 0.
const Collection* collection_of(PHIDP_PREPARSED_DATA p) {
    if (p == nullptr || p->tag != HidpPreparsedData::kTag) return nullptr;
    return &p->collection;
}

// Index 0, 1 or 2 selects the input, output or feature entry of button_caps, value_caps,
// report_length and data_indices. Any other value, such as an int cast to the enum, gives nullopt
// and then HIDP_STATUS_INVALID_REPORT_TYPE.
std::optional<int> kind_index(HIDP_REPORT_TYPE type) {
    switch (type) {
        case HidP_Input: return 0;
        case HidP_Output: return 1;
        case HidP_Feature: return 2;
    }
    return std::nullopt;
}

// Each filter that is 0 matches anything. The usage test is a range test: a cap covering usages
// 1..8 matches usage 5, so a single-usage cap matches only its own usage. The link is checked
// against the field's link collection, not against the cap itself.
bool cap_matches(const Collection& c, const Capability& cap, USAGE page, USHORT link, USAGE usage) {
    if (page != 0 && cap.usage_page != page) return false;
    if (link != 0 && c.fields[cap.field].link_collection != link) return false;
    if (usage != 0 && (usage < cap.usage_min || usage > cap.usage_max)) return false;
    return true;
}

// The memset leaves IsAlias, the string and designator members and the Reserved members at 0. A
// non-range cap reports usage_min as its single usage and data_index_min as its data index.
template <typename Caps>
void fill_common(const Collection& c, const Capability& cap, Caps& out) {
    std::memset(&out, 0, sizeof out);
    const ReportField& f = c.fields[cap.field];
    out.UsagePage = cap.usage_page;
    out.ReportID = cap.report_id;
    out.BitField = static_cast<USHORT>(f.flags);
    out.LinkCollection = f.link_collection;
    out.LinkUsage = c.links[f.link_collection].usage;
    out.LinkUsagePage = c.links[f.link_collection].usage_page;
    out.IsRange = cap.is_range;
    out.IsAbsolute = (f.flags & hid::kFlagRelative) == 0;
    out.ReportCount = static_cast<USHORT>(cap.element_count);
    if (cap.is_range) {
        out.Range.UsageMin = cap.usage_min;
        out.Range.UsageMax = cap.usage_max;
        out.Range.DataIndexMin = cap.data_index_min;
        out.Range.DataIndexMax = cap.data_index_max;
    } else {
        out.NotRange.Usage = cap.usage_min;
        out.NotRange.DataIndex = cap.data_index_min;
    }
}

void fill_cap(const Collection& c, const Capability& cap, HIDP_BUTTON_CAPS& out) {
    fill_common(c, cap, out);
}

// Value caps add the field-level numbers: bit size, units, the logical range and the physical
// range as stored in the field.
void fill_cap(const Collection& c, const Capability& cap, HIDP_VALUE_CAPS& out) {
    fill_common(c, cap, out);
    const ReportField& f = c.fields[cap.field];
    out.HasNull = (f.flags & hid::kFlagNullState) != 0;
    out.BitSize = static_cast<USHORT>(f.bit_size);
    out.UnitsExp = f.unit_exponent;
    out.Units = f.unit;
    out.LogicalMin = f.logical_min;
    out.LogicalMax = f.logical_max;
    out.PhysicalMin = f.physical_min;
    out.PhysicalMax = f.physical_max;
}

// When out is null, room is 0, so nothing is written and only matches are counted. Example: three
// matches and *length 2 write two caps, set *length to 2 and return BUFFER_TOO_SMALL; with a null
// array *length becomes 3.
template <typename Caps>
NTSTATUS get_caps(HIDP_REPORT_TYPE type, USAGE page, USHORT link, USAGE usage, Caps* out,
                  PUSHORT length, PHIDP_PREPARSED_DATA data, bool buttons) {
    const Collection* c = collection_of(data);
    if (c == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    const auto k = kind_index(type);
    if (!k) return HIDP_STATUS_INVALID_REPORT_TYPE;
    if (length == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    const auto& caps = buttons ? c->button_caps[*k] : c->value_caps[*k];
    const USHORT room = out ? *length : 0;
    USHORT found = 0, written = 0;
    for (const Capability& cap : caps) {
        if (!cap_matches(*c, cap, page, link, usage)) continue;
        ++found;
        if (written < room) fill_cap(*c, cap, out[written++]);
    }
    if (found == 0) {
        *length = 0;
        return HIDP_STATUS_USAGE_NOT_FOUND;
    }
    if (found > room) {
        *length = out ? written : found;
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    }
    *length = written;
    return HIDP_STATUS_SUCCESS;
}

// The report's data bytes (after the id byte) must hold every bit of the field.
bool fits(const ReportField& f, ULONG report_length) {
    if (report_length < 1) return false;
    // Example: bit_offset 4, bit_size 8, count 2 gives end 20 bits, which rounds up to 3 data
    // bytes, so report_length must be at least 4 with the id byte. The earlier check for
    // report_length < 1 keeps report_length - 1 from wrapping.
    const std::uint64_t end = std::uint64_t(f.bit_offset) + std::uint64_t(f.bit_size) * f.count;
    return (end + 7) / 8 <= report_length - 1;
}

}  // namespace

// The three report lengths come straight from the collection, in the same input, output, feature
// order as kind_index. The counts are narrowed to USHORT.
NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA PreparsedData, PHIDP_CAPS Capabilities) {
    const Collection* c = collection_of(PreparsedData);
    if (c == nullptr || Capabilities == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    std::memset(Capabilities, 0, sizeof *Capabilities);
    Capabilities->Usage = c->usage;
    Capabilities->UsagePage = c->usage_page;
    Capabilities->InputReportByteLength = c->report_length[0];
    Capabilities->OutputReportByteLength = c->report_length[1];
    Capabilities->FeatureReportByteLength = c->report_length[2];
    Capabilities->NumberLinkCollectionNodes = static_cast<USHORT>(c->links.size());
    Capabilities->NumberInputButtonCaps = static_cast<USHORT>(c->button_caps[0].size());
    Capabilities->NumberInputValueCaps = static_cast<USHORT>(c->value_caps[0].size());
    Capabilities->NumberInputDataIndices = c->data_indices[0];
    Capabilities->NumberOutputButtonCaps = static_cast<USHORT>(c->button_caps[1].size());
    Capabilities->NumberOutputValueCaps = static_cast<USHORT>(c->value_caps[1].size());
    Capabilities->NumberOutputDataIndices = c->data_indices[1];
    Capabilities->NumberFeatureButtonCaps = static_cast<USHORT>(c->button_caps[2].size());
    Capabilities->NumberFeatureValueCaps = static_cast<USHORT>(c->value_caps[2].size());
    Capabilities->NumberFeatureDataIndices = c->data_indices[2];
    return HIDP_STATUS_SUCCESS;
}

// Searches the button list; HidP_GetSpecificValueCaps below differs only in searching the value
// list.
NTSTATUS HidP_GetSpecificButtonCaps(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                    USHORT LinkCollection, USAGE Usage,
                                    PHIDP_BUTTON_CAPS ButtonCaps, PUSHORT ButtonCapsLength,
                                    PHIDP_PREPARSED_DATA PreparsedData) {
    return get_caps(ReportType, UsagePage, LinkCollection, Usage, ButtonCaps, ButtonCapsLength,
                    PreparsedData, true);
}

NTSTATUS HidP_GetSpecificValueCaps(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                   USHORT LinkCollection, USAGE Usage,
                                   PHIDP_VALUE_CAPS ValueCaps, PUSHORT ValueCapsLength,
                                   PHIDP_PREPARSED_DATA PreparsedData) {
    return get_caps(ReportType, UsagePage, LinkCollection, Usage, ValueCaps, ValueCapsLength,
                    PreparsedData, false);
}

// Zero for page, link and usage makes every button cap of the report type match.
NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE ReportType, PHIDP_BUTTON_CAPS ButtonCaps,
                            PUSHORT ButtonCapsLength, PHIDP_PREPARSED_DATA PreparsedData) {
    return HidP_GetSpecificButtonCaps(ReportType, 0, 0, 0, ButtonCaps, ButtonCapsLength,
                                      PreparsedData);
}

NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE ReportType, PHIDP_VALUE_CAPS ValueCaps,
                           PUSHORT ValueCapsLength, PHIDP_PREPARSED_DATA PreparsedData) {
    return HidP_GetSpecificValueCaps(ReportType, 0, 0, 0, ValueCaps, ValueCapsLength,
                                     PreparsedData);
}

// A variable field adds the element_count of each of its caps. An array field adds the
// element_count of its first cap only, because all its caps share the same elements. Only the last
// array field seen is remembered, so this relies on an array's caps being next to each other in
// the list.
ULONG HidP_MaxUsageListLength(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                              PHIDP_PREPARSED_DATA PreparsedData) {
    const Collection* c = collection_of(PreparsedData);
    const auto k = kind_index(ReportType);
    if (c == nullptr || !k) return 0;
    ULONG total = 0;
    std::uint32_t last_array_field = UINT32_MAX;
    for (const Capability& cap : c->button_caps[*k]) {
        if (UsagePage != 0 && cap.usage_page != UsagePage) continue;
        const ReportField& f = c->fields[cap.field];
        if (!f.is_variable()) {
            // Caps of one array share its elements: count them once.
            if (cap.field == last_array_field) continue;
            last_array_field = cap.field;
        }
        total += cap.element_count;
    }
    return total;
}

NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection,
                        PUSAGE UsageList, PULONG UsageLength, PHIDP_PREPARSED_DATA PreparsedData,
                        PCHAR Report, ULONG ReportLength) {
    const Collection* c = collection_of(PreparsedData);
    if (c == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    const auto k = kind_index(ReportType);
    if (!k) return HIDP_STATUS_INVALID_REPORT_TYPE;
    if (UsageLength == nullptr || Report == nullptr || ReportLength < 1)
        return HIDP_STATUS_INVALID_REPORT_LENGTH;
    const auto* report = reinterpret_cast<const std::uint8_t*>(Report);
    const std::uint8_t id = report[0];
    const std::uint8_t* bytes = report + 1;
    const std::size_t size = ReportLength - 1;

    bool page_found = false, id_found = false;
    std::vector<USAGE> usages;
    std::uint32_t done_array_field = UINT32_MAX;
    for (const Capability& cap : c->button_caps[*k]) {
        // Besides the cap_matches filter, the page must equal UsagePage exactly, so UsagePage 0
        // matches only caps whose page is 0.
        if (!cap_matches(*c, cap, UsagePage, LinkCollection, 0) || cap.usage_page != UsagePage)
            continue;
        page_found = true;
        if (cap.report_id != id) continue;
        id_found = true;
        const ReportField& f = c->fields[cap.field];
        if (!fits(f, ReportLength)) return HIDP_STATUS_INVALID_REPORT_LENGTH;
        // A variable field is read one bit per element at the start of each element slot. The
        // usage is usage_min + e clamped to usage_max: with usages 1..3 and five elements,
        // elements 3 and 4 both report usage 3.
        if (f.is_variable()) {
            for (std::uint32_t e = 0; e < cap.element_count; ++e) {
                const std::uint32_t bit = f.bit_offset + (cap.first_element + e) * f.bit_size;
                if (hid::extract_bits(bytes, size, bit, 1) == 0) continue;
                usages.push_back(static_cast<USAGE>(
                    std::min<std::uint32_t>(cap.usage_min + e, cap.usage_max)));
            }
            continue;
        }
        // An array field: each element holds an index into the field's usage list. The caps of
        // one array are consecutive; decode the field once, against all of them.
        if (cap.field == done_array_field) continue;
        done_array_field = cap.field;
        // Example: with logical_min -1 and bit_size 8, raw 0xFF sign-extends to 255 - 256 = -1,
        // giving index 0. With logical range 1..101, raw 0 is out of range and counts as no
        // button. The index is then looked up among the field's caps: a cap with array_index 4 and
        // usages 0x20..0x23 maps index 5 to usage 0x21, and usage 0 is dropped.
        for (std::uint32_t e = 0; e < f.count; ++e) {
            std::uint32_t raw = hid::extract_bits(bytes, size, f.bit_offset + e * f.bit_size,
                                                  f.bit_size);
            std::int64_t v = raw;
            if (f.logical_min < 0 && f.bit_size < 32 && (raw >> (f.bit_size - 1)) & 1)
                v = static_cast<std::int64_t>(raw) - (std::int64_t(1) << f.bit_size);
            if (v < f.logical_min || v > f.logical_max) continue;  // null: no button
            const std::uint64_t index = static_cast<std::uint64_t>(v - f.logical_min);
            for (const Capability& other : c->button_caps[*k]) {
                if (other.field != cap.field || other.usage_page != UsagePage) continue;
                const std::uint32_t n = std::uint32_t(other.usage_max) - other.usage_min + 1;
                if (index < other.array_index || index >= other.array_index + n) continue;
                const auto usage = static_cast<USAGE>(other.usage_min + (index - other.array_index));
                if (usage != 0) usages.push_back(usage);
                break;
            }
        }
    }
    // A missing page takes precedence over a missing report id. Both of these results set
    // *UsageLength to 0.
    if (!page_found) {
        *UsageLength = 0;
        return HIDP_STATUS_USAGE_NOT_FOUND;
    }
    if (!id_found) {
        *UsageLength = 0;
        return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
    }
    // With a null list, the call succeeds only when no button is on; in that case *UsageLength
    // becomes 0.
    if (usages.size() > *UsageLength || (UsageList == nullptr && !usages.empty())) {
        *UsageLength = static_cast<ULONG>(usages.size());
        return HIDP_STATUS_BUFFER_TOO_SMALL;
    }
    std::copy(usages.begin(), usages.end(), UsageList);
    *UsageLength = static_cast<ULONG>(usages.size());
    return HIDP_STATUS_SUCCESS;
}

namespace {

// Finds the value capability of a usage for the report, reading the element's raw bits.
NTSTATUS read_value(HIDP_REPORT_TYPE type, USAGE page, USHORT link, USAGE usage,
                    PHIDP_PREPARSED_DATA data, PCHAR report, ULONG length, std::uint32_t& raw,
                    const ReportField*& field) {
    const Collection* c = collection_of(data);
    if (c == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    const auto k = kind_index(type);
    if (!k) return HIDP_STATUS_INVALID_REPORT_TYPE;
    if (report == nullptr || length < 1) return HIDP_STATUS_INVALID_REPORT_LENGTH;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(report);
    bool usage_found = false;
    // Usage 0 never matches, and the first cap matching page, link, usage range and report id
    // wins. Example: with range 0x30..0x32, first_element 0 and usage 0x31, the element is 1, read
    // at bit_offset + bit_size.
    for (const Capability& cap : c->value_caps[*k]) {
        if (cap.usage_page != page || !cap_matches(*c, cap, page, link, usage) || usage == 0)
            continue;
        usage_found = true;
        if (cap.report_id != bytes[0]) continue;
        const ReportField& f = c->fields[cap.field];
        if (!cap.is_range && cap.element_count > 1) return HIDP_STATUS_IS_VALUE_ARRAY;
        if (!fits(f, length)) return HIDP_STATUS_INVALID_REPORT_LENGTH;
        const std::uint32_t element = cap.first_element + (usage - cap.usage_min);
        raw = hid::extract_bits(bytes + 1, length - 1, f.bit_offset + element * f.bit_size,
                                f.bit_size);
        field = &f;
        return HIDP_STATUS_SUCCESS;
    }
    return usage_found ? HIDP_STATUS_INCOMPATIBLE_REPORT_ID : HIDP_STATUS_USAGE_NOT_FOUND;
}

}  // namespace

// Returns the bits exactly as extracted; the field pointer filled in by read_value is not needed
// here.
NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE ReportType, USAGE UsagePage, USHORT LinkCollection,
                            USAGE Usage, PULONG UsageValue, PHIDP_PREPARSED_DATA PreparsedData,
                            PCHAR Report, ULONG ReportLength) {
    if (UsageValue == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    std::uint32_t raw = 0;
    const ReportField* f = nullptr;
    const NTSTATUS s = read_value(ReportType, UsagePage, LinkCollection, Usage, PreparsedData,
                                  Report, ReportLength, raw, f);
    if (s == HIDP_STATUS_SUCCESS) *UsageValue = raw;
    return s;
}

NTSTATUS HidP_GetScaledUsageValue(HIDP_REPORT_TYPE ReportType, USAGE UsagePage,
                                  USHORT LinkCollection, USAGE Usage, PLONG UsageValue,
                                  PHIDP_PREPARSED_DATA PreparsedData, PCHAR Report,
                                  ULONG ReportLength) {
    if (UsageValue == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
    std::uint32_t raw = 0;
    const ReportField* f = nullptr;
    const NTSTATUS s = read_value(ReportType, UsagePage, LinkCollection, Usage, PreparsedData,
                                  Report, ReportLength, raw, f);
    if (s != HIDP_STATUS_SUCCESS) return s;
    std::int64_t v = raw;
    // Same sign extension as HidP_GetUsages. A 32-bit field with a negative logical_min is
    // reinterpreted as int32, since shifting by bit_size would overflow.
    if (f->logical_min < 0 && f->bit_size < 32 && (raw >> (f->bit_size - 1)) & 1)
        v = static_cast<std::int64_t>(raw) - (std::int64_t(1) << f->bit_size);
    else if (f->logical_min < 0 && f->bit_size == 32)
        v = static_cast<std::int32_t>(raw);
    const std::int64_t lmin = f->logical_min, lmax = f->logical_max;
    if (lmax <= lmin) return HIDP_STATUS_BAD_LOG_PHY_VALUES;
    // A field flagged with a null state reports HIDP_STATUS_NULL for an out-of-range value;
    // otherwise the result is VALUE_OUT_OF_RANGE.
    if (v < lmin || v > lmax)
        return (f->flags & hid::kFlagNullState) ? HIDP_STATUS_NULL : HIDP_STATUS_VALUE_OUT_OF_RANGE;
    std::int64_t pmin = f->physical_min, pmax = f->physical_max;
    if (pmin == 0 && pmax == 0) {  // no physical range given: it equals the logical one
        pmin = lmin;
        pmax = lmax;
    }
    *UsageValue = static_cast<LONG>(pmin + (v - lmin) * (pmax - pmin) / (lmax - lmin));
    return HIDP_STATUS_SUCCESS;
}
