// The headset page's passive panels: CVoice6533ControlUI (equaliser presets, ten band sliders,
// the user's own equalisers, microphone switches and levels) and CMagicControlUI (voice changer).
// Every selection they make sends no notification, so pushing values in never calls the page's
// handlers back. A missing child makes a setter do nothing and a getter give its neutral value.
#pragma once

#include "platform/dui/UICombo.h"
#include "platform/dui/UILayouts.h"

class CVoice6533ControlUI : public CHorizontalLayoutUI {
public:
    CVoice6533ControlUI() = default;
    ~CVoice6533ControlUI() override;
    static CControlUI* CreateControl();

    void SetDeviceKind(int kind) { m_deviceKind = kind; }
    void EnableCustomEq(int flag);
    // Choices 1-13 select their option; anything else selects none and stores 0.
    void SelectEqPreset(int choice);
    int GetEqPreset() const { return m_eqChoice; }
    void SetEqBand(int band, int value);
    int GetEqBand(int band);
    void SetMicIn(int flag);
    void SetMicMonitor(int flag);
    void SetMicInLevel(int value);
    int GetMicInLevel();
    void SetMicMonitorLevel(int value);
    int GetMicMonitorLevel();
    void SetCustomEqNameText(LPCTSTR text);
    CDuiString GetCustomEqNameText();
    void AddCustomEqName(LPCTSTR name);
    int GetCustomEqSel();
    int GetCustomEqCount();
    void SelectCustomEq(int index);
    void RemoveCustomEq(int index);
    void ClearCustomEq();
    CDuiString GetCustomEqName(int index);

private:
    CComboUI* NameCombo();
    int m_deviceKind = 0;
    int m_eqChoice = 0;
};

class CMagicControlUI : public CHorizontalLayoutUI {
public:
    CMagicControlUI() = default;
    ~CMagicControlUI() override;
    static CControlUI* CreateControl();

    void SetDeviceKind(int kind) { m_deviceKind = kind; }
    void EnableOptions(int flag);
    void SetMagicEnabled(int flag);
    int IsMagicEnabled();
    // Voices 1-4 select their option; anything else selects none and stores 0.
    void SelectVoice(int voice);
    int GetVoice() const { return m_voice; }

private:
    int m_deviceKind = 0;
    int m_voice = 0;
};
