// Helpers of the page's screen operations that need no page.
#pragma once

#include <json/json.h>

namespace mouse {

// Position of a language id in the "Language" list of "Language.config"; 0 when the document
// has no such list or no entry with that "Language_ID".
int LanguagePosition(const Json::Value& config, long long languageId);

}  // namespace mouse
