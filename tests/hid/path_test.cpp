/*
 * Checks the HID device-path codec in both directions. format_device_path must give exactly the
 * expected text for each set of parts, and parse_device_path must return the same parts from that
 * text. hex_after_marker must read the ids the way callers scan raw paths. Markers and hex digits
 * are written in lowercase, while lookup ignores case. Empty, non-HID or damaged paths must parse
 * to nothing.
 */
#include <gtest/gtest.h>

#include "platform/hid/device_path.h"

namespace {

TEST(DevicePath, FormatsLowercaseMarkersAndParsesBack) {
    struct Case {
        hid::PathParts parts;
        const wchar_t* path;
    };
    // Each case drops a different optional part: both interface and collection, only the
    // collection, or neither. The last case shows two-digit hex, where 0x12 gives mi_12 and 0x0A
    // gives col0a.
    const Case cases[] = {
        {{0x36A7, 0xA888, 1, 4, "hidraw3"},
         L"\\\\?\\hid#vid_36a7&pid_a888&mi_01&col04#hidraw3#{4d1e55b2-f16f-11cf-88cb-001111000030}"},
        {{0x0C76, 0x1630, 3, std::nullopt, "devsim.2.3"},
         L"\\\\?\\hid#vid_0c76&pid_1630&mi_03#devsim.2.3#{4d1e55b2-f16f-11cf-88cb-001111000030}"},
        {{0x1A86, 0xFE07, std::nullopt, std::nullopt, "hidraw10"},
         L"\\\\?\\hid#vid_1a86&pid_fe07#hidraw10#{4d1e55b2-f16f-11cf-88cb-001111000030}"},
        {{0xABCD, 0x0001, 0x12, 0x0A, "x"},
         L"\\\\?\\hid#vid_abcd&pid_0001&mi_12&col0a#x#{4d1e55b2-f16f-11cf-88cb-001111000030}"},
    };
    for (const Case& c : cases) {
        const std::wstring path = hid::format_device_path(c.parts);
        EXPECT_EQ(path, c.path);
        const auto back = hid::parse_device_path(path);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->vendor_id, c.parts.vendor_id);
        EXPECT_EQ(back->product_id, c.parts.product_id);
        EXPECT_EQ(back->interface_number, c.parts.interface_number);
        EXPECT_EQ(back->collection, c.parts.collection);
        EXPECT_EQ(back->instance, c.parts.instance);
        // What the callers' own parsers read from it.
        EXPECT_EQ(hid::hex_after_marker(path, L"vid_"), c.parts.vendor_id);
        EXPECT_EQ(hid::hex_after_marker(path, L"pid_"), c.parts.product_id);
        EXPECT_EQ(hid::hex_after_marker(path, L"&mi_"), c.parts.interface_number.value_or(0));
        EXPECT_EQ(hid::hex_after_marker(path, L"&col"), c.parts.collection.value_or(0));
    }
}

TEST(DevicePath, MarkersAreFoundWithoutRegardToCase) {
    EXPECT_EQ(hid::hex_after_marker(L"\\\\?\\HID#VID_36A7&PID_A888&MI_01&COL0A#x", L"&mi_"), 1u);
    EXPECT_EQ(hid::hex_after_marker(L"\\\\?\\HID#VID_36A7&PID_A888&MI_01&COL0A#x", L"&col"), 10u);
    // A path without the marker also yields 0, the same value a real zero would give.
    EXPECT_EQ(hid::hex_after_marker(L"no markers here", L"vid_"), 0u);
}

TEST(DevicePath, ForeignOrDamagedPathsAreRefused) {
    // Each entry breaks one rule: it is empty, it is not a Windows-style path, it has no class
    // suffix, it has a non-hex g in the vendor id, it has collection 0, its instance is empty, or
    // its instance contains a slash.
    const wchar_t* bad[] = {
        L"",
        L"/dev/hidraw0",
        L"\\\\?\\hid#vid_36a7&pid_a888#hidraw3",                                   // no class
        L"\\\\?\\hid#vid_36g7&pid_a888#hidraw3#{4d1e55b2-f16f-11cf-88cb-001111000030}",  // hex
        L"\\\\?\\hid#vid_36a7&pid_a888&col00#h#{4d1e55b2-f16f-11cf-88cb-001111000030}",  // col 0
        L"\\\\?\\hid#vid_36a7&pid_a888##{4d1e55b2-f16f-11cf-88cb-001111000030}",   // no instance
        L"\\\\?\\hid#vid_36a7&pid_a888#../x#{4d1e55b2-f16f-11cf-88cb-001111000030}",  // slash
    };
    for (const wchar_t* p : bad) EXPECT_FALSE(hid::parse_device_path(p).has_value()) << p;
}

}  // namespace
