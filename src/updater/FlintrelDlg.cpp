/*
 * Runs the receiver upgrade behind a hidden modal dialog. InitInstance registers the status
 * message and shows the dialog. OnInitDialog routes log lines into a queue that is drained on the
 * dialog thread, and arms a one-second timer that starts the start thread. That thread runs
 * flintrel::RunStartSequence, which launches the upgrade thread through StartUpgradeThread. Both
 * workers report back only by posting kMsg* messages, which OnWndMsg turns into progress-bar,
 * timer and button changes plus a status broadcast. Every thread handle is kept in m_threads and
 * waited for before the dialog goes.
 */
#include "updater/FlintrelDlg.h"

#include <atomic>

#include "platform/win32/bus.h"
#include "platform/win32/files.h"
#include "platform/win32/sync.h"
#include "platform/win32/text.h"
#include "platform/win32/trace.h"
#include "updater/FirmwareImage.h"
#include "updater/Log.h"

UINT UpgradeStatusMessage = 0;

namespace {

// Messages the worker threads post to the dialog.
constexpr UINT kMsgBeginProgress = WM_APP + 1;
constexpr UINT kMsgEndUpgrade = WM_APP + 2;  // wParam success, lParam error number
constexpr UINT kMsgFailStart = WM_APP + 3;
constexpr UINT kMsgLogLines = WM_APP + 4;

// Timer ids: progress ticks every 200 ms while an upgrade runs; close and auto-start each fire
// once, killed in their own handlers.
constexpr UINT_PTR kTimerProgress = 1;
constexpr UINT_PTR kTimerClose = 2;
constexpr UINT_PTR kTimerAutoStart = 3;

// The dialog and its window, for the worker threads; the program folder.
std::atomic<CFlintrelDlg*> g_dialog{nullptr};
std::atomic<HWND> g_dialogWnd{nullptr};
std::wstring g_programFolder;

// Posted rather than sent, so a recipient that hangs cannot block the dialog thread; the call
// takes the recipient set by address.
void BroadcastStatus(WPARAM status, LPARAM value)
{
    DWORD recipients = BSM_APPLICATIONS;
    BroadcastSystemMessageW(BSF_POSTMESSAGE, &recipients, UpgradeStatusMessage, status, value);
}

}  // namespace

// The dialog pointer stays valid for the whole run, because the dialog waits for this thread in
// JoinWorkers before it goes.
DWORD WINAPI StartUpgradeThreadProc(LPVOID dialog)
{
    static_cast<CFlintrelDlg*>(dialog)->StartUpgrade();
    return 0;
}

CFlintrelDlg::CFlintrelDlg(CWnd* parent)
    : CDialog(IDD_FLINTREL_DIALOG, parent), m_hIcon(AfxLoadIcon(IDR_MAINFRAME))
{
}

// Waits for any worker still running, so that no thread calls into a destroyed dialog; after
// OnDestroy has joined them the list is empty and this returns at once.
CFlintrelDlg::~CFlintrelDlg()
{
    JoinWorkers();
}

void CFlintrelDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_UPGRADE_PROGRESS, m_progress);
    DDX_Control(dx, IDC_START_UPGRADE, m_startButton);
    DDX_Control(dx, IDC_LOG, m_logBox);
}

BOOL CFlintrelDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    CMenu* systemMenu = GetSystemMenu(FALSE);
    CString about;
    about.LoadString(IDS_ABOUTBOX);
    if (systemMenu && !about.IsEmpty()) {
        systemMenu->AppendMenu(MF_SEPARATOR);
        systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // The sink lambda holds its own reference to the queue. A thread that copied the sink just
    // before OnDestroy removed it still writes into live memory, and its post to a window that is
    // gone simply fails.
    g_dialog = this;
    g_dialogWnd = m_hWnd;
    g_programFolder = Win32ProgramFolder();
    std::shared_ptr<LogQueue> queue = m_logQueue;
    HWND hwnd = m_hWnd;
    flintrel::SetLogSink([queue, hwnd](const std::string& line) {
        {
            std::lock_guard lock(queue->mutex);
            queue->lines.push_back(line);
        }
        ::PostMessageW(hwnd, kMsgLogLines, 0, 0);
    });

    // Runs unseen: no size, hidden, and a tool window so that no task bar lists it.
    SetWindowPos(HWND_NOTOPMOST, 0, 0, 0, 0, SWP_HIDEWINDOW);
    ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
    SetTimer(kTimerAutoStart, 1000);
    return TRUE;
}

void CFlintrelDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // The system uses the low four bits of a system command id, so they are masked off before
    // comparing.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

void CFlintrelDlg::OnPaint()
{
    // Minimised, the dialog would show its icon; there is no icon drawing on this surface, so
    // both cases paint the dialog itself.
    CDialog::OnPaint();
}

HCURSOR CFlintrelDlg::OnQueryDragIcon()
{
    return reinterpret_cast<HCURSOR>(m_hIcon);
}

void CFlintrelDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kTimerAutoStart:
        KillTimer(kTimerAutoStart);
        m_startButton.EnableWindow(FALSE);
        LaunchStartThread();
        break;
    case kTimerProgress: {
        // Creeps the bar from 0 to 10 in 200 ms steps while the erase runs. Once the upgrade
        // thread has stored a higher value, the step leaves it alone and the timer only mirrors
        // it.
        const int progress = flintrel::State().StepProgressBelowTen();
        m_progress.SetPos(progress);
        BroadcastStatus(kStatusProgress, progress);
        break;
    }
    case kTimerClose:
        KillTimer(kTimerClose);
        m_startButton.EnableWindow(TRUE);
        BroadcastStatus(kStatusClosing, 0);
        // Closing ends DoModal in InitInstance, after which the program exits.
        SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    default:
        break;
    }
}

void CFlintrelDlg::OnButtonClicked(int id)
{
    if (id == IDC_START_UPGRADE)
        OnBnClickedStartUpgrade();
    else if (id == IDC_CLEAR)
        OnBnClickedClear();
    else
        CDialog::OnButtonClicked(id);
}

void CFlintrelDlg::OnBnClickedStartUpgrade()
{
    m_startButton.EnableWindow(FALSE);
    LaunchStartThread();
}

void CFlintrelDlg::OnBnClickedClear()
{
    m_logBox.SetWindowText(L"");
}

BOOL CFlintrelDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (message) {
    case kMsgBeginProgress:
        // The timer is killed before it is set again, so a second begin restarts the 200 ms
        // period; SWP_FRAMECHANGED makes the bar redraw its frame without the static edge.
        KillTimer(kTimerProgress);
        m_progress.ModifyStyleEx(WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
        m_progress.SetPos(0);
        SetTimer(kTimerProgress, 200);
        return TRUE;
    case kMsgEndUpgrade:
        KillTimer(kTimerProgress);
        m_progress.SetPos(100);
        if (wParam) {
            LogMessage("IAP upgrade Success!");
            SetTimer(kTimerClose, 1000);
            BroadcastStatus(kStatusSucceeded, 0);
        } else {
            // The error number prints as two digits: error 3 reads Err#03.
            LogMessage("IAP upgrade fail![Err#%02d]", static_cast<int>(lParam));
            SetTimer(kTimerClose, 1000);
            m_startButton.EnableWindow(TRUE);
            BroadcastStatus(kStatusFailed, 0);
        }
        return TRUE;
    // Posted when no upgrade thread runs, before anything is erased; the close timer still ends
    // the program one second later.
    case kMsgFailStart:
        LogMessage("upgrade fail!");
        m_startButton.EnableWindow(TRUE);
        BroadcastStatus(kStatusFailed, 0);
        SetTimer(kTimerClose, 1000);
        return TRUE;
    case kMsgLogLines:
        AppendLogLines();
        return TRUE;
    default:
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
}

void CFlintrelDlg::OnDestroy()
{
    // The sink is removed first so that no new lines are queued, then the queue is drained one
    // last time while the log box still exists, and only then are the workers waited for.
    flintrel::SetLogSink({});
    AppendLogLines();
    g_dialog = nullptr;
    g_dialogWnd = nullptr;
    JoinWorkers();
}

void CFlintrelDlg::AppendLogLines()
{
    std::deque<std::string> lines;
    {
        std::lock_guard lock(m_logQueue->mutex);
        // Swapped out under the lock, so the slow log-box updates do not block logging threads.
        lines.swap(m_logQueue->lines);
    }
    for (const std::string& line : lines) {
        std::wstring text;
        // A line that is not valid UTF-8 is widened byte by byte instead.
        if (!textconv::DecodeUtf8(line, text))
            text.assign(line.begin(), line.end());
        const int end = m_logBox.GetWindowTextLength();
        // Selecting the end and replacing the empty selection appends without rewriting the whole
        // text; the caret then moves past the new text so the latest line stays in view.
        m_logBox.SetSel(end, end);
        m_logBox.ReplaceSel(text.c_str());
        const int after = m_logBox.GetWindowTextLength();
        m_logBox.SetSel(after, after);
    }
}

void CFlintrelDlg::StartUpgrade()
{
    flintrel::RunStartSequence(*this, flintrel::FirmwareImage(), g_programFolder);
}

void CFlintrelDlg::BeginProgress()
{
    ::PostMessageW(m_hWnd, kMsgBeginProgress, 0, 0);
}

void CFlintrelDlg::EndUpgrade(bool success, int errorCode)
{
    ::PostMessageW(m_hWnd, kMsgEndUpgrade, success ? 1 : 0, errorCode);
}

void CFlintrelDlg::FailStart()
{
    ::PostMessageW(m_hWnd, kMsgFailStart, 0, 0);
}

bool CFlintrelDlg::StartUpgradeThread()
{
    return Launch(&flintrel::UpgradeThreadProc, static_cast<flintrel::UpgradeUi*>(this));
}

void CFlintrelDlg::LaunchStartThread()
{
    // A start thread that cannot be created counts as a failed start, so the close timer still
    // runs.
    if (!Launch(&StartUpgradeThreadProc, this))
        FailStart();
}

bool CFlintrelDlg::Launch(LPTHREAD_START_ROUTINE entry, LPVOID parameter)
{
    HANDLE thread = CreateThread(nullptr, 0, entry, parameter, 0, nullptr);
    if (!thread)
        return false;
    // Kept (not closed at once) so that the dialog can wait for its workers before it goes.
    std::lock_guard lock(m_threadMutex);
    m_threads.push_back(thread);
    return true;
}

void CFlintrelDlg::JoinWorkers()
{
    // The start thread may add the upgrade thread while this waits: loop until none is left.
    for (;;) {
        std::vector<HANDLE> threads;
        {
            std::lock_guard lock(m_threadMutex);
            threads.swap(m_threads);
        }
        if (threads.empty())
            return;
        for (HANDLE thread : threads) {
            WaitForSingleObject(thread, INFINITE);
            CloseHandle(thread);
        }
    }
}

// ---- application ---------------------------------------------------------------------------

CFlintrelApp::CFlintrelApp() : CWinAppEx(TRUE) {}

BOOL CFlintrelApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CWinAppEx::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey(L"Local AppWizard-Generated Applications");

    // The status broadcast reaches the user's other programs through the bus; without it,
    // this process's own windows only.
    if (!bus::install_win32_bus())
        OutputDebugStringA("flintrel: no message bus, the status stays in this process\n");
    // Registered before the dialog opens, since every broadcast uses it; any program that
    // registers the same text gets the same id.
    UpgradeStatusMessage = RegisterWindowMessageW(L"{5350745B-123B-27f3-5CFA-FBBF75C1D759}");

    CFlintrelDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // FALSE ends the application after the dialog instead of entering a message loop.
    return FALSE;
}
