/*
 * Reads the list of interface languages from a JSON document or file, and keeps the chosen
 * language's id as a DWORD value under the current user's registry hive, skipping the write when
 * the stored id already matches. FindLanguageIndex turns a saved id into a list position.
 * LanguageFace and LanguageSwitchRebuildsFonts tell the window which face a position uses and
 * whether a switch must rebuild its fonts.
 */
#include "shell/Language.h"

#include "device_io/JsonFileHelper.h"
#include "platform/win32/win32.h"

#include <cwchar>

namespace shell {
namespace {

constexpr wchar_t kProgramKey[] = L"SOFTWARE\\Dodaruvuri";
constexpr wchar_t kLanguageValue[] = L"LANGUAGE";

}  // namespace

std::vector<LanguageEntry> ParseLanguageList(const Json::Value& document)
{
    std::vector<LanguageEntry> entries;
    // A document that is no object, or has no "Language" array, gives an empty list, so a later
    // FindLanguageIndex falls back to position 0.
    if (!document.isObject()) return entries;
    const Json::Value& list = document["Language"];
    if (!list.isArray()) return entries;
    entries.reserve(list.size());
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& item = list[i];
        LanguageEntry entry;
        if (item.isObject()) {
            entry.name = Utf8ToWide(jsonread::String(item, "Language_name").c_str());
            entry.file = Utf8ToWide(jsonread::String(item, "Language_file").c_str());
            entry.id = static_cast<DWORD>(jsonread::Int(item, "Language_ID"));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<LanguageEntry> ReadLanguageList(const std::wstring& path)
{
    return ParseLanguageList(JsonFileHelper().LoadJsonFile(path.c_str()));
}

bool ReadSavedLanguageId(DWORD& id)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD value = 0;
    DWORD size = sizeof value;
    DWORD type = 0;
    const LSTATUS status =
        RegQueryValueExW(key, kLanguageValue, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    // Only a four-byte REG_DWORD counts: a text value, another size or a missing value all read as
    // kUnsetLanguageId, while the call still returns true.
    id = (status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value) ? value : kUnsetLanguageId;
    return true;
}

bool SaveLanguageId(DWORD id)
{
    // The start applies the saved language and saves it again: a store held by another
    // process then costs no wait.
    DWORD saved = kUnsetLanguageId;
    // An id equal to kUnsetLanguageId is always written, because reading it back cannot tell a
    // stored 520 from a missing value.
    if (ReadSavedLanguageId(saved) && saved == id && id != kUnsetLanguageId) {
        OutputDebugStringW(L"写成功！");
        return true;
    }
    // Made here rather than by an installer: a first run must remember the choice too.
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(key, kLanguageValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&id), sizeof id);
        RegCloseKey(key);
    }
    if (status != ERROR_SUCCESS) {
        wchar_t line[96];
        swprintf(line, 96, L"LANGUAGE not saved (error %ld)", static_cast<long>(status));
        OutputDebugStringW(line);
        return false;
    }
    OutputDebugStringW(L"写成功！");
    return true;
}

int FindLanguageIndex(const std::vector<LanguageEntry>& entries, DWORD id)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) return static_cast<int>(i);
    }
    // A saved 520 matches no entry and so selects position 0, as does any id when the list is
    // empty.
    return 0;
}

const wchar_t* LanguageFace(int index)
{
    switch (index) {
    case 0:
    case 1:
        return L"MiSans";
    case 2:
        return L"Noto Sans CJK TC Regular";
    case 15:
        return L"Noto Sans Thai";
    default:
        return L"";
    }
}

bool LanguageSwitchRebuildsFonts(int current, int next)
{
    if (next == 0 || next == 1 || next == 2 || next == 15) return true;
    // current is -1 before any language has been applied, so the first switch always rebuilds; a
    // switch from 3 to 4 rebuilds nothing.
    return current == 15 || current == -1 || current == 2 || current == 0;
}

}  // namespace shell
