// Layouts: fixed sizes, shares of the rest, padding, inset, child padding, alignment, float
// positions, automatic sizes, tiles, tabs and DPI scaling.
#include <gtest/gtest.h>

#include "dui_fixture.h"

using duitest::RectStr;
using duitest::SkinDir;
using duitest::Ui;

namespace {

// One row of the table: a label for the trace, a skin, the window size, and the rectangle each
// named control must get.
struct LayoutCase {
    const char* what;
    const wchar_t* xml;
    int cx, cy;
    std::vector<std::pair<const wchar_t*, RECT>> expect;
};

// Worked numbers for the first rows. Vertical: 100 less a's 20 leaves 80, split 40 and 40, so b is
// 20-60 and c is 60-100. Horizontal: 100 less 30 and 10 leaves 60 for b at 30-90. Inset 5,6,7,8
// leaves a box from 5,6 to 93,92; a takes 6-16, and the child padding of 4 starts b at 20. A child
// padding of 3,4,5,6 puts a at 3-23 across and 4-34 down, and b starts at 23 + 5 = 28.
TEST(Layout, PlacesChildrenAsTheTableSays) {
    SkinDir skin;
    // Centring 40 in 100 gives 30-70, and 20 in 100 gives 40-60. In the min and max row each share
    // is 50; a is cut to 20 and b is raised to its minimum of 70. The 30 freed by a is not given
    // to b, so 10 pixels stay empty. With two columns, 110 less the padding of 10 leaves two
    // columns of 50. Item size 30 fits 100 / 30 = 3 per row, so d wraps to the second row at 20.
    const LayoutCase cases[] = {
        {"vertical: fixed, then the rest shared equally",
         L"<VerticalLayout><Control name='a' height='20'/><Control name='b'/><Control name='c'/></VerticalLayout>",
         100, 100, {{L"a", {0, 0, 100, 20}}, {L"b", {0, 20, 100, 60}}, {L"c", {0, 60, 100, 100}}}},
        {"horizontal: fixed widths and a share",
         L"<HorizontalLayout><Control name='a' width='30'/><Control name='b'/><Control name='c' width='10'/></HorizontalLayout>",
         100, 50, {{L"a", {0, 0, 30, 50}}, {L"b", {30, 0, 90, 50}}, {L"c", {90, 0, 100, 50}}}},
        {"inset and child padding",
         L"<VerticalLayout inset='5,6,7,8' childpadding='4'><Control name='a' height='10'/><Control name='b'/></VerticalLayout>",
         100, 100, {{L"a", {5, 6, 93, 16}}, {L"b", {5, 20, 93, 92}}}},
        {"padding of a child",
         L"<HorizontalLayout><Control name='a' width='20' padding='3,4,5,6'/><Control name='b'/></HorizontalLayout>",
         100, 40, {{L"a", {3, 4, 23, 34}}, {L"b", {28, 0, 100, 40}}}},
        {"float at its position, taking no room",
         L"<VerticalLayout><Control name='f' float='true' pos='10,20,40,30'/><Control name='a'/></VerticalLayout>",
         100, 100, {{L"f", {10, 20, 40, 30}}, {L"a", {0, 0, 100, 100}}}},
        {"fixed width centred across a vertical layout",
         L"<VerticalLayout childalign='center'><Control name='a' width='40' height='10'/></VerticalLayout>",
         100, 100, {{L"a", {30, 0, 70, 10}}}},
        {"fixed height centred across a horizontal layout",
         L"<HorizontalLayout childvalign='vcenter'><Control name='a' width='10' height='20'/></HorizontalLayout>",
         100, 100, {{L"a", {0, 40, 10, 60}}}},
        {"min and max clamp the share",
         L"<HorizontalLayout><Control name='a' maxwidth='20'/><Control name='b' minwidth='70'/></HorizontalLayout>",
         100, 10, {{L"a", {0, 0, 20, 10}}, {L"b", {20, 0, 90, 10}}}},
        {"invisible children take no room",
         L"<VerticalLayout><Control name='a' height='30' visible='false'/><Control name='b' height='30'/></VerticalLayout>",
         100, 100, {{L"b", {0, 0, 100, 30}}}},
        {"tile: columns",
         L"<TileLayout columns='2' childpadding='10'><Control name='a' height='20'/><Control name='b' height='20'/><Control name='c' height='20'/></TileLayout>",
         110, 100, {{L"a", {0, 0, 50, 20}}, {L"b", {60, 0, 110, 20}}, {L"c", {0, 30, 50, 50}}}},
        {"tile: item size",
         L"<TileLayout itemsize='30,20'><Control name='a'/><Control name='b'/><Control name='c'/><Control name='d'/></TileLayout>",
         100, 100, {{L"a", {0, 0, 30, 20}}, {L"c", {60, 0, 90, 20}}, {L"d", {0, 20, 30, 40}}}},
        {"nested layouts",
         L"<VerticalLayout><HorizontalLayout height='40'><Control name='a' width='25'/><Control name='b'/></HorizontalLayout><Control name='c'/></VerticalLayout>",
         100, 100, {{L"a", {0, 0, 25, 40}}, {L"b", {25, 0, 100, 40}}, {L"c", {0, 40, 100, 100}}}},
    };
    for (const auto& c : cases) {
        // Names the failing case in every message, since all the cases run in one test.
        SCOPED_TRACE(c.what);
        // A fresh Ui per case, so no layout state carries over.
        Ui ui;
        ASSERT_TRUE(ui.Build(c.xml, c.cx, c.cy)) << std::string(ui.error.begin(), ui.error.end());
        for (auto& [name, rc] : c.expect) {
            CControlUI* ctl = ui.Find(name);
            ASSERT_NE(ctl, nullptr);
            EXPECT_EQ(RectStr(ctl->GetPos()), RectStr(rc)) << std::string(name, name + wcslen(name));
        }
    }
}

// Labels with autowidth take the width of their text, and rest starts where the two labels end, so
// its left equals the sum of their widths.
TEST(Layout, AutoWidthFollowsTheText) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<HorizontalLayout><Label name='s' text='ab' autowidth='true'/>"
                         L"<Label name='l' text='a much longer text' autowidth='true'/><Control name='rest'/></HorizontalLayout>",
                         400, 30));
    int ws = ui.Find(L"s")->GetWidth(), wl = ui.Find(L"l")->GetWidth();
    EXPECT_GT(ws, 0);
    EXPECT_GT(wl, ws * 3);
    EXPECT_EQ(ui.Find(L"rest")->GetPos().left, ws + wl);
    // A new text lays the row out again.
    ui.Find<CLabelUI>(L"s")->SetText(L"abcdefghij");
    ui.host->Render();
    EXPECT_GT(ui.Find(L"s")->GetWidth(), ws);
    EXPECT_EQ(ui.Find(L"rest")->GetPos().left, ui.Find(L"s")->GetWidth() + wl);
}

TEST(Layout, VisibilityChangeRelaysOut) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<VerticalLayout><Control name='a' height='30'/><Control name='b' height='30'/></VerticalLayout>", 100, 100));
    EXPECT_EQ(ui.Find(L"b")->GetPos().top, 30);
    // Hiding a frees its 30 pixels, and after the next Render b moves from 30 up to 0.
    ui.Find(L"a")->SetVisible(false);
    ui.host->Render();
    EXPECT_EQ(ui.Find(L"b")->GetPos().top, 0);
}

// selectedid picks page 1 at build time. With three pages, SelectItem refuses 3 and -1, which
// leaves page 2 from the call before.
TEST(Layout, TabShowsOnePageAndSwitches) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<TabLayout name='tab' selectedid='1'><Control name='p0'/><Control name='p1'/><Control name='p2'/></TabLayout>", 50, 50));
    auto* tab = ui.Find<CTabLayoutUI>(L"tab");
    EXPECT_EQ(tab->GetCurSel(), 1);
    EXPECT_FALSE(ui.Find(L"p0")->IsVisible());
    EXPECT_TRUE(ui.Find(L"p1")->IsVisible());
    EXPECT_EQ(RectStr(ui.Find(L"p1")->GetPos()), L"0,0,50,50");
    EXPECT_TRUE(tab->SelectItem(2));
    EXPECT_FALSE(tab->SelectItem(3));
    EXPECT_FALSE(tab->SelectItem(-1));
    EXPECT_EQ(tab->GetCurSel(), 2);
    ui.host->Render();
    EXPECT_TRUE(ui.Find(L"p2")->IsVisible());
    EXPECT_FALSE(ui.Find(L"p1")->IsVisible());
    EXPECT_EQ(RectStr(ui.Find(L"p2")->GetPos()), L"0,0,50,50");
    // Exactly one tabselect comes over these calls, so the refused selections send none.
    EXPECT_EQ(ui.rec.Count(L"tabselect", L"tab"), 1u);
    // Hit testing finds only the shown page.
    EXPECT_EQ(ui.pm.FindControl(POINT{10, 10}), ui.Find(L"p2"));
    // Moving and removing pages keeps the selection on the shown page.
    EXPECT_TRUE(tab->SetItemIndex(ui.Find(L"p2"), 0));
    // Moving p2 to index 0 gives the order p2, p0, p1, so the selection follows p2 to index 0.
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_TRUE(tab->RemoveAt(2));  // p1
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_TRUE(tab->RemoveAt(0));  // the shown page: the next one shows
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_TRUE(ui.Find(L"p0")->IsVisible());
}

// A page chosen with the pointer keeps the keyboard on what was clicked: the shown page's first
// field must not take it (a stray key would then type into it).
TEST(Layout, TabSwitchLeavesTheFocusWhereTheUserPutIt) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<VerticalLayout>"
                         L"<HorizontalLayout height='20'>"
                         L"<Option name='to0' width='40' group='g' bindtablayoutname='tab' bindtabindex='0'/>"
                         L"<Option name='to1' width='40' group='g' bindtablayoutname='tab' bindtabindex='1'/>"
                         L"</HorizontalLayout>"
                         L"<TabLayout name='tab'>"
                         L"<VerticalLayout name='p0'><Edit name='e0' height='20'/></VerticalLayout>"
                         L"<VerticalLayout name='p1'><Edit name='e1' height='20'/></VerticalLayout>"
                         L"</TabLayout></VerticalLayout>",
                         100, 100));
    // The option's binding selects page 1, while the focus stays on the option that was clicked.
    ui.Click(L"to1");
    EXPECT_EQ(ui.Find<CTabLayoutUI>(L"tab")->GetCurSel(), 1);
    EXPECT_EQ(ui.pm.GetFocus(), ui.Find(L"to1"));
    ui.Click(L"to0");
    EXPECT_EQ(ui.pm.GetFocus(), ui.Find(L"to0"));
    // A field of the page that goes away loses the keyboard, and no other field takes it.
    ui.Click(L"e0");
    ASSERT_EQ(ui.pm.GetFocus(), ui.Find(L"e0"));
    // A selection made from code rather than by a click still clears a focus left in the page that
    // is hidden.
    ui.Find<CTabLayoutUI>(L"tab")->SelectItem(1);
    EXPECT_EQ(ui.pm.GetFocus(), nullptr);
}

// SetDPI after the build, followed by a Render, scales the skin's values by dpi / 96: at 120 the
// inset of 4 becomes 5 and the height of 20 becomes 25. The values 100 and 0 read back as 96 and
// give the unscaled 4 and 20.
TEST(Layout, ScalesWithDpi) {
    SkinDir skin;
    struct Case { int dpi; int expectDpi; int height; int inset; };
    const Case cases[] = {{96, 96, 20, 4}, {120, 120, 25, 5}, {144, 144, 30, 6}, {192, 192, 40, 8},
                          {48, 48, 10, 2}, {72, 72, 15, 3}, {168, 168, 35, 7}, {100, 96, 20, 4}, {0, 96, 20, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        Ui ui;
        ASSERT_TRUE(ui.Build(L"<VerticalLayout inset='4,4,4,4'><Control name='a' height='20'/></VerticalLayout>", 200, 200));
        ui.pm.SetDPI(c.dpi);
        EXPECT_EQ(ui.pm.GetDPI(), c.expectDpi);
        ui.host->Render();
        RECT r = ui.Find(L"a")->GetPos();
        EXPECT_EQ(r.top, c.inset);
        EXPECT_EQ(r.bottom - r.top, c.height);
    }
}

// Scale rounds halves away from zero. At 120, 10 × 1.25 = 12.5 gives 13 and -10 gives -13; at 168,
// 17.5 gives 18; at 72, 7.5 gives 8. Values off the supported steps, such as 97 and -5, fall back
// to 96 and 100 percent.
TEST(Dpi, ScaleTable) {
    CDPI dpi;
    struct Case { int set; int got; int in; int out; int percent; };
    const Case cases[] = {{96, 96, 10, 10, 100}, {120, 120, 10, 13, 125}, {144, 144, 10, 15, 150},
                          {168, 168, 10, 18, 175}, {192, 192, 10, 20, 200}, {48, 48, 10, 5, 50},
                          {72, 72, 10, 8, 75}, {97, 96, 10, 10, 100}, {-5, 96, 7, 7, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(dpi.SetDPI(c.set), c.got);
        EXPECT_EQ(dpi.Scale(c.in), c.out);
        EXPECT_EQ(dpi.Scale(-c.in), -c.out);
        EXPECT_EQ(dpi.GetScale(), c.percent);
    }
    // At 144 each side of the rectangle scales by 1.5, so 2,4,6,8 becomes 3,6,9,12, and ScaleBack
    // divides, taking 15 back to 10.
    dpi.SetDPI(144);
    RECT r{2, 4, 6, 8};
    dpi.Scale(&r);
    EXPECT_EQ(RectStr(r), L"3,6,9,12");
    EXPECT_EQ(dpi.ScaleBack(15), 10);
}

// SetAllDPI is static and reaches every live manager; resetting to 96 at the end keeps later tests
// unscaled.
TEST(Layout, SetAllDpiReachesEveryManager) {
    CPaintManagerUI a, b;
    CPaintManagerUI::SetAllDPI(144);
    EXPECT_EQ(a.GetDPI(), 144);
    EXPECT_EQ(b.GetDPI(), 144);
    CPaintManagerUI::SetAllDPI(96);
}

// Three children of 60 make 180 pixels of content in a box of 100, so the range is 80. Each wheel
// notch scrolls by the step of 10, so two notches give 20: a moves to -20 and b moves from 60 to
// 40.
TEST(Layout, ContentTallerThanTheBoxScrolls) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<VerticalLayout name='list' scrollstepsize='10'><Control name='a' height='60'/>"
                         L"<Control name='b' height='60'/><Control name='c' height='60'/></VerticalLayout>", 100, 100));
    auto* list = ui.Find<CContainerUI>(L"list");
    EXPECT_EQ(list->GetScrollRange().cy, 80);
    // Wheel down twice: 20 pixels.
    ui.host->Wheel(50, 50, -1);
    ui.host->Wheel(50, 50, -1);
    EXPECT_EQ(list->GetScrollPos().cy, 20);
    EXPECT_EQ(ui.Find(L"a")->GetPos().top, -20);
    EXPECT_EQ(ui.Find(L"b")->GetPos().top, 40);
    // Up past the top stops at 0; down past the end stops at the range.
    for (int i = 0; i < 5; ++i) ui.host->Wheel(50, 50, 1);
    EXPECT_EQ(list->GetScrollPos().cy, 0);
    // EndDown jumps to the full range of 80, which brings c's bottom from 180 to 180 - 80 = 100,
    // the edge of the box.
    list->EndDown();
    EXPECT_EQ(list->GetScrollPos().cy, 80);
    EXPECT_EQ(ui.Find(L"c")->GetPos().bottom, 100);
    // The hit test follows the scrolled content.
    EXPECT_EQ(ui.pm.FindControl(POINT{50, 90}), ui.Find(L"c"));
    // Content that shrinks pulls the position back.
    ui.Find(L"c")->SetVisible(false);
    // Hiding c leaves 120 pixels of content and a range of 20, so the position of 80 is pulled
    // back to 20.
    ui.host->Render();
    EXPECT_EQ(list->GetScrollRange().cy, 20);
    EXPECT_EQ(list->GetScrollPos().cy, 20);
    EXPECT_GT(ui.rec.Count(L"scroll", L"list"), 0u);
}

// A scroll of 20 must shift the row and the controls two levels inside it by exactly 20 and keep
// every height. An offset applied twice on the way down would move deep by 40.
TEST(Layout, ScrollingMovesNestedPanelsByTheScrollOnly) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<VerticalLayout name='page' scrollstepsize='10'>"
                         L"<HorizontalLayout name='row' height='60'><VerticalLayout name='cell' width='50'>"
                         L"<Control name='deep' height='20'/><Control name='deeper' height='20'/></VerticalLayout>"
                         L"</HorizontalLayout><Control name='tail' height='100'/></VerticalLayout>",
                         100, 100));
    // Copied before the wheel so they can be compared afterwards.
    const RECT row = ui.Find(L"row")->GetPos();
    const RECT deep = ui.Find(L"deep")->GetPos();
    const RECT deeper = ui.Find(L"deeper")->GetPos();
    ui.host->Wheel(50, 50, -1);
    ui.host->Wheel(50, 50, -1);
    ASSERT_EQ(ui.Find<CContainerUI>(L"page")->GetScrollPos().cy, 20);
    // Every level moves up by the scroll and keeps its size.
    for (const auto& [name, before] : {std::pair{L"row", row}, {L"deep", deep}, {L"deeper", deeper}}) {
        const RECT now = ui.Find(name)->GetPos();
        EXPECT_EQ(now.top, before.top - 20) << std::wstring(name);
        EXPECT_EQ(now.bottom - now.top, before.bottom - before.top) << std::wstring(name);
    }
}

// A container that places none of its children, as a lazily laid-out panel may.
class HolderUI : public CContainerUI {
public:
    // Skips CContainerUI's placing of children: only the holder's own rectangle is set, and its
    // child is never placed.
    void SetPos(RECT rc, bool bNeedInvalidate) override { CControlUI::SetPos(rc, bNeedInvalidate); }
};

// The child that the holder never places must not make every UpdateLayout repaint the whole
// window. Invalidating a, which is 200 wide and 10 high, must leave a dirty rect of just
// 0,0,200,10.
TEST(Layout, AChildNoContainerPlacesCostsOnePassNotAWholeRepaintEachTime) {
    SkinDir skin;
    Ui ui;
    ASSERT_TRUE(ui.Build(L"<VerticalLayout name='root'><Control name='a' height='10'/></VerticalLayout>", 200, 100))
        << std::string(ui.error.begin(), ui.error.end());
    auto* holder = new HolderUI;
    ui.Find<CContainerUI>(L"root")->Add(holder);
    holder->Add(new CControlUI);
    // This first render takes the one layout pass that the newly added controls need.
    ui.host->Render();

    // Every later paint lays out first; a small change must stay a small repaint.
    ui.Find(L"a")->Invalidate();
    ui.pm.UpdateLayout();
    EXPECT_EQ(RectStr(ui.host->GetDirtyRect()), L"0,0,200,10");
}

}  // namespace
