// Profile actions of the main window on a page with the shipped profile panel, over a private
// user folder: what the user is asked, what the files hold afterwards, what the page is told.
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstring>

#include "device_io/UserNotices.h"
#include "handler_fixture.h"
#include "support/fs_faults.h"
#include "panels/DeviceProfile.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIOption.h"

namespace {

using namespace handlertest;

// Every test starts with two profiles, Profile1 (id u0) and Profile2 (id u1), the first selected,
// and a page of kind 2 whose profile panel has loaded that list. The combo is both the panel's
// name field and its list, one row per list entry in list order.
class ProfileHandlers : public HandlerFixture {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, since root, AddPage and AddPanel used below come from
        // HandlerFixture.
        HandlerFixture::SetUp();
        user = root + "/user/";
        std::filesystem::create_directories(user);
        // The template holds a Device array with Light 7. A profile created from it can later be
        // told apart by finding that value in its file.
        Write(root + "/template.Json", R"({"Device":[{"Light":7}],"profilename":"T","profileUUID":"T"})");
        Json::Value list;
        // Each pass writes one list entry and a matching <id>.Json document whose name and id
        // agree with it. For example, i = 0 gives Profile1, u0 and the file u0.Json.
        for (int i = 0; i < 2; ++i) {
            Json::Value e;
            e["profilename"] = "Profile" + std::to_string(i + 1);
            e["profileUUID"] = "u" + std::to_string(i);
            list["profilelist"].append(e);
            Write(user + "u" + std::to_string(i) + ".Json",
                  R"({"profilename":"Profile)" + std::to_string(i + 1) + R"(","profileUUID":"u)" + std::to_string(i) + "\"}");
        }
        // profileselect is a zero-based index into profilelist, so 0 selects Profile1.
        list["profileselect"] = 0;
        // The list file holds compact JSON text even though it is named .ini.
        Write(user + "ProfileList.ini", Json::FastWriter().write(list));
        page = AddPage(2);
        // dynamic_cast yields null when the created panel is no CDeviceProfileUI. The ASSERT then
        // ends SetUp with a fatal failure and the test body does not run.
        panel = dynamic_cast<CDeviceProfileUI*>(AddPanel(page, L"DeviceProfileUI"));
        ASSERT_NE(panel, nullptr);
        panel->SetDeviceKind(2);
        // Widening copies each byte into a wchar_t, which keeps a path intact only while it is
        // ASCII.
        const std::wstring wuser(user.begin(), user.end());
        const std::wstring wtemplate = std::wstring(root.begin(), root.end()) + L"/template.Json";
        // The paths must be set before LoadProfileList, which reads the list and profile files
        // from the user folder.
        panel->SetPaths(wuser.c_str(), wtemplate.c_str());
        ASSERT_TRUE(panel->LoadProfileList());
        combo = static_cast<CComboExUI*>(panel->FindSubControl(L"device_profile_combo"));
    }
    // Binary mode writes the bytes with no newline translation. The temporary stream is flushed
    // and closed at the end of the statement.
    static void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    // A file that cannot be opened gives an empty string, because nothing is inserted from its
    // buffer.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // A text snapshot of the list file, compared before and after an action to show nothing was
    // written.
    std::string List() { return Read(user + "ProfileList.ini"); }
    void Click(const wchar_t* name) { SendNamed(name, L"click"); }

    // Ends in a slash, so file names are appended directly.
    std::string user;
    LogPage* page = nullptr;
    CDeviceProfileUI* panel = nullptr;
    CComboExUI* combo = nullptr;
};

TEST_F(ProfileHandlers, ResetAsksFirstAndKeepsSavedColoursWhenCancelled)
{
    // The reset removes this colours file from the data folder. It is made first so that both the
    // cancelled and the confirmed reset can be checked against it.
    const std::string colours = root + "/data/Dodaruvuri/color_option_info.config";
    std::filesystem::create_directories(root + "/data/Dodaruvuri");
    Write(colours, "saved");
    // Each entry of answers is used by one box in turn. Here the reset question (message_text_22)
    // is cancelled.
    answers = {IDCANCEL};
    Click(L"device_reset_btn");
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"message_text_22")});
    EXPECT_TRUE(std::filesystem::exists(colours));
    EXPECT_TRUE(page->log.empty());

    // Confirmed on a mouse: settings, macros and key table go to the device, the lock is released.
    wnd->SetKeyEditLock(false, false);
    // The second click finds no answer left to cancel it, so the reset goes ahead.
    Click(L"device_reset_btn");
    EXPECT_FALSE(std::filesystem::exists(colours));
    // The page log lists the device steps in the order they ran.
    EXPECT_EQ(page->Log(), "load, refresh, settings 001, macros, keys");
    EXPECT_TRUE(wnd->IsKeyEditSaved());
}

// Reset on a keyboard page (kind 1) with its own panel over the same user folder.
TEST_F(ProfileHandlers, KeyboardResetWithMacrosThatDoNotFitStops)
{
    auto* keyboard = AddPage(1);
    auto* kpanel = dynamic_cast<CDeviceProfileUI*>(AddPanel(keyboard, L"DeviceProfileUI"));
    // An empty template path is given, since this panel creates no profile.
    kpanel->SetPaths(CDuiString(std::wstring(user.begin(), user.end()).c_str()), L"");
    kpanel->LoadProfileList();
    // A macro write result of 3 is the case where the macros do not fit. The reset then ends
    // before the key table is written.
    keyboard->macroResult = 3;
    // The text is read in the current language and never used as a format.
    ASSERT_TRUE(CResourceManager::GetInstance()->LoadLanguage(
        L"<Language><Text id=\"message_text_16\" value=\"%s %d\"/><Text id=\"message_text_22\" value=\"r?\"/></Language>"));
    wnd->SetKeyEditLock(false, false);
    Click(L"device_reset_btn");
    // The second box reads "%s 3": only %d was replaced, by the result 3, and the %s stayed as
    // written.
    EXPECT_EQ(BoxTexts(), (std::vector<std::wstring>{L"r?", L"%s 3"}));
    // keys is missing from the log, because the reset stopped after the macros.
    EXPECT_EQ(keyboard->Log(), "load, refresh, settings 001, macros");
    EXPECT_FALSE(wnd->IsKeyEditSaved());
}

TEST_F(ProfileHandlers, ImportNeedsBothNamesAndExportWritesTheSelectedDocument)
{
    const std::string incomplete = root + "/incomplete.json";
    // A document with a name but no profileUUID.
    Write(incomplete, R"({"profilename":"x"})");
    // chosenPath is the answer the file dialog gives.
    chosenPath = std::wstring(incomplete.begin(), incomplete.end());
    const std::string before = List();
    Click(L"device_import_btn");
    // The incomplete document is refused without a box and leaves the list as it was.
    EXPECT_EQ(List(), before);
    EXPECT_TRUE(boxes.empty());
    // An array root, unparsable text and a null id are each refused the same way.
    for (const char* bad : {"[1,2]", "not json", R"({"profilename":"x","profileUUID":null})"}) {
        Write(incomplete, bad);
        Click(L"device_import_btn");
        EXPECT_EQ(List(), before) << bad;
    }

    const std::string whole = root + "/whole.json";
    Write(whole, R"({"profilename":"Imported","profileUUID":"zz"})");
    chosenPath = std::wstring(whole.begin(), whole.end());
    Click(L"device_import_btn");
    // The whole document is added as a third row.
    EXPECT_EQ(combo->GetCount(), 3);
    // The panel names an imported profile after its file.
    EXPECT_EQ(combo->GetItemAt(2)->GetText().Str(), L"whole");
    // There are five open dialogs, one for each import click above, the refused ones included.
    ASSERT_EQ(dialogs.size(), 5u);
    EXPECT_FALSE(dialogs[0].save);
    ASSERT_EQ(dialogs[0].filters.size(), 1u);
    // Each filter is a pair of the text shown and its pattern.
    EXPECT_EQ(dialogs[0].filters[0].first, L"Profile Files(*.json)");
    EXPECT_EQ(dialogs[0].filters[0].second, L"*.json;");

    const std::string out = root + "/out.json";
    chosenPath = std::wstring(out.begin(), out.end());
    // Export writes the selected profile, Profile1 (u0), to the chosen path.
    Click(L"device_export_btn");
    EXPECT_TRUE(dialogs.back().save);
    Json::Value doc;
    std::istringstream(Read(out)) >> doc;
    EXPECT_EQ(doc["profilename"].asString(), "Profile1");
    EXPECT_EQ(doc["profileUUID"].asString(), "u0");
    // Nothing goes to the device.
    EXPECT_TRUE(page->log.empty());
}

TEST_F(ProfileHandlers, CopyOnlyWhenConfirmed)
{
    // Only the first copy question is cancelled. The second click's question is answered
    // otherwise, and its copy becomes a third row.
    answers = {IDCANCEL};
    Click(L"device_copy_btn");
    EXPECT_EQ(combo->GetCount(), 2);
    Click(L"device_copy_btn");
    EXPECT_EQ(combo->GetCount(), 3);
    // Both clicks ask the same question.
    EXPECT_EQ(BoxTexts(), (std::vector<std::wstring>{Text(L"message_text_26"), Text(L"message_text_26")}));
    EXPECT_TRUE(page->log.empty());
}

TEST_F(ProfileHandlers, NameIsCommittedByEnterOrFocusLossNeverWhileTyping)
{
    const std::string before = List();
    // Typing past a taken name: no box, nothing written.
    for (const wchar_t* typed : {L"Profile", L"Profile2", L"Profile12"}) {
        combo->SetEditText(typed);
        Send(combo, L"textchanged");
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(List(), before);

    // Enter commits the last text typed, so Profile12 reaches the row, the list file and u0.Json.
    Send(combo, L"return");
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"Profile12");
    EXPECT_NE(List().find("Profile12"), std::string::npos);
    EXPECT_NE(Read(user + "u0.Json").find("Profile12"), std::string::npos);
    // The focus moving on after Enter renames nothing more.
    const std::string renamed = List();
    // A focus loss right after a commit finds nothing new to commit.
    Send(combo, L"killfocus");
    EXPECT_EQ(List(), renamed);
    EXPECT_TRUE(boxes.empty());

    // Focus loss commits as Enter does; the rules of a name hold for it.
    combo->SetEditText(L"Other");
    // With no Enter pressed, the focus loss commits "Other".
    Send(combo, L"killfocus");
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"Other");
    // "a&b" is refused with message_text_30, the first box listed below.
    combo->SetEditText(L"a&b");
    Send(combo, L"killfocus");
    // "profile2" differs from Profile2 only in case and is refused as taken (message_text_5). The
    // save button commits the same way Enter does.
    combo->SetEditText(L"profile2");
    Click(L"device_profile_edit_save_btn");
    // A name made only of blanks is refused with message_text_25.
    combo->SetEditText(L"   ");
    Send(combo, L"return");
    EXPECT_EQ(BoxTexts(), (std::vector<std::wstring>{Text(L"message_text_30"), Text(L"message_text_5"),
                                                     Text(L"message_text_25")}));
    // An empty text on focus loss shows no fourth box and keeps the stored name.
    combo->SetEditText(L"");
    Send(combo, L"killfocus");
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"Other");
    EXPECT_EQ(boxes.size(), 3u);
    // Renames never reach the device.
    EXPECT_TRUE(page->log.empty());
}

// The notices of pages and panels: each shown once in the window's box, its "%s" marks the paths,
// and none while the window is hidden.
TEST_F(ProfileHandlers, NoticesAreShownOnceEachWithTheirPaths)
{
    // The result of Take is dropped, so notices queued before this test are not counted among the
    // boxes below.
    user_notices::Take();
    user_notices::Post(L"file_kept_text", {L"/data/p.Json", L"/data/p.Json.unreadable-1"});
    // This is the same notice with the same paths a second time, yet only one box is expected for
    // the pair.
    user_notices::Post(L"file_kept_text", {L"/data/p.Json", L"/data/p.Json.unreadable-1"});
    user_notices::Post(L"profile_save_erro_text", {L"/data/q.Json"});
    // Notices are shown from the message loop, so the test pumps until two boxes have appeared.
    ASSERT_TRUE(PumpUntil([&] { return boxes.size() >= 2; }));
    // Five more rounds with a predicate that is never true give a third box the chance to appear;
    // none should.
    PumpUntil([] { return false; }, 5);
    // The %s marks in each text are filled with the posted paths in order.
    EXPECT_EQ(BoxTexts(), (std::vector<std::wstring>{
                              L"/data/p.Json could not be read. It was kept as /data/p.Json.unreadable-1, and the "
                              L"defaults are used in its place.",
                              L"The profile could not be saved to /data/q.Json."}));

    boxes.clear();
    // While the window is hidden, a posted notice is held back.
    ShowWindow(wnd->GetHWND(), SW_HIDE);
    user_notices::Post(L"file_left_text", {L"/data/r.Json"});
    PumpUntil([] { return false; }, 5);
    EXPECT_TRUE(boxes.empty());
    ShowWindow(wnd->GetHWND(), SW_SHOW);
    // Once the window is shown again, the held notice appears.
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"/data/r.Json could not be read and was left as it is. "
                                                    L"Nothing is saved over it."});
}

// A rename that cannot be written says which file stood in the way, and the field shows the
// stored name again; the focus moving on afterwards tries nothing more.
TEST_F(ProfileHandlers, RenameIntoAReadOnlyFolderIsToldAndTheNameStays)
{
    // The snapshots are taken before the folder becomes read-only, since they are needed for the
    // comparison afterwards.
    const std::string list = List();
    const std::string doc = Read(user + "u0.Json");
    // The user folder is made read-only. Where that cannot be done, the test is skipped instead of
    // failing.
    test_support::FolderMount readOnly = test_support::FolderMount::ReadOnly(user);
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    combo->SetEditText(L"Tournament");
    Send(combo, L"textchanged");
    Send(combo, L"return");
    // Only one box may result from the Enter and the focus loss together.
    Send(combo, L"killfocus");
    // The box names the list file in its lexically normalised form.
    const std::wstring path = std::filesystem::path(user + "ProfileList.ini").lexically_normal().wstring();
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"The profile was not renamed: " + path +
                                                    L" could not be read or written."});
    // The edit field shows the stored name again.
    EXPECT_EQ(combo->GetEditText(), L"Profile1");
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"Profile1");
    EXPECT_EQ(List(), list);
    EXPECT_EQ(Read(user + "u0.Json"), doc);
}

TEST_F(ProfileHandlers, RefusedNameIsRefusedOnceUntilEdited)
{
    // The box takes the focus from the edit while it is open, and Enter moves it on afterwards.
    UISetMessageBoxResponder([this](HWND, const std::wstring& text, const std::wstring&, UINT type) {
        // The responder records each box and answers IDOK.
        boxes.push_back({text, type});
        // The focus loss that an open box causes is imitated by sending killfocus from inside the
        // responder.
        if (boxes.size() < 4) Send(combo, L"killfocus");  // bounded, should boxes nest
        return IDOK;
    });
    struct Case {
        const wchar_t* name;
        const wchar_t* box;
    } cases[] = {{L"a&b", L"message_text_30"}, {L"profile2", L"message_text_5"}, {L"   ", L"message_text_25"}};
    const std::string before = List();
    for (const Case& c : cases) {
        boxes.clear();
        combo->SetEditText(c.name);
        // textchanged marks the name as edited. Enter then commits it and is refused.
        Send(combo, L"textchanged");
        Send(combo, L"return");
        Send(combo, L"killfocus");
        // There is one box, despite Enter and the focus losses sent inside the responder and after
        // it.
        EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Text(c.box)}) << c.box;
        // Edited again, even back to the same text, the name is committed again.
        Send(combo, L"textchanged");
        // After a fresh edit, the focus loss commits again and gives the second box. The killfocus
        // the responder sends during that box must not give a third.
        Send(combo, L"killfocus");
        EXPECT_EQ(boxes.size(), 2u) << c.box;
    }
    EXPECT_EQ(List(), before);
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), L"Profile1");
}

TEST_F(ProfileHandlers, ChoicesInQuickSuccessionApplyTheLastOnce)
{
    // Rows 1, 0 and 1 are chosen about 100 ms apart. The apply is delayed, so only the last choice
    // is expected to be loaded.
    for (int i : {1, 0, 1}) {
        combo->SelectItem(i, false);
        Send(combo, L"itemselect");
        PumpUntil([] { return false; }, 10);  // about 100 ms
    }
    // Right after the last choice, nothing has been applied yet.
    EXPECT_TRUE(page->log.empty());
    ASSERT_TRUE(PumpUntil([&] { return !page->log.empty(); }));
    // Further pumping would let a second apply show up in the log.
    PumpUntil([] { return false; }, 50);
    // The log holds a single apply sequence.
    EXPECT_EQ(page->Log(), "load, macros changed, refresh, settings 001, macros, keys");
    EXPECT_EQ(page->GetProfileFileName(), L"u1");
    Json::Value list;
    std::istringstream(List()) >> list;
    // The choice is also stored in the list file as index 1.
    EXPECT_EQ(list["profileselect"].asInt(), 1);
}

TEST_F(ProfileHandlers, MacroWriteResultsDecideTheKeyTable)
{
    struct Case {
        int result;
        const char* log;
        int boxes;
    } cases[] = {{0, "macros, keys", 0}, {-1, "macros, keys", 1}, {3, "macros", 1}};
    for (const Case& c : cases) {
        page->log.clear();
        boxes.clear();
        page->macroResult = c.result;
        // The apply is called directly here, not through the combo.
        wnd->ApplySelectedProfile();
        const std::string log = page->Log();
        // The log is compared from its macros step on: from "macros," when keys follows it,
        // otherwise from the last "macros". For example, "load, refresh, settings 001, macros,
        // keys" gives "macros, keys".
        EXPECT_EQ(log.substr(log.find("macros,") == std::string::npos ? log.rfind("macros") : log.find("macros,")),
                  c.log) << c.result;
        EXPECT_EQ(static_cast<int>(boxes.size()), c.boxes) << c.result;
    }
    // boxes is cleared on each pass, so boxes[0] is the box from result 3: message_text_16 with %d
    // replaced by 3.
    EXPECT_EQ(boxes[0].text, Text(L"message_text_16").replace(Text(L"message_text_16").find(L"%d"), 2, L"3"));
}

TEST_F(ProfileHandlers, WritesToADeviceNotOpenReportNothing)
{
    // A write result of -1 stands for a device that is not open, which must show no box.
    page->writeResult = -1;
    wnd->ApplySelectedProfile();
    EXPECT_TRUE(boxes.empty());
}

// A page that also logs the template being restored.
class DefaultsPage : public LogPage {
public:
    void RestoreDefaultProfile() override { log.push_back("defaults"); }
};

TEST_F(ProfileHandlers, ConfirmedCommandsActOnlyOnConfirmation)
{
    // A second page of kind 2 that logs when its defaults are restored.
    auto* defaults = AddPage<DefaultsPage>(2);
    // pages.current decides which page the commands act on.
    pages.current = page;
    // Cancelled: asked, nothing changed.
    const std::string before = List();
    // Add and delete are cancelled on the first page, then the restore on the defaults page. That
    // gives three questions, in the order checked below.
    for (const wchar_t* button : {L"device_add_btn", L"device_sub_btn"}) {
        answers = {IDCANCEL};
        Click(button);
    }
    pages.current = defaults;
    answers = {IDCANCEL};
    Click(L"default_btn");
    EXPECT_EQ(BoxTexts(), (std::vector<std::wstring>{Text(L"message_text_27"), Text(L"message_text_29"),
                                                     Text(L"message_text_22")}));
    EXPECT_EQ(List(), before);
    EXPECT_EQ(combo->GetCount(), 2);
    EXPECT_TRUE(page->log.empty());
    EXPECT_TRUE(defaults->log.empty());

    // Restoring the defaults: the template, then the key table and the settings go to the device.
    Click(L"default_btn");
    // The template is restored first, then the key table, then the settings.
    EXPECT_EQ(defaults->Log(), "defaults, keys, settings 001");
    // Restoring the defaults leaves the profile list untouched.
    EXPECT_EQ(List(), before);

    // A new profile takes the first free name and is selected at once: on screen, in the list
    // file, and on the page, which loads it and writes it to the device.
    pages.current = page;
    Click(L"device_add_btn");
    ASSERT_EQ(combo->GetCount(), 3);
    // Profile1 and Profile2 are taken, so Profile3 is the first free name.
    EXPECT_EQ(combo->GetItemAt(2)->GetText(), L"Profile3");
    Json::Value list;
    std::istringstream(List()) >> list;
    EXPECT_EQ(list["profileselect"].asInt(), 2);
    ASSERT_EQ(list["profilelist"].size(), 3u);
    // The new profile's id is generated, so it is read back from the list.
    const std::string added = list["profilelist"][2]["profileUUID"].asString();
    // The template's Light 7 appears in the new profile's file. The spaced form is how that file
    // is written, unlike the compact template.
    EXPECT_NE(Read(user + added + ".Json").find(R"("Light" : 7)"), std::string::npos);
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(page->GetProfileFileName(), CDuiString(std::wstring(added.begin(), added.end()).c_str()));
    EXPECT_EQ(page->Log(), "load, macros changed, refresh, settings 001, macros, keys");
    // KillTimer returns FALSE when no such timer is set, which shows that no delayed apply is
    // still pending.
    EXPECT_FALSE(KillTimer(wnd->GetHWND(), shell::kProfileApplyTimer)) << "a second apply is on its way";
}

TEST_F(ProfileHandlers, DeletionAppliesTheProfileNowSelectedOnce)
{
    // The first profile deleted, then (after a copy) the last one: each time the page loads and
    // writes the profile now selected, once.
    struct Case {
        int selected;
        bool copyFirst;
    } cases[] = {{0, false}, {1, true}};
    // Shown, as the current page is: the combo picks a row only among shown ones.
    page->SetVisible(true);
    // Row 0 must be shown for the combo to pick it.
    ASSERT_TRUE(combo->GetItemAt(0)->IsVisible());
    for (const Case& c : cases) {
        // The second case first restores two profiles with a copy, which becomes index 1, and then
        // deletes that copy. u1 is left in both cases.
        if (c.copyFirst) Click(L"device_copy_btn");
        ASSERT_EQ(combo->GetCount(), 2) << c.selected;
        // The row is selected both on the combo and in the panel, so the deletion acts on it.
        combo->SelectItem(c.selected, false, false);
        panel->SelectProfile(c.selected, false);
        Json::Value list;
        std::istringstream(List()) >> list;
        // The id about to be deleted is read from the list; its file must be gone afterwards.
        const std::string gone = list["profilelist"][c.selected]["profileUUID"].asString();
        // The log is cleared so that only the apply caused by the deletion is seen.
        page->log.clear();
        Click(L"device_sub_btn");
        EXPECT_FALSE(std::filesystem::exists(user + gone + ".Json")) << c.selected;
        std::istringstream(List()) >> list;
        ASSERT_EQ(list["profilelist"].size(), 1u) << c.selected;
        EXPECT_EQ(list["profilelist"][0]["profileUUID"].asString(), "u1") << c.selected;
        EXPECT_EQ(list["profileselect"].asInt(), 0) << c.selected;
        EXPECT_EQ(combo->GetCurSel(), 0) << c.selected;
        EXPECT_EQ(page->GetProfileFileName(), L"u1") << c.selected;
        EXPECT_EQ(page->Log(), "load, macros changed, refresh, settings 001, macros, keys") << c.selected;
        // The combo's own reselection must not arm the delayed apply as well.
        EXPECT_FALSE(KillTimer(wnd->GetHWND(), shell::kProfileApplyTimer)) << c.selected;
    }
}

TEST_F(ProfileHandlers, LastProfileIsKeptAndWithoutADeviceOnlyTheQuestionsRemain)
{
    // The first deletion leaves a single profile.
    Click(L"device_sub_btn");
    page->log.clear();
    // One profile left: the panel keeps it and the page is not reloaded.
    Click(L"device_sub_btn");
    EXPECT_EQ(combo->GetCount(), 1);
    EXPECT_TRUE(page->log.empty());

    // With no current page, each of the three buttons below still asks its question, but nothing
    // changes.
    pages.current = nullptr;
    boxes.clear();
    const std::string before = List();
    for (const wchar_t* button : {L"default_btn", L"device_add_btn", L"device_sub_btn"}) Click(button);
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(List(), before);
    EXPECT_TRUE(page->log.empty());
}

TEST_F(ProfileHandlers, FunctionTabGoesToThePageAndItsProfilePanel)
{
    // The function tab named macro_Op_tab maps to function page 3, both on the page and on its
    // panel.
    auto* tab = Add<COptionUI>(L"macro_Op_tab");
    Send(tab, L"selectchanged");
    EXPECT_EQ(page->GetFunctionPage(), 3);
    EXPECT_EQ(panel->GetSelectedOpTab(), 3);
    // Without a device nothing changes.
    pages.current = nullptr;
    // Without a device, choosing another tab leaves page 3 in place.
    Send(Add<COptionUI>(L"screen_Op_tab"), L"selectchanged");
    EXPECT_EQ(page->GetFunctionPage(), 3);
    EXPECT_EQ(panel->GetSelectedOpTab(), 3);
}

TEST(HandlerFileDialogs, OpenNeedsAnExistingFileSaveTakesANewOne)
{
    std::vector<UIFileDialogRequest> asked;
    std::wstring answer;
    // The responder records each request and returns the prepared answer. An empty answer acts as
    // a cancelled dialog.
    UISetFileDialogResponder([&](const UIFileDialogRequest& request, std::wstring& path) {
        asked.push_back(request);
        path = answer;
        return !answer.empty();
    });
    // mkdtemp overwrites the XXXXXX in place, so pattern holds the new folder's path afterwards.
    char pattern[] = "/tmp/file-dialogs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::wstring folder = std::wstring(pattern, pattern + std::strlen(pattern));
    // old.mac exists, so the open dialog can accept it.
    std::ofstream(std::string(pattern) + "/old.mac") << "x";
    // The handle is only compared with the one the responder receives.
    const HWND owner = reinterpret_cast<HWND>(0x1234);
    // The Win32 filter format: a description and a pattern, each null-terminated, with an extra
    // null ending the list.
    constexpr wchar_t kFilter[] = L"Macro Files(*.mac)\0*.mac;\0\0";
    struct Case {
        bool save;
        std::wstring chosen;
        bool ok;
        std::wstring path;  // afterwards; "kept" stays as given
    } cases[] = {
        {false, folder + L"/old.mac", true, folder + L"/old.mac"},
        {false, folder + L"/new.mac", false, L"kept"},
        {true, folder + L"/new.mac", true, folder + L"/new.mac"},
        {true, folder + L"/missing/new.mac", false, L"kept"},
        {true, L"", false, L"kept"},
        {false, L"", false, L"kept"},
    };
    for (const Case& c : cases) {
        asked.clear();
        answer = c.chosen;
        // path starts as "kept", so a call that fails must leave it unchanged.
        std::wstring path = L"kept";
        const bool ok = c.save ? shell::ShowSaveFileDialog(kFilter, owner, path) : shell::ShowOpenFileDialog(kFilter, owner, path);
        EXPECT_EQ(ok, c.ok) << c.save << " " << std::string(c.chosen.begin(), c.chosen.end());
        EXPECT_EQ(path, c.path);
        ASSERT_EQ(asked.size(), 1u);
        const UIFileDialogRequest& r = asked[0];
        EXPECT_EQ(r.save, c.save);
        EXPECT_EQ(r.owner, owner);
        // filterIndex is 1-based, so 1 is the only filter given.
        EXPECT_EQ(r.filterIndex, 1);
        EXPECT_TRUE(r.fileName.empty());
        EXPECT_TRUE(r.title.empty());
        ASSERT_EQ(r.filters.size(), 1u);
        // The pattern is read out of the null-separated filter list.
        EXPECT_EQ(r.filters[0].second, L"*.mac;");
        // The open dialog as the program always asked; the save dialog asks before replacing
        // instead of insisting on a file that exists.
        EXPECT_EQ(r.flags, c.save ? DWORD{OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT}
                                  : DWORD{OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_READONLY});
    }
    // The responder is cleared so later tests get none, and the temporary folder is removed.
    UISetFileDialogResponder(nullptr);
    std::filesystem::remove_all(pattern);
}

}  // namespace

namespace {

// A page whose list names a file outside its folder: the user is told once when the list is
// loaded and again when that entry is chosen, and the page stays on a profile it can open.
TEST_F(ProfileHandlers, RefusedEntriesAreSaidOnceAndNeverBecomeThePagesProfile)
{
    // The decoy lies outside the user folder. Its content must survive everything below.
    const std::string decoy = root + "/outside.Json";
    Write(decoy, "mine");
    // The second entry's id climbs out of the folder, and it is the one selected.
    Write(user + "ProfileList.ini",
          R"({"profilelist":[{"profilename":"Profile1","profileUUID":"u0"},)"
          R"({"profilename":"Evil","profileUUID":"../outside"}],"profileselect":1})");
    auto* other = AddPage(2);
    auto* otherPanel = dynamic_cast<CDeviceProfileUI*>(AddPanel(other, L"DeviceProfileUI"));
    ASSERT_NE(otherPanel, nullptr);
    otherPanel->SetPaths(CDuiString(std::wstring(user.begin(), user.end()).c_str()), L"");
    otherPanel->LoadProfileList();
    // The page is given the id the panel settled on. The refused entry is not it, so the page
    // stays on u0.
    other->SetProfileFileName(otherPanel->GetCurrentProfileUUID());
    const std::wstring said =
        L"These profiles of ProfileList.ini are not used, because their id is no plain file name: "
        L"\"Evil\" (id \"../outside\"). No file was read or written for them; correct or remove them in "
        L"ProfileList.ini.";
    // Reporting queues the notice, which the message loop then shows.
    wnd->ReportPageFiles(other);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{said});
    // A second report of the same page adds no box.
    wnd->ReportPageFiles(other);
    PumpUntil([] { return false; }, 5);
    EXPECT_EQ(boxes.size(), 1u) << "said once";
    EXPECT_EQ(other->GetProfileFileName(), L"u0");

    auto* otherCombo = static_cast<CComboExUI*>(otherPanel->FindSubControl(L"device_profile_combo"));
    // Choosing the refused row repeats the notice. The panel goes back to row 0 and the page stays
    // on u0.
    otherCombo->SelectItem(1, false);
    Send(otherCombo, L"itemselect");
    // The test waits both for the apply to reach the page log and for the second box.
    ASSERT_TRUE(PumpUntil([&] { return !other->log.empty() && boxes.size() >= 2; }));
    EXPECT_EQ(other->GetProfileFileName(), L"u0");
    EXPECT_EQ(otherCombo->GetCurSel(), 0);
    EXPECT_EQ(BoxTexts(), (std::vector<std::wstring>{said, said}));
    EXPECT_EQ(Read(decoy), "mine");
}

// Names and ids of any length: the notice shows each up to its first 64 characters and an
// ellipsis, and the list keeps every one whole.
TEST_F(ProfileHandlers, RefusedEntriesAreShownCutAndKeptWhole)
{
    // Both the name and the id are 200,000 characters long; the id is three characters of "../"
    // plus 199,997.
    const std::string longest(200000, 'e');
    const std::string longestId = "../" + std::string(199997, 'f');
    struct Entry {
        std::string name, id;
        std::wstring shownName, shownId;
    };
    // Text is cut after 64 characters, "../" included. 64 a's and the 64-character b id are shown
    // whole. The 65-character c name and d id show 64 characters and an ellipsis.
    const Entry entries[] = {
        {std::string(64, 'a'), "../" + std::string(61, 'b'), std::wstring(64, L'a'), L"../" + std::wstring(61, L'b')},
        {std::string(65, 'c'), "../" + std::string(62, 'd'), std::wstring(64, L'c') + L"\u2026",
         L"../" + std::wstring(61, L'd') + L"\u2026"},
        {longest, longestId, std::wstring(64, L'e') + L"\u2026", L"../" + std::wstring(61, L'f') + L"\u2026"},
    };
    Json::Value list;
    Json::Value first;
    first["profilename"] = "Profile1";
    first["profileUUID"] = "u0";
    list["profilelist"].append(first);
    for (const Entry& e : entries) {
        Json::Value v;
        v["profilename"] = e.name;
        v["profileUUID"] = e.id;
        list["profilelist"].append(v);
    }
    list["profileselect"] = 0;
    // The list file holds Profile1 plus three entries with refused ids.
    Write(user + "ProfileList.ini", Json::FastWriter().write(list));
    auto* other = AddPage(2);
    auto* otherPanel = dynamic_cast<CDeviceProfileUI*>(AddPanel(other, L"DeviceProfileUI"));
    ASSERT_NE(otherPanel, nullptr);
    otherPanel->SetPaths(CDuiString(std::wstring(user.begin(), user.end()).c_str()), L"");
    otherPanel->LoadProfileList();
    wnd->ReportPageFiles(other);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    std::wstring shown;
    for (const Entry& e : entries) {
        // Refused entries are joined by ", " in list order.
        if (!shown.empty()) shown += L", ";
        shown += L"\"" + e.shownName + L"\" (id \"" + e.shownId + L"\")";
    }
    const std::wstring said = L"These profiles of ProfileList.ini are not used, because their id is no plain file "
                              L"name: " + shown + L". No file was read or written for them; correct or remove them "
                              L"in ProfileList.ini.";
    const std::vector<std::wstring> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    // Compared, not printed whole: a name shown uncut has 200,000 characters.
    EXPECT_TRUE(texts[0] == said) << texts[0].size() << " characters: "
                                  << testing::PrintToString(texts[0].substr(0, 400));
    // The list names each entry whole still.
    Json::Value read;
    std::istringstream in(List());
    // The list is read back with a full parser so that the long strings are checked whole.
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &read, nullptr));
    const Json::Value kept = read["profilelist"];
    ASSERT_EQ(kept.size(), 4u);
    for (Json::ArrayIndex i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The strings are compared with == so that a failure does not print 200,000 characters.
        EXPECT_TRUE(kept[i + 1]["profilename"].asString() == entries[i].name);
        EXPECT_TRUE(kept[i + 1]["profileUUID"].asString() == entries[i].id);
    }
}

// Without a usable data folder the user is told once a run, whichever pages come.
TEST_F(ProfileHandlers, ADataFolderThatCannotBeUsedIsSaidOnce)
{
    // A 300-character folder name under root is set as the data home, and the code finds no usable
    // data folder.
    const std::string longHome = root + "/" + std::string(300, 'x');
    setenv("XDG_DATA_HOME", longHome.c_str(), 1);
    // The page's folder, the data folder and any data file under it all come back empty.
    EXPECT_TRUE(page->GetUserFolder().IsEmpty());
    EXPECT_EQ(shell::GetUserDataFolder(), L"");
    EXPECT_EQ(shell::UserDataFile(L"main.ini"), L"");
    wnd->ReportPageFiles(page);
    // Two pages report, the second of them a new one, and still only one box is expected.
    wnd->ReportPageFiles(AddPage(1));
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    PumpUntil([] { return false; }, 5);
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"The data folder cannot be used (its path is too long or it "
                                                    L"cannot be made). Profiles, macros and settings are neither "
                                                    L"read nor saved until it can."});
    // The data home is set back to the root's data folder, where the files of the other tests are
    // kept.
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
}

}  // namespace
