// Audio-light edits of the main window on a page with the shipped lighting panel, and the DPI
// colour picker's refusals.
#include <filesystem>
#include <fstream>
#include <functional>

#include "device_io/UserNotices.h"
#include "devices/mouse/JunovaMouseDevice.h"
#include "handler_fixture.h"
#include "modal_driver.h"
#include "panels/LightControl.h"
#include "platform/dui/UIColorPalette.h"

namespace {

using namespace handlertest;

// A page whose lighting panel is the one the test placed in it (a real page finds it by name).
class AudioPage : public LogPage {
public:
    void UsePanel(CLightControlUI* panel) { m_pLightControl = panel; }
};

class AudioHandlers : public HandlerFixture {
protected:
    LogPage* PageWithPanel(AudioLightSetting setting)
    {
        auto* page = AddPage<AudioPage>(1);
        panel = dynamic_cast<CLightControlUI*>(AddPanel(page, L"LightSetControlUI"));
        EXPECT_NE(panel, nullptr);
        page->UsePanel(panel);
        page->SetAudioLightSetting(setting);
        page->log.clear();
        return page;
    }
    static AudioLightSetting Setting(bool foreground)
    {
        AudioLightSetting s{};
        s.AudioMode = 1;
        s.BkColorR = 10, s.BkColorG = 20, s.BkColorB = 30;
        s.FgColorR = 40, s.FgColorG = 50, s.FgColorB = 60;
        s.SevenColorFlags = foreground ? 1 : 0;
        s.ColorTypeFlags = foreground ? 1 : 0;
        return s;
    }
    AudioLightSetting Shown() { return panel->GetAudioLightInfo(0); }
    CLightControlUI* panel = nullptr;
};

TEST_F(AudioHandlers, TypedComponentsClampAndGoToTheChosenColour)
{
    const struct {
        bool foreground;
        const wchar_t* typed;
        int fgG, bkG, seven;
    } cases[] = {{true, L"300", 255, 20, 0}, {true, L"-5", 0, 20, 0}, {false, L"", 50, 0, 0}, {false, L"77", 50, 77, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.foreground << " " << c.typed);
        LogPage* page = PageWithPanel(Setting(c.foreground));
        panel->FindSubControl(L"deng_audioedit_G")->SetText(c.typed);
        wnd->OnAudioColorEdit(1);
        const AudioLightSetting s = Shown();
        EXPECT_EQ(s.FgColorG, c.fgG);
        EXPECT_EQ(s.BkColorG, c.bkG);
        EXPECT_EQ(s.SevenColorFlags, c.seven);
        EXPECT_EQ(s.FgColorR, 40);
        EXPECT_EQ(page->Log(), "save, apply");
    }
}

TEST_F(AudioHandlers, BackgroundClearAndPaletteChoices)
{
    LogPage* page = PageWithPanel(Setting(true));
    wnd->OnAudioBkColorClear();
    AudioLightSetting s = Shown();
    EXPECT_EQ((std::array<int, 3>{s.BkColorR, s.BkColorG, s.BkColorB}), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(page->Log(), "save, apply");

    // The foreground's own colour chosen again keeps the seven-colour flag; another clears it.
    PageWithPanel(Setting(true));
    auto* palette = static_cast<CColorPaletteUI*>(panel->FindSubControl(L"deng_audioColor_Pallet")->GetInterface(DUI_CTR_COLORPALETTE));
    ASSERT_NE(palette, nullptr);
    panel->FindSubControl(L"deng_audiocolordp_btn")->SetBkColor(0xFF28323C);
    palette->SetSelectColor(0xFF28323C);
    wnd->OnAudioPaletteChanged();
    EXPECT_EQ(Shown().SevenColorFlags, 1);
    palette->SetSelectColor(0xFF010203);
    wnd->OnAudioPaletteChanged();
    s = Shown();
    EXPECT_EQ((std::array<int, 4>{s.FgColorR, s.FgColorG, s.FgColorB, s.SevenColorFlags}),
              (std::array<int, 4>{1, 2, 3, 0}));
}

TEST_F(AudioHandlers, NothingWithoutAPage)
{
    wnd->OnAudioModeChanged();
    wnd->OnAudioColorTypeChanged();
    wnd->OnAudioBkColorClear();
    wnd->OnAudioPaletteChanged();
    wnd->OnAudioColorEdit(0);
    wnd->OnAudioColorOption(3);
    SUCCEED();
}

TEST_F(AudioHandlers, ColourPickerOnlyForAMousePageAndItsEightStages)
{
    wnd->OpenColorSelectWnd(1);  // no page
    AddPage(1);
    wnd->OpenColorSelectWnd(1);  // a keyboard page
    EXPECT_EQ(FindWindowW(L"ColorSelectWnd", nullptr), nullptr);
    EXPECT_EQ(wnd->m_hColorWnd, nullptr);
}

TEST_F(AudioHandlers, UploadingLayerFollowsTheFlag)
{
    wnd->ShowUploadingLayer(1);  // no layer: nothing
    CControlUI* layer = Add<CControlUI>(L"Screen_uploading");
    layer->SetVisible(false);
    wnd->ShowUploadingLayer(1);
    EXPECT_TRUE(layer->IsVisible());
    wnd->ShowUploadingLayer(0);
    EXPECT_FALSE(layer->IsVisible());
}

TEST_F(AudioHandlers, StageColourBeyondTheStagesGrowsTheList)
{
    auto* mouse = AddPage<CJunovaMouseDevice>(2);
    mouse->SetDpiStages(std::vector<DpiStage>(3));
    ModalDriver driver;
    bool opened = false;
    driver.Then([&] {
        auto* picker = ModalDriver::Find<WindowImplBase>(L"ColorSelectWnd");
        ASSERT_NE(picker, nullptr);
        opened = true;
        // A second request while it is open is refused.
        wnd->OpenColorSelectWnd(2);
        static_cast<CUIHostOffscreen*>(picker->GetHost())->Render();
        picker->m_pm.FindControl(L"color_show_btn")->SetBkColor(0xFF102030);
        ModalDriver::Click(picker, L"okbtn");
    });
    wnd->OpenColorSelectWnd(5);
    EXPECT_TRUE(opened);
    const std::vector<DpiStage> stages = mouse->GetDpiStages();
    ASSERT_EQ(stages.size(), 6u);
    EXPECT_EQ((std::array<int, 3>{stages[5].red, stages[5].green, stages[5].blue}), (std::array<int, 3>{0x10, 0x20, 0x30}));
    EXPECT_EQ(wnd->m_hColorWnd, nullptr);
    // Stage 8 does not exist.
    wnd->OpenColorSelectWnd(8);
    EXPECT_EQ(FindWindowW(L"ColorSelectWnd", nullptr), nullptr);
}

// Notices that come while a window holds the main window: over the colour picker or Settings
// they are shown at once, in a box of that window's (the main window is disabled beneath it);
// behind any other window they wait until the main window is enabled again.
class ModalNotices : public HandlerFixture {
protected:
    void SetUp() override
    {
        HandlerFixture::SetUp();
        user_notices::Take();
        UISetMessageBoxResponder([this](HWND owner, const std::wstring& text, const std::wstring&, UINT type) {
            owners.push_back(owner);
            boxes.push_back({text, type});
            return IDOK;
        });
        std::filesystem::create_directories(root + "/data/Dodaruvuri");
    }
    void TearDown() override
    {
        HandlerFixture::TearDown();
        user_notices::Take();
    }
    // Opens a window with `open`; once the window of that class is laid out (its file read), the
    // boxes shown before the next step are counted and the window is closed by `close`.
    void WhileOpen(const wchar_t* className, const std::function<void()>& open,
                   const std::function<void(WindowImplBase*)>& close)
    {
        ModalDriver driver;
        driver.Then([&] {
            auto* window = ModalDriver::Find<WindowImplBase>(className);
            ASSERT_NE(window, nullptr);
            held = window->GetHWND();
            static_cast<CUIHostOffscreen*>(window->GetHost())->Render();
            // The notice's wake-up is queued before this step.
            driver.Then([&, className] {
                boxesWhileOpen = boxes.size();
                close(ModalDriver::Find<WindowImplBase>(className));
            });
        });
        open();
    }
    std::vector<HWND> owners;
    HWND held = nullptr;
    std::size_t boxesWhileOpen = 0;
};

TEST_F(ModalNotices, OverTheColourPickerAtOnce)
{
    auto* mouse = AddPage<CJunovaMouseDevice>(2);
    mouse->SetDpiStages(std::vector<DpiStage>(3));
    std::ofstream(root + "/data/Dodaruvuri/color_option_info.config") << "{ broken";
    WhileOpen(L"ColorSelectWnd", [&] { wnd->OpenColorSelectWnd(1); },
              [](WindowImplBase* picker) { ModalDriver::Click(picker, L"okbtn"); });
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(boxesWhileOpen, 1u);
    ASSERT_FALSE(owners.empty());
    EXPECT_EQ(owners[0], held);
    EXPECT_NE(boxes[0].text.find(L"color_option_info.config.unreadable-1"), std::wstring::npos) << boxes[0].text;
}

TEST_F(ModalNotices, OverSettingsAtOnce)
{
    std::ofstream(root + "/data/Dodaruvuri/updatetime.config") << "2026-1-2";
    WhileOpen(L"SetWnd", [&] { wnd->OpenSetWnd(1); },
              [](WindowImplBase* settings) { settings->SendMessage(WM_CLOSE, IDCANCEL, 0); });
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(boxesWhileOpen, 1u);
    ASSERT_FALSE(owners.empty());
    EXPECT_EQ(owners[0], held);
    EXPECT_NE(boxes[0].text.find(L"updatetime.config.unreadable-1"), std::wstring::npos) << boxes[0].text;
}

TEST_F(ModalNotices, BehindAnyOtherWindowOnceTheMainWindowIsEnabled)
{
    EnableWindow(wnd->GetHWND(), FALSE);
    user_notices::Post(L"file_left_text", {L"/data/x.json"});
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EXPECT_TRUE(boxes.empty());
    EnableWindow(wnd->GetHWND(), TRUE);
    ASSERT_TRUE(PumpUntil([&] { return boxes.size() == 1; }));
    EXPECT_EQ(owners[0], wnd->GetHWND());
}

}  // namespace
