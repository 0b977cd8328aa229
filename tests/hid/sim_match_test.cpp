// The HID layer against the real simulator over its socket: every interface of the configurator's
// match table is found with the identifying values the scan reads (ids from the attributes,
// interface and collection numbers from the path, usage page and usage from the caps).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/hid/backend.h"
#include "platform/hid/device_path.h"
#include "platform/hid/devsim_wire.h"
#include "platform/hid/hid.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace {

// One interface as scan() sees it. The defaulted equality lets std::count match a row field by
// field.
struct Seen {
    std::uint16_t vid, pid, mi, col, page, usage;
    bool operator==(const Seen&) const = default;
};

class HidOverSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in this buffer in place, and its result is copied into dir_
        // before the buffer goes out of scope.
        char dir[] = "/tmp/hidsimXXXXXX";
        dir_ = ::mkdtemp(dir);
        server_ = std::make_unique<sim::Server>(simulator_);
        std::string error;
        ASSERT_TRUE(server_->start(dir_ + "/devsim.sock", &error)) << error;
        ::setenv(devsim_wire::kSocketEnv, server_->socketPath().c_str(), 1);
        // The reset comes after setenv, so the next HID call sees the simulator socket rather than
        // whatever the backend used before.
        hid::reset_backend_for_testing();
    }
    void TearDown() override {
        // The server is stopped first so its socket file can then be removed, and rmdir only
        // succeeds on the emptied directory.
        server_.reset();
        ::unsetenv(devsim_wire::kSocketEnv);
        // Resetting again keeps later tests from reusing a backend tied to this socket.
        hid::reset_backend_for_testing();
        std::remove((dir_ + "/devsim.sock").c_str());
        ::rmdir(dir_.c_str());
    }

    // Enumerates every present HID interface, fetches its path, opens it for reading, then reads
    // its attributes and caps. An interface whose detail cannot be fetched is skipped silently.
    // One that will not open is reported as a test failure and skipped.
    std::vector<Seen> scan() {
        std::vector<Seen> seen;
        GUID guid;
        HidD_GetHidGuid(&guid);
        HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr,
                                            DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        EXPECT_NE(set, INVALID_HANDLE_VALUE) << hid::LastErrorText(nullptr);
        for (DWORD i = 0;; ++i) {
            SP_DEVICE_INTERFACE_DATA data{};
            data.cbSize = sizeof data;
            if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &data)) break;
            // A fixed 1024-byte buffer holds the variable-length detail record. cbSize is set to
            // the size of the fixed structure, as SetupAPI expects, not to the size of the buffer.
            std::vector<std::uint8_t> storage(1024);
            auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
            detail->cbSize = sizeof *detail;
            if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, 1024, nullptr, nullptr))
                continue;
            const std::wstring path = detail->DevicePath;
            HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
            EXPECT_NE(h, INVALID_HANDLE_VALUE) << hid::LastErrorText(nullptr);
            if (h == INVALID_HANDLE_VALUE) continue;
            HIDD_ATTRIBUTES a{};
            a.Size = sizeof a;
            PHIDP_PREPARSED_DATA pp = nullptr;
            HIDP_CAPS caps{};
            EXPECT_TRUE(HidD_GetAttributes(h, &a));
            EXPECT_TRUE(HidD_GetPreparsedData(h, &pp));
            EXPECT_EQ(HidP_GetCaps(pp, &caps), HIDP_STATUS_SUCCESS);
            // The preparsed data is freed and the handle closed before the next interface, so no
            // loop pass leaves anything open.
            HidD_FreePreparsedData(pp);
            CloseHandle(h);
            // Interface and collection numbers come from the path text, not from the device. A
            // path without &mi_ or &col gives 0 for that field.
            seen.push_back({a.VendorID, a.ProductID,
                            static_cast<std::uint16_t>(hid::hex_after_marker(path, L"&mi_")),
                            static_cast<std::uint16_t>(hid::hex_after_marker(path, L"&col")),
                            caps.UsagePage, caps.Usage});
        }
        SetupDiDestroyDeviceInfoList(set);
        return seen;
    }

    sim::Simulator simulator_;
    std::unique_ptr<sim::Server> server_;
    std::string dir_;
};

TEST_F(HidOverSimulator, EveryMatchTableInterfaceIsFoundOnce) {
    simulator_.plug(sim::models::mouseOnCable());
    simulator_.plug(sim::models::mouseReceiver());
    simulator_.plug(sim::models::mousePad());
    simulator_.plug(sim::models::headset());
    const std::vector<Seen> seen = scan();
    // The rows of the match table that carry real ids: vid, pid, interface, collection, usage
    // page, usage.
    const Seen rows[] = {
        {0x36A7, 0xA888, 1, 4, 0xFF1C, 0x92}, {0x36A7, 0xA888, 1, 3, 0x000C, 0x01},
        {0x36A7, 0xA887, 0, 5, 0xFF1C, 0x92}, {0x36A7, 0xA887, 0, 4, 0x000C, 0x01},
        {0x320F, 0x1004, 1, 4, 0xFF1C, 0x92}, {0x320F, 0x1004, 1, 3, 0x000C, 0x01},
        {0x0C76, 0x1630, 3, 0, 0x000C, 0x01},
    };
    // Each row must match exactly once, so a missing interface and a duplicated one both fail.
    // Interfaces that appear in no row are not checked.
    for (const Seen& row : rows)
        EXPECT_EQ(std::count(seen.begin(), seen.end(), row), 1)
            << std::hex << row.vid << ":" << row.pid << " mi " << row.mi << " col " << row.col;
}

TEST_F(HidOverSimulator, HeadsetLedReportReachesTheDeviceWhole) {
    const sim::DeviceId headset = simulator_.plug(sim::models::headset());
    // The headset has one collection on interface 3: no "&col" in its path.
    const std::wstring found = L"\\\\?\\hid#vid_0c76&pid_1630&mi_03#devsim." +
                               std::to_wstring(headset) +
                               L".3#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    // Opening a path built by hand from the plug id also checks the instance format
    // devsim.<id>.<interface>. Write access is requested because an output report is sent.
    HANDLE h = CreateFileW(found.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << hid::LastErrorText(nullptr);
    // The report is 17 bytes: eleven given and six zero. A report cut short or padded would not
    // compare equal.
    std::uint8_t led[17] = {0xFF, 0x22, 0xAA, 0x00, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_TRUE(HidD_SetOutputReport(h, led, sizeof led)) << hid::LastErrorText(h);
    CloseHandle(h);
    bool seen = false;
    // Each output record on interface 3 overwrites seen, so the last such record decides the
    // result.
    for (const sim::TrafficRecord& r : simulator_.traffic(headset))
        if (r.kind == sim::ReportKind::Output && r.interfaceNumber == 3)
            seen = r.bytes == sim::Bytes(led, led + sizeof led);
    EXPECT_TRUE(seen);
}

}  // namespace
