/*
 * Keeps one device model's profile list file and its per-profile JSON documents in step with the
 * profile combo and the operation tabs. LoadProfileList reads the list and repairs it where it
 * can, notes entries that cannot be opened, fills the combo and selects the stored profile. Each
 * later change reads the list from disk again through ReadList rather than trusting m_list. Files
 * are written in an order that never leaves the list naming an unwritten document. m_list and the
 * combo change only after every write succeeds, and a newly written document is removed again when
 * the list write fails. Child controls are looked up by name once and cached, and accessors return
 * null while a control is missing.
 */
#include "panels/DeviceProfile.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "device_io/ProfilePaths.h"
#include "device_io/ProfileValue.h"
#include "device_io/UserNotices.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIList.h"

namespace pv = profile_value;

namespace {

// Indexed by tab number minus one, so Tab(1) is "deng_Op_tab" and Tab(9) is "screen_Op_tab".
const wchar_t* const kTabNames[9] = {L"deng_Op_tab",   L"key_Op_tab",        L"macro_Op_tab",
                                     L"system_Op_tab", L"cursor_Op_tab",     L"6533_voice_Op_tab",
                                     L"magic_Op_tab",  L"Virtual7.1_Op_tab", L"screen_Op_tab"};

Json::Value Text(const CDuiString& s) { return Json::Value(WideToUtf8(s.GetData())); }

// The error_code overload makes a failed check read as "absent" instead of throwing.
bool FileExists(const CDuiString& path) {
    std::error_code ec;
    return std::filesystem::exists(pv::ToFsPath(path), ec);
}

// Moves an unusable file out of the way and tells the user where it went.
void KeepAsideTraced(const CDuiString& path) {
    std::filesystem::path kept;
    // On success both the old and the new path are traced and shown to the user; otherwise the
    // file stays where it is and only its path is reported.
    if (pv::KeepAside(pv::ToFsPath(path), kept)) {
        DebugOutput((CDuiString(L"kept aside unreadable ") + path + L" as " + pv::FromFsPath(kept) + L"\n").GetData());
        user_notices::Post(L"file_kept_text", {user_notices::ShownPath(path), user_notices::ShownPath(kept)});
    } else {
        DebugOutput((CDuiString(L"could not keep aside unreadable ") + path + L"\n").GetData());
        user_notices::PostPath(L"file_left_text", path);
    }
}

}  // namespace

CORVANE_PANEL_CREATOR(CDeviceProfileUI)

CDeviceProfileUI::CDeviceProfileUI() = default;
CDeviceProfileUI::~CDeviceProfileUI() = default;

CControlUI* CDeviceProfileUI::CreateControl() { return new CDeviceProfileUI(); }

void CDeviceProfileUI::SetPaths(CDuiString folder, CDuiString templatePath) {
    m_sFolder = folder;
    m_sTemplatePath = templatePath;
}

CDuiString CDeviceProfileUI::GetListPath() const { return profile_paths::InFolder(m_sFolder, L"ProfileList.ini"); }

bool CDeviceProfileUI::GetDocumentPath(const CDuiString& uuid, CDuiString& path) const {
    return profile_paths::DocumentPath(m_sFolder, uuid, path);
}

// Holds only when EntryId yields an id for the entry and GetDocumentPath accepts that id; this is
// the single test that separates usable entries from refused ones.
bool CDeviceProfileUI::EntryPath(const Json::Value& list, int index, CDuiString& path) const {
    CDuiString id;
    const Json::Value* entry = pv::Find(pv::Find(&list, "profilelist"), index);
    return profile_paths::EntryId(entry, id) && GetDocumentPath(id, path);
}

bool CDeviceProfileUI::IsUsableEntry(const Json::Value& list, int index) const {
    CDuiString path;
    return EntryPath(list, index, path);
}

// The id is whatever EntryId left in refused.id, even when it fails. The duplicate check on index
// and id means repeated selections of the same refused row note it once.
void CDeviceProfileUI::NoteRefused(const Json::Value& list, int index) {
    RefusedEntry refused;
    refused.index = index;
    refused.name = EntryText(list, index, "profilename");
    profile_paths::EntryId(pv::Find(pv::Find(&list, "profilelist"), index), refused.id);
    for (const RefusedEntry& r : m_refused)
        if (r.index == refused.index && r.id == refused.id.GetData()) return;
    DebugOutput((CDuiString(L"profile entry refused, its id names no file of the folder: ") + refused.id + L"\n").GetData());
    m_refused.push_back(refused);
}

// Swapping with an empty vector hands over the entries and clears the member, so each is reported
// once unless it is met again.
std::vector<CDeviceProfileUI::RefusedEntry> CDeviceProfileUI::TakeRefusedEntries() {
    std::vector<RefusedEntry> out;
    out.swap(m_refused);
    return out;
}

// Only a found control is cached; a null result leaves the cache empty, so the name is searched
// again on the next call.
CControlUI* CDeviceProfileUI::Child(CControlUI*& cache, LPCTSTR name) {
    if (!cache) cache = FindSubControl(name);
    return cache;
}

// GetInterface answers null for a control of another type, so a wrongly typed
// "device_profile_combo" reads as no combo.
CComboExUI* CDeviceProfileUI::Combo() {
    CControlUI* c = Child(m_pCombo, L"device_profile_combo");
    return c ? static_cast<CComboExUI*>(c->GetInterface(DUI_CTR_COMBOEX)) : nullptr;
}

// Precondition: tab lies in 1..9, since it indexes both m_pTabs and kTabNames at tab - 1.
COptionUI* CDeviceProfileUI::Tab(int tab) {
    CControlUI* c = Child(m_pTabs[tab - 1], kTabNames[tab - 1]);
    return c ? static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
}

// minEntries guards the index the caller is about to use; SelectProfile(2) passes 3, so a list
// holding only entries 0 and 1 is refused.
bool CDeviceProfileUI::ReadList(Json::Value& list, int minEntries) const {
    list = m_json.LoadJsonFile(GetListPath().GetData());
    if (!list.isObject()) return false;
    const Json::Value* entries = pv::Find(&list, "profilelist");
    return pv::IsArray(entries) && pv::Size(entries) >= minEntries;
}

Json::Value CDeviceProfileUI::ReadDocument(const CDuiString& path) const {
    Json::Value doc = m_json.LoadJsonFile(path.GetData());
    if (doc.isObject()) return doc;
    std::error_code ec;
    // A missing file fails file_size and an empty one measures 0; both are returned as null
    // without being moved. Only a non-empty file that is no JSON object is kept aside.
    if (std::filesystem::file_size(pv::ToFsPath(path), ec) > 0 && !ec) KeepAsideTraced(path);
    return Json::Value();
}

int CDeviceProfileUI::WriteDocument(const CDuiString& path, const Json::Value& value) const {
    // m_failedPath is mutable so const readers can record a failure; a successful write never
    // clears it, which is why RenameProfile empties it first.
    int err = m_json.WriteJsonFile(path.GetData(), value);
    if (err) {
        DebugOutput((CDuiString(L"could not write ") + path + L"\n").GetData());
        m_failedPath = path;
    }
    return err;
}

CDuiString CDeviceProfileUI::EntryText(const Json::Value& list, int index, const char* key) const {
    const Json::Value* entry = pv::Find(pv::Find(&list, "profilelist"), index);
    return Utf8ToDuiString(pv::Text(pv::Find(entry, key)));
}

// Tries the timestamp name, then base_1, base_2 and so on. An id is taken only when no entry uses
// it, GetDocumentPath accepts it and no file exists at its path; when base and base_1 are in use,
// base_2 is returned.
CDuiString CDeviceProfileUI::NewUUID(const Json::Value& list) const {
    const CDuiString base = Utf8ToDuiString(m_json.MakeTimestampName());
    const int entries = pv::Size(pv::Find(&list, "profilelist"));
    CDuiString id = base;
    for (int n = 1;; ++n) {
        bool used = false;
        for (int i = 0; i < entries && !used; ++i) used = EntryText(list, i, "profileUUID") == id;
        CDuiString path;
        if (!used && GetDocumentPath(id, path) && !FileExists(path)) return id;
        id.Format(L"%s_%d", base.GetData(), n);
    }
}

// The comparison is case-insensitive against the combo's item texts, not the file. Passing except
// skips the row being renamed, so "profile1" may replace "Profile1" on the same row.
bool CDeviceProfileUI::NameTaken(const CDuiString& name, int except) {
    CComboExUI* combo = Combo();
    if (!combo) return false;
    for (int i = 0; i < combo->GetCount(); ++i)
        if (i != except && combo->GetItemAt(i)->GetText().CompareNoCase(name.GetData()) == 0) return true;
    return false;
}

// The key set of a new list entry. AppendProfile copies these keys one by one onto its slot, so
// any other keys already in that slot survive.
Json::Value CDeviceProfileUI::MakeEntry(const CDuiString& name, const CDuiString& uuid) {
    Json::Value entry(Json::objectValue);
    entry["profilename"] = Text(name);
    entry["profileUUID"] = Text(uuid);
    entry["profileislink"] = 0;
    entry["profilelinkmame"] = "";
    return entry;
}

// Text and user data both carry the name; RenameProfile updates both.
void CDeviceProfileUI::AddItem(const CDuiString& name, int height) {
    auto* item = new CListLabelElementUI();
    item->SetText(name.GetData());
    item->SetUserData(name.GetData());
    item->SetFixedHeight(height);
    Combo()->Add(item);
}

bool CDeviceProfileUI::LoadProfileList() {
    // Without its folder the panel has no file to read or write; the page says so.
    if (m_sFolder.IsEmpty()) return false;
    // Cleared on every load, so MadeNewProfile only ever refers to a profile made by this call.
    m_madeNewUUID = CDuiString();
    bool ok = true;
    const CDuiString listPath = GetListPath();
    Json::Value list = m_json.LoadJsonFile(listPath.GetData());
    const Json::Value* entries = pv::Find(&list, "profilelist");
    // An object whose "profilelist" is absent counts as usable; anything else is moved aside if it
    // exists on disk and replaced by an empty object, which the next step fills.
    const bool usable = list.isObject() && (!pv::IsPresent(entries) || pv::IsArray(entries));
    if (!usable) {
        if (FileExists(listPath)) KeepAsideTraced(listPath);
        list = Json::Value(Json::objectValue);
    }
    // An absent or empty list gets "Profile1" from the template, written with its document before
    // the list and stored as selected (index 0).
    if (pv::Size(pv::Find(&list, "profilelist")) == 0) {
        const CDuiString uuid = NewUUID(list);
        list["profilelist"] = Json::Value(Json::arrayValue);
        list["profilelist"].append(MakeEntry(L"Profile1", uuid));
        list["profileselect"] = 0;
        Json::Value doc = m_json.LoadJsonFile(m_sTemplatePath.GetData());
        if (!doc.isObject()) doc = Json::Value(Json::objectValue);
        doc["profilename"] = "Profile1";
        doc["profileUUID"] = Text(uuid);
        CDuiString docPath;
        GetDocumentPath(uuid, docPath);
        // The document first, so the list never names a document that was not written.
        ok = WriteDocument(docPath, doc) == 0 && WriteDocument(listPath, list) == 0;
        m_madeNewUUID = uuid;
    }
    // Entries whose id names no file of the folder stay in the list as they are, but are never
    // opened; the page needs one profile it can open, so a list without one gets a new profile.
    const int listed = pv::Size(pv::Find(&list, "profilelist"));
    bool anyUsable = false;
    // Every refused entry is noted, not only the first, so the page can report them all at once.
    for (int i = 0; i < listed; ++i) {
        if (IsUsableEntry(list, i))
            anyUsable = true;
        else
            NoteRefused(list, i);
    }
    // A new profile is added only when every listed entry is refused. AppendUsableProfile declines
    // at kMaxProfiles, so in that case ok turns false.
    if (!anyUsable && listed > 0) {
        ok = AppendUsableProfile(list) && ok;
        // Growth of the list proves the append succeeded, and the new entry then sits at index
        // listed.
        if (pv::Size(pv::Find(&list, "profilelist")) > listed) m_madeNewUUID = EntryText(list, listed, "profileUUID");
    }
    // m_list becomes the last good copy and is the fallback SelectProfile uses when the file
    // cannot be read back.
    m_list = list;

    CComboExUI* combo = Combo();
    // Without the combo the files are still repaired, but nothing is shown or selected.
    if (!combo) return ok;
    const int count = pv::Size(pv::Find(&list, "profilelist"));
    for (int i = 0; i < count; ++i) AddItem(EntryText(list, i, "profilename"), 30);
    const Json::Value& stored = list;
    long long select = pv::Number(pv::Find(&stored, "profileselect"));
    // A stored selection outside 0..count-1 falls back to the first profile; with 3 profiles a
    // stored 5 selects 0.
    if (select < 0 || select >= count) select = 0;
    SelectProfile(static_cast<int>(select), false);
    HideTabsByKind();
    return ok;
}

// Works on the copy changed, so list stays as it was on any failure. The document is written
// before the list, and is removed again if the list write fails.
bool CDeviceProfileUI::AppendUsableProfile(Json::Value& list) {
    if (pv::Size(pv::Find(&list, "profilelist")) >= kMaxProfiles) return false;
    const CDuiString uuid = NewUUID(list);
    CDuiString name;
    // Picks the lowest "Profile<n>" absent from the list, compared case-insensitively; with
    // Profile1 and profile2 listed it chooses Profile3.
    for (int n = 1;; ++n) {
        name.Format(L"Profile%d", n);
        bool taken = false;
        for (int i = 0; i < pv::Size(pv::Find(&list, "profilelist")) && !taken; ++i)
            taken = EntryText(list, i, "profilename").CompareNoCase(name.GetData()) == 0;
        if (!taken) break;
    }
    Json::Value doc = m_json.LoadJsonFile(m_sTemplatePath.GetData());
    if (!doc.isObject()) doc = Json::Value(Json::objectValue);
    doc["profilename"] = Text(name);
    doc["profileUUID"] = Text(uuid);
    CDuiString docPath;
    GetDocumentPath(uuid, docPath);
    Json::Value changed = list;
    pv::Slot(changed, "profilelist").append(MakeEntry(name, uuid));
    if (WriteDocument(docPath, doc) != 0) return false;
    if (WriteDocument(GetListPath(), changed) != 0) {
        std::error_code ec;
        std::filesystem::remove(pv::ToFsPath(docPath), ec);
        return false;
    }
    list = changed;
    return true;
}

void CDeviceProfileUI::HideTabsByKind() {
    auto show = [this](int tab, bool visible) {
        if (COptionUI* o = Tab(tab)) o->SetVisible(visible);
    };
    // Kind 1 hides the cursor tab. Kinds 3 and 7 hide tabs 5, 3, 4 and 2, and kind 7 also shows
    // tabs 6 to 8. Any other kind leaves every tab as laid out.
    switch (m_nDeviceKind) {
    case 1:
        show(5, false);
        break;
    case 3:
    case 7:
        for (int tab : {5, 3, 4, 2}) show(tab, false);
        if (m_nDeviceKind == 7)
            for (int tab : {6, 7, 8}) show(tab, true);
        break;
    default:
        break;
    }
}

void CDeviceProfileUI::SelectProfile(int index, bool notify) {
    CComboExUI* combo = Combo();
    if (!combo || index < 0 || index >= combo->GetCount()) return;
    Json::Value list;
    // The list is read again from disk, needing at least index + 1 entries.
    const bool readable = ReadList(list, index + 1);
    // Without a readable list the last one read still names the profiles the combo shows.
    const Json::Value& known = readable ? list : m_list;
    // Only an entry that exists and is refused is redirected; when the combo has more rows than
    // the known list, the selection proceeds unchecked.
    if (pv::Find(pv::Find(&known, "profilelist"), index) && !IsUsableEntry(known, index)) {
        // A profile whose document cannot be opened is never the page's: the first one that
        // can be takes its place.
        NoteRefused(known, index);
        int usable = -1;
        for (int i = 0; i < combo->GetCount() && usable < 0; ++i)
            if (IsUsableEntry(known, i)) usable = i;
        // When no row is usable, the combo, the stored selection and the current id all stay
        // unchanged.
        if (usable < 0) return;
        index = usable;
    }
    combo->SelectItem1(index, true, notify);
    SetNameEdit(combo->GetItemAt(index)->GetText());

    // profileselect is written back only from a fresh reading. A failed write is traced and leaves
    // its path in m_failedPath, but the selection still stands.
    if (readable) {
        list["profileselect"] = index;
        m_list = list;
        WriteDocument(GetListPath(), list);
    }
    // With an unreadable file, m_list is the previous reading, so the current id comes from it.
    if (pv::Find(pv::Find(&m_list, "profilelist"), index)) m_sCurrentUUID = EntryText(m_list, index, "profileUUID");
}

int CDeviceProfileUI::GetCurSel() {
    CComboExUI* combo = Combo();
    return combo ? combo->GetCurSel() : -1;
}

CDuiString CDeviceProfileUI::GetEditText() {
    CComboExUI* combo = Combo();
    return combo ? combo->GetEditText() : CDuiString();
}

void CDeviceProfileUI::SetNameEdit(CDuiString name) {
    if (CControlUI* edit = Child(m_pNameEdit, L"device_profile_name_edit")) edit->SetText(name.GetData());
}

// Precondition: the combo exists, which every caller checks first. The new entry goes at the
// combo's row count, so list and combo keep the same indices.
bool CDeviceProfileUI::AppendProfile(const CDuiString& name, Json::Value document, int itemHeight, bool select) {
    CComboExUI* combo = Combo();
    const int index = combo->GetCount();
    Json::Value list;
    if (!ReadList(list, index)) return false;
    const CDuiString uuid = NewUUID(list);
    pv::Slot(document, "profilename") = Text(name);
    pv::Slot(document, "profileUUID") = Text(uuid);
    CDuiString docPath;
    GetDocumentPath(uuid, docPath);
    if (WriteDocument(docPath, document) != 0) return false;

    Json::Value* entry = pv::Slot(pv::Slot(list, "profilelist"), index);
    const Json::Value fresh = MakeEntry(name, uuid);
    for (const auto& key : fresh.getMemberNames()) pv::Slot(*entry, key.c_str()) = fresh[key];
    if (select) list["profileselect"] = index;
    if (WriteDocument(GetListPath(), list) != 0) {
        std::error_code ec;
        std::filesystem::remove(pv::ToFsPath(docPath), ec);
        return false;
    }
    m_list = list;
    AddItem(name, itemHeight);
    return true;
}

bool CDeviceProfileUI::NewProfile() {
    CComboExUI* combo = Combo();
    // A full or missing combo declines with true, as the limits in the header describe.
    if (!combo || combo->GetCount() >= kMaxProfiles) return true;
    CDuiString name;
    int n = 1;
    name.Format(L"Profile%d", n);
    while (NameTaken(name)) name.Format(L"Profile%d", ++n);
    Json::Value doc = m_json.LoadJsonFile(m_sTemplatePath.GetData());
    if (!doc.isObject()) doc = Json::Value(Json::objectValue);
    if (!AppendProfile(name, doc, 35, false)) return false;
    // The new profile is the one shown and stored as selected, so the next start opens what the
    // screen shows; the caller brings the page and its device in line.
    SelectProfile(combo->GetCount() - 1, false);
    return true;
}

bool CDeviceProfileUI::CopyProfile() {
    CComboExUI* combo = Combo();
    if (!combo || combo->GetCount() >= kMaxProfiles) return true;
    const int sel = combo->GetCurSel();
    if (sel < 0) return true;
    CDuiString name;
    name.Format(L"%s copy", combo->GetItemAt(sel)->GetText().GetData());
    // Appends " copy" until the name is free, so "A copy" becomes "A copy copy".
    while (NameTaken(name)) {
        CDuiString prev = name;
        name.Format(L"%s copy", prev.GetData());
    }
    Json::Value list;
    if (!ReadList(list, combo->GetCount())) return false;
    Json::Value doc;
    CDuiString srcPath;
    // A refused or unreadable source document yields a copy made from an empty object.
    if (EntryPath(list, sel, srcPath)) doc = m_json.LoadJsonFile(srcPath.GetData());
    if (!doc.isObject()) doc = Json::Value(Json::objectValue);
    return AppendProfile(name, doc, 30, false);
}

bool CDeviceProfileUI::ImportProfile(CDuiString path) {
    CComboExUI* combo = Combo();
    if (!combo || combo->GetCount() >= kMaxProfiles) return true;
    Json::Value doc = m_json.LoadJsonFile(path.GetData());
    if (!doc.isObject()) return false;
    // A "Device" member, when present, must be an array whose elements are all objects; otherwise
    // the whole import is refused.
    const Json::Value* device = pv::Find(&doc, "Device");
    if (pv::IsPresent(device)) {
        if (!device->isArray()) return false;
        for (const Json::Value& element : *device)
            if (!element.isObject()) return false;
    }
    CDuiString name = m_json.GetFileBaseName(path.GetData());
    // Suffixes accumulate: "A" is tried as "A(1)", then "A(1)(2)".
    for (int n = 1; NameTaken(name); ++n) {
        CDuiString suffix;
        suffix.Format(L"(%d)", n);
        name += suffix;
    }
    return AppendProfile(name, doc, 30, false);
}

bool CDeviceProfileUI::ExportProfile(CDuiString path) {
    const int sel = GetCurSel();
    if (sel < 0) return true;
    Json::Value list;
    if (!ReadList(list, sel + 1)) return false;
    CDuiString docPath;
    if (!EntryPath(list, sel, docPath)) return false;
    Json::Value doc = m_json.LoadJsonFile(docPath.GetData());
    // Only a missing or unparsable document is refused; the document is exported exactly as it is
    // read.
    if (doc.isNull()) return false;
    return WriteDocument(path, doc) == 0;
}

bool CDeviceProfileUI::ResetProfile() {
    const int sel = GetCurSel();
    if (sel < 0) return true;
    Json::Value list;
    if (!ReadList(list, sel + 1)) return false;
    const CDuiString name = EntryText(list, sel, "profilename");
    const CDuiString uuid = EntryText(list, sel, "profileUUID");
    CDuiString docPath;
    if (!EntryPath(list, sel, docPath)) return false;
    Json::Value doc = m_json.LoadJsonFile(m_sTemplatePath.GetData());
    if (!doc.isObject()) doc = Json::Value(Json::objectValue);
    doc["profilename"] = Text(name);
    doc["profileUUID"] = Text(uuid);
    // Everything else comes from the template; a headset keeps its own equaliser names and bands.
    const Json::Value current = ReadDocument(docPath);
    if (m_nDeviceKind == 7) {
        const Json::Value* oldDevice = pv::Find(pv::Find(&current, "Device"), 0);
        if (Json::Value* newDevice = pv::Slot(pv::Slot(doc, "Device"), 0)) {
            for (const char* key : {"CustomEQNameInfo", "CustomEQHzValueInfo"}) {
                const Json::Value* kept = pv::Find(oldDevice, key);
                // A key missing from the old first Device element is written as null, not left as
                // the template had it.
                pv::Slot(*newDevice, key) = kept ? *kept : Json::Value();
            }
        }
    }
    return WriteDocument(docPath, doc) == 0;
}

int CDeviceProfileUI::RenameProfile(CDuiString name) {
    CComboExUI* combo = Combo();
    if (!combo) return 0;
    if (IsBlankText(name)) return 2;
    const int sel = combo->GetCurSel();
    if (sel < 0 || NameTaken(name, sel)) return 0;

    Json::Value list;
    // Cleared so GetFailedPath names only a failure of this call; a read failure is set by hand
    // below, since ReadList records none.
    m_failedPath.Empty();
    if (!ReadList(list, sel + 1)) {
        m_failedPath = GetListPath();
        return -1;
    }
    const Json::Value before = list;
    pv::Slot(*pv::Slot(list["profilelist"], sel), "profilename") = Text(name);
    // The list is written first. If the document write then fails, the earlier list is written
    // back, so the files stay as they were.
    if (WriteDocument(GetListPath(), list) != 0) return -1;
    CDuiString docPath;
    // A refused entry has no document, so only its list name changes.
    if (EntryPath(list, sel, docPath)) {
        Json::Value doc = ReadDocument(docPath);
        pv::Slot(doc, "profilename") = Text(name);
        if (WriteDocument(docPath, doc) != 0) {
            WriteDocument(GetListPath(), before);
            return -1;
        }
    }
    m_list = list;
    CControlUI* item = combo->GetItemAt(sel);
    item->SetText(name.GetData());
    item->SetUserData(name.GetData());
    combo->SetEditText(name.GetData());
    SetNameEdit(name);
    combo->NeedUpdate();
    return 1;
}

bool CDeviceProfileUI::DeleteProfile() {
    CComboExUI* combo = Combo();
    if (!combo) return true;
    const int sel = combo->GetCurSel();
    if (sel < 0 || combo->GetCount() < 2) return true;
    // The row above takes the selection, or row 0 when row 0 is deleted; deleting row 3 stores 2,
    // and deleting row 0 stores 0, the former row 1.
    const int stored = sel > 0 ? sel - 1 : 0;

    Json::Value list;
    if (!ReadList(list, combo->GetCount())) return false;
    // The page always keeps a profile it can open.
    int othersUsable = 0;
    for (int i = 0; i < combo->GetCount(); ++i)
        if (i != sel && IsUsableEntry(list, i)) ++othersUsable;
    // Declines without a change when every other entry is refused.
    if (othersUsable == 0) return true;
    CDuiString docPath;
    bool removeDocument = EntryPath(list, sel, docPath);
    Json::Value removed;
    list["profilelist"].removeIndex(static_cast<Json::ArrayIndex>(sel), &removed);
    list["profileselect"] = stored;
    // A document that another entry still names stays.
    for (int i = 0; i < pv::Size(pv::Find(&list, "profilelist")) && removeDocument; ++i) {
        CDuiString other;
        if (EntryPath(list, i, other) && other == docPath.GetData()) removeDocument = false;
    }
    // The list first: a document left behind by a failed removal loses nothing.
    if (WriteDocument(GetListPath(), list) != 0) return false;
    m_list = list;
    if (removeDocument) {
        std::error_code ec;
        std::filesystem::remove(pv::ToFsPath(docPath), ec);
        if (ec) DebugOutput((CDuiString(L"could not delete ") + docPath + L"\n").GetData());
    }
    // The combo selects the row that takes the removed one's place with a notification, which
    // would apply the profile a second time: move the selection off the row quietly first.
    combo->SelectItem1(sel > 0 ? sel - 1 : 1, false, false);
    combo->RemoveAt(sel);
    // Writes profileselect again from a fresh reading and sets the current id.
    SelectProfile(stored, false);
    return true;
}

int CDeviceProfileUI::GetProfileCount() {
    // GetProfilePath answers from this snapshot only, so it must be called after GetProfileCount;
    // before that call the snapshot is empty.
    m_countCopy = m_json.LoadJsonFile(GetListPath().GetData());
    return pv::Size(pv::Find(&m_countCopy, "profilelist"));
}

CDuiString CDeviceProfileUI::GetProfilePath(int index) {
    CDuiString path;
    EntryPath(m_countCopy, index, path);
    return path;
}

void CDeviceProfileUI::ShowProfileMenu(bool show) {
    if (CControlUI* menu = Child(m_pMenuLayout, L"profile_menu_layout")) menu->SetVisible(show);
}

bool CDeviceProfileUI::IsProfileMenuVisible() {
    CControlUI* menu = Child(m_pMenuLayout, L"profile_menu_layout");
    return menu && menu->IsVisible();
}

void CDeviceProfileUI::SelectOpTab(int tab) {
    // The tab number is kept even when a tab control is missing and nothing is selected.
    m_nLastTab = tab;
    COptionUI* tabs[9];
    for (int i = 0; i < 9; ++i)
        if (!(tabs[i] = Tab(i + 1))) return;
    // Option groups are scoped to this panel once, on the first call that finds all nine tabs.
    if (!m_bTabsGrouped) {
        // A panel made outside a device page still keeps its tab choice to itself.
        ScopeOptionGroups(this);
        m_bTabsGrouped = true;
    }
    if (tab >= 1 && tab <= 9) {
        for (int i = 0; i < 9; ++i) tabs[i]->Selected(i == tab - 1, false);
    } else {
        // A number outside 1..9 clears tabs 1 to 7 quietly and leaves tabs 8 and 9 as they are.
        for (int i = 0; i < 7; ++i) tabs[i]->Selected(false, false);
    }
}

void CDeviceProfileUI::ShowScreenTab(bool show) {
    if (COptionUI* screen = Tab(9)) screen->SetVisible(show);
}
