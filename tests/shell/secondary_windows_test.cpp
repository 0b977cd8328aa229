// The message box and the about window, headless: button modes and results, translated texts,
// the DPI setter, the caption buttons and the system close.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "device_io/UserNotices.h"
#include "platform/dui/UIContainer.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UILabel.h"
#include "platform/dui/UIMessageBox.h"
#include "platform/dui/UIRender.h"
#include "platform/dui/UIResourceManager.h"
#include "platform/win32/trace.h"
#include "shell/MainWnd.h"
#include "shell/windows/AboutWnd.h"
#include "shell/windows/MsgWnd.h"
#include "secondary_fixture.h"

namespace {

using shell::CAboutWnd;
using shell::CMsgWnd;

// One row per scenario: the mode passed as MessageBox's last argument, whether cancel_btn should
// then be visible, the control the callback clicks, and the value MessageBox must return. The rows
// show mode 0 hiding cancel_btn and mode 1 showing it.
struct BoxCase {
    const char* what;
    int mode;
    bool cancelShown;
    const wchar_t* click;  // null: the system close (Alt+F4)
    int result;
};

TEST_F(SecondaryWindows, MessageBoxButtonsAndResults)
{
    // In both modes only confirm_btn returns 1; closebtn, cancel_btn and the system close all
    // return 0.
    const BoxCase cases[] = {
        {"confirm alone, confirmed", 0, false, L"confirm_btn", 1},
        {"confirm alone, closed", 0, false, L"closebtn", 0},
        {"confirm alone, Alt+F4", 0, false, nullptr, 0},
        {"both, cancelled", 1, true, L"cancel_btn", 0},
        {"both, confirmed", 1, true, L"confirm_btn", 1},
    };
    for (const BoxCase& c : cases) {
        // Labels every failure in this iteration with the row's name, so a failing run says which
        // of the five scenarios broke.
        SCOPED_TRACE(c.what);
        // Set only inside the callback and checked after MessageBox returns, so a callback that
        // never ran fails the row instead of leaving it to the return value alone.
        bool seen = false;
        // Queued before MessageBox is called, because MessageBox returns only once the box is
        // closed: the callback is the one place where the open box can be inspected and answered.
        driver.Then([&] {
            CMsgWnd* box = ModalDriver::Find<CMsgWnd>(L"MsgWnd", L"msgwnd");
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->m_pm.FindControl(L"cancel_btn")->IsVisible(), c.cancelShown);
            EXPECT_TRUE(box->m_pm.FindControl(L"confirm_btn")->IsVisible());
            EXPECT_EQ(box->m_pm.FindControl(L"MessageTitle")->GetText().Str(), L"Title");
            // The call below passes the id import_erro_text, not this sentence; the box is
            // expected to show the id's English text.
            EXPECT_EQ(box->m_pm.FindControl(L"MessageText")->GetText().Str(), L"The file could not be imported.");
            if (c.click != nullptr) {
                EXPECT_TRUE(ModalDriver::Click(box, c.click));
            } else {
                // Posted, not sent, so the close is handled by the box's own loop after this
                // callback has returned, as a real Alt+F4 would be.
                PostMessageW(box->GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        });
        EXPECT_EQ(CMsgWnd::MessageBox(nullptr, L"Title", L"import_erro_text", 96, 1, c.mode), c.result);
        EXPECT_TRUE(seen);
        // Once MessageBox has returned, no MsgWnd window may be left, whichever way it was closed.
        EXPECT_EQ(FindWindowW(L"MsgWnd", nullptr), nullptr);
        // No route, the system close included, may leave a quit posted: only the box ends.
        EXPECT_FALSE(QuitPosted());
    }
}

// A null title keeps the layout's own title, and an empty text leaves the label empty.
TEST_F(SecondaryWindows, MessageBoxKeepsTheLayoutsTextsWhenGivenNone)
{
    driver.Then([&] {
        CMsgWnd* box = ModalDriver::Find<CMsgWnd>(L"MsgWnd");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->m_pm.FindControl(L"MessageTitle")->GetText().Str(), L"Notice");
        EXPECT_EQ(box->m_pm.FindControl(L"MessageText")->GetText().Str(), L"");
        ModalDriver::Click(box, L"confirm_btn");
    });
    EXPECT_EQ(CMsgWnd::MessageBox(nullptr, nullptr, L"", 96, 1, 0), 1);
}

// Every drawn line of the box's text lies inside the view that shows it, with no scroll bar
// narrowing it: what a box shorter than the work area must show.
void ExpectWholeTextInView(CMsgWnd* box)
{
    // Renders first so the positions read below come from a box laid out at its current size.
    static_cast<CUIHostOffscreen*>(box->GetHost())->Render();
    auto* view = static_cast<CContainerUI*>(box->m_pm.FindControl(L"MessageScroll"));
    auto* text = static_cast<CLabelUI*>(box->m_pm.FindControl(L"MessageText"));
    RECT padding = text->GetTextPadding();
    // The label's padding is scaled by the box's DPI object so it is in the same pixels as the
    // positions from GetPos.
    box->m_pm.GetDPIObj()->Scale(&padding);
    const RECT shown = view->GetPos();
    const RECT at = text->GetPos();
    // Measures the height the text needs when wrapped at the label's inner width (its width minus
    // left and right padding), adding DT_WORDBREAK so the measure wraps as the drawn text does.
    const SIZE drawn = CRenderEngine::GetTextSize(&box->m_pm, text->GetText(), text->GetFont(),
                                                  text->GetTextStyle() | DT_WORDBREAK,
                                                  at.right - at.left - padding.left - padding.right);
    EXPECT_GE(at.top, shown.top) << "the text is scrolled";
    // The bottom of the last line is the label's top plus its top padding plus the measured
    // height; it must not pass the view's bottom.
    EXPECT_LE(at.top + padding.top + drawn.cy, shown.bottom) << "the last line is cut";
    // Equal right edges: a shown vertical bar would take its width from the label's right side.
    EXPECT_EQ(at.right, shown.right) << "a scroll bar narrows the text";
    IScrollBarUI* bar = view->GetVerticalScrollBar();
    // A bar that exists but is hidden passes; only a shown one fails.
    EXPECT_FALSE(bar != nullptr && bar->AsControl()->IsVisible()) << "a scroll bar in a box that fits the screen";
}

// A text naming two long paths wraps to many lines: the box grows until the whole text fits above
// the buttons, at each scale; a short text keeps the layout's size, scaled as its text is.
TEST_F(SecondaryWindows, MessageBoxGrowsToShowItsWholeText)
{
    // Two long paths with few spaces, so the text wraps to many lines inside the 380-pixel box.
    const std::wstring longText =
        L"/home/someone/.local/share/Dodaruvuri/mouse/2026_01_01_00_00_00_001.Json could not be read. "
        L"It was kept as /home/someone/.local/share/Dodaruvuri/mouse/"
        L"2026_01_01_00_00_00_001.Json.unreadable-1, and the defaults are used in its place.";
    struct Case {
        const char* what;
        std::wstring text;
        int dpi;
        bool grows;
    };
    const Case cases[] = {
        {"short text", L"The file could not be imported.", 96, false},
        {"short text, scaled", L"The file could not be imported.", 144, false},
        {"two paths", longText, 96, true},
        {"two paths, scaled", longText, 144, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver.Then([&] {
            CMsgWnd* box = ModalDriver::Find<CMsgWnd>(L"MsgWnd");
            ASSERT_NE(box, nullptr);
            RECT window{};
            GetWindowRect(box->GetHWND(), &window);
            // The width is 380 scaled by dpi/96: 380 at 96 dpi, 380 * 144 / 96 = 570 at 144.
            EXPECT_EQ(window.right - window.left, 380 * c.dpi / 96) << "the box's width does not follow its scale";
            // The layout's 200-pixel height at the same scale: 200 at 96 dpi, 300 at 144.
            const int scaledHeight = 200 * c.dpi / 96;
            // A short text must keep exactly that height; only a text that needs more lines may
            // make the box taller.
            if (c.grows) {
                EXPECT_GT(window.bottom - window.top, scaledHeight);
            } else {
                EXPECT_EQ(window.bottom - window.top, scaledHeight);
            }
            ExpectWholeTextInView(box);
            const RECT ok = box->m_pm.FindControl(L"confirm_btn")->GetPos();
            // OK's position is relative to the box, so its bottom is compared with the box's
            // height rather than with a screen coordinate.
            EXPECT_LE(ok.bottom, window.bottom - window.top) << "OK is outside the box";
            ModalDriver::Click(box, L"confirm_btn");
        });
        EXPECT_EQ(CMsgWnd::MessageBox(nullptr, L"", c.text.c_str(), c.dpi, 0, CMsgWnd::kConfirmOnly), 1);
    }
}

// Every notice of the language file that names a path, with paths of every length over more than
// a line (so the wrap falls at every place), at both scales: the whole text shows without a bar.
TEST_F(SecondaryWindows, EveryNoticeNamingAPathShowsWhole)
{
    std::vector<std::wstring> notices;
    {
        const std::string lan = Read(std::string(CORVANE_BUILT_SKIN) + "/lan_en.xml");
        // Captures the id of each Text entry whose value contains %s: only those notices are given
        // a path to show.
        const std::regex entry(R"re(<Text id="([^"]+)" value="[^"]*%s[^"]*")re");
        for (auto it = std::sregex_iterator(lan.begin(), lan.end(), entry); it != std::sregex_iterator(); ++it) {
            const std::string id = (*it)[1];
            // Each byte of the id becomes one wide character, which keeps ASCII ids intact; the id
            // is then looked up so the notice is the loaded language's text.
            notices.push_back(CResourceManager::GetInstance()->GetText(std::wstring(id.begin(), id.end()).c_str()));
        }
    }
    // At least ten matches, so a pattern that stops matching fails here instead of leaving the
    // loops below with nothing to check.
    ASSERT_GE(notices.size(), 10u) << "the language file's notices were not found";
    for (int dpi : {96, 144}) {
        // Each extra character of the user folder moves the path one place along the line, so
        // across 1 to 64 characters the wrap falls at every position of the path.
        for (int length = 1; length <= 64; ++length) {
            const std::wstring path = L"/home/" + std::wstring(length, L'u') + L"/.local/share/Dodaruvuri/ProfileList.ini";
            for (const std::wstring& notice : notices) {
                // Compose is given the path and its .unreadable-1 name as the notice's two
                // arguments.
                const std::wstring text = user_notices::Compose(notice, {path, path + L".unreadable-1"});
                SCOPED_TRACE(testing::Message() << dpi << " dpi, " << std::string(text.begin(), text.end()));
                driver.Then([&] {
                    CMsgWnd* box = ModalDriver::Find<CMsgWnd>(L"MsgWnd");
                    ASSERT_NE(box, nullptr);
                    ExpectWholeTextInView(box);
                    ModalDriver::Click(box, L"confirm_btn");
                });
                // A wrong result returns from the test here; HasFailure below does the same after
                // a failure inside the callback, since the loops open 2 × 64 × the notice count
                // boxes and one fault would otherwise repeat in each.
                ASSERT_EQ(CMsgWnd::MessageBox(nullptr, L"", text.c_str(), dpi, 0, CMsgWnd::kConfirmOnly), 1);
                if (HasFailure()) return;
            }
        }
    }
}

// A 1280 x 1024 screen with a panel along its bottom, put back to the default afterwards.
class SmallScreen {
public:
    // A work area 24 rows shorter than the 1024-row screen: the bottom rows are the panel's, and a
    // box must stay above them.
    static constexpr RECT kWork{0, 0, 1280, 1000};
    SmallScreen()
    {
        Win32SetScreenSize(1280, 1024);
        Win32SetWorkArea(&kWork);
    }
    ~SmallScreen()
    {
        // Undone in reverse order: the work area goes back to its default before the screen
        // returns to 1920 × 1080.
        Win32SetWorkArea(nullptr);
        Win32SetScreenSize(1920, 1080);
    }
    // Not copyable, so the restore in the destructor runs once per SmallScreen.
    SmallScreen(const SmallScreen&) = delete;
    SmallScreen& operator=(const SmallScreen&) = delete;
};

// Eighty newline-ended lines followed by one more without a newline: 81 lines, the last one
// distinct so reaching the end can be checked.
std::wstring EightyRefusedEntries()
{
    std::wstring text;
    for (int i = 1; i <= 80; ++i) {
        text += L"Entry " + std::to_wstring(i) + L" of ProfileList.ini names no profile file: ids/with/slash" +
                std::to_wstring(i) + L"\n";
    }
    return text + L"The last line of the notice.";
}

// The box as a user meets a text far taller than the screen: inside the work area, OK inside the
// box and shown, the text scrolling (End, then the wheel back) down to its last line.
void CheckTallBox(CMsgWnd* box)
{
    // The box must fit the work area, not just the screen: its bottom may reach 1000 but not the
    // panel below it.
    const RECT work = SmallScreen::kWork;
    RECT window{};
    GetWindowRect(box->GetHWND(), &window);
    EXPECT_GE(window.left, work.left);
    EXPECT_GE(window.top, work.top);
    EXPECT_LE(window.right, work.right);
    EXPECT_LE(window.bottom, work.bottom) << "the box is " << window.bottom - window.top << " px tall";
    auto* host = static_cast<CUIHostOffscreen*>(box->GetHost());
    host->Render();
    CControlUI* ok = box->m_pm.FindControl(L"confirm_btn");
    EXPECT_TRUE(ok->IsVisible());
    const RECT at = ok->GetPos();
    // OK's position is relative to the box: its top at 0 or below and its bottom within the box's
    // height.
    EXPECT_GE(at.top, 0);
    EXPECT_LE(at.bottom, window.bottom - window.top) << "OK is outside the box";
    // Adding the box's top gives OK's bottom on the screen, which must lie above the panel.
    EXPECT_LE(window.top + at.bottom, work.bottom) << "OK is off the screen";
    // A button squeezed to no height would count as visible yet show nothing.
    EXPECT_GT(at.bottom - at.top, 0);

    auto* view = static_cast<CContainerUI*>(box->m_pm.FindControl(L"MessageScroll"));
    ASSERT_NE(view, nullptr) << "the text has no scrolling view";
    auto* text = static_cast<CLabelUI*>(box->m_pm.FindControl(L"MessageText"));
    RECT padding = text->GetTextPadding();
    box->m_pm.GetDPIObj()->Scale(&padding);
    const RECT shown = view->GetPos();
    RECT label = text->GetPos();
    const SIZE needed = CRenderEngine::GetTextSize(&box->m_pm, text->GetText(), text->GetFont(),
                                                   text->GetTextStyle() | DT_WORDBREAK,
                                                   label.right - label.left - padding.left - padding.right);
    // The label is tall enough for every wrapped line: the box scrolls the text instead of
    // clipping it.
    EXPECT_GE(label.bottom - label.top - padding.top - padding.bottom, needed.cy) << "the text is cut off";
    // The label runs past the view's bottom; without this, a text that fitted would pass the
    // scrolling checks below without any scrolling.
    EXPECT_GT(label.bottom, shown.bottom) << "the text fits: nothing to scroll";
    // OK sits at most 16 pixels, scaled, below the view rather than far down the box.
    EXPECT_LE(at.top, shown.bottom + box->m_pm.GetDPIObj()->Scale(16)) << "OK is not right below the text";

    host->KeyDown(duikey::kVkEnd);
    host->Render();
    label = text->GetPos();
    // After End the label's inner bottom is at or above the view's bottom, so the last line shows.
    EXPECT_LE(label.bottom - padding.bottom, shown.bottom) << "the last line cannot be scrolled to";
    // And it lies no more than half the text's height above it, so the scroll did not run far past
    // the end.
    EXPECT_GE(label.bottom - padding.bottom, shown.bottom - padding.bottom - needed.cy / 2);
    const LONG end = label.top;
    // A wheel step of 1 at the view's centre must move the text back down from where End left it.
    host->Wheel((shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2, 1);
    host->Render();
    EXPECT_GT(text->GetPos().top, end) << "the wheel does not scroll the text";
    // OK is outside the scrolled view, so the wheel must leave it where it was.
    EXPECT_EQ(ok->GetPos().top, at.top) << "OK moved with the text";
}

// 80 refused entries or one 5,000-character name: the box keeps to the screen's work area at
// each scale and the text scrolls inside it.
TEST_F(SecondaryWindows, MessageBoxStaysInsideTheWorkArea)
{
    // Held for the whole test; its destructor restores the screen even when an assertion ends the
    // test early.
    SmallScreen screen;
    struct Case {
        const char* what;
        std::wstring text;
        int dpi;
    };
    const Case cases[] = {
        {"80 lines", EightyRefusedEntries(), 96},
        {"80 lines, scaled", EightyRefusedEntries(), 144},
        {"one long name", std::wstring(5000, L'N'), 96},
        {"one long name, scaled", std::wstring(5000, L'N'), 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool seen = false;
        driver.Then([&] {
            CMsgWnd* box = ModalDriver::Find<CMsgWnd>(L"MsgWnd");
            ASSERT_NE(box, nullptr);
            seen = true;
            CheckTallBox(box);
            ModalDriver::Click(box, L"confirm_btn");
        });
        EXPECT_EQ(CMsgWnd::MessageBox(nullptr, L"", c.text.c_str(), c.dpi, 0, CMsgWnd::kConfirmOnly), 1);
        EXPECT_TRUE(seen);
    }
}

// Return closes a notice as OK, on a short box and on one taller than the screen, and never
// answers a question; Escape is the close button's in both; a focused button keeps Return.
TEST_F(SecondaryWindows, MessageBoxAnswersReturnAndEscape)
{
    SmallScreen screen;
    constexpr int kNotice = CMsgWnd::kConfirmOnly;
    constexpr int kQuestion = CMsgWnd::kConfirmCancel;
    constexpr int kStays = -1;  // the key leaves the box open
    struct Case {
        const char* what;
        std::wstring text;
        int mode;
        UINT key;
        const wchar_t* focused;
        int result;
    };
    // Return answers a notice as OK but leaves a question open unless a button has the focus;
    // Escape gives 0 in every mode.
    const Case cases[] = {
        {"notice, Return", L"The file could not be imported.", kNotice, duikey::kVkReturn, nullptr, 1},
        {"notice, Escape", L"The file could not be imported.", kNotice, duikey::kVkEscape, nullptr, 0},
        {"tall notice, Return", EightyRefusedEntries(), kNotice, duikey::kVkReturn, nullptr, 1},
        {"tall notice, Escape", EightyRefusedEntries(), kNotice, duikey::kVkEscape, nullptr, 0},
        {"question, Return", L"Delete the selected profile?", kQuestion, duikey::kVkReturn, nullptr, kStays},
        {"tall question, Return", EightyRefusedEntries(), kQuestion, duikey::kVkReturn, nullptr, kStays},
        {"question, Escape", L"Delete the selected profile?", kQuestion, duikey::kVkEscape, nullptr, 0},
        {"question, Cancel focused, Return", L"Delete it?", kQuestion, duikey::kVkReturn, L"cancel_btn", 0},
        {"question, OK focused, Return", L"Delete it?", kQuestion, duikey::kVkReturn, L"confirm_btn", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool stayed = false;
        driver.Then([&] {
            CMsgWnd* box = ModalDriver::Find<CMsgWnd>(L"MsgWnd");
            ASSERT_NE(box, nullptr);
            // Rendered before the key so the layout and any focus given below are in place when
            // the key arrives.
            auto* host = static_cast<CUIHostOffscreen*>(box->GetHost());
            host->Render();
            // Giving a button the focus hands Return to it: Cancel then answers 0 and OK 1.
            if (c.focused != nullptr) box->m_pm.FindControl(c.focused)->SetFocus();
            host->KeyDown(c.key);
            host->KeyUp(c.key);
            // Queued behind whatever the key posted: a box the key left open is closed with its
            // close button.
            const HWND shown = box->GetHWND();
            // shown is a local of the outer callback and is gone when this one runs, so it is
            // copied; stayed lives in the test body, so a reference is fine.
            driver.Then([&stayed, shown] {
                // The key already closed the box: the handle is dead and stayed stays false.
                if (!IsWindow(shown)) return;
                stayed = true;
                // closebtn answers 0, which is why a question the key left open still returns 0.
                ModalDriver::Click(ModalDriver::Find<CMsgWnd>(L"MsgWnd"), L"closebtn");
            });
        });
        const int result = CMsgWnd::MessageBox(nullptr, L"", c.text.c_str(), 96, 0, c.mode);
        // Dispatches everything still queued once MessageBox has returned, so nothing from this
        // row is left for the next.
        MSG pending{};
        while (PeekMessageW(&pending, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&pending);
        if (c.result == kStays) {
            EXPECT_TRUE(stayed) << "the key answered the question";
            EXPECT_EQ(result, 0);
        } else {
            EXPECT_FALSE(stayed) << "the key did not close the box";
            EXPECT_EQ(result, c.result);
        }
    }
}

// An owner near the screen's edge, or partly off it: its box is moved back into the work area.
TEST_F(SecondaryWindows, MessageBoxOverAnOwnerAtTheScreensEdgeStaysInTheWorkArea)
{
    SmallScreen screen;
    const RECT work = SmallScreen::kWork;
    // A bare window class whose procedure is the default one, used only as an owner for the box to
    // be placed against.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"EdgeOwner";
    RegisterClassExW(&wc);
    struct Case {
        const char* what;
        RECT owner;
    };
    const Case cases[] = {
        {"bottom right corner", {1100, 900, 1400, 1100}},
        {"top left, partly off", {-250, -150, 150, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND owner = CreateWindowExW(0, L"EdgeOwner", L"", WS_POPUP | WS_VISIBLE, c.owner.left, c.owner.top,
                                     c.owner.right - c.owner.left, c.owner.bottom - c.owner.top, nullptr, nullptr,
                                     nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
        ASSERT_TRUE(IsWindowVisible(owner));
        driver.Then([&] {
            CMsgWnd* box = ModalDriver::Find<CMsgWnd>(L"MsgWnd");
            ASSERT_NE(box, nullptr);
            RECT window{};
            GetWindowRect(box->GetHWND(), &window);
            // Moving the box must not resize it: it keeps the layout's 380-pixel width at 96 dpi.
            EXPECT_EQ(window.right - window.left, 380);
            EXPECT_GE(window.left, work.left);
            EXPECT_GE(window.top, work.top);
            EXPECT_LE(window.right, work.right);
            EXPECT_LE(window.bottom, work.bottom);
            ModalDriver::Click(box, L"confirm_btn");
        });
        EXPECT_EQ(CMsgWnd::MessageBox(owner, L"", L"The file could not be imported.", 96, 0, CMsgWnd::kConfirmOnly), 1);
        // Each row's owner is destroyed after its box returns, so the next row starts with only
        // its own owner.
        DestroyWindow(owner);
    }
}

// With a responder set, MessageBox is expected to open no box: the responder receives text, title
// and a standard message-box type, and its IDOK or IDCANCEL comes back as 1 or 0.
TEST_F(SecondaryWindows, MessageBoxAnswersThroughTheResponderInTests)
{
    std::wstring text, title;
    UINT type = 0;
    int answer = IDOK;
    // Records the last call's arguments and returns whatever answer holds at that moment.
    UISetMessageBoxResponder([&](HWND, const std::wstring& t, const std::wstring& c, UINT u) {
        text = t;
        title = c;
        type = u;
        return answer;
    });
    // A text id is translated before it reaches the responder, a null title arrives empty, and
    // mode 1 arrives as MB_OKCANCEL.
    EXPECT_EQ(CMsgWnd::MessageBox(nullptr, nullptr, L"export_erro_text", 96, 1, 1), 1);
    EXPECT_EQ(text, L"The file could not be exported.");
    EXPECT_EQ(title, L"");
    EXPECT_EQ(type, static_cast<UINT>(MB_OKCANCEL));
    answer = IDCANCEL;
    // A text that is no id is passed on unchanged, mode 0 arrives as MB_OK, and IDCANCEL becomes
    // 0.
    EXPECT_EQ(CMsgWnd::MessageBox(nullptr, L"T", L"plain words", 96, 0, 0), 0);
    EXPECT_EQ(text, L"plain words");
    EXPECT_EQ(type, static_cast<UINT>(MB_OK));
}

TEST_F(SecondaryWindows, MessageBoxDpiSetter)
{
    auto* box = new CMsgWnd;  // deletes itself with its window
    ASSERT_NE(box->Create(nullptr, L"msgwnd", duistyle::kPopup, duistyle::kExToolWindow), nullptr);
    // Started after Create, so only lines written by the SetDPI calls are captured.
    trace::Capture traces;
    box->SetDPI(144);
    EXPECT_EQ(box->GetDPI(), 144);
    EXPECT_EQ(box->m_pm.GetDPI(), 144);
    // 100 is refused and stored as 96, in the window and its paint manager alike; of the three
    // calls it is the only one that writes a trace line.
    box->SetDPI(100);
    EXPECT_EQ(box->GetDPI(), 96);
    EXPECT_EQ(box->m_pm.GetDPI(), 96);
    box->SetDPI(96);
    const std::vector<std::wstring> lines = traces.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], L"MSG_WND DPI SET ERROR");
    DestroyWindow(box->GetHWND());
}

class AboutWindow : public SecondaryWindows {
protected:
    // Creates the window visible at 800 × 572 and gives it version V0107, which the label shows as
    // "Software version: V0107".
    void Open()
    {
        ASSERT_NE(about.Create(nullptr, L"  ", duistyle::kPopup | duistyle::kVisible, duistyle::kExToolWindow, 0, 0,
                               800, 572),
                  nullptr);
        about.SetVersionText(L"V0107");
    }
    CUIHostOffscreen* Host() { return static_cast<CUIHostOffscreen*>(about.GetHost()); }
    // One window object for the fixture; the close test opens it again each time round its loop,
    // after the previous window was destroyed.
    CAboutWnd about;
};

TEST_F(AboutWindow, VersionLabelKeepsItsTextWhenTheLanguageChanges)
{
    Open();
    CControlUI* label = about.m_pm.FindControl(L"software_ver_label");
    EXPECT_EQ(label->GetText().Str(), L"Software version: V0107");
    Host()->Render();
    // A language holding only the title and the version prefix, the prefix changed to "Version ".
    CResourceManager::GetInstance()->LoadLanguage(
        LR"(<Language><Text id="about_title_text" value="Info"/><Text id="software_rev_text" value="Version "/></Language>)");
    // Sent, so the window has handled the change before the checks below.
    SendMessageW(about.GetHWND(), shell::kLanguageChangedMessage, 0, 0);
    // A non-empty dirty rect shows the window asked to be redrawn for the new texts.
    const RECT dirty = Host()->GetDirtyRect();
    EXPECT_GT(dirty.right - dirty.left, 0);
    EXPECT_EQ(about.m_pm.FindControl(L"about_title")->GetText().Str(), L"Info");
    // The title follows the new language, but the version label keeps the text it was given, old
    // prefix included.
    EXPECT_EQ(label->GetText().Str(), L"Software version: V0107");
}

TEST_F(AboutWindow, AltF4AndCloseEndOnlyTheWindowWithZero)
{
    for (bool altF4 : {true, false}) {
        Open();
        driver.Then([&] {
            if (altF4) {
                PostMessageW(about.GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
            } else {
                ModalDriver::Click(&about, L"closebtn");
            }
        });
        // Both routes end the modal loop with 0, destroy the window and leave no quit posted.
        EXPECT_EQ(about.ShowModal(), 0u);
        EXPECT_FALSE(IsWindow(about.GetHWND()));
        EXPECT_FALSE(QuitPosted());
    }
}

TEST_F(AboutWindow, MaximiseAndRestoreSwapTheirButtons)
{
    Open();
    CControlUI* maxbtn = about.m_pm.FindControl(L"maxbtn");
    CControlUI* restorebtn = about.m_pm.FindControl(L"restorebtn");
    // Made visible first so the click has a shown button to land on.
    maxbtn->SetVisible(true);
    ASSERT_TRUE(ModalDriver::Click(&about, L"maxbtn"));
    EXPECT_TRUE(IsZoomed(about.GetHWND()));
    // Maximised, the max button hides and the restore button shows; restoring swaps them back.
    EXPECT_FALSE(maxbtn->IsVisible());
    EXPECT_TRUE(restorebtn->IsVisible());
    ASSERT_TRUE(ModalDriver::Click(&about, L"restorebtn"));
    EXPECT_FALSE(IsZoomed(about.GetHWND()));
    EXPECT_TRUE(maxbtn->IsVisible());
    EXPECT_FALSE(restorebtn->IsVisible());
}

}  // namespace
