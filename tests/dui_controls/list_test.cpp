/*
 * Tests CListUI on the gallery window. ListTest fills the macro list with 30 two-column rows
 * before each test, then renders and clears the notes so that each test counts only its own
 * notifications. The tests cover row layout under the header, selection by mouse and keys with
 * their notifications, scrolling, index bookkeeping on removal and insertion, rows built from
 * child controls, and combo rows left clean after a render.
 */
#include "gallery_fixture.h"

#include "platform/dui/UILabel.h"

namespace {

class ListTest : public GalleryTest {
protected:
    void SetUp() override {
        GalleryTest::SetUp();
        // Show page A and fill the macro list with 30 two-column rows of 30 pixels.
        m_list = Find<CListUI>(L"list_macros", DUI_CTR_LIST);
        ASSERT_NE(m_list, nullptr);
        for (int i = 0; i < 30; ++i) {
            auto* row = new CListTextElementUI;
            row->SetFixedHeight(30);
            m_list->Add(row);
            row->SetText(0, (L"macro_" + std::to_wstring(i)).c_str());
            row->SetText(1, L"Ctrl+A");
        }
        // Rendering lays out the new rows, so RowRect gives real positions; clearing afterwards
        // drops notifications caused by the filling.
        m_host->Render();
        m_notes.clear();
    }
    // Window-coordinate rectangle of row i as of the last layout.
    RECT RowRect(int i) { return m_list->GetItemAt(i)->GetPos(); }

    CListUI* m_list = nullptr;
};

}  // namespace

TEST_F(ListTest, rows_lie_under_the_header_and_columns_follow_it) {
    ASSERT_NE(m_list->GetHeader(), nullptr);
    EXPECT_EQ(m_list->GetCount(), 30);  // the header is not a row
    RECT header = m_list->GetHeader()->GetPos();
    EXPECT_EQ(RowRect(0).top, header.bottom);
    TListInfoUI* info = m_list->GetListInfo();
    ASSERT_EQ(info->nColumns, 2);
    EXPECT_EQ(info->rcColumn[0].right - info->rcColumn[0].left, 180);
    auto* row = static_cast<CListTextElementUI*>(m_list->GetItemAt(3)->GetInterface(DUI_CTR_LISTTEXTELEMENT));
    EXPECT_EQ(row->GetText(0).Str(), L"macro_3");
    EXPECT_EQ(row->GetText(1).Str(), L"Ctrl+A");
}

TEST_F(ListTest, gallery_renders_to_a_png) {
    // Kept beside the test binary for people to look at.
    auto* combo = Find<CComboUI>(L"combo_mode", DUI_CTR_COMBO);
    combo->SelectItem(1, false, false);
    Click(combo);
    m_list->SelectItem(4, false, false);
    m_host->Render();
    EXPECT_TRUE(m_host->WritePng("dui_gallery.png"));
    RECT box = combo->GetDropDownRect();
    // The open list paints over the list below it: its selected row has the selection colour.
    EXPECT_EQ(m_host->GetPixel(box.left + 2, box.top + 24 + 2), 0xFF3399FFu);
}

TEST_F(ListTest, click_selects_and_double_click_activates) {
    // Clicking the centre of row 2 sends one itemselect with wParam 2 and lParam -1, plus one
    // itemclick.
    POINT p = Center(RowRect(2));
    m_host->Click(p.x, p.y);
    EXPECT_EQ(m_list->GetCurSel(), 2);
    auto sel = Notes(L"itemselect");
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0].sender, L"list_macros");
    EXPECT_EQ(sel[0].wParam, 2u);
    EXPECT_EQ(sel[0].lParam, -1);
    EXPECT_EQ(Notes(L"itemclick").size(), 1u);
    m_host->DoubleClick(p.x, p.y);
    EXPECT_EQ(Notes(L"itemactivate").size(), 1u);
    EXPECT_EQ(Notes(L"itemselect").size(), 1u);  // same row: no new selection

    m_host->Render();
    RECT rc = RowRect(2);
    // Sampling one pixel in from the corner: the selected row has 0xFF0060C0, and its unselected
    // neighbour keeps 0xFF303030.
    EXPECT_EQ(m_host->GetPixel(rc.left + 1, rc.top + 1), 0xFF0060C0u);
    rc = RowRect(1);
    EXPECT_EQ(m_host->GetPixel(rc.left + 1, rc.top + 1), 0xFF303030u);

    // Down arrow moves on; Return activates.
    m_host->KeyDown(0x28);
    EXPECT_EQ(m_list->GetCurSel(), 3);
    m_host->KeyDown(0x0D);
    EXPECT_EQ(Notes(L"itemactivate").size(), 2u);
}

TEST_F(ListTest, scrolling_by_wheel_bar_and_ensure_visible) {
    RECT listRc = m_list->GetPos();
    EXPECT_GT(m_list->GetScrollRange().cy, 0);
    // A negative wheel delta scrolls down.
    m_host->Wheel(listRc.left + 20, listRc.top + 100, -1);
    EXPECT_GT(m_list->GetScrollPos().cy, 0);
    m_list->EnsureVisible(29);
    // Making the last row visible scrolls to the end of the range, and that row's bottom then lies
    // within the list.
    EXPECT_EQ(m_list->GetScrollPos().cy, m_list->GetScrollRange().cy);
    EXPECT_LE(RowRect(29).bottom, listRc.bottom);
    m_list->EnsureVisible(0);
    EXPECT_EQ(m_list->GetScrollPos().cy, 0);

    // The vertical bar made from the factory scrolls the list too.
    IScrollBarUI* bar = m_list->GetVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    auto* control = static_cast<CScrollBarUI*>(bar->AsControl()->GetInterface(L"ScrollBarControl"));
    ASSERT_NE(control, nullptr);
    // Clicking the second button of the list's own bar steps the list down from the top.
    POINT p = Center(control->GetButton2Rect());
    m_host->Click(p.x, p.y);
    EXPECT_GT(m_list->GetScrollPos().cy, 0);
}

TEST_F(ListTest, removal_and_insertion_keep_the_selection_consistent) {
    m_list->SelectItem(5, false, false);
    // Removing row 1, which comes before the selected row 5, moves the selection to 4. Inserting
    // at 0 moves it back to 5. The loop then checks that each row's stored index matches its
    // position.
    m_list->RemoveAt(1);
    EXPECT_EQ(m_list->GetCurSel(), 4);
    m_list->AddAt(new CListTextElementUI, 0);
    EXPECT_EQ(m_list->GetCurSel(), 5);
    for (int i = 0; i < m_list->GetCount(); ++i) {
        auto* item = static_cast<IListItemUI*>(m_list->GetItemAt(i)->GetInterface(DUI_CTR_LISTITEM));
        EXPECT_EQ(item->GetIndex(), i);
    }
    // Removing the selected row selects the row that moved into its place.
    auto* next = m_list->GetItemAt(6);
    m_list->RemoveAt(5);
    EXPECT_EQ(m_list->GetItemAt(m_list->GetCurSel()), next);
    // -1 clears the selection and says so.
    m_notes.clear();
    // SelectItem(-1) returns false, yet it clears the selection and sends exactly one itemselect.
    EXPECT_FALSE(m_list->SelectItem(-1));
    EXPECT_EQ(m_list->GetCurSel(), -1);
    EXPECT_EQ(Notes(L"itemselect").size(), 1u);
    m_list->RemoveAll();
    EXPECT_EQ(m_list->GetCount(), 0);
    EXPECT_EQ(m_list->GetCurSel(), -1);
}

TEST_F(ListTest, container_rows_select_through_their_children) {
    auto* actions = Find<CListUI>(L"list_actions", DUI_CTR_LIST);
    ASSERT_NE(actions, nullptr);
    // Each row holds a 60-pixel label and a numeric edit. All rows are named macro_action, so Saw
    // can pick out the row that was activated.
    for (int i = 0; i < 3; ++i) {
        auto* row = new CListContainerElementUI;
        row->SetName(L"macro_action");
        row->SetFixedHeight(30);
        row->SetChildVAlign(DT_VCENTER);
        actions->Add(row);
        auto* name = new CLabelUI;
        name->SetText(L"A");
        name->SetFixedWidth(60);
        row->Add(name);
        auto* delay = new CEditUI;
        delay->SetName(L"macro_delay");
        delay->SetFixedHeight(25);
        delay->SetMaxChar(6);
        delay->SetNumberOnly(true);
        delay->SetMinValue(0);
        delay->SetMaxValue(65535);
        row->Add(delay);
    }
    m_host->Render();
    RECT first = actions->GetItemAt(1)->GetPos();
    // The click lands on the label, not the row, yet the row must become selected.
    m_host->Click(first.left + 10, (first.top + first.bottom) / 2);  // on the label
    EXPECT_EQ(actions->GetCurSel(), 1);
    m_host->DoubleClick(first.left + 10, (first.top + first.bottom) / 2);
    EXPECT_TRUE(Saw(L"itemactivate", L"macro_action"));
    // SelectItemActivate both selects and activates, and returns true.
    EXPECT_TRUE(actions->SelectItemActivate(2));
    EXPECT_EQ(actions->GetCurSel(), 2);

    // Taking mouse input away from the list reaches its rows.
    actions->SetMouseEnabled(false);
    actions->SetMouseChildEnabled(false);
    // With both mouse flags off, the same click leaves the selection at 2.
    m_host->Click(first.left + 10, (first.top + first.bottom) / 2);
    EXPECT_EQ(actions->GetCurSel(), 2);
}

TEST_F(ListTest, a_closed_combo_leaves_no_layout_pending) {
    // Rows of a closed combo wanting a layout would have the window laid out and painted again
    // on every pass.
    auto* combo = Find<CComboUI>(L"combo_mode", DUI_CTR_COMBO);
    ASSERT_NE(combo, nullptr);
    ASSERT_GT(combo->GetCount(), 0);
    auto* row = new CListLabelElementUI;
    row->SetText(L"added");
    combo->Add(row);
    m_host->Render();
    // Every row, including the one just added, must have no update pending after the render; the
    // index is printed on failure.
    for (int i = 0; i < combo->GetCount(); ++i) EXPECT_FALSE(combo->GetItemAt(i)->IsUpdateNeeded()) << i;
}
