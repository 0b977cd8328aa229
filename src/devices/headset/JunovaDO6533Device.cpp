/*
 * Implements the headset page: it binds the light and headset panels, loads the profile's light
 * and audio stages and, on opening, reads the device's settings and audio state before showing
 * them. SendLedFrame builds LED frames on the UI thread and hands them through m_frameLock to
 * FrameThread, which sends each frame's reports to the handle the frame was made for. The panel
 * handlers write properties through m_audio, keep m_stages, m_bands and the panels in step, and
 * save them to the profile. The volume and mute handlers change nothing when their write fails.
 */
#include "devices/headset/JunovaDO6533Device.h"

#include <cmath>
#include <cwchar>

#include "panels/HeadsetPanels.h"

namespace {

constexpr int kDeviceKind = 7;
constexpr int kMaxCustomEqs = 20;

// Both records come from the process-wide binding and hold the devices SelectAudioDevices chose.
const AudioDeviceRecord& Playback() { return CAudioSdk::Instance().m_playback; }
const AudioDeviceRecord& Recording() { return CAudioSdk::Instance().m_recording; }

// Levels travel as fractions of one; the panels count to 100.
int LevelToSlider(double level) { return static_cast<int>(std::lround(level * 100.0)); }

}  // namespace

CJunovaDO6533Device::CJunovaDO6533Device()
    : CPeripheralPage(kDeviceKind, {34, 33}, padlight::CPadLightLoop::Kind::Headset)
{
    // The frame event is auto-reset and starts unsignalled, so each SetEvent wakes FrameThread
    // once.
    m_hFrameReady = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

CJunovaDO6533Device::~CJunovaDO6533Device()
{
    // The frame thread reads this page's members: the threads stop before they go.
    StopLightThread();
    m_frameThread.Stop();
    CloseSyncChannel();
    if (m_hFrameReady) CloseHandle(m_hFrameReady);
}

CControlUI* CJunovaDO6533Device::CreateControl() { return new CJunovaDO6533Device; }

LPCTSTR CJunovaDO6533Device::GetClass() const { return L"JunovaDO6533Device"; }

LPVOID CJunovaDO6533Device::GetInterface(LPCTSTR pstrName)
{
    // A null or different name falls through to the base class, so the base interfaces stay
    // reachable.
    if (pstrName && std::wcscmp(pstrName, L"JunovaDO6533Device") == 0) return this;
    return CJunovaUSBDevice::GetInterface(pstrName);
}

// ---------------------------------------------------------------- binding

void CJunovaDO6533Device::InitPage()
{
    InitDeviceUI();
    InitAudioSdk();
}

void CJunovaDO6533Device::InitDeviceUI()
{
    // Without the light panels neither headset panel is bound; the handlers check m_pVoice or
    // m_pMagic for null before using them.
    if (!BindLightPanels(L"do6533_device_key_light")) return;
    m_pMagic = dynamic_cast<CMagicControlUI*>(FindPageControl(L"MagicControlItem"));
    if (m_pMagic) m_pMagic->SetDeviceKind(kDeviceKind);
    m_pVoice = dynamic_cast<CVoice6533ControlUI*>(FindPageControl(L"Voice6533ControlItem"));
    if (m_pVoice) m_pVoice->SetDeviceKind(kDeviceKind);
}

// ---------------------------------------------------------------- profile

int CJunovaDO6533Device::LoadProfile()
{
    CPeripheralPage::LoadProfile();
    m_stages = m_profile.GetSystemSetStages();
    // The custom choice takes the bands of the selected custom equaliser; any other EqType takes
    // the stored bands of that preset.
    m_bands = m_stages.EqType == CDo6533Profiledata::kCustomEqChoice
                  ? m_profile.GetCustomEQHzValues(m_stages.CustomEqSeletIndex)
                  : m_profile.GetEQHzValues(m_stages.EqType);
    // A stored row is padded with 0 or cut to the band count, so ShowBands and band indexing stay
    // in range.
    m_bands.resize(CDo6533Profiledata::kBandCount, 0);
    m_eqNames = m_profile.GetCustomEQNames();
    return 1;
}

void CJunovaDO6533Device::RefreshControls()
{
    CPeripheralPage::RefreshControls();
    if (m_pMagic) {
        m_pMagic->SetMagicEnabled(m_stages.MagicEnable);
        m_pMagic->SelectVoice(m_stages.MagicType);
    }
    if (m_pVoice) {
        m_pVoice->SetMicIn(m_stages.MicInSelect);
        m_pVoice->SetMicInLevel(m_stages.MicInValue);
        m_pVoice->SetMicMonitor(m_stages.MicMoniterSelect);
        m_pVoice->SetMicMonitorLevel(m_stages.MicMoniterValue);
        m_pVoice->SelectEqPreset(m_stages.EqType);
        // The list is cleared first so that repeated refreshes do not append the names again.
        m_pVoice->ClearCustomEq();
        for (const CDuiString& name : m_eqNames) m_pVoice->AddCustomEqName(name.GetData());
        m_pVoice->SelectCustomEq(m_stages.CustomEqSeletIndex);
        // The custom equaliser controls are enabled only for the custom choice.
        m_pVoice->EnableCustomEq(m_stages.EqType == CDo6533Profiledata::kCustomEqChoice ? 1 : 0);
        ShowBands();
    }
}

// ---------------------------------------------------------------- device

void CJunovaDO6533Device::OnDeviceOpened()
{
    // The device's own bytes of the block are known before the profile's light goes over them.
    ReadSettingsFromDevice(nullptr);
    LoadProfile();
    // A settings write the headset did not take is still owed: the profile's light goes to it now.
    if (SettingsWriteOwedAtOpening()) {
        WriteSettings(0, 0, 1, 0, 0);
        TellOwedWriteRefused();
    }
    // This runs after LoadProfile, so the headset's own audio state replaces the profile's stages
    // before RefreshControls shows them; nothing is saved.
    ReadAudioSettings();
    RefreshControls();
    StartLightThread();
}

void CJunovaDO6533Device::SendLedFrame()
{
    // With lights off, no frame is built and FrameThread is not woken.
    if (!IsLightsEnabled()) return;
    CJunovaUSBDevice::SendLedFrame();
    // Sized to the engine's LED count; LevelsOf reads at most 16 of them and BuildReports sends
    // 13.
    std::vector<std::uint32_t> leds(static_cast<std::size_t>(m_light.LedCount()));
    for (int i = 0; i < m_light.LedCount(); ++i) leds[static_cast<std::size_t>(i)] = m_light.GetLedColor(i);
    const auto reports = headsetleds::BuildReports(headsetleds::LevelsOf(leds));
    {
        std::lock_guard lock(m_frameLock);
        // An unsent earlier frame is overwritten, so only the newest reaches the headset. The
        // connection's handle is captured now, under the lock.
        m_pendingFrame = reports;
        m_pendingHandle = m_transport.m_channelA.m_hDevice;
        m_framePending = true;
    }
    // The frame thread starts with the first frame, not at construction.
    if (!m_frameThread.IsRunning()) m_frameThread.Start(this, &CJunovaDO6533Device::FrameThread);
    // Signalled after the lock is released. Several signals before one wake collapse into one,
    // which the pending flag makes harmless.
    SetEvent(m_hFrameReady);
}

unsigned __stdcall CJunovaDO6533Device::FrameThread(void* param)
{
    auto* p = static_cast<DeviceThreadParam*>(param);
    auto* page = static_cast<CJunovaDO6533Device*>(p->pDevice);
    const HANDLE events[2] = {p->hStopEvent, page->m_hFrameReady};
    // Loops while the frame event is the one signalled; the stop event or a failed wait ends the
    // thread.
    while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        std::array<headsetleds::HeadsetLedReport, headsetleds::kReportCount> frame;
        HANDLE handle = nullptr;
        {
            std::lock_guard lock(page->m_frameLock);
            // A wake whose frame an earlier pass already took goes back to waiting.
            if (!page->m_framePending) continue;
            frame = page->m_pendingFrame;
            handle = page->m_pendingHandle;
            page->m_framePending = false;
        }
        // A frame made while no connection was open carries a null handle and is dropped.
        if (handle == nullptr) continue;
        // A report that fails is not retried: the next frame follows within a few ticks.
        for (headsetleds::HeadsetLedReport& report : frame)
            HidD_SetOutputReport(handle, report.data(), headsetleds::kReportBytes);
        // The frame is counted once all twelve reports were attempted, whatever each call
        // returned.
        page->m_framesSent.fetch_add(1);
    }
    return 0;
}

// ---------------------------------------------------------------- audio

void CJunovaDO6533Device::InitAudioSdk()
{
    // The defaults and the first read run only when Start found a playback device.
    if (!CAudioSdk::Instance().Start()) return;
    InitDefaultProperties();
    ReadAudioSettings();
}

void CJunovaDO6533Device::ReadAudioSettings()
{
    const AudioDeviceRecord& r = Recording();
    const AudioDeviceRecord& play = Playback();
    int value = 0;
    double level = 0;
    // These reads only query the library; their values are discarded.
    for (const wchar_t* name : {L"GetMaxVol", L"GetMinVol", L"GetVolStep"})
        m_audio.ReadInt(r, name, kAudioNoChannel, value);
    m_audio.ReadInt(r, L"VolumeControl", -1, value);
    if (m_audio.ReadInt(r, L"MuteControl", kAudioNoChannel, value)) {
        m_micMuted = value;
        // A MuteControl value of 1 means muted, so the panel's selection is its inverse: 0 gives
        // MicInSelect 1, and any other value gives 0.
        m_stages.MicInSelect = value == 0 ? 1 : 0;
    }
    // Example: a level of 0.755 becomes 76 through LevelToSlider's rounding.
    if (m_audio.ReadLevel(r, L"VolumeScalarControl", -1, level)) m_stages.MicInValue = LevelToSlider(level);
    // The monitor properties and the band reads are tried only when the recording device answers
    // GetAAMaxVol.
    if (m_audio.ReadInt(r, L"GetAAMaxVol", kAudioNoChannel, value)) {
        m_audio.ReadInt(r, L"GetAAMinVol", kAudioNoChannel, value);
        m_audio.ReadInt(r, L"GetAAVolStep", kAudioNoChannel, value);
        m_audio.ReadInt(r, L"AAVolumeControl", 0, value);
        if (m_audio.ReadInt(r, L"AAMuteControl", kAudioNoChannel, value)) {
            m_monitorMuted = value;
            m_stages.MicMoniterSelect = value == 0 ? 1 : 0;
        }
        if (m_audio.ReadLevel(r, L"AAVolumeScalarControl", 0, level))
            m_stages.MicMoniterValue = LevelToSlider(level);
        // The bands are read from the playback device and their values are not kept, so m_bands
        // stays as the profile gave it.
        for (int band = 0; band < CDo6533Profiledata::kBandCount; ++band)
            m_audio.ReadInt(play, EqBandName(band).c_str(), kAudioNoChannel, value);
    }
    // The voice changer's state is taken only when the recording device's first feature value has
    // that bit.
    if (m_audio.ReadInt(r, L"Enable_MAGICVOICE", kAudioNoChannel, value) &&
        (r.features[0] & kAudioFeatureMagicVoice) != 0)
        m_stages.MagicEnable = value;
    // Library selections 0 to 3 become panel voices 1 to 4; any other value leaves MagicType as it
    // was.
    if (m_audio.ReadInt(r, L"MagicVoice_Selection", kAudioNoChannel, value) && value >= 0 && value <= 3)
        m_stages.MagicType = value + 1;
}

void CJunovaDO6533Device::SaveStages()
{
    m_profile.SetSystemSetStages(m_stages);
    SaveProfile();
}

void CJunovaDO6533Device::ShowBands()
{
    if (m_pVoice == nullptr) return;
    for (int band = 0; band < static_cast<int>(m_bands.size()); ++band)
        m_pVoice->SetEqBand(band, m_bands[static_cast<std::size_t>(band)]);
}

std::vector<int> CJunovaDO6533Device::SliderBands()
{
    std::vector<int> bands(CDo6533Profiledata::kBandCount, 0);
    for (int band = 0; band < CDo6533Profiledata::kBandCount; ++band)
        bands[static_cast<std::size_t>(band)] = m_pVoice ? m_pVoice->GetEqBand(band) : 0;
    return bands;
}

bool CJunovaDO6533Device::HasBandSlider(int band)
{
    return m_pVoice && m_pVoice->FindSubControl((L"6533_eq_hz_slider_" + std::to_wstring(band)).c_str());
}

void CJunovaDO6533Device::SetMicInVolume()
{
    const int level = m_pVoice ? m_pVoice->GetMicInLevel() : -1;
    if (level < 0) return;
    // Example: slider 75 is written as 0.75. A failed write leaves the stage and the profile
    // untouched.
    if (!m_audio.WriteLevel(Recording(), L"VolumeScalarControl", -1, static_cast<float>(level) / 100.0f)) return;
    int ignored = 0;
    // Read back after the write; its value is not used.
    m_audio.ReadInt(Recording(), L"VolumeControl", -1, ignored);
    m_stages.MicInValue = level;
    SaveStages();
}

void CJunovaDO6533Device::SetMicMonitorVolume()
{
    const int level = m_pVoice ? m_pVoice->GetMicMonitorLevel() : -1;
    if (level < 0) return;
    if (!m_audio.WriteLevel(Recording(), L"AAVolumeScalarControl", 0, static_cast<float>(level) / 100.0f)) return;
    int ignored = 0;
    m_audio.ReadInt(Recording(), L"AAVolumeControl", 1, ignored);
    m_stages.MicMoniterValue = level;
    SaveStages();
}

void CJunovaDO6533Device::SetMicInEnabled()
{
    // The state is toggled and shown before the write so that the write sends the new state; the
    // failure branch undoes both.
    m_micMuted = m_micMuted ? 0 : 1;
    if (m_pVoice) m_pVoice->SetMicIn(m_micMuted ? 0 : 1);
    if (!m_audio.WriteInt(Recording(), L"MuteControl", kAudioNoChannel, m_micMuted)) {
        // The headset did not switch: the page and the panel keep showing what it does.
        m_micMuted = m_micMuted ? 0 : 1;
        if (m_pVoice) m_pVoice->SetMicIn(m_micMuted ? 0 : 1);
        return;
    }
    m_stages.MicInSelect = m_micMuted ? 0 : 1;
    SaveStages();
}

void CJunovaDO6533Device::SetMicMonitorEnabled()
{
    m_monitorMuted = m_monitorMuted ? 0 : 1;
    if (m_pVoice) m_pVoice->SetMicMonitor(m_monitorMuted ? 0 : 1);
    if (!m_audio.WriteInt(Recording(), L"AAMuteControl", kAudioNoChannel, m_monitorMuted)) {
        m_monitorMuted = m_monitorMuted ? 0 : 1;
        if (m_pVoice) m_pVoice->SetMicMonitor(m_monitorMuted ? 0 : 1);
        return;
    }
    m_stages.MicMoniterSelect = m_monitorMuted ? 0 : 1;
    SaveStages();
}

void CJunovaDO6533Device::SelectEqPreset(int choice)
{
    // The custom choice loads the selected custom equaliser through ApplyCustomEq, which does
    // nothing when none is selected.
    if (choice == CDo6533Profiledata::kCustomEqChoice) {
        m_stages.EqType = choice;
        if (m_pVoice) {
            m_pVoice->SelectEqPreset(choice);
            m_pVoice->EnableCustomEq(1);
        }
        ApplyCustomEq();
        SaveProfile();
        return;
    }
    // Presets run from 1 to 12, so choice 3 reads row 2 of kEqPresetBands; anything outside that
    // range is ignored.
    if (choice < 1 || choice > static_cast<int>(kEqPresetBands.size())) return;
    const auto& preset = kEqPresetBands[static_cast<std::size_t>(choice - 1)];
    // The graphic equaliser is switched on before its bands are written; no write result is
    // checked here.
    m_audio.WriteInt(Playback(), L"Enable_EQ_GFX", kAudioNoChannel, 1);
    // At most ten bands are set, the width of a preset row.
    for (int band = 0; band < static_cast<int>(m_bands.size()) && band < 10; ++band) {
        const int value = preset[static_cast<std::size_t>(band)];
        if (m_pVoice) m_pVoice->SetEqBand(band, value);
        m_bands[static_cast<std::size_t>(band)] = value;
        m_audio.WriteInt(Playback(), EqBandName(band).c_str(), kAudioNoChannel, value);
    }
    m_stages.EqType = choice;
    if (m_pVoice) {
        m_pVoice->SelectEqPreset(choice);
        m_pVoice->EnableCustomEq(0);
    }
    m_profile.SetSystemSetStages(m_stages);
    // The preset's bands are also stored under the preset's own number.
    m_profile.SetEQHzValue(choice, m_bands);
    SaveProfile();
}

void CJunovaDO6533Device::SetEqBand(int band)
{
    // HasBandSlider also checks m_pVoice, so the calls below can use it.
    if (band < 0 || band >= CDo6533Profiledata::kBandCount || !HasBandSlider(band)) return;
    // Moving a band away from a preset switches to the custom choice with no custom equaliser
    // selected.
    if (m_stages.EqType != CDo6533Profiledata::kCustomEqChoice) {
        m_stages.EqType = CDo6533Profiledata::kCustomEqChoice;
        m_pVoice->SelectEqPreset(CDo6533Profiledata::kCustomEqChoice);
        m_pVoice->SelectCustomEq(-1);
        m_pVoice->EnableCustomEq(1);
    }
    const int value = m_pVoice->GetEqBand(band);
    m_bands[static_cast<std::size_t>(band)] = value;
    // Only this band is written and nothing is saved; SaveCustomEq stores the slider values.
    m_audio.WriteInt(Playback(), EqBandName(band).c_str(), kAudioNoChannel, value);
}

void CJunovaDO6533Device::ApplyCustomEq()
{
    // With no panel or no selection, everything stays unchanged.
    const int n = m_pVoice ? m_pVoice->GetCustomEqSel() : -1;
    if (n < 0) return;
    m_bands = m_profile.GetCustomEQHzValues(n);
    m_bands.resize(CDo6533Profiledata::kBandCount, 0);
    m_audio.WriteInt(Playback(), L"Enable_EQ_GFX", kAudioNoChannel, 1);
    ShowBands();
    for (int band = 0; band < CDo6533Profiledata::kBandCount; ++band)
        m_audio.WriteInt(Playback(), EqBandName(band).c_str(), kAudioNoChannel, m_bands[static_cast<std::size_t>(band)]);
    // The index is stored only after the bands were written.
    m_stages.CustomEqSeletIndex = n;
    SaveStages();
}

int CJunovaDO6533Device::SaveCustomEq()
{
    if (m_pVoice == nullptr) return -1;
    const CDuiString name = m_pVoice->GetCustomEqNameText();
    // An empty name box means the selected custom equaliser is overwritten with the slider values
    // and keeps its name.
    if (name.IsEmpty()) {
        const int selected = m_pVoice->GetCustomEqSel();
        if (selected < 0) return -1;
        m_bands = SliderBands();
        m_stages.CustomEqSeletIndex = selected;
        m_profile.SetSystemSetStages(m_stages);
        m_profile.SetCustomEQHzValue(selected, m_bands);
        SaveProfile();
        return 1;
    }
    const int count = m_pVoice->GetCustomEqCount();
    // A full list of 20 refuses a new name before the duplicate check runs.
    if (count >= kMaxCustomEqs) return -1;
    // Names compare case-insensitively, so "Bass" matches an existing "bass" and returns 0 without
    // saving.
    for (int i = 0; i < count; ++i)
        if (lstrcmpiW(m_pVoice->GetCustomEqName(i).GetData(), name.GetData()) == 0) return 0;
    m_pVoice->AddCustomEqName(name.GetData());
    m_eqNames.push_back(name);
    m_bands = SliderBands();
    // The new name was appended, so its index equals the count before adding.
    const int index = m_pVoice->GetCustomEqCount() - 1;
    m_stages.CustomEqSeletIndex = index;
    m_pVoice->SelectCustomEq(index);
    m_profile.SetSystemSetStages(m_stages);
    m_profile.SetCustomEQHzValue(index, m_bands);
    m_profile.SetCustomEQName(m_eqNames);
    SaveProfile();
    return 1;
}

void CJunovaDO6533Device::DeleteCustomEq()
{
    const int selected = m_pVoice ? m_pVoice->GetCustomEqSel() : -1;
    if (selected < 0) return;
    m_pVoice->RemoveCustomEq(selected);
    // The band row goes with its name, so every later equaliser keeps its own bands.
    m_profile.RemoveCustomEQ(selected);
    // The name list is rebuilt from the panel after the removal, so m_eqNames follows the panel's
    // order.
    const int remaining = m_pVoice->GetCustomEqCount();
    m_eqNames.clear();
    for (int i = 0; i < remaining; ++i) m_eqNames.push_back(m_pVoice->GetCustomEqName(i));
    // With equalisers left, the first is selected and its bands shown while EqType keeps its
    // value. With none left, the page falls back to preset 1 and disables the custom controls.
    if (remaining > 0) {
        m_stages.CustomEqSeletIndex = 0;
        m_pVoice->SelectCustomEq(0);
        m_profile.SetSystemSetStages(m_stages);
        m_bands = m_profile.GetCustomEQHzValues(0);
    } else {
        m_pVoice->SelectEqPreset(1);
        m_stages.EqType = 1;
        m_profile.SetSystemSetStages(m_stages);
        m_bands = m_profile.GetEQHzValues(1);
        m_pVoice->EnableCustomEq(0);
    }
    // Pads or cuts the stored row as LoadProfile does.
    m_bands.resize(CDo6533Profiledata::kBandCount, 0);
    ShowBands();
    m_profile.SetCustomEQName(m_eqNames);
    SaveProfile();
}

void CJunovaDO6533Device::SetMagicVoiceEnabled()
{
    if (m_pMagic == nullptr) return;
    const int on = m_pMagic->IsMagicEnabled();
    m_pMagic->EnableOptions(on);
    m_audio.WriteInt(Recording(), L"Enable_MAGICVOICE", kAudioNoChannel, on);
    // Enabling the voice changer turns mic echo off; disabling it leaves echo as it is.
    if (on) m_audio.WriteInt(Recording(), L"Enable_MICECHO", kAudioNoChannel, 0);
    m_stages.MagicEnable = on;
    SaveStages();
}

void CJunovaDO6533Device::SelectMagicVoice(int voice)
{
    // Voice 0 is ignored. Voice n is sent as library selection n-1, the inverse of the mapping in
    // ReadAudioSettings.
    if (voice == 0) return;
    m_audio.WriteInt(Recording(), L"MagicVoice_Selection", kAudioNoChannel, voice - 1);
    m_stages.MagicType = voice;
    if (m_pMagic) m_pMagic->SelectVoice(voice);
    SaveStages();
}
