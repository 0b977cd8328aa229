// A user's JSON file as a store finds it, and what becomes of one the store cannot read.
//
// A store that cannot use what it finds never writes over it: the file is first kept aside as
// "<name>.unreadable-<n>" and the user is told where it went ("file_kept_text"), or, when it
// cannot be moved, it stays as it is, the store writes nothing there, and the user is told that
// ("file_left_text", once per path until it is kept aside). A missing or empty file holds
// nothing to keep and is told of to nobody.
#pragma once

#include <json/json.h>

#include <filesystem>

#include "platform/dui/CDuiString.h"

namespace user_file {

enum class Found {
    Nothing,   // missing, or empty
    Object,    // a JSON object (the store may still find parts of it of the wrong type)
    Damaged,   // there, but not a JSON object
    NotAFile,  // a folder or other non-file in the file's place
};

// Reads the file at path; doc holds the object when the result is Object, else null.
Found Inspect(const CDuiString& path, Json::Value& doc);

enum class Aside {
    Kept,  // moved to keptAs; the path is free for the store's default
    Left,  // still there: nothing may be written to the path
};

// For a file the store cannot use: keeps it aside and tells the user, or leaves it and tells
// the user once. A folder or other non-file in its place is always left.
Aside SetAside(const CDuiString& path, std::filesystem::path* keptAs = nullptr);

}  // namespace user_file
