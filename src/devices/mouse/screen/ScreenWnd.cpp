/*
 * Draws the screen editor's board and turns mouse strokes into changes of its cell canvas.
 * MemoryDc keeps a cairo image of the window's size; RenderIfNeeded redraws it from the canvas
 * when stale or resized, setting the cell size from the window height, and the board control
 * copies it out on paint. A press stamps the brush at the pointer's cell, each move stamps every
 * cell on the line from the previous one, and a release or leave ends the stroke, shifting the two
 * snapshots and telling the parent. Stamp writes both the canvas and the image, so strokes show
 * without a full render.
 */
#include "devices/mouse/screen/ScreenWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "device_io/JsonFileHelper.h"
#include "platform/dui/UIRender.h"
#include "platform/win32/window.h"

// ---- MemoryDc ----

MemoryDc::MemoryDc(int width, int height) : m_width(std::max(width, 0)), m_height(std::max(height, 0)) {
    // A zero side leaves no surface: IsValid is false and every pixel operation does nothing.
    if (m_width == 0 || m_height == 0) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, m_width, m_height);
    // On failure cairo returns an error surface, which still has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    m_surface = surface;
    // Flushed before its pixels are written directly, as cairo asks before direct access.
    cairo_surface_flush(m_surface);
    m_pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(m_surface));
    // cairo gives the stride in bytes; RGB24 uses four bytes per pixel, so dividing by 4 indexes
    // uint32 pixels.
    m_stride = cairo_image_surface_get_stride(m_surface) / 4;
}

MemoryDc::~MemoryDc() {
    if (m_surface != nullptr) cairo_surface_destroy(m_surface);
}

void MemoryDc::SetPixel(int x, int y, std::uint32_t rgb) {
    if (m_pixels == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    m_pixels[static_cast<std::size_t>(y) * m_stride + x] = 0xFF000000u | (rgb & 0xFFFFFFu);
}

std::uint32_t MemoryDc::GetPixel(int x, int y) const {
    if (m_pixels == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    // A point outside the image and a pure black pixel both read as 0.
    return m_pixels[static_cast<std::size_t>(y) * m_stride + x] & 0xFFFFFFu;
}

void MemoryDc::Fill(std::uint32_t rgb) {
    if (m_pixels == nullptr) return;
    for (int y = 0; y < m_height; ++y)
        std::fill_n(m_pixels + static_cast<std::size_t>(y) * m_stride, m_width, 0xFF000000u | (rgb & 0xFFFFFFu));
}

void MemoryDc::CopyTo(cairo_t* cr, int x, int y, const RECT& clip) const {
    if (m_surface == nullptr || cr == nullptr) return;
    // Tells cairo the pixels changed behind its back so the paint reads them again.
    cairo_surface_mark_dirty(m_surface);
    cairo_save(cr);
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);
    cairo_set_source_surface(cr, m_surface, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    // SOURCE replaces what is under the image instead of blending, and the nearest filter keeps
    // cell edges sharp.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
}

// ---- the control that shows the image ----

namespace {

class ScreenCanvasUI : public CControlUI {
public:
    explicit ScreenCanvasUI(ScreenWnd& owner) : m_owner(owner) {}
    LPCTSTR GetClass() const override { return L"ScreenCanvasUI"; }
    // Paints only when the dirty area meets the control, rendering first so the copied image
    // matches the canvas.
    bool DoPaint(HDC hDC, const RECT& rcPaint) override {
        RECT clip{};
        if (!UIIntersectRect(&clip, rcPaint, m_rcItem)) return true;
        m_owner.RenderIfNeeded();
        if (const MemoryDc* memory = m_owner.GetMemoryDc())
            memory->CopyTo(CRenderEngine::ToCairo(hDC), 0, 0, clip);
        return true;
    }

private:
    ScreenWnd& m_owner;
};

// c holds red, green, blue: {255, 128, 0} gives 0xFF8000.
std::uint32_t Rgb(const BYTE* c) { return (std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2]; }

// Loaded once for the process: the pen and the eraser (null when the file is unusable).
HCURSOR ToolCursor(int tool) {
    static HCURSOR cursors[2] = {nullptr, nullptr};
    // tried keeps a failed load from being repeated on every call; any tool but 1 takes the
    // eraser's slot.
    static bool tried[2] = {false, false};
    const int i = tool == 1 ? 1 : 0;
    if (!tried[i]) {
        tried[i] = true;
        CDuiString path;
        path.Format(L"%s%s", CPaintManagerUI::GetInstancePath().GetData(),
                    i == 1 ? L"Skin\\Cursor\\pen.ico" : L"Skin\\Cursor\\eraser.ico");
        cursors[i] = ::LoadCursorFromFileW(path.GetData());
    }
    return cursors[i];
}

}  // namespace

// ---- ScreenWnd ----

ScreenWnd::ScreenWnd() = default;
ScreenWnd::~ScreenWnd() = default;

CControlUI* ScreenWnd::CreateControl(LPCTSTR pstrClass) {
    // The control keeps a reference to this window, which must outlive it.
    if (pstrClass != nullptr && std::wcscmp(pstrClass, L"ScreenCanvas") == 0) return new ScreenCanvasUI(*this);
    return nullptr;
}

void ScreenWnd::InitWindow() { m_closeButton = m_pm.FindControl(L"closebtn"); }

void ScreenWnd::OnClick(TNotifyUI& msg) {
    if (msg.pSender == nullptr) return;
    // The close button ends the window with 0, "okbtn" with 1.
    if (msg.pSender == m_closeButton) Close(0);
    else if (msg.pSender->GetName() == CDuiString(L"okbtn")) Close(1);
}

void ScreenWnd::Notify(TNotifyUI& msg) {
    if (msg.sType == CDuiString(L"click")) OnClick(msg);
    // Every notification, clicks included, still reaches the base class.
    WindowImplBase::Notify(msg);
}

LRESULT ScreenWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // The board is a child of the main window: closing it must neither end the program nor
    // leave the editor without its board.
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        bHandled = true;
        return 0;
    }
    // The zoom state before and after the command decides whether the maximise and restore buttons
    // swap; they change only when it changed.
    const bool wasZoomed = ::IsZoomed(m_hWnd) != FALSE;
    LRESULT result = WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
    if (m_hWnd != nullptr && (::IsZoomed(m_hWnd) != FALSE) != wasZoomed) {
        const bool zoomed = !wasZoomed;
        if (CControlUI* max = m_pm.FindControl(L"maxbtn")) max->SetVisible(!zoomed);
        if (CControlUI* restore = m_pm.FindControl(L"restorebtn")) restore->SetVisible(zoomed);
    }
    return result;
}

void ScreenWnd::SetDpi(int dpi) {
    // A repeat of the current value returns before the check; any unlisted value, such as 100,
    // becomes 96.
    if (dpi == m_dpi) return;
    switch (dpi) {
    case 48: case 72: case 96: case 120: case 144: case 168: case 192: break;
    default:
        DebugOutput(L"SET_WND DPI SET ERROR");
        dpi = 96;
        break;
    }
    m_dpi = dpi;
    m_pm.SetDPI(dpi);
}

void ScreenWnd::PlaceOnMonitor() {
    if (m_hWnd == nullptr) return;
    RECT own{};
    ::GetWindowRect(m_hWnd, &own);
    HWND parent = ::GetParent(m_hWnd);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoW(::MonitorFromWindow(parent != nullptr ? parent : m_hWnd, MONITOR_DEFAULTTONEAREST), &info);
    const RECT work = info.rcWork;
    RECT reference = work;
    if (parent != nullptr) ::GetWindowRect(parent, &reference);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // A parent at left 100 and 1000 wide gives x = 100 + 229 = 329, which is then kept inside the
    // work area.
    int x = static_cast<int>(reference.left + (reference.right - reference.left) * 0.229);
    int y = static_cast<int>(reference.top + (reference.bottom - reference.top) * 0.444);
    if (x < work.left) x = work.left;
    else if (x + width > work.right) x = work.right - width;
    if (y < work.top) y = work.top;
    else if (y + height > work.bottom) y = work.bottom - height;
    // A child window is placed relative to its parent, so the parent's origin is taken off.
    if (parent != nullptr) {
        x -= reference.left;
        y -= reference.top;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
}

void ScreenWnd::Repaint() {
    if (m_hWnd == nullptr) return;
    // Marked stale so the paint that UpdateWindow runs now redraws the image from the canvas.
    m_stale = true;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
}

void ScreenWnd::RenderIfNeeded() {
    RECT rc{};
    if (m_hWnd != nullptr) ::GetClientRect(m_hWnd, &rc);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    // Fresh and of the window's size: nothing to do.
    if (!m_stale && m_memory && m_memory->Width() == width && m_memory->Height() == height) return;
    m_stale = false;
    // A new image only when the size changed; otherwise the existing one is redrawn in place.
    if (!m_memory || m_memory->Width() != width || m_memory->Height() != height)
        m_memory = std::make_unique<MemoryDc>(width, height);
    // Only the height sets the cell size: a window 344 pixels high gives 2.0, so the board is 640
    // pixels wide and anything right of it stays background.
    m_cellSize = height / static_cast<double>(kRows);
    // A zero-size window still sets the cell size but draws nothing.
    if (!m_memory->IsValid()) return;
    const double size = m_cellSize;
    m_memory->Fill(Rgb(m_backColor));
    // kColumns + 1 lines at multiples of the cell size; one falling outside the image is ignored
    // by SetPixel.
    for (int i = 0; i <= kColumns; ++i) {
        const int x = static_cast<int>(i * size);
        for (int y = 0; y < height; ++y) m_memory->SetPixel(x, y, kGridColour);
    }
    for (int j = 0; j <= kRows; ++j) {
        const int y = static_cast<int>(j * size);
        for (int x = 0; x < width; ++x) m_memory->SetPixel(x, y, kGridColour);
    }
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const ScreenPixel& cell = m_canvas[static_cast<std::size_t>(row) * kColumns + column];
            // Unlit cells keep the background colour from Fill.
            if (cell.lit != 1) continue;
            const std::uint32_t rgb = (std::uint32_t{cell.red} << 16) | (std::uint32_t{cell.green} << 8) | cell.blue;
            for (int py = 0; py < size; ++py)
                for (int px = 0; px < size; ++px)
                    m_memory->SetPixel(static_cast<int>(column * size + px), static_cast<int>(row * size + py), rgb);
        }
    }
}

void ScreenWnd::CellAt(LPARAM lParam, int& column, int& row) const {
    // Signed: a captured pointer left of or above the board gives a cell below 0 (never
    // stamped) rather than one far to the right, which a line to it would cross the board for.
    const int x = static_cast<std::int16_t>(static_cast<unsigned>(lParam) & 0xFFFFu);
    const int y = static_cast<std::int16_t>((static_cast<unsigned>(lParam) >> 16) & 0xFFFFu);
    // floor, not truncation, keeps a negative position negative: with cells of 2.0, x = 7 is
    // column 3 and x = -1 is column -1.
    column = static_cast<int>(std::floor(x / m_cellSize));
    row = static_cast<int>(std::floor(y / m_cellSize));
}

void ScreenWnd::StampLine(POINT from, POINT to) {
    // The X server merges motion events: a fast stroke reports points cells apart, and every
    // cell between two of them is part of the stroke. Bresenham, the start cell already stamped.
    const int dx = std::abs(to.x - from.x);
    const int dy = -std::abs(to.y - from.y);
    const int sx = from.x < to.x ? 1 : -1;
    const int sy = from.y < to.y ? 1 : -1;
    // Worked: from (0, 0) to (3, 1), dx is 3, dy -1 and error starts at 2; the loop stamps (1, 0),
    // (2, 1), (3, 1).
    int error = dx + dy;
    POINT cell = from;
    while (cell.x != to.x || cell.y != to.y) {
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            cell.x += sx;
        }
        if (twice <= dx) {
            error += dx;
            cell.y += sy;
        }
        Stamp(cell.x, cell.y);
    }
}

void ScreenWnd::Stamp(int column, int row) {
    // A brush whose corner is left of or above the board stamps nothing, not even its cells that
    // lie on the board.
    if (m_cellSize <= 0 || column < 0 || row < 0) return;
    const double size = m_cellSize;
    RECT touched{0, 0, 0, 0};
    // The brush grows right and down from the cell: size 3 at column 318 covers 318 and 319, and
    // the columns past the board are skipped.
    for (int m = 0; m < m_brushSize; ++m) {
        for (int n = 0; n < m_brushSize; ++n) {
            const int c = column + n;
            const int r = row + m;
            if (c >= kColumns || r >= kRows) continue;
            ScreenPixel& cell = m_canvas[static_cast<std::size_t>(r) * kColumns + c];
            const bool pen = m_tool == 1;
            // The eraser changes only lit cells, so erasing empty cells invalidates nothing.
            if (!pen && cell.lit != 1) continue;
            const BYTE* colour = pen ? m_penColor : m_backColor;
            if (m_memory && m_memory->IsValid()) {
                // From 1: the grid line on the cell's top and left edge stays.
                for (int py = 1; py < size; ++py)
                    for (int px = 1; px < size; ++px)
                        m_memory->SetPixel(static_cast<int>(c * size + px), static_cast<int>(r * size + py), Rgb(colour));
            }
            cell.red = colour[0];
            cell.green = colour[1];
            cell.blue = colour[2];
            cell.lit = pen ? 1u : 0u;
            // One pixel wider and taller than the cell so the rounded edges of fractional cell
            // sizes are repainted.
            const RECT cellRect{static_cast<LONG>(c * size), static_cast<LONG>(r * size),
                                static_cast<LONG>((c + 1) * size) + 1, static_cast<LONG>((r + 1) * size) + 1};
            // right <= left marks touched as still empty.
            if (touched.right <= touched.left) {
                touched = cellRect;
            } else {
                touched.left = std::min(touched.left, cellRect.left);
                touched.top = std::min(touched.top, cellRect.top);
                touched.right = std::max(touched.right, cellRect.right);
                touched.bottom = std::max(touched.bottom, cellRect.bottom);
            }
        }
    }
    // Only the union of the changed cells is repainted.
    if (touched.right > touched.left) m_pm.Invalidate(touched);
}

void ScreenWnd::EnsureSnapshots() {
    if (!m_snapshots.empty()) return;
    // Both start as the canvas, so an undo before any stroke ended changes nothing.
    m_snapshots.resize(2);
    for (ScreenSnapshot& s : m_snapshots) s.cells = m_canvas;
}

void ScreenWnd::ShiftSnapshots() {
    // Only the cells move; the valid flags stay where the caller sets them. After a stroke [0]
    // holds the canvas as of the previous shift and [1] the canvas now.
    m_snapshots[0].cells = m_snapshots[1].cells;
    m_snapshots[1].cells = m_canvas;
}

void ScreenWnd::NotifyParent(UINT message) {
    if (m_hWnd == nullptr) return;
    // SendMessageW runs the parent's handler before returning.
    if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageW(parent, message, 0, 0);
}

void ScreenWnd::LoadToolCursor() {
    // A cursor that failed to load leaves the current one; the class cursor applies to every
    // window of this class.
    if (HCURSOR cursor = ToolCursor(m_tool))
        ::SetClassLongW(m_hWnd, GCL_HCURSOR, static_cast<LONG>(reinterpret_cast<LONG_PTR>(cursor)));
}

LRESULT ScreenWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    switch (uMsg) {
    case WM_TIMER:
        // Timer 1 is stopped at its first tick, so it fires once.
        if (wParam == 1) ::KillTimer(m_hWnd, 1);
        break;
    case WM_LBUTTONDOWN: {
        // Both snapshots are marked usable and the parent is told before the stroke's first stamp.
        EnsureSnapshots();
        m_snapshots[0].valid = 1;
        m_snapshots[1].valid = 1;
        NotifyParent(WM_SCREEN_UNDO_READY);
        m_drawing = true;
        int column = 0, row = 0;
        // A press can come before the first paint; the cell size comes from the render.
        RenderIfNeeded();
        if (m_cellSize > 0) {
            CellAt(lParam, column, row);
            m_lastCell = POINT{column, row};
            Stamp(column, row);
        }
        break;
    }
    case WM_MOUSEMOVE:
        if (m_drawing && m_cellSize > 0) {
            int column = 0, row = 0;
            CellAt(lParam, column, row);
            // Moves within the same cell stamp nothing.
            if (column != m_lastCell.x || row != m_lastCell.y) {
                const POINT from = m_lastCell;
                m_lastCell = POINT{column, row};
                // (-10, -10) means no previous cell in this stroke, so only the new cell is
                // stamped.
                if (from.x == -10 && from.y == -10) Stamp(column, row);
                else StampLine(from, m_lastCell);
            }
        }
        break;
    case WM_LBUTTONUP:
        // A release without a press on the board (the press was elsewhere) ends nothing.
        if (!m_drawing) break;
        EnsureSnapshots();
        // The flag on [0] drops before the shift, which moves only cells.
        m_snapshots[0].valid = 0;
        ShiftSnapshots();
        m_snapshots[1].valid = 1;
        m_drawing = false;
        // Back to the no-cell marker so the next stroke starts from its own press.
        m_lastCell = POINT{-10, -10};
        NotifyParent(WM_SCREEN_CHANGED);
        break;
    case WM_MOUSELEAVE:
        if (!m_drawing) break;
        // Leaving mid-stroke ends it like a release, but shifts the snapshots only while [0] is
        // still marked valid, and asks for the tool cursor again at the next hover.
        if (!m_snapshots.empty() && m_snapshots[0].valid == 1) {
            ShiftSnapshots();
            m_snapshots[0].valid = 0;
            m_snapshots[1].valid = 1;
        }
        m_cursorReload = true;
        m_drawing = false;
        m_lastCell = POINT{-10, -10};
        NotifyParent(WM_SCREEN_CHANGED);
        break;
    case WM_MOUSEHOVER:
        // The cursor is set once after each leave, not on every hover.
        if (m_cursorReload) {
            LoadToolCursor();
            m_cursorReload = false;
        }
        DebugOutput(L"移入画板");
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        ::BeginPaint(m_hWnd, &ps);
        // Forced stale so each WM_PAINT redraws from the canvas; invalidating the whole client
        // area through the paint manager makes the board control copy the image out.
        m_stale = true;
        RenderIfNeeded();
        RECT all{};
        ::GetClientRect(m_hWnd, &all);
        m_pm.Invalidate(all);
        ::EndPaint(m_hWnd, &ps);
        break;
    }
    case WM_DPICHANGED: {
        // The new DPI is in the low word of wParam, and lParam points to the suggested window
        // rectangle.
        m_pm.SetDPI(LOWORD(wParam));
        m_pm.ResetDPIAssets();
        if (const auto* rc = reinterpret_cast<const RECT*>(lParam)) {
            ::SetWindowPos(m_hWnd, nullptr, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // The root lays out again at the new DPI.
        if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
        break;
    }
    default: break;
    }
    // Every message, handled above or not, also goes to the base class.
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}
