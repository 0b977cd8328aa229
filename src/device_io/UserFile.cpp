/*
 * Classifies what lies at a store's file path and moves aside a file the store cannot use, telling
 * the user through user_notices. A process-wide set, guarded by its own mutex, remembers which
 * paths were already reported as left in place, so that notice is posted once per path.
 */
#include "device_io/UserFile.h"

#include <mutex>
#include <set>
#include <string>

#include "device_io/JsonFileHelper.h"
#include "device_io/ProfileValue.h"
#include "device_io/UserNotices.h"

namespace user_file {
namespace {

namespace fs = std::filesystem;

// Paths already told of as left in place; any store of the process may meet the same file.
struct LeftPaths {
    std::mutex lock;
    std::set<std::wstring> told;
};

LeftPaths& Told() {
    static LeftPaths paths;
    return paths;
}

}  // namespace

Found Inspect(const CDuiString& path, Json::Value& doc) {
    // Reset first so every result other than Object leaves doc null.
    doc = Json::Value();
    const fs::path file = profile_value::ToFsPath(path);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // A status that could not be read counts as missing.
    if (!fs::exists(status)) return Found::Nothing;
    if (!fs::is_regular_file(status)) return Found::NotAFile;
    // When the size cannot be read, the file is still loaded.
    if (fs::file_size(file, ec) == 0 && !ec) return Found::Nothing;
    Json::Value read = JsonFileHelper().LoadJsonFile(path.GetData());
    if (!read.isObject()) return Found::Damaged;
    doc = std::move(read);
    return Found::Object;
}

Aside SetAside(const CDuiString& path, fs::path* keptAs) {
    const fs::path file = profile_value::ToFsPath(path);
    const std::wstring shown = user_notices::ShownPath(file);
    std::error_code ec;
    fs::path kept;
    // Only a plain file is ever moved.
    if (fs::is_regular_file(file, ec) && profile_value::KeepAside(file, kept)) {
        {
            std::lock_guard guard(Told().lock);
            // A later unusable file at the same path that cannot be moved is then reported again.
            Told().told.erase(shown);
        }
        user_notices::Post(L"file_kept_text", {shown, user_notices::ShownPath(kept)});
        if (keptAs != nullptr) *keptAs = kept;
        return Aside::Kept;
    }
    bool first = false;
    {
        std::lock_guard guard(Told().lock);
        first = Told().told.insert(shown).second;
    }
    if (first) user_notices::Post(L"file_left_text", {shown});
    return Aside::Left;
}

}  // namespace user_file
