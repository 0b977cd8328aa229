// The audio-light window: which of four named colour groups is the current style, the groups'
// names and their colour levels. It edits a copy; the opener takes it back on "okbtn".
#pragma once

#include "shell/AudioLight.h"
#include "shell/windows/SecondaryWnd.h"

class COptionUI;
class CSliderUI;

namespace shell {

class MusicWnd : public CSecondaryWnd {
public:
    LPCTSTR GetWindowClassName() const override { return L"MusicWnd"; }
    CDuiString GetSkinFile() override { return L"music.xml"; }
    void InitWindow() override;
    void Notify(TNotifyUI& msg) override;
    void OnClick(TNotifyUI& msg) override;

    void SetAudioLightStyles(const AudioLightStyles& styles) { m_styles = styles; }
    AudioLightStyles GetAudioLightStyles() const { return m_styles; }
    void SetDPI(int dpi) { SetOwnDPI(dpi, L"SET_WND DPI SET ERROR"); }

    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    DUI_DECLARE_MESSAGE_MAP()

private:
    void OnWindowInit(TNotifyUI& msg);
    void OnSelectChanged(TNotifyUI& msg);
    void OnValueChanged(TNotifyUI& msg);
    void OnIgnored(TNotifyUI&) {}
    // The four tabs and three sliders, found on first use; false when one is missing, and the
    // operation that needs them then does nothing.
    bool FindControls();
    void ShowGroup(int group);
    int CurrentGroup() const;

    COptionUI* m_tabs[AudioLightStyles::kGroups] = {};
    CSliderUI* m_sliders[3] = {};
    AudioLightStyles m_styles;
};

}  // namespace shell
