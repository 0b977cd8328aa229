// Mutated real-world descriptors and random reports: the parser and the HidP_* calls either
// work or report an error; they never read or write out of bounds (run under a sanitizer).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "hid/descriptors.h"
#include "platform/hid/hidpi.h"
#include "platform/hid/report_descriptor.h"

namespace {

// Builds preparsed data for one collection and, for each of the three report kinds, fetches every
// button and value cap, then feeds random reports to the readers. Return codes are not checked:
// the checks are the bound on count and whatever the sanitizer catches.
void exercise(const hid::Collection& c, std::mt19937& rng) {
    PHIDP_PREPARSED_DATA pp = hid::make_preparsed_data(c);
    HIDP_CAPS caps;
    ASSERT_EQ(HidP_GetCaps(pp, &caps), HIDP_STATUS_SUCCESS);
    const HIDP_REPORT_TYPE types[] = {HidP_Input, HidP_Output, HidP_Feature};
    const USHORT lengths[] = {caps.InputReportByteLength, caps.OutputReportByteLength,
                              caps.FeatureReportByteLength};
    for (int k = 0; k < 3; ++k) {
        USHORT n = 0;
        // The first call passes a null array so n returns the count; the second runs only when
        // there is something to fill.
        HidP_GetSpecificValueCaps(types[k], 0, 0, 0, nullptr, &n, pp);
        std::vector<HIDP_VALUE_CAPS> values(n);
        if (n) HidP_GetSpecificValueCaps(types[k], 0, 0, 0, values.data(), &n, pp);
        n = 0;
        HidP_GetSpecificButtonCaps(types[k], 0, 0, 0, nullptr, &n, pp);
        std::vector<HIDP_BUTTON_CAPS> buttons(n);
        if (n) HidP_GetSpecificButtonCaps(types[k], 0, 0, 0, buttons.data(), &n, pp);
        // Reports of the declared length and of random shorter lengths.
        for (int round = 0; round < 4; ++round) {
            // Round 0 uses the declared length; the others pick from 0 to length + 1, e.g. a
            // declared 8 gives 0 to 9, so lengths one byte past the declared one come up too.
            const ULONG length = round == 0 ? lengths[k] : rng() % (lengths[k] + 2u);
            // One byte more than length, so report[0] is writable even when length is 0; the
            // readers are still given length.
            std::vector<char> report(length + 1);
            for (char& b : report) b = static_cast<char>(rng());
            for (const HIDP_BUTTON_CAPS& b : buttons) {
                // The first byte is set to the cap's report id so the reader gets past the id
                // check and on to reading fields.
                if (!report.empty()) report[0] = static_cast<char>(b.ReportID);
                const ULONG room = HidP_MaxUsageListLength(types[k], b.UsagePage, pp);
                // One slot more than room; count starts at room and the check below holds the
                // reader to the room it announced.
                std::vector<USAGE> usages(room + 1);
                ULONG count = room;
                HidP_GetUsages(types[k], b.UsagePage, 0, usages.data(), &count, pp,
                               report.data(), length);
                EXPECT_LE(count, room + 0u);
            }
            for (const HIDP_VALUE_CAPS& v : values) {
                if (!report.empty()) report[0] = static_cast<char>(v.ReportID);
                // For a range the last usage of it is read.
                const USAGE u = v.IsRange ? v.Range.UsageMax : v.NotRange.Usage;
                ULONG raw;
                LONG scaled;
                HidP_GetUsageValue(types[k], v.UsagePage, 0, u, &raw, pp, report.data(), length);
                HidP_GetScaledUsageValue(types[k], v.UsagePage, 0, u, &scaled, pp, report.data(),
                                         length);
            }
        }
    }
    hid::free_preparsed_data(pp);
}

TEST(ReportDescriptorFuzz, MutatedDescriptorsNeverBreakTheParserOrTheReaders) {
    // A fixed seed makes every run make the same edits, so a failure reproduces.
    std::mt19937 rng(12345);
    const std::vector<std::uint8_t>* seeds[] = {&hid_test::kMouseWithVendor,
                                                &hid_test::kKeyboardWithConsumerAndVendor,
                                                &hid_test::kVendorNoReportIds};
    int parsed = 0;
    for (int i = 0; i < 3000; ++i) {
        // The seeds are taken in turn, 1000 mutants each.
        std::vector<std::uint8_t> d = *seeds[i % 3];
        // One to four edits, each an overwrite, erase or insert of one byte at a random position.
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = rng() % d.size();
            switch (rng() % 3) {
                case 0: d[at] = static_cast<std::uint8_t>(rng()); break;
                case 1: d.erase(d.begin() + static_cast<long>(at)); break;
                default: d.insert(d.begin() + static_cast<long>(at), static_cast<std::uint8_t>(rng()));
            }
            // Keeps d non-empty so the next rng() % d.size() never divides by zero, e.g. after
            // erasing the only byte of a one-byte vector.
            if (d.empty()) d.push_back(0);
        }
        const hid::ParseResult r = hid::parse_report_descriptor(d);
        if (!r.ok) {
            // A failed parse must still say why.
            EXPECT_FALSE(r.error.empty());
            continue;
        }
        ++parsed;
        for (const hid::Collection& c : r.descriptor.collections) exercise(c, rng);
    }
    EXPECT_GT(parsed, 100);  // the mutations leave enough valid descriptors to exercise readers
}

}  // namespace
