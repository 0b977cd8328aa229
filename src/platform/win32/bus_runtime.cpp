// The bus folder and the small text, file and process helpers the bus is built from.
#include "platform/win32/bus.h"
#include "platform/win32/bus_internal.h"
#include "platform/win32/text.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <locale.h>
#include <signal.h>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bus {

namespace fs = std::filesystem;

bool ensure_private_dir(const fs::path& dir, std::error_code& ec)
{
    ec.clear();
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    struct stat st {};
    // lstat: a symbolic link planted in a shared folder must not redirect the bus.
    if (::lstat(dir.c_str(), &st) != 0) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    // The folder is accepted only as a real directory, not a link, owned by the effective user and
    // with no group or other permission bits, whether it was just created with 0700 or already
    // existed; any other case fails with permission_denied.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0) {
        ec = std::make_error_code(std::errc::permission_denied);
        return false;
    }
    return true;
}

// The first usable choice wins. CORVANE_BUS_DIR is used when it is absolute. Next is a corvane-bus
// subfolder of XDG_RUNTIME_DIR when that is an existing absolute directory. Otherwise it is a
// per-user folder under /tmp, e.g. effective uid 1000 gives /tmp/corvane-bus-1000. A relative
// value in either variable is ignored.
fs::path runtime_dir_path()
{
    if (const char* own = std::getenv("CORVANE_BUS_DIR"); own && own[0] == '/') {
        return own;
    }
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR");
        xdg && xdg[0] == '/' && fs::is_directory(xdg)) {
        return fs::path(xdg) / "corvane-bus";
    }
    return "/tmp/corvane-bus-" + std::to_string(::geteuid());
}

// An empty path means failure, with the reason left in ec by ensure_private_dir; callers test for
// empty().
fs::path runtime_dir(std::error_code& ec)
{
    fs::path dir = runtime_dir_path();
    if (!ensure_private_dir(dir, ec)) {
        return {};
    }
    return dir;
}

namespace detail {

std::string to_utf8(std::wstring_view text)
{
    return textconv::ToUtf8Lossy(text);
}

std::wstring from_utf8(std::string_view text)
{
    return textconv::FromUtf8Lossy(text);
}

// Each byte becomes two lower-case digits, high nibble first, so "A" (0x41) gives "41" and the
// result is exactly twice the input length.
std::string to_hex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// This is the inverse of to_hex and accepts only lower-case digits: "4a" gives byte 0x4a, while
// "4A", an odd length or any other character gives nullopt.
std::optional<std::string> from_hex(std::string_view hex)
{
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]);
        int lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        out += static_cast<char>((hi << 4) | lo);
    }
    return out;
}

std::wstring fold_case(std::wstring_view text)
{
    // Upper case under the UTF-8 character tables, independent of the process's locale.
    static locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    std::wstring out(text);
    for (wchar_t& c : out) {
        // The locale is created once. If newlocale failed, only ASCII a-z are folded.
        if (utf8) {
            c = static_cast<wchar_t>(::towupper_l(static_cast<wint_t>(c), utf8));
        } else if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
    return out;
}

std::string file_key(std::wstring_view name)
{
    std::string utf8 = to_utf8(name);
    // Names of up to 100 UTF-8 bytes keep a one-to-one key of up to 200 hex digits. Longer names
    // become "h" plus 32 hex digits, 33 characters in all.
    if (utf8.size() <= 100) {
        return to_hex(utf8);
    }
    // Two independent 64-bit FNV-1a hashes keep long names inside NAME_MAX.
    std::uint64_t h1 = 0xcbf29ce484222325ull;
    std::uint64_t h2 = 0x84222325cbf29ce4ull;
    for (char ch : utf8) {
        h1 = (h1 ^ static_cast<unsigned char>(ch)) * 0x100000001b3ull;
        h2 = (h2 ^ static_cast<unsigned char>(ch)) * 0x100000001b3ull;
        // The extra shift-xor makes h2 differ from plain FNV-1a beyond its different seed.
        h2 ^= h2 >> 29;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "h%016llx%016llx", static_cast<unsigned long long>(h1),
                  static_cast<unsigned long long>(h2));
    return buf;
}

bool write_file_whole(const fs::path& target, std::string_view data, std::error_code& ec)
{
    ec.clear();
    // mkstemp fills in the X's in place and creates the file beside the target. The rename then
    // stays on one file system and replaces the target in one step, so readers see either the old
    // or the whole new contents.
    std::string tmpl = target.string() + ".XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    ::fchmod(fd, 0600);
    const char* p = data.data();
    std::size_t left = data.size();
    // Short writes continue from where they stopped and EINTR is retried. Any other error removes
    // the temporary file and leaves the target untouched.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ec.assign(errno, std::generic_category());
            ::close(fd);
            ::unlink(tmpl.c_str());
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // A failing close can report a delayed write error. In either failure the temporary file is
    // removed and the old target remains.
    if (::close(fd) != 0 || ::rename(tmpl.c_str(), target.c_str()) != 0) {
        ec.assign(errno, std::generic_category());
        ::unlink(tmpl.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> read_small_file(const fs::path& file, std::size_t max_size)
{
    // Non-blocking: a FIFO in a file's place is refused below instead of waited on.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    // The size is checked here and again while reading. The file may grow after fstat, and the
    // read loop is what bounds it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > max_size) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
        if (out.size() > max_size) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return out;
}

std::optional<std::uint64_t> process_start_time(pid_t pid)
{
    auto stat = read_small_file("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!stat) {
        return std::nullopt;
    }
    // The command name in parentheses may hold spaces and ')': count fields after the last ')'.
    auto close = stat->rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat->substr(close + 1));
    std::string field;
    // Fields after the name start at field 3 (state); the start time is field 22.
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field)) {
            return std::nullopt;
        }
    }
    char* end = nullptr;
    unsigned long long value = std::strtoull(field.c_str(), &end, 10);
    // The parse is rejected when no digits were read or characters follow them.
    if (end == field.c_str() || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

bool process_alive(pid_t pid, std::uint64_t start_time)
{
    if (pid <= 0) {
        return false;
    }
    // Signal 0 only probes. EPERM means the process exists under another user, so only ESRCH
    // counts as gone.
    if (::kill(pid, 0) != 0 && errno == ESRCH) {
        return false;
    }
    auto now = process_start_time(pid);
    // A zombie still has its stat; a killed peer that its parent has not reaped yet is gone
    // for the bus too.
    if (!now || *now != start_time) {
        return false;
    }
    auto stat = read_small_file("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (stat) {
        auto close = stat->rfind(')');
        // The state letter sits two characters after the last ")"; Z and X count as not running.
        if (close != std::string::npos && close + 2 < stat->size() &&
            ((*stat)[close + 2] == 'Z' || (*stat)[close + 2] == 'X')) {
            return false;
        }
    }
    return true;
}

}  // namespace detail
}  // namespace bus
