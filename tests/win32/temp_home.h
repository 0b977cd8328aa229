// A private HOME with XDG folders and TMPDIR inside it, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TempHome : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the array must be writable.
        char pattern[] = "/tmp/win32-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        // Only the tmp folder is created; data and config appear when something writes there.
        std::filesystem::create_directories(root + "/tmp");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void Write(const std::string& path, const std::string& bytes) {
        // Missing parent folders are created first, so any path under root can be written.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Widens byte by byte, so the strings given are expected to be ASCII.
    std::wstring W(const std::string& s) const { return std::wstring(s.begin(), s.end()); }

    std::string root;
};
