// The pad's and the headset's pages built headless from their shipped skins: buttons and
// panels bound, the function pages, pictures; then the headset's audio handlers against the
// audio library stand-in's call log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "devices/headset/JunovaDO6533Device.h"
#include "devices/mousepad/JunovaMousePadDevice.h"
#include "page_fixture.h"
#include "panels/DeviceKeyButton.h"
#include "panels/HeadsetPanels.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIMessageBox.h"
#include "platform/dui/UIOption.h"
#include "support/page_skin_callback.h"

namespace {

// Each picture lands in the system temporary folder under the bare name it is given, so a later
// run writes over the earlier picture.
std::filesystem::path PngPath(const char* name)
{
    return std::filesystem::temp_directory_path() / name;
}

template <typename Page>
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records every message box text in m_messages and answers each box with 1, so a handler
        // that asks the user does not stop a headless run.
        UISetMessageBoxResponder([this](HWND, const std::wstring& text, const std::wstring&, UINT) {
            m_messages.push_back(text);
            return 1;
        });
        // mkdtemp replaces the trailing XXXXXX in place, so the template has to be a writable
        // array. If no folder can be made, the assertion ends SetUp before anything points at it.
        char dir[] = "/tmp/padhead-audioXXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_audioDir = dir;
        ::setenv("CORVANE_AUDIOSIM", (m_audioDir / "audio.json").c_str(), 1);
        // Both registrations come before any Build, so the builder can resolve the skin's own
        // control names.
        RegisterPanelControls();
        RegisterDevicePageControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
        // The paint manager is set up with no window; the offscreen host made in Build stands in
        // for one.
        m_pm.Init(nullptr, L"padheadskin");
    }
    void TearDown() override
    {
        // The host is released while the environment variable and the folder still exist; they go
        // only after it.
        m_host.reset();
        ::unsetenv("CORVANE_AUDIOSIM");
        UISetMessageBoxResponder(nullptr);
        // Removes the scenario, the call log and anything else the test left in the folder.
        std::filesystem::remove_all(m_audioDir);
    }
    // The temporary stream is flushed and closed at the end of the statement, so the scenario is
    // complete before the next Build or InitAudioSdk reads it.
    void Scenario(const std::string& json) { std::ofstream(m_audioDir / "audio.json") << json; }
    // Builds the skin and binds the page as the main window does.
    void Build(const wchar_t* skin, const wchar_t* model, int leds, int lightRow)
    {
        CDialogBuilder builder;
        // The callback creates the device pages through the class-name table in m_callback, and
        // the builder creates everything else in the skin.
        CControlUI* root = builder.Create(skin, nullptr, &m_callback, &m_pm);
        // On failure the builder's own error message is printed with the assertion.
        ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage().GetData();
        m_pm.AttachDialog(root);
        // The host is made only after AttachDialog, so it renders the attached tree at 798 by 450.
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, 798, 450);
        // The cast gives null when the skin's root is not this page type, and the next assertion
        // catches that.
        m_page = dynamic_cast<Page*>(root);
        ASSERT_NE(m_page, nullptr);
        m_page->SetDisplayName(skin);
        m_page->SetKeyCount(0);
        m_page->SetLedCount(leds);
        m_page->SetProfileFileName(L"first");
        m_page->SetModelName(model);
        // lightRow picks the row of default_light.json that holds this device's modes: 2 for the
        // pad and 3 for the headset, matching the rows PadHeadsetLightRows checks.
        m_page->SetDefaultLightIndex(lightRow);
        m_page->SetConfigFileName(L"pelmo_light");
        // InitPage comes last, once every setter above has given it the names and counts it works
        // from.
        m_page->InitPage();
    }
    void Picture(const char* name)
    {
        // The tree is rendered first, so the picture shows the state the test has just set.
        m_host->Render();
        EXPECT_TRUE(m_host->WritePng(PngPath(name).c_str()));
    }
    std::vector<std::string> PropertyCalls() const
    {
        std::vector<std::string> out;
        std::ifstream in(m_audioDir / "audio.json.calls");
        // rfind with position 0 only tests for a prefix. Lines that start with neither "read " nor
        // "write " are dropped, and a missing log gives an empty list.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("read ", 0) == 0 || line.rfind("write ", 0) == 0) out.push_back(line);
        return out;
    }
    // Calls after `from`, without their results.
    std::vector<std::string> CallsSince(std::size_t from) const
    {
        std::vector<std::string> all = PropertyCalls(), out;
        // Everything from the first " ->" on is cut off. A line without it is kept whole, since
        // find then gives npos and substr takes the whole line.
        for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i].substr(0, all[i].find(" ->")));
        return out;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    devicetest::ScratchDataHome m_home;
    std::filesystem::path m_audioDir;
    std::vector<std::wstring> m_messages;
    CPaintManagerUI m_pm;
    // Declared after m_pm, which its initializer takes, so the paint manager already exists when
    // the callback is built.
    testsupport::PageSkinCallback m_callback{
        m_pm,
        {{L"JunovaMousePadDevice", &testsupport::NewPage<CJunovaMousePadDevice>},
         {L"JunovaDO6533Device", &testsupport::NewPage<CJunovaDO6533Device>}}};
    std::unique_ptr<CUIHostOffscreen> m_host;
    // Set by Build and null before it.
    Page* m_page = nullptr;
};

using PadSkin = SkinTest<CJunovaMousePadDevice>;
using HeadsetSkin = SkinTest<CJunovaDO6533Device>;

}  // namespace

TEST_F(PadSkin, BindsFifteenLightsAndBothPanelsAndShowsTheFrame)
{
    Build(L"XML\\DeviceXml\\mousepaddevice.xml", L"MousePad", 15, 2);
    ASSERT_EQ(m_page->GetLightButtons().size(), 15u);
    for (CDeviceKeyButtonUI* button : m_page->GetLightButtons()) ASSERT_NE(button, nullptr);
    ASSERT_NE(m_page->GetProfilePanel(), nullptr);
    ASSERT_NE(m_page->GetLightPanel(), nullptr);
    EXPECT_EQ(m_page->GetSelectPanel(), m_pm.FindControl(L"mousepad_device_key_light"));
    // Nine names, the length of light row 2 in default_light.json.
    EXPECT_EQ(m_page->GetLightModeNames().size(), 9u);
    EXPECT_FALSE(m_page->GetProfileFileName().IsEmpty());

    m_page->LoadProfile();
    m_page->RefreshControls();
    for (int i = 0; i < 15; ++i)
        m_page->Light().SetLed(i, light::ColorWheel[(i * 12) % 192], 255);
    m_page->SendLedFrame();
    // Checks that the last LED's level reached its button once the frame was sent.
    EXPECT_EQ(m_page->GetLightButtons()[14]->GetLightLevel(), 255);
    Picture("mousepad_page.png");
}

TEST_F(HeadsetSkin, BindsThirteenLightsAndThePanelsAndSwitchesFunctionPages)
{
    Scenario("{}");
    Build(L"XML\\DeviceXml\\do6533device.xml", L"HD", 13, 3);
    ASSERT_EQ(m_page->GetLightButtons().size(), 13u);
    for (CDeviceKeyButtonUI* button : m_page->GetLightButtons()) ASSERT_NE(button, nullptr);
    ASSERT_NE(m_page->GetProfilePanel(), nullptr);
    ASSERT_NE(m_page->GetLightPanel(), nullptr);
    m_page->LoadProfile();
    m_page->RefreshControls();
    // Brightness climbs by 15 per LED, from 60 at LED 0 to 240 at LED 12, so it never exceeds the
    // 255 a uint8_t holds.
    for (int i = 0; i < 13; ++i) m_page->Light().SetLed(i, {0, 120, 255}, static_cast<std::uint8_t>(60 + 15 * i));
    m_page->SendLedFrame();

    auto* functions = static_cast<CTabLayoutUI*>(m_pm.FindControl(L"device_function_switch"));
    auto* keys = static_cast<CTabLayoutUI*>(m_pm.FindControl(L"device_key_function_switch"));
    struct Case {
        int state, function, key;
        const char* png;
    } cases[] = {{1, 0, 0, "headset_page_light.png"},
                 {6, 0, 1, "headset_page_voice.png"},
                 {7, 0, 2, "headset_page_magic.png"},
                 {8, 1, 2, "headset_page_surround.png"}};
    // Each function state must select the expected tab in both tab layouts: for example, state 8
    // gives function tab 1 and key tab 2. The state is streamed with any failure so the failing
    // case is named.
    for (const Case& c : cases) {
        m_page->SetFunctionPage(c.state);
        EXPECT_EQ(functions->GetCurSel(), c.function) << c.state;
        EXPECT_EQ(keys->GetCurSel(), c.key) << c.state;
        Picture(c.png);
    }
}

namespace {

class HeadsetAudio : public HeadsetSkin {
protected:
    // The scenario is written before Build so the headset's first reads already see it.
    void Open(const std::string& scenario = "{}")
    {
        Scenario(scenario);
        Build(L"XML\\DeviceXml\\do6533device.xml", L"HD", 13, 3);
        // As the device's opening does: the profile, then what the headset says, then the panels.
        m_page->LoadProfile();
        m_page->ReadAudioSettings();
        m_page->RefreshControls();
        m_voice = dynamic_cast<CVoice6533ControlUI*>(m_pm.FindControl(L"Voice6533ControlItem"));
        m_magic = dynamic_cast<CMagicControlUI*>(m_pm.FindControl(L"MagicControlItem"));
        ASSERT_NE(m_voice, nullptr);
        ASSERT_NE(m_magic, nullptr);
        // Marks the end of the calls made while opening, so the first Calls() returns only what
        // the test itself caused.
        m_from = PropertyCalls().size();
    }
    std::vector<std::string> Calls()
    {
        // Returns the calls since the mark and moves the mark to the end, so consecutive Calls()
        // never repeat a line.
        std::vector<std::string> calls = CallsSince(m_from);
        m_from = PropertyCalls().size();
        return calls;
    }
    void Slider(const std::wstring& name, int value)
    {
        auto* slider = dynamic_cast<CProgressUI*>(m_pm.FindControl(name.c_str()));
        ASSERT_NE(slider, nullptr);
        // Only the slider's value changes; the page handler that reads it is called by the test
        // afterwards.
        slider->SetValue(value);
    }
    void SetBands(int value)
    {
        // The ten band sliders are numbered 0 to 9 by their name suffix.
        for (int band = 0; band < 10; ++band) Slider(L"6533_eq_hz_slider_" + std::to_wstring(band), value);
    }
    HeadsetSystemSetStages Saved()
    {
        CDo6533Profiledata saved;
        // A fresh profile object loaded from the page's profile name, so the result is what was
        // stored, not the page's own copy.
        saved.LoadProfile(m_page->GetProfileName());
        return saved.GetSystemSetStages();
    }
    static std::vector<std::string> Bands(const std::vector<int>& values)
    {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < values.size(); ++i)
            out.push_back("write EQ_Slider" + std::to_string(i + 1) + " device=1 channel=- value=" +
                          std::to_string(values[i]));
        return out;
    }

    CVoice6533ControlUI* m_voice = nullptr;
    CMagicControlUI* m_magic = nullptr;
    std::size_t m_from = 0;
};

}  // namespace

TEST_F(HeadsetAudio, PresetsWriteTheSwitchThenTheirBandsAndABandMoveGoesAlone)
{
    Open();
    struct Case {
        int choice;
        std::vector<int> bands;  // empty: no call at all
    } cases[] = {
        {5, std::vector<int>(10, 0)},
        {1, {7, 11, 2, -3, -1, 4, 9, 12, 9, 5}},
        {0, {}},
        {14, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        m_page->SelectEqPreset(c.choice);
        std::vector<std::string> expected;
        if (!c.bands.empty()) {
            // Every preset that writes bands sends the EQ switch first. Choices 0 and 14 send
            // nothing at all, not even the switch.
            expected.push_back("write Enable_EQ_GFX device=1 channel=- value=1");
            for (const std::string& line : Bands(c.bands)) expected.push_back(line);
        }
        EXPECT_EQ(Calls(), expected);
    }
    // Choice 1 was the last one that wrote, and choices 0 and 14 after it left the type at 1. Band
    // 1 shows 11, the second value of choice 1's list.
    EXPECT_EQ(m_page->Stages().EqType, 1);
    EXPECT_EQ(m_voice->GetEqPreset(), 1);
    EXPECT_EQ(m_voice->GetEqBand(1), 11);
    EXPECT_EQ(Saved().EqType, 1);

    m_page->SelectEqPreset(3);
    // Discards the calls preset 3 made, so only the band move is compared.
    Calls();
    // Slider 4 goes out as EQ_Slider5. Moving a band shows preset 13 and clears the own-equaliser
    // selection to -1.
    Slider(L"6533_eq_hz_slider_4", -5);
    m_page->SetEqBand(4);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"write EQ_Slider5 device=1 channel=- value=-5"}));
    EXPECT_EQ(m_voice->GetEqPreset(), 13);
    EXPECT_EQ(m_voice->GetCustomEqSel(), -1);
    m_page->SetEqBand(10);  // no such slider: nothing
    EXPECT_TRUE(Calls().empty());
}

TEST_F(HeadsetAudio, LevelsGoAsFractionsAndAreSavedOnlyWhenWritten)
{
    Open(R"({"fail": {"write": ["AAVolumeScalarControl"]}})");
    Slider(L"6533_MicIn_slider", 37);
    m_page->SetMicInVolume();
    // A level of 37 is written as the fraction 0.37 on device 2, channel -1, and then read back
    // through VolumeControl.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"write VolumeScalarControl device=2 channel=-1 value=0.37",
                                                 "read VolumeControl device=2 channel=-1 value=50"}));
    EXPECT_EQ(m_page->Stages().MicInValue, 37);
    EXPECT_EQ(Saved().MicInValue, 37);

    const int before = m_page->Stages().MicMoniterValue;
    Slider(L"6533_MicMoniter_slider", 42);
    m_page->SetMicMonitorVolume();
    // The refused write is not followed by a read back, and the monitor level keeps its earlier
    // value.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"write AAVolumeScalarControl device=2 channel=0 value=0.42"}));
    EXPECT_EQ(m_page->Stages().MicMoniterValue, before);
}

TEST_F(HeadsetAudio, MonitorLevelIsReadBackOnChannelOne)
{
    Open();
    Slider(L"6533_MicMoniter_slider", 42);
    m_page->SetMicMonitorVolume();
    // The monitor level is written on channel 0 but read back on channel 1. Only after that is 42
    // stored.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"write AAVolumeScalarControl device=2 channel=0 value=0.42",
                                                 "read AAVolumeControl device=2 channel=1 value=50"}));
    EXPECT_EQ(Saved().MicMoniterValue, 42);
}

TEST_F(HeadsetAudio, DeviceStateReadsRoundLevelsAndTakeOnlyKnownVoices)
{
    struct Case {
        const char* scenario;
        int micIn, micSelect, magicType, magicEnable;
    } cases[] = {
        {R"({"values": {"VolumeScalarControl": 0.29, "MuteControl": 1, "MagicVoice_Selection": 3, "Enable_MAGICVOICE": 1}})",
         29, 0, 4, 1},
        {R"({"values": {"VolumeScalarControl": 0.57, "MagicVoice_Selection": 7}})", 57, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        Scenario(c.scenario);
        // A page built outside the skin, without Build, reads the headset's state from the
        // scenario just written.
        CJunovaDO6533Device page;
        page.InitAudioSdk();
        EXPECT_EQ(page.Stages().MicInValue, c.micIn);
        EXPECT_EQ(page.Stages().MicInSelect, c.micSelect);
        EXPECT_EQ(page.Stages().MagicType, c.magicType);
        EXPECT_EQ(page.Stages().MagicEnable, c.magicEnable);
    }
}

TEST_F(HeadsetAudio, SwitchThatTheHeadsetRefusesStaysAsItWas)
{
    Open(R"({"fail": {"write": ["AAMuteControl"]}})");
    auto* micIn = static_cast<COptionUI*>(m_pm.FindControl(L"6533_MicIn_option"));
    auto* monitor = static_cast<COptionUI*>(m_pm.FindControl(L"6533_MicMoniter_option"));
    m_page->SetMicInEnabled();
    // The mic write is taken, so the page records a mute, clears the option and stores 0. The
    // refused monitor write afterwards leaves the monitor unmuted, its option selected and 1
    // stored.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"write MuteControl device=2 channel=- value=1"}));
    EXPECT_EQ(m_page->MicMuted(), 1);
    EXPECT_FALSE(micIn->IsSelected());
    EXPECT_EQ(Saved().MicInSelect, 0);

    ASSERT_TRUE(monitor->IsSelected());
    m_page->SetMicMonitorEnabled();
    EXPECT_EQ(m_page->MonitorMuted(), 0);
    EXPECT_TRUE(monitor->IsSelected());
    EXPECT_EQ(Saved().MicMoniterSelect, 1);
}

TEST_F(HeadsetAudio, OwnEqualisersSaveByNameAndDeleteWithTheirBands)
{
    Open();
    // Overwriting needs a selection.
    m_voice->SelectCustomEq(-1);
    EXPECT_EQ(m_page->SaveCustomEq(), -1);

    SetBands(2);
    m_voice->SetCustomEqNameText(L"bass");
    EXPECT_EQ(m_page->SaveCustomEq(), 1);
    SetBands(3);
    m_voice->SetCustomEqNameText(L"Bass");
    EXPECT_EQ(m_page->SaveCustomEq(), 0);
    m_voice->SetCustomEqNameText(L"three");
    EXPECT_EQ(m_page->SaveCustomEq(), 1);
    const std::vector<CDuiString> names = m_page->EqNames();
    ASSERT_EQ(names.size(), 3u);
    // The three saves above leave three names, and none of them touched the headset.
    EXPECT_TRUE(Calls().empty()) << "saving writes no property";
    // Kept so the first equaliser's bands can be compared after the middle one is deleted.
    const std::vector<int> first = m_page->Profile().GetCustomEQHzValues(0);

    // Deleting the middle one: the others keep their own bands.
    m_voice->SelectCustomEq(1);
    m_page->DeleteCustomEq();
    ASSERT_EQ(m_page->EqNames().size(), 2u);
    EXPECT_EQ(m_page->EqNames()[1], CDuiString(L"three"));
    EXPECT_EQ(m_page->Profile().GetCustomEQHzValues(0), first);
    EXPECT_EQ(m_page->Profile().GetCustomEQHzValues(1), std::vector<int>(10, 3));
    // Reloaded from storage, to show the deletion and the surviving bands were saved.
    CDo6533Profiledata saved;
    saved.LoadProfile(m_page->GetProfileName());
    ASSERT_EQ(saved.GetCustomEQNames().size(), 2u);
    EXPECT_EQ(saved.GetCustomEQHzValues(1), std::vector<int>(10, 3));

    // Deleting the last one goes back to preset 1, and the headset keeps what it plays.
    for (int i = 0; i < 2; ++i) {
        m_voice->SelectCustomEq(0);
        m_page->DeleteCustomEq();
    }
    EXPECT_TRUE(m_page->EqNames().empty());
    EXPECT_EQ(m_page->Stages().EqType, 1);
    EXPECT_EQ(m_voice->GetEqPreset(), 1);
    // Emptying the list sends nothing to the headset.
    EXPECT_TRUE(Calls().empty());

    // Twenty names are the most.
    for (int i = 0; i < 20; ++i) {
        m_voice->SetCustomEqNameText((L"eq " + std::to_wstring(i)).c_str());
        ASSERT_EQ(m_page->SaveCustomEq(), 1) << i;
    }
    m_voice->SetCustomEqNameText(L"one more");
    EXPECT_EQ(m_page->SaveCustomEq(), -1);
}

TEST_F(HeadsetAudio, VoiceChangerSwitchesEchoOffAndTakesTheVoice)
{
    Open();
    // The option is selected before its handler runs, since the handler follows the option's
    // state.
    static_cast<COptionUI*>(m_pm.FindControl(L"magic_enable_option"))->Selected(true);
    m_page->SetMagicVoiceEnabled();
    m_page->SelectMagicVoice(3);
    m_page->SelectMagicVoice(0);
    // Voice 3 goes out as selection value 2, after echo is switched off. Selecting 0 afterwards
    // writes nothing and leaves voice 3 both stored and shown.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"write Enable_MAGICVOICE device=2 channel=- value=1",
                                                 "write Enable_MICECHO device=2 channel=- value=0",
                                                 "write MagicVoice_Selection device=2 channel=- value=2"}));
    EXPECT_EQ(Saved().MagicEnable, 1);
    EXPECT_EQ(Saved().MagicType, 3);
    EXPECT_EQ(m_magic->GetVoice(), 3);
}
