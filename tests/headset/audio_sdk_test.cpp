// The program's binding to the audio library: path, splitting, feature values, device choice
// and the start-up sequence, against the stand-in and its scenario file.
#include "audio_fixture.h"

namespace {

TEST(AudioSdkPath, VersionPicksTheFolderBesideTheProgram) {
    struct Case {
        DWORD major, minor;
        int vista;
    } cases[] = {{5, 1, 0}, {5, 2, 0}, {5, 3, 1}, {6, 0, 1}, {10, 0, 1}, {4, 9, 0}};
    // Only versions from 5.3 upward count: 5.1, 5.2 and 4.9 give 0, while 5.3, 6.0 and 10.0 give
    // 1.
    for (const Case& c : cases) EXPECT_EQ(IsVistaOrLater(c.major, c.minor), c.vista);
    // The program's folder, up to its last '/' or '\\', gets "SDK/x86/" plus "vista" or "xp"
    // appended. A bare name with no separator yields a relative path.
    EXPECT_EQ(AudioSdkPath(L"/opt/corvane/Corvane", true), L"/opt/corvane/SDK/x86/vista/osConfLib.dll");
    EXPECT_EQ(AudioSdkPath(L"C:\\Corvane\\Corvane.exe", false), L"C:\\Corvane\\SDK/x86/xp/osConfLib.dll");
    EXPECT_EQ(AudioSdkPath(L"Corvane", true), L"SDK/x86/vista/osConfLib.dll");
}

TEST(AudioSdkSplit, RunsOfDelimitersCountAsOne) {
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"1,2,3,4,5,6,7", {L"1", L"2", L"3", L"4", L"5", L"6", L"7"}},
        {L",,1,,2", {L"1", L"2"}},
        {L"", {}},
        {L",,,", {}},
        {L"12", {L"12"}},
    };
    // Empty pieces are dropped, so both an empty text and one of only delimiters give no pieces.
    for (const Case& c : cases) EXPECT_EQ(SplitWideString(c.text, L","), c.pieces) << c.text;
}

TEST(AudioSdkParse, UnterminatedAnswerEndsInsideTheBuffer) {
    wchar_t buffer[8];
    for (wchar_t& c : buffer) c = L'7';
    // The buffer holds eight '7's and no terminator, and the size is given in bytes. The last wide
    // character is overwritten with a terminator, so seven digits are parsed.
    EXPECT_EQ(ParseAudioInt(buffer, sizeof buffer), 7777777);
    EXPECT_EQ(buffer[7], L'\0');
    wchar_t level[8] = L"0.37";
    EXPECT_DOUBLE_EQ(ParseAudioFloat(level, sizeof level), 0.37);
}

using AudioSdkStart = AudioScenario;

// From "1,2,3,4,5,6,7" the pieces at indexes 0, 4 and 6 (1, 5, 7) fill features[0..2]. The
// recording list has only six pieces, so its preset 42 stays and the failure message is shown.
TEST_F(AudioSdkStart, FeatureValuesArePiecesZeroFourAndSix) {
    Write(R"({"devices": [
        {"list": "playback", "id": 1, "type": 1, "state": 1, "features": "1,2,3,4,5,6,7"},
        {"list": "recording", "id": 2, "type": 2, "state": 1, "features": "9,9,9,9,9,9"}]})");
    CAudioSdk sdk;
    sdk.m_recording.features[0] = 42;
    Start(sdk);
    EXPECT_EQ(sdk.m_playback.features[0], 1);
    EXPECT_EQ(sdk.m_playback.features[1], 5);
    EXPECT_EQ(sdk.m_playback.features[2], 7);
    // Six pieces: shown, values kept.
    EXPECT_EQ(sdk.m_recording.features[0], 42);
    EXPECT_EQ(m_messages, std::vector<std::wstring>{L"UpdateAPOAvailable failed!"});
}

// Per the cases, an active type 1 beats an active type 12 and an active type 7 beats type 4. An
// inactive type 1 beside a type 3 leaves no choice (0). The recording device of type 2 is picked
// although it is inactive.
TEST_F(AudioSdkStart, PlaybackChoiceFollowsTypeOrderAndActiveState) {
    struct Case {
        const char* playback;
        int chosen;  // id, 0 for none
    } cases[] = {
        {R"({"id": 11, "type": 12, "state": 1}, {"id": 12, "type": 1, "state": 0})", 11},
        {R"({"id": 11, "type": 4, "state": 1}, {"id": 12, "type": 7, "state": 1})", 12},
        {R"({"id": 11, "type": 12, "state": 1}, {"id": 12, "type": 1, "state": 1})", 12},
        {R"({"id": 11, "type": 1, "state": 0}, {"id": 12, "type": 3, "state": 1})", 0},
    };
    for (const Case& c : cases) {
        Write(std::string(R"({"devices": [)") + c.playback +
              R"(, {"list": "recording", "id": 20, "type": 5, "state": 1},
                   {"list": "recording", "id": 21, "type": 2, "state": 0}]})");
        CAudioSdk sdk;
        Start(sdk);
        EXPECT_EQ(sdk.m_playback.descriptor.value[0], c.chosen) << c.playback;
        // The recording device's state is not looked at.
        EXPECT_EQ(sdk.m_recording.descriptor.value[0], 21);
    }
    // A later list without a fitting device leaves the chosen ones as they were.
    Write(R"({"devices": [{"id": 11, "type": 1, "state": 1},
                          {"list": "recording", "id": 20, "type": 2, "state": 1}]})");
    CAudioSdk sdk;
    Start(sdk);
    Write(R"({"devices": [{"id": 12, "type": 1, "state": 0},
                          {"list": "recording", "id": 21, "type": 5, "state": 1}]})");
    ASSERT_TRUE(sdk.Start());
    EXPECT_EQ(sdk.m_playback.descriptor.value[0], 11);
    EXPECT_EQ(sdk.m_recording.descriptor.value[0], 20);
}

// With no playback device, Start fails before the recording device is filled in. The playback
// count of 0 is the last call logged, so nothing follows it.
TEST_F(AudioSdkStart, NoPlaybackDeviceChoosesNothing) {
    Write(R"({"devices": [{"list": "recording", "id": 2, "type": 2, "state": 1}]})");
    CAudioSdk sdk;
    ASSERT_EQ(sdk.LoadAudioSdk(), 1);
    EXPECT_FALSE(sdk.Start());
    EXPECT_EQ(sdk.m_recording.Type(), 0);
    std::vector<std::string> calls = Calls();
    EXPECT_EQ(calls.back(), "GetDeviceCount list=0 count=0");
}

TEST_F(AudioSdkStart, InitFailureIsShownAndTheDeviceListStillRead) {
    Write(R"({"init": 3})");
    CAudioSdk sdk;
    // Start is called without LoadAudioSdk and still succeeds. The init result 3 is shown, yet the
    // device list is created and the built-in playback device of type 1 is chosen.
    ASSERT_TRUE(sdk.Start());
    EXPECT_EQ(m_messages, std::vector<std::wstring>{L"ConfLibInit called failed!"});
    EXPECT_EQ(sdk.m_playback.Type(), 1);
    EXPECT_EQ(Calls().at(1), "CreateDeviceList");
}

// One program's folder has no library, and the other's lacks entry points. In both, loading
// returns 0 and every call fails or counts 0 without reaching the library. The partial library's
// functions abort if reached, and no call log appears.
TEST_F(AudioSdkStart, MissingOrIncompleteLibraryIsNeverCalled) {
    const std::wstring missing = std::wstring(m_dir.begin(), m_dir.end()) + L"/program";
    for (const std::wstring& program : {missing, std::wstring(CORVANE_PARTIAL_PROGRAM)}) {
        CAudioSdk sdk;
        EXPECT_EQ(sdk.LoadAudioSdk(program), 0);
        EXPECT_FALSE(sdk.Start(program));
        EXPECT_FALSE(sdk.IsLoaded());
        alignas(8) unsigned char buffer[kAudioBufferBytes] = {};
        void* value = buffer;
        EXPECT_NE(sdk.PropertyControl(sdk.m_playback, L"VolumeControl", &value, nullptr,
                                      OSCONF_READ), 0);
        EXPECT_EQ(sdk.GetDeviceCount(OSCONF_LIST_PLAYBACK), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(m_file + ".calls"));
}

}  // namespace
