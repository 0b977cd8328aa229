/*
 * Turns the UI library's notifications into main-window actions by looking them up in constant
 * tables instead of a chain of name tests. ResolveNotify picks the route whose type equals the
 * notification type, runs that route's passes in order, and takes the first row in each pass whose
 * name matches under the row's rule. Each hit yields the row's action and, if set, its follow-up
 * action. DispatchedNames flattens the same tables for listing. On the window side, most
 * notification handlers call RunNotify, which resolves the actions, runs each one through the
 * RunNotifyAction switch and then reports device writes once.
 */
#include "shell/MainWndDispatch.h"

#include <cwctype>
#include <initializer_list>
#include <span>
#include <utility>

#include "device_io/JsonFileHelper.h"
#include "platform/dui/CDuiString.h"

namespace shell {
namespace {

using A = NotifyAction;
using M = NameMatch;

// ---- "click"
constexpr NotifyRow kClick[] = {
    {M::NoCase, L"closebtn", A::CloseButton},
    {M::NoCase, L"nodevice_ok_btn", A::HideWindow},
    {M::NoCase, L"control_light_status", A::ToggleLightControl},
    {M::Caption, L"minbtn", A::Minimize},
    {M::Caption, L"maxbtn", A::Maximize},
    {M::Caption, L"restorebtn", A::Restore},
    {M::Caption, L"skinbtn", A::OpenSkinPicker},
    {M::Caption, L"setbtn", A::OpenSettings},
    {M::Caption, L"gamemodebtn", A::None},
    {M::Caption, L"cloudbtn", A::None},
    {M::Caption, L"smarteyesbtn", A::None},
    {M::Prefix, L"key_", A::KeyButtonClick},
    {M::Prefix, L"color_option_", A::ColorOptionClick},
    {M::Prefix, L"audiocolor_option_", A::AudioColorOption},
    {M::Prefix, L"windowdeviceset_", A::StartControlPanel},
    {M::Prefix, L"DPI_color_option_", A::OpenColorSelect},
    {M::Prefix, L"DPI_select_check_", A::OpenColorSelect},
    {M::Prefix, L"DPI_edit_", A::DpiEditClick},
    {M::NoCase, L"default_btn", A::RestoreDefaults},
    {M::NoCase, L"reset_repeat_btn", A::ResetRepeatInput},
    {M::NoCase, L"device_add_btn", A::AddProfile},
    {M::NoCase, L"device_sub_btn", A::DeleteProfile},
    {M::NoCase, L"device_export_btn", A::ExportProfile},
    {M::NoCase, L"device_import_btn", A::ImportProfile},
    {M::NoCase, L"device_copy_btn", A::CopyProfile},
    {M::NoCase, L"device_reset_btn", A::ResetProfile},
    {M::NoCase, L"device_profile_edit_save_btn", A::RenameProfile},
    {M::NoCase, L"key_butt_keysave", A::ApplyKeyAssignment},
    {M::NoCase, L"key_butt_keydefalut", A::KeyDefault},
    {M::NoCase, L"key_butt_keycancel", A::KeyCancel},
    {M::NoCase, L"key_butt_prosave", A::WriteKeysToDevice},
    {M::NoCase, L"macro_btn_starredio", A::MacroRecordStart},
    {M::NoCase, L"macro_btn_stopredio", A::MacroRecordStop, 0, A::UnlockKeyEdit},
    {M::NoCase, L"macro_btn_name_add", A::MacroAdd},
    {M::NoCase, L"macro_btn_name_sub", A::MacroDelete},
    {M::NoCase, L"macro_btn_name_edit", A::MacroRename},
    {M::NoCase, L"macro_btn_save", A::MacroSave},
    {M::NoCase, L"macro_btn_cancel", A::MacroCancel},
    {M::NoCase, L"macro_btn_export", A::MacroExport},
    {M::NoCase, L"macro_btn_import", A::MacroImport},
    {M::NoCase, L"macro_btn_up", A::MacroActionUp, 0, A::UnlockKeyEdit},
    {M::NoCase, L"macro_btn_down", A::MacroActionDown, 0, A::UnlockKeyEdit},
    {M::NoCase, L"macro_btn_uptop", A::MacroActionToTop, 0, A::UnlockKeyEdit},
    {M::NoCase, L"macro_btn_downbottom", A::MacroActionToBottom, 0, A::UnlockKeyEdit},
    {M::NoCase, L"macro_btn_delete", A::MacroActionDelete, 0, A::UnlockKeyEdit},
    {M::NoCase, L"macro_btn_deleteall", A::MacroActionDeleteAll, 0, A::UnlockKeyEdit},
    {M::NoCase, L"shootdate_save_btn", A::ShootDataSave},
    {M::NoCase, L"shootdate_reset_btn", A::ShootDataReset},
    {M::NoCase, L"shootdate_import_btn", A::ShootDataImport},
    {M::NoCase, L"shootdate_export_btn", A::ShootDataExport},
    {M::NoCase, L"bullet_selected_prev", A::BulletStep, 0},
    {M::NoCase, L"bullet_selected_next", A::BulletStep, 1},
    {M::NoCase, L"custom_bright_color_btn", A::CustomColorFill, 1},
    {M::NoCase, L"custom_off_color_btn", A::CustomColorFill, 0},
    {M::NoCase, L"deng_same_mode", A::SameLightMode},
    {M::NoCase, L"hs_EQ_btn_save", A::CustomEqSave},
    {M::NoCase, L"hs_EQ_btn_delete", A::CustomEqDelete},
    {M::Exact, L"profile_fun_spread_btn", A::ProfileMenuToggle},
    {M::Exact, L"macro_inset_moveleftkey_btn", A::InsertMoveX, 1, A::MacroSave},
    {M::Exact, L"macro_inset_moverightkey_btn", A::InsertMoveX, 0, A::MacroSave},
    {M::Exact, L"macro_inset_moveupkey_btn", A::InsertMoveY, 1, A::MacroSave},
    {M::Exact, L"macro_inset_movedownkey_btn", A::InsertMoveY, 0, A::MacroSave},
    {M::NoCase, L"device_select_prev", A::SelectPreviousDevice},
    {M::NoCase, L"device_select_next", A::SelectNextDevice},
    {M::NoCase, L"Close_bkColor_btn", A::AudioBkColorClear},
    {M::NoCase, L"music_setting_btn", A::OpenMusicWnd},
    {M::NoCase, L"frame_option", A::SelectScreenTab, 0},
    {M::NoCase, L"uploading_option", A::SelectScreenTab, 1},
    {M::NoCase, L"uploading_frame_btn", A::UploadFrame},
    {M::NoCase, L"uploading_all_frame_btn", A::UploadAllFrames},
    {M::NoCase, L"add_frame_btn", A::AddScreenFrame},
    {M::NoCase, L"import_pictrue_btn", A::ImportPicture},
    {M::NoCase, L"import_gif_btn", A::ImportVideo},
    {M::NoCase, L"get_localtime_btn", A::ShowClock},
    {M::NoCase, L"set_localtime_btn", A::SendClock},
    {M::NoCase, L"reversal_frame_btn", A::InvertCanvas},
    {M::NoCase, L"reversal_all_frame_btn", A::InvertAllFrames},
    {M::NoCase, L"delete_frame_btn", A::DeleteScreenFrame},
    {M::NoCase, L"clear_frame_btn", A::ClearCanvas},
    {M::NoCase, L"clear_all_frame_btn", A::ClearAllFrames},
    {M::NoCase, L"save_frame_btn", A::SaveCurrentFrame},
    {M::NoCase, L"save_all_frame_btn", A::SaveAllFrames},
    {M::NoCase, L"screen_undo_btn", A::UndoCanvas},
    {M::NoCase, L"save_pictrue_btn", A::ExportPicture},
    {M::NoCase, L"save_gif_btn", A::ExportVideo},
    {M::NoCase, L"Pen_Color_Opation", A::PenColor},
    {M::NoCase, L"Bkground_Color_Opation", A::BkColor},
};

// ---- "selectchanged": the numbered names, then, whatever happened, the plain names
constexpr NotifyRow kSelectNumbered[] = {
    {M::Prefix, L"DPI_enable_check_", A::DpiEnableCheck},
    {M::Prefix, L"DPI_select_check_", A::None},
    {M::Prefix, L"polling_rate_option_", A::PollingRate},
    {M::Prefix, L"Silent_Altitude_option_", A::SilentAltitude},
    {M::Prefix, L"motion_sync_option_", A::MotionSync},
    {M::Prefix, L"sensor_lif_option_", A::SensorLif},
    {M::Prefix, L"repeat_delay_check_", A::RepeatDelay},
    {M::Prefix, L"mouse_device_seting_option_", A::MouseSettingsTab},
    {M::Prefix, L"shoot_gun_op_", A::ShootGunSelected},
    {M::Prefix, L"bullet_op_", A::BulletSelected},
    {M::Prefix, L"magic_option_", A::MagicOption},
    {M::Prefix, L"6533_eq_option_", A::EqPreset},
    {M::Prefix, L"key_ComBox_check_", A::ModifierCheck},
    {M::Prefix, L"frame_option_", A::SelectScreenFrame},
};
// Second pass for "selectchanged", run even when the numbered pass already produced an action. A
// None row, such as synchro_device_select, still counts as a hit: it ends the pass with no action
// and keeps the name in DispatchedNames.
constexpr NotifyRow kSelectNamed[] = {
    {M::NoCase, L"pointer_precision_check", A::PointerPrecision},
    {M::NoCase, L"scrolls_page_check", A::ScrollsPage},
    {M::NoCase, L"winlockflag_option", A::WinLock},
    {M::NoCase, L"wflag_option", A::WFlag},
    {M::NoCase, L"6flag_option", A::SixKeyFlag},
    {M::NoCase, L"synchro_device_select", A::None},
    {M::NoCase, L"device_select", A::DeviceEntrySelected},
    {M::NoCase, L"deng_Op_tab", A::SelectDeviceTab, 1},
    {M::NoCase, L"key_Op_tab", A::SelectDeviceTab, 2},
    {M::NoCase, L"macro_Op_tab", A::SelectDeviceTab, 3},
    {M::NoCase, L"system_Op_tab", A::SelectDeviceTab, 4},
    {M::NoCase, L"cursor_Op_tab", A::SelectDeviceTab, 5},
    {M::NoCase, L"6533_voice_Op_tab", A::SelectDeviceTab, 6},
    {M::NoCase, L"magic_Op_tab", A::SelectDeviceTab, 7},
    {M::NoCase, L"Virtual7.1_Op_tab", A::SelectDeviceTab, 8},
    {M::NoCase, L"screen_Op_tab", A::SelectDeviceTab, 9, A::OpenScreenEditor},
    {M::NoCase, L"deng_FXL_check", A::DirectionChanged, 1},
    {M::NoCase, L"deng_FXR_check", A::DirectionChanged, 0},
    {M::NoCase, L"deng_7color_check", A::SevenColorChanged},
    {M::NoCase, L"bullet_x_check", A::BulletXCheck},
    {M::NoCase, L"bullet_y_check", A::BulletYCheck},
    {M::NoCase, L"magic_enable_option", A::MagicEnable},
    {M::NoCase, L"6533_MicIn_option", A::MicInOption},
    {M::NoCase, L"6533_MicMoniter_option", A::MicMonitorOption},
    {M::NoCase, L"deng_7audiocolor_check", A::AudioModeChanged},
    {M::NoCase, L"audio_BkColor_check", A::AudioColorTypeChanged},
    {M::NoCase, L"audio_FgColor_check", A::AudioColorTypeChanged},
};

// ---- "valuechanged" (a slider let go) and "movevaluechanged" (a slider being dragged)
constexpr NotifyRow kValue[] = {
    {M::Prefix, L"DPI_slider_", A::DpiSliderChanged},
    {M::Prefix, L"6533_eq_hz_slider_", A::EqBandSlider},
    {M::NoCase, L"pointer_speed_slider", A::PointerSpeed},
    {M::NoCase, L"scroll_speed_slider", A::ScrollSpeed},
    {M::NoCase, L"double_click_slider", A::DoubleClick},
    {M::NoCase, L"repeat_rate_slider", A::RepeatRate},
    {M::NoCase, L"deng_light_slider", A::BrightnessChanged},
    {M::NoCase, L"deng_speed_slider", A::SpeedChanged},
    {M::NoCase, L"6533_MicIn_slider", A::MicInSlider},
    {M::NoCase, L"6533_MicMoniter_slider", A::MicMonitorSlider},
    {M::NoCase, L"R_light_slider", A::ColourSlider, 0},
    {M::NoCase, L"G_light_slider", A::ColourSlider, 1},
    {M::NoCase, L"B_light_slider", A::ColourSlider, 2},
};
// Names are compared whole, so "pelmo_DPI_slider_" and "DPI_slider_" never match the same parsed
// prefix. Their order here does not decide which one wins.
constexpr NotifyRow kMoveValue[] = {
    {M::Prefix, L"pelmo_DPI_slider_", A::PelmoDpiSliderMoving},
    {M::Prefix, L"DPI_slider_", A::DpiSliderMoving},
};

// ---- "itemselect", then the key panel's combos, which take effect at once
constexpr NotifyRow kItemSelect[] = {
    {M::NoCase, L"device_profile_combo", A::ArmProfileTimer},
    {M::NoCase, L"device_profile_comboedit", A::ArmProfileTimer},
    {M::NoCase, L"light_combo_modeSelect", A::LightModeSelect},
    {M::NoCase, L"Dormancy_combo_timeSelect", A::Dormancy},
    {M::NoCase, L"Anti_Shake_combo_timeSelect", A::AntiShake},
    {M::NoCase, L"light_combo_custommodeSelect", A::CustomLightModeSelect},
    {M::NoCase, L"keyset_function_combo", A::KeyFunctionSelect},
    {M::NoCase, L"keyset_macro_over_combo", A::MacroOverSelect},
    {M::NoCase, L"macro_name_list", A::MacroSelected},
    {M::NoCase, L"custom_eq_name_combo", A::CustomEqSelected},
    {M::NoCase, L"light_combo_ZZCCmodeSelect", A::ZZCCModeSelect},
    {M::NoCase, L"light_combo_audiomodeSelect", A::AudioModeChanged},
    {M::NoCase, L"Screen_tool_combo_Select", A::ScreenToolChanged},
    {M::NoCase, L"Screen_mode_combo_Select", A::ScreenModeChanged},
    {M::NoCase, L"Pixel_size_combo_Select", A::PixelSizeChanged},
};
// Second pass for "itemselect". keyset_function_combo and keyset_macro_over_combo also appear in
// kItemSelect. One selection on them therefore yields two actions: KeyFunctionSelect or
// MacroOverSelect first, then ApplyKeyAssignment.
constexpr NotifyRow kKeyPanelCombos[] = {
    {M::NoCase, L"keyset_function_combo", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_mousekey_combo", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_mouseswing_combo", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_mousewheel_combo", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_mousedpi_combo", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_media_combo", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_system_combo", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_macro_combo", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_macro_over_combo", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_gunkey_combo", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_combokey_combo", A::ApplyKeyAssignment},
};

// ---- "killfocus", then the key panel's number edits
constexpr NotifyRow kKillFocus[] = {
    {M::Prefix, L"pelmo_DPI_edit_", A::PelmoDpiEditDone},
    {M::Prefix, L"DPI_edit_", A::DpiEditDone},
    {M::NoCase, L"deng_edit_R", A::RedEditDone},
    {M::NoCase, L"frame_interval_time_edit", A::FrameInterval},
    {M::NoCase, L"deng_edit_G", A::GreenEditDone},
    {M::NoCase, L"deng_edit_B", A::BlueEditDone},
    {M::NoCase, L"deng_audioedit_R", A::AudioColorEdit, 0},
    {M::NoCase, L"deng_audioedit_G", A::AudioColorEdit, 1},
    {M::NoCase, L"deng_audioedit_B", A::AudioColorEdit, 2},
    {M::NoCase, L"keyset_keyboard_text_edit", A::EndKeyCapture},
    {M::NoCase, L"bullet_x_eidt", A::BulletEdited},
    {M::NoCase, L"bullet_y_eidt", A::BulletEdited},
    {M::NoCase, L"bullet_delay_eidt", A::BulletEdited},
    {M::NoCase, L"macro_delay", A::MacroSave},
    // A profile name is committed when its edit loses the focus, never while it is typed.
    {M::NoCase, L"device_profile_combo", A::RenameProfile},
};
// Second pass for "killfocus". None of these names is in kKillFocus, so leaving any of these edits
// yields only ApplyKeyAssignment.
constexpr NotifyRow kKeyPanelEdits[] = {
    {M::NoCase, L"keyset_mouseswing_num_edit", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_mouseswing_delay_edit", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_mouseswing_speed_edit", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_mousewheel_num_edit", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_mousewheel_delay_edit", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_mousewheel_speed_edit", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_mousefire_interval_edit", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_mousefire_num_edit", A::ApplyKeyAssignment},
    {M::NoCase, L"keyset_macro_cycle_edit", A::ApplyKeyAssignment},
};

// ---- the single-table types
constexpr NotifyRow kSetFocus[] = {{M::NoCase, L"keyset_keyboard_text_edit", A::StartKeyCapture}};
// Enter commits the profile name, then moves the focus off the edit.
constexpr NotifyRow kReturn[] = {
    {M::NoCase, L"device_profile_combo", A::RenameProfile, 0, A::FocusAfterProfileEdit}};
// The palette controls report a picked colour with "colorchanged". The handlers read the colour
// themselves, so the rows carry no argument.
constexpr NotifyRow kColorChanged[] = {
    {M::NoCase, L"deng_Color_Pallet", A::PaletteColorChanged},
    {M::NoCase, L"deng_audioColor_Pallet", A::AudioPaletteChanged},
};
// Only the skin's root control answers "windowsize". The action just applies a DPI change that is
// waiting.
constexpr NotifyRow kWindowSize[] = {{M::NoCase, L"root", A::WindowSize}};
// Both key-light selections pass the sender control on to their handler, not a number.
constexpr NotifyRow kClickSelectEnd[] = {
    {M::NoCase, L"device_key_light", A::KeyLightSelection},
    {M::NoCase, L"mouse_device_key_light", A::MouseKeyLightSelection},
};
// The macro action list's activation opens the row menu, which receives the whole message.
constexpr NotifyRow kItemActivate[] = {{M::NoCase, L"macro_action", A::MacroActionMenu}};

using Pass = std::span<const NotifyRow>;

// One notification type together with the ordered passes searched for it.
struct TypeRoute {
    // Compared case-sensitively against the notification's type string.
    const wchar_t* type;
    // Each span views one whole constant table. A pass therefore holds exactly that table's rows,
    // in source order.
    std::initializer_list<Pass> passes;
};

// Only the first route whose type matches is used. Types listed nowhere, such as "textchanged",
// resolve to no actions.
const TypeRoute kRoutes[] = {
    {L"click", {Pass(kClick)}},
    {L"selectchanged", {Pass(kSelectNumbered), Pass(kSelectNamed)}},
    {L"valuechanged", {Pass(kValue)}},
    {L"movevaluechanged", {Pass(kMoveValue)}},
    {L"itemselect", {Pass(kItemSelect), Pass(kKeyPanelCombos)}},
    {L"killfocus", {Pass(kKillFocus), Pass(kKeyPanelEdits)}},
    {L"setfocus", {Pass(kSetFocus)}},
    {L"return", {Pass(kReturn)}},
    {L"colorchanged", {Pass(kColorChanged)}},
    {L"windowsize", {Pass(kWindowSize)}},
    {L"click_select_end", {Pass(kClickSelectEnd)}},
    {L"itemactivate", {Pass(kItemActivate)}},
};

// Case-insensitive whole-string compare. "CloseBtn" equals "closebtn", but "closebtn" does not
// equal "closebtn2", because the final check sees the terminator against '2'.
bool EqualNoCase(const wchar_t* a, const wchar_t* b)
{
    for (; *a && *b; ++a, ++b) {
        // towlower folds case per character under the current C locale. The cast to wint_t is what
        // the function expects.
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
    }
    // Equal only if both strings ended together, so one string that merely starts the other is not
    // a match.
    return *a == *b;
}

// Case-sensitive whole-string compare, used for the route type and for Exact rows.
// "Profile_fun_spread_btn" would not match profile_fun_spread_btn.
bool EqualExact(const wchar_t* a, const wchar_t* b)
{
    // Advances while the characters agree and the first string has not ended. The body is
    // intentionally empty.
    for (; *a && *a == *b; ++a, ++b) {
    }
    // The characters where scanning stopped decide the result. Both are zero only for identical
    // strings.
    return *a == *b;
}

}  // namespace

// Returns the actions in the order they should run. The arguments come from the row, or from the
// name's number for prefix rows.
std::vector<ResolvedAction> ResolveNotify(const wchar_t* type, const wchar_t* name, bool captionSender)
{
    std::vector<ResolvedAction> out;
    // A null type or name yields an empty list, and the window then runs nothing.
    if (!type || !name) return out;
    CDuiString prefix;
    int number = 0;
    // The name is split once for every row. When it has no numeric suffix, numbered is false and
    // no Prefix row can hit.
    const bool numbered = ParseIndexSuffix(name, prefix, number);
    for (const TypeRoute& route : kRoutes) {
        // Type strings must match exactly, so "Click" would find no route.
        if (!EqualExact(route.type, type)) continue;
        for (const Pass& pass : route.passes) {
            for (const NotifyRow& row : pass) {
                bool hit = false;
                // Fixed rows pass their own arg. The Prefix case below replaces it with the parsed
                // number.
                int arg = row.arg;
                switch (row.match) {
                case M::NoCase: hit = EqualNoCase(row.name, name); break;
                case M::Exact: hit = EqualExact(row.name, name); break;
                // Caption rows hit only when RunNotify found the sender among the kept caption
                // buttons. Any other control named "minbtn" resolves to nothing.
                case M::Caption: hit = captionSender && EqualNoCase(row.name, name); break;
                // The row name, trailing underscore included, must equal the whole parsed prefix.
                // If "key_12" parses to "key_" and 12, the result is KeyButtonClick with 12.
                case M::Prefix:
                    hit = numbered && EqualNoCase(row.name, prefix.GetData());
                    // Overwritten even when the row misses. That is harmless, because a miss
                    // continues to the next row with a fresh arg.
                    arg = number;
                    break;
                }
                if (!hit) continue;
                // A None action adds nothing, yet the row still ends the pass below.
                if (row.action != A::None) out.push_back({row.action, arg});
                // The follow-up reuses the same argument. "macro_inset_moveleftkey_btn" yields
                // InsertMoveX(1) and then MacroSave(1).
                if (row.then != A::None) out.push_back({row.then, arg});
                // First hit wins within this pass only. Control returns to the next pass of the
                // same route.
                break;
            }
        }
        // Stops after the matching route, so later routes are never searched.
        break;
    }
    return out;
}

// Lists every row with its route type, in route, pass and row order. A name shared by passes or
// types appears once per row. device_profile_combo, for example, is listed under itemselect,
// killfocus and return.
std::vector<DispatchedName> DispatchedNames()
{
    std::vector<DispatchedName> out;
    for (const TypeRoute& route : kRoutes) {
        for (const Pass& pass : route.passes) {
            // Rows live in static tables, so the pointers stay valid for the whole program.
            for (const NotifyRow& row : pass) out.push_back({route.type, &row});
        }
    }
    return out;
}

}  // namespace shell

// ---- The main window's side: the handlers of each type run the tables' actions.

#include "device_io/UserNotices.h"
#include "devices/JunovaUSBDevice.h"
#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "platform/dui/UIProgress.h"
#include "shell/MainWnd.h"
#include "shell/ShellMessages.h"

namespace shell {

// These notification types all share RunNotify. The msg.sType string then chooses the route, so
// the handler itself carries no logic.
void CMainWnd::OnClickNotify(TNotifyUI& msg) { RunNotify(msg); }
void CMainWnd::OnSelectChanged(TNotifyUI& msg) { RunNotify(msg); }
void CMainWnd::OnValueChanged(TNotifyUI& msg) { RunNotify(msg); }
void CMainWnd::OnMoveValueChanged(TNotifyUI& msg) { RunNotify(msg); }
void CMainWnd::OnItemSelect(TNotifyUI& msg) { RunNotify(msg); }
// Text changes bypass the tables. Only the named handler sees them, and there is no "textchanged"
// route.
void CMainWnd::OnTextChanged(TNotifyUI& msg) { OnProfileNameEdited(msg); }  // committed later, never per keystroke
void CMainWnd::OnKillFocus(TNotifyUI& msg) { RunNotify(msg); }
void CMainWnd::OnClickSelectEnd(TNotifyUI& msg) { RunNotify(msg); }
void CMainWnd::OnReturn(TNotifyUI& msg) { RunNotify(msg); }
void CMainWnd::OnColorChanged(TNotifyUI& msg) { RunNotify(msg); }
void CMainWnd::OnWindowSize(TNotifyUI& msg) { RunNotify(msg); }
void CMainWnd::OnSetFocus(TNotifyUI& msg) { RunNotify(msg); }
void CMainWnd::OnItemActivate(TNotifyUI& msg) { RunNotify(msg); }

// Resolves one notification into actions and runs them in order. Device writes are reported once
// at the end, whatever number of actions ran.
void CMainWnd::RunNotify(TNotifyUI& msg)
{
    // Without a sender there is no name to match. Nothing runs and nothing is reported.
    if (!msg.pSender) return;
    bool caption = false;
    // Pointer comparison against the kept caption buttons. Null entries never match, and the name
    // plays no part here.
    for (CControlUI* button : m_captionButtons) caption = caption || (button && button == msg.pSender);
    // Kept in a local so the pointer passed to ResolveNotify stays valid while the tables are
    // searched.
    const CDuiString name = msg.pSender->GetName();
    // A notification met inside another's box is an action of its own.
    const unsigned long outer = std::exchange(m_failedSavesBefore, user_notices::FailedSaves());
    for (const ResolvedAction& step : ResolveNotify(msg.sType.GetData(), name.GetData(), caption)) {
        // The action travels as an int, and RunNotifyAction casts it back to NotifyAction.
        RunNotifyAction(static_cast<int>(step.action), step.arg, msg);
    }
    // Runs after all actions, while m_failedSavesBefore still holds this notification's starting
    // count.
    ReportDeviceWrites();
    // Restores the enclosing notification's baseline, or the earlier value when there is no
    // enclosing notification.
    m_failedSavesBefore = outer;
}

// Handler pages take precedence when set. Otherwise the window's current device is used.
CJunovaUSBDevice* CMainWnd::CurrentPage() { return m_handlerPages ? m_handlerPages->CurrentPage() : GetCurrentDevice(); }

// Uses the handler pages when set. Otherwise kind 1 maps to kKeyboardPages, 2 to kMousePages, 3 to
// kPadPages and 7 to kHeadsetPages, and any other kind gives an empty list.
std::vector<CJunovaUSBDevice*> CMainWnd::PagesOfKind(int kind)
{
    if (m_handlerPages) return m_handlerPages->PagesOfKind(kind);
    switch (kind) {
    case 1: return Pages(kKeyboardPages);
    case 2: return Pages(kMousePages);
    case 3: return Pages(kPadPages);
    case 7: return Pages(kHeadsetPages);
    default: return {};
    }
}

// Executes one resolved action. Most cases forward to one member, a few small ones are done
// inline, and screen-editor actions go to RunScreenAction with the raw code.
void CMainWnd::RunNotifyAction(int code, int arg, TNotifyUI& msg)
{
    switch (static_cast<NotifyAction>(code)) {
    case NotifyAction::CloseButton: OnCloseButton(); break;
    case NotifyAction::HideWindow: ShowWindow(false, false); break;
    case NotifyAction::ToggleLightControl: ToggleLightControl(); break;
    // Sent as WM_SYSCOMMAND so the window's usual system-command handling minimizes, maximizes or
    // restores it.
    case NotifyAction::Minimize: SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    case NotifyAction::Maximize: SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0); break;
    case NotifyAction::Restore: SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0); break;
    case NotifyAction::ColourSlider: OnColourSlider(arg, msg); break;
    case NotifyAction::OpenSkinPicker: OpenSkinPicker(); break;
    case NotifyAction::OpenSettings: OpenSetWnd(0); break;
    case NotifyAction::OpenColorSelect: OpenColorSelectWnd(arg); break;
    // The flag is cleared before ApplyMonitorDpi, so later size notifications do nothing until the
    // flag is set again.
    case NotifyAction::WindowSize:
        if (m_dpiPending) {
            m_dpiPending = 0;
            ApplyMonitorDpi();
        }
        break;
    case NotifyAction::AudioColorOption: OnAudioColorOption(arg); break;
    case NotifyAction::AudioBkColorClear: OnAudioBkColorClear(); break;
    case NotifyAction::AudioModeChanged: OnAudioModeChanged(); break;
    case NotifyAction::AudioColorTypeChanged: OnAudioColorTypeChanged(); break;
    case NotifyAction::AudioPaletteChanged: OnAudioPaletteChanged(); break;
    case NotifyAction::AudioColorEdit: OnAudioColorEdit(arg); break;
    case NotifyAction::ArmProfileTimer:
        // A new choice within the delay re-arms it: only the last one is applied.
        SetTimer(m_hWnd, kProfileApplyTimer, 400, nullptr);
        break;
    // wParam 1 starts key capture and 0 ends it. Focus entering and leaving
    // keyset_keyboard_text_edit pair these two messages.
    case NotifyAction::StartKeyCapture: SendMessageW(m_hWnd, WM_HOOK_CONTROL_MSG, 1, 0); break;
    case NotifyAction::EndKeyCapture: SendMessageW(m_hWnd, WM_HOOK_CONTROL_MSG, 0, 0); break;
    case NotifyAction::FocusAfterProfileEdit:
        // Moving the focus to this control takes it off the profile edit. That may raise the
        // edit's killfocus, which the tables also map to RenameProfile. If the control is missing,
        // nothing happens.
        if (CControlUI* target = m_pm.FindControl(L"deviceprofile_setfocus_test_btn")) target->SetFocus();
        break;
    // Follows macro recording stop and each macro list edit, through the rows' then field.
    case NotifyAction::UnlockKeyEdit: SetKeyEditLock(false, false); break;
    case NotifyAction::MacroRecordStart: OnMacroRecordStart(); break;
    case NotifyAction::MacroRecordStop: OnMacroRecordStop(); break;
    case NotifyAction::MacroSave: OnMacroSave(); break;
    case NotifyAction::CopyProfile: OnCopyProfile(); break;
    case NotifyAction::ImportProfile: OnImportProfile(); break;
    case NotifyAction::ExportProfile: OnExportProfile(); break;
    case NotifyAction::RenameProfile: OnRenameProfile(); break;
    case NotifyAction::ResetProfile: OnResetProfile(); break;
    // ---- confirmed profile commands, system settings and the macro row menu
    case NotifyAction::RestoreDefaults: OnRestoreDefaults(); break;
    case NotifyAction::AddProfile: OnAddProfile(); break;
    case NotifyAction::DeleteProfile: OnDeleteProfile(); break;
    // The number comes from a "windowdeviceset_N" name.
    case NotifyAction::StartControlPanel: shell::StartControlPanel(arg); break;
    // The menu receives the message itself, not a number.
    case NotifyAction::MacroActionMenu: ShowMacroActionMenu(msg); break;
    // ---- end of confirmed commands
    case NotifyAction::LightModeSelect: OnLightModeSelect(); break;
    case NotifyAction::BrightnessChanged: OnBrightnessChanged(); break;
    case NotifyAction::SpeedChanged: OnSpeedChanged(); break;
    case NotifyAction::DirectionChanged: OnDirectionChanged(arg); break;
    case NotifyAction::SevenColorChanged: OnSevenColorChanged(); break;
    case NotifyAction::PaletteColorChanged: OnPaletteColorChanged(); break;
    case NotifyAction::ColorOptionClick: OnColorOptionClick(arg); break;
    case NotifyAction::RedEditDone: OnRedEditDone(); break;
    case NotifyAction::GreenEditDone: OnGreenEditDone(); break;
    case NotifyAction::BlueEditDone: OnBlueEditDone(); break;
    case NotifyAction::ZZCCModeSelect: OnZZCCModeSelect(); break;
    case NotifyAction::CustomLightModeSelect: OnCustomLightModeSelect(); break;
    case NotifyAction::CustomColorFill: OnCustomColorFill(arg); break;
    case NotifyAction::SameLightMode: ApplySameLightMode(); break;
    case NotifyAction::OpenMusicWnd: OpenMusicWnd(); break;
    case NotifyAction::DpiEditClick:
        // The press that selects the stage may be the first of the double click that edits it.
        HoldNoticesForDoubleClick(msg.pSender);
        // Selecting the stage uses the same number the name carried.
        OnDpiChange(DpiChange::Select, arg);
        break;
    case NotifyAction::DpiEnableCheck: OnDpiChange(DpiChange::Enable, arg); break;
    case NotifyAction::DpiSliderChanged: OnDpiChange(DpiChange::Slider, arg); break;
    case NotifyAction::DpiSliderMoving: OnDpiChange(DpiChange::Dragging, arg); break;
    case NotifyAction::DpiEditDone: OnDpiChange(DpiChange::Edit, arg); break;
    // false while dragging a slider, true once the edit loses focus.
    case NotifyAction::PelmoDpiSliderMoving: OnPelmoDpi(arg, false); break;
    case NotifyAction::PelmoDpiEditDone: OnPelmoDpi(arg, true); break;
    case NotifyAction::PollingRate: OnPollingRate(arg); break;
    case NotifyAction::SilentAltitude: OnMouseOption(MouseOption::SilentAltitude, arg); break;
    case NotifyAction::MotionSync: OnMouseOption(MouseOption::MotionSync, arg); break;
    case NotifyAction::SensorLif: OnMouseOption(MouseOption::SensorLif, arg); break;
    case NotifyAction::Dormancy: OnDormancySelect(); break;
    case NotifyAction::AntiShake: OnAntiShakeSelect(); break;
    // These settings take no argument; the handler reads the control state itself.
    case NotifyAction::PointerPrecision: OnMouseOption(MouseOption::PointerPrecision); break;
    case NotifyAction::PointerSpeed: OnMouseOption(MouseOption::PointerSpeed); break;
    case NotifyAction::DoubleClick: OnMouseOption(MouseOption::DoubleClick); break;
    case NotifyAction::ScrollsPage: OnMouseOption(MouseOption::ScrollsPage); break;
    case NotifyAction::ScrollSpeed: OnMouseOption(MouseOption::ScrollSpeed); break;
    // RepeatDelay alone among the keyboard options carries the number of its "repeat_delay_check_"
    // name.
    case NotifyAction::RepeatDelay: OnKeyboardOption(KeyboardOption::RepeatDelay, arg); break;
    case NotifyAction::RepeatRate: OnKeyboardOption(KeyboardOption::RepeatRate); break;
    case NotifyAction::WinLock: OnKeyboardOption(KeyboardOption::WinLock); break;
    case NotifyAction::WFlag: OnKeyboardOption(KeyboardOption::WFlag); break;
    case NotifyAction::SixKeyFlag: OnKeyboardOption(KeyboardOption::SixKey); break;
    case NotifyAction::MouseSettingsTab: OnMouseSettingsTab(arg); break;
    case NotifyAction::FrameInterval: OnFrameIntervalDone(); break;
    case NotifyAction::MacroAdd: OnMacroAdd(); break;
    case NotifyAction::MacroDelete: OnMacroDelete(); break;
    case NotifyAction::MacroRename: OnMacroRename(); break;
    case NotifyAction::MacroCancel: OnMacroCancel(); break;
    case NotifyAction::MacroImport: OnMacroImport(); break;
    case NotifyAction::MacroExport: OnMacroExport(); break;
    case NotifyAction::MacroActionUp: OnMacroActionUp(); break;
    case NotifyAction::MacroActionDown: OnMacroActionDown(); break;
    case NotifyAction::MacroActionToTop: OnMacroActionToTop(); break;
    case NotifyAction::MacroActionToBottom: OnMacroActionToBottom(); break;
    case NotifyAction::MacroActionDelete: OnMacroActionDelete(); break;
    case NotifyAction::MacroActionDeleteAll: OnMacroActionDeleteAll(); break;
    case NotifyAction::MacroSelected: OnMacroSelected(); break;
    case NotifyAction::InsertMoveX: OnInsertMoveX(arg); break;
    case NotifyAction::InsertMoveY: OnInsertMoveY(arg); break;
    case NotifyAction::ShootGunSelected: OnShootGunSelected(arg); break;
    case NotifyAction::BulletSelected: OnBulletSelected(arg); break;
    case NotifyAction::BulletStep: OnBulletStep(arg); break;
    case NotifyAction::BulletEdited: OnBulletEdited(); break;
    case NotifyAction::BulletXCheck: OnBulletXCheck(); break;
    case NotifyAction::BulletYCheck: OnBulletYCheck(); break;
    case NotifyAction::ShootDataSave: OnShootDataSave(); break;
    case NotifyAction::ShootDataReset: OnShootDataReset(); break;
    case NotifyAction::ShootDataImport: OnShootDataImport(); break;
    case NotifyAction::ShootDataExport: OnShootDataExport(); break;
    case NotifyAction::MagicEnable: OnMagicEnable(); break;
    case NotifyAction::MagicOption: OnMagicOption(arg); break;
    case NotifyAction::MicInOption: OnMicInOption(); break;
    case NotifyAction::MicInSlider: OnMicInSlider(); break;
    case NotifyAction::MicMonitorOption: OnMicMonitorOption(); break;
    case NotifyAction::MicMonitorSlider: OnMicMonitorSlider(); break;
    case NotifyAction::EqBandSlider: OnEqBandSlider(arg); break;
    case NotifyAction::EqPreset: OnEqPreset(arg); break;
    case NotifyAction::CustomEqSelected: OnCustomEqSelected(); break;
    case NotifyAction::CustomEqSave: OnCustomEqSave(); break;
    case NotifyAction::CustomEqDelete: OnCustomEqDelete(); break;
    case NotifyAction::ProfileMenuToggle: OnProfileMenuToggle(); break;
    case NotifyAction::ResetRepeatInput:
        // Applies only when the current page is a keyboard. For any other page the cast gives null
        // and nothing happens.
        if (auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(CurrentPage())) keyboard->ClearRepeatInput();
        break;
    case NotifyAction::SelectPreviousDevice: SelectPreviousDevice(); break;
    case NotifyAction::SelectNextDevice: SelectNextDevice(); break;
    case NotifyAction::DeviceEntrySelected: OnDeviceEntrySelected(); break;
    case NotifyAction::SelectDeviceTab: SelectDeviceTab(arg); break;
    case NotifyAction::KeyButtonClick: OnKeyButtonClick(arg); break;
    case NotifyAction::KeyFunctionSelect: OnKeyFunctionSelect(); break;
    case NotifyAction::MacroOverSelect: OnMacroOverSelect(); break;
    case NotifyAction::ModifierCheck: OnModifierCheck(arg); break;
    case NotifyAction::ApplyKeyAssignment: ApplyKeyAssignment(); break;
    case NotifyAction::KeyDefault: OnKeyDefault(); break;
    case NotifyAction::KeyCancel: OnKeyCancel(); break;
    case NotifyAction::WriteKeysToDevice: WriteKeysToDevice(); break;
    // ---- key-light selections
    case NotifyAction::KeyLightSelection: OnKeyLightSelection(msg.pSender); break;
    case NotifyAction::MouseKeyLightSelection: OnMouseKeyLightSelection(msg.pSender); break;
    // ---- end of key-light selections
    // ---- mouse screen editor (MainWndScreen.cpp)
    case NotifyAction::OpenScreenEditor:
    case NotifyAction::SelectScreenTab:
    case NotifyAction::UploadFrame:
    case NotifyAction::UploadAllFrames:
    case NotifyAction::AddScreenFrame:
    case NotifyAction::ImportPicture:
    case NotifyAction::ImportVideo:
    case NotifyAction::ShowClock:
    case NotifyAction::SendClock:
    case NotifyAction::InvertCanvas:
    case NotifyAction::InvertAllFrames:
    case NotifyAction::DeleteScreenFrame:
    case NotifyAction::ClearCanvas:
    case NotifyAction::ClearAllFrames:
    case NotifyAction::SaveCurrentFrame:
    case NotifyAction::SaveAllFrames:
    case NotifyAction::UndoCanvas:
    case NotifyAction::ExportPicture:
    case NotifyAction::ExportVideo:
    case NotifyAction::PenColor:
    case NotifyAction::BkColor:
    case NotifyAction::SelectScreenFrame:
    case NotifyAction::ScreenToolChanged:
    case NotifyAction::ScreenModeChanged:
    // Every screen-editor action shares this path, and RunScreenAction receives the untouched code
    // and argument.
    case NotifyAction::PixelSizeChanged: RunScreenAction(code, arg); break;
    // ---- end of the mouse screen editor
    default:
        // Reached by any action without a case, including None. It only writes to the debugger
        // output.
        OutputDebugStringW((L"no handler for action " + std::to_wstring(code)).c_str());
        break;
    }
}

// Closes the child windows before hiding the main one, then switches the mouse and keyboard pages
// to power state 1.
void CMainWnd::OnCloseButton()
{
    CloseChildWindows();
    ShowWindow(false, false);
    // Hidden, the pages need not ask their devices for the battery state.
    for (int kind : {2, 1}) {
        for (CJunovaUSBDevice* page : PagesOfKind(kind)) page->SetPowerState(1);
    }
}

// Flips the light-control flag between 0 and 1. The flag is broadcast to other applications, the
// status label is updated, and SetLightsControlled receives the new value.
void CMainWnd::ToggleLightControl()
{
    m_lightsControlled = m_lightsControlled ? 0 : 1;
    // A zero message id means the broadcast message is not available, so the broadcast is skipped.
    if (const UINT id = Messages().lightBroadcast.load()) {
        DWORD recipients = BSM_APPLICATIONS;
        // BSF_POSTMESSAGE posts to the recipients instead of waiting on each. wParam is 1 and
        // lParam is the new flag.
        BroadcastSystemMessageW(BSF_POSTMESSAGE, &recipients, id, 1, m_lightsControlled);
    }
    if (CControlUI* label = m_pm.FindControl(L"control_light_status")) {
        // The label shows one of two fixed texts, chosen by the new flag.
        label->SetText(m_lightsControlled ? L"控制灯光" : L"不控制灯光");
    }
    SetLightsControlled(m_lightsControlled);
}

// channel is 0, 1 or 2, set by the R, G and B slider rows. It indexes the label and format tables
// below.
void CMainWnd::OnColourSlider(int channel, TNotifyUI& msg)
{
    // GetInterface gives null when the sender is not a progress control, and the method then
    // returns.
    auto* slider = static_cast<CProgressUI*>(msg.pSender->GetInterface(DUI_CTR_PROGRESS));
    if (!slider) return;
    const int value = slider->GetValue();
    // Channels map to wParam 6, 7 and 8. A green slider therefore sends wParam 7 with its value.
    SendToAudioHelper(static_cast<WPARAM>(6 + channel), value);
    static constexpr const wchar_t* kLabels[] = {L"R_light_label", L"G_light_label", L"B_light_label"};
    static constexpr const wchar_t* kFormats[] = {L"R %d", L"G %d", L"B %d"};
    if (CControlUI* label = m_pm.FindControl(kLabels[channel])) {
        CDuiString text;
        // A green slider at 128 gives "G 128" on G_light_label.
        text.Format(kFormats[channel], value);
        label->SetText(text.GetData());
    }
}




}  // namespace shell
