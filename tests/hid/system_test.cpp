// What does not need a simulator: the udev rules shipped for real devices, and enumeration
// over hidraw on whatever machine runs the tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "platform/hid/backend.h"
#include "platform/hid/device_path.h"
#include "platform/hid/devsim_wire.h"
#include "platform/hid/hid.h"

namespace {

TEST(UdevRules, GrantAccessToExactlyTheSupportedIds) {
    std::ifstream in(testpaths::Source("res/udev/70-corvane.rules"));
    ASSERT_TRUE(in) << "rules file missing";
    // Every rule line must have exactly this shape, with lowercase four-digit hex ids and the
    // uaccess tag, and nothing before or after.
    const std::regex rule(
        R"re(^ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})", TAG\+="uaccess"$)re");
    std::set<std::pair<std::string, std::string>> ids;
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        // rfind at position 0 is a prefix test. Only lines starting with ATTRS count as rules, so
        // comments and blank lines pass unchecked.
        if (line.rfind("ATTRS", 0) == 0) {
            ASSERT_TRUE(std::regex_match(line, m, rule)) << line;
            // emplace returns false in .second when the pair was already present.
            EXPECT_TRUE(ids.emplace(m[1], m[2]).second) << "duplicate: " << line;
        }
    }
    const std::set<std::pair<std::string, std::string>> expected = {
        {"36a7", "a888"}, {"36a7", "a887"}, {"320f", "1004"}, {"0c76", "1630"}, {"1a86", "fe07"},
    };
    // Comparing whole sets fails on a missing id and on an extra one alike.
    EXPECT_EQ(ids, expected);
}

TEST(HidrawEnumeration, SucceedsAndListsOnlyParsablePaths) {
    const char* saved = std::getenv(devsim_wire::kSocketEnv);
    // The value is copied because unsetenv may invalidate the pointer getenv returned.
    const std::string keep = saved ? saved : "";
    ::unsetenv(devsim_wire::kSocketEnv);
    // With the socket variable gone and the backend reset, enumeration goes to hidraw instead of
    // the simulator.
    hid::reset_backend_for_testing();
    GUID guid;
    HidD_GetHidGuid(&guid);
    HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set, INVALID_HANDLE_VALUE) << hid::LastErrorText(nullptr);
    // On a machine with no HID devices the loop ends at once and the test still passes, since it
    // only checks that enumeration succeeds and that listed paths parse.
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &data)) break;
        std::vector<std::uint8_t> storage(1024);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
        detail->cbSize = sizeof *detail;
        ASSERT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, 1024, nullptr, nullptr));
        EXPECT_TRUE(hid::parse_device_path(detail->DevicePath).has_value());
    }
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    // The variable is restored only if it existed, and the backend is reset again so it follows
    // the restored setting.
    if (saved) ::setenv(devsim_wire::kSocketEnv, keep.c_str(), 1);
    hid::reset_backend_for_testing();
}

}  // namespace
