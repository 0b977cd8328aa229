/*
 * Pins down CDuiString's behaviour: construction from text with a length or from null, assignment
 * from the string's own buffer, concatenation, ordering and locale-independent case folding,
 * clamped substrings and character access, search and replace, and Format with Windows-style
 * conversions. Format treats %s as wide text and %S as narrow UTF-8, which DuiTranslateWideFormat
 * maps onto the standard wide printf conversions.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/dui/CDuiString.h"

TEST(CDuiString, ConstructsFromTextLengthAndNull) {
    EXPECT_STREQ(CDuiString(L"abcdef", 3).GetData(), L"abc");
    // A length larger than the text stops at the terminator instead of reading past it.
    EXPECT_STREQ(CDuiString(L"ab", 10).GetData(), L"ab");
    const CDuiString null(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(null.IsEmpty());
    EXPECT_STREQ(null.GetData(), L"");
    CDuiString s(L"xyz");
    s.Empty();
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(CDuiString, AssignFromOwnBufferKeepsText) {
    CDuiString s(L"hello");
    // The right-hand pointer points into s's own buffer, so the text must be copied before the old
    // buffer is released.
    s = s.GetData() + 1;
    EXPECT_STREQ(s, L"ello");
    s.Assign(s.GetData(), 2);
    EXPECT_STREQ(s, L"el");
}

TEST(CDuiString, ConcatenationAndComparison) {
    CDuiString a(L"DPI_slider_");
    CDuiString b = a + L"3";
    EXPECT_STREQ(b, L"DPI_slider_3");
    EXPECT_STREQ((L"x" + a).GetData(), L"xDPI_slider_");
    b += L'!';
    EXPECT_EQ(b, L"DPI_slider_3!");
    EXPECT_TRUE(L"DPI_slider_3!" == b);
    EXPECT_NE(a, b);
    // operator< gives the strict ordering std::map relies on, so "a" comes first below.
    EXPECT_TRUE(a < b);
    std::map<CDuiString, int> m{{L"b", 2}, {L"a", 1}};
    EXPECT_EQ(m.begin()->second, 1);
}

TEST(CDuiString, CompareAndCompareNoCase) {
    const CDuiString s(L"Game_Start");
    EXPECT_EQ(s.Compare(L"Game_Start"), 0);
    EXPECT_NE(s.Compare(L"game_start"), 0);
    EXPECT_EQ(s.CompareNoCase(L"GAME_START"), 0);
    // The first eleven characters match without regard to case, and the shorter string sorts
    // first, giving a negative result.
    EXPECT_LT(s.CompareNoCase(L"game_startx"), 0);
    // A null argument compares as smaller than the non-empty text.
    EXPECT_GT(s.Compare(nullptr), 0);
    // Case folding follows Unicode whatever the process locale is.
    EXPECT_EQ(CDuiString(L"\u00C9t\u00C9").CompareNoCase(L"\u00E9T\u00E9"), 0);
    CDuiString greek(L"\u03B1\u03B2");
    greek.MakeUpper();
    EXPECT_STREQ(greek, L"\u0391\u0392");
}

TEST(CDuiString, SubstringsClampToText) {
    const CDuiString s(L"abcdef");
    EXPECT_STREQ(s.Left(2), L"ab");
    EXPECT_STREQ(s.Left(99), L"abcdef");
    EXPECT_STREQ(s.Mid(2), L"cdef");
    EXPECT_STREQ(s.Mid(2, 2), L"cd");
    EXPECT_STREQ(s.Mid(10, 2), L"");
    // A negative start is clamped to 0, so two characters from the beginning are taken.
    EXPECT_STREQ(s.Mid(-3, 2), L"ab");
    EXPECT_STREQ(s.Right(2), L"ef");
    EXPECT_STREQ(s.Right(-1), L"");
}

TEST(CDuiString, FindReverseFindReplace) {
    CDuiString s(L"a\\b\\c.json");
    EXPECT_EQ(s.Find(L'\\'), 1);
    EXPECT_EQ(s.Find(L'\\', 2), 3);
    EXPECT_EQ(s.Find(L".json"), 5);
    EXPECT_EQ(s.Find(L"zz"), -1);
    EXPECT_EQ(s.Find(L'a', 99), -1);
    EXPECT_EQ(s.ReverseFind(L'\\'), 3);
    EXPECT_EQ(s.Replace(L"\\", L"/"), 2);
    EXPECT_STREQ(s, L"a/b/c.json");
    // An empty pattern replaces nothing, returns 0 and leaves the text unchanged.
    EXPECT_EQ(s.Replace(L"", L"x"), 0);
    CDuiString grow(L"aa");
    // The search resumes after each inserted replacement, so "aa" yields two replacements and
    // "aaaa" rather than growing without end.
    EXPECT_EQ(grow.Replace(L"a", L"aa"), 2);
    EXPECT_STREQ(grow, L"aaaa");
}

TEST(CDuiString, CaseAndCharacterAccess) {
    CDuiString s(L"Ab1");
    s.MakeUpper();
    EXPECT_STREQ(s, L"AB1");
    s.MakeLower();
    EXPECT_STREQ(s, L"ab1");
    s.SetAt(0, L'X');
    // An index past the end is ignored rather than writing outside the text.
    s.SetAt(7, L'Y');
    EXPECT_STREQ(s, L"Xb1");
    EXPECT_EQ(s[1], L'b');
    // An index equal to the length, or a negative one, reads as L'\0'.
    EXPECT_EQ(s.GetAt(3), L'\0');
    EXPECT_EQ(s.GetAt(-1), L'\0');
}

TEST(CDuiString, FormatTakesWideStringsForPercentS) {
    CDuiString s;
    // The return value is the result's length: "7_03 wide|narrow|z|%" is 20 characters.
    EXPECT_EQ(s.Format(L"%d_%02d %s|%S|%c|%%", 7, 3, L"wide", "narrow", L'z'), 20);
    EXPECT_STREQ(s, L"7_03 wide|narrow|z|%");
    // 26 in %08X gives "0000001A", and 1 shifted left by 40 is 1099511627776 through the Windows
    // %I64d size prefix.
    s.Format(L"%08X %I64d %ls", 26u, static_cast<long long>(1) << 40, L"x");
    EXPECT_STREQ(s, L"0000001A 1099511627776 x");
}

TEST(CDuiString, FormatTakesNarrowTextAsUtf8) {
    CDuiString s;
    // The three narrow bytes decode to a single wide character, so the bracketed result is 3
    // characters long.
    EXPECT_EQ(s.Format(L"[%S]", "\xE9\xBC\xA0"), 3);
    EXPECT_STREQ(s, L"[\u9F20]");
    // A narrow text that is not UTF-8 fails the format instead of looping.
    EXPECT_EQ(s.Format(L"[%S]", "\xFF"), -1);
    // A failed format leaves the string empty as well as returning -1.
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CDuiString, FormatGrowsForLongResults) {
    const std::wstring big(5000, L'q');
    CDuiString s;
    // 5000 characters plus the two brackets give 5002, more than a small fixed buffer would hold.
    EXPECT_EQ(s.Format(L"<%s>", big.c_str()), 5002);
    EXPECT_EQ(s.Mid(1, 5000), CDuiString(big));
}

TEST(CDuiString, TranslatesFormatConventions) {
    // Windows conventions become standard wide ones: %s and %c gain l, %S, %hs and %C lose their
    // size letter, flags and precision are kept, %I64u becomes %llu and %I32d becomes %d.
    EXPECT_EQ(DuiTranslateWideFormat(L"%s %hs %ls %S %lS %c %C %-5.2s %I64u %I32d"),
              L"%ls %s %ls %s %ls %lc %c %-5.2ls %llu %d");
}
