// Paths built from names that come from the user's files. A profile's id ("profileUUID" of an
// entry of ProfileList.ini) names its document, so it is taken only as a plain file name of
// the model's folder; every path built from an id goes through here, so no hand-edited or
// damaged list makes the program read, write or delete a file elsewhere.
#pragma once

#include <json/value.h>

#include "platform/dui/CDuiString.h"

namespace profile_paths {

// A name that stays a file of its folder: not empty, no "/" or "\", no "..", no NUL.
bool IsPlainName(const CDuiString& name);

// The id of a list entry: its "profileUUID" when that is a string holding a plain name.
// False otherwise (missing, another JSON type, a NUL inside, or no plain name); id then holds
// the text as it can be shown (empty for another type).
bool EntryId(const Json::Value* entry, CDuiString& id);

// folder + name, or empty when the folder is unknown (empty): a name alone would be taken
// relative to wherever the program was started.
CDuiString InFolder(const CDuiString& folder, const CDuiString& name);

// folder + id + ".Json"; false (and path untouched) for an unknown folder or an id that is no
// plain name.
bool DocumentPath(const CDuiString& folder, const CDuiString& id, CDuiString& path);

}  // namespace profile_paths
