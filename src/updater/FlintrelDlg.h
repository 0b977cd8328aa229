// The updater's dialog: hidden, it starts the upgrade one second after opening, logs every
// step, announces progress and result with the status broadcast and closes one second after
// the end. Worker threads reach it only by posting; its controls and timers change on its own
// thread.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mfc/afxwin.h"
#include "platform/win32/sync.h"
#include "updater/Upgrade.h"
#include "updater/resource.h"

// The registered status message "{5350745B-123B-27f3-5CFA-FBBF75C1D759}".
extern UINT UpgradeStatusMessage;

// wParam of the status message.
enum UpgradeStatus : WPARAM {
    kStatusSucceeded = 1,
    kStatusFailed = 3,
    kStatusProgress = 4,
    kStatusClosing = 5,
};

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
};

class CFlintrelDlg : public CDialog, public flintrel::UpgradeUi {
public:
    explicit CFlintrelDlg(CWnd* parent = nullptr);
    ~CFlintrelDlg() override;

    // The start sequence; runs on the start thread.
    void StartUpgrade();

    // flintrel::UpgradeUi, from the worker threads.
    void BeginProgress() override;
    void EndUpgrade(bool success, int errorCode) override;
    void FailStart() override;
    bool StartUpgradeThread() override;

    int GetProgressPos() const { return m_progress.GetPos(); }
    bool IsStartEnabled() const { return m_startButton.IsWindowEnabled() != FALSE; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    void OnButtonClicked(int id) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDestroy() override;

    void OnBnClickedStartUpgrade();
    void OnBnClickedClear();

private:
    struct LogQueue {
        std::mutex mutex;
        std::deque<std::string> lines;
    };
    void LaunchStartThread();
    bool Launch(LPTHREAD_START_ROUTINE entry, LPVOID parameter);
    void AppendLogLines();
    void JoinWorkers();

    HBRUSH m_brush = nullptr;
    CProgressCtrl m_progress;
    CButton m_startButton;
    HICON m_hIcon;
    BOOL m_autoRun = TRUE;
    CEdit m_logBox;

    std::shared_ptr<LogQueue> m_logQueue = std::make_shared<LogQueue>();
    std::mutex m_threadMutex;
    std::vector<HANDLE> m_threads;
};

// Thread entry of the start thread; the parameter is the dialog.
DWORD WINAPI StartUpgradeThreadProc(LPVOID dialog);

class CFlintrelApp : public CWinAppEx {
public:
    CFlintrelApp();
    BOOL InitInstance() override;
};
