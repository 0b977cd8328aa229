// File-system faults for tests that run as root: a small tmpfs (a full disk), a folder made
// read-only by a bind mount over itself, and work done as the unprivileged user "nobody" in a
// child process (root reads and writes past file modes, so a permission case needs another user).
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace test_support {

inline constexpr uid_t kNobody = 65534;

// A mount over `folder` (made if missing) that is undone when the object goes.
class FolderMount {
public:
    // A tmpfs of `bytes` bytes.
    static FolderMount Tmpfs(const std::filesystem::path& folder, std::size_t bytes)
    {
        FolderMount m(folder);
        const std::string options = "size=" + std::to_string(bytes);
        m.m_ok = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        return m;
    }
    // The folder itself, bound over itself and then made read-only.
    static FolderMount ReadOnly(const std::filesystem::path& folder)
    {
        FolderMount m(folder);
        m.m_ok = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (m.m_ok && !m.SetReadOnly(true)) {
            ::umount2(folder.c_str(), MNT_DETACH);
            m.m_ok = false;
        }
        return m;
    }
    FolderMount(FolderMount&& other) noexcept : m_folder(std::move(other.m_folder)), m_ok(other.m_ok)
    {
        other.m_ok = false;
    }
    FolderMount& operator=(FolderMount&&) = delete;
    ~FolderMount()
    {
        if (m_ok) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool Ok() const { return m_ok; }
    // Remounts the mount read-only or writable again.
    bool SetReadOnly(bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | MS_BIND | (readOnly ? MS_RDONLY : 0);
        return ::mount(nullptr, m_folder.c_str(), nullptr, flags, nullptr) == 0;
    }

private:
    explicit FolderMount(std::filesystem::path folder) : m_folder(std::move(folder))
    {
        std::error_code ec;
        std::filesystem::create_directories(m_folder, ec);
    }
    std::filesystem::path m_folder;
    bool m_ok = false;
};

// A folder that refuses writes when told to: a read-only mount over it, or a small disk of its
// own that is then filled. The disk is mounted at construction, before anything is written there.
class RefusingFolder {
public:
    enum class Kind { readOnly, full };

    RefusingFolder(Kind kind, std::filesystem::path folder) : m_kind(kind), m_folder(std::move(folder))
    {
        if (m_kind == Kind::full) m_mount.emplace(FolderMount::Tmpfs(m_folder, 1024 * 1024));
    }
    // The disk could be mounted (a read-only folder is only known at Refuse).
    bool Ok() const { return m_kind == Kind::readOnly || m_mount->Ok(); }
    bool Refuse()
    {
        if (m_kind == Kind::readOnly) {
            if (!m_mount) m_mount.emplace(FolderMount::ReadOnly(m_folder));
            return m_mount->Ok() && m_mount->SetReadOnly(true);
        }
        std::ofstream filler(m_folder / kFiller, std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
        return true;
    }
    bool Allow()
    {
        if (m_kind == Kind::readOnly) return m_mount && m_mount->SetReadOnly(false);
        std::error_code ec;
        return std::filesystem::remove(m_folder / kFiller, ec);
    }

private:
    static constexpr const char* kFiller = "filler.bin";
    Kind m_kind;
    std::filesystem::path m_folder;
    std::optional<FolderMount> m_mount;
};

// How work run as the user nobody ended.
struct NobodyRun {
    enum class End { exited, crashed, notNobody };
    End end = End::notNobody;
    int code = 0;     // the work's result (exited), the signal (crashed)
    std::string why;  // what kept the child from becoming nobody (notNobody)

    bool Ran() const { return end != End::notNobody; }
    bool Crashed() const { return end == End::crashed; }
    // For a test's failure message.
    std::string Describe() const
    {
        switch (end) {
        case End::exited: return "the work returned " + std::to_string(code);
        case End::crashed: {
            if (code <= 0) return "the work ended, but how could not be learnt";
            const char* name = ::sigabbrev_np(code);
            return "the work crashed with SIG" + std::string(name != nullptr ? name : "?") + " (" +
                   std::to_string(code) + ")";
        }
        case End::notNobody: break;
        }
        return "could not run as the user nobody: " + why;
    }
};

// Runs work in a child process as the user nobody. A child that could not become nobody (the
// test does not run as root) is told apart from one whose work crashed: the first is a reason
// to skip, the second a failure.
inline NobodyRun RunAsNobody(const std::function<int()>& work)
{
    NobodyRun run;
    // The child writes one byte once it is nobody; a closed pipe without it means it never was.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        run.why = std::string("pipe: ") + std::strerror(errno);
        return run;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        run.why = std::string("fork: ") + std::strerror(errno);
        ::close(ready[0]);
        ::close(ready[1]);
        return run;
    }
    if (pid == 0) {
        ::close(ready[0]);
        if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) ::_exit(1);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
        ::close(ready[1]);
        ::_exit(work() & 0xFF);
    }
    ::close(ready[1]);
    char byte = 0;
    ssize_t got;
    do {
        got = ::read(ready[0], &byte, 1);
    } while (got < 0 && errno == EINTR);
    ::close(ready[0]);
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (got != 1) {
        run.why = "setresuid to " + std::to_string(kNobody) + " failed (not root?)";
        return run;
    }
    if (waited != pid) {
        // The work ran but its end is unknown: that is no reason to skip.
        run.end = NobodyRun::End::crashed;
        run.code = -1;
        return run;
    }
    if (WIFSIGNALED(status)) {
        run.end = NobodyRun::End::crashed;
        run.code = WTERMSIG(status);
    } else {
        run.end = NobodyRun::End::exited;
        run.code = WEXITSTATUS(status);
    }
    return run;
}

}  // namespace test_support
