// The skin picker and the skin-change broadcast: the observer's order, the popup's choices on
// the main window's background and in "main.ini", and its closing.
#include <gtest/gtest.h>

#include "platform/dui/UIFileDialog.h"
#include "platform/dui/UILayouts.h"
#include "secondary_fixture.h"
#include "shell/MainWnd.h"
#include "shell/Startup.h"
#include "shell/windows/SkinFrame.h"

namespace {

using shell::SkinChangedParam;

// Appends its id to a shared log on each broadcast; the log is held by reference and must outlive
// the recorder.
struct Recorder : shell::ReceiverImpl<int, SkinChangedParam> {
    explicit Recorder(std::vector<int>& log, int id) : log(log), id(id) {}
    int Receive(SkinChangedParam) override
    {
        log.push_back(id);
        return 0;
    }
    std::vector<int>& log;
    int id;
};

TEST(SkinObserver, BroadcastsInRegistrationOrderUntilReceiversLeave)
{
    shell::ObserverImpl<int, SkinChangedParam> observer;
    std::vector<int> log;
    Recorder a(log, 1), b(log, 2), c(log, 3);
    observer.AddReceiver(&b);
    observer.AddReceiver(&a);
    // A null receiver is accepted here, and Broadcast must skip it.
    observer.AddReceiver(nullptr);
    observer.AddReceiver(&c);
    observer.Broadcast({});
    // Calls follow registration order, b before a, not construction order.
    EXPECT_EQ(log, (std::vector<int>{2, 1, 3}));
    // Leaves from the receiver's side, without a call on the observer.
    a.RemoveObservers();
    observer.RemoveReceiver(nullptr);
    log.clear();
    observer.Broadcast({});
    EXPECT_EQ(log, (std::vector<int>{2, 3}));
    // Two remain: neither a nor the null entry is counted.
    EXPECT_EQ(observer.ReceiverCount(), 2u);
}

class SkinPicker : public SecondaryWindows {
protected:
    void SetUp() override
    {
        SecondaryWindows::SetUp();
        // Written before Start so the app starts with three languages configured.
        WriteThreeLanguages();
        ASSERT_TRUE(app.Start());
        wnd = app.Window();
    }
    void TearDown() override
    {
        // Cleared so a responder holding this test's locals cannot answer in a later test.
        UISetFileDialogResponder(nullptr);
        app.Teardown();
        MSG msg{};
        // Only WM_QUIT messages are removed: any quit left by the teardown cannot reach the next
        // test.
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        SecondaryWindows::TearDown();
    }
    shell::CSkinFrame* Open()
    {
        wnd->OpenSkinPicker();
        auto* frame = ModalDriver::Find<shell::CSkinFrame>(L"UISkinFrame");
        // Rendered at once so its controls have positions; null comes back when no picker opened.
        if (frame) static_cast<CUIHostOffscreen*>(frame->GetHost())->Render();
        return frame;
    }
    // The n-th control of that name, in layout order.
    static CControlUI* Nth(shell::CSkinFrame* frame, const wchar_t* name, int n)
    {
        std::vector<CControlUI*> found;
        // A pre-order walk through every container, so n counts matches in layout order, from 0.
        std::function<void(CControlUI*)> walk = [&](CControlUI* c) {
            if (c->GetName() == CDuiString(name)) found.push_back(c);
            if (auto* box = static_cast<CContainerUI*>(c->GetInterface(DUI_CTR_CONTAINER))) {
                for (int i = 0; i < box->GetCount(); ++i) walk(box->GetItemAt(i));
            }
        };
        walk(frame->m_pm.GetRoot());
        return n < static_cast<int>(found.size()) ? found[n] : nullptr;
    }
    // Sends the click notification straight to the frame, with no pointer position or hit test.
    static void Click(shell::CSkinFrame* frame, CControlUI* c) { frame->m_pm.SendNotify(c, DUI_MSGTYPE_CLICK); }
    CControlUI* Root() { return wnd->m_pm.FindControl(L"root"); }
    std::string Ini() { return Read(UserFile("main.ini")); }

    shell::CorvaneApp app;
    shell::CMainWnd* wnd = nullptr;
};

TEST_F(SkinPicker, PicturesColoursAndTheResetReachTheBackground)
{
    shell::CSkinFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    // The n-th picture button from 0 sets bk/(n+1).png: index 1 gives bk/2.png, index 3 bk/4.png,
    // each written to main.ini with FLAGS=1.
    Click(frame, Nth(frame, L"skin_image_btn", 1));
    EXPECT_EQ(std::wstring(Root()->GetBkImage()), L"bk/2.png");
    EXPECT_EQ(Ini(), "[SKINIMAGE]\r\nFLAGS=1\r\nIMAGE=bk/2.png\r\n");
    Click(frame, Nth(frame, L"skin_image_btn", 3));
    EXPECT_EQ(std::wstring(Root()->GetBkImage()), L"bk/4.png");
    EXPECT_EQ(Ini(), "[SKINIMAGE]\r\nFLAGS=1\r\nIMAGE=bk/4.png\r\n");

    // A colour shows, and main.ini still names the picture.
    Click(frame, Nth(frame, L"skin_color_btn", 1));
    // A colour replaces the picture on screen but leaves main.ini's entry as it was.
    EXPECT_EQ(Root()->GetBkColor(), 0xFF0E1E3Cu);
    EXPECT_EQ(std::wstring(Root()->GetBkImage()), L"");
    EXPECT_EQ(Ini(), "[SKINIMAGE]\r\nFLAGS=1\r\nIMAGE=bk/4.png\r\n");

    // Reset brings back the layout's picture, clears the colour and writes FLAGS=0.
    Click(frame, Nth(frame, L"skin_reset", 0));
    EXPECT_EQ(std::wstring(Root()->GetBkImage()), L"common/background.png");
    EXPECT_EQ(Root()->GetBkColor(), 0u);
    EXPECT_EQ(Ini(), "[SKINIMAGE]\r\nFLAGS=0\r\nIMAGE=common/background.png\r\n");

    auto* tab = static_cast<CTabLayoutUI*>(frame->m_pm.FindControl(L"skin_tab")->GetInterface(DUI_CTR_TABLAYOUT));
    // The two category buttons switch the tab: colours on page 1, pictures on page 0.
    Click(frame, Nth(frame, L"skin_color", 0));
    EXPECT_EQ(tab->GetCurSel(), 1);
    Click(frame, Nth(frame, L"skin_image", 0));
    EXPECT_EQ(tab->GetCurSel(), 0);
}

// A colour alone writes no main.ini at all.
TEST_F(SkinPicker, ColourAloneWritesNothing)
{
    shell::CSkinFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    Click(frame, Nth(frame, L"skin_color_btn", 0));
    EXPECT_NE(Root()->GetBkColor(), 0u);
    EXPECT_FALSE(std::filesystem::exists(UserFile("main.ini")));
}

// What the user sees: a pixel of the background beside the notice, drawn as the window shows it.
TEST_F(SkinPicker, ChosenPictureShowsBehindThePageUntilTheProgramEnds)
{
    // Renders afresh on each call and reads a pixel 20 in from the lower-left corner of
    // No_device_Link's rectangle.
    auto pixel = [&] {
        auto* host = static_cast<CUIHostOffscreen*>(wnd->m_pm.GetHost());
        host->Render();
        const RECT notice = wnd->m_pm.FindControl(L"No_device_Link")->GetPos();
        return host->GetPixel(notice.left + 20, notice.bottom - 20);
    };
    const std::wstring ownImage = Root()->GetBkImage();
    const UICOLOR before = pixel();
    shell::CSkinFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    Click(frame, Nth(frame, L"skin_image_btn", 1));
    EXPECT_NE(pixel(), before);  // the picker is still open
    Click(frame, Nth(frame, L"skin_reset", 0));
    EXPECT_EQ(pixel(), before);

    Click(frame, Nth(frame, L"skin_image_btn", 1));
    ASSERT_NE(pixel(), before);
    // The picker is closed before the app is torn down and started again.
    shell::CSkinFrame::CloseOpen();
    app.Teardown();
    ASSERT_TRUE(app.Start());
    wnd = app.Window();
    // A new start shows the layout's own picture, not the one chosen before.
    EXPECT_EQ(std::wstring(Root()->GetBkImage()), ownImage);
    EXPECT_EQ(pixel(), before);
}

// Nothing reads main.ini: whatever it holds, a start shows the layout's own background and leaves
// the file as it was.
TEST_F(SkinPicker, StartNeverReadsMainIni)
{
    const std::wstring ownImage = Root()->GetBkImage();
    const DWORD ownColour = Root()->GetBkColor();
    const char* files[] = {
        "[SKINIMAGE]\r\nFLAGS=1\r\nIMAGE=bk/3.png\r\n",
        "[SKINIMAGE]\r\nFLAGS=0\r\nIMAGE=common/background.png\r\n",
        "[SKINIMAGE]\r\nFLAGS=2\r\nIMAGE=bk/3.png\r\nCOLOR=FF0E1E3C\r\n",
    };
    for (const char* file : files) {
        // The app is stopped before the file is written, so nothing running can rewrite it.
        app.Teardown();
        std::ofstream(UserFile("main.ini"), std::ios::binary) << file;
        ASSERT_TRUE(app.Start());
        wnd = app.Window();
        EXPECT_EQ(std::wstring(Root()->GetBkImage()), ownImage) << file;
        EXPECT_EQ(Root()->GetBkColor(), ownColour) << file;
        // The file is left byte for byte as written.
        EXPECT_EQ(Ini(), file);
    }
}

TEST_F(SkinPicker, OwnPictureOnlyWhenChosenAndNeverNoted)
{
    shell::CSkinFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    std::wstring answer;
    // The dialog must ask for png; an empty answer plays a cancelled dialog.
    UISetFileDialogResponder([&](const UIFileDialogRequest& request, std::wstring& path) {
        EXPECT_EQ(request.defExt, L"png");
        if (answer.empty()) return false;
        path = answer;
        return true;
    });
    const std::wstring before = std::wstring(Root()->GetBkImage());
    // Cancelled: the background stays as it was.
    Click(frame, Nth(frame, L"skin_Custom", 0));
    EXPECT_EQ(std::wstring(Root()->GetBkImage()), before);
    answer = L"/home/user/my picture.png";
    Click(frame, Nth(frame, L"skin_Custom", 0));
    EXPECT_EQ(std::wstring(Root()->GetBkImage()), answer);
    // The own picture shows but writes no main.ini.
    EXPECT_FALSE(std::filesystem::exists(UserFile("main.ini")));
    // After a picture from the skin, the own one leaves main.ini naming that picture.
    Click(frame, Nth(frame, L"skin_image_btn", 2));
    ASSERT_EQ(Ini(), "[SKINIMAGE]\r\nFLAGS=1\r\nIMAGE=bk/3.png\r\n");
    Click(frame, Nth(frame, L"skin_Custom", 0));
    EXPECT_EQ(std::wstring(Root()->GetBkImage()), answer);
    EXPECT_EQ(Ini(), "[SKINIMAGE]\r\nFLAGS=1\r\nIMAGE=bk/3.png\r\n");
}

TEST_F(SkinPicker, PressOutsideClosesAndTheButtonOpensAFreshOne)
{
    shell::CSkinFrame* frame = Open();
    ASSERT_NE(frame, nullptr);
    HWND first = frame->GetHWND();
    // x = -5 lies left of the picker's client area: a press outside it.
    static_cast<CUIHostOffscreen*>(frame->GetHost())->LButtonDown(-5, 300);
    MSG msg{};
    // Up to 50 rounds of dispatching, ending as soon as the window is gone.
    for (int i = 0; i < 50 && IsWindow(first); ++i) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    EXPECT_FALSE(IsWindow(first));
    shell::CSkinFrame* second = Open();
    ASSERT_NE(second, nullptr);
    // Placed below the skin button, its right edge on the button's.
    const RECT button = wnd->m_pm.FindControl(L"skinbtn")->GetPos();
    POINT corner{button.right, button.bottom};
    // The button's corner in screen coordinates, to compare with the picker's window rectangle.
    ClientToScreen(wnd->GetHWND(), &corner);
    const RECT placed = second->GetWindowRect();
    EXPECT_EQ(placed.right, corner.x);
    EXPECT_EQ(placed.top, corner.y);
    // Losing the focus closes it too.
    HWND hwnd = second->GetHWND();
    // Focus moving to the main window leaves the picker open.
    SendMessageW(hwnd, WM_KILLFOCUS, reinterpret_cast<WPARAM>(wnd->GetHWND()), 0);
    EXPECT_TRUE(IsWindow(hwnd));
    // Its window, found by class below, takes the focus next, and that closes the picker.
    ModalDriver other;
    SendMessageW(hwnd, WM_KILLFOCUS, reinterpret_cast<WPARAM>(FindWindowW(L"ModalDriver", nullptr)), 0);
    for (int i = 0; i < 50 && IsWindow(hwnd); ++i) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(SkinPicker, MainWindowLeavesTheObserverWhenDestroyed)
{
    // The count while the main window is still registered.
    const std::size_t with = shell::GetSkinObserver()->ReceiverCount();
    app.Teardown();
    EXPECT_EQ(shell::GetSkinObserver()->ReceiverCount(), with - 1);
    shell::GetSkinObserver()->Broadcast({});  // reaches no dead window
}

TEST_F(SkinPicker, OpenPickerGoesWithTheMainWindow)
{
    ASSERT_NE(Open(), nullptr);
    app.Teardown();
    // Tearing the app down also destroys an open picker: no UISkinFrame window remains.
    EXPECT_EQ(FindWindowW(L"UISkinFrame", nullptr), nullptr);
}

}  // namespace
