// The main window's dispatch tables: which action a (type, name) pair reaches, in which order,
// and the passes that run whatever the first one found.
#include <gtest/gtest.h>

#include "shell/MainWndDispatch.h"

namespace {

using shell::NotifyAction;
using shell::ResolvedAction;
using shell::ResolveNotify;
using A = NotifyAction;

// caption says whether the control is the kept caption button. expected lists the actions with
// their numbers, in the order they run.
struct Case {
    const wchar_t* type;
    const wchar_t* name;
    bool caption;
    std::vector<ResolvedAction> expected;
};

// A readable form for failure messages. Each wide character is cast to char, which is enough for
// these ASCII names.
std::string Show(const Case& c)
{
    std::string s;
    for (const wchar_t* p = c.type; *p; ++p) s += static_cast<char>(*p);
    s += ' ';
    for (const wchar_t* p = c.name; *p; ++p) s += static_cast<char>(*p);
    return s;
}

// One name can lead to different actions by type: "DPI_edit_3" is DpiEditClick on click and
// DpiEditDone on killfocus. "DPI_select_check_2" resolves on click but not on selectchanged. A
// second action in a list comes from a later pass, such as UnlockKeyEdit after the macro buttons
// or ApplyKeyAssignment after the key panel's combos.
TEST(NotifyDispatch, EachPairReachesItsActions)
{
    // Numbered names pass their trailing number, as in key_17 → KeyButtonClick 17. Plain names
    // pass a fixed number instead, as in bullet_selected_next 1, G_light_slider 1 and
    // screen_Op_tab 9. gamemodebtn and nounderscore reach no action at all. Type names are
    // compared with their case, so "CLICK" finds nothing.
    const Case cases[] = {
        // Inside the handlers
        {L"click", L"closebtn", true, {{A::CloseButton, 0}}},
        {L"click", L"nodevice_ok_btn", false, {{A::HideWindow, 0}}},
        {L"click", L"control_light_status", false, {{A::ToggleLightControl, 0}}},
        {L"click", L"minbtn", true, {{A::Minimize, 0}}},
        {L"click", L"restorebtn", true, {{A::Restore, 0}}},
        {L"click", L"setbtn", true, {{A::OpenSettings, 0}}},
        {L"click", L"gamemodebtn", true, {}},
        // A control that is not the kept caption button is no caption button.
        {L"click", L"minbtn", false, {}},
        // Numbered names carry their number; letter case does not matter for them.
        {L"click", L"DPI_edit_3", false, {{A::DpiEditClick, 3}}},
        {L"click", L"dpi_EDIT_3", false, {{A::DpiEditClick, 3}}},
        {L"click", L"key_17", false, {{A::KeyButtonClick, 17}}},
        {L"click", L"color_option_4", false, {{A::ColorOptionClick, 4}}},
        {L"click", L"audiocolor_option_2", false, {{A::AudioColorOption, 2}}},
        {L"click", L"DPI_select_check_6", false, {{A::OpenColorSelect, 6}}},
        {L"click", L"windowdeviceset_1", false, {{A::StartControlPanel, 1}}},
        // Plain names behind prefixes that share their start
        {L"click", L"key_butt_keysave", false, {{A::ApplyKeyAssignment, 0}}},
        {L"click", L"KEY_BUTT_PROSAVE", false, {{A::WriteKeysToDevice, 0}}},
        {L"click", L"macro_btn_stopredio", false, {{A::MacroRecordStop, 0}, {A::UnlockKeyEdit, 0}}},
        {L"click", L"macro_btn_deleteall", false, {{A::MacroActionDeleteAll, 0}, {A::UnlockKeyEdit, 0}}},
        {L"click", L"bullet_selected_next", false, {{A::BulletStep, 1}}},
        {L"click", L"custom_off_color_btn", false, {{A::CustomColorFill, 0}}},
        {L"click", L"deng_same_mode", false, {{A::SameLightMode, 0}}},
        {L"click", L"device_profile_edit_save_btn", false, {{A::RenameProfile, 0}}},
        // The five names compared with their case
        {L"click", L"profile_fun_spread_btn", false, {{A::ProfileMenuToggle, 0}}},
        {L"click", L"PROFILE_FUN_SPREAD_BTN", false, {}},
        {L"click", L"macro_inset_moveupkey_btn", false, {{A::InsertMoveY, 1}, {A::MacroSave, 1}}},
        {L"click", L"Macro_inset_moveupkey_btn", false, {}},
        {L"click", L"frame_option", false, {{A::SelectScreenTab, 0}}},
        {L"click", L"delete_frame_btn", false, {{A::DeleteScreenFrame, 0}}},
        {L"click", L"nothing_here", false, {}},
        {L"click", L"nounderscore", false, {}},
        // selectchanged: numbered names, then the plain names whatever happened
        {L"selectchanged", L"DPI_enable_check_2", false, {{A::DpiEnableCheck, 2}}},
        {L"selectchanged", L"DPI_select_check_2", false, {}},
        {L"selectchanged", L"polling_rate_option_3", false, {{A::PollingRate, 3}}},
        {L"selectchanged", L"key_ComBox_check_4", false, {{A::ModifierCheck, 4}}},
        {L"selectchanged", L"scrolls_page_check", false, {{A::ScrollsPage, 0}}},
        {L"selectchanged", L"6flag_option", false, {{A::SixKeyFlag, 0}}},
        {L"selectchanged", L"synchro_device_select", false, {}},
        {L"selectchanged", L"macro_Op_tab", false, {{A::SelectDeviceTab, 3}}},
        {L"selectchanged", L"screen_Op_tab", false, {{A::SelectDeviceTab, 9}, {A::OpenScreenEditor, 9}}},
        {L"selectchanged", L"deng_FXL_check", false, {{A::DirectionChanged, 1}}},
        // valuechanged and movevaluechanged
        {L"valuechanged", L"DPI_slider_5", false, {{A::DpiSliderChanged, 5}}},
        {L"valuechanged", L"scroll_speed_slider", false, {{A::ScrollSpeed, 0}}},
        {L"valuechanged", L"G_light_slider", false, {{A::ColourSlider, 1}}},
        {L"movevaluechanged", L"pelmo_DPI_slider_2", false, {{A::PelmoDpiSliderMoving, 2}}},
        {L"movevaluechanged", L"DPI_slider_2", false, {{A::DpiSliderMoving, 2}}},
        {L"movevaluechanged", L"pointer_speed_slider", false, {}},
        // itemselect, then the key panel's combos
        {L"itemselect", L"device_profile_combo", false, {{A::ArmProfileTimer, 0}}},
        {L"itemselect", L"keyset_function_combo", false, {{A::KeyFunctionSelect, 0}, {A::ApplyKeyAssignment, 0}}},
        {L"itemselect", L"keyset_macro_over_combo", false, {{A::MacroOverSelect, 0}, {A::ApplyKeyAssignment, 0}}},
        {L"itemselect", L"keyset_mousekey_combo", false, {{A::ApplyKeyAssignment, 0}}},
        {L"itemselect", L"Dormancy_combo_timeSelect", false, {{A::Dormancy, 0}}},
        // killfocus, then the key panel's edits
        {L"killfocus", L"pelmo_DPI_edit_1", false, {{A::PelmoDpiEditDone, 1}}},
        {L"killfocus", L"DPI_edit_3", false, {{A::DpiEditDone, 3}}},
        {L"killfocus", L"deng_edit_B", false, {{A::BlueEditDone, 0}}},
        {L"killfocus", L"keyset_keyboard_text_edit", false, {{A::EndKeyCapture, 0}}},
        {L"killfocus", L"keyset_macro_cycle_edit", false, {{A::ApplyKeyAssignment, 0}}},
        {L"killfocus", L"device_profile_combo", false, {{A::RenameProfile, 0}}},
        // The profile name: Enter commits it and moves the focus; typing commits nothing.
        {L"return", L"device_profile_combo", false, {{A::RenameProfile, 0}, {A::FocusAfterProfileEdit, 0}}},
        {L"textchanged", L"device_profile_combo", false, {}},
        {L"setfocus", L"keyset_keyboard_text_edit", false, {{A::StartKeyCapture, 0}}},
        {L"colorchanged", L"deng_Color_Pallet", false, {{A::PaletteColorChanged, 0}}},
        {L"click_select_end", L"mouse_device_key_light", false, {{A::MouseKeyLightSelection, 0}}},
        {L"itemactivate", L"macro_action", false, {{A::MacroActionMenu, 0}}},
        // Types with no action, and a type's name in other letter case
        {L"dbclick", L"closebtn", true, {}},
        {L"CLICK", L"closebtn", true, {}},
    };
    for (const Case& c : cases) {
        // Whole lists are compared, so an extra, missing or reordered action fails the case.
        EXPECT_EQ(ResolveNotify(c.type, c.name, c.caption), c.expected) << Show(c);
    }
}

TEST(NotifyDispatch, MissingTypeOrNameGivesNothing)
{
    // A null type, a null name or an empty name each give an empty list. When the caption argument
    // is left out, the name is not treated as the kept caption button.
    EXPECT_TRUE(ResolveNotify(nullptr, L"closebtn").empty());
    EXPECT_TRUE(ResolveNotify(L"click", nullptr).empty());
    EXPECT_TRUE(ResolveNotify(L"click", L"").empty());
}

}  // namespace
