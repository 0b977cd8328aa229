// The mouse page's light preview: its LED groups, its own wave, strip chase and reactive fade on
// the page's light engine, and one pass of its light thread (tick counting, the mode table).
// Nothing of this goes to the mouse, which runs its effects itself.
//
// Threads: the renderers and the loop run on the light thread; OnKeyPressed runs on the cable's
// sync thread. Fade states and wheel positions are atomics, the key levels the engine's.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <random>

#include "devices/light/LightEngine.h"
#include "platform/win32/wintypes.h"

namespace mouse {

inline constexpr int kMouseLedCount = 15;
inline constexpr int kFadeIdle = 0;
inline constexpr int kFadeRising = 1;
inline constexpr int kFadeFalling = 2;
// The light mode whose LEDs answer a key press.
inline constexpr std::uint8_t kReactiveMode = 6;

// Seven groups of up to three LEDs (-1 none), in the order the renderers walk them.
inline constexpr std::array<std::array<int, 3>, 7> kLedGroups = {{
    {0, 13, -1}, {1, 12, -1}, {2, 11, -1}, {3, 10, -1}, {4, 9, -1}, {5, 8, -1}, {6, 14, 7}}};

// Counted ticks between frames by interval row and speed index (speeds past 14 as 14).
std::uint8_t MouseInterval(int row, std::uint8_t speed);
// The interval row of a light mode; -1 for the modes that play the light-step sequence.
int MouseIntervalRow(std::uint8_t mode);

class CMouseEffects {
public:
    explicit CMouseEffects(light::CLightEngine& engine);

    void RenderWave();
    void RenderChasePairs();
    void RenderChase();
    // The frame of a light mode, as the mode table names it.
    void Render(std::uint8_t mode);

    // A key press (0x403): in the reactive mode every LED starts its fade.
    void OnKeyPressed();
    void SetLedFadeState(int led, std::uint8_t state);
    std::uint8_t FadeState(int led) const;
    // A new light mode: fades and buffers start fresh, one lit strip position.
    void Restart();
    void Seed(unsigned seed);

private:
    std::uint8_t NextWheel();

    light::CLightEngine& m_engine;
    std::uint8_t m_phase = 0;
    std::array<std::atomic<std::uint8_t>, light::kKeyLevelCount> m_fade{};
    std::array<std::atomic<std::uint8_t>, light::kKeyLevelCount> m_wheel{};
    std::mutex m_randomLock;
    std::minstd_rand m_random;
};

// One pass of the light thread after its 1 ms wait, with the connection open and the page not
// in the synchronised lighting: counts changes of the tick count and renders the mode's frame
// when its interval is reached; the sequence modes play on every pass.
class CMouseLightLoop {
public:
    CMouseLightLoop(light::CLightEngine& engine, CMouseEffects& effects);
    void Begin();
    // `slept` passes went by unseen before this one (the thread slept through them); each
    // would have found the tick count changed.
    bool Step(std::uint8_t mode, std::uint8_t speed, int slept = 0);
    // Passes from now until one that does more than count: 1 for the sequence modes.
    int PassesToNextFrame(std::uint8_t mode, std::uint8_t speed) const;
    // After `ticks` slept unseen: the frames those ticks would have rendered, so the preview
    // goes on where it would be had it run (cut to whole cycles of the renderers).
    void CatchUp(std::uint8_t mode, std::uint8_t speed, std::int64_t ticks);
    int CountedTicks() const { return m_counter; }

private:
    light::CLightEngine& m_engine;
    CMouseEffects& m_effects;
    DWORD m_lastTick = 0;
    int m_counter = 0;
};

inline constexpr const wchar_t* kLightThreadExitTrace = L"MS灯光线程设定退出";

}  // namespace mouse
