// Figures of the mouse pad's and the headset's light work: one light-thread pass of the pad per
// mode over its 15 LEDs, building the headset's twelve LED reports from a frame, and whole frames
// of reports into the simulated headset (frames a second it can take in process).
#include <benchmark/benchmark.h>

#include <vector>

#include "devices/headset/HeadsetLeds.h"
#include "devices/mousepad/PadLight.h"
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
    padlight::CPadLightLoop loop;
    for (auto _ : state) {
        // Speed 4: a frame every pass, the most the thread ever renders.
        loop.Pass(engine, mode, 4);
        benchmark::DoNotOptimize(engine.GetLedColor(0));
    }
}
BENCHMARK(PadLightPass)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Arg(6)->Arg(7)->Arg(8);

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

}  // namespace

BENCHMARK_MAIN();
