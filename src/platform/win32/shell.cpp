/*
 * Implements ShellExecuteExW and ShellExecuteW by spawning POSIX child processes. URLs and files
 * that are not executable go to the opener command, by default xdg-open. Executables run directly,
 * with parameters split by Windows command-line rules. Each child is tracked by a Process
 * waitable, which a detached reaper thread finishes with the exit code; GetExitCodeProcess reads
 * that code. Failures put an SE_ERR code in hInstApp and a Windows error in the last error, both
 * from the same errno.
 */
#include "platform/win32/shell.h"

#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/sync.h"
#include "platform/win32/text.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

// Waitable that becomes signalled when its child has ended. State changes happen under the shared
// WaitLock, and waiters are notified after the lock is released.
class Process : public Win32Waitable {
public:
    bool IsSignalledLocked() const override { return finished_; }
    void Finish(DWORD code) {
        {
            std::lock_guard lock(WaitLock());
            finished_ = true;
            exitCode_ = code;
        }
        NotifyWaiters();
    }
    // The caller must hold WaitLock. Gives STILL_ACTIVE until the reaper records the end.
    DWORD ExitCodeLocked() const { return finished_ ? exitCode_ : STILL_ACTIVE; }

private:
    bool finished_ = false;
    DWORD exitCode_ = 0;
};

// Guards g_opener, which Win32SetOpenCommand may change while ShellExecuteExW reads it on another
// thread.
std::mutex g_openerMutex;
std::string g_opener = "xdg-open";

std::string Native(const std::wstring& wide) {
    std::string out;
    textconv::EncodeUtf8(wide, out);
    return out;
}

bool IsUrl(const std::wstring& file) {
    std::size_t colon = file.find(L':');
    if (colon == std::wstring::npos || colon < 2) return false;  // "C:" is a drive, not a scheme
    for (std::size_t i = 0; i < colon; ++i) {
        wchar_t c = file[i];
        bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                  (i > 0 && ((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.'));
        if (!ok) return false;
    }
    return true;
}

// Waits for the child on a thread of its own and records its end.
void Reap(pid_t pid, std::shared_ptr<Process> process) {
    // The thread owns a reference to process, so the object lives until the child is reaped, even
    // when no handle was returned.
    std::thread([pid, process] {
        int status = 0;
        pid_t r;
        do {
            r = waitpid(pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        // A normal exit gives its status. A signal gives 128 plus its number, for example 143 for
        // SIGTERM (15). A failed wait leaves 1.
        DWORD code = 1;
        if (r == pid && WIFEXITED(status)) code = static_cast<DWORD>(WEXITSTATUS(status));
        if (r == pid && WIFSIGNALED(status)) code = 128u + static_cast<DWORD>(WTERMSIG(status));
        process->Finish(code);
    }).detach();
}

// Starts argv[0] (searched on PATH when it has no '/'). Returns the errno of the failure.
int Spawn(const std::vector<std::string>& args, const std::string& directory,
          std::shared_ptr<Process>* process) {
    // argv points into the strings of args, which stay alive until posix_spawnp returns.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling and its own process group, so a terminal's
    // Ctrl+C for this program does not reach it.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Group 0 gives the child a new process group whose id is its own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    // posix_spawnp returns the error number directly rather than setting errno.
    int err = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // On failure no Process is made and *process is left untouched.
    if (err != 0) return err;
    *process = std::make_shared<Process>();
    Reap(pid, *process);
    return 0;
}

// Any errno not listed becomes SE_ERR_NOASSOC.
int ErrnoToSeErr(int err) {
    switch (err) {
    case ENOENT: return SE_ERR_FNF;
    case ENOTDIR: return SE_ERR_PNF;
    case EACCES:
    case EPERM: return SE_ERR_ACCESSDENIED;
    case ENOMEM: return SE_ERR_OOM;
    default: return SE_ERR_NOASSOC;
    }
}

// An unset PATH falls back to /usr/bin:/bin. An empty entry means the current folder, and because
// pos runs up to dirs.size(), a trailing ':' gives a final empty entry: "/usr/bin:" checks
// /usr/bin, then ./name.
bool OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t pos = 0;
    while (pos <= dirs.size()) {
        std::size_t end = dirs.find(':', pos);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(pos, end - pos);
        if (dir.empty()) dir = ".";
        if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        pos = end + 1;
    }
    return false;
}

}  // namespace

void Win32SetOpenCommand(const std::string& program) {
    std::lock_guard lock(g_openerMutex);
    // An empty program restores the default opener.
    g_opener = program.empty() ? std::string("xdg-open") : program;
}

// Blanks separate arguments outside quotes, and quotes group text. Backslashes are literal except
// before a quote. For example, a "b c" "" gives a, then b c, then an empty argument.
std::vector<std::wstring> Win32SplitCommandLine(const std::wstring& line) {
    std::vector<std::wstring> args;
    std::size_t i = 0;
    const std::size_t n = line.size();
    for (;;) {
        while (i < n && (line[i] == L' ' || line[i] == L'\t')) ++i;
        if (i >= n) break;
        std::wstring arg;
        bool quoted = false;
        while (i < n && (quoted || (line[i] != L' ' && line[i] != L'\t'))) {
            if (line[i] == L'\\') {
                std::size_t slashes = 0;
                while (i < n && line[i] == L'\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == L'"') {
                    // 2n backslashes + quote: n backslashes, quote toggles; 2n+1: n and a quote.
                    arg.append(slashes / 2, L'\\');
                    if (slashes % 2) {
                        arg += L'"';
                        ++i;
                    }
                } else {
                    // Backslashes not followed by a quote are kept as they are, so C:\a\b passes
                    // through unchanged.
                    arg.append(slashes, L'\\');
                }
            } else if (line[i] == L'"') {
                if (quoted && i + 1 < n && line[i + 1] == L'"') {
                    arg += L'"';  // "" inside quotes is a literal quote
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
    // A missing file reports SE_ERR_FNF before anything else, and info itself may be null.
    if (!info || !info->lpFile || !*info->lpFile) {
        if (info) info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(SE_ERR_FNF));
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    info->hProcess = nullptr;
    // Every later failure sets hInstApp to an SE_ERR code and the last error from the same errno.
    auto fail = [&](int err) {
        info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(ErrnoToSeErr(err)));
        SetLastError(Win32ErrorFromErrno(err));
        return FALSE;
    };
    std::wstring verb = info->lpVerb ? info->lpVerb : L"open";
    // A null verb means open, and an empty verb is accepted too. runas and explore are handled
    // exactly like open. Any other verb fails with EINVAL, which gives SE_ERR_NOASSOC.
    if (!verb.empty() && verb != L"open" && verb != L"runas" && verb != L"explore")
        return fail(EINVAL);
    std::wstring file = info->lpFile;
    std::string directory = info->lpDirectory && *info->lpDirectory
                                ? Win32ResolvePath(info->lpDirectory)
                                : std::string();
    std::vector<std::string> args;
    // A URL goes to the opener as it is, without lpParameters.
    if (IsUrl(file)) {
        std::lock_guard lock(g_openerMutex);
        args = {g_opener, Native(file)};
    } else {
        std::string target = Win32ResolvePath(file);
        bool hasSlash = target.find('/') != std::string::npos;
        struct stat st;
        bool exists = stat(target.c_str(), &st) == 0;
        bool executable = exists && S_ISREG(st.st_mode) && access(target.c_str(), X_OK) == 0;
        // A bare name not found in the current folder is run from PATH. Otherwise the target must
        // exist.
        if (!hasSlash && !exists && OnPath(target)) {
            executable = true;
        } else if (!exists) {
            return fail(ENOENT);
        }
        // Only an executable regular file runs directly, with lpParameters. Anything else that
        // exists, such as a document or a folder, goes to the opener without parameters.
        if (executable) {
            // "./name" so posix_spawnp never searches PATH for a file given by path.
            std::string program = target;
            if (!hasSlash && exists) program.insert(0, "./");
            args.push_back(program);
            if (info->lpParameters)
                for (const std::wstring& arg : Win32SplitCommandLine(info->lpParameters))
                    args.push_back(Native(arg));
        } else {
            std::lock_guard lock(g_openerMutex);
            args = {g_opener, target};
        }
    }
    std::shared_ptr<Process> process;
    if (int err = Spawn(args, directory, &process)) return fail(err);
    // A value above 32, which ShellExecuteW callers read as success.
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(42));
    // Without SEE_MASK_NOCLOSEPROCESS no handle is made and hProcess stays null, but the reaper
    // still records the exit.
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) info->hProcess = Win32MakeHandle(process);
    return TRUE;
}

// Fills a SHELLEXECUTEINFOW and reports only through hInstApp: above 32 on success, an SE_ERR code
// otherwise.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, int showCommand) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = hwnd;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = showCommand;
    ShellExecuteExW(&info);
    return info.hInstApp;
}

// Accepts only process handles from ShellExecuteExW. The code is read under WaitLock, so it is
// consistent with Finish, and stays STILL_ACTIVE while the child runs.
BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
    auto process = Win32LookupHandleAs<Process>(handle);
    if (!process || !exitCode) {
        SetLastError(process ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(Win32Waitable::WaitLock());
    *exitCode = process->ExitCodeLocked();
    return TRUE;
}
