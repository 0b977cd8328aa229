// The recoil editor on fixture folders: default files, bullets read and written, imports.
#include <json/json.h>

#include <string>

#include "panel_fixture.h"
#include "panels/ShootControl.h"

namespace {

using paneltest::Folder;

Json::Value Parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string err;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &err)) << text.substr(0, 80);
    return v;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "Action", "Button", "Type", "Delay" of one event as one text.
std::string Ev(const Json::Value& e) {
    if (e.isNull()) return "null";
    return e["Action"].asString() + "," + std::to_string(e["Button"].asInt()) + "," +
           std::to_string(e["Type"].asInt()) + "," + std::to_string(e["Delay"].asInt());
}

class ShootTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        m_pm.Init(nullptr, L"shoot");
        std::filesystem::create_directories(m_dir / "user");
    }
    void TearDown() override { delete m_root; }

    // The editor as the mouse page starts it.
    CShootControlUI* Start() {
        delete m_root;
        m_root = CreatePanelControl(L"ShootKeySetControlUI", &m_pm);
        EXPECT_NE(m_root, nullptr);
        m_shoot = dynamic_cast<CShootControlUI*>(m_root);
        m_shoot->SetUserFolder(m_dir.Dui("user/"));
        m_shoot->SetDefaultFolder(CDuiString((std::wstring(CORVANE_SKIN_DIR) + L"../DefaultData/").c_str()));
        m_shoot->InitControls();
        m_shoot->SelectGun(0);
        m_shoot->SelectBullet(0);
        return m_shoot;
    }
    std::string File(int gun) { return m_dir.Read("user/ShootData_" + std::to_string(gun) + ".Shoot"); }
    std::string Default(int gun) {
        return Slurp(std::string(CORVANE_TEMPLATE_DIR) + "/ShootData_" + std::to_string(gun) + ".Shoot");
    }
    COptionUI* Check(const wchar_t* name) { return static_cast<COptionUI*>(m_shoot->FindSubControl(name)); }
    void Edit(const wchar_t* name, const wchar_t* text) { m_shoot->FindSubControl(name)->SetText(text); }
    std::wstring Text(const wchar_t* name) { return m_shoot->FindSubControl(name)->GetText().Str(); }

    Folder m_dir;
    CPaintManagerUI m_pm;
    CControlUI* m_root = nullptr;
    CShootControlUI* m_shoot = nullptr;
};

TEST_F(ShootTest, DefaultsAreCopiedWholeOnlyWhereNeeded) {
    m_dir.Write("user/ShootData_1.Shoot", R"({"Events":[],"Mine":1})");
    m_dir.Write("user/ShootData_2.Shoot", "{ not json");
    Start();
    EXPECT_EQ(File(0), Default(0));
    EXPECT_EQ(File(1), R"({"Events":[],"Mine":1})");
    EXPECT_EQ(File(2), Default(2));
    EXPECT_EQ(File(3), Default(3));
    const Json::Value events = Parse(Default(0))["Events"];
    ASSERT_EQ(events.size(), 180u);
    EXPECT_EQ(Ev(events[0]), "down,1,1,10");
    EXPECT_EQ(Ev(events[3]), "up,0,5,100");
    EXPECT_EQ(Ev(events[179]), "up,0,5,0");
    EXPECT_EQ(Text(L"bullet_delay_eidt"), L"100");
    EXPECT_EQ(Text(L"bullet_select_index"), L"1");
}

TEST_F(ShootTest, SavingABulletRewritesItsSixEntriesOnly) {
    Start();
    Json::Value before = Parse(File(1));
    before["Extra"] = "kept";
    m_dir.Write("user/ShootData_1.Shoot", Json::FastWriter().write(before));
    m_shoot->SelectGun(1);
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
    std::filesystem::remove(m_dir / "user/ShootData_0.Shoot");
    m_shoot->SelectBullet(3);
    EXPECT_EQ(Text(L"bullet_x_eidt"), L"0");
    EXPECT_FALSE(Check(L"bullet_x_check")->IsSelected());
    Edit(L"bullet_x_eidt", L"300");
    Edit(L"bullet_y_eidt", L"-5");
    Edit(L"bullet_delay_eidt", L"70000");
    ASSERT_TRUE(m_shoot->SaveBullet());
    const Json::Value events = Parse(File(0))["Events"];
    ASSERT_EQ(events.size(), 24u);
    for (int i = 0; i < 18; ++i) EXPECT_TRUE(events[i].isNull()) << i;
    EXPECT_EQ(Ev(events[20]), "up,255,4,5");
    EXPECT_EQ(Ev(events[21]), "up,0,5,65535");
}

TEST_F(ShootTest, ADirectionChangeAloneIsSavedAndLoadingSavesNothing) {
    Start();
    const std::string untouched = File(0);
    m_shoot->SelectBullet(4);
    m_shoot->SelectGun(0);
    m_shoot->LoadGun();
    EXPECT_EQ(File(0), untouched);
    Check(L"bullet_y_check")->Selected(true, false);
    m_shoot->UpdateYDirectionText();
    EXPECT_EQ(m_shoot->FindSubControl(L"bullet_y_check")->GetTextRaw(), CDuiString(L"mouse_move_to_up_text"));
    EXPECT_EQ(Parse(File(0))["Events"][27]["Action"].asString(), "down");
    EXPECT_EQ(Parse(File(0))["Events"][29]["Action"].asString(), "down");
}

TEST_F(ShootTest, SelectionClampsAndActionsReadWithoutCase) {
    Start();
    m_shoot->SelectBullet(35);
    EXPECT_EQ(m_shoot->GetBulletIndex(), 29);
    EXPECT_EQ(Text(L"bullet_select_index"), L"30");
    m_shoot->NextBullet();
    EXPECT_EQ(m_shoot->GetBulletIndex(), 29);
    m_shoot->SelectBullet(-3);
    EXPECT_EQ(Text(L"bullet_select_index"), L"1");
    m_shoot->PrevBullet();
    EXPECT_EQ(m_shoot->GetBulletIndex(), 0);
    m_shoot->SelectGun(7);
    EXPECT_EQ(m_shoot->GetGunIndex(), 3);
    EXPECT_TRUE(Check(L"shoot_gun_op_3")->IsSelected());

    Json::Value doc = Parse(File(3));
    doc["Events"][2]["Action"] = "DOWN";
    m_dir.Write("user/ShootData_3.Shoot", Json::FastWriter().write(doc));
    m_shoot->SelectBullet(0);
    EXPECT_TRUE(Check(L"bullet_x_check")->IsSelected());
    EXPECT_EQ(m_shoot->FindSubControl(L"bullet_x_check")->GetTextRaw(), CDuiString(L"mouse_move_to_left_text"));
}

TEST_F(ShootTest, ImportTakesOnlyRecoilFiles) {
    Start();
    const std::string before = File(0);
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
            for (int i = 0; i < 181; ++i) s += std::string(i ? "," : "") + "null";
            return s;
        }() + "]}",
    };
    for (const std::string& b : bad) {
        m_dir.Write("import.shoot", b);
        EXPECT_FALSE(m_shoot->ImportShootFile(m_dir.Dui("import.shoot"))) << b.substr(0, 60);
        EXPECT_EQ(File(0), before) << b.substr(0, 60);
    }
    EXPECT_FALSE(m_shoot->ImportShootFile(CDuiString()));
    EXPECT_FALSE(m_shoot->ImportShootFile(m_dir.Dui("missing.shoot")));
    EXPECT_EQ(File(0), before);

    const std::string good = R"({"Events":[null,null,{"Action":"down","Button":9,"Type":4,"Delay":5},)"
                             R"({"Action":"up","Button":8,"Type":5,"Delay":44}]})";
    m_dir.Write("import.shoot", good);
    ASSERT_TRUE(m_shoot->ImportShootFile(m_dir.Dui("import.shoot")));
    EXPECT_EQ(File(0), good);
    EXPECT_EQ(Text(L"bullet_x_eidt"), L"9");
    EXPECT_EQ(Text(L"bullet_delay_eidt"), L"44");
}

TEST_F(ShootTest, ExportResetAndFailedWrites) {
    Start();
    m_dir.Write("user/ShootData_0.Shoot", R"({"Events":[]})");
    ASSERT_TRUE(m_shoot->ExportShootFile(m_dir.Dui("out.shoot")));
    EXPECT_EQ(m_dir.Read("out.shoot"), R"({"Events":[]})");
    EXPECT_TRUE(m_shoot->ExportShootFile(m_dir.Dui("user/ShootData_0.Shoot")));  // onto itself
    EXPECT_EQ(File(0), R"({"Events":[]})");
    EXPECT_FALSE(m_shoot->ExportShootFile(m_dir.Dui("no/such/folder/out.shoot")));
    ASSERT_TRUE(m_shoot->ResetShootFile());
    EXPECT_EQ(File(0), Default(0));
    {
        paneltest::WritesFail fail;
        Edit(L"bullet_x_eidt", L"5");
        EXPECT_FALSE(m_shoot->SaveBullet());
    }
    EXPECT_EQ(File(0), Default(0));
}

}  // namespace
