// The colour picker and the audio-light window, headless: the picker's file, its edits and
// swatches and its results; the audio-light window's groups, names and results.
#include <gtest/gtest.h>

#include <json/json.h>

#include <cstdio>
#include <functional>
#include <utility>

#include "device_io/UserNotices.h"
#include "platform/dui/UIColorPalette.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UISlider.h"
#include "platform/win32/trace.h"
#include "secondary_fixture.h"
#include "shell/windows/ColorSelectWnd.h"
#include "shell/windows/MusicWnd.h"
#include "support/fs_faults.h"

namespace {

using shell::CColorSelectWnd;
using shell::MusicWnd;

class ColorPicker : public SecondaryWindows {
protected:
    void SetUp() override
    {
        SecondaryWindows::SetUp();
        ShipDefault("color_option_info.config");
    }
    // Created and laid out ("windowinit" runs at the first layout), as an opener does.
    std::unique_ptr<CColorSelectWnd> Open(DWORD color = 0xFF00FF00)
    {
        // The window is created at 800 by 572, which is the size the scale test later expects at
        // 96 DPI. EXPECT_NE is used instead of ASSERT_NE because gtest's ASSERT macros can only be
        // used in functions returning void. The DPI is set before the colour, and
        // EnableSevenColor(0) keeps "7color_layout" hidden. The render must come last, because the
        // first layout is what runs "windowinit".
        auto wnd = std::make_unique<CColorSelectWnd>();
        EXPECT_NE(wnd->Create(nullptr, L"PalletDialog", duistyle::kPopup | duistyle::kVisible, duistyle::kExToolWindow,
                              0, 0, 800, 572),
                  nullptr);
        wnd->SetDPI(96);
        wnd->SetColor(color);
        wnd->EnableSevenColor(0);
        static_cast<CUIHostOffscreen*>(wnd->GetHost())->Render();
        return wnd;
    }
    // Returns the control exactly as the window's own manager finds it by name, with no cast, for
    // checks on its text, background colour or visibility.
    static CControlUI* Find(CColorSelectWnd& w, const wchar_t* name) { return w.m_pm.FindControl(name); }
    static COptionUI* Option(CColorSelectWnd& w, const std::wstring& name)
    {
        // Dereferences the lookup straight away, so the name must exist in the picker's skin, or
        // the test crashes rather than fails.
        return static_cast<COptionUI*>(w.m_pm.FindControl(name.c_str())->GetInterface(DUI_CTR_OPTION));
    }
    // Reads and parses the user's file anew on each call, so it always shows the last save and
    // never a copy cached by the window.
    Json::Value UserDoc() const { return ParseJson(Read(UserFile("color_option_info.config"))); }
};

TEST_F(ColorPicker, FreshUserFolderGetsTheDefaultBeforeTheWindowShows)
{
    // The components of 0xFF102030 are 0x10, 0x20 and 0x30, which the edits show as 16, 32 and 48.
    // The preset index of 4 is whatever the shipped default file holds, and -1 means no collected
    // slot is selected.
    auto wnd = Open(0xFF102030);
    const Json::Value doc = UserDoc();
    EXPECT_EQ(doc, ParseJson(Read(root + "/prog/DefaultData/color_option_info.config")));
    EXPECT_EQ(wnd->GetPresetIndex(), 4);
    EXPECT_EQ(wnd->GetCollectedIndex(), -1);
    EXPECT_EQ(Find(*wnd, L"color_edit_r")->GetText().Str(), L"16");
    EXPECT_EQ(Find(*wnd, L"color_edit_g")->GetText().Str(), L"32");
    EXPECT_EQ(Find(*wnd, L"color_edit_b")->GetText().Str(), L"48");
    EXPECT_EQ(Find(*wnd, L"color_show_btn")->GetBkColor(), 0xFF102030u);
    EXPECT_FALSE(Find(*wnd, L"7color_layout")->IsVisible());
}

// ---- the picker's file when it cannot be read

class ColorPickerFile : public ColorPicker {
protected:
    void SetUp() override
    {
        // Notices left over from the base setup are drained, so each test counts only the notices
        // its own actions raise.
        ColorPicker::SetUp();
        user_notices::Take();
        // The folder is created so that Seed can write the file before the picker first opens.
        std::filesystem::create_directories(Folder());
    }
    void TearDown() override
    {
        // Draining here stops a notice that a test did not take from leaking into the next test.
        user_notices::Take();
        ColorPicker::TearDown();
    }
    std::string Folder() const { return root + "/data/Dodaruvuri"; }
    std::string File() const { return UserFile("color_option_info.config"); }
    // Writes in binary mode with the string's full length, so embedded NUL bytes survive and an
    // empty string leaves an empty file.
    void Seed(const std::string& bytes) const { std::ofstream(File(), std::ios::binary) << bytes; }
    Json::Value Default() const { return ParseJson(Read(root + "/prog/DefaultData/color_option_info.config")); }
    // Widens byte by byte, which gives the right text only for ASCII paths.
    static std::wstring W8(const std::string& s) { return std::wstring(s.begin(), s.end()); }
    // Picks a colour into collected slot 3, which saves the file.
    static void PickIntoSlot3(CColorSelectWnd& wnd)
    {
        // The slot is selected first, because a picked colour goes into whichever collected slot
        // is selected. The palette's "colorchanged" notice is then sent by hand, as the window's
        // handler expects it.
        Option(wnd, L"collect_color_option_3")->Selected(true);
        auto* palette = static_cast<CColorPaletteUI*>(Find(wnd, L"Pallet")->GetInterface(DUI_CTR_COLORPALETTE));
        palette->SetSelectColor(0xFF123456);
        wnd.m_pm.SendNotify(palette, L"colorchanged");
    }
};

// One unreadable file: the name labels the test case and its printed parameter, and the bytes are
// written as the file's exact content.
struct DamagedColours {
    const char* name;
    std::string bytes;
};
// Gives gtest a readable name to print instead of a dump of the struct's bytes.
void PrintTo(const DamagedColours& c, std::ostream* os) { *os << c.name; }

class DamagedColourFile : public ColorPickerFile, public ::testing::WithParamInterface<DamagedColours> {};

// The picker opening over a file it cannot read keeps it as it was under a new name before the
// default takes its place, and says so once.
TEST_P(DamagedColourFile, IsKeptAsideBeforeTheDefaultIsWrittenAndSaidOnce)
{
    Seed(GetParam().bytes);
    auto wnd = Open();
    // The first file kept aside gets the suffix "-1".
    const std::string kept = File() + ".unreadable-1";
    EXPECT_EQ(Read(kept), GetParam().bytes);
    EXPECT_EQ(UserDoc(), Default());
    // Exactly one notice is expected, naming both the damaged file's path and the path it was kept
    // under.
    const std::vector<UserNotice> told{{L"file_kept_text", {W8(File()), W8(kept)}}};
    EXPECT_EQ(user_notices::Take(), told);
    // Saving a colour afterwards writes the new file; the kept one stays as it was.
    PickIntoSlot3(*wnd);
    // Slot 3 of the collected list holds the colour as eight upper-case hex digits, the form the
    // picker saves.
    EXPECT_EQ(UserDoc()["coloroptioninfo"]["palletDialogcollectcoloroption"][3]["color"].asString(), "FF123456");
    EXPECT_EQ(Read(kept), GetParam().bytes);
    EXPECT_TRUE(user_notices::Take().empty());
}

// There are five ways a file can fail to be read. "Binary" passes an explicit length of 6 because
// its bytes begin with NUL, and constructing from a bare const char* would stop there and give an
// empty string, which is a different case. The name lambda turns each parameter into its test
// name.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedColourFile,
    ::testing::Values(DamagedColours{"Truncated", R"({ "coloroptioninfo" : { "palletDialogcoloroption" : [)"},
                      DamagedColours{"NotJson", "coloroptioninfo"},
                      DamagedColours{"NotAnObject", R"([ { "coloroptioninfo" : {} } ])"},
                      DamagedColours{"InfoNotAnObject", R"({ "coloroptioninfo" : [ 1, 2 ] })"},
                      DamagedColours{"Binary", std::string("\x00\x01\xff\xfe{\"", 6)}),
    [](const ::testing::TestParamInfo<DamagedColours>& info) { return std::string(info.param.name); });

// An empty file is not treated as damaged: the default replaces it with no notice, and nothing is
// kept aside.
TEST_F(ColorPickerFile, EmptyFileTakesTheDefaultUnsaid)
{
    Seed("");
    auto wnd = Open();
    EXPECT_EQ(UserDoc(), Default());
    EXPECT_TRUE(user_notices::Take().empty());
    EXPECT_FALSE(std::filesystem::exists(File() + ".unreadable-1"));
}

// A damaged file that cannot be moved stays as it is: the picker shows the default, a picked
// colour is not saved over the file, and the user is told once however often the picker opens.
TEST_F(ColorPickerFile, UnmovableDamagedFileIsLeftNeverWrittenAndSaidOnce)
{
    // A truncated document, cut off inside a key, so that parsing fails.
    const std::string damaged = R"({ "coloroptioninfo" : { "palletDialogcollectcoloroption" : [ { "col)";
    Seed(damaged);
    // A read-only bind mount stops both the rename and the write. Where mounting is not possible,
    // the test is skipped rather than failed.
    test_support::FolderMount readOnly = test_support::FolderMount::ReadOnly(Folder());
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    {
        auto wnd = Open();
        EXPECT_EQ(wnd->GetPresetIndex(), Default()["coloroptioninfo"]["palletDialogcoloroption_selectitem"].asInt());
        PickIntoSlot3(*wnd);
        // The picked colour is still the window's result even though saving it failed.
        EXPECT_EQ(wnd->GetColor(), 0xFF123456u);
    }
    auto again = Open();
    // Both opens together raise just the one "file_left_text" notice.
    const std::vector<UserNotice> told{{L"file_left_text", {W8(File())}}};
    EXPECT_EQ(user_notices::Take(), told);
    EXPECT_EQ(Read(File()), damaged);
    // Writable again, a save keeps the file aside before writing.
    ASSERT_TRUE(readOnly.SetReadOnly(false));
    PickIntoSlot3(*again);
    EXPECT_EQ(Read(File() + ".unreadable-1"), damaged);
    EXPECT_EQ(UserDoc()["coloroptioninfo"]["palletDialogcollectcoloroption"][3]["color"].asString(), "FF123456");
}

// The picker's folder refusing writes (read-only, or a full disk): a preset or a collected colour
// chosen is told once per action, with the file named, and the file keeps its bytes.
class ColourChoicesNotSaved : public ColorPickerFile,
                              public ::testing::WithParamInterface<test_support::RefusingFolder::Kind> {};

TEST_P(ColourChoicesNotSaved, ToldOncePerActionAndTheFileKeepsItsBytes)
{
    test_support::RefusingFolder folder(GetParam(), Folder());
    if (!folder.Ok()) GTEST_SKIP() << "cannot mount a small disk here";
    // The file is seeded with the shipped default's own bytes, so "mine" is a known content to
    // compare against after each refused save.
    const std::string mine = Read(root + "/prog/DefaultData/color_option_info.config");
    Seed(mine);
    auto wnd = Open();
    // The folder still accepts writes at this point, so opening must raise no notice. Refuse() is
    // only called after the load.
    ASSERT_TRUE(user_notices::Take().empty());
    if (!folder.Refuse()) GTEST_SKIP() << "cannot make the folder refuse writes here";

    const std::vector<UserNotice> told{{L"color_save_erro_text", {W8(File())}}};
    {
        // Notices are grouped by user action. Within one action, the first refused save raises the
        // notice and later ones stay quiet.
        user_notices::UserAction action;
        Option(*wnd, L"color_option_7")->Selected(true);
        const std::vector<UserNotice> now = user_notices::Take();
        EXPECT_EQ(now, told);
        ASSERT_EQ(now.size(), 1u);
        // Resolves the notice's text id through the resource manager and fills in its arguments,
        // checking the sentence the user actually sees.
        const std::wstring text = CResourceManager::GetInstance()->GetText(now[0].textId.c_str());
        EXPECT_EQ(user_notices::Compose(text, now[0].args),
                  L"The colour picker's colours could not be saved to " + W8(File()) + L".");
        // More choices within the same action: nothing more.
        Option(*wnd, L"color_option_3")->Selected(true);
        PickIntoSlot3(*wnd);
        EXPECT_TRUE(user_notices::Take().empty());
    }
    // Leaving the action's scope must not flush anything to disk, so the file keeps its bytes.
    EXPECT_EQ(Read(File()), mine);
    // Each later action is told again: a preset, then a colour picked into the collected slot.
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"a preset", [&] { Option(*wnd, L"color_option_5")->Selected(true); }},
        {"a collected colour", [&] { PickIntoSlot3(*wnd); }},
    };
    for (const auto& [what, act] : actions) {
        SCOPED_TRACE(what);
        user_notices::UserAction action;
        act();
        EXPECT_EQ(user_notices::Take(), told);
        EXPECT_EQ(Read(File()), mine);
    }

    // Writable again: the next choice is saved and says nothing.
    ASSERT_TRUE(folder.Allow());
    {
        user_notices::UserAction action;
        Option(*wnd, L"color_option_2")->Selected(true);
    }
    EXPECT_TRUE(user_notices::Take().empty());
    const Json::Value info = UserDoc()["coloroptioninfo"];
    EXPECT_EQ(info["palletDialogcoloroption_selectitem"].asInt(), 2);
    // The collected slot still selected took the preset's colour, and was saved with it.
    char preset[9];
    std::snprintf(preset, sizeof preset, "%08X", static_cast<unsigned>(Option(*wnd, L"color_option_2")->GetBkColor()));
    // Slot 3 is still selected from the earlier pick, so choosing preset 2 also copied that
    // preset's colour into it and marked it filled with "1".
    EXPECT_EQ(info["palletDialogcollectcoloroption"][3]["color"].asString(), preset);
    EXPECT_EQ(info["palletDialogcollectcoloroption"][3]["UserData"].asString(), "1");
}

// The two fault kinds run as separate tests, named "ReadOnly" and "FullDisk".
INSTANTIATE_TEST_SUITE_P(Faults, ColourChoicesNotSaved,
                         ::testing::Values(test_support::RefusingFolder::Kind::readOnly,
                                           test_support::RefusingFolder::Kind::full),
                         [](const ::testing::TestParamInfo<test_support::RefusingFolder::Kind>& info) {
                             return info.param == test_support::RefusingFolder::Kind::readOnly ? "ReadOnly"
                                                                                                : "FullDisk";
                         });

// One typed component: the edit's name, the text entered, the text expected after the commit, and
// the whole colour that results.
struct EditCase {
    const wchar_t* edit;
    const wchar_t* typed;
    const wchar_t* shown;
    DWORD color;
};

TEST_F(ColorPicker, TypedComponentsClampToTheByteAtBothEnds)
{
    // All cases start from 0xFF102030. Green 300 clamps to 255, giving 0xFF10FF30. Green -1 clamps
    // to 0, giving 0xFF100030. An empty blue reads as 0, giving 0xFF102000. Red 200 is in range
    // and becomes 0xC8, giving 0xFFC82030.
    const EditCase cases[] = {
        {L"color_edit_g", L"300", L"255", 0xFF10FF30},
        {L"color_edit_g", L"-1", L"0", 0xFF100030},
        {L"color_edit_b", L"", L"0", 0xFF102000},
        {L"color_edit_r", L"200", L"200", 0xFFC82030},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.edit << " " << c.typed);
        // A fresh window for each case stops one case's edit from carrying over into the next.
        auto wnd = Open(0xFF102030);
        CControlUI* edit = Find(*wnd, c.edit);
        edit->SetText(c.typed);
        // The value is only read and clamped when the edit loses focus, so setting the text alone
        // changes nothing.
        wnd->m_pm.SendNotify(edit, DUI_MSGTYPE_KILLFOCUS);
        EXPECT_EQ(edit->GetText().Str(), c.shown);
        EXPECT_EQ(wnd->GetColor(), c.color);
        EXPECT_EQ(Find(*wnd, L"color_show_btn")->GetBkColor(), c.color);
    }
}

TEST_F(ColorPicker, SelectedCollectedSlotTakesThePickedColourAndIsSaved)
{
    {
        // Picking 0xFF123456 gives green 0x34 (52) and blue 0x56 (86). In the saved slots,
        // UserData "1" marks a filled slot and "" an empty one.
        auto wnd = Open();
        Option(*wnd, L"collect_color_option_3")->Selected(true);
        auto* palette = static_cast<CColorPaletteUI*>(Find(*wnd, L"Pallet")->GetInterface(DUI_CTR_COLORPALETTE));
        palette->SetSelectColor(0xFF123456);
        wnd->m_pm.SendNotify(palette, L"colorchanged");
        EXPECT_EQ(wnd->GetColor(), 0xFF123456u);
        EXPECT_EQ(Find(*wnd, L"color_edit_g")->GetText().Str(), L"52");
        const Json::Value info = UserDoc()["coloroptioninfo"];
        EXPECT_EQ(info["palletDialogcollectcoloroption"][3]["color"].asString(), "FF123456");
        EXPECT_EQ(info["palletDialogcollectcoloroption"][3]["UserData"].asString(), "1");
        EXPECT_EQ(info["palletDialogcollectcoloroption"][2]["UserData"].asString(), "");
        EXPECT_EQ(info["palletDialogcollectcoloroption_selectitem"].asInt(), 3);
        // The preset half is kept as read.
        EXPECT_EQ(info["palletDialogcoloroption"][0]["color"].asString(), "FFFF0000");
    }
    // The saved collected index of 3 does not come back as a selection: on reopening, nothing is
    // selected, but slot 3 keeps its colour and its filled mark.
    auto again = Open();
    EXPECT_EQ(again->GetCollectedIndex(), -1);
    COptionUI* slot = Option(*again, L"collect_color_option_3");
    EXPECT_FALSE(slot->IsSelected());
    EXPECT_EQ(slot->GetBkColor(), 0xFF123456u);
    EXPECT_EQ(slot->GetUserData().Str(), L"1");
    // A filled slot chosen shows its colour, which "okbtn" then returns.
    slot->Selected(true);
    EXPECT_EQ(Find(*again, L"color_show_btn")->GetBkColor(), 0xFF123456u);
    EXPECT_EQ(Find(*again, L"color_edit_b")->GetText().Str(), L"86");
}

TEST_F(ColorPicker, MalformedCollectedColoursLeaveTheirSlotsEmpty)
{
    // Slot 0's colour has only seven hex digits and slot 1's colour is a number, so both are
    // rejected. Slot 2 shows that a valid entry after them still loads.
    std::filesystem::create_directories(root + "/data/Dodaruvuri");
    std::ofstream(UserFile("color_option_info.config"))
        << R"({"coloroptioninfo":{"palletDialogcollectcoloroption":[)"
           R"({"color":"FF12345","UserData":"1"},{"color":7,"UserData":"1"},{"color":"FFABCDEF","UserData":"1"}]}})";
    auto wnd = Open();
    EXPECT_EQ(Option(*wnd, L"collect_color_option_0")->GetUserData().Str(), L"");
    EXPECT_EQ(Option(*wnd, L"collect_color_option_1")->GetUserData().Str(), L"");
    EXPECT_EQ(Option(*wnd, L"collect_color_option_2")->GetBkColor(), 0xFFABCDEFu);
}

// A preset number no int can hold is passed over as any other unusable value, not a stop.
TEST_F(ColorPicker, PresetChoiceBeyondTheIntRangeIsPassedOver)
{
    std::filesystem::create_directories(root + "/data/Dodaruvuri");
    // Both numbers lie outside the 32-bit int range of ±2147483647. EXPECT_NO_THROW makes a
    // throwing read fail this case alone, and the index must then fall within the swatch count.
    for (const char* number : {"3000000000", "-3000000000"}) {
        SCOPED_TRACE(number);
        std::ofstream(UserFile("color_option_info.config"))
            << R"({"coloroptioninfo":{"palletDialogcoloroption_selectitem":)" << number << "}}";
        int index = -1;
        EXPECT_NO_THROW(index = Open()->GetPresetIndex());
        EXPECT_GE(index, 0);
        EXPECT_LT(index, shell::CColorSelectWnd::kSwatches);
    }
}

TEST_F(ColorPicker, PresetChoiceIsSavedAndReadBack)
{
    {
        // The block closes the first window, so the check below reads the saved index through a
        // fresh window.
        auto wnd = Open();
        Option(*wnd, L"color_option_7")->Selected(true);
        // Choosing a preset sets the result to that swatch's own background colour.
        EXPECT_EQ(wnd->GetColor(), Option(*wnd, L"color_option_7")->GetBkColor());
        EXPECT_EQ(UserDoc()["coloroptioninfo"]["palletDialogcoloroption_selectitem"].asInt(), 7);
    }
    EXPECT_EQ(Open()->GetPresetIndex(), 7);
}

TEST_F(ColorPicker, ResultsOfTheButtonsAndTheSystemClose)
{
    struct Case {
        const wchar_t* click;  // null: Alt+F4
        UINT result;
    };
    // OK returns 1, while "later", "close" and the system close all return 0.
    for (const Case& c : {Case{L"okbtn", 1}, Case{L"laterbtn", 0}, Case{L"closebtn", 0}, Case{nullptr, 0}}) {
        auto wnd = Open(0xFF010203);
        // The shown swatch is set apart from the colour Open passed in, which shows that OK
        // returns the shown colour.
        Find(*wnd, L"color_show_btn")->SetBkColor(0xFF0A0B0C);
        // Queues the click or the close for the driver to perform while ShowModal runs its loop.
        driver.Then([&] {
            if (c.click) ModalDriver::Click(wnd.get(), c.click);
            else PostMessageW(wnd->GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(wnd->ShowModal(), c.result);
        if (c.result == 1) {
            EXPECT_EQ(wnd->GetColor(), 0xFF0A0B0Cu);
        }
        // Ending the modal loop must not post a quit to the test's thread.
        EXPECT_FALSE(QuitPosted());
    }
}

// A skin with only an OK button and no "Pallet" control.
class PickerWithoutPalette : public CColorSelectWnd {
public:
    CDuiString GetSkinFile() override
    {
        return L"<Window size=\"200,100\"><VerticalLayout><Button name=\"okbtn\"/></VerticalLayout></Window>";
    }
};

TEST_F(ColorPicker, WithoutAPaletteOkAnswersTwo)
{
    PickerWithoutPalette wnd;
    ASSERT_NE(wnd.Create(nullptr, L"PalletDialog", duistyle::kPopup | duistyle::kVisible, duistyle::kExToolWindow),
              nullptr);
    driver.Then([&] { ModalDriver::Click(&wnd, L"okbtn"); });
    // With no palette present, OK returns 2 rather than 1.
    EXPECT_EQ(wnd.ShowModal(), 2u);
}

TEST_F(ColorPicker, DpiSetterOnItsOwnManager)
{
    auto wnd = Open();
    // The capture starts after Open, so the SetDPI(96) inside Open leaves no trace.
    trace::Capture traces;
    wnd->SetDPI(120);
    EXPECT_EQ(wnd->m_pm.GetDPI(), 120);
    // 100 is refused: the DPI falls back to 96, not to the previous 120, and one error is traced.
    // The later SetDPI(96) is accepted without a trace, which leaves exactly one line.
    wnd->SetDPI(100);
    EXPECT_EQ(wnd->GetDPI(), 96);
    EXPECT_EQ(wnd->m_pm.GetDPI(), 96);
    wnd->SetDPI(96);
    ASSERT_EQ(traces.Lines().size(), 1u);
    EXPECT_EQ(traces.Lines()[0], L"SET_WND DPI SET ERROR");
}

// A window opened on a large monitor takes its scale after it was made at its layout's size: it
// grows with its layout, or the buttons at its lower right fall outside it.
TEST_F(ColorPicker, WindowGrowsAndShrinksWithItsScale)
{
    auto wnd = Open();
    const auto size = [&] {
        RECT rc{};
        GetWindowRect(wnd->GetHWND(), &rc);
        return std::make_pair(static_cast<int>(rc.right - rc.left), static_cast<int>(rc.bottom - rc.top));
    };
    // 144 DPI is 1.5 times 96, so 800 by 572 grows to 1200 by 858. Going back to 96 restores the
    // layout's own size.
    wnd->SetDPI(144);
    EXPECT_EQ(size(), std::make_pair(1200, 858));
    wnd->SetDPI(96);
    EXPECT_EQ(size(), std::make_pair(800, 572));
}

// ---- audio-light window

class AudioLightWindow : public SecondaryWindows {
protected:
    static shell::AudioLightStyles Styles(int style)
    {
        // Group g gets the name "group g" and the levels (g, g+1, g+5). For example, group 2 gets
        // 2, 3 and 7.
        shell::AudioLightStyles s;
        s.style = static_cast<std::uint8_t>(style);
        for (int g = 0; g < 4; ++g) {
            s.names[g] = (L"group " + std::to_wstring(g)).c_str();
            s.colors[g] = {static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g + 1),
                           static_cast<std::uint8_t>(g + 5)};
        }
        return s;
    }
    void Open(MusicWnd& wnd, int style)
    {
        // Unlike the picker's Open, this helper returns void, so ASSERT_NE can stop the test when
        // creation fails.
        ASSERT_NE(wnd.Create(nullptr, L"  ", duistyle::kPopup | duistyle::kVisible, duistyle::kExToolWindow, 0, 0, 369,
                             276),
                  nullptr);
        wnd.SetDPI(96);
        // The styles are applied at 96 DPI before the first render, so that the first layout shows
        // them.
        wnd.SetAudioLightStyles(Styles(style));
        static_cast<CUIHostOffscreen*>(wnd.GetHost())->Render();
    }
    static CSliderUI* Slider(MusicWnd& w, const wchar_t* name)
    {
        return static_cast<CSliderUI*>(w.m_pm.FindControl(name)->GetInterface(DUI_CTR_SLIDER));
    }
    static COptionUI* Tab(MusicWnd& w, int n)
    {
        // Tabs are numbered from 1 while styles count from 0: tab n shows style n-1.
        return static_cast<COptionUI*>(
            w.m_pm.FindControl((L"audio_select_tab" + std::to_wstring(n)).c_str())->GetInterface(DUI_CTR_OPTION));
    }
    static std::array<int, 3> Levels(MusicWnd& w)
    {
        return {Slider(w, L"audio_r_slider")->GetValue(), Slider(w, L"audio_g_slider")->GetValue(),
                Slider(w, L"audio_b_slider")->GetValue()};
    }
    // A single window per test, destroyed together with the fixture.
    MusicWnd wnd;
};

TEST_F(AudioLightWindow, OpensOnTheStoredStyleAndFollowsTheTabs)
{
    // Style 2 selects tab 3, and the sliders show group 2's levels of 2, 3 and 7. Name edits are
    // also numbered from 1, so "audio_edit_name4" holds group 3's name.
    Open(wnd, 2);
    EXPECT_TRUE(Tab(wnd, 3)->IsSelected());
    EXPECT_EQ(Levels(wnd), (std::array<int, 3>{2, 3, 7}));
    EXPECT_EQ(Slider(wnd, L"audio_g_slider")->GetMaxValue(), 9);
    EXPECT_EQ(wnd.m_pm.FindControl(L"audio_edit_name4")->GetText().Str(), L"group 3");
    // Switching to tab 4 loads group 3's levels of 3, 4 and 8, and makes 3 the stored style.
    Tab(wnd, 4)->Selected(true);
    EXPECT_EQ(Levels(wnd), (std::array<int, 3>{3, 4, 8}));
    EXPECT_EQ(wnd.GetAudioLightStyles().style, 3);
}

TEST_F(AudioLightWindow, SliderWithNoTabSelectedChangesGroupZero)
{
    // Style 7 matches none of the four tabs, so none is selected.
    Open(wnd, 7);
    for (int n = 1; n <= 4; ++n) EXPECT_FALSE(Tab(wnd, n)->IsSelected());
    CSliderUI* g = Slider(wnd, L"audio_g_slider");
    g->SetValue(6);
    wnd.m_pm.SendNotify(g, DUI_MSGTYPE_VALUECHANGED);
    // With no tab selected, a slider change goes to group 0. Group 1's green keeps its initial 1+1
    // = 2.
    EXPECT_EQ(wnd.GetAudioLightStyles().colors[0].green, 6);
    EXPECT_EQ(wnd.GetAudioLightStyles().colors[1].green, 2);
}

TEST_F(AudioLightWindow, EmptiedNameTakesTheGroupsDefault)
{
    Open(wnd, 0);
    // Edit 3 holds group index 2. Emptying it and losing focus puts that group's built-in name
    // into both the styles and the edit.
    CControlUI* edit = wnd.m_pm.FindControl(L"audio_edit_name3");
    edit->SetText(L"");
    wnd.m_pm.SendNotify(edit, DUI_MSGTYPE_KILLFOCUS);
    EXPECT_EQ(wnd.GetAudioLightStyles().names[2].Str(), L"第三组");
    EXPECT_EQ(edit->GetText().Str(), L"第三组");
    // A name that is not empty is stored exactly as typed.
    edit = wnd.m_pm.FindControl(L"audio_edit_name1");
    edit->SetText(L"Bass");
    wnd.m_pm.SendNotify(edit, DUI_MSGTYPE_KILLFOCUS);
    EXPECT_EQ(wnd.GetAudioLightStyles().names[0].Str(), L"Bass");
}

TEST_F(AudioLightWindow, ResultsOfTheButtonsAndTheSystemClose)
{
    struct Case {
        const wchar_t* click;
        UINT result;
    };
    // This window has no "later" button: OK returns 1, while "close" and the system close return
    // 0.
    for (const Case& c : {Case{L"okbtn", 1}, Case{L"closebtn", 0}, Case{nullptr, 0}}) {
        MusicWnd w;
        Open(w, 1);
        driver.Then([&] {
            if (c.click) ModalDriver::Click(&w, c.click);
            else PostMessageW(w.GetHWND(), WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        EXPECT_EQ(w.ShowModal(), c.result);
        EXPECT_FALSE(QuitPosted());
    }
}

// A skin with two tabs and one name edit but no sliders.
class MusicWithoutSliders : public MusicWnd {
public:
    CDuiString GetSkinFile() override
    {
        return L"<Window size=\"200,100\"><VerticalLayout><Option name=\"audio_select_tab1\" group=\"g\"/>"
               L"<Option name=\"audio_select_tab2\" group=\"g\"/><Edit name=\"audio_edit_name1\"/></VerticalLayout></Window>";
    }
};

TEST_F(AudioLightWindow, MissingControlsMakeTheirStepsDoNothing)
{
    MusicWithoutSliders w;
    // Created without an explicit size, so the skin's own 200 by 100 applies.
    ASSERT_NE(w.Create(nullptr, L"  ", duistyle::kPopup | duistyle::kVisible, duistyle::kExToolWindow), nullptr);
    w.SetAudioLightStyles(Styles(1));
    static_cast<CUIHostOffscreen*>(w.GetHost())->Render();
    // Names are still filled in without the sliders, with edit 1 showing group 0's name.
    EXPECT_EQ(w.m_pm.FindControl(L"audio_edit_name1")->GetText().Str(), L"group 0");
    // In the full window, selecting tab 1 would make the style 0. Here that step does nothing, and
    // the style stays at 1.
    static_cast<COptionUI*>(w.m_pm.FindControl(L"audio_select_tab1")->GetInterface(DUI_CTR_OPTION))->Selected(true);
    EXPECT_EQ(w.GetAudioLightStyles().style, 1);
}

}  // namespace
