/*
 * Holds the paths and in-memory state of one device's JSON profiles, and moves profile data
 * between disk and typed records. A profile is the entry at m_profileIndex of a document's
 * "Device" array. LoadProfile and LoadOtherProfile read it into the current or other slot and
 * cache the whole document. Save and SaveOtherProfile write a slot back into its document on disk.
 * User documents that cannot serve as profiles are moved aside or left untouched and listed for
 * TakeSetAsideDocuments. The light and key getters and setters work only on the in-memory
 * profiles, so changes reach disk through a later save.
 */
#include "device_io/BasicProfiledata.h"

#include <cerrno>

#include <filesystem>
#include <string>
#include <system_error>

#include "device_io/ProfileValue.h"
#include "device_io/UserNotices.h"

namespace fs = std::filesystem;
using namespace profile_value;

namespace {

// A light file may hold any number of steps; more than this is not a light effect.
constexpr int kMaxLightSteps = 65536;

// Accepts only a bare name. It refuses an empty name, either path separator, an embedded NUL and
// any "..", so even "a..b" is refused.
bool IsPlainFileName(const std::string& name)
{
    if (name.empty())
        return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos || name.find("..") != std::string::npos)
        return false;
    return true;
}

// Uses the same keys GetLightInfo reads, so a record written here reads back unchanged; MultiColor
// is stored as 1 or 0.
Json::Value LightInfoObject(const LightInfoRecord& info)
{
    Json::Value v(Json::objectValue);
    v["SelectItem"] = info.SelectItem;
    v["Light"] = info.Light;
    v["Speed"] = info.Speed;
    v["Fx"] = info.Fx;
    v["MultiColor"] = info.MultiColor ? 1 : 0;
    v["Red"] = info.Red;
    v["Green"] = info.Green;
    v["Blue"] = info.Blue;
    v["ZZCCLedMode"] = info.ZZCCLedMode;
    v["CustomGroup"] = info.CustomGroup;
    v["OldLedmode"] = info.OldLedmode;
    return v;
}

}  // namespace

CBasicProfiledata::CBasicProfiledata() = default;

void CBasicProfiledata::SetDefaultPath(const CDuiString& path)
{
    std::lock_guard lock(m_lock);
    // An empty path is ignored and the previous one stays; the same holds in SetUserPath, and only
    // ClearUserPath empties the user path.
    if (!path.IsEmpty())
        m_defaultPath = path;
}

void CBasicProfiledata::SetUserPath(const CDuiString& path)
{
    std::lock_guard lock(m_lock);
    if (!path.IsEmpty())
        m_userPath = path;
}

void CBasicProfiledata::ClearUserPath()
{
    std::lock_guard lock(m_lock);
    m_userPath.Empty();
}

CDuiString CBasicProfiledata::GetUserPath() const
{
    std::lock_guard lock(m_lock);
    return m_userPath;
}

void CBasicProfiledata::SetConfigPath(const CDuiString& path)
{
    std::lock_guard lock(m_lock);
    m_configPath = path;
}

CDuiString CBasicProfiledata::GetConfigPath() const
{
    std::lock_guard lock(m_lock);
    return m_configPath;
}

void CBasicProfiledata::SetUserFolder(const CDuiString& folder)
{
    std::lock_guard lock(m_lock);
    m_userFolder = folder;
}

CDuiString CBasicProfiledata::GetUserFolder() const
{
    std::lock_guard lock(m_lock);
    // An explicitly set folder wins; otherwise this is the folder holding the config document, for
    // example "D:\m" for "D:\m\cfg.json", or empty when neither path is set.
    if (!m_userFolder.IsEmpty())
        return m_userFolder;
    if (m_configPath.IsEmpty())
        return {};
    return FromFsPath(ToFsPath(m_configPath).parent_path());
}

void CBasicProfiledata::SetProfileIndex(int index)
{
    std::lock_guard lock(m_lock);
    // An out-of-range index is dropped silently and the previous index stays, so every lookup in
    // "Device" uses 0..kMaxIndex.
    if (index >= 0 && index <= kMaxIndex)
        m_profileIndex = index;
}

void CBasicProfiledata::SetLightRow(int row, int firstUserEffect)
{
    std::lock_guard lock(m_lock);
    // A negative row makes LoadLightFile fall back to the profile index.
    m_lightRow = row;
    m_firstUserEffect = firstUserEffect;
}

std::vector<SetAsideDocument> CBasicProfiledata::TakeSetAsideDocuments()
{
    std::lock_guard lock(m_lock);
    std::vector<SetAsideDocument> out;
    // The swap hands the list over and leaves it empty, so each set-aside document is reported
    // once; an entry whose second path is empty was left in place, not moved.
    out.swap(m_setAside);
    return out;
}

Json::Value CBasicProfiledata::GetCurrentProfile() const
{
    std::lock_guard lock(m_lock);
    return m_currentProfile;
}

Json::Value CBasicProfiledata::TemplateProfile()
{
    std::lock_guard lock(m_lock);
    // The template is read from disk anew on each call; the result is null when no template path
    // is set or its entry at the current index is not an object.
    if (m_defaultPath.IsEmpty())
        return {};
    const Json::Value doc = m_fileHelper.LoadJsonFile(m_defaultPath);
    const Json::Value* profile = Find(Find(&doc, "Device"), m_profileIndex);
    return IsObject(profile) ? *profile : Json::Value();
}

bool CBasicProfiledata::IsDefaultDocument(const CDuiString& path) const
{
    // Compares lexically normalized paths, so "a/./b" matches "a/b", but links or other spellings
    // that reach the same file on disk do not match.
    return !m_defaultPath.IsEmpty() &&
           ToFsPath(path).lexically_normal() == ToFsPath(m_defaultPath).lexically_normal();
}

Json::Value CBasicProfiledata::ReadUserDocument(const CDuiString& path, bool& blocked)
{
    // Callers hold m_lock. The result is null for a missing or empty file, the document itself
    // when usable, or a salvaged copy once the file has been moved aside; blocked means the path
    // must not be written.
    blocked = false;
    const fs::path file = ToFsPath(path);
    std::error_code ec;
    // A path that does not exist, or whose existence cannot be checked, counts as new, with
    // nothing to set aside.
    if (!fs::exists(file, ec) || ec)
        return {};
    // Only a plain file is ever moved or replaced.
    if (!fs::is_regular_file(file, ec)) {
        // A directory or other non-regular entry is listed with no kept path, and the user is told
        // it was left alone.
        blocked = true;
        m_setAside.push_back({path, {}});
        Tell(L"file_left_text", path);
        return {};
    }
    // An empty file holds nothing to keep.
    if (fs::file_size(file, ec) == 0 && !ec)
        return {};

    Json::Value doc = m_fileHelper.LoadJsonFile(path);
    // Usable means an object whose "Device" is absent or an array, and whose entry at the profile
    // index is absent or an object. For example, with index 2 and Device [{}, {}, 5], the salvage
    // holds Device [{}, {}, null], which LoadInto then fills from the template.
    bool usable = doc.isObject();
    Json::Value salvage;
    if (usable) {
        salvage = doc;
        const Json::Value* devices = Find(&doc, "Device");
        if (IsPresent(devices) && !devices->isArray()) {
            usable = false;
            // A "Device" of the wrong type is dropped whole, leaving the other top-level members.
            salvage.removeMember("Device");
        } else {
            const Json::Value* profile = Find(devices, m_profileIndex);
            if (IsPresent(profile) && !profile->isObject()) {
                usable = false;
                salvage["Device"][static_cast<Json::ArrayIndex>(m_profileIndex)] = Json::Value();
            }
        }
    }
    if (usable)
        return doc;

    // When the file was not a JSON object at all, salvage is still null here, so nothing of it
    // carries over.
    fs::path keptAs;
    if (!KeepAside(file, keptAs)) {
        // Cannot move it: leave it untouched, and make sure nobody writes over it.
        blocked = true;
        m_setAside.push_back({path, {}});
        Tell(L"file_left_text", path);
        return {};
    }
    // The second path records where the original now lives.
    m_setAside.push_back({path, FromFsPath(keptAs)});
    user_notices::Post(L"file_kept_text", {user_notices::ShownPath(path), user_notices::ShownPath(keptAs)});
    return salvage;
}

// Fills one profile slot and its cache; callers hold m_lock.
Json::Value CBasicProfiledata::LoadInto(const CDuiString& path, Json::Value& profile,
                                        CachedDocument& cache)
{
    // Restoring a profile loads the template itself: read it, never move or write it.
    if (IsDefaultDocument(path)) {
        const Json::Value doc = m_fileHelper.LoadJsonFile(path);
        const Json::Value* stored = Find(Find(&doc, "Device"), m_profileIndex);
        profile = IsObject(stored) ? *stored : Json::Value();
        // An empty cache path keeps WriteProfile's fallback from ever picking the template's
        // document.
        cache = {};
        return profile;
    }

    bool blocked = false;
    Json::Value doc = ReadUserDocument(path, blocked);
    // A blocked file's content is ignored: the profile comes from the template and nothing is
    // written back below.
    if (blocked)
        doc = Json::Value();

    Json::Value* stored = Touch(Touch(&doc, "Device"), m_profileIndex);
    profile = IsObject(stored) ? *stored : Json::Value();

    // When the slot holds no object, the template profile is put into the document and, for a
    // writable user path, saved at once. If that write fails, the failure is noted and told, but
    // the profile is still returned.
    if (profile.isNull()) {
        profile = TemplateProfile();
        if (Json::Value* slot = Slot(Slot(doc, "Device"), m_profileIndex))
            *slot = profile;
        if (!blocked && !path.IsEmpty() && m_fileHelper.WriteJsonFile(path, doc) != 0) {
            user_notices::NoteFailedSave();
            Tell(L"profile_save_erro_text", path);
        }
    }
    // The cached document is where WriteProfile starts when this file later vanishes or cannot be
    // read.
    cache.path = path;
    cache.document = doc;
    return profile;
}

Json::Value CBasicProfiledata::LoadProfile(const CDuiString& path)
{
    std::lock_guard lock(m_lock);
    return LoadInto(path, m_currentProfile, m_currentDocument);
}

Json::Value CBasicProfiledata::LoadOtherProfile(const CDuiString& path)
{
    std::lock_guard lock(m_lock);
    return LoadInto(path, m_otherProfile, m_otherDocument);
}

int CBasicProfiledata::Save()
{
    std::lock_guard lock(m_lock);
    // Writes to m_userPath, which need not be the path the current profile was loaded from.
    return SaveProfile(m_currentProfile, m_userPath);
}

int CBasicProfiledata::SaveOtherProfile(const CDuiString& path)
{
    std::lock_guard lock(m_lock);
    return SaveProfile(m_otherProfile, path);
}

void CBasicProfiledata::Tell(const wchar_t* textId, const CDuiString& path)
{
    m_told.Tell(textId, path);
}

int CBasicProfiledata::SaveProfile(Json::Value profile, const CDuiString& path)
{
    std::lock_guard lock(m_lock);
    // The file is re-read before writing, so other entries on disk are kept and only the slot at
    // the profile index is replaced.
    const int error = WriteProfile(std::move(profile), path);
    if (error == 0) {
        // Written again: a later failure there is news to the user.
        m_told.Forget(path);
        return 0;
    }
    // A failure is noted every time, even for an empty path or the template; only the message is
    // held back in those cases.
    user_notices::NoteFailedSave();
    // A document left in place was told of as such (within this action): no second notice.
    if (!path.IsEmpty() && !IsDefaultDocument(path) && !m_told.Told(L"file_left_text", path))
        Tell(L"profile_save_erro_text", path);
    return error;
}

int CBasicProfiledata::WriteProfile(Json::Value profile, const CDuiString& path)
{
    // Error codes: ENOENT for no path, EROFS for the template, EIO for a file left in place,
    // EINVAL when the document offers no slot, otherwise whatever WriteJsonFile returns.
    if (path.IsEmpty())
        return ENOENT;
    if (IsDefaultDocument(path))
        return EROFS;
    bool blocked = false;
    Json::Value doc = ReadUserDocument(path, blocked);
    if (blocked)
        return EIO;
    // The file is gone or could not be read: start from the document as we last knew it,
    // so the names the profile list relies on survive.
    if (!doc.isObject()) {
        Json::Value base;
        // Example: the file vanished after LoadProfile; the cached current document then supplies
        // the other "Device" entries and names, and only this slot is replaced.
        if (m_currentDocument.path == path)
            base = m_currentDocument.document;
        else if (m_otherDocument.path == path)
            base = m_otherDocument.document;
        if (base.isObject())
            doc = base;
    }
    Json::Value* slot = Slot(Slot(doc, "Device"), m_profileIndex);
    if (!slot)
        return EINVAL;
    *slot = std::move(profile);
    if (const int error = m_fileHelper.WriteJsonFile(path, doc))
        return error;
    // Only a document that reached the disk becomes the one we last knew.
    if (m_currentDocument.path == path)
        m_currentDocument.document = doc;
    if (m_otherDocument.path == path)
        m_otherDocument.document = doc;
    return 0;
}

int CBasicProfiledata::WriteDocument(Json::Value document, const CDuiString& path)
{
    std::lock_guard lock(m_lock);
    // Writes the document as given, with no template check, no set-aside handling and no notice.
    return m_fileHelper.WriteJsonFile(path, document);
}

LightInfoRecord CBasicProfiledata::GetLightInfo()
{
    std::lock_guard lock(m_lock);
    // A missing or non-object LightInfo leaves every field zero.
    LightInfoRecord r{};
    Json::Value* info = Touch(&m_currentProfile, "LightInfo");
    if (IsObject(info)) {
        r.SelectItem = Byte(Touch(info, "SelectItem"));
        r.Light = Byte(Touch(info, "Light"));
        r.Speed = Byte(Touch(info, "Speed"));
        r.Fx = Byte(Touch(info, "Fx"));
        r.MultiColor = Flag(Touch(info, "MultiColor"));
        r.Red = Byte(Touch(info, "Red"));
        r.Green = Byte(Touch(info, "Green"));
        r.Blue = Byte(Touch(info, "Blue"));
        r.ZZCCLedMode = Byte(Touch(info, "ZZCCLedMode"));
        r.CustomGroup = Byte(Touch(info, "CustomGroup"));
        r.OldLedmode = Byte(Touch(info, "OldLedmode"));
    }
    // Cached for LoadLightFile, which picks its config entry from SelectItem, so a GetLightInfo or
    // SetLightInfo must come first.
    m_lastLightInfo = r;
    return r;
}

void CBasicProfiledata::SetLightInfo(LightInfoRecord info)
{
    std::lock_guard lock(m_lock);
    m_lastLightInfo = info;
    // Replaces the whole LightInfo object in memory.
    Slot(m_currentProfile, "LightInfo") = LightInfoObject(info);
}

AudioLightSetting CBasicProfiledata::GetAudioLightInfo()
{
    std::lock_guard lock(m_lock);
    AudioLightSetting s{};
    Json::Value* info = Touch(&m_currentProfile, "AudioLightInfo");
    if (IsObject(info)) {
        s.AudioMode = Byte(Touch(info, "AudioMode"));
        s.BkColorR = Byte(Touch(info, "BkColorR"));
        s.BkColorG = Byte(Touch(info, "BkColorG"));
        s.BkColorB = Byte(Touch(info, "BkColorB"));
        s.FgColorR = Byte(Touch(info, "FgColorR"));
        s.FgColorG = Byte(Touch(info, "FgColorG"));
        s.FgColorB = Byte(Touch(info, "FgColorB"));
        // The JSON key starts with a digit, "7ColorFlags"; SetAudioLightInfo writes the same key.
        s.SevenColorFlags = Flag(Touch(info, "7ColorFlags"));
        s.ColorTypeFlags = Flag(Touch(info, "ColorTypeFlags"));
    }
    m_lastAudioLight = s;
    return s;
}

void CBasicProfiledata::SetAudioLightInfo(AudioLightSetting s)
{
    std::lock_guard lock(m_lock);
    m_lastAudioLight = s;
    Json::Value v(Json::objectValue);
    v["AudioMode"] = s.AudioMode;
    v["BkColorR"] = s.BkColorR;
    v["BkColorG"] = s.BkColorG;
    v["BkColorB"] = s.BkColorB;
    v["FgColorR"] = s.FgColorR;
    v["FgColorG"] = s.FgColorG;
    v["FgColorB"] = s.FgColorB;
    v["7ColorFlags"] = s.SevenColorFlags ? 1 : 0;
    v["ColorTypeFlags"] = s.ColorTypeFlags ? 1 : 0;
    Slot(m_currentProfile, "AudioLightInfo") = v;
}

std::vector<LightInfoRecord> CBasicProfiledata::GetLightList()
{
    std::lock_guard lock(m_lock);
    std::vector<LightInfoRecord> list;
    Json::Value* steps = Touch(&m_currentProfile, "LightList");
    // One record per step. A step that is not an object keeps the record's initial values and does
    // not get Present set to 1.
    const int count = Size(steps);
    list.resize(count);
    for (int i = 0; i < count; ++i) {
        Json::Value* step = Touch(steps, i);
        if (!IsObject(step))
            continue;
        LightInfoRecord& r = list[i];
        r.SelectItem = Byte(Touch(step, "LEDREGMode"));
        r.Light = Byte(Touch(step, "LEDBrightness"));
        r.Speed = Byte(Touch(step, "LEDSpeed"));
        // LEDDirection is read as a flag into Fx, unlike the byte Fx read by GetLightInfo.
        r.Fx = Flag(Touch(step, "LEDDirection"));
        r.MultiColor = Flag(Touch(step, "LEDMultiColor"));
        r.Red = Byte(Touch(step, "red"));
        r.Green = Byte(Touch(step, "green"));
        r.Blue = Byte(Touch(step, "blue"));
        r.Present = 1;
    }
    m_lastLightList = list;
    return list;
}

std::vector<KeyInfo> CBasicProfiledata::ReadKeyList(Json::Value& profile)
{
    std::vector<KeyInfo> keys;
    Json::Value* list = Touch(&profile, "KeyList");
    const int count = Size(list);
    keys.reserve(count);
    for (int i = 0; i < count; ++i) {
        Json::Value* entry = Touch(list, i);
        // Each key's id is its position in KeyList.
        const auto id = static_cast<std::uint16_t>(i);
        KeyInfo info;
        info.current = KeyAssignment::FromPacked(id, Number(Touch(entry, "Assignment")));
        info.defaults = KeyAssignment::FromPacked(id, Number(Touch(entry, "DefaultAssignment")));
        keys.push_back(info);
    }
    return keys;
}

void CBasicProfiledata::WriteKeyList(Json::Value& profile, const std::vector<KeyInfo>& keys)
{
    // Only the current assignment is written, so DefaultAssignment in the document never changes;
    // the loop stops at the first index Slot cannot provide.
    Json::Value& list = Slot(profile, "KeyList");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        Json::Value* entry = Slot(list, static_cast<int>(i));
        if (!entry)
            break;
        Slot(*entry, "Assignment") = keys[i].current.Packed();
    }
}

std::vector<KeyInfo> CBasicProfiledata::GetKeyAssignments()
{
    std::lock_guard lock(m_lock);
    // Each read refreshes the cached list that SetKeyAssignment later replaces.
    m_lastKeys = ReadKeyList(m_currentProfile);
    return m_lastKeys;
}

std::vector<KeyInfo> CBasicProfiledata::GetOtherKeyAssignments()
{
    std::lock_guard lock(m_lock);
    m_lastOtherKeys = ReadKeyList(m_otherProfile);
    return m_lastOtherKeys;
}

void CBasicProfiledata::SetKeyAssignment(std::vector<KeyInfo> keys)
{
    std::lock_guard lock(m_lock);
    WriteKeyList(m_currentProfile, keys);
    m_lastKeys = std::move(keys);
}

void CBasicProfiledata::SetOtherKeyAssignment(std::vector<KeyInfo> keys)
{
    std::lock_guard lock(m_lock);
    WriteKeyList(m_otherProfile, keys);
    m_lastOtherKeys = std::move(keys);
}

Json::Value CBasicProfiledata::LoadConfigDocument(const CDuiString& path)
{
    std::lock_guard lock(m_lock);
    // An empty path clears the config document, so LoadLightFile then finds no entry.
    m_configDocument = path.IsEmpty() ? Json::Value() : m_fileHelper.LoadJsonFile(path);
    return m_configDocument;
}

std::vector<LightStep> CBasicProfiledata::LoadLightFile()
{
    std::lock_guard lock(m_lock);
    std::vector<LightStep> steps;
    // Without a light row set, the row is the profile index.
    const int row = m_lightRow >= 0 ? m_lightRow : m_profileIndex;
    // The config document is made outside the program, so a built-in mode reads the entry of its
    // own number; user effects follow the modes and count from the row's first entry, as their
    // names do.
    const int effect = m_lastLightInfo.SelectItem;
    // Example with firstUserEffect 8: SelectItem 3 reads entry 3, and SelectItem 10 reads entry 2
    // of the row.
    const int entryIndex = effect < m_firstUserEffect ? effect : effect - m_firstUserEffect;
    const Json::Value* entry =
        Find(Find(Find(&m_configDocument, "LightInfo"), row), entryIndex);
    const std::string name = Text(Find(entry, "Guid"));
    const CDuiString folder = GetUserFolder();
    // Light files are plain names in the model's own folder; anything else is refused.
    if (IsPlainFileName(name) && !folder.IsEmpty()) {
        // The light file is the entry's Guid plus ".light", inside the user folder.
        const fs::path file = ToFsPath(folder) / (name + ".light");
        const Json::Value doc = m_fileHelper.LoadJsonFile(FromFsPath(file));
        const Json::Value* list = Find(&doc, "LEDEffectList");
        // Caps the number of steps read at kMaxLightSteps, however long the list in the file is.
        const int count = std::min(Size(list), kMaxLightSteps);
        steps.resize(count);
        for (int i = 0; i < count; ++i) {
            const Json::Value* src = Find(list, i);
            LightStep& s = steps[i];
            s.mode = Byte(Find(src, "LEDREGMode"));
            s.brightness = Byte(Find(src, "LEDBrightness"));
            s.speed = Byte(Find(src, "LEDSpeed"));
            s.direction = Byte(Find(src, "LEDDirection"));
            s.multiColor = Byte(Find(src, "LEDMultiColor"));
            s.red = Byte(Find(src, "red"));
            s.green = Byte(Find(src, "green"));
            s.blue = Byte(Find(src, "blue"));
            // Time and the "Cyle" key are both narrowed to 32-bit values.
            s.time = static_cast<std::uint32_t>(Number(Find(src, "Time")));
            s.cycle = static_cast<std::uint32_t>(Number(Find(src, "Cyle")));
        }
    }
    // Steps stay empty when the name is refused or no folder is known.
    m_lastLightSteps = steps;
    return steps;
}

int CBasicProfiledata::InstallUserLights(const CDuiString& templateFolder,
                                         const CDuiString& userFolder,
                                         const CDuiString& configName)
{
    // Copies the config document named configName, and every light file it lists, from
    // templateFolder into userFolder, and returns how many files were copied. It takes no lock and
    // uses its own helper, touching no member state.
    const std::string name = WideToUtf8(configName.GetData());
    if (!IsPlainFileName(name) || templateFolder.IsEmpty() || userFolder.IsEmpty())
        return 0;
    const fs::path from = ToFsPath(templateFolder);
    const fs::path to = ToFsPath(userFolder);
    std::error_code ec;
    // A config already in the user folder means nothing is copied; a missing user folder is not
    // created.
    if (fs::exists(to / name, ec) || !fs::is_directory(to, ec))
        return 0;

    JsonFileHelper helper;
    const Json::Value config = helper.LoadJsonFile(FromFsPath(from / name));
    const Json::Value* rows = Find(&config, "LightInfo");
    if (!IsArray(rows))
        return 0;
    int copied = 0;
    // Light files first, so a config document never names a file that is not there yet.
    for (const Json::Value& row : *rows) {
        for (int i = 0; i < Size(&row); ++i) {
            const std::string light = Text(Find(Find(&row, i), "Guid"));
            if (!IsPlainFileName(light))
                continue;
            const std::string file = light + ".light";
            // With skip_existing, copy_file returns false for a file already there, so only new
            // files are counted; a failed copy is skipped and the rest continue.
            if (fs::copy_file(from / file, to / file, fs::copy_options::skip_existing, ec) && !ec)
                ++copied;
        }
    }
    // The config document is copied last, after the light files it names.
    if (fs::copy_file(from / name, to / name, fs::copy_options::skip_existing, ec) && !ec)
        ++copied;
    return copied;
}
