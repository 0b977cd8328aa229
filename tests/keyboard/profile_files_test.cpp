// The shipped keyboard page over user folders that must not be trusted: a profile list naming
// files outside the folder, and a data folder too long to be used. Nothing outside the user's
// folders is read, written or made.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <json/json.h>

#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "keyboard_page_setup.h"
#include "panels/DeviceProfile.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIlib.h"
#include "support/page_skin_callback.h"

namespace {

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every path below root, relative, sorted.
std::vector<std::string> Listing(const std::filesystem::path& root)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        out.push_back(e.path().lexically_relative(root).string());
    std::sort(out.begin(), out.end());
    return out;
}

class ProfileFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/corvane-kbfiles-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        if (const char* old = std::getenv("XDG_DATA_HOME")) m_oldDataHome = old;
        m_oldCwd = std::filesystem::current_path();
        // A bare file name would land here.
        std::filesystem::create_directories(m_root / "cwd");
        std::filesystem::current_path(m_root / "cwd");
        RegisterPanelControls();
        RegisterDevicePageControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
    }
    void TearDown() override
    {
        if (m_page) m_page->StopLightThread();
        delete m_root_control;
        std::filesystem::current_path(m_oldCwd);
        if (m_oldDataHome)
            ::setenv("XDG_DATA_HOME", m_oldDataHome->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

    // The page as the main window builds and binds it, over the data folder.
    void Build(const std::filesystem::path& dataHome)
    {
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        m_pm.Init(nullptr, L"kbfiles");
        CDialogBuilder builder;
        m_root_control = builder.Create(L"XML\\DeviceXml\\keyboarddevice.xml", nullptr, &m_callback, &m_pm);
        ASSERT_NE(m_root_control, nullptr);
        m_page = dynamic_cast<CJunovaKeyboardDevice*>(m_root_control);
        ASSERT_NE(m_page, nullptr);
        keyboard_test::HandAsMainWindow(*m_page);
        m_page->SetProfileFileName(CDuiString());
        m_page->InitPage();
    }

    std::filesystem::path m_root;
    std::optional<std::string> m_oldDataHome;
    std::filesystem::path m_oldCwd;
    CPaintManagerUI m_pm;
    testsupport::PageSkinCallback m_callback{
        m_pm, {{L"JunovaKeyboardDevice", &testsupport::NewPage<CJunovaKeyboardDevice>}}};
    CControlUI* m_root_control = nullptr;
    CJunovaKeyboardDevice* m_page = nullptr;
};

// The user's own file sits where "../../../important" leads from the model's folder.
TEST_F(ProfileFilesTest, AnEntryNamingAFileOutsideTheFolderIsNeverOpened)
{
    const std::filesystem::path home = m_root / "home";
    const std::filesystem::path folder = home / "data/Dodaruvuri/keyboard";
    const std::string decoy = "{\"mine\":\"do not touch\"}";
    WriteFile(home / "important.Json", decoy);
    const std::string list =
        R"({"profilelist":[{"profilename":"Evil","profileUUID":"../../../important"},)"
        R"({"profilename":"Good","profileUUID":"2026_01_02_03_04_05_006"}],"profileselect":0})";
    WriteFile(folder / "ProfileList.ini", list);
    Build(home / "data");
    ASSERT_FALSE(HasFatalFailure());

    // The page opens the usable profile and is told about the other once.
    EXPECT_EQ(m_page->GetProfileFileName().Str(), L"2026_01_02_03_04_05_006");
    CDeviceProfileUI* panel = m_page->GetProfilePanel();
    ASSERT_NE(panel, nullptr);
    const auto refused = panel->TakeRefusedEntries();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].name.Str(), L"Evil");
    EXPECT_EQ(refused[0].id.Str(), L"../../../important");

    // Loading and saving the page's profile, and a switch to the refused entry.
    m_page->LoadProfile();
    m_page->SaveProfile();
    panel->SelectProfile(0, false);
    m_page->SetProfileFileName(panel->GetCurrentProfileUUID());
    m_page->LoadProfile();
    m_page->SaveProfile();
    EXPECT_EQ(m_page->GetProfileFileName().Str(), L"2026_01_02_03_04_05_006");

    EXPECT_EQ(ReadFile(home / "important.Json"), decoy);
    const std::vector<std::string> outside = Listing(home);
    EXPECT_EQ(std::count_if(outside.begin(), outside.end(),
                            [](const std::string& p) { return p.rfind("data/", 0) != 0 && p != "data"; }),
              1)
        << "only important.Json beside the data folder";
    EXPECT_TRUE(std::filesystem::is_empty(m_root / "cwd"));
    EXPECT_TRUE(std::filesystem::exists(folder / "2026_01_02_03_04_05_006.Json"));
    EXPECT_FALSE(std::filesystem::exists(folder / ".Json"));
    Json::Value stored;
    std::ifstream(folder / "ProfileList.ini") >> stored;
    EXPECT_EQ(stored["profilelist"][0]["profileUUID"], "../../../important");
    EXPECT_EQ(stored["profileselect"], 1);
}

// A data folder of 300 characters cannot be handed through the system's path buffer: the page
// then has no user folder and makes nothing at the root or wherever it was started.
TEST_F(ProfileFilesTest, ADataFolderTooLongIsRefusedNotReplacedByTheRoot)
{
    if (std::filesystem::exists("/Dodaruvuri"))
        GTEST_SKIP() << "/Dodaruvuri exists already; it is not this test's to remove";
    // Made of names the file system takes, so only the length of the whole is too much.
    std::filesystem::path dataHome = m_root / "d";
    while (dataHome.string().size() + 51 < 300) dataHome /= std::string(50, 'x');
    dataHome /= std::string(300 - dataHome.string().size() - 1, 'y');
    ASSERT_EQ(dataHome.string().size(), 300u);
    Build(dataHome);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(m_page->GetUserFolder().IsEmpty());
    m_page->LoadProfile();
    m_page->SaveProfile();
    EXPECT_TRUE(m_page->GetProfilePath().IsEmpty());
    CDeviceProfileUI* panel = m_page->GetProfilePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->NewProfile());
    EXPECT_EQ(panel->GetCurSel(), -1);

    const bool atRoot = std::filesystem::exists("/Dodaruvuri");
    EXPECT_FALSE(atRoot) << "a folder was made at the root";
    std::error_code ec;
    if (atRoot) std::filesystem::remove_all("/Dodaruvuri", ec);
    EXPECT_TRUE(std::filesystem::is_empty(m_root / "cwd"));
    // The long folder itself is the user's; nothing was put in it.
    ASSERT_TRUE(std::filesystem::exists(dataHome));
    EXPECT_TRUE(std::filesystem::is_empty(dataHome));
}

}  // namespace
