/*
 * Tests the UIEditText editing model without a window: filtered and length-limited typing, caret
 * moves and selection, deletion, the read-only refusal, and clamping numeric text into a range.
 * Each test builds its own control, so no state passes between them.
 */
#include <gtest/gtest.h>

#include "platform/dui/UIEditText.h"



TEST(UIEditText, typing_respects_max_chars_and_digits_only) {
    UIEditText e;
    e.SetMaxChar(6);
    e.SetNumberOnly(true);
    // With digits only and room for six, the letter is dropped and the rest goes in, so Insert
    // reports success even though not every character was kept.
    EXPECT_TRUE(e.Insert(L"12a3"));
    EXPECT_EQ(e.Text(), L"123");
    // After "123", only three of the five digits fit: "456" goes in, "78" is cut off, and Insert
    // still returns true.
    EXPECT_TRUE(e.Insert(L"45678"));
    EXPECT_EQ(e.Text(), L"123456");
    // The text is full at six characters, so nothing fits and Insert returns false.
    EXPECT_FALSE(e.Insert(L"9"));
    // Replacing a selection frees its room first.
    e.SetSel(0, 2);
    EXPECT_TRUE(e.Insert(L"99"));
    EXPECT_EQ(e.Text(), L"993456");
    // Neither tab nor carriage return passes the digit filter, so nothing is inserted.
    EXPECT_FALSE(e.Insert(L"\t\r"));
}

TEST(UIEditText, caret_selection_and_deletion) {
    UIEditText e;
    e.SetText(L"hello world");
    EXPECT_EQ(e.Caret(), 11u);
    e.MoveCaret(UIEditText::Move::WordLeft, true);
    EXPECT_EQ(e.SelectedText(), L"world");
    EXPECT_TRUE(e.Backspace());
    EXPECT_EQ(e.Text(), L"hello ");
    e.MoveCaret(UIEditText::Move::Home, false);
    EXPECT_TRUE(e.Delete());
    EXPECT_EQ(e.Text(), L"ello ");
    EXPECT_FALSE(e.Backspace());  // at the start
    e.SetSel(0, -1);
    EXPECT_EQ(e.SelectedText(), L"ello ");
    e.SetSel(-1, 0);
    EXPECT_FALSE(e.HasSelection());
    // An end past the text is clamped to its length, five here.
    e.SetSel(2, 100);
    EXPECT_EQ(e.SelectionStart(), 2);
    EXPECT_EQ(e.SelectionEnd(), 5);
    e.SetReadOnly(true);
    EXPECT_FALSE(e.Insert(L"x"));
    EXPECT_FALSE(e.Delete());
}

TEST(UIEditText, range_clamps_numbers_only) {
    struct Case {
        const wchar_t* text;
        const wchar_t* after;
    };
    // Each case is the text before and after ClampToRange. Text that is not a number ("12x") and
    // empty text stay as they are. A value too large for any integer still clamps to the maximum,
    // and leading zeros are dropped.
    const Case cases[] = {
        {L"70000", L"65535"}, {L"65535", L"65535"}, {L"-5", L"0"},
        {L"", L""},           {L"12x", L"12x"},     {L"99999999999999999999999", L"65535"},
        {L"007", L"7"},
    };
    for (const auto& c : cases) {
        UIEditText e;
        e.SetMaxChar(0);
        e.SetMinValue(0);
        e.SetMaxValue(65535);
        e.SetText(c.text);
        e.ClampToRange();
        EXPECT_EQ(e.Text(), c.after) << c.text;
    }
    UIEditText noRange;
    noRange.SetText(L"70000");
    // With no minimum or maximum set, ClampToRange returns false.
    EXPECT_FALSE(noRange.ClampToRange());
}

TEST(UIEditText, max_char_shortens_existing_text) {
    UIEditText e;
    e.SetText(L"abcdef");
    // Lowering the limit below the current length cuts the text to fit and keeps the caret inside
    // it.
    e.SetMaxChar(3);
    EXPECT_EQ(e.Text(), L"abc");
    EXPECT_LE(e.Caret(), 3u);
}
