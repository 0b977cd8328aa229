// Paint and timer costs of the panels: a select panel of 170 lit key buttons repainted (what the
// LED frame timer costs while the window is hovered), screen thumbnails at both sizes, and the
// CPU that device-bar entries' timers take per simulated minute.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <time.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "panels/PanelControls.h"
#include "panels/DeviceKeyButton.h"
#include "panels/DeviceOption.h"
#include "panels/ScreenView.h"
#include "panels/fake_page.h"
#include "platform/dui/UIlib.h"
#include "platform/dui/UIHostOffscreen.h"

namespace {

// Returns the CPU time the whole process has used, across all its threads, as seconds with the
// nanoseconds as a fraction (2 s and 500000000 ns give 2.5). The difference between two calls is
// the CPU a span cost, whatever the wall clock did.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// A resource folder with a 40 x 40 white key light image.
const std::filesystem::path& SkinFolder() {
    // The lambda runs only on the first call, so the folder and its PNG are made once per process.
    // The process id in the name keeps two runs at the same time apart.
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("corvane-bench-panels-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(s, (d / "light.png").c_str());
        cairo_surface_destroy(s);
        return d;
    }();
    return dir;
}

// Members are destroyed in reverse order, so host, which is built on a reference to pm, goes
// before pm.
struct KeyPanel {
    CPaintManagerUI pm;
    std::unique_ptr<CUIHostOffscreen> host;
    CSelectPanelUI* panel = nullptr;
    std::vector<CDeviceKeyButtonUI*> keys;

    KeyPanel() {
        RegisterPanelControls();
        // Set before any key gets its lightimage. The trailing slash makes the bare name light.png
        // resolve inside the skin folder.
        CPaintManagerUI::SetResourcePath((SkinFolder().wstring() + L"/").c_str());
        pm.Init(nullptr, L"bench");
        panel = new CSelectPanelUI();
        pm.AttachDialog(panel);
        for (int i = 0; i < 170; ++i) {
            auto* key = new CDeviceKeyButtonUI();
            // Keys sit on a 44-pixel grid of 22 columns as 40-pixel squares, leaving 4-pixel gaps.
            // Key 23 lands at x 44, y 44 and gets pos 44,44,84,84. The 170 keys fill seven full
            // rows and 16 keys of an eighth.
            const int x = (i % 22) * 44, y = (i / 22) * 44;
            key->SetFloat(true);
            key->SetAttribute(L"pos", (std::to_wstring(x) + L"," + std::to_wstring(y) + L"," + std::to_wstring(x + 40) +
                                       L"," + std::to_wstring(y + 40)).c_str());
            key->SetAttribute(L"lightimage", L"light.png");
            panel->Add(key);
            keys.push_back(key);
        }
        // The last column ends at 21 x 44 + 40 = 964 and the eighth row at 7 x 44 + 40 = 348, so
        // 970 x 350 holds every key. One render here keeps the first paint out of the timed loop.
        host = std::make_unique<CUIHostOffscreen>(pm, 970, 350);
        host->Render();
    }
};

void BM_SelectPanelRepaint170LitKeys(benchmark::State& state) {
    KeyPanel p;
    DWORD colour = 0;
    for (auto _ : state) {
        // Adding 0x010203 and keeping the low 24 bits gives each repaint a colour different from
        // the one before: 0x010203, then 0x020406.
        colour = (colour + 0x010203) & 0xFFFFFF;
        for (auto* key : p.keys) key->SetLightState(colour, 200, 1);
        p.panel->Invalidate();
        p.host->Render();
    }
}
BENCHMARK(BM_SelectPanelRepaint170LitKeys)->Unit(benchmark::kMillisecond);

void BM_Thumbnail(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    // The height keeps the 320 by 172 proportion in integer division: 160 gives 86, and 320 gives
    // 172.
    const int h = w * 172 / 320;
    CPaintManagerUI pm;
    pm.Init(nullptr, L"thumb");
    auto* view = new CScreenViewControlUI();
    pm.AttachDialog(view);
    ScreenPixel* f = view->GetFrame();
    for (int i = 0; i < CScreenViewControlUI::kCells; ++i)
        f[i] = ScreenPixel{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 3), static_cast<uint8_t>(i >> 6), 0, 1};
    CUIHostOffscreen host(pm, w, h);
    for (auto _ : state) host.Render();
}
BENCHMARK(BM_Thumbnail)->Arg(160)->Arg(320)->Unit(benchmark::kMicrosecond);

// CPU per simulated minute of bound entries' timers with pages that do nothing, the window not
// shown: counters give the share of one core.
void EntriesMinute(benchmark::State& state, int entries, bool receiver) {
    CPaintManagerUI pm;
    pm.Init(nullptr, L"bar");
    auto* bar = new CHorizontalLayoutUI();
    pm.AttachDialog(bar);
    CUIHostOffscreen host(pm, 600, 60);
    std::vector<std::unique_ptr<paneltest::FakePage>> pages;
    for (int i = 0; i < entries; ++i) {
        auto* entry = new CDeviceOptionUI();
        bar->Add(entry);
        pages.push_back(std::make_unique<paneltest::FakePage>());
        pages.back()->transport.m_bCrcMode = receiver;
        pages.back()->transport.m_bOpen = TRUE;
        pages.back()->hovered = 0;
        entry->SetDevice(pages.back().get());
        entry->StartLinkTimer();
    }
    // Moves simulated time 100 ms before measuring, so the ticks right after StartLinkTimer fall
    // outside the first timed minute.
    host.AdvanceTime(100);
    double cpu = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        host.AdvanceTime(60000);
        cpu += CpuSeconds() - start;
    }
    // Each iteration is one simulated minute, and the share is taken against 60 simulated seconds,
    // not wall time. For example, 0.03 s of CPU over 3 iterations gives 10 ms per minute and about
    // 0.017 percent.
    const double minutes = static_cast<double>(state.iterations());
    state.counters["cpu_ms_per_minute"] = cpu * 1000 / minutes;
    state.counters["core_share_percent"] = cpu / (60.0 * minutes) * 100;
    for (auto& p : pages) p->transport.m_bOpen = FALSE;
}

void BM_FourEntriesOnTheCable(benchmark::State& state) { EntriesMinute(state, 4, false); }
void BM_OneCableEntry(benchmark::State& state) { EntriesMinute(state, 1, false); }
void BM_FourEntriesThroughReceivers(benchmark::State& state) { EntriesMinute(state, 4, true); }
BENCHMARK(BM_FourEntriesOnTheCable)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OneCableEntry)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FourEntriesThroughReceivers)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
