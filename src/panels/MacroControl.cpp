/*
 * Manages a list of named macros and the editor for each macro's actions. The list is backed by
 * macro.config in m_folder, a MacroInfo array of MacroName and Guid entries in row order. Each
 * macro is a Guid-named .mac file holding an Events array. Every name row carries its Guid as user
 * data, and every action row carries its event as styled JSON, which WriteMacroFile reads back
 * together with the delay edits. Config changes go through ReadConfig, which fills gaps from the
 * rows, and WriteConfig, which keeps an unreadable file aside and reports failures. Recording
 * starts with StartRecord, which clears the per-operation memories and locks editing. RecordKey
 * and RecordMouse then turn hook data into events for AddRecordedRow or ReplaceRow, and each
 * measured gap goes into the previous row's delay.
 */
#include "panels/MacroControl.h"

#include "device_io/ProfilePaths.h"
#include "device_io/ProfileValue.h"
#include "device_io/UserNotices.h"
#include "panels/KeyCodeTables.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UIList.h"
#include "platform/dui/UIManager.h"
#include "platform/dui/UIOption.h"
#include "platform/win32/clock.h"
#include "platform/win32/files.h"
#include "platform/win32/rect.h"
#include "platform/win32/text.h"
#include "platform/win32/trace.h"
#include "platform/win32/window.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <string>
#include <utility>

CORVANE_PANEL_CREATOR(CMacroControlUI)
CORVANE_PANEL_CREATOR(CMacroEventsLayoutUI)

namespace {

using namespace KeyCodeTables;

// The last key of each key operation and the last mouse message (with its X button) of each
// mouse operation; program-wide, so the keyboard and mouse pages' editors share them.
std::pair<DWORD, DWORD> g_keyMemory[4];
// Both memory arrays are indexed by the Operation value, so those values must stay below 4.
std::pair<UINT, DWORD> g_mouseMemory[4];

// Controls that EnableMacroControls switches on only while a macro is selected.
const wchar_t* const kMacroControls[] = {L"macro_action_layout", L"mouse_move_layout",
                                         L"macro_tab_macroaction_edit", L"macro_btn_export",
                                         L"macro_btn_name_sub", L"macro_btn_name_edit"};

// A signed decimal number as text holds it: leading blanks, a sign, the digits up to the first
// other character; none reads as 0.
long long ReadSigned(const std::wstring& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t' || text[i] == L'\n' || text[i] == L'\r')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long value = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') value = std::min<long long>(value * 10 + (text[i++] - L'0'), 1LL << 40);
    return negative ? -value : value;
}

// StyledWriter text is the form in which action rows keep their events as user data.
std::string Styled(const Json::Value& v) { return Json::StyledWriter().write(v); }

// Booleans are rejected explicitly, whatever isNumeric reports for them.
bool IsNumber(const Json::Value& v) { return v.isNumeric() && !v.isBool(); }

// "Delay" of an event as the row shows it: text or a number read as a signed value, then shown
// as 65535 when it is 65535 or more taken unsigned (so negatives too).
unsigned ShownDelay(const Json::Value& delay) {
    long long d = 0;
    if (delay.isString()) {
        d = ReadSigned(Utf8ToWide(delay.asCString()));
    } else if (IsNumber(delay)) {
        d = delay.isInt64() ? delay.asInt64() : static_cast<long long>(delay.asDouble());
    }
    // Negative values wrap to large unsigned ones: -1 becomes 4294967295 and shows as 65535, 300
    // stays 300, and 12.7 is truncated to 12.
    const std::uint32_t u = static_cast<std::uint32_t>(d);
    return u >= 65535 ? 65535 : u;
}

CDuiString Decimal(long long v) { return CDuiString(std::to_wstring(v).c_str()); }

}  // namespace

CControlUI* CMacroEventsLayoutUI::CreateControl() { return new CMacroEventsLayoutUI(); }

void CMacroEventsLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    // Places the layout itself first, then positions the two children either side by side through
    // the base layout or stacked.
    CControlUI::SetPos(rc, bNeedInvalidate);
    CControlUI* events = GetCount() == 2 ? GetItemAt(0) : nullptr;
    CControlUI* inserts = events ? GetItemAt(1) : nullptr;
    const RECT in = GetContentRect();
    const int padding = GetChildPadding();
    // Stacks only with exactly two visible, non-floating children and too little width. For
    // example, content 400 wide, events minimum 300, padding 10 and inserts 120 gives 430 > 400,
    // so they stack.
    m_stacked = inserts && events->IsVisible() && inserts->IsVisible() && !events->IsFloat() && !inserts->IsFloat() &&
                in.right - in.left < events->GetMinWidth() + padding + inserts->GetFixedWidth();
    if (!m_stacked) {
        CHorizontalLayoutUI::SetPos(rc, bNeedInvalidate);
        return;
    }
    // Inserts keep their fixed height along the bottom left and events fill the rest. With content
    // from 0 to 500 high, inserts 80 and padding 10, events span 0 to 410 and inserts 420 to 500.
    const int insertsHeight = std::min<int>(inserts->GetFixedHeight(), in.bottom - in.top);
    // Kept at or below the top, so events never get a negative height when the inserts take the
    // whole area.
    const int eventsBottom = std::max<int>(in.top, in.bottom - insertsHeight - padding);
    events->SetPos(RECT{in.left, in.top, in.right, eventsBottom}, false);
    const int insertsWidth = std::min<int>(inserts->GetFixedWidth(), in.right - in.left);
    inserts->SetPos(RECT{in.left, in.bottom - insertsHeight, in.left + insertsWidth, in.bottom}, false);
}

CMacroControlUI::~CMacroControlUI() = default;

CControlUI* CMacroControlUI::CreateControl() { return new CMacroControlUI(); }

// The two lists are found once: a name search walks every action row, which made each
// recorded key cost time in proportion to the macro's length.
CListExUI* CMacroControlUI::NameList() {
    // A failed lookup stays null and is tried again on the next call; a found list is kept for
    // good.
    if (!m_nameList) {
        CControlUI* c = FindSubControl(L"macro_name_list");
        m_nameList = c ? static_cast<CListExUI*>(c->GetInterface(DUI_CTR_LISTEX)) : nullptr;
    }
    return m_nameList;
}

CListUI* CMacroControlUI::ActionList() {
    if (!m_actionList) {
        CControlUI* c = FindSubControl(L"macro_action_list");
        m_actionList = c ? static_cast<CListUI*>(c->GetInterface(DUI_CTR_LIST)) : nullptr;
    }
    return m_actionList;
}

// Accepts a Guid as a file name only if it is non-empty and has no slash, backslash, "..", or
// embedded NUL. Every file operation on a Guid checks this first.
bool CMacroControlUI::IsPlainName(const CDuiString& name) const {
    const std::wstring n = name.GetData();
    return !n.empty() && n.find_first_of(L"/\\") == std::wstring::npos && n.find(L"..") == std::wstring::npos &&
           n.find(L'\0') == std::wstring::npos;
}

CDuiString CMacroControlUI::MacroFilePath(const CDuiString& guid) const {
    // The macro's file is "<guid>.mac" inside m_folder.
    return profile_paths::InFolder(m_folder, guid + L".mac");
}

// Appends rows and names; rows already in the list and in m_names stay. A missing file, a
// non-object file or a non-array MacroInfo adds nothing.
void CMacroControlUI::LoadMacroList() {
    if (m_folder.IsEmpty()) return;
    CListExUI* list = NameList();
    if (!list) return;
    // Loading selects nothing: until the user picks a macro there is none to change.
    EnableMacroControls(list->GetCurSel() >= 0);
    const CDuiString path = profile_paths::InFolder(m_folder, L"macro.config");
    const Json::Value config = m_json.LoadJsonFile(path.GetData());
    const Json::Value& info = config.isObject() ? config["MacroInfo"] : Json::Value::nullSingleton();
    if (!info.isArray()) return;
    for (const Json::Value& entry : info) {
        auto* row = new CListTextElementUI();
        row->SetFixedHeight(30);
        list->Add(row);
        const CDuiString name = Utf8ToDuiString(jsonread::String(entry, "MacroName"));
        row->SetText(0, name.GetData());
        m_names.push_back(name);
        row->SetUserData(Utf8ToDuiString(jsonread::String(entry, "Guid")).GetData());
    }
}

// -1 when the list is missing or empty; otherwise the list's current selection.
int CMacroControlUI::GetSelectedMacroIndex() {
    CListExUI* list = NameList();
    if (!list || list->GetCount() == 0) return -1;
    return list->GetCurSel();
}

Json::Value CMacroControlUI::ReadConfig() {
    const CDuiString path = profile_paths::InFolder(m_folder, L"macro.config");
    Json::Value config = m_json.LoadJsonFile(path.GetData());
    if (!config.isObject()) config = Json::Value(Json::objectValue);
    if (!config["MacroInfo"].isArray()) config["MacroInfo"] = Json::Value(Json::arrayValue);
    // The rows are the list; entries the file lacks (or holds in a wrong shape) come from them.
    if (CListExUI* list = NameList()) {
        Json::Value& info = config["MacroInfo"];
        for (int i = 0; i < list->GetCount(); ++i) {
            const Json::ArrayIndex at = static_cast<Json::ArrayIndex>(i);
            // An object already at index i is kept. For example, a file with 2 entries and a list
            // with 3 rows gets entry 2 built from row 2. Entries past the last row stay as the
            // file had them.
            if (at < info.size() && info[at].isObject()) continue;
            auto* row = static_cast<CListTextElementUI*>(list->GetItemAt(i)->GetInterface(DUI_CTR_LISTTEXTELEMENT));
            Json::Value entry(Json::objectValue);
            entry["MacroName"] = WideToUtf8(row ? row->GetText(0).GetData() : L"");
            entry["Guid"] = WideToUtf8(list->GetItemAt(i)->GetUserData().GetData());
            info[at] = entry;
        }
    }
    return config;
}

bool CMacroControlUI::WriteConfig(const Json::Value& config) {
    const CDuiString path = profile_paths::InFolder(m_folder, L"macro.config");
    const std::filesystem::path file = profile_value::ToFsPath(path);
    std::error_code ec;
    // A list that cannot be read is moved out of the way, never overwritten.
    if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > 0 &&
        m_json.LoadJsonFile(path.GetData()).isNull()) {
        std::filesystem::path keptAs;
        if (!profile_value::KeepAside(file, keptAs)) {
            OutputDebugStringW(L"macro: macro.config cannot be read nor kept aside; not written\n");
            user_notices::NoteFailedSave();
            m_told.Tell(L"file_left_text", path);
            return false;
        }
        OutputDebugStringW((L"macro: unreadable macro.config kept as " + keptAs.wstring() + L"\n").c_str());
        user_notices::Post(L"file_kept_text", {user_notices::ShownPath(file), user_notices::ShownPath(keptAs)});
    }
    // A failed write is traced, counted as a failed save and told through m_told. After a good
    // write, m_told forgets this path.
    const int error = m_json.WriteJsonFile(path.GetData(), config);
    if (error != 0) {
        OutputDebugStringW((L"macro: writing macro.config failed, error " + std::to_wstring(error) + L"\n").c_str());
        user_notices::NoteFailedSave();
        m_told.Tell(L"macro_list_save_erro_text", path);
        return false;
    }
    m_told.Forget(path);
    return true;
}

CDuiString CMacroControlUI::NewGuid(const Json::Value& config) {
    // Tries the timestamp name first and then base_1, base_2 and so on. A candidate is rejected if
    // a config entry already has it or its .mac file already exists. The loop has no bound and
    // ends at the first free name.
    const std::wstring base = Utf8ToWide(m_json.MakeTimestampName().c_str());
    std::wstring guid = base;
    for (int n = 1;; ++n) {
        bool taken = false;
        for (const Json::Value& e : config["MacroInfo"])
            if (Utf8ToWide(jsonread::String(e, "Guid").c_str()) == guid) taken = true;
        std::error_code ec;
        if (!taken && !std::filesystem::exists(profile_value::ToFsPath(MacroFilePath(guid.c_str())), ec))
            return CDuiString(guid.c_str());
        guid = base + L"_" + std::to_wstring(n);
    }
}

CDuiString CMacroControlUI::AddEntry(const CDuiString& name) {
    CListExUI* list = NameList();
    if (!list) return CDuiString();
    const int count = list->GetCount();
    // No entry is added at kMaxMacros. The config is written before the row is added, so a failed
    // write leaves the list as it was.
    if (count >= kMaxMacros) return CDuiString();
    list->InitListCtrl();
    Json::Value config = ReadConfig();
    const CDuiString guid = NewGuid(config);
    Json::Value entry(Json::objectValue);
    entry["MacroName"] = WideToUtf8(name.GetData());
    entry["Guid"] = WideToUtf8(guid.GetData());
    // Written at index count, the position the new row takes, so config order keeps matching row
    // order.
    config["MacroInfo"][static_cast<Json::ArrayIndex>(count)] = entry;
    if (!WriteConfig(config)) return CDuiString();
    auto* row = new CListTextElementUI();
    row->SetFixedHeight(30);
    list->Add(row);
    row->SetText(0, name.GetData());
    row->SetUserData(guid.GetData());
    // The new row is selected. The name is returned on success and an empty string on any refusal
    // or failure.
    list->SelectItem(count, false, true);
    return name;
}

CDuiString CMacroControlUI::AddMacro() {
    CListExUI* list = NameList();
    if (!list || list->GetCount() >= kMaxMacros) return CDuiString();
    auto taken = [&](const std::wstring& name) {
        for (int i = 0; i < list->GetCount(); ++i) {
            auto* row = static_cast<CListTextElementUI*>(list->GetItemAt(i)->GetInterface(DUI_CTR_LISTTEXTELEMENT));
            if (row && lstrcmpiW(row->GetText(0).GetData(), name.c_str()) == 0) return true;
        }
        return false;
    };
    // Takes the first "macro_N" that no row has, compared without case. With macro_1 and macro_2
    // present, it picks macro_3.
    int n = 1;
    std::wstring name = L"macro_1";
    while (taken(name)) name = L"macro_" + std::to_wstring(++n);
    return AddEntry(name.c_str());
}

CDuiString CMacroControlUI::RenameMacro(int& index) {
    // Results: index -1 with an empty string when nothing is selected or the save fails; index -1
    // with "IsEmpty" for a blank name; a set index with an empty string when the name is taken;
    // otherwise the new name.
    index = -1;
    CListExUI* list = NameList();
    const int s = list ? list->GetCurSel() : -1;
    if (s < 0) return CDuiString();
    CControlUI* edit = FindSubControl(L"macro_edit_macroname");
    const CDuiString name = edit ? edit->GetText() : CDuiString();
    if (IsBlankText(name)) return CDuiString(L"IsEmpty");
    index = s;
    // The selected row is compared too, so renaming a macro to its own name, in any case, counts
    // as taken.
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* row = static_cast<CListTextElementUI*>(list->GetItemAt(i)->GetInterface(DUI_CTR_LISTTEXTELEMENT));
        if (row && lstrcmpiW(row->GetText(0).GetData(), name.GetData()) == 0) return CDuiString();
    }
    Json::Value config = ReadConfig();
    config["MacroInfo"][static_cast<Json::ArrayIndex>(s)]["MacroName"] = WideToUtf8(name.GetData());
    if (!WriteConfig(config)) {
        // Not a taken name: the list could not be saved, and that is told on its own.
        index = -1;
        return CDuiString();
    }
    auto* row = static_cast<CListTextElementUI*>(list->GetItemAt(s)->GetInterface(DUI_CTR_LISTTEXTELEMENT));
    if (row) row->SetText(0, name.GetData());
    if (edit) edit->SetText(name);
    return name;
}

void CMacroControlUI::EnableMacroControls(bool enable) {
    for (const wchar_t* name : kMacroControls)
        if (CControlUI* c = FindSubControl(name)) c->SetEnabled(enable);
    // Rows recorded with no macro shown could never be saved: Record waits for a macro, and says so.
    if (CControlUI* record = FindSubControl(L"macro_btn_starredio")) {
        record->SetEnabled(enable);
        record->SetToolTip(enable ? L"" : L"macro_record_needs_macro_text");
    }
}

int CMacroControlUI::DeleteMacro() {
    CListExUI* list = NameList();
    if (!list || list->GetCount() == 0) return -1;
    const int s = list->GetCurSel();
    if (s < 0) return -1;
    Json::Value config = ReadConfig();
    Json::Value& info = config["MacroInfo"];
    Json::Value removed;
    // The config is written before anything else changes. If that write fails, the row, the file
    // and the actions all stay.
    info.removeIndex(static_cast<Json::ArrayIndex>(s), &removed);
    if (!WriteConfig(config)) return -1;
    const CDuiString guid = list->GetItemAt(s)->GetUserData();
    if (IsPlainName(guid)) {
        const std::filesystem::path file = profile_value::ToFsPath(MacroFilePath(guid));
        std::error_code ec;
        // A file already gone is no failure; one that stays is traced and left.
        if (!std::filesystem::remove(file, ec) && std::filesystem::exists(file, ec))
            OutputDebugStringW((L"macro: cannot remove " + file.wstring() + L"\n").c_str());
    }
    list->RemoveAt(s);
    // The shown actions belong to the deleted macro and are dropped without being saved.
    if (CListUI* actions = ActionList()) actions->RemoveAll();
    CControlUI* edit = FindSubControl(L"macro_edit_macroname");
    if (list->GetCount() == 0) {
        EnableMacroControls(false);
        if (edit) edit->SetText(L"");
        return s;
    }
    // Row 0 is shown with its own actions.
    list->SelectItem(0, false, false);
    LoadSelectedMacro();
    return s;
}

void CMacroControlUI::LoadSelectedMacro() {
    CListExUI* list = NameList();
    CListUI* actions = ActionList();
    CControlUI* edit = FindSubControl(L"macro_edit_macroname");
    const int s = list ? list->GetCurSel() : -1;
    if (s < 0) {
        // With nothing selected, the name edit is set to a single space and editing is disabled.
        if (edit) edit->SetText(L" ");
        if (actions) actions->RemoveAll();
        EnableMacroControls(false);
        return;
    }
    const CDuiString guid = list->GetItemAt(s)->GetUserData();
    // An empty Guid returns at once, leaving the actions and controls as they were.
    if (guid.IsEmpty()) return;
    EnableMacroControls(true);
    if (IsPlainName(guid)) {
        LoadMacroFile(MacroFilePath(guid));
    } else {
        OutputDebugStringW(L"macro: a Guid that is no plain file name is not read\n");
        if (actions) actions->RemoveAll();
    }
    // The name edit is filled from the config entry at the row's index, not from the row's own
    // text.
    const CDuiString path = profile_paths::InFolder(m_folder, L"macro.config");
    const Json::Value config = m_json.LoadJsonFile(path.GetData());
    const Json::Value& info = config.isObject() ? config["MacroInfo"] : Json::Value::nullSingleton();
    std::string name;
    if (info.isArray() && static_cast<Json::ArrayIndex>(s) < info.size())
        name = jsonread::String(info[static_cast<Json::ArrayIndex>(s)], "MacroName");
    if (edit) edit->SetText(Utf8ToDuiString(name));
}

bool CMacroControlUI::LoadMacroFile(const CDuiString& path) {
    CListUI* actions = ActionList();
    if (!actions) return false;
    // The list is cleared first. A missing or malformed file then leaves it empty and still counts
    // as loaded; false means only that the action list is missing.
    actions->RemoveAll();
    const Json::Value doc = m_json.LoadJsonFile(path.GetData());
    if (doc.isNull()) return true;
    const Json::Value& events = doc.isObject() ? doc["Events"] : Json::Value::nullSingleton();
    if (!events.isArray()) return true;
    for (const Json::Value& e : events) BuildActionRow(e, -1);
    return true;
}

// Changes only Delay in the row's stored event, keeping its other members, and sets the delay
// edit, the third child, to the shown value.
void CMacroControlUI::SetRowDelay(CListContainerElementUI* row, const Json::Value& delay, int shown) {
    Json::Value e;
    ParseJsonText(WideToUtf8(row->GetUserData().GetData()), e);
    if (!e.isObject()) e = Json::Value(Json::objectValue);
    e["Delay"] = delay;
    row->SetUserData(Utf8ToDuiString(Styled(e)).GetData());
    if (row->GetCount() >= 3) row->GetItemAt(2)->SetText(Decimal(shown));
}

CListContainerElementUI* CMacroControlUI::BuildActionRow(const Json::Value& event, int index) {
    CListUI* actions = ActionList();
    if (!actions) return nullptr;
    auto* row = new CListContainerElementUI();
    row->SetName(L"macro_action");
    row->SetFixedHeight(30);
    row->SetChildVAlign(DT_VCENTER);
    // An index out of range, including -1, appends the row.
    if (index < 0 || index >= actions->GetCount()) {
        actions->Add(row);
    } else {
        actions->AddAt(row, index);
    }
    auto* name = new CLabelUI();
    auto* direction = new CLabelUI();
    auto* delay = new CEditUI();
    // The order name, direction, delay is relied on elsewhere: the delay edit is always looked up
    // as child 2.
    row->Add(name);
    row->Add(direction);
    row->Add(delay);
    // Members of a wrong type read as empty or 0; the event itself stays the row's model.
    const Json::Value& e = event.isObject() ? event : Json::Value::nullSingleton();
    const std::string action = jsonread::String(e, "Action");
    const long long button = jsonread::Int(e, "Button");
    const long long type = jsonread::Int(e, "Type");
    const bool down = action == "down";
    direction->SetAttribute(L"style", down ? L"macro_label_down_style" : L"macro_label_up_style");
    name->SetResourceText(true);
    switch (type) {
    case 10:
        name->SetAttribute(L"style", L"macro_label_keyboard_style");
        // Type 10 matches keyboard rows from 8 on by p2. Type 9, below, matches rows 0 to 7 by p1.
        // These are the same fields RecordKey uses to pick Type and Button. A button with no match
        // leaves the name empty.
        for (int r = 8; r < KeyboardKeyCount; ++r) {
            const KeyAssignment& k = KeyboardKeys[r].key;
            if (k.kind == 0x20 && k.p1 == 0 && k.p2 == button) {
                name->SetText(KeyNameTable[KeyboardNameBase + r]);
                break;
            }
        }
        break;
    case 9:
        name->SetAttribute(L"style", L"macro_label_keyboard_style");
        for (int r = 0; r < 8; ++r) {
            const KeyAssignment& k = KeyboardKeys[r].key;
            if (k.kind == 0x20 && k.p2 == 0 && k.p1 == button) {
                name->SetText(KeyNameTable[KeyboardNameBase + r]);
                break;
            }
        }
        break;
    case 1:
        name->SetAttribute(L"style", L"macro_label_mouse_style");
        for (int r = 0; r <= MouseMessageKeyCount - 6; ++r) {
            if (MouseMessageKeys[r].key.p1 == button) {
                name->SetText(KeyNameTable[64 + r]);
                break;
            }
        }
        break;
    case 4:
    case 5: {
        name->SetAttribute(L"style", L"macro_label_mouse_style");
        // Types 4 and 5 are moves. Down adds 0x80 to match the table's p2, and Button is the move
        // amount, shown in the direction label.
        const int p2 = static_cast<int>(type) + (down ? 0x80 : 0);
        for (int r = MouseMessageKeyCount - 5; r <= MouseMessageKeyCount - 2; ++r) {
            if (MouseMessageKeys[r].key.p2 == p2) {
                name->SetText(KeyNameTable[64 + r]);
                break;
            }
        }
        direction->SetAttribute(L"style", L"macro_label_text_style");
        direction->SetText(Decimal(button));
        break;
    }
    case 2:
    case 3:
        name->SetAttribute(L"style", L"macro_label_mouse_style");
        direction->SetAttribute(L"style", L"macro_label_text_style");
        break;
    default:
        break;
    }
    delay->SetName(L"macro_delay");
    delay->SetAttribute(L"style", L"macro_label_text_style");
    delay->SetBkColor(0xFF444444);
    delay->SetFixedHeight(25);
    delay->SetMaxChar(6);
    delay->SetNumberOnly(true);
    delay->SetMinValue(0);
    delay->SetMaxValue(65535);
    // The edit shows the delay clamped for display. The stored event is written unchanged, so the
    // delay stays in its original form until the next save.
    delay->SetText(Decimal(ShownDelay(e.isObject() ? e["Delay"] : Json::Value())));
    row->SetUserData(Utf8ToDuiString(Styled(event)).GetData());
    return row;
}

bool CMacroControlUI::SaveCurrentMacro() {
    CListExUI* list = NameList();
    const int s = list ? list->GetCurSel() : -1;
    // Nothing selected and an empty Guid both count as nothing to save; a Guid that is not a plain
    // name counts as a failure.
    if (s < 0) return true;
    const CDuiString guid = list->GetItemAt(s)->GetUserData();
    if (guid.IsEmpty()) return true;
    if (!IsPlainName(guid)) {
        OutputDebugStringW(L"macro: a Guid that is no plain file name is not written\n");
        return false;
    }
    return WriteMacroFile(MacroFilePath(guid));
}

bool CMacroControlUI::WriteMacroFile(const CDuiString& path) {
    CListExUI* list = NameList();
    CListUI* actions = ActionList();
    const int s = list ? list->GetCurSel() : -1;
    if (s < 0 || !actions) return true;
    auto* nameRow = static_cast<CListTextElementUI*>(list->GetItemAt(s)->GetInterface(DUI_CTR_LISTTEXTELEMENT));
    const CDuiString guid = list->GetItemAt(s)->GetUserData();
    if (guid.IsEmpty()) return true;
    Json::Value doc(Json::objectValue);
    doc["MacroName"] = WideToUtf8(nameRow ? nameRow->GetText(0).GetData() : L"");
    doc["Guid"] = WideToUtf8(guid.GetData());
    std::vector<std::string> rowTexts;
    for (int i = 0; i < actions->GetCount(); ++i) {
        auto* row = static_cast<CListContainerElementUI*>(actions->GetItemAt(i));
        CControlUI* edit = row->GetCount() >= 3 ? row->GetItemAt(2) : nullptr;
        std::wstring t = edit ? edit->GetText().GetData() : L"";
        // An empty delay edit is saved as 0 and the edit is set to show it.
        if (t.empty()) {
            t = L"0";
            if (edit) edit->SetText(L"0");
        }
        // Text delays are clamped to 0 to 65535 and saved as strings. For example, "70000" saves
        // as "65535" and "-5" as "0".
        const long long d = std::clamp<long long>(ReadSigned(t), 0, 65535);
        Json::Value e;
        ParseJsonText(WideToUtf8(row->GetUserData().GetData()), e);
        if (!e.isObject()) e = Json::Value(Json::objectValue);
        e["Delay"] = std::to_string(d);
        // With no action rows, Events is never created; IsValidMacroDocument accepts a document
        // without Events.
        doc["Events"][static_cast<Json::ArrayIndex>(i)] = e;
        rowTexts.push_back(Styled(e));
    }
    doc["Version"] = 64;
    const int error = m_json.WriteJsonFile(path.GetData(), doc);
    if (error != 0) {
        OutputDebugStringW((L"macro: writing " + std::wstring(path.GetData()) + L" failed, error " +
                            std::to_wstring(error) + L"\n").c_str());
        user_notices::NoteFailedSave();
        m_told.Tell(L"macro_save_erro_text", path);
        return false;
    }
    m_told.Forget(path);
    // The rows take the saved events only after the write succeeds. On failure they keep their
    // previous events.
    for (int i = 0; i < actions->GetCount(); ++i)
        actions->GetItemAt(i)->SetUserData(Utf8ToDuiString(rowTexts[static_cast<std::size_t>(i)]).GetData());
    return true;
}

bool CMacroControlUI::IsValidMacroDocument(const Json::Value& doc) {
    if (!doc.isObject()) return false;
    if (!doc.isMember("Events")) return true;
    const Json::Value& events = doc["Events"];
    // The document must be an object. Events, if present, must be an array of at most kMaxActions
    // objects with numeric Type and Button and a Delay that is a string or number.
    if (!events.isArray() || events.size() > static_cast<Json::ArrayIndex>(kMaxActions)) return false;
    for (const Json::Value& e : events) {
        if (!e.isObject() || !IsNumber(e["Type"]) || !IsNumber(e["Button"])) return false;
        if (e.isMember("Delay") && !e["Delay"].isString() && !IsNumber(e["Delay"])) return false;
    }
    return true;
}

bool CMacroControlUI::CopyWhole(const CDuiString& from, const CDuiString& to, bool checkMacro) {
    const std::string source = Win32ResolvePath(from.GetData());
    const std::string target = Win32ResolvePath(to.GetData());
    std::string bytes;
    std::error_code ec;
    const bool present = std::filesystem::exists(source, ec);
    // A missing source is not an error here. Its bytes stay empty, so an export writes an empty
    // file unless checkMacro asks for a valid macro.
    if (present && !Win32ReadFileWhole(source, &bytes, kMaxJsonFileBytes)) {
        OutputDebugStringW((L"macro: cannot read " + std::wstring(from.GetData()) + L"\n").c_str());
        return false;
    }
    if (checkMacro) {
        Json::Value doc;
        if (!present || !ParseJsonText(bytes, doc) || !IsValidMacroDocument(doc)) {
            OutputDebugStringW((L"macro: " + std::wstring(from.GetData()) + L" is no macro file\n").c_str());
            return false;
        }
    }
    // Onto itself: nothing to do. A macro never saved has no file: its copy is empty.
    if (source == target || (present && std::filesystem::equivalent(source, target, ec))) return true;
    if (!Win32WriteFileAtomic(target, bytes)) {
        OutputDebugStringW((L"macro: cannot write " + std::wstring(to.GetData()) + L"\n").c_str());
        return false;
    }
    return true;
}

bool CMacroControlUI::ExportMacro(const CDuiString& path) {
    CListExUI* list = NameList();
    const int s = list ? list->GetCurSel() : -1;
    if (path.IsEmpty() || s < 0) return false;
    const CDuiString guid = list->GetItemAt(s)->GetUserData();
    if (!IsPlainName(guid)) return false;
    // Exports the saved file as it is, without checking it, so edits that were never saved are not
    // included.
    return CopyWhole(MacroFilePath(guid), path, false);
}

CDuiString CMacroControlUI::ImportMacro(const CDuiString& path) {
    if (path.IsEmpty()) return CDuiString();
    CListExUI* list = NameList();
    if (!list || list->GetCount() >= kMaxMacros) return CDuiString();
    // Checked before anything changes, and copied from the bytes checked.
    const std::string source = Win32ResolvePath(path.GetData());
    std::string bytes;
    Json::Value doc;
    if (!Win32ReadFileWhole(source, &bytes, kMaxJsonFileBytes) || !ParseJsonText(bytes, doc) ||
        !IsValidMacroDocument(doc)) {
        OutputDebugStringW((L"macro: " + std::wstring(path.GetData()) + L" is no macro file\n").c_str());
        return CDuiString();
    }
    // Kept for AddImportedMacroEntry, which names the entry after this file.
    m_importPath = path;
    const CDuiString added = AddImportedMacroEntry();
    if (added.IsEmpty()) return CDuiString();
    // AddEntry appends, so the imported macro is the last row.
    const int s = list->GetCount() - 1;
    const CDuiString guid = list->GetItemAt(s)->GetUserData();
    if (!Win32WriteFileAtomic(Win32ResolvePath(MacroFilePath(guid).GetData()), bytes)) {
        // The entry is taken back: list and file as before.
        OutputDebugStringW(L"macro: the imported file could not be written; import undone\n");
        Json::Value config = ReadConfig();
        Json::Value removed;
        config["MacroInfo"].removeIndex(static_cast<Json::ArrayIndex>(s), &removed);
        list->RemoveAt(s);
        // The config result is not checked here. The import is reported as failed whether or not
        // this write succeeds.
        WriteConfig(config);
        return CDuiString();
    }
    LoadSelectedMacro();
    return added;
}

CDuiString CMacroControlUI::AddImportedMacroEntry() {
    CListExUI* list = NameList();
    if (!list) return CDuiString();
    // Named after the imported file; a name taken (any case) gets "_1", "_2" ... appended.
    std::wstring name = m_json.GetFileBaseName(m_importPath.GetData()).GetData();
    auto taken = [&](const std::wstring& candidate) {
        for (int i = 0; i < list->GetCount(); ++i) {
            auto* row = static_cast<CListTextElementUI*>(list->GetItemAt(i)->GetInterface(DUI_CTR_LISTTEXTELEMENT));
            if (row && lstrcmpiW(row->GetText(0).GetData(), candidate.c_str()) == 0) return true;
        }
        return false;
    };
    // Suffixes pile up instead of replacing each other. If "mine" and "mine_1" are both taken, the
    // result is "mine_1_2".
    for (int n = 1; taken(name); ++n) name += L"_" + std::to_wstring(n);
    return AddEntry(name.c_str());
}

void CMacroControlUI::MoveAction(int from, int to) {
    CListUI* actions = ActionList();
    const Json::Value none;
    Json::Value e;
    // The row is rebuilt from its stored event, so its delay edit shows the stored Delay. The
    // target index counts rows after the removal, so a target equal to the new count appends.
    ParseJsonText(WideToUtf8(actions->GetItemAt(from)->GetUserData().GetData()), e);
    actions->RemoveAt(from);
    BuildActionRow(e, to);
    actions->SelectItem(to, false, false);
}

void CMacroControlUI::MoveActionToTop() {
    CListUI* a = ActionList();
    const int s = a ? a->GetCurSel() : -1;
    if (s <= 0) return;
    MoveAction(s, 0);
    a->HomeUp();
}

void CMacroControlUI::MoveActionToBottom() {
    CListUI* a = ActionList();
    const int s = a ? a->GetCurSel() : -1;
    if (s < 0 || s == a->GetCount() - 1) return;
    MoveAction(s, a->GetCount() - 1);
    a->EndDown();
}

void CMacroControlUI::MoveActionUp() {
    CListUI* a = ActionList();
    const int s = a ? a->GetCurSel() : -1;
    if (s <= 0) return;
    const int n = a->GetCount();
    MoveAction(s, s - 1);
    // Keeps a row below the moved one in view. For example, with 10 rows and s = 6, 11 >= 10
    // scrolls to the end.
    if (s + 5 >= n) {
        a->EndDown();
    } else {
        a->EnsureVisible(s + 5);
    }
}

void CMacroControlUI::MoveActionDown() {
    CListUI* a = ActionList();
    const int s = a ? a->GetCurSel() : -1;
    if (s < 0 || s == a->GetCount() - 1) return;
    const int n = a->GetCount();
    MoveAction(s, s + 1);
    if (s + 7 >= n) {
        a->EndDown();
    } else {
        a->EnsureVisible(s + 7);
    }
}

void CMacroControlUI::DeleteAction() {
    CListUI* a = ActionList();
    const int s = a ? a->GetCurSel() : -1;
    if (s >= 0) a->RemoveAt(s);
}

void CMacroControlUI::DeleteAllActions() {
    CListUI* a = ActionList();
    if (!a) return;
    a->RemoveAll();
    // Also clears the selection, so AddRecordedRow's before and after operations have nothing to
    // anchor to.
    a->SelectItem(-1, false, false);
}

Json::Value CMacroControlUI::GetActionEvent(int row) {
    CListUI* a = ActionList();
    Json::Value e;
    // A null value when the list is missing or the row is out of range.
    if (a && row >= 0 && row < a->GetCount()) ParseJsonText(WideToUtf8(a->GetItemAt(row)->GetUserData().GetData()), e);
    return e;
}

// ---- recording ----

void CMacroControlUI::StartRecord(MacroRecordMode recordMode) {
    m_recordMode = recordMode;
    m_lastTick = GetTickCount();
    // Fixed-delay mode reads its delay once, when recording starts.
    if (recordMode == 2) ReadFixedDelay();
    // A key held when a recording starts is recorded, whatever the last recording saw.
    for (auto& m : g_keyMemory) m = {0, 0};
    for (auto& m : g_mouseMemory) m = {0, 0};
    // Editing stays locked until StopRecord.
    SetEditingEnabled(false);
}

void CMacroControlUI::StopRecord() { SetEditingEnabled(true); }

void CMacroControlUI::SetEditingEnabled(bool enabled) {
    // While recording, both lists ignore the mouse and the edit controls are disabled; Start is
    // hidden and Stop is shown.
    for (const wchar_t* name : {L"macro_name_tab", L"macro_action_list"}) {
        CControlUI* c = FindSubControl(name);
        if (!c) continue;
        c->SetMouseEnabled(enabled);
        if (auto* container = static_cast<CContainerUI*>(c->GetInterface(DUI_CTR_CONTAINER)))
            container->SetMouseChildEnabled(enabled);
    }
    for (const wchar_t* name : {L"macro_tab_macroaction_edit", L"macro_tab_macrodelay_edit"})
        if (CControlUI* c = FindSubControl(name)) c->SetEnabled(enabled);
    if (CControlUI* c = FindSubControl(L"macro_btn_starredio")) c->SetVisible(enabled);
    if (CControlUI* c = FindSubControl(L"macro_btn_stopredio")) c->SetVisible(!enabled);
}

bool CMacroControlUI::IsFixedDelay() {
    CControlUI* c = FindSubControl(L"macro_check_time");
    auto* o = c ? static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
    return o && o->IsSelected();
}

void CMacroControlUI::ReadFixedDelay() {
    CControlUI* c = FindSubControl(L"macro_fixed_time_edit");
    if (!c) return;
    unsigned long v = std::wcstoul(c->GetText().GetData(), nullptr, 10);
    // An unchanged value returns without rewriting the edit. Otherwise the text is normalised and
    // clamped: "070" becomes "70" and "99999" becomes "65535". The caret moves to the end of the
    // text.
    if (v == static_cast<unsigned long>(m_fixedDelay)) return;
    if (v > 65535) v = 65535;
    const std::wstring text = std::to_wstring(v);
    c->SetText(text.c_str());
    if (auto* edit = static_cast<CEditUI*>(c->GetInterface(DUI_CTR_EDIT)))
        edit->SetSel(static_cast<long>(text.size()), static_cast<long>(text.size()));
    m_fixedDelay = static_cast<int>(v);
}

unsigned CMacroControlUI::TakeDelay() {
    // Mode 2 returns the fixed delay and mode 3 returns 0, neither touching the clock. Otherwise
    // it returns the milliseconds since the last call, capped at 65535; unsigned subtraction also
    // handles the tick count wrapping around.
    if (m_recordMode == 2) return static_cast<unsigned>(m_fixedDelay);
    if (m_recordMode == 3) return 0;
    const DWORD now = GetTickCount();
    const DWORD v = now - m_lastTick;
    m_lastTick = now;
    return v >= 65535 ? 65535 : v;
}

bool CMacroControlUI::OnStopButton(POINT pt) {
    CControlUI* stop = FindSubControl(L"macro_btn_stopredio");
    if (!stop || !GetManager()) return false;
    RECT rc = stop->GetPos();
    POINT origin{0, 0};
    // Hook points are in screen coordinates, so the button's client-area rectangle is moved by the
    // window's screen origin before the test.
    if (HWND hwnd = GetManager()->GetPaintWindow()) ClientToScreen(hwnd, &origin);
    rc.left += origin.x;
    rc.right += origin.x;
    rc.top += origin.y;
    rc.bottom += origin.y;
    return PtInRect(&rc, pt) != FALSE;
}

void CMacroControlUI::RecordKey(Operation op, WPARAM wParam, const KBDLLHOOKSTRUCT* record) {
    if (!record) return;
    CListUI* actions = ActionList();
    if (!actions) return;
    if (op == kReplace && actions->GetCurSel() < 0) return;
    const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
    const std::pair<DWORD, DWORD> key{record->scanCode, record->flags & LLKHF_EXTENDED};
    auto& memory = g_keyMemory[op];
    if (down) {
        // A down equal to the last down for this operation is auto-repeat and is dropped. An up
        // clears the memory only for that same key.
        if (key == memory) return;  // auto-repeat
        memory = key;
    } else if (key == memory) {
        memory = {0, 0};
    }
    // The key is looked up by scan code plus extended flag; a key with no table row is not
    // recorded.
    const int row = FindScanCodeRow(record->scanCode, (record->flags & LLKHF_EXTENDED) != 0);
    if (row < 0) return;
    const KeyAssignment& k = KeyboardKeys[row].key;
    Recorded r;
    r.event = Json::Value(Json::objectValue);
    r.event["Action"] = down ? "down" : "up";
    // A non-zero p2 gives Type 10 with Button p2, otherwise Type 9 with Button p1, matching the
    // lookups in BuildActionRow.
    r.event["Button"] = k.p2 != 0 ? k.p2 : k.p1;
    r.event["Type"] = k.p2 != 0 ? 10 : 9;
    r.name = KeyNameTable[KeyboardNameBase + row];
    r.keyboard = true;
    if (op == kReplace) {
        ReplaceRow(r);
    } else {
        AddRecordedRow(op, r);
    }
}

void CMacroControlUI::RecordMouse(Operation op, WPARAM message, const MOUSEHOOKSTRUCTEX* record) {
    if (!record) return;
    CListUI* actions = ActionList();
    if (!actions) return;
    if (op == kReplace && actions->GetCurSel() < 0) return;
    int row = -1;
    for (int r = 0; r < 6; ++r)
        if (MouseMessageKeys[r].key.id == message) row = r;
    const DWORD xbutton = record->mouseData >> 16;
    if (row < 0) {
        if (message != WM_XBUTTONDOWN && message != WM_XBUTTONUP) return;
        // X buttons map to their own table rows: XBUTTON2 to 6 and 7, XBUTTON1 to 8 and 9.
        if (xbutton == XBUTTON2) {
            row = message == WM_XBUTTONDOWN ? 6 : 7;
        } else if (xbutton == XBUTTON1) {
            row = message == WM_XBUTTONDOWN ? 8 : 9;
        } else {
            return;
        }
    }
    auto& memory = g_mouseMemory[op];
    const std::pair<UINT, DWORD> seen{static_cast<UINT>(message), row >= 6 ? xbutton : 0};
    // The same message, with the same X button, twice in a row is recorded once.
    if (seen == memory) return;
    memory = seen;
    // The memory is updated before this test, so a click on Stop is swallowed entirely and never
    // becomes a row.
    if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) && OnStopButton(record->pt)) return;
    const KeyAssignment& k = MouseMessageKeys[row].key;
    Recorded r;
    r.event = Json::Value(Json::objectValue);
    // Bit 0x80 of p2 marks a down. The rest of p2 is the event Type.
    r.event["Action"] = (k.p2 & 0x80) ? "down" : "up";
    r.event["Button"] = k.p1;
    r.event["Type"] = k.p2 & 0x7F;
    r.name = KeyNameTable[64 + row];
    if (op == kReplace) {
        ReplaceRow(r);
    } else {
        AddRecordedRow(op, r);
    }
}

void CMacroControlUI::AddRecordedRow(Operation op, const Recorded& r) {
    CListUI* actions = ActionList();
    const int count = actions->GetCount();
    if (count >= kMaxActions) return;
    const int s = actions->GetCurSel();
    if ((op == kBefore || op == kAfter) && s < 0) return;
    // Append goes after the last row, before goes at the selection, and after goes one past it.
    // Before and after need a selected row.
    const int index = op == kAppend ? count : op == kBefore ? s : s + 1;
    // Called for every row, including the first, so the clock restarts at each recorded event.
    const unsigned v = TakeDelay();
    const bool first = index == 0;
    Json::Value event = r.event;
    int shown = 0;
    // The first row gets the number 0 and later rows a placeholder. Each measured gap is written
    // into the row above, so an event's Delay is the wait after it: a down at 1000 ms and an up at
    // 1120 ms give the down row 120.
    if (first) {
        event["Delay"] = 0;
    } else if (m_recordMode == 2) {
        event["Delay"] = std::to_string(m_fixedDelay);
        shown = m_fixedDelay;
    } else {
        event["Delay"] = "0";
    }
    CListContainerElementUI* row = BuildActionRow(event, index);
    if (!row) return;
    if (row->GetCount() >= 3) row->GetItemAt(2)->SetText(Decimal(shown));
    // Inserting at s pushes the old selection to s + 1, which is selected again here.
    if (op == kBefore) actions->SelectItem(s + 1, true, false);
    if (!first && m_rowRecorded) {
        auto* above = static_cast<CListContainerElementUI*>(actions->GetItemAt(index - 1));
        SetRowDelay(above, Json::Value(std::to_string(v)), static_cast<int>(v));
    }
    m_rowRecorded = true;
    // Selected with focus, not activated: activation opens the row menu.
    if (op == kAppend) actions->SelectItem(actions->GetCount() - 1, true, false);
    if (op == kAfter) actions->SelectItem(s + 1, true, false);
    // A 50 ms one-shot timer scrolls the selection into view; DoEvent handles it.
    if (GetManager()) GetManager()->SetTimer(this, kScrollTimer, 50);
}

void CMacroControlUI::ReplaceRow(const Recorded& r) {
    CListUI* actions = ActionList();
    const int s = actions->GetCurSel();
    if (s < 0) return;
    auto* row = static_cast<CListContainerElementUI*>(actions->GetItemAt(s));
    Json::Value e;
    ParseJsonText(WideToUtf8(row->GetUserData().GetData()), e);
    if (!e.isObject()) e = Json::Value(Json::objectValue);
    // Keeps the row's Action and Delay and swaps in only Button and Type. The direction text is
    // cleared, so a move amount shown there is removed.
    e["Button"] = r.event["Button"];
    e["Type"] = r.event["Type"];
    if (row->GetCount() >= 3) {
        CControlUI* name = row->GetItemAt(0);
        CControlUI* direction = row->GetItemAt(1);
        name->SetAttribute(L"style", r.keyboard ? L"macro_label_keyboard_style" : L"macro_label_mouse_style");
        name->SetResourceText(true);
        name->SetText(r.name);
        direction->SetAttribute(L"style", jsonread::String(e, "Action") == "down" ? L"macro_label_down_style"
                                                                                  : L"macro_label_up_style");
        direction->SetText(L"");
    }
    row->SetUserData(Utf8ToDuiString(Styled(e)).GetData());
}

void CMacroControlUI::InsertMouseAction(UINT message, int subKind) {
    CListUI* actions = ActionList();
    if (!actions) return;
    Json::Value event(Json::objectValue);
    // Button messages in this range must match one of the first six table rows; double-click
    // messages match none and are ignored.
    if (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONUP) {
        int row = -1;
        for (int r = 0; r < 6; ++r)
            if (MouseMessageKeys[r].key.id == message) row = r;
        if (row < 0) return;
        const KeyAssignment& k = MouseMessageKeys[row].key;
        event["Action"] = (k.p2 & 0x80) ? "down" : "up";
        event["Button"] = k.p1;
        event["Type"] = 1;
    } else if (message == WM_XBUTTONDOWN || message == WM_XBUTTONUP) {
        event["Action"] = message == WM_XBUTTONDOWN ? "down" : "up";
        // subKind 0 takes the Button of MouseButtonKeys row 3; any other value takes row 4.
        event["Button"] = subKind == 0 ? MouseButtonKeys[3].key.p1 : MouseButtonKeys[4].key.p1;
        event["Type"] = 1;
    } else if (message == WM_MOUSEMOVE && subKind >= 0 && subKind <= 3) {
        static const wchar_t* const edits[] = {L"mouse_x_left_edit", L"mouse_x_right_edit",
                                               L"mouse_y_up_edit", L"mouse_y_down_edit"};
        CControlUI* edit = FindSubControl(edits[subKind]);
        // The amount comes from the edit picked by subKind and is clamped to 0 to 255. Even
        // subKinds are "down", and Type is 4 for x and 5 for y.
        const long long amount = std::clamp<long long>(ReadSigned(edit ? edit->GetText().GetData() : L""), 0, 255);
        event["Action"] = subKind % 2 == 0 ? "down" : "up";
        event["Button"] = static_cast<int>(amount);
        event["Type"] = subKind < 2 ? 4 : 5;
    } else {
        return;
    }
    event["Delay"] = std::to_string(m_fixedDelay);
    const int n = actions->GetCount();
    const int s = std::max(actions->GetCurSel(), 0);
    actions->SelectItem(-1, false, false);
    // Inserted after the selection, or after row 0 when nothing is selected. For example, 3 rows
    // and no selection give index 1; an empty list gives 0.
    const int index = n == 0 ? 0 : s + 1;
    if (!BuildActionRow(event, index)) return;
    actions->SelectItem(index, true, false);
    actions->LineDown();
}

void CMacroControlUI::DoEvent(TEventUI& event) {
    // Acts on the scroll timer once, killing it on its first tick. The event still goes on to the
    // base layout.
    if (event.Type == UIEVENT_TIMER && event.wParam == kScrollTimer) {
        if (GetManager()) GetManager()->KillTimer(this, kScrollTimer);
        if (CListUI* a = ActionList()) a->EnsureVisible(a->GetCurSel());
    }
    CHorizontalLayoutUI::DoEvent(event);
}
