// Paths built from profile ids and user folders: one table of ids through every builder.
#include <gtest/gtest.h>

#include <json/json.h>

#include <string>

#include "device_io/ProfilePaths.h"

namespace {

// Wraps an id in a minimal list entry with a fixed profile name, so the cases differ only in the
// value under profileUUID, which may be of any JSON type.
Json::Value Entry(const Json::Value& id)
{
    Json::Value entry(Json::objectValue);
    entry["profilename"] = "P";
    entry["profileUUID"] = id;
    return entry;
}

TEST(ProfilePaths, OnlyPlainNamesNameADocument)
{
    struct Case {
        const char* what;
        Json::Value id;
        bool usable;
        std::wstring path;  // of the folder "/home/u/.local/share/Dodaruvuri/M/"
    } cases[] = {
        {"parent", "../x", false, L""},
        {"deep parent", "../../../home/important", false, L""},
        {"slash", "a/b", false, L""},
        {"backslash", "a\\b", false, L""},
        {"dots", "..", false, L""},
        {"dots inside", "a..b", false, L""},
        {"empty", "", false, L""},
        {"number", 5, false, L""},
        {"array", Json::Value(Json::arrayValue), false, L""},
        {"null", Json::Value(), false, L""},
        {"NUL inside", std::string("x\0/../y", 7), false, L""},
        {"made by the program", "2026_03_04_05_06_07_001", true,
         L"/home/u/.local/share/Dodaruvuri/M/2026_03_04_05_06_07_001.Json"},
        {"plain name", "My profile", true, L"/home/u/.local/share/Dodaruvuri/M/My profile.Json"},
        {"one dot", ".hidden", true, L"/home/u/.local/share/Dodaruvuri/M/.hidden.Json"},
    };
    // The folder ends in a slash, and the expected paths show the id and the .Json suffix appended
    // directly after it.
    const CDuiString folder = L"/home/u/.local/share/Dodaruvuri/M/";
    for (const Case& c : cases) {
        const Json::Value entry = Entry(c.id);
        CDuiString id;
        const bool accepted = profile_paths::EntryId(&entry, id);
        EXPECT_EQ(accepted, c.usable) << c.what;
        // The path of a list entry: the id as the entry holds it, then the document's path.
        CDuiString path = L"untouched";
        // DocumentPath runs only on an accepted id, so a rejected case must leave path at its
        // sentinel, which the check below confirms.
        const bool built = accepted && profile_paths::DocumentPath(folder, id, path);
        EXPECT_EQ(built, c.usable) << c.what;
        EXPECT_EQ(built ? path.Str() : std::wstring(), c.path) << c.what;
        if (!built) {
            EXPECT_EQ(path.Str(), L"untouched") << c.what;
        }
        // String ids with an embedded NUL are left out of this check; for the other string ids the
        // bare name test must agree with EntryId.
        if (c.id.isString() && c.id.asString().find('\0') == std::string::npos) {
            EXPECT_EQ(profile_paths::IsPlainName(id), c.usable) << c.what;
        }
        // Without a folder nothing is built, whatever the id.
        EXPECT_FALSE(profile_paths::DocumentPath(CDuiString(), id, path)) << c.what;
    }
    CDuiString id;
    // A null entry and an entry that is not an object are both rejected before any id is read.
    EXPECT_FALSE(profile_paths::EntryId(nullptr, id));
    const Json::Value notAnObject("u1");
    EXPECT_FALSE(profile_paths::EntryId(&notAnObject, id));
}

TEST(ProfilePaths, NoFolderNamesNoFile)
{
    // The name is appended to a folder that already ends in a slash, and an empty folder yields an
    // empty path rather than the bare file name.
    EXPECT_EQ(profile_paths::InFolder(L"/data/M/", L"macro.config").Str(), L"/data/M/macro.config");
    EXPECT_EQ(profile_paths::InFolder(L"", L"macro.config").Str(), L"");
}

}  // namespace
