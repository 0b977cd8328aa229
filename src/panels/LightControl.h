// CLightControlUI: the lighting panel. A device page pushes the light setting and the audio-light
// setting into it and hands it the device's light modes; the main window reads the child controls
// back through the getters. The panel lays its controls out for the device kind and mode.
// Nothing here throws: a missing control makes a setter do nothing and a getter give its
// neutral value.
#pragma once

#include <cstdint>
#include <vector>

#include "device_io/ProfileTypes.h"
#include "panels/PackedLightSetting.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UILayouts.h"

// The light modes a page offers: names (language text ids) with shown flags, and the maxima.
struct LightModeList {
    std::vector<CDuiString> names;
    std::vector<int> shown;
    int maxBrightness = 4;
    int maxSpeed = 4;
};

class CLightControlUI : public CHorizontalLayoutUI {
public:
    CLightControlUI() = default;
    ~CLightControlUI() override;
    static CControlUI* CreateControl();

    void SetDeviceKind(int kind) { m_deviceKind = kind; }
    int GetDeviceKind() const { return m_deviceKind; }
    void Init(const LightModeList& modes);

    void SetLightInfo(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2, std::uint32_t v3);
    void SetLightInfo(const PackedLightSetting& setting);

    void SetMode(int mode);
    int GetMode();
    void SetCustomMode(int item);
    int GetCustomMode();
    void SetZZCCMode(int item);
    int GetZZCCMode();
    void SetBrightness(int value);
    int GetBrightness();
    void SetSpeed(int value);
    int GetSpeed();
    void SetRedText(const CDuiString& text);
    CDuiString GetRedText();
    void SetGreenText(const CDuiString& text);
    CDuiString GetGreenText();
    void SetBlueText(const CDuiString& text);
    CDuiString GetBlueText();
    void SetPaletteColor(std::uint32_t color);
    std::uint32_t GetPaletteColor();
    void SetColorButton(std::uint32_t color);
    std::uint32_t GetColorOptionColor(int n);
    void SetSevenColor(int flag);
    int GetSevenColor();
    void SetDirection(int flag);
    void SetSameModeFlag(int flag);
    bool GetSameModeFlag() const { return m_sameMode != 0; }
    void ShowSameMode(int want);
    void UpdateLayout(int kind, int mode);

    void SetAudioLightInfo(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2);
    void SetAudioLightInfo(const AudioLightSetting& setting);
    AudioLightSetting GetAudioLightInfo(int readColour);
    std::uint32_t GetAudioColorOptionColor(int n);
    std::uint32_t GetAudioPaletteColor();
    CDuiString GetLightAudioColor(int component);

private:
    void UpdateKeyboardLayout(int mode);
    void UpdateMouseLayout(int mode);
    void UpdatePadLayout(int mode);
    void UpdateHeadsetLayout(int mode) { UpdatePadLayout(mode); }
    void UpdateHubLayout(int mode);
    void Enable(LPCTSTR name, bool enable);
    void Show(LPCTSTR name, bool show);
    void Label(LPCTSTR name, LPCTSTR textId);
    void SelectTab(LPCTSTR name, int page);
    // One row of a layout table: E enabled, D disabled, '-' left as the reset made it, for the
    // seven-colour option and the colour, palette, direction, brightness, speed and colour-box
    // layouts.
    void ApplyRow(const char* row);
    CComboUI* Combo(LPCTSTR name);
    void SelectComboItem(LPCTSTR name, int index);

    int m_deviceKind = 0;
    std::uint8_t m_sameMode = 0;
    AudioLightSetting m_audio{};
};
