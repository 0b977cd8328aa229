// The keyboard's light pass over its 170 LEDs: one effect frame, the layer overlay and the
// device frame built from the LED list, per effect.
#include <benchmark/benchmark.h>

#include "device_io/HidTransport.h"
#include "devices/keyboard/KeyboardCommands.h"
#include "devices/keyboard/KeyboardEffects.h"

namespace {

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

}  // namespace

BENCHMARK_MAIN();
