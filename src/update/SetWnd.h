// The settings and update window: a language list and the update list. When its layout is
// ready it asks the update server about every entry it was handed (list thread), downloads the
// packages the user ticks (download thread) into $TMPDIR/UpdateData, starts them (install
// thread) and follows the installer through the installer status message.
//
// The download and install threads sleep on work events while nothing is for them to do.
// Threads never touch controls: the rows' states live in a model under one lock, and every
// change a worker makes is posted to the UI thread, which applies it to the row controls. The
// pauses are waits on the system tick clock that the window's stop events cut short; every
// request and download gives up when its thread's stop event is set; StopThreads joins.
//
// The installer status message "{4695579F-999A-41d4-9FAF-EFFCE93EBF15}" reaches the window
// forwarded by its owner, and also directly when the installer broadcasts it (the process
// admits it for all its windows); a repeated "installed" is ignored.
#pragma once

#include "platform/dui/UIlib.h"
#include "update/UpdateInfoListItemUI.h"
#include "update/UpdateService.h"
#include "update/UpdateTypes.h"

#include <atomic>
#include <mutex>
#include <vector>

// Messages to the main window (sent).
inline constexpr UINT WM_LANGUAGE_CHANGED_MSG = 3089;
inline constexpr UINT WM_UPDATE_DONE_MSG = 3094;

namespace update {

// Process-wide, outliving the window: set by "update_OK_btn", cleared by the download thread.
std::atomic<bool>& DownloadStartFlag();
// Process-wide: -1 at start; 1 while a hidden installer runs; 0 after "installed"; -1 after a
// failure.
std::atomic<int>& InstallingFlag();

// The installer status message's name.
inline constexpr wchar_t kInstallerStatusName[] = L"{4695579F-999A-41d4-9FAF-EFFCE93EBF15}";

enum class CheckDateFile { Nothing, Usable, Unusable };
// "updatetime.config" as the window reads it: {"updatelasttime": {"value": text}} gives the date.
// Missing, empty, or an object without that value (null included) holds no date; anything else
// is unusable and is never written over.
CheckDateFile ReadCheckDateFile(const std::wstring& path, CDuiString& date);

}  // namespace update

class CSetWnd : public WindowImplBase {
public:
    DUI_DECLARE_MESSAGE_MAP()

    CSetWnd();
    ~CSetWnd() override;

    LPCTSTR GetWindowClassName() const override { return L"SetWnd"; }
    CDuiString GetSkinFile() override { return CDuiString(L"setwnd.xml"); }
    // The object lives on its opener's stack: nothing to delete with the window.
    void OnFinalMessage(HWND) override {}
    void InitWindow() override;
    CControlUI* CreateControl(LPCTSTR pstrClass) override;
    LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    void OnClick(TNotifyUI& msg) override;
    void OnSelectChanged(TNotifyUI& msg);
    void OnItemSelect(TNotifyUI& msg);
    void OnWindowInit(TNotifyUI& msg);

    // Called by the opener before the window is shown.
    void SetDpi(int dpi);
    SIZE GetWindowSize() const;
    void SetOwnerAndLanguage(HWND hMain, int languageIndex);
    void SetUpdateEntries(const std::vector<UpdateEntry>& entries);

    // Window status: 0 querying, 1 update offered, 2 no answer at all, 3 downloading or
    // installing, 4 everything up to date, 5 some products not checked, none offered.
    // Stops and joins the three threads; safe to call more than once.
    void StopThreads();
    // The installer status (wParam 1 installed, 2, 3 failed, 4 progress lParam %).
    void OnInstallerStatus(WPARAM wParam, LPARAM lParam);

    // What the rows show, readable from any thread (for the opener and tests). -1 / false for an
    // index without a row.
    int GetDpi() const { return m_dpi; }
    int GetWindowStatus() const { return m_status.load(); }
    int GetLanguageIndex() const { return m_languageIndex; }
    int GetRowCount() const;
    int GetRowState(int index) const;
    bool IsRowChecked(int index) const;
    bool IsRowCheckEnabled(int index) const;
    int GetRowProgress(int index) const;
    // Every state and progress value the row control was given, in order.
    std::vector<int> GetRowStateHistory(int index) const;
    std::vector<int> GetRowProgressHistory(int index) const;
    CDuiString GetLastCheckDate() const;
    UpdateInfo GetUpdateResult(int index) const;
    // The control of a row (UI thread only), or null.
    CUpdateInfoListItemUI* GetRowControl(int index) const;

private:
    struct Row {
        bool built = false;
        CUpdateInfoListItemUI* control = nullptr;  // UI thread only
        int state = 0;
        bool checked = false;
        bool checkEnabled = false;
        int progress = 0;
        CDuiString name;
        CDuiString newVersionText;
        CDuiString oldVersionText;
        bool downloaded = false;  // by this window, in this session
        UpdateInfo result;
        std::vector<int> stateHistory;
        std::vector<int> progressHistory;
    };
    struct ThreadParam {
        CSetWnd* owner = nullptr;
        HANDLE stopEvent = nullptr;
    };

    static DWORD WINAPI ListThreadProc(LPVOID param);
    static DWORD WINAPI DownloadThreadProc(LPVOID param);
    static DWORD WINAPI InstallThreadProc(LPVOID param);
    void ListThread(HANDLE stop);
    void DownloadThread(HANDLE stop);
    void InstallThread(HANDLE stop);
    void RunInstallerAndWait(int index, const CDuiString& path, HANDLE stop);
    void OnDownloadProgress(double total, double done, int row);

    void FillLanguageList();
    void BuildPlaceholderRows();
    bool AddListRow(int index, const UpdateInfo& info);
    void OnQueryResult(int index, UpdateInfo info);
    void StartDownloads();
    void UpdateStatusTexts(int status);
    void UpdateOfferButton();
    bool IsBusy() const;
    void WriteCheckDate() const;
    CDuiString LocalPathFor(const CDuiString& name) const;
    void PostRow(int index);
    void PostStatus(int status);
    void ApplyRow(int index);
    // Under m_mutex: a state change with the check box the state table gives.
    void SetRowStateLocked(Row& row, int state);
    void FailRowLocked(int index);

    // Wakes the download or install thread when work arrives (auto-reset; index by thread slot,
    // the list thread's unused).
    void WakeWorker(int slot);

    HANDLE m_stopEvents[3] = {};
    HANDLE m_workEvents[3] = {};
    HANDLE m_threads[3] = {};
    ThreadParam m_params[3];
    std::vector<UpdateEntry> m_entries;
    CListUI* m_pList = nullptr;
    CControlUI* m_pCloseBtn = nullptr;
    CControlUI* m_pMaxBtn = nullptr;
    CControlUI* m_pRestoreBtn = nullptr;
    CControlUI* m_pMinBtn = nullptr;
    CControlUI* m_pMenuBtn = nullptr;
    CControlUI* m_pLaterBtn = nullptr;
    CComboUI* m_pLanguageCombo = nullptr;
    HWND m_hMain = nullptr;
    int m_languageIndex = -1;
    int m_dpi = 96;
    std::atomic<int> m_status{0};
    UINT m_installerStatusMsg = 0;
    CUpdateService m_service;

    mutable std::mutex m_mutex;  // guards everything below
    std::vector<Row> m_rows;
    int m_currentRow = -1;
    CDuiString m_lastCheckDate;
};
