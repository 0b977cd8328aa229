// The HID layer against a fake simulator server: enumeration, opening, routing of input
// reports, reads with time-out and abort, writes, feature reports and disconnects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "hid/descriptors.h"
#include "hid/fake_devsim.h"
#include "platform/hid/backend.h"
#include "platform/hid/hid.h"
#include "platform/win32/sync.h"
#include "platform/win32/trace.h"

namespace {

using hid_test::FakeDevsim;
namespace w = devsim_wire;

constexpr DWORD kLong = 10000;  // a wait that should never run out


// Paths as enumeration gives them: vendor and product, mi_NN when the device has more than one
// interface, colNN when the interface has more than one top-level collection, then
// devsim.<device>.<interface>.
const wchar_t kMouseCol01[] =
    L"\\\\?\\hid#vid_36a7&pid_a888&mi_01&col01#devsim.1.1#{4d1e55b2-f16f-11cf-88cb-001111000030}";
const wchar_t kVendorCol03[] =
    L"\\\\?\\hid#vid_36a7&pid_a888&mi_01&col03#devsim.1.1#{4d1e55b2-f16f-11cf-88cb-001111000030}";
const wchar_t kBootDevice[] =
    L"\\\\?\\hid#vid_1a86&pid_fe07#devsim.2.0#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// The first byte is the report id and the rest is fill; size must be at least 1, as r[0] is
// written.
std::vector<std::uint8_t> report(std::size_t size, std::uint8_t first, std::uint8_t fill) {
    std::vector<std::uint8_t> r(size, fill);
    r[0] = first;
    return r;
}

class HidOverDevsim : public ::testing::Test {
protected:
    // Device 1 has interfaces 0 and 1, device 2 only interface 0. The environment variable points
    // the HID layer at the fake's socket, and the backend is reset so it connects to this server
    // rather than keep state from an earlier test.
    void SetUp() override {
        server_ = std::make_unique<FakeDevsim>(std::vector<hid_test::FakeDevice>{
            {1, 0x36A7, 0xA888, 0x0100, "Mouse", {{0, hid_test::kPlainMouse}, {1, hid_test::kMouseWithVendor}}},
            {2, 0x1A86, 0xFE07, 0x0200, "", {{0, hid_test::kVendorNoReportIds}}},
        });
        ::setenv(w::kSocketEnv, server_->path().c_str(), 1);
        hid::reset_backend_for_testing();
        // An auto-reset event, initially unset, shared by the overlapped calls of a test: each
        // completion is consumed by the one wait that sees it.
        event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }

    // Handles still open are closed before the server is destroyed, and the backend is reset again
    // so no state reaches the next test.
    void TearDown() override {
        for (HANDLE h : handles_) CloseHandle(h);
        CloseHandle(event_);
        server_.reset();
        ::unsetenv(w::kSocketEnv);
        hid::reset_backend_for_testing();
    }

    // Handles that open are recorded so TearDown closes any the test leaves; failed opens are not.
    HANDLE open(const wchar_t* path, DWORD access = GENERIC_READ | GENERIC_WRITE) {
        HANDLE h = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (h != INVALID_HANDLE_VALUE) handles_.push_back(h);
        return h;
    }

    // The handle leaves the list first so TearDown does not close it a second time.
    void close(HANDLE h) {
        std::erase(handles_, h);
        CloseHandle(h);
    }

    // The SetupDi sequence a caller runs: get the set for the HID interface class, enumerate by
    // index until ERROR_NO_MORE_ITEMS, ask the detail size with a null buffer, which must fail
    // with ERROR_INSUFFICIENT_BUFFER, then fetch the path.
    std::vector<std::wstring> enumerate() {
        GUID guid;
        HidD_GetHidGuid(&guid);
        HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr,
                                            DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        EXPECT_NE(set, INVALID_HANDLE_VALUE);
        std::vector<std::wstring> paths;
        for (DWORD i = 0;; ++i) {
            SP_DEVICE_INTERFACE_DATA data{};
            data.cbSize = sizeof data;
            if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &data)) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
                break;
            }
            DWORD needed = 0;
            EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &needed, nullptr));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
            std::vector<std::uint8_t> storage(needed);
            auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
            detail->cbSize = 6;  // what a 32-bit caller writes
            EXPECT_TRUE(SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, nullptr));
            paths.emplace_back(detail->DevicePath);
        }
        EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
        return paths;
    }

    // One overlapped read bounded by a time-out, as a channel reads: false on time-out (after
    // cancelling the transfer) or failure.
    bool read(HANDLE h, std::vector<std::uint8_t>& buffer, DWORD timeout, DWORD* error = nullptr) {
        OVERLAPPED ov{};
        ov.hEvent = event_;
        DWORD n = 0;
        if (!ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &n, &ov) &&
            GetLastError() != ERROR_IO_PENDING) {
            if (error) *error = GetLastError();
            return false;
        }
        // When the event is not set in time, the transfer is cancelled and must then report
        // aborted with 0 bytes moved; the caller sees ERROR_TIMEOUT.
        if (WaitForSingleObject(event_, timeout) != WAIT_OBJECT_0) {
            CancelIo(h);
            EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, FALSE));
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
            EXPECT_EQ(n, 0u);
            if (error) *error = ERROR_TIMEOUT;
            return false;
        }
        const BOOL ok = GetOverlappedResult(h, &ov, &n, TRUE);
        if (error) *error = ok ? 0 : GetLastError();
        // On success the buffer shrinks to the bytes received, so callers compare whole vectors.
        if (ok) buffer.resize(n);
        return ok;
    }

    std::unique_ptr<FakeDevsim> server_;
    HANDLE event_ = nullptr;
    std::vector<HANDLE> handles_;
};

// Interface 0 of device 1 has one collection and no colNN; interface 1 has three, col01 to col03;
// device 2 has a single interface and no mi_NN.
TEST_F(HidOverDevsim, EnumerationGivesOneInterfacePerTopLevelCollection) {
    const std::wstring suffix = L"#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    const std::vector<std::wstring> expected = {
        L"\\\\?\\hid#vid_36a7&pid_a888&mi_00#devsim.1.0" + suffix,
        L"\\\\?\\hid#vid_36a7&pid_a888&mi_01&col01#devsim.1.1" + suffix,
        L"\\\\?\\hid#vid_36a7&pid_a888&mi_01&col02#devsim.1.1" + suffix,
        L"\\\\?\\hid#vid_36a7&pid_a888&mi_01&col03#devsim.1.1" + suffix,
        L"\\\\?\\hid#vid_1a86&pid_fe07#devsim.2.0" + suffix,
    };
    EXPECT_EQ(enumerate(), expected);
}

TEST_F(HidOverDevsim, OpenedCollectionGivesAttributesCapsAndStrings) {
    HANDLE h = open(kVendorCol03);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << hid::LastErrorText(nullptr);
    // Size must be set before the call.
    HIDD_ATTRIBUTES a{};
    a.Size = sizeof a;
    ASSERT_TRUE(HidD_GetAttributes(h, &a));
    EXPECT_EQ(a.VendorID, 0x36A7);
    EXPECT_EQ(a.ProductID, 0xA888);
    EXPECT_EQ(a.VersionNumber, 0x0100);
    PHIDP_PREPARSED_DATA pp = nullptr;
    ASSERT_TRUE(HidD_GetPreparsedData(h, &pp));
    HIDP_CAPS caps;
    ASSERT_EQ(HidP_GetCaps(pp, &caps), HIDP_STATUS_SUCCESS);
    EXPECT_EQ(caps.UsagePage, 0xFF1C);
    EXPECT_EQ(caps.Usage, 0x92);
    EXPECT_EQ(caps.InputReportByteLength, 64);
    EXPECT_EQ(caps.OutputReportByteLength, 64);
    EXPECT_TRUE(HidD_FreePreparsedData(pp));
    wchar_t name[32];
    // sizeof name is the buffer size in bytes, 64, not a count of wide characters.
    ASSERT_TRUE(HidD_GetProductString(h, name, sizeof name));
    EXPECT_STREQ(name, L"Mouse");

    // A presence probe with no access works on a present path only.
    HANDLE probe = open(kVendorCol03, 0);
    ASSERT_NE(probe, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(HidD_GetAttributes(probe, &a));
    std::uint8_t buf[64] = {4};
    // Access 0 allows attribute queries, but a write fails with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(WriteFile(probe, buf, 64, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(HidOverDevsim, OpeningAPathThatIsNotPresentFails) {
    // A device number with no device, a collection past the three, a product id not present, and a
    // path that is no HID path; each fails with ERROR_FILE_NOT_FOUND and leaves error text other
    // than "Success".
    const wchar_t* paths[] = {
        L"\\\\?\\hid#vid_36a7&pid_a888&mi_01&col01#devsim.9.1#{4d1e55b2-f16f-11cf-88cb-001111000030}",
        L"\\\\?\\hid#vid_36a7&pid_a888&mi_01&col04#devsim.1.1#{4d1e55b2-f16f-11cf-88cb-001111000030}",
        L"\\\\?\\hid#vid_36a7&pid_a889&mi_01&col01#devsim.1.1#{4d1e55b2-f16f-11cf-88cb-001111000030}",
        L"C:\\Windows\\win.ini",
    };
    for (const wchar_t* p : paths) {
        EXPECT_EQ(open(p), INVALID_HANDLE_VALUE) << p;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << p;
        EXPECT_NE(hid::LastErrorText(nullptr), "Success");
    }
}

TEST_F(HidOverDevsim, WritesGoOutWithTheExactBytes) {
    HANDLE h = open(kVendorCol03);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::uint8_t> out = report(64, 0x04, 0x00);
    out[1] = 0x5A;
    out[2] = 0x01;
    out[63] = 0xEE;
    OVERLAPPED ov{};
    ov.hEvent = event_;
    DWORD n = 0;
    // WriteFile returns TRUE here and the event is still set for the completion.
    ASSERT_TRUE(WriteFile(h, out.data(), 64, &n, &ov)) << hid::LastErrorText(h);
    EXPECT_EQ(WaitForSingleObject(event_, kLong), WAIT_OBJECT_0);
    ASSERT_TRUE(GetOverlappedResult(h, &ov, &n, TRUE));
    EXPECT_EQ(n, 64u);

    std::vector<std::uint8_t> led = report(64, 0x04, 0x11);
    // Goes to the server as a separate message type from the WriteFile above.
    ASSERT_TRUE(HidD_SetOutputReport(h, led.data(), 64));

    // Refused before anything is sent: short buffer, a report id that is not this
    // collection's output report.
    EXPECT_FALSE(WriteFile(h, out.data(), 63, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
    std::vector<std::uint8_t> foreign = report(64, 0x01, 0);
    EXPECT_FALSE(WriteFile(h, foreign.data(), 64, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_NE(hid::LastErrorText(h).find("report id 1"), std::string::npos);

    // Only the two accepted writes reached the server; both went to device 1, interface 1, the one
    // that holds col03.
    const auto got = server_->received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, w::MsgType::kWrite);
    EXPECT_EQ(got[0].device, 1u);
    EXPECT_EQ(got[0].interface, 1);
    EXPECT_EQ(got[0].bytes, out);
    EXPECT_EQ(got[1].type, w::MsgType::kSetOutputReport);
    EXPECT_EQ(got[1].bytes, led);
}

// Both reports come in on device 1, interface 1; the layer gives id 4 to the vendor collection and
// id 1 to the mouse, so the mouse report waits while the vendor one is read first.
TEST_F(HidOverDevsim, InputReportsAreRoutedByReportIdToTheirCollection) {
    HANDLE mouse = open(kMouseCol01);
    HANDLE vendor = open(kVendorCol03);
    ASSERT_NE(mouse, INVALID_HANDLE_VALUE);
    ASSERT_NE(vendor, INVALID_HANDLE_VALUE);
    const std::vector<std::uint8_t> reply = report(64, 0x04, 0x33);
    const std::vector<std::uint8_t> motion = {0x01, 0x01, 0x10, 0x00, 0xF0, 0xFF, 0x00, 0x00};
    server_->push(1, 1, motion);
    server_->push(1, 1, reply);

    std::vector<std::uint8_t> buf(64);
    ASSERT_TRUE(read(vendor, buf, kLong));
    EXPECT_EQ(buf, reply);
    buf.assign(64, 0);
    ASSERT_TRUE(read(mouse, buf, kLong));
    // buf shrinks to the 8 bytes read.
    EXPECT_EQ(buf, motion);  // the mouse collection's input length is 8

    // The mouse report did not reach the vendor collection.
    buf.assign(64, 0);
    DWORD error = 0;
    // Nothing else is queued for the vendor collection, so the 100 ms read cancels and gives
    // ERROR_TIMEOUT.
    EXPECT_FALSE(read(vendor, buf, 100, &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_TIMEOUT));
}

// Device 2 has no report ids: the 512 bytes it sends arrive after a 0 byte, 513 in all, with the
// last one at index 512.
TEST_F(HidOverDevsim, ReportsWithoutIdsGainAZeroIdByte) {
    HANDLE h = open(kBootDevice);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::uint8_t> raw(512, 0x00);
    raw[0] = 0xAB;
    raw[511] = 0xCD;
    server_->push(2, 0, raw);
    std::vector<std::uint8_t> buf(513);
    ASSERT_TRUE(read(h, buf, kLong));
    ASSERT_EQ(buf.size(), 513u);
    EXPECT_EQ(buf[0], 0x00);
    EXPECT_EQ(buf[1], 0xAB);
    EXPECT_EQ(buf[512], 0xCD);

    // A buffer shorter than the input report is refused at once.
    std::vector<std::uint8_t> small(512);
    DWORD error = 0;
    // 512 bytes cannot hold the 513-byte report, so ReadFile fails at once instead of going
    // pending.
    EXPECT_FALSE(read(h, small, kLong, &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));

    // Writes keep the zero id as their first byte on the wire.
    std::vector<std::uint8_t> erase = report(513, 0x00, 0x00);
    erase[1] = 0x81;
    erase[2] = 0x02;
    // The server receives all 513 bytes, the zero id byte included.
    ASSERT_TRUE(WriteFile(h, erase.data(), 513, nullptr, nullptr));
    const auto got = server_->received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, erase);
}

TEST_F(HidOverDevsim, FeatureReportRoundTrip) {
    HANDLE h = open(kBootDevice);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The zero id byte and the 64-byte feature report.
    std::vector<std::uint8_t> jump = report(65, 0x00, 0x00);
    jump[1] = 0x06;
    jump[2] = 0x12;
    jump[3] = 0x34;
    ASSERT_TRUE(HidD_SetFeature(h, jump.data(), 65)) << hid::LastErrorText(h);
    // back starts as 0xFF so the comparison shows every byte after the id came from the server;
    // byte 0 names the report asked for.
    std::vector<std::uint8_t> back(65, 0xFF);
    back[0] = 0x00;
    ASSERT_TRUE(HidD_GetFeature(h, back.data(), 65)) << hid::LastErrorText(h);
    EXPECT_EQ(back, jump);
    const auto got = server_->received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, w::MsgType::kSetFeature);
    EXPECT_EQ(got[0].bytes, jump);
    EXPECT_EQ(got[1].type, w::MsgType::kGetFeature);

    // The vendor collection of the mouse declares no feature report.
    HANDLE vendor = open(kVendorCol03);
    std::vector<std::uint8_t> none = report(64, 0x04, 0);
    EXPECT_FALSE(HidD_GetFeature(vendor, none.data(), 64));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(HidOverDevsim, DeviceErrorReachesTheCallerWithItsReason) {
    HANDLE h = open(kBootDevice);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::uint8_t> buf(65, 0);  // nothing canned: the fake stalls
    EXPECT_FALSE(HidD_GetFeature(h, buf.data(), 65));
    // The stall reaches the caller as EPIPE mapped through Win32ErrorFromErrno, and the error text
    // names the HIDIOCGFEATURE request.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(Win32ErrorFromErrno(EPIPE)));
    EXPECT_NE(hid::LastErrorText(h).find("HIDIOCGFEATURE"), std::string::npos);
}

// A status that is no errno value (a broken or hostile server) must not pass for a byte count.
TEST_F(HidOverDevsim, AStatusThatIsNoErrnoFailsTheRequest) {
    HANDLE h = open(kVendorCol03);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::uint8_t> out = report(64, 0x04, 0x00);
    // Each status fails both calls with the EPROTO mapping, and WriteFile reports 0 bytes written.
    for (std::uint32_t status : {0xFFFFFFFBu, 0x80000000u, 4096u}) {
        server_->set_write_status(status);
        DWORD n = 0;
        EXPECT_FALSE(HidD_SetOutputReport(h, out.data(), 64)) << status;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(Win32ErrorFromErrno(EPROTO))) << status;
        EXPECT_FALSE(WriteFile(h, out.data(), 64, &n, nullptr)) << status;
        EXPECT_EQ(n, 0u) << status;
    }
}

// A pending read is cancelled; a report pushed afterwards must go to the next read and never into
// the cancelled buffer.
TEST_F(HidOverDevsim, ReadTimesOutAndItsCancelledBufferIsNotWrittenLater) {
    HANDLE h = open(kVendorCol03);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::uint8_t> first(64, 0xEE);
    OVERLAPPED ov{};
    ov.hEvent = event_;
    ASSERT_FALSE(ReadFile(h, first.data(), 64, nullptr, &ov));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    // n starts non-zero so the later check shows the aborted result set it to 0.
    DWORD n = 7;
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
    // Nothing has been pushed, so the event stays unset for the 50 ms.
    EXPECT_EQ(WaitForSingleObject(event_, 50), WAIT_TIMEOUT);
    ASSERT_TRUE(CancelIo(h));
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(n, 0u);

    const std::vector<std::uint8_t> late = report(64, 0x04, 0x42);
    server_->push(1, 1, late);
    std::vector<std::uint8_t> second(64);
    ASSERT_TRUE(read(h, second, kLong));
    EXPECT_EQ(second, late);
    // first still holds 0xEE in every byte: the late report went only to second.
    EXPECT_EQ(first, std::vector<std::uint8_t>(64, 0xEE));
}

// The reader waits on the abort event and the read's event together; abort is index 0, so
// WAIT_OBJECT_0 means abort won and the read is cancelled. Any other path leaves outcome at 0 and
// fails the check.
TEST_F(HidOverDevsim, AbortEventEndsABlockedReadAtOnce) {
    HANDLE h = open(kVendorCol03);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    HANDLE abort = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD outcome = 0;
    std::thread reader([&] {
        std::vector<std::uint8_t> buf(64);
        OVERLAPPED ov{};
        ov.hEvent = event_;
        if (ReadFile(h, buf.data(), 64, nullptr, &ov) || GetLastError() != ERROR_IO_PENDING) return;
        HANDLE waits[2] = {abort, event_};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return;
        CancelIo(h);
        DWORD n = 0;
        if (!GetOverlappedResult(h, &ov, &n, TRUE)) outcome = GetLastError();
    });
    // abort may be set before the reader reaches its wait; as the event stays set until a wait
    // consumes it, the order does not matter.
    SetEvent(abort);
    reader.join();
    EXPECT_EQ(outcome, static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    CloseHandle(abort);
}

// One handle, two threads: an overlapped read waiting on the event and a blocking read. Closing
// must complete the first, fail the second and leave the overlapped buffer unwritten. started is
// set only after the overlapped ReadFile returns; the blocking thread may be inside or still
// before its ReadFile.
TEST_F(HidOverDevsim, CloseEndsTransfersOfOtherThreadsAndWaitsForThem) {
    HANDLE h = open(kVendorCol03);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::uint8_t> overlapped_buf(64, 0xEE);
    DWORD overlapped_wait = WAIT_FAILED;
    std::thread overlapped_reader([&] {
        OVERLAPPED ov{};
        ov.hEvent = event_;
        const bool pending = !ReadFile(h, overlapped_buf.data(), 64, nullptr, &ov) &&
                             GetLastError() == ERROR_IO_PENDING;
        SetEvent(started);
        if (pending) overlapped_wait = WaitForSingleObject(event_, kLong);
    });
    // A blocking read on the same handle, in or about to enter ReadFile when the handle closes.
    BOOL blocking_result = TRUE;
    std::thread blocking_reader([&] {
        std::vector<std::uint8_t> buf(64);
        blocking_result = ReadFile(h, buf.data(), 64, nullptr, nullptr);
    });
    ASSERT_EQ(WaitForSingleObject(started, kLong), WAIT_OBJECT_0);
    // close also takes h out of handles_, so TearDown does not close it again.
    close(h);
    overlapped_reader.join();
    blocking_reader.join();
    EXPECT_EQ(overlapped_wait, WAIT_OBJECT_0);
    EXPECT_FALSE(blocking_result);
    EXPECT_EQ(overlapped_buf, std::vector<std::uint8_t>(64, 0xEE));
    std::vector<std::uint8_t> buf(64);
    // Once closed, the handle value is refused with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(ReadFile(h, buf.data(), 64, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(started);
}

TEST_F(HidOverDevsim, UnplugFailsReadsAndWritesAndThePathNoLongerOpens) {
    HANDLE h = open(kVendorCol03);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::uint8_t> buf(64);
    OVERLAPPED ov{};
    ov.hEvent = event_;
    ASSERT_FALSE(ReadFile(h, buf.data(), 64, nullptr, &ov));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    // Unplugging device 1 completes the pending read with ERROR_DEVICE_NOT_CONNECTED; later writes
    // and reads on the handle fail the same way at once, and the path no longer opens even for a
    // presence probe.
    server_->unplug(1);
    ASSERT_EQ(WaitForSingleObject(event_, kLong), WAIT_OBJECT_0);
    DWORD n = 0;
    EXPECT_FALSE(GetOverlappedResult(h, &ov, &n, TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));

    std::vector<std::uint8_t> out = report(64, 0x04, 0);
    EXPECT_FALSE(WriteFile(h, out.data(), 64, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_FALSE(ReadFile(h, buf.data(), 64, nullptr, &ov));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));

    EXPECT_EQ(open(kVendorCol03, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(enumerate().size(), 1u);  // the other device stays
}

// Devices whose descriptors the parser takes with notes: they are listed, and the skipped items
// are traced with their offsets once, not on every scan pass.
TEST(HidDevsimDescriptors, SkippedItemsAreTracedOnceWithTheirOffsets) {
    // Device 3 uses the undefined-items fixture and device 4 the wide-fields one; both are listed,
    // so index 1 enumerates and index 2 does not.
    FakeDevsim server({
        {3, 0x1234, 0x5678, 0x0100, "", {{0, hid_test::kUndefinedMainItems}}},
        {4, 0x1234, 0x5679, 0x0100, "", {{0, hid_test::kWideFields}}},
    });
    ::setenv(w::kSocketEnv, server.path().c_str(), 1);
    hid::reset_backend_for_testing();
    // Collects the trace lines written from here to the end of the test.
    trace::Capture capture;
    GUID guid;
    HidD_GetHidGuid(&guid);
    // Two scan passes, each enumerating and then opening device 3 with access 0 as its presence
    // check; the notes must still appear only once.
    for (int scan = 0; scan < 2; ++scan) {
        HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr,
                                            DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        ASSERT_NE(set, INVALID_HANDLE_VALUE);
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        EXPECT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &guid, 1, &data));
        EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, nullptr, &guid, 2, &data));
        SetupDiDestroyDeviceInfoList(set);
        // The presence check of a scan pass.
        HANDLE h = CreateFileW(
            L"\\\\?\\hid#vid_1234&pid_5678#devsim.3.0#{4d1e55b2-f16f-11cf-88cb-001111000030}", 0,
            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << hid::LastErrorText(nullptr);
        CloseHandle(h);
    }
    std::vector<std::wstring> skipped;
    // Only lines that say "skipped" are kept, so the wide-fields device, which parses without
    // notes, adds none.
    for (const std::wstring& line : capture.Lines())
        if (line.find(L"skipped") != std::wstring::npos) skipped.push_back(line);
    // Each line names the instance devsim.3.0 and the byte offset the parser gave.
    const std::wstring head = L"hid: report descriptor of devsim.3.0: byte ";
    const std::vector<std::wstring> expected = {
        head + L"24: skipped undefined main item tag 13\n",
        head + L"39: skipped undefined main item tag 0\n",
        head + L"40: skipped undefined main item tag 0\n",
    };
    EXPECT_EQ(skipped, expected);
    ::unsetenv(w::kSocketEnv);
    hid::reset_backend_for_testing();
}

}  // namespace
