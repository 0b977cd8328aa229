// Helpers shared by the bus's source files; not part of its interface.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <sys/types.h>

namespace bus::detail {

std::string to_utf8(std::wstring_view text);
std::wstring from_utf8(std::string_view text);
std::string to_hex(std::string_view bytes);
std::optional<std::string> from_hex(std::string_view hex);
// Case folding for names compared without regard to case.
std::wstring fold_case(std::wstring_view text);
// A plain file name standing for `name`: hex of its UTF-8 while short, else a hash.
std::string file_key(std::wstring_view name);

// Writes `data` to a temporary file beside `target` and renames it into place (mode 0600).
bool write_file_whole(const std::filesystem::path& target, std::string_view data,
                      std::error_code& ec);
// The whole file when it is a regular file of at most `max_size` bytes.
std::optional<std::string> read_small_file(const std::filesystem::path& file,
                                           std::size_t max_size);

// The start time of a process in clock ticks since boot (field 22 of /proc/<pid>/stat), which
// tells a process from a later one that got the same pid.
std::optional<std::uint64_t> process_start_time(pid_t pid);
// True while the process that had `pid` and `start_time` runs.
bool process_alive(pid_t pid, std::uint64_t start_time);

}  // namespace bus::detail
