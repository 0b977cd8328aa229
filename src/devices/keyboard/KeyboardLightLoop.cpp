/*
 * Runs one light-thread pass over the shared engine and effects, keeping its own count of elapsed
 * ticks between passes.
 */
#include "devices/keyboard/KeyboardLightLoop.h"

#include "platform/win32/win32.h"

namespace keyboard {

CKeyboardLightLoop::CKeyboardLightLoop(light::CLightEngine& engine, CKeyboardEffects& effects)
    : m_engine(engine), m_effects(effects)
{
}

void CKeyboardLightLoop::Begin()
{
    m_lastTick = GetTickCount();
    m_counter = 0;
}

bool CKeyboardLightLoop::Step()
{
    const DWORD now = GetTickCount();
    // The unsigned difference stays right across a tick-count wrap; the count rises at most once
    // per pass, however long the gap.
    if (now - m_lastTick > 1) {
        m_lastTick = now;
        ++m_counter;
    }
    const LightInfoRecord info = m_engine.GetLightSetting().info;
    bool rendered = false;
    // Sequence-player effects play on every pass and leave the count running.
    if (EffectIntervalRow(info.SelectItem) == -1) {
        m_engine.PlayLightSequence();
        rendered = true;
    } else if (m_counter >= EffectInterval(info.SelectItem, info.Speed)) {
        m_counter = 0;
        m_effects.Render(info.SelectItem);
        rendered = true;
    }
    m_engine.ApplyKeyLightLayers();
    return rendered;
}

}  // namespace keyboard
