// Figures of the light engine and the device page: one frame of each renderer and of the layer
// pass over 170 LEDs, the page's own cost of a lights-controlled exchange beside the exchange
// itself, and the idle load of four bound pages with static light and no input.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devices/DeviceThread.h"
#include "devices/JunovaUSBDevice.h"
#include "panels/DeviceOption.h"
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
    sim::DeviceId keyboard = 0;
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

void Prepare(light::CLightEngine& engine, bool multi)
{
    engine.Resize(170);
    PackedLightSetting setting;
    setting.info.Light = 4;
    setting.info.Speed = 5;  // every frame flips the blinks
    setting.info.Fx = 1;
    setting.info.MultiColor = multi;
    setting.info.Red = 10;
    setting.info.Green = 200;
    setting.info.Blue = 30;
    engine.SetLightSetting(setting);
    for (int i = 0; i < light::kStripLength; i += 3) engine.SetStripFlag(i, 1);
}

using Renderer = void (light::CLightEngine::*)();

void BM_Renderer(benchmark::State& state, Renderer renderer, bool multi)
{
    light::CLightEngine engine;
    Prepare(engine, multi);
    for (auto _ : state) {
        (engine.*renderer)();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 170);
}
BENCHMARK_CAPTURE(BM_Renderer, Breathing, &light::CLightEngine::RenderBreathing, false);
BENCHMARK_CAPTURE(BM_Renderer, BreathingCycle, &light::CLightEngine::RenderBreathing, true);
BENCHMARK_CAPTURE(BM_Renderer, BreathingMulti, &light::CLightEngine::RenderBreathingMulti, false);
BENCHMARK_CAPTURE(BM_Renderer, Static, &light::CLightEngine::RenderStatic, false);
BENCHMARK_CAPTURE(BM_Renderer, Spectrum, &light::CLightEngine::RenderSpectrum, false);
BENCHMARK_CAPTURE(BM_Renderer, Blink, &light::CLightEngine::RenderBlink, false);
BENCHMARK_CAPTURE(BM_Renderer, BlinkMulti, &light::CLightEngine::RenderBlinkMulti, false);
BENCHMARK_CAPTURE(BM_Renderer, Off, &light::CLightEngine::RenderOff, false);
BENCHMARK_CAPTURE(BM_Renderer, Wave, &light::CLightEngine::RenderWave, false);
BENCHMARK_CAPTURE(BM_Renderer, WaveCycle, &light::CLightEngine::RenderWave, true);
BENCHMARK_CAPTURE(BM_Renderer, Chase, &light::CLightEngine::RenderChase, true);
BENCHMARK_CAPTURE(BM_Renderer, ChasePairs, &light::CLightEngine::RenderChasePairs, true);

// One player pass per sub-mode, threshold 0 so every pass renders.
void BM_PlayerPass(benchmark::State& state)
{
    light::CLightEngine engine;
    Prepare(engine, state.range(1) != 0);
    LightStep step;
    step.mode = static_cast<std::uint8_t>(state.range(0));
    step.brightness = 4;
    step.speed = 5;
    step.multiColor = static_cast<std::uint8_t>(state.range(1));
    step.time = 0xFFFFFFFF;
    engine.SetLightSteps({step});
    for (auto _ : state) {
        engine.PlayLightSequence();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 170);
}
BENCHMARK(BM_PlayerPass)->ArgsProduct({{0, 1, 2, 4, 5}, {0, 1}});

// The five layer passes over 170 present layers of every kind.
void BM_LayerPass(benchmark::State& state)
{
    light::CLightEngine engine;
    Prepare(engine, false);
    std::vector<LightInfoRecord> layers(170);
    for (int i = 0; i < 170; ++i) {
        layers[i] = LightInfoRecord{};
        layers[i].SelectItem = static_cast<BYTE>(i % 5);
        layers[i].Light = 4;
        layers[i].Speed = static_cast<BYTE>(i % 5);
        layers[i].MultiColor = static_cast<BYTE>(i & 1);
        layers[i].Present = 1;
    }
    engine.SetLayers(layers);
    for (auto _ : state) {
        engine.ApplyKeyLightLayers();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 170);
}
BENCHMARK(BM_LayerPass);

// SetLightsEnabled on the keyboard over its cable: the page's part and the whole exchange. On
// other kinds the page sends nothing, so that figure is the page's own cost alone.
void BM_SetLightsEnabled(benchmark::State& state)
{
    CJunovaUSBDevice page;
    CHidTransport& transport = page.GetCommandTransport();
    const bool keyboard = state.range(0) == 1;
    if (keyboard) {
        if (!transport.m_channelA.Open(FindPath(g_rig->keyboard, 1, 4).c_str(), TRUE, TRUE, TRUE,
                                       FALSE)) {
            state.SkipWithError("cannot open the simulated keyboard");
            return;
        }
        transport.SetProtocolMode(1);
        transport.m_bOpen = TRUE;
    }
    page.SetDeviceKind(static_cast<int>(state.range(0)), 0);
    for (auto _ : state) page.SetLightsEnabled(1);
    transport.m_bOpen = FALSE;
    transport.m_channelA.Close();
    state.SetLabel(keyboard ? "kind 1: page + exchange" : "kind 2: page only");
}
BENCHMARK(BM_SetLightsEnabled)->Arg(1)->Arg(2)->UseRealTime();

// A page kind's light thread with static light, as the keyboard's idles.
class IdlePage : public CJunovaUSBDevice {
public:
    static unsigned __stdcall LightThread(void* raw)
    {
        auto* param = static_cast<DeviceThreadParam*>(raw);
        auto* page = static_cast<IdlePage*>(param->pDevice);
        while (DeviceThreadWait(param)) {
            ++page->wakeups;
            if (!page->BeginLightPass(param)) continue;
            page->RenderStatic();
            page->ApplyKeyLightLayers();
        }
        return 0;
    }
    void SendLedFrame() override
    {
        ++frames;
        CJunovaUSBDevice::SendLedFrame();
    }
    std::atomic<long> wakeups{0};
    std::atomic<long> frames{0};
};

// CPU time of every thread of the process, to the nanosecond (rusage counts in scheduler
// ticks, too coarse for an idle figure).
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Four pages bound on their cables, static light, no input: the light threads wake on the tick,
// and the UI thread steps the entries' timers on the tick as the window timers would fire.
// Argument: 0 light threads and timers, 1 light threads alone, 2 timers alone, 3 neither (the
// process's own background: the in-process simulator and the tick loop).
void BM_IdleFourPages(benchmark::State& state)
{
    const bool withThreads = state.range(0) == 0 || state.range(0) == 1;
    const bool withTimers = state.range(0) == 0 || state.range(0) == 2;
    RegisterPanelControls();
    CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
    CPaintManagerUI pm;
    pm.Init(nullptr, L"idle");
    CDialogBuilder builder;
    CControlUI* root = builder.Create(L"<HorizontalLayout name=\"bar\"/>", nullptr, nullptr, &pm);
    pm.AttachDialog(root);
    CUIHostOffscreen host(pm, 400, 100);
    std::vector<std::unique_ptr<IdlePage>> pages;
    std::vector<std::unique_ptr<CDeviceThread>> threads;
    for (int i = 0; i < 4; ++i) {
        auto page = std::make_unique<IdlePage>();
        page->SetLedCount(170);
        PackedLightSetting setting;
        setting.info.Light = 4;
        setting.info.Red = 200;
        page->SetLightInfo(setting);
        page->GetCommandTransport().m_bOpen = TRUE;
        CDialogBuilder entryBuilder;
        auto* entry = dynamic_cast<CDeviceOptionUI*>(
            entryBuilder.Create(L"XML\\CustomControlXML\\DeviceOption.xml", nullptr, nullptr, &pm));
        static_cast<CContainerUI*>(root)->Add(entry);
        entry->SetDevice(page.get());
        if (withTimers) entry->StartLinkTimer();
        auto thread = std::make_unique<CDeviceThread>(1000);
        if (withThreads) thread->Start(page.get(), &IdlePage::LightThread);
        pages.push_back(std::move(page));
        threads.push_back(std::move(thread));
    }
    constexpr int kSeconds = 5;
    long uiWakeups = 0;
    const double cpuBefore = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        DWORD last = GetTickCount();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(kSeconds)) {
            ::Sleep(1);  // ends on the next tick
            ++uiWakeups;
            const DWORD now = GetTickCount();
            host.AdvanceTime(now - last);
            last = now;
        }
    }
    const double cpu = CpuSeconds() - cpuBefore;
    long lightWakeups = 0;
    long frames = 0;
    for (auto& page : pages) {
        lightWakeups += page->wakeups;
        frames += page->frames;
    }
    for (auto& thread : threads) thread->Stop();
    for (auto& page : pages) page->GetCommandTransport().m_bOpen = FALSE;
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / kSeconds;
    state.counters["light_wakeups_per_s"] = static_cast<double>(lightWakeups) / kSeconds;
    state.counters["ui_wakeups_per_s"] = static_cast<double>(uiWakeups) / kSeconds;
    state.counters["frames_per_s"] = static_cast<double>(frames) / kSeconds;
}
BENCHMARK(BM_IdleFourPages)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    const std::string socket = (std::filesystem::temp_directory_path() /
                                ("corvane-bench-devices-" + std::to_string(::getpid()) + ".sock"))
                                   .string();
    g_rig = new Rig;
    std::string error;
    if (!g_rig->server.start(socket, &error)) {
        std::fprintf(stderr, "cannot serve the simulator: %s\n", error.c_str());
        return 1;
    }
    ::setenv(devsim_wire::kSocketEnv, socket.c_str(), 1);
    g_rig->keyboard =
        g_rig->simulator.plug(sim::models::keyboardOnCable(sim::models::keyboardMemory()));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_rig->server.stop();
    delete g_rig;
    return 0;
}
