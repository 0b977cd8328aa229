// The mouse screen editor: the frames of the page's "screen_view_tab", the drawing board
// (ScreenWnd) and the copies between them, "ScreenFrame.json", pictures and videos, and the
// upload of frames to the mouse.
//
// The mouse page owns one editor and calls it from its UI thread; the upload step runs on the
// page's light thread. What the editor needs of the page comes in as hooks, so the editor holds
// no page type.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/mouse/screen/ScreenFrameFile.h"
#include "devices/mouse/screen/ScreenWnd.h"

class CContainerUI;
class CHidTransport;

class CScreenEditor {
public:
    static constexpr int kMaxFrames = 50;

    struct Hooks {
        // The page's paint manager: frames are made with it, controls found in it.
        CPaintManagerUI* manager = nullptr;
        // The page's own control of a name (the whole window is searched without it).
        std::function<CControlUI*(const wchar_t*)> find;
        // Folders ending with a separator: the page's user data and the default data beside
        // the program.
        std::function<std::wstring()> userFolder;
        std::function<std::wstring()> defaultFolder;
        // The interval the page shows (GetFrameInterval).
        std::function<int()> frameInterval;
        // Puts OledMode and PictureCount into the page's screen image and writes the settings;
        // UI thread. 1 when written.
        std::function<int(int oledMode, int pictureCount)> writeScreenSettings;
        // Runs work on the UI thread later; any thread.
        std::function<void(std::function<void()>)> postToUi;
        // A text id in the page's language.
        std::function<std::wstring(const wchar_t*)> translate;
        // The page's upload state (0 idle, 1 one frame, 2 all frames, 3 finishing), which the
        // page's link and power checks read too.
        std::atomic<int>* uploadState = nullptr;
        CHidTransport* transport = nullptr;
    };

    explicit CScreenEditor(Hooks hooks);
    ~CScreenEditor();
    CScreenEditor(const CScreenEditor&) = delete;
    CScreenEditor& operator=(const CScreenEditor&) = delete;

    // ---- board and frames (UI thread)
    void CreateScreenWnd(HWND parent, int dpi);
    void CloseScreenWnd();
    // The board placed for its monitor again, then back in its place on the page.
    void PlaceScreenWnd();
    // Hidden, and let go by its place on the page so that no relayout shows it again; shown
    // again by going back to its place. The board and its canvas are kept.
    void HideScreenWnd();
    void ShowScreenWnd();
    // The editor's controls as its opening shows them: the frames page of the function tab
    // with its option, the count of the editor's frames, no notice. Frames and board stay.
    void ShowAsOpened();
    // The frame count label shows the editor's frames.
    void ShowFrameCount() { SetFrameCountLabel(); }
    // A stroke began on the board: there is something to undo.
    void EnableUndo();
    ScreenWnd* GetScreenWnd() const { return m_wnd.get(); }
    void LoadScreenFrames();
    void AddScreenFrame();
    // 0, or -1 when only one frame is left or the current index is not a frame.
    int DeleteScreenFrame();
    void SelectScreenFrame(int index);
    void ShowScreenFrame(int index);
    void CopyCanvasToFrame();
    void SetFramePixel(HWND unused, BOOL on, DWORD position);
    // 0, or -1 when "ScreenFrame.json" could not be written (the notice label says so).
    int SaveCurrentFrame();
    int SaveAllFrames();
    void ClearCanvas();
    void ClearAllFrames();
    // Lit cells become unlit in the background colour, unlit ones lit in the pen colour.
    void InvertCanvas();
    void InvertAllFrames();
    void UndoCanvas();
    void ResetScreenUndo();
    DWORD GetPenColor();
    DWORD GetBkColor();
    void SetPenColor(DWORD argb);
    void SetBkColor(DWORD argb);
    void ChangeBkColor(DWORD argb);
    void OnScreenToolChanged();
    void OnPixelSizeChanged();
    void ResetScreenFunctionTab();
    void SelectScreenFunction(int page);
    int GetFrameCount() const { return m_frameCount; }
    int GetCurrentFrame() const { return m_current; }
    CScreenViewControlUI* Frame(int index);

    // ---- pictures and videos (UI thread); 0 or -1
    int ImportPicture(const std::wstring& path);
    // -1 when nothing could be read.
    int ImportVideo(const std::wstring& path);
    // Frame `frame` of an imported video becomes the current one, its image on the canvas.
    void ImportVideoFrame(int frame, const std::vector<ScreenPixel>& image);
    int ExportPicture(const std::wstring& path);
    int ExportVideo(const std::wstring& path);

    // ---- upload
    // UI thread: converts the frames and hands them to the light thread. 0.
    int UploadCurrentFrame();
    int UploadAllFrames();
    // Light thread, on every pass: sends what waits, then leaves the closing settings to the UI
    // thread. Returns at once while nothing waits; a set stop event ends a transfer.
    void UploadStep(HANDLE stopEvent);
    void ShowUploadingTip(bool on);
    void SetUploadProgress(int percent);
    void EnableScreenFunctions(bool enable);

    std::wstring UserFilePath() const;

private:
    CControlUI* Find(const wchar_t* name) const;
    CContainerUI* ViewTab() const;
    CScreenViewControlUI* MakeFrame(int index);
    void SetFrameCountLabel();
    void Repaint();
    void ShowNotice(const wchar_t* textId);
    // The user file's frames, reading it; false (notice shown) when it is there but unreadable
    // and could not be kept aside.
    bool ReadUserFrames(std::vector<screenfile::FrameData>& frames);
    int WriteUserFrames(const std::vector<screenfile::FrameData>& frames);
    screenfile::FrameData FrameDataOf(CScreenViewControlUI* frame) const;
    void PutImageOnCanvas(const std::vector<ScreenPixel>& cells);
    void InvertCells(ScreenPixel* cells, BYTE* onOff, const BYTE* pen, const BYTE* back);

    Hooks m_hooks;
    std::unique_ptr<ScreenWnd> m_wnd;
    int m_frameCount = 1;
    int m_current = 0;
    // The single-frame image; the shared buffer holds all-frames uploads.
    std::vector<std::uint8_t> m_singleImage;
    int m_uploadFrames = 0;
};
