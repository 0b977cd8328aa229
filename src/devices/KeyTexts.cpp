#include "devices/KeyTexts.h"

#include "panels/KeyCodeTables.h"

namespace keytext {

namespace {

using namespace KeyCodeTables;

template <std::size_t N>
const KeyTableRow* Find(const KeyTableRow (&rows)[N], bool (*match)(const KeyAssignment&, const KeyAssignment&),
                        const KeyAssignment& key)
{
    for (const KeyTableRow& row : rows)
        if (match(row.key, key))
            return &row;
    return nullptr;
}

bool SameP1(const KeyAssignment& row, const KeyAssignment& key) { return row.p1 == key.p1; }
bool SameP1P2(const KeyAssignment& row, const KeyAssignment& key) { return row.p1 == key.p1 && row.p2 == key.p2; }
bool SameKindP1(const KeyAssignment& row, const KeyAssignment& key) { return row.kind == key.kind && row.p1 == key.p1; }
bool SameAll(const KeyAssignment& row, const KeyAssignment& key)
{
    return row.kind == key.kind && row.p1 == key.p1 && row.p2 == key.p2;
}
bool SameKind(const KeyAssignment& row, const KeyAssignment& key) { return row.kind == key.kind; }

KeyText Ids(std::initializer_list<const wchar_t*> ids)
{
    KeyText text;
    text.kind = KeyText::Kind::Ids;
    for (const wchar_t* id : ids)
        text.ids.emplace_back(id);
    return text;
}

KeyText Row(const KeyTableRow* row)
{
    return row ? Ids({row->name}) : KeyText{};
}

// A key with modifiers: the exact row, a shortcut of the same keys, else every set modifier's
// name in bit order and then the key's.
KeyText KeyboardKey(const KeyAssignment& key)
{
    if (key.p1 == 0 && key.p2 == 0)
        return Ids({L"close_text"});
    if (const KeyTableRow* exact = Find(KeyboardKeys, SameP1P2, key))
        return Row(exact);
    if (const KeyTableRow* shortcut = Find(ShortcutKeys, SameP1P2, key))
        return Row(shortcut);
    KeyText text;
    text.kind = KeyText::Kind::Ids;
    for (int bit = 0; bit < 8; ++bit)
        if (key.p1 & (1 << bit))
            text.ids.emplace_back(KeyboardKeys[bit].name);
    if (key.p2 != 0)
        for (const KeyTableRow& row : KeyboardKeys)
            if (row.key.kind == 0x20 && row.key.p1 == 0 && row.key.p2 == key.p2) {
                text.ids.emplace_back(row.name);
                break;
            }
    return text;
}

}  // namespace

KeyText Describe(const KeyAssignment& key, const std::vector<CDuiString>& macroNames)
{
    switch (key.kind) {
    case 0x00:
    case 0x20:
        return KeyboardKey(key);
    case 0x10:
        return Row(Find(MouseButtonKeys, SameP1, key));
    case 0x11:
        return Ids({key.p2 & 0x80 ? L"mouse_key_right_Swing" : L"mouse_key_left_Swing"});
    case 0x12:
        return Ids({key.p2 & 0x80 ? L"mouse_key_down_Swing" : L"mouse_key_up_Swing"});
    case 0x13:
        return Row(Find(DpiKeys, SameP1, key));
    case 0x14:
        return Ids({L"mouse_key_fire_key"});
    case 0x16:
        return Row(Find(KeyboardKeys, SameKind, key));
    case 0x22:
        return Row(Find(ShortcutKeys, SameP1P2, key));
    case 0x23:
        return Row(Find(KeyboardKeys, SameAll, key));
    case 0x30:
        return Row(Find(MediaKeys, SameP1P2, key));
    case 0x40:
        return Row(Find(SystemKeys, SameP1P2, key));
    case 0x70:
    case 0x71: {
        if (key.p1 >= macroNames.size())
            return {};
        KeyText text;
        text.kind = KeyText::Kind::Literal;
        text.literal = macroNames[key.p1].GetData();
        return text;
    }
    case 0xA0:
    case 0xD0:
        // The key rows hold these labels too; the exact row names M3 as M3, not as M1.
        if (const KeyTableRow* exact = Find(KeyboardKeys, SameAll, key))
            return Row(exact);
        return Row(Find(KeyboardKeys, SameKindP1, key));
    case 0x15:
    case 0x21:
    case 0x50:
    case 0x60:
    case 0xB0:
    case 0xC0:
        return {};
    default: {
        KeyText text;
        text.kind = KeyText::Kind::Literal;
        text.literal = L"关闭";
        return text;
    }
    }
}

}  // namespace keytext
