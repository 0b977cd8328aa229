// Image strings, shapes, images and text drawn by the render engine, checked at chosen pixels.
#include <cairo-svg.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "dui_fixture.h"

using duitest::SkinDir;

namespace {

// Tests the render engine by drawing onto cairo surfaces and reading chosen pixels back, and
// checks how image description strings are parsed. Canvas wraps an ARGB32 image surface and gives
// CRenderEngine an HDC made from its cairo context, so each draw lands in memory the test can
// inspect. The ImageDraw fixture writes small PNGs into a skin folder and paints its canvas black
// in SetUp, so untouched pixels read 0xFF000000. Text tests compare ink extents, or glyph
// references in an SVG rendering, against GetTextSize, and window tests build an XML layout
// through duitest::Ui and read the host's pixels. In ParseCase, the member defaults are the values
// expected for any key a string leaves out.
struct ParseCase {
    const wchar_t* text;
    bool ok;
    const wchar_t* file = L"";
    RECT source{0, 0, 0, 0};
    RECT dest{0, 0, 0, 0};
    RECT corner{0, 0, 0, 0};
    int fade = 255;
    bool hole = false, xtiled = false, ytiled = false;
    UICOLOR mask = 0;
};

TEST(ImageString, ParsesEveryKey) {
    // Keys seen here are file, res, source, dest, corner, fade, hole, xtiled, ytiled and mask;
    // restype and hsl are accepted but change none of the checked fields. A bare name is trimmed
    // at both ends but keeps its inner space, and ytiled='1' counts as true. The failures are a
    // fade above 255, a non-numeric rectangle, an unknown key, an unclosed quote, empty text and a
    // mask not written as a '#' hex value.
    const ParseCase cases[] = {
        {L"btn.png", true, L"btn.png", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 255, false, false, false, 0},
        {L"  a b.png ", true, L"a b.png", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 255, false, false, false, 0},
        {L"file='x.png' source='1,2,3,4' dest='5,6,7,8' corner='2,2,2,2'", true, L"x.png", {1, 2, 3, 4},
         {5, 6, 7, 8}, {2, 2, 2, 2}, 255, false, false, false, 0},
        {L"file='x.png' fade='128' hole='true' xtiled='true' ytiled='false'", true, L"x.png", {0, 0, 0, 0},
         {0, 0, 0, 0}, {0, 0, 0, 0}, 128, true, true, false, 0},
        {L"file=\"x.png\" mask='#FFFF00FF'", true, L"x.png", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 255,
         false, false, false, 0xFFFF00FF},
        {L"res='y.png' ytiled='1'", true, L"y.png", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 255, false,
         false, true, 0},
        {L"file='x.png' restype='png' hsl='true'", true, L"x.png"},
        {L"file='x.png' fade='300'", false},
        {L"file='x.png' source='a,b'", false},
        {L"file='x.png' colour='red'", false},
        {L"file='x.png", false},
        {L"", false},
        {L"file='x.png' mask='red'", false},
    };
    for (const auto& c : cases) {
        // Each wide character is narrowed to one char so the failing input is named in the output;
        // that reads correctly for these ASCII inputs.
        SCOPED_TRACE(testing::Message() << "case: " << std::string(c.text, c.text + wcslen(c.text)));
        TDrawInfo info;
        CDuiString err;
        // ASSERT stops at a wrong success flag, since the field checks below would then compare a
        // partly filled TDrawInfo.
        ASSERT_EQ(CRenderEngine::ParseImageString(c.text, &info, &err), c.ok);
        if (!c.ok) {
            // A rejected string must always come with a message.
            EXPECT_FALSE(err.IsEmpty());
            continue;
        }
        EXPECT_EQ(info.sImageName.Str(), std::wstring(c.file));
        EXPECT_EQ(info.rcSource, c.source);
        EXPECT_EQ(info.rcDest, c.dest);
        EXPECT_EQ(info.rcCorner, c.corner);
        EXPECT_EQ(info.uFade, c.fade);
        EXPECT_EQ(info.bHole, c.hole);
        EXPECT_EQ(info.bTiledX, c.xtiled);
        EXPECT_EQ(info.bTiledY, c.ytiled);
        EXPECT_EQ(info.dwMask, c.mask);
    }
}

// An image surface to draw on, read back as 0xAARRGGBB (opaque colours only).
class Canvas {
public:
    // The initializers run in declaration order, s_ before cr_, which matters because the context
    // is created on the surface.
    Canvas(int w, int h) : s_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr_(cairo_create(s_)) {}
    ~Canvas() {
        // The context is released before the surface it draws on.
        cairo_destroy(cr_);
        cairo_surface_destroy(s_);
    }
    // A fresh HDC wrapper is made from the same context on each call, so all draws share one
    // target.
    HDC dc() { return CRenderEngine::FromCairo(cr_); }
    UICOLOR At(int x, int y) {
        // Flushing writes pending cairo drawing into the buffer before it is read.
        cairo_surface_flush(s_);
        // Rows are found through the stride, which may exceed width times four. Cairo stores
        // ARGB32 premultiplied, which is why only opaque colours read back unchanged. x and y are
        // not checked and must lie inside the surface.
        auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s_) + y * cairo_image_surface_get_stride(s_));
        return row[x];
    }

private:
    cairo_surface_t* s_;
    cairo_t* cr_;
};

TEST(RenderEngine, ShapesLandOnTheirPixels) {
    Canvas c(40, 40);
    CRenderEngine::DrawColor(c.dc(), RECT{0, 0, 40, 40}, 0xFFFFFFFF);
    // RECT right and bottom edges are exclusive: the fill covers 2..9, so (9,9) is red and (10,10)
    // stays white.
    CRenderEngine::DrawColor(c.dc(), RECT{2, 2, 10, 10}, 0xFFFF0000);
    // A 1-pixel outline drawn on 12..22 by 2..12 is checked below at (21,11), its last inside
    // pixel, so the stroke stays within the rectangle.
    CRenderEngine::DrawRect(c.dc(), RECT{12, 2, 22, 12}, 1, 0xFF0000FF);
    // The pie's centre is (30,30); with y growing downward, angles 0 to 90 cover the quarter
    // holding (35,35), while (25,25) lies in the opposite quarter.
    CRenderEngine::DrawPie(c.dc(), RECT{20, 20, 40, 40}, 0, 90, 0xFF00FF00);
    CRenderEngine::SetPixel(c.dc(), 0, 39, 0xFF123456);
    CRenderEngine::DrawColor(c.dc(), RECT{30, 0, 40, 10}, 0x00FF0000);  // no alpha: nothing
    EXPECT_EQ(c.At(2, 2), 0xFFFF0000u);
    EXPECT_EQ(c.At(9, 9), 0xFFFF0000u);
    EXPECT_EQ(c.At(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(c.At(12, 2), 0xFF0000FFu);   // outline corner
    EXPECT_EQ(c.At(21, 11), 0xFF0000FFu);  // outline inside its rectangle
    EXPECT_EQ(c.At(16, 6), 0xFFFFFFFFu);   // hollow
    EXPECT_EQ(c.At(35, 35), 0xFF00FF00u);  // 0..90 degrees: lower right quarter
    EXPECT_EQ(c.At(25, 25), 0xFFFFFFFFu);
    EXPECT_EQ(c.At(0, 39), 0xFF123456u);
    EXPECT_EQ(c.At(35, 5), 0xFFFFFFFFu);
}

TEST(RenderEngine, RoundRectLeavesCornersOpen) {
    Canvas c(40, 40);
    CRenderEngine::DrawColor(c.dc(), RECT{0, 0, 40, 40}, 0xFFFFFFFF);
    // With 20 by 20 corner rounding, (0,0) lies outside the curve and stays white, while (20,0) on
    // the straight top edge is filled.
    CRenderEngine::FillRoundRect(c.dc(), RECT{0, 0, 40, 40}, 20, 20, 0xFF000000);
    EXPECT_EQ(c.At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(c.At(20, 20), 0xFF000000u);
    EXPECT_EQ(c.At(20, 0), 0xFF000000u);
    // With zero rounding and width 2, the outline covers columns 0 and 1 inside the rectangle and
    // column 2 keeps the black fill.
    CRenderEngine::DrawRoundRect(c.dc(), RECT{0, 0, 40, 40}, 0, 0, 2, 0xFFFF0000);
    EXPECT_EQ(c.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(c.At(1, 20), 0xFFFF0000u);
    EXPECT_EQ(c.At(2, 20), 0xFF000000u);
}

class ImageDraw : public ::testing::Test {
protected:
    SkinDir skin;
    CPaintManagerUI pm;
    Canvas canvas{40, 40};
    void SetUp() override {
        // Quadrants: red, green / blue, white.
        skin.WritePng("q.png", 20, 20, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF);
        skin.WritePng("m.png", 4, 4, 0xFFFF00FF);
        CRenderEngine::DrawColor(canvas.dc(), RECT{0, 0, 40, 40}, 0xFF000000);
    }
    // The item varies per call while the paint rectangle always covers the whole 40 by 40 canvas;
    // colour, level and flag feed the tint test.
    bool Draw(const wchar_t* img, RECT item = RECT{0, 0, 40, 40}, DWORD color = 0, int level = 0, int flag = 0) {
        return CRenderEngine::DrawImageString(canvas.dc(), &pm, item, RECT{0, 0, 40, 40}, img, nullptr, color,
                                              level, flag);
    }
};

TEST_F(ImageDraw, StretchesSourceIntoDest) {
    // A 10 by 10 green source is stretched to a 20 by 20 dest, so (19,19) is still green and
    // (25,25) lies outside.
    ASSERT_TRUE(Draw(L"file='q.png' source='10,0,20,10' dest='0,0,20,20'"));
    EXPECT_EQ(canvas.At(5, 5), 0xFF00FF00u);    // green quadrant stretched
    EXPECT_EQ(canvas.At(19, 19), 0xFF00FF00u);
    EXPECT_EQ(canvas.At(25, 25), 0xFF000000u);  // outside dest untouched
}

TEST_F(ImageDraw, WholeImageFillsTheItem) {
    // Without source or dest the 20 by 20 image is scaled 2x to the item, so each quadrant fills a
    // 20 by 20 corner.
    ASSERT_TRUE(Draw(L"q.png", RECT{0, 0, 40, 40}));
    EXPECT_EQ(canvas.At(5, 5), 0xFFFF0000u);
    EXPECT_EQ(canvas.At(35, 5), 0xFF00FF00u);
    EXPECT_EQ(canvas.At(5, 35), 0xFF0000FFu);
    EXPECT_EQ(canvas.At(35, 35), 0xFFFFFFFFu);
}

TEST_F(ImageDraw, HoleSkipsTheMiddle) {
    // Corner='4,4,4,4' cuts the image into nine parts; hole='true' draws the border parts and
    // leaves out the centre, so (1,1) falls in the red top-left piece.
    ASSERT_TRUE(Draw(L"file='q.png' corner='4,4,4,4' hole='true'"));
    EXPECT_EQ(canvas.At(1, 1), 0xFFFF0000u);    // corner drawn
    EXPECT_EQ(canvas.At(20, 20), 0xFF000000u);  // middle left out
}

TEST_F(ImageDraw, FadeMixesWithBackground) {
    // Magenta over black at fade 128: red becomes about 255 * 128 / 255 = 128, give or take 2 for
    // rounding, and green is 0 in both colours, so it stays exactly 0.
    ASSERT_TRUE(Draw(L"file='m.png' fade='128'"));
    UICOLOR p = canvas.At(10, 10);
    int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF;
    EXPECT_NEAR(r, 128, 2);
    EXPECT_EQ(g, 0);
}

TEST_F(ImageDraw, MaskColourBecomesTransparent) {
    // Every pixel of m.png equals the mask, so the whole image turns transparent and the black
    // fill shows through.
    ASSERT_TRUE(Draw(L"file='m.png' mask='#FFFF00FF'"));
    EXPECT_EQ(canvas.At(10, 10), 0xFF000000u);
}

TEST_F(ImageDraw, LightTintUsesColourLevelAndFlag) {
    skin.WritePng("w.png", 4, 4, 0xFFFFFFFF);
    // Flag 0: the image as it is.
    ASSERT_TRUE(Draw(L"w.png", RECT{0, 0, 10, 10}, 0x0000FF, 255, 0));
    EXPECT_EQ(canvas.At(5, 5), 0xFFFFFFFFu);
    // Full level: byte 0 is red, byte 1 blue, byte 2 green.
    ASSERT_TRUE(Draw(L"w.png", RECT{10, 0, 20, 10}, 0x0000FF, 255, 1));
    EXPECT_EQ(canvas.At(15, 5), 0xFFFF0000u);
    ASSERT_TRUE(Draw(L"w.png", RECT{20, 0, 30, 10}, 0x00FF00, 255, 1));
    EXPECT_EQ(canvas.At(25, 5), 0xFF0000FFu);
    ASSERT_TRUE(Draw(L"w.png", RECT{30, 0, 40, 10}, 0xFF0000, 255, 1));
    EXPECT_EQ(canvas.At(35, 5), 0xFF00FF00u);
    // Level 0 leaves the image alone even with the flag.
    ASSERT_TRUE(Draw(L"w.png", RECT{0, 10, 10, 20}, 0x0000FF, 0, 1));
    EXPECT_EQ(canvas.At(5, 15), 0xFFFFFFFFu);
}

TEST_F(ImageDraw, MissingOrBadImagesDrawNothing) {
    // A missing file and an unknown key both return false.
    EXPECT_FALSE(Draw(L"nothere.png"));
    EXPECT_FALSE(Draw(L"file='q.png' bogus='1'"));
    // The black pixel shows that neither failed call drew anything partially.
    EXPECT_EQ(canvas.At(5, 5), 0xFF000000u);
}

TEST_F(ImageDraw, DestScalesWithDpi) {
    // At this setting dest='0,0,10,10' is expected to cover 0..20 on the canvas, so (19,19) is
    // inside and (21,21) outside.
    pm.SetDPI(192);
    ASSERT_TRUE(Draw(L"file='m.png' dest='0,0,10,10'"));
    EXPECT_EQ(canvas.At(19, 19), 0xFFFF00FFu);
    EXPECT_EQ(canvas.At(21, 21), 0xFF000000u);
}

TEST(RenderEngine, TextMeasuresGrowWithSizeAndWrap) {
    CPaintManagerUI pm;
    pm.AddFont(1, L"", 12, false, false, false);
    pm.AddFont(2, L"", 24, false, false, false);
    SIZE small = CRenderEngine::GetTextSize(&pm, L"Hello world", 1, DT_SINGLELINE);
    SIZE big = CRenderEngine::GetTextSize(&pm, L"Hello world", 2, DT_SINGLELINE);
    EXPECT_GT(small.cx, 0);
    EXPECT_GT(big.cx, small.cx);
    EXPECT_GT(big.cy, small.cy);
    // Two copies of the phrase cannot fit the width of one, so the text must break onto more lines
    // while staying within that width.
    SIZE wrapped = CRenderEngine::GetTextSize(&pm, L"Hello world Hello world", 1, DT_WORDBREAK, small.cx);
    EXPECT_LE(wrapped.cx, small.cx);
    EXPECT_GT(wrapped.cy, small.cy);
}

TEST(RenderEngine, TextAlignmentAndEllipsis) {
    CPaintManagerUI pm;
    pm.SetDefaultFont(L"", 14, false, false, false);
    // Columns are scanned left to right; first and last are the outermost columns with any
    // non-white pixel, or both -1 when nothing was drawn.
    auto inkColumns = [&](UINT style, const wchar_t* text, int width) {
        Canvas c(width, 20);
        CRenderEngine::DrawColor(c.dc(), RECT{0, 0, width, 20}, 0xFFFFFFFF);
        RECT rc{0, 0, width, 20};
        CRenderEngine::DrawText(c.dc(), &pm, rc, text, 0xFF000000, -1, style | DT_SINGLELINE | DT_VCENTER);
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < 20; ++y)
                if (c.At(x, y) != 0xFFFFFFFFu) {
                    if (first < 0) first = x;
                    last = x;
                }
        return std::make_pair(first, last);
    };
    auto left = inkColumns(DT_LEFT, L"ab", 200);
    auto center = inkColumns(DT_CENTER, L"ab", 200);
    auto right = inkColumns(DT_RIGHT, L"ab", 200);
    // Asserting ink first keeps the position checks below from passing on an empty drawing.
    ASSERT_GE(left.first, 0);
    EXPECT_LT(left.first, 10);
    // In a 200-pixel box, two centred letters should sit around column 100, so ink starts after 80
    // and ends before 120.
    EXPECT_GT(center.first, 80);
    EXPECT_LT(center.second, 120);
    EXPECT_GT(right.second, 185);
    // A long text with ellipsis stays inside the rectangle.
    auto ell = inkColumns(DT_END_ELLIPSIS, L"a very long text that does not fit in the box", 60);
    // Ink ending before 60 keeps the text inside the box, and ink past 30 shows the shortened text
    // still fills most of it.
    EXPECT_LT(ell.second, 60);
    EXPECT_GT(ell.second, 30);
}

// A one-line text longer than its box is clipped, never wrapped onto lines above and below.
TEST(RenderEngine, LongSingleLineStaysOneLine) {
    CPaintManagerUI pm;
    pm.SetDefaultFont(L"", 14, false, false, false);
    // "Xg" has both a tall letter and a descender, so its height is a full line.
    const int line = CRenderEngine::GetTextSize(&pm, L"Xg", -1, DT_SINGLELINE).cy;
    for (UINT align : {UINT{DT_LEFT}, UINT{DT_CENTER}, UINT{DT_RIGHT}}) {
        Canvas c(80, 80);
        CRenderEngine::DrawColor(c.dc(), RECT{0, 0, 80, 80}, 0xFFFFFFFF);
        RECT rc{0, 0, 80, 80};
        CRenderEngine::DrawText(c.dc(), &pm, rc, L"a long name that does not fit the field", 0xFF000000, -1,
                                align | DT_SINGLELINE | DT_VCENTER);
        // top and bottom start beyond any real row so the first inked pixel replaces both; inked >
        // 0 guards against the empty case, where bottom - top would be -81.
        int top = 80, bottom = -1, inked = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                if (c.At(x, y) != 0xFFFFFFFFu) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    ++inked;
                }
        EXPECT_GT(inked, 0) << align;
        EXPECT_LE(bottom - top, line) << align;
    }
}

// The glyphs DrawText puts on the page, read from an SVG rendering: one entry per glyph drawn,
// naming its outline, and the rows (baselines) they sit on.
struct DrawnGlyphs {
    std::vector<std::string> outlines;
    std::set<std::string> rows;
};

DrawnGlyphs DrawToSvg(CPaintManagerUI& pm, const wchar_t* text, int width, int height) {
    std::string svg;
    // The lambda has no captures, so it converts to the plain C callback cairo expects; the
    // closure pointer is the string it appends to.
    auto sink = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* s = cairo_svg_surface_create_for_stream(sink, &svg, width, height);
    cairo_t* cr = cairo_create(s);
    RECT rc{0, 0, width, height};
    CRenderEngine::DrawText(CRenderEngine::FromCairo(cr), &pm, rc, text, 0xFF000000, -1, DT_WORDBREAK);
    cairo_destroy(cr);
    // Finishing the surface writes all remaining SVG to the sink, and the string is only complete
    // after it.
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    DrawnGlyphs out;
    const std::string ref = "xlink:href=\"#glyph";
    // The search restarts one past each match, so every glyph reference is visited once.
    for (size_t at = svg.find(ref); at != std::string::npos; at = svg.find(ref, at + 1)) {
        const size_t end = svg.find('"', at + ref.size());
        // The id is the text after the reference prefix up to the closing quote; in a tag such as
        // <use xlink:href="#glyph0-1" x="0" y="14"/> it is "0-1".
        out.outlines.push_back(svg.substr(at + ref.size(), end - at - ref.size()));
        const size_t tagEnd = svg.find("/>", at);
        const size_t y = svg.find(" y=\"", at);
        // The y value is taken only if it lies before the tag's "/>", so a y from a later tag is
        // never used; y + 4 skips the four characters of ` y="`. In the example the row is "14",
        // and the set keeps one entry per distinct baseline.
        if (y != std::string::npos && y < tagEnd) out.rows.insert(svg.substr(y + 4, svg.find('"', y + 4) - y - 4));
    }
    return out;
}

// A word longer than its line (an id, a path) breaks where the room ends and shows its own
// characters only: no hyphen is added at the break. The lines drawn are the lines measured.
TEST(RenderEngine, WrappedWordsGainNoCharacter) {
    CPaintManagerUI pm;
    pm.SetDefaultFont(L"", 14, false, false, false);
    // One letter repeated 300 times has no space, so any line break must fall inside the word.
    const std::wstring id(300, L'A');
    const std::wstring path =
        L"/home/someone/.local/share/Dodaruvuri/mouse/Mousesettingssavedanddownloadedandrenamedmanytimesoverbytheuser.Json";
    struct Case {
        const char* what;
        std::wstring text;
        int width;
    };
    const Case cases[] = {
        {"an id of one letter", id, 332},
        {"an id, narrow", id, 97},
        {"a path", path, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int line = CRenderEngine::GetTextSize(&pm, L"Xg", -1, DT_SINGLELINE).cy;
        const SIZE measured = CRenderEngine::GetTextSize(&pm, c.text.c_str(), -1, DT_WORDBREAK, c.width);
        // Without this the case would fit on one line and prove nothing about breaking.
        ASSERT_GT(measured.cy, line) << "the text does not wrap at this width";
        // The surface is one line taller than measured, leaving room for an extra line should one
        // be drawn.
        const DrawnGlyphs drawn = DrawToSvg(pm, c.text.c_str(), c.width, measured.cy + line);
        // One glyph reference is expected per character, so an added hyphen or a dropped character
        // changes the count.
        EXPECT_EQ(drawn.outlines.size(), c.text.size()) << "a glyph was added or lost";
        if (c.text == id) {
            EXPECT_EQ(std::set<std::string>(drawn.outlines.begin(), drawn.outlines.end()).size(), 1u)
                << "a glyph other than the letter's was drawn";
        }
        // The measured height is rounded to the nearest whole number of lines: with a 17-pixel
        // line and a height of 51, (51 + 8) / 17 gives 3.
        EXPECT_EQ(static_cast<int>(drawn.rows.size()), (measured.cy + line / 2) / line)
            << "drawn and measured lines differ";
    }
}

}  // namespace

namespace {

TEST(Window, SkinWithImagesAndTextRendersAtChosenPixels) {
    SkinDir skin;
    skin.WritePng("img/btn_normal.png", 10, 10, 0xFF3060C0);
    skin.WritePng("img/btn_hot.png", 10, 10, 0xFFC06030);
    skin.WritePng("img/frame.png", 12, 12, 0xFF00FF00);
    duitest::Ui ui;
    ASSERT_TRUE(ui.Build(
        L"<VerticalLayout bkcolor='#FFFFFFFF' inset='10,10,10,10' childpadding='10'>"
        L"  <Button name='b' height='40' normalimage='img/btn_normal.png' hotimage='img/btn_hot.png'/>"
        L"  <Label name='t' height='30' text='MMMMMMMM' textcolor='#FF000000' font='-1'/>"
        L"  <Control name='f' height='40' bkimage=\"file='img/frame.png' corner='2,2,2,2' hole='true'\""
        L"           foreimage=\"file='img/btn_hot.png' dest='20,10,30,20'\"/>"
        L"</VerticalLayout>", 200, 160));
    // With the inset of 10 and a 40-pixel button, the button spans rows 10 to 50 and columns 10 to
    // 190, so (100,30) falls on its normal image.
    EXPECT_EQ(ui.host->GetPixel(100, 30), 0xFF3060C0u);
    EXPECT_EQ(ui.host->GetPixel(5, 5), 0xFFFFFFFFu);  // inset
    // The text leaves ink in its row only.
    RECT t = ui.Find(L"t")->GetPos();
    int ink = 0;
    // Every pixel in the label's rectangle that differs from the white background counts as ink.
    for (int x = t.left; x < t.right; ++x)
        for (int y = t.top; y < t.bottom; ++y) ink += ui.host->GetPixel(x, y) != 0xFFFFFFFFu;
    EXPECT_GT(ink, 20);
    // Frame border drawn, middle left as the background.
    RECT f = ui.Find(L"f")->GetPos();
    EXPECT_EQ(ui.host->GetPixel(f.left, f.top), 0xFF00FF00u);
    EXPECT_EQ(ui.host->GetPixel((f.left + f.right) / 2, (f.top + f.bottom) / 2), 0xFFFFFFFFu);
    // The foreground dest is relative to the control, so (25,15) from its corner lies inside the
    // 20..30 by 10..20 box.
    EXPECT_EQ(ui.host->GetPixel(f.left + 25, f.top + 15), 0xFFC06030u);  // foreground image at its dest
    // Hover swaps the image.
    ui.host->MouseMove(100, 30);
    // The hover state only shows after a new render.
    ui.host->Render();
    EXPECT_EQ(ui.host->GetPixel(100, 30), 0xFFC06030u);
    // The PNG written holds what was rendered.
    std::string png = (skin.Path() / "shot.png").string();
    ASSERT_TRUE(ui.host->WritePng(png.c_str()));
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(s), 200);
    cairo_surface_flush(s);
    // The PNG is opaque, so the stored premultiplied value equals the plain colour.
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + 30 * cairo_image_surface_get_stride(s));
    EXPECT_EQ(row[100], 0xFFC06030u);
    cairo_surface_destroy(s);
}

// A field that shows a name too long for it ends it in "..." as a label does, unless it is focused.
TEST(Window, EditWithEllipsisEndsALongTextUntilFocused) {
    SkinDir skin;
    duitest::Ui ui;
    const std::wstring look = L" width='120' height='30' textcolor='#FF000000' textpadding='6,0,6,0'"
                              L" text='A profile name that is far too long for its field'";
    ASSERT_TRUE(ui.Build(L"<VerticalLayout bkcolor='#FFFFFFFF'>"
                         L"  <Label name='label'" + look + L" endellipsis='true'/>"
                         L"  <Edit name='ellipsis' readonly='true'" + look + L" endellipsis='true'/>"
                         L"  <Edit name='plain' readonly='true'" + look + L"/>"
                         L"</VerticalLayout>",
                         200, 90));
    // The pixels of a control's place, relative to its top left corner.
    auto pixels = [&](const wchar_t* name) {
        // Rendering on each call makes focus changes made between calls visible in the pixels.
        ui.host->Render();
        const RECT r = ui.Find(name)->GetPos();
        std::vector<UICOLOR> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) out.push_back(ui.host->GetPixel(x, y));
        return out;
    };
    const auto label = pixels(L"label");
    // The label must show some ink, or the comparisons below would match blank areas.
    ASSERT_NE(std::count(label.begin(), label.end(), 0xFFFFFFFFu), static_cast<long>(label.size()));
    EXPECT_NE(pixels(L"plain"), label);  // cut at the edge, no "..."
    EXPECT_EQ(pixels(L"ellipsis"), label);
    // Focused, the field shows the text from its start, whole, to be scrolled through.
    ui.pm.SetFocus(ui.Find(L"ellipsis"));
    EXPECT_EQ(pixels(L"ellipsis"), pixels(L"plain"));
    ui.pm.SetFocus(nullptr);
    EXPECT_EQ(pixels(L"ellipsis"), label);
}

TEST(Fonts, FolderOfFontFilesIsAdded) {
    SkinDir skin;
    const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"};
    std::filesystem::path font;
    // When both files exist, the last one found is used.
    for (auto* c : candidates)
        if (std::filesystem::exists(c)) font = c;
    if (font.empty()) GTEST_SKIP() << "no font file on this machine to copy";
    std::filesystem::create_directories(skin.Path() / "Font");
    std::filesystem::copy_file(font, skin.Path() / "Font" / "A.TTF");
    // A non-font file sits in the same folder so the count shows it is passed over.
    skin.Write("Font/readme.txt", "not a font");
    std::wstring dir = SkinDir::Wide((skin.Path() / "Font").string());
    // Only the one copied font counts; the text file adds nothing.
    EXPECT_EQ(CPaintManagerUI::AddFontFolder(dir.c_str()), 1);
    // A folder that does not exist adds no fonts.
    EXPECT_EQ(CPaintManagerUI::AddFontFolder((dir + L"/missing").c_str()), 0);
    EXPECT_FALSE(CRenderEngine::AddFontFile((dir + L"/readme.txt").c_str()));
}

}  // namespace

// A skin names faces as full names ("family style") too; such a name draws in its family,
// not in the fallback face.
TEST(Fonts, FullFaceNamesResolveToTheirFamilyAndStyle) {
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf") ||
        !std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"))
        GTEST_SKIP() << "DejaVu Serif is not installed (scripts/deps.sh)";
    struct Case {
        const wchar_t* face;
        const wchar_t* family;
        int weight;
    };
    // Weight is 0 when the name carries no style, 400 for Book and 700 for Bold. Lower case and
    // the hyphenated form without spaces resolve to the same family, and an unknown name comes
    // back unchanged with weight 0.
    const Case cases[] = {
        {L"DejaVu Serif", L"DejaVu Serif", 0},
        {L"dejavu serif", L"DejaVu Serif", 0},
        {L"DejaVu Serif Book", L"DejaVu Serif", 400},
        {L"DejaVu Serif Bold", L"DejaVu Serif", 700},
        {L"DejaVuSerif-Bold", L"DejaVu Serif", 700},
        {L"No Such Face Regular", L"No Such Face Regular", 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that ResolveFontFace writes a weight in every case.
        int weight = -1;
        EXPECT_EQ(CRenderEngine::ResolveFontFace(c.face, &weight), c.family) << c.face;
        EXPECT_EQ(weight, c.weight) << c.face;
    }
    // Drawn text follows: the full name measures as its family, unlike the fallback face.
    CPaintManagerUI pm;
    pm.AddFont(1, L"DejaVu Serif", 20, false, false, false);
    pm.AddFont(2, L"DejaVu Serif Book", 20, false, false, false);
    pm.AddFont(3, L"No Such Face Regular", 20, false, false, false);
    const wchar_t* text = L"Lighting Keys Macros";
    const SIZE family = CRenderEngine::GetTextSize(&pm, text, 1, DT_SINGLELINE);
    // The Book name measures exactly like the family, while the unknown name draws in another face
    // and so gives a different width.
    EXPECT_EQ(CRenderEngine::GetTextSize(&pm, text, 2, DT_SINGLELINE).cx, family.cx);
    EXPECT_NE(CRenderEngine::GetTextSize(&pm, text, 3, DT_SINGLELINE).cx, family.cx);
}
