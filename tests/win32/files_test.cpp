/*
 * Tests the file layer of the Win32 platform code in a scratch home folder: path resolution,
 * special folders, creating, moving and deleting, wide fopen and atomic writes. Before each test
 * the Files fixture builds a program folder whose file names mix case and registers it with
 * Win32SetProgramFolder, then clears it afterwards. Each error check reads GetLastError right
 * after the call that failed.
 */
#include "platform/win32/win32.h"

#include "win32/temp_home.h"

#include <filesystem>

namespace {

// The program folder lies under root and holds two real files with mixed-case names, so lookups
// that differ only in case have something on disk to match.
class Files : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        program = root + "/prog";
        Write(program + "/Skin/Main.XML", "<x/>");
        Write(program + "/DefaultData/Language.config", "{}");
        Win32SetProgramFolder(W(program));
    }
    void TearDown() override {
        Win32SetProgramFolder(L"");
        TempHome::TearDown();
    }
    std::string program;
};

TEST_F(Files, ResolvesBackslashesAndCaseInsideTheProgramFolder) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"\\skin\\main.xml", "/Skin/Main.XML"},
        {"/SKIN/MAIN.xml", "/Skin/Main.XML"},
        {"\\\\Skin\\\\Main.XML", "/Skin/Main.XML"},
        {"/defaultdata/language.CONFIG", "/DefaultData/Language.config"},
        // A missing leaf keeps its spelling under the matched folder (a file to be created).
        {"/skin/New.xml", "/Skin/New.xml"},
    };
    // Each input is joined to the program path as written, so single or doubled backslashes in any
    // letter case must all come back as the one spelling on disk, with forward slashes.
    for (const Case& c : cases)
        EXPECT_EQ(Win32ResolvePath(W(program + c.in)), program + c.out) << c.in;
}

TEST_F(Files, OutsideTheProgramFolderCaseMatters) {
    // Outside the program folder only the separators change: the path comes back with its letters
    // as written, and in that spelling it does not find File.json.
    Write(root + "/data/Dodaruvuri/File.json", "{}");
    EXPECT_EQ(Win32ResolvePath(W(root + "\\data\\dodaruvuri\\file.json")),
              root + "/data/dodaruvuri/file.json");
    EXPECT_FALSE(PathFileExistsW(W(root + "/data/dodaruvuri/file.json").c_str()));
    EXPECT_TRUE(PathFileExistsW(W(root + "\\data\\Dodaruvuri\\File.json").c_str()));
}

TEST_F(Files, SpecialFoldersFollowXdgAndTmpdir) {
    wchar_t buffer[MAX_PATH];
    // The TRUE create flag is why the folder must exist afterwards; once XDG_DATA_HOME is unset,
    // the answer falls back to .local/share under root.
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_LOCAL_APPDATA, TRUE));
    EXPECT_EQ(std::wstring(buffer), W(root + "/data"));
    EXPECT_TRUE(std::filesystem::is_directory(root + "/data"));
    unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_LOCAL_APPDATA, FALSE));
    EXPECT_EQ(std::wstring(buffer), W(root + "/.local/share"));

    // The return is the length without the terminator when the path fits, and the length plus one
    // when it does not: for a root of /r, /r/tmp/ gives 7, and a 3-character buffer gives 8.
    EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), (root + "/tmp/").size());
    EXPECT_EQ(std::wstring(buffer), W(root + "/tmp/"));
    EXPECT_EQ(GetTempPathW(3, buffer), (root + "/tmp/").size() + 1);  // size needed
    unsetenv("TMPDIR");
    GetTempPathW(MAX_PATH, buffer);
    EXPECT_EQ(std::wstring(buffer), L"/tmp/");

    wchar_t exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::filesystem::path(std::wstring(exe, n)).filename(), "win32_tests");
    wchar_t small[4];
    // A 4-character buffer gets a cut name: the call returns the buffer size 4, sets
    // ERROR_INSUFFICIENT_BUFFER and still puts a null at index 3.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 4u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(small[3], L'\0');
}

TEST_F(Files, CreateDeleteAndMove) {
    std::wstring dir = W(root + "\\data\\Dodaruvuri");
    EXPECT_FALSE(CreateDirectoryW(dir.c_str(), nullptr));  // parent missing
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    std::filesystem::create_directories(root + "/data");
    EXPECT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(dir.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(DeleteFileW(dir.c_str()));  // folders are not files

    std::string a = root + "/data/Dodaruvuri/a.json", b = root + "/data/Dodaruvuri/b.json";
    Write(a, "new");
    Write(b, "old");
    // Without MOVEFILE_REPLACE_EXISTING an existing target stops the move and keeps its contents;
    // with the flag the source replaces it and is gone.
    EXPECT_FALSE(MoveFileExW(W(a).c_str(), W(b).c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(Read(b), "old");
    EXPECT_TRUE(MoveFileExW(W(a).c_str(), W(b).c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Read(b), "new");
    EXPECT_FALSE(PathFileExistsW(W(a).c_str()));
    EXPECT_TRUE(DeleteFileW(W(b).c_str()));
    EXPECT_FALSE(DeleteFileW(W(b).c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, WfopenOpensWidePathsAndRejectsBadModes) {
    std::string path = program + "/DefaultData/Language.config";
    FILE* f = _wfopen(W(program + "\\defaultdata\\LANGUAGE.config").c_str(), L"rb");
    ASSERT_NE(f, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(fread(buffer, 1, sizeof buffer, f), 2u);
    fclose(f);
    EXPECT_STREQ(buffer, "{}");
    EXPECT_EQ(_wfopen(W(root + "/missing").c_str(), L"rb"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(_wfopen(W(path).c_str(), L"rq"), nullptr);
    FILE* w = _wfopen(W(root + "/out.txt").c_str(), L"wt, ccs=UTF-8");
    ASSERT_NE(w, nullptr);
    fputs("x\n", w);
    fclose(w);
    EXPECT_EQ(Read(root + "/out.txt"), "x\n");  // no CR added: text mode is binary here
}

TEST_F(Files, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
    std::string target = root + "/doc.json";
    Write(target, "old contents");
    ASSERT_TRUE(Win32WriteFileAtomic(target, "new"));
    EXPECT_EQ(Read(target), "new");
    int entries = 0;
    // Only regular files are counted, because root also holds the prog folder; a count of 1 means
    // the write left no side file next to the target.
    for (auto& e : std::filesystem::directory_iterator(root)) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
    // A missing folder fails and creates nothing.
    EXPECT_FALSE(Win32WriteFileAtomic(root + "/no/such/doc.json", "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
