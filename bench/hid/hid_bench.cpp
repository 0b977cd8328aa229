// The HID layer's own costs: parsing a report descriptor, decoding a notification report, and
// one output report plus its input reply through the simulator socket.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "hid/descriptors.h"
#include "platform/hid/backend.h"
#include "platform/hid/devsim_wire.h"
#include "platform/hid/hid.h"
#include "platform/hid/report_descriptor.h"
#include "platform/win32/sync.h"

#ifdef HID_BENCH_WITH_SIM
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"
#endif

namespace {

void BM_ParseKeyboardDescriptor(benchmark::State& state) {
    for (auto _ : state) {
        hid::ParseResult r = hid::parse_report_descriptor(hid_test::kKeyboardWithConsumerAndVendor);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ParseKeyboardDescriptor);

void BM_GetUsagesConsumerReport(benchmark::State& state) {
    const hid::ParseResult r = hid::parse_report_descriptor(hid_test::kMouseWithVendor);
    PHIDP_PREPARSED_DATA pp = hid::make_preparsed_data(r.descriptor.collections[1]);
    char report[3] = {0x03, 0x03, 0x04};
    USAGE usages[1];
    for (auto _ : state) {
        ULONG n = 1;
        benchmark::DoNotOptimize(
            HidP_GetUsages(HidP_Input, 0x0C, 0, usages, &n, pp, report, sizeof report));
    }
    hid::free_preparsed_data(pp);
}
BENCHMARK(BM_GetUsagesConsumerReport);

#ifdef HID_BENCH_WITH_SIM
// Command 0x01 to the simulated mouse's command collection and its 64-byte reply, through the
// wire protocol and the HID layer's overlapped calls: host time per report pair.
void BM_DevsimWriteAndReply(benchmark::State& state) {
    sim::Simulator simulator;
    simulator.plug(sim::models::mouseOnCable());
    char dir[] = "/tmp/hidbenchXXXXXX";
    const std::string folder = ::mkdtemp(dir);
    sim::Server server(simulator);
    std::string error;
    if (!server.start(folder + "/devsim.sock", &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    ::setenv(devsim_wire::kSocketEnv, server.socketPath().c_str(), 1);
    hid::reset_backend_for_testing();
    const wchar_t* path =
        L"\\\\?\\hid#vid_36a7&pid_a888&mi_01&col04#devsim.1.1#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        state.SkipWithError(hid::LastErrorText(nullptr).c_str());
    } else {
        std::vector<std::uint8_t> request(64, 0), reply(64);
        request[0] = 0x04;
        request[3] = 0x01;
        request[1] = 0x01;  // 16-bit sum of bytes 3..63
        HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        for (auto _ : state) {
            OVERLAPPED ov{};
            ov.hEvent = event;
            DWORD n = 0;
            WriteFile(h, request.data(), 64, &n, &ov);
            if (!ReadFile(h, reply.data(), 64, &n, &ov) && GetLastError() == ERROR_IO_PENDING &&
                WaitForSingleObject(event, 2000) != WAIT_OBJECT_0) {
                CancelIo(h);
                state.SkipWithError("no reply");
                break;
            }
            GetOverlappedResult(h, &ov, &n, TRUE);
        }
        CloseHandle(event);
        CloseHandle(h);
    }
    server.stop();
    ::unsetenv(devsim_wire::kSocketEnv);
    hid::reset_backend_for_testing();
    ::unlink((folder + "/devsim.sock").c_str());
    ::rmdir(folder.c_str());
}
BENCHMARK(BM_DevsimWriteAndReply)->UseRealTime();
#endif

}  // namespace
