// Key buttons, the rubber band, the ring, the image buttons and the level graph on the
// off-screen host, checked at chosen pixels.
#include <memory>

#include "panel_fixture.h"
#include "panels/CustomControls.h"
#include "panels/DeviceKeyButton.h"
#include "platform/dui/UIHostOffscreen.h"

namespace {

using paneltest::Folder;

// Writes three PNGs into a temporary skin folder and points the resource path there. Every
// notification except timer, window-init and focus ones is recorded as "type:name", so tests can
// compare exact sequences.
class ControlsTest : public ::testing::Test, public INotifyUI {
protected:
    void SetUp() override {
        RegisterPanelControls();
        paneltest::WritePng(m_skin / "light.png", 20, 20, 0xFFFFFFFF, 0xFFFFFFFF);
        paneltest::WritePng(m_skin / "mark.png", 20, 20, 0xFF00FF00, 0xFF00FF00);
        // wide.png is 200x100 with two colours, so the panning test can see by pixel which part of
        // the image is on screen.
        paneltest::WritePng(m_skin / "wide.png", 200, 100, 0xFFFF0000, 0xFF0000FF);
        CPaintManagerUI::SetResourcePath((m_skin.Path().wstring() + L"/").c_str());
        // The resource manager is released at set-up and again at tear-down, so each test's images
        // come from the folder it has just written.
        CResourceManager::GetInstance()->Release();
    }
    void TearDown() override {
        // Build is what adds the notifier, so the notifier is removed only when a host was made.
        if (m_host) m_pm.RemoveNotifier(this);
        m_host.reset();
        CResourceManager::GetInstance()->Release();
    }
    // Builds a window from inline XML on a w x h off-screen host.
    void Build(const wchar_t* xml, int w, int h) {
        m_pm.Init(nullptr, L"controls");
        CDialogBuilder builder;
        CControlUI* root = builder.Create(xml, nullptr, nullptr, &m_pm);
        ASSERT_NE(root, nullptr) << CDuiString(builder.GetLastErrorMessage()).Str().size();
        m_pm.AttachDialog(root);
        m_pm.AddNotifier(this);
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, w, h);
        m_host->Render();
    }
    void Notify(TNotifyUI& msg) override {
        if (msg.sType != L"timer" && msg.sType != L"windowinit" && msg.sType != L"setfocus" && msg.sType != L"killfocus")
            m_notes.push_back(msg.sType.Str() + L":" + msg.pSender->GetName().Str());
    }
    template <class T>
    T* Find(const wchar_t* name) {
        return dynamic_cast<T*>(m_pm.FindControl(name));
    }
    UICOLOR Pixel(int x, int y) { return m_host->GetPixel(x, y); }
    // Dirty is true only for a non-empty invalidated rectangle since the last Render. This is how
    // the tests check that a repeated setter paints nothing.
    bool Dirty() const {
        const RECT rc = m_host->GetDirtyRect();
        return rc.right > rc.left && rc.bottom > rc.top;
    }

    Folder m_skin;
    CPaintManagerUI m_pm;
    std::unique_ptr<CUIHostOffscreen> m_host;
    std::vector<std::wstring> m_notes;
};

TEST_F(ControlsTest, KeyButtonTintsItsLightImage) {
    Build(L"<Container bkcolor=\"#FF101010\"><DeviceKeyButton name=\"k\" float=\"true\" pos=\"0,0,20,20\" "
          L"lightimage=\"light.png\"/></Container>",
          40, 40);
    auto* key = Find<CDeviceKeyButtonUI>(L"k");
    ASSERT_NE(key, nullptr);
    // Each row sets the colour, level and lit flag, renders, and reads the centre of the 20x20 key
    // drawn over the dark container background.
    struct Case {
        DWORD colour;
        int level;
        BYTE lit;
        UICOLOR pixel;
    } cases[] = {
        {0x0000FF, 255, 1, 0xFFFF0000},  // red in the low byte
        {0x00FF00, 255, 1, 0xFF0000FF},  // blue in the second
        {0xFF0000, 255, 1, 0xFF00FF00},  // green in the third
        {0x0000FF, 0, 1, 0xFFFFFFFF},    // level 0: untinted
        {0x0000FF, 255, 0, 0xFF101010},  // not lit: no light image
    };
    for (const Case& c : cases) {
        key->SetLightState(c.colour, c.level, c.lit);
        m_host->Render();
        EXPECT_EQ(Pixel(10, 10), c.pixel) << std::hex << c.colour << " " << c.level << " " << int(c.lit);
    }
    // At level 128 the white light image is tinted halfway. The red channel stays at 0xFF while
    // blue falls to about 127, allowing a rounding difference of 2.
    key->SetLightState(0x0000FF, 128, 1);
    m_host->Render();
    const UICOLOR half = Pixel(10, 10);
    EXPECT_EQ(half >> 16 & 0xFF, 0xFFu);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 127, 2);
    // The same state again paints nothing; an unlit button ignores colour and level.
    key->SetLightState(0x0000FF, 128, 1);
    EXPECT_FALSE(Dirty());
    key->SetLightState(0x0000FF, 128, 0);
    // This render clears the dirty rectangle, so the Dirty check below sees only what the second
    // unlit call invalidated.
    m_host->Render();
    key->SetLightState(0x00FF00, 7, 0);
    EXPECT_FALSE(Dirty());
}

TEST_F(ControlsTest, KeyButtonMarksAndDoubleClick) {
    Build(L"<Container bkcolor=\"#FF101010\"><DeviceKeyButton name=\"k\" float=\"true\" pos=\"0,0,20,20\" "
          L"keysetimage=\"mark.png\" keyunsetimage=\"light.png\"/></Container>",
          40, 40);
    auto* key = Find<CDeviceKeyButtonUI>(L"k");
    // Both marks start hidden, so only the container background shows.
    EXPECT_EQ(Pixel(10, 10), 0xFF101010u);
    key->SetKeyUnsetHidden(0);
    m_host->Render();
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFFFFu);
    key->SetSetImageHidden(0);  // drawn over the unset mark
    EXPECT_TRUE(Dirty());
    m_host->Render();
    EXPECT_EQ(Pixel(10, 10), 0xFF00FF00u);
    // Repeating the set-image state and setting an edit mark of 0 invalidate nothing. An edit mark
    // of 1 is read back through GetThirdMark.
    key->SetSetImageHidden(0);
    key->SetEditMark(0);
    EXPECT_FALSE(Dirty());
    key->SetEditMark(1);
    EXPECT_EQ(key->GetThirdMark(), 1);

    // While enabled, one double click sends exactly one "dbclick". Once disabled, the same double
    // click sends nothing at all.
    m_host->DoubleClick(10, 10);
    EXPECT_EQ(std::count(m_notes.begin(), m_notes.end(), L"dbclick:k"), 1);
    key->SetEnabled(false);
    m_notes.clear();
    m_host->DoubleClick(10, 10);
    EXPECT_TRUE(m_notes.empty());
}

TEST_F(ControlsTest, RubberBandSelectsTheKeyButtonsItTouches) {
    Build(L"<SelectPanel name=\"panel\" bkcolor=\"#FF101010\">"
          L"<DeviceKeyButton name=\"a\" float=\"true\" pos=\"10,10,30,30\"/>"
          L"<DeviceKeyButton name=\"b\" float=\"true\" pos=\"50,10,70,30\"/>"
          L"<DeviceKeyButton name=\"c\" float=\"true\" pos=\"150,60,170,80\"/>"
          L"<Button name=\"other\" float=\"true\" pos=\"100,10,120,30\"/></SelectPanel>",
          200, 100);
    // sel gives one digit per key button a, b, c, with 1 meaning selected, so "110" means a and b.
    auto sel = [this] {
        std::wstring s;
        for (const wchar_t* n : {L"a", L"b", L"c"}) s += Find<CDeviceKeyButtonUI>(n)->GetSelected() ? L"1" : L"0";
        return s;
    };
    // drag presses, moves through the midpoint to the end with the button held, then releases.
    // When start and end coincide it skips the moves, which makes it a plain click.
    auto drag = [this](int x0, int y0, int x1, int y1) {
        m_notes.clear();
        m_host->MouseMove(x0, y0);
        m_host->LButtonDown(x0, y0);
        if (x1 != x0 || y1 != y0) {
            m_host->MouseMove((x0 + x1) / 2, (y0 + y1) / 2, 0x0001);
            m_host->MouseMove(x1, y1, 0x0001);
        }
        m_host->LButtonUp(x1, y1);
    };
    // The band (5,5)-(60,40) overlaps a at x 10..30 and b at x 50..70 but not c at x 150..170. The
    // plain button is never counted, and one drag gives one click_select_end.
    drag(5, 5, 60, 40);
    EXPECT_EQ(sel(), L"110");
    EXPECT_EQ(m_notes, std::vector<std::wstring>{L"click_select_end:panel"});
    // Dragged upward, the band still spans y 50..95 and x 5..40. That misses a and b, whose
    // bottoms are at 30, and c, which starts at x 150.
    drag(5, 95, 40, 50);  // touches nothing: every key button cleared
    EXPECT_EQ(sel(), L"000");
    EXPECT_EQ(m_notes, std::vector<std::wstring>{L"click_select_end:panel"});
    // The band (140,50)-(190,90) encloses c at (150,60)-(170,80) and nothing else, so only the
    // last digit is set.
    drag(140, 50, 190, 90);
    EXPECT_EQ(sel(), L"001");
    drag(90, 60, 90, 60);  // a click without a move changes nothing
    EXPECT_EQ(sel(), L"001");
    // A click without movement also sends no click_select_end.
    EXPECT_TRUE(m_notes.empty());
}

TEST_F(ControlsTest, RingSweepsFromTheBottomClockwise) {
    Build(L"<HorizontalLayout bkcolor=\"#FF000000\"><CircleProgress name=\"ring\" width=\"100\" height=\"100\" "
          L"min=\"0\" max=\"100\" bkcolor=\"#FF0000FF\" forecolor=\"#FF00FF00\"/></HorizontalLayout>",
          100, 100);
    auto* ring = Find<CCircleProgressUI>(L"ring");
    ASSERT_NE(ring, nullptr);
    // Four pixels are sampled on the 100x100 ring: the left edge, the right edge, the top and the
    // centre. Green is the swept foreground, blue the unswept background.
    struct Case {
        int min, max, value;
        UICOLOR left, right, top, centre;
    } cases[] = {
        {0, 100, 50, 0xFF00FF00, 0xFF0000FF, 0xFF0000FF, 0xFFFFFFFF},   // bottom to top through the left
        {0, 100, 75, 0xFF00FF00, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF},
        {0, 100, 0, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFFFFFFFF},
        {0, 100, 150, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFFFFFFFF},  // clamped to a full ring
        {0, 100, -20, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFFFFFFFF},
        {50, 150, 100, 0xFF00FF00, 0xFF0000FF, 0xFF0000FF, 0xFFFFFFFF}, // counted from the minimum
        {100, 100, 50, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF}, // empty range: background only
    };
    // Worked row: 100 in 50..150 is (100-50)/(150-50) = half. Like 50 in 0..100, it sweeps from
    // the bottom through the left to the top, so left is green while the top and right stay blue.
    // At 75 the sweep passes the top as well.
    for (const Case& c : cases) {
        ring->SetMinValue(c.min);
        ring->SetMaxValue(c.max);
        ring->SetValue(c.value);
        m_host->Render();
        const std::string what = std::to_string(c.min) + ".." + std::to_string(c.max) + " @" + std::to_string(c.value);
        EXPECT_EQ(Pixel(4, 50), c.left) << what;
        EXPECT_EQ(Pixel(95, 50), c.right) << what;
        EXPECT_EQ(Pixel(50, 4), c.top) << what;
        EXPECT_EQ(Pixel(50, 50), c.centre) << what;
    }
}

TEST_F(ControlsTest, LevelGraphDrawsOneBarEveryTwoPixels) {
    for (int width : {100, 1200}) {
        m_host.reset();
        CPaintManagerUI pm;
        // Build adds the notifier on every pass, so it is removed first to keep a single
        // registration across both widths.
        m_pm.RemoveNotifier(this);
        std::wstring xml = L"<HorizontalLayout><AudioRecord name=\"graph\" width=\"" + std::to_wstring(width) +
                           L"\" height=\"50\"/></HorizontalLayout>";
        Build(xml.c_str(), width, 50);
        auto* graph = Find<CAudioRecordUI>(L"graph");
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->GetSample(255), 255);
        EXPECT_EQ(graph->GetSample(256), 0);
        // Samples alternate 8192 and 4096. Row 2 is reached only by the larger bars and row 30 by
        // all of them, so row 2 counts half the bars. With width 100 the expected count is
        // min(kSamples, 50). The 1200 width is where kSamples can cap it. Pixel (1,30) being white
        // shows the column between bars stays empty.
        for (int i = 0; i < CAudioRecordUI::kSamples; ++i) graph->SetSample(i, i % 2 ? 8192 : 4096);
        m_host->Render();
        int full = 0, half = 0;
        for (int x = 0; x < width; ++x) {
            full += Pixel(x, 2) == 0xFF000000u;
            half += Pixel(x, 30) == 0xFF000000u;
        }
        const int bars = std::min(CAudioRecordUI::kSamples, width / 2);
        EXPECT_EQ(full, bars / 2) << width;
        EXPECT_EQ(half, bars) << width;
        EXPECT_EQ(Pixel(1, 30), 0xFFFFFFFFu);
    }
}

TEST_F(ControlsTest, PanningStaysInsideTheImage) {
    Build(L"<HorizontalLayout><HandImgSelectButton name=\"pan\" width=\"100\" height=\"50\" handimage=\"wide.png\"/>"
          L"<HandImgSelectButton name=\"small\" width=\"300\" height=\"150\" handimage=\"wide.png\"/>"
          L"</HorizontalLayout>",
          400, 150);
    auto* pan = Find<CHandImgSelectButtonUI>(L"pan");
    ASSERT_NE(pan, nullptr);
    // The 100x50 button shows only a 100x50 window of the 200x100 image, so its drawn image
    // carries a source rectangle.
    EXPECT_EQ(std::wstring(pan->GetDrawnImage()), L"file='wide.png' source='0,0,100,50'");
    EXPECT_EQ(Pixel(50, 25), 0xFFFF0000u);
    // Pans are horizontal unless y values are given. y defaults to the button's middle row, 25.
    auto drag = [this](int x0, int x1, int y0 = 25, int y1 = 25) {
        m_host->MouseMove(x0, y0);
        m_host->LButtonDown(x0, y0);
        m_host->MouseMove(x1, y1, 0x0001);
        m_host->LButtonUp(x1, y1);
    };
    struct Case {
        int from, to;
        RECT source;
    } cases[] = {
        {80, 50, {30, 0, 130, 50}},  // pointer left: more of the right
        {90, 0, {100, 0, 200, 50}},  // stops at the right edge, width kept
        {10, 80, {30, 0, 130, 50}},
        {0, 99, {0, 0, 100, 50}},    // stops at the left edge
    };
    // Worked: 80 to 50 moves the pointer 30 left, so the source moves 30 right to 30..130. Next,
    // 90 to 0 would reach 120..220 but stops at the image's right edge, giving 100..200. Then 10
    // to 80 moves back 70 to 30..130, and 0 to 99 would reach -69 but stops at 0.
    for (const Case& c : cases) {
        drag(c.from, c.to);
        const RECT s = pan->GetSourceRect();
        EXPECT_EQ((std::vector<LONG>{s.left, s.top, s.right, s.bottom}),
                  (std::vector<LONG>{c.source.left, c.source.top, c.source.right, c.source.bottom}))
            << c.from << "->" << c.to;
    }
    drag(90, 0);
    // The first upward drag of 40 moves the top to 40. The second would reach 80, but the 50-high
    // window cannot pass the image's bottom at 100, so the top stops at 50. The downward drag of
    // 49 then brings it to 1.
    drag(50, 50, 40, 0);  // up: the lower part, as far as the bottom edge
    EXPECT_EQ(pan->GetSourceRect().top, 40);
    drag(50, 50, 40, 0);
    EXPECT_EQ(pan->GetSourceRect().top, 50);
    EXPECT_EQ(pan->GetSourceRect().bottom, 100);
    drag(50, 50, 0, 49);
    EXPECT_EQ(pan->GetSourceRect().top, 1);
    m_host->Render();
    // After the pans, the same screen pixel that read red at the start now shows blue.
    EXPECT_EQ(Pixel(50, 25), 0xFF0000FFu);

    // An image no larger than the button is drawn whole and never pans.
    auto* small = Find<CHandImgSelectButtonUI>(L"small");
    // The 300x150 button is larger than the image, so it is drawn whole by bare file name, and a
    // drag leaves it that way.
    EXPECT_EQ(std::wstring(small->GetDrawnImage()), L"wide.png");
    drag(350, 120, 75, 75);
    EXPECT_EQ(std::wstring(small->GetDrawnImage()), L"wide.png");
}

TEST_F(ControlsTest, EachCursorValueGivesItsCursor) {
    struct Case {
        const wchar_t* value;
        UICursor cursor;
    } cases[] = {
        {L"arrow", UICursor::Arrow},       {L"ibeam", UICursor::IBeam},     {L"wait", UICursor::Wait},
        {L"cross", UICursor::Cross},       {L"uparrow", UICursor::UpArrow}, {L"size", UICursor::Size},
        {L"icon", UICursor::Icon},         {L"sizenwse", UICursor::SizeNWSE}, {L"sizenesw", UICursor::SizeNESW},
        {L"sizewe", UICursor::SizeWE},     {L"sizens", UICursor::SizeNS},   {L"sizeall", UICursor::SizeAll},
        {L"no", UICursor::No},             {L"HAND", UICursor::Hand},       {L"pointer", UICursor::Hand},
    };
    std::wstring xml = L"<VerticalLayout>";
    for (const Case& c : cases)
        xml += std::wstring(L"<HandImgSelectButton height=\"10\" cursor=\"") + c.value + L"\"/>";
    xml += L"</VerticalLayout>";
    Build(xml.c_str(), 50, 10 * static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        m_host->MouseMove(1, 1);
        // Rows are 10 pixels tall, so y = i*10+5 is the middle of row i.
        m_host->MouseMove(25, static_cast<int>(i) * 10 + 5);
        EXPECT_EQ(m_host->GetCursor(), cases[i].cursor) << cases[i].value;
    }
    // Every cursor survives a round trip through its numeric id. Id 32650 is rejected even with a
    // null out pointer.
    for (const Case& c : cases) {
        UICursor back = UICursor::Arrow;
        EXPECT_TRUE(UICursorFromId(UICursorToId(c.cursor), &back));
        EXPECT_EQ(back, c.cursor);
    }
    EXPECT_FALSE(UICursorFromId(32650, nullptr));
}

// Pressing inside, dragging out and releasing outside gives no click. A press and release inside
// gives one click. Each entry and exit sends its own msenter or msleave.
TEST_F(ControlsTest, HandButtonClicksOnReleaseInsideAndReportsHover) {
    Build(L"<HorizontalLayout><HandImgButton name=\"h\" width=\"40\" handimage=\"mark.png\"/><Control/></HorizontalLayout>",
          100, 40);
    m_host->Render();
    EXPECT_EQ(Pixel(20, 20), 0xFF00FF00u);
    m_host->MouseMove(20, 20);
    m_host->LButtonDown(20, 20);
    m_host->MouseMove(80, 20, 0x0001);
    m_host->LButtonUp(80, 20);
    m_host->MouseMove(20, 20);
    m_host->Click(20, 20);
    m_host->MouseMove(80, 20);
    EXPECT_EQ(m_notes, (std::vector<std::wstring>{L"msenter:h", L"msleave:h", L"msenter:h", L"click:h", L"msleave:h"}));
}

// Attribute values are compared exactly and case-sensitively. showtext "TRUE" leaves the text off
// while "true" turns it on. view reads 1 after both "histpgram" and "histogram", and 0 after
// "pie".
TEST_F(ControlsTest, ChartAttributesAreComparedExactly) {
    Build(L"<VerticalLayout><ChartView name=\"c\" view=\"histpgram\"/></VerticalLayout>", 50, 50);
    auto* chart = Find<CChartViewUI>(L"c");
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->GetView(), 1);
    chart->SetAttribute(L"view", L"histogram");
    EXPECT_EQ(chart->GetView(), 1);
    chart->SetAttribute(L"view", L"pie");
    EXPECT_EQ(chart->GetView(), 0);
    chart->SetAttribute(L"showtext", L"TRUE");
    EXPECT_FALSE(chart->GetShowText());
    chart->SetAttribute(L"showtext", L"true");
    EXPECT_TRUE(chart->GetShowText());
}

}  // namespace
