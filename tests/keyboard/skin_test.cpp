// The keyboard page's skin, built headless: its buttons bound, frames shown on function page 1
// only, key texts and marks from the profile's key list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "device_io/JsonFileHelper.h"

#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "panels/DeviceKeyButton.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIlib.h"

namespace {

class KeyboardCallback : public IDialogBuilderCallback {
public:
    CControlUI* CreateControl(LPCTSTR pstrClass) override
    {
        return std::wcscmp(pstrClass, L"JunovaKeyboardDevice") == 0 ? new CJunovaKeyboardDevice : nullptr;
    }
};

class KeyboardSkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPanelControls();
        RegisterDevicePageControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        m_pm.Init(nullptr, L"keyboardskin");
        CDialogBuilder builder;
        CControlUI* root = builder.Create(L"XML\\DeviceXml\\keyboarddevice.xml", nullptr, &m_callback, &m_pm);
        ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage().GetData();
        m_pm.AttachDialog(root);
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, 1030, 420);
        m_page = dynamic_cast<CJunovaKeyboardDevice*>(root);
        ASSERT_NE(m_page, nullptr);
        m_page->SetDisplayName(L"keyboarddevice.xml");
        m_page->SetKeyCount(keyboard::kLedCount);
        m_page->SetLedCount(keyboard::kLedCount);
        m_page->InitPage();
    }
    void TearDown() override { m_host.reset(); }

    KeyboardCallback m_callback;
    CPaintManagerUI m_pm;
    std::unique_ptr<CUIHostOffscreen> m_host;
    CJunovaKeyboardDevice* m_page = nullptr;
};

}  // namespace

TEST_F(KeyboardSkinTest, BindsAllButtonsAndShowsFramesOnTheLightPageOnly)
{
    ASSERT_EQ(m_page->GetKeyButtons().size(), 170u);
    ASSERT_EQ(m_page->GetLightButtons().size(), 170u);
    for (int i = 0; i < keyboard::kLedCount; ++i) {
        ASSERT_NE(m_page->GetKeyButtons()[static_cast<std::size_t>(i)], nullptr) << i;
        ASSERT_EQ(m_page->GetLightButtons()[static_cast<std::size_t>(i)], m_page->GetKeyButtons()[static_cast<std::size_t>(i)]);
    }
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
    const auto user = std::filesystem::temp_directory_path() / ("keyboard-skin-" + std::to_string(::getpid()) + ".Json");
    CKeyboardProfiledata& profile = m_page->Profile();
    profile.SetDefaultPath(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/keyboard.Json"));
    profile.SetUserPath(Utf8ToDuiString(user.string()));
    profile.LoadProfile(profile.GetUserPath());
    std::vector<KeyInfo> keys = profile.GetKeyAssignments();
    ASSERT_EQ(keys.size(), 170u);
    keys[64].current = KeyAssignment::FromPacked(64, 0x200104);  // A becomes left Ctrl + A
    m_page->Profile().SetKeyAssignment(keys);
    m_page->UpdateKeyTexts();
    m_page->MarkChangedKeys();
    CDeviceKeyButtonUI* a = m_page->GetKeyButtons()[64];
    CDeviceKeyButtonUI* s = m_page->GetKeyButtons()[65];
    EXPECT_EQ(a->GetKeySetHidden(), 0);
    EXPECT_EQ(s->GetKeySetHidden(), 1);
    const std::wstring tip = a->GetToolTip().GetData();
    EXPECT_NE(tip.find(L"+"), std::wstring::npos) << "Ctrl and A joined";
    m_page->ResetKeyButtons();
    EXPECT_EQ(a->GetKeySetHidden(), 1);
    std::filesystem::remove(user);
}

TEST_F(KeyboardSkinTest, SystemSettingsControls)
{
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
    EXPECT_EQ(label.substr(label.size() - 6), L"1000ms");
    m_page->SetWinLock(0x101);
    EXPECT_EQ(m_page->GetWinLock(), 1);
    m_page->SetWinLock(0x100);
    EXPECT_EQ(m_page->GetWinLock(), 0);
    m_page->SetRepeatRate(42);
    EXPECT_EQ(m_page->GetRepeatRate(), 42);
    m_host->Render();
}

TEST_F(KeyboardSkinTest, SelectionMarks)
{
    const auto user = std::filesystem::temp_directory_path() / ("keyboard-select-" + std::to_string(::getpid()) + ".Json");
    CKeyboardProfiledata& profile = m_page->Profile();
    profile.SetDefaultPath(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/keyboard.Json"));
    profile.SetUserPath(Utf8ToDuiString(user.string()));
    profile.LoadProfile(profile.GetUserPath());
    std::vector<KeyInfo> keys = profile.GetKeyAssignments();
    keys[65].current = KeyAssignment::FromPacked(65, 0x200005);
    profile.SetKeyAssignment(keys);
    m_page->ResetKeyButtons();
    CDeviceKeyButtonUI* a = m_page->GetKeyButtons()[64];
    CDeviceKeyButtonUI* s = m_page->GetKeyButtons()[65];

    m_page->SelectKey(64);  // unmarked: the selected key is marked
    EXPECT_EQ(a->GetThirdMark(), 1);
    EXPECT_EQ(a->GetKeyUnsetHidden(), 0);
    m_page->SelectKey(65);  // A is on its default: its mark goes; S differs: marked
    EXPECT_EQ(a->GetThirdMark(), 0);
    EXPECT_EQ(a->GetKeyUnsetHidden(), 1);
    EXPECT_EQ(s->GetThirdMark(), 1);
    m_page->SelectKey(65);  // marked and still changed: stays marked
    EXPECT_EQ(s->GetThirdMark(), 1);
    EXPECT_EQ(s->GetKeyUnsetHidden(), 0);
    m_page->SelectKey(-1);
    EXPECT_EQ(m_page->GetSelectedKey(), 65);
    m_page->SelectKey(500);
    EXPECT_EQ(s->GetThirdMark(), 1) << "past the list: only stored";
    std::filesystem::remove(user);
}

TEST_F(KeyboardSkinTest, KeysOnARemovedMacroRevertAndAreSaved)
{
    const auto home = std::filesystem::temp_directory_path() / ("keyboard-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string kept = old ? old : "";
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    m_page->SetModelName(L"keyboard");
    const std::filesystem::path folder = home / "Dodaruvuri" / "keyboard";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "macro.config")
        << R"({"MacroInfo": [{"MacroName": "a", "Guid": "g0"}, {"MacroName": "b", "Guid": "g1"}, {"MacroName": "c", "Guid": "g2"}, {"MacroName": "d", "Guid": "g3"}]})";

    CKeyboardProfiledata& profile = m_page->Profile();
    const auto user = folder / "keyboard-user.Json";
    profile.SetDefaultPath(Utf8ToDuiString(std::string(CORVANE_TEMPLATES) + "/keyboard.Json"));
    profile.SetUserPath(Utf8ToDuiString(user.string()));
    profile.LoadProfile(profile.GetUserPath());
    std::vector<KeyInfo> keys = profile.GetKeyAssignments();
    keys[64].current = KeyAssignment::FromPacked(64, 0x700300);  // macro 3
    keys[65].current = KeyAssignment::FromPacked(65, 0x700200);  // macro 2
    profile.SetKeyAssignment(keys);
    m_page->OnMacroListChanged();
    EXPECT_EQ(profile.GetKeyAssignments()[64].current.kind, 0x70) << "four macros: 3 is still there";

    std::ofstream(folder / "macro.config")
        << R"({"MacroInfo": [{"MacroName": "a", "Guid": "g0"}, {"MacroName": "b", "Guid": "g1"}, {"MacroName": "c", "Guid": "g2"}]})";
    m_page->OnMacroListChanged();
    CKeyboardProfiledata saved;
    saved.LoadProfile(Utf8ToDuiString(user.string()));
    const std::vector<KeyInfo> after = saved.GetKeyAssignments();
    EXPECT_EQ(after[64].current.Packed(), after[64].defaults.Packed());
    EXPECT_EQ(after[65].current.Packed(), 0x700200);

    if (old)
        ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(home);
}
