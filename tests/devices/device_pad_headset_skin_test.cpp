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

namespace {

// What the main window's builder callback does for these skins: the pages by their tags, the
// panels by theirs.
class PageCallback : public IDialogBuilderCallback {
public:
    explicit PageCallback(CPaintManagerUI& pm) : m_pm(pm) {}
    CControlUI* CreateControl(LPCTSTR cls) override
    {
        if (std::wcscmp(cls, L"JunovaMousePadDevice") == 0) return new CJunovaMousePadDevice;
        if (std::wcscmp(cls, L"JunovaDO6533Device") == 0) return new CJunovaDO6533Device;
        return CreatePanelControl(cls, &m_pm);
    }

private:
    CPaintManagerUI& m_pm;
};

std::filesystem::path PngPath(const char* name)
{
    return std::filesystem::temp_directory_path() / name;
}

template <typename Page>
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UISetMessageBoxResponder([this](HWND, const std::wstring& text, const std::wstring&, UINT) {
            m_messages.push_back(text);
            return 1;
        });
        char dir[] = "/tmp/padhead-audioXXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_audioDir = dir;
        ::setenv("CORVANE_AUDIOSIM", (m_audioDir / "audio.json").c_str(), 1);
        RegisterPanelControls();
        RegisterDevicePageControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
        m_pm.Init(nullptr, L"padheadskin");
    }
    void TearDown() override
    {
        m_host.reset();
        ::unsetenv("CORVANE_AUDIOSIM");
        UISetMessageBoxResponder(nullptr);
        std::filesystem::remove_all(m_audioDir);
    }
    void Scenario(const std::string& json) { std::ofstream(m_audioDir / "audio.json") << json; }
    // Builds the skin and binds the page as the main window does.
    void Build(const wchar_t* skin, const wchar_t* model, int leds, int lightRow)
    {
        CDialogBuilder builder;
        CControlUI* root = builder.Create(skin, nullptr, &m_callback, &m_pm);
        ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage().GetData();
        m_pm.AttachDialog(root);
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, 798, 450);
        m_page = dynamic_cast<Page*>(root);
        ASSERT_NE(m_page, nullptr);
        m_page->SetDisplayName(skin);
        m_page->SetKeyCount(0);
        m_page->SetLedCount(leds);
        m_page->SetProfileFileName(L"first");
        m_page->SetModelName(model);
        m_page->SetDefaultLightIndex(lightRow);
        m_page->SetConfigFileName(L"pelmo_light");
        m_page->InitPage();
    }
    void Picture(const char* name)
    {
        m_host->Render();
        EXPECT_TRUE(m_host->WritePng(PngPath(name).c_str()));
    }
    std::vector<std::string> PropertyCalls() const
    {
        std::vector<std::string> out;
        std::ifstream in(m_audioDir / "audio.json.calls");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("read ", 0) == 0 || line.rfind("write ", 0) == 0) out.push_back(line);
        return out;
    }
    // Calls after `from`, without their results.
    std::vector<std::string> CallsSince(std::size_t from) const
    {
        std::vector<std::string> all = PropertyCalls(), out;
        for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i].substr(0, all[i].find(" ->")));
        return out;
    }

    devicetest::ScratchDataHome m_home;
    std::filesystem::path m_audioDir;
    std::vector<std::wstring> m_messages;
    CPaintManagerUI m_pm;
    PageCallback m_callback{m_pm};
    std::unique_ptr<CUIHostOffscreen> m_host;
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
    EXPECT_EQ(m_page->GetLightModeNames().size(), 9u);
    EXPECT_FALSE(m_page->GetProfileFileName().IsEmpty());

    m_page->LoadProfile();
    m_page->RefreshControls();
    for (int i = 0; i < 15; ++i)
        m_page->Light().SetLed(i, light::kColorWheel[(i * 12) % 192], 255);
    m_page->SendLedFrame();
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
    for (const Case& c : cases) {
        m_page->SetFunctionPage(c.state);
        EXPECT_EQ(functions->GetCurSel(), c.function) << c.state;
        EXPECT_EQ(keys->GetCurSel(), c.key) << c.state;
        Picture(c.png);
    }
}
