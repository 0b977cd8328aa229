#include "devices/keyboard/KeyboardLightLoop.h"

namespace keyboard {

CKeyboardLightLoop::CKeyboardLightLoop(CHidTransport& transport, light::CLightEngine& engine,
                                       CKeyboardEffects& effects)
    : m_transport(transport), m_engine(engine), m_effects(effects)
{
}

void CKeyboardLightLoop::Begin()
{
    m_lastTick = GetTickCount();
    m_counter = 0;
}

CKeyboardLightLoop::PassResult CKeyboardLightLoop::Pass()
{
    if (!m_transport.IsOpen())
        return PassResult::Closed;
    if (m_transport.m_bLightHold)
        return PassResult::Held;
    const DWORD now = GetTickCount();
    if (now - m_lastTick > 1) {
        m_lastTick = now;
        ++m_counter;
    }
    const LightInfoRecord info = m_engine.GetLightSetting().info;
    PassResult result = PassResult::Waiting;
    if (EffectIntervalRow(info.SelectItem) == -1) {
        m_engine.PlayLightSequence();
        result = PassResult::Rendered;
    } else if (m_counter >= EffectInterval(info.SelectItem, info.Speed)) {
        m_counter = 0;
        m_effects.Render(info.SelectItem);
        result = PassResult::Rendered;
    }
    m_engine.ApplyKeyLightLayers();
    return result;
}

}  // namespace keyboard
