// The language list, the saved language id and the face each language takes.
#include <gtest/gtest.h>

#include <fstream>

#include "handler_fixture.h"
#include "shell/Language.h"
#include "shell_fixture.h"
#include "support/held_lock.h"

namespace {

using shell::LanguageEntry;

// ParseLanguageList keeps one entry for each element of the "Language" array, whatever its type; a
// string element or fields of the wrong type read as empty names and files or a zero id.
TEST(LanguageList, ReadsEntriesInOrderAndToleratesWrongTypes)
{
    Json::Value doc;
    Json::Reader().parse(R"({"Language":[
        {"Language_name":"English","Language_file":"lan_en.xml","Language_ID":1033},
        "not an entry",
        {"Language_name":7,"Language_file":["x"],"Language_ID":"1031"},
        {"Language_name":"\u00c9","Language_file":"lan_fr.xml","Language_ID":1036}]})",
                         doc);
    const std::vector<LanguageEntry> entries = shell::ParseLanguageList(doc);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, L"English");
    EXPECT_EQ(entries[0].file, L"lan_en.xml");
    EXPECT_EQ(entries[0].id, 1033u);
    // Kept in place so the indexes after them still match the settings window's list.
    EXPECT_EQ(entries[1].name, L"");
    EXPECT_EQ(entries[1].id, 0u);
    EXPECT_EQ(entries[2].name, L"");
    EXPECT_EQ(entries[2].file, L"");
    EXPECT_EQ(entries[3].name, L"\u00c9");
    EXPECT_EQ(entries[3].id, 1036u);

    // A document that is not an object, or whose "Language" is an object or a string rather than
    // an array, yields no entries at all.
    for (const char* text : {"null", "[]", R"({"Language":{}})", R"({"Language":"x"})"}) {
        Json::Value other;
        Json::Reader().parse(text, other);
        EXPECT_TRUE(shell::ParseLanguageList(other).empty()) << text;
    }
    // FindLanguageIndex gives the position of the entry with that id; an id no entry has, or an
    // empty list, falls back to index 0.
    EXPECT_EQ(shell::FindLanguageIndex(entries, 1036), 3);
    EXPECT_EQ(shell::FindLanguageIndex(entries, 9999), 0);
    EXPECT_EQ(shell::FindLanguageIndex({}, 1033), 0);
}

// LanguageSwitchRebuildsFonts(from, to) tells whether switching needs the fonts built anew, and
// LanguageFace(to) the face that rebuild uses. From -1 every switch rebuilds, but 1 or 4 to 5 keep
// the fonts while 0 or 15 to 5 rebuild.
TEST(LanguageFaces, FontsFollowTheLanguage)
{
    struct Case {
        int from;
        int to;
        bool rebuilds;
        const wchar_t* face;  // the face a rebuild takes
    };
    const Case cases[] = {
        {-1, 0, true, L"MiSans"},   {-1, 5, true, L""},  {0, 5, true, L""},
        {1, 5, false, L""},         {4, 5, false, L""},  {15, 5, true, L""},
        {2, 7, true, L""},          {5, 1, true, L"MiSans"},
        {5, 2, true, L"Noto Sans CJK TC Regular"},  {5, 15, true, L"Noto Sans Thai"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell::LanguageSwitchRebuildsFonts(c.from, c.to), c.rebuilds) << c.from << " -> " << c.to;
        EXPECT_STREQ(shell::LanguageFace(c.to), c.face) << c.to;
    }
}

using LanguageStore = ShellFixture;

// Before the first save the read reports no saved id. The save writes LANGUAGE as a dword, so 1031
// shows as 00000407 in the store's text.
TEST_F(LanguageStore, KeyIsMadeAtTheFirstSaveAndAMissingValueReadsAsUnset)
{
    DWORD id = 0;
    EXPECT_FALSE(shell::ReadSavedLanguageId(id));
    ASSERT_TRUE(shell::SaveLanguageId(1031));
    EXPECT_NE(Registry().find("LANGUAGE=dword:00000407"), std::string::npos)
        << Registry();
    ASSERT_TRUE(shell::ReadSavedLanguageId(id));
    EXPECT_EQ(id, 1031u);

    // The key stays but its value is deleted: the read still succeeds and yields kUnsetLanguageId,
    // so a missing value is told apart from a missing key.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Dodaruvuri", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    RegDeleteValueW(key, L"LANGUAGE");
    RegCloseKey(key);
    ASSERT_TRUE(shell::ReadSavedLanguageId(id));
    EXPECT_EQ(id, shell::kUnsetLanguageId);
}

using LanguageChoice = handlertest::HandlerFixture;

// Another process keeps the store's lock: the language the user chose applies at once, the
// stored one stays byte for byte, and the user is told once where the choice was not saved.
TEST_F(LanguageChoice, ChoiceTheStoreCannotTakeAppliesAndIsSaidOnce)
{
    const std::string before = Registry();
    ASSERT_NE(before.find("LANGUAGE=dword:00000409"), std::string::npos) << before;
    // The lock file is held from outside the window, so the save of the next choice fails.
    HeldLock held(root + "/config/Dodaruvuri/registry.lock");
    ASSERT_TRUE(held.Held());

    // The message's wParam is the chosen index in the language list; index 1 applies even though
    // it cannot be stored.
    SendMessageW(wnd->GetHWND(), shell::kLanguageChangedMessage, 1, 0);
    EXPECT_EQ(wnd->GetLanguageIndex(), 1);
    const std::string file = root + "/config/Dodaruvuri/registry.ini";
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"The language could not be saved to " +
                                                    std::wstring(file.begin(), file.end()) +
                                                    L"; it applies until Corvane ends."});
    // The failed save leaves the store's text exactly as it was before the choice.
    EXPECT_EQ(Registry(), before);

    // Once the lock is released, choice 2 is stored (00000208 appears) and no second box is shown.
    held.Release();
    SendMessageW(wnd->GetHWND(), shell::kLanguageChangedMessage, 2, 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_NE(Registry().find("LANGUAGE=dword:00000208"), std::string::npos) << Registry();
}

// The box is worded in the language chosen, as every text the user reads.
TEST_F(LanguageChoice, ChoiceTheStoreCannotTakeIsSaidInTheChosenLanguage)
{
    // A language file whose only text is the save error, with %s taking the store's path, shows
    // that the box is worded from the chosen language's file.
    const std::string texts = root + "/lan_test.xml";
    std::ofstream(texts, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Language>\n"
           "  <Text id=\"language_save_erro_text\" value=\"Sprache nicht in %s gespeichert.\"/>\n</Language>\n";
    WriteLanguageConfig(R"({"Language":[)"
                        R"({"Language_name":"English","Language_file":"lan_en.xml","Language_ID":1033},)"
                        R"({"Language_name":"Test","Language_file":")" + texts + R"(","Language_ID":1031}]})");
    const std::string before = Registry();
    HeldLock held(root + "/config/Dodaruvuri/registry.lock");
    ASSERT_TRUE(held.Held());

    SendMessageW(wnd->GetHWND(), shell::kLanguageChangedMessage, 1, 0);
    const std::string file = root + "/config/Dodaruvuri/registry.ini";
    EXPECT_EQ(BoxTexts(),
              std::vector<std::wstring>{L"Sprache nicht in " + std::wstring(file.begin(), file.end()) + L" gespeichert."});
    EXPECT_EQ(Registry(), before);
}

}  // namespace
