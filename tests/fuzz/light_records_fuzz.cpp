// Light records as profiles, ".light" files and devices hand them over (light setting, steps,
// per-LED layers, key levels) through every renderer, the player and the layer pass: no index
// from them may read outside a table or the LED list.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "devices/light/LightEngine.h"
#include "devices/mousepad/PadLight.h"
#include "devices/LightBlock.h"

namespace {

template <typename T>
bool Take(const std::uint8_t*& data, std::size_t& size, T& out)
{
    if (size < sizeof(T)) return false;
    std::memcpy(&out, data, sizeof(T));
    data += sizeof(T);
    size -= sizeof(T);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t header[4] = {};
    if (!Take(data, size, header)) return 0;
    const int leds = header[0] % 200;
    const int stepCount = header[1] % 8;
    const int layerCount = header[2] % 200;

    light::CLightEngine engine;
    engine.Resize(leds);
    PackedLightSetting setting;
    Take(data, size, setting);
    engine.SetLightSetting(setting);
    std::vector<LightStep> steps;
    for (int i = 0; i < stepCount; ++i) {
        LightStep step;
        if (!Take(data, size, step)) break;
        steps.push_back(step);
    }
    engine.SetLightSteps(steps);
    std::vector<LightInfoRecord> layers;
    for (int i = 0; i < layerCount; ++i) {
        LightInfoRecord layer;
        if (!Take(data, size, layer)) break;
        layers.push_back(layer);
    }
    engine.SetLayers(layers);
    engine.m_phase = header[3];
    engine.m_wheel = header[3];
    for (std::size_t i = 0; i < size && i < 256; ++i) {
        engine.SetKeyLevel(static_cast<int>(i), data[i]);
        engine.SetStripFlag(static_cast<int>(i), data[i] & 1);
    }

    for (int pass = 0; pass < 4; ++pass) {
        engine.RenderBreathing();
        engine.RenderBreathingMulti();
        engine.RenderStatic();
        engine.RenderSpectrum();
        engine.RenderBlink();
        engine.RenderBlinkMulti();
        engine.RenderWave();
        engine.RenderChasePairs();
        engine.RenderChase();
        engine.PlayLightSequence();
        engine.ApplyKeyLightLayers();
        for (int n = 0; n < 256; ++n)
            engine.DecayKeyLight(static_cast<std::uint8_t>(n), setting.info.SelectItem);
        engine.LightFlaggedKeys();
        engine.RotateLightStrip(setting.info.Fx);
    }
    // The pad's and headset's settings block as the device sends it, and back.
    std::array<std::uint8_t, lightblock::kBytes> block{};
    for (std::size_t i = 0; i < block.size() && i < size; ++i) block[i] = data[i];
    const std::vector<int> codes = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const lightblock::PageBlock page = lightblock::FromDevice(block, codes);
    // Whatever the device holds goes back unchanged, except a speed no page speed gives.
    if (block[3] <= lightblock::kMaxSpeed && lightblock::ToDevice(page, codes) != block) std::abort();
    // The pad takes its mode and speed straight from the device's settings block.
    padlight::CPadLightLoop padLoop;
    for (int pass = 0; pass < 4; ++pass) {
        padlight::RenderPadWave(engine);
        padLoop.Pass(engine, setting.info.SelectItem, setting.info.Speed);
    }
    for (const LightStep& step : steps) {
        for (const int phase : {0, 127, 191, 255}) {
            engine.RenderStepBreathing(step, phase);
            engine.RenderStepBlink(step, phase);
            engine.RenderStepWave(step, phase);
            engine.RenderStepSpectrum(step, phase);
        }
    }
    if (engine.GetLedColor(leds) != 0) std::abort();
    return 0;
}
