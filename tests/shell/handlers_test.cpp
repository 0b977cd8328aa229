// The main window's handlers headless: what the actions done inside the dispatch change on the
// window, the pages and the other windows.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "devices/JunovaUSBDevice.h"
#include "panels/MacroControl.h"
#include "shell/DeviceHook.h"
#include "platform/dui/UIButton.h"
#include "platform/dui/UISlider.h"
#include "platform/dui/UILayouts.h"
#include "shell/MainWnd.h"
#include "shell/Startup.h"
#include "shell_fixture.h"

namespace {

using shell::CMainWnd;

template <class Pred>
bool PumpUntil(Pred pred, int rounds = 200)
{
    for (int i = 0; i < rounds && !pred(); ++i) {
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

// Pages the test owns, by kind; the first one given is the current page.
class TestPages : public shell::IHandlerPages {
public:
    CJunovaUSBDevice* current = nullptr;
    std::vector<CJunovaUSBDevice*> pages;
    CJunovaUSBDevice* CurrentPage() override { return current; }
    std::vector<CJunovaUSBDevice*> PagesOfKind(int kind) override
    {
        std::vector<CJunovaUSBDevice*> out;
        for (CJunovaUSBDevice* page : pages) {
            if (page->GetDeviceKind() == kind) out.push_back(page);
        }
        return out;
    }
};

class Handlers : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        WriteThreeLanguages();
        ASSERT_TRUE(app.Start());
        wnd = app.Window();
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(wnd->GetHWND()) != FALSE; }));
        wnd->SetHandlerPages(&pages);
    }
    void TearDown() override
    {
        app.Teardown();
        // The window's end posts WM_QUIT; the next test on this thread must not see it.
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        ShellFixture::TearDown();
    }
    // A control of the given class added to the window's root, so the window finds it by name.
    template <class T>
    T* Add(const wchar_t* name)
    {
        auto* control = new T();
        control->SetName(name);
        static_cast<CContainerUI*>(wnd->m_pm.GetRoot())->Add(control);
        return control;
    }
    void Send(CControlUI* sender, const wchar_t* type) { wnd->m_pm.SendNotify(sender, type); }

    shell::CorvaneApp app;
    CMainWnd* wnd = nullptr;
    TestPages pages;
};

TEST_F(Handlers, CloseButtonHidesAndPausesMiceAndKeyboards)
{
    CJunovaUSBDevice mouse, keyboard, pad;
    mouse.SetDeviceKind(2, 0);
    keyboard.SetDeviceKind(1, 0);
    pad.SetDeviceKind(3, 0);
    // Only a page that reports a battery keeps a power state.
    for (CJunovaUSBDevice* page : {&mouse, &keyboard, &pad}) page->SetPowerLevel(1);
    pages.pages = {&keyboard, &mouse, &pad};
    Send(wnd->m_captionButtons[0], L"click");
    EXPECT_FALSE(IsWindowVisible(wnd->GetHWND()));
    EXPECT_EQ(mouse.GetPowerState(), 1);
    EXPECT_EQ(keyboard.GetPowerState(), 1);
    EXPECT_EQ(pad.GetPowerState(), 0);
    // Nothing else ran: the program goes on.
    EXPECT_TRUE(IsWindow(wnd->GetHWND()));
}

TEST_F(Handlers, LightControlToggleSwitchesFlagAndLabel)
{
    // The skin's switch: its text is the id of the state's text.
    CControlUI* button = wnd->m_pm.FindControl(L"control_light_status");
    ASSERT_NE(button, nullptr);
    Send(button, L"click");
    EXPECT_EQ(wnd->IsLightsControlled(), 0);
    EXPECT_EQ(button->GetTextRaw(), L"不控制灯光");
    Send(button, L"click");
    EXPECT_EQ(wnd->IsLightsControlled(), 1);
    EXPECT_EQ(button->GetTextRaw(), L"控制灯光");
}

TEST_F(Handlers, ColourSliderShowsItsValue)
{
    auto* slider = dynamic_cast<CSliderUI*>(wnd->m_pm.FindControl(L"G_light_slider"));
    CControlUI* label = wnd->m_pm.FindControl(L"G_light_label");
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(label, nullptr);
    slider->SetValue(77);
    Send(slider, L"valuechanged");
    EXPECT_EQ(label->GetText(), L"G 77");
}

TEST_F(Handlers, KeyEditLockEnablesTheDeviceBarOnlyWhenAsked)
{
    CControlUI* bar = wnd->m_pm.FindControl(L"device_select_layout");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(wnd->IsKeyEditSaved());
    wnd->SetKeyEditLock(true, false);
    EXPECT_FALSE(bar->IsEnabled());
    EXPECT_FALSE(wnd->IsKeyEditSaved());
    wnd->SetKeyEditLock(false, true);
    EXPECT_FALSE(bar->IsEnabled());
    EXPECT_TRUE(wnd->IsKeyEditSaved());
    wnd->SetKeyEditLock(true, true);
    EXPECT_TRUE(bar->IsEnabled());
}

TEST_F(Handlers, RecordingNeedsAnEditorAndEndsWithTheKeyEdit)
{
    unsetenv("DISPLAY");  // no grab of the test machine's keyboard
    CButtonUI* start = Add<CButtonUI>(L"macro_btn_starredio");
    // No current page: no hook.
    Send(start, L"click");
    EXPECT_FALSE(shell::CDeviceHook::IsInstalled());
    EXPECT_FALSE(wnd->IsRecording());

    CJunovaUSBDevice pad;
    pad.SetDeviceKind(3, 0);
    pad.Add(new CMacroControlUI());
    pages.current = &pad;
    Send(start, L"click");
    EXPECT_FALSE(shell::CDeviceHook::IsInstalled());

    CJunovaUSBDevice keyboard;
    keyboard.SetDeviceKind(1, 0);
    keyboard.Add(new CMacroControlUI());
    pages.current = &keyboard;
    Send(start, L"click");
    EXPECT_TRUE(shell::CDeviceHook::IsInstalled());
    EXPECT_EQ(shell::CDeviceHook::Mode(), 4);
    EXPECT_TRUE(wnd->IsRecording());
    EXPECT_FALSE(wnd->IsKeyEditSaved());
    EXPECT_FALSE(wnd->m_pm.FindControl(L"device_select_layout")->IsEnabled());

    // The key edit losing the focus during a recording ends it as the stop button does.
    SendMessageW(wnd->GetHWND(), shell::WM_HOOK_CONTROL_MSG, 0, 0);
    EXPECT_FALSE(shell::CDeviceHook::IsInstalled());
    EXPECT_FALSE(wnd->IsRecording());
    EXPECT_TRUE(wnd->IsKeyEditSaved());
    EXPECT_TRUE(wnd->m_pm.FindControl(L"device_select_layout")->IsEnabled());

    // Key capture: installed with a keyboard page, gone with the entry.
    SendMessageW(wnd->GetHWND(), shell::WM_HOOK_CONTROL_MSG, 1, 0);
    EXPECT_EQ(shell::CDeviceHook::Mode(), 1);
    EXPECT_TRUE(shell::CDeviceHook::IsInstalled());
    wnd->EndHookedInput();
    EXPECT_FALSE(shell::CDeviceHook::IsInstalled());
    pages.current = nullptr;
}

}  // namespace
