// CMpDevicePowerUI: a device's battery and connection indicator. A page hands it the status of
// the power query (byte 0 level in percent, 1 charge state, 3 receiver flag, 5 phone on the pad);
// it shows a percentage, a progress bar, five bars, a charge image, the link image of mice and
// keyboards and the phone lying on a mouse pad. Its children are found by name on first use.
#pragma once

#include "platform/dui/UILayouts.h"

class CMpDevicePowerUI : public CHorizontalLayoutUI {
public:
    static constexpr int kStatusBytes = 64;

    CMpDevicePowerUI();
    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    bool Activate() override;

    // The second value is kept and not used.
    void SetDeviceKind(int kind, int second);
    int GetDeviceKind() const { return m_nKind; }
    void ShowPowerLayout(int show);
    // Shows up to 64 status bytes (missing ones read as 0). Nothing changes when one of the
    // eight named children is missing.
    void UpdatePower(const BYTE* status, int length);

private:
    // Sets a control's background only when it differs, so the same status paints nothing.
    static void SetBkImageIfChanged(CControlUI* c, LPCTSTR image);

    int m_nKind = 0;
    int m_nSecond = 0;
    enum { kValue, kLinkLogo, kLinkText, kProgress, kStatus, kCharging, kChargingText, kPhone, kLayout, kChildCount };
    CControlUI* m_pChild[kChildCount] = {};
};
