// Macro handlers on a page with the shipped macro editor and key panel: what the user is asked,
// the editor's list and rows, the key lists rewritten after a deletion.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "device_io/UserNotices.h"
#include "handler_fixture.h"
#include "support/fs_faults.h"
#include "panels/KeySetControl.h"
#include "panels/MacroControl.h"
#include "platform/dui/UIList.h"
#include "platform/dui/UIMenu.h"
#include "shell/DeviceHook.h"
#include "shell/MainWndHandlers.h"

namespace {

using namespace handlertest;

// Each test gets a mouse page (kind 2) holding the macro editor and the key panel. The macro
// folder under root is created and the list loaded, so every test starts from an empty list.
class MacroHandlers : public HandlerFixture {
protected:
    void SetUp() override
    {
        HandlerFixture::SetUp();
        page = AddPage(2);
        editor = dynamic_cast<CMacroControlUI*>(AddPanel(page, L"MacroSetControlUI"));
        keys = dynamic_cast<CKeySetControlUI*>(AddPanel(page, L"KeySetControlUI"));
        ASSERT_TRUE(editor && keys);
        keys->Init();
        const std::string folder = root + "/macros/";
        std::filesystem::create_directories(folder);
        editor->SetMacroFolder(CDuiString(std::wstring(folder.begin(), folder.end()).c_str()));
        editor->LoadMacroList();
    }
    // Names is the editor's list of macros; Actions is the list of the selected macro's rows.
    CListUI* Names() { return static_cast<CListUI*>(editor->FindSubControl(L"macro_name_list")); }
    CListUI* Actions() { return static_cast<CListUI*>(editor->FindSubControl(L"macro_action_list")); }

    LogPage* page = nullptr;
    CMacroControlUI* editor = nullptr;
    CKeySetControlUI* keys = nullptr;
};

// The first box is answered IDCANCEL, so the first click adds nothing. The second click adds one
// macro to both the editor and the key panel. Each click shows message_text_28.
TEST_F(MacroHandlers, AddAsksAndFillsEditorAndKeyPanel)
{
    answers = {IDCANCEL};
    SendNamed(L"macro_btn_name_add", L"click");
    EXPECT_EQ(Names()->GetCount(), 0);
    SendNamed(L"macro_btn_name_add", L"click");
    EXPECT_EQ(Names()->GetCount(), 1);
    EXPECT_EQ(keys->GetMacroCount(), 1);
    EXPECT_EQ(BoxTexts(), (std::vector<std::wstring>{Text(L"message_text_28"), Text(L"message_text_28")}));
}

// Blank text is ignored with no box. A name already in the list is refused with message_text_5.
// "Fire" is accepted without a further box, since boxes still holds only the refusal.
TEST_F(MacroHandlers, RenameBlankDoesNothingDuplicateIsRefused)
{
    SendNamed(L"macro_btn_name_add", L"click");
    SendNamed(L"macro_btn_name_add", L"click");
    boxes.clear();
    Names()->SelectItem(0, false, false);
    CControlUI* name = editor->FindSubControl(L"macro_edit_macroname");
    name->SetText(L"   ");
    SendNamed(L"macro_btn_name_edit", L"click");
    EXPECT_TRUE(boxes.empty());
    name->SetText(L"MACRO_2");
    SendNamed(L"macro_btn_name_edit", L"click");
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"message_text_5")});
    name->SetText(L"Fire");
    SendNamed(L"macro_btn_name_edit", L"click");
    EXPECT_EQ(boxes.size(), 1u);
    auto* row = static_cast<CListTextElementUI*>(Names()->GetItemAt(0)->GetInterface(DUI_CTR_LISTTEXTELEMENT));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetText(0).Str(), L"Fire");
}

// One left_click inserts two rows and saves them, so reloading from the file shows the same two.
TEST_F(MacroHandlers, ClickRowsInsertDownAndUpAndSaveOnce)
{
    SendNamed(L"macro_btn_name_add", L"click");
    Names()->SelectItem(0, false, false);
    editor->LoadSelectedMacro();
    EXPECT_TRUE(wnd->OnMacroMenuCommand(L"left_click"));
    ASSERT_EQ(Actions()->GetCount(), 2);
    // Reloading shows what was saved: both rows.
    editor->ReloadCurrentMacro();
    EXPECT_EQ(Actions()->GetCount(), 2);
}

// Rows recorded or inserted into a macro whose folder went read-only: the file stays as it was
// and the user is told, once, where the macro could not be saved.
TEST_F(MacroHandlers, SaveIntoAReadOnlyFolderIsToldWithThePath)
{
    // The first insert creates the macro file, whose bytes are kept. The folder is then made
    // read-only, or the test skips.
    SendNamed(L"macro_btn_name_add", L"click");
    Names()->SelectItem(0, false, false);
    editor->LoadSelectedMacro();
    const std::wstring guid = Names()->GetItemAt(0)->GetUserData().Str();
    const std::string file = root + "/macros/" + std::string(guid.begin(), guid.end()) + ".mac";
    EXPECT_TRUE(wnd->OnMacroMenuCommand(L"left_click"));
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    test_support::FolderMount readOnly = test_support::FolderMount::ReadOnly(root + "/macros");
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    boxes.clear();
    // Earlier notices are drained so only the failed save's notice can show.
    user_notices::Take();

    EXPECT_TRUE(wnd->OnMacroMenuCommand(L"left_click"));
    // The editor shows four rows even though the file stays as it was.
    ASSERT_EQ(Actions()->GetCount(), 4);
    const std::wstring shown = std::filesystem::path(file).lexically_normal().wstring();
    const std::wstring expected = user_notices::Compose(Text(L"macro_save_erro_text"), {shown});
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); })) << "no box";
    // Pumping a few more rounds lets a duplicate box appear, so the exact compare below proves the
    // notice comes once.
    PumpUntil([] { return false; }, 5);
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{expected});
    EXPECT_EQ(expected, L"The macro could not be saved to " + shown + L".");
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), before);
}

// In a folder that went read-only every save the user asks for is told, the macro's and the
// macro list's alike, and the files stay as they were.
TEST_F(MacroHandlers, EverySaveTheUserAsksForInAReadOnlyFolderIsTold)
{
    SendNamed(L"macro_btn_name_add", L"click");
    Names()->SelectItem(0, false, false);
    editor->LoadSelectedMacro();
    // Saving first makes sure both the macro file and macro.config exist with content before the
    // folder turns read-only.
    SendNamed(L"macro_btn_save", L"click");
    const std::wstring guid = Names()->GetItemAt(0)->GetUserData().Str();
    const std::string file = root + "/macros/" + std::string(guid.begin(), guid.end()) + ".mac";
    const std::string list = root + "/macros/macro.config";
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string fileBefore = read(file), listBefore = read(list);
    ASSERT_FALSE(fileBefore.empty());
    ASSERT_FALSE(listBefore.empty());
    test_support::FolderMount readOnly = test_support::FolderMount::ReadOnly(root + "/macros");
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    PumpUntil([] { return false; }, 5);
    boxes.clear();
    user_notices::Take();

    const auto shown = [](const std::string& path) { return std::filesystem::path(path).lexically_normal().wstring(); };
    const std::wstring macroNotSaved = user_notices::Compose(Text(L"macro_save_erro_text"), {shown(file)});
    const std::wstring listNotSaved = user_notices::Compose(Text(L"macro_list_save_erro_text"), {shown(list)});
    EXPECT_EQ(listNotSaved, L"The macro list could not be saved to " + shown(list) + L".");
    struct Case {
        const char* name;
        const wchar_t* button;
        std::vector<std::wstring> boxes;
    };
    // Repeating each action checks that every attempt is told, not only the first.
    const Case cases[] = {
        {"save", L"macro_btn_save", {macroNotSaved}},
        {"save again", L"macro_btn_save", {macroNotSaved}},
        {"add", L"macro_btn_name_add", {Text(L"message_text_28"), listNotSaved}},
        {"add again", L"macro_btn_name_add", {Text(L"message_text_28"), listNotSaved}},
        {"rename", L"macro_btn_name_edit", {listNotSaved}},
        {"delete", L"macro_btn_name_sub", {Text(L"message_text_4"), listNotSaved}},
    };
    // The name field is set here so that the rename case has a new name to save.
    editor->FindSubControl(L"macro_edit_macroname")->SetText(L"Fire");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendNamed(c.button, L"click");
        // Waits for at least the expected boxes, then pumps more so any extra box fails the exact
        // compare.
        ASSERT_TRUE(PumpUntil([&] { return boxes.size() >= c.boxes.size(); })) << "no box";
        PumpUntil([] { return false; }, 5);
        EXPECT_EQ(BoxTexts(), c.boxes);
        boxes.clear();
    }
    // After two adds and a delete the list still holds one name, and neither file changed.
    EXPECT_EQ(Names()->GetCount(), 1);
    EXPECT_EQ(read(file), fileBefore);
    EXPECT_EQ(read(list), listBefore);
}

TEST_F(MacroHandlers, ActionRowMenuOpensAtTheRowAndItsChoiceEditsTheMacro)
{
    SendNamed(L"macro_btn_name_add", L"click");
    Names()->SelectItem(0, false, false);
    editor->LoadSelectedMacro();
    // Only an action row opens it.
    SendNamed(L"macro_name_list", L"itemactivate");
    EXPECT_TRUE(CMenuWnd::GetOpenMenus().empty());
    SendNamed(L"macro_action", L"itemactivate");
    ASSERT_EQ(CMenuWnd::GetOpenMenus().size(), 1u);
    // A second one replaces the first.
    SendNamed(L"MACRO_ACTION", L"itemactivate");
    PumpUntil([] { return CMenuWnd::GetOpenMenus().size() == 1; }, 1000);
    ASSERT_EQ(CMenuWnd::GetOpenMenus().size(), 1u);
    CMenuWnd* menu = CMenuWnd::GetOpenMenus().front();
    EXPECT_NE(menu->GetManager()->FindControl(L"redio_later_ignore_time"), nullptr);
    // Choosing right_click adds two rows and closes the menu; reloading shows they were saved.
    ASSERT_TRUE(menu->Choose(L"right_click"));
    ASSERT_TRUE(PumpUntil([&] { return Actions()->GetCount() == 2; }, 1000));
    EXPECT_TRUE(PumpUntil([] { return CMenuWnd::GetOpenMenus().empty(); }, 1000));
    // Saved: reloading shows both rows.
    editor->ReloadCurrentMacro();
    EXPECT_EQ(Actions()->GetCount(), 2);
}

TEST_F(MacroHandlers, MenuRecordingItemsInstallTheirHookMode)
{
    // With DISPLAY unset, installing the hook cannot grab the real keyboard.
    unsetenv("DISPLAY");  // no grab of the test machine's keyboard
    EXPECT_TRUE(wnd->OnMacroMenuCommand(L"redio_previous_ignore_time"));
    // The recording item installs hook mode 8 and starts recording. The stop button removes the
    // hook. Unknown commands return false.
    EXPECT_EQ(shell::CDeviceHook::Mode(), 8);
    EXPECT_TRUE(wnd->IsRecording());
    SendNamed(L"macro_btn_stopredio", L"click");
    EXPECT_FALSE(shell::CDeviceHook::IsInstalled());
    EXPECT_FALSE(wnd->OnMacroMenuCommand(L"about_menu"));
    EXPECT_FALSE(wnd->OnMacroMenuCommand(L"left_sideways"));
}

TEST_F(MacroHandlers, FailedDeleteTouchesNoProfile)
{
    // Nothing selected in an empty list: the editor deletes nothing, no key list is rewritten.
    SendNamed(L"macro_btn_name_sub", L"click");
    // The delete is refused with message_text_4, and the empty log shows no key list was
    // rewritten.
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"message_text_4")});
    EXPECT_TRUE(page->log.empty());
}

TEST(MacroKeys, DeletingAMacroRewritesTheKeysOnItAndAfterIt)
{
    // Kinds 0x70 and 0x71 here are macro assignments whose p1 is the macro index. left is the
    // plain assignment used for comparison.
    const KeyAssignment left{0, 0x10, 1, 0, 0};
    auto macro = [](std::uint8_t kind, std::uint8_t index) { return KeyAssignment{0, kind, index, 0, 0}; };
    std::vector<KeyInfo> keys = {{macro(0x70, 2), left}, {macro(0x71, 4), left}, {macro(0x70, 1), left},
                                 {left, left}};
    // Deleting macro 2: the key on macro 2 becomes left, the key on 4 moves to 3 keeping kind
    // 0x71, and the key on 1 stays. It returns true because something changed.
    ASSERT_TRUE(shell::RewriteMacroKeys(keys, 2));
    EXPECT_EQ(keys[0].current, left);
    EXPECT_EQ(keys[1].current.p1, 3);
    EXPECT_EQ(keys[1].current.kind, 0x71);
    EXPECT_EQ(keys[2].current.p1, 1);
    std::vector<KeyInfo> untouched = {{macro(0x70, 1), left}, {left, left}};
    // No key refers to macro 3 or a later one, so nothing is rewritten and it returns false.
    EXPECT_FALSE(shell::RewriteMacroKeys(untouched, 3));
}

}  // namespace
