// One update list row, built from the shipped row layout.
#include "platform/dui/UIlib.h"
#include "update/UpdateInfoListItemUI.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds one row from the layout XML through the dialog builder. The custom controls are
// registered and the resource path is set before Create, so the builder can make the row class and
// resolve the relative path. If the built control is not a CUpdateInfoListItemUI, dynamic_cast
// yields null and the second ASSERT fails.
class RowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterUpdateControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        pm.Init(nullptr, L"row");
        CDialogBuilder builder;
        CControlUI* built = builder.Create(L"XML\\CustomControlXML\\device_Update_list_item.xml", nullptr, nullptr, &pm);
        // Only the length of the builder's error message is streamed into the failure output.
        ASSERT_NE(built, nullptr) << builder.GetLastErrorMessage().Str().size();
        row.reset(dynamic_cast<CUpdateInfoListItemUI*>(built));
        ASSERT_NE(row, nullptr);
    }
    CControlUI* Child(const wchar_t* name) { return row->FindSubControl(name); }
    bool Shown(const wchar_t* name) { return Child(name)->IsVisible(); }
    // The check box is found by name and reached through its option interface, so a child without
    // that interface gives null here.
    COptionUI* Check() { return static_cast<COptionUI*>(Child(L"check_name_select")->GetInterface(DUI_CTR_OPTION)); }

    // pm is declared before row, so row is destroyed first, while its paint manager still exists.
    CPaintManagerUI pm;
    std::unique_ptr<CUpdateInfoListItemUI> row;
};

TEST_F(RowTest, EachStateSetsTextProgressMarkCheckAndColours)
{
    struct Case {
        int state;
        const wchar_t* text;
        bool progress;
        bool ok;
        bool check;
        UICOLOR colour;
        UICOLOR disabled;
    };
    // For each state, the table gives the status text id, whether both progress children show,
    // whether the ok mark shows, whether the check box is enabled, and two colour sets. The check
    // box is enabled only for states 1, 2 and 8. States 7, 0 and kRowNotChecked share the second
    // colour pair.
    const Case cases[] = {
        {1, L"NeedUpdateText", false, false, true, 0xFF0099FF, 0xFF0078C8},
        {2, L"NeedUpdateText", false, false, true, 0xFF0099FF, 0xFF0078C8},
        {3, L"DownloadWaitText", false, false, false, 0xFF0099FF, 0xFF0078C8},
        {4, L"DownloadIngText", true, false, false, 0xFF0099FF, 0xFF0078C8},
        {5, L"DownloadOkText", false, true, false, 0xFF0099FF, 0xFF0078C8},
        {6, L"UpdateIngText", true, false, false, 0xFF0099FF, 0xFF0078C8},
        {7, L"UpdateOkText", false, false, false, 0xFFFFFFFF, 0xFF666666},
        {8, L"UpdateFailText", false, false, true, 0xFF0099FF, 0xFF0078C8},
        {0, L"LessUpdateText", false, false, false, 0xFFFFFFFF, 0xFF666666},
        {kRowNotChecked, L"NotCheckedText", false, false, false, 0xFFFFFFFF, 0xFF666666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        row->SetState(c.state);
        EXPECT_EQ(row->GetState(), c.state);
        EXPECT_EQ(Child(L"update_status_text")->GetText().Str(), c.text);  // no language loaded: the id
        EXPECT_EQ(Shown(L"update_status_ing"), c.progress);
        // The spinner and the percentage text are expected to appear and disappear together.
        EXPECT_EQ(Shown(L"update_progress_value"), c.progress);
        EXPECT_EQ(Shown(L"update_status_ok"), c.ok);
        EXPECT_EQ(Check()->IsEnabled(), c.check);
        EXPECT_EQ(Check()->GetTextColor(), c.colour);
        EXPECT_EQ(Check()->GetSelectedTextColor(), c.colour);
        EXPECT_EQ(Check()->GetDisabledTextColor(), c.disabled);
    }
}

// A fresh row already holds state 0, so setting 0 again leaves the text empty instead of showing
// "LessUpdateText". State 9 is stored, as GetState shows, but the text that state 7 set stays in
// place.
TEST_F(RowTest, NewRowAtStateZeroAndStatesAboveEight)
{
    // A new row is already in state 0: setting it changes nothing.
    row->SetState(0);
    EXPECT_EQ(Child(L"update_status_text")->GetText().Str(), L"");
    row->SetState(7);
    row->SetState(9);
    EXPECT_EQ(row->GetState(), 9);
    EXPECT_EQ(Child(L"update_status_text")->GetText().Str(), L"UpdateOkText");
}

TEST_F(RowTest, ProgressNewVersionAndTick)
{
    row->SetState(4);
    // Entering state 4 shows "0%". SetProgress then writes the number followed by a percent sign,
    // so 42 gives "42%".
    EXPECT_EQ(Child(L"update_progress_value")->GetText().Str(), L"0%");
    row->SetProgress(42);
    EXPECT_EQ(Child(L"update_progress_value")->GetText().Str(), L"42%");
    row->SetState(5);
    EXPECT_FALSE(Shown(L"update_progress_value"));
    EXPECT_TRUE(Shown(L"update_status_ok"));

    row->SetNewVersionText(L"V0105");
    EXPECT_TRUE(Shown(L"updateRev"));
    EXPECT_EQ(row->GetNewVersionText().Str(), L"V0105");
    // An empty new-version text hides updateRev instead of showing a blank label.
    row->SetNewVersionText(L"");
    EXPECT_FALSE(Shown(L"updateRev"));

    row->SetOldVersionText(L"V0104");
    EXPECT_EQ(Child(L"OldRev")->GetText().Str(), L"V0104");
    row->SetNameText(L"mouse_name_text");
    EXPECT_EQ(Check()->GetText().Str(), L"mouse_name_text");
    row->SetChecked(true);
    EXPECT_TRUE(row->IsChecked());
    row->SetCheckEnabled(false);
    EXPECT_FALSE(Check()->IsEnabled());
}

// A row built without the layout has no children. State is still stored, but IsChecked stays false
// and the new-version text stays empty, because the controls that would hold them do not exist.
TEST(RowAlone, MissingChildrenMakeSettersDoNothing)
{
    CUpdateInfoListItemUI bare;
    bare.SetState(4);
    bare.SetProgress(10);
    bare.SetNewVersionText(L"x");
    bare.SetChecked(true);
    EXPECT_EQ(bare.GetState(), 4);
    EXPECT_FALSE(bare.IsChecked());
    EXPECT_TRUE(bare.GetNewVersionText().IsEmpty());
    EXPECT_EQ(std::wstring(bare.GetClass()), L"UpdateInfoListItemUI");
}

}  // namespace
