/*
 * Parses a HID report descriptor into top-level collections with their link-collection trees,
 * report fields and capability lists, and answers layout queries on the result. Parser walks the
 * items once: global items update g_ (with a push/pop stack), local items gather usages in l_, and
 * each main item consumes the locals. Collection items extend the tree, and data items become
 * fields placed at a bit cursor kept per report kind and report id. After the walk, run checks the
 * structural rules, then finish assigns capabilities and data indices and works out each report's
 * byte size. extract_bits reads a field back out of a report buffer, least significant bit first.
 */
#include "platform/hid/report_descriptor.h"

#include <algorithm>
#include <map>
#include <utility>

namespace hid {
namespace {

// The type is bits 2–3 of the item prefix and the tag is bits 4–7.
enum ItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2, kReserved = 3 };

enum MainTag : std::uint8_t {
    kInput = 0x8, kOutput = 0x9, kCollection = 0xA, kFeature = 0xB, kEndCollection = 0xC
};
enum GlobalTag : std::uint8_t {
    kUsagePage = 0x0, kLogicalMin = 0x1, kLogicalMax = 0x2, kPhysicalMin = 0x3,
    kPhysicalMax = 0x4, kUnitExponent = 0x5, kUnit = 0x6, kReportSize = 0x7, kReportId = 0x8,
    kReportCount = 0x9, kPush = 0xA, kPop = 0xB
};
enum LocalTag : std::uint8_t { kUsage = 0x0, kUsageMin = 0x1, kUsageMax = 0x2 };

// A number item as the descriptor holds it: raw bits plus its byte size, so that the maximum
// can be read signed or unsigned depending on the minimum.
struct RawNumber {
    std::uint32_t bits = 0;
    std::uint8_t bytes = 0;
    // The byte count picks the sign bit: 0xFF reads -1 as a 1-byte item but 255 as a 2-byte item.
    // A 0-byte item reads 0.
    std::int32_t as_signed() const {
        switch (bytes) {
            case 1: return static_cast<std::int8_t>(bits);
            case 2: return static_cast<std::int16_t>(bits);
            case 4: return static_cast<std::int32_t>(bits);
            default: return 0;
        }
    }
};

// Copied whole by Push and restored whole by Pop, report id included.
struct Globals {
    std::uint16_t usage_page = 0;
    RawNumber logical_min, logical_max, physical_min, physical_max;
    std::uint32_t unit = 0, unit_exponent = 0;
    std::uint32_t report_size = 0, report_count = 0;
    std::uint8_t report_id = 0;
};

// A local usage before the usage page is applied at the main item.
struct PendingUsage {
    std::uint32_t min = 0, max = 0;
    bool extended = false;  // 4-byte item: the page is in the high half
    bool is_range = false;
};

// range holds a minimum or maximum until both have been seen; every main item clears all of it.
struct Locals {
    std::vector<PendingUsage> usages;
    bool have_min = false, have_max = false;
    PendingUsage range;
    void clear() { *this = Locals{}; }
};

class Parser {
public:
    Parser(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // An item failure is reported with the byte offset where that item starts.
    ParseResult run() {
        ParseResult result;
        while (pos_ < size_) {
            if (!item()) {
                result.error = "byte " + std::to_string(item_start_) + ": " + error_;
                return result;
            }
        }
        if (!open_.empty()) {
            result.error = "end of descriptor: collection not closed (" +
                           std::to_string(open_.size()) + " open)";
            return result;
        }
        if (out_.collections.empty()) {
            result.error = "descriptor declares no collection";
            return result;
        }
        // Any report id item together with any data item declared while the id was still 0 fails,
        // whatever their order.
        if (out_.uses_report_ids && saw_unnumbered_report_) {
            result.error = "descriptor mixes reports with and without report ids";
            return result;
        }
        finish();
        result.ok = true;
        result.notes = std::move(notes_);
        result.descriptor = std::move(out_);
        return result;
    }

private:
    bool fail(std::string message) {
        error_ = std::move(message);
        return false;
    }

    bool item() {
        item_start_ = pos_;
        const std::uint8_t prefix = data_[pos_++];
        // The byte after the prefix is the data length and the next is the tag; both are skipped
        // along with the data.
        if (prefix == 0xFE) {  // long item: size, tag, data; no long items are defined
            if (size_ - pos_ < 2) return fail("truncated long item");
            const std::size_t len = data_[pos_];
            pos_ += 2;
            if (size_ - pos_ < len) return fail("truncated long item");
            pos_ += len;
            return true;
        }
        static constexpr std::uint8_t kSizes[4] = {0, 1, 2, 4};
        // The low two bits code the data size. For example, prefix 0x75 has size code 1 (one
        // byte), type (0x75 >> 2) & 3 = 1 (global) and tag 7 (report size).
        const std::uint8_t bytes = kSizes[prefix & 3];
        const auto type = static_cast<ItemType>((prefix >> 2) & 3);
        const std::uint8_t tag = prefix >> 4;
        if (size_ - pos_ < bytes) return fail("truncated item (needs " + std::to_string(bytes) +
                                              " data bytes)");
        RawNumber value;
        value.bytes = bytes;
        // The data bytes are assembled little-endian.
        for (std::uint8_t i = 0; i < bytes; ++i)
            value.bits |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += bytes;
        switch (type) {
            case kMain: return main_item(tag, value);
            case kGlobal: return global_item(tag, value);
            case kLocal: return local_item(tag, value);
            default: return fail("reserved item type");
        }
    }

    bool global_item(std::uint8_t tag, RawNumber v) {
        switch (tag) {
            // Only the low 16 bits of the usage page are kept.
            case kUsagePage: g_.usage_page = static_cast<std::uint16_t>(v.bits); return true;
            case kLogicalMin: g_.logical_min = v; return true;
            case kLogicalMax: g_.logical_max = v; return true;
            case kPhysicalMin: g_.physical_min = v; return true;
            case kPhysicalMax: g_.physical_max = v; return true;
            case kUnitExponent: g_.unit_exponent = v.bits; return true;
            case kUnit: g_.unit = v.bits; return true;
            case kReportSize:
                if (v.bits > kMaxReportSizeBits)
                    return fail("report size " + std::to_string(v.bits) + " out of range (1.." +
                                std::to_string(kMaxReportSizeBits) + ")");
                g_.report_size = v.bits;
                return true;
            case kReportCount:
                // This caps a single field; data_item checks the total length of the report.
                if (v.bits > kMaxReportBytes * 8)
                    return fail("report count " + std::to_string(v.bits) + " out of range");
                g_.report_count = v.bits;
                return true;
            case kReportId:
                if (v.bits == 0 || v.bits > 255)
                    return fail("report id " + std::to_string(v.bits) + " out of range (1..255)");
                g_.report_id = static_cast<std::uint8_t>(v.bits);
                // Any report id item marks the descriptor as numbered, even one whose globals are
                // later popped.
                out_.uses_report_ids = true;
                return true;
            case kPush:
                if (stack_.size() >= static_cast<std::size_t>(kMaxGlobalStack))
                    return fail("push nested too deep");
                stack_.push_back(g_);
                return true;
            case kPop:
                if (stack_.empty()) return fail("pop without push");
                g_ = stack_.back();
                stack_.pop_back();
                return true;
            default: return fail("unknown global item tag " + std::to_string(tag));
        }
    }

    bool local_item(std::uint8_t tag, RawNumber v) {
        // A 4-byte usage carries its own page in the high half, which overrides the current usage
        // page.
        const bool extended = v.bytes == 4;
        switch (tag) {
            case kUsage:
                if (l_.usages.size() >= kMaxUsagesPerItem) return fail("too many usages");
                l_.usages.push_back({v.bits, v.bits, extended, false});
                return true;
            case kUsageMin:
                l_.range.min = v.bits;
                l_.range.extended = extended;
                l_.have_min = true;
                // A minimum and a maximum can come in either order; close_range records the range
                // once both are present.
                return close_range();
            case kUsageMax:
                l_.range.max = v.bits;
                l_.have_max = true;
                return close_range();
            default: return true;  // designators, strings, delimiters: not used
        }
    }

    // Only the low 16 bits are compared, so an extended minimum is checked by usage id alone. The
    // range takes its extended flag from the minimum item.
    bool close_range() {
        if (!(l_.have_min && l_.have_max)) return true;
        PendingUsage r = l_.range;
        r.is_range = true;
        if ((r.max & 0xFFFF) < (r.min & 0xFFFF)) return fail("usage maximum below usage minimum");
        if (l_.usages.size() >= kMaxUsagesPerItem) return fail("too many usages");
        l_.usages.push_back(r);
        l_.have_min = l_.have_max = false;
        return true;
    }

    // The usage page is applied here, at the main item, so a Usage Page item that comes after a
    // Usage but before the Input still applies to it.
    std::vector<UsageEntry> resolve_usages() const {
        std::vector<UsageEntry> out;
        for (const PendingUsage& u : l_.usages) {
            UsageEntry e;
            e.usage_page = u.extended ? static_cast<std::uint16_t>(u.min >> 16) : g_.usage_page;
            e.usage_min = static_cast<std::uint16_t>(u.min);
            e.usage_max = static_cast<std::uint16_t>(u.is_range ? u.max : u.min);
            e.is_range = u.is_range;
            out.push_back(e);
        }
        // A lone minimum or maximum counts as a single usage.
        if (l_.have_min != l_.have_max) {
            const std::uint32_t u = l_.have_min ? l_.range.min : l_.range.max;
            const bool ext = l_.have_min ? l_.range.extended : false;
            out.push_back({ext ? static_cast<std::uint16_t>(u >> 16) : g_.usage_page,
                           static_cast<std::uint16_t>(u), static_cast<std::uint16_t>(u), false});
        }
        return out;
    }

    bool main_item(std::uint8_t tag, RawNumber v) {
        switch (tag) {
            case kCollection: {
                // A collection with no open parent starts a new top-level Collection whose link 0
                // is itself. Nested collections become further links of that top-level collection,
                // and a link's usage comes from the first local usage only.
                if (open_.size() >= static_cast<std::size_t>(kMaxCollectionDepth))
                    return fail("collections nested too deep (limit " +
                                std::to_string(kMaxCollectionDepth) + ")");
                const std::vector<UsageEntry> usages = resolve_usages();
                LinkCollection link;
                if (!usages.empty()) {
                    link.usage_page = usages.front().usage_page;
                    link.usage = usages.front().usage_min;
                }
                link.type = static_cast<std::uint8_t>(v.bits);
                if (open_.empty()) {
                    Collection c;
                    c.usage_page = link.usage_page;
                    c.usage = link.usage;
                    c.links.push_back(link);
                    out_.collections.push_back(std::move(c));
                    open_.push_back(0);
                } else {
                    Collection& c = out_.collections.back();
                    // Keeps link indices within 16 bits.
                    if (c.links.size() >= 0xFFFF) return fail("too many collections");
                    const auto index = static_cast<std::uint16_t>(c.links.size());
                    link.parent = open_.back();
                    LinkCollection& parent = c.links[link.parent];
                    if (parent.number_of_children == 0) {
                        parent.first_child = index;
                    } else {
                        // A next_sibling of 0 ends the chain. Index 0 is always the top link and
                        // is never anyone's child, so 0 cannot be a real sibling.
                        std::uint16_t s = parent.first_child;
                        while (c.links[s].next_sibling != 0) s = c.links[s].next_sibling;
                        c.links[s].next_sibling = index;
                    }
                    ++parent.number_of_children;
                    c.links.push_back(link);
                    open_.push_back(index);
                }
                l_.clear();
                return true;
            }
            case kEndCollection:
                if (open_.empty()) return fail("end collection without collection");
                // Locals are cleared after closing, as after any main item.
                open_.pop_back();
                l_.clear();
                return true;
            case kInput: return data_item(ReportKind::kInput, v.bits);
            case kOutput: return data_item(ReportKind::kOutput, v.bits);
            case kFeature: return data_item(ReportKind::kFeature, v.bits);
            default:
                // Undefined tags (trailing zero bytes are tag 0) carry no layout: skip them,
                // and let them end the locals as any main item does.
                notes_.push_back("byte " + std::to_string(item_start_) +
                                 ": skipped undefined main item tag " + std::to_string(tag));
                l_.clear();
                return true;
        }
    }

    // The field joins the newest top-level collection and the innermost open link collection.
    bool data_item(ReportKind kind, std::uint32_t flags) {
        if (open_.empty()) return fail("data item outside any collection");
        ReportField f;
        f.kind = kind;
        f.report_id = g_.report_id;
        f.bit_size = g_.report_size;
        f.count = g_.report_count;
        f.flags = flags;
        f.logical_min = g_.logical_min.as_signed();
        // A maximum reads unsigned while the minimum is not negative (0..255 in one byte).
        f.logical_max = f.logical_min < 0 ? g_.logical_max.as_signed()
                                          : static_cast<std::int32_t>(g_.logical_max.bits);
        f.physical_min = g_.physical_min.as_signed();
        f.physical_max = f.physical_min < 0 ? g_.physical_max.as_signed()
                                            : static_cast<std::int32_t>(g_.physical_max.bits);
        f.unit = g_.unit;
        f.unit_exponent = g_.unit_exponent;
        f.link_collection = open_.back();
        f.usages = resolve_usages();
        l_.clear();
        if (f.report_id == 0) saw_unnumbered_report_ = true;

        const std::uint64_t bits = std::uint64_t(f.bit_size) * f.count;
        // The cursor is keyed by kind and id but not by collection, so input report 1 and feature
        // report 1 each start at bit 0, while fields with the same kind and id in two collections
        // share one cursor. For example, 3 elements of 8 bits after 4 bits already placed get
        // offset 4 and leave the cursor at 28.
        std::uint32_t& cursor = cursor_[{static_cast<int>(kind), f.report_id}];
        // The sum is done in 64 bits so a large size times count cannot wrap before the check.
        if (cursor + bits > std::uint64_t(kMaxReportBytes) * 8)
            return fail("report " + std::to_string(f.report_id) + " longer than " +
                        std::to_string(kMaxReportBytes) + " bytes");
        f.bit_offset = cursor;
        cursor += static_cast<std::uint32_t>(bits);
        out_.collections.back().fields.push_back(std::move(f));
        return true;
    }

    // For each kind, collects the distinct report ids and numbers data indices in field order
    // across the collection. The ids are sorted so declares and report_size can binary-search
    // them.
    void finish() {
        for (Collection& c : out_.collections) {
            for (int k = 0; k < kReportKinds; ++k) {
                std::uint16_t next_index = 0;
                for (std::uint32_t i = 0; i < c.fields.size(); ++i) {
                    const ReportField& f = c.fields[i];
                    if (static_cast<int>(f.kind) != k) continue;
                    if (std::find(c.report_ids[k].begin(), c.report_ids[k].end(), f.report_id) ==
                        c.report_ids[k].end())
                        c.report_ids[k].push_back(f.report_id);
                    add_caps(c, i, next_index);
                }
                std::sort(c.report_ids[k].begin(), c.report_ids[k].end());
                c.data_indices[k] = next_index;
                std::uint32_t longest = 0;
                for (std::uint8_t id : c.report_ids[k]) {
                    // One leading byte for the report id plus the bits rounded up to bytes: 28
                    // bits gives 1 + 4 = 5. Because the cursor is shared, this counts fields from
                    // every collection with the same kind and id.
                    const std::uint32_t bytes = 1 + (cursor_[{k, id}] + 7) / 8;
                    c.report_sizes[k].push_back(static_cast<std::uint16_t>(bytes));
                    longest = std::max(longest, bytes);
                }
                c.report_length[k] = static_cast<std::uint16_t>(longest);
            }
        }
    }

    // Constant, usage-less, empty and over-wide fields get no capability and take no data index.
    static void add_caps(Collection& c, std::uint32_t field_index, std::uint16_t& next_index) {
        const ReportField& f = c.fields[field_index];
        if (f.is_constant() || f.usages.empty() || f.count == 0 || f.bit_size == 0 ||
            f.bit_size > kMaxCapabilityBits)
            return;
        const int k = static_cast<int>(f.kind);
        auto assign = [&](Capability& cap) {
            // A range takes usage_max − usage_min + 1 indices: a range from usage 1 to 8 that
            // starts at index 3 gets 3..10, and the next capability starts at 11.
            const std::uint32_t n = cap.is_range ? std::uint32_t(cap.usage_max) - cap.usage_min + 1
                                                 : 1;
            cap.data_index_min = next_index;
            cap.data_index_max = static_cast<std::uint16_t>(next_index + n - 1);
            next_index = static_cast<std::uint16_t>(next_index + n);
        };
        if (!f.is_variable()) {
            // An array: every usage entry is a button capability over the whole field.
            std::uint32_t position = 0;
            for (const UsageEntry& u : f.usages) {
                Capability cap;
                cap.kind = f.kind;
                cap.is_button = true;
                cap.report_id = f.report_id;
                cap.usage_page = u.usage_page;
                cap.usage_min = u.usage_min;
                cap.usage_max = u.usage_max;
                cap.is_range = u.is_range;
                cap.field = field_index;
                cap.element_count = f.count;
                cap.array_index = position;
                position += u.count();
                assign(cap);
                c.button_caps[k].push_back(cap);
            }
            return;
        }
        // A variable field: usages take elements in order; the last usage covers the rest.
        const bool button = f.bit_size == 1;
        std::uint32_t element = 0;
        Capability* last = nullptr;
        std::vector<Capability>& caps = button ? c.button_caps[k] : c.value_caps[k];
        const std::size_t first_cap = caps.size();
        for (const UsageEntry& u : f.usages) {
            if (element >= f.count) break;
            Capability cap;
            cap.kind = f.kind;
            cap.is_button = button;
            cap.report_id = f.report_id;
            cap.usage_page = u.usage_page;
            cap.usage_min = u.usage_min;
            cap.is_range = u.is_range;
            cap.field = field_index;
            cap.first_element = element;
            // For example, a field of 4 elements with a single usage X followed by a range of 8
            // usages: X takes element 0, and the range is cut to min(8, 3) = 3 elements, with
            // usage_max lowered to usage_min + 2.
            cap.element_count = std::min(u.count(), f.count - element);
            cap.usage_max = static_cast<std::uint16_t>(u.usage_min + cap.element_count - 1);
            element += cap.element_count;
            caps.push_back(cap);
        }
        if (caps.size() > first_cap) last = &caps.back();
        // When the usages run out first, the last capability's element count grows to cover the
        // remaining elements, while its usage_max keeps its value. Data indices are assigned after
        // this, from the usage span.
        if (last && element < f.count) last->element_count += f.count - element;
        for (std::size_t i = first_cap; i < caps.size(); ++i) assign(caps[i]);
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::size_t item_start_ = 0;
    std::string error_;
    std::vector<std::string> notes_;
    Globals g_;
    Locals l_;
    std::vector<Globals> stack_;
    std::vector<std::uint16_t> open_;  // link collection indices of the open collections
    std::map<std::pair<int, std::uint8_t>, std::uint32_t> cursor_;  // bits per (kind, id)
    bool saw_unnumbered_report_ = false;
    ParsedDescriptor out_;
};

}  // namespace

bool Collection::declares(ReportKind kind, std::uint8_t report_id) const {
    const auto& ids = report_ids[static_cast<int>(kind)];
    // Relies on finish having sorted report_ids.
    return std::binary_search(ids.begin(), ids.end(), report_id);
}

// report_sizes runs in parallel with the sorted report_ids; an undeclared id gives 0.
std::uint16_t Collection::report_size(ReportKind kind, std::uint8_t report_id) const {
    const auto& ids = report_ids[static_cast<int>(kind)];
    const auto it = std::lower_bound(ids.begin(), ids.end(), report_id);
    if (it == ids.end() || *it != report_id) return 0;
    return report_sizes[static_cast<int>(kind)][static_cast<std::size_t>(it - ids.begin())];
}

// The first collection that declares the input report id wins; -1 when none does. A descriptor
// without report ids declares id 0.
int ParsedDescriptor::collection_for_input(std::uint8_t report_id) const {
    for (std::size_t i = 0; i < collections.size(); ++i)
        if (collections[i].declares(ReportKind::kInput, report_id)) return static_cast<int>(i);
    return -1;
}

ParseResult parse_report_descriptor(const std::uint8_t* data, std::size_t size) {
    // Null or empty input gets its own message instead of being parsed.
    if (data == nullptr || size == 0) {
        ParseResult r;
        r.error = "empty descriptor";
        return r;
    }
    return Parser(data, size).run();
}

// Bit i of the result comes from buffer bit `bit` + i: bit 12 is bit 4 of byte 1. At most 32 bits
// are read, and bits past the end of the buffer stop the read, leaving the higher result bits
// zero.
std::uint32_t extract_bits(const std::uint8_t* data, std::size_t size, std::uint32_t bit,
                           std::uint32_t bits) {
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < bits && i < 32; ++i) {
        const std::uint64_t b = std::uint64_t(bit) + i;
        const std::size_t byte = static_cast<std::size_t>(b / 8);
        if (byte >= size) break;
        if (data[byte] & (1u << (b % 8))) value |= 1u << i;
    }
    return value;
}

}  // namespace hid
