/*
 * Drives the mouse page's screen editor. A drawing board window (ScreenWnd) holds the canvas being
 * edited, and the "screen_view_tab" strip holds CScreenViewControlUI thumbnails, one per frame,
 * each with its own cells and pen and background colours. Board edits are copied into the
 * thumbnail at m_current. Frames are saved to ScreenFrame.json in the user folder, and the default
 * folder's copy is used when the user file cannot be read. Controls are found by name through the
 * hooks, and commands do nothing when their control or the board is missing. Uploads fill an image
 * and set the shared upload state on the UI thread, and UploadStep sends it on the light thread
 * and posts its display work back.
 */
#include "devices/mouse/screen/ScreenEditor.h"

#include <algorithm>
#include <cstring>

#include "device_io/JsonFileHelper.h"
#include "device_io/ProfileValue.h"
#include "devices/mouse/screen/ScreenMedia.h"
#include "devices/mouse/screen/ScreenUpload.h"
#include "panels/CustomControls.h"
#include "platform/dui/UICombo.h"
#include "platform/dui/UIContainer.h"
#include "platform/dui/UILayouts.h"
#include "platform/dui/UIOption.h"
#include "platform/win32/window.h"

namespace {

// Number of cells in one frame, shared by the board's canvas and every thumbnail.
constexpr int kCells = CScreenViewControlUI::kCells;
constexpr const wchar_t* kPlaceholder = L"screen_draw_place";
constexpr const wchar_t* kNotice = L"screen_notice_label";

// Packs the first three bytes as 0xRRGGBB, e.g. {0x12, 0x34, 0x56} gives 0x123456; SetRgb splits
// it back and drops any top byte.
DWORD Rgb(const BYTE* c) { return DWORD{c[0]} << 16 | DWORD{c[1]} << 8 | c[2]; }
void SetRgb(BYTE* c, DWORD argb) {
    c[0] = static_cast<BYTE>(argb >> 16);
    c[1] = static_cast<BYTE>(argb >> 8);
    c[2] = static_cast<BYTE>(argb);
}

}  // namespace

CScreenEditor::CScreenEditor(Hooks hooks) : m_hooks(std::move(hooks)) {}

CScreenEditor::~CScreenEditor() {
    // Detaches the placeholder only while it still carries this board, so another window attached
    // there stays.
    if (CWndUI* place = dynamic_cast<CWndUI*>(Find(kPlaceholder)); place && m_wnd && place->GetAttached() == m_wnd->GetHWND())
        place->Detach();
}

CControlUI* CScreenEditor::Find(const wchar_t* name) const {
    // The find hook wins. Without it the manager's lookup is used, and with neither every name
    // resolves to null.
    if (m_hooks.find) return m_hooks.find(name);
    return m_hooks.manager != nullptr ? m_hooks.manager->FindControl(name) : nullptr;
}

CContainerUI* CScreenEditor::ViewTab() const {
    return dynamic_cast<CContainerUI*>(Find(L"screen_view_tab"));
}

CScreenViewControlUI* CScreenEditor::Frame(int index) {
    CContainerUI* tab = ViewTab();
    // Null for an index outside the tab's children, or for a child that is not a view control.
    if (tab == nullptr || index < 0 || index >= tab->GetCount()) return nullptr;
    return dynamic_cast<CScreenViewControlUI*>(tab->GetItemAt(index));
}

std::wstring CScreenEditor::UserFilePath() const {
    // No folder names no file: a bare name would land wherever the program was started.
    const std::wstring folder = m_hooks.userFolder ? m_hooks.userFolder() : std::wstring();
    // The folder is joined directly to the file name, so it has to end in a path separator.
    return folder.empty() ? std::wstring() : folder + L"ScreenFrame.json";
}

CScreenViewControlUI* CScreenEditor::MakeFrame(int index) {
    CContainerUI* tab = ViewTab();
    // Without the tab nothing is allocated. Otherwise the new thumbnail is appended at the end and
    // named frame_option_<index>, with white pen and black background.
    if (tab == nullptr) return nullptr;
    auto* frame = new CScreenViewControlUI();
    frame->SetManager(m_hooks.manager, nullptr, false);
    frame->SetFixedHeight(86);
    frame->SetFixedWidth(160);
    frame->SetName((L"frame_option_" + std::to_wstring(index)).c_str());
    frame->SetPadding(RECT{0, 0, 3, 0});
    frame->SetForeColor(0xFFFFFF);
    frame->SetBackColor(0x000000);
    tab->Add(frame);
    return frame;
}

void CScreenEditor::SetFrameCountLabel() {
    if (CControlUI* label = Find(L"frame_count_label")) label->SetText(std::to_wstring(m_frameCount).c_str());
}

void CScreenEditor::Repaint() {
    if (m_wnd) m_wnd->Repaint();
}

void CScreenEditor::ShowNotice(const wchar_t* textId) {
    CControlUI* label = Find(kNotice);
    if (label == nullptr) return;
    // Without a translate hook the text id itself is shown.
    label->SetText(m_hooks.translate ? m_hooks.translate(textId).c_str() : textId);
    label->SetVisible(true);
}

// ---- board ----

void CScreenEditor::CreateScreenWnd(HWND parent, int dpi) {
    // A second call keeps the existing board and does not touch the combos or the placeholder.
    if (m_wnd) return;
    auto wnd = std::make_unique<ScreenWnd>();
    // If creation fails, m_wnd stays empty, and every board command that follows does nothing.
    if (wnd->Create(parent, L"", 0x54000000u, 0x80u) == nullptr) return;
    m_wnd = std::move(wnd);
    m_wnd->SetDpi(dpi);
    m_wnd->PlaceOnMonitor();
    // The board starts with the pen of one cell: the combos show it (the skin's selected item is
    // not taken by the combo).
    for (const wchar_t* name : {L"Screen_tool_combo_Select", L"Pixel_size_combo_Select"})
        if (auto* combo = dynamic_cast<CComboUI*>(Find(name)); combo && combo->GetCurSel() < 0) combo->SelectItem(0, false, false);
    // The page's placeholder carries the board: it shows exactly while the editor page does.
    if (CWndUI* place = dynamic_cast<CWndUI*>(Find(kPlaceholder))) place->Attach(m_wnd->GetHWND());
}

void CScreenEditor::CloseScreenWnd() {
    if (!m_wnd) return;
    // Drops every thumbnail and falls back to a single frame at index 0, so the frames have to be
    // loaded again before they are used.
    if (CContainerUI* tab = ViewTab()) tab->RemoveAll();
    m_frameCount = 1;
    m_current = 0;
    // A missing combo must not keep the board alive: it would outlive the editor's frames.
    for (const wchar_t* name : {L"Screen_tool_combo_Select", L"Pixel_size_combo_Select"})
        if (auto* combo = dynamic_cast<CComboUI*>(Find(name))) combo->SelectItem(0, false, false);
    if (CWndUI* place = dynamic_cast<CWndUI*>(Find(kPlaceholder)); place && place->GetAttached() == m_wnd->GetHWND())
        place->Detach();
    // Destroys the window only while its handle is still valid; the unique_ptr is released either
    // way.
    if (::IsWindow(m_wnd->GetHWND())) ::DestroyWindow(m_wnd->GetHWND());
    m_wnd.reset();
}

void CScreenEditor::PlaceScreenWnd() {
    if (!m_wnd) return;
    m_wnd->PlaceOnMonitor();
    // Placing hides the board; the placeholder shows it again where the page has it.
    if (CWndUI* place = dynamic_cast<CWndUI*>(Find(kPlaceholder)); place && place->GetAttached() == m_wnd->GetHWND())
        place->Attach(m_wnd->GetHWND());
}

void CScreenEditor::HideScreenWnd() {
    if (!m_wnd) return;
    if (CWndUI* place = dynamic_cast<CWndUI*>(Find(kPlaceholder)); place && place->GetAttached() == m_wnd->GetHWND())
        place->Detach();
    ::ShowWindow(m_wnd->GetHWND(), SW_HIDE);
}

void CScreenEditor::ShowScreenWnd() {
    if (!m_wnd) return;
    CWndUI* place = dynamic_cast<CWndUI*>(Find(kPlaceholder));
    // Attaches only to an empty placeholder and never replaces a window already there.
    if (place != nullptr && place->GetAttached() == nullptr) place->Attach(m_wnd->GetHWND());
}

void CScreenEditor::ShowAsOpened() {
    ResetScreenFunctionTab();
    SetFrameCountLabel();
    if (CControlUI* label = Find(kNotice)) label->SetVisible(false);
}

void CScreenEditor::EnableUndo() {
    if (CControlUI* undo = Find(L"screen_undo_btn")) undo->SetEnabled(true);
}

// ---- frames and the file ----

bool CScreenEditor::ReadUserFrames(std::vector<screenfile::FrameData>& frames) {
    // Returns false only when the file cannot be written safely: something other than a file at
    // the path, or an unparsable file that could not be moved aside. A missing file returns true
    // with whatever the reader left in frames.
    const std::wstring path = UserFilePath();
    std::error_code ec;
    const auto status = std::filesystem::status(profile_value::ToFsPath(CDuiString(path.c_str())), ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        // Something else stands in the file's place: nothing to keep aside, nothing to write.
        ShowNotice(L"frame_save_erro_text");
        return false;
    }
    const screenfile::ReadResult r = screenfile::ReadScreenFrameFile(profile_value::ToFsPath(CDuiString(path.c_str())), frames);
    // Every status but kUnparsable counts as usable here, including a missing file.
    if (r.status != screenfile::ReadStatus::kUnparsable) return true;
    DebugOutput((L"ScreenFrame.json: " + Utf8ToWide(r.error.c_str())).c_str());
    std::filesystem::path kept;
    if (!profile_value::KeepAside(profile_value::ToFsPath(CDuiString(path.c_str())), kept)) {
        ShowNotice(L"frame_save_erro_text");
        return false;
    }
    ShowNotice(L"frame_file_kept_text");
    return true;
}

int CScreenEditor::WriteUserFrames(const std::vector<screenfile::FrameData>& frames) {
    // Returns 0 on success; any nonzero result from the writer shows the save error and returns
    // -1.
    const int err = screenfile::WriteScreenFrameFile(profile_value::ToFsPath(CDuiString(UserFilePath().c_str())), frames);
    if (err != 0) {
        ShowNotice(L"frame_save_erro_text");
        return -1;
    }
    return 0;
}

void CScreenEditor::LoadScreenFrames() {
    CContainerUI* tab = ViewTab();
    if (tab == nullptr) return;
    std::vector<screenfile::FrameData> frames;
    const auto userPath = profile_value::ToFsPath(CDuiString(UserFilePath().c_str()));
    screenfile::ReadResult r = screenfile::ReadScreenFrameFile(userPath, frames);
    if (r.status != screenfile::ReadStatus::kOk) {
        // The default file may be copied into place when the user file is missing, or when an
        // unparsable one was moved aside. Any other failed status still loads the defaults but
        // never writes them.
        bool mayReplace = r.status == screenfile::ReadStatus::kMissing;
        if (r.status == screenfile::ReadStatus::kUnparsable) {
            DebugOutput((L"ScreenFrame.json: " + Utf8ToWide(r.error.c_str())).c_str());
            std::filesystem::path kept;
            mayReplace = profile_value::KeepAside(userPath, kept);
            ShowNotice(mayReplace ? L"frame_file_kept_text" : L"frame_save_erro_text");
        }
        const std::wstring defaultPath = (m_hooks.defaultFolder ? m_hooks.defaultFolder() : std::wstring()) + L"ScreenFrame.json";
        r = screenfile::ReadScreenFrameFile(profile_value::ToFsPath(CDuiString(defaultPath.c_str())), frames);
        if (r.status == screenfile::ReadStatus::kOk) {
            // A user file that could not be moved aside is never written over.
            if (mayReplace) WriteUserFrames(frames);
        } else {
            // When neither file can be read, the data is emptied, and the strip gets one blank
            // frame.
            frames.clear();
        }
    }
    // E.g. an empty file gives 1 blank frame, and a file with more than kMaxFrames shows only the
    // first kMaxFrames.
    m_frameCount = std::clamp(static_cast<int>(frames.size()), 1, kMaxFrames);
    for (int i = 0; i < m_frameCount; ++i) {
        CScreenViewControlUI* frame = MakeFrame(i);
        if (frame == nullptr) break;
        // Thumbnails past the data keep MakeFrame's blank cells and default colours.
        if (i >= static_cast<int>(frames.size())) continue;
        const screenfile::FrameData& data = frames[static_cast<std::size_t>(i)];
        std::copy(data.cells.begin(), data.cells.end(), frame->GetFrame());
        frame->SetForeColor(Rgb(data.pen));
        frame->SetBackColor(Rgb(data.back));
    }
    SetFrameCountLabel();
    // Only the index is reset: no thumbnail is selected and the board is not redrawn here.
    m_current = 0;
}

void CScreenEditor::AddScreenFrame() {
    // Refuses past kMaxFrames or without a tab, and leaves the count unchanged.
    if (ViewTab() == nullptr || m_frameCount >= kMaxFrames) return;
    ++m_frameCount;
    MakeFrame(m_frameCount - 1);
    SetFrameCountLabel();
}

int CScreenEditor::DeleteScreenFrame() {
    // Returns -1 when only one frame is left or the current index is out of range. A missing tab
    // returns 0 with nothing changed.
    if (m_frameCount == 1 || m_current >= m_frameCount) return -1;
    CContainerUI* tab = ViewTab();
    if (tab == nullptr) return 0;
    std::vector<screenfile::FrameData> frames;
    // The file loses the entry only when it can be read and holds that index; the thumbnail is
    // removed either way.
    if (ReadUserFrames(frames) && m_current < static_cast<int>(frames.size())) {
        frames.erase(frames.begin() + m_current);
        WriteUserFrames(frames);
    }
    tab->RemoveAt(m_current);
    // Renames the thumbnails after the removed one so the names match their indices again. E.g.
    // deleting 1 of 4 turns frame_option_2 and _3 into _1 and _2.
    for (int i = m_current; i < tab->GetCount(); ++i)
        tab->GetItemAt(i)->SetName((L"frame_option_" + std::to_wstring(i)).c_str());
    --m_frameCount;
    // After a delete, the selection always returns to frame 0.
    SelectScreenFrame(0);
    SetFrameCountLabel();
    return 0;
}

void CScreenEditor::SelectScreenFrame(int index) {
    CContainerUI* tab = ViewTab();
    if (tab == nullptr) return;
    // The index is stored even when it has no thumbnail; ShowScreenFrame then does nothing.
    m_current = index;
    for (int i = 0; i < tab->GetCount(); ++i)
        if (auto* option = dynamic_cast<COptionUI*>(tab->GetItemAt(i))) option->Selected(i == index, false);
    ShowScreenFrame(index);
    // The undo history restarts from the frame just shown, so undo cannot bring back another
    // frame's cells.
    ResetScreenUndo();
}

void CScreenEditor::ShowScreenFrame(int index) {
    CScreenViewControlUI* frame = Frame(index);
    if (frame == nullptr || !m_wnd) return;
    std::copy(frame->GetFrame(), frame->GetFrame() + kCells, m_wnd->Canvas());
    const DWORD pen = frame->GetForeColor();
    const DWORD back = frame->GetBackColor();
    // Thumbnails keep colours without alpha, and the colour controls get them back with 0xFF alpha
    // added.
    SetPenColor(0xFF000000u | pen);
    SetBkColor(0xFF000000u | back);
    Repaint();
}

void CScreenEditor::CopyCanvasToFrame() {
    CScreenViewControlUI* frame = Frame(m_current);
    if (frame == nullptr || !m_wnd) return;
    // Copies the board back into the current thumbnail; the canvas commands call it after changing
    // the board.
    std::copy(m_wnd->Canvas(), m_wnd->Canvas() + kCells, frame->GetFrame());
    frame->Invalidate();
}

void CScreenEditor::SetFramePixel(HWND, BOOL on, DWORD position) {
    // The window handle is ignored; the pixel goes to the current thumbnail.
    if (CScreenViewControlUI* frame = Frame(m_current)) frame->SetPixel(nullptr, on, position);
}

screenfile::FrameData CScreenEditor::FrameDataOf(CScreenViewControlUI* frame) const {
    screenfile::FrameData data;
    SetRgb(data.pen, frame->GetForeColor());
    SetRgb(data.back, frame->GetBackColor());
    std::copy(frame->GetFrame(), frame->GetFrame() + kCells, data.cells.begin());
    return data;
}

int CScreenEditor::SaveCurrentFrame() {
    if (!m_wnd) return -1;
    std::vector<screenfile::FrameData> frames;
    if (!ReadUserFrames(frames)) return -1;
    screenfile::FrameData data;
    std::copy(m_wnd->m_penColor, m_wnd->m_penColor + 3, data.pen);
    std::copy(m_wnd->m_backColor, m_wnd->m_backColor + 3, data.back);
    std::copy(m_wnd->Canvas(), m_wnd->Canvas() + kCells, data.cells.begin());
    // Stored at the frame's own index, whatever the file held: a reload must not shift frames.
    const std::size_t at = static_cast<std::size_t>(m_current);
    while (frames.size() < at) frames.push_back(screenfile::FrameData::Empty());
    if (at < frames.size()) frames[at] = std::move(data);
    else frames.push_back(std::move(data));
    return WriteUserFrames(frames);
}

int CScreenEditor::SaveAllFrames() {
    std::vector<screenfile::FrameData> frames;
    if (!ReadUserFrames(frames)) return -1;
    // Padding uses default FrameData. File entries past m_frameCount are kept and written back
    // unchanged.
    if (frames.size() < static_cast<std::size_t>(m_frameCount)) frames.resize(static_cast<std::size_t>(m_frameCount));
    for (int i = 0; i < m_frameCount; ++i)
        if (CScreenViewControlUI* frame = Frame(i)) frames[static_cast<std::size_t>(i)] = FrameDataOf(frame);
    return WriteUserFrames(frames);
}

// ---- canvas commands ----

void CScreenEditor::ClearCanvas() {
    // Requires a current thumbnail, since the cleared board is copied into it.
    if (!m_wnd || Frame(m_current) == nullptr) return;
    ScreenPixel* canvas = m_wnd->Canvas();
    for (int i = 0; i < kCells; ++i)
        canvas[i] = ScreenPixel{m_wnd->m_backColor[0], m_wnd->m_backColor[1], m_wnd->m_backColor[2], 0, 0};
    Repaint();
    CopyCanvasToFrame();
}

void CScreenEditor::ClearAllFrames() {
    if (!m_wnd) return;
    ScreenPixel* canvas = m_wnd->Canvas();
    for (int i = 0; i < kCells; ++i)
        canvas[i] = ScreenPixel{m_wnd->m_backColor[0], m_wnd->m_backColor[1], m_wnd->m_backColor[2], 0, 0};
    Repaint();
    // Each thumbnail is cleared with its own background colour, which may differ from the board's.
    for (int f = 0; f < m_frameCount; ++f) {
        CScreenViewControlUI* frame = Frame(f);
        if (frame == nullptr) continue;
        BYTE back[3];
        SetRgb(back, frame->GetBackColor());
        std::fill_n(frame->GetFrame(), kCells, ScreenPixel{back[0], back[1], back[2], 0, 0});
        frame->Invalidate();
    }
}

// Lit cells take the background colour and become unlit, and unlit cells take the pen colour and
// become lit. The on/off map, when given, is flipped alongside.
void CScreenEditor::InvertCells(ScreenPixel* cells, BYTE* onOff, const BYTE* pen, const BYTE* back) {
    for (int i = 0; i < kCells; ++i) {
        const bool lit = cells[i].lit == 1;
        const BYTE* c = lit ? back : pen;
        cells[i] = ScreenPixel{c[0], c[1], c[2], 0, lit ? 0u : 1u};
        if (onOff != nullptr) onOff[i] = onOff[i] ? 0 : 1;
    }
}

void CScreenEditor::InvertCanvas() {
    if (!m_wnd || Frame(m_current) == nullptr) return;
    InvertCells(m_wnd->Canvas(), m_wnd->OnOffMap(), m_wnd->m_penColor, m_wnd->m_backColor);
    Repaint();
    CopyCanvasToFrame();
}

void CScreenEditor::InvertAllFrames() {
    if (!m_wnd) return;
    InvertCells(m_wnd->Canvas(), m_wnd->OnOffMap(), m_wnd->m_penColor, m_wnd->m_backColor);
    for (int f = 0; f < m_frameCount; ++f) {
        CScreenViewControlUI* frame = Frame(f);
        if (frame == nullptr) continue;
        BYTE pen[3];
        BYTE back[3];
        SetRgb(pen, frame->GetForeColor());
        SetRgb(back, frame->GetBackColor());
        // The current frame takes the board, which was already inverted above. The other frames
        // are inverted with their own colours.
        if (f == m_current) std::copy(m_wnd->Canvas(), m_wnd->Canvas() + kCells, frame->GetFrame());
        else InvertCells(frame->GetFrame(), nullptr, pen, back);
        BYTE* map = frame->GetCellMap();
        // Every frame's cell map is flipped, the current one included.
        for (int i = 0; i < kCells; ++i) map[i] = map[i] ? 0 : 1;
        frame->Invalidate();
    }
    Repaint();
}

void CScreenEditor::UndoCanvas() {
    if (!m_wnd || m_wnd->Snapshots().size() < 2) return;
    auto& snapshots = m_wnd->Snapshots();
    // Snapshot 0 is restored only when snapshot 1 is marked valid. Snapshot 1 then equals snapshot
    // 0, so at most one step can be undone, and the button is disabled either way.
    if (snapshots[1].valid != 0) {
        std::copy(snapshots[0].cells.begin(), snapshots[0].cells.end(), m_wnd->Canvas());
        snapshots[1].cells = snapshots[0].cells;
        Repaint();
        CopyCanvasToFrame();
    }
    if (CControlUI* undo = Find(L"screen_undo_btn")) undo->SetEnabled(false);
}

void CScreenEditor::ResetScreenUndo() {
    if (!m_wnd) return;
    auto& snapshots = m_wnd->Snapshots();
    // Always leaves exactly two snapshots, both copies of the current canvas and both marked
    // invalid.
    snapshots.resize(2);
    for (ScreenSnapshot& s : snapshots) {
        s.cells.assign(m_wnd->Canvas(), m_wnd->Canvas() + kCells);
        s.valid = 0;
    }
    if (CControlUI* undo = Find(L"screen_undo_btn")) undo->SetEnabled(false);
}

DWORD CScreenEditor::GetPenColor() {
    CControlUI* c = Find(L"Pen_Color_Opation");
    // The colour is read from the control's background and is 0 when the control is missing.
    return c != nullptr ? c->GetBkColor() : 0;
}

DWORD CScreenEditor::GetBkColor() {
    CControlUI* c = Find(L"Bkground_Color_Opation");
    return c != nullptr ? c->GetBkColor() : 0;
}

void CScreenEditor::SetPenColor(DWORD argb) {
    CControlUI* c = Find(L"Pen_Color_Opation");
    CScreenViewControlUI* frame = Frame(m_current);
    // Needs the control, the board and the current thumbnail; otherwise none of the three changes.
    if (c == nullptr || !m_wnd || frame == nullptr) return;
    c->SetBkColor(argb);
    SetRgb(m_wnd->m_penColor, argb);
    frame->SetForeColor(argb & 0xFFFFFF);
}

void CScreenEditor::SetBkColor(DWORD argb) {
    CControlUI* c = Find(L"Bkground_Color_Opation");
    CScreenViewControlUI* frame = Frame(m_current);
    if (c == nullptr || !m_wnd || frame == nullptr) return;
    c->SetBkColor(argb);
    SetRgb(m_wnd->m_backColor, argb);
    frame->SetBackColor(argb & 0xFFFFFF);
}

void CScreenEditor::ChangeBkColor(DWORD argb) {
    if (!m_wnd || Frame(m_current) == nullptr) return;
    SetBkColor(argb);
    ScreenPixel* canvas = m_wnd->Canvas();
    for (int i = 0; i < kCells; ++i)
        if (canvas[i].lit != 1) {
            canvas[i].red = m_wnd->m_backColor[0];
            canvas[i].green = m_wnd->m_backColor[1];
            canvas[i].blue = m_wnd->m_backColor[2];
        }
    Repaint();
    CopyCanvasToFrame();
}

void CScreenEditor::OnScreenToolChanged() {
    auto* combo = dynamic_cast<CComboUI*>(Find(L"Screen_tool_combo_Select"));
    if (combo == nullptr || !m_wnd) return;
    // The first combo item sets m_tool to 1, and any other item or no selection sets it to 0.
    m_wnd->m_tool = combo->GetCurSel() == 0 ? 1 : 0;
    m_wnd->m_cursorReload = true;
}

void CScreenEditor::OnPixelSizeChanged() {
    auto* combo = dynamic_cast<CComboUI*>(Find(L"Pixel_size_combo_Select"));
    if (combo == nullptr || !m_wnd) return;
    // Brush size is the item index plus one: item 0 gives 1, and no selection (-1) gives 0.
    m_wnd->m_brushSize = combo->GetCurSel() + 1;
}

void CScreenEditor::ResetScreenFunctionTab() {
    if (auto* tab = dynamic_cast<CTabLayoutUI*>(Find(L"screen_function_switch"))) tab->SelectItem(0);
    // The options name the page the tab shows: they follow it, or "Upload" stays lit over the
    // frame tools.
    if (auto* frames = dynamic_cast<COptionUI*>(Find(L"frame_option"))) frames->Selected(true, false);
    if (auto* upload = dynamic_cast<COptionUI*>(Find(L"uploading_option"))) upload->Selected(false, false);
}

void CScreenEditor::SelectScreenFunction(int page) {
    auto* tab = dynamic_cast<CTabLayoutUI*>(Find(L"screen_function_switch"));
    auto* frames = dynamic_cast<COptionUI*>(Find(L"frame_option"));
    auto* upload = dynamic_cast<COptionUI*>(Find(L"uploading_option"));
    // Needs the tab and both options, and accepts only pages 0 and 1.
    if (tab == nullptr || frames == nullptr || upload == nullptr || (page != 0 && page != 1)) return;
    tab->SelectItem(page);
    frames->Selected(page == 0, false);
    upload->Selected(page == 1, false);
}

// ---- pictures and videos ----

void CScreenEditor::PutImageOnCanvas(const std::vector<ScreenPixel>& cells) {
    if (!m_wnd) return;
    std::copy(cells.begin(), cells.end(), m_wnd->Canvas());
    Repaint();
    CopyCanvasToFrame();
}

int CScreenEditor::ImportPicture(const std::wstring& path) {
    std::vector<ScreenPixel> cells;
    if (screenmedia::ReadPicture(path, cells) != 0) return -1;
    PutImageOnCanvas(cells);
    return 0;
}

int CScreenEditor::ImportVideo(const std::wstring& path) {
    std::vector<std::vector<ScreenPixel>> frames;
    // Reads at most kMaxFrames frames; a result of 0 or less returns -1 with the board unchanged.
    const int n = screenmedia::ReadVideo(path, frames, kMaxFrames);
    if (n <= 0) return -1;
    // Adds frames until there are n. The loop stops early when AddScreenFrame refuses (no tab or
    // at the cap), and the frames that do not fit are dropped.
    while (m_frameCount < n) {
        const int before = m_frameCount;
        AddScreenFrame();
        if (m_frameCount == before) break;
    }
    for (int i = 0; i < n && i < m_frameCount; ++i) ImportVideoFrame(i, frames[static_cast<std::size_t>(i)]);
    return 0;
}

void CScreenEditor::ImportVideoFrame(int frame, const std::vector<ScreenPixel>& image) {
    // Moves m_current, so after a video import the current frame is the last one imported.
    m_current = frame;
    PutImageOnCanvas(image);
}

int CScreenEditor::ExportPicture(const std::wstring& path) {
    if (!m_wnd) return -1;
    // Exports the board's canvas, which can differ from the current thumbnail until it is copied
    // back.
    return screenmedia::WritePicture(path, m_wnd->Canvas());
}

int CScreenEditor::ExportVideo(const std::wstring& path) {
    std::vector<const ScreenPixel*> frames;
    for (int i = 0; i < m_frameCount; ++i)
        if (CScreenViewControlUI* frame = Frame(i)) frames.push_back(frame->GetFrame());
    // Without a frameInterval hook, 100 is passed as the interval.
    const int interval = m_hooks.frameInterval ? m_hooks.frameInterval() : 100;
    return screenmedia::WriteVideo(path, frames, interval);
}

// ---- upload ----

int CScreenEditor::UploadCurrentFrame() {
    CScreenViewControlUI* frame = Frame(m_current);
    // Returns 0 in every case, including when no transfer starts.
    if (ViewTab() == nullptr || frame == nullptr || m_hooks.uploadState == nullptr) return 0;
    // Any nonzero state means a transfer is running or its closing settings are still pending.
    if (m_hooks.uploadState->load() != 0) return 0;  // one transfer at a time
    m_singleImage.resize(screenupload::kSlotBytes);
    screenupload::ConvertFrame(frame->GetFrame(), m_singleImage.data());
    // Writes OledMode 0 with one picture before the transfer starts.
    if (m_hooks.writeScreenSettings) m_hooks.writeScreenSettings(0, 1);
    // Published after the data: the light thread reads the state, then the image.
    m_hooks.uploadState->store(1, std::memory_order_release);
    return 0;
}

int CScreenEditor::UploadAllFrames() {
    if (ViewTab() == nullptr || m_hooks.uploadState == nullptr) return 0;
    if (m_hooks.uploadState->load() != 0) return 0;
    std::uint8_t* buffer = screenupload::ScreenUploadBuffer();
    const int count = std::min(m_frameCount, kMaxFrames);
    for (int i = 0; i < count; ++i) {
        CScreenViewControlUI* frame = Frame(i);
        // Slot i starts at i times kSlotBytes. A frame missing from the strip is sent as a zeroed
        // slot.
        std::uint8_t* slot = buffer + static_cast<std::size_t>(i) * screenupload::kSlotBytes;
        if (frame != nullptr) screenupload::ConvertFrame(frame->GetFrame(), slot);
        else std::memset(slot, 0, screenupload::kSlotBytes);
    }
    if (m_hooks.writeScreenSettings) m_hooks.writeScreenSettings(0, count);
    m_uploadFrames = count;
    // State 2 asks for all frames, and state 1 asks for only the single image.
    m_hooks.uploadState->store(2, std::memory_order_release);
    return 0;
}

void CScreenEditor::UploadStep(HANDLE stopEvent) {
    if (m_hooks.uploadState == nullptr || m_hooks.transport == nullptr) return;
    const int state = m_hooks.uploadState->load(std::memory_order_acquire);
    // Only states 1 and 2 start work; 0 and 3 leave this step idle.
    if (state != 1 && state != 2) return;
    const int frames = state == 1 ? 1 : m_uploadFrames;
    const std::uint8_t* data = state == 1 ? m_singleImage.data() : screenupload::ScreenUploadBuffer();
    auto post = [this](std::function<void()> work) {
        // Without a postToUi hook the display work is dropped, but the transfer still runs.
        if (m_hooks.postToUi) m_hooks.postToUi(std::move(work));
    };
    post([this] {
        ShowUploadingTip(true);
        SetUploadProgress(0);
    });
    int shown = 0;
    // shown starts at 0, so a 0 percent report adds no message to the reset already posted.
    const screenupload::SendResult result = screenupload::SendSlots(*m_hooks.transport, data, frames, stopEvent, [&](int percent) {
        // One message per percent, not per chunk.
        if (percent != shown) {
            shown = percent;
            post([this, percent] { SetUploadProgress(percent); });
        }
    });
    if (result == screenupload::SendResult::kSent) {
        // The closing settings are the UI thread's; until they are written the state says so.
        m_hooks.uploadState->store(3, std::memory_order_release);
        post([this, frames] {
            if (m_hooks.writeScreenSettings) m_hooks.writeScreenSettings(1, frames);
            m_hooks.uploadState->store(0, std::memory_order_release);
            ShowUploadingTip(false);
        });
        return;
    }
    // Failed or stopped: the mouse keeps OledMode 0 from before the transfer, and a failure is
    // told rather than ended like a success.
    m_hooks.uploadState->store(0, std::memory_order_release);
    // Only kFailed shows the error notice; a stopped send just hides the tip.
    const bool failed = result == screenupload::SendResult::kFailed;
    post([this, failed] {
        ShowUploadingTip(false);
        if (failed) ShowNotice(L"upload_erro_text");
    });
}

void CScreenEditor::ShowUploadingTip(bool on) {
    CControlUI* tip = Find(L"uploading_tip_1");
    if (tip == nullptr) return;
    tip->SetVisible(on);
    // The text is set even when the tip is being hidden.
    tip->SetText(m_hooks.translate ? m_hooks.translate(L"uploading_tip_text").c_str() : L"uploading_tip_text");
    if (CControlUI* layout = Find(L"uploading_tip_layout")) layout->SetVisible(on);
    // Screen functions stay disabled for as long as the uploading tip is shown.
    EnableScreenFunctions(!on);
    if (m_hooks.manager != nullptr) m_hooks.manager->Invalidate();
}

void CScreenEditor::SetUploadProgress(int percent) {
    CControlUI* value = Find(L"uploading_value");
    if (value == nullptr) return;
    const std::wstring text = std::to_wstring(percent) + L"%";
    // Each progress value also goes to debug output.
    DebugOutput(text.c_str());
    value->SetText(text.c_str());
}

void CScreenEditor::EnableScreenFunctions(bool enable) {
    for (const wchar_t* name : {L"import_layout", L"screen_function_switch", L"function_mode_layout"}) {
        CControlUI* c = Find(name);
        if (c == nullptr) continue;
        c->SetEnabled(enable);
        // A disabled layout still lets clicks reach its buttons: shut them out too.
        if (auto* container = dynamic_cast<CContainerUI*>(c)) container->SetMouseChildEnabled(enable);
    }
}
