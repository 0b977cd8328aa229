// Report descriptors shaped like those of real devices, kept as data files in data/ (hex bytes,
// '#' starts a comment): <vid>_<pid>_mi<NN>.rdesc, or a descriptive name for hand-written cases,
// with <same>.expected giving per top-level collection: usage page, usage, report byte lengths
// and report ids.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#ifndef CORVANE_HID_TEST_DATA
#error "CORVANE_HID_TEST_DATA must name the tests/hid/data folder"
#endif

namespace hid_test {

inline std::string data_path(const std::string& file) {
    return std::string(CORVANE_HID_TEST_DATA) + "/" + file;
}

// The bytes of data/<name>.rdesc. A missing or malformed fixture stops the test program.
inline std::vector<std::uint8_t> load_descriptor(const std::string& name) {
    std::ifstream in(data_path(name + ".rdesc"));
    if (!in) {
        std::fprintf(stderr, "fixture %s.rdesc missing\n", name.c_str());
        std::abort();
    }
    std::vector<std::uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::size_t i = 0;
        while (i < line.size()) {
            if (std::isspace(static_cast<unsigned char>(line[i]))) {
                ++i;
                continue;
            }
            if (i + 1 >= line.size() || !std::isxdigit(static_cast<unsigned char>(line[i])) ||
                !std::isxdigit(static_cast<unsigned char>(line[i + 1]))) {
                std::fprintf(stderr, "fixture %s.rdesc: bad byte in \"%s\"\n", name.c_str(),
                             line.c_str());
                std::abort();
            }
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(i, 2), nullptr, 16)));
            i += 2;
        }
    }
    return bytes;
}

// A boot mouse without report ids.
inline const std::vector<std::uint8_t> kPlainMouse = load_descriptor("36a7_a888_mi00");
// Mouse (id 1), consumer control (id 3) and the vendor command collection (id 4, 64 bytes).
inline const std::vector<std::uint8_t> kMouseWithVendor = load_descriptor("36a7_a888_mi01");
// Keyboard (id 1) with LEDs, consumer control (id 3), vendor input (id 4) and feature (id 5).
inline const std::vector<std::uint8_t> kKeyboardWithConsumerAndVendor =
    load_descriptor("36a7_a890_mi01");
// No report ids: 512-byte input and output, 64-byte feature.
inline const std::vector<std::uint8_t> kVendorNoReportIds = load_descriptor("1a86_fe07_mi00");
// Pen with a 64-bit serial number between 16-bit fields; 64- and 256-bit features.
inline const std::vector<std::uint8_t> kWideFields = load_descriptor("wide_fields");
// Undefined main items: tag 13 at byte 24, trailing zero bytes (tag 0) at 39 and 40.
inline const std::vector<std::uint8_t> kUndefinedMainItems = load_descriptor("undefined_main_items");

}  // namespace hid_test
