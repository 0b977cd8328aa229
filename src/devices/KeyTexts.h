// What a key button of the keyboard or mouse page says its key does: the language text ids of
// its function's name (joined with "+" once resolved), a macro's own name, a fixed text, or
// nothing (the button keeps its text). Resolving ids into the current language is the page's.
#pragma once

#include <string>
#include <vector>

#include "device_io/ProfileTypes.h"
#include "platform/dui/CDuiString.h"

namespace keytext {

struct KeyText {
    enum class Kind { Keep, Ids, Literal };
    Kind kind = Kind::Keep;
    std::vector<std::wstring> ids;  // Ids: resolve each, join with "+"
    std::wstring literal;           // Literal: shown as it is
};

// The keyboard's and the mouse's pages name most kinds alike; they differ in the shortcut names
// (keyboard only), recoil keys (mouse only) and the key-label kinds.
enum class Table { Keyboard, Mouse };

// The text of an assignment on the given page; macroNames are the page's macro list in order.
KeyText Describe(const KeyAssignment& key, const std::vector<CDuiString>& macroNames, Table table);

// Joins the resolved ids (or gives the literal); resolve turns a text id into the language's text.
template <typename Resolve>
std::wstring Compose(const KeyText& text, Resolve resolve)
{
    if (text.kind == KeyText::Kind::Literal)
        return text.literal;
    std::wstring joined;
    for (const std::wstring& id : text.ids)
        joined += (joined.empty() ? L"" : L"+") + std::wstring(resolve(id));
    return joined;
}

}  // namespace keytext
