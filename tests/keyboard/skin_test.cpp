// The keyboard page's skin, built headless: its buttons bound, frames shown on function page 1
// only, key texts and marks from the profile's key list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "KeyboardFixture.h"
#include "keyboard_page_setup.h"
#include "device_io/JsonFileHelper.h"

#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "panels/DeviceKeyButton.h"
#include "panels/DeviceOption.h"
#include "panels/DeviceProfile.h"
#include "panels/KeySetControl.h"
#include "panels/LightControl.h"
#include "panels/MacroControl.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIlib.h"
#include "support/page_skin_callback.h"

namespace {

// Polls done() up to 3000 times with a 1 ms sleep between tries, so a wait gives up only after
// about three seconds. The result is a last call to done(), so a condition that turns true during
// the final sleep still counts.
template <typename F>
bool WaitFor(F done)
{
    for (int i = 0; i < 3000 && !done(); ++i)
        ::usleep(1000);
    return done();
}

class KeyboardSkinTest : public keyboard_test::KeyboardTest {
protected:
    void SetUp() override
    {
        KeyboardTest::SetUp();
        // XDG_DATA_HOME is pointed into the fixture's directory so the page's profile files land
        // under m_home. m_folder is built the same way, and the first test expects ProfileList.ini
        // to exist there.
        m_home = m_dir / "data";
        // The previous value is kept, absence included, so TearDown can restore it or unset the
        // variable instead of leaving the redirect for later tests.
        const char* old = std::getenv("XDG_DATA_HOME");
        m_oldDataHome = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_DATA_HOME", m_home.c_str(), 1);
        m_folder = m_home / "Dodaruvuri" / "keyboard";

        // Controls are registered and the skin directory and English language are loaded before
        // the page's XML is built. The settings test later reads English label text ending in
        // "1000ms".
        RegisterPanelControls();
        RegisterDevicePageControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
        // The manager is initialised with no window; the page is drawn only through the offscreen
        // host. m_callback maps the "JunovaKeyboardDevice" tag to a CJunovaKeyboardDevice factory,
        // and the root is cast to that type below.
        m_pm.Init(nullptr, L"keyboardskin");
        CDialogBuilder builder;
        CControlUI* root = builder.Create(L"XML\\DeviceXml\\keyboarddevice.xml", nullptr, &m_callback, &m_pm);
        ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage().GetData();
        m_pm.AttachDialog(root);
        // The host draws the attached root onto a 798x450 offscreen surface; every Render and
        // WritePng in the tests goes through it.
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, 798, 450);
        m_page = dynamic_cast<CJunovaKeyboardDevice*>(root);
        ASSERT_NE(m_page, nullptr);
        // HandAsMainWindow runs before InitPage, so the page is already set up as the main window
        // when it initialises.
        keyboard_test::HandAsMainWindow(*m_page);
        m_page->InitPage();
    }
    void TearDown() override
    {
        // The sync channel and light thread are stopped before the offscreen host is released, and
        // the environment is restored before the base fixture's TearDown runs last.
        m_page->CloseSyncChannel(keyboard::kSyncCable);
        m_page->StopLightThread();
        m_host.reset();
        if (m_oldDataHome)
            ::setenv("XDG_DATA_HOME", m_oldDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        KeyboardTest::TearDown();
    }

    std::filesystem::path m_home;
    std::filesystem::path m_folder;
    std::optional<std::string> m_oldDataHome;
    CPaintManagerUI m_pm;
    // m_callback takes m_pm by reference. It is declared after m_pm, so m_pm is constructed first;
    // moving this member above m_pm would hand it an unconstructed manager.
    testsupport::PageSkinCallback m_callback{
        m_pm, {{L"JunovaKeyboardDevice", &testsupport::NewPage<CJunovaKeyboardDevice>}}};
    std::unique_ptr<CUIHostOffscreen> m_host;
    CJunovaKeyboardDevice* m_page = nullptr;
};

}  // namespace

TEST_F(KeyboardSkinTest, BindsAllButtonsAndShowsFramesOnTheLightPageOnly)
{
    // Both lists have 170 slots. The loop checks the first keyboard::kLedCount of them: each must
    // be non-null and the same object in both lists, so one button serves as both key and light.
    ASSERT_EQ(m_page->GetKeyButtons().size(), 170u);
    ASSERT_EQ(m_page->GetLightButtons().size(), 170u);
    for (int i = 0; i < keyboard::kLedCount; ++i) {
        ASSERT_NE(m_page->GetKeyButtons()[static_cast<std::size_t>(i)], nullptr) << i;
        ASSERT_EQ(m_page->GetLightButtons()[static_cast<std::size_t>(i)], m_page->GetKeyButtons()[static_cast<std::size_t>(i)]);
    }
    // The panels, bound and set up for the keyboard; the key panel waits for a key.
    ASSERT_NE(m_page->GetProfilePanel(), nullptr);
    ASSERT_NE(m_page->GetLightPanel(), nullptr);
    EXPECT_EQ(m_page->GetLightPanel()->GetDeviceKind(), 1);
    EXPECT_EQ(m_page->GetProfilePanel()->GetSelectedOpTab(), 1);
    EXPECT_FALSE(m_page->GetProfileFileName().IsEmpty()) << "the selected profile's document";
    // InitPage alone creates ProfileList.ini under the redirected data folder; the test never
    // saves anything.
    EXPECT_TRUE(std::filesystem::exists(m_folder / "ProfileList.ini"));
    auto* keySet = dynamic_cast<CKeySetControlUI*>(m_pm.FindControl(L"KeySetControlItem"));
    ASSERT_NE(keySet, nullptr);
    EXPECT_EQ(keySet->GetDeviceMode(), 1);
    ASSERT_NE(dynamic_cast<CMacroControlUI*>(m_pm.FindControl(L"MacroControlItem")), nullptr);
    CControlUI* textTest = m_pm.FindControl(L"text_test");
    ASSERT_NE(textTest, nullptr);
    // The text_test control exists in the built skin but stays hidden.
    EXPECT_FALSE(textTest->IsVisible());
    // The select panel the page keeps must be the control named keyboard_device_key_light.
    EXPECT_EQ(m_page->GetSelectPanel(), m_pm.FindControl(L"keyboard_device_key_light"));
    // A page for every state of the function tabs.
    auto* functions = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl(L"device_function_switch"));
    auto* keyPages = dynamic_cast<CTabLayoutUI*>(m_pm.FindControl(L"device_key_function_switch"));
    ASSERT_NE(functions, nullptr);
    ASSERT_NE(keyPages, nullptr);
    // The function switch has five pages and the key function switch three. The six states below
    // reach them, with states 5 and 9 showing function_pointer_none and function_screen_none.
    EXPECT_EQ(functions->GetCount(), 5);
    EXPECT_EQ(keyPages->GetCount(), 3);
    struct Shown {
        int state;
        const wchar_t* control;
    };
    // For each state, the control must be visible along with every ancestor up to the page. A
    // control flagged visible inside a hidden tab page would fail here.
    for (const Shown& c : {Shown{1, L"LightControlItem"}, Shown{2, L"KeySetControlItem"}, Shown{3, L"MacroControlItem"},
                           Shown{4, L"keyboard_system_settings"}, Shown{5, L"function_pointer_none"},
                           Shown{9, L"function_screen_none"}}) {
        m_page->SetFunctionPage(c.state);
        CControlUI* control = m_pm.FindControl(c.control);
        ASSERT_NE(control, nullptr) << c.state;
        // Starts true and is ANDed with each level's visibility while walking up the parents,
        // stopping at the page.
        bool shown = true;
        for (CControlUI* at = control; at && at != m_page; at = at->GetParent())
            shown = shown && at->IsVisible();
        EXPECT_TRUE(shown) << c.state;
        // A PNG per state is written to the temp directory so the drawing can be inspected; only
        // the success of the write is checked.
        m_host->Render();
        EXPECT_TRUE(m_host->WritePng((std::filesystem::temp_directory_path() /
                                      ("keyboard_page_state" + std::to_string(c.state) + ".png")).c_str()));
    }
    // The test goes back to function page 1 so the LED frame below is shown.
    m_page->SetFunctionPage(1);

    // Every LED gets red equal to its index, green 40 and blue 200 at level 200. Esc, button 0,
    // must then report level 200.
    for (int i = 0; i < keyboard::kLedCount; ++i)
        m_page->Light().SetLed(i, {static_cast<std::uint8_t>(i), 40, 200}, 200);
    m_page->SendLedFrame();
    CDeviceKeyButtonUI* esc = m_page->GetLightButtons()[0];
    EXPECT_EQ(esc->GetLightLevel(), 200);
    m_host->Render();
    const auto png = std::filesystem::temp_directory_path() / "keyboard_page.png";
    EXPECT_TRUE(m_host->WritePng(png.c_str()));

    m_page->SetFunctionPage(2);
    m_page->SendLedFrame();
    // On function page 2 the same frame leaves Esc dark, with level 0 and colour 0, because frames
    // show on page 1 only.
    EXPECT_EQ(esc->GetLightLevel(), 0);
    EXPECT_EQ(esc->GetLightColor(), 0u);
    // The light-switch key cannot be reassigned: out of use on the key page only.
    CDeviceKeyButtonUI* lightKey = m_page->GetKeyButtons()[CJunovaKeyboardDevice::kLightSwitchKey];
    EXPECT_FALSE(lightKey->IsEnabled());
    m_page->SetFunctionPage(1);
    EXPECT_TRUE(lightKey->IsEnabled());
}

TEST_F(KeyboardSkinTest, KeyTextsAndChangedMarks)
{
    // The pid in the file name keeps parallel runs from sharing one user profile; the file is
    // removed at the end of the test.
    const auto user = std::filesystem::temp_directory_path() / ("keyboard-skin-" + std::to_string(::getpid()) + ".Json");
    CKeyboardProfiledata& profile = m_page->Profile();
    profile.SetDefaultPath(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/keyboard.Json"));
    profile.SetUserPath(Utf8ToDuiString(user.string()));
    // The user file has not been created when it is loaded, yet the test expects a full list of
    // 170 keys.
    profile.LoadProfile(profile.GetUserPath());
    std::vector<KeyInfo> keys = profile.GetKeyAssignments();
    ASSERT_EQ(keys.size(), 170u);
    keys[64].current = KeyAssignment::FromPacked(64, 0x200104);  // A becomes left Ctrl + A
    keys[66].current = KeyAssignment::FromPacked(66, 0x720100);  // a recoil key, which is the mouse's
    // The whole list goes back into the profile before texts and marks are refreshed from it.
    m_page->Profile().SetKeyAssignment(keys);
    m_page->UpdateKeyTexts();
    m_page->MarkChangedKeys();
    CDeviceKeyButtonUI* a = m_page->GetKeyButtons()[64];
    CDeviceKeyButtonUI* s = m_page->GetKeyButtons()[65];
    // KeySetHidden 0 shows the changed mark on A (index 64), which was changed. S (index 65) is
    // untouched and keeps the mark hidden at 1.
    EXPECT_EQ(a->GetKeySetHidden(), 0);
    EXPECT_EQ(s->GetKeySetHidden(), 1);
    const std::wstring tip = a->GetToolTip().GetData();
    EXPECT_NE(tip.find(L"+"), std::wstring::npos) << "Ctrl and A joined";
    const std::wstring recoil = m_page->GetKeyButtons()[66]->GetToolTip().GetData();
    const std::wstring off = L"关闭";
    ASSERT_GE(recoil.size(), off.size());
    EXPECT_EQ(recoil.substr(recoil.size() - off.size()), off) << "the keyboard names no recoil pattern";
    // ResetKeyButtons hides A's mark again even though its assignment in the profile is still
    // changed.
    m_page->ResetKeyButtons();
    EXPECT_EQ(a->GetKeySetHidden(), 1);
    std::filesystem::remove(user);
}

TEST_F(KeyboardSkinTest, SystemSettingsControls)
{
    // Each pair is an index passed in and the option then expected selected. 3 selects option 3,
    // while 7 (past the five options) and -1 both fall back to option 0. selected() is also false
    // for a missing control, so a renamed option fails where it should be selected.
    auto selected = [&](const std::wstring& name) {
        auto* option = dynamic_cast<COptionUI*>(m_pm.FindControl(name.c_str()));
        return option && option->IsSelected();
    };
    for (auto [index, shown] : {std::pair{3, 3}, {7, 0}, {-1, 0}}) {
        m_page->SetPollingRateOption(index);
        for (int i = 0; i <= 4; ++i)
            EXPECT_EQ(selected(L"polling_rate_option_" + std::to_wstring(i)), i == shown) << index << " " << i;
    }
    m_page->SetRepeatDelayOption(3);
    EXPECT_TRUE(selected(L"repeat_delay_check_3"));
    const std::wstring label = m_pm.FindControl(L"repeat_delay_time_label1")->GetText().GetData();
    ASSERT_GE(label.size(), 6u);
    // Delay option 3 checks its box, and the first delay label then ends in 1000ms.
    EXPECT_EQ(label.substr(label.size() - 6), L"1000ms");
    // The 0x100 bit is not reported back: 0x101 reads back as 1 and 0x100 as 0.
    m_page->SetWinLock(0x101);
    EXPECT_EQ(m_page->GetWinLock(), 1);
    m_page->SetWinLock(0x100);
    EXPECT_EQ(m_page->GetWinLock(), 0);
    m_page->SetRepeatRate(42);
    EXPECT_EQ(m_page->GetRepeatRate(), 42);
    // Rendering only checks that drawing with these settings completes; no pixels are compared.
    m_host->Render();
}

TEST_F(KeyboardSkinTest, SelectionMarks)
{
    m_page->SetFunctionPage(2);
    CControlUI* keySetBody = m_pm.FindControl(L"keyset_layout");
    ASSERT_NE(keySetBody, nullptr);
    // On the key page the key set body stays hidden until a key is chosen.
    EXPECT_FALSE(keySetBody->IsVisible()) << "no key chosen yet";
    const auto user = std::filesystem::temp_directory_path() / ("keyboard-select-" + std::to_string(::getpid()) + ".Json");
    CKeyboardProfiledata& profile = m_page->Profile();
    profile.SetDefaultPath(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/keyboard.Json"));
    profile.SetUserPath(Utf8ToDuiString(user.string()));
    profile.LoadProfile(profile.GetUserPath());
    std::vector<KeyInfo> keys = profile.GetKeyAssignments();
    // Only S differs from its default; A keeps the template's value.
    keys[65].current = KeyAssignment::FromPacked(65, 0x200005);
    profile.SetKeyAssignment(keys);
    m_page->ResetKeyButtons();
    CDeviceKeyButtonUI* a = m_page->GetKeyButtons()[64];
    CDeviceKeyButtonUI* s = m_page->GetKeyButtons()[65];

    m_page->SelectKey(64);  // unmarked: the selected key is marked
    EXPECT_EQ(a->GetThirdMark(), 1);
    EXPECT_EQ(a->GetKeyUnsetHidden(), 0);
    m_page->SelectKey(65);  // A is on its default: its mark goes; S differs: marked
    auto* keySet = dynamic_cast<CKeySetControlUI*>(m_pm.FindControl(L"KeySetControlItem"));
    EXPECT_TRUE(keySetBody->IsVisible());
    // Selecting a key shows the key set body and loads that key's current assignment into the
    // panel.
    EXPECT_EQ(keySet->GetCurrentKey().Packed(), 0x200005u) << "the panel shows the chosen key";
    EXPECT_EQ(a->GetThirdMark(), 0);
    EXPECT_EQ(a->GetKeyUnsetHidden(), 1);
    EXPECT_EQ(s->GetThirdMark(), 1);
    m_page->SelectKey(65);  // marked and still changed: stays marked
    EXPECT_EQ(s->GetThirdMark(), 1);
    EXPECT_EQ(s->GetKeyUnsetHidden(), 0);
    // A negative index is ignored, so S stays the selected key.
    m_page->SelectKey(-1);
    EXPECT_EQ(m_page->GetSelectedKey(), 65);
    m_page->SelectKey(500);
    EXPECT_EQ(s->GetThirdMark(), 1) << "past the list: only stored";
    std::filesystem::remove(user);
}

TEST_F(KeyboardSkinTest, KeysOnARemovedMacroRevertAndAreSaved)
{
    // m_folder lies under the redirected XDG_DATA_HOME, so this is the macro.config the page reads
    // in OnMacroListChanged.
    const std::filesystem::path folder = m_folder;
    std::ofstream(folder / "macro.config")
        << R"({"MacroInfo": [{"MacroName": "a", "Guid": "g0"}, {"MacroName": "b", "Guid": "g1"}, {"MacroName": "c", "Guid": "g2"}, {"MacroName": "d", "Guid": "g3"}]})";

    CKeyboardProfiledata& profile = m_page->Profile();
    // Unlike the other profile tests, no default path is set here, and the user file lives in the
    // data folder itself.
    const auto user = folder / "keyboard-user.Json";
    profile.SetUserPath(Utf8ToDuiString(user.string()));
    profile.LoadProfile(profile.GetUserPath());
    std::vector<KeyInfo> keys = profile.GetKeyAssignments();
    keys[64].current = KeyAssignment::FromPacked(64, 0x700300);  // macro 3
    keys[65].current = KeyAssignment::FromPacked(65, 0x700200);  // macro 2
    profile.SetKeyAssignment(keys);
    m_page->OnMacroListChanged();
    EXPECT_EQ(profile.GetKeyAssignments()[64].current.kind, 0x70) << "four macros: 3 is still there";

    // Dropping "d" leaves indexes 0 to 2: macro 3 no longer exists, while macro 2 still does.
    std::ofstream(folder / "macro.config")
        << R"({"MacroInfo": [{"MacroName": "a", "Guid": "g0"}, {"MacroName": "b", "Guid": "g1"}, {"MacroName": "c", "Guid": "g2"}]})";
    m_page->OnMacroListChanged();
    // A fresh object loaded from the file shows the revert was saved to disk, not only changed in
    // memory.
    CKeyboardProfiledata saved;
    saved.LoadProfile(Utf8ToDuiString(user.string()));
    const std::vector<KeyInfo> after = saved.GetKeyAssignments();
    EXPECT_EQ(after[64].current.Packed(), after[64].defaults.Packed());
    EXPECT_EQ(after[65].current.Packed(), 0x700200);
}

TEST_F(KeyboardSkinTest, TheDevicesTemplateRequestRewritesTheProfileOnce)
{
    // The device-bar entry runs the resynchronisations the sync thread asks for.
    CDialogBuilder builder;
    // The entry is built without a callback. It is then bound both ways: SetDevice gives it the
    // page, and SetListItem makes it the page's list item.
    auto* entry = dynamic_cast<CDeviceOptionUI*>(
        builder.Create(L"XML\\CustomControlXML\\DeviceOption.xml", nullptr, nullptr, &m_pm));
    ASSERT_NE(entry, nullptr);
    m_page->Add(entry);
    entry->SetDevice(m_page);
    m_page->SetListItem(entry);
    // Plugs the simulated keyboard and opens the page's own command transport on the cable. After
    // OnDeviceOpened, the page listens on the cable's notification collection.
    Plug();
    OpenOn(m_page->GetCommandTransport(), false);
    m_page->OnDeviceOpened();
    m_page->OpenSyncChannel(NotificationPath(false).c_str(), keyboard::kSyncCable);

    CKeyboardProfiledata& profile = m_page->Profile();
    // changeKey sets and saves a changed key 64. changed() rereads the saved file into a fresh
    // profile object, so it reports what is on disk.
    const auto changeKey = [&] {
        std::vector<KeyInfo> keys = profile.GetKeyAssignments();
        keys[64].current = KeyAssignment::FromPacked(64, 0x200104);
        m_page->SetKeyAssignments(keys);
        m_page->SaveProfile();
    };
    const auto changed = [&] {
        CKeyboardProfiledata saved;
        saved.LoadProfile(m_page->GetProfilePath());
        const KeyInfo key = saved.GetKeyAssignments()[64];
        return !(key.current == key.defaults);
    };
    // Takes a pointer to a firmware member, clears the logs and has the firmware make that
    // request. It then advances host time in 20 ms steps until at least two commands were sent,
    // meaning the settings are being read again.
    const auto resyncAfter = [&](bool (sim::models::KeyboardFirmware::*request)()) {
        ClearLogs();
        ASSERT_TRUE(((*m_cableFw).*request)());
        ASSERT_TRUE(WaitFor([&] {
            m_host->AdvanceTime(20);
            return Commands().size() >= 2;
        })) << "settings read again";
    };
    changeKey();
    ASSERT_TRUE(changed());
    resyncAfter(&sim::models::KeyboardFirmware::requestTemplateReset);
    EXPECT_FALSE(changed()) << "the profile went back to the template";
    // After the template reset, key 64's changed mark is hidden again.
    EXPECT_EQ(m_page->GetKeyButtons()[64]->GetKeySetHidden(), 1);

    changeKey();
    resyncAfter(&sim::models::KeyboardFirmware::requestResync);
    EXPECT_TRUE(changed()) << "a later plain resync keeps the user's change";
}
