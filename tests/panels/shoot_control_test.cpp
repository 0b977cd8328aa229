// The recoil editor on fixture folders: default files, bullets read and written, imports.
#include <json/json.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "device_io/JsonFileHelper.h"
#include "device_io/UserNotices.h"
#include "panel_fixture.h"
#include "panels/ShootControl.h"
#include "support/fs_faults.h"

namespace {

using paneltest::Folder;

// Parses text with the jsoncpp reader. On a parse error it records a non-fatal failure showing the
// first 80 characters and still returns the value, so callers that index it get null members
// instead of stopping.
Json::Value Parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string err;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &err)) << text.substr(0, 80);
    return v;
}

// Reads a whole file as raw bytes. A path that cannot be opened gives an empty string, because the
// failed stream's iterator already equals the end iterator.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "Action", "Button", "Type", "Delay" of one event as one text.
std::string Ev(const Json::Value& e) {
    // A null slot prints as "null", so a missing event compares as text. Members absent from an
    // event read in jsoncpp as empty text or 0, so an event holding only "Action":"down" gives
    // "down,0,0,0".
    if (e.isNull()) return "null";
    return e["Action"].asString() + "," + std::to_string(e["Button"].asInt()) + "," +
           std::to_string(e["Type"].asInt()) + "," + std::to_string(e["Delay"].asInt());
}

// Each test gets a fresh m_dir with a "user" subfolder for the per-gun files. Notices are drained
// before and after every test, so only the notices a test raises are compared. Start() may be
// called more than once to act as a restart on the same files.
class ShootTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registering lets CreatePanelControl answer the editor's tag, and the resource path lets
        // its layout load from the shipped skin.
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        m_pm.Init(nullptr, L"shoot");
        std::filesystem::create_directories(m_dir / "user");
        // Discards notices left by earlier tests.
        user_notices::Take();
    }
    void TearDown() override {
        // The fixture deletes the editor itself.
        delete m_root;
        user_notices::Take();
    }

    // The editor as the mouse page starts it.
    CShootControlUI* Start() {
        // Deleting the previous editor makes a second Start a fresh start that reads the files
        // again.
        delete m_root;
        m_root = CreatePanelControl(L"ShootKeySetControlUI", &m_pm);
        EXPECT_NE(m_root, nullptr);
        // This is null if the tag builds some other class, and the next line dereferences it.
        m_shoot = dynamic_cast<CShootControlUI*>(m_root);
        m_shoot->SetUserFolder(m_dir.Dui("user/"));
        // With m_defaults empty, the shipped DefaultData folder beside the skin is used.
        // CopyDefaultsOpen points it at a copy inside m_dir instead.
        m_shoot->SetDefaultFolder(m_defaults.IsEmpty() ? CDuiString((std::wstring(CORVANE_SKIN_DIR) + L"../DefaultData/").c_str())
                                                       : m_defaults);
        // Both folders are set before InitControls, because the tests expect the user files to
        // exist and hold the defaults as soon as Start returns.
        m_shoot->InitControls();
        m_shoot->SelectGun(0);
        // Gun 0, bullet 0 is the state every test starts from.
        m_shoot->SelectBullet(0);
        return m_shoot;
    }
    // Gun numbers run from 0 to 3, and each gun's file is named ShootData_<gun>.Shoot.
    std::string File(int gun) { return m_dir.Read("user/ShootData_" + std::to_string(gun) + ".Shoot"); }
    std::string Default(int gun) {
        // These template bytes are what the user files are compared with byte for byte, so they
        // must equal what the editor copies from its default folder.
        return Slurp(std::string(CORVANE_TEMPLATE_DIR) + "/ShootData_" + std::to_string(gun) + ".Shoot");
    }
    // Unchecked cast: the name must belong to an option control.
    COptionUI* Check(const wchar_t* name) { return static_cast<COptionUI*>(m_shoot->FindSubControl(name)); }
    void Edit(const wchar_t* name, const wchar_t* text) { m_shoot->FindSubControl(name)->SetText(text); }
    std::wstring Text(const wchar_t* name) { return m_shoot->FindSubControl(name)->GetText().Str(); }

    // The user file of gun n as the notices name it.
    std::wstring UserPath(int gun, const std::string& suffix = "") {
        // Builds the full path as a wide string, the form notices carry. The suffix names the kept
        // copy, for example UserPath(2, ".unreadable-1").
        return (m_dir.Path() / ("user/ShootData_" + std::to_string(gun) + ".Shoot" + suffix)).wstring();
    }
    // The default files copied where the user nobody can read them.
    void CopyDefaultsOpen() {
        // Copies the four templates into m_dir/defaults and opens m_dir for traversal, so a
        // process running as nobody can still read the defaults.
        std::filesystem::create_directories(m_dir / "defaults");
        for (int gun = 0; gun < 4; ++gun) m_dir.Write("defaults/ShootData_" + std::to_string(gun) + ".Shoot", Default(gun));
        m_defaults = m_dir.Dui("defaults/");
        ::chmod(m_dir.Path().c_str(), 0755);
    }

    Folder m_dir;
    // Empty unless CopyDefaultsOpen ran.
    CDuiString m_defaults;
    CPaintManagerUI m_pm;
    // Same object as m_shoot, kept as the base type for deletion.
    CControlUI* m_root = nullptr;
    CShootControlUI* m_shoot = nullptr;
};

TEST_F(ShootTest, DefaultsAreCopiedWholeOnlyWhereNeeded) {
    // A valid object is kept byte for byte, even with no events and an unknown key.
    m_dir.Write("user/ShootData_1.Shoot", R"({"Events":[],"Mine":1})");
    // Invalid JSON is the only case here that yields a notice and a kept copy.
    m_dir.Write("user/ShootData_2.Shoot", "{ not json");
    m_dir.Write("user/ShootData_3.Shoot", "");
    Start();
    EXPECT_EQ(File(0), Default(0));
    EXPECT_EQ(File(1), R"({"Events":[],"Mine":1})");
    EXPECT_EQ(File(2), Default(2));
    EXPECT_EQ(m_dir.Read("user/ShootData_2.Shoot.unreadable-1"), "{ not json");
    EXPECT_EQ(File(3), Default(3));
    // Missing and empty files hold nothing to keep: they get the default without a word.
    EXPECT_FALSE(m_dir.Exists("user/ShootData_0.Shoot.unreadable-1"));
    EXPECT_FALSE(m_dir.Exists("user/ShootData_3.Shoot.unreadable-1"));
    // Exactly one notice, naming the replaced file and where its bytes went.
    EXPECT_EQ(user_notices::Take(),
              (std::vector<UserNotice>{{L"file_kept_text", {UserPath(2), UserPath(2, ".unreadable-1")}}}));
    const Json::Value events = Parse(Default(0))["Events"];
    // The 180 events are 30 bullets of six events each.
    ASSERT_EQ(events.size(), 180u);
    EXPECT_EQ(Ev(events[0]), "down,1,1,10");
    // Event 3, the fourth event of bullet 0, carries the delay the field shows: 100.
    EXPECT_EQ(Ev(events[3]), "up,0,5,100");
    EXPECT_EQ(Ev(events[179]), "up,0,5,0");
    EXPECT_EQ(Text(L"bullet_delay_eidt"), L"100");
    // The index field is one-based, so bullet 0 shows "1".
    EXPECT_EQ(Text(L"bullet_select_index"), L"1");
}

// A user file that cannot be read keeps the user's bytes under a new name before the default
// takes its place, and the user is told where they went.
TEST_F(ShootTest, UnreadableFileIsKeptAsideByteForByteAndSaid) {
    const std::string valid = R"({"Events":[null,null,{"Action":"down","Button":9,"Type":4,"Delay":5}]})";
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated", valid.substr(0, 40)},
        {"not JSON", std::string("patterns\x01\x02 of mine")},
        {"too large", valid + std::string(kMaxJsonFileBytes, ' ')},
        {"too deep", R"({"Events":)" + std::string(5000, '[') + std::string(5000, ']') + "}"},
        {"not an object", "[1,2,3]"},
        {"zero bytes only", std::string(8, '\0')},
    };
    // The cases are truncated text, binary bytes, JSON longer than kMaxJsonFileBytes, 5000 nested
    // arrays, a top-level array and eight NUL bytes. Unlike an empty file, the NUL bytes count as
    // content worth keeping.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's default and kept copy, so the suffix is "-1" again.
        std::filesystem::remove_all(m_dir / "user");
        m_dir.Write("user/ShootData_1.Shoot", c.bytes);
        Start();
        EXPECT_TRUE(m_dir.Read("user/ShootData_1.Shoot.unreadable-1") == c.bytes);
        EXPECT_EQ(File(1), Default(1));
        EXPECT_EQ(user_notices::Take(),
                  (std::vector<UserNotice>{{L"file_kept_text", {UserPath(1), UserPath(1, ".unreadable-1")}}}));
        // The default shows; the next start finds a usable file and says nothing.
        Start();
        // The default written by the first start is accepted silently, and no ".unreadable-2" copy
        // is made.
        EXPECT_TRUE(user_notices::Take().empty());
        EXPECT_FALSE(m_dir.Exists("user/ShootData_1.Shoot.unreadable-2"));
    }
}

// A file the user may not read (the folder is the user's): moved aside, never lost.
TEST_F(ShootTest, FileWithoutReadPermissionIsKeptAsideForAnUnprivilegedUser) {
    CopyDefaultsOpen();
    const std::string mine = R"({"Events":[],"Mine":"only root reads this"})";
    m_dir.Write("user/ShootData_1.Shoot", mine);
    // The file stays owned by the test's user with mode 0600, so nobody cannot read it. Giving
    // nobody the user folder lets it rename the file and write the default there.
    ASSERT_EQ(::chmod((m_dir / "user/ShootData_1.Shoot").c_str(), 0600), 0);
    ASSERT_EQ(::chown((m_dir / "user").c_str(), test_support::kNobody, test_support::kNobody), 0);
    // The lambda runs as nobody, and its return code says which step failed: 1 for wrong notices,
    // 2 if gun 1 is not the default.
    const test_support::NobodyRun result = test_support::RunAsNobody([&] {
        Start();
        const std::vector<UserNotice> told = user_notices::Take();
        if (told != std::vector<UserNotice>{{L"file_kept_text", {UserPath(1), UserPath(1, ".unreadable-1")}}}) return 1;
        return File(1) == m_dir.Read("defaults/ShootData_1.Shoot") ? 0 : 2;
    });
    // Where switching to nobody is not possible, the test is skipped instead of failed.
    if (!result.Ran()) GTEST_SKIP() << result.Describe();
    ASSERT_FALSE(result.Crashed()) << result.Describe();
    EXPECT_EQ(result.code, 0) << result.Describe();
    // Read back as the test's own user, the kept copy holds the unreadable bytes.
    EXPECT_EQ(m_dir.Read("user/ShootData_1.Shoot.unreadable-1"), mine);
    EXPECT_EQ(File(1), Default(1));
}

// A file that can be neither read nor moved stays as it is: no default over it, no bullet into it.
TEST_F(ShootTest, FileThatCannotBeReadNorMovedIsLeftAndNeverWritten) {
    CopyDefaultsOpen();
    // All four files are present, so the only notice expected concerns gun 1.
    for (int gun = 0; gun < 4; ++gun) m_dir.Write("user/ShootData_" + std::to_string(gun) + ".Shoot", Default(gun));
    const std::string mine = R"({"Events":[],"Mine":"only root reads this"})";
    m_dir.Write("user/ShootData_1.Shoot", mine);
    ASSERT_EQ(::chmod((m_dir / "user/ShootData_1.Shoot").c_str(), 0600), 0);
    // The user folder is not nobody's here, so the unreadable file can be neither read nor
    // renamed.
    ASSERT_EQ(::chmod((m_dir / "user").c_str(), 0755), 0);
    const test_support::NobodyRun result = test_support::RunAsNobody([&] {
        Start();
        // The notice carries only the path, since nothing was kept aside.
        if (user_notices::Take() != std::vector<UserNotice>{{L"file_left_text", {UserPath(1)}}}) return 1;
        m_shoot->SelectGun(1);
        m_shoot->SelectBullet(2);
        Edit(L"bullet_x_eidt", L"12");
        // Saving into the left file must fail. The lambda returns 2 if the save succeeds and 3 if
        // the refusal is not reported.
        if (m_shoot->SaveBullet()) return 2;
        if (user_notices::Take() != std::vector<UserNotice>{{L"shoot_save_refused_text", {UserPath(1)}}}) return 3;
        return 0;
    });
    if (!result.Ran()) GTEST_SKIP() << result.Describe();
    ASSERT_FALSE(result.Crashed()) << result.Describe();
    EXPECT_EQ(result.code, 0) << result.Describe();
    EXPECT_EQ(File(1), mine);
    EXPECT_FALSE(m_dir.Exists("user/ShootData_1.Shoot.unreadable-1"));
}

// A file damaged after the start is never turned into a document of one bullet.
TEST_F(ShootTest, SavingIntoADamagedFileIsRefusedAndSaid) {
    Start();
    user_notices::Take();
    // The first 300 bytes of the default no longer parse, so the file is damaged after the editor
    // loaded it.
    const std::string damaged = File(0).substr(0, 300);
    m_dir.Write("user/ShootData_0.Shoot", damaged);
    Edit(L"bullet_x_eidt", L"12");
    EXPECT_FALSE(m_shoot->SaveBullet());
    EXPECT_EQ(File(0), damaged);
    EXPECT_EQ(user_notices::Take(), (std::vector<UserNotice>{{L"shoot_save_refused_text", {UserPath(0)}}}));
    // An empty file holds no pattern: the bullet starts a new document there.
    m_dir.Write("user/ShootData_0.Shoot", "");
    // An empty file takes the bullet as a new document holding only bullet 0's six events.
    EXPECT_TRUE(m_shoot->SaveBullet());
    EXPECT_EQ(Parse(File(0))["Events"].size(), 6u);
    EXPECT_TRUE(user_notices::Take().empty());
}

// On a full disk the bullet is not saved, the file stays whole and the user hears where.
TEST_F(ShootTest, FullDiskKeepsTheFileAndSaysSo) {
    // A 256 KiB tmpfs over the user folder lets the disk fill quickly. The test is skipped where
    // mounting is not allowed.
    test_support::FolderMount disk = test_support::FolderMount::Tmpfs(m_dir / "user", 256 * 1024);
    if (!disk.Ok()) GTEST_SKIP() << "cannot mount a tmpfs here";
    Start();
    // Taken after Start wrote the four defaults and before the disk fills.
    const std::string before = File(2);
    // Fill what the four default files left.
    {
        std::ofstream filler(m_dir / "user/filler", std::ios::binary);
        const std::string block(4096, 'x');
        // Writes 4 KiB blocks until the stream fails. The enclosing scope closes the filler before
        // the save.
        while (filler.write(block.data(), block.size())) {
        }
    }
    m_shoot->SelectGun(2);
    // Gun 2, bullet 5 covers events 30 to 35.
    m_shoot->SelectBullet(5);
    Edit(L"bullet_y_eidt", L"40");
    EXPECT_FALSE(m_shoot->SaveBullet());
    EXPECT_EQ(File(2), before);
    EXPECT_EQ(user_notices::Take(), (std::vector<UserNotice>{{L"shoot_save_erro_text", {UserPath(2)}}}));
}

TEST_F(ShootTest, SavingABulletRewritesItsSixEntriesOnly) {
    Start();
    Json::Value before = Parse(File(1));
    // A top-level key the editor does not know must survive the save.
    before["Extra"] = "kept";
    m_dir.Write("user/ShootData_1.Shoot", Json::FastWriter().write(before));
    m_shoot->SelectGun(1);
    // Bullet 2 covers events 2 × 6 = 12 to 17.
    m_shoot->SelectBullet(2);
    Check(L"bullet_x_check")->Selected(true, false);
    Check(L"bullet_y_check")->Selected(false, false);
    Edit(L"bullet_x_eidt", L"12");
    Edit(L"bullet_y_eidt", L"7");
    Edit(L"bullet_delay_eidt", L"30");
    ASSERT_TRUE(m_shoot->SaveBullet());
    const Json::Value after = Parse(File(1));
    EXPECT_EQ(after["Extra"].asString(), "kept");
    ASSERT_EQ(after["Events"].size(), 180u);
    // Traced: events 12 and 13 keep their template values. x 12 goes into event 14 as "down"
    // because the x check is on. y 7 and delay 30 go into event 15 as "up" because the y check is
    // off. Events 16 and 17 keep their values.
    const char* expected[] = {"down,1,1,10", "up,1,1,0", "down,12,4,5", "up,7,5,30", "down,0,4,0", "up,0,5,0"};
    for (int i = 0; i < 180; ++i) {
        if (i >= 12 && i < 18) {
            EXPECT_EQ(Ev(after["Events"][i]), expected[i - 12]) << i;
        } else {
            EXPECT_EQ(after["Events"][i], before["Events"][i]) << i;
        }
    }
    EXPECT_EQ(File(0), Default(0));
}

TEST_F(ShootTest, EditsClampAndAMissingFileGetsNullsBeforeTheBullet) {
    Start();
    // The file is removed after the start, so the bullet is read and saved with no file present.
    std::filesystem::remove(m_dir / "user/ShootData_0.Shoot");
    m_shoot->SelectBullet(3);
    // With no file, the fields show 0 and the x check is off.
    EXPECT_EQ(Text(L"bullet_x_eidt"), L"0");
    EXPECT_FALSE(Check(L"bullet_x_check")->IsSelected());
    Edit(L"bullet_x_eidt", L"300");
    Edit(L"bullet_y_eidt", L"-5");
    Edit(L"bullet_delay_eidt", L"70000");
    // Clamps traced: x 300 becomes 255, y -5 becomes 0 and delay 70000 becomes 65535.
    ASSERT_TRUE(m_shoot->SaveBullet());
    const Json::Value events = Parse(File(0))["Events"];
    // Bullet 3 ends at event 3 × 6 + 6 = 24, and the 18 events before it are written as nulls.
    ASSERT_EQ(events.size(), 24u);
    for (int i = 0; i < 18; ++i) EXPECT_TRUE(events[i].isNull()) << i;
    // The x event is "up" because the x check is off, with Type 4 and a fixed Delay of 5.
    EXPECT_EQ(Ev(events[20]), "up,255,4,5");
    EXPECT_EQ(Ev(events[21]), "up,0,5,65535");
}

TEST_F(ShootTest, ADirectionChangeAloneIsSavedAndLoadingSavesNothing) {
    Start();
    const std::string untouched = File(0);
    // Selecting and loading only read, so the file bytes stay the same.
    m_shoot->SelectBullet(4);
    m_shoot->SelectGun(0);
    m_shoot->LoadGun();
    EXPECT_EQ(File(0), untouched);
    Check(L"bullet_y_check")->Selected(true, false);
    // No SaveBullet is called: checking the y box and updating its text is enough for the file to
    // change.
    m_shoot->UpdateYDirectionText();
    EXPECT_EQ(m_shoot->FindSubControl(L"bullet_y_check")->GetTextRaw(), CDuiString(L"mouse_move_to_up_text"));
    // Bullet 4 covers events 24 to 29, and the y direction sets both events 27 and 29 to "down".
    EXPECT_EQ(Parse(File(0))["Events"][27]["Action"].asString(), "down");
    EXPECT_EQ(Parse(File(0))["Events"][29]["Action"].asString(), "down");
}

TEST_F(ShootTest, SelectionClampsAndActionsReadWithoutCase) {
    Start();
    // With 30 bullets, 35 clamps to 29, shown one-based as "30".
    m_shoot->SelectBullet(35);
    EXPECT_EQ(m_shoot->GetBulletIndex(), 29);
    EXPECT_EQ(Text(L"bullet_select_index"), L"30");
    // Next and Prev stop at the ends instead of wrapping.
    m_shoot->NextBullet();
    EXPECT_EQ(m_shoot->GetBulletIndex(), 29);
    m_shoot->SelectBullet(-3);
    EXPECT_EQ(Text(L"bullet_select_index"), L"1");
    m_shoot->PrevBullet();
    EXPECT_EQ(m_shoot->GetBulletIndex(), 0);
    // With four guns, 7 clamps to 3, and that gun's option is checked.
    m_shoot->SelectGun(7);
    EXPECT_EQ(m_shoot->GetGunIndex(), 3);
    EXPECT_TRUE(Check(L"shoot_gun_op_3")->IsSelected());

    Json::Value doc = Parse(File(3));
    // Puts an upper-case action in the x event of bullet 0.
    doc["Events"][2]["Action"] = "DOWN";
    m_dir.Write("user/ShootData_3.Shoot", Json::FastWriter().write(doc));
    // Reselecting reads the file again. "DOWN" reads as down, so the x check is on and the raw
    // text id is the left label.
    m_shoot->SelectBullet(0);
    EXPECT_TRUE(Check(L"bullet_x_check")->IsSelected());
    EXPECT_EQ(m_shoot->FindSubControl(L"bullet_x_check")->GetTextRaw(), CDuiString(L"mouse_move_to_left_text"));
}

TEST_F(ShootTest, ImportTakesOnlyRecoilFiles) {
    Start();
    const std::string before = File(0);
    // Each entry must be refused: not JSON, not an object, no Events, Events not an array, a
    // string Button, no Delay, an event that is a number, nesting the reader throws on, and 181
    // entries, one more than 30 bullets hold.
    const std::string bad[] = {
        "not json",
        "[1,2]",
        R"({"NoEvents":[]})",
        R"({"Events":{}})",
        R"({"Events":[{"Action":"down","Button":"1","Type":1,"Delay":10}]})",
        R"({"Events":[{"Action":"down","Button":1,"Type":1}]})",
        R"({"Events":[3]})",
        // Deeper than the JSON reader goes: it throws, and the import must refuse, not end.
        R"({"Events":)" + std::string(2000, '[') + std::string(2000, ']') + "}",
        R"({"Events":[)" + [] {
            std::string s;
            // Joins 181 "null" entries with commas.
            for (int i = 0; i < 181; ++i) s += std::string(i ? "," : "") + "null";
            return s;
        }() + "]}",
    };
    for (const std::string& b : bad) {
        m_dir.Write("import.shoot", b);
        EXPECT_FALSE(m_shoot->ImportShootFile(m_dir.Dui("import.shoot"))) << b.substr(0, 60);
        EXPECT_EQ(File(0), before) << b.substr(0, 60);
    }
    // An empty path and a missing file are refused as well.
    EXPECT_FALSE(m_shoot->ImportShootFile(CDuiString()));
    EXPECT_FALSE(m_shoot->ImportShootFile(m_dir.Dui("missing.shoot")));
    EXPECT_EQ(File(0), before);

    // Nulls and fewer than 180 entries are accepted.
    const std::string good = R"({"Events":[null,null,{"Action":"down","Button":9,"Type":4,"Delay":5},)"
                             R"({"Action":"up","Button":8,"Type":5,"Delay":44}]})";
    m_dir.Write("import.shoot", good);
    ASSERT_TRUE(m_shoot->ImportShootFile(m_dir.Dui("import.shoot")));
    // The import is copied byte for byte, not rewritten.
    EXPECT_EQ(File(0), good);
    // Bullet 0 now reads x from event 2 (Button 9) and its delay from event 3 (Delay 44).
    EXPECT_EQ(Text(L"bullet_x_eidt"), L"9");
    EXPECT_EQ(Text(L"bullet_delay_eidt"), L"44");
}

TEST_F(ShootTest, ExportResetAndFailedWrites) {
    Start();
    m_dir.Write("user/ShootData_0.Shoot", R"({"Events":[]})");
    // Export copies the bytes of the current gun's file.
    ASSERT_TRUE(m_shoot->ExportShootFile(m_dir.Dui("out.shoot")));
    EXPECT_EQ(m_dir.Read("out.shoot"), R"({"Events":[]})");
    EXPECT_TRUE(m_shoot->ExportShootFile(m_dir.Dui("user/ShootData_0.Shoot")));  // onto itself
    EXPECT_EQ(File(0), R"({"Events":[]})");
    // A missing folder makes the export fail.
    EXPECT_FALSE(m_shoot->ExportShootFile(m_dir.Dui("no/such/folder/out.shoot")));
    ASSERT_TRUE(m_shoot->ResetShootFile());
    EXPECT_EQ(File(0), Default(0));
    {
        // WritesFail makes writes fail for its scope, and the failed save leaves the reset default
        // intact.
        paneltest::WritesFail fail;
        Edit(L"bullet_x_eidt", L"5");
        EXPECT_FALSE(m_shoot->SaveBullet());
    }
    EXPECT_EQ(File(0), Default(0));
}

}  // namespace
