// The configurator's one top-level window: owner of the device pages, the worker threads, the
// tray icon and the language, and the place every notification of the main skin arrives.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dui/UITrayIcon.h"
#include "shell/AudioLight.h"  // secondary windows
#include "shell/windows/SkinFrame.h"  // secondary windows
#include "platform/dui/WindowImplBase.h"
#include "platform/win32/win32.h"
#include "shell/DeviceHook.h"
#include "shell/DeviceTables.h"
#include "update/UpdateTypes.h"

// Device scan and binding
struct LedColor;
class CDeviceOptionUI;
class CMpDevicePowerUI;

class CJunovaUSBDevice;
// Mouse screen editor
class CJunovaMouseDevice;
class ScreenWnd;
class CMacroControlUI;
class CKeySetControlUI;
struct PackedLightSetting;
struct LightInfoRecord;
struct KeyInfo;

namespace shell {

// The folder of the shipped templates ("DefaultData" beside the program), ending in a separator.
std::wstring GetDefaultDataFolder();
// The user's folder of the program ("Dodaruvuri" in the local application data), made when
// missing, ending in a separator.
std::wstring GetUserDataFolder();
// A file of that folder; empty when there is no folder (its path is too long or it cannot be
// made), so that nothing is read or written in its place.
std::wstring UserDataFile(const std::wstring& name);

// The main window's handle, for other windows that need an owner; null before it exists.
HWND MainWindowHandle();
// Screen size taken at "windowinit": the last arguments of every settings write.
int ScreenWidth();
int ScreenHeight();

inline constexpr int kThreadSlots = 20;
inline constexpr int kScanSlot = 0;
inline constexpr int kLightSyncSlot = 8;
inline constexpr UINT kLanguageChangedMessage = 3089;
inline constexpr UINT_PTR kMonitorDpiTimer = 1011;
// Device scan and binding: the main window's other timers and messages.
inline constexpr UINT_PTR kTrayMenuTimer = 1032;
inline constexpr UINT_PTR kLightRefreshTimer = 1066;
inline constexpr UINT WM_TRAY_NOTIFY_MSG = 1025;
inline constexpr UINT WM_MENU_COMMAND_MSG = 1145;
inline constexpr UINT WM_SETTING_PROGRESS_MSG = 3072;
inline constexpr UINT WM_OPEN_SETWND_MSG = 3093;
inline constexpr UINT WM_UPDATE_DONE_MSG = 3094;
// Posted when a page or panel has posted a user notice (device_io/UserNotices.h).
inline constexpr UINT WM_USER_NOTICES_MSG = 3097;
// The DPI for a monitor of this size, and the DPI rule every window follows for its setter.
int PickMonitorDpi(int width, int height);
int CheckedDpi(int dpi);
// Where the tray menu opens for a task bar at this rectangle (empty: none, at the cursor).
void PlaceTrayMenu(const RECT& bar, POINT& point, int& alignment);
// The task bar: the strip of the screen that the work area leaves out; empty when none.
RECT TaskBarRect(const RECT& screen, const RECT& work);

class CMainWnd;

// ---- Notification handlers: where they find the device pages
// The device binding answers with its pages; tests answer with their own.
class IHandlerPages {
public:
    virtual ~IHandlerPages() = default;
    // The page of the selected device-bar entry, or null.
    virtual CJunovaUSBDevice* CurrentPage() = 0;
    // The open pages of one device kind (1 keyboard, 2 mouse, 3 mouse pad, 7 headset), in list order.
    virtual std::vector<CJunovaUSBDevice*> PagesOfKind(int kind) = 0;
};
inline constexpr UINT_PTR kProfileApplyTimer = 1055;
// Looks whether the notices held for a double click may be shown.
inline constexpr UINT_PTR kNoticeHoldTimer = 1078;
inline constexpr UINT WM_HOOK_CONTROL_MSG = 1054;
// The open and save dialogs of the handlers: filter pairs ending in a double zero, the owner; true
// with the chosen full path in path, false (cancelled, nothing chosen) leaving path as it was.
bool ShowOpenFileDialog(const wchar_t* filter, HWND owner, std::wstring& path);
bool ShowSaveFileDialog(const wchar_t* filter, HWND owner, std::wstring& path);
// Opens the desktop's keyboard (0) or mouse (1) settings on a short thread of its own; other
// values open nothing. Nothing waits for it.
void StartControlPanel(int which);
unsigned __stdcall ControlPanelThread(void* which);
// ---- end of the handlers' block
// Mouse screen editor: one cell of the current frame set (wParam lit, lParam y << 16 | x).
inline constexpr UINT WM_SCREEN_SET_PIXEL = 1011;

struct MainThreadParam {
    CMainWnd* owner = nullptr;
    HANDLE stopEvent = nullptr;
};

// The virtual window "mainpage": controls that name it in the layout send their clicks and
// selections here, where nothing more is done with them.
class CMainPage : public CNotifyPump {
public:
    DUI_DECLARE_MESSAGE_MAP()
    void SetPaintManager(CPaintManagerUI* pm) { m_pm = pm; }
    void OnClick(TNotifyUI&) {}
    void OnSelectChanged(TNotifyUI&) {}
    void OnItemClick(TNotifyUI&) {}

private:
    CPaintManagerUI* m_pm = nullptr;
};

class CMainWnd : public WindowImplBase {
public:
    CMainWnd();
    ~CMainWnd() override;

    LPCTSTR GetWindowClassName() const override { return L"MainWnd"; }
    UINT GetClassStyle() const override { return 8; }  // double clicks
    CDuiString GetSkinFile() override { return L"XML_MAIN"; }

    CControlUI* CreateControl(LPCTSTR pstrClass) override;
    LPCTSTR QueryControlText(LPCTSTR lpstrId, LPCTSTR lpstrType) override;
    void InitWindow() override;
    void Notify(TNotifyUI& msg) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    // Language (see Language.h): the saved language's index, and switching to one. False when
    // the language applies but could not be saved for the next start.
    int LoadLanguageIndex() const;
    bool ApplyLanguage(int index);
    void SetUiFont(const wchar_t* face);
    int GetLanguageIndex() const { return m_languageIndex; }

    // Signals every worker's stop event and joins it; the window is hidden first. Safe to call
    // twice.
    void StopThreads();
    bool HasThread(int slot) const { return m_threads[slot] != nullptr; }

    // --- Device scan and binding (DeviceScan.cpp, DeviceBinding.cpp, DeviceBar.cpp)
    // The device table the scan keeps in step with the bus.
    DeviceTable& Devices() { return *m_devices; }
    // 3090 and 3091: an entry was claimed or released (the scan waits meanwhile).
    void OnDeviceArrived(int index);
    void OnDeviceRemoved(int index);

    // Page lists by kind, in creation order.
    enum PageList { kMousePages, kKeyboardPages, kPadPages, kHeadsetPages, kPageListCount };
    // A copy of one list: other threads read the lists while the UI thread adds pages.
    std::vector<CJunovaUSBDevice*> Pages(PageList list) const;
    const std::vector<CMpDevicePowerUI*>& PowerIndicators() const { return m_powerIndicators; }
    // Builds the page, its bar entry and battery indicator of a device table row; false when
    // the kind has no option row or a layout does not load.
    bool AddDevicePage(PageList list, int row, int subKind);
    // The four page builders (device table row, sub-kind): true when the page was built.
    bool AddMousePage(int row, int subKind);
    bool AddKeyboardPage(int row, int subKind);
    bool AddMousePadPage(int row, int subKind);
    bool AddHeadsetPage(int row, int subKind);
    void CreateInitialDevicePages();
    bool HasPageForEntry(int index);
    bool IsPartnerPresent(int index);
    // Moves a mouse or keyboard connection between the cable and the receiver.
    void SwitchLink(int index);
    void OpenSyncInterface(int index, int kind);
    void CloseSyncInterface(int index, int kind);

    // Device bar: the page of the visible selected entry, or null.
    CJunovaUSBDevice* GetCurrentDevice();
    void ShowDeviceEntry(int position, bool visible, bool select);
    void HideDeviceEntry(int position);
    bool GetShownDeviceEntries(int& first, int& count);
    void OnDeviceEntrySelected();
    void SelectPreviousDevice();
    void SelectNextDevice();
    // The current page's function tab and its profile panel's tab.
    void SelectDeviceTab(int tab);
    // Shows and raises the window; "No_device_Link" follows the bar.
    void BringToFront();
    // WM_CLOSE to the open secondary windows.
    void CloseChildWindows();
    // Synchronised lighting is offered when two or more devices are shown.
    void SetSyncAvailable(int flag);
    // Light sync: whether a page takes part (connection open, light-hold set), and the colour
    // written into the LED lists of every page whose light-hold is set.
    bool AnyPageInLightSync() const;
    void SendSyncColor(const LedColor& colour);
    // --- Messages and timers of the main window (MainWndMessages.cpp)
    void SetLightsControlled(int flag);
    void SetWindowHovered(int flag);
    // SetPowerState on every mouse and keyboard page (1 while the window is hidden).
    void SetMousePowerState(int state);
    void OnLightControlMessage(WPARAM wParam, LPARAM lParam);
    void ApplyMonitorDpi();
    void ScaleToMonitor();  // size and centre at the monitor's scale
    int GetDpi() const { return m_dpi; }
    void OnTrayNotify(LPARAM mouseMessage);
    void ShowTrayMenu();
    void OnMenuCommandMessage(WPARAM wParam);
    void OnMenuCommand(const wchar_t* name);
    void OnLanguageChanged(int index);
    // Keeps the language id for the next start (the registry value); false when not kept.
    bool SaveLanguage(DWORD id);
    void OnClockTick();
    // Game events: kind 0 to 2 put the effect on the current page; 5 s after the last event
    // the page they changed gets its previous effect back.
    void OnGameEvent(WPARAM kind, LPARAM effect);
    void OnLightRefreshTimer();
    // The settings and update window, beside the main window or centred; modal.
    void OpenSetWnd(int centred);
    // The update rows with the versions of the connected devices and the installed program.
    const std::vector<UpdateEntry>& BuildUpdateEntries();
    bool IsAwake() const { return m_awake != 0; }
    // 3331 from an entry's link timer or the link switch: bar position, 1 link back, 0 lost.
    void OnDeviceLinkState(int position, LPARAM up);
    // --- end of device scan and binding

    // Handles of the open secondary windows (settings and update, about, colour picker, audio
    // light); null while closed.
    HWND m_hSetWnd = nullptr;
    HWND m_hAboutWnd = nullptr;
    HWND m_hColorWnd = nullptr;
    HWND m_hAudioWnd = nullptr;

    // Caption buttons by name, null when the skin has none of that name.
    static constexpr int kCaptionButtons = 9;
    CControlUI* m_captionButtons[kCaptionButtons] = {};

protected:
    // Notification handlers of the main skin.
    void OnWindowInit();
    void OnWindowSize(TNotifyUI& msg);
    void OnColorChanged(TNotifyUI& msg);
    void OnClickNotify(TNotifyUI& msg);
    void OnSelectChanged(TNotifyUI& msg);
    void OnValueChanged(TNotifyUI& msg);
    void OnMoveValueChanged(TNotifyUI& msg);
    void OnItemSelect(TNotifyUI& msg);
    void OnTextChanged(TNotifyUI& msg);
    void OnKillFocus(TNotifyUI& msg);
    void OnClickSelectEnd(TNotifyUI& msg);
    void OnReturn(TNotifyUI& msg);

    // Ends the program from the installer or the tray: workers joined, tray icon gone, loop ended.
    void Quit();

    // ---- Notification handlers (MainWndDispatch.cpp and the MainWnd*.cpp files beside it)
public:
    void OnSetFocus(TNotifyUI& msg);
    void OnItemActivate(TNotifyUI& msg);
    // Runs the actions the dispatch tables give for one notification.
    void RunNotify(TNotifyUI& msg);
    // Messages of the handlers (hook control, hook records); true when taken.
    bool HandleHandlerMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void SetHandlerPages(IHandlerPages* pages) { m_handlerPages = pages; }
    CJunovaUSBDevice* CurrentPage();
    std::vector<CJunovaUSBDevice*> PagesOfKind(int kind);
    int IsLightsControlled() const { return m_lightsControlled; }

    // Key-edit lock: the device bar, the profile panel and the key panel's save buttons.
    void SetKeyEditLock(bool lockDeviceBar, bool saved);
    // The current page's refused key table, back with its device, as an unsaved key edit.
    void OfferOwedKeySave();
    bool IsKeyEditSaved() const { return m_keyEditSaved; }
    // The device bar and the current page's profile panel only.
    void EnableProfileChoice(bool enabled);
    void ApplySelectedProfile();
    // The key panel, when it shows a key, shows that key's assignment in the page's profile.
    void ShowSelectedKeyOf(CJunovaUSBDevice* page);

    // Hooked input: key capture (mode 1) and macro recording (modes 4, 8, 16, 32).
    void SetKeyboardHook(HookMode mode, int install, int own, int latch);
    void StartMacroRecord(int recordMode, HookMode hookMode);
    void OnMacroRecordStart();
    void OnMacroRecordStop();
    void OnMacroSave();
    // An item of the macro editor's context menu (recording with a hook mode, or a mouse row);
    // false for other items.
    bool OnMacroMenuCommand(const wchar_t* name);
    // The current entry goes away: a running recording or key capture ends.
    void EndHookedInput();
    bool IsRecording() const { return m_recordingEditor != nullptr; }
    // A key reported while the key panel waits for one.
    void OnHookSingleKey(WPARAM wParam, const KBDLLHOOKSTRUCT* record);
    // The recording hooks' messages, each handed to the macro editor being recorded.
    void OnHookKeyMacro(WPARAM wParam, LPARAM lParam);
    void OnHookKeyMacroLater(WPARAM wParam, LPARAM lParam);
    void OnHookKeyMacroPrevious(WPARAM wParam, LPARAM lParam);
    void OnHookKeyMacroSingle(WPARAM wParam, LPARAM lParam);
    void OnHookMouseMacro(WPARAM wParam, LPARAM lParam);
    void OnHookMouseMacroLater(WPARAM wParam, LPARAM lParam);
    void OnHookMouseMacroPrevious(WPARAM wParam, LPARAM lParam);
    void OnHookMouseMacroSingle(WPARAM wParam, LPARAM lParam);

    // Message boxes of the handlers over the main window: a language text by id, or a literal
    // text. The button chosen (IDOK, IDCANCEL).
    int ShowTextBox(const wchar_t* textId, bool withCancel, bool owned = true);
    // Owned by this window unless another owner is given.
    int ShowLiteralBox(const CDuiString& text, HWND owner = nullptr);
    // The language text of an id, read back through the hidden label "str_test".
    CDuiString LanguageText(const wchar_t* textId);
    // Shows each waiting user notice in a box of its own, once, while the window is shown (a
    // hidden window keeps them until it shows again).
    void ShowUserNotices();
    bool m_showingNotices = false;
    // A press on a field that a double click edits: the notices wait while the second press may
    // still come, and while the edit it opened is in use, so no box takes the double click or the
    // typing. The field is only compared with the focus, never used.
    void HoldNoticesForDoubleClick(CControlUI* field);
    bool NoticesHeld();
    CControlUI* m_noticeHoldField = nullptr;
    DWORD m_noticeHoldSince = 0;

    // Profiles
    void OnCopyProfile();
    void OnImportProfile();
    void OnExportProfile();
    void OnRenameProfile();
    void OnProfileNameEdited(TNotifyUI& msg);
    void OnResetProfile();
    void DeleteColorOptionFile();
    // Confirmed profile commands: the template's profile, a new profile, the selected one deleted.
    void OnRestoreDefaults();
    void OnAddProfile();
    void OnDeleteProfile();
    // The context menu of a macro action row, at the cursor.
    void ShowMacroActionMenu(TNotifyUI& msg);

    // Keys
    void OnKeyButtonClick(int key);
    void OnKeyFunctionSelect();
    void OnMacroOverSelect();
    void OnModifierCheck(int check);
    void ApplyKeyAssignment();
    void OnKeyDefault();
    void OnKeyCancel();
    void WriteKeysToDevice();

    // DPI stages, sensor and system options
    enum class DpiChange { Select, Enable, Slider, Dragging, Edit };
    void OnDpiChange(DpiChange change, int stage);
    // The DPI pair of the window's own layout: the edit follows the slider, or the edit is done.
    void OnPelmoDpi(int stage, bool editDone);
    enum class MouseOption {
        PollingRate, SilentAltitude, MotionSync, SensorLif, Dormancy, AntiShake,
        PointerPrecision, PointerSpeed, DoubleClick, ScrollsPage, ScrollSpeed
    };
    void OnMouseOption(MouseOption option, int n = 0);
    void OnDormancySelect();
    void OnAntiShakeSelect();
    enum class KeyboardOption { PollingRate, WinLock, WFlag, SixKey, RepeatDelay, RepeatRate };
    void OnKeyboardOption(KeyboardOption option, int n = 0);
    void OnPollingRate(int n);
    void OnMouseSettingsTab(int n);
    void OnFrameIntervalDone();

    // Macros, recoil and headset
    void OnMacroAdd();
    void OnMacroDelete();
    void OnMacroRename();
    void OnMacroCancel();
    void OnMacroImport();
    void OnMacroExport();
    // An edit of the shown macro's rows (saved after each but selection and the move rows).
    enum class MacroEdit { Up, Down, ToTop, ToBottom, Delete, DeleteAll, Select, MoveX, MoveY };
    void OnMacroEdit(MacroEdit edit, int flag = 0);
    void OnMacroActionUp();
    void OnMacroActionDown();
    void OnMacroActionToTop();
    void OnMacroActionToBottom();
    void OnMacroActionDelete();
    void OnMacroActionDeleteAll();
    void OnMacroSelected();
    void OnInsertMoveX(int left);
    void OnInsertMoveY(int up);
    // The macro menu's mouse rows, one per button and direction.
    enum class MouseButtonRow { Left, Right, Middle, Forward, Back };
    void OnInsertMouseAction(MouseButtonRow button, bool down);
    void OnInsertLeftDown();
    void OnInsertLeftUp();
    void OnInsertRightDown();
    void OnInsertRightUp();
    void OnInsertMiddleDown();
    void OnInsertMiddleUp();
    void OnInsertForwardDown();
    void OnInsertForwardUp();
    void OnInsertBackDown();
    void OnInsertBackUp();
    enum class RecoilAction { SelectGun, SelectBullet, Step, Edited, XCheck, YCheck, Save, Reset, Import, Export };
    void OnRecoil(RecoilAction action, int n = 0);
    void OnShootGunSelected(int gun);
    void OnBulletSelected(int bullet);
    void OnBulletStep(int forward);
    void OnBulletEdited();
    void OnBulletXCheck();
    void OnBulletYCheck();
    void OnShootDataSave();
    void OnShootDataReset();
    void OnShootDataImport();
    void OnShootDataExport();
    enum class HeadsetAction {
        MagicEnable, MagicOption, MicInOption, MicInSlider, MicMonitorOption, MicMonitorSlider,
        EqBand, EqPreset, CustomEqSelected, CustomEqSave, CustomEqDelete
    };
    void OnHeadset(HeadsetAction action, int n = 0);
    void OnMagicEnable();
    void OnMagicOption(int n);
    void OnMicInOption();
    void OnMicInSlider();
    void OnMicMonitorOption();
    void OnMicMonitorSlider();
    void OnEqBandSlider(int band);
    void OnEqPreset(int preset);
    void OnCustomEqSelected();
    void OnCustomEqSave();
    void OnCustomEqDelete();
    void OnProfileMenuToggle();

    // Lighting: a change read back from the current page's lighting panel.
    enum class LightChange { Mode, Brightness, Speed, Direction, SevenColour, Palette, Swatch, Red, Green, Blue, ZZCC };
    void OnLightPanelChange(LightChange change, int value = 0);
    // The lighting panel's handlers, one per control; each reads the panel through OnLightPanelChange.
    void OnLightModeSelect();
    void OnBrightnessChanged();
    void OnSpeedChanged();
    void OnDirectionChanged(int direction);
    void OnSevenColorChanged();
    void OnPaletteColorChanged();
    void OnColorOptionClick(int swatch);
    void OnRedEditDone();
    void OnGreenEditDone();
    void OnBlueEditDone();
    void OnZZCCModeSelect();
    void OnCustomLightModeSelect();
    void OnCustomColorFill(int fill);
    void ApplySameLightMode();
    // A rubber-band selection over a page's light buttons ended ("click_select_end").
    void OnKeyLightSelection(CControlUI* panel);
    void OnMouseKeyLightSelection(CControlUI* panel);
    // The synchronised effect last chosen: type, brightness, speed, direction, colour cycle, red,
    // green, blue.
    const std::array<std::uint8_t, 8>& SyncLight() const { return m_syncLight; }

    // The language text of an id with its one "%d" replaced by the number.
    CDuiString NumberedText(const wchar_t* textId, int number);
    // Says once, in the message box, what a page's files could not give: no user folder (once
    // a run), or entries of its ProfileList.ini that name no file of the folder.
    void ReportPageFiles(CJunovaUSBDevice* page);

private:
    // An open or save dialog of the handlers; false when cancelled or nothing chosen.
    bool PickFile(bool save, const wchar_t* filter, std::wstring& path);
    // Device writes of one action: a failure is shown once when the action ends.
    void NoteDeviceWrite(CJunovaUSBDevice* page, int result);
    void ReportDeviceWrites();
    void WriteSettingsOf(CJunovaUSBDevice* page);
    // The page's macros to the device, with the boxes of a failure; the write's result.
    int WriteMacrosOf(CJunovaUSBDevice* page);
    void ResetKeyPage(CJunovaUSBDevice* page, CKeySetControlUI* keys);
    // The key list, texts and key panel of a keyboard or mouse page.
    std::vector<KeyInfo> KeyListOf(CJunovaUSBDevice* page);
    void SetKeyListOf(CJunovaUSBDevice* page, std::vector<KeyInfo> keys);
    void UpdateKeyTextsOf(CJunovaUSBDevice* page);
    CKeySetControlUI* KeyPanelOf(CJunovaUSBDevice* page);
    bool m_writeFailed = false;
    // user_notices::FailedSaves() as the running action began.
    unsigned long m_failedSavesBefore = 0;
    // Shown paths of the refusing pages' profiles and owed-write marks.
    std::vector<std::wstring> m_refusedProfiles;
    std::vector<std::wstring> m_refusedMarks;
    template <class AfterApply>
    void UpdateLight(CJunovaUSBDevice* page, const PackedLightSetting& setting, bool endsSync, AfterApply afterApply);
    void PublishSyncLight(int type, const LightInfoRecord& r);
    std::array<std::uint8_t, 8> m_syncLight{};
    // Names the file whose presence lets a light selection reload the page; nothing sets it.
    std::wstring m_keyLightFileName;
    CMacroControlUI* CurrentMacroEditor();
    void ForwardHookMessage(int slot, WPARAM wParam, LPARAM lParam);
    CDeviceHook m_hook;
    CMacroControlUI* m_recordingEditor = nullptr;
    class CMenuWnd* m_macroMenu = nullptr;
    void RunNotifyAction(int action, int arg, TNotifyUI& msg);
    void OnCloseButton();
    void ToggleLightControl();
    void OnColourSlider(int channel, TNotifyUI& msg);
    IHandlerPages* m_handlerPages = nullptr;
    // Read before the first lock call by the device bar: nothing unsaved yet.
    bool m_keyEditSaved = true;
    // The key capture found unsaved changes or took a key: ending it keeps Save and Apply live.
    bool m_captureLeavesUnsaved = false;
    // A name the rename refused, kept until the name is edited: the focus moves that the
    // refusal's box causes commit nothing again.
    CDuiString m_refusedProfileName;
    bool m_renamingProfile = false;
    bool m_noUserFolderTold = false;
    // ---- end of the handlers' block

    // ---- Secondary windows, audio-light styles and outside windows (windows/, AudioLight*.cpp,
    // MainWndAudioScreen.cpp)
public:
    // Openers: each does nothing while its window is open.
    void OpenAboutWnd();
    void OpenMusicWnd();
    void OpenColorSelectWnd(int stage);
    void SaveAudioFile();
    void WriteDeviceMember(const Json::Value& value, const CDuiString& path);
    void SetAudioFilePath(const CDuiString& path);
    // Styles in "AudioFile.json": loaded at "windowinit", stored by the audio-light window,
    // reset with the profile.
    void LoadAudioLightStyles();
    AudioLightStyles ReadAudioLightStyles();
    void StoreAudioLightStyles(AudioLightStyles styles);
    void ResetAudioLightStyles();
    const MainAudioLight& AudioLight() const { return m_audio; }
    // The outside windows: "VazoDovu" and the audio helper (looked up before each send).
    void SendVazoDovuData();
    void SendStyleColor(AudioLightStyles styles);
    void StopAudioHelper();
    // A registered-message send to the helper; false when it is missing or did not answer in time.
    bool SendToAudioHelper(WPARAM wParam, LPARAM lParam);
    // WM_COPYDATA and the identity query; true when taken.
    bool HandleAudioLightMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void ProcessAudioSpectrum();
    void ProcessAudioValues();
    // Audio-light edits of the current page: read back from its lighting panel, one change,
    // stored, saved and applied.
    void OnAudioModeChanged();
    void OnAudioColorTypeChanged();
    void OnAudioBkColorClear();
    void OnAudioPaletteChanged();
    void OnAudioColorEdit(int component);
    void OnAudioColorOption(int n);
    // The skin picker below "skinbtn"; it closes itself.
    void OpenSkinPicker();
    // The busy layer "Screen_uploading" over the screen editor while frames go to the mouse.
    void ShowUploadingLayer(int flag);

private:
    MainAudioLight m_audio;
    CMainSkinReceiver m_skinReceiver{m_pm};
    // ---- end of secondary windows

    // ---- Mouse screen editor driven from the main window (MainWndScreen.cpp)
public:
    // The editor of the current mouse page: the board made once and listed, its frames loaded.
    void OpenScreenEditor();
    void ReloadScreenFrames();
    void CloseScreenEditor();
    void ResetScreenTab();
    void SelectScreenTab(int n);
    void OnImportPicture();
    void OnImportVideo();
    void OnExportPicture();
    void OnExportVideo();
    void OnShowClock();
    void OnSendClock();
    void OnPenColor();
    void OnBkColor();
    // The editor's rows of the notification tables (action codes of NotifyAction).
    void RunScreenAction(int action, int arg);
    // 1011 to 1013 from the board; true when the message is one of them.
    bool HandleScreenMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The listed boards placed again for the monitor; destroyed at the tray's exit.
    void PlaceScreenWindows();
    void DestroyScreenWindows();
    // The listed boards hidden while no device is shown (a board over the "no device" notice
    // would still take strokes), and back in their places on their pages after.
    void ShowScreenWindows(bool shown);
    std::vector<ScreenWnd*> ScreenWindows() const;

private:
    CJunovaMouseDevice* CurrentMousePage();
    // The colour picker over the main window; false when cancelled or already open.
    bool PickScreenColour(DWORD& colour);
    struct ListedScreenWnd {
        CJunovaMouseDevice* page;
        ScreenWnd* wnd;
    };
    std::vector<ListedScreenWnd> m_screenWnds;
    // ---- end of the mouse screen editor

private:
    bool StartThread(int slot, unsigned(__stdcall* proc)(void*));

    int m_languageIndex = -1;
    HANDLE m_stopEvents[kThreadSlots] = {};
    HANDLE m_threads[kThreadSlots] = {};
    MainThreadParam* m_params[kThreadSlots] = {};
    int m_lightsControlled = 1;
    int m_dpi = 96;
    CTrayIcon m_tray;
    // Device scan and binding
    void AttachPaired(int index, PageList list, int cableKind, int receiverKind);
    void DetachPaired(int index, PageList list, int cableKind, int receiverKind);
    void AttachSingle(int index, PageList list);
    void DetachSingle(int index, PageList list);
    // A device entry of each kind bound to, or released from, its page (table index).
    void AttachMouse(int index);
    void AttachKeyboard(int index);
    void AttachMousePad(int index);
    void AttachHeadset(int index);
    void DetachMouse(int index);
    void DetachKeyboard(int index);
    void DetachMousePad(int index);
    void DetachHeadset(int index);
    // The device record a page of a mouse or keyboard entry carries: its cable partner's.
    DeviceRecord PageRecordOf(const DeviceRecord& entry, int receiverKind);
    CJunovaUSBDevice* FindPage(PageList list, const DeviceRecord& record) const;
    // The last bar entry bound to the page, and its position; null when none.
    CDeviceOptionUI* FindEntry(CJunovaUSBDevice* page, int* position = nullptr);
    void LinkPages();
    void ApplyPageEffect(CJunovaUSBDevice* page, int effect, bool rememberOld);
    bool HandleMainTimer(UINT_PTR id);
    int m_awake = 1;
    int m_active = 0;
    int m_hovered = 0;
    int m_dpiPending = 0;
    bool m_monitorDpiDue = false;  // the start's scale not applied yet
    CJunovaUSBDevice* m_gameEventPage = nullptr;
    std::vector<UpdateEntry> m_updateEntries;
    class CMenuWnd* m_trayMenu = nullptr;
    std::unique_ptr<DeviceTable> m_devices;
    mutable std::mutex m_pagesLock;
    std::vector<CJunovaUSBDevice*> m_pages[kPageListCount];
    std::vector<CMpDevicePowerUI*> m_powerIndicators;
    std::unique_ptr<IHandlerPages> m_boundPages;
    CMainPage m_mainPage;
};

}  // namespace shell
