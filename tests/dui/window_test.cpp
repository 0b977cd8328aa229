// Skinned windows on win32 windows with the off-screen host: layout from the skin file,
// "windowinit", the notify map, custom messages, modal results and styles.
#include <gtest/gtest.h>

#include <thread>

#include "dui_fixture.h"
#include "platform/win32/window.h"

using duitest::SkinDir;

namespace {

// Test window that counts each framework hook it receives, so the tests can check how often the
// window calls them. The skin name is handed to GetSkinFile unchanged: the default "XML_TEST" is
// mapped to test.xml by res.xml, and "nothere.xml" is used to make Create fail.
class TestWnd : public WindowImplBase {
public:
    // Declares the notify map that DUI_BEGIN_MESSAGE_MAP(TestWnd) fills in below.
    DUI_DECLARE_MESSAGE_MAP()
    explicit TestWnd(const wchar_t* skin = L"XML_TEST") : skin_(skin) {}
    LPCTSTR GetWindowClassName() const override { return L"DuiTestWnd"; }
    CDuiString GetSkinFile() override { return CDuiString(skin_); }
    void InitWindow() override { initCalls++; }
    // Counts "windowinit" first and then forwards to the base, so the remaining notification
    // handling, including the notify map that the click tests rely on, still runs.
    void Notify(TNotifyUI& msg) override {
        if (msg.sType == CDuiString(L"windowinit")) windowInits++;
        WindowImplBase::Notify(msg);
    }
    // Claims only WM_USER + 5 and returns 77, which becomes the result of SendMessage. Every other
    // message returns 0 and leaves bHandled as the caller set it, so the base handling goes on.
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) override {
        if (uMsg == WM_USER + 5) {
            custom.push_back(static_cast<int>(wParam));
            bHandled = true;
            return 77;
        }
        return 0;
    }
    // The window lives on the stack, so this only counts. The tests expect exactly one call after
    // each DestroyWindow or close.
    void OnFinalMessage(HWND) override { finalCalls++; }
    void OnOk(TNotifyUI&) { okClicks++; }
    void OnAnyClick(TNotifyUI& msg) { clicks.push_back(msg.pSender->GetName().Str()); }

    // Only the pointer is kept, so the string must outlive the window. The tests pass string
    // literals.
    const wchar_t* skin_;
    int initCalls = 0, windowInits = 0, finalCalls = 0, okClicks = 0;
    std::vector<int> custom;
    std::vector<std::wstring> clicks;
};

// A click on okbtn reaches only OnOk: the first test sees okClicks at 1 while OnAnyClick records
// only "other", so a named entry keeps the click from the catch-all entry. A click on closebtn
// goes to the base's OnClick, which a later test expects to end a modal loop with IDCANCEL.
DUI_BEGIN_MESSAGE_MAP(TestWnd)
DUI_ON_MSGTYPE_CTRNAME(DUI_MSGTYPE_CLICK, L"okbtn", OnOk)
DUI_ON_MSGTYPE_CTRNAME(DUI_MSGTYPE_CLICK, L"closebtn", OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnAnyClick)
DUI_END_MESSAGE_MAP()

struct PagePump : CNotifyPump {
    DUI_DECLARE_MESSAGE_MAP()
    void OnClick(TNotifyUI& msg) { clicks.push_back(msg.pSender->GetName().Str()); }
    std::vector<std::wstring> clicks;
};

// Every click notification that reaches this pump is recorded by the name of its sender.
DUI_BEGIN_MESSAGE_MAP(PagePump)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_END_MESSAGE_MAP()

class Windows : public ::testing::Test {
protected:
    SkinDir skin;
    void SetUp() override {
        // Maps the resource name XML_TEST to the file test.xml, which is written next.
        skin.Write("res.xml", "<Res><Xml name='XML_TEST' path='test.xml'/></Res>");
        // The layout is 200 by 100 with buttons stacked 40, 40 and 20 high. That puts okbtn at y
        // 0–40, other at 40–80 and closebtn at 80–100, which are the click points 20, 60 and 90
        // used below.
        skin.Write("test.xml",
                   "<Window size='200,100'><VerticalLayout name='root' bkcolor='#FF204060'>"
                   "<Button name='okbtn' height='40'/><Button name='other' height='40'/>"
                   "<Button name='closebtn' height='20'/></VerticalLayout></Window>");
        ASSERT_TRUE(CResourceManager::GetInstance()->LoadResource(L"res.xml"));
    }
    // Tests run with the off-screen host, so the host can be cast down to use Render, Click and
    // GetPixel.
    static CUIHostOffscreen* Host(CWindowWnd& w) { return static_cast<CUIHostOffscreen*>(w.GetHost()); }
};

TEST_F(Windows, BuildsTheSkinSizesItselfAndInitialises) {
    TestWnd w;
    // Popup window with the tool-window and topmost extended styles, both of which are checked
    // below.
    ASSERT_NE(w.Create(nullptr, L"Test", duistyle::kPopup, duistyle::kExToolWindow | duistyle::kExTopmost), nullptr);
    EXPECT_EQ(w.initCalls, 1);
    RECT rc = w.GetWindowRect();
    EXPECT_EQ(rc.right - rc.left, 200);
    EXPECT_EQ(rc.bottom - rc.top, 100);
    EXPECT_TRUE(w.IsToolWindow());
    EXPECT_TRUE(w.IsTopmost());
    ASSERT_NE(w.GetHost(), nullptr);
    // Rendering lays the controls out. The pixel reads and clicks below need those positions.
    Host(w)->Render();
    EXPECT_EQ(w.windowInits, 1);
    // The point (100,90) lies inside closebtn, which has no colour of its own, so the root's
    // bkcolor shows through.
    EXPECT_EQ(Host(w)->GetPixel(100, 90), 0xFF204060u);
    // Clicks go through the window's message handling and the notify map.
    Host(w)->Click(100, 20);
    // The point y = 60 falls in "other" (40–80).
    Host(w)->Click(100, 60);
    EXPECT_EQ(w.okClicks, 1);
    // The okbtn click was taken by its named entry, so the catch-all saw only "other".
    EXPECT_EQ(w.clicks, (std::vector<std::wstring>{L"other"}));
    EXPECT_EQ(w.SendMessage(WM_USER + 5, 9), 77);
    EXPECT_EQ(w.custom, (std::vector<int>{9}));
    w.CenterWindow();
    rc = w.GetWindowRect();
    // Centred horizontally: on a screen 1920 wide, for example, left is (1920 - 200) / 2 = 860.
    EXPECT_EQ(rc.left, (GetSystemMetrics(SM_CXSCREEN) - 200) / 2);
    EXPECT_TRUE(DestroyWindow(w.GetHWND()));
    EXPECT_EQ(w.finalCalls, 1);
    // Destroying the window also detaches its host.
    EXPECT_EQ(w.GetHost(), nullptr);
}

TEST_F(Windows, VirtualWindowPumpGetsItsControlsNotifications) {
    // Rewritten before Create, so this window loads the new layout. The virtual-window row
    // occupies y 0–40 and "other" occupies y 40–80.
    skin.Write("test.xml",
               "<Window size='200,100'><VerticalLayout>"
               "<HorizontalLayout virtualwnd='page' height='40'><Button name='inpage'/></HorizontalLayout>"
               "<Button name='other' height='40'/></VerticalLayout></Window>");
    PagePump page;
    TestWnd w;
    // Registered before Create. The page object must outlive the window, which keeps a pointer to
    // it.
    w.AddVirtualWnd(L"page", &page);
    ASSERT_NE(w.Create(nullptr, L"Test", duistyle::kPopup, 0), nullptr);
    Host(w)->Render();
    Host(w)->Click(100, 20);
    Host(w)->Click(100, 60);
    // Clicks inside the virtual window go only to its pump and never reach the window's catch-all.
    EXPECT_EQ(page.clicks, (std::vector<std::wstring>{L"inpage"}));
    EXPECT_EQ(w.clicks, (std::vector<std::wstring>{L"other"}));
    // Escape is swallowed by the window's default key handling and closes nothing.
    Host(w)->KeyDown(duikey::kVkEscape);
    EXPECT_TRUE(IsWindow(w.GetHWND()));
    // Returns true because "page" was registered.
    EXPECT_TRUE(w.RemoveVirtualWnd(L"page"));
    DestroyWindow(w.GetHWND());
}

TEST_F(Windows, MissingSkinFailsCreation) {
    TestWnd w(L"nothere.xml");
    EXPECT_EQ(w.Create(nullptr, L"Test", duistyle::kPopup, 0), nullptr);
    // The build error names the missing skin file.
    EXPECT_NE(w.GetLastBuildError().Str().find(L"nothere.xml"), std::wstring::npos);
}

TEST_F(Windows, ShowModalReturnsTheCloseCode) {
    TestWnd w;
    ASSERT_NE(w.Create(nullptr, L"Modal", duistyle::kPopup, 0), nullptr);
    HWND h = w.GetHWND();
    // Another thread answers the dialog, as a user would, through the window's messages.
    std::thread answer([h] { PostMessageW(h, WM_CLOSE, 6, 0); });
    // ShowModal runs its loop until the window closes. The test expects the wParam of WM_CLOSE, 6,
    // as the result.
    UINT r = w.ShowModal();
    answer.join();
    EXPECT_EQ(r, 6u);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(w.finalCalls, 1);
}

TEST_F(Windows, CloseButtonEndsTheModalLoopWithCancel) {
    TestWnd w;
    ASSERT_NE(w.Create(nullptr, L"Modal", duistyle::kPopup, 0), nullptr);
    HWND h = w.GetHWND();
    // Rendered first so the posted clicks hit-test against laid-out controls.
    Host(w)->Render();
    std::thread answer([h] {
        // Input posted to the window is handled on its thread.
        PostMessageW(h, WM_LBUTTONDOWN, 1, MAKELPARAM(100, 90));
        PostMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(100, 90));
    });
    UINT r = w.ShowModal();
    answer.join();
    EXPECT_EQ(r, static_cast<UINT>(IDCANCEL));
}

namespace {

// A modal window that refuses its first close and records what the owner looked like then.
class RefusingWnd : public TestWnd {
public:
    // Private message the window posts to itself so that the check runs later, inside ShowModal's
    // loop.
    static constexpr UINT kCheck = WM_USER + 20;
    HWND owner = nullptr;
    // Number of WM_CLOSE messages still to be swallowed.
    int refusals = 1;
    std::vector<bool> ownerEnabledWhileRefused;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        // The first close is swallowed and a check is posted. The check therefore runs when the
        // loop dispatches it, and it sees the owner in the state ShowModal keeps it in.
        if (uMsg == WM_CLOSE && refusals > 0) {
            --refusals;
            bHandled = true;
            PostMessage(kCheck);
            return 0;
        }
        if (uMsg == kCheck) {
            ownerEnabledWhileRefused.push_back(IsWindowEnabled(owner) != FALSE);
            // refusals is now 0, so this close goes through, and the test expects its 7 as
            // ShowModal's result.
            Close(7);
            bHandled = true;
            return 0;
        }
        return TestWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    }
};

}  // namespace

TEST_F(Windows, ShowModalKeepsTheOwnerDisabledWhileTheWindowRefusesToClose) {
    TestWnd owner;
    ASSERT_NE(owner.Create(nullptr, L"Owner", duistyle::kPopup, 0), nullptr);
    RefusingWnd modal;
    modal.owner = owner.GetHWND();
    // The owner is passed as the parent window. The test expects ShowModal to disable it during
    // the loop and enable it again afterwards.
    ASSERT_NE(modal.Create(owner.GetHWND(), L"Modal", duistyle::kPopup, 0), nullptr);
    // The result of this close is refused by HandleCustomMessage, so the window stays open for
    // ShowModal.
    modal.Close(5);  // refused; the window then closes itself with 7
    UINT r = modal.ShowModal();
    EXPECT_EQ(modal.ownerEnabledWhileRefused, std::vector<bool>{false});
    EXPECT_EQ(r, 7u) << "the result is the code of the close that ended the window";
    EXPECT_TRUE(IsWindowEnabled(owner.GetHWND()));
    // The owner is on the stack and is destroyed explicitly.
    DestroyWindow(owner.GetHWND());
}

namespace {

// Counts the timer the way windows handle it: in OnTimer, reached from their own
// HandleCustomMessage (forwarding) or from the base's (not overriding it).
class TimerWnd : public WindowImplBase {
public:
    explicit TimerWnd(bool overridesCustom) : overridesCustom_(overridesCustom) {}
    LPCTSTR GetWindowClassName() const override { return L"DuiTimerWnd"; }
    CDuiString GetSkinFile() override { return L"XML_TEST"; }
    // Counts only timer id 42. bHandled is cleared so that the paint manager's own control timers
    // are still handled.
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, bool& bHandled) override {
        if (wParam == 42) ++fired;
        bHandled = false;  // control timers of the paint manager go on
        return 0;
    }
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        // When overridesCustom_ is set, WM_TIMER is routed to OnTimer here. Otherwise the base's
        // handler is relied on to reach it. Either way the test expects exactly one count, not
        // two.
        if (overridesCustom_ && uMsg == WM_TIMER) return OnTimer(uMsg, wParam, lParam, bHandled);
        return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    }
    int fired = 0;

private:
    bool overridesCustom_;
};

}  // namespace

TEST_F(Windows, ATimerReachesTheWindowOnce) {
    for (bool overridesCustom : {false, true}) {
        TimerWnd w(overridesCustom);
        ASSERT_NE(w.Create(nullptr, L"Timer", duistyle::kPopup, 0), nullptr);
        // A synchronous, made-up WM_TIMER with id 42. No real timer is set.
        w.SendMessage(WM_TIMER, 42);
        EXPECT_EQ(w.fired, 1) << (overridesCustom ? "own custom handler" : "base custom handler");
        DestroyWindow(w.GetHWND());
    }
}

namespace {

class SysCommandWnd : public TestWnd {
public:
    bool refuseClose = false;
    std::vector<WPARAM> commands;
    int closes = 0;
    // Records every command. SC_CLOSE is swallowed only while refuseClose is set, and all else
    // goes to the default.
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        commands.push_back(wParam);
        if (wParam == SC_CLOSE && refuseClose) {
            bHandled = true;
            return 0;
        }
        return TestWnd::OnSysCommand(uMsg, wParam, lParam, bHandled);
    }
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        // Counted before forwarding, so any WM_CLOSE produced by a passed-on SC_CLOSE shows up
        // here.
        if (uMsg == WM_CLOSE) ++closes;
        return TestWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    }
};

}  // namespace

TEST_F(Windows, AltF4AndTheCloseCommandReachOnSysCommand) {
    // Bit 29 of a WM_SYSKEYDOWN lParam is the context code, set while Alt is held. The low bits
    // give a repeat count of 1.
    const LPARAM altDown = (LPARAM{1} << 29) | 1;
    SysCommandWnd w;
    ASSERT_NE(w.Create(nullptr, L"Sys", duistyle::kPopup, 0), nullptr);
    w.ShowWindow(true);
    // A window that handles SC_CLOSE itself stays.
    w.refuseClose = true;
    w.SendMessage(WM_SYSKEYDOWN, VK_F4, altDown);
    w.SendMessage(WM_SYSKEYDOWN, VK_F4, 1);  // F4 without Alt is nothing
    // Only one SC_CLOSE is recorded: F4 without Alt produced no command.
    EXPECT_EQ(w.commands, std::vector<WPARAM>{SC_CLOSE});
    // The refused SC_CLOSE never turned into WM_CLOSE.
    EXPECT_EQ(w.closes, 0);
    EXPECT_TRUE(IsWindow(w.GetHWND()));
    // Other commands are carried out by the default.
    w.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(w.GetHWND()));
    // Passed on, SC_CLOSE becomes WM_CLOSE, and the window goes.
    w.refuseClose = false;
    HWND h = w.GetHWND();
    w.SendMessage(WM_SYSKEYDOWN, VK_F4, altDown);
    // Commands are recorded in order: the refused close, the maximize, then the close that is
    // passed on.
    EXPECT_EQ(w.commands, (std::vector<WPARAM>{SC_CLOSE, SC_MAXIMIZE, SC_CLOSE}));
    EXPECT_EQ(w.closes, 1);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(w.finalCalls, 1);
}

TEST_F(Windows, TimersOfControlsFireThroughTheHost) {
    TestWnd w;
    ASSERT_NE(w.Create(nullptr, L"Timers", duistyle::kPopup, 0), nullptr);
    duitest::Recorder rec;
    w.m_pm.AddNotifier(&rec);
    std::thread::id uiThread = std::this_thread::get_id();
    // The timer is set from another thread. The test then expects its expiries to be delivered on
    // the window's thread.
    std::thread t([&] { w.m_pm.SetTimer(w.m_pm.FindControl(L"okbtn"), 1005, 10); });
    t.join();
    // The window's message loop delivers the expiries; generous limit, ended by the count.
    struct Stop : INotifyUI {
        std::thread::id ui, seen;
        int n = 0;
        void Notify(TNotifyUI& msg) override {
            // PostQuitMessage on the second expiry makes GetMessageW return 0 and ends the loop
            // below.
            if (msg.sType == CDuiString(L"timer") && ++n == 2) {
                seen = std::this_thread::get_id();
                PostQuitMessage(0);
            }
        }
    } stop;
    stop.ui = uiThread;
    w.m_pm.AddNotifier(&stop);
    // A 10-second guard, so the loop ends even if no control timer ever fires.
    UINT_PTR guard = SetTimer(w.GetHWND(), 1, 10000, nullptr);  // ends the loop if nothing comes
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // The guard's own WM_TIMER ends the loop without being dispatched.
        if (msg.message == WM_TIMER && msg.wParam == guard) break;
        DispatchMessageW(&msg);
    }
    KillTimer(w.GetHWND(), guard);
    EXPECT_EQ(rec.Count(L"timer", L"okbtn"), 2u);
    EXPECT_EQ(stop.seen, uiThread);
    // Both notifiers are locals, so they are removed before they leave scope and before the window
    // is destroyed.
    w.m_pm.RemoveNotifier(&stop);
    w.m_pm.RemoveNotifier(&rec);
    DestroyWindow(w.GetHWND());
}

}  // namespace

namespace {

// A plain window that binds a paint manager itself, as small popup windows do.
class RawWnd : public CWindowWnd {
public:
    CPaintManagerUI pm;
    duitest::Recorder rec;
    LPCTSTR GetWindowClassName() const override { return L"DuiRawWnd"; }
    // On WM_CREATE it binds the paint manager to the new HWND and builds two buttons from inline
    // XML. Every later message goes to the paint manager first, falling back to the default when
    // the manager does not consume it.
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_CREATE) {
            pm.Init(m_hWnd);
            CDialogBuilder b;
            pm.AttachDialog(b.Create(L"<HorizontalLayout><Button name='x'/><Button name='y'/></HorizontalLayout>", nullptr, nullptr, &pm));
            pm.AddNotifier(&rec);
            return 0;
        }
        LRESULT r = 0;
        // When MessageHandler returns true it has consumed the message, and r holds the result.
        if (pm.MessageHandler(uMsg, wParam, lParam, r)) return r;
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
};

TEST(RawWindow, PaintManagerBoundToAWindowGetsAHostAndFollowsItsSize) {
    RawWnd w;
    // Inside a 100-wide window the two buttons split the width: x runs 0–50 for "x" and 50–100 for
    // "y", so x = 75 hits "y".
    ASSERT_NE(w.Create(nullptr, L"raw", duistyle::kPopup, duistyle::kExToolWindow, 0, 0, 100, 40), nullptr);
    auto* host = static_cast<CUIHostOffscreen*>(w.pm.GetHost());
    ASSERT_NE(host, nullptr);
    host->Render();
    host->Click(75, 20);
    EXPECT_EQ(w.rec.Count(L"click", L"y"), 1u);
    // Resizing the window resizes the surface and the layout.
    SetWindowPos(w.GetHWND(), nullptr, 0, 0, 200, 40, SWP_NOMOVE | SWP_NOZORDER);
    // The surface follows the new window width of 200.
    EXPECT_EQ(host->GetClientSize().cx, 200);
    host->Render();
    // With width 200, each button is 100 wide, so "y" starts at 100.
    EXPECT_EQ(w.pm.FindControl(L"y")->GetPos().left, 100);
    DestroyWindow(w.GetHWND());
    EXPECT_EQ(w.pm.GetHost(), nullptr);
}

}  // namespace
