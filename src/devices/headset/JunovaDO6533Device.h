// CJunovaDO6533Device: the USB headset's page (device kind 7, 13 LEDs, no keys). Its light
// effect in a 21-byte settings block, the LED levels as output reports, the battery, and the
// audio settings (microphone and monitor, equaliser, voice changer) carried between the
// headset panels, the audio library and the profile.
//
// Threads: the light thread renders; the frame thread sends the newest LED frame the UI thread
// handed over; the sync thread asks the device-bar entry for a resynchronisation. Everything
// else, the audio calls included, runs on the UI thread.
#pragma once

#include <array>
#include <atomic>
#include <mutex>

#include "device_io/Do6533Profiledata.h"
#include "devices/PeripheralPage.h"
#include "devices/headset/AudioProperties.h"
#include "devices/headset/HeadsetLeds.h"

class CVoice6533ControlUI;
class CMagicControlUI;

// The headset's 21-byte settings block has the layout the pad's shares.
using HeadsetSettingsBlock = lightblock::CSettingsBlock;

class CJunovaDO6533Device : public CPeripheralPage<CDo6533Profiledata> {
public:
    CJunovaDO6533Device();
    ~CJunovaDO6533Device() override;
    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;

    void InitPage() override;
    void InitDeviceUI() override;
    void SendLedFrame() override;
    // Its frames go to the device.
    bool ShowsLedFrames() override { return true; }
    void OnDeviceOpened() override;
    // The light's profile, then the audio settings it carries.
    int LoadProfile() override;
    void RefreshControls() override;
    CDo6533Profiledata& Profile() { return m_profile; }

    // The device's profile index and its block (34 bytes read at index x 33, the first 21
    // kept); the failure result keeps the block.
    int ReadSettingsFromDevice(int* profile) { return ReadSettingsBlock(profile); }

    // Audio: the library's start-up with the defaults and the first read, then the device's
    // state into the page (nothing saved).
    void InitAudioSdk();
    void InitDefaultProperties() { m_audio.InitDefaultProperties(); }
    void ReadAudioSettings();
    // Handlers of the headset panels (the main window calls them).
    void SetMicInVolume();
    void SetMicInEnabled();
    void SetMicMonitorVolume();
    void SetMicMonitorEnabled();
    void SelectEqPreset(int choice);
    void SetEqBand(int band);
    void ApplyCustomEq();
    // -1: no selection to overwrite, or 20 names already; 0: the name exists; 1: saved.
    int SaveCustomEq();
    void DeleteCustomEq();
    void SetMagicVoiceEnabled();
    void SelectMagicVoice(int voice);
    const HeadsetSystemSetStages& Stages() const { return m_stages; }
    const std::vector<int>& Bands() const { return m_bands; }
    const std::vector<CDuiString>& EqNames() const { return m_eqNames; }
    int MicMuted() const { return m_micMuted; }
    int MonitorMuted() const { return m_monitorMuted; }

    // Frames whose twelve reports the frame thread has sent.
    unsigned FramesSent() const { return m_framesSent.load(); }

private:
    static unsigned __stdcall FrameThread(void* param);
    void SaveStages();
    void ShowBands();
    std::vector<int> SliderBands();
    bool HasBandSlider(int band);

    // The LED reports leave from the frame thread: twelve control transfers a frame would hold
    // the UI thread up. The newest frame wins; the handle value is the one the frame was made
    // for, so a frame for a closed connection fails instead of reaching another.
    CDeviceThread m_frameThread{1000};
    HANDLE m_hFrameReady = nullptr;
    std::mutex m_frameLock;
    std::array<headsetleds::HeadsetLedReport, headsetleds::kReportCount> m_pendingFrame{};
    HANDLE m_pendingHandle = nullptr;
    bool m_framePending = false;
    std::atomic<unsigned> m_framesSent{0};

    CAudioProperties m_audio{CAudioSdk::Instance()};
    HeadsetSystemSetStages m_stages{};
    int m_micMuted = 0;
    int m_monitorMuted = 0;
    std::vector<int> m_bands = std::vector<int>(CDo6533Profiledata::kBandCount, 0);
    std::vector<CDuiString> m_eqNames;
    CVoice6533ControlUI* m_pVoice = nullptr;
    CMagicControlUI* m_pMagic = nullptr;
};
