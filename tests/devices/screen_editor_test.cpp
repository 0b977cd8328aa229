// The screen editor on the editor page's own layout, off screen: frames, "ScreenFrame.json",
// canvas commands, pictures and videos, and preparing an upload.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "device_io/JsonFileHelper.h"
#include "device_io_helpers/temp_dir.h"
#include "devices/mouse/screen/ScreenEditor.h"
#include "devices/mouse/screen/ScreenUpload.h"
#include "panels/CustomControls.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIlib.h"
#include "screen_fixture.h"

using namespace screentest;
using screenfile::FrameData;

namespace {

// A file that cannot be opened reads as an empty string, so comparing against a missing file
// compares with "".
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Frame i gets pen red i + 1 and one lit pixel of red i + 1. Count 2 gives
// {"Frame":[{"PenColor":{"Red":1},"Pixel":[{"Red":1,"Flag":1}]},{...2...}]}. Tests read a red byte
// back to tell which file frame landed at which index.
std::string CompactFrames(int count) {
    std::string text = "{\"Frame\":[";
    for (int i = 0; i < count; ++i)
        text += std::string(i ? "," : "") + "{\"PenColor\":{\"Red\":" + std::to_string(i + 1) +
                "},\"Pixel\":[{\"Red\":" + std::to_string(i + 1) + ",\"Flag\":1}]}";
    return text + "]}";
}

// The editor page's own layout is included in an 800 x 700 window and drawn off screen. Its hooks
// point at two scratch folders and record what the editor asks of the program.
class ScreenEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        CDialogBuilder builder;
        CControlUI* root = builder.Create(L"<Window size=\"800,700\"><VerticalLayout>"
                                          L"<Include source=\"XML\\DeviceXml\\mousescreen.xml\"/>"
                                          L"</VerticalLayout></Window>",
                                          nullptr, nullptr, &pm);
        ASSERT_NE(nullptr, root);
        pm.AttachDialog(root);
        host = std::make_unique<CUIHostOffscreen>(pm, 800, 700);
        std::filesystem::create_directories(user.Path());
        // The shipped ScreenFrame.json is copied into the default folder before any test opens the
        // editor. The missing-file and unreadable-file tests compare the user file against this
        // copy.
        std::ofstream(defaults.Path() / "ScreenFrame.json", std::ios::binary)
            << ReadAll(std::string(CORVANE_RES_DIR) + "DefaultData/ScreenFrame.json");
        CScreenEditor::Hooks hooks;
        hooks.manager = &pm;
        // Both folders are given with a trailing '/'.
        hooks.userFolder = [this] { return user.Path().wstring() + L"/"; };
        hooks.defaultFolder = [this] { return defaults.Path().wstring() + L"/"; };
        hooks.frameInterval = [] { return 100; };
        // Each call is recorded as (oled, count) and reported as success with 1.
        hooks.writeScreenSettings = [this](int oled, int count) {
            settings.emplace_back(oled, count);
            return 1;
        };
        // Queued work is stored, and nothing in these tests runs it.
        hooks.postToUi = [this](std::function<void()> work) { posted.push_back(std::move(work)); };
        // Ids come back in brackets, so a test can tell which text id a label was given.
        hooks.translate = [](const wchar_t* id) { return std::wstring(L"[") + id + L"]"; };
        hooks.uploadState = &state;
        editor = std::make_unique<CScreenEditor>(hooks);
    }
    void TearDown() override {
        // Closing comes before the reset, so the board window is closed while the editor object
        // still exists.
        editor->CloseScreenWnd();
        editor.reset();
    }
    // Opens the editor as the main window does when its screen tab is chosen.
    void Open() {
        // The board is created in the parent window at 96 DPI. Frames are then loaded, frame 0 is
        // shown, and the undo and function tab are reset, in that order.
        editor->CreateScreenWnd(parent.Hwnd(), 96);
        ASSERT_NE(nullptr, editor->GetScreenWnd());
        editor->LoadScreenFrames();
        editor->ShowScreenFrame(0);
        editor->ResetScreenUndo();
        editor->ResetScreenFunctionTab();
    }
    std::filesystem::path UserFile() const { return user.Path() / "ScreenFrame.json"; }
    std::vector<FrameData> FileFrames() {
        std::vector<FrameData> frames;
        // The helper flags the test unless the whole file parses, and returns whatever frames were
        // read.
        EXPECT_EQ(screenfile::ReadStatus::kOk, screenfile::ReadScreenFrameFile(UserFile(), frames).status);
        return frames;
    }
    ScreenPixel* Canvas() { return editor->GetScreenWnd()->Canvas(); }
    CControlUI* Find(const wchar_t* name) { return pm.FindControl(name); }

    // This window at the origin, the size of the layout, is the board's parent.
    ParentWindow parent{0, 0, 800, 700};
    CPaintManagerUI pm;
    std::unique_ptr<CUIHostOffscreen> host;
    TempDir user;
    TempDir defaults;
    std::atomic<int> state{0};
    std::vector<std::pair<int, int>> settings;
    std::vector<std::function<void()>> posted;
    std::unique_ptr<CScreenEditor> editor;
};

}  // namespace

// With no user file, the default is copied byte for byte and shows one frame with a white pen and
// a black background. The board window ends up attached to the screen_draw_place placeholder.
TEST_F(ScreenEditorTest, WithoutAUserFileTheDefaultCopyIsWrittenAndShown) {
    Open();
    EXPECT_EQ(ReadAll(defaults.Path() / "ScreenFrame.json"), ReadAll(UserFile()));
    EXPECT_EQ(1, editor->GetFrameCount());
    EXPECT_EQ(0xFFFFFFu, editor->Frame(0)->GetForeColor());
    EXPECT_EQ(0u, editor->Frame(0)->GetBackColor());
    EXPECT_EQ(L"frame_option_0", editor->Frame(0)->GetName().Str());
    EXPECT_EQ(L"1", Find(L"frame_count_label")->GetText().Str());
    auto* place = static_cast<CWndUI*>(Find(L"screen_draw_place"));
    EXPECT_EQ(editor->GetScreenWnd()->GetHWND(), place->GetAttached());
    host->Render();
    host->WritePng((std::string(SCREEN_TEST_OUT_DIR) + "screen_editor_page.png").c_str());  // kept for people to look at
}

// A file with 51 frames loads 50. Frame 49's pen red is 50, which is the top byte of its 0xRRGGBB
// fore colour, hence >> 16. The canvas shows frame 0, whose cell 0 is lit in red 1.
TEST_F(ScreenEditorTest, FramesComeFromTheUserFileAtMostFifty) {
    std::ofstream(UserFile(), std::ios::binary) << CompactFrames(51);
    Open();
    EXPECT_EQ(50, editor->GetFrameCount());
    // The view tab holds one item per frame. The -1 stands for a control that is not a container.
    EXPECT_EQ(50, pm.FindControl(L"screen_view_tab")->GetInterface(L"Container") ? static_cast<CContainerUI*>(Find(L"screen_view_tab"))->GetCount() : -1);
    EXPECT_EQ(50u, editor->Frame(49)->GetForeColor() >> 16);
    EXPECT_EQ(1u, Canvas()[0].lit);
    EXPECT_EQ(1, Canvas()[0].red);
    editor->AddScreenFrame();  // no 51st
    EXPECT_EQ(50, editor->GetFrameCount());
}

// Three frames written by WriteScreenFrameFile exceed kMaxJsonFileBytes. The file still loads
// whole, nothing is set aside (the folder holds one entry) and no notice shows.
TEST_F(ScreenEditorTest, BigStyledFileLoadsWholeAndStaysPut) {
    std::vector<FrameData> frames(3, FrameData::Empty());
    frames[2].cells[7].lit = 1;
    frames[2].cells[7].green = 99;
    ASSERT_EQ(0, screenfile::WriteScreenFrameFile(UserFile(), frames));
    ASSERT_GT(std::filesystem::file_size(UserFile()), kMaxJsonFileBytes);
    Open();
    EXPECT_EQ(3, editor->GetFrameCount());
    EXPECT_EQ(99, editor->Frame(2)->GetFrame()[7].green);
    EXPECT_EQ(1u, user.EntryCount());
    EXPECT_FALSE(Find(L"screen_notice_label")->IsVisible());
}

// Truncated JSON is moved to ScreenFrame.json.unreadable-1 unchanged. The default is copied in its
// place, and the notice shows the frame_file_kept_text id.
TEST_F(ScreenEditorTest, UnparsableUserFileIsKeptAside) {
    std::ofstream(UserFile(), std::ios::binary) << "{\"Frame\":[{";
    Open();
    EXPECT_EQ("{\"Frame\":[{", ReadAll(user.Path() / "ScreenFrame.json.unreadable-1"));
    EXPECT_EQ(ReadAll(defaults.Path() / "ScreenFrame.json"), ReadAll(UserFile()));
    EXPECT_TRUE(Find(L"screen_notice_label")->IsVisible());
    EXPECT_EQ(L"[frame_file_kept_text]", Find(L"screen_notice_label")->GetText().Str());
    EXPECT_EQ(1, editor->GetFrameCount());
}

// The file holds two frames and two more are added in the editor only. Saving frame 3 writes all
// four. Unsaved frame 2 goes in as an empty frame with pen red 0xFF and no lit cell, and frame 1
// keeps pen red 2.
TEST_F(ScreenEditorTest, SavedFramesLandAtTheirOwnIndex) {
    std::ofstream(UserFile(), std::ios::binary) << CompactFrames(2);
    Open();
    editor->AddScreenFrame();
    editor->AddScreenFrame();
    ASSERT_EQ(4, editor->GetFrameCount());
    editor->SelectScreenFrame(3);
    Canvas()[5] = ScreenPixel{7, 8, 9, 0, 1};
    EXPECT_EQ(0, editor->SaveCurrentFrame());
    std::vector<FrameData> frames = FileFrames();
    ASSERT_EQ(4u, frames.size());
    EXPECT_EQ(7, frames[3].cells[5].red);
    EXPECT_EQ(0xFF, frames[2].pen[0]);  // the gap is an empty frame
    EXPECT_EQ(0u, frames[2].cells[0].lit);
    EXPECT_EQ(2, frames[1].pen[0]);

    // Saving frame 2 afterwards replaces only its own slot, so frame 3 keeps its red 7.
    editor->SelectScreenFrame(2);
    Canvas()[6] = ScreenPixel{1, 1, 1, 0, 1};
    EXPECT_EQ(0, editor->SaveCurrentFrame());
    frames = FileFrames();
    ASSERT_EQ(4u, frames.size());
    EXPECT_EQ(1u, frames[2].cells[6].lit);
    EXPECT_EQ(7, frames[3].cells[5].red);

    // The file can no longer be written: the save says so.
    std::filesystem::remove(UserFile());
    // A directory in the file's place makes the write fail. SaveAllFrames returns -1 and the
    // notice gets the frame_save_erro_text id.
    std::filesystem::create_directory(UserFile());
    EXPECT_EQ(-1, editor->SaveAllFrames());
    EXPECT_EQ(L"[frame_save_erro_text]", Find(L"screen_notice_label")->GetText().Str());
}

// Deleting frame 2 of four leaves three and selects frame 0. Old frame 3 (pen red 4) moves to
// index 2 under the name frame_option_2, in the editor and in the file alike.
TEST_F(ScreenEditorTest, DeletingRenamesTheLaterFrames) {
    std::ofstream(UserFile(), std::ios::binary) << CompactFrames(4);
    Open();
    editor->SelectScreenFrame(2);
    EXPECT_EQ(0, editor->DeleteScreenFrame());
    EXPECT_EQ(3, editor->GetFrameCount());
    EXPECT_EQ(0, editor->GetCurrentFrame());
    EXPECT_EQ(L"frame_option_2", editor->Frame(2)->GetName().Str());
    EXPECT_EQ(4u, editor->Frame(2)->GetForeColor() >> 16);
    std::vector<FrameData> frames = FileFrames();
    ASSERT_EQ(3u, frames.size());
    EXPECT_EQ(4, frames[2].pen[0]);
    // Two more deletions succeed, going from 3 to 2 to 1 frames. The last frame cannot be deleted
    // and gives -1.
    EXPECT_EQ(0, editor->DeleteScreenFrame());
    EXPECT_EQ(0, editor->DeleteScreenFrame());
    EXPECT_EQ(-1, editor->DeleteScreenFrame());
}

TEST_F(ScreenEditorTest, InvertSwapsLitAndUnlitCellsEverywhere) {
    std::ofstream(UserFile(), std::ios::binary) << CompactFrames(2);
    Open();
    // Colours are 0xAARRGGBB. Inverting frame 0 unlights cell 0 (lit from the file) in the
    // background blue 5, and lights cell 1 in pen red 0x10. The preview, the on/off map and the
    // saved file all follow.
    editor->SetPenColor(0xFF102030);
    editor->SetBkColor(0xFF000005);
    editor->InvertCanvas();
    EXPECT_EQ(0u, Canvas()[0].lit);
    EXPECT_EQ(5, Canvas()[0].blue);
    EXPECT_EQ(1u, Canvas()[1].lit);
    EXPECT_EQ(0x10, Canvas()[1].red);
    EXPECT_EQ(1u, editor->Frame(0)->GetFrame()[1].lit);  // the preview
    EXPECT_EQ(1, editor->GetScreenWnd()->OnOffMap()[1]);
    EXPECT_EQ(0, editor->SaveCurrentFrame());
    EXPECT_EQ(0x10, FileFrames()[0].cells[1].red);  // the file

    // Inverting every frame flips the canvas' cell 0 back to lit. In frame 1 the newly lit cells
    // take frame 1's own pen red 2, not the pen set while frame 0 was shown.
    editor->InvertAllFrames();
    EXPECT_EQ(1u, Canvas()[0].lit);
    EXPECT_EQ(0u, editor->Frame(1)->GetFrame()[0].lit);
    EXPECT_EQ(1u, editor->Frame(1)->GetFrame()[1].lit);
    EXPECT_EQ(2, editor->Frame(1)->GetFrame()[1].red);  // frame 1's own pen
}

TEST_F(ScreenEditorTest, UndoGoesBackOneStrokeOnly) {
    Open();
    auto* undo = Find(L"screen_undo_btn");
    const ScreenPixel before = Canvas()[0];
    // With nothing drawn yet, undo leaves the canvas as it was.
    editor->UndoCanvas();
    EXPECT_EQ(before.lit, Canvas()[0].lit);
    host->Render();
    ScreenWnd* wnd = editor->GetScreenWnd();
    // The board has an off-screen host of its own, rendered here as well before the click at (1,
    // 1) lights cell 0.
    static_cast<CUIHostOffscreen*>(wnd->GetHost())->Render();
    wnd->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1));
    wnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    editor->CopyCanvasToFrame();
    EXPECT_EQ(1u, Canvas()[0].lit);
    undo->SetEnabled(true);
    // Undoing the stroke unlights cell 0 on the canvas and in the preview, and disables the undo
    // button.
    editor->UndoCanvas();
    EXPECT_EQ(0u, Canvas()[0].lit);
    EXPECT_EQ(0u, editor->Frame(0)->GetFrame()[0].lit);
    EXPECT_FALSE(undo->IsEnabled());
    Canvas()[1] = ScreenPixel{1, 1, 1, 0, 1};
    // Cell 1 was set by hand after the undo. The second undo restores the canvas to its state
    // before the stroke, which clears cell 1 as well.
    editor->UndoCanvas();  // a second undo goes back no further than the first
    EXPECT_EQ(0u, Canvas()[0].lit);
    EXPECT_EQ(0u, Canvas()[1].lit);
}

TEST_F(ScreenEditorTest, PicturesAndVideosFillFrames) {
    Open();
    // OpenCV stores channels as blue, green, red, so the scalar (10, 20, 30) has red 30. Importing
    // a missing file gives -1.
    cv::Mat picture(344, 640, CV_8UC3, cv::Scalar(10, 20, 30));
    ASSERT_TRUE(cv::imwrite((user.Path() / "p.png").string(), picture));
    EXPECT_EQ(0, editor->ImportPicture(user.Wide("p.png")));
    EXPECT_EQ(30, editor->Frame(0)->GetFrame()[100].red);
    EXPECT_EQ(-1, editor->ImportPicture(user.Wide("none.png")));

    for (int i = 0; i < 4; ++i) editor->AddScreenFrame();
    editor->Frame(4)->GetFrame()[0] = ScreenPixel{1, 2, 3, 0, 1};
    const std::vector<cv::Vec3b> palette{cv::Vec3b(10, 20, 30), cv::Vec3b(200, 100, 0), cv::Vec3b(1, 254, 77)};
    // Importing the three-frame GIF from frame 0 fills frames 0 to 2 and leaves the current frame
    // on 2. Frame 4 keeps its hand-set cell and the count stays 5. Frame 1 takes palette entry
    // (200, 100, 0), blue 200, and frame 2 takes (1, 254, 77), green 254.
    user.WriteBytes("three.gif", MakeGif(64, 48, palette, {0, 1, 2}));
    EXPECT_EQ(0, editor->ImportVideo(user.Wide("three.gif")));
    EXPECT_EQ(5, editor->GetFrameCount());
    EXPECT_EQ(2, editor->GetCurrentFrame());
    EXPECT_EQ(200, editor->Frame(1)->GetFrame()[500].blue);
    EXPECT_EQ(254, editor->Frame(2)->GetFrame()[500].green);
    EXPECT_EQ(1, editor->Frame(4)->GetFrame()[0].red);  // kept

    // An 80-frame video is cut at the 50-frame limit, and the current frame ends on 49.
    MakeAvi((user.Path() / "long.avi").string(), "MJPG", 80);
    EXPECT_EQ(0, editor->ImportVideo(user.Wide("long.avi")));
    EXPECT_EQ(50, editor->GetFrameCount());
    EXPECT_EQ(49, editor->GetCurrentFrame());
    EXPECT_EQ(-1, editor->ImportVideo(user.Wide("none.avi")));

    // Each export gives -1 when the target folder does not exist.
    EXPECT_EQ(0, editor->ExportPicture(user.Wide("out.png")));
    EXPECT_EQ(-1, editor->ExportPicture(user.Wide("no/dir/out.png")));
    EXPECT_EQ(0, editor->ExportVideo(user.Wide("out.avi")));
    EXPECT_EQ(-1, editor->ExportVideo(user.Wide("no/dir/out.avi")));
}

TEST_F(ScreenEditorTest, UploadsArePreparedOnTheUiThread) {
    std::ofstream(UserFile(), std::ios::binary) << CompactFrames(3);
    Open();
    // Uploading the current frame sets state to 1 and writes settings (0, 1). Uploading all three
    // frames sets state to 2 and writes (0, 3).
    EXPECT_EQ(0, editor->UploadCurrentFrame());
    EXPECT_EQ(1, state.load());
    ASSERT_EQ(1u, settings.size());
    EXPECT_EQ(std::make_pair(0, 1), settings[0]);
    state = 0;
    editor->Frame(2)->GetFrame()[0] = ScreenPixel{255, 0, 0, 0, 0};
    EXPECT_EQ(0, editor->UploadAllFrames());
    EXPECT_EQ(2, state.load());
    EXPECT_EQ(std::make_pair(0, 3), settings.back());
    // Frame 2's cell 0 has red 255 with its fifth field 0, and still reads back as bytes F8 00 at
    // the start of the frame's kSlotBytes slot.
    const std::uint8_t* buffer = screenupload::ScreenUploadBuffer();
    EXPECT_EQ(0xF8, buffer[2 * screenupload::kSlotBytes]);
    EXPECT_EQ(0x00, buffer[2 * screenupload::kSlotBytes + 1]);
}

TEST_F(ScreenEditorTest, ClosingDestroysTheBoardEvenWithoutItsCombos) {
    Open();
    HWND board = editor->GetScreenWnd()->GetHWND();
    // The tool combo is removed before closing. The board window is still destroyed, the view tab
    // emptied and the placeholder detached.
    CControlUI* combo = Find(L"Screen_tool_combo_Select");
    static_cast<CContainerUI*>(combo->GetParent())->Remove(combo);
    editor->CloseScreenWnd();
    EXPECT_EQ(nullptr, editor->GetScreenWnd());
    EXPECT_FALSE(::IsWindow(board));
    EXPECT_EQ(0, static_cast<CContainerUI*>(Find(L"screen_view_tab"))->GetCount());
    EXPECT_EQ(nullptr, static_cast<CWndUI*>(Find(L"screen_draw_place"))->GetAttached());
}

TEST_F(ScreenEditorTest, ToolsAndFunctionTabs) {
    Open();
    // Tool item 1 sets m_tool 0. m_cursorReload is cleared first, so seeing it set again shows the
    // change asked for a new cursor.
    static_cast<CComboUI*>(Find(L"Screen_tool_combo_Select"))->SelectItem(1, false, false);
    editor->GetScreenWnd()->m_cursorReload = false;
    editor->OnScreenToolChanged();
    EXPECT_EQ(0, editor->GetScreenWnd()->m_tool);
    EXPECT_TRUE(editor->GetScreenWnd()->m_cursorReload);
    // Pixel size item 2 gives a brush size of 3.
    static_cast<CComboUI*>(Find(L"Pixel_size_combo_Select"))->SelectItem(2, false, false);
    editor->OnPixelSizeChanged();
    EXPECT_EQ(3, editor->GetScreenWnd()->m_brushSize);
    // Function 1 switches to the upload tab and moves the selection from the frame option to the
    // uploading option. A reset returns to tab 0.
    editor->SelectScreenFunction(1);
    EXPECT_EQ(1, static_cast<CTabLayoutUI*>(Find(L"screen_function_switch"))->GetCurSel());
    EXPECT_TRUE(static_cast<COptionUI*>(Find(L"uploading_option"))->IsSelected());
    EXPECT_FALSE(static_cast<COptionUI*>(Find(L"frame_option"))->IsSelected());
    editor->ResetScreenFunctionTab();
    EXPECT_EQ(0, static_cast<CTabLayoutUI*>(Find(L"screen_function_switch"))->GetCurSel());
    // The new background reaches canvas cell 0 (green 0xFF) and the preview's background colour,
    // which drops the alpha byte.
    editor->ChangeBkColor(0xFF00FF00);
    EXPECT_EQ(0xFF00FF00u, editor->GetBkColor());
    EXPECT_EQ(0xFF, Canvas()[0].green);
    EXPECT_EQ(0x00FF00u, editor->Frame(0)->GetBackColor());
}
