// One pass of the keyboard's light thread: counts ticks, renders the effect when its interval
// is reached (or plays the light-step sequence for effects without a renderer) and overlays the
// per-LED layers. The thread body calls Pass() after each 1 ms stop-event wait and waits 100 ms
// itself while the connection is closed.
#pragma once

#include "device_io/HidTransport.h"
#include "devices/keyboard/KeyboardEffects.h"
#include "devices/light/LightEngine.h"

namespace keyboard {

class CKeyboardLightLoop {
public:
    enum class PassResult {
        Closed,    // the command connection is closed: wait 100 ms
        Held,      // a settings read is pending: no frame
        Rendered,  // the effect or the sequence drew a frame
        Waiting,   // the effect's interval is not reached; only the layers ran
    };

    CKeyboardLightLoop(CHidTransport& transport, light::CLightEngine& engine, CKeyboardEffects& effects);

    // At the thread's start: the tick count becomes the last counted one, the count 0.
    void Begin();
    PassResult Pass();
    int CountedTicks() const { return m_counter; }

private:
    CHidTransport& m_transport;
    light::CLightEngine& m_engine;
    CKeyboardEffects& m_effects;
    DWORD m_lastTick = 0;
    int m_counter = 0;
};

// The thread's closing trace line.
inline constexpr const wchar_t* kLightThreadExitTrace = L"KB灯光线程设定退出";

}  // namespace keyboard
