// The drawing board on the off-screen host, as a child of a window that records what the board
// tells it; the cursor files and the placeholder control it is attached to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "device_io_helpers/temp_dir.h"
#include "devices/mouse/screen/ScreenWnd.h"
#include "panels/CustomControls.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIlib.h"
#include "platform/win32/errors.h"
#include "platform/win32/window.h"
#include "screen_fixture.h"

using screentest::ParentWindow;

namespace {

// Packs a point as a mouse-message lParam, with x in the low word and y in the high word. (5, 5)
// gives 0x00050005.
LPARAM At(int x, int y) { return static_cast<LPARAM>((static_cast<DWORD>(y) << 16) | static_cast<DWORD>(x)); }

// Each test gets a board window as a child of a recording ParentWindow, with an orange pen of
// FF8000 and a background of 000040. The board is rendered once so that its cell size is known.
class ScreenWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        wnd = std::make_unique<ScreenWnd>();
        // On failure only the length of the build error is printed.
        ASSERT_NE(nullptr, wnd->Create(parent.Hwnd(), L"", 0x54000000u, 0x80u)) << wnd->GetLastBuildError().Str().size();
        wnd->m_penColor[0] = 0xFF;
        wnd->m_penColor[1] = 0x80;
        wnd->m_penColor[2] = 0x00;
        wnd->m_backColor[2] = 0x40;
        Host()->Render();
    }
    // The board's host is the off-screen one, so it can be rendered and read pixel by pixel.
    CUIHostOffscreen* Host() { return static_cast<CUIHostOffscreen*>(wnd->GetHost()); }
    // The canvas is row-major, with 320 cells to a row.
    const ScreenPixel& Cell(int x, int y) { return wnd->Canvas()[y * 320 + x]; }
    // Renders first so the read sees the latest canvas, then drops the alpha byte.
    UICOLOR Pixel(int x, int y) {
        Host()->Render();
        return Host()->GetPixel(x, y) & 0xFFFFFFu;
    }
    void Send(UINT msg, int x, int y) { wnd->SendMessage(msg, 0, At(x, y)); }
    int LitCells() {
        int n = 0;
        for (int i = 0; i < ScreenWnd::kCells; ++i) n += wnd->Canvas()[i].lit == 1;
        return n;
    }

    // The parent sits at (100, 100), so board positions in the parent are 100 less than on screen.
    ParentWindow parent{100, 100, 800, 572};
    std::unique_ptr<ScreenWnd> wnd;
};

}  // namespace

TEST_F(ScreenWndTest, BlankBoardIsTheGridOverTheBackground) {
    EXPECT_EQ(640, Host()->GetClientSize().cx);
    EXPECT_EQ(344, Host()->GetClientSize().cy);
    EXPECT_DOUBLE_EQ(2.0, wnd->GetCellSize());
    Host()->Render();
    int wrong = 0;
    for (int y = 0; y < 344; ++y) {
        for (int x = 0; x < 640; ++x) {
            const UICOLOR want = (x % 2 == 0 || y % 2 == 0) ? 0x323232u : 0x000040u;
            wrong += (Host()->GetPixel(x, y) & 0xFFFFFFu) != want;
        }
    }
    EXPECT_EQ(0, wrong);
}

// Pixel (5, 5) lies in cell (2, 2), since each cell is two pixels wide. The press lights that cell
// in the pen colour and sends only WM_SCREEN_UNDO_READY.
TEST_F(ScreenWndTest, PressStampsTheCellUnderThePointerAndTellsTheParent) {
    Send(WM_LBUTTONDOWN, 5, 5);
    EXPECT_EQ(1u, Cell(2, 2).lit);
    EXPECT_EQ(0xFF, Cell(2, 2).red);
    EXPECT_EQ(0x80, Cell(2, 2).green);
    EXPECT_EQ(1, LitCells());
    EXPECT_EQ(0xFF8000u, Pixel(5, 5));
    EXPECT_EQ(0x323232u, Pixel(4, 4));  // the stamp keeps the grid
    EXPECT_EQ(std::vector<UINT>{WM_SCREEN_UNDO_READY}, parent.messages);
    // The press leaves two valid snapshots, the second holding the board as it was before the
    // stamp.
    ASSERT_EQ(2u, wnd->Snapshots().size());
    EXPECT_EQ(1u, wnd->Snapshots()[0].valid);
    EXPECT_EQ(1u, wnd->Snapshots()[1].valid);
    EXPECT_EQ(0u, wnd->Snapshots()[1].cells[2 * 320 + 2].lit);  // taken before the stamp

    // The release reports one WM_SCREEN_CHANGED. It marks snapshot 0 invalid while its cells stay
    // as before, and refreshes snapshot 1 with the stroke.
    Send(WM_LBUTTONUP, 5, 5);
    EXPECT_EQ(1, parent.Count(WM_SCREEN_CHANGED));
    EXPECT_EQ(0u, wnd->Snapshots()[0].valid);
    EXPECT_EQ(1u, wnd->Snapshots()[1].valid);
    EXPECT_EQ(1u, wnd->Snapshots()[1].cells[2 * 320 + 2].lit);
    EXPECT_EQ(0u, wnd->Snapshots()[0].cells[2 * 320 + 2].lit);
    EXPECT_FALSE(wnd->IsDrawing());
}

// A board that was never rendered has cell size 0, yet a press still maps (5, 5) to cell (2, 2)
// and lights only that cell.
TEST_F(ScreenWndTest, PressBeforeTheFirstPaintStillStamps) {
    wnd = std::make_unique<ScreenWnd>();
    ASSERT_NE(nullptr, wnd->Create(parent.Hwnd(), L"", 0x54000000u, 0x80u));
    ASSERT_EQ(0.0, wnd->GetCellSize());  // nothing drawn yet
    Send(WM_LBUTTONDOWN, 5, 5);
    EXPECT_EQ(1u, Cell(2, 2).lit);
    EXPECT_EQ(1, LitCells());
}

// A release with no press before it sends nothing and takes no snapshot.
TEST_F(ScreenWndTest, LoneReleaseDoesNothing) {
    Send(WM_LBUTTONUP, 5, 5);
    EXPECT_TRUE(parent.messages.empty());
    EXPECT_TRUE(wnd->Snapshots().empty());
}

// A size-3 brush on the last cell, (319, 171), lights only that cell, and the parts past the edges
// are dropped.
TEST_F(ScreenWndTest, BrushStopsAtTheEdgeOfTheScreen) {
    wnd->m_brushSize = 3;
    Send(WM_LBUTTONDOWN, 319 * 2 + 1, 171 * 2 + 1);
    EXPECT_EQ(1u, Cell(319, 171).lit);
    EXPECT_EQ(1, LitCells());
    // A new stroke away from the edge takes the whole brush (a move would draw the line there).
    Send(WM_LBUTTONUP, 319 * 2 + 1, 171 * 2 + 1);
    Send(WM_LBUTTONDOWN, 10 * 2 + 1, 10 * 2 + 1);
    // One cell from before plus the full 3 × 3 brush gives 10.
    EXPECT_EQ(10, LitCells());
}

TEST_F(ScreenWndTest, MovesStampEachNewCellOnce) {
    Send(WM_LBUTTONDOWN, 21, 21);  // cell (10, 10)
    // Cleared behind the board's back: a stamp shows by lighting it again.
    wnd->Canvas()[10 * 320 + 10].lit = 0;
    Send(WM_MOUSEMOVE, 20, 20);  // same cell
    // A move inside the cell already stamped does not stamp it again.
    EXPECT_EQ(0u, Cell(10, 10).lit);
    Send(WM_MOUSEMOVE, 23, 21);  // cell (11, 10)
    Send(WM_MOUSEMOVE, 21, 21);  // back
    // Coming back after visiting another cell does stamp it again.
    EXPECT_EQ(1u, Cell(10, 10).lit);
    EXPECT_EQ(1u, Cell(11, 10).lit);
    Send(WM_LBUTTONUP, 21, 21);
    Send(WM_MOUSEMOVE, 41, 41);  // not drawing
    // After the release, moves draw nothing, and (41, 41) is cell (20, 20).
    EXPECT_EQ(0u, Cell(20, 20).lit);

    // A size-4 diagonal stroke with no checks, which only feeds the picture saved below.
    wnd->m_brushSize = 4;
    Send(WM_LBUTTONDOWN, 100, 100);
    for (int x = 100; x < 500; x += 3) Send(WM_MOUSEMOVE, x, 100 + (x - 100) / 3);
    Send(WM_LBUTTONUP, 500, 233);
    Host()->Render();
    Host()->WritePng((std::string(SCREEN_TEST_OUT_DIR) + "screen_board.png").c_str());  // kept for people to look at
}

// The X server merges motion events: a stroke must not depend on getting one per cell.
TEST_F(ScreenWndTest, FastStrokeLeavesNoGapBetweenMotionEvents) {
    // Each case presses and then moves about 33 px three times, about 16 cells per move, either
    // straight or steep.
    struct Case {
        const char* what;
        POINT press;
        POINT moves[3];
    };
    const Case cases[] = {
        {"100 px to the right", {21, 21}, {{54, 21}, {88, 21}, {121, 21}}},
        {"100 px down", {301, 101}, {{301, 134}, {301, 168}, {301, 201}}},
        {"up and to the left, steep", {401, 301}, {{390, 260}, {375, 230}, {361, 201}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the lit flags are cleared between cases, and the colours stay.
        for (int i = 0; i < ScreenWnd::kCells; ++i) wnd->Canvas()[i].lit = 0;
        Send(WM_LBUTTONDOWN, c.press.x, c.press.y);
        for (const POINT& p : c.moves) Send(WM_MOUSEMOVE, p.x, p.y);
        Send(WM_LBUTTONUP, c.moves[2].x, c.moves[2].y);
        // One cell per step of the longer axis, each next to the one before (8-connected).
        const POINT a{c.press.x / 2, c.press.y / 2};
        const POINT b{c.moves[2].x / 2, c.moves[2].y / 2};
        const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        EXPECT_EQ(steps + 1, LitCells());
        POINT previous = a;
        for (int k = 0; k <= steps; ++k) {
            // For each step along the longer axis, exactly one cell in that column or row may be
            // lit. It must touch the previous one and show the pen colour at its centre pixel.
            const bool alongX = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
            const int x = alongX ? a.x + (b.x > a.x ? k : -k) : -1;
            const int y = alongX ? -1 : a.y + (b.y > a.y ? k : -k);
            int found = 0;
            POINT at{-1, -1};
            // A column has 172 cells and a row has 320.
            for (int other = 0; other < (alongX ? 172 : 320); ++other) {
                const POINT cell = alongX ? POINT{x, other} : POINT{other, y};
                if (Cell(cell.x, cell.y).lit != 1) continue;
                ++found;
                at = cell;
            }
            ASSERT_EQ(1, found) << "step " << k;
            EXPECT_LE(std::max(std::abs(at.x - previous.x), std::abs(at.y - previous.y)), 1) << "step " << k;
            previous = at;
            EXPECT_EQ(0xFF8000u, Pixel(at.x * 2 + 1, at.y * 2 + 1)) << "step " << k;
        }
        EXPECT_EQ(1u, Cell(a.x, a.y).lit);
        EXPECT_EQ(1u, Cell(b.x, b.y).lit);
    }
}

// A lit cell at (3, 3) and, next to it, an unlit cell at (4, 3) with its own colour.
TEST_F(ScreenWndTest, EraserClearsLitCellsOnly) {
    ScreenPixel& lit = wnd->Canvas()[3 * 320 + 3];
    lit = ScreenPixel{1, 2, 3, 0, 1};
    ScreenPixel& unlit = wnd->Canvas()[3 * 320 + 4];
    unlit = ScreenPixel{9, 9, 9, 0, 0};
    wnd->Repaint();
    EXPECT_EQ(0x010203u, Pixel(6, 6));  // a painted lit cell is whole, grid lines included
    EXPECT_EQ(0x010203u, Pixel(7, 7));
    // Tool 0 erases. The press hits cell (3, 3) and the move hits cell (4, 3).
    wnd->m_tool = 0;
    Send(WM_LBUTTONDOWN, 7, 7);
    Send(WM_MOUSEMOVE, 9, 7);
    EXPECT_EQ(0u, lit.lit);
    // The erased cell takes the background colour, whose blue is 0x40.
    EXPECT_EQ(0x40, lit.blue);
    EXPECT_EQ(0x000040u, Pixel(7, 7));
    EXPECT_EQ(9, unlit.red);  // untouched
    // The unlit cell keeps its own colour in the canvas yet is drawn as background.
    EXPECT_EQ(0x000040u, Pixel(9, 7));
}

// Leaving the window mid-stroke ends the stroke as a release would, and asks for the cursor to be
// reloaded.
TEST_F(ScreenWndTest, PointerLeavingEndsTheStroke) {
    Send(WM_LBUTTONDOWN, 5, 5);
    // Cleared first so the leave can be seen setting it.
    wnd->m_cursorReload = false;
    wnd->SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(wnd->IsDrawing());
    EXPECT_TRUE(wnd->m_cursorReload);
    EXPECT_EQ(1, parent.Count(WM_SCREEN_CHANGED));
    EXPECT_EQ(0u, wnd->Snapshots()[0].valid);
    EXPECT_EQ(1u, wnd->Snapshots()[1].cells[2 * 320 + 2].lit);
    wnd->SendMessage(WM_MOUSELEAVE, 0, 0);  // not drawing: nothing more
    EXPECT_EQ(1, parent.Count(WM_SCREEN_CHANGED));
}

// A hover loads the default tool's cursor, 32 wide with hot spot x 16, into the window class and
// clears the reload request.
TEST_F(ScreenWndTest, HoverShowsTheToolsCursor) {
    Host()->MouseHover(10, 10);
    const auto pen = reinterpret_cast<HCURSOR>(static_cast<LONG_PTR>(GetClassLongW(wnd->GetHWND(), GCL_HCURSOR)));
    Win32CursorImage image;
    ASSERT_TRUE(Win32GetCursorImage(pen, image));
    EXPECT_EQ(32, image.width);
    EXPECT_EQ(16, image.hotSpot.x);
    EXPECT_FALSE(wnd->m_cursorReload);
    // Changing the tool alone does not change the cursor. The next hover changes it only once a
    // reload has been asked for.
    wnd->m_tool = 0;
    Host()->MouseHover(10, 10);  // no reload asked for
    EXPECT_EQ(pen, reinterpret_cast<HCURSOR>(static_cast<LONG_PTR>(GetClassLongW(wnd->GetHWND(), GCL_HCURSOR))));
    wnd->m_cursorReload = true;
    Host()->MouseHover(10, 10);
    EXPECT_NE(pen, reinterpret_cast<HCURSOR>(static_cast<LONG_PTR>(GetClassLongW(wnd->GetHWND(), GCL_HCURSOR))));
}

// 120 is accepted as it is, while 100 falls back to 96, both on the board and on its paint
// manager.
TEST_F(ScreenWndTest, DpiOutsideTheListIs96) {
    wnd->SetDpi(120);
    EXPECT_EQ(120, wnd->GetDpi());
    EXPECT_EQ(120, wnd->m_pm.GetDPIObj()->GetDPI());
    wnd->SetDpi(100);
    EXPECT_EQ(96, wnd->GetDpi());
    EXPECT_EQ(96, wnd->m_pm.GetDPIObj()->GetDPI());
}

// With the work area at 1920 × 1040, placement moves the shown 400 × 300 board to a fixed spot in
// the parent and hides it.
TEST_F(ScreenWndTest, PlacedInsideTheParentAndHidden) {
    const RECT work{0, 0, 1920, 1040};
    Win32SetWorkArea(&work);
    ::SetWindowPos(wnd->GetHWND(), nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    ::ShowWindow(wnd->GetHWND(), SW_SHOW);
    wnd->PlaceOnMonitor();
    RECT rc{};
    ::GetWindowRect(wnd->GetHWND(), &rc);
    EXPECT_EQ(283, rc.left);  // screen coordinates: (183, 253) in the parent
    EXPECT_EQ(353, rc.top);
    EXPECT_EQ(400, rc.right - rc.left);
    EXPECT_FALSE(::IsWindowVisible(wnd->GetHWND()));

    // Kept inside the work area.
    ::SetWindowPos(parent.Hwnd(), nullptr, 1700, 900, 800, 572, SWP_NOZORDER);
    wnd->PlaceOnMonitor();
    ::GetWindowRect(wnd->GetHWND(), &rc);
    // With the parent at (1700, 900), the board is pushed back until its right and bottom edges
    // meet the work area: 1520 + 400 = 1920 and 740 + 300 = 1040.
    EXPECT_EQ(1520, rc.left);
    EXPECT_EQ(740, rc.top);
    // The work area is cleared again for later tests.
    Win32SetWorkArea(nullptr);
}

// A close from the system menu leaves the window alive, posts no quit message and queues no
// WM_CLOSE.
TEST_F(ScreenWndTest, CloseCommandEndsNothing) {
    wnd->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(::IsWindow(wnd->GetHWND()));
    MSG msg{};
    EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_FALSE(::PeekMessageW(&msg, wnd->GetHWND(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
}

// Writes icon and cursor files by hand and checks which ones load as a cursor, and with what size,
// hot spot and image.
TEST(ScreenCursorFile, OnlyIcoOrCurHoldingAPng) {
    TempDir dir;
    // Little-endian writers for 16-bit and 32-bit fields.
    auto le16 = [](std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF); s += static_cast<char>(v >> 8); };
    auto le32 = [&](std::string& s, unsigned v) { le16(s, v & 0xFFFF); le16(s, v >> 16); };
    // A PNG signature and IHDR header declaring 24 × 16, padded with eight zero bytes to 37 bytes.
    // The loader must hand back exactly these bytes.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x18\0\0\0\x10\x08\x06\0\0\0", 29) +
                            std::string(8, '\0');
    // Builds a one-image file. It starts with a 6-byte header of reserved, type (1 for ico, 2 for
    // cur) and count. A 16-byte entry follows, holding the 24 × 16 size, the two fields a cur uses
    // as its hot spot, the image size and the offset 22 = 6 + 16 where the image starts.
    auto file = [&](unsigned type, unsigned hx, unsigned hy, const std::string& image) {
        std::string s;
        le16(s, 0);
        le16(s, type);
        le16(s, 1);
        s += std::string("\x18\x10\0\0", 4);
        le16(s, hx);
        le16(s, hy);
        le32(s, static_cast<unsigned>(image.size()));
        le32(s, 22);
        return s + image;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        POINT hot;
    };
    // An ico's hot spot comes out as the image centre, 24 / 2 and 16 / 2. A cur's comes from the
    // entry unless it lies outside the image, in which case it is 0, 0. The truncated file keeps
    // 40 of its 59 bytes, so the PNG runs past the end.
    const Case cases[] = {
        {"ico", file(1, 1, 32, png), true, {12, 8}},
        {"cur", file(2, 3, 4, png), true, {3, 4}},
        {"cur hot spot outside", file(2, 30, 4, png), true, {0, 0}},
        {"bitmap image", file(1, 1, 32, std::string(40, '\x28')), false, {}},
        {"image past the end", file(1, 1, 32, png).substr(0, 40), false, {}},
        {"not an icon", std::string(64, 'x'), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.WriteBytes("c.ico", c.bytes);
        HCURSOR h = LoadCursorFromFileW(dir.Wide("c.ico").c_str());
        ASSERT_EQ(c.ok, h != nullptr);
        // Every rejected file reports ERROR_INVALID_DATA.
        if (!c.ok) {
            EXPECT_EQ(ERROR_INVALID_DATA, static_cast<long>(GetLastError()));
            continue;
        }
        Win32CursorImage image;
        ASSERT_TRUE(Win32GetCursorImage(h, image));
        EXPECT_EQ(24, image.width);
        EXPECT_EQ(16, image.height);
        EXPECT_EQ(c.hot.x, image.hotSpot.x);
        EXPECT_EQ(c.hot.y, image.hotSpot.y);
        EXPECT_EQ(png, std::string(image.png.begin(), image.png.end()));
        // After DestroyCursor the handle no longer yields an image.
        EXPECT_TRUE(DestroyCursor(h));
        EXPECT_FALSE(Win32GetCursorImage(h, image));
    }
    // A missing file gives a null handle and ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(nullptr, LoadCursorFromFileW(dir.Wide("none.ico").c_str()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, static_cast<long>(GetLastError()));
}

// A child window attached to a Wnd placeholder is shown and placed over it only while its tab is
// selected, and it stops following once detached.
TEST(ScreenPlaceholder, AttachedWindowFollowsTheControl) {
    ParentWindow parent(0, 0, 800, 600);
    ::ShowWindow(parent.Hwnd(), SW_SHOW);
    // A bare child class with the default window procedure is enough to watch visibility and
    // position.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = L"ScreenTestChild";
    RegisterClassExW(&wc);
    HWND child = CreateWindowExW(0, L"ScreenTestChild", L"", WS_CHILD, 0, 0, 10, 10, parent.Hwnd(), nullptr, nullptr, nullptr);
    RegisterPanelControls();
    CPaintManagerUI pm;
    CDialogBuilder builder;
    // Tab 0 is an empty control. Tab 1 holds the placeholder, padded 20 from the left and 30 from
    // the top, at 640 × 344.
    CControlUI* root = builder.Create(
        L"<Window size=\"800,600\"><TabLayout name=\"tabs\"><Control/>"
        L"<VerticalLayout><Wnd name=\"place\" padding=\"20,30,0,0\" width=\"640\" height=\"344\"/></VerticalLayout>"
        L"</TabLayout></Window>",
        nullptr, nullptr, &pm);
    ASSERT_NE(nullptr, root);
    pm.AttachDialog(root);
    CUIHostOffscreen host(pm, 800, 600);
    host.Render();
    auto* place = static_cast<CWndUI*>(pm.FindControl(L"place"));
    ASSERT_NE(nullptr, place);
    place->Attach(child);
    EXPECT_FALSE(::IsWindowVisible(child));  // on the page not shown

    auto* tabs = static_cast<CTabLayoutUI*>(pm.FindControl(L"tabs"));
    tabs->SelectItem(1);
    host.Render();
    EXPECT_TRUE(::IsWindowVisible(child));
    RECT rc{};
    ::GetWindowRect(child, &rc);
    // The parent is at the screen origin, so the rect is the padding plus the size: (20, 30) to
    // (660, 374).
    EXPECT_EQ((RECT{20, 30, 660, 374}), rc);

    tabs->SelectItem(0);
    host.Render();
    EXPECT_FALSE(::IsWindowVisible(child));
    // Detach hands back the window that was attached.
    EXPECT_EQ(child, place->Detach());
    tabs->SelectItem(1);
    host.Render();
    EXPECT_FALSE(::IsWindowVisible(child));  // let go: no longer follows
    DestroyWindow(child);
}
