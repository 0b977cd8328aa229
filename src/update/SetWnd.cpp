/*
 * Runs the update window, which shows one row per update entry. A list thread queries each entry;
 * a download thread fetches the ticked rows once "update_OK_btn" starts it; an install thread runs
 * the downloaded installers one at a time. Row state lives in m_rows under m_mutex. Workers change
 * a row and post kMsgRowChanged, and the UI thread copies it onto the row's control in ApplyRow.
 * Work events wake the sleeping download and install threads, stop events end all three, and
 * StopThreads joins them before the window goes. Installer news arrives as a registered message
 * handled by OnInstallerStatus.
 */
#include "update/SetWnd.h"

#include "device_io/JsonFileHelper.h"
#include "device_io/UserFile.h"
#include "platform/dui/UIMessageBox.h"
#include "platform/win32/win32.h"

#include <json/json.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace update {

std::atomic<bool>& DownloadStartFlag()
{
    // Process-wide. StartDownloads sets it, and the download thread clears it after each pass over
    // the rows.
    static std::atomic<bool> flag{false};
    return flag;
}

std::atomic<int>& InstallingFlag()
{
    // -1 at start and after a failed start or a failure message, 1 while a hidden installer is
    // waited on, 0 after a success message.
    static std::atomic<int> flag{-1};
    return flag;
}

}  // namespace update

namespace {

// Posted by the worker threads to the UI thread.
constexpr UINT kMsgRowChanged = WM_APP + 0x301;  // wParam: row
// wParam carries the status that UpdateStatusTexts shows.
constexpr UINT kMsgStatus = WM_APP + 0x302;      // wParam: window status
// Asks the UI thread to recompute the offer button from the ticked rows.
constexpr UINT kMsgOfferButton = WM_APP + 0x303;
// Makes the UI thread show the failure message box, since workers must not open dialogs.
constexpr UINT kMsgStartFailed = WM_APP + 0x304;

// Indexes m_threads, m_stopEvents and m_params; m_workEvents is used only at the download and
// install slots.
enum ThreadSlot { kList = 0, kDownload = 1, kInstall = 2 };

constexpr int kRowHeight = 40;
constexpr int kWidth = 630;
constexpr int kHeight = 500;

// The check box each state gives (the row control's own table).
bool CheckEnabledIn(int state)
{
    // Only states 1, 2 and 8 give a usable check box.
    return state == 1 || state == 2 || state == 8;
}

bool Stopped(HANDLE stop)
{
    // A zero time-out only polls the event and never blocks.
    return WaitForSingleObject(stop, 0) == WAIT_OBJECT_0;
}

CDuiString Today()
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    CDuiString text;
    // Month and day are written without leading zeros.
    text.Format(L"%d-%d-%d", t.wYear, t.wMonth, t.wDay);
    return text;
}

std::wstring DataFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    // TRUE asks for the folder to be created when it is missing. On failure the empty result
    // disables the date file entirely.
    if (!SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_LOCAL_APPDATA, TRUE)) {
        return {};
    }
    std::wstring folder = buffer;
    if (!folder.empty() && folder.back() != L'/' && folder.back() != L'\\') {
        folder += L'/';
    }
    folder += L"Dodaruvuri";
    // The result is ignored: a folder that already exists is fine.
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"/";
}

std::wstring DownloadFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    // A result of MAX_PATH or more is the size the call needed, so it is treated as failure. The
    // returned path is taken to end with a separator, as GetTempPathW's does, so "UpdateData" is
    // appended directly.
    const DWORD n = GetTempPathW(MAX_PATH, buffer);
    if (n == 0 || n >= MAX_PATH) {
        return {};
    }
    return std::wstring(buffer) + L"UpdateData";
}

// A package name becomes a file name: it must stay a plain name inside the folder.
bool IsPlainName(const CDuiString& name)
{
    const std::wstring& n = name.Str();
    // Rejects ".", "..", any name with a slash or backslash such as "../x", and embedded nulls, so
    // the resulting file stays inside the download folder.
    return !n.empty() && n != L"." && n != L".." && n.find_first_of(L"/\\") == std::wstring::npos &&
           n.find(L'\0') == std::wstring::npos;
}

// Only a regular file of the user's, executable by them, is started: anything else would go to
// the desktop's opener instead.
bool IsStartable(const CDuiString& path)
{
    const std::string native = textconv::ToUtf8Lossy(path.Str());
    struct stat st {};
    // lstat does not follow a symbolic link, so a link fails the regular-file test. The owner must
    // be the effective user, and the owner-execute bit must be set.
    return ::lstat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & S_IXUSR) != 0;
}

void Trace(const wchar_t* text)
{
    DebugOutput(text);
}

}  // namespace

DUI_BEGIN_MESSAGE_MAP(CSetWnd)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, OnItemSelect)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnSelectChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_WINDOWINIT, OnWindowInit)
DUI_END_MESSAGE_MAP()

CSetWnd::CSetWnd()
{
    // A failed registration gives 0, which HandleCustomMessage refuses to match.
    m_installerStatusMsg = RegisterWindowMessageW(update::kInstallerStatusName);
}

CSetWnd::~CSetWnd()
{
    // Threads are stopped before the window is destroyed, because they post to m_hWnd and use
    // m_rows.
    StopThreads();
    if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
        DestroyWindow(m_hWnd);
    }
}

CControlUI* CSetWnd::CreateControl(LPCTSTR pstrClass)
{
    // Three spellings of the row class name, compared without regard to case, all produce the
    // custom row control that the layout XML needs.
    if (pstrClass != nullptr &&
        (_wcsicmp(pstrClass, L"UpdateInfoListItem") == 0 || _wcsicmp(pstrClass, L"UpdateInfoListItemUI") == 0 ||
         _wcsicmp(pstrClass, kUpdateInfoListItemClass) == 0)) {
        return new CUpdateInfoListItemUI();
    }
    return nullptr;
}

void CSetWnd::InitWindow()
{
    auto find = [this](const wchar_t* name) { return m_pm.FindControl(name); };
    m_pCloseBtn = find(L"closebtn");
    m_pMaxBtn = find(L"maxbtn");
    m_pRestoreBtn = find(L"restorebtn");
    m_pMinBtn = find(L"minbtn");
    m_pMenuBtn = find(L"menubtn");
    m_pLaterBtn = find(L"laterbtn");
    if (CControlUI* list = find(L"device_update_list_info")) {
        m_pList = static_cast<CListUI*>(list->GetInterface(DUI_CTR_LIST));
    }
    if (CControlUI* combo = find(L"Language_combox_info")) {
        m_pLanguageCombo = static_cast<CComboUI*>(combo->GetInterface(DUI_CTR_COMBO));
    }
    // Sets the window to 630×500 and keeps its position.
    SetWindowPos(m_hWnd, nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSetWnd::SetDpi(int dpi)
{
    // A request equal to the current value returns before any check, so SetDPI is not called
    // again.
    if (dpi == m_dpi) {
        return;
    }
    switch (dpi) {
    case 48:
    case 72:
    case 96:
    case 120:
    case 144:
    case 168:
    case 192:
        m_dpi = dpi;
        break;
    default:
        // Any unlisted value, such as 100, is traced and replaced by 96.
        Trace(L"SET_WND DPI SET ERROR");
        m_dpi = 96;
        break;
    }
    m_pm.SetDPI(m_dpi);
}

SIZE CSetWnd::GetWindowSize() const
{
    RECT rc{};
    if (m_hWnd != nullptr) {
        ::GetWindowRect(m_hWnd, &rc);
    }
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

void CSetWnd::SetOwnerAndLanguage(HWND hMain, int languageIndex)
{
    m_hMain = hMain;
    m_languageIndex = languageIndex;
}

void CSetWnd::SetUpdateEntries(const std::vector<UpdateEntry>& entries)
{
    m_entries = entries;
}

// Returns Nothing when the file, the "updatelasttime" object or its "value" is missing. Returns
// Unusable when any of them has the wrong type. Only Usable writes date; the other results leave
// it as it was.
update::CheckDateFile update::ReadCheckDateFile(const std::wstring& path, CDuiString& date)
{
    Json::Value doc;
    switch (user_file::Inspect(CDuiString(path.c_str()), doc)) {
    case user_file::Found::Nothing:
        return CheckDateFile::Nothing;
    case user_file::Found::Object:
        break;
    default:
        return CheckDateFile::Unusable;
    }
    const Json::Value last = doc.get("updatelasttime", Json::Value());
    if (last.isNull()) return CheckDateFile::Nothing;
    if (!last.isObject()) return CheckDateFile::Unusable;
    const Json::Value value = last.get("value", Json::Value());
    if (value.isNull()) return CheckDateFile::Nothing;
    if (!value.isString()) return CheckDateFile::Unusable;
    date = Utf8ToDuiString(value.asString());
    return CheckDateFile::Usable;
}

void CSetWnd::OnWindowInit(TNotifyUI&)
{
    // A second window-init notice is ignored once the list thread exists.
    if (m_threads[kList] != nullptr) {
        return;
    }
    FillLanguageList();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // One default Row per entry, so row indexes match m_entries. A row is marked built only
        // when AddListRow succeeds.
        m_rows.assign(m_entries.size(), Row{});
    }
    BuildPlaceholderRows();
    for (int i = 0; i < 3; ++i) {
        // Stop events are manual-reset, so once set they stay signalled for every later wait of
        // the thread.
        m_stopEvents[i] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_params[i] = ThreadParam{this, m_stopEvents[i]};
    }
    for (int slot : {kDownload, kInstall}) {
        // Work events are auto-reset: each SetEvent releases one wait and then clears itself.
        m_workEvents[slot] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    }
    const std::wstring folder = DataFolder();
    // Without the data folder the date is neither read nor written anywhere else.
    const std::wstring path = folder.empty() ? std::wstring() : folder + L"updatetime.config";
    CDuiString stored;
    const update::CheckDateFile found =
        path.empty() ? update::CheckDateFile::Nothing : update::ReadCheckDateFile(path, stored);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_lastCheckDate is set only here, so the status 4 text shows the date read at opening,
        // or today's date when none was usable.
        m_lastCheckDate = found == update::CheckDateFile::Usable ? stored : Today();
    }
    if (found != update::CheckDateFile::Usable) {
        WriteCheckDate();
    }
    // The threads are started last, after the rows, events and params they read at once are in
    // place.
    LPTHREAD_START_ROUTINE procs[3] = {&CSetWnd::ListThreadProc, &CSetWnd::DownloadThreadProc,
                                       &CSetWnd::InstallThreadProc};
    for (int i = 0; i < 3; ++i) {
        // Each thread receives a pointer into m_params, which stays valid until StopThreads has
        // joined that thread.
        m_threads[i] = CreateThread(nullptr, 0, procs[i], &m_params[i], 0, nullptr);
    }
}

void CSetWnd::FillLanguageList()
{
    if (m_pLanguageCombo == nullptr) {
        return;
    }
    const std::wstring path = Win32ProgramFolder() + L"/DefaultData/Language.config";
    const Json::Value doc = JsonFileHelper().LoadJsonFile(path.c_str());
    if (doc.isObject() && doc.isMember("Language") && doc["Language"].isArray()) {
        for (const Json::Value& language : doc["Language"]) {
            auto* item = new CListLabelElementUI();
            item->SetText(Utf8ToDuiString(jsonread::String(language, "Language_text")));
            item->SetResourceText(true);
            m_pLanguageCombo->Add(item);
        }
    }
    // The selection is applied even when the file gave no languages.
    m_pLanguageCombo->SelectItem(m_languageIndex, true, false);
}

void CSetWnd::WriteCheckDate() const
{
    const std::wstring folder = DataFolder();
    if (folder.empty()) return;
    const std::wstring path = folder + L"updatetime.config";
    // What cannot be read is kept aside first; when it cannot be moved nothing is written.
    CDuiString stored;
    // A file that is Nothing or Usable is simply overwritten with the new date.
    if (update::ReadCheckDateFile(path, stored) == update::CheckDateFile::Unusable &&
        user_file::SetAside(CDuiString(path.c_str())) == user_file::Aside::Left) {
        return;
    }
    Json::Value doc;
    // Only today's date is written. OnQueryResult calls this after every answered entry.
    doc["updatelasttime"]["value"] = WideToUtf8(Today().GetData());
    JsonFileHelper().WriteJsonFile(path.c_str(), doc);
}

CDuiString CSetWnd::LocalPathFor(const CDuiString& name) const
{
    const std::wstring folder = DownloadFolder();
    if (folder.empty() || !IsPlainName(name)) {
        return CDuiString();  // a download to nowhere fails, nothing written
    }
    // For example, the name "tool" gives the temp path followed by "UpdateData/tool.exe".
    return CDuiString(folder + L"/" + name.Str() + L".exe");
}

void CSetWnd::BuildPlaceholderRows()
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const UpdateEntry& entry = m_entries[i];
        UpdateInfo info;
        // Every placeholder row starts in state 7 and shows the current version. An entry whose
        // model is "ALL" is named with the software's text id.
        info.status = 7;
        info.name = entry.model.CompareNoCase(L"ALL") == 0 ? CDuiString(L"software_name_text") : entry.nameTextId;
        if (entry.kind == 0) {
            info.currentVersionText = entry.versionText;
        } else {
            // Lower-case hex padded to four digits: a version of 0x102 shows as "V0102".
            info.currentVersionText.Format(L"V%04x", static_cast<unsigned>(entry.currentVersion));
        }
        AddListRow(static_cast<int>(i), info);
    }
}

bool CSetWnd::AddListRow(int index, const UpdateInfo& info)
{
    if (m_pList == nullptr) {
        return false;
    }
    CDialogBuilder builder;
    // This window is passed as the control factory, so CreateControl supplies the custom row class
    // named in the XML.
    CControlUI* built = builder.Create(L"XML\\CustomControlXML\\device_Update_list_item.xml", nullptr, this, &m_pm);
    auto* row = built == nullptr ? nullptr : dynamic_cast<CUpdateInfoListItemUI*>(built);
    // A control of any other type is deleted and no row is added.
    if (row == nullptr) {
        delete built;
        Trace(L"update row layout could not be built\n");
        return false;
    }
    row->SetFixedHeight(kRowHeight);
    m_pList->Add(row);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The index is not checked here; OnWindowInit sizes m_rows before BuildPlaceholderRows
        // calls this.
        Row& r = m_rows[static_cast<std::size_t>(index)];
        r.built = true;
        r.control = row;
        r.name = info.name;
        r.newVersionText = info.serverVersionText;
        r.oldVersionText = info.currentVersionText;
        r.result = info;
        r.result.localPath = LocalPathFor(info.name);
        SetRowStateLocked(r, info.status);
        // The check box stays disabled whatever the state until the list thread decides which rows
        // to offer.
        r.checkEnabled = false;
    }
    ApplyRow(index);
    return true;
}

void CSetWnd::SetRowStateLocked(Row& row, int state)
{
    if (row.state != state) {
        // Progress restarts at 0 only when a row enters state 4 or 6, so setting the same state
        // again keeps the current percentage.
        if (state == 4 || state == 6) {
            row.progress = 0;
        }
        // A state outside 0 to 8 leaves checkEnabled as it was.
        if (state >= 0 && state <= 8) {
            row.checkEnabled = CheckEnabledIn(state);
        }
    }
    row.state = state;
}

void CSetWnd::ApplyRow(int index)
{
    // The row is copied under the lock and the controls are changed outside it, so handlers those
    // calls reach, which lock m_mutex, do not block on this thread.
    Row copy;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (index < 0 || static_cast<std::size_t>(index) >= m_rows.size() || !m_rows[index].built) {
            return;
        }
        copy = m_rows[index];
    }
    CUpdateInfoListItemUI* row = copy.control;
    if (row == nullptr) {
        return;
    }
    row->SetNameText(copy.name);
    row->SetNewVersionText(copy.newVersionText);
    row->SetOldVersionText(copy.oldVersionText);
    row->SetUserData(copy.result.downloadUrl);
    const int before = row->GetState();
    row->SetState(copy.state);
    // Progress is pushed to the control only in states 4 and 6, and only when the value differs.
    if (copy.state == 4 || copy.state == 6) {
        if (row->GetProgress() != copy.progress) {
            row->SetProgress(copy.progress);
        }
    }
    row->SetCheckEnabled(copy.checkEnabled);
    if (row->IsChecked() != copy.checked) {
        row->SetChecked(copy.checked);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    Row& r = m_rows[index];
    // The history gets a state when the control's state changed, and always on the first apply.
    // Progress history keeps only values that differ from the one before.
    if (before != copy.state || r.stateHistory.empty()) {
        r.stateHistory.push_back(copy.state);
    }
    if ((copy.state == 4 || copy.state == 6) &&
        (r.progressHistory.empty() || r.progressHistory.back() != copy.progress)) {
        r.progressHistory.push_back(copy.progress);
    }
}

void CSetWnd::PostRow(int index)
{
    // The row index travels in wParam, and ApplyRow checks its range on the UI thread.
    PostMessageW(m_hWnd, kMsgRowChanged, static_cast<WPARAM>(index), 0);
}

void CSetWnd::PostStatus(int status)
{
    PostMessageW(m_hWnd, kMsgStatus, static_cast<WPARAM>(status), 0);
}

// ---- List thread ---------------------------------------------------------------------------

DWORD WINAPI CSetWnd::ListThreadProc(LPVOID param)
{
    auto* p = static_cast<ThreadParam*>(param);
    p->owner->ListThread(p->stopEvent);
    return 0;
}

void CSetWnd::ListThread(HANDLE stop)
{
    // Status 0 shows the spinning ring while the queries run.
    PostStatus(0);
    std::size_t missing = 0;
    std::size_t unanswered = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // Stop is checked before and after each query, because a query can block for a long time.
        if (Stopped(stop)) {
            return;
        }
        const UpdateEntry& entry = m_entries[i];
        UpdateInfo info =
            m_service.QueryUpdate(m_service.MakeAppKey(entry), entry.currentVersion, entry.kind, stop);
        if (Stopped(stop)) {
            return;
        }
        // Not sent, or an answer that was not understood: nothing is known about this entry.
        const bool unreached = info.name.CompareNoCase(L"NO_LINK_SERVER") == 0;
        const bool failed = unreached || info.status == 0;
        if (unreached) {
            ++missing;
            info.name.Empty();
        }
        if (failed) {
            ++unanswered;
        }
        if (failed || info.name.IsEmpty()) {
            UpdateInfo placeholder;
            // A failed query becomes kRowNotChecked. An answered one without a name becomes state
            // 7, showing the entry's current version.
            placeholder.status = failed ? kRowNotChecked : 7;
            if (entry.kind == 0) {
                placeholder.currentVersionText = entry.versionText;
            } else {
                placeholder.currentVersionText.Format(L"V%04x", static_cast<unsigned>(entry.currentVersion));
            }
            info = placeholder;
        }
        // The row's name is always the entry's text id, whatever the server returned.
        info.name = entry.nameTextId;
        OnQueryResult(static_cast<int>(i), std::move(info));
    }
    bool offered = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            Row& r = m_rows[i];
            if (!r.built) {
                continue;
            }
            // Every built row that is not in state 7, 0 or kRowNotChecked is offered with its box
            // ticked.
            if (r.state != 7 && r.state != 0 && r.state != kRowNotChecked) {
                r.checkEnabled = true;
                r.checked = true;
                offered = true;
            } else {
                r.checkEnabled = false;
            }
        }
    }
    // Every row is posted again so the UI picks up the new check flags.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        PostRow(static_cast<int>(i));
    }
    PostMessageW(m_hWnd, kMsgOfferButton, 0, 0);
    // "Up to date" only when every entry was answered so; some unanswered get a status of their
    // own (5).
    int status = 4;
    if (offered) {
        status = 1;
    } else if (missing == m_entries.size() || unanswered == m_entries.size()) {
        status = 2;
    } else if (unanswered > 0) {
        status = 5;
    }
    PostStatus(status);
}

void CSetWnd::OnQueryResult(int index, UpdateInfo info)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (index < 0 || static_cast<std::size_t>(index) >= m_rows.size() || !m_rows[index].built) {
            return;  // the entry has no row
        }
        Row& r = m_rows[index];
        r.name = info.name;
        // A state 7 row shows no new version.
        r.newVersionText = info.status == 7 ? CDuiString() : info.serverVersionText;
        r.oldVersionText = info.currentVersionText;
        // The local path comes from the row's name, which is the entry's text id.
        info.localPath = LocalPathFor(info.name);
        r.result = info;
        SetRowStateLocked(r, info.status);
        r.checkEnabled = false;
    }
    PostRow(index);
    // The date file is rewritten after each result, outside the lock.
    WriteCheckDate();
}

// ---- Download thread -----------------------------------------------------------------------

DWORD WINAPI CSetWnd::DownloadThreadProc(LPVOID param)
{
    auto* p = static_cast<ThreadParam*>(param);
    p->owner->DownloadThread(p->stopEvent);
    return 0;
}

void CSetWnd::DownloadThread(HANDLE stop)
{
    std::atomic<bool>& start = update::DownloadStartFlag();
    const HANDLE waits[2] = {stop, m_workEvents[kDownload]};
    for (;;) {
        // This short wait ends the thread as soon as stop is set.
        if (Win32WaitTickClock(stop, 1) == WAIT_OBJECT_0) {
            return;
        }
        if (!start.load()) {
            // Nothing to fetch until "update_OK_btn" says so.
            if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
                return;
            }
            continue;
        }
        // The lock is taken for one row at a time, so the UI stays responsive during downloads.
        // Ticked rows in state 3 (queued) or 8 (failed) are fetched.
        for (int i = 0;; ++i) {
            CDuiString url;
            CDuiString path;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (static_cast<std::size_t>(i) >= m_rows.size()) {
                    break;
                }
                Row& r = m_rows[i];
                if (!r.built || !r.checked || (r.state != 3 && r.state != 8)) {
                    continue;
                }
                // The row is marked downloading and its downloaded flag is cleared before the lock
                // is released, so the install thread cannot start an older file for it.
                SetRowStateLocked(r, 4);
                r.downloaded = false;
                url = r.result.downloadUrl;
                path = r.result.localPath;
            }
            Trace(L"update download start\n");
            PostRow(i);
            PostStatus(3);
            const std::wstring folder = DownloadFolder();
            if (!folder.empty()) {
                const std::string native = textconv::ToUtf8Lossy(folder);
                ::mkdir(native.c_str(), 0700);
            }
            // Progress for this download reaches OnDownloadProgress with row index i.
            m_service.Download(
                url, path, [this](double total, double done, int row) { OnDownloadProgress(total, done, row); }, i,
                stop);
            // A four-second pause between downloads, cut short by stop.
            if (Win32WaitTickClock(stop, 4000) == WAIT_OBJECT_0) {
                return;
            }
        }
        // Cleared after one pass, so later downloads need another StartDownloads.
        start.store(false);
    }
}

void CSetWnd::OnDownloadProgress(double total, double done, int row)
{
    wchar_t trace[96];
    std::swprintf(trace, 96, L"count:%lld,size:%lld\n", static_cast<long long>(done), static_cast<long long>(total));
    Trace(trace);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size()) {
            return;
        }
        Row& r = m_rows[row];
        if (total > 0) {
            // With a total of 2000 and 500 done, progress is 25. When done equals total the row
            // enters state 5 and is marked downloaded. A total of 0 or less marks the row failed
            // (8).
            r.progress = static_cast<int>(done * 100 / total);
            if (done == total) {
                SetRowStateLocked(r, 5);
                r.downloaded = true;
            }
        } else {
            SetRowStateLocked(r, 8);
        }
    }
    PostRow(row);
    if (total > 0 && done == total) {
        // A finished download wakes the install thread.
        WakeWorker(kInstall);
    }
}

// ---- Install thread ------------------------------------------------------------------------

DWORD WINAPI CSetWnd::InstallThreadProc(LPVOID param)
{
    auto* p = static_cast<ThreadParam*>(param);
    p->owner->InstallThread(p->stopEvent);
    return 0;
}

void CSetWnd::FailRowLocked(int index)
{
    // The caller holds m_mutex and passes a valid index.
    SetRowStateLocked(m_rows[index], 8);
    update::InstallingFlag().store(-1);
}

void CSetWnd::InstallThread(HANDLE stop)
{
    const HANDLE waits[2] = {stop, m_workEvents[kInstall]};
    for (;;) {
        if (Win32WaitTickClock(stop, 1) == WAIT_OBJECT_0) {
            return;
        }
        bool idle = true;
        for (int i = 0;; ++i) {
            int state;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (static_cast<std::size_t>(i) >= m_rows.size()) {
                    break;
                }
                const Row& r = m_rows[i];
                if (!r.built || !r.checked) {
                    continue;
                }
                state = r.state;
            }
            // An installer that is running, or whose process ended, is followed through its
            // status messages; nothing is started again by itself.
            if (state == 6) {
                break;
            }
            if (state != 5) {
                continue;
            }
            idle = false;
            Trace(L"update install start\n");
            // A one-second pause before starting, cut short by stop.
            if (Win32WaitTickClock(stop, 1000) == WAIT_OBJECT_0) {
                return;
            }
            CDuiString path;
            int deviceId = 0;
            bool ours = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                Row& r = m_rows[i];
                // State and tick are checked again, because either may have changed during the
                // pause.
                if (r.state != 5 || !r.checked) {
                    continue;
                }
                SetRowStateLocked(r, 6);
                // m_currentRow tells OnInstallerStatus which row the installer's messages belong
                // to.
                m_currentRow = i;
                path = r.result.localPath;
                deviceId = r.result.deviceId;
                ours = r.downloaded;
            }
            PostRow(i);
            PostStatus(3);
            // A file not downloaded in this window, or not startable, fails the row without being
            // run.
            if (!ours || !IsStartable(path)) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    FailRowLocked(i);
                }
                PostRow(i);
                PostMessageW(m_hWnd, kMsgStartFailed, 0, 0);
                continue;
            }
            // A deviceId of 1 starts the installer shown and does not wait for it. Any other value
            // starts it hidden and waits.
            if (deviceId == 1) {
                // Started shown and not waited for; its status messages decide the row.
                SHELLEXECUTEINFOW sei{};
                sei.cbSize = sizeof sei;
                sei.fMask = SEE_MASK_FLAG_NO_UI;
                sei.hwnd = m_hWnd;
                sei.lpVerb = L"open";
                sei.lpFile = path.GetData();
                sei.nShow = SW_SHOW;
                if (!ShellExecuteExW(&sei)) {
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        FailRowLocked(i);
                    }
                    PostRow(i);
                    PostMessageW(m_hWnd, kMsgStartFailed, 0, 0);
                }
            } else {
                update::InstallingFlag().store(1);
                RunInstallerAndWait(i, path, stop);
                if (Stopped(stop)) {
                    return;
                }
            }
        }
        // Nothing waits to be installed: sleep until a download completes or the installer's
        // news changes a row, so an open window costs nothing.
        if (idle && WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
            return;
        }
    }
}

void CSetWnd::WakeWorker(int slot)
{
    if (m_workEvents[slot] != nullptr) {
        SetEvent(m_workEvents[slot]);
    }
}

void CSetWnd::RunInstallerAndWait(int index, const CDuiString& path, HANDLE stop)
{
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof sei;
    // NOCLOSEPROCESS returns the process handle for the wait, NOASYNC returns only once the launch
    // is complete, and FLAG_NO_UI suppresses error dialogs.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    sei.hwnd = m_hWnd;
    sei.lpVerb = L"open";
    sei.lpFile = path.GetData();
    sei.lpParameters = nullptr;
    sei.nShow = SW_HIDE;
    if (!ShellExecuteExW(&sei) || sei.hProcess == nullptr) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            FailRowLocked(index);
        }
        PostRow(index);
        PostMessageW(m_hWnd, kMsgStartFailed, 0, 0);
        return;
    }
    // Ends with the installer, or with the window (the installer keeps running then).
    HANDLE waits[2] = {sei.hProcess, stop};
    const DWORD ended = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    CloseHandle(sei.hProcess);
    // Anything but the installer's own end (stop, or a failed wait) returns without touching the
    // row.
    if (ended != WAIT_OBJECT_0) {
        return;
    }
    // Status messages the installer sent just before it ended may still be on their way.
    if (Win32WaitTickClock(stop, 500) == WAIT_OBJECT_0) {
        return;
    }
    bool silent = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The row is still 6, still current, and the flag is still 1, so no success message
        // arrived and the row is failed.
        if (m_rows[index].state == 6 && m_currentRow == index && update::InstallingFlag().load() == 1) {
            FailRowLocked(index);
            silent = true;
        }
    }
    if (silent) {
        Trace(L"update installer ended without a status\n");
        PostRow(index);
    }
}

// ---- UI thread -----------------------------------------------------------------------------

void CSetWnd::UpdateStatusTexts(int status)
{
    m_status.store(status);
    // The status is stored even when out of range, but only 0 to 5 change what is shown.
    if (status < 0 || status > 5) {
        return;
    }
    CControlUI* ring = m_pm.FindControl(L"update_status_ring");
    CControlUI* text = m_pm.FindControl(L"Update_Status_text");
    CControlUI* image = m_pm.FindControl(L"update_status_image");
    if (ring != nullptr) {
        ring->SetVisible(status == 0);
    }
    if (image != nullptr) {
        image->SetVisible(status != 0);
    }
    // Entry 4 is null because status 4 builds its text from a translation plus the date.
    static const wchar_t* const kTexts[] = {L"GetUpdateInfoText", L"HaveUpdateInfoText", L"NoUpdateInfoText",
                                            L"ISUpdateINGText", nullptr, L"PartlyCheckedText"};
    if (text != nullptr) {
        if (status != 4) {
            text->SetResourceText(true);
            text->SetText(kTexts[status]);
        } else {
            LPCTSTR ok = CResourceManager::GetInstance()->GetText(L"UpdateOkText");
            // When no translation exists, the key itself is shown. The date is appended without a
            // separator.
            CDuiString shown = ok != nullptr ? CDuiString(ok) : CDuiString(L"UpdateOkText");
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                shown += m_lastCheckDate;
            }
            text->SetResourceText(false);
            text->SetText(shown);
        }
    }
    if (status == 4 && m_hMain != nullptr) {
        // Status 4 is also sent to the main window, synchronously.
        SendMessageW(m_hMain, WM_UPDATE_DONE_MSG, 0, 0);
    }
}

void CSetWnd::UpdateOfferButton()
{
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Row& r : m_rows) {
            // The button is shown and enabled only while some built row is ticked.
            any = any || (r.built && r.checked);
        }
    }
    if (CControlUI* button = m_pm.FindControl(L"update_fw_and_ap")) {
        button->SetEnabled(any);
        button->SetVisible(any);
    }
}

bool CSetWnd::IsBusy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Row& r : m_rows) {
        // Any other state (such as 3, 4, 5 or 6) counts as busy and blocks closing.
        if (r.built && r.state != 1 && r.state != 2 && r.state != 7 && r.state != 8 && r.state != kRowNotChecked) {
            return true;
        }
    }
    return false;
}

void CSetWnd::OnClick(TNotifyUI& msg)
{
    if (msg.pSender == nullptr) {
        return;
    }
    const CDuiString& name = msg.pSender->GetName();
    auto is = [&](const wchar_t* n) { return name.CompareNoCase(n) == 0; };
    if (is(L"closebtn") || is(L"laterbtn")) {
        // The threads stop only if the window agrees to close (WM_CLOSE).
        SendMessage(WM_CLOSE, IDCANCEL, 0);
    } else if (is(L"minbtn")) {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (is(L"maxbtn")) {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (is(L"restorebtn")) {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    } else if (is(L"set_in_update_wnd_btn")) {
        if (CControlUI* tip = m_pm.FindControl(L"update_tishi_layout")) {
            tip->SetVisible(false);
        }
        // Hiding the tip layout is followed by restoring the fixed window size.
        SetWindowPos(m_hWnd, nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (is(L"update_fw_and_ap")) {
        if (CControlUI* tab = m_pm.FindControl(L"get_update_tab_layout")) {
            if (auto* layout = static_cast<CTabLayoutUI*>(tab->GetInterface(DUI_CTR_TABLAYOUT))) {
                // Switches the tab layout to item 1; StartDownloads switches it back to item 0.
                layout->SelectItem(1);
            }
        }
    } else if (is(L"update_OK_btn")) {
        StartDownloads();
    }
}

void CSetWnd::StartDownloads()
{
    std::vector<int> changed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            Row& r = m_rows[i];
            // Only offered rows (states 1 and 2) are touched. Ticked ones move to 3, which the
            // download thread picks up; unticked ones lose their check box.
            if (!r.built || (r.state != 1 && r.state != 2)) {
                continue;
            }
            if (r.checked) {
                SetRowStateLocked(r, 3);
            } else {
                r.checkEnabled = false;
            }
            changed.push_back(static_cast<int>(i));
        }
    }
    for (int i : changed) {
        ApplyRow(i);
    }
    if (CControlUI* button = m_pm.FindControl(L"update_fw_and_ap")) {
        button->SetEnabled(false);
    }
    // The flag is set before the event, so the download thread sees it as soon as it wakes.
    update::DownloadStartFlag().store(true);
    WakeWorker(kDownload);
    if (CControlUI* tab = m_pm.FindControl(L"get_update_tab_layout")) {
        if (auto* layout = static_cast<CTabLayoutUI*>(tab->GetInterface(DUI_CTR_TABLAYOUT))) {
            layout->SelectItem(0);
        }
    }
}

void CSetWnd::OnSelectChanged(TNotifyUI& msg)
{
    if (msg.pSender == nullptr || msg.pSender->GetName().CompareNoCase(L"check_name_select") != 0) {
        return;
    }
    {
        // The tick belongs to the model; the row's check box is its view.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Row& r : m_rows) {
            // The sender is matched against each row's own check box, and the model takes the
            // control's tick.
            if (r.built && r.control != nullptr && r.control->FindSubControl(L"check_name_select") == msg.pSender) {
                r.checked = r.control->IsChecked();
            }
        }
    }
    UpdateOfferButton();
}

void CSetWnd::OnItemSelect(TNotifyUI& msg)
{
    if (msg.pSender == nullptr || msg.pSender->GetName().CompareNoCase(L"Language_combox_info") != 0) {
        return;
    }
    if (m_hMain == nullptr || m_pLanguageCombo == nullptr) {
        return;
    }
    // The new selection index is forwarded to the main window.
    m_languageIndex = m_pLanguageCombo->GetCurSel();
    SendMessageW(m_hMain, WM_LANGUAGE_CHANGED_MSG, static_cast<WPARAM>(m_languageIndex), 0);
}

void CSetWnd::OnInstallerStatus(WPARAM wParam, LPARAM lParam)
{
    std::vector<int> changed;
    int status = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int cur = m_currentRow;
        Row* row = cur >= 0 && static_cast<std::size_t>(cur) < m_rows.size() && m_rows[cur].built ? &m_rows[cur]
                                                                                                   : nullptr;
        // wParam gives the kind of news: 1 success, 2 and 3 failure cases, 4 progress in lParam.
        // Any other kind is ignored.
        switch (wParam) {
        case 1: {
            // The same success news can arrive twice, so a row already in state 7 ends the
            // handler.
            if (row != nullptr && row->state == 7) {
                return;  // the same news again (broadcast and forwarded)
            }
            if (row != nullptr) {
                // The new version becomes the installed one, and the row is unticked.
                row->oldVersionText = row->newVersionText;
                row->newVersionText.Empty();
                SetRowStateLocked(*row, 7);
                row->checked = false;
                changed.push_back(cur);
            }
            update::InstallingFlag().store(0);
            bool pending = false;
            // While ticked rows remain that are not in state 7, more installs follow. Otherwise
            // every row not in 7 or kRowNotChecked gets its check box back, and the status is 1 if
            // any exist, else 4.
            for (const Row& r : m_rows) {
                pending = pending || (r.built && r.checked && r.state != 7);
            }
            if (!pending) {
                bool offered = false;
                for (std::size_t i = 0; i < m_rows.size(); ++i) {
                    Row& r = m_rows[i];
                    if (r.built && r.state != 7 && r.state != kRowNotChecked) {
                        r.checkEnabled = true;
                        offered = true;
                        changed.push_back(static_cast<int>(i));
                    }
                }
                status = offered ? 1 : 4;
            }
            break;
        }
        case 2: {
            const int flag = update::InstallingFlag().load();
            // Kind 2 fails the row only when the flag is neither 0 nor 1.
            if (row != nullptr && flag != 0 && flag != 1) {
                SetRowStateLocked(*row, 8);
                changed.push_back(cur);
            }
            break;
        }
        case 3:
            if (row != nullptr) {
                update::InstallingFlag().store(-1);
                SetRowStateLocked(*row, 8);
                changed.push_back(cur);
            }
            break;
        case 4:
            // A percentage from another program: anything outside 0-100 is not one.
            if (row != nullptr && lParam >= 0 && lParam <= 100) {
                row->progress = static_cast<int>(lParam);
                changed.push_back(cur);
            }
            break;
        default:
            return;
        }
    }
    for (int i : changed) {
        ApplyRow(i);
    }
    if (!changed.empty()) {
        // The install thread is woken so it can look for the next row.
        WakeWorker(kInstall);
    }
    if (status >= 0) {
        UpdateStatusTexts(status);
    }
    // Every handled kind ends by asking to close with IDOK. OnClose closes only when no row is
    // busy. The early returns above skip this.
    SendMessage(WM_CLOSE, IDOK, 0);
}

LRESULT CSetWnd::OnClose(UINT, WPARAM, LPARAM, bool& bHandled)
{
    // Setting bHandled keeps the default close from running.
    if (IsBusy()) {
        bHandled = true;  // refused while a row waits, downloads or installs
        return 0;
    }
    StopThreads();
    bHandled = false;
    return 0;
}

LRESULT CSetWnd::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled)
{
    // StopThreads may already have run in OnClose; it nulls each handle, so a second call does
    // nothing.
    StopThreads();
    bHandled = false;
    return 0;
}

LRESULT CSetWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        // The window manager's close is the window's own close, never the program's end.
        SendMessage(WM_CLOSE, IDCANCEL, 0);
        bHandled = true;
        return 0;
    }
    // The zoom state is compared before and after the default handling, as in the shared secondary
    // windows.
    const BOOL zoomed = IsZoomed(m_hWnd);
    const LRESULT result = WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
    if (zoomed != IsZoomed(m_hWnd) && m_pMaxBtn != nullptr && m_pRestoreBtn != nullptr) {
        m_pMaxBtn->SetVisible(!IsZoomed(m_hWnd));
        m_pRestoreBtn->SetVisible(IsZoomed(m_hWnd) != FALSE);
    }
    return result;
}

LRESULT CSetWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    if (uMsg == kMsgRowChanged) {
        ApplyRow(static_cast<int>(wParam));
        bHandled = true;
        return 0;
    }
    if (uMsg == kMsgStatus) {
        UpdateStatusTexts(static_cast<int>(wParam));
        bHandled = true;
        return 0;
    }
    if (uMsg == kMsgOfferButton) {
        UpdateOfferButton();
        bHandled = true;
        return 0;
    }
    if (uMsg == kMsgStartFailed) {
        MessageBoxW(m_hWnd, L"Update failed!", L"", MB_OK);
        bHandled = true;
        return 0;
    }
    // The guard keeps a failed registration (0) from matching any message.
    if (uMsg == m_installerStatusMsg && m_installerStatusMsg != 0) {
        OnInstallerStatus(wParam, lParam);
        bHandled = true;
        return 0;
    }
    if (uMsg == WM_DPICHANGED) {
        // The low word of wParam is the new DPI. bHandled false lets the base class also see the
        // message.
        m_pm.SetDPI(LOWORD(wParam));
        m_pm.ResetDPIAssets();
        if (const RECT* rc = reinterpret_cast<const RECT*>(lParam)) {
            SetWindowPos(m_hWnd, nullptr, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (CControlUI* root = m_pm.GetRoot()) {
            root->NeedUpdate();
        }
        bHandled = false;
        return 0;
    }
    if (uMsg == WM_LANGUAGE_CHANGED_MSG) {
        // Only status 4 holds a translated text built in code, so it is rebuilt; other texts are
        // resource keys the toolkit translates.
        if (m_status.load() == 4) {
            UpdateStatusTexts(4);
        }
        if (CControlUI* root = m_pm.GetRoot()) {
            root->Invalidate();
            root->NeedUpdate();
        }
        bHandled = true;
        return 0;
    }
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void CSetWnd::StopThreads()
{
    // All stop events are set before any join, so the three threads wind down together.
    for (HANDLE event : m_stopEvents) {
        if (event != nullptr) {
            SetEvent(event);
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (m_threads[i] != nullptr) {
            // Every wait of the threads ends on its stop event, so this join is short.
            if (WaitForSingleObject(m_threads[i], INFINITE) == WAIT_OBJECT_0) {
                Trace(L"所有对象处于激发状态\n");
            } else {
                Trace(L"错误\n");
            }
            CloseHandle(m_threads[i]);
            m_threads[i] = nullptr;
        }
        if (m_stopEvents[i] != nullptr) {
            CloseHandle(m_stopEvents[i]);
            m_stopEvents[i] = nullptr;
        }
        // Params are cleared once their thread is joined.
        m_params[i] = ThreadParam{};
    }
    // Work events are closed only after the joins, because the threads wait on them.
    for (HANDLE& event : m_workEvents) {
        if (event != nullptr) {
            CloseHandle(event);
            event = nullptr;
        }
    }
}

// ---- Readers -------------------------------------------------------------------------------

int CSetWnd::GetRowCount() const
{
    // Only built rows are counted, so entries whose layout failed are left out.
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const Row& r : m_rows) {
        n += r.built ? 1 : 0;
    }
    return n;
}

// Each reader returns its fallback for a bad or unbuilt index, and otherwise a copy of the field
// taken under the lock.
#define CSETWND_ROW_READER(type, name, field, fallback)                                   \
    type CSetWnd::name(int index) const                                                   \
    {                                                                                     \
        std::lock_guard<std::mutex> lock(m_mutex);                                        \
        if (index < 0 || static_cast<std::size_t>(index) >= m_rows.size() || !m_rows[index].built) \
            return fallback;                                                              \
        return m_rows[index].field;                                                       \
    }

// State and progress fall back to -1, which no row holds.
CSETWND_ROW_READER(int, GetRowState, state, -1)
CSETWND_ROW_READER(bool, IsRowChecked, checked, false)
CSETWND_ROW_READER(bool, IsRowCheckEnabled, checkEnabled, false)
CSETWND_ROW_READER(int, GetRowProgress, progress, -1)
CSETWND_ROW_READER(std::vector<int>, GetRowStateHistory, stateHistory, {})
CSETWND_ROW_READER(std::vector<int>, GetRowProgressHistory, progressHistory, {})
CSETWND_ROW_READER(UpdateInfo, GetUpdateResult, result, {})
CSETWND_ROW_READER(CUpdateInfoListItemUI*, GetRowControl, control, nullptr)

#undef CSETWND_ROW_READER

CDuiString CSetWnd::GetLastCheckDate() const
{
    // Copied under the lock, like every row reader.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastCheckDate;
}
