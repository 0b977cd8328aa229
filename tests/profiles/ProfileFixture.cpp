/*
 * Gives each test its own temporary folder, created by mkdtemp in SetUp and removed with
 * everything in it in TearDown. The helpers resolve names inside that folder and read or write
 * files byte for byte. They parse JSON with jsoncpp, turning a parse error into a test failure
 * that shows the text. Tests must call the base SetUp before using any helper, since every path is
 * built from m_dir.
 */
#include "ProfileFixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <json/reader.h>

#include "device_io/JsonFileHelper.h"

namespace fs = std::filesystem;

void ProfileFolder::SetUp()
{
    // mkdtemp replaces the trailing XXXXXX in place, which requires the writable buffer that
    // string::data() gives.
    std::string pattern = (fs::temp_directory_path() / "profiles-XXXXXX").string();
    // If mkdtemp fails, the ASSERT returns from SetUp and m_dir stays empty.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
}

void ProfileFolder::TearDown()
{
    std::error_code ec;
    // The error_code overload keeps TearDown from throwing when the folder is already gone or
    // cannot be removed.
    fs::remove_all(m_dir, ec);
}

CDuiString ProfileFolder::DuiPath(const std::string& name) const
{
    return Utf8ToDuiString(Path(name).string());
}

void ProfileFolder::WriteText(const std::string& name, const std::string& text) const
{
    // Binary mode writes the text exactly, without newline translation.
    std::ofstream out(Path(name), std::ios::binary);
    out << text;
}

std::string ProfileFolder::ReadText(const std::string& name) const
{
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Json::Value ProfileFolder::Parse(const std::string& text)
{
    Json::Value v;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    // A parse failure is recorded but does not stop the test. The value returned is whatever
    // jsoncpp produced.
    EXPECT_TRUE(Json::parseFromStream(builder, in, &v, &errors)) << errors << "\n" << text;
    return v;
}

Json::Value ProfileFolder::ReadJson(const std::string& name) const
{
    // A missing file fails here, and its empty text then fails again in Parse.
    EXPECT_TRUE(fs::exists(Path(name))) << name;
    return Parse(ReadText(name));
}

std::vector<std::string> ProfileFolder::Files() const
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir))
        names.push_back(e.path().filename().string());
    // directory_iterator gives no defined order, so the names are sorted to keep comparisons
    // stable.
    std::sort(names.begin(), names.end());
    return names;
}
