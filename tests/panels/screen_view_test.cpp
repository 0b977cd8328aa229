// Screen thumbnails: cell placement at both sizes, later cells winning, the border by state.
#include <memory>

#include "panel_fixture.h"
#include "panels/ScreenView.h"
#include "platform/dui/UIHostOffscreen.h"

namespace {

class ScreenViewTest : public ::testing::Test {
protected:
    // One thumbnail of the given size at (10, 10) in a grey window.
    void Build(int w, int h) {
        m_pm.Init(nullptr, L"screens");
        CDialogBuilder builder;
        m_root = static_cast<CContainerUI*>(builder.Create(L"<Container bkcolor=\"#FF808080\"/>", nullptr, nullptr, &m_pm));
        m_pm.AttachDialog(m_root);
        m_view = new CScreenViewControlUI();
        m_view->SetFloat(true);
        m_view->SetAttribute(L"pos", (L"10,10," + std::to_wstring(10 + w) + L"," + std::to_wstring(10 + h)).c_str());
        m_root->Add(m_view);
        m_view->SetForeColor(0xFFFFFF);
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, w + 40, h + 40);
        m_host->Render();
    }
    void TearDown() override { m_host.reset(); }
    static DWORD At(int x, int y) { return static_cast<DWORD>(y) << 16 | static_cast<DWORD>(x); }
    UICOLOR Px(int x, int y) { return m_host->GetPixel(x, y); }

    CPaintManagerUI m_pm;
    CContainerUI* m_root = nullptr;
    CScreenViewControlUI* m_view = nullptr;
    std::unique_ptr<CUIHostOffscreen> m_host;
};

TEST_F(ScreenViewTest, FullSizeCellsLandOnePixelIn) {
    Build(320, 172);
    EXPECT_EQ(Px(100, 100), 0xFF000000u);  // a new control is black
    EXPECT_EQ(Px(10, 10), 0xFF000000u);    // and so is its border
    m_view->SetPixel(nullptr, TRUE, At(300, 10));
    EXPECT_EQ(m_view->GetCellMap()[10 * 320 + 300], 1);
    EXPECT_EQ(m_view->GetFrame()[10 * 320 + 300].lit, 1u);
    m_view->SetBackColor(0x0000FF);
    m_view->SetPixel(nullptr, FALSE, At(100, 100));
    EXPECT_EQ(m_view->GetFrame()[100 * 320 + 100].blue, 0xFF);
    EXPECT_EQ(m_view->GetFrame()[100 * 320 + 100].spare, 0);
    EXPECT_EQ(Px(10 + 301, 10 + 11), 0xFF000000u);  // nothing until the next paint
    m_host->Render();
    EXPECT_EQ(Px(10 + 301, 10 + 11), 0xFFFFFFFFu);
    EXPECT_EQ(Px(10 + 101, 10 + 101), 0xFF0000FFu);
    EXPECT_FLOAT_EQ(m_view->GetScale(), 1.0f);

    // Positions outside the screen change nothing; x is the whole low word.
    m_view->SetPixel(nullptr, TRUE, At(320, 0));
    m_view->SetPixel(nullptr, TRUE, At(0, 172));
    m_view->SetPixel(nullptr, TRUE, 0xFFFF);
    m_view->SetPixel(nullptr, TRUE, At(0x140 + 0x100, 1));
    int lit = 0;
    for (int i = 0; i < CScreenViewControlUI::kCells; ++i) lit += m_view->GetCellMap()[i];
    EXPECT_EQ(lit, 1);
    m_view->SetPixel(nullptr, TRUE, At(260, 0));
    EXPECT_EQ(m_view->GetCellMap()[260], 1);
}

TEST_F(ScreenViewTest, HalfSizeKeepsTheLaterCell) {
    Build(160, 86);
    ScreenPixel* f = m_view->GetFrame();
    // Cells 2k-1 and 2k of a row, and rows 2k-1 and 2k, share device pixel k; the later wins.
    f[10 * 320 + 21] = ScreenPixel{255, 0, 0, 0, 1};
    f[10 * 320 + 22] = ScreenPixel{0, 255, 0, 0, 1};
    f[9 * 320 + 40] = ScreenPixel{255, 0, 0, 0, 1};
    f[10 * 320 + 40] = ScreenPixel{0, 0, 255, 0, 1};
    m_host->Render();
    EXPECT_EQ(Px(10 + 11, 10 + 5), 0xFF00FF00u);
    EXPECT_EQ(Px(10 + 20, 10 + 5), 0xFF0000FFu);
    EXPECT_FLOAT_EQ(m_view->GetScale(), 0.5f);
}

TEST_F(ScreenViewTest, BorderIsWhileHotOrSelected) {
    Build(160, 86);
    auto border = [this] { return Px(10, 50); };
    EXPECT_EQ(border(), 0xFF000000u);
    m_host->MouseMove(50, 50);
    m_host->Render();
    EXPECT_EQ(border(), 0xFFFFFFFFu);
    EXPECT_EQ(m_host->GetCursor(), UICursor::Hand);
    m_host->MouseMove(5, 5);
    m_host->Render();
    EXPECT_EQ(border(), 0xFF000000u);
    m_view->Selected(true, false);
    m_host->Render();
    EXPECT_EQ(border(), 0xFFFFFFFFu);
    // A right click does nothing; an image attribute has no effect.
    m_view->SetAttribute(L"normalimage", L"missing.png");
    m_host->RButtonDown(50, 50);
    m_host->RButtonUp(50, 50);
    EXPECT_TRUE(m_view->IsSelected());
    EXPECT_EQ(std::wstring(m_view->GetNormalImage()), L"");
}

}  // namespace
