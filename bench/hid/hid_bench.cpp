// The HID layer's own costs: parsing a report descriptor, decoding a notification report, one
// output report plus its input reply through the simulator socket, a whole device scan, the
// wake-ups of a headset light frame, and the CPU a process uses while it scans every 100 ms.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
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

// What a configurator's scan pass does: list the HID interfaces, read every path, and check
// each device it holds is still there (an open without access, closed at once).
int scan_once() {
    GUID guid;
    HidD_GetHidGuid(&guid);
    HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return -1;
    int found = 0;
    std::vector<std::uint8_t> storage(1024);
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &data)) break;
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
        detail->cbSize = sizeof *detail;
        if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail,
                                              static_cast<DWORD>(storage.size()), nullptr, nullptr))
            continue;
        HANDLE h = CreateFileW(detail->DevicePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        CloseHandle(h);
        ++found;
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

// One whole scan of 8 device interfaces: the mouse on its cable (5) and three headsets (1 each).
void BM_ScanEightInterfaces(benchmark::State& state) {
    sim::Simulator simulator;
    simulator.plug(sim::models::mouseOnCable());
    for (int i = 0; i < 3; ++i) simulator.plug(sim::models::headset());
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
    int found = scan_once();
    for (auto _ : state) found = scan_once();
    state.counters["interfaces"] = found;
    server.stop();
    ::unsetenv(devsim_wire::kSocketEnv);
    hid::reset_backend_for_testing();
    ::unlink((folder + "/devsim.sock").c_str());
    ::rmdir(folder.c_str());
}
BENCHMARK(BM_ScanEightInterfaces)->UseRealTime();
#endif

#ifdef HID_BENCH_DEVSIM
double cpu_seconds_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

double thread_cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double own_cpu_seconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// devsim in a process of its own, serving the devices named, with the HID layer pointed at it
// until the object goes.
class DevsimProcess {
public:
    explicit DevsimProcess(std::vector<std::string> devices) {
        char dir[] = "/tmp/hidbenchXXXXXX";
        m_folder = ::mkdtemp(dir);
        m_socket = m_folder + "/devsim.sock";
        std::vector<std::string> args = {HID_BENCH_DEVSIM, "--socket", m_socket};
        for (const std::string& d : devices) {
            args.push_back("--device");
            args.push_back(d);
        }
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_child, HID_BENCH_DEVSIM, nullptr, nullptr, argv.data(), environ) != 0) {
            m_child = 0;
            return;
        }
        for (int i = 0; i < 200 && ::access(m_socket.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::setenv(devsim_wire::kSocketEnv, m_socket.c_str(), 1);
        hid::reset_backend_for_testing();
    }
    ~DevsimProcess() {
        if (m_child != 0) {
            ::kill(m_child, SIGTERM);
            ::waitpid(m_child, nullptr, 0);
            ::unsetenv(devsim_wire::kSocketEnv);
            hid::reset_backend_for_testing();
        }
        ::unlink(m_socket.c_str());
        ::rmdir(m_folder.c_str());
    }
    DevsimProcess(const DevsimProcess&) = delete;
    DevsimProcess& operator=(const DevsimProcess&) = delete;
    bool Started() const { return m_child != 0; }
    pid_t Pid() const { return m_child; }

private:
    std::string m_folder, m_socket;
    pid_t m_child = 0;
};

// A process that scans every 100 ms while four simulated devices stay plugged, with the
// simulator in a process of its own: CPU of this process (and of the simulator) in percent of
// one core over the run, and the CPU of one scan taken cold after the sleep.
// $HID_BENCH_IDLE_SECONDS sets the length of each run (20 s by default).
void BM_IdleCpuScanningEvery100ms(benchmark::State& state) {
    DevsimProcess devsim({"mouse", "keyboard", "mousepad", "headset"});
    if (!devsim.Started()) {
        state.SkipWithError("cannot start devsim");
        return;
    }
    const pid_t child = devsim.Pid();
    const char* length = std::getenv("HID_BENCH_IDLE_SECONDS");
    const int seconds = length ? std::atoi(length) : 20;
    const bool scanning = state.range(0) != 0;
    for (auto _ : state) {
        const int first = scan_once();
        const double own0 = own_cpu_seconds(), sim0 = cpu_seconds_of(child);
        const auto start = std::chrono::steady_clock::now();
        timespec next{};
        ::clock_gettime(CLOCK_MONOTONIC, &next);
        int scans = 0, short_scans = 0;
        double scan_cpu = 0;
        for (; scans < seconds * 10; ++scans) {
            next.tv_nsec += 100'000'000;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            if (!scanning) continue;
            const double before = thread_cpu_seconds();
            if (scan_once() != first) ++short_scans;
            scan_cpu += thread_cpu_seconds() - before;
        }
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["interfaces"] = first;
        state.counters["wakeups"] = scans;
        state.counters["changed_scans"] = short_scans;
        state.counters["cpu_pct_self"] = 100.0 * (own_cpu_seconds() - own0) / wall;
        if (scanning) state.counters["scan_cpu_us"] = 1e6 * scan_cpu / scans;  // cold, each
        state.counters["cpu_pct_devsim"] = 100.0 * (cpu_seconds_of(child) - sim0) / wall;
    }
}
// The first interface path of a device of this vendor id (lower-case hex), or empty.
std::wstring find_path(const wchar_t* vendor) {
    GUID guid;
    HidD_GetHidGuid(&guid);
    HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return {};
    std::wstring found;
    std::vector<std::uint8_t> storage(1024);
    for (DWORD i = 0; found.empty(); ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &data)) break;
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(storage.data());
        detail->cbSize = sizeof *detail;
        if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail,
                                             static_cast<DWORD>(storage.size()), nullptr, nullptr) &&
            std::wstring(detail->DevicePath).find(vendor) != std::wstring::npos)
            found = detail->DevicePath;
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

long voluntary_switches() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);  // every thread of the process
    return u.ru_nvcsw;
}

// One headset light frame: its twelve 17-byte LED output reports, one after the other as the
// frame thread sends them, to devsim in a process of its own. The figure is the wake-ups
// (voluntary context switches of all this process's threads) each report costs.
void BM_HeadsetFrameWakeups(benchmark::State& state) {
    DevsimProcess devsim({"headset"});
    if (!devsim.Started()) {
        state.SkipWithError("cannot start devsim");
        return;
    }
    const std::wstring path = find_path(L"vid_0c76");
    HANDLE h = path.empty() ? INVALID_HANDLE_VALUE
                            : CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        state.SkipWithError("no headset interface");
    } else {
        std::uint8_t report[17] = {0xFF, 0x22, 0xAA};
        long reports = 0, failed = 0;
        const long before = voluntary_switches();
        for (auto _ : state) {
            for (int i = 0; i < 12; ++i) {
                report[3] = static_cast<std::uint8_t>(i);
                failed += HidD_SetOutputReport(h, report, sizeof report) ? 0 : 1;
                ++reports;
            }
        }
        state.counters["wakeups_per_report"] =
            double(voluntary_switches() - before) / double(reports ? reports : 1);
        state.counters["failed"] = double(failed);
        CloseHandle(h);
    }
}
BENCHMARK(BM_HeadsetFrameWakeups)->UseRealTime();

// scan:0 wakes every 100 ms without scanning: the floor the scans add to.
BENCHMARK(BM_IdleCpuScanningEvery100ms)
    ->ArgName("scan")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
#endif

}  // namespace
