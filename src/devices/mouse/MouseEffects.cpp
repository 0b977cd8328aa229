/*
 * Renders the mouse page's light preview on a light engine and paces it by counted ticks.
 * CMouseEffects draws the wave, the paired strip chase and the reactive fade itself and hands the
 * other modes to the engine. Fade states and wheel positions are atomics, and the random wheel
 * source is guarded by a mutex, because key presses set them from another thread. CMouseLightLoop
 * counts tick changes and passes it slept through, compares the count with the interval of the
 * mode's row and speed, and calls Render when that interval is reached. Begin must run before the
 * first Step so that m_lastTick starts from the current tick count.
 */
#include "devices/mouse/MouseEffects.h"

#include <algorithm>

#include "devices/DeviceThread.h"
#include "platform/win32/win32.h"

namespace mouse {

namespace {

std::uint8_t Scale(std::uint8_t a, std::uint8_t b)
{
    // Scales a by b out of 256, so full on is 255*255/256 = 254 and level 128 at key 255 gives
    // 127.
    return static_cast<std::uint8_t>(a * b / 256);
}

light::Rgb ColourOf(const LightInfoRecord& s)
{
    return {s.Red, s.Green, s.Blue};
}

}  // namespace

std::uint8_t MouseInterval(int row, std::uint8_t speed)
{
    // A row outside 0..11 or a speed of 5 or more gives interval 0, which Step treats as render on
    // every pass.
    if (row < 0 || row > 11 || speed >= 5)
        return 0;
    static const std::uint8_t plain[5] = {8, 6, 4, 2, 1};
    static const std::uint8_t chase[5] = {16, 12, 8, 4, 2};
    // Row 5 (mode 5) takes twice the plain interval: at speed 2 that is 8 ticks instead of 4.
    return row == 5 ? chase[speed] : plain[speed];
}

int MouseIntervalRow(std::uint8_t mode)
{
    // Modes 7 and 8 share the intervals of rows 2 and 4. Mode 9 and modes from 11 up give -1 and
    // play the sequence.
    static const int rows[11] = {0, 1, 2, 3, 4, 5, 6, 2, 4, -1, 10};
    return mode < 11 ? rows[mode] : -1;
}

// Seed 1 makes the wheel sequence repeat on every run until Seed is called.
CMouseEffects::CMouseEffects(light::CLightEngine& engine) : m_engine(engine), m_random(1) {}

void CMouseEffects::Seed(unsigned seed)
{
    std::lock_guard lock(m_randomLock);
    m_random.seed(seed);
}

std::uint8_t CMouseEffects::NextWheel()
{
    std::lock_guard lock(m_randomLock);
    // Gives a wheel index from 0 to 191, within the colour wheel positions the renderers use.
    return static_cast<std::uint8_t>(m_random() % 192);
}

void CMouseEffects::RenderWave()
{
    const LightInfoRecord s = m_engine.GetLightSetting().info;
    const std::uint8_t level = light::BrightnessLevel(s.Light);
    const int count = m_engine.LedCount();
    // The colour wheel cycles over 192 positions and the single-colour breath curve over 96.
    const int limit = s.MultiColor ? 192 : 96;
    m_phase = light::StepPhase(s.Fx, static_cast<std::uint8_t>(limit), m_phase, 1);
    // Each group is drawn 7 positions after the one before it, wrapping at the limit. For example,
    // with limit 96 and phase 94, the first group uses 95 and the second uses 102-96 = 6.
    int p = m_phase + 1;
    if (p >= limit)
        p -= limit;
    for (const auto& group : kLedGroups) {
        for (int led : group) {
            if (led < 0 || led >= count)
                continue;
            if (s.MultiColor)
                m_engine.SetLed(led, light::ColorWheel[static_cast<std::size_t>(p)], level);
            else
                m_engine.SetLed(led, ColourOf(s), Scale(level, light::BreathCurve96[static_cast<std::size_t>(p)]));
        }
        p += 7;
        if (p >= limit)
            p -= limit;
    }
}

void CMouseEffects::RenderChasePairs()
{
    const LightInfoRecord s = m_engine.GetLightSetting().info;
    const std::uint8_t level = light::BrightnessLevel(s.Light);
    const int count = m_engine.LedCount();
    m_phase = light::StepPhase(s.Fx, 192, m_phase, 1);
    m_engine.LightFlaggedKeys();
    m_engine.RotateLightStrip(s.Fx != 0 ? 1 : 0);
    for (std::size_t i = 0; i < kLedGroups.size(); ++i) {
        m_engine.DecayKeyLight(static_cast<std::uint8_t>(i), s.SelectItem);
        light::Rgb colour = ColourOf(s);
        if (s.MultiColor) {
            // m_phase is a byte and wraps at 256, so w stays between 0 and 191. For example,
            // 250+12 gives 6, and 190+12 gives 202-192 = 10.
            m_phase = static_cast<std::uint8_t>(m_phase + 12);
            const int w = m_phase >= 192 ? m_phase - 192 : m_phase;
            // While the edge key (key 0 with Fx set, key 6 without) is lit, the group keeps the
            // colour already on its first LED. A group whose first LED is out of range is skipped
            // entirely.
            const bool edgeLit = s.Fx ? m_engine.KeyLevel(0) != 0 : m_engine.KeyLevel(6) != 0;
            if (edgeLit) {
                const int first = kLedGroups[i][0];
                if (first < 0 || first >= count)
                    continue;
                const LedColor kept = m_engine.GetLed(first);
                colour = {kept.red, kept.green, kept.blue};
            } else {
                colour = light::ColorWheel[static_cast<std::size_t>(w)];
            }
        }
        const std::uint8_t v = Scale(level, m_engine.KeyLevel(static_cast<int>(i)));
        for (int led : kLedGroups[i])
            if (led >= 0 && led < count)
                m_engine.SetLed(led, colour, v);
    }
}

void CMouseEffects::RenderChase()
{
    const LightInfoRecord s = m_engine.GetLightSetting().info;
    const std::uint8_t level = light::BrightnessLevel(s.Light);
    // Only LEDs that have a key level can be faded.
    const int count = std::min(m_engine.LedCount(), light::kKeyLevelCount);
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        int key = m_engine.KeyLevel(i);
        // A rising LED climbs 15 per frame and turns falling at 255. A falling LED drops 15 per
        // frame and stays falling at 0. Since SetLedFadeState starts at 255, a press turns falling
        // on the next frame and takes 17 frames to go dark. Idle LEDs keep their level.
        if (m_fade[at] == kFadeRising) {
            if (key < 255)
                key = std::min(255, key + 15);
            if (key == 255)
                m_fade[at] = kFadeFalling;
        } else if (m_fade[at] == kFadeFalling) {
            if (key > 0)
                key = std::max(0, key - 15);
        }
        m_engine.SetKeyLevel(i, static_cast<std::uint8_t>(key));
        const light::Rgb colour = s.MultiColor ? light::ColorWheel[m_wheel[at]] : ColourOf(s);
        m_engine.SetLed(i, colour, Scale(level, static_cast<std::uint8_t>(key)));
    }
}

void CMouseEffects::Render(std::uint8_t mode)
{
    switch (mode) {
    case 0: RenderWave(); break;
    case 1: m_engine.RenderSpectrum(); break;
    case 2: m_engine.RenderBreathing(); break;
    case 3: m_engine.RenderStatic(); break;
    case 4: m_engine.RenderBlink(); break;
    case 5: RenderChasePairs(); break;
    case 6: RenderChase(); break;
    case 7: m_engine.RenderBreathingMulti(); break;
    case 8: m_engine.RenderBlinkMulti(); break;
    case 10: m_engine.RenderOff(); break;
    // Mode 9, and any mode above 10, plays the engine's light sequence.
    default: m_engine.PlayLightSequence(); break;
    }
}

void CMouseEffects::OnKeyPressed()
{
    // Key presses light nothing outside the reactive mode.
    if (m_engine.GetLightSetting().info.SelectItem != kReactiveMode)
        return;
    for (int i = 0; i < m_engine.LedCount(); ++i)
        SetLedFadeState(i, kFadeRising);
}

void CMouseEffects::SetLedFadeState(int led, std::uint8_t state)
{
    if (led < 0 || led >= light::kKeyLevelCount)
        return;
    m_fade[static_cast<std::size_t>(led)] = state;
    // The fade starts from full level with a fresh random wheel colour.
    m_engine.SetKeyLevel(led, 255);
    m_wheel[static_cast<std::size_t>(led)] = NextWheel();
}

std::uint8_t CMouseEffects::FadeState(int led) const
{
    return led >= 0 && led < light::kKeyLevelCount ? m_fade[static_cast<std::size_t>(led)].load() : 0;
}

void CMouseEffects::Restart()
{
    m_engine.ClearLightBuffers();
    m_engine.SetStripFlag(0, 1);
    // Only the fade states are reset; the wheel positions keep their last values.
    for (auto& f : m_fade)
        f = kFadeIdle;
}

CMouseLightLoop::CMouseLightLoop(light::CLightEngine& engine, CMouseEffects& effects)
    : m_engine(engine), m_effects(effects)
{
}

void CMouseLightLoop::Begin()
{
    m_lastTick = GetTickCount();
    m_counter = 0;
}

bool CMouseLightLoop::Step(std::uint8_t mode, std::uint8_t speed, int slept)
{
    if (slept > 0)
        m_counter += slept;
    const DWORD now = GetTickCount();
    // Unsigned subtraction keeps the comparison right when the tick count wraps. At most one tick
    // is counted per pass, however long the gap.
    if (now - m_lastTick > 1) {
        m_lastTick = now;
        ++m_counter;
    }
    const int row = MouseIntervalRow(mode);
    if (row < 0) {
        m_engine.PlayLightSequence();
        return true;
    }
    if (m_counter < MouseInterval(row, speed))
        return false;
    // The counter restarts only on a rendered frame. With interval 4, frames come on the pass
    // where the counter reaches 4.
    m_counter = 0;
    m_effects.Render(mode);
    return true;
}

void CMouseLightLoop::CatchUp(std::uint8_t mode, std::uint8_t speed, std::int64_t ticks)
{
    m_lastTick = GetTickCount();
    const int row = MouseIntervalRow(mode);
    if (row < 0) {
        // The sequence plays a pass on every tick.
        for (std::int64_t n = FramesToReplay(ticks); n > 0; --n)
            m_engine.PlayLightSequence();
        return;
    }
    // The interval is at least 1, because MouseInterval returns 0 for rows and speeds it does not
    // cover.
    const int interval = std::max<int>(1, MouseInterval(row, speed));
    const std::int64_t counted = m_counter + std::max<std::int64_t>(ticks, 0);
    // The remainder carries over. For example, counter 2, 11 ticks and interval 4 give counted 13,
    // a counter of 1 and 3 frames before FramesToReplay.
    m_counter = static_cast<int>(counted % interval);
    for (std::int64_t n = FramesToReplay(counted / interval); n > 0; --n)
        m_effects.Render(mode);
}

int CMouseLightLoop::PassesToNextFrame(std::uint8_t mode, std::uint8_t speed) const
{
    const int row = MouseIntervalRow(mode);
    if (row < 0)
        return 1;
    // For example, interval 8 with 3 counted ticks gives 5; an already reached interval still
    // gives 1.
    return std::max(1, MouseInterval(row, speed) - m_counter);
}

}  // namespace mouse
