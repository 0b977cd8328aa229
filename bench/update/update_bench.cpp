// Figures of the online update: a 64 MiB package over HTTPS from a loopback server in another
// process (throughput, and the memory the download adds at its peak), and the processor time
// the open settings window takes while it has nothing to do.
#include "platform/win32/win32.h"
#include "support/update_server.h"
#include "update/SetWnd.h"
#include "update/UpdateService.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Reads a field of /proc/self/status in the kB units the file uses: "VmRSS:   12345 kB" gives
// 12345. It returns -1 when the field is absent.
long StatusKiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + std::strlen(field));
        }
    }
    return -1;
}

// The server runs in a child process, so its copy of the package does not count.
struct ServerProcess {
    // pid stays -1 if the pipe fails.
    pid_t pid = -1;
    // port stays 0 if the pipe or fork fails, or if the child never writes; the benchmark treats 0
    // as no server.
    int port = 0;
    explicit ServerProcess(std::size_t bytes)
    {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        pid = ::fork();
        // In the child: it closes the read end, starts the server and writes its port into the
        // pipe. It then waits in pause until a signal ends it, and _exit skips the parent's exit
        // handlers if pause returns.
        if (pid == 0) {
            ::close(fds[0]);
            testsupport::UpdateServer server(testsupport::UpdateServer::Tls::Valid);
            testsupport::ScriptedReply reply;
            reply.body.assign(bytes, 'x');
            reply.trickleBytes = 256 * 1024;  // streamed, not copied whole per request
            server.Script("GET", "/pkg.exe", reply);
            const int p = server.Port();
            (void)!::write(fds[1], &p, sizeof p);
            ::close(fds[1]);
            ::pause();
            ::_exit(0);
        }
        ::close(fds[1]);
        (void)!::read(fds[0], &port, sizeof port);
        ::close(fds[0]);
    }
    ~ServerProcess()
    {
        // Only a real child is signalled and then reaped, so a failed fork leaves nothing to kill.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

void BM_HttpsDownload64MiB(benchmark::State& state)
{
    // 64 << 20 = 67,108,864 bytes.
    const std::size_t bytes = 64u << 20;
    // Certificates are made once with the script only when the CA bundle is missing; a failing
    // script skips the benchmark.
    if (!std::filesystem::exists(testsupport::UpdateServer::CaBundle())) {
        const std::string make = std::string(CORVANE_CERT_SCRIPT) + " " + testsupport::UpdateServer::CertDir() + " >/dev/null";
        if (std::system(make.c_str()) != 0) {
            state.SkipWithError("no test certificates");
            return;
        }
    }
    // Exported before CUpdateService is created and used, pointing it at the test CA bundle.
    setenv("CORVANE_UPDATE_CA", testsupport::UpdateServer::CaBundle().c_str(), 1);
    ServerProcess server(bytes);
    if (server.port == 0) {
        state.SkipWithError("no server");
        return;
    }
    const std::string folder = std::filesystem::temp_directory_path() / ("corvane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    const std::wstring url = L"https://127.0.0.1:" + std::to_wstring(server.port) + L"/pkg.exe";
    const std::wstring target = std::filesystem::path(folder + "/pkg.exe").wstring();
    CUpdateService service;
    double done = 0;
    long added = 0;
    for (auto _ : state) {
        // Peak resident size is reset, so the figure is this download's own.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKiB("VmRSS:");
        // The callback keeps its second argument as the bytes done so far, which is checked after
        // the loop.
        service.Download(url.c_str(), target.c_str(), [&](double, double d, int) { done = d; }, 0);
        // A difference in kB, like StatusKiB: how far the high-water mark rose above the resident
        // size before this download. Only the last iteration's figure is reported.
        added = StatusKiB("VmHWM:") - before;
    }
    std::filesystem::remove_all(folder);
    // Only the last download's count is checked. A short count skips the result rather than
    // reporting a throughput the download never reached.
    if (done != static_cast<double>(bytes)) {
        state.SkipWithError("download incomplete");
        return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["peak_added_KiB"] = static_cast<double>(added);
}
BENCHMARK(BM_HttpsDownload64MiB)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // User plus system time. The microsecond sum can pass a million, which the division folds in:
    // 1 s + 900000 µs and 0 s + 300000 µs give 2.2.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_IdleWindowCpu(benchmark::State& state)
{
    setenv("CORVANE_UPDATE_BASE_URL", "", 1);
    CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
    CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
    CSetWnd wnd;
    if (wnd.Create(nullptr, L"SetWnd", duistyle::kPopup | duistyle::kVisible, duistyle::kExToolWindow, 0, 0, 630, 500) ==
        nullptr) {
        state.SkipWithError("window not created");
        return;
    }
    wnd.SetUpdateEntries({});
    static_cast<CUIHostOffscreen*>(wnd.GetHost())->Render();
    // A message loop as the program's: blocked in GetMessageW until something comes.
    const HWND hwnd = wnd.GetHWND();
    // Runs the window's messages for span. A timer on the window with its own id ends the loop;
    // that WM_TIMER is not dispatched, and the timer is killed afterwards. The loop also ends if
    // GetMessageW returns 0 or less.
    auto pump = [hwnd](std::chrono::milliseconds span) {
        const UINT_PTR guard = SetTimer(hwnd, 0x7E57, static_cast<UINT>(span.count()), nullptr);
        MSG msg{};
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_TIMER && msg.wParam == guard) {
                break;
            }
            DispatchMessageW(&msg);
        }
        KillTimer(hwnd, guard);
    };
    pump(std::chrono::milliseconds(500));  // the list pass ends
    double percent = 0;
    for (auto _ : state) {
        const double cpu = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        pump(std::chrono::milliseconds(5000));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // CPU over wall time for one 5-second pump: 0.05 s of CPU over 5 s gives 1 percent of one
        // core.
        percent = (CpuSeconds() - cpu) / wall * 100.0;
    }
    state.counters["cpu_percent_of_one_core"] = percent;
}
BENCHMARK(BM_IdleWindowCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
