/*
 * Drives the mouse pad's light from a light thread: each Pass counts one pass, renders a frame of
 * the current mode once that mode's interval from the tick table is reached, and always lays the
 * per-LED layers over the result. CPadLightLoop keeps the pass counter and the last mode between
 * passes, and PassesToNextFrame reads the same state to tell how long the thread can wait.
 * RenderPadWave is the pad's own wave, offsetting each LED along a colour wheel or a breath curve.
 */
#include "devices/mousepad/PadLight.h"

#include <algorithm>

namespace padlight {

namespace {

constexpr std::uint8_t kWheelSteps = 192;
constexpr std::uint8_t kCurveSteps = 96;
constexpr int kLedSpacing = 7;

}  // namespace

void RenderPadWave(light::CLightEngine& engine)
{
    const LightInfoRecord s = engine.GetLightSetting().info;
    const std::uint8_t level = light::BrightnessLevel(s.Light);
    const int leds = engine.LedCount();
    if (s.MultiColor) {
        engine.m_phase = light::StepPhase(s.Fx, kWheelSteps, engine.m_phase, 1);
        // Each LED sits 7 entries further along the wheel and wraps at 192, so the colours repeat
        // every 28 LEDs or so. For example, position 190 gives 190 for LED 0 and 5 for LED 1.
        int position = engine.m_phase + 1;
        for (int i = 0; i < leds; ++i) {
            engine.SetLed(i, light::ColorWheel[position], level);
            position += kLedSpacing;
            if (position >= kWheelSteps) position -= kWheelSteps;
        }
        return;
    }
    engine.m_phase = light::StepPhase(s.Fx, kCurveSteps, engine.m_phase, 1);
    int position = engine.m_phase + 1;
    if (position == kCurveSteps) position = 0;
    const light::Rgb colour{s.Red, s.Green, s.Blue};
    for (int i = 0; i < leds; ++i) {
        // The curve entry scales the brightness level by n/256. For example, level 200 with entry
        // 128 gives 100.
        engine.SetLed(i, colour, static_cast<std::uint8_t>(level * light::BreathCurve96[position] >> 8));
        position += kLedSpacing;
        if (position >= kCurveSteps) position -= kCurveSteps;
    }
}

std::uint8_t PadFrameInterval(std::uint8_t mode, std::uint8_t speed)
{
    if (mode == kSequence || mode > kOff) return 0;
    // Speeds above 14 use the last column, so the table is read only at columns 0 to 14.
    return light::LightTickTable[mode][speed < 14 ? speed : 14];
}

int CPadLightLoop::PassesToNextFrame(const light::CLightEngine& engine, std::uint8_t mode, std::uint8_t speed) const
{
    if (mode == kSequence || mode > kOff || mode != m_lastMode || engine.HasLayers()) return 1;
    // For example, an interval of 5 with the counter at 3 gives 2; a counter already past the
    // interval still gives 1.
    return std::max(1, static_cast<int>(PadFrameInterval(mode, speed)) - static_cast<int>(m_counter));
}

void CPadLightLoop::Pass(light::CLightEngine& engine, std::uint8_t mode, std::uint8_t speed)
{
    // The counter rises on every pass, including step player passes. It is reset only when a frame
    // is rendered.
    ++m_counter;
    if (mode == kSequence || mode > kOff) {
        engine.PlayLightSequence();
    } else {
        // Nothing else on the pad sets a strip flag: without one the chases would stay dark.
        if (m_kind == Kind::Pad && (mode == kChase || mode == kChasePairs) && mode != m_lastMode) {
            bool flagged = false;
            for (int i = 0; i < light::kStripLength; ++i) flagged = flagged || engine.StripFlag(i) != 0;
            if (!flagged) engine.SetStripFlag(0, 1);
        }
        // With an interval of 3, passes one and two only count and pass three renders.
        if (m_counter >= PadFrameInterval(mode, speed)) {
            m_counter = 0;
            switch (mode) {
            case kWave:
                if (m_kind == Kind::Pad) RenderPadWave(engine);
                else engine.RenderWave();
                break;
            case kSpectrum: engine.RenderSpectrum(); break;
            case kBreathing: engine.RenderBreathing(); break;
            case kStatic: engine.RenderStatic(); break;
            case kBlink: engine.RenderBlink(); break;
            case kChase: engine.RenderChase(); break;
            case kChasePairs: engine.RenderChasePairs(); break;
            default: engine.RenderOff(); break;
            }
        }
    }
    // This is stored after the checks above so that they can tell a mode's first pass apart.
    m_lastMode = mode;
    engine.ApplyKeyLightLayers();
}

}  // namespace padlight
