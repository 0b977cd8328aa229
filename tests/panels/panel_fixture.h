// Helpers shared by the panel tests: a scratch folder, a fixed clock, files written to fail.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "panels/PanelControls.h"
#include "platform/dui/UIlib.h"
#include "platform/win32/localtime.h"

namespace paneltest {

class Folder {
public:
    Folder() {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/corvane-panels-XXXXXX";
        if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
        m_path = tmpl;
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    // The folder as the toolkit names folders: ending with a separator.
    CDuiString Dui() const { return CDuiString((m_path.wstring() + L"/").c_str()); }
    CDuiString Dui(const std::string& name) const { return CDuiString((m_path / name).wstring().c_str()); }

    void Write(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories((m_path / name).parent_path());
        std::ofstream(m_path / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(m_path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_path / name); }
    // Every file below the folder with its bytes, for "nothing changed" checks.
    std::string Snapshot() const {
        std::string all;
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_path)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            all += f.lexically_relative(m_path).string() + "\n";
            if (std::filesystem::is_regular_file(f)) all += Read(f.lexically_relative(m_path).string()) + "\n";
        }
        return all;
    }

private:
    std::filesystem::path m_path;
};

// A w x h PNG: one colour (0xAARRGGBB), or the left half in `left` and the right in `right`.
inline void WritePng(const std::filesystem::path& file, int w, int h, UICOLOR left, UICOLOR right) {
    std::filesystem::create_directories(file.parent_path());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    auto fill = [&](UICOLOR c, double x, double cx) {
        cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                              ((c >> 24) & 0xFF) / 255.0);
        cairo_rectangle(cr, x, 0, cx, h);
        cairo_fill(cr);
    };
    fill(left, 0, w / 2.0);
    fill(right, w / 2.0, w / 2.0);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, file.c_str());
    cairo_surface_destroy(s);
}

// The local clock at 2026-03-04 05:06:07, each reading one millisecond later than the last.
class FixedClock {
public:
    FixedClock() {
        m_prev = localtime_source::Set([this] {
            SYSTEMTIME t{2026, 3, 3, 4, 5, 6, 7, static_cast<WORD>(m_ms)};
            m_ms = (m_ms + 1) % 1000;
            return t;
        });
    }
    ~FixedClock() { localtime_source::Set(m_prev); }
    void SetMillisecond(int ms) { m_ms = ms; }

private:
    int m_ms = 1;
    localtime_source::Source m_prev;
};

// While it lives, every write of more than a few bytes by this process fails (EFBIG), root or not.
class WritesFail {
public:
    WritesFail() {
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit small = m_old;
        small.rlim_cur = 8;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~WritesFail() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    sighandler_t m_oldHandler;
};

}  // namespace paneltest
