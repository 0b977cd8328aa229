// Figures of the mouse's device side: one frame of each of its renderers over its 15 LEDs, the
// host's own work for a settings write (block built from the profile sources, screen block),
// and a whole settings write per link against the simulated mouse beside it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "devices/mouse/MouseCommands.h"
#include "devices/mouse/MouseEffects.h"
#include "platform/hid/devsim_wire.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

namespace {

struct Rig {
    sim::Simulator simulator;
    sim::Server server{simulator};
    sim::DeviceId cable = 0;
    sim::DeviceId receiver = 0;
};
Rig* g_rig = nullptr;

std::wstring FindPath(sim::DeviceId device, unsigned interfaceNumber, unsigned collection)
{
    CHidDevice scan;
    if (!scan.BeginEnumeration()) return {};
    wchar_t want[64];
    std::swprintf(want, 64, L"&col%02x#devsim.%u.%u#", collection, device, interfaceNumber);
    while (LPCWSTR path = scan.NextPath())
        if (std::wstring(path).find(want) != std::wstring::npos) return path;
    return {};
}

using Render = void (mouse::CMouseEffects::*)();

void BM_MouseRenderer(benchmark::State& state, Render render, bool multi)
{
    light::CLightEngine engine;
    engine.Resize(mouse::kMouseLedCount);
    PackedLightSetting setting{};
    setting.info.SelectItem = 6;
    setting.info.Light = 4;
    setting.info.MultiColor = multi ? 1 : 0;
    setting.info.Red = 200;
    engine.SetLightSetting(setting);
    mouse::CMouseEffects effects(engine);
    effects.Restart();
    effects.OnKeyPressed();
    for (auto _ : state) {
        (effects.*render)();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * mouse::kMouseLedCount);
}
BENCHMARK_CAPTURE(BM_MouseRenderer, Wave, &mouse::CMouseEffects::RenderWave, false);
BENCHMARK_CAPTURE(BM_MouseRenderer, WaveCycle, &mouse::CMouseEffects::RenderWave, true);
BENCHMARK_CAPTURE(BM_MouseRenderer, ChasePairs, &mouse::CMouseEffects::RenderChasePairs, true);
BENCHMARK_CAPTURE(BM_MouseRenderer, Fade, &mouse::CMouseEffects::RenderChase, true);

mouse::SettingsSources Sources()
{
    mouse::SettingsSources s;
    s.stages.resize(8);
    s.light.SelectItem = 3;
    s.system.DormancyTime = 3;
    s.width = 1920;
    s.height = 1080;
    return s;
}

// The host's own work of one write: the blocks, without the exchanges.
void BM_BuildSettingsBlocks(benchmark::State& state)
{
    const std::vector<std::uint32_t> codes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const mouse::SettingsSources s = Sources();
    mouse::SettingsBlock block{};
    mouse::ScreenBlock screen{};
    SYSTEMTIME now{};
    for (auto _ : state) {
        mouse::FillSettingsBlock(block, s, codes, now);
        screen = mouse::BuildScreenBlock(block, screen);
        benchmark::DoNotOptimize(screen);
    }
}
BENCHMARK(BM_BuildSettingsBlocks);

// A whole settings write: 0x01, the block chunks, 0x02 (and the link checks and screen block
// through the receiver), each answered by the simulated mouse over the devsim socket.
void BM_WriteSettings(benchmark::State& state)
{
    const bool receiver = state.range(0) != 0;
    CHidTransport t;
    CHidDevice& channel = receiver ? t.m_channelB : t.m_channelA;
    const std::wstring path = receiver ? FindPath(g_rig->receiver, 0, 5) : FindPath(g_rig->cable, 1, 4);
    if (path.empty() || !channel.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE)) {
        state.SkipWithError("the simulated mouse is not there");
        return;
    }
    t.m_bOpen = TRUE;
    t.SetProtocolMode(receiver ? 2 : 1);
    mouse::CMouseCommands commands(t);
    const std::vector<std::uint32_t> codes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const mouse::SettingsSources s = Sources();
    const sim::DeviceId id = receiver ? g_rig->receiver : g_rig->cable;
    auto firmware = g_rig->simulator.firmwareAs<sim::CommandEngine>(id);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(commands.WriteSettings(0, s, codes));
        if (++n % 64 == 0) {  // the simulator's logs would grow without end
            state.PauseTiming();
            g_rig->simulator.clearTraffic(id);
            firmware->clearCommands();
            state.ResumeTiming();
        }
    }
    state.SetLabel(receiver ? "receiver" : "cable");
}
BENCHMARK(BM_WriteSettings)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    const std::string socket = (std::filesystem::temp_directory_path() /
                                ("corvane-mouse-bench-" + std::to_string(::getpid()) + ".sock"))
                                   .string();
    g_rig = new Rig;
    std::string error;
    if (!g_rig->server.start(socket, &error)) {
        std::fprintf(stderr, "cannot serve the simulator: %s\n", error.c_str());
        return 1;
    }
    ::setenv(devsim_wire::kSocketEnv, socket.c_str(), 1);
    auto memory = sim::models::mouseMemory();
    g_rig->cable = g_rig->simulator.plug(sim::models::mouseOnCable(memory));
    g_rig->receiver = g_rig->simulator.plug(sim::models::mouseReceiver(memory));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_rig->server.stop();
    delete g_rig;
    return 0;
}
