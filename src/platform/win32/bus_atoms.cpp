// Registered names: one table file per bus folder, changed only under an exclusive lock and
// replaced whole, so processes registering at the same moment agree on every id.
#include "platform/win32/bus.h"
#include "platform/win32/bus_internal.h"
#include "platform/win32/files.h"

#include <map>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace bus {

namespace fs = std::filesystem;
using namespace detail;

namespace {

constexpr std::size_t kMaxAtomName = 255;
constexpr const char* kTableHeader = "corvane-atoms 1";

struct Table {
    std::map<std::wstring, UINT> by_key;  // folded name -> id
    std::map<UINT, std::string> by_id;    // id -> hex of the name as first registered
};

std::optional<Table> parse_table(const std::string& text)
{
    Table table;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kTableHeader) {
        return text.empty() ? std::optional<Table>(table) : std::nullopt;
    }
    while (std::getline(in, line)) {
        auto space = line.find(' ');
        if (space == std::string::npos) {
            return std::nullopt;
        }
        unsigned long id = 0;
        try {
            std::size_t used = 0;
            id = std::stoul(line.substr(0, space), &used, 16);
            if (used != space) return std::nullopt;
        } catch (...) {
            return std::nullopt;
        }
        auto name = from_hex(std::string_view(line).substr(space + 1));
        if (id < kFirstRegisteredMessage || id > kLastRegisteredMessage || !name ||
            name->empty() || table.by_id.count(static_cast<UINT>(id))) {
            return std::nullopt;
        }
        table.by_key.emplace(fold_case(from_utf8(*name)), static_cast<UINT>(id));
        table.by_id.emplace(static_cast<UINT>(id), line.substr(space + 1));
    }
    return table;
}

std::string format_table(const Table& table)
{
    std::string out = std::string(kTableHeader) + "\n";
    char idtext[8];
    for (const auto& [id, hexname] : table.by_id) {
        std::snprintf(idtext, sizeof idtext, "%04x", id);
        out += idtext;
        out += ' ';
        out += hexname;
        out += '\n';
    }
    return out;
}

// Holds the table's lock file for the life of the object. A peer stopped while holding it
// cannot hang us for ever: after a few seconds registration gives up.
class TableLock {
public:
    explicit TableLock(const fs::path& dir)
    {
        m_fd = ::open((dir / "atoms.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                      0600);
        if (m_fd < 0) return;
        if (!Win32LockFileBounded(m_fd)) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_locked = true;
    }
    ~TableLock()
    {
        if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
    }
    bool locked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};

std::mutex g_cache_mutex;
// (folder, folded name) -> id. Ids are never withdrawn, so a cached id stays right.
std::map<std::pair<std::string, std::wstring>, UINT> g_cache;

std::optional<Table> load_table(const fs::path& dir)
{
    auto file = dir / "atoms";
    auto text = read_small_file(file, 8 * 1024 * 1024);
    if (!text) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(file, ec))) {
            return std::nullopt;
        }
        return Table{};
    }
    auto table = parse_table(*text);
    if (!table) {
        // Keep the damaged table for inspection instead of overwriting it; later ids start over.
        std::error_code ec;
        fs::rename(file, dir / "atoms.damaged", ec);
        return Table{};
    }
    return table;
}

}  // namespace

UINT register_name_in(const fs::path& dir, std::wstring_view name)
{
    if (name.empty() || name.size() > kMaxAtomName) {
        return 0;
    }
    std::wstring key = fold_case(name);
    auto cache_key = std::make_pair(dir.string(), key);
    {
        std::lock_guard lock(g_cache_mutex);
        if (auto it = g_cache.find(cache_key); it != g_cache.end()) {
            return it->second;
        }
    }
    TableLock lock(dir);
    if (!lock.locked()) {
        return 0;
    }
    auto table = load_table(dir);
    if (!table) {
        return 0;
    }
    UINT id = 0;
    if (auto it = table->by_key.find(key); it != table->by_key.end()) {
        id = it->second;
    } else {
        UINT next = table->by_id.empty() ? kFirstRegisteredMessage
                                         : table->by_id.rbegin()->first + 1;
        if (next > kLastRegisteredMessage) {
            return 0;  // the table is full
        }
        table->by_id.emplace(next, to_hex(to_utf8(name)));
        table->by_key.emplace(key, next);
        std::error_code ec;
        if (!write_file_whole(dir / "atoms", format_table(*table), ec)) {
            return 0;
        }
        id = next;
    }
    std::lock_guard cache_lock(g_cache_mutex);
    g_cache.emplace(cache_key, id);
    return id;
}

UINT register_name(std::wstring_view name)
{
    std::error_code ec;
    auto dir = runtime_dir(ec);
    if (dir.empty()) {
        return 0;
    }
    return register_name_in(dir, name);
}

std::optional<std::wstring> registered_name(UINT id)
{
    std::error_code ec;
    auto dir = runtime_dir(ec);
    if (dir.empty()) {
        return std::nullopt;
    }
    auto text = read_small_file(dir / "atoms", 8 * 1024 * 1024);
    if (!text) {
        return std::nullopt;
    }
    auto table = parse_table(*text);
    if (!table) {
        return std::nullopt;
    }
    auto it = table->by_id.find(id);
    if (it == table->by_id.end()) {
        return std::nullopt;
    }
    return from_utf8(*from_hex(it->second));
}

}  // namespace bus
