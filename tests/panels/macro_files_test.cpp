// The macro editor's list and files on fixture folders: "macro.config" and ".mac" compared byte
// for byte, naming, limits, deletes, delays, imports and exports, failed writes.
#include <json/json.h>

#include <string>
#include <vector>

#include "panel_fixture.h"
#include "panels/MacroControl.h"
#include "platform/dui/UIList.h"

namespace {

using paneltest::Folder;

// Parses with jsoncpp's CharReader. A failure fails the test and shows the text's first 80
// characters, and whatever v then holds is returned.
Json::Value Parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string err;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &err)) << text.substr(0, 80);
    return v;
}

// Each test gets a fixture folder with a "user" subfolder and an editor built from the skin's
// "MacroSetControlUI" layout. Tests write files, call Start, act, and then compare the folder's
// files.
class MacroFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        m_pm.Init(nullptr, L"macro");
        // The editor's folder must exist before Start points the editor at it.
        std::filesystem::create_directories(m_dir / "user");
    }
    void TearDown() override { delete m_root; }

    // The editor as a device page starts it over "user/".
    CMacroControlUI* Start() {
        // Deletes any earlier editor, so each call reads the folder afresh. The folder is set
        // before LoadMacroList, which reads its "macro.config".
        delete m_root;
        m_root = CreatePanelControl(L"MacroSetControlUI", &m_pm);
        EXPECT_NE(m_root, nullptr);
        m_macro = dynamic_cast<CMacroControlUI*>(m_root);
        EXPECT_NE(m_macro, nullptr);
        m_macro->SetMacroFolder(m_dir.Dui("user/"));
        m_macro->LoadMacroList();
        return m_macro;
    }
    // A list of macros named as given, Guids "g0", "g1", ...
    void WriteList(const std::vector<std::string>& names) {
        // The list is written compact, and its Guids match the "user/g<i>.mac" files the tests
        // write themselves.
        Json::Value config;
        config["MacroInfo"] = Json::Value(Json::arrayValue);
        for (size_t i = 0; i < names.size(); ++i) {
            config["MacroInfo"][Json::ArrayIndex(i)]["MacroName"] = names[i];
            config["MacroInfo"][Json::ArrayIndex(i)]["Guid"] = "g" + std::to_string(i);
        }
        m_dir.Write("user/macro.config", Json::FastWriter().write(config));
    }
    CListExUI* Names() { return static_cast<CListExUI*>(m_macro->FindSubControl(L"macro_name_list")); }
    CListUI* Actions() { return static_cast<CListUI*>(m_macro->FindSubControl(L"macro_action_list")); }
    // Selecting a row does not by itself show the macro; LoadSelectedMacro loads its name and
    // actions.
    void Select(int i) {
        Names()->SelectItem(i, false, false);
        m_macro->LoadSelectedMacro();
    }
    // Returns the names in the order the file now stores them.
    std::vector<std::string> ConfigNames() {
        std::vector<std::string> out;
        const Json::Value config = Parse(m_dir.Read("user/macro.config"));
        for (const auto& e : config["MacroInfo"]) out.push_back(e["MacroName"].asString());
        return out;
    }
    // In each action row, child 0 holds the key name, child 1 the value and child 2 the delay, as
    // these tests read them.
    std::wstring Cell(int row, int child) {
        auto* r = static_cast<CContainerUI*>(Actions()->GetItemAt(row));
        return r->GetItemAt(child)->GetTextRaw().Str();
    }
    std::wstring Edit() { return m_macro->FindSubControl(L"macro_edit_macroname")->GetText().Str(); }

    Folder m_dir;
    paneltest::FixedClock m_clock;
    CPaintManagerUI m_pm;
    CControlUI* m_root = nullptr;
    CMacroControlUI* m_macro = nullptr;
};

// Both files are pretty-printed with CRLF line ends, three-space indents, keys in alphabetical
// order and a blank line at the end. A left-button down is Type 1 Button 1 and a move on X is Type
// 4 Button 10, each with the default delay "50" stored as text, and the macro file carries Version
// 64.
TEST_F(MacroFilesTest, FilesAreWrittenAsExpectedByteForByte) {
    Start();
    EXPECT_EQ(m_macro->AddMacro(), CDuiString(L"macro_1"));
    Select(0);
    m_macro->InsertLeftDown();
    m_macro->InsertMoveX(true);
    ASSERT_TRUE(m_macro->SaveCurrentMacro());
    EXPECT_EQ(m_dir.Read("user/macro.config"),
              "{\r\n   \"MacroInfo\" : [\r\n      {\r\n         \"Guid\" : \"2026_03_04_05_06_07_001\",\r\n"
              "         \"MacroName\" : \"macro_1\"\r\n      }\r\n   ]\r\n}\r\n\r\n");
    EXPECT_EQ(m_dir.Read("user/2026_03_04_05_06_07_001.mac"),
              "{\r\n   \"Events\" : [\r\n      {\r\n         \"Action\" : \"down\",\r\n         \"Button\" : 1,\r\n"
              "         \"Delay\" : \"50\",\r\n         \"Type\" : 1\r\n      },\r\n      {\r\n"
              "         \"Action\" : \"down\",\r\n         \"Button\" : 10,\r\n         \"Delay\" : \"50\",\r\n"
              "         \"Type\" : 4\r\n      }\r\n   ],\r\n   \"Guid\" : \"2026_03_04_05_06_07_001\",\r\n"
              "   \"MacroName\" : \"macro_1\",\r\n   \"Version\" : 64\r\n}\r\n\r\n");
    // The move row shows its key name with 10 as its value.
    EXPECT_EQ(Cell(1, 0), L"mouse_move_to_left_text");
    EXPECT_EQ(Cell(1, 1), L"10");
}

// Default names are "macro_<n>" with the lowest n no name holds, compared without case, so
// "Macro_2" takes 2 and the next name is macro_3. Once macro_1 is deleted its number is free
// again, and the new entry goes at the end of the list.
TEST_F(MacroFilesTest, NamesFillGapsAndImportsCountOn) {
    WriteList({"macro_1", "Macro_2"});
    Start();
    EXPECT_EQ(m_macro->AddMacro(), CDuiString(L"macro_3"));
    Select(0);
    EXPECT_EQ(m_macro->DeleteMacro(), 0);
    EXPECT_EQ(m_macro->AddMacro(), CDuiString(L"macro_1"));
    EXPECT_EQ(ConfigNames(), (std::vector<std::string>{"Macro_2", "macro_3", "macro_1"}));

    // An import is named after its file. "Test" is taken by "test" and "Test_1" by "Test_1", so
    // counting goes on from the taken suffix to "Test_1_2".
    WriteList({"test", "Test_1"});
    Start();
    m_dir.Write("Data/Test.mac", R"({"Events":[{"Action":"down","Button":4,"Type":10,"Delay":"5"}]})");
    EXPECT_EQ(m_macro->ImportMacro(m_dir.Dui("Data/Test.mac")), CDuiString(L"Test_1_2"));
    const Json::Value config = Parse(m_dir.Read("user/macro.config"));
    ASSERT_EQ(config["MacroInfo"].size(), 3u);
    const std::string guid = config["MacroInfo"][2]["Guid"].asString();
    // The import stores the file's bytes unchanged under the new Guid and shows its single action,
    // Type 10 Button 4, as keyboard_key_A.
    EXPECT_EQ(m_dir.Read("user/" + guid + ".mac"), m_dir.Read("Data/Test.mac"));
    EXPECT_EQ(Actions()->GetCount(), 1);
    EXPECT_EQ(Cell(0, 0), L"keyboard_key_A");
    EXPECT_EQ(Edit(), L"Test_1_2");
}

// Fifty macros fill the list: adding and importing both return an empty name and leave every file
// as it was.
TEST_F(MacroFilesTest, FiftyMacrosAreTheLimit) {
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i) names.push_back("m" + std::to_string(i));
    WriteList(names);
    m_dir.Write("import.mac", R"({"Events":[]})");
    Start();
    // Snapshot covers the whole fixture folder, so any written or removed file would show.
    const std::string before = m_dir.Snapshot();
    EXPECT_EQ(m_macro->AddMacro(), CDuiString());
    EXPECT_EQ(m_macro->ImportMacro(m_dir.Dui("import.mac")), CDuiString());
    EXPECT_EQ(m_dir.Snapshot(), before);
    EXPECT_EQ(Names()->GetCount(), 50);
}

// RenameMacro also reports through index: -1 when no macro is selected, and -1 with "IsEmpty"
// returned when the name is only spaces.
TEST_F(MacroFilesTest, RenameRefusesBlankAndTakenNames) {
    WriteList({"macro_1", "other"});
    Start();
    int index = 7;
    EXPECT_EQ(m_macro->RenameMacro(index), CDuiString());
    EXPECT_EQ(index, -1);
    Select(0);
    m_macro->FindSubControl(L"macro_edit_macroname")->SetText(L"   ");
    EXPECT_EQ(m_macro->RenameMacro(index), CDuiString(L"IsEmpty"));
    EXPECT_EQ(index, -1);
    // A name that differs from a taken one only in case is refused, even when it is the macro's
    // own name; index then holds 0.
    m_macro->FindSubControl(L"macro_edit_macroname")->SetText(L"MACRO_1");
    EXPECT_EQ(m_macro->RenameMacro(index), CDuiString());
    EXPECT_EQ(index, 0);
    m_macro->FindSubControl(L"macro_edit_macroname")->SetText(L"fresh");
    // A fresh name is returned and replaces the entry in place, keeping the list order.
    EXPECT_EQ(m_macro->RenameMacro(index), CDuiString(L"fresh"));
    EXPECT_EQ(ConfigNames(), (std::vector<std::string>{"fresh", "other"}));
}

// Deleting returns the deleted row, removes that macro's file and keeps the others in order.
// Buttons 4 to 8 give each macro a distinct action.
TEST_F(MacroFilesTest, DeletingKeepsTheRestInOrderAndShowsRowZero) {
    WriteList({"a", "b", "c", "d", "e"});
    for (int i = 0; i < 5; ++i)
        m_dir.Write("user/g" + std::to_string(i) + ".mac",
                    R"({"Events":[{"Action":"down","Button":)" + std::to_string(4 + i) + R"(,"Type":10,"Delay":"1"}]})");
    Start();
    Select(2);
    EXPECT_EQ(m_macro->DeleteMacro(), 2);
    EXPECT_EQ(ConfigNames(), (std::vector<std::string>{"a", "b", "d", "e"}));
    EXPECT_FALSE(m_dir.Exists("user/g2.mac"));
    Select(0);
    EXPECT_EQ(m_macro->DeleteMacro(), 0);
    // Row 0 is now macro "b", shown with its own action.
    EXPECT_EQ(Names()->GetCurSel(), 0);
    EXPECT_EQ(Edit(), L"b");
    ASSERT_EQ(Actions()->GetCount(), 1);
    // Macro "b" was written with Button 5, which shows as keyboard_key_B.
    EXPECT_EQ(Cell(0, 0), L"keyboard_key_B");

    // Deleting the last macro leaves an empty list, disables export and clears the name box; a
    // further delete finds nothing and returns -1.
    WriteList({"only"});
    Start();
    Select(0);
    EXPECT_EQ(m_macro->DeleteMacro(), 0);
    EXPECT_EQ(Parse(m_dir.Read("user/macro.config"))["MacroInfo"].size(), 0u);
    EXPECT_FALSE(m_macro->FindSubControl(L"macro_btn_export")->IsEnabled());
    EXPECT_EQ(Edit(), L"");
    EXPECT_EQ(m_macro->DeleteMacro(), -1);
}

// Rows made while no macro is shown could never be saved: Record and the controls that change
// rows wait for a macro, and Record says why while it waits.
TEST_F(MacroFilesTest, RecordIsOfferedOnlyWithAMacroShown) {
    const wchar_t* const rowControls[] = {L"macro_btn_starredio", L"macro_tab_macroaction_edit",
                                          L"mouse_move_layout", L"macro_action_layout"};
    // offered checks that every row-changing control's enabled state matches, and that Record
    // carries a tooltip exactly when it is not offered.
    auto offered = [&](bool expected, const char* when) {
        for (const wchar_t* name : rowControls)
            EXPECT_EQ(m_macro->FindSubControl(name)->IsEnabled(), expected) << when;
        const CDuiString tip = m_macro->FindSubControl(L"macro_btn_starredio")->GetToolTip();
        EXPECT_EQ(tip.IsEmpty(), expected) << when;
    };
    WriteList({"a", "b"});
    Start();
    // Loading the list selects no macro.
    ASSERT_EQ(m_macro->GetSelectedMacroIndex(), -1);
    offered(false, "after loading");
    Select(1);
    offered(true, "with a macro chosen");
    // Clearing the selection and reloading takes the offer away again.
    Names()->SelectItem(-1, false, false);
    m_macro->LoadSelectedMacro();
    offered(false, "with the choice taken away");
    Select(0);
    EXPECT_EQ(m_macro->DeleteMacro(), 0);
    offered(true, "after a delete that leaves a macro shown");
    EXPECT_EQ(m_macro->DeleteMacro(), 0);
    offered(false, "after the last macro is deleted");
    // A new macro is shown at once.
    EXPECT_EQ(m_macro->AddMacro(), CDuiString(L"macro_1"));
    m_macro->LoadSelectedMacro();
    offered(true, "after a new macro");

    // No list at all: nothing to record into either.
    m_dir.Write("user/macro.config", "");
    Start();
    offered(false, "without a list");
}

// Delays are read whatever their form. Text above 65535 and negative text both show 65535,
// non-numeric text and an object show 0, and the number 120 shows as "120". Type 9 Button 1 names
// keyboard_key_LCtrl, Type 1 Button 16 names mouse_key_forward, and the row with unreadable fields
// gets a blank name.
TEST_F(MacroFilesTest, DelaysShownAndSaved) {
    WriteList({"m"});
    m_dir.Write("user/g0.mac",
                R"({"Events":[{"Action":"down","Button":4,"Type":10,"Delay":"70000"},)"
                R"({"Action":"up","Button":4,"Type":10,"Delay":"-5"},)"
                R"({"Action":"down","Button":1,"Type":9,"Delay":"abc"},)"
                R"({"Action":"up","Button":16,"Type":1,"Delay":120,"Extra":[1,2]},)"
                R"({"Action":"down","Button":"x","Type":"y","Delay":{}}]})");
    Start();
    Select(0);
    ASSERT_EQ(Actions()->GetCount(), 5);
    const wchar_t* shown[] = {L"65535", L"65535", L"0", L"120", L"0"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Cell(i, 2), shown[i]) << i;
    EXPECT_EQ(Cell(2, 0), L"keyboard_key_LCtrl");
    EXPECT_EQ(Cell(3, 0), L"mouse_key_forward");
    EXPECT_EQ(Cell(4, 0), L"");
    // Edited delays are normalised on save: empty becomes "0" in both the file and the cell, "007"
    // becomes "7" and "99999" is capped at 65535.
    static_cast<CContainerUI*>(Actions()->GetItemAt(0))->GetItemAt(2)->SetText(L"");
    static_cast<CContainerUI*>(Actions()->GetItemAt(1))->GetItemAt(2)->SetText(L"007");
    static_cast<CContainerUI*>(Actions()->GetItemAt(2))->GetItemAt(2)->SetText(L"99999");
    ASSERT_TRUE(m_macro->SaveCurrentMacro());
    const Json::Value events = Parse(m_dir.Read("user/g0.mac"))["Events"];
    EXPECT_EQ(events[0]["Delay"].asString(), "0");
    EXPECT_EQ(Cell(0, 2), L"0");
    EXPECT_EQ(events[1]["Delay"].asString(), "7");
    EXPECT_EQ(events[2]["Delay"].asString(), "65535");
    EXPECT_EQ(events[3]["Extra"][1].asInt(), 2);  // other members survive
    // A Button that is not a number is written back as it was.
    EXPECT_EQ(events[4]["Button"].asString(), "x");
}

// A macro saved with no rows has no "Events" member at all, though Version is still written.
TEST_F(MacroFilesTest, SavingWithoutRowsAndMoving) {
    WriteList({"m"});
    Start();
    Select(0);
    ASSERT_TRUE(m_macro->SaveCurrentMacro());
    const Json::Value doc = Parse(m_dir.Read("user/g0.mac"));
    EXPECT_FALSE(doc.isMember("Events"));
    EXPECT_EQ(doc["Version"].asInt(), 64);
    for (int i = 0; i < 4; ++i) m_macro->InsertLeftDown();
    // Delays 0 to 3 mark the four rows, so the moves below can be traced.
    for (int i = 0; i < 4; ++i)
        static_cast<CContainerUI*>(Actions()->GetItemAt(i))->GetItemAt(2)->SetText(std::to_wstring(i).c_str());
    m_macro->SaveCurrentMacro();
    Actions()->SelectItem(0, false, false);
    // Row 0 cannot move up or to the top, so delay 0 stays first; moving it down then selects row
    // 1.
    m_macro->MoveActionUp();
    m_macro->MoveActionToTop();
    EXPECT_EQ(Cell(0, 2), L"0");
    m_macro->MoveActionDown();
    EXPECT_EQ(Actions()->GetCurSel(), 1);
    EXPECT_EQ(Cell(1, 2), L"0");
    // Moving to the bottom selects row 3, and a further move down stays there, so the order ends
    // 1, 2, 3, 0.
    m_macro->MoveActionToBottom();
    EXPECT_EQ(Actions()->GetCurSel(), 3);
    m_macro->MoveActionDown();
    EXPECT_EQ(Cell(3, 2), L"0");
    EXPECT_EQ(Cell(0, 2), L"1");
    // DeleteAction removes the selected row, and DeleteAllActions removes every row.
    m_macro->DeleteAction();
    EXPECT_EQ(Actions()->GetCount(), 3);
    m_macro->DeleteAllActions();
    EXPECT_EQ(Actions()->GetCount(), 0);
}

// Among these cases only the empty path makes export fail; exporting onto the macro's own file
// leaves its bytes intact.
TEST_F(MacroFilesTest, ImportAndExportCheckAndCopyWhole) {
    WriteList({"m"});
    Start();
    Select(0);
    // Never saved: the export is an empty file.
    ASSERT_TRUE(m_macro->ExportMacro(m_dir.Dui("out.mac")));
    EXPECT_EQ(m_dir.Read("out.mac"), "");
    m_macro->InsertRightDown();
    m_macro->SaveCurrentMacro();
    const std::string saved = m_dir.Read("user/g0.mac");
    ASSERT_TRUE(m_macro->ExportMacro(m_dir.Dui("out.mac")));
    EXPECT_EQ(m_dir.Read("out.mac"), saved);
    EXPECT_TRUE(m_macro->ExportMacro(m_dir.Dui("user/g0.mac")));  // onto itself
    EXPECT_EQ(m_dir.Read("user/g0.mac"), saved);
    EXPECT_FALSE(m_macro->ExportMacro(CDuiString()));

    // Every refused import must leave the folder as the snapshot found it; bad.mac is removed
    // before the comparison because the test itself wrote it.
    const std::string before = m_dir.Snapshot();
    // Refused inputs: empty or unparseable text, a top level that is not an object, Events that is
    // not an array or holds a non-object, a Type given as text, and a Delay that is an array.
    const std::string bad[] = {
        "", "nope", "[]", R"({"Events":{}})", R"({"Events":[1]})", R"({"Events":[{"Type":"10","Button":4}]})",
        R"({"Events":[{"Type":10,"Button":4,"Delay":[]}]})",
        // Deeper than the JSON reader goes: it throws, and the import must refuse, not end.
        R"({"Events":)" + std::string(2000, '[') + std::string(2000, ']') + "}",
    };
    for (const std::string& b : bad) {
        m_dir.Write("bad.mac", b);
        EXPECT_EQ(m_macro->ImportMacro(m_dir.Dui("bad.mac")), CDuiString()) << b;
    }
    std::filesystem::remove(m_dir / "bad.mac");
    EXPECT_EQ(m_macro->ImportMacro(m_dir.Dui("missing.mac")), CDuiString());
    EXPECT_EQ(m_dir.Snapshot(), before);
    // 4001 events are more than an import accepts, even though each one is well formed.
    std::string many = R"({"Events":[)";
    for (int i = 0; i < 4001; ++i) many += std::string(i ? "," : "") + R"({"Type":10,"Button":4})";
    m_dir.Write("many.mac", many + "]}");
    EXPECT_EQ(m_macro->ImportMacro(m_dir.Dui("many.mac")), CDuiString());
    // A file with no Events member imports and is named after its stem.
    m_dir.Write("fine.mac", R"({"Other":1})");
    EXPECT_EQ(m_macro->ImportMacro(m_dir.Dui("fine.mac")), CDuiString(L"fine"));
}

// While WritesFail is alive every write fails: adding, saving and deleting report failure, and
// neither the folder nor the list changes.
TEST_F(MacroFilesTest, FailedWritesChangeNothing) {
    WriteList({"m"});
    Start();
    Select(0);
    m_macro->InsertLeftDown();
    const std::string before = m_dir.Snapshot();
    {
        paneltest::WritesFail fail;
        EXPECT_EQ(m_macro->AddMacro(), CDuiString());
        EXPECT_FALSE(m_macro->SaveCurrentMacro());
        EXPECT_EQ(m_macro->DeleteMacro(), -1);
    }
    EXPECT_EQ(m_dir.Snapshot(), before);
    EXPECT_EQ(Names()->GetCount(), 1);
}

// A list entry keeps its row even with a non-text name and a Guid that leads out of the folder,
// but no file outside the folder is read for it, and saving it is refused.
TEST_F(MacroFilesTest, BrokenListsAreKeptAsideOrRebuilt) {
    m_dir.Write("user/macro.config", R"({"MacroInfo":[{"MacroName":7,"Guid":"../escape"},{"MacroName":"b","Guid":"g1"}]})");
    m_dir.Write("escape.mac", R"({"Events":[{"Type":10,"Button":4}]})");
    Start();
    ASSERT_EQ(Names()->GetCount(), 2);
    Select(0);
    EXPECT_EQ(Actions()->GetCount(), 0);  // a Guid outside the folder is never read
    EXPECT_FALSE(m_macro->SaveCurrentMacro());

    // An unparseable list is moved aside as "macro.config.unreadable-1" with its text intact, and
    // the next add starts a new list.
    m_dir.Write("user/macro.config", "{ broken");
    Start();
    EXPECT_EQ(m_macro->AddMacro(), CDuiString(L"macro_1"));
    EXPECT_EQ(m_dir.Read("user/macro.config.unreadable-1"), "{ broken");
    EXPECT_EQ(ConfigNames(), (std::vector<std::string>{"macro_1"}));
}

}  // namespace

namespace {

// A new Guid whose file already exists gets "_1" appended, and that file is left alone. A list
// that has lost entries the editor still shows is rebuilt from the rows, so "b" with Guid "g1"
// returns in its place.
TEST_F(MacroFilesTest, NewGuidsAvoidTakenFilesAndShortListsAreRebuilt) {
    WriteList({"a", "b"});
    m_dir.Write("user/2026_03_04_05_06_07_001.mac", "someone else's");
    Start();
    // The list loses entry 1 behind the editor's back; the rows still have it.
    m_dir.Write("user/macro.config", R"({"MacroInfo":[{"MacroName":"a","Guid":"g0"}]})");
    EXPECT_EQ(m_macro->AddMacro(), CDuiString(L"macro_1"));
    const Json::Value config = Parse(m_dir.Read("user/macro.config"));
    ASSERT_EQ(config["MacroInfo"].size(), 3u);
    EXPECT_EQ(config["MacroInfo"][1]["MacroName"].asString(), "b");
    EXPECT_EQ(config["MacroInfo"][1]["Guid"].asString(), "g1");
    EXPECT_EQ(config["MacroInfo"][2]["Guid"].asString(), "2026_03_04_05_06_07_001_1");
    EXPECT_EQ(m_dir.Read("user/2026_03_04_05_06_07_001.mac"), "someone else's");
}

}  // namespace
