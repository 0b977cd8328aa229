#include "devices/mouse/JunovaMouseDevice.h"
#include "panels/DeviceKeyButton.h"

int CJunovaMouseDevice::ApplyLightSettings()
{
    const std::uint8_t before = m_lightState.mode;
    // The light files of the sequence modes and the user effects are named in the config document.
    m_profile.LoadConfigDocument(m_profile.GetConfigPath());
    ReloadLightState(m_profile);
    StoreLightState(m_light.GetLightSetting().info);
    // A new mode starts its chase and fade afresh.
    if (m_lightState.mode != before)
        m_effects.Restart();
    return 1;
}

void CJunovaMouseDevice::RenderBreathingMulti() { CJunovaUSBDevice::RenderBreathingMulti(); }
void CJunovaMouseDevice::RenderBlinkMulti() { CJunovaUSBDevice::RenderBlinkMulti(); }
void CJunovaMouseDevice::RenderWave() { m_effects.RenderWave(); }
void CJunovaMouseDevice::RenderChasePairs() { m_effects.RenderChasePairs(); }
void CJunovaMouseDevice::RenderChase() { m_effects.RenderChase(); }

namespace {

DWORD PackedColour(const LedColor& c)
{
    // The buttons take red, blue, green from the lowest byte up.
    return DWORD{c.red} | DWORD{c.blue} << 8 | DWORD{c.green} << 16;
}

}  // namespace

void CJunovaMouseDevice::SendLedFrame()
{
    const int leds = m_light.LedCount();
    for (std::size_t n = 0; n < m_logoLightButtons.size(); ++n) {
        CDeviceKeyButtonUI* button = m_logoLightButtons[n];
        if (!button || !button->IsVisible() || static_cast<int>(n) >= leds)
            continue;
        const LedColor c = m_light.GetLed(static_cast<int>(n));
        button->SetLightState(PackedColour(c), c.level, 1);
    }
    // A frame like the last one paints nothing new.
    if (m_pLogoLightPanel && IsWindowHovered() && m_logoPanelFrame != m_light.Version()) {
        m_logoPanelFrame = m_light.Version();
        m_pLogoLightPanel->Invalidate();
    }
    if (m_pLogoControl && m_pLogoControl->IsVisible() && m_nLogoLedIndex >= 0 && m_nLogoLedIndex < leds) {
        const LedColor c = m_light.GetLed(m_nLogoLedIndex);
        m_pLogoControl->SetLightState(PackedColour(c), c.level, 1);
    }
    CJunovaUSBDevice::SendLedFrame();
}

bool CJunovaMouseDevice::ShowsLedFrames()
{
    for (CDeviceKeyButtonUI* button : m_logoLightButtons)
        if (button != nullptr && button->IsVisible()) return true;
    if (m_pLogoLightPanel != nullptr && m_pLogoLightPanel->IsVisible()) return true;
    if (m_pLogoControl != nullptr && m_pLogoControl->IsVisible() && m_nLogoLedIndex >= 0) return true;
    return CJunovaUSBDevice::ShowsLedFrames();
}

void CJunovaMouseDevice::OnKeyNotification(int, int) { m_effects.OnKeyPressed(); }

void CJunovaMouseDevice::StartLedFade(std::uint8_t led, int state)
{
    if (m_light.GetLightSetting().info.SelectItem == mouse::kReactiveMode)
        SetLedFadeState(led, static_cast<std::uint8_t>(state));
}

void CJunovaMouseDevice::SetLedFadeState(std::uint8_t led, std::uint8_t state)
{
    m_effects.SetLedFadeState(led, state);
}

void CJunovaMouseDevice::SetScreenUploadStep(std::function<void()> step)
{
    std::lock_guard lock(m_uploadLock);
    m_uploadStep = std::move(step);
}

void CJunovaMouseDevice::PostScreenSettings(std::uint8_t oledMode, std::uint8_t pictureCount)
{
    m_pendingScreen = oledMode << 8 | pictureCount;
    if (m_pManager)
        m_pManager->SetTimer(this, kTimerScreenSettings, 1);
}

void CJunovaMouseDevice::ApplyPendingScreenSettings()
{
    const int pending = m_pendingScreen.exchange(-1);
    if (pending < 0)
        return;
    m_commands.ScreenImage()[6] = static_cast<std::uint8_t>(pending >> 8);
    m_commands.ScreenImage()[7] = static_cast<std::uint8_t>(pending);
    WriteSettings(0, 0, 1, 0, 0);
}

void CJunovaMouseDevice::StartLightThread()
{
    m_lightThread.Start(this, &CJunovaMouseDevice::LightThread);
}

void CJunovaMouseDevice::StopLightThread() { m_lightThread.Stop(); }

unsigned __stdcall CJunovaMouseDevice::LightThread(void* param)
{
    auto* p = static_cast<DeviceThreadParam*>(param);
    auto* page = static_cast<CJunovaMouseDevice*>(p->pDevice);
    page->m_loop.Begin();
    int passes = 1;
    const auto uploading = [page] { return page->m_uploadState == 1 || page->m_uploadState == 2; };
    while (DeviceThreadWait(p, TickBoundariesWaitMs(passes))) {
        // The preview goes to no device: nobody sees it, nothing to do but an upload.
        DWORD slept = 0;
        if (!page->m_seenGate.SleepWhileUnseen(p, uploading, slept))
            break;
        if (slept != 0) {
            // The frames of the ticks it slept, those of the wait before included; none while
            // the synchronised lighting owns the LEDs.
            if (page->m_transport.IsOpen() && !page->m_transport.m_bLightHold)
                page->m_loop.CatchUp(page->m_threadMode, page->m_threadSpeed, TicksIn(slept) + passes);
            else
                page->m_loop.Begin();
            passes = 1;
            continue;
        }
        if (!page->m_transport.IsOpen()) {
            DeviceThreadWait(p, 100);
            passes = 1;
            continue;
        }
        const bool held = page->m_transport.m_bLightHold;
        if (!held)
            page->m_loop.Step(page->m_threadMode, page->m_threadSpeed, passes - 1);
        // The upload runs whether or not the page takes part in the synchronised lighting.
        const bool upload = uploading();
        if (upload) {
            std::function<void()> step;
            {
                std::lock_guard lock(page->m_uploadLock);
                step = page->m_uploadStep;
            }
            if (step)
                step();
        }
        // Passes that would only count are slept through; an upload steps on every pass.
        passes = held || upload ? 1 : page->m_loop.PassesToNextFrame(page->m_threadMode, page->m_threadSpeed);
    }
    DebugOutput(mouse::kLightThreadExitTrace);
    return 0;
}
