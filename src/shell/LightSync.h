// Synchronised lighting: one effect computed by the main window's light-sync thread and written
// into the LED lists of every page whose connection is open and whose light-hold flag is set.
#pragma once

#include <array>
#include <cstdint>

#include "device_io/ProfileTypes.h"
#include "platform/win32/win32.h"

namespace shell {

// The same-mode handler's choice; all 0 at start.
struct SyncLightSettings {
    std::uint8_t type = 0;  // 0 breathing, 1 static, 2 blink, 3 spectrum, 4 off; others: nothing
    std::uint8_t level = 0;  // 0..4; above 4 reads as 4
    std::uint8_t speed = 0;  // 0..14; above 14 reads as 14
    std::uint8_t direction = 0;
    std::uint8_t multiColor = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Read and written whole: the UI thread writes while the sync thread reads.
void SetSyncLightSettings(const SyncLightSettings& settings);
SyncLightSettings GetSyncLightSettings();

// Counted ticks between two steps, by type and speed.
inline constexpr std::array<std::uint8_t, 15> kSyncIntervalRow = {8, 6, 4, 2, 1};

// The effect's state between steps; it survives idle periods.
class LightSyncEffect {
public:
    // The tick count of the thread's start.
    void Start(DWORD now);
    // One pass at tick time now: true with the colour when the effect stepped. A pass counts a
    // tick when the tick clock moved; steps happen only on counted ticks.
    bool Advance(DWORD now, const SyncLightSettings& settings, LedColor& out);

private:
    DWORD m_lastTick = 0;
    unsigned m_ticks = 0;
    std::uint8_t m_spectrum = 0;
    std::uint8_t m_phase = 0;
    std::uint8_t m_breathColor = 0;
    bool m_blinkOn = false;
    std::uint8_t m_blinkColor = 0;
    DWORD m_lastToggle = 0;
};

// The thread; the parameter is a MainThreadParam.
unsigned __stdcall LightSyncThread(void* param);

}  // namespace shell
