// The lighting panel from its shipped layout, headless: values shown, layout rules per device
// kind, the audio light, and a panel without children.
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "panels/LightControl.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/win32/trace.h"

namespace {

// Each test builds the whole lighting panel from the skin's "LightSetControlUI" layout under its
// own paint manager, with no window. The created root is the panel itself, so TearDown deletes
// only the root.
class LightTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPanelControls();
        // Must come before CreatePanelControl so the layout is looked up in the skin folder.
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        m_pm.Init(nullptr, L"light");
        m_root = CreatePanelControl(L"LightSetControlUI", &m_pm);
        ASSERT_NE(m_root, nullptr);
        // The dynamic_cast makes a layout that yields some other control type fail here rather
        // than later.
        m_panel = dynamic_cast<CLightControlUI*>(m_root);
        ASSERT_NE(m_panel, nullptr);
    }
    void TearDown() override { delete m_root; }

    // Sets the device kind before Init, as every test here does; Init then fills the mode combo
    // from the list. The default of 32 shown modes covers the longest rule table, kind 1's 32
    // rows.
    void Kind(int kind, int modes = 32) {
        m_panel->SetDeviceKind(kind);
        LightModeList list;
        for (int i = 0; i < modes; ++i) {
            list.names.push_back(CDuiString((L"mode_" + std::to_wstring(i)).c_str()));
            list.shown.push_back(1);
        }
        m_panel->Init(list);
    }
    // A missing control is reported as a failure, and the pointer is still returned as found.
    CControlUI* C(const wchar_t* name) {
        CControlUI* c = m_panel->FindSubControl(name);
        EXPECT_NE(c, nullptr) << "missing control";
        return c;
    }
    // The enabled state of the seven-colour option and the colour, palette, direction,
    // brightness and speed layouts, as a row of E and D.
    std::string Row() {
        std::string row;
        for (const wchar_t* name : {L"deng_7color_check", L"deng_color_layout", L"colorpallet_layout",
                                    L"deng_fx_layout", L"deng_light_layout", L"deng_speed_layout"})
            row += C(name)->IsEnabled() ? 'E' : 'D';
        return row;
    }
    bool Shown(const wchar_t* name) { return C(name)->IsVisible(); }
    // Gives the page shown by the colour tab layout; the layout table expects 1 only for the audio
    // modes (kind 1 mode 29, kind 2 mode 11) and 0 otherwise.
    int Tab() { return static_cast<CTabLayoutUI*>(C(L"light_color_tablayout"))->GetCurSel(); }

    CPaintManagerUI m_pm;
    CControlUI* m_root = nullptr;
    CLightControlUI* m_panel = nullptr;
};

TEST_F(LightTest, ShowsASettingsRecord) {
    Kind(1);
    // mode 1, brightness 3, speed 2, direction 1; colour cycle 1, 0x12 0x34 0x56; ZZCC 2
    m_panel->SetLightInfo(0x01020301, 0x56341201, 0x02000000, 0);
    EXPECT_EQ(m_panel->GetMode(), 1);
    EXPECT_EQ(m_panel->GetBrightness(), 3);
    EXPECT_EQ(m_panel->GetSpeed(), 2);
    // The colour text is decimal: 0x12, 0x34 and 0x56 show as 18, 52 and 86.
    EXPECT_EQ(m_panel->GetRedText(), CDuiString(L"18"));
    EXPECT_EQ(m_panel->GetGreenText(), CDuiString(L"52"));
    EXPECT_EQ(m_panel->GetBlueText(), CDuiString(L"86"));
    // The colour button shows the same three bytes under full alpha.
    EXPECT_EQ(C(L"deng_colordp_btn")->GetBkColor(), 0xFF123456u);
    // The palette colour may differ from the stored one by up to 2 per channel, so red and blue
    // are checked within that margin.
    const std::uint32_t palette = m_panel->GetPaletteColor();
    EXPECT_NEAR(int(palette >> 16 & 0xFF), 0x12, 2);
    EXPECT_NEAR(int(palette & 0xFF), 0x56, 2);
    EXPECT_EQ(m_panel->GetSevenColor(), 1);
    EXPECT_EQ(m_panel->GetZZCCMode(), 2);
    // Direction 1 in the first word selects the FXL option; SetDirection(0) moves the selection to
    // FXR.
    EXPECT_TRUE(static_cast<COptionUI*>(C(L"deng_FXL_check"))->IsSelected());
    m_panel->SetDirection(0);
    EXPECT_FALSE(static_cast<COptionUI*>(C(L"deng_FXL_check"))->IsSelected());
    EXPECT_TRUE(static_cast<COptionUI*>(C(L"deng_FXR_check"))->IsSelected());
    // Colour option 0 is opaque red, and index 8 is past the options and gives 0. Audio option 5
    // is opaque blue.
    EXPECT_EQ(m_panel->GetColorOptionColor(0), 0xFFFF0000u);
    EXPECT_EQ(m_panel->GetColorOptionColor(8), 0u);
    EXPECT_EQ(m_panel->GetAudioColorOptionColor(5), 0xFF0000FFu);
}

// Hidden modes stay in the combo as invisible items, so item indices still equal mode numbers: the
// combo counts all 8, and SetMode(5) selects mode 5 even though modes 2 and 3 below it are hidden.
TEST_F(LightTest, HiddenModesKeepTheirNumbers) {
    m_panel->SetDeviceKind(2);
    LightModeList list;
    for (int i = 0; i < 8; ++i) {
        list.names.push_back(CDuiString((L"mode_" + std::to_wstring(i)).c_str()));
        list.shown.push_back(i == 2 || i == 3 ? 0 : 1);
    }
    list.maxBrightness = 4;
    list.maxSpeed = 6;
    m_panel->Init(list);
    auto* combo = static_cast<CComboUI*>(C(L"light_combo_modeSelect"));
    ASSERT_EQ(combo->GetCount(), 8);
    EXPECT_FALSE(combo->GetItemAt(2)->IsVisible());
    // Each item's user data is the mode name given to Init.
    EXPECT_EQ(combo->GetItemAt(5)->GetUserData(), CDuiString(L"mode_5"));
    // Init leaves no mode selected, so GetMode reports -1 until SetMode is called.
    EXPECT_EQ(m_panel->GetMode(), -1);
    m_panel->SetMode(5);
    EXPECT_EQ(m_panel->GetMode(), 5);
    // Init applies maxSpeed to the speed slider's range.
    EXPECT_EQ(static_cast<CProgressUI*>(C(L"deng_speed_slider"))->GetMaxValue(), 6);
}

// Rows of the layout tables: kind, mode, same-mode flag, then the enabled row, the same-mode
// hint, the speed layout shown, the tab page and the extra layouts shown.
TEST_F(LightTest, LayoutRulesPerKindAndMode) {
    struct Case {
        int kind, mode, same;
        const char* row;
        bool hint, speedShown;
        int tab;
        bool zzcc, custom, audio;
    } cases[] = {
        {1, 0, 1, "DDDDDD", false, true, 0, false, false, false},
        {1, 19, 1, "DDDDDD", false, true, 0, false, false, false},
        {1, 31, 1, "DDDDDD", false, true, 0, false, false, false},
        {1, 1, 1, "EEEEEE", false, true, 0, false, false, false},
        {1, 4, 1, "DDDDEE", true, true, 0, false, false, false},
        {1, 4, 0, "DDDDEE", false, true, 0, false, false, false},
        {1, 6, 1, "EEEDED", true, true, 0, false, false, false},
        {1, 17, 0, "DDDDEE", false, false, 0, true, false, false},
        {1, 18, 0, "DDDEED", false, true, 0, false, false, false},
        {1, 20, 0, "DEEDED", false, false, 0, false, true, false},
        {1, 29, 0, "EEEEED", false, false, 1, false, false, true},
        {2, 4, 1, "DEEDEE", false, true, 0, false, false, false},
        {2, 11, 1, "EEEEED", false, false, 1, false, false, true},
        {2, 9, 1, "DDDDDD", false, true, 0, false, false, false},
        {3, 3, 1, "DEEDED", true, true, 0, false, false, false},
        {3, 0, 1, "EEEEEE", false, true, 0, false, false, false},
        {7, 8, 1, "DDDDDD", true, true, 0, false, false, false},
        // Kind 5 resets nothing: direction and hint stay as the row above left them.
        {5, 1, 1, "DEEDED", true, true, 0, false, false, false},
    };
    // Cases run in order on one panel. Kind reruns SetDeviceKind and Init each time, yet any state
    // a kind does not reset carries over from the case before.
    for (const Case& c : cases) {
        Kind(c.kind);
        m_panel->SetSameModeFlag(c.same);
        m_panel->SetMode(c.mode);
        const std::string at = std::to_string(c.kind) + "/" + std::to_string(c.mode);
        EXPECT_EQ(Row(), c.row) << at;
        EXPECT_EQ(Shown(L"deng_same_mode"), c.hint) << at;
        EXPECT_EQ(Shown(L"deng_speed_layout"), c.speedShown) << at;
        EXPECT_EQ(Tab(), c.tab) << at;
        EXPECT_EQ(Shown(L"light_combo_ZZCCmodeSelectLayout"), c.zzcc) << at;
        EXPECT_EQ(Shown(L"lightcustom_layout"), c.custom) << at;
        EXPECT_EQ(Shown(L"light_combo_AudiomodeSelectLayout"), c.audio) << at;
        // The effect layout stays enabled in every case.
        EXPECT_TRUE(C(L"lighteffect_layout")->IsEnabled()) << at;
        // Kind 2 hides the direction layout whatever the mode.
        if (c.kind == 2) {
            EXPECT_FALSE(Shown(L"deng_fx_layout")) << at;
        }
    }
}

// SetMode first undoes what the previous mode's rules changed. Mode 17 hides the speed layout and
// shows the ZZCC combo, and mode 1 brings the speed layout back and hides the combo.
TEST_F(LightTest, SwitchingModesUndoesTheLastModesLayout) {
    Kind(1);
    m_panel->SetMode(17);
    ASSERT_FALSE(Shown(L"deng_speed_layout"));
    m_panel->SetMode(1);
    EXPECT_TRUE(Shown(L"deng_speed_layout"));
    EXPECT_FALSE(Shown(L"light_combo_ZZCCmodeSelectLayout"));
    // Mode 3 relabels the direction option as clockwise, and returning to mode 1 restores the
    // right-to-left label.
    m_panel->SetMode(3);
    EXPECT_EQ(C(L"deng_FXL_check")->GetTextRaw(), CDuiString(L"light_set_clockwise_text"));
    m_panel->SetMode(1);
    EXPECT_EQ(C(L"deng_FXL_check")->GetTextRaw(), CDuiString(L"light_set_right_to_left_text"));
    // The flag re-applies the rules for the selected mode; other kinds change nothing.
    m_panel->SetMode(4);
    EXPECT_FALSE(Shown(L"deng_same_mode"));
    // With mode 4 selected, turning the flag on shows the same-mode hint without another SetMode.
    m_panel->SetSameModeFlag(1);
    EXPECT_TRUE(Shown(L"deng_same_mode"));
    const std::string before = Row();
    m_panel->UpdateLayout(6, 1);
    m_panel->UpdateLayout(0, 1);
    EXPECT_EQ(Row(), before);
}

// The record's fields are the audio mode, background red, green and blue (10, 20, 30), foreground
// red, green and blue (40, 50, 60), then two more, one of them ColorTypeFlags.
TEST_F(LightTest, AudioLight) {
    Kind(2);
    AudioLightSetting s{1, 10, 20, 30, 40, 50, 60, 1, 1};
    m_panel->SetAudioLightInfo(s);
    // Audio mode 1 becomes the combo's selected index.
    EXPECT_EQ(static_cast<CComboUI*>(C(L"light_combo_audiomodeSelect"))->GetCurSel(), 1);
    // With ColorTypeFlags 1 the foreground option is selected, so the colours shown are the
    // foreground ones.
    EXPECT_TRUE(static_cast<COptionUI*>(C(L"audio_FgColor_check"))->IsSelected());
    EXPECT_FALSE(static_cast<COptionUI*>(C(L"audio_BkColor_check"))->IsSelected());
    EXPECT_TRUE(C(L"deng_7audiocolor_check")->IsEnabled());
    // Index 1 gives the green channel of the foreground colour as decimal text; index 3 is past
    // the three channels and gives empty text.
    EXPECT_EQ(m_panel->GetLightAudioColor(1), CDuiString(L"50"));
    EXPECT_EQ(m_panel->GetLightAudioColor(3), CDuiString());
    // 40, 50 and 60 are 0x28, 0x32 and 0x3C, the colour button's red, green and blue.
    EXPECT_EQ(C(L"deng_audiocolordp_btn")->GetBkColor(), 0xFF28323Cu);
    EXPECT_TRUE(C(L"light_audiocolor_layout")->IsEnabled());

    AudioLightSetting read = m_panel->GetAudioLightInfo(0);
    EXPECT_EQ(read.FgColorR, 40);
    EXPECT_EQ(read.BkColorR, 10);
    C(L"deng_audiocolordp_btn")->SetBkColor(0xFF010203);
    // After the button is set to 0xFF010203, reading with 1 takes its bytes into the foreground
    // channels, while the background keeps 10.
    read = m_panel->GetAudioLightInfo(1);
    EXPECT_EQ(read.ColorTypeFlags, 1);
    EXPECT_EQ(read.FgColorR, 1);
    EXPECT_EQ(read.FgColorB, 3);
    EXPECT_EQ(read.BkColorR, 10);

    // Background edited; mode 3 greys the colours; no mode selected keeps the stored one.
    m_panel->SetAudioLightInfo(AudioLightSetting{3, 10, 20, 30, 40, 50, 60, 0, 0});
    // Audio mode 3 disables the seven-colour option, the colour layout and the palette.
    EXPECT_FALSE(C(L"deng_7audiocolor_check")->IsEnabled());
    EXPECT_FALSE(C(L"light_audiocolor_layout")->IsEnabled());
    EXPECT_FALSE(C(L"audiocolorpallet_layout")->IsEnabled());
    static_cast<CComboUI*>(C(L"light_combo_audiomodeSelect"))->SelectItem(-1, false, false);
    C(L"deng_audiocolordp_btn")->SetBkColor(0xFF0A0B0C);
    // With no mode selected in the combo, reading keeps the stored mode 3. Flags 0 send the button
    // colour 0x0A0B0C into the background, so BkColorG is 0x0B and the foreground green keeps 50.
    read = m_panel->GetAudioLightInfo(1);
    EXPECT_EQ(read.AudioMode, 3);
    EXPECT_EQ(read.ColorTypeFlags, 0);
    EXPECT_EQ(read.BkColorG, 0x0B);
    EXPECT_EQ(read.FgColorG, 50);
}

// A panel made by CreateControl has no child controls. Every setter must still run, the getters
// return neutral values (-1 for no mode, 0, opaque black, empty text), and the audio calls leave a
// trace line naming the missing control.
TEST(LightBare, APanelWithoutChildrenGivesNeutralValuesAndTraces) {
    trace::Capture capture;
    CControlUI* control = CLightControlUI::CreateControl();
    auto* panel = static_cast<CLightControlUI*>(control);
    CPaintManagerUI pm;
    pm.Init(nullptr, L"bare");
    pm.AttachDialog(control);
    panel->SetDeviceKind(1);
    panel->Init(LightModeList{});
    panel->SetLightInfo(PackedLightSetting{});
    panel->SetMode(3);
    EXPECT_EQ(panel->GetMode(), -1);
    EXPECT_EQ(panel->GetCustomMode(), -1);
    EXPECT_EQ(panel->GetBrightness(), 0);
    EXPECT_EQ(panel->GetSevenColor(), 0);
    EXPECT_EQ(panel->GetPaletteColor(), 0xFF000000u);
    EXPECT_EQ(panel->GetAudioPaletteColor(), 0xFF000000u);
    EXPECT_EQ(panel->GetRedText(), CDuiString());
    panel->SetAudioLightInfo(AudioLightSetting{2, 1, 1, 1, 2, 2, 2, 0, 1});
    // A bare panel still keeps the audio record it was given.
    EXPECT_EQ(panel->GetAudioLightInfo(1).AudioMode, 2);  // the stored record, unchanged
    EXPECT_EQ(panel->GetLightAudioColor(0), CDuiString());
    // saw searches every captured line for the text as a substring.
    const auto lines = capture.Lines();
    auto saw = [&](const wchar_t* text) {
        for (const auto& l : lines)
            if (l.find(text) != std::wstring::npos) return true;
        return false;
    };
    EXPECT_TRUE(saw(L" SetAudioLightInfo control is NULL"));
    EXPECT_TRUE(saw(L"GetAudioLightInfo control is NULL"));
    EXPECT_TRUE(saw(L"GetLightAudioColor control is NULL"));
}

}  // namespace

namespace {

// Renders the panel offscreen at 560 by 400 with English text, then checks the pixel at the centre
// of the colour button.
TEST(LightDrawn, TheColourButtonShowsTheLightColour) {
    RegisterPanelControls();
    CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
    CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
    CPaintManagerUI pm;
    pm.Init(nullptr, L"light_drawn");
    CControlUI* root = CreatePanelControl(L"LightSetControlUI", &pm);
    ASSERT_NE(root, nullptr);
    pm.AttachDialog(root);
    auto* panel = static_cast<CLightControlUI*>(root);
    CUIHostOffscreen host(pm, 560, 400);
    panel->SetDeviceKind(1);
    LightModeList list;
    for (int i = 0; i < 4; ++i) {
        list.names.push_back(CDuiString(L"light_seven_color_text"));
        list.shown.push_back(1);
    }
    panel->Init(list);
    // Only bytes 1 to 3 of the second word set the colour. Its low byte here is 0, unlike
    // ShowsASettingsRecord, and the button still shows 0xFF123456.
    panel->SetLightInfo(0x01020301, 0x56341200, 0, 0);
    host.Render();
    // A screenshot is written only when the environment variable names a folder.
    if (const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR"))
        host.WritePng((std::string(dir) + "/light.png").c_str());
    const RECT rc = panel->FindSubControl(L"deng_colordp_btn")->GetPos();
    EXPECT_EQ(host.GetPixel((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2), 0xFF123456u);
}

}  // namespace

namespace {

// Every mode of the four rule tables, one after another (so each row starts from the last
// one's state): seven-colour, colour, palette, direction, brightness, speed and (keyboard) the
// colour box; '?' a column the kind leaves alone.
TEST_F(LightTest, EveryRowOfTheRuleTables) {
    // Each row string belongs to the mode with its index. Kind 1's 32 rows match the 32 modes Kind
    // gives by default, and the shorter tables check only their own modes.
    const struct {
        int kind;
        std::vector<const char*> rows;
    } tables[] = {
        {1, {"DDDDDDE", "EEEEEEE", "EEEEEEE", "EEEEEEE", "DDDDEED", "EEEDEEE", "EEEDEDE", "EEEDEEE",
             "EEEDEEE", "EEEDEEE", "EEEDEEE", "DDDDEED", "DDDEEEE", "EEEDEEE", "EEEDEEE", "EEEDEEE",
             "EEEDEDE", "DDDDEED", "DDDEEDD", "DDDDDDE", "DEEDEDE", "EEEEEEE", "EEEDEEE", "EEEDEEE",
             "EEEEEEE", "EEEDEEE", "DDDDEED", "DDDDEEE", "DDDDDDE", "EEEEEDE", "DDDDEDD", "DDDDDDE"}},
        {2, {"DDDDEE?", "DDDDEE?", "DDDDEE?", "DEEDED?", "DEEDEE?", "DEEEEE?", "DEEDEE?", "DDDDEE?",
             "DDDDEE?", "DDDDDD?", "DDDDDD?", "EEEEED?", "DDDDDD?"}},
        {3, {"EEEEEE?", "DDDDEE?", "EEEDEE?", "DEEDED?", "EEEDEE?", "DDDDDD?", "DDDDDD?", "DDDDDD?",
             "DDDDDD?", "DDDDDD?"}},
        {4, {"EEEEEE?", "DDDDEE?", "EEEDEE?", "DEEDED?", "EEEDEE?", "DDDDDD?", "DDDDDD?", "DDDDDD?",
             "DDDDDD?", "DDDDDD?"}},
        {5, {"EEE?EE?", "DEE?ED?", "EEE?EE?", "EEE?EE?", "DDD?EE?", "DDD?DD?", "DDD?DD?"}},
    };
    // Gives the column order of every row string; the seventh column, the colour box, is checked
    // only for kind 1.
    const wchar_t* names[] = {L"deng_7color_check", L"deng_color_layout", L"colorpallet_layout", L"deng_fx_layout",
                              L"deng_light_layout", L"deng_speed_layout", L"light_color_layout"};
    for (const auto& t : tables) {
        Kind(t.kind);
        for (int mode = 0; mode < static_cast<int>(t.rows.size()); ++mode) {
            m_panel->SetMode(mode);
            for (int col = 0; col < 7; ++col) {
                const char want = t.rows[mode][col];
                // Kind 5 leaves direction alone, so its fourth column is always skipped.
                if (want == '?') continue;
                EXPECT_EQ(C(names[col])->IsEnabled() ? 'E' : 'D', want)
                    << "kind " << t.kind << " mode " << mode << " column " << col;
            }
        }
    }
}

}  // namespace
