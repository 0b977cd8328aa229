// A private program folder (the built skin, our own "DefaultData"), registry, data folders and
// bus for one test process, with no display.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/win32/win32.h"

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/shell-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        namespace fs = std::filesystem;
        fs::create_directories(root + "/prog/DefaultData");
        fs::create_directory_symlink(CORVANE_BUILT_SKIN, root + "/prog/skin");
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("CORVANE_BUS_DIR", (root + "/bus").c_str(), 1);
        unsetenv("DISPLAY");
        Win32SetProgramFolder(std::wstring(root.begin(), root.end()) + L"/prog");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void WriteLanguageConfig(const std::string& text)
    {
        std::ofstream(root + "/prog/DefaultData/Language.config", std::ios::binary) << text;
    }
    // Three languages: English 1033, German 1031, and one with the id read for a missing value.
    void WriteThreeLanguages()
    {
        WriteLanguageConfig(R"({"Language":[)"
                            R"({"Language_name":"English","Language_file":"lan_en.xml","Language_ID":1033},)"
                            R"({"Language_name":"Deutsch","Language_file":"lan_de.xml","Language_ID":1031},)"
                            R"({"Language_name":"Odd","Language_file":"lan_odd.xml","Language_ID":520}]})");
    }
    std::string Registry() const
    {
        std::ifstream in(root + "/config/Dodaruvuri/registry.ini", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string root;
};
