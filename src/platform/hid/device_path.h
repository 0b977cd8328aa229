// Device interface paths: one per top-level collection, shaped like the HID class driver's
// paths so that code searching them for "vid_", "pid_", "&mi_" and "&col" (without regard to
// case) reads the right numbers:
//   \\?\hid#vid_36a7&pid_a888&mi_01&col04#<instance>#{4d1e55b2-f16f-11cf-88cb-001111000030}
// Hex digits are lowercase; "&mi_NN" is present for an interface of a multi-interface USB
// device, "&colNN" (01-based) only when the interface has several top-level collections. The
// instance names the backend's node ("hidraw3", "devsim.7.1") so the path can be opened again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hid {

struct PathParts {
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::optional<std::uint8_t> interface_number;  // written as &mi_NN when set
    std::optional<std::uint8_t> collection;        // 1-based; written as &colNN when set
    std::string instance;                          // no '#', '&' or '\\'
};

std::wstring format_device_path(const PathParts& parts);

// Parses a path made by format_device_path; nullopt for anything else.
std::optional<PathParts> parse_device_path(const std::wstring& path);

// The hexadecimal number right after the first occurrence of `marker` (matched without regard
// to case), as the path parsers of the system's callers read it; 0 when the marker is missing.
std::uint32_t hex_after_marker(const std::wstring& path, const std::wstring& marker);

}  // namespace hid
