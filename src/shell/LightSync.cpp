/*
 * Computes one shared lighting effect on a worker thread and writes it to every page that holds
 * its lights for synchronisation. The UI thread stores the settings under a mutex, and the thread
 * copies them on each pass. On counted ticks, LightSyncEffect steps its phase and hands the
 * resulting colour to the main window. The window packs that colour once and sets it on every LED
 * of each holding page. While no open page holds its lights, the thread rests a second between
 * checks.
 */
#include "shell/LightSync.h"

#include <algorithm>
#include <mutex>

#include "devices/JunovaUSBDevice.h"
#include "devices/light/LightEngine.h"
#include "devices/light/LightTables.h"
#include "panels/LightControl.h"
#include "platform/win32/sync.h"
#include "shell/MainWnd.h"

namespace shell {
namespace {

std::mutex g_settingsLock;
SyncLightSettings g_settings;

LedColor Colour(const light::Rgb& rgb, std::uint8_t level) { return LedColor{rgb.r, rgb.g, rgb.b, level}; }

}  // namespace

// The whole struct is copied under the lock, so the thread never reads a half-written update.
void SetSyncLightSettings(const SyncLightSettings& settings)
{
    std::lock_guard<std::mutex> guard(g_settingsLock);
    g_settings = settings;
}

SyncLightSettings GetSyncLightSettings()
{
    std::lock_guard<std::mutex> guard(g_settingsLock);
    return g_settings;
}

void LightSyncEffect::Start(DWORD now)
{
    m_lastTick = now;
    m_ticks = 0;
}

bool LightSyncEffect::Advance(DWORD now, const SyncLightSettings& s, LedColor& out)
{
    // Unsigned subtraction keeps this right across the tick counter's wrap; a pass less than 2 ms
    // after the last counted one changes nothing.
    if (now - m_lastTick <= 1) return false;
    m_lastTick = now;
    ++m_ticks;
    // Unknown types still count ticks above, but they never step or reset the count.
    if (s.type > 4) return false;
    const std::uint8_t speed = std::min<std::uint8_t>(s.speed, 14);
    // Only speeds 0 to 4 have intervals; speeds 5 to 14 read 0, so they step on every counted
    // tick. Speed 2, for example, steps once every 4 counted ticks.
    if (m_ticks < kSyncIntervalRow[speed]) return false;
    m_ticks = 0;
    const std::uint8_t level = light::BrightnessLevels[std::min<std::uint8_t>(s.level, 4)];
    const light::Rgb fixed{s.red, s.green, s.blue};
    switch (s.type) {
    case 3:
        m_spectrum = light::StepPhase(1, 192, m_spectrum, 1);
        out = Colour(light::ColorWheel[m_spectrum], level);
        break;
    case 4: out = LedColor{}; break;
    case 0: {
        m_phase = light::StepPhase(s.direction, 128, m_phase, 1);
        light::Rgb rgb = fixed;
        if (s.multiColor) {
            // With colour cycling, the breath colour moves on only while the phase is 0 or 1, so
            // the colour holds for the rest of the cycle.
            if (m_phase <= 1) m_breathColor = light::StepPhase(1, 192, m_breathColor, 16);
            rgb = light::ColorWheel[m_breathColor];
        }
        // The curve scales the brightness by value/256: a curve value of 128 halves the level.
        out = Colour(rgb, static_cast<std::uint8_t>(level * light::BreathCurve128[m_phase] >> 8));
        break;
    }
    case 2:
        // Toggles are at least the speed's interval times 200 ms apart: 1600 ms at speed 0, while
        // speeds 5 and up, whose interval is 0, toggle on every step.
        if (now - m_lastToggle >= static_cast<DWORD>(kSyncIntervalRow[speed]) * 200u) {
            m_blinkOn = !m_blinkOn;
            m_lastToggle = now;
            // Each toggle moves the cycling colour 14 places, going back to 0 when the sum would
            // be 192 or more: 182 becomes 0.
            m_blinkColor = static_cast<std::uint8_t>(m_blinkColor + 14 >= 192 ? 0 : m_blinkColor + 14);
        }
        out = m_blinkOn ? Colour(s.multiColor ? light::ColorWheel[m_blinkColor] : fixed, level) : LedColor{};
        break;
    default: out = Colour(fixed, level); break;
    }
    return true;
}

void CMainWnd::SetSyncAvailable(int flag)
{
    for (PageList list : {kKeyboardPages, kMousePages, kPadPages, kHeadsetPages}) {
        for (CJunovaUSBDevice* page : Pages(list)) {
            if (CLightControlUI* lightPanel = page->GetLightPanel()) lightPanel->SetSameModeFlag(flag);
            // Turning sync off also clears every page's light-hold, so AnyPageInLightSync turns
            // false and the thread goes back to resting.
            if (!flag) page->GetCommandTransport().m_bLightHold = FALSE;
        }
    }
}

bool CMainWnd::AnyPageInLightSync() const
{
    for (PageList list : {kMousePages, kKeyboardPages, kPadPages, kHeadsetPages}) {
        for (CJunovaUSBDevice* page : Pages(list)) {
            CHidTransport& transport = page->GetCommandTransport();
            if (transport.m_bOpen.load() && transport.m_bLightHold.load()) return true;
        }
    }
    return false;
}

void CMainWnd::SendSyncColor(const LedColor& colour)
{
    // The colour is packed once and then used for every LED of every page.
    const std::uint32_t packed = light::PackLedColor(colour);
    for (PageList list : {kMousePages, kPadPages, kHeadsetPages, kKeyboardPages}) {
        for (CJunovaUSBDevice* page : Pages(list)) {
            if (!page->GetCommandTransport().m_bLightHold.load()) continue;
            for (int i = 0; i < page->GetLedCount(); ++i) page->SetLedColor(i, packed);
        }
    }
}

unsigned __stdcall LightSyncThread(void* arg)
{
    auto* param = static_cast<MainThreadParam*>(arg);
    CMainWnd* owner = param->owner;
    LightSyncEffect effect;
    effect.Start(GetTickCount());
    bool rested = false;
    for (;;) {
        // Both waits follow the tick clock and end at once on a stop. The second's rest already
        // ends on a tick: the short wait after it would only wake the thread once more.
        if (!rested && Win32WaitTickClock(param->stopEvent, 1) != WAIT_TIMEOUT) break;
        rested = false;
        if (!owner->AnyPageInLightSync()) {
            if (Win32WaitTickClock(param->stopEvent, 1000) != WAIT_TIMEOUT) break;
            rested = true;
            continue;
        }
        LedColor colour;
        // The settings are copied fresh on each pass, so a change from the UI thread applies from
        // the next pass on.
        if (effect.Advance(GetTickCount(), GetSyncLightSettings(), colour)) owner->SendSyncColor(colour);
    }
    OutputDebugStringW(L"同步灯光线程设定退出");
    return 0;
}

}  // namespace shell
