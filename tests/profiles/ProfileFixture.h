// A private temporary folder per test with helpers to write and read its files.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "platform/dui/CDuiString.h"

class ProfileFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path Path(const std::string& name) const { return m_dir / name; }
    CDuiString DuiPath(const std::string& name) const;
    void WriteText(const std::string& name, const std::string& text) const;
    std::string ReadText(const std::string& name) const;
    // Parses a file of the folder; fails the test when it is not valid JSON.
    Json::Value ReadJson(const std::string& name) const;
    static Json::Value Parse(const std::string& text);
    // Names of the files in the folder, sorted.
    std::vector<std::string> Files() const;

    std::filesystem::path m_dir;
};
