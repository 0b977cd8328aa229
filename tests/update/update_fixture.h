// A private HOME (registry, data and temporary folders) and no proxy or server settings from
// the machine, for the update tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class UpdateFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/update-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        std::filesystem::create_directories(root + "/tmp");
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                                 "NO_PROXY", "CORVANE_UPDATE_CA", "CORVANE_UPDATE_BASE_URL"}) {
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        // A stand-in installer may still be leaving the bus and removing its endpoint files
        // while we sweep: a file gone under us is no failure, so sweep again.
        std::error_code ec;
        for (int attempt = 0; attempt < 5; ++attempt) {
            std::filesystem::remove_all(root, ec);
            if (!ec) break;
        }
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

    std::string root;
};
