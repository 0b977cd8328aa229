/*
 * Tests the INI functions of the Win32 platform code on one file in the scratch home folder. The
 * Ini fixture names it twice: File() is the backslashed wide path the API takes, and Path() is the
 * slashed narrow path the test reads and writes directly. Get wraps GetPrivateProfileStringW in a
 * 256-character buffer. The tests cover the layout writes produce, trimming and defaults on read,
 * double-null name lists, in-place edits and deletions, and the names and files the writer
 * refuses.
 */
#include "platform/win32/win32.h"

#include "win32/temp_home.h"

#include <vector>

namespace {

class Ini : public TempHome {
protected:
    std::wstring File() const { return W(root + "\\main.ini"); }
    std::string Path() const { return root + "/main.ini"; }
    std::wstring Get(const wchar_t* section, const wchar_t* key, const wchar_t* def = L"") {
        wchar_t buffer[256];
        GetPrivateProfileStringW(section, key, def, buffer, 256, File().c_str());
        return buffer;
    }
};

TEST_F(Ini, WritesCreateFileWithWindowsLayout) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"SKINIMAGE", L"FLAGS", L"1", File().c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"SKINIMAGE", L"IMAGE", L"common/background.png",
                                           File().c_str()));
    // Sections and keys match without regard to case: the lower-case write changes FLAGS in place,
    // the file keeps the first spelling, and every line ends in CRLF.
    ASSERT_TRUE(WritePrivateProfileStringW(L"skinimage", L"flags", L"0", File().c_str()));
    EXPECT_EQ(Read(Path()), "[SKINIMAGE]\r\nFLAGS=0\r\nIMAGE=common/background.png\r\n");
    EXPECT_EQ(Get(L"SkinImage", L"Image"), L"common/background.png");
}

TEST_F(Ini, ReadsTrimsUnquotesAndFallsBack) {
    Write(Path(),
          "\xEF\xBB\xBF; comment\n[A]\n  key = \"quoted value\"  \nnum= -42abc\nempty=\n"
          "[B]\nx=1\n");
    EXPECT_EQ(Get(L"a", L"KEY"), L"quoted value");
    // The default loses its trailing blanks, just as a value read from the file would.
    EXPECT_EQ(Get(L"A", L"missing", L"dflt  "), L"dflt");
    EXPECT_EQ(Get(L"nosection", L"x", L"d"), L"d");
    // Only the leading number counts, so -42abc gives -42 as its UINT bit pattern; an empty value
    // gives 0, and only a missing key or a missing file gives the default.
    EXPECT_EQ(GetPrivateProfileIntW(L"A", L"num", 7, File().c_str()), static_cast<UINT>(-42));
    EXPECT_EQ(GetPrivateProfileIntW(L"A", L"empty", 7, File().c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileIntW(L"A", L"missing", 7, File().c_str()), 7u);
    EXPECT_EQ(GetPrivateProfileIntW(L"B", L"x", 7, L"/no/such/file.ini"), 7u);
}

TEST_F(Ini, ListsSectionsAndKeysDoubleTerminated) {
    Write(Path(), "[A]\nk1=1\nk2=2\n[B]\n");
    wchar_t buffer[64];
    // A null section lists section names and a null key lists a section's keys; each name ends in
    // a null, the list ends in one more, and the count leaves out that last null, hence n + 1.
    DWORD n = GetPrivateProfileStringW(nullptr, nullptr, L"", buffer, 64, File().c_str());
    EXPECT_EQ(std::wstring(buffer, n + 1), std::wstring(L"A\0B\0\0", 5));
    n = GetPrivateProfileStringW(L"A", nullptr, L"", buffer, 64, File().c_str());
    EXPECT_EQ(std::wstring(buffer, n + 1), std::wstring(L"k1\0k2\0\0", 7));
    // Too small: cut and closed, size - 2 reported.
    n = GetPrivateProfileStringW(L"A", nullptr, L"", buffer, 5, File().c_str());
    // The 7 characters of k1, k2 and their nulls don't fit in 5: the count is 5 - 2 = 3, and the
    // last two slots are nulls, so the list stays double-terminated.
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(buffer[3], L'\0');
    EXPECT_EQ(buffer[4], L'\0');
}

TEST_F(Ini, EditsKeepOtherLinesAndDeleteKeysAndSections) {
    Write(Path(), "; keep me\r\n[A]\r\nk=1\r\n\r\n[B]\r\nz=2\r\n");
    // A new key goes right after the last key of its section, ahead of the blank line, and the
    // comment and CRLF endings are kept.
    ASSERT_TRUE(WritePrivateProfileStringW(L"A", L"new", L"v", File().c_str()));
    EXPECT_EQ(Read(Path()), "; keep me\r\n[A]\r\nk=1\r\nnew=v\r\n\r\n[B]\r\nz=2\r\n");
    // A null value deletes one key; a null key deletes section B with its keys, while the blank
    // line before it stays.
    ASSERT_TRUE(WritePrivateProfileStringW(L"A", L"k", nullptr, File().c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"B", nullptr, nullptr, File().c_str()));
    EXPECT_EQ(Read(Path()), "; keep me\r\n[A]\r\nnew=v\r\n\r\n");
}

TEST_F(Ini, ValueWithLineBreakCannotForgeKeys) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"IMAGE", L"a.png\r\n[S]\r\nFLAGS=1",
                                           File().c_str()));
    EXPECT_EQ(Get(L"S", L"FLAGS", L"none"), L"none");
}

TEST_F(Ini, NamesTheFormatCannotHoldAreRefused) {
    EXPECT_FALSE(WritePrivateProfileStringW(L"S]x", L"K", L"V", File().c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"K=1", L"V", File().c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"K\nL", L"V", File().c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(Ini, UnreadableFileIsNotReplaced) {
    std::filesystem::create_directories(Path());  // a folder where the file should be
    // A folder at the file's path can't be read as a file, so the write fails and leaves it in
    // place.
    EXPECT_FALSE(WritePrivateProfileStringW(L"S", L"K", L"V", File().c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(Path()));
}

}  // namespace

namespace {

// A rewrite after one edit keeps what the file said: an unpaired surrogate of a UTF-16 file
// costs only itself (it used to empty the whole file), and a first line that starts with a
// byte-order mark of its own keeps it (it used to turn into a section).
TEST_F(Ini, RewriteKeepsOddTextOfTheFile) {
    const struct {
        std::string before, after;
    } cases[] = {
        {std::string("\xFF\xFE[\0A\0]\0\n\0k\0=\0\x00\xD8v\0\n\0", 20),
         "[A]\r\nk=\xEF\xBF\xBDv\r\nnew=1\r\n"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF[U]\nk=v\n[A]\n",
         "\xEF\xBB\xBF\xEF\xBB\xBF[U]\r\nk=v\r\n[A]\r\nnew=1\r\n"},
    };
    // Each case writes its own file before the edit; the second one shows that the rewrite ends
    // every line in CRLF, even where the input used bare LF.
    for (const auto& c : cases) {
        Write(Path(), c.before);
        ASSERT_TRUE(WritePrivateProfileStringW(L"A", L"new", L"1", File().c_str()));
        EXPECT_EQ(Read(Path()), c.after);
    }
}

}  // namespace
