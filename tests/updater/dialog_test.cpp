// The updater's dialog, headless: hidden at start, the automatic start, the log box, the
// progress bar, the start and clear buttons, the status messages and the close at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dui/UIControl.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/hid/backend.h"
#include "platform/hid/devsim_wire.h"
#include "platform/win32/win32.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/ReceiverUpgrade.h"
#include "updater/FlintrelDlg.h"
#include "updater/Resources.h"

namespace {

// Each UpgradeStatusMessage the listener window received, as its (wParam, lParam) pair in arrival
// order; SetUp empties it, and the tests read it only after pumping this thread's queue.
std::vector<std::pair<WPARAM, LPARAM>> g_statuses;

// Records the registered status message and hands every other message to DefWindowProcW. The `!=
// 0` guard matters before SetUp registers the message: while UpgradeStatusMessage is still 0, a
// message with number 0 would otherwise be recorded.
LRESULT CALLBACK ListenerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UpgradeStatusMessage && UpgradeStatusMessage != 0) {
        g_statuses.emplace_back(wParam, lParam);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Looks at the dialog when its closing timer fires, then presses "clear".
class ObservedDlg : public CFlintrelDlg {
public:
    // The defaults are the opposite of what the tests expect (-1 progress, start disabled,
    // visible, empty style), so a timer that never fires makes the checks fail instead of passing
    // by accident.
    std::wstring logAtEnd;
    std::wstring logAfterClear;
    int progressAtEnd = -1;
    bool startEnabledAtEnd = false;
    bool visibleAtEnd = true;
    DWORD exStyleAtEnd = 0;

protected:
    void OnTimer(UINT_PTR id) override
    {
        // The snapshot is taken before the base class handles the timer, while the controls can
        // still be read. The clear button is pressed from inside the same handler.
        if (id == 2) {
            logAtEnd = GetItemText(IDC_LOG);
            progressAtEnd = GetProgressPos();
            startEnabledAtEnd = IsStartEnabled();
            visibleAtEnd = IsWindowVisible() != FALSE;
            exStyleAtEnd = GetExStyle();
            // The click lands at the centre of the clear button's rectangle, sent through the
            // offscreen host as a real click would be. The log is read again at once, so
            // logAfterClear shows what the click did.
            const RECT rc = GetItemRect(IDC_CLEAR);
            GetHost()->Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
            logAfterClear = GetItemText(IDC_LOG);
        }
        CFlintrelDlg::OnTimer(id);
    }

private:
    // Reads a control's text by its resource id, converted to a std::wstring.
    std::wstring GetItemText(int id) { return GetItemControl(id)->GetText().GetData(); }
};

class FlintrelDialog : public ::testing::Test {
protected:
    // Makes a fresh temporary folder with a simulator server on a socket inside it. Points the HID
    // backend at that socket through the environment variable and resets the backend so it picks
    // up the new path. Then registers the updater's resources and the status message, and creates
    // the listener window on this thread.
    void SetUp() override
    {
        char pattern[] = "/tmp/flintrel-ui-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_server = std::make_unique<sim::Server>(m_sim);
        ASSERT_TRUE(m_server->start((m_dir / "devsim.sock").string()));
        ::setenv(devsim_wire::kSocketEnv, (m_dir / "devsim.sock").c_str(), 1);
        hid::reset_backend_for_testing();
        flintrel::RegisterResources();
        // Registration is by name, so this returns the same id as any other registration of this
        // name in the process.
        UpgradeStatusMessage = RegisterWindowMessageW(L"{5350745B-123B-27f3-5CFA-FBBF75C1D759}");
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ListenerProc;
        wc.lpszClassName = L"StatusListener";
        RegisterClassExW(&wc);
        m_listener = CreateWindowExW(0, L"StatusListener", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     nullptr, nullptr);
        // Emptied last, after the window exists, so nothing from an earlier test is left in it.
        g_statuses.clear();
    }
    // Undoes SetUp in reverse: the rig and server go before the folder that holds the socket, and
    // the backend is reset again so the next test does not reuse this socket.
    void TearDown() override
    {
        DestroyWindow(m_listener);
        m_rig.reset();
        m_server.reset();
        ::unsetenv(devsim_wire::kSocketEnv);
        hid::reset_backend_for_testing();
        std::filesystem::remove_all(m_dir);
    }

    // Declared first, so it is destroyed after the server and rig that are built on it.
    sim::Simulator m_sim;
    std::unique_ptr<sim::Server> m_server;
    std::unique_ptr<sim::models::ReceiverUpgradeRig> m_rig;
    std::filesystem::path m_dir;
    HWND m_listener = nullptr;
};

// Splits the log box text at each CR LF and drops everything up to and including ">> " on each
// line. For example "09:05:07:003>> find USB_PID2\r\n" gives "find USB_PID2". Text after the last
// CR LF is not returned.
std::vector<std::wstring> Lines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find(L"\r\n", from)) != std::wstring::npos; from = end + 2) {
        const std::wstring line = text.substr(from, end - from);
        const auto mark = line.find(L">> ");
        lines.push_back(mark == std::wstring::npos ? line : line.substr(mark + 3));
    }
    return lines;
}

// No rig is created, so the simulator has no receiver to find.
TEST_F(FlintrelDialog, WithoutReceiverFailsShowsTheLogAndCloses)
{
    ObservedDlg dialog;
    // DoModal returns only once the dialog has closed itself. The automatic start, the failed
    // search and the closing timer all run inside its message loop.
    dialog.DoModal();
    EXPECT_EQ(Lines(dialog.logAtEnd), (std::vector<std::wstring>{
                                          L"retrieve APP device with default parameters!",
                                          L"find USB_PID2",
                                          L"HID device not recognized",
                                          L"find USB_PID1",
                                          L"HID device not recognized",
                                          L"no upgrade device was detected!",
                                          L"upgrade fail!",
                                      }));
    EXPECT_TRUE(dialog.startEnabledAtEnd);
    EXPECT_FALSE(dialog.visibleAtEnd);
    EXPECT_TRUE(dialog.exStyleAtEnd & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(dialog.exStyleAtEnd & WS_EX_APPWINDOW);
    EXPECT_EQ(dialog.logAfterClear, L"");

    // The status messages that reached this thread's window before the dialog closed.
    MSG msg;
    // Status messages still queued for this thread are dispatched here, so ListenerProc records
    // them before g_statuses is checked.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_EQ(g_statuses, (std::vector<std::pair<WPARAM, LPARAM>>{{3, 0}, {5, 0}}));
}

TEST_F(FlintrelDialog, UpgradeFillsTheBarAndAnnouncesProgress)
{
    // With a long erase and a near-instant program step, the run lasts long enough to send several
    // progress statuses before it ends.
    sim::models::ReceiverUpgradeOptions options;
    options.eraseTime = std::chrono::milliseconds(500);
    options.programTime = std::chrono::milliseconds(1);
    m_rig = std::make_unique<sim::models::ReceiverUpgradeRig>(m_sim, options);
    ObservedDlg dialog;
    dialog.DoModal();
    const auto lines = Lines(dialog.logAtEnd);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), L"IAP upgrade Success!");
    EXPECT_EQ(dialog.progressAtEnd, 100);
    EXPECT_EQ(m_rig->upgrades(), 1u);

    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    // Every status except the last two must be a progress report (wParam 4) whose lParam never
    // decreases. The loop bound `i + 2 < size` leaves out the closing {1, 0} and {5, 0}.
    ASSERT_GE(g_statuses.size(), 3u);
    LPARAM last = 0;
    for (std::size_t i = 0; i + 2 < g_statuses.size(); ++i) {
        EXPECT_EQ(g_statuses[i].first, 4u);
        EXPECT_GE(g_statuses[i].second, last);
        last = g_statuses[i].second;
    }
    EXPECT_EQ(g_statuses[g_statuses.size() - 2], (std::pair<WPARAM, LPARAM>{1, 0}));
    EXPECT_EQ(g_statuses.back(), (std::pair<WPARAM, LPARAM>{5, 0}));
}

}  // namespace
