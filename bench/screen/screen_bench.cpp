// Figures of the mouse screen editor: frames converted to the mouse's image, "ScreenFrame.json"
// saved and loaded (time and peak memory), and frames sent to the simulated mouse behind its
// receiver over the devsim socket, without the mouse's pause: reports per second, and with a
// link that takes a fixed time per report, the time against reports x that time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device_io/HidTransport.h"
#include "devices/mouse/screen/ScreenFrameFile.h"
#include "devices/mouse/screen/ScreenUpload.h"
#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace {

// simulator is declared before server, so it is built before the server that takes it by reference
// and destroyed after it. The two ids are filled in by main when the models are plugged.
struct Rig {
    sim::Simulator simulator;
    sim::Server server{simulator};
    sim::DeviceId cable = 0;
    sim::DeviceId receiver = 0;
};
// Created in main before any benchmark runs; BM_Upload dereferences it without a check.
Rig* g_rig = nullptr;

// Scans the enumerated HID paths for one containing a marker built from the collection in two hex
// digits, the device id and the interface. Collection 4, device 2 and interface 1 give
// &col04#devsim.2.1#. Returns an empty string when enumeration fails or nothing matches.
std::wstring FindPath(sim::DeviceId device, unsigned interfaceNumber, unsigned collection) {
    CHidDevice scan;
    if (!scan.BeginEnumeration()) return {};
    wchar_t want[64];
    std::swprintf(want, 64, L"&col%02x#devsim.%u.%u#", collection, device, interfaceNumber);
    while (LPCWSTR path = scan.NextPath()) {
        std::wstring text(path);
        if (text.find(want) != std::wstring::npos) return text;
    }
    return {};
}

// Builds a frame that depends only on seed, so equal seeds give equal frames. Byte fields wrap
// modulo 256, and the last field alternates 0 and 1 with the cell index.
std::vector<ScreenPixel> Cells(int seed) {
    std::vector<ScreenPixel> cells(CScreenViewControlUI::kCells);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = ScreenPixel{static_cast<std::uint8_t>(i + seed), static_cast<std::uint8_t>(i >> 3),
                               static_cast<std::uint8_t>(seed * 7), 0, static_cast<std::uint32_t>(i & 1)};
    return cells;
}

// Peak resident memory since the last reset, in bytes (VmHWM; clear_refs 5 resets it).
long PeakRss() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
    return 0;
}
long CurrentRss() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6) * 1024;
    return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_ConvertFrames(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const auto cells = Cells(1);
    std::uint8_t* buffer = screenupload::ScreenUploadBuffer();
    for (auto _ : state) {
        // Frame f is written at f x kSlotBytes into the shared upload buffer, so Arg 50 needs that
        // buffer to hold 50 slots.
        for (int f = 0; f < frames; ++f)
            screenupload::ConvertFrame(cells.data(), buffer + static_cast<std::size_t>(f) * screenupload::kSlotBytes);
        // Reading the buffer through DoNotOptimize keeps the conversions from being dropped as
        // unused work.
        benchmark::DoNotOptimize(buffer[0]);
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ConvertFrames)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

std::filesystem::path FramePath() {
    return std::filesystem::temp_directory_path() / ("screen-bench-" + std::to_string(::getpid()) + ".json");
}

void BM_SaveFrames(benchmark::State& state) {
    std::vector<screenfile::FrameData> frames;
    for (int f = 0; f < state.range(0); ++f) {
        frames.emplace_back();
        frames.back().cells = Cells(f);
    }
    const auto path = FramePath();
    long peak = 0;
    for (auto _ : state) {
        // After ResetPeak the high-water mark restarts from the current resident size. The peak
        // minus the size before is then how far this one write pushed memory; the largest of the
        // iterations is kept.
        const long before = CurrentRss();
        ResetPeak();
        if (screenfile::WriteScreenFrameFile(path, frames) != 0) state.SkipWithError("write failed");
        peak = std::max(peak, PeakRss() - before);
    }
    // Reports the size of the file the last iteration wrote. The same per-process path is
    // rewritten and then removed by BM_LoadFrames.
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["peak_extra_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_SaveFrames)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadFrames(benchmark::State& state) {
    const auto path = FramePath();
    {
        std::vector<screenfile::FrameData> frames;
        for (int f = 0; f < state.range(0); ++f) {
            frames.emplace_back();
            frames.back().cells = Cells(f);
        }
        screenfile::WriteScreenFrameFile(path, frames);
    }
    long peak = 0;
    for (auto _ : state) {
        const long before = CurrentRss();
        ResetPeak();
        // Declared inside the loop, so each read starts from an empty vector and its memory is
        // released before the next iteration.
        std::vector<screenfile::FrameData> frames;
        if (screenfile::ReadScreenFrameFile(path, frames).status != screenfile::ReadStatus::kOk)
            state.SkipWithError("read failed");
        peak = std::max(peak, PeakRss() - before);
        benchmark::DoNotOptimize(frames.data());
    }
    state.counters["peak_extra_MB"] = static_cast<double>(peak) / 1e6;
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadFrames)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

// Args: frames, link time per report in microseconds.
void BM_Upload(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const auto delay = std::chrono::microseconds(state.range(1));
    CHidTransport transport;
    // The cable opens on channel A (interface 1, collection 4) and the receiver on channel B
    // (interface 0, collection 5). Mode 2 is the mode OpenTransport in the transport benchmark
    // picks for the receiver.
    const std::wstring cable = FindPath(g_rig->cable, 1, 4);
    const std::wstring dongle = FindPath(g_rig->receiver, 0, 5);
    if (!transport.m_channelA.Open(cable.c_str(), TRUE, TRUE, TRUE, FALSE) ||
        !transport.m_channelB.Open(dongle.c_str(), TRUE, TRUE, TRUE, FALSE)) {
        state.SkipWithError("no simulated mouse");
        return;
    }
    transport.m_bOpen = TRUE;
    transport.SetProtocolMode(2);
    auto firmware = g_rig->simulator.firmwareAs<sim::CommandEngine>(g_rig->receiver);
    // Each report through the receiver now takes delay; it is set back to zero after the loop so
    // later runs see an undelayed link.
    firmware->setReportDelay(delay);
    std::uint8_t* data = screenupload::ScreenUploadBuffer();
    const auto cells = Cells(3);
    for (int f = 0; f < frames; ++f)
        screenupload::ConvertFrame(cells.data(), data + static_cast<std::size_t>(f) * screenupload::kSlotBytes);
    double seconds = 0;
    for (auto _ : state) {
        // Clears the receiver's recorded traffic and commands before each upload, so each upload
        // starts from an empty record.
        g_rig->simulator.clearTraffic(g_rig->receiver);
        firmware->clearCommands();
        const auto start = std::chrono::steady_clock::now();
        if (screenupload::SendSlots(transport, data, frames, nullptr, {}, 0) != screenupload::SendResult::kSent)
            state.SkipWithError("upload failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    firmware->setReportDelay(std::chrono::microseconds(0));
    // Counts the upload as 56-byte reports, rounded up: 112 bytes give 2 reports and 113 give 3.
    const double chunks = static_cast<double>((static_cast<std::size_t>(frames) * screenupload::kSlotBytes + 55) / 56);
    state.counters["reports_per_s"] = chunks * static_cast<double>(state.iterations()) / seconds;
    // Only computed when a delay is set, since the divisor would otherwise be zero. A value of 1.0
    // means one upload took exactly reports x delay; above 1 is the host's own overhead on top.
    if (delay.count() > 0)
        state.counters["time_over_reports_x_delay"] =
            seconds / static_cast<double>(state.iterations()) / (chunks * static_cast<double>(delay.count()) / 1e6);
    transport.m_bOpen = FALSE;
    transport.m_channelA.Close();
    transport.m_channelB.Close();
}
// UseRealTime, since most of a delayed upload is waiting, which CPU time would not show.
BENCHMARK(BM_Upload)
    ->Args({1, 0})
    ->Args({50, 0})
    ->Args({1, 1000})
    ->Args({1, 2000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    const std::string socket =
        (std::filesystem::temp_directory_path() / ("corvane-bench-screen-" + std::to_string(::getpid()) + ".sock")).string();
    g_rig = new Rig;
    std::string error;
    if (!g_rig->server.start(socket, &error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return 1;
    }
    ::setenv(devsim_wire::kSocketEnv, socket.c_str(), 1);
    // Both models are built on the same memory object, so the cable and the receiver are two ways
    // into one mouse.
    auto memory = sim::models::mouseMemory();
    g_rig->cable = g_rig->simulator.plug(sim::models::mouseOnCable(memory));
    g_rig->receiver = g_rig->simulator.plug(sim::models::mouseReceiver(memory));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The server stops before the rig that holds it is deleted.
    g_rig->server.stop();
    delete g_rig;
    return 0;
}
