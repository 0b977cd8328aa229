// The list of interface languages ("Language.config" of the template folder) and the chosen
// language's id, kept as "LANGUAGE" under the program's key of the registry store.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "platform/win32/wintypes.h"

namespace shell {

struct LanguageEntry {
    std::wstring name;  // handed to the resource manager as the current language
    std::wstring file;  // the language file it loads
    DWORD id = 0;       // what the registry keeps
};

// Id read when the registry has the key but no value: matches no language of the shipped list.
inline constexpr DWORD kUnsetLanguageId = 520;

// The entries of a parsed "Language.config", in order. Members of the wrong type read as empty
// text or id 0; an entry that is no object counts as an empty one, so indexes stay in place.
std::vector<LanguageEntry> ParseLanguageList(const Json::Value& document);
// The same from the file; empty when it is missing or not JSON.
std::vector<LanguageEntry> ReadLanguageList(const std::wstring& path);

// The saved id. False when the program's key is missing; id is kUnsetLanguageId when the key
// is there without a readable value.
bool ReadSavedLanguageId(DWORD& id);
// Saves the id, making the key when it is missing. True when written.
bool SaveLanguageId(DWORD id);

// Position of the first entry with the id, or 0.
int FindLanguageIndex(const std::vector<LanguageEntry>& entries, DWORD id);

// The interface face of a language index ("" is the system's face).
const wchar_t* LanguageFace(int index);
// Whether switching from language `current` to `next` rebuilds the fonts (with LanguageFace).
// A language with its own face always does; another one only after a language whose face it
// must undo.
bool LanguageSwitchRebuildsFonts(int current, int next);

}  // namespace shell
