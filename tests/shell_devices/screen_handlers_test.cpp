// The mouse screen editor driven from the main window: the real mouse page on the simulated
// mouse's receiver, its editor reached through the main window's notifications and messages.
#include <cwchar>
#include <filesystem>
#include <fstream>

#include "device_io/ProfileValue.h"
#include "devices/mouse/screen/ScreenEditor.h"
#include "devices/mouse/screen/ScreenFrameFile.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UILayouts.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UIMenu.h"
#include "platform/win32/localtime.h"
#include "shell/modal_driver.h"
#include "shell_devices/sim_pages.h"

namespace {

using namespace shell_devices;
namespace fs = std::filesystem;

// A lit cell with red 255, as the tests below read it back through the lit and red fields after
// copying it into a canvas or frame.
constexpr ScreenPixel kRed{255, 0, 0, 0, 1};

// Fixture that runs each test on the simulated mouse with a fixed wall clock. It also has helpers
// that press controls, read back the command reports the receiver took, and read or write the
// user's frame file.
class ScreenHandlers : public SimulatedMouse {
protected:
    void SetUp() override
    {
        // The clock is replaced before the base SetUp runs and the previous source is kept.
        // TearDown puts it back only after the base teardown, so every step between sees the same
        // fixed time. The 14:07 given here is what the clock test later expects on the label and
        // in the clock report.
        m_previousClock = localtime_source::Set([] {
            SYSTEMTIME t{};
            t.wYear = 2026, t.wMonth = 12, t.wDay = 13, t.wHour = 14, t.wMinute = 7;
            return t;
        });
        SimulatedMouse::SetUp();
        // If the base setup failed there may be no usable mouse page, so the device steps below
        // are skipped.
        if (HasFatalFailure()) return;
        // The mouse shows its screen over the receiver: the page as the program binds it there.
        mouse->GetCommandTransport().SetProtocolMode(2);
        mouse->OnDeviceOpened();
        mouse->StopLightThread();
        firmware = Simulator().firmwareAs<sim::models::MouseFirmware>(receiver);
        // Traffic from opening the device is dropped here, so Sent() counts only reports caused by
        // the test's own actions.
        Simulator().clearTraffic(receiver);
    }
    void TearDown() override
    {
        SimulatedMouse::TearDown();
        localtime_source::Set(m_previousClock);
    }

    // Command reports the receiver took since the last clear.
    std::vector<Bytes> Sent() const
    {
        std::vector<Bytes> reports;
        for (const sim::TrafficRecord& r : Simulator().traffic(receiver)) {
            // Only output reports longer than 8 bytes with a first byte of 4 are kept, so shorter
            // reports and other kinds of traffic are left out of every count and comparison.
            if (r.kind == sim::ReportKind::Output && r.bytes.size() > 8 && r.bytes[0] == 4) reports.push_back(r.bytes);
        }
        return reports;
    }
    std::vector<int> SentCommands() const
    {
        std::vector<int> out;
        // Byte 3 is the byte the tests compare against command values such as 0x36 and 0xAA.
        for (const Bytes& r : Sent()) out.push_back(r[3]);
        return out;
    }
    void WriteUserFrames(const std::vector<screenfile::FrameData>& frames)
    {
        // The editor loads this file when the Screen tab opens. That is how a test gives the board
        // a known frame list, for example three frames with cell 1 lit in the first.
        ASSERT_EQ(0, screenfile::WriteScreenFrameFile(UserFile(), frames));
    }
    fs::path UserFile() { return profile_value::ToFsPath(mouse->GetUserFolder() + L"ScreenFrame.json"); }
    void Click(const wchar_t* name)
    {
        CControlUI* c = Find(name);
        ASSERT_NE(c, nullptr) << WideToUtf8(name);
        // The control is reached by name and the notification goes through the main window's
        // notify path, as a real press would.
        Send(c, L"click");
    }
    void Choose(const wchar_t* combo, int item)
    {
        auto* c = Find<CComboUI>(combo);
        ASSERT_NE(c, nullptr) << WideToUtf8(combo);
        // The selection is set first and the itemselect notification is then sent here, so the
        // main window's handler reads the item just chosen.
        c->SelectItem(item, false, false);
        Send(c, L"itemselect");
    }
    void OpenScreenTab() { Send(Find(L"screen_Op_tab"), L"selectchanged"); }
    // The board's window lies over its place in the page.
    void ExpectBoardInItsPlace(HWND board)
    {
        RECT shown{};
        GetWindowRect(board, &shown);
        RECT main{};
        GetWindowRect(wnd->GetHWND(), &main);
        const RECT place = Find(L"screen_draw_place")->GetPos();
        EXPECT_EQ(shown.left - main.left, place.left);
        EXPECT_EQ(shown.top - main.top, place.top);
    }
    // The Screen tab opened on the drawing page and laid out, its board shown.
    void OpenShownBoard(CUIHostOffscreen*& host, HWND& board)
    {
        // The page number is set before the tab opens. The host is rendered so the layout
        // positions the board before its visibility is checked.
        mouse->SetFunctionPage(9);
        OpenScreenTab();
        ASSERT_NE(Board(), nullptr);
        host = static_cast<CUIHostOffscreen*>(wnd->GetHost());
        host->Render();
        board = Board()->GetHWND();
        ASSERT_TRUE(IsWindowVisible(board));
    }
    CScreenEditor& Editor() { return mouse->ScreenEditor(); }
    ScreenWnd* Board() { return Editor().GetScreenWnd(); }
    // Index of the page shown under the Screen tab: 0 for the frame tools and 1 after the upload
    // option is clicked, as the first test checks.
    int FunctionPage() { return Find<CTabLayoutUI>(L"screen_function_switch")->GetCurSel(); }
    std::string TempFile(const char* name) const { return root + "/" + name; }
    std::wstring TempPath(const char* name) const { return Utf8ToWide(TempFile(name).c_str()); }

    std::shared_ptr<sim::models::MouseFirmware> firmware;

private:
    localtime_source::Source m_previousClock;
};

TEST_F(ScreenHandlers, ScreenTabOpensOneListedBoardShowingTheFirstFrame)
{
    // Other pages, or none, get no board.
    pages.current = nullptr;
    OpenScreenTab();
    AddPage(1);
    OpenScreenTab();
    // Both attempts, with no current page and with a non-mouse page current, leave the window's
    // board list empty.
    EXPECT_TRUE(wnd->ScreenWindows().empty());

    pages.current = mouse;
    screenfile::FrameData first = screenfile::FrameData::Empty();
    // Only cell 1 of the first frame is lit. Finding it lit and red on the board shows the board
    // opened on frame 0 of the file.
    first.cells[1] = kRed;
    WriteUserFrames({first, screenfile::FrameData::Empty(), screenfile::FrameData::Empty()});
    OpenScreenTab();
    ScreenWnd* board = Board();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(wnd->ScreenWindows(), std::vector<ScreenWnd*>{board});
    EXPECT_EQ(Find(L"frame_count_label")->GetText().Str(), L"3");
    EXPECT_EQ(board->Canvas()[1].lit, 1u);
    EXPECT_EQ(board->Canvas()[1].red, 255);
    // A fresh board has nothing to undo.
    EXPECT_FALSE(Find(L"screen_undo_btn")->IsEnabled());

    // The second time keeps the board and its frames; only the function tab goes back to 0.
    Click(L"uploading_option");
    EXPECT_EQ(FunctionPage(), 1);
    Click(L"frame_option");
    EXPECT_EQ(FunctionPage(), 0);
    Click(L"uploading_option");
    // The tab is reopened while the upload page is shown, to check that reopening resets the
    // function page.
    OpenScreenTab();
    EXPECT_EQ(Board(), board);
    EXPECT_EQ(wnd->ScreenWindows(), std::vector<ScreenWnd*>{board});
    EXPECT_EQ(Editor().GetFrameCount(), 3);
    EXPECT_EQ(FunctionPage(), 0);
    // The options name the page shown: "Upload" does not stay lit over the frame tools.
    EXPECT_TRUE(Find<COptionUI>(L"frame_option")->IsSelected());
    EXPECT_FALSE(Find<COptionUI>(L"uploading_option")->IsSelected());
}

TEST_F(ScreenHandlers, BoardsHiddenWhileNoDeviceIsShownStayHiddenUntilShownAgain)
{
    CUIHostOffscreen* host = nullptr;
    HWND board = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenShownBoard(host, board));
    wnd->ShowScreenWindows(false);
    EXPECT_FALSE(IsWindowVisible(board));
    // A new layout of the page or a new monitor scale does not bring it back over the notice.
    Find(L"screen_draw_place")->NeedParentUpdate();
    host->Render();
    wnd->ApplyMonitorDpi();
    host->Render();
    EXPECT_FALSE(IsWindowVisible(board));
    EXPECT_EQ(Board()->GetHWND(), board) << "the board and its drawing are kept";
    wnd->ShowScreenWindows(true);
    host->Render();
    EXPECT_TRUE(IsWindowVisible(board));
    ExpectBoardInItsPlace(board);
}

TEST_F(ScreenHandlers, BoardMessagesChangeTheCurrentMouseFrame)
{
    OpenScreenTab();
    ASSERT_NE(Board(), nullptr);
    const HWND main = wnd->GetHWND();
    // The editor's own frame buffer, read directly to see what each message changes.
    ScreenPixel* frame = Editor().Frame(0)->GetFrame();

    // wParam 1 and lParam x=2, y=3. The frame is 320 cells wide, so the cell changed is 3 * 320 +
    // 2 = 962.
    SendMessageW(main, shell::WM_SCREEN_SET_PIXEL, 1, MAKELPARAM(2, 3));
    EXPECT_EQ(frame[3 * 320 + 2].lit, 1u);
    EXPECT_EQ(frame[3 * 320 + 2].red, 255);  // the white pen
    // A position off the screen, from anyone, changes nothing.
    SendMessageW(main, shell::WM_SCREEN_SET_PIXEL, 1, MAKELPARAM(320, 0));
    SendMessageW(main, shell::WM_SCREEN_SET_PIXEL, 1, MAKELPARAM(0, 172));
    EXPECT_EQ(std::count_if(frame, frame + 55040, [](const ScreenPixel& p) { return p.lit != 0; }), 1);

    SendMessageW(main, WM_SCREEN_UNDO_READY, 0, 0);
    EXPECT_TRUE(Find(L"screen_undo_btn")->IsEnabled());

    Board()->Canvas()[7] = kRed;
    // The changed notice copies the whole board canvas into the current frame. Cell 962, set only
    // in the frame, is therefore cleared while canvas cell 7 comes across.
    SendMessageW(main, WM_SCREEN_CHANGED, 0, 0);
    EXPECT_EQ(frame[7].lit, 1u);
    EXPECT_EQ(frame[3 * 320 + 2].lit, 0u);  // the canvas never had that cell

    // With another page current the board's messages reach nothing.
    AddPage(1);
    Board()->Canvas()[8] = kRed;
    SendMessageW(main, WM_SCREEN_CHANGED, 0, 0);
    SendMessageW(main, shell::WM_SCREEN_SET_PIXEL, 1, MAKELPARAM(9, 0));
    EXPECT_EQ(frame[8].lit, 0u);
    EXPECT_EQ(frame[9].lit, 0u);
}

TEST_F(ScreenHandlers, FrameButtonsAndCombosActOnTheEditor)
{
    OpenScreenTab();
    ASSERT_NE(Board(), nullptr);
    // Starting from one frame, two adds make three, and index 2 is the last of them.
    Click(L"add_frame_btn");
    Click(L"add_frame_btn");
    EXPECT_EQ(Find(L"frame_count_label")->GetText().Str(), L"3");
    Send(Find(L"frame_option_2"), L"selectchanged");
    EXPECT_EQ(Editor().GetCurrentFrame(), 2);

    Choose(L"Screen_tool_combo_Select", 1);
    // Combo item 1 maps to tool 0 and size item 2 to brush size 3; the item index is not the value
    // stored.
    EXPECT_EQ(Board()->m_tool, 0);
    Choose(L"Pixel_size_combo_Select", 2);
    EXPECT_EQ(Board()->m_brushSize, 3);

    Board()->Canvas()[0] = kRed;
    Click(L"save_frame_btn");
    std::vector<screenfile::FrameData> saved;
    // Saving writes all three frames, and cell 0 drawn on the board lands in frame 2, the current
    // one.
    ASSERT_EQ(screenfile::ReadScreenFrameFile(UserFile(), saved).status, screenfile::ReadStatus::kOk);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[2].cells[0].lit, 1u);

    // Reversal inverts every cell, so lit cell 0 goes dark and dark cell 1 lights.
    Click(L"reversal_frame_btn");
    EXPECT_EQ(Board()->Canvas()[0].lit, 0u);
    EXPECT_EQ(Board()->Canvas()[1].lit, 1u);
    Click(L"clear_frame_btn");
    EXPECT_EQ(Editor().Frame(2)->GetFrame()[1].lit, 0u);

    Click(L"delete_frame_btn");
    Click(L"delete_frame_btn");
    EXPECT_EQ(Editor().GetFrameCount(), 1);
    // Deleting down to one frame shows no message box.
    EXPECT_TRUE(boxes.empty());
    // The last frame stays, and the user is told.
    Click(L"delete_frame_btn");
    EXPECT_EQ(Editor().GetFrameCount(), 1);
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"delete_erro_text")});
}

TEST_F(ScreenHandlers, PicturesAndVideosGoThroughTheFileDialogs)
{
    OpenScreenTab();
    ASSERT_NE(Board(), nullptr);
    using Filters = std::vector<std::pair<std::wstring, std::wstring>>;
    const Filters pictures{{L"(*.jpg;*.bmp;*.png)", L"*.jpg;*.bmp;*.png"}};
    std::ofstream(TempFile("broken.png")) << "not a picture";
    std::ofstream(TempFile("broken.avi")) << "not a video";

    Board()->Canvas()[5] = kRed;
    // The faked dialog returns this path. It is still set for the import that follows, so the
    // picture just saved is read back.
    chosenPath = TempPath("frame.png");
    Click(L"save_pictrue_btn");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].save);
    EXPECT_EQ(dialogs[0].owner, wnd->GetHWND());
    EXPECT_EQ(dialogs[0].filters, pictures);
    EXPECT_TRUE(fs::exists(TempFile("frame.png")));

    Click(L"clear_frame_btn");
    ASSERT_EQ(Board()->Canvas()[5].lit, 0u);
    Click(L"import_pictrue_btn");
    EXPECT_FALSE(dialogs.back().save);
    EXPECT_EQ(dialogs.back().filters, pictures);
    // After the clear, the red at cell 5 can only have come from the imported picture, and it
    // reaches both the board and frame 0.
    EXPECT_EQ(Board()->Canvas()[5].red, 255);
    EXPECT_EQ(Editor().Frame(0)->GetFrame()[5].red, 255);

    Click(L"add_frame_btn");
    chosenPath = TempPath("frames.avi");
    Click(L"save_gif_btn");
    EXPECT_EQ(dialogs.back().filters, (Filters{{L"(*.avi)", L"*.avi"}}));
    EXPECT_TRUE(fs::exists(TempFile("frames.avi")));
    Click(L"import_gif_btn");
    EXPECT_EQ(dialogs.back().filters, (Filters{{L"Profile Files(*.gif;*.avi)", L"*.gif;*.avi"}}));
    // The two-frame video written above is read back, and the editor still holds two frames
    // afterwards.
    EXPECT_EQ(Editor().GetFrameCount(), 2);
    EXPECT_TRUE(boxes.empty());

    // Unreadable files and unwritable places are told; a cancelled dialog does nothing.
    const struct {
        const char* path;
        const wchar_t* button;
        const wchar_t* text;
    } failures[] = {
        {"broken.png", L"import_pictrue_btn", L"import_erro_text"},
        {"broken.avi", L"import_gif_btn", L"import_erro_text"},
        {"out.unknown", L"save_pictrue_btn", L"export_erro_text"},
        {"out.unknown", L"save_gif_btn", L"export_erro_text"},
        {"", L"import_pictrue_btn", nullptr},
        {"", L"save_gif_btn", nullptr},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.path);
        boxes.clear();
        // An empty path stands for a dialog the user cancelled. Those rows expect no message box
        // at all.
        chosenPath = *f.path ? TempPath(f.path) : L"";
        Click(f.button);
        EXPECT_EQ(BoxTexts(), f.text ? std::vector<std::wstring>{Text(f.text)} : std::vector<std::wstring>{});
    }
    EXPECT_EQ(Editor().GetFrameCount(), 2);
}

TEST_F(ScreenHandlers, ClockAndScreenModeGoToTheMouse)
{
    // The mode needs the board.
    Choose(L"Screen_mode_combo_Select", 2);
    // Without a board open, choosing a mode sends nothing to the mouse.
    EXPECT_TRUE(Sent().empty());

    Click(L"get_localtime_btn");
    // The label shows the fixed clock from SetUp. Reading the local time alone sends no report.
    EXPECT_EQ(Find(L"localtime_label")->GetText().Str(), L"14:07");
    EXPECT_TRUE(Sent().empty());
    Click(L"set_localtime_btn");
    const std::vector<Bytes> clock = Sent();
    ASSERT_EQ(clock.size(), 1u);
    // The 0E and 07 in this report are 14 and 7, the hour and minute of the fixed clock.
    EXPECT_EQ(Hex(Bytes(clock[0].begin() + 3, clock[0].begin() + 12)), "37 02 00 00 00 0E 07 00 00");

    OpenScreenTab();
    // Traffic from opening the tab is dropped, so the command list below holds only the mode
    // write.
    Simulator().clearTraffic(receiver);
    Choose(L"Screen_mode_combo_Select", 2);
    EXPECT_EQ(firmware->screenShown().oledMode, 2);
    // A nonzero mode enables the layout control; mode 0 below disables it again.
    EXPECT_TRUE(Find(L"Screen_Layout_1")->IsEnabled());
    // One settings write: the link checked before each step, the screen block beside the settings.
    EXPECT_EQ(SentCommands(), (std::vector<int>{0xAA, 0x01, 0xAA, 0x06, 0x06, 0x06, 0x06, 0x06, 0x36, 0xAA, 0x02}));
    // Screen block bytes 6 and 7: the mode chosen, the picture count the mouse had.
    for (const Bytes& r : Sent()) {
        if (r[3] == 0x36) {
            EXPECT_EQ(Hex(Bytes(r.begin() + 3, r.begin() + 16)), "36 0D 00 00 00 03 00 02 FF 40 00 02 03");
        }
    }
    Choose(L"Screen_mode_combo_Select", 0);
    EXPECT_EQ(firmware->screenShown().oledMode, 0);
    EXPECT_FALSE(Find(L"Screen_Layout_1")->IsEnabled());
}

TEST_F(ScreenHandlers, UploadButtonsPrepareTheFramesUnderTheBusyLayer)
{
    OpenScreenTab();
    ASSERT_NE(Board(), nullptr);
    // The busy layer is shown only while the frames are prepared: hidden again after each click.
    CControlUI* layer = Add<CControlUI>(L"Screen_uploading");
    Click(L"add_frame_btn");
    Click(L"add_frame_btn");
    Click(L"uploading_frame_btn");
    // With three frames, the single-frame upload sets state 1 and sends one picture, while the
    // all-frames upload sets state 2 and sends all three.
    EXPECT_EQ(mouse->GetUploadState(), 1);
    EXPECT_EQ(firmware->screenShown().oledMode, 0);
    EXPECT_EQ(firmware->screenShown().pictureCount, 1);
    EXPECT_FALSE(layer->IsVisible());

    // The upload state is put back to 0 so the next click starts from the idle state, and again at
    // the end of the test.
    mouse->SetUploadState(0);
    Click(L"uploading_all_frame_btn");
    EXPECT_EQ(mouse->GetUploadState(), 2);
    EXPECT_EQ(firmware->screenShown().pictureCount, 3);
    EXPECT_FALSE(layer->IsVisible());
    EXPECT_TRUE(boxes.empty());
    mouse->SetUploadState(0);
}

TEST_F(ScreenHandlers, WhileFramesGoOutTheEditorTakesNoClicks)
{
    mouse->SetFunctionPage(9);
    OpenScreenTab();
    ASSERT_NE(Board(), nullptr);
    // Rendering gives every control a position, which the hit test below needs.
    static_cast<CUIHostOffscreen*>(wnd->GetHost())->Render();
    // What a press at each button would reach, as the window finds it.
    auto reached = [&](const wchar_t* layout, const wchar_t* button) {
        const RECT rc = Find(button)->GetPos();
        // The centre of the button is hit-tested inside its layout. The button is reached only if
        // nothing else lies over that point.
        const POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        return wnd->m_pm.FindSubControlByPoint(Find(layout), pt) == Find(button);
    };
    const std::pair<const wchar_t*, const wchar_t*> buttons[] = {
        {L"import_layout", L"import_pictrue_btn"},
        {L"screen_function_switch", L"add_frame_btn"},
    };
    // While the uploading tip is shown, neither the import button nor the add-frame button can be
    // reached by a press.
    Editor().ShowUploadingTip(true);
    for (auto [layout, button] : buttons) EXPECT_FALSE(reached(layout, button)) << WideToUtf8(button);
    Editor().ShowUploadingTip(false);
    for (auto [layout, button] : buttons) EXPECT_TRUE(reached(layout, button)) << WideToUtf8(button);
}

TEST_F(ScreenHandlers, PenAndBackgroundColoursComeFromThePicker)
{
    OpenScreenTab();
    ASSERT_NE(Board(), nullptr);
    Board()->Canvas()[0] = kRed;
    ModalDriver driver;
    int pickers = 0;
    auto answer = [&](DWORD colour, const wchar_t* button) {
        // colour and button are copied because this action runs later, when the picker opens,
        // after answer has returned.
        driver.Then([&, colour, button] {
            auto* picker = ModalDriver::Find<WindowImplBase>(L"ColorSelectWnd");
            ASSERT_NE(picker, nullptr);
            ++pickers;
            // Asked again while it is open: nothing.
            Click(L"Pen_Color_Opation");
            static_cast<CUIHostOffscreen*>(picker->GetHost())->Render();
            // The picker reports the colour shown on this button, so setting it chooses the answer
            // before ok or close is pressed.
            picker->m_pm.FindControl(L"color_show_btn")->SetBkColor(colour);
            ModalDriver::Click(picker, button);
        });
    };
    answer(0xFF102030, L"okbtn");
    Click(L"Pen_Color_Opation");
    EXPECT_EQ(Find(L"Pen_Color_Opation")->GetBkColor(), 0xFF102030u);
    // 0xFF102030 becomes pen components 0x10, 0x20 and 0x30.
    EXPECT_EQ((std::array<int, 3>{Board()->m_penColor[0], Board()->m_penColor[1], Board()->m_penColor[2]}),
              (std::array<int, 3>{0x10, 0x20, 0x30}));

    answer(0xFF405060, L"okbtn");
    Click(L"Bkground_Color_Opation");
    EXPECT_EQ(Find(L"Bkground_Color_Opation")->GetBkColor(), 0xFF405060u);
    // Unlit cells take the new background, lit ones keep their colour.
    EXPECT_EQ(Editor().Frame(0)->GetFrame()[1].green, 0x50);
    EXPECT_EQ(Editor().Frame(0)->GetFrame()[0].red, 255);

    answer(0xFF000000, L"closebtn");
    Click(L"Bkground_Color_Opation");
    // Closing the picker leaves the last colour on the button. The window handle is cleared once
    // no picker remains.
    EXPECT_EQ(Find(L"Bkground_Color_Opation")->GetBkColor(), 0xFF405060u);
    EXPECT_EQ(pickers, 3);
    EXPECT_EQ(wnd->m_hColorWnd, nullptr);
}

TEST_F(ScreenHandlers, ProfileResetMakesTheBoardAgainFromTheFile)
{
    WriteUserFrames({screenfile::FrameData::Empty(), screenfile::FrameData::Empty()});
    OpenScreenTab();
    ASSERT_NE(Board(), nullptr);
    // The added frame is not saved, so the reset must go back to the two frames in the file.
    Click(L"add_frame_btn");  // not saved
    Click(L"uploading_option");
    ASSERT_EQ(Editor().GetFrameCount(), 3);

    // The confirmation box is answered with OK, so the reset goes ahead.
    answers = {IDOK};
    Click(L"device_reset_btn");
    ASSERT_NE(Board(), nullptr);
    // The reset rebuilds the board from the file, and the window lists only the new board.
    EXPECT_EQ(wnd->ScreenWindows(), std::vector<ScreenWnd*>{Board()});
    EXPECT_EQ(Editor().GetFrameCount(), 2);
    EXPECT_EQ(Find(L"frame_count_label")->GetText().Str(), L"2");
    EXPECT_EQ(FunctionPage(), 0);
}

TEST_F(ScreenHandlers, BoardStaysInItsPlaceWhenTheMonitorDpiIsApplied)
{
    CUIHostOffscreen* host = nullptr;
    HWND board = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenShownBoard(host, board));
    wnd->ApplyMonitorDpi();
    host->Render();
    EXPECT_TRUE(IsWindowVisible(board));
    ExpectBoardInItsPlace(board);
}

TEST_F(ScreenHandlers, TrayExitDestroysEveryListedBoard)
{
    OpenScreenTab();
    ScreenWnd* first = Board();
    ASSERT_NE(first, nullptr);
    // A second mouse page with its own board.
    CDialogBuilder builder;
    // A second mouse page is built from the same layout and made current. OpenScreenEditor then
    // gives it its own board, so two boards are listed.
    auto* other = dynamic_cast<CJunovaMouseDevice*>(builder.Create(L"XML\\DeviceXml\\mousedevice.xml", nullptr, wnd, &wnd->m_pm));
    ASSERT_NE(other, nullptr);
    Root()->Add(other);
    other->SetModelName(L"mouse2");
    other->SetDeviceKind(2, 0);
    other->InitPage();
    pages.pages.push_back(other);
    pages.current = other;
    wnd->OpenScreenEditor();
    ScreenWnd* second = other->ScreenEditor().GetScreenWnd();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(wnd->ScreenWindows(), (std::vector<ScreenWnd*>{first, second}));
    const HWND windows[] = {first->GetHWND(), second->GetHWND()};

    // The menu command is allocated where the window's handler expects it and named "exit", as the
    // tray menu would send it.
    auto* exit = CPaintManagerUI::NewPtr<MenuCmd>();
    std::wcscpy(exit->szName, L"exit");
    SendMessageW(wnd->GetHWND(), shell::WM_MENU_COMMAND_MSG, reinterpret_cast<WPARAM>(exit), 0);
    EXPECT_TRUE(wnd->ScreenWindows().empty());
    EXPECT_EQ(Board(), nullptr);
    EXPECT_EQ(other->ScreenEditor().GetScreenWnd(), nullptr);
    // Every board window is destroyed, not only hidden, and both editors drop their board.
    for (HWND h : windows) EXPECT_FALSE(IsWindow(h));
}

}  // namespace
