// Audio-light styles and the outside windows: the blocks as bytes, the spectrum, "AudioFile.json"
// at start, reset and save, and the exchanges with "VazoDovu" and the audio helper as bus_app
// peers in their own processes.
#include <gtest/gtest.h>

#include <chrono>

#include "bus/peer.h"
#include "device_io/UserNotices.h"
#include "secondary_fixture.h"
#include "shell/AudioLight.h"
#include "shell/MainWnd.h"
#include "shell/ShellMessages.h"
#include "shell/Startup.h"
#include "shell/windows/MusicWnd.h"
#include "support/fs_faults.h"
#include "support/message_pump.h"

namespace {

using namespace std::chrono_literals;
using shell::AudioLightStyles;

// Renders bytes as lowercase hex, two digits per byte with the high nibble first, so {0x2C, 0x01}
// becomes "2c01"; every block comparison below is made on this text.
std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// Hex text of the first 68 bytes of the VazoDovu block: 136 digits in all. It is shared by the
// block test and by the test where the block goes to the bus peer.
const std::string kVazoDovuHead =
    "02000000030000000000000002000000040000"
    "00a736000088a8000002000000000000000000000001000000"
    "0f32000004100000030000"
    "00760c00003016000007000000";

// The expected text is the 68 bytes held in kVazoDovuHead followed by 2 * (1024 - 68) = 1912 '0'
// characters, so every byte after the head must be zero and the block is exactly 1024 bytes.
TEST(AudioLightBlocks, VazoDovuAnswerIsTheFixedTableThenZeros)
{
    const std::vector<std::uint8_t> block = shell::MakeVazoDovuBlock();
    ASSERT_EQ(block.size(), 1024u);
    EXPECT_EQ(Hex(block), kVazoDovuHead + std::string(2 * (1024 - 68), '0'));
}

// Each group's colour goes out as three little-endian 32-bit values, giving 12 bytes, followed by
// 28 zero bytes, for a 40-byte block. Style 1 selects colors[1], so the block starts {7, 1, 4}.
TEST(AudioLightBlocks, StyleColourOfTheCurrentGroup)
{
    AudioLightStyles s;
    s.colors[1] = {7, 0, 4};
    s.colors[0] = {9, 8, 7};
    struct Case {
        int style;
        const char* head;
    };
    // Green 0 goes out as 1; a style outside 0..3 reads as group 0.
    for (const Case& c : {Case{1, "070000000100000004000000"}, Case{0, "090000000800000007000000"},
                          Case{200, "090000000800000007000000"}}) {
        // Casting 200 to uint8_t keeps it at 200, which is outside 0..3, so the block must fall
        // back to colors[0].
        s.style = static_cast<std::uint8_t>(c.style);
        EXPECT_EQ(Hex(shell::MakeStyleColorBlock(s)), c.head + std::string(56, '0')) << c.style;
    }
}

// Decoding reads the bytes as little-endian int32s into values. A size that is not a multiple of
// 4, or that would need more than the six slots available, is rejected.
TEST(AudioLightBlocks, ReceivedBlocksMustBeWholeInt32sWithinTheBuffer)
{
    std::int32_t values[6] = {1, 1, 1, 1, 1, 1};
    const std::uint8_t bytes[28] = {0xFE, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0, 0};
    // The 8 bytes give exactly two values: FE FF FF FF is -2 and 2C 01 00 00 is 0x12C, which is
    // 300. values[2] is never written, so it stays 1.
    EXPECT_TRUE(shell::DecodeInt32Block(bytes, 8, values, 6));
    EXPECT_EQ(values[0], -2);
    EXPECT_EQ(values[1], 300);
    EXPECT_EQ(values[2], 1);
    // Size 0 is empty, 7 is not a whole number of int32s, and 28 would need 7 slots when only 6
    // exist. Each is rejected, and the check that values[0] is still -2 shows a rejected block
    // writes nothing.
    for (std::size_t size : {std::size_t{0}, std::size_t{7}, std::size_t{28}}) {
        EXPECT_FALSE(shell::DecodeInt32Block(bytes, size, values, 6)) << size;
    }
    EXPECT_EQ(values[0], -2);
}

TEST(AudioLightBlocks, KeyboardGetsOneSpectrumOnEveryThirdDelivery)
{
    shell::AudioSpectrumState state;
    std::array<std::int32_t, 500> spectrum{};
    // A keyboard claims two entries of the device table: the bands move twice per delivery.
    for (int level : {300, 0}) {
        state.levels.fill(level);
        EXPECT_FALSE(shell::ProcessAudioLevels(state, 2, spectrum));
    }
    state.levels.fill(300);
    // The third delivery returns true and fills the first 25 bands with 399. Every band from 25 up
    // to 499 must stay 0.
    ASSERT_TRUE(shell::ProcessAudioLevels(state, 2, spectrum));
    for (int i = 0; i < 500; ++i) ASSERT_EQ(spectrum[i], i < 25 ? 399 : 0) << i;
    // Extreme levels: the difference does not overflow.
    state.previous.fill(INT32_MIN);
    state.levels.fill(INT32_MAX);
    state.bands.fill(0);
    // With deliveries set to 2, the next call is a third delivery and hands the spectrum on. Only
    // the one keyboard is counted here.
    state.deliveries = 2;
    ASSERT_TRUE(shell::ProcessAudioLevels(state, 1, spectrum));
    // The expected value is 4 * INT32_MAX = 2^33 - 4, wrapped to 32 bits as 2^32 - 4, then divided
    // by 4, which gives 1073741823. The test pins that this wrapped result comes out, not a trap
    // or a negative value.
    EXPECT_EQ(static_cast<std::uint32_t>(spectrum[0]), (4ull * INT32_MAX % (1ull << 32)) / 4);
    // Without a keyboard nothing is handed on.
    EXPECT_FALSE(shell::ProcessAudioLevels(state, 0, spectrum));
    EXPECT_FALSE(shell::ProcessAudioLevels(state, 0, spectrum));
    EXPECT_FALSE(shell::ProcessAudioLevels(state, 0, spectrum));
}

// ---- the main window

class AudioLightMain : public SecondaryWindows {
protected:
    // Points the app and its bus peers at the same temporary bus folder. The responder records the
    // text of every message box and answers IDOK at once, so no modal box waits for a click.
    void SetUp() override
    {
        SecondaryWindows::SetUp();
        setenv("CORVANE_BUS_DIR", busDir.path().c_str(), 1);
        WriteThreeLanguages();
        // Takes any notices still pending so that none from an earlier test are reported in this
        // one.
        user_notices::Take();
        UISetMessageBoxResponder([this](HWND, const std::wstring& text, const std::wstring&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The app is torn down first, while the peer processes are still alive to receive its
        // closing messages. Clearing peers afterwards ends those processes.
        if (app) app->Teardown();
        peers.clear();
        user_notices::Take();
        SecondaryWindows::TearDown();
    }
    // Runs every message already waiting (a notice's wake-up is posted when the notice is).
    static void Drain()
    {
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // Widens each byte on its own. This is correct only for ASCII text, which is what the paths
    // compared in the boxes contain.
    static std::wstring W8(const std::string& s) { return std::wstring(s.begin(), s.end()); }
    void WriteUserAudioFile(const std::string& text)
    {
        std::filesystem::create_directories(root + "/data/Dodaruvuri");
        // Binary mode writes the bytes exactly as given, including the embedded NUL and the 0xFF
        // of the Binary case, and an empty string leaves an empty file.
        std::ofstream(UserFile("AudioFile.json"), std::ios::binary) << text;
    }
    shell::CMainWnd* Start()
    {
        // The app is kept in a member so that TearDown can run Teardown even when an assertion
        // ends the test early.
        app = std::make_unique<shell::CorvaneApp>();
        EXPECT_TRUE(app->Start());
        // Nothing opens from the window before the scan's first pass shows it at its scale.
        const HWND hwnd = app->Window()->GetHWND();
        EXPECT_TRUE(test_support::PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }, 10000));
        return app->Window();
    }
    bustest::Peer& Peer(const std::string& cls, const std::string& title)
    {
        // Starts a bus_app process that shows a window of the given class and title. Its first
        // reply must begin with "ready " before any command is sent to it.
        peers.push_back(std::make_unique<bustest::Peer>(busDir.path(), BUS_APP_PATH,
                                                        std::vector<std::string>{cls, title}));
        EXPECT_EQ(peers.back()->next_reply().rfind("ready ", 0), 0u);
        return *peers.back();
    }
    // Runs this thread's messages until the peer reports something.
    std::optional<std::string> EventWhilePumping(bustest::Peer& peer, std::chrono::seconds limit = 10s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            MSG msg{};
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (auto e = peer.next_event(0s)) return e;
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }
    static std::string Pid(pid_t pid) { return std::to_string(pid); }

    bustest::BusDir busDir;
    // Texts of the message boxes in the order they were shown. Several tests compare this whole
    // list to check that a fault is reported exactly once.
    std::vector<std::wstring> boxes;
    std::unique_ptr<shell::CorvaneApp> app;
    // Each peer is its own process and is owned here until TearDown.
    std::vector<std::unique_ptr<bustest::Peer>> peers;
};

TEST_F(AudioLightMain, FirstStartCopiesTheTemplate)
{
    // Only the template is shipped and no user file exists, so the first start copies it. The
    // files are compared as parsed JSON because formatting may differ.
    ShipDefault("AudioFile.json");
    shell::CMainWnd* wnd = Start();
    ASSERT_NE(wnd, nullptr);
    EXPECT_EQ(ParseJson(Read(UserFile("AudioFile.json"))), ParseJson(Read(root + "/prog/DefaultData/AudioFile.json")));
    const AudioLightStyles& s = wnd->AudioLight().styles;
    EXPECT_EQ(s.style, 0);
    EXPECT_EQ(s.names[2].Str(), L"第三组");
    EXPECT_EQ(s.colors[0].red, 9);
}

TEST_F(AudioLightMain, MissingDeviceMemberComesFromTheTemplateAndTheRestStays)
{
    ShipDefault("AudioFile.json");
    // The user file has no "Device" member. The template's "Device" must be added (nStyleName4
    // comes only from there) while "Other" is kept.
    WriteUserAudioFile(R"({"Other":{"keep":1}})");
    shell::CMainWnd* wnd = Start();
    const std::string text = Read(UserFile("AudioFile.json"));
    EXPECT_NE(text.find("\"keep\""), std::string::npos) << text;
    EXPECT_NE(text.find("nStyleName4"), std::string::npos) << text;
    EXPECT_EQ(wnd->AudioLight().styles.names[0].Str(), L"第一组");
}

struct DamagedAudio {
    const char* name;
    std::string bytes;
    // Only the DeviceNotAnObject case is true: there the top-level object is valid, so "Other"
    // survives the repair.
    bool othersStay;  // an object whose "Device" alone is broken: the rest is the user's
};
// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const DamagedAudio& c, std::ostream* os) { *os << c.name; }

class DamagedAudioFile : public AudioLightMain, public ::testing::WithParamInterface<DamagedAudio> {};

// A user file that cannot be read is kept as it was under a new name before the template takes
// its place, and the main window's box names both files, once.
TEST_P(DamagedAudioFile, IsKeptAsideBeforeTheTemplateIsWrittenAndSaidOnce)
{
    ShipDefault("AudioFile.json");
    WriteUserAudioFile(GetParam().bytes);
    shell::CMainWnd* wnd = Start();
    // The box is shown after Start returns, so the test pumps messages until one is recorded.
    ASSERT_TRUE(test_support::PumpUntil([&] { return !boxes.empty(); }, 10000)) << "no box";
    const std::string kept = UserFile("AudioFile.json.unreadable-1");
    EXPECT_EQ(Read(kept), GetParam().bytes);
    const Json::Value now = ParseJson(Read(UserFile("AudioFile.json")));
    EXPECT_EQ(now["Device"], ParseJson(Read(root + "/prog/DefaultData/AudioFile.json"))["Device"]);
    // When the top level could not be read, "Other" is gone and reads as 0. When only "Device" was
    // broken, "keep" stays 1.
    EXPECT_EQ(now["Other"]["keep"].asInt(), GetParam().othersStay ? 1 : 0);
    EXPECT_EQ(wnd->AudioLight().styles.names[0].Str(), L"第一组");
    // Reset and save work on the new file, and say nothing more.
    wnd->ResetAudioLightStyles();
    wnd->SaveAudioFile();
    Drain();
    EXPECT_EQ(Read(kept), GetParam().bytes);
    EXPECT_EQ(boxes, std::vector<std::wstring>{W8(UserFile("AudioFile.json")) + L" could not be read. It was kept as " +
                                               W8(kept) + L", and the defaults are used in its place."});
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedAudioFile,
    ::testing::Values(DamagedAudio{"Truncated", "{\"Device\": ", false}, DamagedAudio{"NotJson", "AudioFile", false},
                      DamagedAudio{"NotAnObject", R"([{"Device":{}}])", false},
                      DamagedAudio{"DeviceNotAnObject", R"({"Other":{"keep":1},"Device":[1,2]})", true},
                      DamagedAudio{"Binary", std::string("\x7f\x00\xff{\"Device\"", 12), false}),
    [](const ::testing::TestParamInfo<DamagedAudio>& info) { return std::string(info.param.name); });

TEST_F(AudioLightMain, EmptyUserFileTakesTheTemplateUnsaid)
{
    ShipDefault("AudioFile.json");
    // An empty file is treated like a missing one: the template is written with no box and nothing
    // is kept aside.
    WriteUserAudioFile("");
    Start();
    Drain();
    EXPECT_EQ(ParseJson(Read(UserFile("AudioFile.json"))), ParseJson(Read(root + "/prog/DefaultData/AudioFile.json")));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(UserFile("AudioFile.json.unreadable-1")));
}

// A damaged file that cannot be moved stays as it is through start, reset and save, and the box
// says so once.
TEST_F(AudioLightMain, UnmovableDamagedFileIsLeftNeverWrittenAndSaidOnce)
{
    ShipDefault("AudioFile.json");
    const std::string damaged = R"({"Device":{"AudioLightInfo":{"nAudioStyle":2,)";
    WriteUserAudioFile(damaged);
    // The folder is bind-mounted read-only, so the damaged file can be neither renamed nor
    // replaced. The test is skipped where mounting is not permitted.
    test_support::FolderMount readOnly = test_support::FolderMount::ReadOnly(root + "/data/Dodaruvuri");
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    shell::CMainWnd* wnd = Start();
    ASSERT_TRUE(test_support::PumpUntil([&] { return !boxes.empty(); }, 10000)) << "no box";
    // The template's styles are in use meanwhile.
    EXPECT_EQ(wnd->AudioLight().styles.names[0].Str(), L"第一组");
    wnd->ResetAudioLightStyles();
    wnd->SaveAudioFile();
    Drain();
    // Neither the reset nor the save wrote over the damaged bytes, and the box list still holds
    // one entry.
    EXPECT_EQ(Read(UserFile("AudioFile.json")), damaged);
    EXPECT_EQ(boxes, std::vector<std::wstring>{W8(UserFile("AudioFile.json")) +
                                               L" could not be read and was left as it is. Nothing is saved over it."});
    // Writable again, the save keeps it aside before writing.
    ASSERT_TRUE(readOnly.SetReadOnly(false));
    // Once the folder is writable, a single save first moves the damaged file to .unreadable-1 and
    // then writes the template-based styles.
    wnd->SaveAudioFile();
    EXPECT_EQ(Read(UserFile("AudioFile.json.unreadable-1")), damaged);
    EXPECT_EQ(ParseJson(Read(UserFile("AudioFile.json")))["Device"]["AudioLightInfo"]["nStyleName1"].asString(),
              "第一组");
}

TEST_F(AudioLightMain, WithoutATemplateTheUserFileIsLeftAlone)
{
    // No template is shipped. The user file without "Device" is then never rewritten, and the
    // styles stay empty, as the empty name shows.
    WriteUserAudioFile(R"({"Other":1})");
    shell::CMainWnd* wnd = Start();
    EXPECT_EQ(Read(UserFile("AudioFile.json")), R"({"Other":1})");
    wnd->ResetAudioLightStyles();
    EXPECT_EQ(Read(UserFile("AudioFile.json")), R"({"Other":1})");
    EXPECT_EQ(wnd->AudioLight().styles.names[0].Str(), L"");
}

TEST_F(AudioLightMain, ResetKeepsTheOtherMembers)
{
    ShipDefault("AudioFile.json");
    WriteUserAudioFile(R"({"Other":{"keep":1},"Device":{"AudioLightInfo":{"nAudioStyle":3,"nStyleName1":"Mine"}}})");
    shell::CMainWnd* wnd = Start();
    EXPECT_EQ(wnd->AudioLight().styles.style, 3);
    EXPECT_EQ(wnd->AudioLight().styles.names[0].Str(), L"Mine");
    // Reset replaces the styles with the template's (style 0, "第一组"), removes the user's own name
    // from the file, and keeps "Other".
    wnd->ResetAudioLightStyles();
    EXPECT_EQ(wnd->AudioLight().styles.style, 0);
    EXPECT_EQ(wnd->AudioLight().styles.names[0].Str(), L"第一组");
    const std::string text = Read(UserFile("AudioFile.json"));
    EXPECT_NE(text.find("\"keep\""), std::string::npos) << text;
    EXPECT_EQ(text.find("Mine"), std::string::npos) << text;
}

TEST_F(AudioLightMain, AudioLightWindowSavesOnlyWhenConfirmed)
{
    ShipDefault("AudioFile.json");
    WriteUserAudioFile(R"({"Other":{"keep":1},"Device":{"AudioLightInfo":{"nAudioStyle":1,"nStyleName2":"Two","nStyleR1":5}}})");
    shell::CMainWnd* wnd = Start();
    const std::string before = Read(UserFile("AudioFile.json"));
    // driver.Then queues this step to run inside the modal loop that OpenMusicWnd enters. Render
    // lays out the off-screen window so its controls can be found, and the kill-focus notice
    // commits the edited text.
    driver.Then([&] {
        auto* music = ModalDriver::Find<shell::MusicWnd>(L"MusicWnd");
        ASSERT_NE(music, nullptr);
        static_cast<CUIHostOffscreen*>(music->GetHost())->Render();
        CControlUI* edit = music->m_pm.FindControl(L"audio_edit_name2");
        edit->SetText(L"Changed");
        music->m_pm.SendNotify(edit, DUI_MSGTYPE_KILLFOCUS);
        ModalDriver::Click(music, L"closebtn");
    });
    wnd->OpenMusicWnd();
    // Leaving through closebtn discards the edit: the file bytes are unchanged and the window
    // handle has been cleared.
    EXPECT_EQ(Read(UserFile("AudioFile.json")), before);
    EXPECT_EQ(wnd->m_hAudioWnd, nullptr);

    driver.Then([&] {
        auto* music = ModalDriver::Find<shell::MusicWnd>(L"MusicWnd");
        ASSERT_NE(music, nullptr);
        static_cast<CUIHostOffscreen*>(music->GetHost())->Render();
        // The edit shows the user file's "Two" again, which shows that the earlier cancelled edit
        // was not kept in memory.
        EXPECT_EQ(music->m_pm.FindControl(L"audio_edit_name2")->GetText().Str(), L"Two");
        CControlUI* edit = music->m_pm.FindControl(L"audio_edit_name2");
        edit->SetText(L"Changed");
        music->m_pm.SendNotify(edit, DUI_MSGTYPE_KILLFOCUS);
        ModalDriver::Click(music, L"okbtn");
    });
    wnd->OpenMusicWnd();
    const std::string after = Read(UserFile("AudioFile.json"));
    EXPECT_NE(after.find("\"Changed\""), std::string::npos) << after;
    EXPECT_NE(after.find("\"keep\""), std::string::npos) << after;
    // Confirming with okbtn writes the new name and keeps both the other top-level member and the
    // untouched colour value. The spaced " : " matches the writer's output format.
    EXPECT_NE(after.find("\"nStyleR1\" : 5"), std::string::npos) << after;
    EXPECT_EQ(wnd->AudioLight().styles.names[1].Str(), L"Changed");
}

// The styles file's folder refusing writes (read-only, or a full disk): every OK in the audio
// styles window brings one box naming the file, and the file keeps its bytes.
class AudioStylesNotSaved : public AudioLightMain,
                            public ::testing::WithParamInterface<test_support::RefusingFolder::Kind> {
protected:
    // One OK in the audio styles window with group 1 renamed, as the main window runs a click: one
    // action.
    void RenameInTheWindow(shell::CMainWnd& wnd, const wchar_t* name)
    {
        // name is captured by value because the step runs later, inside OpenMusicWnd's modal loop.
        driver.Then([&, name] {
            auto* music = ModalDriver::Find<shell::MusicWnd>(L"MusicWnd");
            ASSERT_NE(music, nullptr);
            static_cast<CUIHostOffscreen*>(music->GetHost())->Render();
            CControlUI* edit = music->m_pm.FindControl(L"audio_edit_name1");
            edit->SetText(name);
            music->m_pm.SendNotify(edit, DUI_MSGTYPE_KILLFOCUS);
            ModalDriver::Click(music, L"okbtn");
        });
        // The UserAction scope spans the whole modal session, so the notices raised during it
        // count as one action.
        user_notices::UserAction action;
        wnd.OpenMusicWnd();
    }
};

TEST_P(AudioStylesNotSaved, EachOkIsToldOnceAndTheFileKeepsItsBytes)
{
    ShipDefault("AudioFile.json");
    // The folder kind is either read-only or a small full disk. The test is skipped where such a
    // folder cannot be mounted.
    test_support::RefusingFolder folder(GetParam(), root + "/data/Dodaruvuri");
    if (!folder.Ok()) GTEST_SKIP() << "cannot mount a small disk here";
    const std::string mine = R"({"Other":{"keep":1},"Device":{"AudioLightInfo":{"nAudioStyle":2,"nStyleName1":"Mine"}}})";
    WriteUserAudioFile(mine);
    shell::CMainWnd* wnd = Start();
    ASSERT_NE(wnd, nullptr);
    Drain();
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    // The folder starts refusing only after a clean start, so the start itself reads and writes
    // normally.
    if (!folder.Refuse()) GTEST_SKIP() << "cannot make the folder refuse writes here";

    const std::wstring told = L"The audio styles could not be saved to " + W8(UserFile("AudioFile.json")) + L".";
    for (const wchar_t* name : {L"First", L"Second"}) {
        SCOPED_TRACE(testing::Message() << name);
        RenameInTheWindow(*wnd, name);
        Drain();
        // Each OK in turn produces exactly one box with the same text, and the file keeps its
        // original bytes.
        EXPECT_EQ(boxes, std::vector<std::wstring>{told});
        boxes.clear();
        EXPECT_EQ(Read(UserFile("AudioFile.json")), mine);
    }
    // Saved twice within one action: one box.
    {
        // Both failed saves fall inside one action, so they give only one box.
        user_notices::UserAction action;
        wnd->SaveAudioFile();
        wnd->SaveAudioFile();
    }
    Drain();
    EXPECT_EQ(boxes, std::vector<std::wstring>{told});
    boxes.clear();
    EXPECT_EQ(Read(UserFile("AudioFile.json")), mine);

    // Writable again: the next OK is saved and says nothing.
    ASSERT_TRUE(folder.Allow());
    RenameInTheWindow(*wnd, L"Third");
    Drain();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    const Json::Value now = ParseJson(Read(UserFile("AudioFile.json")));
    EXPECT_EQ(now["Device"]["AudioLightInfo"]["nStyleName1"].asString(), "Third");
    EXPECT_EQ(now["Other"]["keep"].asInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, AudioStylesNotSaved,
                         ::testing::Values(test_support::RefusingFolder::Kind::readOnly,
                                           test_support::RefusingFolder::Kind::full),
                         [](const ::testing::TestParamInfo<test_support::RefusingFolder::Kind>& info) {
                             // Names the two instances ReadOnly and FullDisk in the test list.
                             return info.param == test_support::RefusingFolder::Kind::readOnly ? "ReadOnly"
                                                                                                : "FullDisk";
                         });

// The first start copying the template into a folder it cannot write: told once, and the styles
// are the template's meanwhile.
TEST_F(AudioLightMain, TemplateCopyThatCannotBeWrittenIsToldOnce)
{
    ShipDefault("AudioFile.json");
    // The folder is created empty before being mounted read-only, so the template copy fails at
    // the write itself.
    std::filesystem::create_directories(root + "/data/Dodaruvuri");
    test_support::FolderMount readOnly = test_support::FolderMount::ReadOnly(root + "/data/Dodaruvuri");
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    shell::CMainWnd* wnd = Start();
    ASSERT_TRUE(test_support::PumpUntil([&] { return !boxes.empty(); }, 10000)) << "no box";
    EXPECT_EQ(wnd->AudioLight().styles.names[0].Str(), L"第一组");
    // The program's own saves again, outside any action: nothing more is said.
    wnd->ResetAudioLightStyles();
    wnd->SaveAudioFile();
    Drain();
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"The audio styles could not be saved to " +
                                               W8(UserFile("AudioFile.json")) + L"."});
    // No save ever succeeded, so the user file was never created.
    EXPECT_FALSE(std::filesystem::exists(UserFile("AudioFile.json")));
}

TEST_F(AudioLightMain, VazoDovuGetsTheSameBlockEachTimeItAsks)
{
    shell::CMainWnd* wnd = Start();
    ASSERT_NE(wnd, nullptr);
    // The peer plays VazoDovu. It accepts copydata messages, finds the main window by class and
    // title, and posts the registered message to it.
    bustest::Peer& peer = Peer("VazoDovuTool", "VazoDovu");
    EXPECT_EQ(peer.ask("admit copydata"), "admitted");
    ASSERT_EQ(peer.ask("find MainWnd Dodaruvuri").rfind("found ", 0), 0u);
    // The expected reply is the app's pid, then the tag 5 and the length 1024, then the block's
    // hex, which must be identical on both requests.
    const std::string expected = "got copydata from " + Pid(getpid()) + " 5 1024 " + kVazoDovuHead +
                                 std::string(2 * (1024 - 68), '0');
    for (int ask = 0; ask < 2; ++ask) {
        EXPECT_EQ(peer.ask("post {4695579F-999A-41d4-9FAF-EFFCE93EBF18} 0 0"), "posted 1");
        EXPECT_EQ(EventWhilePumping(peer), expected);
    }
}

TEST_F(AudioLightMain, HelperGetsTheStyleColourAtStartAndTheStopAtTheEnd)
{
    WriteUserAudioFile(R"({"Device":{"AudioLightInfo":{"nAudioStyle":1,"nStyleR1":7,"nStyleG1":0,"nStyleB1":4}}})");
    // The helper starts before the app, so the app finds it during Start and sends it the style
    // colour right away.
    bustest::Peer& helper = Peer("DodaruvuriAudioRecord", "DodaruvuriAUDIORECORD");
    EXPECT_EQ(helper.ask("admit copydata"), "admitted");
    EXPECT_EQ(helper.ask("admit {4695579F-999A-41d4-9FAF-EFFCE93EBE19}"), "admitted");
    Start();
    // The colour block has tag 10 and length 40. Style 1's colour {7, 0, 4} goes out with its
    // green raised to 1.
    EXPECT_EQ(helper.next_event(10s), "got copydata from " + Pid(getpid()) + " 10 40 070000000100000004000000" +
                                          std::string(56, '0'));
    app->Teardown();
    app.reset();
    // On teardown the helper receives the registered message three times, with wParam 2, 4 and 5
    // in that order.
    for (const char* w : {"2", "4", "5"}) {
        EXPECT_EQ(helper.next_event(10s),
                  std::string("got {4695579F-999A-41d4-9FAF-EFFCE93EBE19} ") + w + " 0 @DodaruvuriAUDIORECORD");
    }
}

TEST_F(AudioLightMain, StuckHelperDelaysTheStopByOneTimeOutAndGetsNothingMore)
{
    bustest::Peer& helper = Peer("DodaruvuriAudioRecord", "DodaruvuriAUDIORECORD");
    EXPECT_EQ(helper.ask("admit {4695579F-999A-41d4-9FAF-EFFCE93EBE19}"), "admitted");
    Start();
    // The stall's own reply line comes only after it.
    std::thread stall([&] { EXPECT_EQ(helper.ask("stall 4000"), "stalled"); });
    std::this_thread::sleep_for(300ms);
    const auto before = std::chrono::steady_clock::now();
    app->Teardown();
    app.reset();
    // One time-out of 1.5 s, not three.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3000ms);
    stall.join();
    // Whatever arrives after the stall, it is not the rest of the sequence.
    while (auto e = helper.next_event(1s)) EXPECT_EQ(e->find(" 4 0 "), std::string::npos) << *e;
}

TEST_F(AudioLightMain, HelperSendingLevelsWhileTheColourGoesOutStallsNeither)
{
    shell::CMainWnd* wnd = Start();
    bustest::Peer& helper = Peer("DodaruvuriAudioRecord", "DodaruvuriAUDIORECORD");
    EXPECT_EQ(helper.ask("admit copydata"), "admitted");
    ASSERT_EQ(helper.ask("find MainWnd Dodaruvuri").rfind("found ", 0), 0u);
    // Arms the helper to answer the next copydata with a tag-1 block of two int32s, each 300,
    // while the app is still inside its send.
    EXPECT_EQ(helper.ask("oncopy 1 2c0100002c010000 1500"), "armed");
    wnd->SendStyleColor(wnd->AudioLight().styles);
    EXPECT_EQ(helper.next_event(10s).value_or("").rfind("got copydata from ", 0), 0u);
    EXPECT_EQ(helper.next_reply(), "sent back 0 0");
    // Both exchanges completed, and the level the helper sent in the middle of the send was
    // stored.
    EXPECT_EQ(wnd->AudioLight().spectrum.levels[1], 300);
}

TEST_F(AudioLightMain, OddOrOversizedBlocksChangeNothing)
{
    shell::CMainWnd* wnd = Start();
    bustest::Peer& helper = Peer("DodaruvuriAudioRecord", "DodaruvuriAUDIORECORD");
    ASSERT_EQ(helper.ask("find MainWnd Dodaruvuri").rfind("found ", 0), 0u);
    struct Case {
        const char* tag;
        std::string bytes;
    };
    // The cases are 5 bytes, which is not whole int32s, 2004 bytes, which is too big for tag 1, 28
    // bytes, which is too big for tag 2, and 3 bytes. Each must leave both levels and values at
    // zero.
    for (const Case& c : {Case{"1", "2c01000005"}, Case{"1", std::string(2 * 2004, '1')}, Case{"2", std::string(2 * 28, '1')},
                          Case{"2", "010203"}}) {
        // ask returns only once the app has handled the copy, so it runs on its own thread while
        // this thread pumps messages for 500 ms.
        std::thread sender([&] { helper.ask(std::string("copy ") + c.tag + " " + c.bytes + " 3000"); });
        const auto end = std::chrono::steady_clock::now() + 500ms;
        while (std::chrono::steady_clock::now() < end) {
            MSG msg{};
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            std::this_thread::sleep_for(5ms);
        }
        sender.join();
        for (std::int32_t v : wnd->AudioLight().spectrum.levels) ASSERT_EQ(v, 0);
        for (std::int32_t v : wnd->AudioLight().spectrum.values) ASSERT_EQ(v, 0);
    }
    // A whole block is taken.
    std::thread sender([&] { helper.ask("copy 2 0100000002000000 3000"); });
    EXPECT_TRUE([&] {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (wnd->AudioLight().spectrum.values[1] != 2 && std::chrono::steady_clock::now() < end) {
            MSG msg{};
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            std::this_thread::sleep_for(5ms);
        }
        return wnd->AudioLight().spectrum.values[1] == 2;
    }());
    sender.join();
}

}  // namespace
