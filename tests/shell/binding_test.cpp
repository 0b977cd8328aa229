// The whole program's scan and binding against the simulator, headless: pages, connections,
// the device bar and the link moves between cable and receiver. Until every page kind exists,
// the mouse, pad and headset rows build a counting page of the base class.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "devices/JunovaUSBDevice.h"
#include "panels/DeviceOption.h"
#include "platform/dui/UIControlFactory.h"
#include "platform/dui/UILayouts.h"
#include "shell/MainWnd.h"
#include "shell/ShellMessages.h"
#include "shell/Startup.h"
#include "shell_fixture.h"
#include "sim/Server.h"
#include "sim/models/Models.h"
#include "support/message_pump.h"
#include "support/served_simulator.h"
#include "support/sim_keyboard_tables.h"

namespace {

// Filled in by RunAllTestsServed in main before any test runs. Every test reaches the simulator
// through Sim().
test_support::ServedSimulator* g_served = nullptr;
sim::Simulator& Sim() { return g_served->simulator; }

// A page of the base class that counts how often it was opened.
class CountingPage : public CJunovaUSBDevice {
public:
    // Light modes for the game events to choose from.
    CountingPage() { m_lightModeNames.assign(30, CDuiString(L"mode")); }
    void OnDeviceOpened() override { ++opened; }
    // Read by the waits in the tests to tell the first opening from a re-opening.
    std::atomic<int> opened{0};
};

// Registered under "CountingPage" in SetUp, so the page XML written into the layout rows creates
// this class.
CControlUI* CreateCountingPage() { return new CountingPage(); }

// Generous: a plug seen by the scan thread under a sanitizer in a full parallel run can take
// seconds; a passing wait ends as soon as its condition holds.
template <class Pred>
bool PumpUntil(Pred pred, int ms = 10000)
{
    return test_support::PumpUntil(pred, ms);
}

void PumpFor(int ms)
{
    // The condition is never true, so this simply pumps messages for the full ms.
    PumpUntil([] { return false; }, ms);
}

// Commands of one kind the device received, with their chunk lengths.
std::vector<int> ChunkLengths(sim::DeviceId device, std::uint8_t command)
{
    std::vector<int> lengths;
    auto engine = Sim().firmwareAs<sim::CommandEngine>(device);
    for (const sim::CommandRecord& record : engine->commands()) {
        if (record.command == command) lengths.push_back(record.length);
    }
    return lengths;
}

class Binding : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The factory entry and the page XML have to be in place before app.Start, which builds
        // the pages from the layout table.
        CControlFactory::GetInstance()->RegistControl(L"CountingPage", CreateCountingPage);
        std::vector<shell::DeviceLayoutRow> layouts = shell::DeviceLayoutTable();
        // Rows 0, 2 and 3 get the counting page. Pages in other rows keep the XML that
        // DeviceLayoutTable returns.
        for (int row : {0, 2, 3}) layouts[row].PageXml = L"<CountingPage name=\"counting_page\"/>";
        InstallSimulatedKeyboardTables(layouts);
        ASSERT_TRUE(app.Start());
        wnd = app.Window();
        // The window becomes visible only after the scan's first pass, so every test starts with
        // that pass already done.
        ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(wnd->GetHWND()) != FALSE; }));
    }
    void TearDown() override
    {
        // Every simulated device is unplugged before the app stops, so the next test starts with
        // an empty simulator.
        for (sim::DeviceId id : Sim().devices()) Sim().unplug(id);
        app.Teardown();
        ShellFixture::TearDown();
    }

    CountingPage* Page(shell::CMainWnd::PageList list)
    {
        const std::vector<CJunovaUSBDevice*> pages = wnd->Pages(list);
        // Returns the list's first page as a CountingPage, or null when the list is empty or the
        // page is of another class.
        return pages.empty() ? nullptr : dynamic_cast<CountingPage*>(pages.front());
    }
    CDeviceOptionUI* EntryOf(CJunovaUSBDevice* page)
    {
        return page ? dynamic_cast<CDeviceOptionUI*>(page->GetListItem()) : nullptr;
    }
    bool Shown(CJunovaUSBDevice* page)
    {
        CDeviceOptionUI* entry = EntryOf(page);
        return entry && entry->IsShown();
    }
    int BarSize() { return static_cast<CContainerUI*>(wnd->m_pm.FindControl(L"device_select_layout"))->GetCount(); }
    int PowerSize() { return static_cast<CContainerUI*>(wnd->m_pm.FindControl(L"device_power_switch"))->GetCount(); }
    // An entry of the device table counts as claimed while its Present is nonzero. A cable claims
    // entries 4 and 5 and a receiver claims 6 and 7.
    bool Claimed(int index) { return wnd->Devices().Entry(index)->Present != 0; }

    shell::CorvaneApp app;
    shell::CMainWnd* wnd = nullptr;
};

TEST_F(Binding, CableBindsInSumModeShownAndSelected)
{
    CountingPage* mouse = Page(shell::CMainWnd::kMousePages);
    ASSERT_NE(mouse, nullptr);
    EXPECT_FALSE(Shown(mouse));
    const sim::DeviceId cable = Sim().plug(sim::models::mouseOnCable());
    ASSERT_TRUE(PumpUntil([&] { return mouse->opened.load() == 1; }));
    CHidTransport& transport = mouse->GetCommandTransport();
    EXPECT_TRUE(transport.IsOpen());
    EXPECT_FALSE(transport.m_bCrcMode.load());
    EXPECT_TRUE(Claimed(4) && Claimed(5));
    EXPECT_TRUE(Shown(mouse));
    EXPECT_TRUE(EntryOf(mouse)->IsSelected());
    EXPECT_EQ(wnd->GetCurrentDevice(), mouse);
    EXPECT_FALSE(wnd->m_pm.FindControl(L"No_device_Link")->IsVisible());
    // The page record stays the cable's command row.
    EXPECT_EQ(mouse->GetDeviceRecord(), *wnd->Devices().Entry(4));

    // Commands go to the cable in sum mode: 56-byte chunks.
    std::vector<BYTE> settings(117, 0x11);
    EXPECT_EQ(transport.WriteBlock06(settings.data(), 117, 0), kCmdSuccess);
    // In sum mode 117 bytes split into 56 + 56 + 5.
    EXPECT_EQ(ChunkLengths(cable, 0x06), (std::vector<int>{56, 56, 5}));
}

TEST_F(Binding, ReceiverAloneRunsInCrcModeAndShowsOnceTheLinkAnswers)
{
    CountingPage* mouse = Page(shell::CMainWnd::kMousePages);
    const sim::DeviceId receiver = Sim().plug(sim::models::mouseReceiver());
    ASSERT_TRUE(PumpUntil([&] { return mouse->opened.load() == 1; }));
    CHidTransport& transport = mouse->GetCommandTransport();
    EXPECT_TRUE(Claimed(6) && Claimed(7));
    EXPECT_TRUE(transport.m_bCrcMode.load());
    EXPECT_TRUE(Shown(mouse));
    // Even on the receiver, the page's record is still entry 4.
    EXPECT_EQ(mouse->GetDeviceRecord(), *wnd->Devices().Entry(4));
    std::vector<BYTE> settings(30, 0x22);
    EXPECT_EQ(transport.WriteBlock06(settings.data(), 30, 0), kCmdSuccess);
    // In CRC mode the chunks hold 24 bytes, so 30 bytes split into 24 + 6.
    EXPECT_EQ(ChunkLengths(receiver, 0x06), (std::vector<int>{24, 6}));
}

TEST_F(Binding, CablePluggedDuringReceiverUseTakesTheCommands)
{
    CountingPage* mouse = Page(shell::CMainWnd::kMousePages);
    Sim().plug(sim::models::mouseReceiver());
    ASSERT_TRUE(PumpUntil([&] { return mouse->opened.load() == 1; }));
    const sim::DeviceId cable = Sim().plug(sim::models::mouseOnCable());
    // Plugging the cable in while the receiver is in use switches the transport out of CRC mode.
    ASSERT_TRUE(PumpUntil([&] { return !mouse->GetCommandTransport().m_bCrcMode.load(); }));
    EXPECT_TRUE(mouse->GetCommandTransport().IsOpen());
    EXPECT_EQ(mouse->GetFunctionPage(), 2);
    EXPECT_TRUE(Shown(mouse));
    std::vector<BYTE> settings(60, 0x33);
    EXPECT_EQ(mouse->GetCommandTransport().WriteBlock06(settings.data(), 60, 0), kCmdSuccess);
    // The command now goes to the cable in 56-byte chunks: 60 = 56 + 4.
    EXPECT_EQ(ChunkLengths(cable, 0x06), (std::vector<int>{56, 4}));
}

TEST_F(Binding, CableUnpluggedWithTheLinkDownPollsTheReceiverThenOpensThePage)
{
    CountingPage* mouse = Page(shell::CMainWnd::kMousePages);
    const sim::DeviceId cable = Sim().plug(sim::models::mouseOnCable());
    ASSERT_TRUE(PumpUntil([&] { return mouse->opened.load() == 1; }));
    const sim::DeviceId receiver = Sim().plug(sim::models::mouseReceiver());
    ASSERT_TRUE(PumpUntil([&] { return Claimed(6) && Claimed(7); }));
    Sim().firmwareAs<sim::CommandEngine>(receiver)->setLinkUp(false);
    // Clearing the receiver's traffic here means only the polls made after the unplug are counted.
    Sim().clearTraffic(receiver);
    const auto start = std::chrono::steady_clock::now();
    Sim().unplug(cable);
    ASSERT_TRUE(PumpUntil([&] { return mouse->opened.load() == 2; }, 5000));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    int polls = 0;
    for (const sim::TrafficRecord& record : Sim().traffic(receiver)) {
        const sim::Bytes& b = record.bytes;
        // Output reports of at least 5 bytes with these values at offsets 0 and 3 are counted as
        // the receiver's link polls.
        if (record.kind == sim::ReportKind::Output && b.size() >= 5 && b[0] == 0x04 && b[3] == 0xAA) ++polls;
    }
    EXPECT_EQ(polls, 26);
    // 25 pauses of 50 ms at least between the polls.
    EXPECT_GE(elapsed, std::chrono::milliseconds(25 * 50));
    EXPECT_TRUE(mouse->GetCommandTransport().m_bCrcMode.load());
    EXPECT_TRUE(mouse->GetCommandTransport().IsOpen());
}

TEST_F(Binding, CableAndReceiverGoneInOnePassLeaveTheConnectionClosedAndHidden)
{
    CountingPage* mouse = Page(shell::CMainWnd::kMousePages);
    const sim::DeviceId cable = Sim().plug(sim::models::mouseOnCable());
    const sim::DeviceId receiver = Sim().plug(sim::models::mouseReceiver());
    ASSERT_TRUE(PumpUntil([&] { return Claimed(4) && Claimed(6) && Shown(mouse); }));
    Sim().unplug(cable);
    Sim().unplug(receiver);
    // Both devices are unplugged before the scan sees either change, so all four entries must be
    // released.
    ASSERT_TRUE(PumpUntil([&] { return !Claimed(4) && !Claimed(6) && !Claimed(5) && !Claimed(7); }));
    EXPECT_FALSE(mouse->GetCommandTransport().IsOpen());
    EXPECT_FALSE(Shown(mouse));
    EXPECT_EQ(wnd->GetCurrentDevice(), nullptr);
    EXPECT_TRUE(wnd->m_pm.FindControl(L"No_device_Link")->IsVisible());
}

TEST_F(Binding, PadInOutInKeepsOnePageOneEntryOneIndicator)
{
    // The bar and power-switch counts are taken before the pad is plugged, so the check can show a
    // replug adds no second entry or indicator.
    const int bar = BarSize();
    const int power = PowerSize();
    sim::DeviceId pad = Sim().plug(sim::models::mousePad());
    ASSERT_TRUE(PumpUntil([&] { return Page(shell::CMainWnd::kPadPages) && Shown(Page(shell::CMainWnd::kPadPages)); }));
    CountingPage* page = Page(shell::CMainWnd::kPadPages);
    // The page hears of an opening from the entry's link timer, 50 ms after it is shown; a
    // replug within that time arms the same timer again, and the two openings are heard once.
    ASSERT_TRUE(PumpUntil([&] { return page->opened.load() == 1; }));
    Sim().unplug(pad);
    ASSERT_TRUE(PumpUntil([&] { return !Shown(page); }));
    EXPECT_FALSE(page->GetCommandTransport().IsOpen());
    pad = Sim().plug(sim::models::mousePad());
    ASSERT_TRUE(PumpUntil([&] { return Shown(page) && page->opened.load() == 2; }))
        << "shown " << Shown(page) << ", opened " << page->opened.load() << ", claimed "
        << page->GetCommandTransport().IsOpen();
    EXPECT_EQ(wnd->Pages(shell::CMainWnd::kPadPages).size(), 1u);
    // Across the out-and-in cycle there is still one page and exactly one more bar entry and power
    // indicator than before.
    EXPECT_EQ(BarSize(), bar + 1);
    EXPECT_EQ(PowerSize(), power + 1);
    // The pad keeps the transport's first state: sum mode.
    EXPECT_FALSE(page->GetCommandTransport().m_bCrcMode.load());
}

TEST_F(Binding, HeadsetHasNoSyncChannel)
{
    Sim().plug(sim::models::headset());
    ASSERT_TRUE(PumpUntil([&] { return Page(shell::CMainWnd::kHeadsetPages) && Shown(Page(shell::CMainWnd::kHeadsetPages)); }));
    CountingPage* page = Page(shell::CMainWnd::kHeadsetPages);
    EXPECT_TRUE(page->GetCommandTransport().IsOpen());
    EXPECT_FALSE(page->GetSyncTransport().m_bOpen.load());
    // The headset's page has no place in the list: its index is -1.
    EXPECT_EQ(page->GetListIndex(), -1);
}

TEST_F(Binding, RefusedOpenStaysHiddenWithoutLinkTimerAndBindsAfterAReplug)
{
    CountingPage* mouse = Page(shell::CMainWnd::kMousePages);
    sim::DeviceId cable = Sim().plug(sim::models::mouseOnCable());
    // Asks the simulator to refuse opening the cable for writing. The scan still claims entries 4
    // and 5, but the page is not opened.
    Sim().refuseWriteOpen(cable, 1);
    ASSERT_TRUE(PumpUntil([&] { return Claimed(4) && Claimed(5); }));
    // The 300 ms pump gives any link timer time to fire. The page must still be unopened and
    // hidden.
    PumpFor(300);
    EXPECT_FALSE(mouse->GetCommandTransport().IsOpen());
    EXPECT_FALSE(Shown(mouse));
    EXPECT_EQ(mouse->opened.load(), 0);
    EXPECT_TRUE(wnd->m_pm.FindControl(L"No_device_Link")->IsVisible());

    Sim().unplug(cable);
    ASSERT_TRUE(PumpUntil([&] { return !Claimed(4); }));
    // A fresh plug after the unplug binds normally and opens the page once.
    cable = Sim().plug(sim::models::mouseOnCable());
    ASSERT_TRUE(PumpUntil([&] { return mouse->opened.load() == 1; }));
    EXPECT_TRUE(mouse->GetCommandTransport().IsOpen());
    EXPECT_TRUE(Shown(mouse));
}

TEST_F(Binding, KeyboardWithItsIdsInTheTablesBindsInSumModeWithItsSyncChannel)
{
    const std::vector<CJunovaUSBDevice*> keyboards = wnd->Pages(shell::CMainWnd::kKeyboardPages);
    ASSERT_EQ(keyboards.size(), 1u);
    CJunovaUSBDevice* keyboard = keyboards.front();
    Sim().plug(sim::models::keyboardOnCable());
    ASSERT_TRUE(PumpUntil([&] { return Shown(keyboard); }));
    // A keyboard claims entries 0 and 1, and its page's record stays entry 0.
    EXPECT_TRUE(Claimed(0) && Claimed(1));
    EXPECT_TRUE(keyboard->GetCommandTransport().IsOpen());
    EXPECT_FALSE(keyboard->GetCommandTransport().m_bCrcMode.load());
    EXPECT_TRUE(keyboard->GetSyncTransport().m_bOpen.load());
    EXPECT_EQ(keyboard->GetDeviceRecord(), *wnd->Devices().Entry(0));
}

TEST_F(Binding, StoppingWhileTheScanWaitsInASendJoinsIt)
{
    // The UI thread does not pump: the scan's 3090 for the pad waits on it.
    Sim().plug(sim::models::mousePad());
    // For 400 ms messages are not pumped, so the scan thread is left waiting in its send.
    // StopThreads must still return within 2 s and leave both slots empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto start = std::chrono::steady_clock::now();
    wnd->StopThreads();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(wnd->HasThread(shell::kScanSlot));
    EXPECT_FALSE(wnd->HasThread(shell::kLightSyncSlot));
}

TEST_F(Binding, GameEventEffectIsRestoredOnThePageItChanged)
{
    CountingPage* mouse = Page(shell::CMainWnd::kMousePages);
    Sim().plug(sim::models::mouseOnCable());
    Sim().plug(sim::models::mousePad());
    ASSERT_TRUE(PumpUntil([&] { return Shown(mouse) && Page(shell::CMainWnd::kPadPages) && Shown(Page(shell::CMainWnd::kPadPages)); }));
    ASSERT_EQ(wnd->GetCurrentDevice(), mouse);
    PackedLightSetting setting = mouse->GetLightInfo();
    // Effect 25 is set on the mouse so the test can see whether the game event changes it and what
    // is kept for the restore.
    setting.info.SelectItem = 25;
    mouse->SetLightInfo(setting);
    const HWND hwnd = wnd->GetHWND();
    const UINT gameStart = shell::HookMessages().Id(HookGameStart);

    // Kind 3 alone changes nothing, now or later.
    SendMessageW(hwnd, gameStart, 3, 7);
    EXPECT_EQ(mouse->GetLightInfo().info.SelectItem, 25);
    // An effect outside the page's list is ignored.
    SendMessageW(hwnd, gameStart, 0, 99);
    EXPECT_EQ(mouse->GetLightInfo().info.SelectItem, 25);

    SendMessageW(hwnd, gameStart, 0, 7);
    EXPECT_EQ(mouse->GetLightInfo().info.SelectItem, 7);
    EXPECT_EQ(mouse->GetLightInfo().info.OldLedmode, 1);  // 25 is past the restorable effects
    // Another page becomes current meanwhile; the restore still goes to the mouse.
    CountingPage* pad = Page(shell::CMainWnd::kPadPages);
    int position = -1;
    auto* bar = static_cast<CContainerUI*>(wnd->m_pm.FindControl(L"device_select_layout"));
    for (int i = 0; i < bar->GetCount(); ++i) {
        if (bar->GetItemAt(i) == EntryOf(pad)) position = i;
    }
    // The pad's entry is selected by its position in the bar and the mouse entry is deselected,
    // making the pad current before the restore.
    wnd->ShowDeviceEntry(position, true, true);
    EntryOf(mouse)->SetSelected(false);
    ASSERT_EQ(wnd->GetCurrentDevice(), pad);
    const BYTE padEffect = pad->GetLightInfo().info.SelectItem;
    // The restore sets the mouse back to 1, the OldLedmode saved earlier, even though the pad is
    // now current. The pad's effect is untouched.
    ASSERT_TRUE(PumpUntil([&] { return mouse->GetLightInfo().info.SelectItem == 1; }, 8000));
    EXPECT_EQ(pad->GetLightInfo().info.SelectItem, padEffect);
}

}  // namespace

int main(int argc, char** argv)
{
    // Runs every test with a served simulator named "shell-binding" and stores it in g_served.
    return test_support::RunAllTestsServed(argc, argv, "shell-binding", g_served);
}
