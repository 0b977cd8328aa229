// CPeripheralPage: what the pages of the lit peripherals without keys (the mouse pad and the
// headset) share. Each keeps its light effect in a settings block on the device, renders it on a
// light thread at the pad's pace, and listens on a notification channel whose resynchronise
// request reads the block again on the UI thread. ProfileData is the page's profile document.
#pragma once

#include "device_io/BasicProfiledata.h"
#include "devices/JunovaUSBDevice.h"
#include "devices/LightBlock.h"
#include "devices/headset/ResyncChannel.h"
#include "devices/mousepad/PadLight.h"

template <class ProfileData>
class CPeripheralPage : public CJunovaUSBDevice {
public:
    int ApplyLightSettings() override;
    void OnSyncRequest() override;
    void QueryPowerStatus() override { peripheral::QueryPowerStatus(*this); }
    int LoadProfile() override;
    void RefreshControls() override;
    void RestoreDefaultProfile() override;
    int WriteSettings(int slot, int, int, int, int) override;
    void LoadMacroAndLightLists() override;
    void SetProfilePaths() override { ApplyProfilePaths(m_profile); }
    CDuiString GetProfileName() override { return m_profile.GetUserPath(); }
    void SaveProfile() override { m_profile.Save(); }
    void SetDefaultLightIndex(int index) override;
    void SetLightInfo(PackedLightSetting setting) override;
    CBasicProfiledata* GetProfileData() override { return &m_profile; }

    const lightblock::CSettingsBlock& SettingsBlock() const { return m_block; }

    void StartLightThread();
    void StopLightThread() { m_lightThread.Stop(); }
    bool IsLightThreadRunning() const { return m_lightThread.IsRunning(); }
    void OpenSyncChannel(const CDuiString& path) { m_sync.Open(path); }
    void CloseSyncChannel() { m_sync.Close(); }
    bool IsSyncThreadRunning() const { return m_sync.IsThreadRunning(); }

protected:
    CPeripheralPage(int deviceKind, lightblock::Geometry geometry, padlight::CPadLightLoop::Kind loop);
    ~CPeripheralPage() override;

    // The device's profile index and that profile's block; the failure result keeps the block.
    int ReadSettingsBlock(int* profile);
    // Binds the LED buttons of the panel `ledPanel` ("light_<n>" by name or user data), then the
    // profile and lighting panels. A page without a layout forgets its buttons; false when
    // nothing was bound.
    bool BindLightPanels(const wchar_t* ledPanel);

    ProfileData m_profile;
    lightblock::CSettingsBlock m_block;
    padlight::CPadLightLoop m_loop;
    CDeviceThread m_lightThread{1000};
    peripheral::CResyncChannel m_sync{*this};

private:
    static unsigned __stdcall LightThread(void* param);

    int m_deviceKind;
    // The headset's frames go to the headset; the pad's only to the screen.
    bool m_framesReachDevice;
};
