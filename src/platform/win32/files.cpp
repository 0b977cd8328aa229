/*
 * Implements Windows file and folder calls on POSIX. Wide paths become UTF-8 and backslashes
 * become slashes. Below the program folder, Win32ResolvePath matches existing entries regardless
 * of case. Failures go through Fail, which sets the last error from Win32ErrorFromErrno.
 * Whole-file reads are bounded and take only regular files, and writes replace their target by
 * renaming a synced temporary file, which the copy and cross-device move paths reuse.
 */
#include "platform/win32/files.h"

#include "platform/win32/errors.h"
#include "platform/win32/text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// If the whole string fails to encode, each wchar_t is encoded alone and the ones that fail are
// dropped, so the result can be shorter than the input.
std::string ToNative(const std::wstring& wide) {
    std::string out;
    if (!textconv::EncodeUtf8(wide, out)) {
        // Unpaired surrogates and the like cannot name a file; keep what can be encoded.
        out.clear();
        for (wchar_t c : wide) {
            std::string one;
            if (textconv::EncodeUtf8(std::wstring_view(&c, 1), one)) out += one;
        }
    }
    return out;
}

// The decoder's return value is not checked; the caller gets whatever it left in out.
std::wstring ToWide(const std::string& native) {
    std::wstring out;
    textconv::DecodeUtf8(native, out);
    return out;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// An unset or empty HOME falls back to the root folder.
std::string Home() {
    std::string home = Env("HOME");
    return home.empty() ? std::string("/") : home;
}

// An XDG base folder: the variable when it is an absolute path, else the default under home.
std::string XdgFolder(const char* variable, const char* fallbackUnderHome) {
    std::string value = Env(variable);
    // A relative value is ignored: XDG_CONFIG_HOME=cfg gives $HOME/.config.
    if (!value.empty() && value[0] == '/') return value;
    return Home() + "/" + fallbackUnderHome;
}

// A lone "/" is kept, so "/tmp//" becomes "/tmp" while "/" stays "/".
std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Guards g_programFolderOverride; an empty override means none is set.
std::mutex g_folderMutex;
std::wstring g_programFolderOverride;

// The link target is not terminated by readlink, so the length n marks its end. An error gives an
// empty string.
std::string ExecutablePath() {
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return std::string();
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::string NativeProgramFolder() {
    std::wstring folder = Win32ProgramFolder();
    return ToNative(folder);
}

// Uses lstat, so a dangling symlink counts as existing.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to case, or empty.
std::string FindCaseless(const std::string& dir, const std::string& name) {
    DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
    if (!d) return std::string();
    // Both names are lowered one character at a time; when several entries differ only in case,
    // the first one readdir returns wins.
    std::wstring wanted = ToWide(name);
    for (wchar_t& c : wanted) c = textconv::ToLower(c);
    std::string found;
    while (dirent* entry = readdir(d)) {
        std::wstring candidate = ToWide(entry->d_name);
        for (wchar_t& c : candidate) c = textconv::ToLower(c);
        if (candidate == wanted) {
            found = entry->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

bool Fail(int err) {
    SetLastError(Win32ErrorFromErrno(err));
    return false;
}

}  // namespace

// The override wins when set. Otherwise the executable's folder is used, "/" for a program at the
// root, or "." when the executable path cannot be read.
std::wstring Win32ProgramFolder() {
    {
        std::lock_guard lock(g_folderMutex);
        if (!g_programFolderOverride.empty()) return g_programFolderOverride;
    }
    std::string exe = ExecutablePath();
    auto slash = exe.rfind('/');
    if (slash == std::string::npos) return L".";
    return ToWide(slash == 0 ? std::string("/") : exe.substr(0, slash));
}

// Trailing slashes are trimmed so that the prefix test in Win32ResolvePath lines up; an empty
// string clears the override.
void Win32SetProgramFolder(const std::wstring& folder) {
    std::lock_guard lock(g_folderMutex);
    g_programFolderOverride = folder;
    while (g_programFolderOverride.size() > 1 && g_programFolderOverride.back() == L'/')
        g_programFolderOverride.pop_back();
}

std::string Win32ResolvePath(LPCWSTR path) { return Win32ResolvePath(std::wstring(path ? path : L"")); }

std::string Win32ResolvePath(const std::wstring& wide) {
    std::string path = ToNative(wide);
    for (char& c : path)
        if (c == '\\') c = '/';
    // Collapse doubled separators that joined paths tend to carry ("folder\\" + "\\name").
    std::string collapsed;
    // For example, data\\x.bin first becomes data//x.bin and then data/x.bin.
    for (char c : path) {
        if (c == '/' && !collapsed.empty() && collapsed.back() == '/') continue;
        collapsed += c;
    }
    path = collapsed;
    // A path that exists as written, or an empty one, is returned without scanning any folder.
    if (path.empty() || Exists(path)) return path;

    std::string base = NativeProgramFolder();
    std::string absolute = path;
    // A relative path is made absolute against the working directory; if getcwd fails, the path is
    // returned unchanged.
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return path;
        absolute = StripTrailingSlashes(cwd) + "/" + path;
    }
    // The prefix must end on a component boundary. With base /opt/app, /opt/app/x is walked but
    // /opt/apps/x is returned as given; a root base accepts every absolute path.
    if (base.empty() || absolute.compare(0, base.size(), base) != 0 ||
        (absolute.size() > base.size() && absolute[base.size()] != '/' && base != "/"))
        return path;
    // Walk the components below the program folder, taking the case-insensitive match of each
    // one that does not exist as written.
    std::string resolved = base;
    std::size_t pos = base.size();
    // Traced example: with base /opt/app holding Data/Config.ini, the absolute path
    // /opt/app/data/config.ini scans /opt/app for "data", finds Data, then scans /opt/app/Data for
    // Config.ini.
    while (pos < absolute.size()) {
        if (absolute[pos] == '/') {
            ++pos;
            continue;
        }
        std::size_t end = absolute.find('/', pos);
        if (end == std::string::npos) end = absolute.size();
        std::string name = absolute.substr(pos, end - pos);
        std::string next = StripTrailingSlashes(resolved) + "/" + name;
        // A component with no match is kept as written. The components after it are then searched
        // in a folder that does not exist, so they stay as written too. "." and ".." are never
        // replaced.
        if (!Exists(next) && name != "." && name != "..") {
            std::string match = FindCaseless(resolved, name);
            if (!match.empty()) next = StripTrailingSlashes(resolved) + "/" + match;
        }
        resolved = next;
        pos = end;
    }
    // Keeps a trailing slash; the result is absolute even when the input was relative.
    if (absolute.back() == '/') resolved += '/';
    return resolved;
}

// The module argument is ignored. On truncation the copy holds size-1 characters plus the
// terminator and size is returned, so a 20-character path into size 10 gives 9 characters and
// returns 10.
DWORD GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size) {
    std::wstring exe = ToWide(ExecutablePath());
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (exe.size() >= size) {
        std::wmemcpy(buffer, exe.data(), size - 1);
        buffer[size - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::wmemcpy(buffer, exe.data(), exe.size());
    buffer[exe.size()] = L'\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(exe.size());
}

// CSIDL_FLAG_CREATE is masked off before the switch and, like create, asks for the folder to be
// made; any other folder fails with ERROR_INVALID_PARAMETER.
BOOL SHGetSpecialFolderPathW(HWND, LPWSTR buffer, int csidl, BOOL create) {
    std::string folder;
    switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_LOCAL_APPDATA: folder = XdgFolder("XDG_DATA_HOME", ".local/share"); break;
    case CSIDL_APPDATA: folder = XdgFolder("XDG_CONFIG_HOME", ".config"); break;
    case CSIDL_PERSONAL: folder = Home() + "/Documents"; break;
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: folder = Home() + "/Desktop"; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
    }
    folder = StripTrailingSlashes(folder);
    if (create || (csidl & CSIDL_FLAG_CREATE)) {
        // Create each missing level, private to the user as XDG folders are.
        for (std::size_t pos = 1; pos <= folder.size(); ++pos) {
            // Each '/' ends one prefix and the last pass takes the whole path: /home/u/.config
            // tries /home, /home/u, then /home/u/.config. Levels that already exist are accepted,
            // and 0700 applies only to new ones.
            if (pos == folder.size() || folder[pos] == '/') {
                std::string part = folder.substr(0, pos);
                if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Fail(errno);
            }
        }
    }
    std::wstring wide = ToWide(folder);
    // The caller's buffer is assumed to hold MAX_PATH characters, since its real size is not
    // passed in.
    if (!buffer || wide.size() >= MAX_PATH) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::wmemcpy(buffer, wide.data(), wide.size());
    buffer[wide.size()] = L'\0';
    return TRUE;
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
    std::string folder = Env("TMPDIR");
    if (folder.empty() || folder[0] != '/') folder = "/tmp";
    folder = StripTrailingSlashes(folder);
    if (folder != "/") folder += '/';
    std::wstring wide = ToWide(folder);
    // Too small or null: returns the size needed with the terminator, e.g. 6 for "/tmp/"; success
    // returns 5, without it.
    if (!buffer || wide.size() + 1 > size) return static_cast<DWORD>(wide.size() + 1);
    std::wmemcpy(buffer, wide.data(), wide.size());
    buffer[wide.size()] = L'\0';
    return static_cast<DWORD>(wide.size());
}

// Only the last level is made; a missing parent fails with the errno from mkdir.
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
    if (!path || !*path) return Fail(ENOENT);
    std::string native = StripTrailingSlashes(Win32ResolvePath(path));
    if (mkdir(native.c_str(), 0755) != 0) return Fail(errno);
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    if (!path) return Fail(ENOENT);
    if (rmdir(Win32ResolvePath(path).c_str()) != 0) return Fail(errno);
    return TRUE;
}

BOOL PathFileExistsW(LPCWSTR path) {
    if (!path || !*path) return FALSE;
    struct stat st;
    // Follows symlinks, unlike the lstat in Win32ResolvePath, so a dangling link is reported
    // missing here.
    return stat(Win32ResolvePath(path).c_str(), &st) == 0 ? TRUE : FALSE;
}

BOOL PathIsDirectoryW(LPCWSTR path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

DWORD GetFileAttributesW(LPCWSTR path) {
    struct stat st;
    if (!path || stat(Win32ResolvePath(path).c_str(), &st) != 0) {
        Fail(path ? errno : ENOENT);
        return INVALID_FILE_ATTRIBUTES;
    }
    // Only three answers are given: directory, read-only when the owner write bit is clear, or
    // normal.
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    return (st.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

BOOL DeleteFileW(LPCWSTR path) {
    if (!path) return Fail(ENOENT);
    std::string native = Win32ResolvePath(path);
    struct stat st;
    // DeleteFile removes files only; a folder is refused as on Windows.
    if (lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(EACCES);
    if (unlink(native.c_str()) != 0) return Fail(errno);
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
    if (!existing || !target) return Fail(EINVAL);
    std::string from = Win32ResolvePath(existing), to = Win32ResolvePath(target);
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return Fail(errno);
    // A non-directory is moved by linking it to the target and then unlinking the source, so an
    // existing target is never overwritten; a directory is checked with Exists instead.
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
        // renameat2(RENAME_NOREPLACE) is not on every file system; link+unlink gives the same
        // no-overwrite guarantee for files.
        if (!S_ISDIR(st.st_mode)) {
            if (link(from.c_str(), to.c_str()) != 0) {
                if (errno == EEXIST) {
                    SetLastError(ERROR_ALREADY_EXISTS);
                    return FALSE;
                }
                // On a cross-device link with copying allowed, control falls through to rename,
                // which meets EXDEV again and goes on to the copy.
                if (errno != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED)) return Fail(errno);
            } else {
                unlink(from.c_str());
                return TRUE;
            }
        } else if (Exists(to)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
    }
    if (rename(from.c_str(), to.c_str()) == 0) return TRUE;
    // Cross-device moves of files are done as a read, an atomic write and an unlink; folders are
    // never copied.
    if (errno != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(st.st_mode)) return Fail(errno);
    std::string bytes;
    if (!Win32ReadFileWhole(from, &bytes, SIZE_MAX)) return FALSE;
    if (!Win32WriteFileAtomic(to, bytes)) return FALSE;
    unlink(from.c_str());
    return TRUE;
}

BOOL MoveFileW(LPCWSTR existing, LPCWSTR target) { return MoveFileExW(existing, target, 0); }

BOOL CopyFileW(LPCWSTR existing, LPCWSTR target, BOOL failIfExists) {
    if (!existing || !target) return Fail(EINVAL);
    std::string from = Win32ResolvePath(existing), to = Win32ResolvePath(target);
    // The existence check happens only once, before the copy. The write goes through
    // Win32WriteFileAtomic, so a replaced target keeps its mode.
    if (failIfExists && Exists(to)) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    std::string bytes;
    if (!Win32ReadFileWhole(from, &bytes, SIZE_MAX)) return FALSE;
    return Win32WriteFileAtomic(to, bytes) ? TRUE : FALSE;
}

FILE* _wfopen(const wchar_t* path, const wchar_t* mode) {
    if (!path || !mode) {
        errno = EINVAL;
        Fail(EINVAL);
        return nullptr;
    }
    std::string narrowMode;
    // Reading stops at a comma, so a suffix such as ",ccs=UTF-8" is ignored, and spaces are
    // skipped. For example, L"rt+" becomes "r+e".
    for (const wchar_t* m = mode; *m && *m != L','; ++m) {
        if (std::wcschr(L"rwab+tx", *m) == nullptr) {
            if (*m == L' ') continue;
            errno = EINVAL;
            Fail(EINVAL);
            return nullptr;
        }
        if (*m != L't') narrowMode += static_cast<char>(*m);  // text mode is binary here
    }
    narrowMode += 'e';  // close-on-exec, so started programs do not inherit it
    FILE* file = std::fopen(Win32ResolvePath(path).c_str(), narrowMode.c_str());
    if (!file) Fail(errno);
    return file;
}

// Writes a temporary named ".name.XXXXXX" in the target's folder, syncs and closes it, then
// renames it over the target, so readers see either the old contents or the new ones. Every
// failure removes the temporary.
bool Win32WriteFileAtomic(const std::string& target, const std::string& bytes) {
    auto slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : dir) + "." + name + ".XXXXXX";
    std::vector<char> pattern(temp.begin(), temp.end());
    pattern.push_back('\0');
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return Fail(errno);
    // Keep the mode of the file being replaced, else the usual 0644-by-umask.
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        fchmod(fd, st.st_mode & 07777);
    } else {
        // umask can only be read by setting it, so it is set to zero and restored at once; umask
        // 022 gives mode 0644.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // A zero-byte write counts as EIO, so the loop cannot spin without progress.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            close(fd);
            unlink(pattern.data());
            return Fail(err);
        }
        done += static_cast<std::size_t>(n);
    }
    // fsync before the rename, so the contents are on disk before the name points at them.
    if (fsync(fd) != 0 || close(fd) != 0) {
        int err = errno;
        unlink(pattern.data());
        return Fail(err);
    }
    if (rename(pattern.data(), target.c_str()) != 0) {
        int err = errno;
        unlink(pattern.data());
        return Fail(err);
    }
    return true;
}

// A non-regular file, or one larger than maxBytes, fails with EINVAL. The limit is checked again
// while reading in case the file grows, and *bytes is changed only on success.
bool Win32ReadFileWhole(const std::string& path, std::string* bytes, std::size_t maxBytes) {
    // Non-blocking, so that a FIFO in a file's place cannot hang the caller; only regular
    // files are read (where the flag changes nothing).
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > maxBytes) {
        close(fd);
        return Fail(EINVAL);
    }
    std::string out;
    char chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            close(fd);
            return Fail(err);
        }
        if (n == 0) break;
        out.append(chunk, static_cast<std::size_t>(n));
        if (out.size() > maxBytes) {
            close(fd);
            return Fail(EINVAL);
        }
    }
    close(fd);
    *bytes = std::move(out);
    return true;
}

// Retries a non-blocking exclusive flock every 2 ms against the real steady clock, not
// Win32GetClock. A timeout leaves errno at EWOULDBLOCK, any other flock error returns at once, and
// the last error is never set.
bool Win32LockFileBounded(int fd, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
