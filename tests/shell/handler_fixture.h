// The main window headless with pages the test owns: a page that logs what the handlers ask
// of it, message boxes and file dialogs answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "devices/JunovaUSBDevice.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIFileDialog.h"
#include "platform/dui/UIMessageBox.h"
#include "shell/MainWnd.h"
#include "shell/Startup.h"
#include "shell_fixture.h"

namespace handlertest {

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

// Pages the test owns; `current` is the selected entry's page.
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

// A page that logs the operations the handlers call, and answers the macro write with `macroResult`.
class LogPage : public CJunovaUSBDevice {
public:
    std::vector<std::string> log;
    int macroResult = 0;
    int writeResult = 1;
    int LoadProfile() override { return log.push_back("load"), 0; }
    void RefreshControls() override { log.push_back("refresh"); }
    void OnMacroListChanged() override { log.push_back("macros changed"); }
    int WriteSettings(int a, int b, int c, int, int) override
    {
        log.push_back("settings " + std::to_string(a) + std::to_string(b) + std::to_string(c));
        return writeResult;
    }
    int WriteMacroData(std::vector<MacroListEntry>) override { return log.push_back("macros"), macroResult; }
    int WriteCurrentKeyTable(int) override { return log.push_back("keys"), writeResult; }
    void SaveProfile() override { log.push_back("save"); }
    int ApplyLightSettings() override { return log.push_back("apply"), 1; }
    std::string Log() const
    {
        std::string s;
        for (const std::string& e : log) s += (s.empty() ? "" : ", ") + e;
        return s;
    }
};

struct Box {
    std::wstring text;
    UINT type;
};

class HandlerFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        WriteThreeLanguages();
        ASSERT_TRUE(app.Start());
        wnd = app.Window();
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(wnd->GetHWND()) != FALSE; }));
        wnd->SetHandlerPages(&pages);
        UISetMessageBoxResponder([this](HWND, const std::wstring& text, const std::wstring&, UINT type) {
            boxes.push_back({text, type});
            if (answers.empty()) return IDOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        UISetFileDialogResponder([this](const UIFileDialogRequest& request, std::wstring& path) {
            dialogs.push_back(request);
            path = chosenPath;
            return !chosenPath.empty();
        });
    }
    void TearDown() override
    {
        UISetMessageBoxResponder(nullptr);
        UISetFileDialogResponder(nullptr);
        pages.current = nullptr;
        pages.pages.clear();
        app.Teardown();
        // The window's end posts WM_QUIT; the next test on this thread must not see it.
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        ShellFixture::TearDown();
    }
    // A control of class T added to the window's root, so the window finds it by name.
    template <class T>
    T* Add(const wchar_t* name)
    {
        auto* control = new T();
        control->SetName(name);
        Root()->Add(control);
        return control;
    }
    CContainerUI* Root() { return static_cast<CContainerUI*>(wnd->m_pm.GetRoot()); }
    // A page of the kind placed in the window (the window deletes it), made current.
    template <class Page = LogPage>
    Page* AddPage(int kind)
    {
        auto* page = new Page();
        page->SetDeviceKind(kind, 0);
        Root()->Add(page);
        pages.pages.push_back(page);
        pages.current = page;
        return page;
    }
    // A panel built from its layout, placed in the page.
    CControlUI* AddPanel(CJunovaUSBDevice* page, const wchar_t* layout)
    {
        CControlUI* panel = CreatePanelControl(layout, &wnd->m_pm);
        EXPECT_NE(panel, nullptr) << "layout";
        if (panel) page->Add(panel);
        return panel;
    }
    void Send(CControlUI* sender, const wchar_t* type) { wnd->m_pm.SendNotify(sender, type); }
    // A sender of the name that is not in the window (for names the handlers only read by name).
    void SendNamed(const wchar_t* name, const wchar_t* type)
    {
        CControlUI sender;
        sender.SetName(name);
        wnd->m_pm.SendNotify(&sender, type);
    }
    std::vector<std::wstring> BoxTexts() const
    {
        std::vector<std::wstring> out;
        for (const Box& b : boxes) out.push_back(b.text);
        return out;
    }
    std::wstring Text(const wchar_t* id) { return wnd->LanguageText(id).GetData(); }

    shell::CorvaneApp app;
    shell::CMainWnd* wnd = nullptr;
    TestPages pages;
    std::vector<Box> boxes;
    std::deque<int> answers;
    std::vector<UIFileDialogRequest> dialogs;
    std::wstring chosenPath;
};

}  // namespace handlertest
