// The main window's side of the mouse screen editor: opening the board of the current mouse
// page, the editor's buttons and combos, pictures and videos through the file dialogs, the
// pen and background colours, the board's messages, and the boards the window lists.
#include <algorithm>

#include "devices/mouse/JunovaMouseDevice.h"
#include "devices/mouse/screen/ScreenEditor.h"
#include "shell/MainWnd.h"
#include "shell/MainWndDispatch.h"
#include "shell/windows/ColorSelectWnd.h"

namespace shell {

namespace {

// Filters of the file dialogs: description, pattern, each ending in a zero, the list in a second.
constexpr wchar_t kPictureFilter[] = L"(*.jpg;*.bmp;*.png)\0*.jpg;*.bmp;*.png\0";
constexpr wchar_t kVideoImportFilter[] = L"Profile Files(*.gif;*.avi)\0*.gif;*.avi\0";
constexpr wchar_t kVideoExportFilter[] = L"(*.avi)\0*.avi\0";

}  // namespace

CJunovaMouseDevice* CMainWnd::CurrentMousePage()
{
    CJunovaUSBDevice* page = CurrentPage();
    if (!page || page->GetDeviceKind() != 2) return nullptr;
    return dynamic_cast<CJunovaMouseDevice*>(page);
}

void CMainWnd::OpenScreenEditor()
{
    CJunovaMouseDevice* mouse = CurrentMousePage();
    if (!mouse) return;
    CScreenEditor& editor = mouse->ScreenEditor();
    if (editor.GetScreenWnd()) return;
    editor.CreateScreenWnd(m_hWnd, m_dpi);
    ScreenWnd* board = editor.GetScreenWnd();
    // A board that could not be made is neither listed nor filled.
    if (!board) return;
    m_screenWnds.push_back({mouse, board});
    ReloadScreenFrames();
}

void CMainWnd::ReloadScreenFrames()
{
    CJunovaMouseDevice* mouse = CurrentMousePage();
    if (!mouse) return;
    CScreenEditor& editor = mouse->ScreenEditor();
    editor.LoadScreenFrames();
    editor.ShowScreenFrame(0);
    editor.ResetScreenUndo();
}

void CMainWnd::CloseScreenEditor()
{
    CJunovaMouseDevice* mouse = CurrentMousePage();
    if (!mouse) return;
    CScreenEditor& editor = mouse->ScreenEditor();
    ScreenWnd* board = editor.GetScreenWnd();
    if (!board) return;
    editor.CloseScreenWnd();
    // Dropped from the list once it is really gone, so the list never holds a deleted board
    // and never loses a live one.
    if (editor.GetScreenWnd() == board) return;
    std::erase_if(m_screenWnds, [board](const ListedScreenWnd& listed) { return listed.wnd == board; });
}

void CMainWnd::ResetScreenTab()
{
    if (CJunovaMouseDevice* mouse = CurrentMousePage()) mouse->ScreenEditor().ResetScreenFunctionTab();
}

void CMainWnd::SelectScreenTab(int n)
{
    if (CJunovaMouseDevice* mouse = CurrentMousePage()) mouse->ScreenEditor().SelectScreenFunction(n);
}

void CMainWnd::OnImportPicture()
{
    CJunovaMouseDevice* mouse = CurrentMousePage();
    if (!mouse) return;
    std::wstring path;
    if (!ShowOpenFileDialog(kPictureFilter, m_hWnd, path)) return;
    if (mouse->ScreenEditor().ImportPicture(path) == -1) ShowTextBox(L"import_erro_text", true);
}

void CMainWnd::OnImportVideo()
{
    CJunovaMouseDevice* mouse = CurrentMousePage();
    if (!mouse) return;
    std::wstring path;
    if (!ShowOpenFileDialog(kVideoImportFilter, m_hWnd, path)) return;
    // A video that gives no frame is told as a picture is, not passed over in silence.
    if (mouse->ScreenEditor().ImportVideo(path) == -1) ShowTextBox(L"import_erro_text", true);
}

void CMainWnd::OnExportPicture()
{
    CJunovaMouseDevice* mouse = CurrentMousePage();
    if (!mouse) return;
    std::wstring path;
    if (!ShowSaveFileDialog(kPictureFilter, m_hWnd, path) || path.empty()) return;
    if (mouse->ScreenEditor().ExportPicture(path) == -1) ShowTextBox(L"export_erro_text", true);
}

void CMainWnd::OnExportVideo()
{
    CJunovaMouseDevice* mouse = CurrentMousePage();
    if (!mouse) return;
    std::wstring path;
    if (!ShowSaveFileDialog(kVideoExportFilter, m_hWnd, path) || path.empty()) return;
    if (mouse->ScreenEditor().ExportVideo(path) == -1) ShowTextBox(L"export_erro_text", true);
}

void CMainWnd::OnShowClock()
{
    if (CJunovaMouseDevice* mouse = CurrentMousePage()) mouse->UpdateClockLabel();
}

void CMainWnd::OnSendClock()
{
    if (CJunovaMouseDevice* mouse = CurrentMousePage()) mouse->SendClock();
}

bool CMainWnd::PickScreenColour(DWORD& colour)
{
    if (m_hColorWnd != nullptr) return false;
    CColorSelectWnd picker;
    if (picker.Create(m_hWnd, L"PalletDialog", duistyle::kPopup | duistyle::kVisible, duistyle::kExToolWindow, 0, 0, 800,
                      572) == nullptr) {
        return false;
    }
    picker.SetDPI(m_dpi);
    m_hColorWnd = picker.GetHWND();
    picker.SetColor(colour);
    picker.EnableSevenColor(0);
    picker.CenterWindow();
    const bool chosen = picker.ShowModal() == 1;
    if (chosen) colour = picker.GetColor();
    m_hColorWnd = nullptr;
    return chosen;
}

void CMainWnd::OnPenColor()
{
    CJunovaMouseDevice* mouse = CurrentMousePage();
    if (!mouse || m_hColorWnd != nullptr) return;
    DWORD colour = mouse->ScreenEditor().GetPenColor();
    if (PickScreenColour(colour)) mouse->ScreenEditor().SetPenColor(colour);
}

void CMainWnd::OnBkColor()
{
    CJunovaMouseDevice* mouse = CurrentMousePage();
    if (!mouse || m_hColorWnd != nullptr) return;
    DWORD colour = mouse->ScreenEditor().GetBkColor();
    if (PickScreenColour(colour)) mouse->ScreenEditor().ChangeBkColor(colour);
}

void CMainWnd::RunScreenAction(int code, int arg)
{
    using A = NotifyAction;
    const A action = static_cast<A>(code);
    // The tab and the dialogs check the page themselves.
    switch (action) {
    case A::OpenScreenEditor:
        OpenScreenEditor();
        ResetScreenTab();
        return;
    case A::SelectScreenTab: SelectScreenTab(arg); return;
    case A::ImportPicture: OnImportPicture(); return;
    case A::ImportVideo: OnImportVideo(); return;
    case A::ExportPicture: OnExportPicture(); return;
    case A::ExportVideo: OnExportVideo(); return;
    case A::ShowClock: OnShowClock(); return;
    case A::SendClock: OnSendClock(); return;
    case A::PenColor: OnPenColor(); return;
    case A::BkColor: OnBkColor(); return;
    default: break;
    }
    CJunovaMouseDevice* mouse = CurrentMousePage();
    if (!mouse) return;
    CScreenEditor& editor = mouse->ScreenEditor();
    switch (action) {
    case A::UploadFrame:
    case A::UploadAllFrames: {
        // The frames are only prepared here; the light thread sends them and shows the progress.
        ShowUploadingLayer(1);
        const int r = action == A::UploadFrame ? editor.UploadCurrentFrame() : editor.UploadAllFrames();
        if (r == -1) ShowTextBox(L"upload_erro_text", true);
        ShowUploadingLayer(0);
        break;
    }
    case A::AddScreenFrame: editor.AddScreenFrame(); break;
    case A::DeleteScreenFrame:
        if (editor.DeleteScreenFrame() == -1) ShowTextBox(L"delete_erro_text", true);
        break;
    case A::InvertCanvas: editor.InvertCanvas(); break;
    case A::InvertAllFrames: editor.InvertAllFrames(); break;
    case A::ClearCanvas: editor.ClearCanvas(); break;
    case A::ClearAllFrames: editor.ClearAllFrames(); break;
    // A failed write is shown in the editor's notice line.
    case A::SaveCurrentFrame: editor.SaveCurrentFrame(); break;
    case A::SaveAllFrames: editor.SaveAllFrames(); break;
    case A::UndoCanvas: editor.UndoCanvas(); break;
    case A::SelectScreenFrame: editor.SelectScreenFrame(arg); break;
    case A::ScreenToolChanged: editor.OnScreenToolChanged(); break;
    case A::PixelSizeChanged: editor.OnPixelSizeChanged(); break;
    case A::ScreenModeChanged: mouse->OnScreenModeChanged(); break;
    default: break;
    }
}

bool CMainWnd::HandleScreenMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg != WM_SCREEN_SET_PIXEL && uMsg != WM_SCREEN_UNDO_READY && uMsg != WM_SCREEN_CHANGED) return false;
    CJunovaMouseDevice* mouse = CurrentMousePage();
    if (!mouse) return true;
    CScreenEditor& editor = mouse->ScreenEditor();
    if (uMsg == WM_SCREEN_SET_PIXEL) {
        editor.SetFramePixel(m_hWnd, static_cast<BOOL>(wParam), static_cast<DWORD>(lParam));
    } else if (uMsg == WM_SCREEN_UNDO_READY) {
        editor.EnableUndo();
    } else {
        editor.CopyCanvasToFrame();
    }
    return true;
}

void CMainWnd::PlaceScreenWindows()
{
    for (const ListedScreenWnd& listed : m_screenWnds) {
        if (listed.page->ScreenEditor().GetScreenWnd() == listed.wnd) listed.page->ScreenEditor().PlaceScreenWnd();
    }
}

void CMainWnd::ShowScreenWindows(bool shown)
{
    for (const ListedScreenWnd& listed : m_screenWnds) {
        CScreenEditor& editor = listed.page->ScreenEditor();
        if (editor.GetScreenWnd() != listed.wnd) continue;
        if (shown) editor.ShowScreenWnd();
        else editor.HideScreenWnd();
    }
}

void CMainWnd::DestroyScreenWindows()
{
    // The page's editor owns each board: closing it there destroys the window and the object.
    std::vector<ListedScreenWnd> listed;
    listed.swap(m_screenWnds);
    for (const ListedScreenWnd& entry : listed) {
        if (entry.page->ScreenEditor().GetScreenWnd() == entry.wnd) entry.page->ScreenEditor().CloseScreenWnd();
    }
}

std::vector<ScreenWnd*> CMainWnd::ScreenWindows() const
{
    std::vector<ScreenWnd*> out;
    for (const ListedScreenWnd& listed : m_screenWnds) out.push_back(listed.wnd);
    return out;
}

}  // namespace shell
