// One pass of the keyboard's light thread: counts ticks, renders the effect when its interval
// is reached (or plays the light-step sequence for effects without a renderer) and overlays the
// per-LED layers. The thread body calls Step() after each 1 ms stop-event wait once the page's
// light-pass gate (CJunovaUSBDevice::BeginLightPass: connection open, no light hold) lets it.
#pragma once

#include "devices/keyboard/KeyboardEffects.h"
#include "devices/light/LightEngine.h"

namespace keyboard {

class CKeyboardLightLoop {
public:
    CKeyboardLightLoop(light::CLightEngine& engine, CKeyboardEffects& effects);

    // At the thread's start: the tick count becomes the last counted one, the count 0.
    void Begin();
    // True when the effect or the sequence drew a frame; the layers run either way.
    bool Step();
    int CountedTicks() const { return m_counter; }

private:
    light::CLightEngine& m_engine;
    CKeyboardEffects& m_effects;
    DWORD m_lastTick = 0;
    int m_counter = 0;
};

// The thread's closing trace line.
inline constexpr const wchar_t* kLightThreadExitTrace = L"KB灯光线程设定退出";

}  // namespace keyboard
