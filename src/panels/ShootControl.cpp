/*
 * Keeps one recoil file per gun in the user folder and edits it one bullet at a time. Bullet b
 * owns the entries of the Events array from kEventsPerBullet * b: a press and release of the first
 * mouse key, an x and a y move, then two zero moves. InitControls makes sure each gun has a file,
 * copying a default in or setting an unreadable one aside. ReadBullet fills the edits from a file
 * and WriteBullet writes them back. Import and export copy whole files, and an import is taken
 * only when it passes IsValidShootDocument.
 */
#include "panels/ShootControl.h"

#include "device_io/ProfilePaths.h"
#include "device_io/ProfileValue.h"
#include "device_io/UserFile.h"
#include "device_io/UserNotices.h"
#include "panels/KeyCodeTables.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIManager.h"
#include "platform/dui/UIOption.h"
#include "platform/win32/files.h"
#include "platform/win32/text.h"
#include "platform/win32/trace.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

CORVANE_PANEL_CREATOR(CShootControlUI)

namespace {

// An edit's decimal value (optional sign, leading digits; none reads as 0), clamped.
int ReadClamped(const CDuiString& text, int lo, int hi) {
    // Leading blanks are skipped and digits stop at the first non-digit. The running value is
    // capped at 2^40 so long input cannot overflow before clamping: "-12ab" with 0..255 gives 0,
    // "999" gives 255.
    const wchar_t* p = text.GetData();
    while (*p == L' ' || *p == L'\t') ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') negative = *p++ == L'-';
    long long value = 0;
    while (*p >= L'0' && *p <= L'9') value = std::min<long long>(value * 10 + (*p++ - L'0'), 1LL << 40);
    return static_cast<int>(std::clamp<long long>(negative ? -value : value, lo, hi));
}

// Null when no control has the name or it is not an option.
COptionUI* Option(CContainerUI* panel, const std::wstring& name) {
    CControlUI* c = panel->FindSubControl(name.c_str());
    return c ? static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
}

Json::Value MakeEvent(const char* action, int button, int type, int delay) {
    Json::Value e(Json::objectValue);
    e["Action"] = action;
    e["Button"] = button;
    e["Type"] = type;
    e["Delay"] = delay;
    return e;
}

bool IsInteger(const Json::Value& v) { return v.isInt() || v.isUInt() || v.isInt64() || v.isUInt64(); }

// What a user file holds, as far as keeping or replacing it goes. A missing file and an empty
// one alike hold nothing of the user's to keep.
enum class FileState { Nothing, Usable, Unreadable, NotAFile };

// not_found is tested first, so a missing file is Nothing whatever ec holds. A zero-size file is
// Nothing only when the size query succeeded; otherwise it is parsed.
FileState Inspect(const JsonFileHelper& json, const CDuiString& path, Json::Value& doc) {
    const std::filesystem::path file = profile_value::ToFsPath(path);
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found) return FileState::Nothing;
    if (ec) return FileState::Unreadable;
    if (!std::filesystem::is_regular_file(status)) return FileState::NotAFile;
    if (std::filesystem::file_size(file, ec) == 0 && !ec) return FileState::Nothing;
    doc = json.LoadJsonFile(path.GetData());
    // Any root that is not a JSON object counts as Unreadable.
    return doc.isObject() ? FileState::Usable : FileState::Unreadable;
}

}  // namespace

CShootControlUI::~CShootControlUI() = default;

CControlUI* CShootControlUI::CreateControl() { return new CShootControlUI(); }

CDuiString CShootControlUI::GetShootFilePath(int gun) const {
    return profile_paths::InFolder(m_userFolder, (L"ShootData_" + std::to_wstring(gun) + L".Shoot").c_str());
}

void CShootControlUI::InitControls() {
    // A file found usable is left as it is.
    for (int gun = 0; gun < kGunCount; ++gun) {
        const CDuiString path = GetShootFilePath(gun);
        Json::Value doc;
        switch (Inspect(m_json, path, doc)) {
        case FileState::Usable:
            break;
        case FileState::Nothing:
            CopyDefaultShootFile(gun);
            break;
        case FileState::Unreadable:
            // The user's patterns may still be in there: the file is kept under a new name
            // before the default takes its place, or left alone when it cannot be moved.
            if (user_file::SetAside(path) == user_file::Aside::Kept) CopyDefaultShootFile(gun);
            break;
        case FileState::NotAFile:
            // Whatever the result of setting it aside, no default is copied over something that is
            // not a regular file.
            user_file::SetAside(path);
            break;
        }
    }
}

void CShootControlUI::SelectGun(int gun) {
    for (int n = 0; n < kGunCount; ++n)
        if (COptionUI* o = Option(this, L"shoot_gun_op_" + std::to_wstring(n))) o->Selected(false, false);
    m_gun = std::clamp(gun, 0, kGunCount - 1);
    if (COptionUI* o = Option(this, L"shoot_gun_op_" + std::to_wstring(m_gun))) o->Selected(true, false);
    if (CControlUI* c = FindSubControl(L"shoot_image_display_switch"))
        if (auto* tab = static_cast<CTabLayoutUI*>(c->GetInterface(DUI_CTR_TABLAYOUT))) tab->SelectItem(m_gun);
}

void CShootControlUI::SelectBullet(int bullet) {
    for (int n = 0; n < kBulletCount; ++n)
        if (COptionUI* o = Option(this, L"bullet_op_" + std::to_wstring(n))) o->Selected(false, false);
    m_bullet = std::clamp(bullet, 0, kBulletCount - 1);
    if (COptionUI* o = Option(this, L"bullet_op_" + std::to_wstring(m_bullet))) o->Selected(true, false);
    // The label counts from one: bullet 0 shows 1.
    if (CControlUI* label = FindSubControl(L"bullet_select_index"))
        label->SetText(std::to_wstring(m_bullet + 1).c_str());
    LoadGun();
}

void CShootControlUI::ShowDirection(bool x, bool selected) {
    COptionUI* o = Option(this, x ? L"bullet_x_check" : L"bullet_y_check");
    if (!o) return;
    o->Selected(selected, false);
    if (x) {
        // The text is a text key chosen from the check's state: a selected x check means a move to
        // the left.
        o->SetText(selected ? L"mouse_move_to_left_text" : L"mouse_move_to_right_text");
    } else {
        o->SetText(selected ? L"mouse_move_to_up_text" : L"mouse_move_to_down_text");
    }
}

void CShootControlUI::ReadBullet(int gun, int bullet) {
    if (bullet < 0 || bullet >= kBulletCount) return;
    const Json::Value doc = m_json.LoadJsonFile(GetShootFilePath(gun).GetData());
    // A missing or unparsable file, or a document without Events, leaves every entry empty instead
    // of failing.
    const Json::Value& events = doc.isObject() ? doc["Events"] : Json::Value::nullSingleton();
    auto entry = [&](int i) -> const Json::Value& {
        static const Json::Value none;
        if (!events.isArray() || i >= static_cast<int>(events.size()) || !events[i].isObject()) return none;
        return events[i];
    };
    // Entries +2 and +3 of a bullet are the x and y moves that WriteBullet writes.
    const Json::Value& xe = entry(kEventsPerBullet * bullet + 2);
    const Json::Value& ye = entry(kEventsPerBullet * bullet + 3);
    const std::string xAction = jsonread::String(xe, "Action");
    const std::string yAction = jsonread::String(ye, "Action");
    // An Action of "down", compared without regard to case, selects the check; anything else, a
    // missing Action included, clears it.
    ShowDirection(true, lstrcmpiW(Utf8ToWide(xAction.c_str()).c_str(), L"down") == 0);
    ShowDirection(false, lstrcmpiW(Utf8ToWide(yAction.c_str()).c_str(), L"down") == 0);
    if (CControlUI* c = FindSubControl(L"bullet_x_eidt")) c->SetText(std::to_wstring(jsonread::Int(xe, "Button")).c_str());
    if (CControlUI* c = FindSubControl(L"bullet_y_eidt")) c->SetText(std::to_wstring(jsonread::Int(ye, "Button")).c_str());
    // The delay shown is the y move's Delay, the one WriteBullet takes from the delay edit.
    if (CControlUI* c = FindSubControl(L"bullet_delay_eidt")) c->SetText(std::to_wstring(jsonread::Int(ye, "Delay")).c_str());
}

bool CShootControlUI::WriteBullet(int gun, int bullet) {
    if (bullet < 0 || bullet >= kBulletCount || gun < 0 || gun >= kGunCount) return false;
    const CDuiString path = GetShootFilePath(gun);
    Json::Value doc;
    switch (Inspect(m_json, path, doc)) {
    case FileState::Usable:
        break;
    // A missing or empty file starts a new document that holds this bullet only.
    case FileState::Nothing:
        doc = Json::Value(Json::objectValue);
        break;
    default:
        // A file that cannot be read is never replaced by a document of one bullet.
        user_notices::PostPath(L"shoot_save_refused_text", path);
        return false;
    }
    // An Events value that is not an array becomes an empty array. Assigning past its end grows
    // it, and any gap is filled with null.
    if (!doc["Events"].isArray()) doc["Events"] = Json::Value(Json::arrayValue);
    auto text = [&](LPCTSTR name) {
        CControlUI* c = FindSubControl(name);
        return c ? c->GetText() : CDuiString();
    };
    // The edits are clamped: x and y to 0..255, the pause to 0..65535, so "300" in x is written as
    // 255.
    const int x = ReadClamped(text(L"bullet_x_eidt"), 0, 255);
    const int y = ReadClamped(text(L"bullet_y_eidt"), 0, 255);
    const int pause = ReadClamped(text(L"bullet_delay_eidt"), 0, 65535);
    COptionUI* xo = Option(this, L"bullet_x_check");
    COptionUI* yo = Option(this, L"bullet_y_check");
    const char* xAction = xo && xo->IsSelected() ? "down" : "up";
    const char* yAction = yo && yo->IsSelected() ? "down" : "up";
    // The press and release use the button code of the first entry of MouseMessageKeys.
    const int left = KeyCodeTables::MouseMessageKeys[0].key.p1;
    Json::Value& events = doc["Events"];
    const Json::ArrayIndex first = static_cast<Json::ArrayIndex>(kEventsPerBullet * bullet);
    // In order: a press held 10, a release, the x move (type 4, delay 5), the y move (type 5)
    // carrying the pause, then x and y moves of 0 with the same actions.
    events[first + 0] = MakeEvent("down", left, 1, 10);
    events[first + 1] = MakeEvent("up", left, 1, 0);
    events[first + 2] = MakeEvent(xAction, x, 4, 5);
    events[first + 3] = MakeEvent(yAction, y, 5, pause);
    events[first + 4] = MakeEvent(xAction, 0, 4, 0);
    events[first + 5] = MakeEvent(yAction, 0, 5, 0);
    // Any nonzero result is a failure: it is traced and reported to the user with the path.
    const int error = m_json.WriteJsonFile(path.GetData(), doc);
    if (error != 0) {
        OutputDebugStringW((L"shoot: writing " + std::wstring(path.GetData()) + L" failed, error " +
                            std::to_wstring(error) + L"\n").c_str());
        user_notices::PostPath(L"shoot_save_erro_text", path);
        return false;
    }
    return true;
}

void CShootControlUI::UpdateXDirectionText() {
    COptionUI* o = Option(this, L"bullet_x_check");
    if (!o) return;
    // The check's new state updates its label and is saved at once.
    ShowDirection(true, o->IsSelected());
    SaveBullet();
}

void CShootControlUI::UpdateYDirectionText() {
    COptionUI* o = Option(this, L"bullet_y_check");
    if (!o) return;
    ShowDirection(false, o->IsSelected());
    SaveBullet();
}

bool CShootControlUI::IsValidShootDocument(const Json::Value& doc) {
    // Valid means an object whose Events array has at most kMaxEvents entries, each either null or
    // an object with integer Button, Type and Delay. Action is not checked.
    if (!doc.isObject() || !doc.isMember("Events")) return false;
    const Json::Value& events = doc["Events"];
    if (!events.isArray() || events.size() > static_cast<Json::ArrayIndex>(kMaxEvents)) return false;
    for (const Json::Value& e : events) {
        if (e.isNull()) continue;
        if (!e.isObject()) return false;
        for (const char* key : {"Button", "Type", "Delay"})
            if (!e.isMember(key) || !IsInteger(e[key])) return false;
    }
    return true;
}

// Reads the whole source up to kMaxJsonFileBytes and, when asked, checks that it is a recoil
// document. It then writes the target atomically. The bytes are copied unchanged and never
// rewritten as JSON.
bool CShootControlUI::CopyFileWhole(const CDuiString& from, const CDuiString& to, bool checkRecoil) {
    const std::string source = Win32ResolvePath(from.GetData());
    const std::string target = Win32ResolvePath(to.GetData());
    std::string bytes;
    if (!Win32ReadFileWhole(source, &bytes, kMaxJsonFileBytes)) {
        OutputDebugStringW((L"shoot: cannot read " + std::wstring(from.GetData()) + L"\n").c_str());
        return false;
    }
    if (checkRecoil) {
        Json::Value doc;
        if (!ParseJsonText(bytes, doc) || !IsValidShootDocument(doc)) {
            OutputDebugStringW((L"shoot: " + std::wstring(from.GetData()) + L" is no recoil file\n").c_str());
            return false;
        }
    }
    if (source == target) return true;  // onto itself: nothing to do
    if (!Win32WriteFileAtomic(target, bytes)) {
        OutputDebugStringW((L"shoot: cannot write " + std::wstring(to.GetData()) + L"\n").c_str());
        return false;
    }
    return true;
}

bool CShootControlUI::ImportShootFile(const CDuiString& path) {
    if (path.IsEmpty()) return false;
    const bool ok = CopyFileWhole(path, GetShootFilePath(m_gun), true);
    // After a successful import, the current bullet is shown again from the new file.
    if (ok) SelectBullet(m_bullet);
    return ok;
}

bool CShootControlUI::ExportShootFile(const CDuiString& path) {
    if (path.IsEmpty()) return false;
    // Export skips the recoil check and writes the gun's file as it stands.
    return CopyFileWhole(GetShootFilePath(m_gun), path, false);
}

bool CShootControlUI::CopyDefaultShootFile(int gun) {
    if (gun < 0 || gun >= kGunCount) return false;
    // The file name is appended directly to m_defaultFolder, so that folder must end in a
    // separator.
    CDuiString from = m_defaultFolder;
    from += (L"ShootData_" + std::to_wstring(gun) + L".Shoot").c_str();
    const bool ok = CopyFileWhole(from, GetShootFilePath(gun), false);
    // The bullet is shown again only when m_bullet holds an index of 0 or more.
    if (ok && m_bullet >= 0) SelectBullet(m_bullet);
    return ok;
}
