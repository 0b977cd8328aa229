/*
 * Describe turns a key assignment into the text its button shows, choosing by the assignment's
 * kind. Most kinds look up a row by a match predicate, either in the shared key-code tables or in
 * this file's two small tables. A row found gives its text id. No row gives a default KeyText,
 * Kind::Keep, so the button keeps its text. Macros give their list name, and kinds with no case
 * give the fixed off text. Keyboard and mouse pages differ only where `table` is tested.
 */
#include "devices/KeyTexts.h"

#include <array>

#include "panels/KeyCodeTables.h"

namespace keytext {

namespace {

using namespace KeyCodeTables;

// Scans in table order and returns the first row the predicate accepts, or nullptr when none does;
// an earlier row therefore wins over a later one that also matches.
template <std::size_t N>
const KeyTableRow* Find(const KeyTableRow (&rows)[N], bool (*match)(const KeyAssignment&, const KeyAssignment&),
                        const KeyAssignment& key)
{
    for (const KeyTableRow& row : rows)
        if (match(row.key, key))
            return &row;
    return nullptr;
}

// Each predicate compares only the fields it names, so a looser one can accept rows that differ in
// the other fields.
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

// A null row means no match and gives a default KeyText (Kind::Keep).
KeyText Row(const KeyTableRow* row)
{
    return row ? Ids({row->name}) : KeyText{};
}

// A key with modifiers: the exact row, on the keyboard a shortcut of the same keys, else every
// set modifier's name in bit order and then the key's.
KeyText KeyboardKey(const KeyAssignment& key, Table table)
{
    // Both p1 and p2 zero means the key sends nothing.
    if (key.p1 == 0 && key.p2 == 0)
        return Ids({L"close_text"});
    if (const KeyTableRow* exact = Find(KeyboardKeys, SameP1P2, key))
        return Row(exact);
    if (table == Table::Keyboard)
        if (const KeyTableRow* shortcut = Find(ShortcutKeys, SameP1P2, key))
            return Row(shortcut);
    KeyText text;
    text.kind = KeyText::Kind::Ids;
    // Each set bit of p1 names the KeyboardKeys row of the same index, so the first eight rows
    // stand for the modifiers. For example, p1 0x05 adds rows 0 and 2, in that order, before the
    // key's own name.
    for (int bit = 0; bit < 8; ++bit)
        if (key.p1 & (1 << bit))
            text.ids.emplace_back(KeyboardKeys[bit].name);
    // The key's name is the first kind-0x20 row with no modifier and the same p2. If no row
    // matches, only the modifier names remain.
    if (key.p2 != 0)
        for (const KeyTableRow& row : KeyboardKeys)
            if (row.key.kind == 0x20 && row.key.p1 == 0 && row.key.p2 == key.p2) {
                text.ids.emplace_back(row.name);
                break;
            }
    return text;
}

// The page's own small tables, in the 6-byte key layout {id, kind, p1, p2, p3}.
const KeyTableRow DeviceShortcutKeys[] = {
    {{0x21, 0x22, 0, 0, 0}, L"custem_open"},  {{0x22, 0x22, 0, 1, 0}, L"custem_new"},
    {{0x23, 0x22, 0, 2, 0}, L"custem_undo"},  {{0x24, 0x22, 0, 3, 0}, L"custem_save"},
    {{0x25, 0x22, 0, 4, 0}, L"custem_copy"},  {{0x26, 0x22, 0, 5, 0}, L"custem_cut"},
    {{0x27, 0x22, 0, 6, 0}, L"custem_paste"}, {{0x28, 0x22, 0, 7, 0}, L"custem_find"},
    {{0x29, 0x22, 0, 8, 0}, L"custem_select_all"},
};

const KeyTableRow DeviceKeyLabels[] = {
    {{0, 0x10, 0x01, 0, 0}, L"mouse_key_left"},
    {{1, 0x10, 0x02, 0, 0}, L"mouse_key_middle"},
    {{2, 0x10, 0x04, 0, 0}, L"mouse_key_right"},
    {{3, 0x10, 0x10, 0, 0}, L"mouse_key_forward"},
    {{4, 0x10, 0x08, 0, 0}, L"mouse_key_back"},
    {{5, 0x14, 0x50, 0x02, 0}, L"mouse_key_fire_key"},
    {{6, 0x20, 0x00, 0, 0}, L"mouse_key_shortcut_key"},
    {{7, 0x20, 0x80, 0, 0}, L"win_key_text"},
    {{8, 0xA0, 0x02, 0, 0}, L"mouse_key_smart_key"},
    {{9, 0xA0, 0x00, 0, 0}, L"close_text"},
    {{10, 0x13, 0x03, 0, 0}, L"mouse_key_DPI_loop"},
    {{11, 0x13, 0x01, 0, 0}, L"mouse_key_DPI_add"},
    {{12, 0x13, 0x02, 0, 0}, L"mouse_key_DPI_sub"},
    {{13, 0x16, 0x00, 0, 0}, L"mouse_key_DPI_shift"},
    {{14, 0x23, 0x00, 0, 0}, L"show_window"},
};

KeyText Literal(const wchar_t* text)
{
    KeyText shown;
    shown.kind = KeyText::Kind::Literal;
    shown.literal = text;
    return shown;
}

// The fixed text of a kind that a page does not name.
constexpr const wchar_t* kOff = L"关闭";

}  // namespace

KeyText Describe(const KeyAssignment& key, const std::vector<CDuiString>& macroNames, Table table)
{
    switch (key.kind) {
    case 0x00:
    case 0x20:
        return KeyboardKey(key, table);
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
        // Matching by kind alone means any p1 or p2 of kind 0x16 gives the first 0x16 row, the DPI
        // shift label.
        return Row(Find(DeviceKeyLabels, SameKind, key));
    case 0x22:
        return Row(Find(DeviceShortcutKeys, SameP1P2, key));
    case 0x23:
        // Kind, p1 and p2 must all agree, so only the row with p1 0 and p2 0 names kind 0x23.
        return Row(Find(DeviceKeyLabels, SameAll, key));
    case 0x30:
        return Row(Find(MediaKeys, SameP1P2, key));
    case 0x40:
        return Row(Find(SystemKeys, SameP1P2, key));
    case 0x70:
    case 0x71:
        // A macro number past the page's list gives Keep rather than reading beyond the names.
        if (key.p1 >= macroNames.size())
            return {};
        return Literal(macroNames[key.p1].GetData());
    case 0x72:
        // Recoil patterns belong to the mouse; the keyboard has none to name.
        if (table == Table::Keyboard)
            return Literal(kOff);
        // Only p1 values 0 to 3 index the four pattern ids; any larger value gives Keep.
        if (key.p1 > 3)
            return {};
        return Ids({std::array{L"gun_1_txt", L"gun_2_txt", L"gun_3_txt", L"gun_4_txt"}[key.p1]});
    // On the keyboard, a 0xA0 key whose kind and p1 have no label falls through to the 0xD0
    // handling below. On the mouse it tries an exact KeyboardKeys row, and Keep if there is none.
    case 0xA0:
        if (const KeyTableRow* label = Find(DeviceKeyLabels, SameKindP1, key))
            return Row(label);
        if (table == Table::Mouse)
            return Row(Find(KeyboardKeys, SameAll, key));
        [[fallthrough]];
    case 0xD0:
        // The mouse names no 0xD0 key and shows the fixed text.
        if (table == Table::Mouse)
            return Literal(kOff);
        // The key rows hold these labels too; the exact row names M3 as M3, not as M1.
        if (const KeyTableRow* exact = Find(KeyboardKeys, SameAll, key))
            return Row(exact);
        // The fallback ignores p2, so the first row of the same kind and p1 names the key.
        return Row(Find(KeyboardKeys, SameKindP1, key));
    // These kinds leave the button's text as it is.
    case 0x15:
    case 0x21:
    case 0x50:
    case 0x60:
    case 0xB0:
    case 0xC0:
        return {};
    default:
        // Any kind not listed above shows the fixed text.
        return Literal(kOff);
    }
}

}  // namespace keytext
