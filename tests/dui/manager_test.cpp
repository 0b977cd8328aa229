// The paint manager: input routing, notifications, focus, timers, filters, lookups, fonts and
// language texts, driven through the off-screen host.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <thread>

#include "dui_fixture.h"

using duitest::SkinDir;
using duitest::Ui;

namespace {

// Holds three Buttons in document order, ok, off (disabled) and tabbtn, plus a label and the two
// pages of the tab; tabbtn is bound to page 1.
const wchar_t* kPanel =
    L"<VerticalLayout name='root'>"
    L"  <HorizontalLayout height='40'>"
    L"    <Button name='ok' text='OK' width='80'/>"
    L"    <Button name='off' text='Off' width='80' enabled='false'/>"
    L"    <Label name='lbl' text='label'/>"
    L"  </HorizontalLayout>"
    L"  <Button name='tabbtn' height='30' bindtablayoutname='tab' bindtabindex='1'/>"
    L"  <TabLayout name='tab'><Control name='p0'/><Control name='p1'/></TabLayout>"
    L"</VerticalLayout>";

TEST(Input, ClickSendsClickOnlyForAPressAndReleaseInside) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(kPanel, 300, 200));
    // windowinit reaches the root exactly once, so it is sent after the recorder joins in Build.
    EXPECT_EQ(ui.rec.Count(L"windowinit", L"root"), 1u);
    ui.Click(L"ok");
    EXPECT_EQ(ui.rec.Seq(), (std::vector<std::wstring>{L"click:ok"}));
    // Press inside, release outside: no click.
    POINT p = ui.Mid(L"ok");
    // A release at y 150 lands in the tab below the row, outside ok.
    ui.host->LButtonDown(p.x, p.y);
    ui.host->LButtonUp(p.x, 150);
    // A disabled button and a label click nothing.
    ui.Click(L"off");
    ui.Click(L"lbl");
    EXPECT_EQ(ui.rec.Seq(), (std::vector<std::wstring>{L"click:ok"}));
}

// Return and Space each give one click on the focused button, and a letter key gives none.
TEST(Input, KeysActivateTheFocusedButton) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(kPanel, 300, 200));
    ui.Find(L"ok")->SetFocus();
    EXPECT_EQ(ui.rec.Count(L"setfocus", L"ok"), 1u);
    ui.host->KeyDown(duikey::kVkReturn);
    ui.host->KeyDown(duikey::kVkSpace);
    ui.host->KeyDown(L'A');
    EXPECT_EQ(ui.rec.Seq(), (std::vector<std::wstring>{L"click:ok", L"click:ok"}));
    // Tab moves on to the next enabled button and takes focus off the first.
    ui.host->KeyDown(duikey::kVkTab);
    // Tab from ok passes over the disabled off and the label to reach tabbtn.
    EXPECT_EQ(ui.pm.GetFocus(), ui.Find(L"tabbtn"));
    EXPECT_EQ(ui.rec.Count(L"killfocus", L"ok"), 1u);
}

// The binding selects the page before the click is sent, so tabselect comes first in the sequence.
TEST(Input, ButtonBoundToATabSelectsItsPage) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(kPanel, 300, 200));
    ui.Click(L"tabbtn");
    EXPECT_EQ(ui.Find<CTabLayoutUI>(L"tab")->GetCurSel(), 1);
    EXPECT_EQ(ui.rec.Seq(), (std::vector<std::wstring>{L"tabselect:tab", L"click:tabbtn"}));
}

// Pixels are read after a Render. The button shows its blue bkcolor at y 20, with the white root
// below it at y 70. Hovering turns the button red with a hand cursor and pressing turns it green;
// moving off after the release brings back the blue and the arrow.
TEST(Input, HoverStateAndPixels) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<VerticalLayout bkcolor='#FFFFFFFF'><Button name='b' height='40' bkcolor='#FF0000FF' "
                         L"hotbkcolor='#FFFF0000' pushedbkcolor='#FF00FF00'/></VerticalLayout>", 100, 100));
    EXPECT_EQ(ui.host->GetPixel(50, 20), 0xFF0000FFu);
    EXPECT_EQ(ui.host->GetPixel(50, 70), 0xFFFFFFFFu);
    ui.host->MouseMove(50, 20);
    ui.host->Render();
    EXPECT_EQ(ui.host->GetPixel(50, 20), 0xFFFF0000u);
    EXPECT_EQ(ui.host->GetCursor(), UICursor::Hand);
    ui.host->LButtonDown(50, 20);
    ui.host->Render();
    EXPECT_EQ(ui.host->GetPixel(50, 20), 0xFF00FF00u);
    ui.host->LButtonUp(50, 20);
    ui.host->MouseMove(50, 70);
    ui.host->Render();
    EXPECT_EQ(ui.host->GetPixel(50, 20), 0xFF0000FFu);
    EXPECT_EQ(ui.host->GetCursor(), UICursor::Arrow);
}

TEST(Input, TooltipShowsOnHoverAndGoesOnLeaveClickAndKey) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<VerticalLayout name='root'><Button name='a' height='20' tooltip='Tip A'/>"
                         L"<Button name='b' height='20' tooltip='Tip B'/><Button name='n' height='20'/>"
                         L"</VerticalLayout>", 100, 100));
    const POINT a = ui.Mid(L"a"), b = ui.Mid(L"b"), n = ui.Mid(L"n");
    // Each control the pointer moves onto asks the host for a hover of its own.
    const int tracks = ui.host->HoverTrackCount();
    // A one-pixel move inside the same control does not ask again, so the two moves add one track.
    ui.host->MouseMove(a.x, a.y);
    ui.host->MouseMove(a.x + 1, a.y);
    EXPECT_EQ(ui.host->HoverTrackCount(), tracks + 1);
    EXPECT_EQ(ui.host->GetToolTip(), L"");
    // The tip waits for the hover event and is placed at the point the hover reported.
    ui.host->MouseHover(a.x + 1, a.y);
    EXPECT_EQ(ui.host->GetToolTip(), L"Tip A");
    EXPECT_EQ(ui.host->GetToolTipPoint().x, a.x + 1);
    EXPECT_TRUE(ui.pm.IsToolTipShown());

    // Onto another control: the old tip goes at once, the new one waits for its hover.
    ui.host->MouseMove(b.x, b.y);
    EXPECT_EQ(ui.host->GetToolTip(), L"");
    EXPECT_EQ(ui.host->HoverTrackCount(), tracks + 2);
    ui.host->MouseHover(b.x, b.y);
    EXPECT_EQ(ui.host->GetToolTip(), L"Tip B");

    // A control without a tooltip shows none.
    ui.host->MouseMove(n.x, n.y);
    ui.host->MouseHover(n.x, n.y);
    EXPECT_EQ(ui.host->GetToolTip(), L"");

    // A title and text of the program's replace the plain tooltip.
    ui.Find(L"b")->SetUserToolTitle(L"Key 2");
    ui.Find(L"b")->SetUserToolText(L"Forward");
    // Moving back onto b from n gives b a fresh hover, which now shows the title and text set by
    // the program.
    ui.host->MouseMove(b.x, b.y);
    ui.host->MouseHover(b.x, b.y);
    EXPECT_EQ(ui.host->GetToolTipTitle(), L"Key 2");
    EXPECT_EQ(ui.host->GetToolTip(), L"Forward");

    struct Case {
        const char* what;
        std::function<void()> act;
    };
    // The control-removed case comes last, since it takes a away and every case needs a.
    const Case goes[] = {
        {"leave", [&] { ui.host->MouseLeave(); }},
        {"click", [&] { ui.host->LButtonDown(a.x, a.y); ui.host->LButtonUp(a.x, a.y); }},
        {"right button", [&] { ui.host->RButtonDown(a.x, a.y); ui.host->RButtonUp(a.x, a.y); }},
        {"wheel", [&] { ui.host->Wheel(a.x, a.y, 1); }},
        {"key", [&] { ui.host->KeyDown(duikey::kVkShift); }},
        {"control removed", [&] { ui.Find<CContainerUI>(L"root")->Remove(ui.Find(L"a")); }},
    };
    for (const Case& c : goes) {
        SCOPED_TRACE(c.what);
        // Moving to n first makes the next move onto a a change of control, so a fresh hover shows
        // Tip A again before each action.
        ui.host->MouseMove(n.x, n.y);
        ui.host->MouseMove(a.x, a.y);
        ui.host->MouseHover(a.x, a.y);
        ASSERT_EQ(ui.host->GetToolTip(), L"Tip A");
        c.act();
        EXPECT_EQ(ui.host->GetToolTip(), L"");
        EXPECT_FALSE(ui.pm.IsToolTipShown());
    }
}

// menu is sent only for the button with menu='true'; the plain button's right click gives nothing
// the recorder keeps.
TEST(Input, RightClickSendsMenuWhenAsked) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<VerticalLayout><Button name='m' menu='true' height='20'/><Button name='n' height='20'/></VerticalLayout>", 100, 100));
    POINT m = ui.Mid(L"m"), n = ui.Mid(L"n");
    ui.host->RButtonDown(m.x, m.y);
    ui.host->RButtonUp(m.x, m.y);
    ui.host->RButtonDown(n.x, n.y);
    ui.host->RButtonUp(n.x, n.y);
    EXPECT_EQ(ui.rec.Seq(), (std::vector<std::wstring>{L"menu:m"}));
}

// The remover runs after the recorder, which Build added first, and takes ok out of its parent
// from inside the click it handles. The test expects ok to be unregistered and the focus ok took
// from the press to be cleared.
TEST(Notify, ControlRemovedByItsOwnClickHandlerIsDestroyedAfterwards) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(kPanel, 300, 200));
    struct Remover : INotifyUI {
        CPaintManagerUI* pm;
        void Notify(TNotifyUI& msg) override {
            if (msg.sType == CDuiString(L"click")) {
                auto* parent = static_cast<CContainerUI*>(msg.pSender->GetParent());
                parent->Remove(msg.pSender);
            }
        }
    } remover;
    remover.pm = &ui.pm;
    ui.pm.AddNotifier(&remover);
    ui.Click(L"ok");
    EXPECT_EQ(ui.pm.FindControl(L"ok"), nullptr);
    EXPECT_EQ(ui.pm.GetFocus(), nullptr);
    // The recorder saw the click before the control went.
    EXPECT_EQ(ui.rec.Count(L"click", L"ok"), 1u);
    ui.host->Render();
    // The remover is a local destroyed before ui, so it is taken off the manager before the test
    // returns.
    ui.pm.RemoveNotifier(&remover);
}

// The worker posts with the last argument true. Nothing arrives until ProcessPosted runs on the
// test thread, and the probe records which thread delivered it.
TEST(Notify, AsyncNotificationsFromAnotherThreadArriveOnTheUiThread) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(kPanel, 300, 200));
    std::thread::id uiThread = std::this_thread::get_id(), seen;
    struct Probe : INotifyUI {
        std::thread::id* seen;
        void Notify(TNotifyUI& msg) override {
            if (msg.sType == CDuiString(L"valuechanged")) *seen = std::this_thread::get_id();
        }
    } probe;
    probe.seen = &seen;
    ui.pm.AddNotifier(&probe);
    CControlUI* lbl = ui.Find(L"lbl");
    // The label is looked up before the thread starts, so the worker only passes the pointer
    // along.
    std::thread t([&] { ui.pm.SendNotify(lbl, L"valuechanged", 7, 0, true); });
    t.join();
    EXPECT_EQ(ui.rec.Count(L"valuechanged", L"lbl"), 0u);
    ui.host->ProcessPosted();
    EXPECT_EQ(ui.rec.Count(L"valuechanged", L"lbl"), 1u);
    EXPECT_EQ(seen, uiThread);
    // Taken off the manager for the same reason as the remover above.
    ui.pm.RemoveNotifier(&probe);
}

// The notification is posted for lbl and lbl is removed before ProcessPosted; the test expects the
// notification to be dropped and not delivered.
TEST(Notify, PostedNotificationOfAControlDestroyedMeanwhileIsDropped) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(kPanel, 300, 200));
    CControlUI* lbl = ui.Find(L"lbl");
    ui.pm.SendNotify(lbl, L"valuechanged", 0, 0, true);
    static_cast<CContainerUI*>(lbl->GetParent())->Remove(lbl);
    ui.host->ProcessPosted();
    EXPECT_EQ(ui.rec.Count(L"valuechanged", L"lbl"), 0u);
}

// Periods of 50 and 120 are armed from a worker. ok fires at 50, 100 and 150 and lbl fires at 120,
// so after 150 ms the order is ok, ok, lbl, ok.
TEST(Timers, ArmedFromAWorkerFireOnTheUiThreadAtTheirPeriod) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(kPanel, 300, 200));
    CControlUI* a = ui.Find(L"ok");
    CControlUI* b = ui.Find(L"lbl");
    std::thread t([&] {
        ui.pm.SetTimer(a, 1001, 50);
        ui.pm.SetTimer(b, 1002, 120);
    });
    t.join();
    ui.host->AdvanceTime(49);
    EXPECT_EQ(ui.rec.Count(L"timer", L"ok"), 0u);
    ui.host->AdvanceTime(1);
    EXPECT_EQ(ui.rec.Count(L"timer", L"ok"), 1u);
    ui.host->AdvanceTime(100);  // t=150: a at 100,150; b at 120
    EXPECT_EQ(ui.rec.Count(L"timer", L"ok"), 3u);
    EXPECT_EQ(ui.rec.Count(L"timer", L"lbl"), 1u);
    auto seq = ui.rec.Seq();
    EXPECT_EQ(seq, (std::vector<std::wstring>{L"timer:ok", L"timer:ok", L"timer:lbl", L"timer:ok"}));
    // wParam carries the control's own id.
    EXPECT_EQ(ui.rec.entries.back().wParam, 1001u);
    // Re-arming restarts the period; killing stops it.
    ui.pm.SetTimer(a, 1001, 500);
    ui.pm.KillTimer(b, 1002);
    ui.host->AdvanceTime(499);
    EXPECT_EQ(ui.rec.Count(L"timer", L"ok"), 3u);
    EXPECT_EQ(ui.rec.Count(L"timer", L"lbl"), 1u);
    // A destroyed control's timers go with it.
    static_cast<CContainerUI*>(a->GetParent())->Remove(a);
    // With lbl's timer killed and ok removed, no timer is left armed in either the host or the
    // manager.
    EXPECT_EQ(ui.host->ArmedTimerCount(), 0u);
    EXPECT_FALSE(ui.pm.HasTimers());
}

// lbl is removed first, then a worker still holding the pointer tries to arm a timer and post for
// it. SetTimer must refuse, and the post must never arrive, even after 100 ms.
TEST(Timers, AControlAlreadyDestroyedIsNeverArmed) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(kPanel, 300, 200));
    CControlUI* lbl = ui.Find(L"lbl");
    static_cast<CContainerUI*>(lbl->GetParent())->Remove(lbl);
    // A worker that still holds the pointer arms a timer and posts a notification.
    std::thread t([&] {
        EXPECT_FALSE(ui.pm.SetTimer(lbl, 1, 10));
        ui.pm.SendNotify(lbl, L"valuechanged", 0, 0, true);
    });
    t.join();
    EXPECT_EQ(ui.host->ArmedTimerCount(), 0u);
    ui.host->AdvanceTime(100);
    EXPECT_EQ(ui.rec.Count(L"valuechanged", L"lbl"), 0u);
}

// No skin is needed, since one bare control is the root. The timer is set while no host exists,
// and the host made afterwards arms it, so it fires after 10 ms.
TEST(Timers, ArmedBeforeTheHostAreArmedWhenItAttaches) {
    CPaintManagerUI pm;
    CControlUI* c = new CControlUI();
    c->SetName(L"c");
    pm.AttachDialog(c);
    duitest::Recorder rec;
    pm.AddNotifier(&rec);
    pm.SetTimer(c, 5, 10);
    CUIHostOffscreen host(pm, 10, 10);
    host.AdvanceTime(10);
    EXPECT_EQ(rec.Count(L"timer", L"c"), 1u);
}

// The filter counts only left-button presses. With handled set, the press never reaches the button
// and the first click sends no click; once handled is cleared, the second click does.
TEST(Filters, MessageFilterSeesAndCanSwallowInput) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(kPanel, 300, 200));
    struct Swallow : IMessageFilterUI {
        int seen = 0;
        bool swallow = true;
        LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool& handled) override {
            if (uMsg == duimsg::kLButtonDown) {
                ++seen;
                handled = swallow;
            }
            return 0;
        }
    } f;
    ui.pm.AddMessageFilter(&f);
    ui.Click(L"ok");
    EXPECT_EQ(f.seen, 1);
    EXPECT_EQ(ui.rec.Count(L"click", L"ok"), 0u);
    f.swallow = false;
    ui.Click(L"ok");
    EXPECT_EQ(ui.rec.Count(L"click", L"ok"), 1u);
    ui.pm.RemoveMessageFilter(&f);
}

// FindSubControlByName searches only below the control given, so ok, outside the tab, is not
// found. FindSubControlByClass counts matches in document order from 0, so ButtonUI index 1 is
// off.
TEST(Lookup, ByNameSubtreeAndClass) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(kPanel, 300, 200));
    CControlUI* tab = ui.Find(L"tab");
    EXPECT_EQ(ui.pm.FindSubControlByName(tab, L"p1"), ui.Find(L"p1"));
    EXPECT_EQ(ui.pm.FindSubControlByName(tab, L"ok"), nullptr);
    EXPECT_EQ(ui.pm.FindControl(L"nope"), nullptr);
    EXPECT_EQ(ui.pm.FindSubControlByClass(ui.pm.GetRoot(), L"ButtonUI", 1), ui.Find(L"off"));
    EXPECT_EQ(ui.pm.FindSubControlsByClass(ui.pm.GetRoot(), L"ButtonUI").size(), 3u);
    // Renaming re-registers.
    ui.Find(L"lbl")->SetName(L"renamed");
    // After the rename, the old name no longer finds the label and the new name does.
    EXPECT_EQ(ui.pm.FindControl(L"lbl"), nullptr);
    EXPECT_NE(ui.pm.FindControl(L"renamed"), nullptr);
}

TEST(Fonts, IdsSharedAndOwn) {
    CPaintManagerUI a, b;
    // The last argument true makes font 4 shared, so manager b sees it, while font 3 belongs to a
    // alone.
    a.AddFont(3, L"Own", 20, true, false, false);
    a.AddFont(4, L"Shared", 11, false, true, false, true);
    EXPECT_EQ(a.GetFontInfo(3)->sFontName.Str(), L"Own");
    EXPECT_TRUE(a.GetFontInfo(3)->bBold);
    EXPECT_EQ(b.GetFontInfo(4)->sFontName.Str(), L"Shared");
    EXPECT_TRUE(b.GetFontInfo(4)->bUnderline);
    // Unknown ids give the default font.
    a.SetDefaultFont(L"Def", 14, false, false, false);
    EXPECT_EQ(a.GetFontInfo(99)->sFontName.Str(), L"Def");
    EXPECT_EQ(a.GetFontInfo(-1)->iSize, 14);
    // A skin's absurd size is held at the largest; none or a negative one gives the default.
    a.AddFont(5, L"Huge", INT_MAX, false, false, false);
    // INT_MAX is held at 1000, and -3 gives 12, a fixed size rather than the 14 of the default
    // font set just above.
    EXPECT_EQ(a.GetFontInfo(5)->iSize, 1000);
    a.AddFont(6, L"None", -3, false, false, false);
    EXPECT_EQ(a.GetFontInfo(6)->iSize, 12);
    // true drops the shared fonts, so b's id 4 falls back to b's default; false then drops a's own
    // font 3.
    a.RemoveAllFonts(true);
    EXPECT_EQ(b.GetFontInfo(4), b.GetDefaultFontInfo());
    a.RemoveAllFonts(false);
    EXPECT_EQ(a.GetFontInfo(3), a.GetDefaultFontInfo());
}

TEST(Language, ResourceTextFollowsTheLanguageFile) {
    SkinDir skin;
    // The Xml entry names the main skin file and the Text entry gives hello the text Hello.
    skin.Write("res.xml", "<Res><Xml name='XML_MAIN' path='main.xml'/><Text id='hello' value='Hello'/></Res>");
    skin.Write("lan_de.xml", "<Language><Text id='hello' value='Hallo'/><Text id='bye' value='Tsch\xC3\xBC\x73'/></Language>");
    skin.Write("lan_zh.xml", "<Language><Text id='hello' value='\xE4\xBD\xA0\xE5\xA5\xBD'/></Language>");
    auto* rm = CResourceManager::GetInstance();
    ASSERT_TRUE(rm->LoadResource(L"res.xml"));
    EXPECT_STREQ(rm->GetXmlPath(L"XML_MAIN"), L"main.xml");
    Ui ui;
    // With resourcetext='true' the label's text is an id resolved by the resource manager, while
    // the plain label shows hello as written.
    ASSERT_TRUE(ui.Build(L"<VerticalLayout><Label name='t' resourcetext='true' text='hello'/>"
                         L"<Label name='plain' text='hello'/></VerticalLayout>", 100, 100));
    EXPECT_EQ(ui.Find(L"t")->GetText().Str(), L"Hello");
    // After SetLanguage and the German load, ReloadText pushes the new text into the label, and
    // the plain label keeps hello.
    rm->SetLanguage(L"Deutsch");
    ASSERT_TRUE(rm->LoadLanguage(L"lan_de.xml"));
    rm->ReloadText();
    EXPECT_EQ(ui.Find(L"t")->GetText().Str(), L"Hallo");
    EXPECT_EQ(ui.Find(L"plain")->GetText().Str(), L"hello");
    // No ReloadText follows this load, yet the label already shows the new text.
    ASSERT_TRUE(rm->LoadLanguage(L"lan_zh.xml"));
    EXPECT_EQ(ui.Find(L"t")->GetText().Str(), L"\x4F60\x597D");
    EXPECT_EQ(rm->GetText(L"bye"), nullptr);  // the old language's texts are gone
    // A missing file keeps the texts loaded before.
    EXPECT_FALSE(rm->LoadLanguage(L"nothere.xml"));
    EXPECT_EQ(ui.Find(L"t")->GetText().Str(), L"\x4F60\x597D");
    // An id without a text shows the id.
    ui.Find(L"t")->SetText(L"unknown_id");
    EXPECT_EQ(ui.Find(L"t")->GetText().Str(), L"unknown_id");
    // The query interface answers first; an empty answer lets the loaded texts apply.
    struct Q : IQueryControlText {
        // Returns an empty string for every id except hello, so all other ids fall through to the
        // loaded texts.
        LPCTSTR QueryControlText(LPCTSTR id, LPCTSTR) override { return std::wstring(id) == L"hello" ? L"Q" : L""; }
    } q;
    rm->SetTextQueryInterface(&q);
    EXPECT_STREQ(rm->GetText(L"hello"), L"Q");
    // Cleared before q leaves scope.
    rm->SetTextQueryInterface(nullptr);
}

}  // namespace

// A disabled container shuts everything in it, whatever each child's own flag says, and gives
// every child its own state back when enabled again.
TEST(Input, DisabledContainerShutsItsSubtreeAndEnablingRestoresEachChild) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<VerticalLayout name='root' bkcolor='#FF000000'>"
                         L"  <HorizontalLayout name='bar' height='40'>"
                         L"    <Button name='on' width='80' bkcolor='#FF0000FF' hotbkcolor='#FFFF0000'/>"
                         L"    <Button name='off' width='80' enabled='false'/>"
                         L"    <Edit name='edit' width='80'/>"
                         L"  </HorizontalLayout>"
                         L"  <Button name='outside' height='30'/>"
                         L"</VerticalLayout>",
                         300, 100));
    CControlUI* bar = ui.Find(L"bar");
    // The edit has the focus and the pointer rests on the button when the bar is shut.
    ui.Click(L"edit");
    ASSERT_EQ(ui.pm.GetFocus(), ui.Find(L"edit"));
    const POINT on = ui.Mid(L"on");
    ui.host->MouseMove(on.x, on.y);
    ui.rec.entries.clear();
    // Disabling bar while the edit holds the focus must clear the focus with one killfocus and
    // mark on as disabled, though on's own flag was never touched.
    bar->SetEnabled(false);
    EXPECT_EQ(ui.pm.GetFocus(), nullptr);
    EXPECT_EQ(ui.rec.Count(L"killfocus", L"edit"), 1u);
    EXPECT_FALSE(ui.Find(L"on")->IsEnabled());
    ui.host->Render();
    // The pixel under on must be neither the hot red it had under the pointer nor its enabled
    // blue.
    EXPECT_NE(ui.host->GetPixel(on.x, on.y), 0xFFFF0000u) << "still drawn hot";
    EXPECT_NE(ui.host->GetPixel(on.x, on.y), 0xFF0000FFu) << "drawn as if enabled";

    ui.rec.entries.clear();
    // Clicks, typing, a SetFocus from code and Return must all give no notification and leave the
    // edit empty.
    ui.Click(L"on");
    ui.Click(L"edit");
    ui.host->TypeText(L"x");
    ui.Find(L"on")->SetFocus();  // nor can the program give it the focus
    ui.host->KeyDown(duikey::kVkReturn);
    EXPECT_EQ(ui.rec.Seq(), std::vector<std::wstring>{});
    EXPECT_EQ(ui.Find(L"edit")->GetText().Str(), L"");
    // Tab skips the whole bar.
    ui.host->KeyDown(duikey::kVkTab);
    // With every control in bar shut, Tab lands on outside.
    EXPECT_EQ(ui.pm.GetFocus(), ui.Find(L"outside"));

    // Enabling gives each child back its own flag: on is enabled again and off stays disabled.
    bar->SetEnabled(true);
    EXPECT_TRUE(ui.Find(L"on")->IsEnabled());
    EXPECT_FALSE(ui.Find(L"off")->IsEnabled());
    // y 90 lies below every button, so the pointer is off on and on draws in its plain blue.
    ui.host->MouseMove(on.x, 90);
    ui.host->Render();
    EXPECT_EQ(ui.host->GetPixel(on.x, on.y), 0xFF0000FFu);
    ui.rec.entries.clear();
    ui.Click(L"on");
    ui.Click(L"off");
    EXPECT_EQ(ui.rec.Seq(), std::vector<std::wstring>{L"click:on"});
}

// A button held down when its container is shut is released without a click.
TEST(Input, PressInAContainerShutMeanwhileClicksNothing) {
    // The press starts while bar is enabled and the release comes after bar is shut. The button
    // must send no click and lose its pushed state, even once bar is enabled again.
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<VerticalLayout><HorizontalLayout name='bar' height='40'>"
                         L"<Button name='b' width='80'/></HorizontalLayout></VerticalLayout>",
                         200, 100));
    const POINT p = ui.Mid(L"b");
    ui.host->LButtonDown(p.x, p.y);
    ui.Find(L"bar")->SetEnabled(false);
    ui.host->LButtonUp(p.x, p.y);
    ui.Find(L"bar")->SetEnabled(true);
    EXPECT_EQ(ui.rec.Count(L"click", L"b"), 0u);
    EXPECT_FALSE(ui.Find(L"b")->GetState() & UISTATE_PUSHED);
}
