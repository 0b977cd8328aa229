// The edit field of a combo with one (the gallery's "combo_profile", rows Profile1 and Profile2)
// as a user types into it after one click: the keys act on the text as in any one-line edit and
// never walk the rows while the list is closed; a long text scrolls to keep the caret in view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gallery_fixture.h"

namespace {

constexpr UINT kShift = 0x10;
constexpr UINT kCtrl = 0x11;
constexpr UINT kLeft = 0x25;
constexpr UINT kUp = 0x26;
constexpr UINT kDown = 0x28;
constexpr UINT kHome = 0x24;
constexpr UINT kEnd = 0x23;
constexpr UINT kPageUp = 0x21;
constexpr UINT kPageDown = 0x22;

// One step of a user's typing: a key (with Shift or Ctrl held when given) or text.
struct Step {
    UINT vk = 0;
    UINT held = 0;
    const wchar_t* text = nullptr;
};
Step Key(UINT vk, UINT held = 0) { return Step{vk, held, nullptr}; }
Step Type(const wchar_t* text) { return Step{0, 0, text}; }

class ComboEditField : public GalleryTest {
protected:
    void SetUp() override {
        GalleryTest::SetUp();
        combo = Find<CComboExUI>(L"combo_profile", DUI_CTR_COMBOEX);
        ASSERT_NE(combo, nullptr);
        combo->SelectItem(1, false, false);
        m_notes.clear();
    }
    // The one click a user makes into the field, past the end of the text.
    void ClickIntoField() {
        const RECT rc = combo->GetPos();
        m_host->Click(rc.right - (rc.bottom - rc.top) - 4, (rc.top + rc.bottom) / 2);
        ASSERT_EQ(m_pm.GetFocus(), combo);
    }
    void Run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            if (s.text) {
                m_host->TypeText(s.text);
                continue;
            }
            if (s.held) m_host->KeyDown(s.held);
            m_host->KeyDown(s.vk);
            m_host->KeyUp(s.vk);
            if (s.held) m_host->KeyUp(s.held);
        }
    }
    // Pixels of the text colour (dark on the gallery's white) inside the text part.
    int InkInTextPart() {
        m_host->Render();
        const RECT rc = combo->GetPos();
        const int arrow = rc.bottom - rc.top;
        int ink = 0;
        for (int y = rc.top + 2; y < rc.bottom - 2; ++y)
            for (int x = rc.left + 4; x < rc.right - arrow; ++x)
                if ((m_host->GetPixel(x, y) & 0xFF) < 0x80) ++ink;
        return ink;
    }

    CComboExUI* combo = nullptr;
};

TEST_F(ComboEditField, KeysActOnTheTextAndNeverOnTheRows) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const wchar_t* text;
    };
    const std::vector<Case> cases = {
        {"Home moves the caret to the start", {Key(kHome), Type(L"A")}, L"AProfile2"},
        {"Shift+Home selects to the start", {Key(kHome, kShift), Type(L"B")}, L"B"},
        {"End after Home", {Key(kHome), Key(kEnd), Type(L"C")}, L"Profile2C"},
        {"Ctrl+A selects all: typing replaces it", {Key('A', kCtrl), Type(L"FPS")}, L"FPS"},
        {"Shift+Left selects characters", {Key(kLeft, kShift), Key(kLeft, kShift), Type(L"x")}, L"Profilx"},
        {"Up, Down and the page keys leave the text", {Key(kUp), Key(kDown), Key(kPageUp), Key(kPageDown), Type(L"D")},
         L"Profile2D"},
        {"Ctrl+A then Backspace empties it", {Key('A', kCtrl), Key(0x08)}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        combo->SelectItem(1, false, false);
        m_notes.clear();
        ClickIntoField();
        Run(c.steps);
        EXPECT_EQ(combo->GetEditText().Str(), c.text);
        EXPECT_EQ(combo->GetCurSel(), 1);
        EXPECT_TRUE(Notes(L"itemselect").empty());
        EXPECT_FALSE(combo->IsDropDownOpen());
        // Leaving the field: the next case starts from a fresh click.
        m_pm.SetFocus(nullptr);
    }
}

TEST_F(ComboEditField, TheWheelLeavesATextBeingEdited) {
    ClickIntoField();
    Run({Type(L"X")});
    const RECT rc = combo->GetPos();
    m_host->Wheel(rc.left + 10, (rc.top + rc.bottom) / 2, 1);
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetEditText().Str(), L"Profile2X");
    // Not being edited, the combo takes the wheel as before.
    m_pm.SetFocus(nullptr);
    m_host->Wheel(rc.left + 10, (rc.top + rc.bottom) / 2, 1);
    EXPECT_EQ(combo->GetCurSel(), 0);
}

TEST_F(ComboEditField, TheOpenListStillWalksItsRowsWithTheArrows) {
    const RECT rc = combo->GetPos();
    m_host->Click(rc.right - 5, (rc.top + rc.bottom) / 2);
    ASSERT_TRUE(combo->IsDropDownOpen());
    m_host->KeyDown(kUp);
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(combo->GetEditText().Str(), L"Profile1");
    EXPECT_EQ(Notes(L"itemselect").size(), 1u);
}

TEST_F(ComboEditField, LongTextScrollsToShowTheCaret) {
    ClickIntoField();
    // Blanks fill the field first: the only ink is what the scrolling brings into view.
    Run({Key('A', kCtrl), Type(std::wstring(60, L' ').c_str()), Type(L"MW")});
    EXPECT_GT(combo->GetEditScrollX(), 0);
    EXPECT_GT(InkInTextPart(), 30) << "the text at the caret is not drawn";
    // Home scrolls back to the start, where there are only blanks.
    Run({Key(kHome)});
    EXPECT_EQ(combo->GetEditScrollX(), 0);
    EXPECT_LT(InkInTextPart(), 30);
    // Leaving the field shows the text from its start again, with no selection.
    Run({Key(kEnd), Key(kHome, kShift)});
    EXPECT_GT(combo->GetEditSelEnd(), combo->GetEditSelStart());
    m_pm.SetFocus(nullptr);
    EXPECT_EQ(combo->GetEditScrollX(), 0);
    EXPECT_EQ(combo->GetEditSelEnd(), combo->GetEditSelStart());
}

TEST_F(ComboEditField, ThePointerPlacesTheCaretAndADoubleClickSelectsAll) {
    const RECT rc = combo->GetPos();
    const int y = (rc.top + rc.bottom) / 2;
    // The text part shows the text cursor; the arrow part the arrow.
    m_host->MouseMove(rc.left + 10, y);
    EXPECT_EQ(m_host->GetCursor(), UICursor::IBeam);
    m_host->MouseMove(rc.right - 3, y);
    EXPECT_EQ(m_host->GetCursor(), UICursor::Arrow);
    // A click at the very start of the text puts the caret before it.
    m_host->Click(rc.left + 1, y);
    Run({Type(L"A")});
    EXPECT_EQ(combo->GetEditText().Str(), L"AProfile2");
    m_host->DoubleClick(rc.left + 10, y);
    Run({Type(L"Z")});
    EXPECT_EQ(combo->GetEditText().Str(), L"Z");
    EXPECT_FALSE(combo->IsDropDownOpen());
}

}  // namespace
