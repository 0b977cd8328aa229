// The macro editor's insert controls stand beside the event list while the list keeps its least
// width there, below it from one pixel less, at any scale.
#include <gtest/gtest.h>

#include "panels/MacroControl.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIlib.h"

namespace {

class MacroLayoutTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        m_pm.Init(nullptr, L"macro-layout");
        m_pm.SetDPI(GetParam());
        m_root = CreatePanelControl(L"MacroSetControlUI", &m_pm);
        auto* editor = dynamic_cast<CMacroControlUI*>(m_root);
        ASSERT_NE(editor, nullptr);
        m_events = dynamic_cast<CMacroEventsLayoutUI*>(editor->FindSubControl(L"macro_events_layout"));
        m_list = editor->FindSubControl(L"macro_action_list");
        m_inserts = editor->FindSubControl(L"macro_insert_layout");
        ASSERT_TRUE(m_events && m_list && m_inserts);
    }
    void TearDown() override { delete m_root; }

    // The editor laid out at the given width; 400 high, as on the mouse's page.
    void LayOut(int width) { m_root->SetPos(RECT{0, 0, width, 400}, false); }
    // The editor's width at which the events' place is just wide enough for both side by side.
    int EdgeWidth() {
        LayOut(1000);
        const int room = m_events->GetPos().right - m_events->GetPos().left;
        return 1000 - room + m_list->GetMinWidth() + m_events->GetChildPadding() + m_inserts->GetFixedWidth();
    }

    CPaintManagerUI m_pm;
    CControlUI* m_root = nullptr;
    CMacroEventsLayoutUI* m_events = nullptr;
    CControlUI* m_list = nullptr;
    CControlUI* m_inserts = nullptr;
};

TEST_P(MacroLayoutTest, InsertControlsGoBelowTheListOnlyWhereBesideItWouldNarrowIt) {
    const int edge = EdgeWidth();
    ASSERT_GT(m_list->GetMinWidth(), 0) << "the list names no least width";

    LayOut(edge);
    EXPECT_FALSE(m_events->IsStacked());
    RECT list = m_list->GetPos(), inserts = m_inserts->GetPos();
    EXPECT_EQ(list.right - list.left, m_list->GetMinWidth());
    EXPECT_EQ(inserts.right, m_events->GetPos().right);
    EXPECT_EQ(inserts.top, list.top);

    LayOut(edge - 1);
    EXPECT_TRUE(m_events->IsStacked());
    list = m_list->GetPos();
    inserts = m_inserts->GetPos();
    const RECT events = m_events->GetPos();
    EXPECT_EQ(list.left, events.left);
    EXPECT_EQ(list.right, events.right);
    EXPECT_EQ(inserts.top, list.bottom + m_events->GetChildPadding());
    EXPECT_EQ(inserts.bottom, events.bottom);
    EXPECT_EQ(inserts.bottom - inserts.top, m_inserts->GetFixedHeight());
    EXPECT_EQ(inserts.right - inserts.left, m_inserts->GetFixedWidth());

    // Wide again, as before.
    LayOut(edge + 100);
    EXPECT_FALSE(m_events->IsStacked());
    EXPECT_GE(m_inserts->GetPos().left, m_list->GetPos().right);
}

INSTANTIATE_TEST_SUITE_P(Scales, MacroLayoutTest, ::testing::Values(96, 144),
                         [](const ::testing::TestParamInfo<int>& info) { return "Dpi" + std::to_string(info.param); });

}  // namespace
