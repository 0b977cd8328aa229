/*
 * The audio-light dialog edits its own copy, m_styles. Four tabs choose which group is the current
 * style, three sliders set that group's red, green and blue levels from 0 to 9, and four edits
 * rename the groups. Tab and slider pointers are found lazily by FindControls and cached, and
 * every handler that touches them first needs all of them. "okbtn" closes with 1, and the opener
 * then reads GetAudioLightStyles.
 */
#include "shell/windows/MusicWnd.h"

#include <string>

#include "platform/dui/UIOption.h"
#include "platform/dui/UISlider.h"

namespace shell {

DUI_BEGIN_MESSAGE_MAP(MusicWnd)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnSelectChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_VALUECHANGED, OnValueChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_WINDOWINIT, OnWindowInit)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, OnIgnored)
DUI_END_MESSAGE_MAP()

namespace {

constexpr const wchar_t* kTabNames[] = {L"audio_select_tab1", L"audio_select_tab2", L"audio_select_tab3",
                                        L"audio_select_tab4"};
constexpr const wchar_t* kSliderNames[] = {L"audio_r_slider", L"audio_g_slider", L"audio_b_slider"};
constexpr const wchar_t* kNameEdits[] = {L"audio_edit_name1", L"audio_edit_name2", L"audio_edit_name3",
                                         L"audio_edit_name4"};

std::uint8_t& Level(AudioLightColor& c, int channel)
{
    // Channel 0 is red and 1 is green; any other value is blue.
    return channel == 0 ? c.red : (channel == 1 ? c.green : c.blue);
}

}  // namespace

void MusicWnd::InitWindow() { FindCaptionButtons({L"closebtn"}); }

bool MusicWnd::FindControls()
{
    for (int i = 0; i < AudioLightStyles::kGroups; ++i) {
        // A cached pointer is kept; a missing one is looked up again on each call until it is
        // found.
        if (m_tabs[i] == nullptr) {
            CControlUI* c = m_pm.FindControl(kTabNames[i]);
            m_tabs[i] = c != nullptr ? static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
        }
        // Stops at the first missing control, so later controls may stay unlooked-up.
        if (m_tabs[i] == nullptr) return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (m_sliders[i] == nullptr) {
            CControlUI* c = m_pm.FindControl(kSliderNames[i]);
            m_sliders[i] = c != nullptr ? static_cast<CSliderUI*>(c->GetInterface(DUI_CTR_SLIDER)) : nullptr;
        }
        if (m_sliders[i] == nullptr) return false;
    }
    return true;
}

void MusicWnd::ShowGroup(int group)
{
    // The group must be below kGroups; callers check the stored style or pass a loop index.
    const AudioLightColor& c = m_styles.colors[group];
    m_sliders[0]->SetValue(c.red);
    m_sliders[1]->SetValue(c.green);
    m_sliders[2]->SetValue(c.blue);
}

int MusicWnd::CurrentGroup() const
{
    for (int i = 0; i < AudioLightStyles::kGroups; ++i) {
        if (m_tabs[i]->IsSelected()) return i;
    }
    // With no tab selected, group 0 is current.
    return 0;
}

void MusicWnd::OnWindowInit(TNotifyUI&)
{
    if (FindControls()) {
        for (CSliderUI* slider : m_sliders) {
            slider->SetMinValue(0);
            // This range matches the clamp in OnValueChanged.
            slider->SetMaxValue(9);
        }
        // An out-of-range stored style leaves no tab selected and the sliders at their skin
        // values.
        if (m_styles.style < AudioLightStyles::kGroups) {
            m_tabs[m_styles.style]->Selected(true, false);
            ShowGroup(m_styles.style);
        }
    }
    for (int i = 0; i < AudioLightStyles::kGroups; ++i) {
        // The names are filled even when FindControls fails.
        if (CControlUI* edit = m_pm.FindControl(kNameEdits[i])) edit->SetText(m_styles.names[i].GetData());
    }
}

void MusicWnd::OnSelectChanged(TNotifyUI& msg)
{
    if (msg.pSender == nullptr || !FindControls()) return;
    const CDuiString name = msg.pSender->GetName();
    for (int i = 0; i < AudioLightStyles::kGroups; ++i) {
        // The tab that lost the selection says so too; only the one chosen counts.
        if (name.CompareNoCase(kTabNames[i]) == 0 && m_tabs[i]->IsSelected()) {
            m_styles.style = static_cast<std::uint8_t>(i);
            ShowGroup(i);
        }
    }
}

void MusicWnd::OnValueChanged(TNotifyUI& msg)
{
    if (msg.pSender == nullptr || !FindControls()) return;
    const CDuiString name = msg.pSender->GetName();
    for (int channel = 0; channel < 3; ++channel) {
        if (name.CompareNoCase(kSliderNames[channel]) != 0) continue;
        const int value = m_sliders[channel]->GetValue();
        // The value is clamped to 0..9 before the uint8 cast and written into the group of the
        // selected tab.
        Level(m_styles.colors[CurrentGroup()], channel) = static_cast<std::uint8_t>(value < 0 ? 0 : (value > 9 ? 9 : value));
    }
}

void MusicWnd::Notify(TNotifyUI& msg)
{
    if (msg.sType == CDuiString(DUI_MSGTYPE_KILLFOCUS) && msg.pSender != nullptr) {
        const CDuiString name = msg.pSender->GetName();
        for (int i = 0; i < AudioLightStyles::kGroups; ++i) {
            if (name.CompareNoCase(kNameEdits[i]) != 0) continue;
            CDuiString text = msg.pSender->GetText();
            // An emptied name is replaced by DefaultGroupName(i) and shown back, so a group never
            // keeps an empty name.
            if (text.IsEmpty()) {
                text = DefaultGroupName(i);
                msg.pSender->SetText(text.GetData());
            }
            m_styles.names[i] = text;
        }
    }
    // The base class still receives every message.
    CSecondaryWnd::Notify(msg);
}

void MusicWnd::OnClick(TNotifyUI& msg)
{
    if (HandleCaptionClick(msg)) return;
    // Caption buttons are handled first; only "okbtn" closes with 1.
    if (msg.pSender != nullptr && msg.pSender->GetName() == CDuiString(L"okbtn")) Close(1);
}

LRESULT MusicWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    if (uMsg == WM_DPICHANGED) ApplyDpiChanged(m_hWnd, m_pm, wParam, lParam);
    return CSecondaryWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

}  // namespace shell
