// Named mutexes: a lock file per name. Every holder keeps a shared open-file-description lock
// on it; whoever gets the exclusive lock first created the object and then turns it into a
// shared one (atomically, so no later opener can take it for new). The kernel drops the locks
// when a holder closes the file or dies, so a crashed instance never leaves the name taken.
#include "platform/win32/bus.h"
#include "platform/win32/bus_internal.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace bus {

namespace fs = std::filesystem;
using namespace detail;

namespace {

int set_lock(int fd, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl);
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::open_in(const fs::path& dir, std::wstring_view name,
                                                std::error_code& ec)
{
    ec.clear();
    if (name.empty() || name.size() > kMaxNameLength) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return nullptr;
    }
    auto file = dir / ("mutex-" + file_key(name));
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        ec.assign(errno, std::generic_category());
        return nullptr;
    }
    if (set_lock(fd, F_WRLCK) == 0) {
        if (set_lock(fd, F_RDLCK) == 0) {
            return std::unique_ptr<NamedMutex>(new NamedMutex(fd, false));
        }
    } else if (errno != EAGAIN && errno != EACCES) {
        ec.assign(errno, std::generic_category());
        ::close(fd);
        return nullptr;
    }
    // Someone holds it. Join the holders; a creator is between its two lock calls only for an
    // instant, so retry briefly, and never wait on a stopped peer for long.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (set_lock(fd, F_RDLCK) != 0) {
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) ||
            std::chrono::steady_clock::now() > deadline) {
            break;  // the object exists either way
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::unique_ptr<NamedMutex>(new NamedMutex(fd, true));
}

std::unique_ptr<NamedMutex> NamedMutex::open(std::wstring_view name, std::error_code& ec)
{
    auto dir = runtime_dir(ec);
    if (dir.empty()) {
        return nullptr;
    }
    return open_in(dir, name, ec);
}

NamedMutex::~NamedMutex()
{
    ::close(m_fd);
}

}  // namespace bus
