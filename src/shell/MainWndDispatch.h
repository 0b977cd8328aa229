// The main window's notification routing as data: per notification type, passes of rows
// (how the sender's name is matched, the name) leading to an action. Within a pass the first
// matching row wins; a later pass runs whatever the earlier ones found.
#pragma once

#include <vector>

namespace shell {

enum class NameMatch {
    NoCase,   // the whole name, letter case ignored
    Exact,    // the whole name, letter case kept
    Prefix,   // the name up to its last underscore, case ignored; the number after it is the argument
    Caption,  // a caption button the window kept, by its name
};

enum class NotifyAction {
    None,  // matched, and nothing is done
    // Inside the handlers
    CloseButton,
    HideWindow,
    ToggleLightControl,
    Minimize,
    Maximize,
    Restore,
    OpenSkinPicker,
    OpenSettings,
    StartControlPanel,
    ColourSlider,
    ArmProfileTimer,
    EndKeyCapture,
    StartKeyCapture,
    FocusAfterProfileEdit,
    WindowSize,
    // Profiles
    RestoreDefaults,
    AddProfile,
    DeleteProfile,
    ExportProfile,
    ImportProfile,
    CopyProfile,
    ResetProfile,
    RenameProfile,
    ProfileMenuToggle,
    // Keys
    KeyButtonClick,
    KeyFunctionSelect,
    MacroOverSelect,
    ModifierCheck,
    ApplyKeyAssignment,
    KeyDefault,
    KeyCancel,
    WriteKeysToDevice,
    UnlockKeyEdit,  // SetKeyEditLock (false, false)
    ResetRepeatInput,
    // Lighting
    ColorOptionClick,
    CustomColorFill,
    SameLightMode,
    DirectionChanged,
    SevenColorChanged,
    BrightnessChanged,
    SpeedChanged,
    LightModeSelect,
    CustomLightModeSelect,
    ZZCCModeSelect,
    PaletteColorChanged,
    RedEditDone,
    GreenEditDone,
    BlueEditDone,
    // DPI, sensor and options
    DpiEditClick,
    DpiEnableCheck,
    DpiSliderChanged,
    DpiSliderMoving,
    DpiEditDone,
    PelmoDpiSliderMoving,
    PelmoDpiEditDone,
    PollingRate,
    SilentAltitude,
    MotionSync,
    SensorLif,
    RepeatDelay,
    MouseSettingsTab,
    PointerPrecision,
    ScrollsPage,
    PointerSpeed,
    ScrollSpeed,
    DoubleClick,
    RepeatRate,
    WinLock,
    WFlag,
    SixKeyFlag,
    Dormancy,
    AntiShake,
    FrameInterval,
    // Macros and recording
    MacroRecordStart,
    MacroRecordStop,
    MacroAdd,
    MacroDelete,
    MacroRename,
    MacroSave,
    MacroCancel,
    MacroExport,
    MacroImport,
    MacroActionUp,
    MacroActionDown,
    MacroActionToTop,
    MacroActionToBottom,
    MacroActionDelete,
    MacroActionDeleteAll,
    MacroSelected,
    InsertMoveX,
    InsertMoveY,
    MacroActionMenu,
    // Recoil
    ShootDataSave,
    ShootDataReset,
    ShootDataImport,
    ShootDataExport,
    BulletStep,
    ShootGunSelected,
    BulletSelected,
    BulletEdited,
    BulletXCheck,
    BulletYCheck,
    // Headset
    MagicEnable,
    MagicOption,
    MicInOption,
    MicInSlider,
    MicMonitorOption,
    MicMonitorSlider,
    EqBandSlider,
    EqPreset,
    CustomEqSelected,
    CustomEqSave,
    CustomEqDelete,
    // Device bar and tabs
    SelectPreviousDevice,
    SelectNextDevice,
    DeviceEntrySelected,
    SelectDeviceTab,
    KeyLightSelection,
    MouseKeyLightSelection,
    // Colour picker, secondary windows, audio light and the mouse's screen
    OpenColorSelect,
    OpenMusicWnd,
    AudioColorOption,
    AudioBkColorClear,
    AudioModeChanged,
    AudioColorTypeChanged,
    AudioColorEdit,
    AudioPaletteChanged,
    SelectScreenTab,
    UploadFrame,
    UploadAllFrames,
    AddScreenFrame,
    ImportPicture,
    ImportVideo,
    ShowClock,
    SendClock,
    InvertCanvas,
    InvertAllFrames,
    DeleteScreenFrame,
    ClearCanvas,
    ClearAllFrames,
    SaveCurrentFrame,
    SaveAllFrames,
    UndoCanvas,
    ExportPicture,
    ExportVideo,
    PenColor,
    BkColor,
    SelectScreenFrame,
    ScreenToolChanged,
    ScreenModeChanged,
    PixelSizeChanged,
    OpenScreenEditor,  // the board of the current mouse page, then its function tab reset
};

struct NotifyRow {
    NameMatch match;
    const wchar_t* name;
    NotifyAction action;
    // The action's argument; a prefix row passes the name's number instead.
    int arg = 0;
    // A second action that follows the first (with the same argument), or None.
    NotifyAction then = NotifyAction::None;
};

struct ResolvedAction {
    NotifyAction action;
    int arg;
    bool operator==(const ResolvedAction&) const = default;
};

// The actions one notification runs, in order. `captionSender` is true when the sender is one
// of the caption buttons the window kept. Unknown types and names give nothing.
std::vector<ResolvedAction> ResolveNotify(const wchar_t* type, const wchar_t* name, bool captionSender = false);

// Every row of the tables with its notification type, in table order: what the skin must offer.
struct DispatchedName {
    const wchar_t* type;
    const NotifyRow* row;
};
std::vector<DispatchedName> DispatchedNames();

}  // namespace shell
