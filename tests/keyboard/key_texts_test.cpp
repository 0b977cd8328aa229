// Key button texts from assignments, as the keyboard and mouse pages show them.
#include <gtest/gtest.h>

#include "devices/KeyTexts.h"

namespace {

std::wstring Text(std::uint8_t kind, std::uint8_t p1, std::uint8_t p2, const std::vector<CDuiString>& macros = {},
                  keytext::Table table = keytext::Table::Keyboard)
{
    KeyAssignment key;
    key.kind = kind;
    key.p1 = p1;
    key.p2 = p2;
    const keytext::KeyText text = keytext::Describe(key, macros, table);
    if (text.kind == keytext::KeyText::Kind::Keep)
        return L"(keep)";
    // Ids shown as they are, so the joins are visible.
    return keytext::Compose(text, [](const std::wstring& id) { return id; });
}

}  // namespace

TEST(KeyTexts, KeyboardKeysModifiersAndShortcuts)
{
    struct Case {
        std::uint8_t kind, p1, p2;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0x20, 0x00, 0x04, L"keyboard_key_A"},
        {0x00, 0x00, 0x04, L"keyboard_key_A"},
        {0x20, 0x01, 0x04, L"keyboard_key_LCtrl+keyboard_key_A"},
        {0x20, 0x03, 0x04, L"keyboard_key_LCtrl+keyboard_key_LShift+keyboard_key_A"},
        {0x20, 0x10, 0x06, L"custem_copy"},
        {0x20, 0x10, 0x00, L"keyboard_key_RCtrl"},
        {0x20, 0x00, 0x00, L"close_text"},
        {0x20, 0x01, 0xEE, L"keyboard_key_LCtrl"},  // an unknown key adds nothing
        {0x20, 0x00, 0xEE, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.kind, c.p1, c.p2), c.text) << std::hex << int(c.kind) << " " << int(c.p1) << " " << int(c.p2);
}

TEST(KeyTexts, OtherKinds)
{
    const std::vector<CDuiString> macros = {L"Combo", L"Reload"};
    struct Case {
        std::uint8_t kind, p1, p2;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0x10, 0x02, 0x00, L"mouse_key_right"},
        {0x11, 0x00, 0x80, L"mouse_key_right_Swing"},
        {0x11, 0x00, 0x01, L"mouse_key_left_Swing"},
        {0x12, 0x00, 0x80, L"mouse_key_down_Swing"},
        {0x13, 0x03, 0x00, L"mouse_key_DPI_loop"},
        {0x14, 0x00, 0x00, L"mouse_key_fire_key"},
        {0x40, 0x02, 0x00, L"system_sleep"},
        {0xD0, 0xA2, 0x03, L"keyboard_key_M3"},
        {0xD0, 0xA2, 0x09, L"keyboard_key_M1"},  // no exact row: the first of kind and p1
        {0xA0, 0x1B, 0x00, L"keyboard_key_GM"},
        // The page's own labels come before the key rows.
        {0xA0, 0x02, 0x00, L"mouse_key_smart_key"},
        {0xA0, 0x00, 0x00, L"close_text"},
        {0x16, 0x00, 0x00, L"mouse_key_DPI_shift"},
        {0x23, 0x00, 0x00, L"show_window"},
        {0x23, 0x01, 0x00, L"(keep)"},
        {0x22, 0x00, 0x01, L"custem_new"},
        {0x22, 0x00, 0x08, L"custem_select_all"},
        {0x22, 0x10, 0x06, L"(keep)"},  // the key editor's shortcut rows are kind 0x20
        {0x70, 0x01, 0x00, L"Reload"},
        {0x71, 0x05, 0x00, L"(keep)"},  // past the macro list
        {0x15, 0x00, 0x00, L"(keep)"},
        {0x55, 0x00, 0x00, L"关闭"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.kind, c.p1, c.p2, macros), c.text) << std::hex << int(c.kind) << " " << int(c.p1);
}

// Where the keyboard's and the mouse's tables part: each page names a kind by its own table.
TEST(KeyTexts, EachPageByItsOwnTable)
{
    struct Case {
        std::uint8_t kind, p1, p2;
        const wchar_t* keyboard;
        const wchar_t* mouse;
    };
    const Case cases[] = {
        // Recoil keys are the mouse's; on the keyboard they are a kind it does not name.
        {0x72, 0x00, 0x00, L"关闭", L"gun_1_txt"},
        {0x72, 0x02, 0x00, L"关闭", L"gun_3_txt"},
        {0x72, 0x04, 0x00, L"关闭", L"(keep)"},
        // Only the keyboard names a shortcut by its own name.
        {0x20, 0x10, 0x06, L"custem_copy", L"keyboard_key_RCtrl+keyboard_key_C"},
        {0xD0, 0xA2, 0x03, L"keyboard_key_M3", L"关闭"},
        {0xA0, 0x1B, 0x00, L"keyboard_key_GM", L"keyboard_key_GM"},
        {0xA0, 0x02, 0x00, L"mouse_key_smart_key", L"mouse_key_smart_key"},
        {0x20, 0x01, 0x04, L"keyboard_key_LCtrl+keyboard_key_A", L"keyboard_key_LCtrl+keyboard_key_A"},
        {0x22, 0x00, 0x04, L"custem_copy", L"custem_copy"},
        {0x55, 0x00, 0x00, L"关闭", L"关闭"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.kind) << " " << int(c.p1) << " " << int(c.p2));
        EXPECT_EQ(Text(c.kind, c.p1, c.p2, {}, keytext::Table::Keyboard), c.keyboard);
        EXPECT_EQ(Text(c.kind, c.p1, c.p2, {}, keytext::Table::Mouse), c.mouse);
    }
}
