// The editable combo: selection rules, row bookkeeping, the in-place field; and its list row.
#include <memory>

#include "panel_fixture.h"
#include "panels/ComboEdit.h"
#include "platform/dui/UIHostOffscreen.h"

namespace {

class ComboEditTest : public ::testing::Test, public INotifyUI {
protected:
    void SetUp() override {
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
    }
    void Build(const wchar_t* xml, int w = 200, int h = 100) {
        m_pm.Init(nullptr, L"comboedit");
        CDialogBuilder builder;
        CControlUI* root = builder.Create(xml, nullptr, nullptr, &m_pm);
        ASSERT_NE(root, nullptr) << CDuiString(builder.GetLastErrorMessage()).Str().size();
        m_pm.AttachDialog(root);
        m_pm.AddNotifier(this);
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, w, h);
        m_host->Render();
        m_combo = dynamic_cast<CComboEditUI*>(m_pm.FindControl(L"combo"));
    }
    // A combo over rows A, B, C, D (C disabled) and a button to take the focus.
    void BuildCombo(const wchar_t* extra = L"") {
        std::wstring xml = std::wstring(L"<VerticalLayout><ComboEdit name=\"combo\" height=\"30\" ") + extra +
                           L"><ListLabelElement text=\"A\"/><ListLabelElement text=\"B\"/>"
                           L"<ListLabelElement text=\"C\" enabled=\"false\"/><ListLabelElement text=\"D\"/></ComboEdit>"
                           L"<Button name=\"other\" height=\"30\"/></VerticalLayout>";
        Build(xml.c_str());
        ASSERT_NE(m_combo, nullptr);
    }
    void TearDown() override {
        m_pm.RemoveNotifier(this);
        m_host.reset();
    }
    void Notify(TNotifyUI& msg) override {
        const std::wstring t = msg.sType.Str();
        if (t == L"itemselect" || t == L"textchanged" || t == L"return" || t == L"itemclick")
            m_notes.push_back(t + L":" + msg.pSender->GetName().Str() + L":" + std::to_wstring(msg.wParam) + L"," +
                              std::to_wstring(msg.lParam));
    }
    CPaintManagerUI m_pm;
    std::unique_ptr<CUIHostOffscreen> m_host;
    CComboEditUI* m_combo = nullptr;
    std::vector<std::wstring> m_notes;
};

TEST_F(ComboEditTest, SelectItemTable) {
    BuildCombo();
    struct Case {
        int index;
        bool result;
        int current;
        const wchar_t* text;
        size_t notes;
    } cases[] = {
        {1, true, 1, L"B", 1},
        {1, true, 1, L"B", 0},   // the current one: nothing sent
        {9, true, 3, L"D", 1},   // past the end: the last row
        {-1, false, 3, L"D", 0}, // refused: the selection stays
        {2, false, 3, L"D", 0},  // a disabled row
        {0, true, 0, L"A", 1},
    };
    for (const Case& c : cases) {
        m_notes.clear();
        EXPECT_EQ(m_combo->SelectItem(c.index), c.result) << c.index;
        EXPECT_EQ(m_combo->GetCurSel(), c.current) << c.index;
        EXPECT_EQ(m_combo->GetText().Str(), c.text) << c.index;
        EXPECT_EQ(m_notes.size(), c.notes) << c.index;
    }
    EXPECT_EQ(m_combo->GetToolTip().Str(), L"A");
    EXPECT_TRUE(static_cast<CListLabelElementUI*>(m_combo->GetItemAt(0))->IsSelected());
    // A row that is no list row cannot be chosen.
    m_combo->Add(new CControlUI());
    EXPECT_FALSE(m_combo->SelectItem(4));
    EXPECT_EQ(m_combo->GetCurSel(), 0);
    // Empty: nothing to choose.
    m_combo->RemoveAll();
    EXPECT_EQ(m_combo->GetCurSel(), -1);
    EXPECT_FALSE(m_combo->SelectItem(0));
}

TEST_F(ComboEditTest, RowBookkeepingKeepsTheSelectedRow) {
    BuildCombo();
    m_combo->SelectItem(1);  // B
    m_combo->RemoveAt(0);    // A goes: B is now 0
    EXPECT_EQ(m_combo->GetCurSel(), 0);
    auto* e = new CListLabelElementUI();
    e->SetText(L"E");
    m_combo->AddAt(e, 0);  // inserted before B
    EXPECT_EQ(m_combo->GetCurSel(), 1);
    EXPECT_EQ(m_combo->GetText().Str(), L"B");
    for (int i = 0; i < m_combo->GetCount(); ++i)
        EXPECT_EQ(static_cast<CListLabelElementUI*>(m_combo->GetItemAt(i))->GetIndex(), i);
    // Rows E, B, C(disabled), D with D selected; D goes: searching back passes C for B.
    m_combo->SelectItem(3);
    m_notes.clear();
    m_combo->RemoveAt(3);
    EXPECT_EQ(m_combo->GetCurSel(), 1);
    EXPECT_EQ(m_combo->GetText().Str(), L"B");
    // Removing the selected row selects the one that moved into its place.
    m_combo->RemoveAt(1);
    EXPECT_EQ(m_combo->GetCurSel(), 0);
    EXPECT_EQ(m_combo->GetText().Str(), L"E");
    EXPECT_TRUE(m_combo->SetItemIndex(m_combo->GetItemAt(0), 1));
    EXPECT_EQ(m_combo->GetCurSel(), 1);
}

TEST_F(ComboEditTest, WheelAndKeysMoveTheSelection) {
    BuildCombo(L"scrollselect=\"false\"");
    m_combo->SelectItem(0);
    m_host->Wheel(50, 15, -1);
    EXPECT_EQ(m_combo->GetCurSel(), 0);
    m_combo->SetScrollSelect(true);
    m_host->Wheel(50, 15, -1);
    EXPECT_EQ(m_combo->GetCurSel(), 1);
    m_host->Wheel(50, 15, -1);  // C is disabled: on to D
    EXPECT_EQ(m_combo->GetCurSel(), 3);
    m_host->Wheel(50, 15, 1);
    EXPECT_EQ(m_combo->GetCurSel(), 1);
    m_combo->SetFocus();
    m_host->KeyDown(0x24);  // Home
    EXPECT_EQ(m_combo->GetCurSel(), 0);
    m_host->KeyDown(0x23);  // End
    EXPECT_EQ(m_combo->GetCurSel(), 3);
}

TEST_F(ComboEditTest, TypingInTheFieldIsTheComboText) {
    BuildCombo();
    m_combo->SelectItem(1);
    m_notes.clear();
    EXPECT_EQ(m_combo->GetEditWnd(), nullptr);
    m_host->RButtonDown(40, 15);
    m_host->RButtonUp(40, 15);
    ASSERT_NE(m_combo->GetEditWnd(), nullptr);
    EXPECT_EQ(m_combo->GetEditWnd()->Edit().Text(), L"B");
    EXPECT_EQ(m_combo->GetEditWnd()->Edit().Caret(), 1u);
    m_host->TypeText(L"xy");
    EXPECT_EQ(m_combo->GetText().Str(), L"Bxy");
    EXPECT_EQ(m_combo->GetToolTip().Str(), L"Bxy");
    m_host->KeyDown(0x0D);
    EXPECT_EQ(m_notes, (std::vector<std::wstring>{L"textchanged:combo:0,0", L"textchanged:combo:0,0", L"return:combo:0,0"}));
    EXPECT_NE(m_combo->GetEditWnd(), nullptr);  // Enter leaves it open
    m_host->Render();
    m_host->Click(100, 45);  // the focus goes elsewhere: the field closes
    EXPECT_EQ(m_combo->GetEditWnd(), nullptr);
    EXPECT_EQ(m_combo->GetText().Str(), L"Bxy");
    TEventUI dbl;  // so does a double click
    dbl.Type = UIEVENT_DBLCLICK;
    dbl.pSender = m_combo;
    dbl.ptMouse = POINT{40, 15};
    m_combo->DoEvent(dbl);
    ASSERT_NE(m_combo->GetEditWnd(), nullptr);
    EXPECT_EQ(m_combo->GetEditWnd()->Edit().Text(), L"Bxy");
}

TEST_F(ComboEditTest, CtrlASelectsTheFieldsTextForTheNextKeys) {
    BuildCombo();
    m_combo->SelectItem(1);
    m_host->RButtonDown(40, 15);
    m_host->RButtonUp(40, 15);
    ASSERT_NE(m_combo->GetEditWnd(), nullptr);
    m_host->TypeText(L"xy");
    m_host->KeyDown(0x11);  // Ctrl
    m_host->KeyDown('A');
    m_host->KeyUp('A');
    m_host->KeyUp(0x11);
    EXPECT_EQ(m_combo->GetEditWnd()->Edit().SelectedText(), L"Bxy");
    m_host->Render();
    EXPECT_EQ(m_host->GetPixel(12, 15), 0xFF3399FFu) << "the selection is not drawn";
    m_host->TypeText(L"Q");
    EXPECT_EQ(m_combo->GetText().Str(), L"Q");
}

// While the field is open the keys are the field's: the arrows that walk the rows of a closed
// combo leave the row alone, and a text longer than the field scrolls to show the caret.
TEST_F(ComboEditTest, OpenFieldKeepsTheRowAndScrollsToTheCaret) {
    BuildCombo();
    m_combo->SelectItem(1);
    m_host->RButtonDown(40, 15);
    m_host->RButtonUp(40, 15);
    ASSERT_NE(m_combo->GetEditWnd(), nullptr);
    m_notes.clear();
    for (UINT key : {0x26u, 0x28u, 0x21u, 0x22u}) m_host->KeyDown(key);  // Up, Down, Page Up, Page Down
    EXPECT_EQ(m_combo->GetCurSel(), 1);
    EXPECT_TRUE(m_notes.empty());
    // In place of the text: blanks past the field's width, then two letters at the caret.
    m_host->KeyDown(0x11);  // Ctrl+A
    m_host->KeyDown('A');
    m_host->KeyUp('A');
    m_host->KeyUp(0x11);
    m_host->TypeText((std::wstring(60, L' ') + L"MW").c_str());
    m_host->Render();
    EXPECT_GT(m_combo->GetEditWnd()->GetScrollX(), 0);
    const RECT rc = m_combo->GetEditWnd()->CalcEditRect();
    int ink = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
            if (m_host->GetPixel(x, y) != m_host->GetPixel(rc.left, rc.top)) ++ink;
    EXPECT_GT(ink, 20) << "the letters at the caret are not drawn";
    m_host->KeyDown(0x24);  // Home: back to the start of the text
    m_host->Render();
    EXPECT_EQ(m_combo->GetEditWnd()->GetScrollX(), 0);
}

// The alignment of the combo's text never lets a long text wrap onto a second line.
TEST_F(ComboEditTest, AlignKeepsTheTextOnOneLine) {
    for (const wchar_t* align : {L"left", L"center", L"right"}) {
        m_host.reset();
        BuildCombo((std::wstring(L"align=\"") + align + L"\"").c_str());
        m_combo->SetAttribute(L"align", align);
        EXPECT_NE(m_combo->GetComboTextStyle() & DT_SINGLELINE, 0u) << align;
    }
}

TEST_F(ComboEditTest, AttributesAlignAndColours) {
    struct Case {
        const wchar_t* align;
        CComboEditWnd::Align field;
    } cases[] = {{L"right", CComboEditWnd::kAlignRight}, {L"center", CComboEditWnd::kAlignCenter},
                 {L"left", CComboEditWnd::kAlignLeft}};
    for (const Case& c : cases) {
        m_host.reset();
        BuildCombo((std::wstring(L"align=\"") + c.align + L"\"").c_str());
        m_host->RButtonDown(40, 15);
        ASSERT_NE(m_combo->GetEditWnd(), nullptr);
        EXPECT_EQ(m_combo->GetEditWnd()->GetAlign(), c.field) << c.align;
    }
    m_combo->SetAttribute(L"textcolor", L"#FF112233");
    const UICOLOR withHash = m_combo->GetTextColor();
    m_combo->SetAttribute(L"textcolor", L"FF112233");
    EXPECT_EQ(m_combo->GetTextColor(), withHash);
    EXPECT_EQ(withHash, 0xFF112233u);
    // Destroying the combo with its field open takes the field with it.
    m_pm.RemoveNotifier(this);
    m_host.reset();
}

TEST_F(ComboEditTest, RowReportsClicksOnReleaseAndLeavesMultiSelection) {
    Build(L"<VerticalLayout><List name=\"list\" multiselect=\"true\" header=\"hidden\">"
          L"<ComboEditContainerElement name=\"r0\" height=\"30\" normalimage=\"nothing.png\"/>"
          L"<ComboEditContainerElement name=\"r1\" height=\"30\"/></List></VerticalLayout>",
          200, 100);
    auto* r0 = dynamic_cast<CComboEditContainerElementUI*>(m_pm.FindControl(L"r0"));
    auto* r1 = dynamic_cast<CComboEditContainerElementUI*>(m_pm.FindControl(L"r1"));
    ASSERT_NE(r0, nullptr);
    EXPECT_EQ(r0->GetCount(), 1);  // built from its own layout
    EXPECT_EQ(r0->GetCustomAttribute(L"normalimage"), nullptr);
    auto rowNotes = [this] {
        std::vector<std::wstring> out;
        for (const auto& n : m_notes)
            if (n.find(L":r") != std::wstring::npos) out.push_back(n);
        return out;
    };
    m_host->LButtonDown(50, 15);
    EXPECT_TRUE(r0->IsSelected());
    EXPECT_TRUE(rowNotes().empty());
    m_host->LButtonUp(50, 15);
    EXPECT_EQ(rowNotes(), std::vector<std::wstring>{L"itemclick:r0:0,0"});
    auto ctrlPress = [](CControlUI* row) {
        TEventUI e;
        e.Type = UIEVENT_BUTTONDOWN;
        e.pSender = row;
        e.wKeyState = duikey::kMkControl | duikey::kMkLButton;
        e.ptMouse = POINT{50, (row->GetPos().top + row->GetPos().bottom) / 2};
        row->DoEvent(e);
    };
    ctrlPress(r1);
    EXPECT_TRUE(r0->IsSelected());
    EXPECT_TRUE(r1->IsSelected());
    ctrlPress(r0);  // a selected row leaves the multi-selection
    EXPECT_FALSE(r0->IsSelected());
    EXPECT_TRUE(r1->IsSelected());
}

}  // namespace
