// The settings and update window, headless, against the loopback update server, with a small
// owner window that forwards installer status as the main window does and a stand-in package
// that talks over the bus.
#include "platform/dui/UIMessageBox.h"
#include "platform/win32/bus.h"
#include "platform/win32/localtime.h"
#include "platform/win32/win32.h"
#include "device_io/UserNotices.h"
#include "support/fs_faults.h"
#include "support/update_server.h"
#include "update/SetWnd.h"
#include "update/update_fixture.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

using testsupport::ScriptedReply;
using testsupport::UpdateServer;

namespace {

// The main window's part: admits the status messages for the process, forwards them to the
// settings window, quits on status 4, and notes what the settings window sends it.
struct Owner {
    // The owner's own window, created by Create and destroyed in the fixture's TearDown.
    HWND hwnd = nullptr;
    // The settings window that statuses are forwarded to. Open sets it, and Closed tests it with
    // IsWindow.
    HWND setwnd = nullptr;
    // Ids of the two registered messages. Both are zero until Create, and Proc's msg != 0 test
    // keeps a zero id from matching.
    UINT forwardMsg = 0;
    UINT statusMsg = 0;
    // Log of language-changed and update-done messages with their wParam, counted by Count.
    std::vector<std::pair<UINT, WPARAM>> received;

    // The window procedure is static, so it finds the live Owner through this function-local
    // pointer. Create sets it and the fixture's TearDown clears it.
    static Owner*& Current()
    {
        static Owner* owner = nullptr;
        return owner;
    }
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        Owner* o = Current();
        if (o != nullptr && msg != 0) {
            // Status 4 with lParam 0 is checked before forwarding, so it quits this thread's
            // message loop and is never passed on to the settings window.
            if (msg == o->statusMsg && wParam == 4 && lParam == 0) {
                PostQuitMessage(0);
                return 0;
            }
            if (msg == o->forwardMsg || msg == o->statusMsg) {
                if (o->setwnd != nullptr && IsWindow(o->setwnd)) {
                    // Both the forward message and the status message reach the settings window as
                    // statusMsg, posted rather than sent, and only while that window exists.
                    PostMessageW(o->setwnd, o->statusMsg, wParam, lParam);
                }
                return 0;
            }
            if (msg == WM_LANGUAGE_CHANGED_MSG || msg == WM_UPDATE_DONE_MSG) {
                o->received.emplace_back(msg, wParam);
                return 0;
            }
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    void Create()
    {
        forwardMsg = RegisterWindowMessageW(L"{1234567890}");
        statusMsg = RegisterWindowMessageW(update::kInstallerStatusName);
        // The message filter admits both ids into this process even when they are sent from
        // another process.
        ChangeWindowMessageFilter(forwardMsg, MSGFLT_ADD);
        ChangeWindowMessageFilter(statusMsg, MSGFLT_ADD);
        Current() = this;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Owner::Proc;
        wc.lpszClassName = L"UpdateTestOwner";
        RegisterClassExW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"owner", WS_POPUP, 0, 0, 800, 572, nullptr, nullptr, nullptr,
                               nullptr);
    }
    std::size_t Count(UINT msg) const
    {
        std::size_t n = 0;
        for (const auto& r : received) {
            n += r.first == msg ? 1 : 0;
        }
        return n;
    }
};

class SetWndTest : public UpdateFixture {
protected:
    // The bus directory and its environment variable are set before install_win32_bus.
    // Language.config lists English and Deutsch, which gives the language combo its two entries.
    // The message-box responder records each text and answers IDOK, so no box blocks a test. Both
    // update flags are reset, since they outlive a single test.
    void SetUp() override
    {
        UpdateFixture::SetUp();
        const std::string busDir = root + "/bus";
        ::mkdir(busDir.c_str(), 0700);
        setenv("CORVANE_BUS_DIR", busDir.c_str(), 1);
        ASSERT_TRUE(bus::install_win32_bus());
        log = root + "/package.log";
        setenv("CORVANE_TEST_PACKAGE_LOG", log.c_str(), 1);
        setenv("CORVANE_TEST_PACKAGE_MODE", "status", 1);
        std::filesystem::create_directories(root + "/prog/DefaultData");
        std::ofstream(root + "/prog/DefaultData/Language.config")
            << R"({"Language":[{"Language_name":"English","Language_file":"lan_en.xml","Language_text":"English"},)"
               R"({"Language_name":"Deutsch","Language_file":"lan_de.xml","Language_text":"Deutsch"}]})";
        Win32SetProgramFolder(W(root + "/prog"));
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
        // SYSTEMTIME fields run year, month, day of week, day, and so on. The fixed time is
        // therefore 4 March 2026, which the window writes as "2026-3-4".
        previousTime = localtime_source::Set([] { return SYSTEMTIME{2026, 3, 3, 4, 5, 6, 7, 0}; });
        UISetMessageBoxResponder([this](HWND, const std::wstring& text, const std::wstring&, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
        update::DownloadStartFlag() = false;
        update::InstallingFlag() = -1;
        // The pauses of the window's threads follow the tick clock; here it runs fast.
        Win32SetClock(&clock);
        // The ticker advances the shared clock by 16 ticks about every millisecond. While paused,
        // it only raises tickerPaused, which HoldClock waits for.
        ticker = std::thread([this] {
            while (!stopTicker) {
                if (pauseTicker) {
                    tickerPaused = true;
                } else {
                    tickerPaused = false;
                    clock.AdvanceNs(16 * kWin32TickNs);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        owner.Create();
        ASSERT_NE(owner.hwnd, nullptr);
    }
    void TearDown() override
    {
        // The clock is released before the window is destroyed, so waits of the window's threads
        // on the tick clock can still run out. The ticker is joined before the clock is detached.
        pauseTicker = false;
        wnd.reset();
        stopTicker = true;
        ticker.join();
        Win32SetClock(nullptr);
        DestroyWindow(owner.hwnd);
        Owner::Current() = nullptr;
        UISetMessageBoxResponder(nullptr);
        localtime_source::Set(previousTime);
        std::ofstream(log + ".release") << "";
        UpdateFixture::TearDown();
    }

    void UseServer(const UpdateServer& server)
    {
        setenv("CORVANE_UPDATE_BASE_URL", (server.Origin() + "/api/").c_str(), 1);
    }
    // The server offers a newer package for the entry of this model.
    void Offer(UpdateServer& server, const std::string& model, const std::string& package, int deviceId = 0,
               const std::string& version = "0105")
    {
        ScriptedReply reply;
        reply.body = R"({"version":")" + version + R"(","name":"pkg","path":")" + server.Origin() + "/pkg/" + package +
                     R"(","device_id":)" + std::to_string(deviceId) + "}";
        server.Script("POST", "/api/updates", reply, "_" + model + "_");
        server.Script("GET", "/pkg/" + package, ScriptedReply{200, {}, PackageBytes()});
    }
    static std::string PackageBytes()
    {
        // Reads the whole file in binary. It returns an empty string if the file cannot be opened.
        std::ifstream in(CORVANE_TEST_PACKAGE, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Builds an entry in which only kind, model, version and name id vary. With 0x0104 as the
    // version, the tests expect the row to show "V0104".
    static UpdateEntry Device(int kind, const wchar_t* model, int version, const wchar_t* nameId)
    {
        UpdateEntry e;
        e.kind = kind;
        e.type = 1;
        e.currentVersion = version;
        e.vendor = L"V";
        e.model = model;
        e.productName = L"P";
        e.nameTextId = nameId;
        return e;
    }
    static UpdateEntry App()
    {
        // The application entry has kind 0 and model "ALL", and it gets its version text "V0107"
        // explicitly instead of from the number 107.
        UpdateEntry e = Device(0, L"ALL", 107, L"software_name_text");
        e.versionText = L"V0107";
        return e;
    }

    void Open(const std::vector<UpdateEntry>& entries)
    {
        wnd = std::make_unique<CSetWnd>();
        // Only the length of the window's last build error is streamed into the failure output.
        ASSERT_NE(wnd->Create(owner.hwnd, L"SetWnd", duistyle::kPopup | duistyle::kVisible, duistyle::kExToolWindow, 0,
                              0, 630, 500),
                  nullptr)
            << wnd->GetLastBuildError().Str().size();
        wnd->SetDpi(96);
        wnd->SetOwnerAndLanguage(owner.hwnd, 0);
        // Entries must be in place before the first Render, because that layout starts the threads
        // that check them.
        wnd->SetUpdateEntries(entries);
        // Set before any status can arrive, so that Proc forwards statuses to this window.
        owner.setwnd = wnd->GetHWND();
        Host()->Render();  // the first layout starts the threads
    }
    CUIHostOffscreen* Host() { return static_cast<CUIHostOffscreen*>(wnd->GetHost()); }
    // Holds the tick clock; returns once it no longer moves.
    void HoldClock()
    {
        pauseTicker = true;
        while (!tickerPaused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Runs the thread's messages until pred holds; false after 30 s.
    template <class Pred>
    bool PumpUntil(Pred pred)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!pred()) {
            MSG msg{};
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void ClickControl(CControlUI* control)
    {
        ASSERT_NE(control, nullptr);
        // Rendering first makes GetPos reflect the current layout. The click lands at the centre,
        // so a rect of {10, 20, 110, 60} is clicked at (60, 40).
        Host()->Render();
        const RECT rc = control->GetPos();
        Host()->Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }
    void ClickNamed(const wchar_t* name) { ClickControl(wnd->m_pm.FindControl(name)); }
    int Runs() const
    {
        std::ifstream in(log);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int n = 0;
        // Counts every occurrence of "run" in the package log, searching again from one past each
        // hit.
        for (std::size_t at = all.find("run"); at != std::string::npos; at = all.find("run", at + 1)) {
            ++n;
        }
        return n;
    }
    // Tests the handle recorded at Open, so it stays meaningful after the window is destroyed.
    bool Closed() const { return !IsWindow(owner.setwnd); }
    // True only when run appears as one contiguous stretch of history, in order.
    static bool Contains(const std::vector<int>& history, std::initializer_list<int> run)
    {
        return std::search(history.begin(), history.end(), run.begin(), run.end()) != history.end();
    }

    Owner owner;
    std::unique_ptr<CSetWnd> wnd;
    std::string log;
    std::vector<std::wstring> boxes;
    // Shared with the ticker thread and installed as the process clock in SetUp.
    Win32ManualClock clock;
    std::thread ticker;
    std::atomic<bool> stopTicker{false};
    std::atomic<bool> pauseTicker{false};
    // Raised by the ticker only while pauseTicker holds, and lowered again on its next unpaused
    // round.
    std::atomic<bool> tickerPaused{false};
    localtime_source::Source previousTime;
};

TEST_F(SetWndTest, UnreachableServerMarksEveryRowNotChecked)
{
    // A closed loopback port makes every request fail to connect.
    setenv("CORVANE_UPDATE_BASE_URL",
           ("http://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/api/").c_str(), 1);
    Open({Device(1, L"M1", 0x0104, L"mouse_name_text"), Device(2, L"K1", 0x0200, L"Q73"), App()});
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetWindowStatus() == 2; }));
    ASSERT_EQ(wnd->GetRowCount(), 3);
    const wchar_t* versions[] = {L"V0104", L"V0200", L"V0107"};
    for (int i = 0; i < 3; ++i) {
        // Each of the three rows, including the application row, is left not checked with its
        // check box disabled, while still showing its current version.
        EXPECT_EQ(wnd->GetRowState(i), kRowNotChecked);
        EXPECT_EQ(wnd->GetRowControl(i)->FindSubControl(L"update_status_text")->GetText().Str(), L"Not checked");
        EXPECT_FALSE(wnd->IsRowCheckEnabled(i));
        EXPECT_EQ(wnd->GetUpdateResult(i).currentVersionText.Str(), versions[i]);
        EXPECT_EQ(wnd->GetRowControl(i)->FindSubControl(L"OldRev")->GetText().Str(), versions[i]);
    }
    EXPECT_EQ(wnd->m_pm.FindControl(L"Update_Status_text")->GetText().Str(), L"The update server cannot be reached.");
    EXPECT_FALSE(wnd->m_pm.FindControl(L"update_fw_and_ap")->IsVisible());
    // The check date is written even though no server answered, byte for byte with CRLF line ends,
    // using the fixed date from SetUp.
    EXPECT_EQ(Read(root + "/data/Dodaruvuri/updatetime.config"),
              "{\r\n   \"updatelasttime\" : {\r\n      \"value\" : \"2026-3-4\"\r\n   }\r\n}\r\n\r\n");
    EXPECT_EQ(wnd->GetLastCheckDate().Str(), L"2026-3-4");
    Host()->Render();
    Host()->WritePng((std::string(UPDATE_TEST_OUT_DIR) + "setwnd_unreachable.png").c_str());  // kept for people to look at
}

// Only an answer says "up to date": a reply that is no answer leaves its row not checked, and
// the footer does not claim everything is up to date; the window can still be closed.
TEST_F(SetWndTest, RowUpToDateOnlyWhenTheServerSaidSo)
{
    UpdateServer server;
    UseServer(server);
    // The M1 reply offers the version it already has, 0104, which makes that row up to date (state
    // 7). The 502 HTML reply for K1 is no answer, so that row stays not checked.
    server.Script("POST", "/api/updates", ScriptedReply{200, {}, R"({"version":"0104","name":"pkg","path":""})"},
                  "_M1_");
    server.Script("POST", "/api/updates", ScriptedReply{502, {}, "<html>bad gateway</html>"}, "_K1_");
    Open({Device(1, L"M1", 0x0104, L"mouse_name_text"), Device(2, L"K1", 0x0200, L"Q73")});
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetWindowStatus() == 5; })) << wnd->GetWindowStatus();
    // One request per entry, with no retry for the failed one.
    EXPECT_EQ(server.Requests().size(), 2u);
    struct Row {
        int state;
        const wchar_t* text;
    };
    const Row rows[] = {{7, L"Up to date "}, {kRowNotChecked, L"Not checked"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wnd->GetRowState(i), rows[i].state);
        EXPECT_EQ(wnd->GetRowControl(i)->FindSubControl(L"update_status_text")->GetText().Str(), rows[i].text);
        EXPECT_FALSE(wnd->IsRowCheckEnabled(i));
    }
    EXPECT_EQ(wnd->m_pm.FindControl(L"Update_Status_text")->GetText().Str(), L"Some products could not be checked.");
    EXPECT_EQ(owner.Count(WM_UPDATE_DONE_MSG), 0u);
    Host()->Render();
    Host()->WritePng((std::string(UPDATE_TEST_OUT_DIR) + "setwnd_not_checked.png").c_str());  // kept for people to look at
    // WM_CLOSE carries IDCANCEL in wParam, which is accepted because no row is downloading or
    // installing.
    wnd->SendMessage(WM_CLOSE, IDCANCEL, 0);
    EXPECT_TRUE(Closed());
}

TEST_F(SetWndTest, NoEntriesMeansNoConnection)
{
    UpdateServer server;
    UseServer(server);
    Open({});
    // With no entries the window reaches status 2 without sending a single request.
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetWindowStatus() == 2; }));
    EXPECT_EQ(wnd->GetRowCount(), 0);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(SetWndTest, TickedRowIsDownloadedInstalledAndFollowedOverTheBus)
{
    UpdateServer server;
    UseServer(server);
    Offer(server, "M1", "mouse.exe");
    Offer(server, "K1", "keyboard.exe", 0, "0201");
    Open({Device(1, L"M1", 0x0104, L"mouse_name_text"), Device(2, L"K1", 0x0200, L"Q73")});
    // Status 1 comes first. The rows are ticked a little later, so the test also waits for the
    // second row's check box.
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetWindowStatus() == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetRowControl(1)->IsChecked(); }));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(wnd->GetRowState(i), 1);
        EXPECT_TRUE(wnd->IsRowChecked(i));
        EXPECT_TRUE(wnd->IsRowCheckEnabled(i));
    }
    EXPECT_EQ(wnd->GetRowControl(0)->GetNewVersionText().Str(), L"V0105");
    EXPECT_TRUE(wnd->m_pm.FindControl(L"update_fw_and_ap")->IsVisible());
    Host()->Render();
    Host()->WritePng((std::string(UPDATE_TEST_OUT_DIR) + "setwnd_offered.png").c_str());

    // The user unticks the keyboard, then confirms.
    ClickControl(wnd->GetRowControl(1)->FindSubControl(L"check_name_select"));
    EXPECT_FALSE(wnd->IsRowChecked(1));
    EXPECT_TRUE(wnd->m_pm.FindControl(L"update_fw_and_ap")->IsVisible());
    ClickNamed(L"update_fw_and_ap");
    // The download and install threads sleep until work comes; once woken, the download thread
    // waits for the clock: the row stays waiting.
    EXPECT_EQ(clock.SleeperCount(), 0u);
    HoldClock();
    ClickNamed(L"update_OK_btn");
    // With the clock held, the mouse row stays at state 3 and the download does not go further.
    // The unticked keyboard row keeps state 1 but cannot be ticked while work runs.
    EXPECT_EQ(wnd->GetRowState(0), 3);
    EXPECT_EQ(wnd->GetRowState(1), 1);
    EXPECT_FALSE(wnd->IsRowCheckEnabled(1));
    EXPECT_TRUE(update::DownloadStartFlag());
    pauseTicker = false;

    // Downloaded, started, "57%", installed; the window then closes itself.
    ASSERT_TRUE(PumpUntil([&] { return Closed(); }));
    const std::vector<int> states = wnd->GetRowStateHistory(0);
    EXPECT_TRUE(Contains(states, {3, 4, 5, 6})) << testing::PrintToString(states);
    EXPECT_EQ(states.back(), 7);
    EXPECT_TRUE(Contains(wnd->GetRowProgressHistory(0), {57})) << testing::PrintToString(wnd->GetRowProgressHistory(0));
    EXPECT_EQ(Runs(), 1);
    // After the install, the keyboard row can be ticked again. The window status is back at 1 and
    // the owner got no update-done message.
    EXPECT_EQ(wnd->GetRowState(1), 1);
    EXPECT_TRUE(wnd->IsRowCheckEnabled(1));
    EXPECT_EQ(wnd->GetWindowStatus(), 1);
    EXPECT_EQ(owner.Count(WM_UPDATE_DONE_MSG), 0u);
    EXPECT_EQ(update::InstallingFlag(), 0);
    // The package served as mouse.exe is stored under the row's name id, as mouse_name_text.exe.
    EXPECT_EQ(Read(root + "/tmp/UpdateData/mouse_name_text.exe"), PackageBytes());
    for (const auto& request : server.Requests()) {
        // The unticked keyboard package is never requested.
        EXPECT_EQ(request.target.find("keyboard"), std::string::npos);
    }
    EXPECT_TRUE(boxes.empty());
    // The same news again (a broadcast status also arrives forwarded) changes nothing.
    update::InstallingFlag() = 1;
    wnd->OnInstallerStatus(1, 0);
    EXPECT_EQ(update::InstallingFlag(), 1);
    EXPECT_EQ(wnd->GetRowStateHistory(0), states);
}

TEST_F(SetWndTest, PackageShownNotWaitedForUntilItsStatusArrives)
{
    setenv("CORVANE_TEST_PACKAGE_MODE", "linger", 1);
    UpdateServer server;
    UseServer(server);
    // This offer carries device_id 1. In "linger" mode the package keeps running after it starts.
    Offer(server, "M1", "mouse.exe", 1);
    Open({Device(1, L"M1", 0x0104, L"mouse_name_text")});
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetWindowStatus() == 1 && wnd->GetRowControl(0)->IsChecked(); }));
    ClickNamed(L"update_fw_and_ap");
    ClickNamed(L"update_OK_btn");
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetRowState(0) == 6 && Runs() == 1; }));
    // Closing is refused while it installs.
    wnd->SendMessage(WM_CLOSE, IDCANCEL, 0);
    EXPECT_FALSE(Closed());
    // The package still runs; the row waits for news, then takes it.
    PostMessageW(owner.hwnd, owner.forwardMsg, 1, 0);
    ASSERT_TRUE(PumpUntil([&] { return Closed(); }));
    EXPECT_EQ(wnd->GetRowState(0), 7);
    // Unlike the device_id 0 run above, this install ends at window status 4 with one update-done
    // message to the owner.
    EXPECT_EQ(wnd->GetWindowStatus(), 4);
    EXPECT_EQ(owner.Count(WM_UPDATE_DONE_MSG), 1u);
    EXPECT_EQ(Runs(), 1);
}

TEST_F(SetWndTest, PackageEndingWithoutStatusFailsItsRowOnce)
{
    // In "silent" mode the package ends without sending any status.
    setenv("CORVANE_TEST_PACKAGE_MODE", "silent", 1);
    UpdateServer server;
    UseServer(server);
    Offer(server, "M1", "mouse.exe");
    Open({Device(1, L"M1", 0x0104, L"mouse_name_text")});
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetWindowStatus() == 1 && wnd->GetRowControl(0)->IsChecked(); }));
    ClickNamed(L"update_fw_and_ap");
    ClickNamed(L"update_OK_btn");
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetRowState(0) == 8; }));
    // More walks of the install thread start nothing again.
    const std::int64_t later = clock.NowNs() + 200 * kWin32TickNs;
    ASSERT_TRUE(PumpUntil([&] { return clock.NowNs() > later; }));
    EXPECT_EQ(Runs(), 1);
    // The installing flag is back at -1, the row can be ticked again, and no message box was
    // shown.
    EXPECT_EQ(update::InstallingFlag(), -1);
    EXPECT_TRUE(wnd->IsRowCheckEnabled(0));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SetWndTest, PackageThatIsNotExecutableIsNeverStarted)
{
    UpdateServer server;
    UseServer(server);
    Offer(server, "M1", "mouse.exe");
    Open({Device(1, L"M1", 0x0104, L"mouse_name_text")});
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetWindowStatus() == 1 && wnd->GetRowControl(0)->IsChecked(); }));
    ClickNamed(L"update_fw_and_ap");
    ClickNamed(L"update_OK_btn");
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetRowState(0) == 4; }));
    // Hold the install thread's clock while the file loses its execute permission.
    HoldClock();
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetRowState(0) == 5; }));
    const std::string package = root + "/tmp/UpdateData/mouse_name_text.exe";
    // 0600 removes every execute bit while keeping the file readable and writable by its owner.
    ASSERT_EQ(::chmod(package.c_str(), 0600), 0);
    pauseTicker = false;
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetRowState(0) == 8 && !boxes.empty(); }));
    EXPECT_EQ(Runs(), 0);
    // No run is logged, and exactly one box shows "Update failed!".
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Update failed!"});
}

TEST_F(SetWndTest, CloseIsRefusedWhileDownloadingAndQuitStopsEverything)
{
    UpdateServer server;
    UseServer(server);
    Offer(server, "M1", "mouse.exe");
    // 200 KiB sent 1 KiB every 100 ms takes 200 steps, replacing the download that Offer scripted
    // for the same path.
    ScriptedReply slow{200, {}, std::string(200 * 1024, 'x')};
    slow.trickleBytes = 1024;
    slow.trickleDelayMs = 100;  // 20 s: only a stop ends it early
    server.Script("GET", "/pkg/mouse.exe", slow);
    Open({Device(1, L"M1", 0x0104, L"mouse_name_text")});
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetWindowStatus() == 1 && wnd->GetRowControl(0)->IsChecked(); }));
    ClickNamed(L"update_fw_and_ap");
    ClickNamed(L"update_OK_btn");
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetRowState(0) == 4; }));
    const HWND self = wnd->GetHWND();
    const HWND ownerHwnd = owner.hwnd;
    const UINT status = owner.statusMsg;
    std::atomic<bool> ownerDisabledAfterRefusal{false};
    std::atomic<bool> stillOpen{false};
    // ShowModal blocks the test thread, so the close attempts come from this thread. After 300 ms
    // it records that the window still exists and that the owner is disabled, then posts status 4
    // to the owner so that Proc quits the modal loop.
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        PostMessageW(self, WM_CLOSE, IDCANCEL, 0);
        // Both the WM_CLOSE path and the system-menu path are tried.
        PostMessageW(self, WM_SYSCOMMAND, SC_CLOSE, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stillOpen = IsWindow(self) != FALSE;
        ownerDisabledAfterRefusal = IsWindowEnabled(ownerHwnd) == FALSE;
        // The installer asks the program to end: the owner quits, which ends the modal loop.
        PostMessageW(ownerHwnd, status, 4, 0);
    });
    wnd->ShowModal();
    user.join();
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(ownerDisabledAfterRefusal);
    EXPECT_TRUE(IsWindow(self));
    EXPECT_EQ(wnd->GetRowState(0), 4);
    // The opener destroys the window after its loop: whatever the rows' states, the threads
    // stop (the trickled download gives up) and are joined.
    EXPECT_TRUE(DestroyWindow(self));
    EXPECT_LT(wnd->GetRowProgress(0), 100);
    EXPECT_EQ(wnd->GetRowState(0), 8);  // the aborted download reports its failure
    MSG quit{};
    // The WM_QUIT posted by the owner's PostQuitMessage is expected to still be in this thread's
    // queue after ShowModal returns.
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(SetWndTest, LanguageChoiceGoesToTheOwnerAndDpiIsChecked)
{
    // An empty base URL gives status 2 without any server.
    setenv("CORVANE_UPDATE_BASE_URL", "", 1);
    Open({});
    ASSERT_TRUE(PumpUntil([&] { return wnd->GetWindowStatus() == 2; }));
    auto* combo = static_cast<CComboUI*>(wnd->m_pm.FindControl(L"Language_combox_info")->GetInterface(DUI_CTR_COMBO));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_TRUE(owner.received.empty());  // the initial selection is not news
    combo->SelectItem(1);
    ASSERT_EQ(owner.Count(WM_LANGUAGE_CHANGED_MSG), 1u);
    // The owner gets the new index, 1, in wParam, and the window reports the same index.
    EXPECT_EQ(owner.received.back().second, 1u);
    EXPECT_EQ(wnd->GetLanguageIndex(), 1);

    // A DPI of 100 is refused and 96 stays, while 144 is taken by both the window and its paint
    // manager.
    wnd->SetDpi(100);
    EXPECT_EQ(wnd->GetDpi(), 96);
    wnd->SetDpi(144);
    EXPECT_EQ(wnd->GetDpi(), 144);
    EXPECT_EQ(wnd->m_pm.GetDPI(), 144);

    // Moved to a screen of another density: the suggested rectangle and its DPI.
    RECT suggested{10, 20, 10 + 788, 20 + 625};
    // WM_DPICHANGED packs the horizontal DPI in the low word and the vertical DPI in the high
    // word. The window takes its new size from the suggested rect, 788 by 625.
    wnd->SendMessage(WM_DPICHANGED, 120 | (120 << 16), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(wnd->m_pm.GetDPI(), 120);
    const SIZE size = wnd->GetWindowSize();
    EXPECT_EQ(size.cx, 788);
    EXPECT_EQ(size.cy, 625);
}

// ---- the date of the last check ("updatetime.config")

class CheckDateFileTest : public SetWndTest {
protected:
    void SetUp() override
    {
        SetWndTest::SetUp();
        // Pending notices are drained before and after each test, so Take sees only what the
        // test's own Open produced.
        user_notices::Take();
        // The empty base URL keeps the window from checking anything. The folder is created so
        // that Seed can write the file.
        setenv("CORVANE_UPDATE_BASE_URL", "", 1);
        std::filesystem::create_directories(Folder());
    }
    void TearDown() override
    {
        SetWndTest::TearDown();
        user_notices::Take();
    }
    std::string Folder() const { return root + "/data/Dodaruvuri"; }
    std::string File() const { return Folder() + "/updatetime.config"; }
    void Seed(const std::string& bytes) { std::ofstream(File(), std::ios::binary) << bytes; }
    static std::wstring W8(const std::string& s) { return std::wstring(s.begin(), s.end()); }
    // The exact bytes the window writes for the fixed date, the same as in the unreachable-server
    // test.
    static constexpr char kToday[] = "{\r\n   \"updatelasttime\" : {\r\n      \"value\" : \"2026-3-4\"\r\n   }\r\n}\r\n\r\n";
};

struct DamagedDate {
    const char* name;
    std::string bytes;
};
// Makes gtest print a case by its name alone.
void PrintTo(const DamagedDate& c, std::ostream* os) { *os << c.name; }

class DamagedCheckDate : public CheckDateFileTest, public ::testing::WithParamInterface<DamagedDate> {};

// Settings opening over a file it cannot read: the file is kept as it was under a new name
// before today's date is written, and the user is told once where it went.
TEST_P(DamagedCheckDate, IsKeptAsideBeforeTodayIsWrittenAndSaidOnce)
{
    Seed(GetParam().bytes);
    Open({});
    // The damaged file is kept under the suffix ".unreadable-1", and a single notice names both
    // paths.
    const std::string kept = File() + ".unreadable-1";
    EXPECT_EQ(Read(kept), GetParam().bytes);
    EXPECT_EQ(Read(File()), kToday);
    EXPECT_EQ(wnd->GetLastCheckDate().Str(), L"2026-3-4");
    const std::vector<UserNotice> told{{L"file_kept_text", {W8(File()), W8(kept)}}};
    EXPECT_EQ(user_notices::Take(), told);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedCheckDate,
    ::testing::Values(DamagedDate{"Truncated", R"({"updatelasttime" : {"value" : "2025-1)"},
                      DamagedDate{"NotJson", "2025-12-1"}, DamagedDate{"NotAnObject", R"(["2025-12-1"])"},
                      DamagedDate{"DateNotAnObject", R"({"updatelasttime" : "2025-12-1"})"},
                      DamagedDate{"ValueNotText", R"({"updatelasttime" : {"value" : 20251201}})"},
                      DamagedDate{"Binary", std::string("\x89\x00\xff\xfe{\"x", 6)}),
    [](const ::testing::TestParamInfo<DamagedDate>& info) { return std::string(info.param.name); });

// Nothing to keep: a missing or empty file, or one without a date, gets today's date unsaid.
TEST_F(CheckDateFileTest, NoDateIsWrittenWithoutANotice)
{
    // The file is reseeded and the window recreated on each round. wnd.reset closes the previous
    // window, so every Open reads the file afresh.
    for (const char* bytes : {"", "{}", R"({"updatelasttime" : null})", R"({"updatelasttime" : {"value" : null}})"}) {
        SCOPED_TRACE(bytes);
        Seed(bytes);
        Open({});
        EXPECT_EQ(Read(File()), kToday);
        EXPECT_TRUE(user_notices::Take().empty());
        EXPECT_FALSE(std::filesystem::exists(File() + ".unreadable-1"));
        wnd.reset();
    }
    // A missing file is handled like an empty one.
    std::filesystem::remove(File());
    Open({});
    EXPECT_EQ(Read(File()), kToday);
    EXPECT_TRUE(user_notices::Take().empty());
}

TEST_F(CheckDateFileTest, StoredDateIsShownAndTheFileStays)
{
    const std::string stored = R"({"updatelasttime":{"value":"2025-12-1"}})";
    Seed(stored);
    Open({});
    EXPECT_EQ(wnd->GetLastCheckDate().Str(), L"2025-12-1");
    // A readable date is shown as stored, and the file keeps its exact bytes without being
    // rewritten.
    EXPECT_EQ(Read(File()), stored);
    EXPECT_TRUE(user_notices::Take().empty());
}

// A file that cannot be moved out of the way stays as it is, whatever opens Settings, and the
// user is told so once.
TEST_F(CheckDateFileTest, UnmovableDamagedFileIsLeftAndSaidOnce)
{
    const std::string damaged = R"({"updatelasttime" : {"val)";
    Seed(damaged);
    // Skipped when a read-only bind mount cannot be made.
    test_support::FolderMount readOnly = test_support::FolderMount::ReadOnly(Folder());
    if (!readOnly.Ok()) GTEST_SKIP() << "cannot bind-mount a read-only folder here";
    // The file is opened twice while it cannot be moved. Each open shows today's date, yet only
    // one notice is expected across both.
    for (int open = 0; open < 2; ++open) {
        Open({});
        EXPECT_EQ(wnd->GetLastCheckDate().Str(), L"2026-3-4");
        wnd.reset();
    }
    const std::vector<UserNotice> told{{L"file_left_text", {W8(File())}}};
    EXPECT_EQ(user_notices::Take(), told);
    // Writable again, it is still not written over: it is kept aside first.
    ASSERT_TRUE(readOnly.SetReadOnly(false));
    EXPECT_EQ(Read(File()), damaged);
    // Once the folder is writable, the next Open first keeps the damaged bytes aside and then
    // writes today's date.
    Open({});
    EXPECT_EQ(Read(File() + ".unreadable-1"), damaged);
    EXPECT_EQ(Read(File()), kToday);
}

}  // namespace
