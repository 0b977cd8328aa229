// Shared by the fuzz targets: a private scratch folder for the whole process (HOME, XDG folders
// and TMPDIR point into it, so nothing a target does is written elsewhere), and a reader that
// takes values off the front of the input.
#pragma once

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

// Created on first use, removed at exit. In memory where the system offers it: the programs
// flush every file they write, and on a disk that flush would cost more than the input's work.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern;
        for (const char* base : {"/dev/shm", tmp && *tmp ? tmp : "/tmp"}) {
            pattern = std::string(base) + "/corvane-fuzz-XXXXXX";
            if (::mkdtemp(pattern.data())) break;
            pattern.clear();
        }
        if (pattern.empty()) std::abort();
        const std::filesystem::path root(pattern);
        for (const char* sub : {"home", "config", "data", "tmp"})
            std::filesystem::create_directories(root / sub);
        ::setenv("HOME", (root / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
        static const std::filesystem::path kept = root;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(kept, ec);
        });
        return root;
    }();
    return dir;
}

// Keeps the process, and every thread it starts from now on, on the core it runs on. For targets
// whose input is a chain of handoffs between their own threads (host, simulator server, readers):
// on one core each handoff is a switch there, not a wake-up of another core, which on a busy
// machine costs several times the work.
inline void stay_on_one_core() {
    const int cpu = ::sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::sched_setaffinity(0, sizeof set, &set);
}

// A property every input must keep; a broken one is a finding (the message says which).
inline void expect(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

// Takes bytes off the front of the input; past the end everything reads as zero or empty.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    std::size_t left() const { return size_ - pos_; }
    std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    std::uint32_t u32() { return u16() | (static_cast<std::uint32_t>(u16()) << 16); }
    // Up to n bytes.
    std::string_view bytes(std::size_t n) {
        n = std::min(n, left());
        std::string_view v(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return v;
    }
    std::string_view rest() { return bytes(left()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace fuzz
