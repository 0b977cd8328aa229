// Report descriptors (from a device or the simulator) through the parser, then every caps and
// usage call on each collection it accepts, against reports of the declared length and shorter.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/hid/hidpi.h"
#include "platform/hid/report_descriptor.h"

namespace {

// Aborts on a false condition so the fuzzer records a crash, and unlike assert it stays active
// whatever NDEBUG is set to.
void check(bool ok) {
    if (!ok) std::abort();
}

// Report bytes: the input cycled, with the report id in byte 0.
std::vector<char> make_report(const std::uint8_t* data, std::size_t size, std::size_t length,
                              std::uint8_t id, std::size_t salt) {
    // Example: input bytes A B C, length 4 and salt 1 give B C A B, and byte 0 then becomes the
    // id. Empty input gives all zeros, and length 0 gives an empty report with no id written.
    std::vector<char> report(length);
    for (std::size_t i = 0; i < length; ++i)
        report[i] = static_cast<char>(size ? data[(i + salt) % size] : 0);
    if (length) report[0] = static_cast<char>(id);
    return report;
}

void exercise(const hid::Collection& c, const std::uint8_t* data, std::size_t size) {
    // The preparsed data is used by every call below and released only at the end of this
    // function.
    PHIDP_PREPARSED_DATA pp = hid::make_preparsed_data(c);
    HIDP_CAPS caps;
    check(HidP_GetCaps(pp, &caps) == HIDP_STATUS_SUCCESS);
    const HIDP_REPORT_TYPE types[] = {HidP_Input, HidP_Output, HidP_Feature};
    const USHORT lengths[] = {caps.InputReportByteLength, caps.OutputReportByteLength,
                              caps.FeatureReportByteLength};
    for (int k = 0; k < 3; ++k) {
        USHORT n = 0;
        // This call passes no buffer, and only the count it leaves in n is used to size the vector
        // that the second call fills.
        HidP_GetValueCaps(types[k], nullptr, &n, pp);
        std::vector<HIDP_VALUE_CAPS> values(n);
        if (n) check(HidP_GetValueCaps(types[k], values.data(), &n, pp) == HIDP_STATUS_SUCCESS);
        // The fill must return exactly the count that sized the vector.
        check(n == values.size());
        n = 0;
        HidP_GetButtonCaps(types[k], nullptr, &n, pp);
        std::vector<HIDP_BUTTON_CAPS> buttons(n);
        if (n) check(HidP_GetButtonCaps(types[k], buttons.data(), &n, pp) == HIDP_STATUS_SUCCESS);
        check(n == buttons.size());
        // Every length from empty to one past the declared one, for short collections; the
        // declared length and a few shorter ones otherwise.
        std::vector<std::size_t> report_lengths;
        // Example: declared length 3 tries lengths 0 to 4, while declared length 40 tries 0, 1, 2,
        // 20, 39 and 40.
        if (lengths[k] <= 16) {
            for (std::size_t l = 0; l <= lengths[k] + 1u; ++l) report_lengths.push_back(l);
        } else {
            report_lengths = {0, 1, 2, lengths[k] / 2u, lengths[k] - 1u, lengths[k]};
        }
        for (std::size_t length : report_lengths) {
            for (const HIDP_BUTTON_CAPS& b : buttons) {
                // Using the length as salt shifts the input differently for each length; value
                // reports add 7 so they differ from button reports of the same length.
                std::vector<char> report = make_report(data, size, length, b.ReportID, length);
                const ULONG room = HidP_MaxUsageListLength(types[k], b.UsagePage, pp);
                std::vector<USAGE> usages(room);
                ULONG count = room;
                // This call uses link collection 0, and the one-slot call below uses the button's
                // own collection, so both forms are run.
                const NTSTATUS s = HidP_GetUsages(types[k], b.UsagePage, 0, usages.data(), &count,
                                                  pp, report.data(), static_cast<ULONG>(length));
                // The count is checked only on success, because a failed call may leave it at any
                // value.
                if (s == HIDP_STATUS_SUCCESS) check(count <= room);
                // Too little room must be reported, never overrun.
                if (room > 0) {
                    // One slot is smaller than the usages a report may set; the status is ignored,
                    // and only a write past the slot would be a fault.
                    std::vector<USAGE> small(1);
                    ULONG one = 1;
                    HidP_GetUsages(types[k], b.UsagePage, b.LinkCollection, small.data(), &one,
                                   pp, report.data(), static_cast<ULONG>(length));
                }
            }
            for (const HIDP_VALUE_CAPS& v : values) {
                std::vector<char> report = make_report(data, size, length, v.ReportID, length + 7);
                // Both ends of a range are read, or the single usage twice.
                for (USAGE u : {v.IsRange ? v.Range.UsageMin : v.NotRange.Usage,
                                v.IsRange ? v.Range.UsageMax : v.NotRange.Usage}) {
                    // Neither output is checked: short reports or unscalable values may make these
                    // calls fail.
                    ULONG raw;
                    LONG scaled;
                    HidP_GetUsageValue(types[k], v.UsagePage, 0, u, &raw, pp, report.data(),
                                       static_cast<ULONG>(length));
                    HidP_GetScaledUsageValue(types[k], v.UsagePage, v.LinkCollection, u, &scaled,
                                             pp, report.data(), static_cast<ULONG>(length));
                }
            }
        }
    }
    hid::free_preparsed_data(pp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const hid::ParseResult r = hid::parse_report_descriptor(data, size);
    // A refused descriptor must carry a reason.
    if (!r.ok) {
        check(!r.error.empty());
        return 0;
    }
    for (const hid::Collection& c : r.descriptor.collections) {
        for (int k = 0; k < hid::kReportKinds; ++k) {
            const auto kind = static_cast<hid::ReportKind>(k);
            // Every declared report id must size its report at no more than 4096 bytes.
            for (std::uint8_t id : c.report_ids[k]) check(c.report_size(kind, id) <= 4096);
        }
        exercise(c, data, size);
    }
    // The first input byte serves as a report id; the lookup's result is ignored, and the call
    // only has to return.
    r.descriptor.collection_for_input(size ? data[0] : 0);
    return 0;
}
