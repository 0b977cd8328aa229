// A fresh folder under $TMPDIR (or /tmp) for one test, removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

// Owns one directory made by mkdtemp for its lifetime; copying is deleted so two objects never
// remove the same folder.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X characters in
        // place, which is why the template is a mutable std::string.
        std::string tmpl = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                           "/corvane-test-XXXXXX";
        if (mkdtemp(tmpl.data()) == nullptr) {
            // Failure is recorded, but construction goes on, so m_path then holds the unreplaced
            // template.
            ADD_FAILURE() << "mkdtemp failed";
        }
        m_path = tmpl;
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing inside the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::wstring Wide(const std::string& name) const { return (m_path / name).wstring(); }

    void WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(m_path / name, std::ios::binary) << bytes;
    }
    std::string ReadBytes(const std::string& name) const {
        std::ifstream in(m_path / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::size_t EntryCount() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_path)) {
            ++n;
        }
        return n;
    }

private:
    std::filesystem::path m_path;
};
