// CJunovaMouseDevice: the mouse's device page (device kind 2 on its cable, 6 through the
// receiver). It owns the mouse's profile document, the images of its settings and screen blocks,
// the binding of its eleven key buttons, a light preview thread and one notification thread per
// interface type.
//
// Threads: the light thread renders the preview and runs the screen upload step; the
// notification threads arm the device-bar entry's resync timer, start the reactive fade, and
// queue profile and stage switches for the UI thread (a page timer). Controls, the profile and
// the settings image are touched on the UI thread only.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "device_io/MouseProfiledata.h"
#include "devices/JunovaUSBDevice.h"
#include "devices/PairedSync.h"
#include "devices/mouse/MouseCommands.h"
#include "devices/mouse/MouseEffects.h"
#include "devices/mouse/MouseSyncCodes.h"

class CKeySetControlUI;
class CScreenEditor;
class CMacroControlUI;
class CShootControlUI;
class CEditUI;
class CComboUI;

class CJunovaMouseDevice : public CJunovaUSBDevice {
public:
    CJunovaMouseDevice();
    ~CJunovaMouseDevice() override;
    // The creator the main window's control factory calls for "JunovaMouseDevice".
    static CControlUI* CreateControl();

    LPVOID GetInterface(LPCTSTR pstrName) override;
    void DoEvent(TEventUI& event) override;

    // ---- Page life cycle (JunovaMouseDevice.cpp)
    void InitPage() override;
    void InitDeviceUI() override;
    void OnDeviceOpened() override;
    void OnSyncRequest() override;
    int IsWirelessLinkUp() override;
    int LoadProfile() override;
    void RefreshControls() override;
    void OnMacroListChanged() override;
    void RestoreDefaultProfile() override;
    void LoadMacroAndLightLists() override;
    void SetFunctionPage(int state) override;
    void SetProfilePaths() override;
    CDuiString GetProfileName() override;
    void SaveProfile() override;
    void SetDefaultLightIndex(int index) override;
    void SetLightInfo(PackedLightSetting setting) override;
    CBasicProfiledata* GetProfileData() override { return &m_profile; }
    CMouseProfiledata& Profile() { return m_profile; }
    mouse::CMouseCommands& Commands() { return m_commands; }

    // ---- Settings block, DPI stages and system settings (MouseDeviceSettings.cpp)
    void ReadDeviceInfo();
    // 1 when read; 0 (page and profile untouched) when a read failed.
    int ReadSettingsFromDevice(int* slot);
    // The device's blocks into the images only (the bytes a write sends back as they are); the
    // page and the profile keep their values. 1 when read, else 0.
    int ReadDeviceOwnSettings();
    // 1 when written, else 0 (nothing sent when the device's blocks could never be read).
    int WriteSettings(int slot, int slotByte, int byte104, int width, int height) override;
    void QueryPowerStatus() override;
    std::vector<DpiStage> GetDpiStages() const { return m_dpiStages; }
    void SetDpiStages(std::vector<DpiStage> stages);
    void SelectDpiStage(int stage);
    void HighlightDpiEdit(int stage);
    std::uint32_t GetDpiStageColor(int stage);
    void SetDpiStageColor(int stage, std::uint32_t argb);
    void SetSystemStages(MouseSystemStages stages);
    MouseSystemStages GetSystemStages() const { return m_systemStages; }
    void SelectDormancyTime(int item);
    int GetDormancyTime();
    void SelectAntiShakeTime(int item);
    int GetAntiShakeTime();
    int GetCurrentSlot() const { return m_currentSlot; }
    int GetFrameIntervalValue() const { return m_frameInterval; }
    const mouse::MouseLightState& GetLightState() const { return m_lightState; }

    // ---- Key table, macro and recoil data (MouseDeviceKeys.cpp)
    void MapKeyButtons();
    std::vector<MacroListEntry> GetMacroList() override;
    // The macro numbers the keys use, in device slot order.
    std::vector<int> GetMacroNumbers();
    int WriteKeyTable(int blockIndex, std::vector<KeyInfo> keys) override;
    int WriteCurrentKeyTable(int blockIndex) override;
    int WriteMacroData(std::vector<MacroListEntry> macros) override;
    int WriteMacroNumbers(const std::vector<int>& macros);
    int WriteShootData();

    // ---- Light preview (MouseDeviceLight.cpp)
    int ApplyLightSettings() override;
    void RenderBreathingMulti() override;
    void RenderBlinkMulti() override;
    void RenderWave();
    void RenderChasePairs();
    void RenderChase();
    void SendLedFrame() override;
    bool ShowsLedFrames() override;
    void OnKeyNotification(int code, int action);
    void StartLedFade(std::uint8_t led, int state);
    void SetLedFadeState(std::uint8_t led, std::uint8_t state);
    void StartLightThread();
    void StopLightThread();
    bool IsLightThreadRunning() const { return m_lightThread.IsRunning(); }
    void SetLogoLedIndex(int led) { m_nLogoLedIndex = led; }
    int GetLogoLedIndex() const { return m_nLogoLedIndex; }
    CDeviceKeyButtonUI* GetLogoControl() const { return m_pLogoControl; }
    const std::vector<CDeviceKeyButtonUI*>& GetLogoLightButtons() const { return m_logoLightButtons; }
    mouse::CMouseEffects& Effects() { return m_effects; }
    // The screen upload's pass on the light thread; the screen editor installs it.
    void SetScreenUploadStep(std::function<void()> step);
    int GetUploadState() const { return m_uploadState; }
    void SetUploadState(int state)
    {
        m_uploadState = state;
        // An upload runs on the light thread even while nobody sees the preview.
        if (state == 1 || state == 2)
            m_seenGate.Wake();
    }
    // From any thread (the upload step's end): the UI thread sets the screen mode and frame count
    // of the screen image and writes the settings, as writes belong to the UI thread.
    void PostScreenSettings(std::uint8_t oledMode, std::uint8_t pictureCount);
    // The screen editor (page 4), made on first use; it installs the upload step
    // (devices/mouse/screen/MouseScreenEditor.cpp).
    CScreenEditor& ScreenEditor();
    // The screen mode chosen in "Screen_mode_combo_Select" shown and written (board open only).
    void OnScreenModeChanged();

    // ---- Notification threads (MouseDeviceSync.cpp); type 2 the cable, 6 the receiver
    void OpenSyncChannel(CDuiString path, int type);
    void CloseSyncChannel(int type);
    void ReopenSyncChannel(CDuiString path, int type);
    void StartSyncThread(int type) { m_sync.Start(type); }
    void StopSyncThread(int type) { m_sync.Stop(type); }
    bool IsSyncThreadRunning(int type) const { return m_sync.IsRunning(type); }
    // A profile or stage switched on the mouse (0x10nn, 0x11nn); UI thread.
    void OnProfileSwitched(std::uint16_t code);

    // ---- Key information rows and logo tool tip (MouseKeyInfo.cpp)
    void AddKeyInfoRow(int key, const CDuiString& text);
    void UpdateLogoTooltip();
    // A text id in the current language, through the page's hidden label "text_test".
    CDuiString Translate(const wchar_t* id);

    // ---- Key assignment controls (MouseKeyControls.cpp)
    void UpdateKeyTexts();
    void SelectKey(int key) override;
    void MarkChangedKeys();
    void ResetKeyButtons();
    // The key table the mouse refused may be saved again: it is back since the refusal.
    bool OffersKeySave();
    void GetKeyAssignments(std::vector<KeyInfo>& keys) const { keys = m_keys; }
    const std::vector<KeyInfo>& KeyAssignments() const { return m_keys; }
    void SetKeyAssignments(std::vector<KeyInfo> keys);
    void SetSelectedKeyAssignment(KeyInfo info);
    void SetProfileKeyList(std::vector<KeyInfo> keys);

    // ---- DPI, polling, lift-off and sensor controls (MouseSensorControls.cpp)
    void EnableDpiStage(int stage, int on);
    int IsDpiStageEnabled(int stage);
    void SetDpiStageValue(int stage, int value);
    int GetDpiSliderValue(int stage);
    int GetDpiEditValue(int stage);
    void SetPollingRateOption(int index);
    void SetSilentAltitudeOption(int index);
    void SetMotionSyncOption(int index);
    void SetSensorLifOption(int index);
    int GetPointerSpeed();
    int GetPointerPrecision();
    void SetScrollOptions(int byPage, int speed);
    int GetScrollsPage();
    int GetScrollSpeed();
    int GetDoubleClickSpeed();
    int GetDoubleClickMax();
    void SelectSettingsTab(int index);

    // ---- Screen mode, frame labels, clock and language (MouseScreenOps.cpp)
    void SetScreenMode(int item);
    void SetFrameCountLabel(int count);
    int GetFrameInterval();
    void SetFrameInterval(int ms);
    void UpdateClockLabel();
    void SendClock();
    void SetDeviceLanguage(int index);
    int GetLanguageIndex();

    static constexpr UINT kTimerProfileSwitch = 2002;
    static constexpr UINT kTimerScreenSettings = 2003;

private:
    static unsigned __stdcall LightThread(void* param);
    // A notification code on a sync thread.
    void OnSyncNotification(std::uint16_t code, int type);
    void QueueProfileSwitch(std::uint16_t code);
    void ApplyProfileSwitches();
    void StoreLightState(const LightInfoRecord& info);

    // A control of the page by name, looked up once found and kept.
    CControlUI* Control(const std::wstring& name);
    void SelectOptionGroup(const wchar_t* prefix, int count, int index);
    // The Pointer tab shows the record's Windows-only settings (no notifications).
    void ShowWindowsSettings(const MouseSystemStages& stages);

    CMouseProfiledata m_profile;
    mouse::CMouseCommands m_commands{m_transport};
    mouse::CMouseEffects m_effects{m_light};
    mouse::CMouseLightLoop m_loop{m_light, m_effects};
    std::map<std::wstring, CControlUI*> m_controls;

    std::vector<KeyInfo> m_keys;
    std::vector<KeyInfo> m_otherKeys;
    // Each key button's own visibility, taken when the layout is bound: a button that the
    // settings tabs or another device's page hide from view still has its row in the key list.
    std::vector<bool> m_keyButtonShown;
    // The last key table written did not reach the mouse: the next binding offers Save again.
    bool m_keyTableNotTaken = false;
    // Set by that binding; the offer lasts while the mouse stays connected.
    bool m_keySaveOffered = false;
    std::vector<DpiStage> m_dpiStages;
    MouseSystemStages m_systemStages{};
    std::uint8_t m_currentSlot = 0;
    mouse::MouseLightState m_lightState{};
    // What the light thread reads of the light state.
    std::atomic<std::uint8_t> m_threadMode{0};
    std::atomic<std::uint8_t> m_threadSpeed{0};
    int m_frameInterval = 0;
    int m_screenLanguage = -1;

    CKeySetControlUI* m_pKeyPanel = nullptr;
    CMacroControlUI* m_pMacroPanel = nullptr;
    CShootControlUI* m_pShootPanel = nullptr;
    CControlUI* m_pHint = nullptr;
    CEditUI* m_pFrameIntervalEdit = nullptr;

    int m_nLogoLedIndex = -1;
    CDeviceKeyButtonUI* m_pLogoControl = nullptr;
    std::vector<CDeviceKeyButtonUI*> m_logoLightButtons;
    CControlUI* m_pLogoLightPanel = nullptr;
    std::uint64_t m_logoPanelFrame = ~std::uint64_t{0};  // the LED list last painted on it

    std::atomic<int> m_uploadState{0};
    std::mutex m_uploadLock;
    std::function<void()> m_uploadStep;
    std::unique_ptr<CScreenEditor> m_screenEditor;
    // Screen mode << 8 | frame count waiting for the UI thread, -1 for none.
    std::atomic<int> m_pendingScreen{-1};
    void ApplyPendingScreenSettings();
    std::uint8_t m_scrollByPage = 0;
    std::uint8_t m_scrollSpeed = 0;

    CDeviceThread m_lightThread{1000};
    CPairedSync m_sync{*this, {mouse::kSyncCable, mouse::kSyncReceiver},
                       [this](std::uint16_t code, int type) { OnSyncNotification(code, type); }};
    std::mutex m_switchLock;
    std::deque<std::uint16_t> m_switches;
};

// Registers the mouse page's creator under "JunovaMouseDevice".
void RegisterMousePageControls();
