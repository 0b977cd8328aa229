// The keyboard's light pass over its 170 LEDs (one effect frame, the layer overlay and the
// device frame built from the LED list, per effect), and the keyboard page on the in-process
// simulator: the UI thread's share of a streamed light frame, the page's own cost of a command
// exchange, and the load of the page running a software effect.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "device_io/HidTransport.h"
#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "devices/keyboard/KeyboardCommands.h"
#include "devices/keyboard/KeyboardEffects.h"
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
    sim::DeviceId cable = 0;
    std::shared_ptr<sim::DeviceMemory> memory;
    std::filesystem::path home;
};
Rig* g_rig = nullptr;

std::wstring FindPath(sim::DeviceId device, unsigned interfaceNumber, unsigned collection)
{
    CHidDevice scan;
    if (!scan.BeginEnumeration())
        return {};
    wchar_t want[64];
    std::swprintf(want, 64, L"&col%02x#devsim.%u.%u#", collection, device, interfaceNumber);
    while (LPCWSTR path = scan.NextPath())
        if (std::wstring(path).find(want) != std::wstring::npos)
            return path;
    return {};
}

double ClockSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool OpenCable(CHidTransport& transport)
{
    const std::wstring path = FindPath(g_rig->cable, 1, 4);
    if (path.empty() || !transport.m_channelA.Open(path.c_str(), TRUE, TRUE, TRUE, FALSE))
        return false;
    transport.SetProtocolMode(1);
    transport.m_bOpen = TRUE;
    return true;
}

// Command reports the simulated keyboard received on its cable (-1: all commands).
std::size_t Reports(int command)
{
    std::size_t n = 0;
    for (const sim::TrafficRecord& record : g_rig->simulator.traffic(g_rig->cable))
        if (record.kind == sim::ReportKind::Output && record.bytes.size() > 3 &&
            (command < 0 || record.bytes[3] == command))
            ++n;
    return n;
}

class KeyboardCallback : public IDialogBuilderCallback {
public:
    explicit KeyboardCallback(CPaintManagerUI& pm) : m_pm(pm) {}
    CControlUI* CreateControl(LPCTSTR pstrClass) override
    {
        if (std::wcscmp(pstrClass, L"JunovaKeyboardDevice") == 0)
            return new CJunovaKeyboardDevice;
        return CreatePanelControl(pstrClass, &m_pm);
    }

private:
    CPaintManagerUI& m_pm;
};

// The shipped page skin, bound as the main window binds it, its device opened on the cable;
// the entry steps the page's timers when the host's time advances.
struct PageRig {
    CPaintManagerUI pm;
    KeyboardCallback callback{pm};
    std::unique_ptr<CUIHostOffscreen> host;
    CJunovaKeyboardDevice* page = nullptr;
    CDeviceOptionUI* entry = nullptr;

    bool Build()
    {
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        pm.Init(nullptr, L"keyboardbench");
        CDialogBuilder builder;
        page = dynamic_cast<CJunovaKeyboardDevice*>(
            builder.Create(L"XML\\DeviceXml\\keyboarddevice.xml", nullptr, &callback, &pm));
        if (!page)
            return false;
        pm.AttachDialog(page);
        host = std::make_unique<CUIHostOffscreen>(pm, 798, 450);
        page->SetDisplayName(L"XML\\DeviceXml\\keyboarddevice.xml");
        page->SetConfigFileName(L"pelmo_light");
        page->SetModelName(L"keyboard");
        page->SetKeyCount(keyboard::kLedCount);
        page->SetLedCount(keyboard::kLedCount);
        page->SetDefaultLightIndex(0);
        page->InitPage();
        CDialogBuilder entryBuilder;
        entry = dynamic_cast<CDeviceOptionUI*>(
            entryBuilder.Create(L"XML\\CustomControlXML\\DeviceOption.xml", nullptr, nullptr, &pm));
        if (!entry)
            return false;
        page->Add(entry);
        entry->SetDevice(page);
        page->SetListItem(entry);
        if (!OpenCable(page->GetCommandTransport()))
            return false;
        page->OnDeviceOpened();
        return true;
    }
    void Effect(int effect)
    {
        PackedLightSetting s = page->Light().GetLightSetting();
        s.info.SelectItem = static_cast<BYTE>(effect);
        s.info.Light = 4;
        s.info.MultiColor = 1;
        page->SetLightInfo(s);
        page->ApplyLightSettings();
    }
    ~PageRig()
    {
        if (!page)
            return;
        page->StopLightThread();
        page->GetCommandTransport().m_bOpen = FALSE;
        host.reset();
    }
};

void BM_KeyboardLightPass(benchmark::State& state)
{
    const int effect = static_cast<int>(state.range(0));
    light::CLightEngine engine;
    engine.Resize(keyboard::kLedCount);
    PackedLightSetting setting{};
    setting.info.SelectItem = static_cast<BYTE>(effect);
    setting.info.Light = 4;
    setting.info.Fx = 1;
    setting.info.MultiColor = 1;
    engine.SetLightSetting(setting);
    std::vector<LightInfoRecord> layers(keyboard::kLedCount);
    for (int i = 0; i < keyboard::kLedCount; i += 3) {
        layers[static_cast<std::size_t>(i)].Present = 1;
        layers[static_cast<std::size_t>(i)].SelectItem = static_cast<BYTE>(i % 4);
    }
    engine.SetLayers(layers);
    CHidTransport transport;
    keyboard::CKeyboardCommands commands(transport);
    keyboard::CKeyboardEffects effects(engine, [](int led) { return static_cast<std::uint8_t>(led); });
    effects.SeedRandom(1);
    effects.StartEffect(effect);
    std::vector<LedColor> leds(keyboard::kLedCount);
    for (auto _ : state) {
        effects.Render(effect);
        engine.ApplyKeyLightLayers();
        for (int i = 0; i < keyboard::kLedCount; ++i)
            leds[static_cast<std::size_t>(i)] = engine.GetLed(i);
        benchmark::DoNotOptimize(commands.BuildLedFrame(leds));
    }
}
BENCHMARK(BM_KeyboardLightPass)->Arg(1)->Arg(6)->Arg(8)->Arg(10)->Arg(14)->Arg(25)->Arg(29);

// SendLedFrame in the music effect: the UI thread shows the frame on the 170 light buttons and
// hands it to the sender thread, which streams it with 0x12. The time column is the UI thread's;
// frames_sent counts the frames the sender got out (the newest frame wins).
void BM_SendLedFrameMusic(benchmark::State& state)
{
    PageRig rig;
    if (!rig.Build()) {
        state.SkipWithError("cannot build the page on the simulated keyboard");
        return;
    }
    rig.page->StopLightThread();  // the frames here come from the loop below
    rig.Effect(keyboard::kEffectAudio);
    g_rig->simulator.clearTraffic(g_rig->cable);
    std::uint8_t shade = 0;
    for (auto _ : state) {
        for (int i = 0; i < keyboard::kLedCount; ++i)
            rig.page->Light().SetLed(i, {shade, 40, 200}, 255);
        ++shade;
        rig.page->SendLedFrame();
    }
    ::usleep(50'000);
    state.counters["frames_sent"] = static_cast<double>(Reports(0x12)) / 7;  // seven chunks a frame
    g_rig->simulator.clearTraffic(g_rig->cable);
}
BENCHMARK(BM_SendLedFrameMusic)->Unit(benchmark::kMicrosecond);

// One battery query: the page's QueryPowerStatus against the bare 0x1A exchange it makes. The
// difference of the two (the CPU of the calling thread) is the page's own cost per exchange.
void BM_PageCommandExchange(benchmark::State& state)
{
    PageRig rig;
    if (!rig.Build()) {
        state.SkipWithError("cannot build the page on the simulated keyboard");
        return;
    }
    rig.page->StopLightThread();
    CHidTransport& transport = rig.page->GetCommandTransport();
    constexpr int kRounds = 2000;
    double rawCpu = 0;
    double pageCpu = 0;
    for (auto _ : state) {
        // Interleaved, so both see the same load of the machine.
        for (int i = 0; i < kRounds; ++i) {
            std::uint8_t status[6];
            const double t0 = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
            benchmark::DoNotOptimize(transport.ReadStatus1A(status, 6, 0));
            const double t1 = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
            rig.page->QueryPowerStatus();
            const double t2 = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
            rawCpu += t1 - t0;
            pageCpu += t2 - t1;
        }
    }
    g_rig->simulator.clearTraffic(g_rig->cable);
    const double n = static_cast<double>(state.iterations()) * kRounds;
    state.counters["exchange_cpu_us"] = rawCpu / n * 1e6;
    state.counters["page_call_cpu_us"] = pageCpu / n * 1e6;
    state.counters["page_own_cpu_us"] = (pageCpu - rawCpu) / n * 1e6;
}
BENCHMARK(BM_PageCommandExchange)->Iterations(3)->Unit(benchmark::kMillisecond);

// The page running a software effect for five seconds: its light thread on the tick and the
// UI thread stepping the entry's timers (the link timer opens the page once, then the frame
// timer shows each frame on the light buttons) as the window's timers would. Argument: the effect, or -1 for the same rig with the light
// thread stopped and no timers (the process's own background: simulator and tick loop).
void BM_PageEffectLoad(benchmark::State& state)
{
    const int effect = static_cast<int>(state.range(0));
    PageRig rig;
    if (!rig.Build()) {
        state.SkipWithError("cannot build the page on the simulated keyboard");
        return;
    }
    if (effect >= 0) {
        // The link timer reopens the page, which takes the effect from the device's block;
        // light-mode index and device code are the same on the keyboard.
        g_rig->memory->write("settings", 1, static_cast<std::uint8_t>(effect));
        rig.Effect(effect);
        rig.entry->StartLinkTimer();
    } else {
        rig.page->StopLightThread();
    }
    g_rig->simulator.clearTraffic(g_rig->cable);
    constexpr int kSeconds = 5;
    const double cpuBefore = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        DWORD last = GetTickCount();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(kSeconds)) {
            ::Sleep(1);  // ends on the next tick
            const DWORD now = GetTickCount();
            rig.host->AdvanceTime(now - last);
            last = now;
        }
    }
    const double cpu = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
    if (effect >= 0 && rig.page->GetLightInfo().info.SelectItem != effect)
        state.SkipWithError("the page runs another effect");
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / kSeconds;
    state.counters["device_reports_per_s"] = static_cast<double>(Reports(-1)) / kSeconds;
    g_rig->simulator.clearTraffic(g_rig->cable);
}
BENCHMARK(BM_PageEffectLoad)->Arg(-1)->Arg(1)->Arg(8)->Arg(6)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    const std::string tag = std::to_string(::getpid());
    const std::string socket =
        (std::filesystem::temp_directory_path() / ("corvane-bench-keyboard-" + tag + ".sock")).string();
    g_rig = new Rig;
    // The page's user folder, away from the user's own.
    g_rig->home = std::filesystem::temp_directory_path() / ("corvane-bench-keyboard-" + tag);
    std::filesystem::create_directories(g_rig->home);
    ::setenv("XDG_DATA_HOME", g_rig->home.c_str(), 1);
    std::string error;
    if (!g_rig->server.start(socket, &error)) {
        std::fprintf(stderr, "cannot serve the simulator: %s\n", error.c_str());
        return 1;
    }
    ::setenv(devsim_wire::kSocketEnv, socket.c_str(), 1);
    g_rig->memory = sim::models::keyboardMemory();
    g_rig->cable = g_rig->simulator.plug(sim::models::keyboardOnCable(g_rig->memory));
    g_rig->simulator.plug(sim::models::keyboardReceiver(g_rig->memory));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_rig->server.stop();
    std::filesystem::remove_all(g_rig->home);
    return 0;
}
