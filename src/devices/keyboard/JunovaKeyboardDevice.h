// CJunovaKeyboardDevice: the keyboard's device page (device kind 1, 170 LEDs and keys). It owns
// the keyboard's command side, its software effects with their light thread, and one sync
// thread per notification channel (cable and receiver).
//
// Threads: the light thread renders; the sync threads hand key events to the effects and queue
// profile switches for the UI thread (a page timer), and ask the device-bar entry for a
// resynchronisation; everything that touches controls, the profile or the settings image runs
// on the UI thread.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <string>
#include <mutex>

#include "device_io/KeyboardProfiledata.h"
#include "devices/JunovaUSBDevice.h"
#include "devices/PairedSync.h"
#include "devices/keyboard/KeyboardCommands.h"
#include "devices/keyboard/KeyboardEffects.h"
#include "devices/keyboard/KeyboardLightLoop.h"
#include "devices/keyboard/KeyboardSyncCodes.h"

class CKeySetControlUI;
class CMacroControlUI;

class CJunovaKeyboardDevice : public CJunovaUSBDevice {
public:
    CJunovaKeyboardDevice();
    ~CJunovaKeyboardDevice() override;

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void DoEvent(TEventUI& event) override;

    // Binding: the page registers as a notifier, then binds its buttons and panels.
    void InitPage() override;
    void InitDeviceUI() override;

    // Profile: paths, loading (with the light state it carries) and saving.
    void SetProfilePaths() override;
    CDuiString GetProfilePath() { return m_profile.GetUserPath(); }
    int LoadProfile() override;
    void RestoreDefaultProfile() override;
    void SaveProfile() override { m_profile.Save(); }
    void SetDefaultLightIndex(int index) override;
    int ApplyLightSettings() override;
    void SetLightInfo(PackedLightSetting setting) override;
    void SetAudioLightSetting(AudioLightSetting setting) override;
    AudioLightSetting GetAudioLightSetting(int flag) override;
    std::vector<KeyInfo> GetKeyAssignments() { return m_profile.GetKeyAssignments(); }
    void SetKeyAssignments(std::vector<KeyInfo> keys);
    // The scratch profile's key list (the second selection's).
    void SetProfileKeyList(std::vector<KeyInfo> keys);
    // The selected key's entry; nothing while no key (or one past the list) is selected.
    void SetSelectedKeyAssignment(const KeyInfo& info);
    void SetKeyboardOptions(const KeyboardSystemStages& stages);
    KeyboardSystemStages GetKeyboardOptions() { return m_profile.GetSystemStages(); }
    // Page 2 (key assignment) takes the light key's button out of use.
    void SetFunctionPage(int state) override;

    // Device commands
    void OnDeviceOpened() override;
    void OnSyncRequest() override;
    void QueryPowerStatus() override;
    int IsWirelessLinkUp() override;
    void SendLedFrame() override;
    // Its frames may go to the device, and its hidden buttons are darkened by them.
    bool ShowsLedFrames() override { return true; }
    // In the host's effects the frame pump rests only once the frame it saw went out whole:
    // a chunk dropped beside another exchange would otherwise stay missing.
    bool ArmLedFrameWake(std::uint64_t seen, std::function<void()> wake) override;
    // Streams the frame thread has finished, whole or not; whether a frame waits or goes now.
    std::uint64_t LedFramesTried() const { return m_framesTried; }
    bool IsLedFrameStreaming();
    int WriteSettings(int blockIndex, int byte0, int, int, int) override;
    int WriteKeyTable(int blockIndex, std::vector<KeyInfo> keys) override;
    int WriteCurrentKeyTable(int blockIndex) override;
    std::vector<MacroListEntry> GetMacroList() override;
    int WriteMacroData(std::vector<MacroListEntry> macros) override;
    // Reads the active block into the light state and profile; restarts the effect when it
    // changed (or is the custom one). The failure result of the read, else 1.
    int ReadSettingsFromDevice(int* profile);
    // The profile's settings over the keyboard's own bytes, read first; the page and the profile
    // keep their values. The failure result of the read or the write, else 1.
    int WriteOwedSettings();
    CBasicProfiledata* GetProfileData() override { return &m_profile; }
    CKeyboardProfiledata& Profile() { return m_profile; }

    // Key buttons: texts and tooltips from the key list, and the marks of changed keys.
    void UpdateKeyTexts();
    void SetKeyToolTip(int key, const CDuiString& text);
    void ResetKeyButtons();
    // The selection marks of a key (the first on the page's key list, the second on the
    // scratch profile's); a negative key is ignored.
    void SelectKey(int key) override;
    void SelectKey2(int key) override;
    void MarkChangedKeys();

    // Macro names from the user folder's "macro.config"; after a change of the list, keys on a
    // macro past its end go back to their default function and the key list is saved.
    void LoadMacroAndLightLists() override;
    void OnMacroListChanged() override;

    // System settings controls; a missing control is skipped (getters answer 0).
    void RefreshControls() override;
    void SetPollingRateOption(int index);
    void SetRepeatDelayOption(int index);
    void UpdateRepeatDelayLabel(int index);
    void SetRepeatInputTip();
    void ClearRepeatInput();
    void SetWinLock(int flag);
    int GetWinLock();
    void SetWFlag(int flag);
    int GetWFlag();
    void SetSixKeyFlag(int flag);
    int GetSixKeyFlag();
    void SetRepeatRate(int value);
    int GetRepeatRate();

    // Per-key custom colours (effect 20). A group must be one of the profile's custom groups,
    // else nothing is written to the device. Setting the group sends nothing; reloading takes
    // the profile's group into the LEDs and the panel and sends it.
    void SetCustomLightGroup(int group);
    void ReloadCustomLightColors();
    void ReadCustomKeyColors();
    int SendCustomKeyColors();
    void SetCustomKeyColor(int led);
    void FillCustomLightColors(std::uint8_t flag);
    void LoadCustomLightColors();
    // The custom group's colours from the profile onto the LEDs, sent at their levels.
    int WriteKeyLights();
    // A group the panel can select; the profile makes one it does not hold yet.
    static bool IsCustomGroup(int group);

    // Light
    void SetAudioSpectrum(const std::int32_t* levels, int count) override;
    void SetAudioValues(const std::int32_t* values, int count) override;
    // Stops a running light thread first.
    void StartLightThread();
    void StopLightThread();
    bool IsLightThreadRunning() const { return m_lightThread.IsRunning(); }
    keyboard::CKeyboardEffects& Effects() { return m_effects; }
    keyboard::CKeyboardCommands& Commands() { return m_commands; }
    void OnKeyEvent(int deviceKey, int action) { m_effects.OnKeyEvent(deviceKey, action); }

    // Sync channels: type 1 the cable, 9 the receiver. Opening a type whose thread runs stops
    // it first; closing stops the type's thread whatever the channel's flag says.
    void OpenSyncChannel(const CDuiString& path, int type) { m_sync.Open(path, type); }
    void CloseSyncChannel(int type) { m_sync.Close(type); }
    bool IsSyncThreadRunning(int type) const { return m_sync.IsRunning(type); }
    // The profile switch a notification asked for, on the UI thread.
    void HandleSyncCode(std::uint16_t code);
    int GetCurrentProfile() const { return m_nCurrentProfile; }
    // A resynchronisation that was asked with a template reset, taken once (0x402).
    bool TakeTemplateReset() { return m_templateReset.Take(); }

    static constexpr UINT kTimerSyncActions = 2001;
    // The key the default table gives the light-switch function.
    static constexpr int kLightSwitchKey = 110;

private:
    static unsigned __stdcall LightThread(void* param);
    static unsigned __stdcall FrameThread(void* param);
    // A notification code on a sync thread.
    void OnSyncNotification(std::uint16_t code, int type);
    // The command side learns the light modes' device codes from the lists.
    void SyncEffectCodes();
    void QueueSyncAction(const keyboard::SyncAction& action);
    void ApplySyncActions();

    // A control of the page by name, looked up once it exists and kept.
    CControlUI* Control(const wchar_t* name);
    void SelectOption(const wchar_t* name, bool selected);
    bool OptionSelected(const wchar_t* name);

    std::map<std::wstring, CControlUI*> m_controls;
    CKeySetControlUI* m_pKeySetControl = nullptr;
    CMacroControlUI* m_pMacroControl = nullptr;
    bool m_notifierAdded = false;
    CKeyboardProfiledata m_profile;
    keyboard::CKeyboardCommands m_commands{m_transport};
    keyboard::CKeyboardEffects m_effects;
    keyboard::CKeyboardLightLoop m_loop{m_light, m_effects};
    keyboard::CTemplateResetRequest m_templateReset;
    CDeviceThread m_lightThread{1000};
    // The 0x12 stream leaves from here: the UI thread hands over its newest frame and goes on.
    CDeviceThread m_frameThread{1000};
    HANDLE m_hFrameReady = nullptr;
    std::mutex m_frameLock;
    keyboard::DeviceBuffer m_pendingFrame{};
    std::uint64_t m_pendingFrameVersion = 0;
    bool m_framePending = false;
    static constexpr std::uint64_t kNoWholeFrame = ~std::uint64_t{0};
    // The LED list version whose frame last went out whole.
    std::atomic<std::uint64_t> m_wholeFrameVersion{kNoWholeFrame};
    std::atomic<bool> m_hostFrames{false};
    std::atomic<std::uint64_t> m_framesTried{0};
    bool m_frameStreaming = false;  // under m_frameLock
    CPairedSync m_sync{*this, {keyboard::kSyncCable, keyboard::kSyncReceiver},
                       [this](std::uint16_t code, int type) { OnSyncNotification(code, type); }};
    std::mutex m_syncLock;
    std::deque<keyboard::SyncAction> m_syncActions;
    int m_nCurrentProfile = 0;
    // The effect the light state was last started with: a new light setting restarts the
    // effect only when its effect differs (or is the custom one).
    int m_runningEffect = 0;
};
