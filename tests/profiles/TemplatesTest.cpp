// The templates shipped in DefaultData, loaded the way a fresh user folder gets them.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ProfileFixture.h"
#include "device_io/Do6533Profiledata.h"
#include "device_io/KeyboardProfiledata.h"
#include "device_io/MouseProfiledata.h"

namespace fs = std::filesystem;

namespace {

// Folder of the shipped templates, given by the PROFILES_TEMPLATE_DIR macro.
const fs::path kTemplates = PROFILES_TEMPLATE_DIR;

class TemplatesTest : public ProfileFolder {
protected:
    // Reads a template straight from the shipped folder. A missing or invalid file fails the test
    // through Parse.
    Json::Value Template(const std::string& name) const
    {
        std::ifstream in(kTemplates / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return Parse(s.str());
    }

    // The default path points at the shipped template and the user path at a file that does not
    // yet exist in the temporary folder. Loading is therefore expected to create the user file
    // from the template.
    void Load(CBasicProfiledata& data, const std::string& model)
    {
        data.SetDefaultPath(Utf8ToDuiString((kTemplates / (model + ".Json")).string()));
        data.SetUserPath(DuiPath(model + "-user.Json"));
        // The first profile written to the new user file must equal the one returned, and no
        // document may have been set aside.
        const Json::Value profile = data.LoadProfile(data.GetUserPath());
        ASSERT_TRUE(profile.isObject()) << model;
        EXPECT_EQ(ReadJson(model + "-user.Json")["Device"][0], profile);
        EXPECT_TRUE(data.TakeSetAsideDocuments().empty());
    }
};

}  // namespace

TEST_F(TemplatesTest, EveryModelTemplateLoadsIntoAFreshFolder)
{
    {
        CMouseProfiledata mouse;
        Load(mouse, "mouse");
        EXPECT_EQ(mouse.GetDPIStages().size(), 8u);
        EXPECT_EQ(mouse.GetKeyAssignments().size(), 11u);
        EXPECT_EQ(mouse.GetKeyAssignments()[1].defaults.Packed(), 0x100100);
        EXPECT_GE(mouse.GetCorrectInfo().size(), 1u);
        EXPECT_EQ(mouse.GetLightInfo().Light, 4);
    }
    {
        CKeyboardProfiledata keyboard;
        Load(keyboard, "keyboard");
        const auto keys = keyboard.GetKeyAssignments();
        ASSERT_EQ(keys.size(), 170u);
        EXPECT_EQ(keys[0].defaults.Packed(), 0x200029);  // Escape
        EXPECT_EQ(keys[120].defaults.Packed(), 0xD0A201);  // M1
        EXPECT_EQ(keyboard.GetCustomLightMode(0, 170)[169].level, 255);
    }
    {
        CBasicProfiledata pad;
        Load(pad, "MousePad");
        EXPECT_EQ(pad.GetLightInfo().Light, 4);
    }
    {
        CDo6533Profiledata headset;
        Load(headset, "HD");
        // Choices 0 to 12 are each expected to read a full ten-value row from the shipped headset
        // template.
        for (int choice = 0; choice <= 12; ++choice)
            EXPECT_EQ(headset.GetEQHzValues(choice).size(), 10u);
        EXPECT_EQ(headset.GetCustomEQNames().size(), 1u);
        EXPECT_EQ(headset.GetSystemSetStages().EqType, 1);
    }
}

TEST_F(TemplatesTest, DefaultLightListsEveryModelRow)
{
    const Json::Value lights = Template("default_light.json");
    const Json::Value& rows = lights["DefaultLightName"];
    ASSERT_EQ(rows.size(), 4u);  // keyboard, mouse, mouse pad, headset
    for (const Json::Value& row : rows) {
        ASSERT_GT(row.size(), 0u);
        for (const Json::Value& mode : row) {
            EXPECT_TRUE(mode["LightName"].isString());
            EXPECT_TRUE(mode["visible"].isInt());
            EXPECT_TRUE(mode["value"].isInt());
        }
    }
    // Each keyboard row entry must have a string LightName and integer visible and value.
    EXPECT_EQ(rows[0].size(), 31u);  // keyboard effects 0 to 30
    EXPECT_TRUE(lights["AreaLightName"].isArray());
}

TEST_F(TemplatesTest, ShippedUserLightsAreInstalledAndPlay)
{
    const CDuiString templates = Utf8ToDuiString(kTemplates.string());
    const CDuiString folder = Utf8ToDuiString(m_dir.string() + "/");

    // Into an empty folder two files are expected to be installed, and the config must match the
    // shipped one byte for byte.
    EXPECT_EQ(CBasicProfiledata::InstallUserLights(templates, folder, L"pelmo_light.config"), 2);
    EXPECT_EQ(ReadText("pelmo_light.config"),
              [] {
                  std::ifstream in(kTemplates / "pelmo_light.config", std::ios::binary);
                  std::ostringstream s;
                  s << in.rdbuf();
                  return s.str();
              }());

    CBasicProfiledata data;
    data.SetConfigPath(DuiPath("pelmo_light.config"));
    data.LoadConfigDocument(data.GetConfigPath());
    // Each of the four light rows, with a default LightInfoRecord, must load a non-empty light
    // file from what was installed.
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        data.SetLightRow(row);
        data.SetLightInfo(LightInfoRecord{});
        EXPECT_GT(data.LoadLightFile().size(), 0u);
    }
}

TEST_F(TemplatesTest, InstallingUserLightsNeverReplacesTheUsersFiles)
{
    const CDuiString templates = Utf8ToDuiString(kTemplates.string());
    WriteText("pelmo_light.config", "mine");
    // Path("") is the folder with a trailing separator. An existing config is expected to make the
    // install do nothing (0) and keep the user's text.
    EXPECT_EQ(CBasicProfiledata::InstallUserLights(templates, DuiPath(""), L"pelmo_light.config"),
              0);
    EXPECT_EQ(ReadText("pelmo_light.config"), "mine");

    std::filesystem::remove(Path("pelmo_light.config"));
    // With the config removed, the install is expected to report 1 and must not overwrite an
    // existing .light file.
    WriteText("2024_01_01_00_00_00_001.light", "my own");
    EXPECT_EQ(CBasicProfiledata::InstallUserLights(templates, DuiPath(""), L"pelmo_light.config"),
              1);
    EXPECT_EQ(ReadText("2024_01_01_00_00_00_001.light"), "my own");
    // A config name that climbs out of the folder with ".." is expected to be refused with 0.
    EXPECT_EQ(CBasicProfiledata::InstallUserLights(templates, DuiPath(""), L"../escape.config"),
              0);
}
