// Figures of the mouse pad's and the headset's light work: one light-thread pass of the pad per
// mode over its 15 LEDs, building the headset's twelve LED reports from a frame, whole frames of
// reports into the simulated headset (frames a second it can take in process), each page's light
// thread with an effect running (process CPU), the UI thread's time per headset frame and the
// frames a second that reach the simulated headset through the HID layer.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/headset/HeadsetLeds.h"
#include "devices/headset/JunovaDO6533Device.h"
#include "devices/mousepad/JunovaMousePadDevice.h"
#include "devices/mousepad/PadLight.h"
#include "platform/dui/UIMessageBox.h"
#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace {

void PadLightPass(benchmark::State& state)
{
    const auto mode = static_cast<std::uint8_t>(state.range(0));
    light::CLightEngine engine;
    engine.Resize(15);
    PackedLightSetting setting;
    setting.info.Light = 4;
    setting.info.MultiColor = 1;
    setting.info.Fx = 1;
    setting.info.Red = 255;
    engine.SetLightSetting(setting);
    const bool headset = state.range(1) != 0;
    engine.Resize(headset ? 13 : 15);
    padlight::CPadLightLoop loop(headset ? padlight::CPadLightLoop::Kind::Headset : padlight::CPadLightLoop::Kind::Pad);
    for (auto _ : state) {
        // Speed 4: a frame every pass, the most the thread ever renders.
        loop.Pass(engine, mode, 4);
        benchmark::DoNotOptimize(engine.GetLedColor(0));
    }
}
// Second argument 1: the headset's pass over its 13 LEDs.
BENCHMARK(PadLightPass)->ArgNames({"mode", "headset"})->ArgsProduct({{0, 1, 2, 3, 5, 6, 7, 8}, {0, 1}});

std::vector<std::uint32_t> HeadsetFrame()
{
    std::vector<std::uint32_t> leds(13);
    for (int i = 0; i < 13; ++i)
        leds[i] = light::PackLedColor({static_cast<std::uint8_t>(i * 19), 128, 255, 200});
    return leds;
}

void HeadsetBuildReports(benchmark::State& state)
{
    const auto leds = HeadsetFrame();
    for (auto _ : state) {
        auto reports = headsetleds::BuildReports(headsetleds::LevelsOf(leds));
        benchmark::DoNotOptimize(reports);
    }
}
BENCHMARK(HeadsetBuildReports);

void HeadsetFramesIntoSimulator(benchmark::State& state)
{
    sim::Simulator simulator;
    const auto id = simulator.plug(sim::models::headset());
    auto firmware = simulator.firmwareAs<sim::models::HeadsetFirmware>(id);
    auto session = simulator.open(id, 3);
    const auto reports = headsetleds::BuildReports(headsetleds::LevelsOf(HeadsetFrame()));
    std::vector<sim::Bytes> wire;
    for (const auto& r : reports) wire.emplace_back(r.begin(), r.end());
    for (auto _ : state) {
        for (const auto& r : wire) session->write(r);
        // Keep the kept-report list from growing through the run.
        if (state.iterations() % 1024 == 0) firmware->clearLedReports();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(HeadsetFramesIntoSimulator);

// The simulator the HID layer reaches for the page figures.
struct Served {
    sim::Simulator simulator;
    sim::Server server{simulator};
};
Served* g_served = nullptr;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

std::wstring FindPath(sim::DeviceId device, unsigned interfaceNumber)
{
    CHidDevice scan;
    if (!scan.BeginEnumeration()) return {};
    const std::wstring want = L"#devsim." + std::to_wstring(device) + L"." + std::to_wstring(interfaceNumber) + L"#";
    while (LPCWSTR path = scan.NextPath())
        if (std::wstring(path).find(want) != std::wstring::npos) return path;
    return {};
}

template <typename Page>
void Effect(Page& page, int mode)
{
    PackedLightSetting setting{};
    setting.info.SelectItem = static_cast<BYTE>(mode);
    setting.info.Light = 4;
    setting.info.Speed = 4;
    setting.info.MultiColor = 1;
    setting.info.Fx = 1;
    page.SetLightInfo(setting);
    page.ApplyLightSettings();
}

// A page's light thread for 3 s with the wave at the fastest speed (a frame on every pass), the
// connection marked open so every pass renders. Argument 1 with the light thread, 0 without: the
// process's own background to set beside it. Passes a second are the tick's 64.
template <typename Page>
void LightThreadCpu(benchmark::State& state, int leds)
{
    Page page;
    page.SetLedCount(leds);
    Effect(page, padlight::kWave);
    page.GetCommandTransport().m_bOpen = TRUE;
    if (state.range(0)) page.StartLightThread();
    constexpr int kSeconds = 3;
    const double before = CpuSeconds();
    for (auto _ : state) ::usleep(kSeconds * 1000 * 1000);
    const double cpu = CpuSeconds() - before;
    page.StopLightThread();
    page.GetCommandTransport().m_bOpen = FALSE;
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / kSeconds;
    state.counters["cpu_us_per_pass"] = 1e6 * cpu / (64.0 * kSeconds);
}
void PadLightThreadCpu(benchmark::State& state) { LightThreadCpu<CJunovaMousePadDevice>(state, 15); }
void HeadsetLightThreadCpu(benchmark::State& state) { LightThreadCpu<CJunovaDO6533Device>(state, 13); }
BENCHMARK(PadLightThreadCpu)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(HeadsetLightThreadCpu)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The headset page bound to the simulated headset, its light thread running the wave.
struct BoundHeadset {
    BoundHeadset()
    {
        id = g_served->simulator.plug(sim::models::headset());
        firmware = g_served->simulator.firmwareAs<sim::models::HeadsetFirmware>(id);
        page.SetLedCount(13);
        Effect(page, padlight::kWave);
        CHidTransport& t = page.GetCommandTransport();
        t.m_channelA.Open(FindPath(id, 3).c_str(), TRUE, TRUE, TRUE, FALSE);
        t.m_bOpen = TRUE;
        page.StartLightThread();
    }
    ~BoundHeadset()
    {
        page.StopLightThread();
        page.GetCommandTransport().m_bOpen = FALSE;
        page.GetCommandTransport().m_channelA.Close();
        g_served->simulator.unplug(id);
    }
    CJunovaDO6533Device page;
    sim::DeviceId id = 0;
    std::shared_ptr<sim::models::HeadsetFirmware> firmware;
};

// What the UI thread spends on one frame of the device-bar entry's timer: the reports built and
// handed to the frame thread.
void HeadsetSendLedFrameUiThread(benchmark::State& state)
{
    BoundHeadset bound;
    for (auto _ : state) bound.page.SendLedFrame();
    state.counters["frames_reaching_headset"] = static_cast<double>(bound.page.FramesSent());
}
BENCHMARK(HeadsetSendLedFrameUiThread);

// Frames a second that reach the simulated headset when the UI thread offers one every 10 ms
// (the LED timer) and when it offers them as fast as it can (the frame thread's ceiling).
void HeadsetFramesReceived(benchmark::State& state)
{
    BoundHeadset bound;
    const auto pause = std::chrono::microseconds(state.range(0));
    constexpr double kSeconds = 2;
    for (auto _ : state) {
        const unsigned before = bound.page.FramesSent();
        bound.firmware->clearLedReports();
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(kSeconds)) {
            bound.page.SendLedFrame();
            if (pause.count()) ::usleep(static_cast<useconds_t>(pause.count()));
        }
        state.counters["frames_per_s"] = (bound.page.FramesSent() - before) / kSeconds;
    }
}
BENCHMARK(HeadsetFramesReceived)->ArgName("pause_us")->Arg(10000)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    const std::string socket = (std::filesystem::temp_directory_path() /
                                ("corvane-padhead-bench-" + std::to_string(::getpid()) + ".sock"))
                                   .string();
    g_served = new Served;
    std::string error;
    if (!g_served->server.start(socket, &error)) {
        std::fprintf(stderr, "cannot serve the simulator: %s\n", error.c_str());
        return 1;
    }
    ::setenv(devsim_wire::kSocketEnv, socket.c_str(), 1);
    // No audio library calls from the pages built here.
    UISetMessageBoxResponder([](HWND, const std::wstring&, const std::wstring&, UINT) { return 1; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_served->server.stop();
    delete g_served;
    return 0;
}
