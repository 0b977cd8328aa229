/*
 * Constant tables tie each assignable action (mouse buttons, DPI steps, system and media keys,
 * Ctrl shortcuts, recorded mouse messages and keyboard keys) to a KeyAssignment of id, kind and
 * three parameters plus a text id. A scan-code table with FindScanCodeRow maps a scan code and
 * extended flag back to a keyboard row, and KeyNameTable lists the text ids in one flat array. The
 * pack and unpack pairs turn a KeyInfo or an AudioLightSetting into three 32-bit words and back
 * through one fixed little-endian byte layout each. In the first five tables the id is just the
 * row index, while the mouse-message and keyboard tables carry their own codes in it.
 */
#include "panels/KeyCodeTables.h"

#include <cstring>

namespace KeyCodeTables {

// Each p1 is a single bit, but the rows run left, middle, right, forward, back, which is not bit
// order (left 0x01, right 0x02, middle 0x04, back 0x08, forward 0x10). Each row's p1 equals the p1
// of the MouseMessageKeys rows with the same text id; there forward and back share the ids 0x020B
// and 0x020C and differ only by this p1 (0x10 against 0x08), so the id alone does not pick a row.
const KeyTableRow MouseButtonKeys[MouseButtonKeyCount] = {
    {{0, 0x10, 0x01, 0, 0}, L"mouse_key_left"},
    {{1, 0x10, 0x04, 0, 0}, L"mouse_key_middle"},
    {{2, 0x10, 0x02, 0, 0}, L"mouse_key_right"},
    {{3, 0x10, 0x10, 0, 0}, L"mouse_key_forward"},
    {{4, 0x10, 0x08, 0, 0}, L"mouse_key_back"},
};

// p1 counts 1, 2, 3 in row order rather than holding single bits, and these three text ids appear
// again at KeyNameTable entries 52-54 in the same order.
const KeyTableRow DpiKeys[DpiKeyCount] = {
    {{0, 0x13, 1, 0, 0}, L"mouse_key_DPI_add"},
    {{1, 0x13, 2, 0, 0}, L"mouse_key_DPI_sub"},
    {{2, 0x13, 3, 0, 0}, L"mouse_key_DPI_loop"},
};

// p1 holds the single bits 0x01, 0x02 and 0x04. KeyboardKeys rows 132-134 repeat these kind and p1
// values with the ids 0x103-0x105, and KeyboardKeys rows 114-131 likewise reuse MediaKeys' kind,
// p1 and p2 under keyboard text ids, e.g. row 116 and media_play both carry 0xCD, 0x00.
const KeyTableRow SystemKeys[SystemKeyCount] = {
    {{0, 0x40, 0x01, 0, 0}, L"system_power"},
    {{1, 0x40, 0x02, 0, 0}, L"system_sleep"},
    {{2, 0x40, 0x04, 0, 0}, L"system_wake_up"},
};

// p1/p2: the consumer usage, low byte first.
const KeyTableRow MediaKeys[MediaKeyCount] = {
    {{0, 0x30, 0x83, 0x01, 0}, L"media_text"},
    {{1, 0x30, 0xCD, 0x00, 0}, L"media_play"},
    {{2, 0x30, 0xB7, 0x00, 0}, L"media_stop"},
    {{3, 0x30, 0xB6, 0x00, 0}, L"media_prev"},
    {{4, 0x30, 0xB5, 0x00, 0}, L"media_next"},
    {{5, 0x30, 0xEA, 0x00, 0}, L"media_vol_sub"},
    {{6, 0x30, 0xE9, 0x00, 0}, L"media_vol_add"},
    {{7, 0x30, 0xE2, 0x00, 0}, L"media_mute"},
    {{8, 0x30, 0x23, 0x02, 0}, L"web_text"},
    {{9, 0x30, 0x27, 0x02, 0}, L"web_refresh"},
    {{10, 0x30, 0x26, 0x02, 0}, L"wed_stop"},
    {{11, 0x30, 0x24, 0x02, 0}, L"wed_back"},
    {{12, 0x30, 0x25, 0x02, 0}, L"wed_forward"},
    {{13, 0x30, 0x2A, 0x02, 0}, L"wed_favorite"},
    {{14, 0x30, 0x21, 0x02, 0}, L"web_search"},
    {{15, 0x30, 0x94, 0x01, 0}, L"media_mypc"},
    {{16, 0x30, 0x92, 0x01, 0}, L"media_calc"},
    {{17, 0x30, 0x8A, 0x01, 0}, L"media_mail"},
};

// Right Ctrl with a letter or sign.
const KeyTableRow ShortcutKeys[ShortcutKeyCount] = {
    {{0, 0x20, 0x10, 0x12, 0}, L"custem_open"},
    {{1, 0x20, 0x10, 0x11, 0}, L"custem_new"},
    {{2, 0x20, 0x10, 0x1D, 0}, L"custem_undo"},
    {{3, 0x20, 0x10, 0x16, 0}, L"custem_save"},
    {{4, 0x20, 0x10, 0x06, 0}, L"custem_copy"},
    {{5, 0x20, 0x10, 0x1B, 0}, L"custem_cut"},
    {{6, 0x20, 0x10, 0x19, 0}, L"custem_paste"},
    {{7, 0x20, 0x10, 0x09, 0}, L"custem_find"},
    {{8, 0x20, 0x10, 0x04, 0}, L"custem_select_all"},
    {{9, 0x20, 0x10, 0x2D, 0}, L"custem_narrow"},
    {{10, 0x20, 0x10, 0x2E, 0}, L"custem_magnify"},
};

// id: the window message of the action (4 and 5: a movement along X or Y); p2: the macro event
// type, bit 7 set for the "down" half (and for left or up).
const KeyTableRow MouseMessageKeys[MouseMessageKeyCount] = {
    {{0x0201, 0x10, 0x01, 0x81, 0}, L"mouse_key_left"},
    {{0x0202, 0x10, 0x01, 0x01, 0}, L"mouse_key_left"},
    {{0x0204, 0x10, 0x02, 0x81, 0}, L"mouse_key_right"},
    {{0x0205, 0x10, 0x02, 0x01, 0}, L"mouse_key_right"},
    {{0x0207, 0x10, 0x04, 0x81, 0}, L"mouse_key_middle"},
    {{0x0208, 0x10, 0x04, 0x01, 0}, L"mouse_key_middle"},
    {{0x020B, 0x10, 0x10, 0x81, 0}, L"mouse_key_forward"},
    {{0x020C, 0x10, 0x10, 0x01, 0}, L"mouse_key_forward"},
    {{0x020B, 0x10, 0x08, 0x81, 0}, L"mouse_key_back"},
    {{0x020C, 0x10, 0x08, 0x01, 0}, L"mouse_key_back"},
    {{0x0004, 0x15, 0, 0x84, 0}, L"mouse_move_to_left_text"},
    {{0x0004, 0x15, 0, 0x04, 0}, L"mouse_move_to_right_text"},
    {{0x0005, 0x15, 0, 0x85, 0}, L"mouse_move_to_up_text"},
    {{0x0005, 0x15, 0, 0x05, 0}, L"mouse_move_to_down_text"},
    {{0x020A, 0x12, 0, 0, 0}, L"mouse_cursor_text"},
};

// id: the virtual-key code (0x101 and 0x103-0x105 are the table's own; 0 for the keyboard's
// own keys).
const KeyTableRow KeyboardKeys[KeyboardKeyCount] = {
    {{0x0A2, 0x20, 0x01, 0x00, 0}, L"keyboard_key_LCtrl"},  // 0
    {{0x0A0, 0x20, 0x02, 0x00, 0}, L"keyboard_key_LShift"},  // 1
    {{0x0A4, 0x20, 0x04, 0x00, 0}, L"keyboard_key_LAlt"},  // 2
    {{0x05B, 0x20, 0x08, 0x00, 0}, L"keyboard_key_LWin"},  // 3
    {{0x0A3, 0x20, 0x10, 0x00, 0}, L"keyboard_key_RCtrl"},  // 4
    {{0x0A1, 0x20, 0x20, 0x00, 0}, L"keyboard_key_RShift"},  // 5
    {{0x0A5, 0x20, 0x40, 0x00, 0}, L"keyboard_key_RAlt"},  // 6
    {{0x05C, 0x20, 0x80, 0x00, 0}, L"keyboard_key_RWin"},  // 7
    {{0x041, 0x20, 0x00, 0x04, 0}, L"keyboard_key_A"},  // 8
    {{0x042, 0x20, 0x00, 0x05, 0}, L"keyboard_key_B"},  // 9
    {{0x043, 0x20, 0x00, 0x06, 0}, L"keyboard_key_C"},  // 10
    {{0x044, 0x20, 0x00, 0x07, 0}, L"keyboard_key_D"},  // 11
    {{0x045, 0x20, 0x00, 0x08, 0}, L"keyboard_key_E"},  // 12
    {{0x046, 0x20, 0x00, 0x09, 0}, L"keyboard_key_F"},  // 13
    {{0x047, 0x20, 0x00, 0x0A, 0}, L"keyboard_key_G"},  // 14
    {{0x048, 0x20, 0x00, 0x0B, 0}, L"keyboard_key_H"},  // 15
    {{0x049, 0x20, 0x00, 0x0C, 0}, L"keyboard_key_I"},  // 16
    {{0x04A, 0x20, 0x00, 0x0D, 0}, L"keyboard_key_J"},  // 17
    {{0x04B, 0x20, 0x00, 0x0E, 0}, L"keyboard_key_K"},  // 18
    {{0x04C, 0x20, 0x00, 0x0F, 0}, L"keyboard_key_L"},  // 19
    {{0x04D, 0x20, 0x00, 0x10, 0}, L"keyboard_key_M"},  // 20
    {{0x04E, 0x20, 0x00, 0x11, 0}, L"keyboard_key_N"},  // 21
    {{0x04F, 0x20, 0x00, 0x12, 0}, L"keyboard_key_O"},  // 22
    {{0x050, 0x20, 0x00, 0x13, 0}, L"keyboard_key_P"},  // 23
    {{0x051, 0x20, 0x00, 0x14, 0}, L"keyboard_key_Q"},  // 24
    {{0x052, 0x20, 0x00, 0x15, 0}, L"keyboard_key_R"},  // 25
    {{0x053, 0x20, 0x00, 0x16, 0}, L"keyboard_key_S"},  // 26
    {{0x054, 0x20, 0x00, 0x17, 0}, L"keyboard_key_T"},  // 27
    {{0x055, 0x20, 0x00, 0x18, 0}, L"keyboard_key_U"},  // 28
    {{0x056, 0x20, 0x00, 0x19, 0}, L"keyboard_key_V"},  // 29
    {{0x057, 0x20, 0x00, 0x1A, 0}, L"keyboard_key_W"},  // 30
    {{0x058, 0x20, 0x00, 0x1B, 0}, L"keyboard_key_X"},  // 31
    {{0x059, 0x20, 0x00, 0x1C, 0}, L"keyboard_key_Y"},  // 32
    {{0x05A, 0x20, 0x00, 0x1D, 0}, L"keyboard_key_Z"},  // 33
    {{0x031, 0x20, 0x00, 0x1E, 0}, L"keyboard_key_1"},  // 34
    {{0x032, 0x20, 0x00, 0x1F, 0}, L"keyboard_key_2"},  // 35
    {{0x033, 0x20, 0x00, 0x20, 0}, L"keyboard_key_3"},  // 36
    {{0x034, 0x20, 0x00, 0x21, 0}, L"keyboard_key_4"},  // 37
    {{0x035, 0x20, 0x00, 0x22, 0}, L"keyboard_key_5"},  // 38
    {{0x036, 0x20, 0x00, 0x23, 0}, L"keyboard_key_6"},  // 39
    {{0x037, 0x20, 0x00, 0x24, 0}, L"keyboard_key_7"},  // 40
    {{0x038, 0x20, 0x00, 0x25, 0}, L"keyboard_key_8"},  // 41
    {{0x039, 0x20, 0x00, 0x26, 0}, L"keyboard_key_9"},  // 42
    {{0x030, 0x20, 0x00, 0x27, 0}, L"keyboard_key_0"},  // 43
    {{0x00D, 0x20, 0x00, 0x28, 0}, L"keyboard_key_Enter"},  // 44
    {{0x01B, 0x20, 0x00, 0x29, 0}, L"keyboard_key_Esc"},  // 45
    {{0x008, 0x20, 0x00, 0x2A, 0}, L"keyboard_key_BackSpace"},  // 46
    {{0x009, 0x20, 0x00, 0x2B, 0}, L"keyboard_key_Tab"},  // 47
    {{0x020, 0x20, 0x00, 0x2C, 0}, L"keyboard_key_Space"},  // 48
    {{0x0BD, 0x20, 0x00, 0x2D, 0}, L"keyboard_key_-"},  // 49
    {{0x0BB, 0x20, 0x00, 0x2E, 0}, L"keyboard_key_="},  // 50
    {{0x0DB, 0x20, 0x00, 0x2F, 0}, L"keyboard_key_["},  // 51
    {{0x0DD, 0x20, 0x00, 0x30, 0}, L"keyboard_key_]"},  // 52
    {{0x0DC, 0x20, 0x00, 0x31, 0}, L"keyboard_key_xiegang"},  // 53
    {{0x0BA, 0x20, 0x00, 0x33, 0}, L"keyboard_key_;"},  // 54
    {{0x0DE, 0x20, 0x00, 0x34, 0}, L"keyboard_key_'"},  // 55
    {{0x0C0, 0x20, 0x00, 0x35, 0}, L"keyboard_key_`"},  // 56
    {{0x0BC, 0x20, 0x00, 0x36, 0}, L"keyboard_key_<"},  // 57
    {{0x0BE, 0x20, 0x00, 0x37, 0}, L"keyboard_key_."},  // 58
    {{0x0BF, 0x20, 0x00, 0x38, 0}, L"keyboard_key_/"},  // 59
    {{0x014, 0x20, 0x00, 0x39, 0}, L"keyboard_key_Caplk"},  // 60
    {{0x070, 0x20, 0x00, 0x3A, 0}, L"keyboard_key_F1"},  // 61
    {{0x071, 0x20, 0x00, 0x3B, 0}, L"keyboard_key_F2"},  // 62
    {{0x072, 0x20, 0x00, 0x3C, 0}, L"keyboard_key_F3"},  // 63
    {{0x073, 0x20, 0x00, 0x3D, 0}, L"keyboard_key_F4"},  // 64
    {{0x074, 0x20, 0x00, 0x3E, 0}, L"keyboard_key_F5"},  // 65
    {{0x075, 0x20, 0x00, 0x3F, 0}, L"keyboard_key_F6"},  // 66
    {{0x076, 0x20, 0x00, 0x40, 0}, L"keyboard_key_F7"},  // 67
    {{0x077, 0x20, 0x00, 0x41, 0}, L"keyboard_key_F8"},  // 68
    {{0x078, 0x20, 0x00, 0x42, 0}, L"keyboard_key_F9"},  // 69
    {{0x079, 0x20, 0x00, 0x43, 0}, L"keyboard_key_F10"},  // 70
    {{0x07A, 0x20, 0x00, 0x44, 0}, L"keyboard_key_F11"},  // 71
    {{0x07B, 0x20, 0x00, 0x45, 0}, L"keyboard_key_F12"},  // 72
    {{0x02C, 0x20, 0x00, 0x46, 0}, L"keyboard_key_Print Scr"},  // 73
    {{0x091, 0x20, 0x00, 0x47, 0}, L"keyboard_key_Scroll Lock"},  // 74
    {{0x013, 0x20, 0x00, 0x48, 0}, L"keyboard_key_Pause"},  // 75
    {{0x02D, 0x20, 0x00, 0x49, 0}, L"keyboard_key_Insert"},  // 76
    {{0x024, 0x20, 0x00, 0x4A, 0}, L"keyboard_key_Home"},  // 77
    {{0x021, 0x20, 0x00, 0x4B, 0}, L"keyboard_key_Page Up"},  // 78
    {{0x02E, 0x20, 0x00, 0x4C, 0}, L"keyboard_key_Delete"},  // 79
    {{0x023, 0x20, 0x00, 0x4D, 0}, L"keyboard_key_End"},  // 80
    {{0x022, 0x20, 0x00, 0x4E, 0}, L"keyboard_key_Page Down"},  // 81
    {{0x027, 0x20, 0x00, 0x4F, 0}, L"keyboard_key_Right"},  // 82
    {{0x025, 0x20, 0x00, 0x50, 0}, L"keyboard_key_Left"},  // 83
    {{0x028, 0x20, 0x00, 0x51, 0}, L"keyboard_key_Down"},  // 84
    {{0x026, 0x20, 0x00, 0x52, 0}, L"keyboard_key_Up"},  // 85
    {{0x090, 0x20, 0x00, 0x53, 0}, L"keyboard_key_Num Lock"},  // 86
    {{0x06F, 0x20, 0x00, 0x54, 0}, L"keyboard_key_Num /"},  // 87
    {{0x06A, 0x20, 0x00, 0x55, 0}, L"keyboard_key_Num *"},  // 88
    {{0x06D, 0x20, 0x00, 0x56, 0}, L"keyboard_key_Num -"},  // 89
    {{0x06B, 0x20, 0x00, 0x57, 0}, L"keyboard_key_Num +"},  // 90
    {{0x101, 0x20, 0x00, 0x58, 0}, L"keyboard_key_Num Enter"},  // 91
    {{0x061, 0x20, 0x00, 0x59, 0}, L"keyboard_key_Num 1"},  // 92
    {{0x062, 0x20, 0x00, 0x5A, 0}, L"keyboard_key_Num 2"},  // 93
    {{0x063, 0x20, 0x00, 0x5B, 0}, L"keyboard_key_Num 3"},  // 94
    {{0x064, 0x20, 0x00, 0x5C, 0}, L"keyboard_key_Num 4"},  // 95
    {{0x065, 0x20, 0x00, 0x5D, 0}, L"keyboard_key_Num 5"},  // 96
    {{0x066, 0x20, 0x00, 0x5E, 0}, L"keyboard_key_Num 6"},  // 97
    {{0x067, 0x20, 0x00, 0x5F, 0}, L"keyboard_key_Num 7"},  // 98
    {{0x068, 0x20, 0x00, 0x60, 0}, L"keyboard_key_Num 8"},  // 99
    {{0x069, 0x20, 0x00, 0x61, 0}, L"keyboard_key_Num 9"},  // 100
    {{0x060, 0x20, 0x00, 0x62, 0}, L"keyboard_key_Num 0"},  // 101
    {{0x06E, 0x20, 0x00, 0x63, 0}, L"keyboard_key_Decimal"},  // 102
    {{0x05D, 0x20, 0x00, 0x65, 0}, L"keyboard_key_App"},  // 103
    {{0x0E2, 0x20, 0x00, 0x64, 0}, L"keyboard_key_K45"},  // 104
    {{0x0C1, 0x20, 0x00, 0x87, 0}, L"keyboard_key_K56"},  // 105
    {{0x0FF, 0x20, 0x00, 0x89, 0}, L"keyboard_key_K14"},  // 106
    {{0x0C2, 0x20, 0x00, 0x85, 0}, L"keyboard_key_K107"},  // 107
    {{0x0EB, 0x20, 0x00, 0x8B, 0}, L"keyboard_key_K131"},  // 108
    {{0x0FF, 0x20, 0x00, 0x8A, 0}, L"keyboard_key_K132"},  // 109
    {{0x0FF, 0x20, 0x00, 0x88, 0}, L"keyboard_key_K133"},  // 110
    {{0x0E9, 0x20, 0x00, 0x91, 0}, L"keyboard_key_K150"},  // 111
    {{0x0FF, 0x20, 0x00, 0x90, 0}, L"keyboard_key_K151"},  // 112
    {{0x0BF, 0x20, 0x00, 0x32, 0}, L"keyboard_key_K42"},  // 113
    {{0x0B7, 0x30, 0x92, 0x01, 0}, L"keyboard_key_Launch App2"},  // 114
    {{0x0AC, 0x30, 0x23, 0x02, 0}, L"keyboard_key_Browaer Home"},  // 115
    {{0x0B3, 0x30, 0xCD, 0x00, 0}, L"keyboard_key_Media Play Pause"},  // 116
    {{0x0AA, 0x30, 0x21, 0x02, 0}, L"keyboard_key_Browser Search"},  // 117
    {{0x0B4, 0x30, 0x8A, 0x01, 0}, L"keyboard_key_Launch Mail"},  // 118
    {{0x0AF, 0x30, 0xE9, 0x00, 0}, L"keyboard_key_Volume Up"},  // 119
    {{0x0AD, 0x30, 0xE2, 0x00, 0}, L"keyboard_key_Volume Mute"},  // 120
    {{0x0B2, 0x30, 0xB7, 0x00, 0}, L"keyboard_key_Media Stop"},  // 121
    {{0x0AE, 0x30, 0xEA, 0x00, 0}, L"keyboard_key_Volume Down"},  // 122
    {{0x0AB, 0x30, 0x2A, 0x02, 0}, L"keyboard_key_Browser Favorites"},  // 123
    {{0x0A7, 0x30, 0x25, 0x02, 0}, L"keyboard_key_Browser ForWard"},  // 124
    {{0x0A6, 0x30, 0x24, 0x02, 0}, L"keyboard_key_Browser Back"},  // 125
    {{0x0B1, 0x30, 0xB6, 0x00, 0}, L"keyboard_key_Media Prev Track"},  // 126
    {{0x0B0, 0x30, 0xB5, 0x00, 0}, L"keyboard_key_Media Next Track"},  // 127
    {{0x0B6, 0x30, 0x94, 0x01, 0}, L"keyboard_key_Computer"},  // 128
    {{0x0A8, 0x30, 0x27, 0x02, 0}, L"keyboard_key_Browser Refresh"},  // 129
    {{0x0A9, 0x30, 0x26, 0x02, 0}, L"wed_stop"},  // 130
    {{0x0B5, 0x30, 0x83, 0x01, 0}, L"keyboard_key_Launch Media Select"},  // 131
    {{0x103, 0x40, 0x01, 0x00, 0}, L"keyboard_key_Power"},  // 132
    {{0x104, 0x40, 0x02, 0x00, 0}, L"keyboard_key_Sleep"},  // 133
    {{0x105, 0x40, 0x04, 0x00, 0}, L"keyboard_key_Wakeup"},  // 134
    {{0x000, 0xD0, 0xA2, 0x01, 0}, L"keyboard_key_M1"},  // 135
    {{0x000, 0xD0, 0xA2, 0x02, 0}, L"keyboard_key_M2"},  // 136
    {{0x000, 0xD0, 0xA2, 0x03, 0}, L"keyboard_key_M3"},  // 137
    {{0x000, 0xD0, 0xA2, 0x04, 0}, L"keyboard_key_M4"},  // 138
    {{0x000, 0xD0, 0xA2, 0x05, 0}, L"keyboard_key_M5"},  // 139
    {{0x000, 0xA0, 0x01, 0x00, 0}, L"keyboard_key_FN"},  // 140
    {{0x000, 0xA0, 0x1B, 0x00, 0}, L"keyboard_key_GM"},  // 141
};

}  // namespace KeyCodeTables

// Rows 0-112 follow KeyboardKeys rows 0-112 one for one: each row's first value is the id of the
// KeyboardKeys row at the same index, and the trailing comment gives that row's name; KeyboardKeys
// rows from 113 on have no row here. Many second values appear twice and are told apart only by
// the extended flag, e.g. 0x1D is row 0 with flag 0 and row 4 with flag 1. Rows 106, 109, 110 and
// 112 share the first value 0x0FF, so that value alone does not pick a row.
const ScanCodeRow ScanCodes[KeyCodeTables::ScanCodeCount] = {
    {0x0A2, 0x1D, 0},  // 0 LCtrl
    {0x0A0, 0x2A, 0},  // 1 LShift
    {0x0A4, 0x38, 0},  // 2 LAlt
    {0x05B, 0x5B, 1},  // 3 LWin
    {0x0A3, 0x1D, 1},  // 4 RCtrl
    {0x0A1, 0x36, 1},  // 5 RShift
    {0x0A5, 0x38, 1},  // 6 RAlt
    {0x05C, 0x5C, 1},  // 7 RWin
    {0x041, 0x1E, 0},  // 8 A
    {0x042, 0x30, 0},  // 9 B
    {0x043, 0x2E, 0},  // 10 C
    {0x044, 0x20, 0},  // 11 D
    {0x045, 0x12, 0},  // 12 E
    {0x046, 0x21, 0},  // 13 F
    {0x047, 0x22, 0},  // 14 G
    {0x048, 0x23, 0},  // 15 H
    {0x049, 0x17, 0},  // 16 I
    {0x04A, 0x24, 0},  // 17 J
    {0x04B, 0x25, 0},  // 18 K
    {0x04C, 0x26, 0},  // 19 L
    {0x04D, 0x32, 0},  // 20 M
    {0x04E, 0x31, 0},  // 21 N
    {0x04F, 0x18, 0},  // 22 O
    {0x050, 0x19, 0},  // 23 P
    {0x051, 0x10, 0},  // 24 Q
    {0x052, 0x13, 0},  // 25 R
    {0x053, 0x1F, 0},  // 26 S
    {0x054, 0x14, 0},  // 27 T
    {0x055, 0x16, 0},  // 28 U
    {0x056, 0x2F, 0},  // 29 V
    {0x057, 0x11, 0},  // 30 W
    {0x058, 0x2D, 0},  // 31 X
    {0x059, 0x15, 0},  // 32 Y
    {0x05A, 0x2C, 0},  // 33 Z
    {0x031, 0x02, 0},  // 34 1
    {0x032, 0x03, 0},  // 35 2
    {0x033, 0x04, 0},  // 36 3
    {0x034, 0x05, 0},  // 37 4
    {0x035, 0x06, 0},  // 38 5
    {0x036, 0x07, 0},  // 39 6
    {0x037, 0x08, 0},  // 40 7
    {0x038, 0x09, 0},  // 41 8
    {0x039, 0x0A, 0},  // 42 9
    {0x030, 0x0B, 0},  // 43 0
    {0x00D, 0x1C, 0},  // 44 Enter
    {0x01B, 0x01, 0},  // 45 Esc
    {0x008, 0x0E, 0},  // 46 BackSpace
    {0x009, 0x0F, 0},  // 47 Tab
    {0x020, 0x39, 0},  // 48 Space
    {0x0BD, 0x0C, 0},  // 49 -
    {0x0BB, 0x0D, 0},  // 50 =
    {0x0DB, 0x1A, 0},  // 51 [
    {0x0DD, 0x1B, 0},  // 52 ]
    {0x0DC, 0x2B, 0},  // 53 xiegang
    {0x0BA, 0x27, 0},  // 54 ;
    {0x0DE, 0x28, 0},  // 55 '
    {0x0C0, 0x29, 0},  // 56 `
    {0x0BC, 0x33, 0},  // 57 <
    {0x0BE, 0x34, 0},  // 58 .
    {0x0BF, 0x35, 0},  // 59 /
    {0x014, 0x3A, 0},  // 60 Caplk
    {0x070, 0x3B, 0},  // 61 F1
    {0x071, 0x3C, 0},  // 62 F2
    {0x072, 0x3D, 0},  // 63 F3
    {0x073, 0x3E, 0},  // 64 F4
    {0x074, 0x3F, 0},  // 65 F5
    {0x075, 0x40, 0},  // 66 F6
    {0x076, 0x41, 0},  // 67 F7
    {0x077, 0x42, 0},  // 68 F8
    {0x078, 0x43, 0},  // 69 F9
    {0x079, 0x44, 0},  // 70 F10
    {0x07A, 0x57, 0},  // 71 F11
    {0x07B, 0x58, 0},  // 72 F12
    {0x02C, 0x37, 1},  // 73 Print Scr
    {0x091, 0x46, 0},  // 74 Scroll Lock
    {0x013, 0x45, 0},  // 75 Pause
    {0x02D, 0x52, 1},  // 76 Insert
    {0x024, 0x47, 1},  // 77 Home
    {0x021, 0x49, 1},  // 78 Page Up
    {0x02E, 0x53, 1},  // 79 Delete
    {0x023, 0x4F, 1},  // 80 End
    {0x022, 0x51, 1},  // 81 Page Down
    {0x027, 0x4D, 1},  // 82 Right
    {0x025, 0x4B, 1},  // 83 Left
    {0x028, 0x50, 1},  // 84 Down
    {0x026, 0x48, 1},  // 85 Up
    {0x090, 0x45, 1},  // 86 Num Lock
    {0x06F, 0x35, 1},  // 87 Num /
    {0x06A, 0x37, 0},  // 88 Num *
    {0x06D, 0x4A, 0},  // 89 Num -
    {0x06B, 0x4E, 0},  // 90 Num +
    {0x101, 0x1C, 1},  // 91 Num Enter
    {0x061, 0x4F, 0},  // 92 Num 1
    {0x062, 0x50, 0},  // 93 Num 2
    {0x063, 0x51, 0},  // 94 Num 3
    {0x064, 0x4B, 0},  // 95 Num 4
    {0x065, 0x4C, 0},  // 96 Num 5
    {0x066, 0x4D, 0},  // 97 Num 6
    {0x067, 0x47, 0},  // 98 Num 7
    {0x068, 0x48, 0},  // 99 Num 8
    {0x069, 0x49, 0},  // 100 Num 9
    {0x060, 0x52, 0},  // 101 Num 0
    {0x06E, 0x53, 0},  // 102 Decimal
    {0x05D, 0x5D, 1},  // 103 App
    {0x0E2, 0x56, 0},  // 104 K45
    {0x0C1, 0x73, 0},  // 105 K56
    {0x0FF, 0x7D, 0},  // 106 K14
    {0x0C2, 0x7E, 0},  // 107 K107
    {0x0EB, 0x7B, 0},  // 108 K131
    {0x0FF, 0x79, 0},  // 109 K132
    {0x0FF, 0x70, 0},  // 110 K133
    {0x0E9, 0x71, 0},  // 111 K150
    {0x0FF, 0x72, 0},  // 112 K151
};

// Entries are grouped by table: 4-14 hold the ShortcutKeys text ids in row order, 30-32
// SystemKeys, 34-51 MediaKeys, 52-54 DpiKeys, 59-63 MouseButtonKeys, 64-78 MouseMessageKeys, and
// entries from 80 on hold the KeyboardKeys ids, so KeyboardKeys row k's text id is entry 80 + k
// (row 44, keyboard_key_Enter, is entry 124). Several ids occur more than once (mouse_key_left
// four times; wed_stop, mouse_key_fire_key and each DPI id twice), so a text id does not name a
// single entry.
const wchar_t* const KeyNameTable[KeyCodeTables::KeyNameCount] = {
    L"gun_1_txt", L"gun_2_txt", L"gun_3_txt", L"gun_4_txt",
    L"custem_open", L"custem_new", L"custem_undo", L"custem_save", L"custem_copy", L"custem_cut",
    L"custem_paste", L"custem_find", L"custem_select_all", L"custem_narrow", L"custem_magnify",
    L"mouse_key_left", L"mouse_key_middle", L"mouse_key_right", L"mouse_key_forward",
    L"mouse_key_back", L"mouse_key_fire_key", L"mouse_key_shortcut_key", L"win_key_text",
    L"mouse_key_smart_key", L"close_text", L"mouse_key_DPI_loop", L"mouse_key_DPI_add",
    L"mouse_key_DPI_sub", L"mouse_key_DPI_shift", L"show_window",
    L"system_power", L"system_sleep", L"system_wake_up",
    L"mouse_key_fire_key",
    L"media_text", L"media_play", L"media_stop", L"media_prev", L"media_next", L"media_vol_sub",
    L"media_vol_add", L"media_mute", L"web_text", L"web_refresh", L"wed_stop", L"wed_back",
    L"wed_forward", L"wed_favorite", L"web_search", L"media_mypc", L"media_calc", L"media_mail",
    L"mouse_key_DPI_add", L"mouse_key_DPI_sub", L"mouse_key_DPI_loop",
    L"mouse_key_up_Swing", L"mouse_key_down_Swing", L"mouse_key_left_Swing",
    L"mouse_key_right_Swing",
    L"mouse_key_left", L"mouse_key_middle", L"mouse_key_right", L"mouse_key_forward",
    L"mouse_key_back",
    L"mouse_key_left", L"mouse_key_left", L"mouse_key_right", L"mouse_key_right",
    L"mouse_key_middle", L"mouse_key_middle", L"mouse_key_forward", L"mouse_key_forward",
    L"mouse_key_back", L"mouse_key_back", L"mouse_move_to_left_text",
    L"mouse_move_to_right_text", L"mouse_move_to_up_text", L"mouse_move_to_down_text",
    L"mouse_cursor_text",
    L"mouse_text",
    L"keyboard_key_LCtrl",
    L"keyboard_key_LShift",
    L"keyboard_key_LAlt",
    L"keyboard_key_LWin",
    L"keyboard_key_RCtrl",
    L"keyboard_key_RShift",
    L"keyboard_key_RAlt",
    L"keyboard_key_RWin",
    L"keyboard_key_A",
    L"keyboard_key_B",
    L"keyboard_key_C",
    L"keyboard_key_D",
    L"keyboard_key_E",
    L"keyboard_key_F",
    L"keyboard_key_G",
    L"keyboard_key_H",
    L"keyboard_key_I",
    L"keyboard_key_J",
    L"keyboard_key_K",
    L"keyboard_key_L",
    L"keyboard_key_M",
    L"keyboard_key_N",
    L"keyboard_key_O",
    L"keyboard_key_P",
    L"keyboard_key_Q",
    L"keyboard_key_R",
    L"keyboard_key_S",
    L"keyboard_key_T",
    L"keyboard_key_U",
    L"keyboard_key_V",
    L"keyboard_key_W",
    L"keyboard_key_X",
    L"keyboard_key_Y",
    L"keyboard_key_Z",
    L"keyboard_key_1",
    L"keyboard_key_2",
    L"keyboard_key_3",
    L"keyboard_key_4",
    L"keyboard_key_5",
    L"keyboard_key_6",
    L"keyboard_key_7",
    L"keyboard_key_8",
    L"keyboard_key_9",
    L"keyboard_key_0",
    L"keyboard_key_Enter",
    L"keyboard_key_Esc",
    L"keyboard_key_BackSpace",
    L"keyboard_key_Tab",
    L"keyboard_key_Space",
    L"keyboard_key_-",
    L"keyboard_key_=",
    L"keyboard_key_[",
    L"keyboard_key_]",
    L"keyboard_key_xiegang",
    L"keyboard_key_;",
    L"keyboard_key_'",
    L"keyboard_key_`",
    L"keyboard_key_<",
    L"keyboard_key_.",
    L"keyboard_key_/",
    L"keyboard_key_Caplk",
    L"keyboard_key_F1",
    L"keyboard_key_F2",
    L"keyboard_key_F3",
    L"keyboard_key_F4",
    L"keyboard_key_F5",
    L"keyboard_key_F6",
    L"keyboard_key_F7",
    L"keyboard_key_F8",
    L"keyboard_key_F9",
    L"keyboard_key_F10",
    L"keyboard_key_F11",
    L"keyboard_key_F12",
    L"keyboard_key_Print Scr",
    L"keyboard_key_Scroll Lock",
    L"keyboard_key_Pause",
    L"keyboard_key_Insert",
    L"keyboard_key_Home",
    L"keyboard_key_Page Up",
    L"keyboard_key_Delete",
    L"keyboard_key_End",
    L"keyboard_key_Page Down",
    L"keyboard_key_Right",
    L"keyboard_key_Left",
    L"keyboard_key_Down",
    L"keyboard_key_Up",
    L"keyboard_key_Num Lock",
    L"keyboard_key_Num /",
    L"keyboard_key_Num *",
    L"keyboard_key_Num -",
    L"keyboard_key_Num +",
    L"keyboard_key_Num Enter",
    L"keyboard_key_Num 1",
    L"keyboard_key_Num 2",
    L"keyboard_key_Num 3",
    L"keyboard_key_Num 4",
    L"keyboard_key_Num 5",
    L"keyboard_key_Num 6",
    L"keyboard_key_Num 7",
    L"keyboard_key_Num 8",
    L"keyboard_key_Num 9",
    L"keyboard_key_Num 0",
    L"keyboard_key_Decimal",
    L"keyboard_key_App",
    L"keyboard_key_K45",
    L"keyboard_key_K56",
    L"keyboard_key_K14",
    L"keyboard_key_K107",
    L"keyboard_key_K131",
    L"keyboard_key_K132",
    L"keyboard_key_K133",
    L"keyboard_key_K150",
    L"keyboard_key_K151",
    L"keyboard_key_K42",
    L"keyboard_key_Launch App2",
    L"keyboard_key_Browaer Home",
    L"keyboard_key_Media Play Pause",
    L"keyboard_key_Browser Search",
    L"keyboard_key_Launch Mail",
    L"keyboard_key_Volume Up",
    L"keyboard_key_Volume Mute",
    L"keyboard_key_Media Stop",
    L"keyboard_key_Volume Down",
    L"keyboard_key_Browser Favorites",
    L"keyboard_key_Browser ForWard",
    L"keyboard_key_Browser Back",
    L"keyboard_key_Media Prev Track",
    L"keyboard_key_Media Next Track",
    L"keyboard_key_Computer",
    L"keyboard_key_Browser Refresh",
    L"wed_stop",
    L"keyboard_key_Launch Media Select",
    L"keyboard_key_Power",
    L"keyboard_key_Sleep",
    L"keyboard_key_Wakeup",
    L"keyboard_key_M1",
    L"keyboard_key_M2",
    L"keyboard_key_M3",
    L"keyboard_key_M4",
    L"keyboard_key_M5",
    L"keyboard_key_FN",
    L"keyboard_key_GM",
};

// Scans the rows in order and returns the first whose scan value and extended flag both match, or
// -1 when none does. The stored flag is turned into a bool before comparing, so any nonzero flag
// matches extended == true. Because the rows follow KeyboardKeys, a found index also names that
// key's KeyboardKeys row. Example: scan 0x1D gives 0 (LCtrl) when not extended and 4 (RCtrl) when
// extended; scan 0x1C gives 44 (Enter) or 91 (Num Enter).
int FindScanCodeRow(unsigned scanCode, bool extended) {
    for (int r = 0; r < KeyCodeTables::ScanCodeCount; ++r)
        if (ScanCodes[r].scan == scanCode && (ScanCodes[r].extended != 0) == extended) return r;
    return -1;
}

namespace {

// Reads four bytes as a little-endian word whatever the host's byte order: bytes 0x01, 0x02, 0x10,
// 0x01 give 0x01100201. Each byte is widened to uint32_t before shifting, because a byte promoted
// to int and shifted left by 24 would overflow int for values of 0x80 and above.
std::uint32_t Le(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// Inverse of Le: byte i receives bits 8i to 8i+7 of v, so PutLe(b, 0x01100201) writes 0x01, 0x02,
// 0x10, 0x01.
void PutLe(std::uint8_t* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Lays a KeyAssignment out in six bytes: id low byte, id high byte, kind, p1, p2, p3. Only bits
// 0-15 of the id are kept; KeyFromBytes reads the same layout back.
void KeyBytes(const KeyAssignment& k, std::uint8_t* b) {
    b[0] = static_cast<std::uint8_t>(k.id);
    b[1] = static_cast<std::uint8_t>(k.id >> 8);
    b[2] = k.kind;
    b[3] = k.p1;
    b[4] = k.p2;
    b[5] = k.p3;
}

// Reads the six-byte layout written by KeyBytes; the id is rebuilt as b[0] + 256 * b[1], so the
// bytes 0x01, 0x02 give 0x0201.
KeyAssignment KeyFromBytes(const std::uint8_t* b) {
    KeyAssignment k;
    k.id = static_cast<std::uint16_t>(b[0] | b[1] << 8);
    k.kind = b[2];
    k.p1 = b[3];
    k.p2 = b[4];
    k.p3 = b[5];
    return k;
}

}  // namespace

// Writes current into bytes 0-5 and defaults into bytes 6-11, then reads the twelve bytes as three
// little-endian words, so the middle word straddles both: its low half holds current's p2 and p3,
// its high half the defaults' id. Example: current {0x0201, 0x10, 0x01, 0x81, 0} gives out[0] =
// 0x01100201, and a default id of 0x0202 makes out[1] = 0x02020081.
void PackKeyInfo(const KeyInfo& info, std::uint32_t out[3]) {
    std::uint8_t b[12];
    KeyBytes(info.current, b);
    // The defaults start at byte 6, not at a word boundary; moving either offset here needs the
    // same change in UnpackKeyInfo, or the two assignments decode shifted.
    KeyBytes(info.defaults, b + 6);
    // Le reads b[4*i] to b[4*i+3], so i from 0 to 2 covers exactly the twelve bytes.
    for (int i = 0; i < 3; ++i) out[i] = Le(b + 4 * i);
}

// Splits the bytes at the same offset 6 that PackKeyInfo uses; bytes 0-5 and 6-11 are decoded with
// KeyFromBytes and passed to KeyInfo in that order.
KeyInfo UnpackKeyInfo(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2) {
    std::uint8_t b[12];
    // Each word goes back to its own four bytes, v0 to 0-3, v1 to 4-7 and v2 to 8-11, matching the
    // Le reads in the packers.
    PutLe(b, v0);
    PutLe(b + 4, v1);
    PutLe(b + 8, v2);
    return KeyInfo{KeyFromBytes(b), KeyFromBytes(b + 6)};
}

// Packs the nine one-byte fields in the order of the initializer list: word 0 is AudioMode and the
// background red, green and blue; word 1 the foreground red, green and blue and SevenColorFlags;
// word 2 only ColorTypeFlags in its low byte. Example: AudioMode 2 with background 0x10, 0x20,
// 0x30 gives out[0] = 0x30201002.
void PackAudioLightSetting(const AudioLightSetting& s, std::uint32_t out[3]) {
    const std::uint8_t b[12] = {s.AudioMode, s.BkColorR, s.BkColorG, s.BkColorB,
                                s.FgColorR, s.FgColorG, s.FgColorB, s.SevenColorFlags,
                                s.ColorTypeFlags, 0, 0, 0};
    // The three trailing zeros fill the last word, so out[2] always has its top three bytes clear
    // and Le never reads an unset byte.
    for (int i = 0; i < 3; ++i) out[i] = Le(b + 4 * i);
}

// Reverses the packing; bytes 9-11, the top three bytes of v2, are never read, so whatever they
// hold is dropped.
AudioLightSetting UnpackAudioLightSetting(std::uint32_t v0, std::uint32_t v1, std::uint32_t v2) {
    std::uint8_t b[12];
    PutLe(b, v0);
    PutLe(b + 4, v1);
    PutLe(b + 8, v2);
    AudioLightSetting s;
    s.AudioMode = b[0];
    s.BkColorR = b[1];
    s.BkColorG = b[2];
    s.BkColorB = b[3];
    s.FgColorR = b[4];
    s.FgColorG = b[5];
    s.FgColorB = b[6];
    s.SevenColorFlags = b[7];
    // ColorTypeFlags comes from the low byte of v2, the only byte of that word that carries data.
    s.ColorTypeFlags = b[8];
    return s;
}
