// Small internal helpers of the toolkit (not part of its interface).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/dui/CDuiString.h"
#include "platform/dui/UIBase.h"

namespace duiutil {
std::string ToUtf8(const std::wstring& w);
std::string ToUtf8(LPCTSTR w);
std::wstring FromUtf8(const std::string& s);
// Lower-cased copy (for case-insensitive keys).
std::wstring Lower(LPCTSTR s);
bool EqualNoCase(LPCTSTR a, LPCTSTR b);
// Resource file path: absolute paths stay; others are relative to the resource folder.
// Backslashes become slashes.
std::wstring ResolveResourcePath(LPCTSTR name);
// Finds a file, matching each path component without regard to case when the exact name is
// missing (skins written for case-insensitive file systems). Returns "" when not found.
std::string FindFileNoCase(const std::string& path);
// Parses `name="value" name2='value2'` lists. Returns false on a malformed list.
bool ParseAttributeList(LPCTSTR list, std::vector<std::pair<std::wstring, std::wstring>>& out);
}  // namespace duiutil
