// The headset's equaliser, microphone and voice panels from their layouts, headless. Nothing
// they do notifies the window.
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "panels/HeadsetPanels.h"

namespace {

// Both panels are built headless from their layout names, and dynamic_cast proves each one has the
// expected class. Tests drive the panels only through their setters and read them back through
// getters and child controls.
class HeadsetPanelsTest : public ::testing::Test, public INotifyUI {
protected:
    // Controls and the resource path must be set up before CreatePanelControl loads the layouts.
    // The notifier is added last, so nothing sent during construction is recorded.
    void SetUp() override {
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        m_pm.Init(nullptr, L"headset");
        m_voiceRoot = CreatePanelControl(L"Voice6533SetControlUI", &m_pm);
        m_magicRoot = CreatePanelControl(L"MagicSetControlUI", &m_pm);
        ASSERT_NE(m_voiceRoot, nullptr);
        ASSERT_NE(m_magicRoot, nullptr);
        m_voice = dynamic_cast<CVoice6533ControlUI*>(m_voiceRoot);
        m_magic = dynamic_cast<CMagicControlUI*>(m_magicRoot);
        ASSERT_NE(m_voice, nullptr);
        ASSERT_NE(m_magic, nullptr);
        m_pm.AddNotifier(this);
    }
    void TearDown() override {
        m_pm.RemoveNotifier(this);
        // gtest evaluates the streamed message only when the check fails, so front() is never
        // called on an empty vector.
        EXPECT_TRUE(m_notes.empty()) << "a panel notified: " << m_notes.front();
        // The panels are never attached as the manager's root, so the fixture deletes them itself.
        delete m_voiceRoot;
        delete m_magicRoot;
    }
    void Notify(TNotifyUI& msg) override {
        // Timer notifications are ignored. Each wide character of the type is narrowed one by one,
        // which keeps ASCII type names intact.
        if (msg.sType != L"timer") m_notes.push_back(std::string(msg.sType.Str().begin(), msg.sType.Str().end()));
    }
    // Gives false when no child has that name.
    bool Selected(CContainerUI* panel, const std::wstring& name) {
        CControlUI* c = panel->FindSubControl(name.c_str());
        return c && static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION))->IsSelected();
    }
    // Counts the selected options among 1..13. A valid preset leaves exactly one selected, and a
    // rejected one leaves none.
    int SelectedEqOptions() {
        int n = 0;
        for (int i = 1; i <= 13; ++i) n += Selected(m_voice, L"6533_eq_option_" + std::to_wstring(i));
        return n;
    }

    CPaintManagerUI m_pm;
    CControlUI* m_voiceRoot = nullptr;
    CControlUI* m_magicRoot = nullptr;
    CVoice6533ControlUI* m_voice = nullptr;
    CMagicControlUI* m_magic = nullptr;
    std::vector<std::string> m_notes;
};

TEST_F(HeadsetPanelsTest, EqualiserPresetsAndBands) {
    struct Case {
        int choice, stored, selected;
    } cases[] = {{5, 5, 1}, {13, 13, 1}, {14, 0, 0}, {0, 0, 0}, {-2, 0, 0}, {1, 1, 1}};
    for (const Case& c : cases) {
        m_voice->SelectEqPreset(c.choice);
        EXPECT_EQ(m_voice->GetEqPreset(), c.stored) << c.choice;
        EXPECT_EQ(SelectedEqOptions(), c.selected) << c.choice;
        if (c.selected) {
            EXPECT_TRUE(Selected(m_voice, L"6533_eq_option_" + std::to_wstring(c.choice)));
        }
    }
    // Bands span -20..20 (the presets use -13..18).
    m_voice->SetEqBand(0, -13);
    m_voice->SetEqBand(9, 18);
    // 25 is above the range and reads back as 20.
    m_voice->SetEqBand(3, 25);
    EXPECT_EQ(m_voice->GetEqBand(0), -13);
    EXPECT_EQ(m_voice->GetEqBand(9), 18);
    EXPECT_EQ(m_voice->GetEqBand(3), 20);
    // Band index 10 reads back as -1.
    EXPECT_EQ(m_voice->GetEqBand(10), -1);
    // Passing 0 disables the custom equaliser's option layout.
    m_voice->EnableCustomEq(0);
    EXPECT_FALSE(m_voice->FindSubControl(L"custom_eq_option_layout")->IsEnabled());
}

TEST_F(HeadsetPanelsTest, MicrophoneSwitchesAndLevels) {
    m_voice->SetMicIn(1);
    m_voice->SetMicMonitor(0);
    m_voice->SetMicInLevel(100);
    // The monitor level of 150 reads back as 100, while 100 for the input level is kept as it is.
    m_voice->SetMicMonitorLevel(150);
    EXPECT_TRUE(Selected(m_voice, L"6533_MicIn_option"));
    EXPECT_FALSE(Selected(m_voice, L"6533_MicMoniter_option"));
    EXPECT_EQ(m_voice->GetMicInLevel(), 100);
    EXPECT_EQ(m_voice->GetMicMonitorLevel(), 100);
}

TEST_F(HeadsetPanelsTest, CustomEqualiserNames) {
    m_voice->AddCustomEqName(L"mine");
    // The name is stored as typed, not looked up as text.
    m_voice->AddCustomEqName(L"eq_preset_2_text");  // looks like a text id: shown as typed
    EXPECT_EQ(m_voice->GetCustomEqCount(), 2);
    EXPECT_EQ(m_voice->GetCustomEqName(1), CDuiString(L"eq_preset_2_text"));
    // Index 2 is past the two names and gives an empty string.
    EXPECT_EQ(m_voice->GetCustomEqName(2), CDuiString());
    m_voice->SetCustomEqNameText(L"typing");
    // Choosing a custom entry clears the text typed into the name field.
    m_voice->SelectCustomEq(1);
    EXPECT_EQ(m_voice->GetCustomEqSel(), 1);
    EXPECT_EQ(m_voice->GetCustomEqNameText(), CDuiString());
    m_voice->SelectCustomEq(-1);
    EXPECT_EQ(m_voice->GetCustomEqSel(), -1);
    // Removing index 0 moves the second name to index 0.
    m_voice->RemoveCustomEq(0);
    EXPECT_EQ(m_voice->GetCustomEqName(0), CDuiString(L"eq_preset_2_text"));
    m_voice->ClearCustomEq();
    EXPECT_EQ(m_voice->GetCustomEqCount(), 0);
}

TEST_F(HeadsetPanelsTest, VoiceChanger) {
    m_magic->SetMagicEnabled(1);
    EXPECT_EQ(m_magic->IsMagicEnabled(), 1);
    EXPECT_TRUE(m_magic->FindSubControl(L"magic_option_layout")->IsEnabled());
    m_magic->SelectVoice(3);
    EXPECT_EQ(m_magic->GetVoice(), 3);
    EXPECT_TRUE(Selected(m_magic, L"magic_option_3"));
    // 5 is not one of options 1..4. It is stored as 0, and every option is cleared.
    m_magic->SelectVoice(5);
    EXPECT_EQ(m_magic->GetVoice(), 0);
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(Selected(m_magic, L"magic_option_" + std::to_wstring(i)));
    // Disabling the voice changer also disables its option layout.
    m_magic->SetMagicEnabled(0);
    EXPECT_EQ(m_magic->IsMagicEnabled(), 0);
    EXPECT_FALSE(m_magic->FindSubControl(L"magic_option_layout")->IsEnabled());
}

// The panel is built bare through CreateControl, with no layout and so no child controls. Setters
// aimed at children have no visible effect. The preset still reads back 3, and every getter that
// needs a child gives -1 or an empty string.
TEST(HeadsetPanelsBare, MissingChildrenGiveNeutralValues) {
    CPaintManagerUI pm;
    pm.Init(nullptr, L"bare_headset");
    auto* voice = static_cast<CVoice6533ControlUI*>(CVoice6533ControlUI::CreateControl());
    pm.AttachDialog(voice);
    voice->SetCustomEqNameText(L"x");
    voice->SelectCustomEq(0);
    voice->SelectEqPreset(3);
    EXPECT_EQ(voice->GetEqPreset(), 3);
    EXPECT_EQ(voice->GetEqBand(0), -1);
    EXPECT_EQ(voice->GetMicInLevel(), -1);
    EXPECT_EQ(voice->GetCustomEqSel(), -1);
    EXPECT_EQ(voice->GetCustomEqCount(), 0);
    EXPECT_EQ(voice->GetCustomEqNameText(), CDuiString());
    EXPECT_EQ(voice->GetCustomEqName(0), CDuiString());
}

}  // namespace
