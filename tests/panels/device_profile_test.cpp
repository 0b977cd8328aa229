// The profile list panel on fixture folders, built from the shipped layout.
#include <json/json.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "panel_fixture.h"
#include "panels/DeviceProfile.h"

namespace {

using paneltest::Folder;

// Template document for new profiles. New profiles take its Device entry, including Light 7, while
// its own profilename and profileUUID are replaced. Reset reads the equaliser fields here too, so
// a headset kind can be seen to keep its own values instead.
const char kTemplate[] =
    R"({"Device":[{"CustomEQNameInfo":"template names","CustomEQHzValueInfo":[1,2],"Light":7}],)"
    R"("profilename":"T","profileUUID":"T"})";

// Parses with jsoncpp. A parse failure only fails the expectation and prints the text; the value
// is still returned, so the caller's comparisons then report the mismatch too.
Json::Value Parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string err;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &err)) << text;
    return v;
}

class ProfilePanelTest : public ::testing::Test {
protected:
    // Controls are registered before any panel is built, and the resource path is set so the
    // shipped layout is found. The template is written once here; tests that wipe "user/" leave it
    // in place.
    void SetUp() override {
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        m_pm.Init(nullptr, L"profiles");
        m_dir.Write("template.Json", kTemplate);
    }
    // The fixture owns m_root. Tests that hand their tree to the paint manager leave m_root null,
    // and deleting null is harmless.
    void TearDown() override { delete m_root; }

    // A panel of the kind over the user folder "user/", built as the main window builds it.
    CDeviceProfileUI* Load(int kind = 2) {
        // The previous panel is deleted first, so loops can call Load once per case without
        // leaking.
        delete m_root;
        m_root = CreatePanelControl(L"DeviceProfileUI", &m_pm);
        EXPECT_NE(m_root, nullptr);
        m_panel = dynamic_cast<CDeviceProfileUI*>(m_root);
        EXPECT_NE(m_panel, nullptr);
        // The order matters. LoadProfileList reads the folder and template given to SetPaths, so
        // SetPaths must come before it, and the kind is set first so loading and tab visibility
        // see it.
        m_panel->SetDeviceKind(kind);
        // The folder is recreated here because many cases remove_all "user" just before calling
        // Load.
        std::filesystem::create_directories(m_dir / "user");
        m_panel->SetPaths(m_dir.Dui("user/"), m_dir.Dui("template.Json"));
        // The load result is kept for tests that check it; Load itself only expects non-null
        // controls.
        m_loaded = m_panel->LoadProfileList();
        return m_panel;
    }
    // A list with one entry per name, ids "u0", "u1", ..., and their documents.
    void WriteProfiles(const std::vector<std::string>& names, int select = 0) {
        Json::Value list;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string id = "u" + std::to_string(i);
            Json::Value e;
            e["profilename"] = names[i];
            e["profileUUID"] = id;
            list["profilelist"].append(e);
            m_dir.Write("user/" + id + ".Json", R"({"profilename":")" + names[i] + R"(","profileUUID":")" + id + "\"}");
        }
        list["profileselect"] = select;
        // FastWriter writes compact JSON; the panel's own writes come out in the styled CRLF form
        // that other tests compare byte for byte.
        m_dir.Write("user/ProfileList.ini", Json::FastWriter().write(list));
    }
    Json::Value List() const { return Parse(m_dir.Read("user/ProfileList.ini")); }
    Json::Value Doc(const std::string& id) const { return Parse(m_dir.Read("user/" + id + ".Json")); }
    // The combo is found by name in the built layout and reached through its interface. Combo,
    // NameEdit and Tab all assume the control exists.
    CComboExUI* Combo() const {
        return static_cast<CComboExUI*>(
            static_cast<CContainerUI*>(m_root)->FindSubControl(L"device_profile_combo")->GetInterface(DUI_CTR_COMBOEX));
    }
    // Item texts in combo order, compared against the expected names in each test.
    std::vector<std::wstring> Items() const {
        std::vector<std::wstring> out;
        for (int i = 0; i < Combo()->GetCount(); ++i) out.push_back(Combo()->GetItemAt(i)->GetText().Str());
        return out;
    }
    std::wstring NameEdit() const {
        return static_cast<CContainerUI*>(m_root)->FindSubControl(L"device_profile_name_edit")->GetText().Str();
    }
    COptionUI* Tab(const wchar_t* name) const {
        return static_cast<COptionUI*>(static_cast<CContainerUI*>(m_root)->FindSubControl(name));
    }

    // Fixed clock, so new profile ids are predictable. As the first member it is built before, and
    // destroyed after, the panel objects.
    paneltest::FixedClock m_clock;
    Folder m_dir;
    CPaintManagerUI m_pm;
    CControlUI* m_root = nullptr;
    CDeviceProfileUI* m_panel = nullptr;
    bool m_loaded = false;
};

// On first start there is no list file. The panel writes a list with one entry named Profile1,
// whose id comes from the fixed clock, and a document made from the template.
TEST_F(ProfilePanelTest, FirstStartWritesOneProfileFromTheTemplate) {
    Load();
    EXPECT_TRUE(m_loaded);
    const std::string id = "2026_03_04_05_06_07_001";
    // The exact bytes show the styled writer: three-space indent, CRLF line ends, keys in sorted
    // order, the link fields set to 0 and "", and a trailing blank line.
    EXPECT_EQ(m_dir.Read("user/ProfileList.ini"),
              "{\r\n"
              "   \"profilelist\" : [\r\n"
              "      {\r\n"
              "         \"profileUUID\" : \"" + id + "\",\r\n"
              "         \"profileislink\" : 0,\r\n"
              "         \"profilelinkmame\" : \"\",\r\n"
              "         \"profilename\" : \"Profile1\"\r\n"
              "      }\r\n"
              "   ],\r\n"
              "   \"profileselect\" : 0\r\n"
              "}\r\n\r\n");
    // The document keeps the template's Device entry (Light 7) but carries the new name and id.
    Json::Value doc = Doc(id);
    EXPECT_EQ(doc["profilename"], "Profile1");
    EXPECT_EQ(doc["profileUUID"], id);
    EXPECT_EQ(doc["Device"][0]["Light"], 7);
    EXPECT_EQ(Items(), std::vector<std::wstring>{L"Profile1"});
    EXPECT_EQ(Combo()->GetCurSel(), 0);
    EXPECT_EQ(NameEdit(), L"Profile1");
    EXPECT_EQ(m_panel->GetCurrentProfileUUID().Str(), L"2026_03_04_05_06_07_001");
}

// Lists that cannot be used are made anew; those that cannot be read are kept aside first.
TEST_F(ProfilePanelTest, UnusableListsAreMadeAnew) {
    // keptAside means the original bytes are saved as ProfileList.ini.unreadable-1. otherKeyKept
    // means unknown top-level keys survive. Only a usable object with an empty or missing list
    // keeps "other"; text that fails to parse or has the wrong shape is replaced whole.
    struct Case {
        const char* what;
        std::string list;
        bool keptAside;
        bool otherKeyKept;
    } cases[] = {
        {"empty profile list", R"({"profilelist":[],"other":5})", false, true},
        {"no profile list", R"({"other":5})", false, true},
        {"not JSON", "{\"profilelist\":[", true, false},
        {"not an object", "[1,2]", true, false},
        {"profile list not an array", R"({"profilelist":{"a":1},"other":5})", true, false},
    };
    for (const Case& c : cases) {
        // Clearing the folder every time keeps the aside-file suffix at -1 for each case.
        std::filesystem::remove_all(m_dir / "user");
        m_dir.Write("user/ProfileList.ini", c.list);
        Load();
        Json::Value list = List();
        ASSERT_EQ(list["profilelist"].size(), 1u) << c.what;
        EXPECT_EQ(list["profilelist"][0]["profilename"], "Profile1") << c.what;
        EXPECT_EQ(list.isMember("other"), c.otherKeyKept) << c.what;
        EXPECT_EQ(m_dir.Exists("user/ProfileList.ini.unreadable-1"), c.keptAside) << c.what;
        // The kept-aside file holds the exact bytes that were found, not a reformatted copy.
        if (c.keptAside) { EXPECT_EQ(m_dir.Read("user/ProfileList.ini.unreadable-1"), c.list) << c.what; }
        EXPECT_EQ(Items(), std::vector<std::wstring>{L"Profile1"}) << c.what;
    }
}

// A non-string name ({"profilename":3}) shows as empty. The selection must be an int inside the
// list: 1 stays 1, while 7, -2, the string "1" and null all become 0. The clamped value is written
// back to the list.
TEST_F(ProfilePanelTest, MistypedMembersReadAsEmptyAndTheSelectionIsClamped) {
    struct Case {
        const char* select;
        int expected;
    } cases[] = {{"1", 1}, {"7", 0}, {"-2", 0}, {"\"1\"", 0}, {"null", 0}};
    for (const Case& c : cases) {
        m_dir.Write("user/ProfileList.ini", std::string(R"({"profilelist":[{"profilename":3,"profileUUID":"a"},)") +
                                                R"({"profilename":"B","profileUUID":"b"}],"profileselect":)" +
                                                c.select + "}");
        Load();
        EXPECT_EQ(Items(), (std::vector<std::wstring>{L"", L"B"})) << c.select;
        EXPECT_EQ(Combo()->GetCurSel(), c.expected) << c.select;
        EXPECT_EQ(List()["profileselect"], c.expected) << c.select;
    }
}

TEST_F(ProfilePanelTest, NewCopyAndImportNameTheProfileAfterTheOthers) {
    // The document's own profilename is "ignored"; an import names the profile after the file,
    // "Game".
    m_dir.Write("Game.json", R"({"profilename":"ignored","Device":[{"Light":3}]})");
    struct Case {
        const char* what;
        std::vector<std::string> names;
        int op;  // 0 new, 1 copy of the first, 2 import Game.json
        std::wstring added;
    } cases[] = {
        {"lowest free number", {"Profile1", "profile2"}, 0, L"Profile3"},
        {"a gap", {"Profile2"}, 0, L"Profile1"},
        {"copy", {"A"}, 1, L"A copy"},
        {"copy of a copied name", {"A", "a COPY"}, 1, L"A copy copy"},
        {"import", {"X"}, 2, L"Game"},
        {"suffixes accumulate", {"Game", "Game(1)"}, 2, L"Game(1)(2)"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(m_dir / "user");
        WriteProfiles(c.names);
        Load();
        bool ok = c.op == 0 ? m_panel->NewProfile()
                : c.op == 1 ? m_panel->CopyProfile()
                            : m_panel->ImportProfile(m_dir.Dui("Game.json"));
        EXPECT_TRUE(ok) << c.what;
        // The added profile is always appended at the end of the list.
        ASSERT_EQ(Combo()->GetCount(), static_cast<int>(c.names.size()) + 1) << c.what;
        EXPECT_EQ(Items().back(), c.added) << c.what;
        // New selects the profile it adds (the panel's current id with it); copy and import leave
        // the selection.
        const int selected = c.op == 0 ? static_cast<int>(c.names.size()) : 0;
        EXPECT_EQ(Combo()->GetCurSel(), selected) << c.what;
        Json::Value list = List();
        // The current id follows the selection. After New it is the new entry's id; after copy or
        // import it is still the first entry's id.
        EXPECT_EQ(m_panel->GetCurrentProfileUUID().Str(),
                  Utf8ToDuiString(list["profilelist"][selected]["profileUUID"].asString()).Str()) << c.what;
        const Json::Value& entry = list["profilelist"][static_cast<int>(c.names.size())];
        // Each wide char is narrowed, which holds only for the ASCII names used here.
        EXPECT_EQ(entry["profilename"].asString(), std::string(c.added.begin(), c.added.end())) << c.what;
        EXPECT_EQ(entry["profileislink"], 0) << c.what;
        EXPECT_EQ(entry["profilelinkmame"], "") << c.what;
        // New stores the new index as the one to select; copy and import leave it.
        EXPECT_EQ(list["profileselect"], c.op == 0 ? static_cast<int>(c.names.size()) : 0) << c.what;
        Json::Value doc = Doc(entry["profileUUID"].asString());
        EXPECT_EQ(doc["profilename"], entry["profilename"]) << c.what;
        EXPECT_EQ(doc["profileUUID"], entry["profileUUID"]) << c.what;
        // Import keeps the imported Device content rather than taking the template.
        if (c.op == 2) { EXPECT_EQ(doc["Device"][0]["Light"], 3) << c.what; }
        // The source document u0 has no Device member, and the copy has none either. This shows a
        // copy is taken from the selected profile's document, not from the template.
        if (c.op == 1) { EXPECT_FALSE(doc.isMember("Device")) << c.what; }
    }
}

// 49 profiles plus one operation reaches 50 entries. A second operation at 50 still returns true
// but changes neither the combo nor any file, so the cap is a quiet no-op rather than a failure.
TEST_F(ProfilePanelTest, FiftyProfilesLeaveEveryFileAlone) {
    std::vector<std::string> names;
    for (int i = 0; i < 49; ++i) names.push_back("P" + std::to_string(i));
    m_dir.Write("Game.json", "{}");
    for (int op = 0; op < 3; ++op) {
        std::filesystem::remove_all(m_dir / "user");
        WriteProfiles(names);
        Load();
        auto run = [&] {
            return op == 0 ? m_panel->NewProfile() : op == 1 ? m_panel->CopyProfile() : m_panel->ImportProfile(m_dir.Dui("Game.json"));
        };
        EXPECT_TRUE(run());
        EXPECT_EQ(Combo()->GetCount(), 50);
        EXPECT_EQ(List()["profilelist"].size(), 50u);
        const std::string before = m_dir.Snapshot();
        EXPECT_TRUE(run());
        EXPECT_EQ(Combo()->GetCount(), 50);
        EXPECT_EQ(m_dir.Snapshot(), before) << op;
    }
}

// Deleting the only profile returns true yet leaves every file as it was.
TEST_F(ProfilePanelTest, DeleteSelectsThePreviousProfile) {
    WriteProfiles({"Only"});
    Load();
    const std::string before = m_dir.Snapshot();
    EXPECT_TRUE(m_panel->DeleteProfile());
    EXPECT_EQ(m_dir.Snapshot(), before);

    struct Case {
        int selected;
        int stored;
        std::vector<std::wstring> left;
    } cases[] = {{0, 0, {L"B", L"C"}}, {2, 1, {L"A", L"B"}}, {1, 0, {L"A", L"C"}}};
    for (const Case& c : cases) {
        std::filesystem::remove_all(m_dir / "user");
        WriteProfiles({"A", "B", "C"}, c.selected);
        Load();
        // WriteProfiles names documents u<index>, so this is the selected entry's file.
        const std::string gone = "user/u" + std::to_string(c.selected) + ".Json";
        EXPECT_TRUE(m_panel->DeleteProfile());
        EXPECT_FALSE(m_dir.Exists(gone));
        EXPECT_EQ(Items(), c.left);
        Json::Value list = List();
        EXPECT_EQ(list["profileselect"], c.stored);
        EXPECT_EQ(list["profilelist"].size(), 2u);
        // Combo, name edit and current id name a live profile.
        EXPECT_EQ(Combo()->GetCurSel(), c.stored);
        EXPECT_EQ(NameEdit(), c.left[c.stored]);
        const std::string id = list["profilelist"][c.stored]["profileUUID"].asString();
        EXPECT_EQ(m_panel->GetCurrentProfileUUID().Str(), std::wstring(id.begin(), id.end()));
        EXPECT_TRUE(m_dir.Exists("user/" + id + ".Json"));
    }

    // A document already gone still lets the entry go.
    std::filesystem::remove_all(m_dir / "user");
    WriteProfiles({"A", "B"}, 1);
    // The entry's document is removed before loading; deleting still succeeds and drops the entry.
    std::filesystem::remove(m_dir / "user/u1.Json");
    Load();
    EXPECT_TRUE(m_panel->DeleteProfile());
    EXPECT_EQ(Items(), std::vector<std::wstring>{L"A"});
}

// The return codes seen here: 2 for an all-space name, 0 for a name another entry already has
// (matched case-insensitively), 1 when renamed, and -1 when writing fails. Refusals change no
// file.
TEST_F(ProfilePanelTest, RenameResults) {
    WriteProfiles({"Game", "Work"}, 0);
    Load();
    const std::string before = m_dir.Snapshot();
    EXPECT_EQ(m_panel->RenameProfile(L"   "), 2);
    EXPECT_EQ(m_panel->RenameProfile(L"WORK"), 0);
    EXPECT_EQ(m_dir.Snapshot(), before);

    // Changing only the case of its own name counts as a rename, since the entry's own name does
    // not block it.
    EXPECT_EQ(m_panel->RenameProfile(L"GAME"), 1);
    EXPECT_EQ(Items(), (std::vector<std::wstring>{L"GAME", L"Work"}));
    EXPECT_EQ(NameEdit(), L"GAME");
    EXPECT_EQ(List()["profilelist"][0]["profilename"], "GAME");
    EXPECT_EQ(Doc("u0")["profilename"], "GAME");

    // A write that fails changes nothing.
    const std::string renamed = m_dir.Snapshot();
    {
        // Writes fail while this guard is in scope. The rename reports -1, and the folder and
        // combo stay as they were.
        paneltest::WritesFail fail;
        EXPECT_EQ(m_panel->RenameProfile(L"Other"), -1);
    }
    EXPECT_EQ(m_dir.Snapshot(), renamed);
    EXPECT_EQ(Items(), (std::vector<std::wstring>{L"GAME", L"Work"}));
    // The document failing after the list was written puts the list back.
    std::filesystem::remove(m_dir / "user/u0.Json");
    // Putting a directory where the document was lets the list write succeed but makes the
    // document write fail. The unchanged snapshot shows the list is written back to its earlier
    // content.
    std::filesystem::create_directory(m_dir / "user/u0.Json");
    const std::string blocked = m_dir.Snapshot();
    EXPECT_EQ(m_panel->RenameProfile(L"Other"), -1);
    EXPECT_EQ(m_dir.Snapshot(), blocked);

    // No selection: nothing to rename.
    Combo()->SelectItem(-1);
    // With no selected item, rename returns 0 and touches nothing.
    EXPECT_EQ(m_panel->RenameProfile(L"Free"), 0);
}

// The name field's tooltip names what the field shows, whatever changed it.
TEST_F(ProfilePanelTest, NameTipFollowsTheShownName) {
    // The third entry's id climbs out of the folder, so it is refused. It exists only to be chosen
    // in the steps below.
    m_dir.Write("user/ProfileList.ini",
                R"({"profilelist":[{"profilename":"Game","profileUUID":"u0"},{"profilename":"Work","profileUUID":"u1"},)"
                R"({"profilename":"Evil","profileUUID":"../outside"}],"profileselect":0})");
    m_dir.Write("user/u0.Json", R"({"profilename":"Game","profileUUID":"u0"})");
    m_dir.Write("user/u1.Json", R"({"profilename":"Work","profileUUID":"u1"})");
    Load();
    const auto tip = [&] { return Combo()->GetToolTip().Str(); };
    // Clears the edit and feeds one UIEVENT_CHAR per character, as real typing would.
    const auto type = [&](const std::wstring& text) {
        Combo()->SetEditText(L"");
        for (wchar_t ch : text) {
            TEventUI event{};
            event.Type = UIEVENT_CHAR;
            event.chKey = ch;
            Combo()->DoEvent(event);
        }
    };
    EXPECT_EQ(tip(), L"Game");

    // Only the first step types: each later one shows a text that none typed, so the tip can
    // only come from what set it.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::wstring shown;
    } steps[] = {
        {"typed", [&] { type(L"GAME"); }, L"GAME"},
        {"renamed to another name than the typed one", [&] { EXPECT_EQ(m_panel->RenameProfile(L"Main"), 1); },
         L"Main"},
        {"a taken name refused", [&] { EXPECT_EQ(m_panel->RenameProfile(L"work"), 0); }, L"Main"},
        {"a rename that could not be written",
         [&] {
             paneltest::WritesFail fail;
             EXPECT_EQ(m_panel->RenameProfile(L"Other"), -1);
         },
         L"Main"},
        {"switched", [&] { m_panel->SelectProfile(1, true); }, L"Work"},
        // Chosen from the list, as the drop list does, then refused by the panel.
        {"a refused entry chosen",
         [&] {
             // Choosing the refused entry leaves the combo on entry 0 and its current name "Main",
             // even though index 2 was picked.
             Combo()->SelectItem(2);
             m_panel->SelectProfile(Combo()->GetCurSel(), false);
             EXPECT_EQ(Combo()->GetCurSel(), 0);
         },
         L"Main"},
        {"a refused entry chosen by the panel", [&] { m_panel->SelectProfile(2, false); }, L"Main"},
        {"switched back", [&] { m_panel->SelectProfile(1, true); }, L"Work"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(Combo()->GetEditText().Str(), step.shown) << step.what;
        EXPECT_EQ(tip(), step.shown) << step.what;
    }
    // The entry was refused at load and chosen twice, yet one report is pending. Refusals of the
    // same entry do not pile up before they are taken.
    EXPECT_EQ(m_panel->TakeRefusedEntries().size(), 1u);
}

TEST_F(ProfilePanelTest, WriteFailuresReportAndChangeNothing) {
    m_dir.Write("Game.json", "{}");
    WriteProfiles({"A", "B"}, 1);
    Load();
    const std::string before = m_dir.Snapshot();
    {
        paneltest::WritesFail fail;
        // Every operation that writes returns false under the guard, and none leaves a partial
        // file behind.
        EXPECT_FALSE(m_panel->NewProfile());
        EXPECT_FALSE(m_panel->CopyProfile());
        EXPECT_FALSE(m_panel->ImportProfile(m_dir.Dui("Game.json")));
        EXPECT_FALSE(m_panel->ResetProfile());
        EXPECT_FALSE(m_panel->DeleteProfile());
        EXPECT_FALSE(m_panel->ExportProfile(m_dir.Dui("out.json")));
    }
    EXPECT_EQ(m_dir.Snapshot(), before);
    EXPECT_EQ(Items(), (std::vector<std::wstring>{L"A", L"B"}));

    // A list shorter than the combo refuses the change.
    WriteProfiles({"A"});
    const std::string shorter = m_dir.Snapshot();
    EXPECT_FALSE(m_panel->NewProfile());
    EXPECT_FALSE(m_panel->DeleteProfile());
    EXPECT_EQ(m_panel->RenameProfile(L"C"), -1);
    EXPECT_EQ(m_dir.Snapshot(), shorter);
    EXPECT_EQ(Items(), (std::vector<std::wstring>{L"A", L"B"}));
}

TEST_F(ProfilePanelTest, ImportRefusesDocumentsThatAreNoProfile) {
    WriteProfiles({"A"});
    Load();
    // These are refused: an array, a string, a Device that is not an array, Device items that are
    // not objects, a null item, and malformed text. A null Device is accepted below.
    const char* bad[] = {"[1]", "\"text\"", "{\"Device\":5}", "{\"Device\":[1]}", "{\"Device\":[{},null]}", "{"};
    for (const char* text : bad) {
        m_dir.Write("in.json", text);
        EXPECT_FALSE(m_panel->ImportProfile(m_dir.Dui("in.json"))) << text;
    }
    EXPECT_EQ(Items(), std::vector<std::wstring>{L"A"});
    m_dir.Write("in.json", "{\"Device\":null}");
    EXPECT_TRUE(m_panel->ImportProfile(m_dir.Dui("in.json")));
}

TEST_F(ProfilePanelTest, ExportWritesTheDocumentAndFailsWithoutOne) {
    WriteProfiles({"A", "B"});
    Load();
    // Export writes the selected profile's document (u0) in the styled CRLF form.
    EXPECT_TRUE(m_panel->ExportProfile(m_dir.Dui("out")));
    EXPECT_EQ(m_dir.Read("out"),
              "{\r\n   \"profileUUID\" : \"u0\",\r\n   \"profilename\" : \"A\"\r\n}\r\n\r\n");
    std::filesystem::remove(m_dir / "user/u0.Json");
    // With the document gone, export fails and creates no output file.
    EXPECT_FALSE(m_panel->ExportProfile(m_dir.Dui("out2")));
    EXPECT_FALSE(m_dir.Exists("out2"));
}

// An entry whose id is no plain file name stays in the list as it is, but nothing is ever read,
// written or deleted for it, it never becomes the current profile, and it is reported once.
TEST_F(ProfilePanelTest, EntriesWhoseIdIsNoPlainFileNameAreRefused) {
    struct Case {
        const char* id;  // JSON text of the entry's "profileUUID"
        std::wstring shown;
    } cases[] = {
        {R"("../outside")", L"../outside"}, {R"("a/b")", L"a/b"},   {R"("a\\b")", L"a\\b"},
        {R"("..")", L".."},                 {R"("")", L""},         {"5", L""},
        {R"(["x"])", L""},                  {"null", L""},          {R"("x\u0000/../../outside")", L"x"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(m_dir / "user");
        // This file sits one level above "user/", exactly where "../outside" would lead. Its
        // content is checked below to stay unchanged.
        m_dir.Write("outside.Json", R"({"profilename":"secret"})");
        const std::string listText = std::string(R"({"profilelist":[{"profilename":"Evil","profileUUID":)") + c.id +
                                     R"(},{"profilename":"Good","profileUUID":"u1"}],"profileselect":0})";
        m_dir.Write("user/ProfileList.ini", listText);
        m_dir.Write("user/u1.Json", R"({"profilename":"Good","profileUUID":"u1"})");
        Load();
        EXPECT_TRUE(m_loaded) << c.id;
        // Both are listed, the usable one is selected and stored.
        EXPECT_EQ(Items(), (std::vector<std::wstring>{L"Evil", L"Good"})) << c.id;
        EXPECT_EQ(Combo()->GetCurSel(), 1) << c.id;
        EXPECT_EQ(m_panel->GetCurrentProfileUUID().Str(), L"u1") << c.id;
        Json::Value list = List();
        EXPECT_EQ(list["profileselect"], 1) << c.id;
        // The refused entry is written back exactly as it was read.
        EXPECT_EQ(list["profilelist"][0], Parse(listText)["profilelist"][0]) << c.id;
        const auto refused = m_panel->TakeRefusedEntries();
        ASSERT_EQ(refused.size(), 1u) << c.id;
        // The report carries the entry's index, name and id.
        EXPECT_EQ(refused[0].index, 0) << c.id;
        EXPECT_EQ(refused[0].name.Str(), L"Evil") << c.id;
        // Shown up to a NUL, if it holds one.
        EXPECT_EQ(std::wstring(refused[0].id.Str().c_str()), c.shown) << c.id;
        // Taking the reports empties them, so a second take right away finds none.
        EXPECT_TRUE(m_panel->TakeRefusedEntries().empty()) << c.id;

        // Choosing it keeps the usable profile and reports it again.
        m_panel->SelectProfile(0, false);
        EXPECT_EQ(Combo()->GetCurSel(), 1) << c.id;
        EXPECT_EQ(m_panel->GetCurrentProfileUUID().Str(), L"u1") << c.id;
        EXPECT_EQ(m_panel->TakeRefusedEntries().size(), 1u) << c.id;

        EXPECT_EQ(m_panel->GetProfileCount(), 2) << c.id;
        // A refused entry has no path, while usable ones resolve inside the user folder.
        EXPECT_EQ(m_panel->GetProfilePath(0).Str(), L"") << c.id;
        EXPECT_EQ(m_panel->GetProfilePath(1).Str(), m_dir.Dui("user/u1.Json").Str()) << c.id;
        // The last usable profile is not deleted.
        const std::string before = m_dir.Snapshot();
        // The usable profile is the last one, so delete returns true but changes nothing.
        EXPECT_TRUE(m_panel->DeleteProfile()) << c.id;
        EXPECT_EQ(m_dir.Snapshot(), before) << c.id;
        EXPECT_EQ(Items().size(), 2u) << c.id;
        // Copy, rename, reset and export act on the usable profile only.
        EXPECT_TRUE(m_panel->ResetProfile()) << c.id;
        EXPECT_EQ(m_panel->RenameProfile(L"Better"), 1) << c.id;
        EXPECT_TRUE(m_panel->CopyProfile()) << c.id;
        EXPECT_TRUE(m_panel->ExportProfile(m_dir.Dui("exported.json"))) << c.id;
        EXPECT_EQ(Doc("u1")["profilename"], "Better") << c.id;
        EXPECT_EQ(List()["profilelist"][0], Parse(listText)["profilelist"][0]) << c.id;

        // Nothing outside the folder was touched or made, nor any file named after the id.
        EXPECT_EQ(m_dir.Read("outside.Json"), R"({"profilename":"secret"})") << c.id;
        std::vector<std::string> top;
        for (const auto& e : std::filesystem::directory_iterator(m_dir.Path())) top.push_back(e.path().filename().string());
        std::sort(top.begin(), top.end());
        // Only the export output appears beside the fixture files. No file outside "user/" was
        // made from the id.
        EXPECT_EQ(top, (std::vector<std::string>{"exported.json", "outside.Json", "template.Json", "user"})) << c.id;
        int documents = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_dir / "user")) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(e.is_regular_file()) << c.id << " " << name;
            if (name != "ProfileList.ini") {
                ++documents;
                // ".Json" alone is what an empty id would produce.
                EXPECT_NE(name, ".Json") << c.id;
            }
        }
        EXPECT_EQ(documents, 2) << c.id;  // u1 and its copy
        // Removed so the next case's listing of the folder starts from the same set of files.
        std::filesystem::remove(m_dir / "exported.json");
    }
}

// A list of refused entries only gets a new profile of its own; the entries stay as they are.
TEST_F(ProfilePanelTest, AListOfRefusedEntriesOnlyGetsANewProfile) {
    // Both ids are refused: one climbs out of the folder and one is a number. Since "Profile1" is
    // already taken by a refused entry's name, the added profile is Profile2.
    const std::string listText =
        R"({"profilelist":[{"profilename":"Profile1","profileUUID":"../../x"},{"profilename":"B","profileUUID":7}],)"
        R"("profileselect":1,"other":true})";
    m_dir.Write("user/ProfileList.ini", listText);
    Load();
    EXPECT_TRUE(m_loaded);
    const std::string id = "2026_03_04_05_06_07_001";
    Json::Value list = List();
    ASSERT_EQ(list["profilelist"].size(), 3u);
    EXPECT_EQ(list["profilelist"][0], Parse(listText)["profilelist"][0]);
    EXPECT_EQ(list["profilelist"][1], Parse(listText)["profilelist"][1]);
    EXPECT_EQ(list["profilelist"][2]["profilename"], "Profile2");
    EXPECT_EQ(list["profilelist"][2]["profileUUID"], id);
    // The selection moves to the added entry, and the unknown "other" key is kept.
    EXPECT_EQ(list["profileselect"], 2);
    EXPECT_EQ(list["other"], true);
    EXPECT_EQ(Doc(id)["profilename"], "Profile2");
    EXPECT_EQ(Doc(id)["Device"][0]["Light"], 7);
    EXPECT_EQ(Items(), (std::vector<std::wstring>{L"Profile1", L"B", L"Profile2"}));
    EXPECT_EQ(m_panel->GetCurrentProfileUUID().Str(), std::wstring(id.begin(), id.end()));
    EXPECT_EQ(m_panel->TakeRefusedEntries().size(), 2u);
}

// A document that two entries name goes only with the last of them.
TEST_F(ProfilePanelTest, DeleteKeepsADocumentAnotherEntryNames) {
    // Entries A and B share document u0, and B is selected.
    m_dir.Write("user/ProfileList.ini",
                R"({"profilelist":[{"profilename":"A","profileUUID":"u0"},{"profilename":"B","profileUUID":"u0"},)"
                R"({"profilename":"C","profileUUID":"u2"}],"profileselect":1})");
    m_dir.Write("user/u0.Json", R"({"profilename":"A","profileUUID":"u0"})");
    m_dir.Write("user/u2.Json", R"({"profilename":"C","profileUUID":"u2"})");
    Load();
    ASSERT_EQ(Combo()->GetCurSel(), 1);
    EXPECT_TRUE(m_panel->DeleteProfile());
    EXPECT_EQ(Items(), (std::vector<std::wstring>{L"A", L"C"}));
    // Deleting B leaves u0.Json in place, because A still names it.
    EXPECT_EQ(m_dir.Read("user/u0.Json"), R"({"profilename":"A","profileUUID":"u0"})");
    ASSERT_EQ(Combo()->GetCurSel(), 0);
    EXPECT_TRUE(m_panel->DeleteProfile());
    EXPECT_EQ(Items(), std::vector<std::wstring>{L"C"});
    // Once A, the last entry naming u0, is deleted, the document goes too.
    EXPECT_FALSE(m_dir.Exists("user/u0.Json"));
    EXPECT_TRUE(m_dir.Exists("user/u2.Json"));
}

// Without its folder the panel reads and writes nothing.
TEST_F(ProfilePanelTest, NoFolderNoFiles) {
    // Built without SetDeviceKind or Load, and given an empty folder path.
    delete m_root;
    m_root = CreatePanelControl(L"DeviceProfileUI", &m_pm);
    m_panel = dynamic_cast<CDeviceProfileUI*>(m_root);
    ASSERT_NE(m_panel, nullptr);
    m_panel->SetPaths(L"", m_dir.Dui("template.Json"));
    const std::string before = m_dir.Snapshot();
    const std::filesystem::path cwd = std::filesystem::current_path();
    // The working directory is switched to the fixture folder, so any write to a relative path
    // would show in the snapshot. It is restored before the comparison.
    std::filesystem::current_path(m_dir.Path());
    EXPECT_FALSE(m_panel->LoadProfileList());
    EXPECT_FALSE(m_panel->NewProfile());
    EXPECT_EQ(m_panel->GetProfileCount(), 0);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(m_dir.Snapshot(), before);
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(m_panel->GetListPath().Str(), L"");
}

TEST_F(ProfilePanelTest, NewIdsNeverNameAnExistingEntryOrFile) {
    WriteProfiles({"A"});
    Load();
    // With the clock at millisecond 9, the first candidate id ends in _009. That file exists, and
    // so does _009_1, so the new id gets _2 and the existing file keeps its content.
    m_clock.SetMillisecond(9);
    m_dir.Write("user/2026_03_04_05_06_07_009.Json", "{\"keep\":1}");
    m_dir.Write("user/2026_03_04_05_06_07_009_1.Json", "{\"keep\":1}");
    EXPECT_TRUE(m_panel->NewProfile());
    EXPECT_EQ(List()["profilelist"][1]["profileUUID"], "2026_03_04_05_06_07_009_2");
    EXPECT_EQ(m_dir.Read("user/2026_03_04_05_06_07_009.Json"), "{\"keep\":1}");
}

TEST_F(ProfilePanelTest, ResetKeepsNameAndIdAndTheHeadsetsEqualiser) {
    // Kind 2 and kind 7 are compared. Both take Light 7 from the template; only kind 7 keeps its
    // own equaliser name and gets no template Hz values.
    for (int kind : {2, 7}) {
        std::filesystem::remove_all(m_dir / "user");
        WriteProfiles({"A"});
        m_dir.Write("user/u0.Json",
                    R"({"profilename":"A","profileUUID":"u0","Device":[{"CustomEQNameInfo":"mine","Light":1}]})");
        Load(kind);
        EXPECT_TRUE(m_panel->ResetProfile());
        Json::Value doc = Doc("u0");
        EXPECT_EQ(doc["profilename"], "A");
        EXPECT_EQ(doc["profileUUID"], "u0");
        EXPECT_EQ(doc["Device"][0]["Light"], 7);
        if (kind == 7) {
            EXPECT_EQ(doc["Device"][0]["CustomEQNameInfo"], "mine");
            EXPECT_TRUE(doc["Device"][0]["CustomEQHzValueInfo"].isNull());
        } else {
            EXPECT_EQ(doc["Device"][0]["CustomEQNameInfo"], "template names");
        }
    }
}

TEST_F(ProfilePanelTest, TabsByKindAndSelection) {
    struct Case {
        int kind;
        // For example, kind 1's "000010000" hides only tab 5 (cursor), and kinds 3 and 7 hide tabs
        // 2 to 5. Tabs 6 to 8 show only for kind 7; tab 9 is not checked.
        const wchar_t* hidden;  // tabs 1..9 as '1' hidden, '0' shown
    } cases[] = {
        {1, L"000010000"}, {2, L"000000000"}, {3, L"011110000"}, {7, L"011110000"},
    };
    const wchar_t* names[9] = {L"deng_Op_tab",   L"key_Op_tab",        L"macro_Op_tab",
                               L"system_Op_tab", L"cursor_Op_tab",     L"6533_voice_Op_tab",
                               L"magic_Op_tab",  L"Virtual7.1_Op_tab", L"screen_Op_tab"};
    for (const Case& c : cases) {
        Load(c.kind);
        m_panel->ShowScreenTab(true);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Tab(names[i])->IsVisible(), c.hidden[i] == L'0') << c.kind << i;
        for (int i = 5; i < 8; ++i) EXPECT_EQ(Tab(names[i])->IsVisible(), c.kind == 7) << c.kind << i;
    }
    // Tab numbers start at 1: 8 and then 3 leave only names[2] selected.
    m_panel->SelectOpTab(8);
    m_panel->SelectOpTab(3);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Tab(names[i])->IsSelected(), i == 2);
    Tab(names[7])->Selected(true, false);
    // 0 selects no tab and clears none, so the hand-picked tab 8 stays selected while the number 0
    // is still kept.
    m_panel->SelectOpTab(0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Tab(names[i])->IsSelected(), i == 7) << i;
    EXPECT_EQ(m_panel->GetSelectedOpTab(), 0);

    EXPECT_FALSE(m_panel->IsProfileMenuVisible());
    m_panel->ShowProfileMenu(true);
    EXPECT_TRUE(m_panel->IsProfileMenuVisible());

    // One option missing: nothing is selected, the number is still kept; no combo, no menu.
    std::wstring xml = L"<DeviceProfile>";
    for (int i = 0; i < 8; ++i) xml += std::wstring(L"<Option name=\"") + names[i] + L"\"/>";
    xml += L"</DeviceProfile>";
    CDialogBuilder builder;
    // This tree is never attached to the manager, so the unique_ptr owns and frees it.
    std::unique_ptr<CControlUI> bare(builder.Create(xml.c_str(), nullptr, nullptr, &m_pm));
    auto* panel = dynamic_cast<CDeviceProfileUI*>(bare.get());
    ASSERT_NE(panel, nullptr);
    panel->SelectOpTab(4);
    // Tab 4 (names[3]) is present yet not selected, because one option is missing; the number 4 is
    // still reported.
    EXPECT_FALSE(static_cast<COptionUI*>(panel->FindSubControl(names[3]))->IsSelected());
    EXPECT_EQ(panel->GetSelectedOpTab(), 4);
    // With no combo there is no selection (-1), and rename returns 0.
    EXPECT_EQ(panel->GetCurSel(), -1);
    EXPECT_EQ(panel->RenameProfile(L"x"), 0);
    EXPECT_FALSE(panel->IsProfileMenuVisible());
}

// Each device page has its own panel in the one window, all from one layout with one tab group:
// a page's choice must not clear the tab another page shows.
TEST_F(ProfilePanelTest, EachPanelKeepsItsOwnTab) {
    const wchar_t* names[9] = {L"deng_Op_tab",   L"key_Op_tab",        L"macro_Op_tab",
                               L"system_Op_tab", L"cursor_Op_tab",     L"6533_voice_Op_tab",
                               L"magic_Op_tab",  L"Virtual7.1_Op_tab", L"screen_Op_tab"};
    std::wstring panel = L"<DeviceProfile>";
    for (const wchar_t* name : names) panel += std::wstring(L"<Option name=\"") + name + L"\" group=\"tabs\"/>";
    panel += L"</DeviceProfile>";
    // The same panel layout twice in one container, every option in group "tabs", so one group
    // name spans both panels.
    const std::wstring xml = L"<VerticalLayout>" + panel + panel + L"</VerticalLayout>";
    CDialogBuilder builder;
    auto* root = static_cast<CContainerUI*>(builder.Create(xml.c_str(), nullptr, nullptr, &m_pm));
    ASSERT_NE(root, nullptr);
    m_pm.AttachDialog(root);  // the manager owns it now
    auto* mouse = dynamic_cast<CDeviceProfileUI*>(root->GetItemAt(0));
    auto* pad = dynamic_cast<CDeviceProfileUI*>(root->GetItemAt(1));
    ASSERT_TRUE(mouse && pad);
    const auto tab = [&](CDeviceProfileUI* p, int n) { return static_cast<COptionUI*>(p->FindSubControl(names[n - 1])); };

    mouse->SelectOpTab(2);
    pad->SelectOpTab(1);
    EXPECT_TRUE(tab(mouse, 2)->IsSelected());
    EXPECT_TRUE(tab(pad, 1)->IsSelected());
    // A click still selects one tab of its own panel.
    tab(pad, 3)->Activate();
    EXPECT_TRUE(tab(pad, 3)->IsSelected());
    EXPECT_FALSE(tab(pad, 1)->IsSelected());
    EXPECT_TRUE(tab(mouse, 2)->IsSelected());
}

}  // namespace
