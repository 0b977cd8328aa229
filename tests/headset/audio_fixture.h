// A scenario file for the audio library stand-in in a fresh temporary folder, its call log and
// the message boxes shown meanwhile.
#pragma once

#include "devices/headset/AudioSdk.h"
#include "platform/dui/UIMessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class AudioScenario : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/audiosimXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
        m_file = m_dir + "/audio.json";
        setenv("CORVANE_AUDIOSIM", m_file.c_str(), 1);
        UISetMessageBoxResponder([this](HWND, const std::wstring& text, const std::wstring&, UINT) {
            m_messages.push_back(text);
            return 1;
        });
    }
    void TearDown() override {
        UISetMessageBoxResponder(nullptr);
        unsetenv("CORVANE_AUDIOSIM");
        std::filesystem::remove_all(m_dir);
    }
    void Write(const std::string& json) {
        std::ofstream(m_file) << json;
    }
    std::string Read(const std::string& path) const {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The call log, one call a line.
    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        std::istringstream in(Read(m_file + ".calls"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Loaded and initialised binding of the stand-in beside the test program.
    void Start(CAudioSdk& sdk) {
        ASSERT_EQ(sdk.LoadAudioSdk(), 1);
        ASSERT_TRUE(sdk.Start());
    }

    std::string m_dir;
    std::string m_file;
    std::vector<std::wstring> m_messages;
};
