// The headset page in a program whose audio library is missing or cannot set properties
// (this test is built into a folder holding such a library, or none): nothing of the library
// is called and the audio settings stay as the profile holds them.
#include "devices/headset/JunovaDO6533Device.h"
#include "platform/dui/UIMessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(CORVANE_NOLIB_SUITE, NothingIsCalledAndTheProfilesAudioSettingsStay) {
    char home[] = "/tmp/headset-nolibXXXXXX";
    ASSERT_NE(::mkdtemp(home), nullptr);
    ::setenv("XDG_DATA_HOME", home, 1);
    std::vector<std::wstring> messages;
    UISetMessageBoxResponder([&](HWND, const std::wstring& text, const std::wstring&, UINT) {
        messages.push_back(text);
        return 1;
    });
    CJunovaDO6533Device page;
    page.SetModelName(L"HD");
    page.SetProfileFileName(L"nolib");
    page.SetConfigFileName(L"pelmo_light");
    page.SetProfilePaths();
    HeadsetSystemSetStages stages;
    stages.MagicEnable = 1;
    stages.MagicType = 2;
    stages.EqType = 4;
    stages.MicInSelect = 0;
    stages.MicInValue = 23;
    stages.MicMoniterSelect = 1;
    stages.MicMoniterValue = 61;
    page.Profile().SetSystemSetStages(stages);
    page.SaveProfile();

    page.LoadProfile();
    page.InitAudioSdk();
    page.ReadAudioSettings();
    EXPECT_FALSE(CAudioSdk::Instance().IsLoaded());
    EXPECT_TRUE(messages.empty()) << "the library's start-up was called";
    const HeadsetSystemSetStages& now = page.Stages();
    EXPECT_EQ(now.MagicEnable, 1);
    EXPECT_EQ(now.MagicType, 2);
    EXPECT_EQ(now.EqType, 4);
    EXPECT_EQ(now.MicInSelect, 0);
    EXPECT_EQ(now.MicInValue, 23);
    EXPECT_EQ(now.MicMoniterSelect, 1);
    EXPECT_EQ(now.MicMoniterValue, 61);
    UISetMessageBoxResponder(nullptr);
    std::filesystem::remove_all(home);
}

}  // namespace
