/*
 * Reads, writes and removes the settings-owed mark file of a model folder, judging its JSON text
 * so that any doubt counts as owed.
 */
#include "devices/SettingsOwedMark.h"

#include <filesystem>
#include <system_error>

#include "device_io/JsonFileHelper.h"
#include "device_io/ProfilePaths.h"
#include "device_io/ProfileValue.h"

namespace settings_owed {

namespace {
constexpr char kKey[] = "SettingsOwed";
}

CDuiString MarkPath(const CDuiString& folder) { return profile_paths::InFolder(folder, kFileName); }

bool TextOwes(std::string_view text)
{
    Json::Value document;
    if (!ParseJsonText(text, document) || !document.isObject())
        return true;
    // The length leaves out the terminating null of kKey.
    const Json::Value* owed = document.find(kKey, kKey + sizeof kKey - 1);
    // A missing key or a non-boolean value owes a write, like a damaged file; only an explicit
    // false does not.
    return !(owed && owed->isBool() && !owed->asBool());
}

bool IsMarked(const CDuiString& folder)
{
    const CDuiString path = MarkPath(folder);
    if (path.IsEmpty())
        return false;
    std::error_code ec;
    // symlink_status does not follow a link, so a link counts as present by itself.
    const auto status = std::filesystem::symlink_status(profile_value::ToFsPath(path), ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return false;
    // Present, or not known to be absent: what can be read decides, and nothing read owes.
    if (ec)
        return true;
    return TextOwes(JsonFileHelper().readjsonFile(path.GetData()));
}

bool Mark(const CDuiString& folder)
{
    const CDuiString path = MarkPath(folder);
    if (path.IsEmpty())
        return false;
    Json::Value document(Json::objectValue);
    document[kKey] = true;
    // WriteJsonFile returns 0 on success.
    return JsonFileHelper().WriteJsonFile(path.GetData(), document) == 0;
}

bool Clear(const CDuiString& folder)
{
    const CDuiString path = MarkPath(folder);
    if (path.IsEmpty())
        return true;
    std::error_code ec;
    // A file that is already gone is no error, so Clear then returns true.
    std::filesystem::remove(profile_value::ToFsPath(path), ec);
    return !ec;
}

}  // namespace settings_owed
