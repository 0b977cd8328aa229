// The audio library stand-in through the program's binding: its devices, properties, ranges and
// scenario file.
#include "audio_fixture.h"

#include <array>
#include <cstring>

namespace {

// One binding and two 8-aligned buffers are shared by every call in a test. Each helper clears
// them before use.
class OsConfLib : public AudioScenario {
protected:
    // The channel is copied into the param buffer. The default -2 passes null instead, which the
    // log shows as "channel=-". PropertyControl takes the value and param pointers by address, and
    // returns 0 for success and -1 for failure in these tests.
    int Call(const AudioDeviceRecord& device, const wchar_t* name, int direction, int channel = -2) {
        std::memset(m_value, 0, sizeof m_value);
        std::memset(m_param, 0, sizeof m_param);
        void* value = m_value;
        void* param = m_param;
        std::memcpy(m_param, &channel, sizeof channel);
        return m_sdk.PropertyControl(device, name, &value, channel == -2 ? nullptr : &param,
                                     direction);
    }
    // The 32-bit integer goes at the start of the cleared value buffer, with no channel parameter.
    int WriteInt(const AudioDeviceRecord& device, const wchar_t* name, int32_t v) {
        std::memset(m_value, 0, sizeof m_value);
        std::memcpy(m_value, &v, sizeof v);
        void* value = m_value;
        return m_sdk.PropertyControl(device, name, &value, nullptr, OSCONF_WRITE);
    }
    // As WriteInt, but with the float's bytes at the start of the buffer.
    int WriteFloat(const AudioDeviceRecord& device, const wchar_t* name, float v) {
        std::memset(m_value, 0, sizeof m_value);
        std::memcpy(m_value, &v, sizeof v);
        void* value = m_value;
        return m_sdk.PropertyControl(device, name, &value, nullptr, OSCONF_WRITE);
    }
    // Reads the value buffer as a wide string. The buffer was zeroed before the call, so a short
    // answer stays terminated.
    std::wstring Text() const { return reinterpret_cast<const wchar_t*>(m_value); }

    CAudioSdk m_sdk;
    alignas(8) unsigned char m_value[kAudioBufferBytes];
    alignas(8) unsigned char m_param[kAudioBufferBytes];
};

TEST_F(OsConfLib, BuiltInChipHasAPlaybackAndARecordingDeviceWithTheirFeatures) {
    unsetenv("CORVANE_AUDIOSIM");
    Start(m_sdk);
    EXPECT_EQ(m_sdk.m_playback.Type(), 1);
    EXPECT_EQ(m_sdk.m_playback.State(), 1);
    EXPECT_EQ(m_sdk.m_recording.Type(), 2);
    EXPECT_EQ(m_sdk.m_recording.features[0] & kAudioFeatureMagicVoice, kAudioFeatureMagicVoice);
    EXPECT_EQ(m_sdk.m_playback.features[0] & kAudioFeatureMagicVoice, 0);
    ASSERT_EQ(Call(m_sdk.m_recording, L"VolumeScalarControl", OSCONF_READ, -1), 0);
    EXPECT_EQ(Text(), L"0.5");
    ASSERT_EQ(Call(m_sdk.m_playback, L"EQ_Slider10", OSCONF_READ), 0);
    EXPECT_EQ(Text(), L"0");
    EXPECT_TRUE(m_messages.empty());
}

// The cases mark the ranges. EQ bands accept ±20 but not ±21, and MagicVoice_Selection accepts 3
// but not 4. MuteControl refuses 2, Get* names refuse writes, and unknown names and playback
// properties on the microphone fail.
TEST_F(OsConfLib, WritesInRangeAreKeptAndOthersFail) {
    unsetenv("CORVANE_AUDIOSIM");
    Start(m_sdk);
    const AudioDeviceRecord& p = m_sdk.m_playback;
    const AudioDeviceRecord& r = m_sdk.m_recording;
    struct Case {
        const AudioDeviceRecord* device;
        const wchar_t* name;
        int32_t value;
        int result;
    } cases[] = {
        {&p, L"EQ_Slider3", 20, 0},          {&p, L"EQ_Slider3", -20, 0},
        {&p, L"EQ_Slider3", 21, -1},         {&p, L"EQ_Slider1", -21, -1},
        {&r, L"EQ_Slider3", 1, -1},          // a playback property on the microphone
        {&r, L"MagicVoice_Selection", 3, 0}, {&r, L"MagicVoice_Selection", 4, -1},
        {&r, L"MuteControl", 2, -1},         {&r, L"GetMaxVol", 100, -1},
        {&p, L"GetSupportFeature", 0, -1},   {&p, L"NoSuchProperty", 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteInt(*c.device, c.name, c.value), c.result)
            << std::string(c.name, c.name + std::wcslen(c.name)) << " " << c.value;
    // -20 was the last accepted write to slider 3, and the rejected 21 before it left no trace.
    ASSERT_EQ(Call(p, L"EQ_Slider3", OSCONF_READ), 0);
    EXPECT_EQ(Text(), L"-20");

    // 0.37 is kept, while 1.5 and -0.1 are refused.
    EXPECT_EQ(WriteFloat(r, L"VolumeScalarControl", 0.37f), 0);
    EXPECT_EQ(WriteFloat(r, L"VolumeScalarControl", 1.5f), -1);
    EXPECT_EQ(WriteFloat(r, L"AAVolumeScalarControl", -0.1f), -1);
    ASSERT_EQ(Call(r, L"VolumeScalarControl", OSCONF_READ, -1), 0);
    EXPECT_EQ(Text(), L"0.37");

    // A device id absent from the list fails, and so does a default-constructed record.
    AudioDeviceRecord stranger;
    stranger.descriptor.value[0] = 99;
    stranger.descriptor.value[1] = 1;
    EXPECT_EQ(Call(stranger, L"EQ_Slider1", OSCONF_READ), -1);
    EXPECT_EQ(Call(AudioDeviceRecord{}, L"VolumeControl", OSCONF_READ), -1);
}

// The scenario seeds slider 2 with 7 and makes MuteControl writes fail. After the accepted write,
// the file is rewritten whole. It holds the new value, the seeded one, MuteControl's unchanged 0
// and the device list, and no .tmp file is left beside it.
TEST_F(OsConfLib, ScenarioIsLoadedWrittenBackWholeAndEveryCallLogged) {
    Write(R"({"values": {"EQ_Slider2": 7}, "fail": {"write": ["MuteControl"]}})");
    Start(m_sdk);
    ASSERT_EQ(Call(m_sdk.m_playback, L"EQ_Slider2", OSCONF_READ), 0);
    EXPECT_EQ(Text(), L"7");
    EXPECT_EQ(WriteInt(m_sdk.m_recording, L"MuteControl", 1), -1);
    ASSERT_EQ(WriteFloat(m_sdk.m_recording, L"AAVolumeScalarControl", 0.25f), 0);

    std::string saved = Read(m_file);
    EXPECT_NE(saved.find("\"AAVolumeScalarControl\" : 0.25"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"EQ_Slider2\" : 7"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"MuteControl\" : 0"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"devices\""), std::string::npos) << saved;
    EXPECT_FALSE(std::filesystem::exists(m_file + ".tmp"));

    // The log starts with init, the device list and a playback count of 1 from the built-in
    // devices. Its last three lines are this test's own calls in order, a failed write included
    // with its value and -1.
    std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "ConfLibInit -> 0");
    EXPECT_EQ(calls[1], "CreateDeviceList");
    EXPECT_EQ(calls[2], "GetDeviceCount list=0 count=1");
    EXPECT_EQ(calls[calls.size() - 3], "read EQ_Slider2 device=1 channel=- value=7 -> 0");
    EXPECT_EQ(calls[calls.size() - 2], "write MuteControl device=2 channel=- value=1 -> -1");
    EXPECT_EQ(calls.back(), "write AAVolumeScalarControl device=2 channel=- value=0.25 -> 0");

    // The next start answers from the file as written.
    CAudioSdk again;
    Start(again);
    // A one-element array holding m_value stands in for the address of a value pointer.
    ASSERT_EQ(again.PropertyControl(again.m_recording, L"AAVolumeScalarControl",
                                    std::array<void*, 1>{m_value}.data(), nullptr, OSCONF_READ),
              0);
    EXPECT_EQ(Text(), L"0.25");
}

// The library's init returns the scenario's value 5. The only device is an inactive recording one
// with id 4, yet it is still selected. Only the read named in the fail list fails.
TEST_F(OsConfLib, ScenarioFailuresReachTheCaller) {
    Write(R"({"init": 5, "fail": {"read": ["GetAAMaxVol"]},
              "devices": [{"list": "recording", "id": 4, "type": 2, "state": 0,
                           "features": "0,0,0"}]})");
    CAudioSdk sdk;
    ASSERT_EQ(sdk.LoadAudioSdk(), 1);
    EXPECT_EQ(sdk.ConfLibInit(), 5);
    sdk.CreateDeviceList();
    EXPECT_EQ(sdk.GetDeviceCount(OSCONF_LIST_PLAYBACK), 0);
    EXPECT_EQ(sdk.GetDeviceCount(OSCONF_LIST_RECORDING), 1);
    sdk.SelectAudioDevices();
    EXPECT_EQ(sdk.m_recording.descriptor.value[0], 4);
    void* value = m_value;
    EXPECT_EQ(sdk.PropertyControl(sdk.m_recording, L"GetAAMaxVol", &value, nullptr, OSCONF_READ),
              -1);
    EXPECT_EQ(sdk.PropertyControl(sdk.m_recording, L"GetMaxVol", &value, nullptr, OSCONF_READ), 0);
}

// Malformed JSON, an unknown value name, a text value, a non-array device list, an unknown list
// name and a top-level array each make init fail.
TEST_F(OsConfLib, BrokenScenarioFailsInitAndIsLeftAsItWas) {
    const char* broken[] = {"{not json", R"({"values": {"Nope": 1}})",
                            R"({"values": {"EQ_Slider1": "high"}})", R"({"devices": 3})",
                            R"({"devices": [{"list": "both"}]})", "[]"};
    for (const char* text : broken) {
        Write(text);
        ASSERT_EQ(m_sdk.LoadAudioSdk(), 1);
        EXPECT_NE(m_sdk.ConfLibInit(), 0) << text;
        m_sdk.CreateDeviceList();
        m_sdk.SelectAudioDevices();
        // Answers from the defaults, and a write does not replace the file.
        ASSERT_EQ(WriteInt(m_sdk.m_playback, L"EQ_Slider1", 3), 0) << text;
        EXPECT_EQ(Read(m_file), text);
    }
}

}  // namespace
