// One case per captured descriptor in data/: it parses, and each top-level collection has the
// usage, report lengths and report ids its .expected file gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "hid/descriptors.h"
#include "platform/hid/report_descriptor.h"

namespace {

// Collects the stem of every .rdesc file in the data folder and sorts them, so the instantiated
// case names come out in a stable order whatever order the directory is listed in. A stem without
// its .expected partner still becomes a case and fails at the ASSERT below.
std::vector<std::string> captured() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(CORVANE_HID_TEST_DATA))
        if (e.path().extension() == ".rdesc") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CapturedDescriptor : public ::testing::TestWithParam<std::string> {};

TEST_P(CapturedDescriptor, ParsesToTheExpectedCollections) {
    const hid::ParseResult r = hid::parse_report_descriptor(hid_test::load_descriptor(GetParam()));
    ASSERT_TRUE(r.ok) << r.error;
    std::ifstream in(hid_test::data_path(GetParam() + ".expected"));
    ASSERT_TRUE(in) << "no " << GetParam() << ".expected";
    std::string line;
    std::size_t index = 0;
    while (std::getline(in, line)) {
        // Blank lines and '#' lines do not advance index, so the n-th data line describes the n-th
        // top-level collection.
        if (line.empty() || line[0] == '#') continue;
        ASSERT_LT(index, r.descriptor.collections.size()) << line;
        const hid::Collection& c = r.descriptor.collections[index++];
        std::istringstream s(line);
        std::string word;
        unsigned page = 0, usage = 0, length[3] = {};
        // A data line is: page and usage in hex, then three word/number pairs for the input,
        // output and feature lengths in decimal, then one word and the report ids.
        s >> std::hex >> page >> usage >> std::dec;
        for (unsigned& l : length) s >> word >> l;
        std::vector<unsigned> ids;
        s >> word;
        for (unsigned id; s >> id;) ids.push_back(id);
        SCOPED_TRACE(line);
        EXPECT_EQ(c.usage_page, page);
        EXPECT_EQ(c.usage, usage);
        for (int k = 0; k < hid::kReportKinds; ++k) EXPECT_EQ(c.report_length[k], length[k]);
        // Ids are merged across the three kinds without duplicates and sorted, so an id used by
        // both input and feature counts once and the .expected list must be ascending.
        std::vector<unsigned> declared;
        for (int k = 0; k < hid::kReportKinds; ++k)
            for (std::uint8_t id : c.report_ids[k])
                if (std::find(declared.begin(), declared.end(), id) == declared.end())
                    declared.push_back(id);
        std::sort(declared.begin(), declared.end());
        EXPECT_EQ(declared, ids);
    }
    // Fails when the parser finds more collections than the file has data lines.
    EXPECT_EQ(index, r.descriptor.collections.size());
}

INSTANTIATE_TEST_SUITE_P(Data, CapturedDescriptor, ::testing::ValuesIn(captured()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
