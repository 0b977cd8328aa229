// Enumeration kept current by the simulator's plug and unplug events: every scan sees what is
// plugged at that moment, and a scan pass (listing, then a presence check of each device) opens
// no connection of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/backend.h"
#include "platform/hid/devsim_wire.h"
#include "platform/hid/hid.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace {

// Each test runs a real sim::Server on a socket in its own temporary directory. The environment
// variable points the HID backend at that socket, and the backend is reset so it connects afresh.
class HidHotplug : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/hidplugXXXXXX";
        dir_ = ::mkdtemp(dir);
        start_server();
        ::setenv(devsim_wire::kSocketEnv, server_->socketPath().c_str(), 1);
        // The reset comes after setenv, so the backend picks up this test's socket.
        hid::reset_backend_for_testing();
    }
    void TearDown() override {
        server_.reset();
        ::unsetenv(devsim_wire::kSocketEnv);
        hid::reset_backend_for_testing();
        // The socket file is removed in case it is still there, because rmdir only removes an
        // empty directory.
        std::remove((dir_ + "/devsim.sock").c_str());
        ::rmdir(dir_.c_str());
    }

    void start_server() {
        server_ = std::make_unique<sim::Server>(simulator_);
        std::string error;
        // A fatal assertion in this void helper returns only from the helper, not from the calling
        // test.
        ASSERT_TRUE(server_->start(dir_ + "/devsim.sock", &error)) << error;
    }

    // The paths of one scan, or {"failed"} when the scan itself fails.
    static std::vector<std::wstring> paths() {
        // The scan stops at the first index where SetupDiEnumDeviceInterfaces fails. An interface
        // whose detail fails to fit in the 1024-byte buffer is left out of the result.
        GUID guid;
        HidD_GetHidGuid(&guid);
        HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr,
                                            DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (set == INVALID_HANDLE_VALUE) return {L"failed"};
        std::vector<std::wstring> found;
        for (DWORD i = 0;; ++i) {
            SP_DEVICE_INTERFACE_DATA data{};
            data.cbSize = sizeof data;
            if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &data)) break;
            std::vector<std::uint8_t> storage(1024);
            auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
            // cbSize must be the size of the fixed struct, not the size of the buffer.
            detail->cbSize = sizeof *detail;
            if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, 1024, nullptr, nullptr))
                found.emplace_back(detail->DevicePath);
        }
        SetupDiDestroyDeviceInfoList(set);
        return found;
    }

    // The presence check of a scan pass: an open without access, closed at once.
    static bool present(const std::wstring& path) {
        // Access 0 checks presence without asking for read or write rights. Any failure other than
        // ERROR_FILE_NOT_FOUND fails the test.
        HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
            return false;
        }
        CloseHandle(h);
        return true;
    }

    // How many paths of a scan belong to the device.
    static long count_of(const std::vector<std::wstring>& found, sim::DeviceId device) {
        // The trailing dot keeps ids apart: for device 7 the mark is "#devsim.7.", which does not
        // match a path containing "#devsim.17.".
        const std::wstring mark = L"#devsim." + std::to_wstring(device) + L".";
        return std::count_if(found.begin(), found.end(), [&](const std::wstring& p) {
            return p.find(mark) != std::wstring::npos;
        });
    }

    sim::Simulator simulator_;
    std::unique_ptr<sim::Server> server_;
    std::string dir_;
};

TEST_F(HidHotplug, PlugUnplugAndReplugAreEachSeenByTheNextScan) {
    const sim::DeviceId headset = simulator_.plug(sim::models::headset());
    // By the expectations that follow, a headset shows up as one path and a mouseOnCable as five.
    ASSERT_EQ(paths().size(), 1u);

    const sim::DeviceId mouse = simulator_.plug(sim::models::mouseOnCable());
    std::vector<std::wstring> found = paths();
    EXPECT_EQ(count_of(found, mouse), 5);
    EXPECT_EQ(count_of(found, headset), 1);

    const std::vector<std::wstring> plugged = found;
    ASSERT_TRUE(simulator_.unplug(mouse));
    // After the unplug, the headset's path must still open, and every mouse path must fail with
    // file not found.
    for (const std::wstring& path : plugged)
        EXPECT_EQ(present(path), count_of({path}, headset) == 1);
    found = paths();
    EXPECT_EQ(count_of(found, mouse), 0);
    EXPECT_EQ(count_of(found, headset), 1);

    const sim::DeviceId again = simulator_.plug(sim::models::mouseOnCable());
    ASSERT_NE(again, mouse);  // a re-plugged device comes back under a new id
    found = paths();
    EXPECT_EQ(count_of(found, again), 5);
    EXPECT_EQ(count_of(found, mouse), 0);
    // Six paths: the five of the re-plugged mouse plus the headset.
    EXPECT_EQ(found.size(), 6u);
}

TEST_F(HidHotplug, ScansOpenNoConnectionOfTheirOwn) {
    simulator_.plug(sim::models::mouseOnCable());
    ASSERT_EQ(paths().size(), 5u);
    const int after_first = server_->acceptedConnections();
    // Ten more scan passes, each with presence checks, follow, and the connection count must not
    // move.
    EXPECT_EQ(after_first, 1);  // the one the event list comes over
    for (int pass = 0; pass < 10; ++pass) {
        const std::vector<std::wstring> found = paths();
        EXPECT_EQ(found.size(), 5u);
        for (const std::wstring& path : found) EXPECT_TRUE(present(path));
    }
    // A plug is taken in over the same connection.
    simulator_.plug(sim::models::headset());
    EXPECT_EQ(paths().size(), 6u);
    EXPECT_EQ(server_->acceptedConnections(), after_first);
}

TEST_F(HidHotplug, ScansFromSeveralThreadsWhileADeviceComesAndGoes) {
    simulator_.plug(sim::models::headset());
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> scanners;
    for (int t = 0; t < 3; ++t)
        scanners.emplace_back([&] {
            while (!done) {
                const std::size_t n = paths().size();
                // A scanner must see either the plug or the unplug as a whole, never part of the
                // mouse's five interfaces.
                if (n != 1 && n != 6) ++bad;  // the headset alone, or with the whole mouse
            }
        });
    sim::DeviceId mouse = 0;
    for (int i = 0; i < 20; ++i) {
        mouse = simulator_.plug(sim::models::mouseOnCable());
        // The main thread checks each change straight away, while the scanners are still running.
        EXPECT_EQ(count_of(paths(), mouse), 5);
        simulator_.unplug(mouse);
        EXPECT_EQ(count_of(paths(), mouse), 0);
    }
    done = true;
    for (std::thread& t : scanners) t.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(paths().size(), 1u);
}

TEST_F(HidHotplug, ARestartedServerIsFoundAgain) {
    simulator_.plug(sim::models::headset());
    ASSERT_EQ(paths().size(), 1u);
    server_.reset();
    // With the server gone, the scan itself fails.
    EXPECT_EQ(paths(), std::vector<std::wstring>{L"failed"});
    start_server();
    simulator_.plug(sim::models::headset());
    // The simulator outlives the server, so the first headset is still plugged and the new one
    // makes two.
    EXPECT_EQ(paths().size(), 2u);
}

}  // namespace
