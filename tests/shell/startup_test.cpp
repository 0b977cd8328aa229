// Start-up headless (off-screen host, private bus): the order of the steps, the window hidden
// until the scan's first pass, a second instance, the language applied at "windowinit", and
// the builder callback.
#include <gtest/gtest.h>

#include <chrono>
#include <cwctype>
#include <memory>
#include <thread>

#include "platform/dui/UIContainer.h"
#include "platform/dui/UIControlFactory.h"
#include "platform/dui/UIDlgBuilder.h"
#include "shell/Language.h"
#include "shell/MainWnd.h"
#include "shell/ShellMessages.h"
#include "shell/Startup.h"
#include "shell_fixture.h"

namespace {

using shell::CMainWnd;
using shell::CorvaneApp;

// Runs the calling thread's messages until pred holds or about two seconds pass.
template <class Pred>
bool PumpUntil(Pred pred)
{
    // The predicate is tested before each round, so a condition that already holds returns at once
    // without pumping; the final call tests it again after the last sleep, so a condition met in
    // the last round still counts.
    for (int i = 0; i < 200 && !pred(); ++i) {
        MSG msg{};
        // A null window handle with PM_REMOVE drains every queued message of this thread before
        // each sleep, so the window's timers and posted messages reach their procedures while the
        // test waits.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred();
}

using Startup = ShellFixture;

TEST_F(Startup, StepsInOrderWindowHiddenUntilTheFirstScanPass)
{
    WriteThreeLanguages();
    CorvaneApp app;
    ASSERT_TRUE(app.Start());
    // The vector comparison fails on any reordering, on any missing step and on any extra step.
    const std::vector<std::string> expected = {"bus",          "hook messages", "fonts",    "app message",
                                               "single instance", "resources",  "messages", "window"};
    EXPECT_EQ(app.Steps(), expected);
    // No font file ships in the test's program folder: the program starts all the same.
    EXPECT_EQ(app.LoadedFonts(), 0);
    // A nonzero id shows that the "hook messages" step registered the single-key hook message.
    EXPECT_NE(shell::HookMessages().Id(HookKeySingleKey), 0u);

    CMainWnd* wnd = app.Window();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(shell::MainWindowHandle(), wnd->GetHWND());
    EXPECT_FALSE(IsWindowVisible(wnd->GetHWND()));
    EXPECT_TRUE(wnd->HasThread(shell::kScanSlot));
    EXPECT_NE(wnd->m_pm.FindControl(L"device_select_layout"), nullptr);
    for (CControlUI* button : wnd->m_captionButtons) EXPECT_NE(button, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(wnd->GetHWND()) != FALSE; }));

    // The language of a first start: the first entry, remembered from now on.
    EXPECT_EQ(wnd->GetLanguageIndex(), 0);
    // The cases of SavedLanguageSelectsItsEntry show that the three-language list starts with id
    // 1033, which the registry holds as dword 00000409.
    EXPECT_NE(Registry().find("LANGUAGE=dword:00000409"), std::string::npos) << Registry();

    // Teardown returns 0 and clears Window(), so the pointer taken above must not be used after
    // this call.
    EXPECT_EQ(app.Teardown(), 0);
    EXPECT_EQ(app.Window(), nullptr);
}

TEST_F(Startup, OutsideMessagesAdmittedAreTheProgramsNeverTheHookOnes)
{
    WriteThreeLanguages();
    CorvaneApp app;
    ASSERT_TRUE(app.Start());
    const shell::MessageIds& ids = shell::Messages();
    for (UINT id : {ids.app.load(), ids.installerStatus.load(), ids.installerQuit.load(), ids.lightBroadcast.load(),
                    ids.lightControl.load(), ids.deviceQuery.load(), shell::HookMessages().Id(HookGameStart),
                    shell::HookMessages().Id(HookGameDeath), static_cast<UINT>(WM_COPYDATA)}) {
        EXPECT_TRUE(Win32IsMessageAdmitted(id)) << std::hex << id;
    }
    // Hook messages carry pointers into the hook's process.
    for (int slot = HookKeySingleKey; slot <= HookMouseMove; ++slot) {
        EXPECT_FALSE(Win32IsMessageAdmitted(shell::HookMessages().Id(slot))) << slot;
    }
    // The audio helper's id is one of the program's own and is still refused, so not every id in
    // MessageIds is admitted.
    EXPECT_FALSE(Win32IsMessageAdmitted(ids.audioHelper.load()));
    app.Teardown();
}

TEST_F(Startup, SecondInstanceEndsAtOnceAndShowsTheFirst)
{
    WriteThreeLanguages();
    CorvaneApp first;
    ASSERT_TRUE(first.Start());
    const HWND window = first.Window()->GetHWND();
    // Before the first scan pass could show it.
    ShowWindow(window, SW_HIDE);

    CorvaneApp second;
    // Start returns false and stops at the "second instance" step, so no window is made and the
    // steps after it never run.
    EXPECT_FALSE(second.Start());
    EXPECT_EQ(second.Steps().back(), "second instance");
    EXPECT_EQ(second.Window(), nullptr);
    // Teardown of an instance that never made a window still returns 0.
    EXPECT_EQ(second.Teardown(), 0);
    // The first window was hidden by hand and the second Start made no window, so it must become
    // visible again within about two seconds.
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(window) != FALSE; }));
    first.Teardown();
}

TEST_F(Startup, SavedLanguageSelectsItsEntry)
{
    struct Case {
        const char* config;  // null: no "Language.config"
        DWORD saved;         // 0: no key
        int index;
        const char* registryAfter;  // expected LANGUAGE line, or null for none
    };
    const char* three = nullptr;  // WriteThreeLanguages
    // Worked cases: saved 1031 picks entry 1 and stays 0407, and 520 picks entry 2 (0x208). An
    // unknown 4242 falls back to entry 0 and is overwritten with 0409. A missing file saves
    // nothing, while an empty list gives index 0 but leaves the saved 1031 as it was.
    const Case cases[] = {
        {three, 1031, 1, "LANGUAGE=dword:00000407"},
        {three, 520, 2, "LANGUAGE=dword:00000208"},
        {three, 4242, 0, "LANGUAGE=dword:00000409"},
        {"", 0, 0, nullptr},                 // no list: nothing to save
        {"{\"Language\":[]}", 1031, 0, "LANGUAGE=dword:00000407"},  // short list: the saved id stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "three languages");
        // The config folder is cleared before each case so that what an earlier case wrote there
        // does not carry over.
        std::filesystem::remove_all(root + "/config");
        // A non-empty text is written as the list, an empty text deletes Language.config, and null
        // writes the three-language list.
        if (c.config && *c.config) {
            WriteLanguageConfig(c.config);
        } else if (c.config) {
            std::filesystem::remove(root + "/prog/DefaultData/Language.config");
        } else {
            WriteThreeLanguages();
        }
        // A saved value of 0 skips the save, so the start finds no key.
        if (c.saved) {
            ASSERT_TRUE(shell::SaveLanguageId(c.saved));
        }
        CMainWnd wnd;
        // A fresh window loads the index first and then applies it; the registry check below shows
        // what applying that index leaves behind.
        EXPECT_EQ(wnd.LoadLanguageIndex(), c.index);
        wnd.ApplyLanguage(c.index);
        EXPECT_EQ(wnd.GetLanguageIndex(), c.index);
        if (c.registryAfter) {
            EXPECT_NE(Registry().find(c.registryAfter), std::string::npos) << Registry();
        } else {
            EXPECT_EQ(Registry().find("LANGUAGE"), std::string::npos) << Registry();
        }
    }
}

TEST_F(Startup, ApplyingTheCurrentLanguageAgainTellsNoWindow)
{
    WriteThreeLanguages();
    // The variable is static because a window procedure must be a lambda without captures, which
    // converts to a plain function pointer.
    static int told = 0;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == shell::kLanguageChangedMessage) ++told;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    };
    wc.lpszClassName = L"LanguageListener";
    RegisterClassExW(&wc);
    const HWND listener = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                          nullptr);
    CMainWnd wnd;
    // Pointing m_hSetWnd at the listener makes it the window that ApplyLanguage notifies.
    wnd.m_hSetWnd = listener;
    wnd.ApplyLanguage(1);
    // The count is read with no message pump in between, so the notice must reach the procedure
    // during ApplyLanguage itself.
    EXPECT_EQ(told, 1);
    wnd.ApplyLanguage(1);
    // Applying index 1 again changes nothing and sends nothing; switching to 0 below sends the
    // second notice.
    EXPECT_EQ(told, 1);
    wnd.ApplyLanguage(0);
    EXPECT_EQ(told, 2);
    DestroyWindow(listener);
}

TEST_F(Startup, BuilderCallbackMatchesNamesWithoutCase)
{
    WriteThreeLanguages();
    CorvaneApp app;
    ASSERT_TRUE(app.Start());
    CMainWnd* wnd = app.Window();
    for (const wchar_t* name : {L"JunovaKeyboardDevice", L"junovakeyboarddevice", L"CIRCLEPROGRESS", L"SelectPanel"}) {
        CControlUI* control = wnd->CreateControl(name);
        // The caller owns each control it gets back, hence the delete below.
        EXPECT_NE(control, nullptr) << std::wstring(name).size();
        delete control;
    }
    // The base page comes from the control factory only.
    EXPECT_EQ(wnd->CreateControl(L"JunovaUSBDevice"), nullptr);
    EXPECT_EQ(wnd->CreateControl(L"NoSuchControl"), nullptr);
    for (const wchar_t* name : {L"CJunovaUSBDevice", L"CUpdateInfoListItemUI", L"CDeviceOptionUI"}) {
        CControlUI* control = CControlFactory::GetInstance()->CreateControl(name);
        EXPECT_NE(control, nullptr);
        delete control;
    }
    app.Teardown();
}

// Start-up registers every custom control and page class with the control factory, so that a
// layout may name any of them, in any case.
TEST_F(Startup, EveryCustomClassIsRegisteredAtStart)
{
    WriteThreeLanguages();
    CorvaneApp app;
    ASSERT_TRUE(app.Start());
    const std::wstring classes[] = {
        L"CCircleProgressUI",     L"CChartViewUI",           L"CWndUI",
        L"CSelectPanelUI",        L"CDeviceKeyButtonUI",     L"CCloudShareListItemUI",
        L"CUpdateInfoListItemUI", L"CDeviceOptionUI",        L"CMpDevicePowerUI",
        L"CComboEditContainerElementUI", L"CComboEditUI",    L"CHandImgButtonUI",
        L"CHandImgSelectButtonUI", L"CRedioMacroButtonUI",   L"CAudioRecordUI",
        L"CLightControlUI",       L"CMacroControlUI",        L"CKeySetControlUI",
        L"CDeviceProfileUI",      L"CShootControlUI",        L"CMagicControlUI",
        L"CVoice6533ControlUI",   L"CDPIEditUI",             L"CJunovaUSBDevice",
        L"CJunovaMousePadDevice", L"CJunovaDO6533Device"};
    for (const std::wstring& name : classes) {
        std::wstring lower = name, upper = name;
        for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
        for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
        // Each class is tried as written, all lower case and all upper case.
        for (const std::wstring& spelling : {name, lower, upper}) {
            // No callback: only what start-up registered can answer.
            const std::wstring xml = L"<VerticalLayout><" + spelling + L"/></VerticalLayout>";
            CDialogBuilder builder;
            // The builder parses the XML text, and the unique_ptr owns the root it returns; a
            // count of 1 shows the child element became a control.
            std::unique_ptr<CControlUI> root(builder.Create(xml.c_str()));
            auto* layout = root ? static_cast<CContainerUI*>(root->GetInterface(DUI_CTR_CONTAINER)) : nullptr;
            // The wide name is narrowed character by character, but only for the failure message.
            EXPECT_TRUE(layout != nullptr && layout->GetCount() == 1) << std::string(spelling.begin(), spelling.end());
        }
    }
    app.Teardown();
}

}  // namespace

namespace {

TEST_F(Startup, StopThreadsJoinsTheWorkersAndCanRunTwice)
{
    WriteThreeLanguages();
    CorvaneApp app;
    ASSERT_TRUE(app.Start());
    CMainWnd* wnd = app.Window();
    ASSERT_TRUE(wnd->HasThread(shell::kScanSlot));
    wnd->StopThreads();
    // StopThreads hides the window as well as joining the workers, and afterwards every one of the
    // kThreadSlots slots is empty.
    EXPECT_FALSE(IsWindowVisible(wnd->GetHWND()));
    for (int slot = 0; slot < shell::kThreadSlots; ++slot) EXPECT_FALSE(wnd->HasThread(slot)) << slot;
    // A second call on threads already stopped must return normally, and Teardown after it still
    // reports 0.
    wnd->StopThreads();
    EXPECT_EQ(app.Teardown(), 0);
}

}  // namespace
