// CJunovaMousePadDevice: the lit mouse pad's page (device kind 3, 15 LEDs, no keys). Lighting
// only: its profile, a 21-byte settings block per device profile, a light thread that shows the
// effect on the page's light buttons, and the pad's notification channel, whose resynchronise
// request reads the block again on the UI thread.
#pragma once

#include "device_io/BasicProfiledata.h"
#include "devices/JunovaUSBDevice.h"
#include "devices/LightBlock.h"
#include "devices/headset/ResyncChannel.h"
#include "devices/mousepad/PadLight.h"

class CJunovaMousePadDevice : public CJunovaUSBDevice {
public:
    CJunovaMousePadDevice();
    ~CJunovaMousePadDevice() override;
    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;

    void InitPage() override { InitDeviceUI(); }
    void InitDeviceUI() override;
    int ApplyLightSettings() override;
    void OnDeviceOpened() override;
    void OnSyncRequest() override;
    void QueryPowerStatus() override { peripheral::QueryPowerStatus(*this); }
    int LoadProfile() override;
    void RefreshControls() override;
    void RestoreDefaultProfile() override;
    int WriteSettings(int profile, int, int, int, int) override;
    void LoadMacroAndLightLists() override;
    void SetProfilePaths() override { ApplyProfilePaths(m_profile); }
    CDuiString GetProfileName() override { return m_profile.GetUserPath(); }
    void SaveProfile() override { m_profile.Save(); }
    void SetDefaultLightIndex(int index) override;
    void SetLightInfo(PackedLightSetting setting) override;
    CBasicProfiledata* GetProfileData() override { return &m_profile; }

    // The 34-byte information block, read inside a 0x01 .. 0x02 sequence; nothing while the
    // command transport is closed.
    int ReadDeviceInfo();
    // The device's profile index and that profile's block; the failure result keeps the block.
    int ReadDeviceSettings(int* profile);
    const lightblock::CSettingsBlock& SettingsBlock() const { return m_block; }
    const BYTE* DeviceInfo() const { return m_deviceInfo; }

    void StartLightThread();
    void StopLightThread();
    bool IsLightThreadRunning() const { return m_lightThread.IsRunning(); }
    void OpenSyncChannel(const CDuiString& path) { m_sync.Open(path); }
    void CloseSyncChannel() { m_sync.Close(); }
    bool IsSyncThreadRunning() const { return m_sync.IsThreadRunning(); }

private:
    static unsigned __stdcall LightThread(void* param);

    CBasicProfiledata m_profile;
    lightblock::CSettingsBlock m_block{m_transport, {lightblock::kBytes, 64}};
    padlight::CPadLightLoop m_loop;
    CDeviceThread m_lightThread{1000};
    peripheral::CResyncChannel m_sync{*this};
};
