// Figures of the mouse's device side: one frame of each of its renderers over its 15 LEDs, the
// host's own work for a settings write (block built from the profile sources, screen block),
// a whole settings write per link against the simulated mouse beside it, the page's own share of
// a write's exchanges, and the idle load of one bound page.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <time.h>

#include <chrono>

#include "devices/mouse/JunovaMouseDevice.h"
#include "devices/mouse/MouseCommands.h"
#include "devices/mouse/MouseEffects.h"
#include "devices/mouse/MouseProfileSync.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIlib.h"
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
    mouse::MouseSettingsBlock block{};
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

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// A mouse page with the template profile, bound to one link of the simulated mouse.
struct BoundPage {
    explicit BoundPage(bool receiver)
    {
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        pm.Init(nullptr, L"mousebench");
        auto* root = new CHorizontalLayoutUI;
        page = new CJunovaMouseDevice;
        root->Add(page);
        pm.AttachDialog(root);
        host = std::make_unique<CUIHostOffscreen>(pm, 200, 100);
        page->SetModelName(L"mouse");
        page->SetProfileFileName(L"bench");
        page->SetKeyCount(mouse::kKeyCount);
        page->SetLedCount(mouse::kMouseLedCount);
        page->SetDefaultLightIndex(1);
        CHidTransport& t = page->GetCommandTransport();
        CHidDevice& channel = receiver ? t.m_channelB : t.m_channelA;
        const std::wstring path = receiver ? FindPath(g_rig->receiver, 0, 5) : FindPath(g_rig->cable, 1, 4);
        opened = !path.empty() && channel.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE);
        t.m_bOpen = opened ? TRUE : FALSE;
        t.SetProtocolMode(receiver ? 2 : 1);
        page->LoadMacroAndLightLists();
        page->LoadProfile();
    }
    ~BoundPage()
    {
        page->StopLightThread();
        page->GetCommandTransport().m_bOpen = FALSE;
        host.reset();
    }
    CPaintManagerUI pm;
    std::unique_ptr<CUIHostOffscreen> host;
    CJunovaMouseDevice* page = nullptr;
    bool opened = false;
};

void ClearLogs(sim::DeviceId id)
{
    g_rig->simulator.clearTraffic(id);
    g_rig->simulator.firmwareAs<sim::CommandEngine>(id)->clearCommands();
}

// The page's own work of a settings write, without the exchanges: the sources from the profile
// document, both blocks. Counter: that work shared over the write's command exchanges.
void BM_PageSettingsWork(benchmark::State& state)
{
    const bool receiver = state.range(0) != 0;
    BoundPage bound(receiver);
    CMouseProfiledata& profile = bound.page->Profile();
    const std::vector<std::uint32_t> codes = bound.page->GetEffectCodes();
    mouse::MouseSettingsBlock block{};
    mouse::ScreenBlock screen{};
    SYSTEMTIME now{};
    for (auto _ : state) {
        const mouse::SettingsSources s = mouse::SourcesFromProfile(profile, 0, 1, 1920, 1080, 100);
        mouse::FillSettingsBlock(block, s, codes, now);
        screen = mouse::BuildScreenBlock(block, screen);
        benchmark::DoNotOptimize(screen);
    }
    // 0x01, the 0x06 chunks and 0x02; through the receiver also a link check before each step
    // and the screen block.
    const double exchanges = receiver ? 3 + 1 + 5 + 1 + 1 : 1 + 3 + 1;
    state.counters["exchanges_per_write"] = exchanges;
    state.counters["page_ns_per_exchange"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * exchanges,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(receiver ? "receiver" : "cable");
}
BENCHMARK(BM_PageSettingsWork)->Arg(0)->Arg(1);

// The page's whole WriteSettings against the simulated mouse, per link.
void BM_PageWriteSettings(benchmark::State& state)
{
    const bool receiver = state.range(0) != 0;
    BoundPage bound(receiver);
    if (!bound.opened) {
        state.SkipWithError("the simulated mouse is not there");
        return;
    }
    const sim::DeviceId id = receiver ? g_rig->receiver : g_rig->cable;
    int n = 0;
    const double cpuBefore = CpuSeconds();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bound.page->WriteSettings(0, 0, 1, 1920, 1080));
        if (++n % 64 == 0) {
            state.PauseTiming();
            ClearLogs(id);
            state.ResumeTiming();
        }
    }
    state.counters["process_cpu_us_per_write"] = 1e6 * (CpuSeconds() - cpuBefore) / std::max<double>(1, n);
    state.SetLabel(receiver ? "receiver" : "cable");
}
BENCHMARK(BM_PageWriteSettings)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// One mouse page bound on its cable, static light, no input, for 5 s: its light thread wakes on
// the tick and renders per the mode table. Argument 1 with the light thread, 0 without (the
// process's own background), to set beside the idle figure of four pages.
void BM_IdleMousePage(benchmark::State& state)
{
    BoundPage bound(false);
    PackedLightSetting setting = bound.page->Light().GetLightSetting();
    setting.info.SelectItem = 3;
    setting.info.Light = 4;
    bound.page->SetLightInfo(setting);
    bound.page->ApplyLightSettings();
    if (state.range(0))
        bound.page->StartLightThread();
    constexpr int kSeconds = 5;
    const double cpuBefore = CpuSeconds();
    for (auto _ : state)
        ::usleep(kSeconds * 1000 * 1000);
    const double cpu = CpuSeconds() - cpuBefore;
    bound.page->StopLightThread();
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / kSeconds;
}
BENCHMARK(BM_IdleMousePage)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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
    // The page's user folder goes to a scratch folder, never the user's own.
    const auto data = std::filesystem::temp_directory_path() / ("corvane-mouse-bench-" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", data.c_str(), 1);
    auto memory = sim::models::mouseMemory();
    g_rig->cable = g_rig->simulator.plug(sim::models::mouseOnCable(memory));
    g_rig->receiver = g_rig->simulator.plug(sim::models::mouseReceiver(memory));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_rig->server.stop();
    delete g_rig;
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    return 0;
}
