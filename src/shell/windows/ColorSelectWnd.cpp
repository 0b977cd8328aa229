/*
 * The colour picker window keeps one ARGB colour, m_color, in step with the "Pallet" palette, the
 * "color_show_btn" preview and the three R/G/B edits, and keeps the preset choice and the
 * collected swatches in a JSON user file. At window init it reads that file. A missing or unusable
 * file is replaced by the shipped default, and an unusable one is set aside first. The collected
 * swatches are then painted from the file. Palette moves, swatch picks and edits leaving focus all
 * pass through ShowCurrentColor, which also fills the current collected swatch and saves it. Each
 * save reloads the user document, patches only "coloroptioninfo" and writes the whole document
 * back, so other members survive.
 */
#include "shell/windows/ColorSelectWnd.h"

#include <cwchar>
#include <cwctype>

#include "device_io/JsonFileHelper.h"
#include "device_io/UserFile.h"
#include "device_io/UserNotices.h"
#include "platform/dui/UIColorPalette.h"
#include "platform/dui/UIOption.h"
#include "shell/MainWnd.h"
#include "shell/StoreFiles.h"

namespace shell {

// Item-select notifications go to OnIgnored, which does nothing.
DUI_BEGIN_MESSAGE_MAP(CColorSelectWnd)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnSelectChanged)
DUI_ON_MSGTYPE(L"checkclick", OnCheckClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_KILLFOCUS, OnKillFocus)
DUI_ON_MSGTYPE(DUI_MSGTYPE_WINDOWINIT, OnWindowInit)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, OnIgnored)
DUI_END_MESSAGE_MAP()

namespace {

// The same name is joined to the user folder and to the default data folder.
constexpr const wchar_t* kFileName = L"color_option_info.config";
constexpr const wchar_t* kSevenColorImage = L"common/base1.png";
constexpr const char* kPresets = "palletDialogcoloroption";
constexpr const char* kPresetSelect = "palletDialogcoloroption_selectitem";
constexpr const char* kCollected = "palletDialogcollectcoloroption";
constexpr const char* kCollectedSelect = "palletDialogcollectcoloroption_selectitem";
// Swatch control names are a prefix plus an index 0..kSwatches-1, for example "color_option_3";
// OnSelectChanged lowercases a name before splitting it.
constexpr const wchar_t* kPresetPrefix = L"color_option_";
constexpr const wchar_t* kCollectPrefix = L"collect_color_option_";
// Collected swatches that hold no colour are painted this white.
constexpr DWORD kWhite = 0xFFFFFFFF;

// Exactly eight hexadecimal digits; anything else is no colour.
bool ParseArgb(const std::string& text, DWORD& out)
{
    // For example "FF00FF00" gives 0xFF00FF00, while the six digits "00FF00" are rejected; on
    // failure out is left untouched.
    if (text.size() != 8) return false;
    DWORD v = 0;
    for (char ch : text) {
        int d = 0;
        if (ch >= '0' && ch <= '9') d = ch - '0';
        else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
        else return false;
        // Each digit adds four bits, so eight digits fill exactly 32 bits and cannot overflow.
        v = (v << 4) | static_cast<DWORD>(d);
    }
    out = v;
    return true;
}

// A typed component: the decimal number clamped to 0..255; empty or no digits reads 0.
int ReadComponent(const CDuiString& text)
{
    const wchar_t* s = text.GetData();
    wchar_t* end = nullptr;
    const long long v = std::wcstoll(s, &end, 10);
    // No digits parsed, as in "" or "abc", reads 0; "12abc" reads 12 because wcstoll stops at the
    // first non-digit.
    if (end == s) return 0;
    // For example "300" gives 255 and "-1" gives 0; an out-of-range huge number clamps the same
    // way.
    return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v));
}

const Json::Value* Member(const Json::Value& v, const char* key)
{
    // Read-only lookup that never inserts; null when v is not an object or has no such key.
    return v.isObject() && v.isMember(key) ? &v[key] : nullptr;
}

Json::Value& ObjectMember(Json::Value& parent, const char* key)
{
    // parent[key] creates the member when absent, and a member of the wrong type (for example a
    // string) is replaced by an empty object, so its old content is lost.
    Json::Value& v = parent[key];
    if (!v.isObject()) v = Json::Value(Json::objectValue);
    return v;
}

Json::Value& ArrayMember(Json::Value& parent, const char* key)
{
    Json::Value& v = parent[key];
    if (!v.isArray()) v = Json::Value(Json::arrayValue);
    return v;
}

Json::Value& ArraySlot(Json::Value& array, int index)
{
    // Indexing past the end grows the array with null entries; for example slot 5 of an empty
    // array makes six entries, and the earlier nulls become objects only when their own index is
    // visited.
    Json::Value& v = array[static_cast<Json::ArrayIndex>(index)];
    if (!v.isObject()) v = Json::Value(Json::objectValue);
    return v;
}

}  // namespace

StoreFile ReadColorOptionFile(const std::wstring& path, Json::Value& doc)
{
    switch (user_file::Inspect(CDuiString(path.c_str()), doc)) {
    case user_file::Found::Nothing:
        return StoreFile::Nothing;
    case user_file::Found::Object: {
        // An absent "coloroptioninfo" still counts as usable; one of the wrong type makes the
        // whole document unusable, and doc is cleared so the caller cannot use it.
        const Json::Value info = doc.get("coloroptioninfo", Json::Value());
        if (info.isNull() || info.isObject()) return StoreFile::Usable;
        doc = Json::Value();
        return StoreFile::Unusable;
    }
    // Every other result of Inspect counts as unusable.
    default:
        return StoreFile::Unusable;
    }
}

// Missing or malformed pieces keep their defaults: no preset index, and every collected slot
// empty.
ColorOptionInfo ReadColorOptionInfo(const Json::Value& doc)
{
    ColorOptionInfo out;
    const Json::Value* info = Member(doc, "coloroptioninfo");
    if (info == nullptr) return out;
    if (const Json::Value* sel = Member(*info, kPresetSelect)) {
        // A selection that is not an int is ignored.
        if (sel->isInt()) out.presetIndex = sel->asInt();
    }
    const Json::Value* slots = Member(*info, kCollected);
    // Only the first kSwatches entries are read; indices past the array's end read as null and are
    // skipped.
    for (int i = 0; slots != nullptr && slots->isArray() && i < CColorSelectWnd::kSwatches; ++i) {
        const Json::Value& entry = (*slots)[static_cast<Json::ArrayIndex>(i)];
        DWORD color = 0;
        // A slot whose colour is not exactly eight hex digits stays empty, and its swatch keeps
        // the skin's look.
        if (!entry.isObject() || !ParseArgb(jsonread::String(entry, "color"), color)) continue;
        out.collected[static_cast<std::size_t>(i)] = CollectedColor{color, Utf8ToDuiString(jsonread::String(entry, "UserData"))};
    }
    return out;
}

std::wstring CColorSelectWnd::UserFilePath() { return UserDataFile(kFileName); }
std::wstring CColorSelectWnd::DefaultFilePath() { return GetDefaultDataFolder() + kFileName; }

void CColorSelectWnd::InitWindow()
{
    FindCaptionButtons({L"closebtn", L"maxbtn", L"restorebtn", L"minbtn", L"menubtn", L"laterbtn"});
    // m_palette is null when there is no "Pallet" control or it is not a colour palette; every
    // later use checks it.
    m_palette = static_cast<CColorPaletteUI*>(m_pm.FindControl(L"Pallet") != nullptr
                                                  ? m_pm.FindControl(L"Pallet")->GetInterface(DUI_CTR_COLORPALETTE)
                                                  : nullptr);
}

void CColorSelectWnd::Notify(TNotifyUI& msg)
{
    if (msg.sType == CDuiString(L"colorchanged") && msg.pSender != nullptr && m_palette != nullptr &&
        msg.pSender->GetName() == CDuiString(L"Pallet")) {
        // The palette's alpha is forced opaque; for example 0x00123456 becomes 0xFF123456.
        m_color = m_palette->GetSelectColor() | 0xFF000000u;
        ShowCurrentColor();
        ShowComponents(m_color);
    }
    // The base class still receives every message, this one included.
    CSecondaryWnd::Notify(msg);
}

COptionUI* CColorSelectWnd::Swatch(const wchar_t* prefix, int index)
{
    // For example kCollectPrefix with 7 looks up "collect_color_option_7"; the result is null when
    // the control is missing or is not an option.
    CControlUI* c = m_pm.FindControl((std::wstring(prefix) + std::to_wstring(index)).c_str());
    return c != nullptr ? static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
}

bool CColorSelectWnd::LoadUserDocument(Json::Value& doc) const
{
    const std::wstring user = UserFilePath();
    // A usable or missing file goes on; an unusable one blocks saving only when SetAside reports
    // it was left in place.
    if (ReadColorOptionFile(user, doc) == StoreFile::Unusable &&
        user_file::SetAside(CDuiString(user.c_str())) == user_file::Aside::Left) {
        return false;
    }
    // A missing file, or a document cleared as unusable, becomes an empty object so the savers can
    // add members to it.
    if (!doc.isObject()) doc = Json::Value(Json::objectValue);
    return true;
}

void CColorSelectWnd::WriteUserDocument(const Json::Value& doc) const
{
    // One memory for every opening: outside a user's action a failure is told once, not once
    // per picker. Only the UI thread opens the picker.
    static user_notices::FailureMemory told;
    const CDuiString path(UserFilePath().c_str());
    // Written whole and renamed into place: a failed write leaves the old file as it was.
    if (const int err = JsonFileHelper().WriteJsonFile(path.GetData(), doc)) {
        DebugOutput((L"color_option_info.config write failed: " + std::to_wstring(err)).c_str());
        user_notices::NoteFailedSave();
        told.Tell(L"color_save_erro_text", path);
        return;
    }
    // A successful write has Forget drop what was remembered for this path.
    told.Forget(path);
}

void CColorSelectWnd::OnWindowInit(TNotifyUI&)
{
    const std::wstring user = UserFilePath();
    Json::Value doc;
    const StoreFile found = ReadColorOptionFile(user, doc);
    if (found != StoreFile::Usable) {
        // An unusable file is kept aside before the default takes its place; one that cannot be
        // moved stays as it is, and the default is only shown.
        const bool free =
            found == StoreFile::Nothing || user_file::SetAside(CDuiString(user.c_str())) == user_file::Aside::Kept;
        // The default is loaded even when the user file could not be freed, so it is at least
        // shown.
        const Json::Value defaults = JsonFileHelper().LoadJsonFile(DefaultFilePath().c_str());
        // A null default is never written; doc is then null, and ReadColorOptionInfo yields empty
        // info.
        if (free && !defaults.isNull()) WriteUserDocument(defaults);
        doc = defaults;
    }

    // Pushes the m_color stored before init into the preview, palette and edits; this must come
    // before the seven-colour image is set, because SetColor clears the preview image.
    SetColor(m_color);
    if (CControlUI* c = m_pm.FindControl(L"7color")) {
        if (auto* seven = static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION))) seven->Selected(m_sevenColor != 0, false);
    }
    if (CControlUI* show = m_pm.FindControl(L"color_show_btn")) show->SetBkImage(m_sevenColor ? kSevenColorImage : L"");

    const ColorOptionInfo info = ReadColorOptionInfo(doc);
    // The stored index replaces the default of 4 only when the file holds an int.
    if (info.presetIndex) m_presetIndex = *info.presetIndex;
    for (int i = 0; i < kSwatches; ++i) {
        const std::optional<CollectedColor>& slot = info.collected[static_cast<std::size_t>(i)];
        COptionUI* option = slot ? Swatch(kCollectPrefix, i) : nullptr;
        if (option == nullptr) continue;
        // Every filled slot starts white; only user data "1" swaps in the stored colour and
        // removes the border.
        option->SetBkColor(kWhite);
        option->SetSelectedBkColor(kWhite);
        // The marker is kept on the control so that SaveCollectedColors writes it back.
        option->SetUserData(slot->userData.GetData());
        if (slot->userData.CompareNoCase(L"1") == 0) {
            option->SetBkColor(slot->color);
            option->SetSelectedBkColor(slot->color);
            option->SetBorderSize(0);
        }
    }
    // No collected swatch is current until the user picks one, so ShowCurrentColor cannot
    // overwrite a swatch while the window opens.
    m_collectIndex = -1;
}

void CColorSelectWnd::SetColor(DWORD color)
{
    if (CControlUI* show = m_pm.FindControl(L"color_show_btn")) {
        // Clears the seven-colour image so the plain colour shows; m_sevenColor itself is not
        // changed here.
        show->SetBkImage(L"");
        show->SetBkColor(color);
    }
    if (m_palette != nullptr) m_palette->SetSelectColor(color);
    m_color = color;
    ShowComponents(color);
}

void CColorSelectWnd::EnableSevenColor(int flag)
{
    CControlUI* seven = m_pm.FindControl(L"7color");
    if (seven != nullptr) seven->SetEnabled(flag != 0);
    if (CControlUI* layout = m_pm.FindControl(L"7color_layout")) layout->SetVisible(flag != 0);
    // Turning the mode off also unselects the "7color" option; m_sevenColor is left as it is.
    if (flag == 0 && seven != nullptr) {
        if (auto* option = static_cast<COptionUI*>(seven->GetInterface(DUI_CTR_OPTION))) option->Selected(false, false);
    }
}

void CColorSelectWnd::ShowComponents(DWORD color)
{
    const wchar_t* names[] = {L"color_edit_r", L"color_edit_g", L"color_edit_b"};
    // Alpha is ignored; for example 0xFF3366CC shows 51, 102 and 204.
    const DWORD parts[] = {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF};
    for (int i = 0; i < 3; ++i) {
        if (CControlUI* edit = m_pm.FindControl(names[i])) edit->SetText(std::to_wstring(parts[i]).c_str());
    }
}

void CColorSelectWnd::ShowCurrentColor()
{
    COptionUI* slot = m_collectIndex >= 0 ? Swatch(kCollectPrefix, m_collectIndex) : nullptr;
    // Only a collected swatch that is still selected takes m_color; it is marked "1", and all
    // collected swatches are saved on every such call.
    if (slot != nullptr && slot->IsSelected()) {
        slot->SetBkColor(m_color);
        slot->SetSelectedBkColor(m_color);
        slot->SetUserData(L"1");
        slot->SetBorderSize(0);
        SaveCollectedColors();
    }
    if (CControlUI* show = m_pm.FindControl(L"color_show_btn")) show->SetBkColor(m_color);
    // Any plain colour shown ends seven-colour mode.
    m_sevenColor = 0;
}

void CColorSelectWnd::OnSelectChanged(TNotifyUI& msg)
{
    // A swatch losing its selection to another one is not a choice of its own.
    auto* option = msg.pSender != nullptr ? static_cast<COptionUI*>(msg.pSender->GetInterface(DUI_CTR_OPTION)) : nullptr;
    if (option == nullptr || !option->IsSelected()) return;
    CDuiString name = option->GetName();
    name.MakeLower();
    CDuiString prefix;
    int n = 0;
    if (!ParseIndexSuffix(name.GetData(), prefix, n)) return;
    if (prefix.CompareNoCase(kPresetPrefix) == 0) {
        // The preset choice is saved before the colour is taken from the swatch's background.
        m_presetIndex = n;
        SavePresetColors();
        m_color = option->GetBkColor();
        if (m_palette != nullptr) m_palette->SetSelectColor(m_color);
        // If the current collected swatch is still selected, it takes the preset colour as well.
        ShowCurrentColor();
        ShowComponents(m_color);
    } else if (prefix.CompareNoCase(kCollectPrefix) == 0) {
        // The index is recorded even for an empty swatch, so the next colour chosen with the
        // palette or the edits fills it.
        m_collectIndex = n;
        // Only a filled swatch shows its colour; m_color is left as it is, and OnClick reads the
        // result from the preview.
        if (option->GetUserData().CompareNoCase(L"1") == 0) {
            SaveCollectedColors();
            const DWORD color = option->GetBkColor();
            if (CControlUI* show = m_pm.FindControl(L"color_show_btn")) show->SetBkColor(color);
            m_sevenColor = 0;
            if (m_palette != nullptr) m_palette->SetSelectColor(color);
            ShowComponents(color);
        }
    }
}

void CColorSelectWnd::OnCheckClick(TNotifyUI& msg)
{
    if (msg.pSender == nullptr || msg.pSender->GetName() != CDuiString(L"7color")) return;
    auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface(DUI_CTR_OPTION));
    if (option == nullptr) return;
    // The flag follows the checkbox, and the preview shows the seven-colour image while it is set.
    m_sevenColor = option->IsSelected() ? 1 : 0;
    if (CControlUI* show = m_pm.FindControl(L"color_show_btn")) show->SetBkImage(m_sevenColor ? kSevenColorImage : L"");
}

void CColorSelectWnd::OnKillFocus(TNotifyUI& msg)
{
    if (msg.pSender == nullptr) return;
    const CDuiString sender = msg.pSender->GetName();
    const wchar_t* names[] = {L"color_edit_r", L"color_edit_g", L"color_edit_b"};
    bool ours = false;
    for (const wchar_t* n : names) ours = ours || sender == CDuiString(n);
    if (!ours) return;
    // All three edits are read, so one edit leaving focus recomposes the whole colour; a missing
    // edit counts as 0.
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        CControlUI* edit = m_pm.FindControl(names[i]);
        if (edit == nullptr) continue;
        parts[i] = ReadComponent(edit->GetText());
        // The edit shows the number that counts, so "300" and "-1" do not stay on screen.
        const std::wstring shown = std::to_wstring(parts[i]);
        if (edit->GetText() != CDuiString(shown.c_str())) edit->SetText(shown.c_str());
    }
    // For example 255, 128 and 0 give 0xFFFF8000.
    m_color = 0xFF000000u | static_cast<DWORD>(parts[0]) << 16 | static_cast<DWORD>(parts[1]) << 8 |
              static_cast<DWORD>(parts[2]);
    if (m_palette != nullptr) m_palette->SetSelectColor(m_color);
    ShowCurrentColor();
}

void CColorSelectWnd::OnClick(TNotifyUI& msg)
{
    if (HandleCaptionClick(msg, L"laterbtn")) return;
    if (msg.pSender == nullptr || msg.pSender->GetName() != CDuiString(L"okbtn")) return;
    // Without a palette the window closes with 2 and m_color is left as it was.
    if (m_palette == nullptr) {
        Close(2);
        return;
    }
    CControlUI* show = m_pm.FindControl(L"color_show_btn");
    // The result is the preview's background colour, or 0 without a preview; a seven-colour choice
    // is read through GetColor the same way.
    m_color = show != nullptr ? show->GetBkColor() : 0;
    Close(1);
}

LRESULT CColorSelectWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    if (uMsg == WM_DPICHANGED) {
        ApplyDpiChanged(m_hWnd, m_pm, wParam, lParam);
    } else if (uMsg == kLanguageChangedMessage) {
        // After a language change the root and the manager are marked for update and the window is
        // invalidated so the texts are laid out and drawn again.
        if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
        m_pm.NeedUpdate();
        m_pm.Invalidate();
    }
    // The base class still receives every message.
    return CSecondaryWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void CColorSelectWnd::SavePresetColors()
{
    Json::Value doc;
    // Returns without writing when the unusable file could not be set aside.
    if (!LoadUserDocument(doc)) return;
    Json::Value& info = ObjectMember(doc, "coloroptioninfo");
    Json::Value& presets = ArrayMember(info, kPresets);
    for (int i = 0; i < kSwatches; ++i) {
        if (COptionUI* option = Swatch(kPresetPrefix, i)) {
            // Only preset swatches that exist are written; any other entries in the array are left
            // as they were.
            ArraySlot(presets, i)["color"] = WideToUtf8(FormatHex32(option->GetBkColor()).GetData());
        }
    }
    info[kPresetSelect] = m_presetIndex;
    WriteUserDocument(doc);
}

void CColorSelectWnd::SaveCollectedColors()
{
    Json::Value doc;
    if (!LoadUserDocument(doc)) return;
    Json::Value& info = ObjectMember(doc, "coloroptioninfo");
    Json::Value& slots = ArrayMember(info, kCollected);
    for (int i = 0; i < kSwatches; ++i) {
        if (COptionUI* option = Swatch(kCollectPrefix, i)) {
            Json::Value& slot = ArraySlot(slots, i);
            slot["color"] = WideToUtf8(FormatHex32(option->GetBkColor()).GetData());
            // The "UserData" marker is saved too, so empty white swatches read back as empty.
            slot["UserData"] = WideToUtf8(option->GetUserData().GetData());
        }
    }
    info[kCollectedSelect] = m_collectIndex;
    WriteUserDocument(doc);
}

}  // namespace shell
