// File-system faults for tests that run as root: a small tmpfs (a full disk), a folder made
// read-only by a bind mount over itself, and work done as the unprivileged user "nobody" in a
// child process (root reads and writes past file modes, so a permission case needs another user).
#pragma once

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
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

// Runs work in a child process as the user nobody; the child's exit status (work's result),
// or -1 when the child could not drop to that user or did not end normally.
inline int RunAsNobody(const std::function<int()>& work)
{
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) ::_exit(255);
        ::_exit(work() & 0xFF);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

}  // namespace test_support
