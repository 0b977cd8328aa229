// The light-sync step: one effect frame computed and written into a keyboard-sized LED list
// (170 LEDs), per effect type; what the sync thread costs per counted tick.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "devices/light/LightEngine.h"
#include "shell/LightSync.h"

namespace {

void BM_SyncFrame(benchmark::State& state)
{
    shell::SyncLightSettings settings{};
    settings.type = static_cast<std::uint8_t>(state.range(0));
    settings.level = 3;
    settings.speed = 14;  // a step at every counted tick
    settings.multiColor = 1;
    settings.red = 200;
    shell::LightSyncEffect effect;
    effect.Start(0);
    light::CLightEngine leds;
    leds.Resize(170);
    DWORD now = 0;
    for (auto _ : state) {
        now += 16;
        LedColor colour{};
        if (effect.Advance(now, settings, colour)) {
            const std::uint32_t packed = light::PackLedColor(colour);
            for (int i = 0; i < 170; ++i) leds.SetLedColor(i, packed);
        }
        benchmark::DoNotOptimize(leds.GetLedColor(169));
    }
}
BENCHMARK(BM_SyncFrame)->DenseRange(0, 4)->ArgName("type");

}  // namespace

BENCHMARK_MAIN();
