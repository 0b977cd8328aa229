/*
 * Provides the Windows-style GetOpenFileNameW and GetSaveFileNameW over the toolkit. RunDialog
 * checks the caller's OPENFILENAMEW and turns it into a UIFileDialogRequest. It gets a path either
 * from the installed responder or from the modal CFileDialogWnd, adds the default extension, runs
 * UICheckChosenPath again and writes the result into the caller's buffers. The responder is shared
 * under g_lock and the last folder under g_folderLock. The error code is kept per thread, so
 * CommDlgExtendedError reports the calling thread's last dialog.
 */
#include "platform/dui/UIFileDialog.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <mutex>

#include "platform/dui/UICombo.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UIList.h"
#include "platform/dui/UIMessageBox.h"
#include "platform/dui/WindowImplBase.h"
#include "platform/win32/text.h"

namespace fs = std::filesystem;

namespace {

// Guards g_responder only; g_lastError needs no lock because each thread has its own copy.
std::mutex g_lock;
UIFileDialogResponder g_responder;
thread_local DWORD g_lastError = 0;

std::string Narrow(const std::wstring& w) {
    std::string out;
    textconv::EncodeUtf8(w, out);
    return out;
}

std::wstring Wide(const std::string& s) {
    std::wstring out;
    textconv::DecodeUtf8(s, out);
    return out;
}

// A plain extension is one bare word: "txt" passes, while "*.txt", ".txt" or "a;b" are refused, so
// a filter-like default extension is never appended.
bool IsPlainExtension(const std::wstring& ext) {
    if (ext.empty()) return false;
    return std::none_of(ext.begin(), ext.end(), [](wchar_t c) {
        return c == L'*' || c == L'?' || c == L'/' || c == L'\\' || c == L'.' || c == L';';
    });
}

// A plain default extension is added to a name that has none.
std::wstring WithDefaultExtension(const std::wstring& chosen, const std::wstring& defExt) {
    // The extension test looks at the last path component only: "/a.b/report" with defExt "txt"
    // becomes "/a.b/report.txt", and "report.csv" stays as it is. Applying this twice changes
    // nothing, because the first call leaves a name that has an extension.
    if (fs::path(Narrow(chosen)).has_extension() || !IsPlainExtension(defExt)) return chosen;
    return chosen + L"." + defExt;
}

// With OFN_OVERWRITEPROMPT a save onto an existing file asks first; false when the user
// declines.
bool ConfirmReplace(HWND owner, const std::wstring& path, const UIFileDialogRequest& request) {
    // Open dialogs, and saves without OFN_OVERWRITEPROMPT, never ask and count as confirmed.
    if (!request.save || (request.flags & OFN_OVERWRITEPROMPT) == 0) return true;
    std::error_code ec;
    // A path whose existence cannot be determined (ec set) counts as new and is not asked about.
    if (!fs::exists(fs::path(Narrow(path)), ec)) return true;
    const size_t slash = path.find_last_of(L"/\\");
    // Only the file name goes into the question, not the whole path.
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::wstring text = name + L" already exists.\nDo you want to replace it?";
    const wchar_t* caption = !request.title.empty() ? request.title.c_str() : L"Save As";
    return MessageBoxW(owner, text.c_str(), caption, MB_YESNO | MB_ICONWARNING) == IDYES;
}

// Dark, as the program's own boxes are.
constexpr const wchar_t* kSkin =
    L"<Window size=\"600,430\" caption=\"0,0,0,36\">"
    L"<Font id=\"0\" name=\"\" size=\"14\" default=\"true\"/>"
    L"<Style name=\"fdbtn\" value=\"height=&quot;28&quot; textcolor=&quot;#FFDADDE2&quot; bkcolor=&quot;#FF30343B&quot; hotbkcolor=&quot;#FF3D434C&quot; borderround=&quot;4,4&quot;\"/>"
    L"<Style name=\"fdedit\" value=\"height=&quot;28&quot; bkcolor=&quot;#FF2A2E34&quot; bordersize=&quot;1&quot; bordercolor=&quot;#FF3D434C&quot; textcolor=&quot;#FFDADDE2&quot; textpadding=&quot;6,0,6,0&quot; maxchar=&quot;4096&quot;\"/>"
    L"<VerticalLayout bkcolor=\"#FF1B1D21\" bordersize=\"1\" bordercolor=\"#FF3D434C\">"
    L"<HorizontalLayout height=\"36\" bkcolor=\"#FF23262B\" inset=\"14,4,4,4\">"
    L"<Label name=\"fd_title\" textcolor=\"#FFFFFFFF\" endellipsis=\"true\"/>"
    L"<Button name=\"fd_close\" text=\"&#x2715;\" width=\"32\" textcolor=\"#FFB0B5BD\" hottextcolor=\"#FFFFFFFF\" hotbkcolor=\"#FFC42B1C\" borderround=\"4,4\"/>"
    L"</HorizontalLayout>"
    L"<VerticalLayout inset=\"14,10,14,12\" childpadding=\"8\">"
    L"<HorizontalLayout height=\"28\" childpadding=\"6\">"
    L"<Button name=\"fd_up\" text=\"Up\" width=\"56\" style=\"fdbtn\"/>"
    L"<Button name=\"fd_home\" text=\"Home\" width=\"64\" style=\"fdbtn\"/>"
    L"<Edit name=\"fd_folder\" style=\"fdedit\"/>"
    L"</HorizontalLayout>"
    L"<List name=\"fd_list\" bkcolor=\"#FF1E2125\" bordersize=\"1\" bordercolor=\"#FF3D434C\" itemtextcolor=\"#FFDADDE2\" itemhotbkcolor=\"#FF30343B\" itemselectedbkcolor=\"#FF2F6FD6\" itemselectedtextcolor=\"#FFFFFFFF\" itemtextpadding=\"8,0,4,0\" vscrollbar=\"true\"/>"
    L"<HorizontalLayout height=\"28\" childpadding=\"6\">"
    L"<Label text=\"File name\" width=\"74\" textcolor=\"#FFB0B5BD\"/>"
    L"<Edit name=\"fd_name\" style=\"fdedit\"/>"
    L"<Combo name=\"fd_filter\" width=\"180\" height=\"28\" bkcolor=\"#FF2A2E34\" bordersize=\"1\" bordercolor=\"#FF3D434C\" textcolor=\"#FFDADDE2\" textpadding=\"6,0,6,0\" itemtextcolor=\"#FFDADDE2\" itembkcolor=\"#FF23262B\" itemhotbkcolor=\"#FF30343B\" itemselectedbkcolor=\"#FF2F6FD6\"/>"
    L"</HorizontalLayout>"
    L"<HorizontalLayout height=\"32\" childpadding=\"12\">"
    L"<Label name=\"fd_status\" textcolor=\"#FFFF8A7A\" endellipsis=\"true\"/>"
    L"<Button name=\"fd_cancel\" text=\"Cancel\" width=\"100\" style=\"fdbtn\" height=\"32\"/>"
    L"<Button name=\"fd_ok\" text=\"OK\" width=\"100\" height=\"32\" textcolor=\"#FFFFFFFF\" bkcolor=\"#FF0078C8\" hotbkcolor=\"#FF0099FF\" borderround=\"4,4\"/>"
    L"</HorizontalLayout></VerticalLayout></VerticalLayout></Window>";

// The folder the last dialog of this process ended in: the next one without a folder of its own
// starts there.
std::mutex g_folderLock;
fs::path g_lastFolder;

// Tries, in order, the caller's initial folder, the last folder of this process and HOME, and
// takes the first that is a directory. If none is, it uses the current directory, which is empty
// if that call fails.
fs::path StartFolder(const std::wstring& initialDir) {
    std::error_code ec;
    std::vector<fs::path> candidates;
    if (!initialDir.empty()) candidates.emplace_back(Narrow(initialDir));
    {
        std::lock_guard<std::mutex> guard(g_folderLock);
        if (!g_lastFolder.empty()) candidates.push_back(g_lastFolder);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') candidates.emplace_back(home);
    for (const fs::path& candidate : candidates) {
        // weakly_canonical resolves "." and ".." so the folder edit and the Up button work on a
        // normalised path.
        if (fs::is_directory(candidate, ec)) return fs::weakly_canonical(candidate, ec);
    }
    return fs::current_path(ec);
}

fs::path HomeFolder() {
    const char* home = std::getenv("HOME");
    // Without HOME, Home goes to the root folder.
    return home != nullptr && *home != '\0' ? fs::path(home) : fs::path("/");
}

// Folders first, then files, each by name without regard to case.
bool EntryBefore(const std::pair<bool, std::wstring>& a, const std::pair<bool, std::wstring>& b) {
    // When exactly one side is a folder, a.first is true only if a is that folder, so folders sort
    // ahead of files.
    if (a.first != b.first) return a.first;
    const auto lower = [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); };
    return std::lexicographical_compare(a.second.begin(), a.second.end(), b.second.begin(), b.second.end(),
                                        [&](wchar_t x, wchar_t y) { return lower(x) < lower(y); });
}

// The dialog window: browses folders (the list, Up, Home, or a folder typed into the folder
// edit), shows the files that match the chosen filter, and returns the name typed or picked.
class CFileDialogWnd : public WindowImplBase {
public:
    // The window keeps its own copy of the request; the title has already been chosen by
    // RunDialog.
    explicit CFileDialogWnd(const UIFileDialogRequest& request, std::wstring title)
        : m_request(request), m_title(std::move(title)) {
        m_folder = StartFolder(request.initialDir);
        // filterIndex is 1-based and is clamped into the filter count. With 3 filters, index 5
        // gives m_filter 2; with no filters the bound is 1, so m_filter is 0 and Fill applies no
        // filter.
        m_filter = std::clamp<int>(request.filterIndex, 1, std::max<int>(1, static_cast<int>(request.filters.size()))) - 1;
    }

    LPCTSTR GetWindowClassName() const override { return L"FileDialogWnd"; }
    CDuiString GetSkinFile() override { return kSkin; }
    void OnFinalMessage(HWND) override {}
    const std::wstring& Chosen() const { return m_chosen; }

    void InitWindow() override {
        if (CControlUI* title = m_pm.FindControl(L"fd_title")) title->SetText(m_title.c_str());
        if (auto* name = FindAs<CEditUI>(L"fd_name", DUI_CTR_EDIT)) {
            name->SetText(m_request.fileName.c_str());
            name->SetFocus();
        }
        if (auto* combo = FindAs<CComboUI>(L"fd_filter", DUI_CTR_COMBO)) {
            for (auto& [description, patterns] : m_request.filters) {
                // Each combo row carries its pattern list in its user data; rows follow the order
                // of m_request.filters, so a row index is a filter index.
                auto* row = new CListLabelElementUI;
                row->SetText(description.c_str());
                row->SetUserData(patterns.c_str());
                row->SetFixedHeight(24);
                combo->Add(row);
            }
            combo->SelectItem(m_filter, false, false);
        }
        Fill();
    }

    // The keyboard goes to the name field whenever the window gets it with nothing focused.
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        // Only when no control has focus, so a focused folder edit or list keeps it.
        if (uMsg == WM_SETFOCUS && m_pm.GetFocus() == nullptr) {
            if (CControlUI* name = m_pm.FindControl(L"fd_name")) name->SetFocus();
        }
        return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    }

    // Escape cancels, as closing the window does.
    LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override {
        if (wParam != duikey::kVkEscape) return FALSE;
        Close(IDCANCEL);
        return TRUE;
    }

    // Clicks, filter changes, list selection and activation, and Return in either edit are handled
    // here; everything else goes to the base class.
    void Notify(TNotifyUI& msg) override {
        const CDuiString name = msg.pSender != nullptr ? msg.pSender->GetName() : CDuiString();
        auto* list = FindAs<CListUI>(L"fd_list", DUI_CTR_LIST);
        if (msg.sType == DUI_MSGTYPE_CLICK) {
            if (name == L"fd_ok") Accept();
            else if (name == L"fd_cancel" || name == L"fd_close") Close(IDCANCEL);
            else if (name == L"fd_up") Enter(m_folder.parent_path());
            else if (name == L"fd_home") Enter(HomeFolder());
            else WindowImplBase::Notify(msg);
            return;
        }
        if (msg.sType == DUI_MSGTYPE_ITEMSELECT && name == L"fd_filter") {
            // wParam is the combo's new row index, which equals the index into m_request.filters.
            m_filter = static_cast<int>(msg.wParam);
            Fill();
            return;
        }
        if (msg.sType == DUI_MSGTYPE_ITEMSELECT && name == L"fd_list") {
            CControlUI* row = list != nullptr ? list->GetItemAt(static_cast<int>(msg.wParam)) : nullptr;
            // Tag 0 marks a file row (Fill sets 1 for folders); its user data is the bare name,
            // without the brackets shown for folders.
            if (row != nullptr && row->GetTag() == 0) {
                if (auto* edit = FindAs<CEditUI>(L"fd_name", DUI_CTR_EDIT)) edit->SetText(row->GetUserData().GetData());
            }
            return;
        }
        // Activation reaches this point with the row itself as sender, so only senders that are
        // rows of the list are taken.
        if (msg.sType == DUI_MSGTYPE_ITEMACTIVATE && list != nullptr && list->GetItemIndex(msg.pSender) >= 0) {
            // A folder row is entered; activating a file row accepts what the name field holds.
            if (msg.pSender->GetTag() != 0) Enter(m_folder / Narrow(msg.pSender->GetUserData().Str()));
            else Accept();
            return;
        }
        if (msg.sType == DUI_MSGTYPE_RETURN && name == L"fd_name") {
            Accept();
            return;
        }
        if (msg.sType == DUI_MSGTYPE_RETURN && name == L"fd_folder") {
            GoToTypedFolder();
            return;
        }
        WindowImplBase::Notify(msg);
    }

private:
    // GetInterface yields null when the control is not of the asked kind, so a wrong-typed control
    // behaves like a missing one.
    template <class T>
    T* FindAs(const wchar_t* name, const wchar_t* iface) {
        CControlUI* c = m_pm.FindControl(name);
        return c != nullptr ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
    }

    void Status(const wchar_t* text) {
        if (CControlUI* status = m_pm.FindControl(L"fd_status")) status->SetText(text);
    }

    // On a bad folder the shown folder and list stay unchanged and only the status line reports
    // it. Up from "/" enters "/" again, since its parent path is itself.
    void Enter(const fs::path& folder) {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) {
            Status(L"No such folder");
            return;
        }
        m_folder = fs::weakly_canonical(folder, ec);
        Status(L"");
        Fill();
    }

    // A folder typed into the folder edit (relative to the one shown); a file typed there is
    // taken as the file name in its folder.
    void GoToTypedFolder() {
        auto* edit = FindAs<CEditUI>(L"fd_folder", DUI_CTR_EDIT);
        if (edit == nullptr) return;
        fs::path typed(Narrow(edit->GetText().Str()));
        if (typed.empty()) return;
        // A relative entry is taken relative to the folder shown, so "sub" from "/home/u" means
        // "/home/u/sub".
        if (typed.is_relative()) typed = m_folder / typed;
        std::error_code ec;
        if (fs::is_regular_file(typed, ec)) {
            Enter(typed.parent_path());
            if (auto* name = FindAs<CEditUI>(L"fd_name", DUI_CTR_EDIT)) name->SetText(Wide(typed.filename().string()).c_str());
            return;
        }
        Enter(typed);
        // After a failed Enter the edit is reset to the folder still shown; a successful Enter has
        // already written it through Fill.
        if (!fs::is_directory(typed, ec)) edit->SetText(Wide(m_folder.string()).c_str());
    }

    // Rebuilds the list from disk each time: it writes the folder edit first, then lists the
    // folder with hidden (dot) entries left out.
    void Fill() {
        if (CControlUI* folder = m_pm.FindControl(L"fd_folder")) folder->SetText(Wide(m_folder.string()).c_str());
        auto* list = FindAs<CListUI>(L"fd_list", DUI_CTR_LIST);
        if (list == nullptr) return;
        list->RemoveAll();
        std::vector<std::pair<bool, std::wstring>> entries;
        std::error_code ec;
        // A folder that cannot be read leaves ec set and the loop empty, so the list simply shows
        // nothing.
        for (const auto& entry : fs::directory_iterator(m_folder, fs::directory_options::skip_permission_denied, ec)) {
            std::wstring name = Wide(entry.path().filename().string());
            if (name.empty() || name[0] == L'.') continue;
            bool folder = entry.is_directory(ec);
            // Folders are never filtered, so every subfolder stays reachable; the size check
            // covers a request without filters.
            if (!folder && m_filter < static_cast<int>(m_request.filters.size()) &&
                !UIMatchesFilter(name, m_request.filters[static_cast<size_t>(m_filter)].second))
                continue;
            entries.emplace_back(folder, name);
        }
        std::sort(entries.begin(), entries.end(), EntryBefore);
        for (auto& [folder, name] : entries) {
            auto* row = new CListLabelElementUI;
            row->SetFixedHeight(22);
            list->Add(row);
            // Folders appear as "[name]", while the user data always keeps the plain name used by
            // Notify.
            row->SetText(folder ? (L"[" + name + L"]").c_str() : name.c_str());
            row->SetUserData(name.c_str());
            row->SetTag(folder ? 1 : 0);
        }
    }

    // Empty input does nothing; a folder typed here is entered and the field cleared; anything
    // else becomes a full, normalised path that must pass the same checks RunDialog applies.
    void Accept() {
        auto* edit = FindAs<CEditUI>(L"fd_name", DUI_CTR_EDIT);
        std::wstring typed = edit != nullptr ? edit->GetText().Str() : L"";
        if (typed.empty()) return;
        fs::path path = fs::path(Narrow(typed));
        if (path.is_relative()) path = m_folder / path;
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            Enter(path);
            if (edit != nullptr) edit->SetText(L"");
            return;
        }
        std::wstring full = WithDefaultExtension(Wide(path.lexically_normal().string()), m_request.defExt);
        // Refused names keep the window open and say why.
        if (UICheckChosenPath(full, m_request.flags, m_request.save) != 0) {
            std::error_code exists;
            const bool folderThere = fs::is_directory(fs::path(Narrow(full)).parent_path(), exists);
            // The message depends on whether the folder part exists, so "/tmp/x.txt" missing says
            // "No such file" while "/nope/x.txt" says "No such folder".
            Status(folderThere ? L"No such file" : L"No such folder");
            return;
        }
        // Declining the replacement keeps the window open with the name still in the field.
        if (!ConfirmReplace(m_hWnd, full, m_request)) return;
        m_chosen = full;
        {
            std::lock_guard<std::mutex> guard(g_folderLock);
            // Recorded only for choices made in this window; responder answers leave the last
            // folder unchanged.
            g_lastFolder = fs::path(Narrow(full)).parent_path();
        }
        Close(IDOK);
    }

    UIFileDialogRequest m_request;
    std::wstring m_title;
    fs::path m_folder;
    int m_filter = 0;
    std::wstring m_chosen;
};

// Rejects a bad structure size with CDERR_STRUCTSIZE, and a missing or empty file buffer or a hook
// with CDERR_INITIALIZATION, before anything is shown.
BOOL RunDialog(LPOPENFILENAMEW ofn, bool save) {
    g_lastError = 0;
    if (ofn == nullptr || (ofn->lStructSize != kOpenFileNameLegacySize && ofn->lStructSize != sizeof(OPENFILENAMEW))) {
        g_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0 || ofn->lpfnHook != nullptr) {
        g_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    UIFileDialogRequest request;
    request.save = save;
    request.owner = ofn->hwndOwner;
    request.title = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : L"";
    request.filters = UIParseFileFilter(ofn->lpstrFilter);
    // nFilterIndex 0 is taken as the first filter.
    request.filterIndex = ofn->nFilterIndex == 0 ? 1 : static_cast<int>(ofn->nFilterIndex);
    request.initialDir = ofn->lpstrInitialDir != nullptr ? ofn->lpstrInitialDir : L"";
    // The buffer's own start is the suggested name; never read past nMaxFile.
    request.fileName.assign(ofn->lpstrFile, wcsnlen(ofn->lpstrFile, ofn->nMaxFile));
    request.flags = ofn->Flags;
    request.defExt = ofn->lpstrDefExt != nullptr ? ofn->lpstrDefExt : L"";

    std::wstring chosen;
    UIFileDialogResponder responder;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // The responder is copied and called with g_lock released, so a responder can call
        // UISetFileDialogResponder without deadlocking.
        responder = g_responder;
    }
    if (responder) {
        // A declined replacement goes back to the dialog, which here is the responder.
        for (;;) {
            // A responder's false is a cancel: FALSE with the error left at 0.
            if (!responder(request, chosen)) return FALSE;
            // An empty answer leaves the loop and is then returned as a cancel.
            if (chosen.empty()) break;
            chosen = WithDefaultExtension(chosen, request.defExt);
            // A path that fails the checks is not asked about; the same check below reports its
            // error.
            if (UICheckChosenPath(chosen, request.flags, save) != 0) break;
            if (ConfirmReplace(ofn->hwndOwner, chosen, request)) break;
            // The declined path is offered back to the responder as the suggested name.
            request.fileName = chosen;
        }
    } else {
        const wchar_t* title = !request.title.empty() ? request.title.c_str() : (save ? L"Save As" : L"Open");
        CFileDialogWnd dialog(request, title);
        if (dialog.Create(ofn->hwndOwner, title, duistyle::kPopup, duistyle::kExToolWindow, 0, 0, 600, 430) == nullptr) {
            g_lastError = CDERR_INITIALIZATION;
            return FALSE;
        }
        dialog.CenterWindow();
        // Any result other than IDOK, from Cancel, the close button or Escape, is a cancel with
        // error 0.
        if (dialog.ShowModal() != IDOK) return FALSE;
        chosen = dialog.Chosen();
    }
    if (chosen.empty()) return FALSE;
    // Repeats the window's extension step and checks so both sources of an answer meet the same
    // rules.
    chosen = WithDefaultExtension(chosen, request.defExt);
    if (DWORD err = UICheckChosenPath(chosen, request.flags, save)) {
        g_lastError = err;
        return FALSE;
    }
    // The path needs room for its terminating zero: a 10-character path with nMaxFile 10 gives
    // FNERR_BUFFERTOOSMALL.
    if (chosen.size() + 1 > ofn->nMaxFile) {
        g_lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::wmemcpy(ofn->lpstrFile, chosen.c_str(), chosen.size() + 1);
    size_t slash = chosen.find_last_of(L"/\\");
    size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    size_t dot = chosen.find_last_of(L'.');
    // For "/home/u/a.txt" the last slash is at 7, so nFileOffset is 8, and the dot at 9 gives
    // nFileExtension 10.
    ofn->nFileOffset = static_cast<WORD>(std::min<size_t>(nameStart, 0xFFFF));
    ofn->nFileExtension =
        static_cast<WORD>(std::min<size_t>(dot != std::wstring::npos && dot > nameStart ? dot + 1 : chosen.size(), 0xFFFF));
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
        std::wstring title = chosen.substr(nameStart);
        // The file title is cut to fit nMaxFileTitle, leaving one place for the zero.
        size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::wmemcpy(ofn->lpstrFileTitle, title.c_str(), n);
        ofn->lpstrFileTitle[n] = L'\0';
    }
    return TRUE;
}

}  // namespace

// L"Text\0*.txt\0\0" gives {("Text", "*.txt")}. A description followed directly by the end gets
// "*", and at most 256 pairs are read.
std::vector<std::pair<std::wstring, std::wstring>> UIParseFileFilter(LPCWSTR filter) {
    std::vector<std::pair<std::wstring, std::wstring>> out;
    if (filter == nullptr) return out;
    const wchar_t* p = filter;
    // Pairs of zero-ended texts, the list ended by an empty text; a bounded walk.
    for (int guard = 0; *p != L'\0' && guard < 256; ++guard) {
        std::wstring description = p;
        p += description.size() + 1;
        if (*p == L'\0') {
            out.emplace_back(description, L"*");
            break;
        }
        std::wstring patterns = p;
        p += patterns.size() + 1;
        out.emplace_back(description, patterns);
    }
    return out;
}

bool UIMatchesFilter(const std::wstring& fileName, const std::wstring& patterns) {
    const std::string name = Narrow(fileName);
    size_t start = 0;
    bool any = false;
    // The test is <= so the piece after the last ';' is read. For "*.json;*.mac" the pieces are
    // "*.json" and "*.mac", and start then passes the end, which stops the loop.
    while (start <= patterns.size()) {
        size_t end = patterns.find(L';', start);
        if (end == std::wstring::npos) end = patterns.size();
        std::wstring pattern = patterns.substr(start, end - start);
        if (!pattern.empty()) {
            any = true;
            // "*.*" matches every name, including names without a dot, which fnmatch would not
            // match; other patterns ignore case, so "A.JSON" matches "*.json".
            if (pattern == L"*.*" || fnmatch(Narrow(pattern).c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
        }
        start = end + 1;
    }
    // A list with no non-empty pattern, such as "" or ";", matches every file.
    return !any;
}

// Refuses an empty path and any existing folder. With either must-exist flag, a path with a folder
// part needs that folder to exist; a bare name has no folder part and passes.
DWORD UICheckChosenPath(const std::wstring& path, DWORD flags, bool save) {
    if (path.empty()) return FNERR_INVALIDFILENAME;
    std::error_code ec;
    fs::path p(Narrow(path));
    if (fs::is_directory(p, ec)) return FNERR_INVALIDFILENAME;
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0) {
        fs::path parent = p.parent_path();
        if (!parent.empty() && !fs::is_directory(parent, ec)) return FNERR_INVALIDFILENAME;
    }
    // Only the open dialog insists on an existing file: the program opens its save dialogs with
    // the open dialog's flags, and a save that could not create a file could export nothing.
    if (!save && (flags & OFN_FILEMUSTEXIST) != 0 && !fs::is_regular_file(p, ec)) return FNERR_INVALIDFILENAME;
    return 0;
}

void UISetFileDialogResponder(UIFileDialogResponder responder) {
    std::lock_guard<std::mutex> guard(g_lock);
    // An empty function removes the responder, and later dialogs show the window again.
    g_responder = std::move(responder);
}

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return RunDialog(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return RunDialog(ofn, true); }
// Reports the error of the calling thread's last dialog; 0 after a cancel or success.
DWORD CommDlgExtendedError() { return g_lastError; }
