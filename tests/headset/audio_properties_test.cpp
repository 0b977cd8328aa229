// Audio property calls as the stand-in's call log shows them: channels, value forms and the
// start-up defaults.
#include "audio_fixture.h"
#include "devices/headset/AudioProperties.h"

namespace {

using AudioProperties = AudioScenario;

// Keeps only the lines that start with "read " or "write ", so start-up calls such as ConfLibInit
// drop out. rfind(prefix, 0) == 0 is a prefix test.
std::vector<std::string> PropertyCalls(const std::vector<std::string>& calls)
{
    std::vector<std::string> out;
    for (const std::string& line : calls)
        if (line.rfind("read ", 0) == 0 || line.rfind("write ", 0) == 0) out.push_back(line);
    return out;
}

// Every property that InitDefaultProperties touches is made to fail its read. Each failed read
// must then be followed at once by a write of zero, in the fixed order listed below.
TEST_F(AudioProperties, FailingReadsAreFollowedByAZeroWriteInDefaultOrder)
{
    Write(R"({"fail": {"read": ["VirtualSurroundEffectControl", "Enable_ENC_LFX", "VolumeControl",
        "Enable_EQ_GFX", "EQ_Slider1", "EQ_Slider2", "EQ_Slider3", "EQ_Slider4", "EQ_Slider5",
        "EQ_Slider6", "EQ_Slider7", "EQ_Slider8", "EQ_Slider9", "EQ_Slider10", "Enable_RFX_GFX",
        "RFX_ENVIRONMENT", "RFX_ROOMSIZE", "MuteControl", "VolumeScalarControl", "AAVolumeControl",
        "AAMuteControl", "AAVolumeScalarControl", "Enable_MAGICVOICE", "MagicVoice_Selection"]}})");
    CAudioSdk sdk;
    Start(sdk);
    CAudioProperties properties(sdk);
    // Property calls made while starting are counted and cut off, so only those from
    // InitDefaultProperties are compared.
    const size_t before = PropertyCalls(Calls()).size();
    properties.InitDefaultProperties();
    std::vector<std::string> calls = PropertyCalls(Calls());
    calls.erase(calls.begin(), calls.begin() + static_cast<long>(before));

    std::vector<std::string> expected;
    // Builds a failed read (-> -1) and a successful zero write (-> 0) for one property. "-" is
    // what the log shows for a call made without a channel parameter.
    auto pair = [&](const std::string& name, int device, const std::string& readChannel,
                    const std::string& writeChannel, const std::string& zero = "0") {
        const std::string d = " device=" + std::to_string(device);
        expected.push_back("read " + name + d + " channel=" + readChannel + " -> -1");
        expected.push_back("write " + name + d + " channel=" + writeChannel + " value=" + zero + " -> 0");
    };
    pair("VirtualSurroundEffectControl", 1, "4", "4");
    // The read and write channels can differ: this property is read on channel 0 but written with
    // no channel.
    pair("Enable_ENC_LFX", 2, "0", "-");
    pair("VolumeControl", 2, "-1", "-1");
    pair("Enable_EQ_GFX", 1, "-", "-");
    for (int band = 1; band <= 10; ++band) pair("EQ_Slider" + std::to_string(band), 1, "-", "-");
    for (const char* name : {"Enable_RFX_GFX", "RFX_ENVIRONMENT", "RFX_ROOMSIZE"}) pair(name, 1, "-", "-");
    pair("MuteControl", 2, "-", "-");
    pair("VolumeScalarControl", 2, "-1", "-1");
    pair("AAVolumeControl", 2, "0", "0");
    pair("AAMuteControl", 2, "-", "-");
    pair("AAVolumeScalarControl", 2, "0", "0");
    pair("Enable_MAGICVOICE", 2, "-", "-");
    pair("MagicVoice_Selection", 2, "-", "-");
    EXPECT_EQ(calls, expected);
}

TEST_F(AudioProperties, ReadablePropertiesAreOnlyRead)
{
    // An empty scenario lets every read succeed, so no default write may follow.
    Write("{}");
    CAudioSdk sdk;
    Start(sdk);
    CAudioProperties properties(sdk);
    properties.InitDefaultProperties();
    for (const std::string& line : PropertyCalls(Calls()))
        EXPECT_EQ(line.rfind("read ", 0), 0u) << line;
}

TEST_F(AudioProperties, LevelsGoAsFloatAndComeBackAsText)
{
    Write("{}");
    CAudioSdk sdk;
    Start(sdk);
    CAudioProperties properties(sdk);
    // The level goes in as a float and is logged as 0.37. ReadLevel then parses the text answer
    // back into a double.
    ASSERT_TRUE(properties.WriteLevel(sdk.m_recording, L"VolumeScalarControl", -1, 0.37f));
    EXPECT_EQ(PropertyCalls(Calls()).back(), "write VolumeScalarControl device=2 channel=-1 value=0.37 -> 0");
    double level = 0;
    ASSERT_TRUE(properties.ReadLevel(sdk.m_recording, L"VolumeScalarControl", -1, level));
    EXPECT_DOUBLE_EQ(level, 0.37);
    int band = 99;
    // A playback property read on the recording device fails and leaves the output untouched, so
    // band keeps 99.
    EXPECT_FALSE(properties.ReadInt(sdk.m_recording, L"EQ_Slider1", kAudioNoChannel, band));
    EXPECT_EQ(band, 99);
    // Band indexes are zero-based: index 9 names the tenth slider.
    EXPECT_EQ(EqBandName(9), L"EQ_Slider10");
    EXPECT_EQ(kEqPresetBands[0][0], 7);
    EXPECT_EQ(kEqPresetBands[11][9], 15);
}

}  // namespace
