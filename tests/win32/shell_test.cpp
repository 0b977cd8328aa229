/*
 * Tests command-line splitting and the ShellExecute emulation: Win32SplitCommandLine must follow
 * Windows quoting rules, and ShellExecuteExW must start a program with those split words as its
 * arguments, with no shell in between to expand them. The Shell fixture writes a small sh script
 * under a private HOME that records its arguments one per line, so each test reads back exactly
 * what the started program received.
 */
#include "platform/win32/win32.h"

#include "win32/temp_home.h"

#include <sys/stat.h>

namespace {

// A generous bound for a child process to end.
constexpr DWORD kLongMs = 20000;

TEST(SplitCommandLine, FollowsWindowsRules) {
    struct Case {
        std::wstring line;
        std::vector<std::wstring> args;
    } cases[] = {
        {L"", {}},
        {L"  a  b\tc ", {L"a", L"b", L"c"}},
        {L"\"a b\" c", {L"a b", L"c"}},
        {L"a\\\\b", {L"a\\\\b"}},             // backslashes not before a quote stay
        {L"a\\\"b", {L"a\"b"}},               // \" is a quote
        {L"\"a\\\\\" b", {L"a\\", L"b"}},     // \\" is a backslash, then the quote closes
        {L"\"say \"\"hi\"\"\"", {L"say \"hi\""}},
        {L"x;rm -rf $HOME", {L"x;rm", L"-rf", L"$HOME"}},  // no shell: just words
    };
    // The line's length is printed on failure to tell the cases apart.
    for (const Case& c : cases) EXPECT_EQ(Win32SplitCommandLine(c.line), c.args) << c.line.size();
}

class Shell : public TempHome {
protected:
    // A script that writes its arguments, one per line, into `out`.
    std::string MakeScript(const std::string& out, int exitCode) {
        // "$@" keeps each argument whole, and the exit code is fixed so it can be read back
        // through the process handle.
        std::string path = root + "/tool.sh";
        Write(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + out + "'\nexit " +
                        std::to_string(exitCode) + "\n");
        // Without the execute bit the script could not be started.
        chmod(path.c_str(), 0755);
        return path;
    }
};

TEST_F(Shell, StartsProgramWithSplitArgumentsAndWaitableHandle) {
    std::string out = root + "/args.txt";
    std::string tool = MakeScript(out, 3);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    std::wstring file = W(tool);
    info.lpFile = file.c_str();
    // Split as Windows does, this gives three words; $HOME and the semicolon reach the script
    // unexpanded.
    info.lpParameters = L"one \"two words\" $HOME;x";
    info.nShow = SW_HIDE;
    ASSERT_TRUE(ShellExecuteExW(&info));
    ASSERT_NE(info.hProcess, nullptr);
    ASSERT_EQ(WaitForSingleObject(info.hProcess, kLongMs), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    // The script's exit 3 comes back through the process handle.
    EXPECT_EQ(code, 3u);
    CloseHandle(info.hProcess);
    EXPECT_EQ(Read(out), "one\ntwo words\n$HOME;x\n");
}

TEST_F(Shell, UrlsAndFoldersGoToTheOpener) {
    std::string out = root + "/opened.txt";
    // The opener is pointed at the recording script, so the URL arrives as its single argument; it
    // is set back to empty at the end.
    Win32SetOpenCommand(MakeScript(out, 0));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = L"https://example.invalid/a?b=c&d";
    ASSERT_TRUE(ShellExecuteExW(&info));
    WaitForSingleObject(info.hProcess, kLongMs);
    CloseHandle(info.hProcess);
    EXPECT_EQ(Read(out), "https://example.invalid/a?b=c&d\n");
    Win32SetOpenCommand("");
}

TEST_F(Shell, MissingProgramFails) {
    HINSTANCE r = ShellExecuteW(nullptr, L"open", L"rundll32.exe",
                                L"shell32.dll,Control_RunDLL main.cpl @1", nullptr, SW_SHOW);
    // ShellExecuteW results of 32 or less mean failure.
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(r), 32u);
    r = ShellExecuteW(nullptr, L"open", W(root + "/nothing").c_str(), nullptr, nullptr, SW_SHOW);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r), static_cast<std::uintptr_t>(SE_ERR_FNF));
}

}  // namespace
