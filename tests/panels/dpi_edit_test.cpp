// The DPI field (a press is a click, a double click edits) and the framed list row.
#include <memory>

#include "panel_fixture.h"
#include "panels/DpiEdit.h"
#include "platform/dui/UIHostOffscreen.h"

namespace {

// The fixture is also the notifier: each test builds its own window through Build, and every
// notification the manager sends while the fixture is registered comes to Notify.
class RowsTest : public ::testing::Test, public INotifyUI {
protected:
    // Controls are registered before the builder parses the XML so that custom tags such as
    // DPIEdit and CloudShareListItem resolve. The fixture subscribes only after the root is
    // attached. The host renders once before any test sends pointer or key input.
    void Build(const wchar_t* xml, int w, int h) {
        RegisterPanelControls();
        m_pm.Init(nullptr, L"rows");
        CDialogBuilder builder;
        CControlUI* root = builder.Create(xml, nullptr, nullptr, &m_pm);
        ASSERT_NE(root, nullptr);
        m_pm.AttachDialog(root);
        m_pm.AddNotifier(this);
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, w, h);
        m_host->Render();
    }
    // The notifier is removed before the host is destroyed, so nothing sent while the host goes
    // away reaches this fixture's vectors.
    void TearDown() override {
        m_pm.RemoveNotifier(this);
        m_host.reset();
    }
    // click, textchanged, itemactivate and menu go to m_notes, and killfocus and return go to
    // m_focusNotes, each as type:name such as "click:DPI_edit_1". Keeping focus events apart lets
    // their order be checked on its own. Every other type is dropped.
    void Notify(TNotifyUI& msg) override {
        const std::wstring t = msg.sType.Str();
        if (t == L"click" || t == L"textchanged" || t == L"itemactivate" || t == L"menu")
            m_notes.push_back(t + L":" + msg.pSender->GetName().Str());
        if (t == L"killfocus" || t == L"return") m_focusNotes.push_back(t + L":" + msg.pSender->GetName().Str());
    }
    CPaintManagerUI m_pm;
    std::unique_ptr<CUIHostOffscreen> m_host;
    std::vector<std::wstring> m_notes;
    std::vector<std::wstring> m_focusNotes;
};

// The two rows are each 30 high in a 60-high window, so y=15 hits the DPI field and y=45 hits the
// plain edit. A single press only notifies a click, and the typed key leaves "800" unchanged.
TEST_F(RowsTest, DpiFieldClicksOnAPressAndEditsAfterADoubleClick) {
    Build(L"<VerticalLayout><DPIEdit name=\"DPI_edit_1\" height=\"30\" text=\"800\"/><Edit name=\"plain\" height=\"30\"/>"
          L"</VerticalLayout>",
          100, 60);
    auto* dpi = static_cast<CDPIEditUI*>(m_pm.FindControl(L"DPI_edit_1"));
    ASSERT_NE(dpi, nullptr);
    m_host->Click(50, 15);
    m_host->TypeText(L"5");
    EXPECT_EQ(m_notes, std::vector<std::wstring>{L"click:DPI_edit_1"});
    EXPECT_FALSE(dpi->IsEditing());
    EXPECT_EQ(dpi->GetText().Str(), L"800");

    m_notes.clear();
    // A double click puts the field into editing. The typed "7" then replaces all of "800" and
    // raises exactly one textchanged.
    m_host->DoubleClick(50, 15);
    EXPECT_TRUE(dpi->IsEditing());
    m_host->TypeText(L"7");
    EXPECT_EQ(dpi->GetText().Str(), L"7");
    EXPECT_EQ(std::count(m_notes.begin(), m_notes.end(), L"textchanged:DPI_edit_1"), 1);

    // Leaving ends the edit; the plain edit still types as soon as it has the focus.
    m_host->Click(50, 45);
    EXPECT_FALSE(dpi->IsEditing());
    m_host->TypeText(L"ab");
    EXPECT_EQ(m_pm.FindControl(L"plain")->GetText().Str(), L"ab");
    // Once the field is disabled, a press on it notifies nothing at all.
    dpi->SetEnabled(false);
    m_notes.clear();
    m_host->Click(50, 15);
    EXPECT_TRUE(m_notes.empty());
}

// The window stores a DPI value on the field's "killfocus": Enter must end the edit the same way.
TEST_F(RowsTest, EnterInTheDpiFieldLeavesItAsAClickElsewhereWould) {
    // With numberonly set, the digits of "1600" are still accepted.
    Build(L"<VerticalLayout><DPIEdit name=\"DPI_edit_1\" height=\"30\" text=\"800\" numberonly=\"true\"/>"
          L"<Edit name=\"plain\" height=\"30\"/></VerticalLayout>",
          100, 60);
    auto* dpi = static_cast<CDPIEditUI*>(m_pm.FindControl(L"DPI_edit_1"));
    ASSERT_NE(dpi, nullptr);
    m_host->DoubleClick(50, 15);
    ASSERT_TRUE(dpi->IsEditing());
    m_host->TypeText(L"1600");
    m_host->KeyDown(duikey::kVkReturn);
    m_host->KeyUp(duikey::kVkReturn);
    // return is raised before killfocus. Afterwards no control has the focus, not even the plain
    // edit below.
    EXPECT_EQ(m_focusNotes, (std::vector<std::wstring>{L"return:DPI_edit_1", L"killfocus:DPI_edit_1"}));
    EXPECT_FALSE(dpi->IsEditing());
    EXPECT_EQ(m_pm.GetFocus(), nullptr);
    EXPECT_EQ(dpi->GetText().Str(), L"1600");
    // Further keys type nowhere.
    m_host->TypeText(L"9");
    EXPECT_EQ(dpi->GetText().Str(), L"1600");

    // A plain edit keeps its focus on Enter.
    m_focusNotes.clear();
    m_host->Click(50, 45);
    m_host->TypeText(L"ab");
    m_host->KeyDown(duikey::kVkReturn);
    // Only KeyDown is sent here, and the plain edit reports return with no killfocus after it.
    EXPECT_EQ(m_focusNotes, std::vector<std::wstring>{L"return:plain"});
    EXPECT_EQ(m_pm.GetFocus(), m_pm.FindControl(L"plain"));
}

TEST_F(RowsTest, HotRowIsFramedUnlessSelected) {
    // Rows a and b are 20 high on black, with red item lines. A red pixel at the left edge (0,10)
    // and at the top edge (50,0), but not at the centre (50,10), shows an outline frame around the
    // hot row.
    Build(L"<VerticalLayout bkcolor=\"#FF000000\"><List name=\"list\" header=\"hidden\" itemhotimage=\"hot.png\" "
          L"itemlinecolor=\"#FFFF0000\" itemselectedbkcolor=\"#FF000080\">"
          L"<CloudShareListItem name=\"a\" height=\"20\" menu=\"true\"/><CloudShareListItem name=\"b\" height=\"20\"/>"
          L"</List></VerticalLayout>",
          100, 60);
    m_host->MouseMove(50, 10);
    m_host->Render();
    EXPECT_EQ(m_host->GetPixel(0, 10), 0xFFFF0000u);
    EXPECT_EQ(m_host->GetPixel(50, 0), 0xFFFF0000u);
    EXPECT_NE(m_host->GetPixel(50, 10), 0xFFFF0000u);
    m_host->Click(50, 10);  // now selected: no frame
    m_host->Render();
    EXPECT_NE(m_host->GetPixel(0, 10), 0xFFFF0000u);
    m_host->MouseMove(50, 30);  // the other row is hot
    m_host->Render();
    EXPECT_EQ(m_host->GetPixel(0, 30), 0xFFFF0000u);

    m_notes.clear();
    // The double click activates a once. Right clicks give menu:a, since a has menu="true", and
    // nothing for b.
    m_host->DoubleClick(50, 10);
    m_host->RButtonDown(50, 10);
    m_host->RButtonUp(50, 10);
    m_host->RButtonDown(50, 30);
    m_host->RButtonUp(50, 30);
    EXPECT_EQ(std::count(m_notes.begin(), m_notes.end(), L"itemactivate:a"), 1);
    EXPECT_EQ(std::count(m_notes.begin(), m_notes.end(), L"menu:a"), 1);
    EXPECT_EQ(std::count(m_notes.begin(), m_notes.end(), L"menu:b"), 0);
}

}  // namespace
