// CJunovaMousePadDevice: the lit mouse pad's page (device kind 3, 15 LEDs, no keys). Lighting
// only: its profile, a 21-byte settings block per device profile, a light thread that shows the
// effect on the page's light buttons, and the pad's notification channel, whose resynchronise
// request reads the block again on the UI thread.
#pragma once

#include "device_io/BasicProfiledata.h"
#include "devices/PeripheralPage.h"

// The pad's 21-byte settings block has the layout the headset's shares.
using MousePadSettingsBlock = lightblock::CSettingsBlock;

class CJunovaMousePadDevice : public CPeripheralPage<CBasicProfiledata> {
public:
    CJunovaMousePadDevice();
    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;

    void InitPage() override { InitDeviceUI(); }
    void InitDeviceUI() override { BindLightPanels(L"mousepad_device_key_light"); }
    void OnDeviceOpened() override;

    // The 34-byte information block, read inside a 0x01 .. 0x02 sequence; nothing while the
    // command transport is closed.
    int ReadDeviceInfo();
    // The device's profile index and that profile's block; the failure result keeps the block.
    int ReadDeviceSettings(int* profile) { return ReadSettingsBlock(profile); }
    const BYTE* DeviceInfo() const { return m_deviceInfo; }
};
