// One member per control the notification table names. Each is a thin entry that hands its
// control's change to the shared handler of its panel, so the table reads like the window.
#include "device_io/HookMessages.h"
#include "shell/Language.h"
#include "shell/MainWnd.h"

namespace shell {

// Click, select-change and item-click notifications of CMainPage go to its OnClick,
// OnSelectChanged and OnItemClick.
DUI_BEGIN_MESSAGE_MAP(CMainPage)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnSelectChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMCLICK, OnItemClick)
DUI_END_MESSAGE_MAP()

// ---- lighting panel
void CMainWnd::OnLightModeSelect() { OnLightPanelChange(LightChange::Mode); }
// Each lighting control passes one LightChange tag, and OnLightPanelChange decides from the tag
// which value to read.
void CMainWnd::OnBrightnessChanged() { OnLightPanelChange(LightChange::Brightness); }
void CMainWnd::OnSpeedChanged() { OnLightPanelChange(LightChange::Speed); }
// The direction, and below it the swatch index, travel as the optional second argument.
void CMainWnd::OnDirectionChanged(int direction) { OnLightPanelChange(LightChange::Direction, direction); }
void CMainWnd::OnSevenColorChanged() { OnLightPanelChange(LightChange::SevenColour); }
void CMainWnd::OnPaletteColorChanged() { OnLightPanelChange(LightChange::Palette); }
void CMainWnd::OnColorOptionClick(int swatch) { OnLightPanelChange(LightChange::Swatch, swatch); }
void CMainWnd::OnRedEditDone() { OnLightPanelChange(LightChange::Red); }
void CMainWnd::OnGreenEditDone() { OnLightPanelChange(LightChange::Green); }
void CMainWnd::OnBlueEditDone() { OnLightPanelChange(LightChange::Blue); }
void CMainWnd::OnZZCCModeSelect() { OnLightPanelChange(LightChange::ZZCC); }

// ---- mouse sensor options
void CMainWnd::OnDormancySelect() { OnMouseOption(MouseOption::Dormancy); }
// Both sensor options go through OnMouseOption, tagged by which option changed.
void CMainWnd::OnAntiShakeSelect() { OnMouseOption(MouseOption::AntiShake); }

// ---- macro editor rows
void CMainWnd::OnMacroActionUp() { OnMacroEdit(MacroEdit::Up); }
// Moves and deletes here are saved by OnMacroEdit at once; a selection is not.
void CMainWnd::OnMacroActionDown() { OnMacroEdit(MacroEdit::Down); }
void CMainWnd::OnMacroActionToTop() { OnMacroEdit(MacroEdit::ToTop); }
void CMainWnd::OnMacroActionToBottom() { OnMacroEdit(MacroEdit::ToBottom); }
void CMainWnd::OnMacroActionDelete() { OnMacroEdit(MacroEdit::Delete); }
void CMainWnd::OnMacroActionDeleteAll() { OnMacroEdit(MacroEdit::DeleteAll); }
void CMainWnd::OnMacroSelected() { OnMacroEdit(MacroEdit::Select); }
// A nonzero left or up becomes true in OnMacroEdit and sets the direction of the inserted move.
void CMainWnd::OnInsertMoveX(int left) { OnMacroEdit(MacroEdit::MoveX, left); }
void CMainWnd::OnInsertMoveY(int up) { OnMacroEdit(MacroEdit::MoveY, up); }

// ---- the macro menu's mouse rows
void CMainWnd::OnInsertLeftDown() { OnInsertMouseAction(MouseButtonRow::Left, true); }
// Each button has a press and a release row; the bool tells OnInsertMouseAction which one to
// insert.
void CMainWnd::OnInsertLeftUp() { OnInsertMouseAction(MouseButtonRow::Left, false); }
void CMainWnd::OnInsertRightDown() { OnInsertMouseAction(MouseButtonRow::Right, true); }
void CMainWnd::OnInsertRightUp() { OnInsertMouseAction(MouseButtonRow::Right, false); }
void CMainWnd::OnInsertMiddleDown() { OnInsertMouseAction(MouseButtonRow::Middle, true); }
void CMainWnd::OnInsertMiddleUp() { OnInsertMouseAction(MouseButtonRow::Middle, false); }
void CMainWnd::OnInsertForwardDown() { OnInsertMouseAction(MouseButtonRow::Forward, true); }
void CMainWnd::OnInsertForwardUp() { OnInsertMouseAction(MouseButtonRow::Forward, false); }
void CMainWnd::OnInsertBackDown() { OnInsertMouseAction(MouseButtonRow::Back, true); }
void CMainWnd::OnInsertBackUp() { OnInsertMouseAction(MouseButtonRow::Back, false); }

// ---- recoil editor
void CMainWnd::OnShootGunSelected(int gun) { OnRecoil(RecoilAction::SelectGun, gun); }
// gun and bullet are indexes for the recoil panel; choosing a gun also loads it.
void CMainWnd::OnBulletSelected(int bullet) { OnRecoil(RecoilAction::SelectBullet, bullet); }
// A nonzero forward steps to the next bullet, zero to the previous one.
void CMainWnd::OnBulletStep(int forward) { OnRecoil(RecoilAction::Step, forward); }
void CMainWnd::OnBulletEdited() { OnRecoil(RecoilAction::Edited); }
void CMainWnd::OnBulletXCheck() { OnRecoil(RecoilAction::XCheck); }
void CMainWnd::OnBulletYCheck() { OnRecoil(RecoilAction::YCheck); }
// Saving writes the recoil data to a mouse page's device; Reset, Import and Export go to the
// panel's file methods instead.
void CMainWnd::OnShootDataSave() { OnRecoil(RecoilAction::Save); }
void CMainWnd::OnShootDataReset() { OnRecoil(RecoilAction::Reset); }
void CMainWnd::OnShootDataImport() { OnRecoil(RecoilAction::Import); }
void CMainWnd::OnShootDataExport() { OnRecoil(RecoilAction::Export); }

// ---- headset panels
void CMainWnd::OnMagicEnable() { OnHeadset(HeadsetAction::MagicEnable); }
// n, band and preset are the only arguments OnHeadset reads; the other headset entries pass none.
void CMainWnd::OnMagicOption(int n) { OnHeadset(HeadsetAction::MagicOption, n); }
void CMainWnd::OnMicInOption() { OnHeadset(HeadsetAction::MicInOption); }
void CMainWnd::OnMicInSlider() { OnHeadset(HeadsetAction::MicInSlider); }
void CMainWnd::OnMicMonitorOption() { OnHeadset(HeadsetAction::MicMonitorOption); }
void CMainWnd::OnMicMonitorSlider() { OnHeadset(HeadsetAction::MicMonitorSlider); }
void CMainWnd::OnEqBandSlider(int band) { OnHeadset(HeadsetAction::EqBand, band); }
void CMainWnd::OnEqPreset(int preset) { OnHeadset(HeadsetAction::EqPreset, preset); }
void CMainWnd::OnCustomEqSelected() { OnHeadset(HeadsetAction::CustomEqSelected); }
void CMainWnd::OnCustomEqSave() { OnHeadset(HeadsetAction::CustomEqSave); }
void CMainWnd::OnCustomEqDelete() { OnHeadset(HeadsetAction::CustomEqDelete); }

// ---- recording hooks
void CMainWnd::OnHookKeyMacro(WPARAM wParam, LPARAM lParam) { ForwardHookMessage(HookKeyKbMacro, wParam, lParam); }
// Each hook message is forwarded with its own id and the wParam and lParam it came with.
void CMainWnd::OnHookKeyMacroLater(WPARAM wParam, LPARAM lParam)
{
    ForwardHookMessage(HookKeyKbMacroLater, wParam, lParam);
}
void CMainWnd::OnHookKeyMacroPrevious(WPARAM wParam, LPARAM lParam)
{
    ForwardHookMessage(HookKeyKbMacroPrevious, wParam, lParam);
}
void CMainWnd::OnHookKeyMacroSingle(WPARAM wParam, LPARAM lParam)
{
    ForwardHookMessage(HookKeyKbMacroSingle, wParam, lParam);
}
void CMainWnd::OnHookMouseMacro(WPARAM wParam, LPARAM lParam)
{
    // Only the mouse-macro hook writes a debugger trace before forwarding.
    OutputDebugStringW(L"WM_HOOK_KEY_MSMACRO");
    ForwardHookMessage(HookKeyMsMacro, wParam, lParam);
}
void CMainWnd::OnHookMouseMacroLater(WPARAM wParam, LPARAM lParam)
{
    ForwardHookMessage(HookKeyMsMacroLater, wParam, lParam);
}
void CMainWnd::OnHookMouseMacroPrevious(WPARAM wParam, LPARAM lParam)
{
    ForwardHookMessage(HookKeyMsMacroPrevious, wParam, lParam);
}
void CMainWnd::OnHookMouseMacroSingle(WPARAM wParam, LPARAM lParam)
{
    ForwardHookMessage(HookKeyMsMacroSingle, wParam, lParam);
}

// ---- device pages by kind
bool CMainWnd::AddMousePage(int row, int subKind) { return AddDevicePage(kMousePages, row, subKind); }
// Each device kind adds its page to its own page list.
bool CMainWnd::AddKeyboardPage(int row, int subKind) { return AddDevicePage(kKeyboardPages, row, subKind); }
bool CMainWnd::AddMousePadPage(int row, int subKind) { return AddDevicePage(kPadPages, row, subKind); }
bool CMainWnd::AddHeadsetPage(int row, int subKind) { return AddDevicePage(kHeadsetPages, row, subKind); }
// Mice and keyboards attach through AttachPaired with a fixed pair of numbers, pads and headsets
// through AttachSingle.
void CMainWnd::AttachMouse(int index) { AttachPaired(index, kMousePages, 2, 6); }
void CMainWnd::AttachKeyboard(int index) { AttachPaired(index, kKeyboardPages, 1, 9); }
void CMainWnd::AttachMousePad(int index) { AttachSingle(index, kPadPages); }
void CMainWnd::AttachHeadset(int index) { AttachSingle(index, kHeadsetPages); }
// Detach passes the same pair as attach for each kind, so the two stay matched.
void CMainWnd::DetachMouse(int index) { DetachPaired(index, kMousePages, 2, 6); }
void CMainWnd::DetachKeyboard(int index) { DetachPaired(index, kKeyboardPages, 1, 9); }
void CMainWnd::DetachMousePad(int index) { DetachSingle(index, kPadPages); }
void CMainWnd::DetachHeadset(int index) { DetachSingle(index, kHeadsetPages); }

// ---- language
bool CMainWnd::SaveLanguage(DWORD id)
{
    // The id is passed on unchanged and its result returned.
    return SaveLanguageId(id);
}

}  // namespace shell
