/*
 * Checks names taken from users' files before they become paths, and builds folder paths only from
 * names that pass.
 */
#include "device_io/ProfilePaths.h"

#include <string>

#include "device_io/JsonFileHelper.h"

namespace profile_paths {

bool IsPlainName(const CDuiString& name)
{
    const std::wstring& text = name.Str();
    // Any ".." is refused, even inside a name such as "a..b".
    return !text.empty() && text.find_first_of(L"/\\") == std::wstring::npos &&
           text.find(L"..") == std::wstring::npos && text.find(L'\0') == std::wstring::npos;
}

bool EntryId(const Json::Value* entry, CDuiString& id)
{
    // Cleared first so that a missing or non-string id leaves id empty.
    id.Empty();
    if (!entry || !entry->isObject()) return false;
    const Json::Value* value = entry->find("profileUUID", "profileUUID" + 11);
    if (!value || !value->isString()) return false;
    const std::string text = value->asString();
    // Converted before the checks so a caller can show the text even when false is returned.
    id = Utf8ToDuiString(text);
    // The wide text would end at a NUL and hide what follows it.
    return text.find('\0') == std::string::npos && IsPlainName(id);
}

CDuiString InFolder(const CDuiString& folder, const CDuiString& name)
{
    return folder.IsEmpty() ? CDuiString() : folder + name;
}

bool DocumentPath(const CDuiString& folder, const CDuiString& id, CDuiString& path)
{
    if (folder.IsEmpty() || !IsPlainName(id)) return false;
    path = folder + id + L".Json";
    return true;
}

}  // namespace profile_paths
