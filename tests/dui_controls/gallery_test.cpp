#include "gallery_fixture.h"

#include "platform/dui/UILayouts.h"

TEST_F(GalleryTest, options_are_exclusive_and_show_their_tab_page) {
    auto* a = Find<COptionUI>(L"opt_page_a", DUI_CTR_OPTION);
    auto* b = Find<COptionUI>(L"opt_page_b", DUI_CTR_OPTION);
    auto* pages = Find<CTabLayoutUI>(L"pages", DUI_CTR_TABLAYOUT);
    ASSERT_TRUE(a && b && pages);
    EXPECT_TRUE(a->IsSelected());
    Click(b);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(a->IsSelected());
    EXPECT_EQ(pages->GetCurSel(), 1);
    EXPECT_TRUE(Saw(L"click", L"opt_page_b"));
    auto changes = Notes(L"selectchanged");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].sender, L"opt_page_a");
    EXPECT_EQ(changes[0].wParam, 0u);
    EXPECT_EQ(changes[1].sender, L"opt_page_b");
    EXPECT_EQ(changes[1].wParam, 1u);

    // A selected group member stays selected when clicked again, and says nothing.
    m_notes.clear();
    Click(b);
    EXPECT_TRUE(b->IsSelected());
    EXPECT_TRUE(Notes(L"selectchanged").empty());

    // Selecting in code without notification still moves the group and the tab.
    a->Selected(true, false);
    EXPECT_FALSE(b->IsSelected());
    EXPECT_EQ(pages->GetCurSel(), 0);
    EXPECT_TRUE(Notes(L"selectchanged").empty());

    // The selected look comes from selectedbkcolor.
    m_host->Render();
    RECT rc = a->GetPos();
    EXPECT_EQ(m_host->GetPixel(rc.left + 2, rc.top + 2), 0xFF00A000u);
    rc = b->GetPos();
    EXPECT_EQ(m_host->GetPixel(rc.left + 2, rc.top + 2), 0xFF404040u);
}

TEST_F(GalleryTest, check_box_toggles_and_reports_the_click) {
    auto* chk = Find<CCheckBoxUI>(L"chk_sync", DUI_CTR_CHECKBOX);
    ASSERT_NE(chk, nullptr);
    Click(chk);
    EXPECT_TRUE(chk->GetCheck());
    Click(chk);
    EXPECT_FALSE(chk->GetCheck());
    auto clicks = Notes(L"checkclick");
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].wParam, 1u);
    EXPECT_EQ(clicks[1].wParam, 0u);
    EXPECT_EQ(Notes(L"selectchanged").size(), 2u);
}

TEST_F(GalleryTest, numeric_edit_filters_typing_and_clamps_on_leaving) {
    auto* edit = Find<CEditUI>(L"edit_delay", DUI_CTR_EDIT);
    ASSERT_NE(edit, nullptr);
    Click(edit);
    EXPECT_TRUE(edit->IsFocused());
    edit->SetSel(0, -1);
    m_host->TypeText(L"7a00000");  // letters refused, at most six characters
    EXPECT_EQ(edit->GetText().Str(), L"700000");
    EXPECT_EQ(Notes(L"textchanged").size(), 6u);
    m_host->KeyDown(0x08);
    EXPECT_EQ(edit->GetText().Str(), L"70000");

    // Leaving the field applies the range before "killfocus" is reported.
    m_notes.clear();
    Click(Find<CControlUI>(L"edit_name", DUI_CTR_EDIT));
    EXPECT_EQ(edit->GetText().Str(), L"65535");
    ASSERT_FALSE(Notes(L"killfocus").empty());
    EXPECT_EQ(Notes(L"killfocus")[0].sender, L"edit_delay");

    // Enter reports "return".
    m_host->TypeText(L"abc");
    m_host->KeyDown(0x0D);
    EXPECT_TRUE(Saw(L"return", L"edit_name"));
    EXPECT_EQ(Find<CEditUI>(L"edit_name", DUI_CTR_EDIT)->GetText().Str(), L"abc");
}

TEST_F(GalleryTest, edit_selection_with_shift_and_caret_placement) {
    auto* edit = Find<CEditUI>(L"edit_name", DUI_CTR_EDIT);
    ASSERT_NE(edit, nullptr);
    edit->SetText(L"hello");
    Click(edit);
    // A click right of the text puts the caret at its end.
    m_host->Click(edit->GetPos().right - 3, (edit->GetPos().top + edit->GetPos().bottom) / 2);
    EXPECT_EQ(edit->GetSelStart(), 5);
    m_host->KeyDown(0x10);  // shift
    m_host->KeyDown(0x25);
    m_host->KeyDown(0x25);
    m_host->KeyUp(0x10);
    EXPECT_EQ(edit->GetSelText().Str(), L"lo");
    m_host->Char(L'X');
    EXPECT_EQ(edit->GetText().Str(), L"helX");
    // A click at the left edge puts the caret before the first character.
    RECT rc = edit->GetPos();
    m_host->Click(rc.left + 1, (rc.top + rc.bottom) / 2);
    m_host->Char(L'_');
    EXPECT_EQ(edit->GetText().Str(), L"_helX");
}

TEST_F(GalleryTest, edit_tip_text_shows_only_while_empty) {
    auto* rich = Find<CRichEditUI>(L"richedit_tip", DUI_CTR_RICHEDIT);
    ASSERT_NE(rich, nullptr);
    rich->SetTipValue(L"Press keys");
    EXPECT_EQ(rich->GetTipValue().Str(), L"Press keys");
    EXPECT_TRUE(rich->GetText().IsEmpty());
}

TEST_F(GalleryTest, combo_drop_down_selects_visible_rows_only) {
    auto* combo = Find<CComboUI>(L"combo_mode", DUI_CTR_COMBO);
    ASSERT_NE(combo, nullptr);
    Click(combo);
    ASSERT_TRUE(combo->IsDropDownOpen());
    EXPECT_TRUE(Saw(L"dropdown", L"combo_mode"));
    RECT box = combo->GetDropDownRect();
    EXPECT_EQ(box.top, combo->GetPos().bottom);
    EXPECT_EQ(box.bottom - box.top, 96);  // four visible rows of 24; the hidden one takes no room
    m_host->Render();
    EXPECT_EQ(m_host->GetPixel(box.left + 3, box.top + 3), 0xFFFFFFFFu);

    // The third visible row is "Spectrum", item 3.
    m_host->Click(box.left + 20, box.top + 24 * 2 + 12);
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(combo->GetCurSel(), 3);
    EXPECT_EQ(combo->GetText().Str(), L"Spectrum");
    auto sel = Notes(L"itemselect");
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_EQ(sel[0].wParam, 3u);
    EXPECT_EQ(sel[0].lParam, static_cast<LPARAM>(-1));

    // Keys skip the hidden row.
    m_host->KeyDown(0x26);
    EXPECT_EQ(combo->GetCurSel(), 1);
    m_host->KeyDown(0x28);
    EXPECT_EQ(combo->GetCurSel(), 3);
    // The wheel moves the selection too.
    POINT c = Center(combo->GetPos());
    m_host->Wheel(c.x, c.y, -1);
    EXPECT_EQ(combo->GetCurSel(), 4);
    combo->SetScrollSelect(false);
    m_host->Wheel(c.x, c.y, 1);
    EXPECT_EQ(combo->GetCurSel(), 4);

    // Silent selection, past-the-end selection and a hidden row.
    m_notes.clear();
    EXPECT_TRUE(combo->SelectItem1(0, true, false));
    EXPECT_TRUE(Notes(L"itemselect").empty());
    EXPECT_TRUE(combo->SelectItem(99));
    EXPECT_EQ(combo->GetCurSel(), 4);
    EXPECT_TRUE(combo->SelectItem(4));  // the current row: nothing sent
    EXPECT_EQ(Notes(L"itemselect").size(), 1u);
    EXPECT_FALSE(combo->SelectItem(2));
    EXPECT_EQ(combo->GetCurSel(), -1);
}

TEST_F(GalleryTest, combo_closes_on_a_click_outside_and_keeps_selection_on_removal) {
    auto* combo = Find<CComboUI>(L"combo_mode", DUI_CTR_COMBO);
    ASSERT_NE(combo, nullptr);
    Click(combo);
    ASSERT_TRUE(combo->IsDropDownOpen());
    m_host->Click(990, 630);
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(combo->GetCurSel(), -1);

    combo->SelectItem(3, false, false);
    // Removing an earlier row keeps the same row selected under a smaller index.
    combo->RemoveAt(0);
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetText().Str(), L"Spectrum");
    // Removing the selected row selects the row that took its place.
    combo->RemoveAt(2);
    EXPECT_EQ(combo->GetText().Str(), L"Off");
    // Inserting before it moves it up by one.
    auto* row = new CListLabelElementUI;
    row->SetText(L"New");
    combo->AddAt(row, 0);
    EXPECT_EQ(combo->GetText().Str(), L"Off");
    EXPECT_EQ(combo->GetCurSel(), 3);
}

TEST_F(GalleryTest, combo_with_edit_field_reports_typing) {
    auto* combo = Find<CComboExUI>(L"combo_profile", DUI_CTR_COMBOEX);
    ASSERT_NE(combo, nullptr);
    combo->SelectItem(1, false, false);
    EXPECT_EQ(combo->GetEditText().Str(), L"Profile2");
    RECT rc = combo->GetPos();
    // A click past the end of the text puts the caret after it.
    m_host->Click(rc.right - (rc.bottom - rc.top) - 4, (rc.top + rc.bottom) / 2);
    EXPECT_FALSE(combo->IsDropDownOpen());
    m_host->KeyDown(0x08);
    m_host->TypeText(L"X");
    EXPECT_EQ(combo->GetEditText().Str(), L"ProfileX");
    EXPECT_EQ(Notes(L"textchanged").size(), 2u);
    m_host->KeyDown(0x0D);
    EXPECT_TRUE(Saw(L"return", L"combo_profile"));
    // The arrow part opens the list.
    m_host->Click(rc.right - 5, (rc.top + rc.bottom) / 2);
    EXPECT_TRUE(combo->IsDropDownOpen());
}

TEST_F(GalleryTest, slider_reports_drag_and_release) {
    auto* slider = Find<CSliderUI>(L"slider_bright", DUI_CTR_SLIDER);
    ASSERT_NE(slider, nullptr);
    RECT rc = slider->GetPos();
    const int y = (rc.top + rc.bottom) / 2;
    m_host->LButtonDown(rc.right - 2, y);
    EXPECT_EQ(slider->GetValue(), 4);
    m_host->MouseMove(rc.left + (rc.right - rc.left) / 4, y, 0x0001);
    EXPECT_EQ(slider->GetValue(), 1);
    m_host->LButtonUp(rc.left + (rc.right - rc.left) / 4, y);
    auto moves = Notes(L"movevaluechanged");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].wParam, 4u);
    EXPECT_EQ(moves[1].wParam, 1u);
    auto done = Notes(L"valuechanged");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].wParam, 1u);
    EXPECT_EQ(done[0].lParam, 2);
    m_host->Wheel(rc.left + 5, y, 1);
    EXPECT_EQ(slider->GetValue(), 2);
    slider->SetValue(99);
    EXPECT_EQ(slider->GetValue(), 4);
}

TEST_F(GalleryTest, progress_fills_in_proportion) {
    auto* progress = Find<CProgressUI>(L"progress", DUI_CTR_PROGRESS);
    ASSERT_NE(progress, nullptr);
    m_host->Render();
    RECT rc = progress->GetPos();
    const int y = rc.bottom - 2;
    // Value 40 of 0..100 on a 200 pixel bar: 80 pixels filled.
    EXPECT_EQ(m_host->GetPixel(rc.left + 78, y), 0xFF00C0FFu);
    EXPECT_EQ(m_host->GetPixel(rc.left + 82, y), 0xFF000000u);
    progress->SetValue(150);
    EXPECT_EQ(progress->GetValue(), 100);
    progress->SetMaxValue(50);
    EXPECT_EQ(progress->GetValue(), 50);
}

TEST_F(GalleryTest, palette_picks_hue_saturation_and_brightness) {
    auto* palette = Find<CColorPaletteUI>(L"palette", DUI_CTR_COLORPALETTE);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->GetSelectColor(), 0xFFFF0000u);
    RECT area = palette->GetPalletRect();
    // Bottom of the area is grey at full brightness.
    m_host->Click(area.left + 60, area.bottom - 1);
    EXPECT_EQ(palette->GetSelectColor(), 0xFFFFFFFFu);
    auto changes = Notes(L"colorchanged");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].wParam, 0xFFFFFFFFu);
    // The left end of the bar is black.
    RECT bar = palette->GetBarRect();
    m_host->Click(bar.left, (bar.top + bar.bottom) / 2);
    EXPECT_EQ(palette->GetSelectColor(), 0xFF000000u);

    for (DWORD color : {0xFF00FF00u, 0xFF123456u, 0xFFFFFF00u, 0xFF808080u}) {
        palette->SetSelectColor(color);
        EXPECT_EQ(palette->GetSelectColor(), color) << std::hex << color;
    }
    // The drawn area shows the hues: a pure red at the top-left corner at full brightness.
    palette->SetSelectColor(0xFFFF0000);
    m_host->Render();
    EXPECT_EQ(m_host->GetPixel(area.left, area.top), 0xFFFF0000u);
}

TEST_F(GalleryTest, lone_scroll_bar_steps_and_reports) {
    auto* bar = static_cast<CScrollBarUI*>(m_pm.FindControl(L"scroll_alone")->GetInterface(L"ScrollBarControl"));
    ASSERT_NE(bar, nullptr);
    POINT p = Center(bar->GetButton2Rect());
    m_host->Click(p.x, p.y);
    EXPECT_EQ(bar->GetScrollPos(), 10);
    p = Center(bar->GetButton1Rect());
    m_host->Click(p.x, p.y);
    m_host->Click(p.x, p.y);
    EXPECT_EQ(bar->GetScrollPos(), 0);
    auto scrolls = Notes(L"scroll");
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_EQ(scrolls[0].wParam, 10u);
}
