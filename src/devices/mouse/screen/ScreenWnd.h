// ScreenWnd: the drawing board of the mouse screen editor. It shows the mouse's 320 x 172
// screen as a grid of square cells and lets the user paint cells in the pen colour or erase
// them to the background colour with a square brush of N x N cells.
//
// It paints into an image of its own size (MemoryDc) that its one control copies to the
// window; strokes draw straight into that image and invalidate the cells they touched. The
// window tells its parent (the main window) when a stroke begins (WM_SCREEN_UNDO_READY) and
// when it ended (WM_SCREEN_CHANGED); the mouse page then copies the canvas into the frame.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "panels/DevicePage.h"  // WM_SCREEN_UNDO_READY, WM_SCREEN_CHANGED
#include "panels/ScreenView.h"
#include "platform/dui/WindowImplBase.h"


// An image of a window's size to paint into, copied to the window in one piece.
class MemoryDc {
public:
    MemoryDc(int width, int height);
    ~MemoryDc();
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    bool IsValid() const { return m_surface != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // 0x00RRGGBB; pixels outside are ignored.
    void SetPixel(int x, int y, std::uint32_t rgb);
    std::uint32_t GetPixel(int x, int y) const;
    void Fill(std::uint32_t rgb);
    // Copies the image to cr with its top-left corner at (x, y), clipped to clip.
    void CopyTo(cairo_t* cr, int x, int y, const RECT& clip) const;

private:
    cairo_surface_t* m_surface = nullptr;
    std::uint32_t* m_pixels = nullptr;
    int m_stride = 0;  // in pixels
    int m_width = 0;
    int m_height = 0;
};

// 55,040 cells followed by a 32-bit valid flag.
struct ScreenSnapshot {
    std::vector<ScreenPixel> cells = std::vector<ScreenPixel>(CScreenViewControlUI::kCells, ScreenPixel{});
    std::uint32_t valid = 0;
};

class ScreenWnd : public WindowImplBase {
public:
    static constexpr int kColumns = CScreenViewControlUI::kWidth;
    static constexpr int kRows = CScreenViewControlUI::kHeight;
    static constexpr int kCells = CScreenViewControlUI::kCells;
    static constexpr std::uint32_t kGridColour = 0x323232;

    ScreenWnd();
    ~ScreenWnd() override;

    LPCTSTR GetWindowClassName() const override { return L"ScreenWnd"; }
    CDuiString GetSkinFile() override { return CDuiString(L"screen.xml"); }
    void InitWindow() override;
    void OnClick(TNotifyUI& msg) override;
    void Notify(TNotifyUI& msg) override;
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    CControlUI* CreateControl(LPCTSTR pstrClass) override;

    // 48, 72, 96, 120, 144, 168 and 192 are taken; anything else is traced and gives 96.
    void SetDpi(int dpi);
    int GetDpi() const { return m_dpi; }
    // Puts the window at 22.9 % / 44.4 % of its parent (or of the work area without one), kept
    // inside the work area, and hides it.
    void PlaceOnMonitor();

    // Repaints the whole window now: the image is drawn again from the canvas.
    void Repaint();
    // Draws the image again from the canvas if it is stale or of another size than the window.
    void RenderIfNeeded();
    // The cell edge in pixels: window height / 172 at the last paint, 0 before the first.
    double GetCellSize() const { return m_cellSize; }
    bool IsDrawing() const { return m_drawing; }
    const MemoryDc* GetMemoryDc() const { return m_memory.get(); }

    // What the mouse page reads and writes.
    ScreenPixel* Canvas() { return m_canvas.data(); }
    BYTE* OnOffMap() { return m_onOff.data(); }
    std::vector<ScreenSnapshot>& Snapshots() { return m_snapshots; }
    BYTE m_penColor[3] = {0, 0, 0};   // red, green, blue
    BYTE m_backColor[3] = {0, 0, 0};  // red, green, blue
    int m_tool = 1;                   // 1 pen, 0 eraser
    int m_brushSize = 1;              // cells per side
    bool m_cursorReload = true;

private:
    void CellAt(LPARAM lParam, int& column, int& row) const;
    void Stamp(int column, int row);
    // Stamps every cell on the line after `from` up to and including `to`.
    void StampLine(POINT from, POINT to);
    void ShiftSnapshots();
    void EnsureSnapshots();
    void NotifyParent(UINT message);
    void LoadToolCursor();

    int m_dpi = 96;
    CControlUI* m_closeButton = nullptr;
    bool m_drawing = false;
    double m_cellSize = 0;
    bool m_stale = true;
    std::unique_ptr<MemoryDc> m_memory;
    std::vector<BYTE> m_onOff = std::vector<BYTE>(kCells, 0);
    std::vector<ScreenSnapshot> m_snapshots;
    POINT m_lastCell{-10, -10};
    std::vector<ScreenPixel> m_canvas = std::vector<ScreenPixel>(kCells, ScreenPixel{});
};
