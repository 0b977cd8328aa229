// The device-bar entry on the off-screen host with a fake page: its timers stepped, the
// messages it sends, its icons and its set-up.
#include <memory>
#include <thread>

#include "fake_page.h"
#include "panel_fixture.h"
#include "panels/DeviceOption.h"
#include "platform/dui/UIHostOffscreen.h"

namespace {

using paneltest::FakePage;

// Builds a bar with an empty device_select_layout and a select_panel, then loads the entry from
// DeviceOption.xml into that layout. The page is given the host's clock, the sink window and the
// select panel before SetDevice hands it to the entry.
class DeviceOptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        m_pm.Init(nullptr, L"devicebar");
        CDialogBuilder builder;
        CControlUI* root = builder.Create(
            L"<HorizontalLayout bkcolor=\"#FF202020\"><HorizontalLayout name=\"device_select_layout\" width=\"130\"/>"
            L"<Control name=\"select_panel\" bkcolor=\"#FF404040\"/></HorizontalLayout>",
            nullptr, nullptr, &m_pm);
        ASSERT_NE(root, nullptr);
        m_pm.AttachDialog(root);
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, 300, 64);
        CDialogBuilder entryBuilder;
        m_entry = dynamic_cast<CDeviceOptionUI*>(
            entryBuilder.Create(L"XML\\CustomControlXML\\DeviceOption.xml", nullptr, nullptr, &m_pm));
        ASSERT_NE(m_entry, nullptr) << CDuiString(entryBuilder.GetLastErrorMessage()).Str().size();
        static_cast<CContainerUI*>(m_pm.FindControl(L"device_select_layout"))->Add(m_entry);
        // The page reads the host's simulated time, so the time recorded for each call is the sum
        // of the AdvanceTime steps.
        m_page.clock = [this] { return static_cast<unsigned>(m_host->GetTime()); };
        m_page.host = m_sink.Hwnd();
        m_page.selectPanel = m_pm.FindControl(L"select_panel");
        m_entry->SetDevice(&m_page);
        m_host->Render();
    }
    void TearDown() override { m_host.reset(); }

    // Binds the page as the main window does: open over the cable or the receiver.
    void Bind(bool receiver) {
        // The mode and the open flag are both set before the timer starts.
        m_page.transport.m_bCrcMode = receiver;
        m_page.transport.m_bOpen = TRUE;
        m_entry->StartLinkTimer();
    }
    // Keeps only the WM_DEVICE_LINK_STATE posts, which are the ones the link tests count.
    std::vector<paneltest::MessageSink::Message> LinkMessages() const {
        std::vector<paneltest::MessageSink::Message> out;
        for (const auto& m : m_sink.messages)
            if (m.msg == WM_DEVICE_LINK_STATE) out.push_back(m);
        return out;
    }

    paneltest::MessageSink m_sink;
    CPaintManagerUI m_pm;
    std::unique_ptr<CUIHostOffscreen> m_host;
    CDeviceOptionUI* m_entry = nullptr;
    FakePage m_page;
};

using Times = std::vector<unsigned>;

// Cable: "opened" comes at 50 ms and not at 49, and frames then follow every 10 ms.
TEST_F(DeviceOptionTest, CableOpensAtOnceAndPumpsFramesWhileOpen) {
    Bind(false);
    m_host->AdvanceTime(49);
    EXPECT_TRUE(m_page.calls.empty());
    m_host->AdvanceTime(1);
    EXPECT_EQ(m_page.Times("opened"), Times{50});
    m_host->AdvanceTime(30);
    EXPECT_EQ(m_page.Times("frame"), (Times{60, 70, 80}));
    // After the port is closed, one more frame still runs at 90. The frame timer then stops, so
    // 100 ms later the list still ends at 90 and no timer is left armed.
    m_page.transport.m_bOpen = FALSE;
    m_host->AdvanceTime(100);
    EXPECT_EQ(m_page.Times("frame"), (Times{60, 70, 80, 90}));
    // Over the cable, this run makes no link check, posts no link message and reads no battery.
    EXPECT_TRUE(LinkMessages().empty());
    EXPECT_TRUE(m_page.Times("link?").empty());
    EXPECT_TRUE(m_page.Times("power").empty());
    EXPECT_EQ(m_host->ArmedTimerCount(), 0u);
}

// With a level the battery is read at 100 ms and then every 3000 ms. The read at 6100 returns 0,
// and no read follows at 9100.
TEST_F(DeviceOptionTest, BatteryIsReadOnlyWithALevel) {
    m_page.powerLevel = 40;
    Bind(false);
    m_host->AdvanceTime(3100);
    EXPECT_EQ(m_page.Times("power"), (Times{100, 3100}));
    m_page.powerLevel = 0;
    m_host->AdvanceTime(6000);
    EXPECT_EQ(m_page.Times("power"), (Times{100, 3100, 6100}));
}

// Receiver with the link down: at 50 ms the entry hides and posts one link message with lParam 0.
// Checks repeat every 2000 ms, at 2050 and 4050, without posting again, and the failure count
// reaches 3.
TEST_F(DeviceOptionTest, ReceiverWithTheLinkDownHidesAndRetriesUntilItIsBack) {
    m_page.linkUp = 0;
    Bind(true);
    m_host->AdvanceTime(50);
    EXPECT_FALSE(m_entry->IsShown());
    EXPECT_FALSE(m_entry->IsVisible());
    ASSERT_EQ(LinkMessages().size(), 1u);
    EXPECT_EQ(LinkMessages()[0].wParam, 3u);
    EXPECT_EQ(LinkMessages()[0].lParam, 0);
    m_host->AdvanceTime(4000);
    EXPECT_EQ(m_page.Times("link?"), (Times{50, 2050, 4050}));
    EXPECT_EQ(LinkMessages().size(), 1u);
    EXPECT_TRUE(m_page.Times("opened").empty());
    EXPECT_EQ(m_entry->GetLinkFailureCount(), 3);

    // The check at 6050 finds the link up, opens, posts lParam 1 and resets the count. Receiver
    // frames then come every 50 ms (6100, 6150), against 10 ms over the cable.
    m_page.linkUp = 1;
    m_host->AdvanceTime(2000);
    EXPECT_EQ(m_page.Times("opened"), Times{6050});
    ASSERT_EQ(LinkMessages().size(), 2u);
    EXPECT_EQ(LinkMessages()[1].lParam, 1);
    EXPECT_EQ(m_entry->GetLinkFailureCount(), 0);
    m_host->AdvanceTime(100);
    EXPECT_EQ(m_page.Times("frame"), (Times{6100, 6150}));
    // The link watch: 2000 ms after opening, then every 3000 ms.
    m_host->AdvanceTime(5000);
    EXPECT_EQ(m_page.Times("link?"), (Times{50, 2050, 4050, 6050, 8050, 11050}));
}

// Checks at 50, 2050, 4050, 6050 and 8050 make five failures, and the fifth returns the count to
// 0. The check at 10050 makes it 1.
TEST_F(DeviceOptionTest, TheLinkFailureCountStartsAgainAtFive) {
    m_page.linkUp = 0;
    Bind(true);
    m_host->AdvanceTime(50 + 2000 * 4);
    EXPECT_EQ(m_page.Times("link?").size(), 5u);
    EXPECT_EQ(m_entry->GetLinkFailureCount(), 0);
    m_host->AdvanceTime(2000);
    EXPECT_EQ(m_entry->GetLinkFailureCount(), 1);
}

TEST_F(DeviceOptionTest, LinkWatchReportsChangesOnly) {
    Bind(true);
    m_host->AdvanceTime(50);
    m_sink.messages.clear();
    m_host->AdvanceTime(2000);  // up and shown: nothing
    EXPECT_TRUE(LinkMessages().empty());
    m_page.linkUp = 0;
    m_host->AdvanceTime(3000);  // down and shown: lost
    ASSERT_EQ(LinkMessages().size(), 1u);
    EXPECT_EQ(LinkMessages()[0].lParam, 0);
    // Hiding the entry by hand makes the next up check count as a change, so lParam 1 is posted
    // and the battery is read.
    m_entry->SetVisible(false);
    m_page.linkUp = 1;
    m_page.powerLevel = 10;
    const size_t powerBefore = m_page.Times("power").size();
    m_host->AdvanceTime(3000);  // up and hidden: back, battery read
    ASSERT_EQ(LinkMessages().size(), 2u);
    EXPECT_EQ(LinkMessages()[1].lParam, 1);
    EXPECT_GT(m_page.Times("power").size(), powerBefore);
}

// RequestSync is called from another thread, yet the sync runs at 50 ms on the thread that
// advances the host's time. It runs once only, so 500 ms more adds no second call.
TEST_F(DeviceOptionTest, SyncArmedOnAWorkerRunsOnTheUiThread) {
    std::thread worker([this] { m_entry->RequestSync(50); });
    worker.join();
    m_host->AdvanceTime(50);
    ASSERT_EQ(m_page.Times("sync"), Times{50});
    EXPECT_EQ(m_page.calls[0].thread, std::this_thread::get_id());
    m_host->AdvanceTime(500);
    EXPECT_EQ(m_page.Times("sync").size(), 1u);
}

TEST_F(DeviceOptionTest, FramesRepaintTheSelectPanelOnlyWhileSelectedAndHovered) {
    Bind(false);
    m_host->AdvanceTime(50);
    struct Case {
        bool selected;
        int hovered;
        bool repainted;
    } cases[] = {{true, 1, true}, {false, 1, false}, {true, 0, false}};
    // Render before each step clears the dirty rectangle, so only the 10 ms frame decides whether
    // anything was repainted.
    for (const Case& c : cases) {
        m_entry->SetSelected(c.selected);
        m_page.hovered = c.hovered;
        m_host->Render();
        m_host->AdvanceTime(10);
        const RECT dirty = m_host->GetDirtyRect();
        EXPECT_EQ(dirty.right > dirty.left, c.repainted) << c.selected << c.hovered;
    }
}

// Kinds map to icon words: kind 3 depends on its sub-kind, kinds 4 and 7 share "hd", and 0 and 6
// give "unknow". The disabled image reuses the normal one.
TEST_F(DeviceOptionTest, IconsAndTooltipsByKind) {
    auto sel = static_cast<COptionUI*>(m_entry->FindSubControl(L"device_select"));
    struct Case {
        int kind, subKind;
        const wchar_t* word;
    } cases[] = {
        {1, 9, L"kb"}, {2, 0, L"ms"}, {3, 0, L"hard_mp"}, {3, 1, L"soft_mp"}, {4, 0, L"hd"},
        {7, 5, L"hd"}, {5, 0, L"hub"}, {6, 0, L"unknow"}, {0, 0, L"unknow"},
    };
    for (const Case& c : cases) {
        m_entry->SetDeviceKind(c.kind, c.subKind);
        const std::wstring base = std::wstring(L"common/device_ico/") + c.word + L"_device_";
        EXPECT_EQ(std::wstring(sel->GetNormalImage()), base + L"normal.png") << c.word;
        EXPECT_EQ(std::wstring(sel->GetSelectedImage()), base + L"selected.png") << c.word;
        EXPECT_EQ(std::wstring(sel->GetDisabledImage()), base + L"normal.png") << c.word;
        EXPECT_EQ(sel->GetToolTip().Str(), std::wstring(c.word) + L"_device_name_text") << c.word;
        EXPECT_EQ(m_entry->GetIconPath(1).Str(), base + L"synchro_normal.png") << c.word;
    }
    // Kind 3 with another sub-kind keeps the icons and stores the kind.
    m_entry->SetDeviceKind(1, 0);
    // Kind 3 with sub-kind 2 matches no word, so the icons from kind 1 stay while kind and
    // sub-kind are stored.
    m_entry->SetDeviceKind(3, 2);
    EXPECT_EQ(std::wstring(sel->GetNormalImage()), L"common/device_ico/kb_device_normal.png");
    EXPECT_EQ(m_entry->GetDeviceKind(), 3);
    EXPECT_EQ(m_entry->GetDeviceSubKind(), 2);

    // Selecting synchro swaps in the synchro images. Hiding the synchro option keeps them, and
    // only deselecting restores the plain ones.
    m_entry->SetSynchroSelected(true);
    EXPECT_TRUE(m_entry->IsSynchroSelected());
    EXPECT_EQ(std::wstring(sel->GetNormalImage()), L"common/device_ico/kb_device_synchro_normal.png");
    EXPECT_EQ(std::wstring(sel->GetSelectedImage()), L"common/device_ico/kb_device_synchro_selected.png");
    m_entry->ShowSynchroOption(false);
    EXPECT_EQ(std::wstring(sel->GetNormalImage()), L"common/device_ico/kb_device_synchro_normal.png");
    m_entry->SetSynchroSelected(false);
    EXPECT_EQ(std::wstring(sel->GetNormalImage()), L"common/device_ico/kb_device_normal.png");
}

TEST_F(DeviceOptionTest, SetUpAsTheMainWindowDoes) {
    // SetDevice in SetUp stored the entry on the page, and the index stays -1 until a name comes
    // with one.
    EXPECT_EQ(m_page.listItem, m_entry);
    EXPECT_EQ(m_entry->GetDevice(), &m_page);
    EXPECT_TRUE(m_entry->IsShown());
    EXPECT_EQ(m_entry->GetDeviceIndex(), -1);
    m_entry->SetGroup(L"tab_header_device");
    m_entry->BindTab(L"device_switch", 2);
    EXPECT_EQ(m_entry->GetBindTabName().Str(), L"device_switch");
    EXPECT_EQ(m_entry->GetBindTabIndex(), 2);
    m_entry->SetDeviceName(L"device_power_switch", 2);
    // A name with index -1 keeps the old index 2. An empty name is ignored entirely, index
    // included.
    m_entry->SetDeviceName(L"other", -1);
    EXPECT_EQ(m_entry->GetDeviceName().Str(), L"other");
    EXPECT_EQ(m_entry->GetDeviceIndex(), 2);
    m_entry->SetDeviceName(L"", 5);
    EXPECT_EQ(m_entry->GetDeviceName().Str(), L"other");
    EXPECT_EQ(m_entry->GetDeviceIndex(), 2);
    m_entry->SetNameText(L"Mouse");
    EXPECT_EQ(m_entry->FindSubControl(L"device_select_name")->GetText().Str(), L"Mouse");

    m_entry->SetDevice(nullptr);
    EXPECT_EQ(m_entry->GetDevice(), nullptr);
    m_entry->StartLinkTimer();
    // With no page bound, the link timer disarms itself on its first tick.
    m_host->AdvanceTime(100);  // no page: the timer ends quietly
    EXPECT_EQ(m_host->ArmedTimerCount(), 0u);

    // Without children the entry answers neutrally.
    CDeviceOptionUI bare;
    EXPECT_FALSE(bare.IsSelected());
    EXPECT_FALSE(bare.IsSynchroSelected());
    EXPECT_EQ(bare.GetBindTabIndex(), -1);
    EXPECT_TRUE(bare.GetBindTabName().IsEmpty());
    bare.SetDeviceKind(1, 0);
    // An entry without children still stores the kind, but GetIconPath gives the unknown icon.
    EXPECT_EQ(bare.GetIconPath(3).Str(), L"common/device_ico/unknow_device_normal.png");
    EXPECT_EQ(bare.GetDeviceKind(), 1);
}

TEST_F(DeviceOptionTest, ActivatingSendsSelectChanged) {
    struct Recorder : INotifyUI {
        std::vector<std::wstring> types;
        void Notify(TNotifyUI& msg) override {
            if (msg.sType != L"timer") types.push_back(msg.sType.Str());
        }
    } recorder;
    m_pm.AddNotifier(&recorder);
    // Activate returns true and sends "selectchanged" while visible. Once hidden, it returns false
    // and sends nothing.
    EXPECT_TRUE(m_entry->Activate());
    m_entry->SetVisible(false);
    EXPECT_FALSE(m_entry->Activate());
    m_pm.RemoveNotifier(&recorder);
    EXPECT_EQ(recorder.types, std::vector<std::wstring>{L"selectchanged"});
}

TEST_F(DeviceOptionTest, TheSameStateAgainPaintsNothing) {
    m_entry->SetDeviceKind(2, 0);
    m_entry->SetNameText(L"Mouse");
    m_entry->ShowSynchroOption(false);
    m_host->Render();
    m_entry->SetDeviceKind(2, 0);
    m_entry->SetNameText(L"Mouse");
    m_entry->ShowSynchroOption(false);
    // Repeating every setter, including showing an already visible entry, leaves the dirty
    // rectangle empty.
    m_entry->SetVisible(true);
    const RECT dirty = m_host->GetDirtyRect();
    EXPECT_FALSE(dirty.right > dirty.left);
}

}  // namespace
