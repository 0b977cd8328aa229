// CJunovaUSBDevice: the base of every device page. A container control of the device's layout
// and the owner of one device's connections, light engine and worker threads. The keyboard,
// mouse, mouse pad and headset pages derive from it; the base gives neutral defaults for what
// each kind implements itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "device_io/BasicProfiledata.h"
#include "device_io/DeviceRecord.h"
#include "device_io/HidTransport.h"
#include "device_io/JsonFileHelper.h"
#include "device_io/ProfileTypes.h"
#include "devices/DeviceThread.h"
#include "devices/light/LightEngine.h"
#include "panels/DevicePage.h"
#include "panels/PackedLightSetting.h"
#include "platform/dui/UILayouts.h"
#include "platform/dui/UIManager.h"
#include "platform/dui/UINotifyPump.h"

class CDeviceKeyButtonUI;
class CDeviceOptionUI;
class CDeviceProfileUI;
class CLightControlUI;
class CMpDevicePowerUI;
class CTabLayoutUI;

// One entry of a page's macro list.
struct MacroListEntry {
    CDuiString name;
    CDuiString guid;
};

// Readers of the list documents a page loads; members of the wrong type read as missing.
namespace page_lists {
// "MacroInfo"[i]."MacroName" of a macro list; a document without the array gives no names.
std::vector<CDuiString> ReadMacroNames(const Json::Value& document);
// Row `row` of "DefaultLightName" in "default_light.json": false (lists untouched) when the row
// is missing or null.
bool ReadLightModes(const Json::Value& document, int row, std::vector<CDuiString>& names,
                    std::vector<int>& shown, std::vector<std::uint32_t>& codes);
// Row `row` of an array of name lists ("AreaLightName" of "default_light.json", "LightInfo" of
// the config document): false (names untouched) when the row is missing or null.
bool ReadNameRow(const Json::Value& document, const char* key, int row,
                 std::vector<CDuiString>& names);
}  // namespace page_lists

class CJunovaUSBDevice : public CHorizontalLayoutUI,
                         public CNotifyPump,
                         public INotifyUI,
                         public IDevicePage {
public:
    CJunovaUSBDevice();
    ~CJunovaUSBDevice() override;
    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void Notify(TNotifyUI& msg) override;
    void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
    void SetVisible(bool bVisible = true) override;
    void SetInternVisible(bool bVisible = true) override;

    // --- Virtual operations, in slot order
    virtual void InitPage();
    virtual int ApplyLightSettings();
    virtual void RenderBreathing();
    virtual void RenderBreathingMulti();
    virtual void RenderStatic();
    virtual void RenderSpectrum();
    virtual void RenderBlink();
    virtual void RenderBlinkMulti();
    virtual void RenderOff();
    void SendLedFrame() override;
    virtual void SetLedColor(int index, std::uint32_t packed);
    virtual std::uint32_t GetLedColor(int index);
    void OnDeviceOpened() override {}
    void OnSyncRequest() override {}
    void OnTimer1003() override {}
    void OnTimer1004() override {}
    void QueryPowerStatus() override {}
    int IsWirelessLinkUp() override { return 1; }
    virtual int LoadProfile() { return 0; }
    virtual void RefreshControls() {}
    virtual void OnMacroListChanged() {}
    virtual void RestoreDefaultProfile() {}
    virtual std::vector<MacroListEntry> GetMacroList() { return {}; }
    virtual int WriteKeyTable(int, std::vector<KeyInfo>) { return 0; }
    virtual int WriteCurrentKeyTable(int) { return 0; }
    virtual int WriteCurrentKeyTable2(int) { return 0; }
    virtual int WriteKeyTable2(int, std::vector<KeyInfo>) { return 0; }
    virtual int WriteMacroData(std::vector<MacroListEntry>) { return 0; }
    virtual int WriteSettings(int, int, int, int, int) { return 0; }
    virtual void LoadMacroAndLightLists() {}
    virtual void DecayKeyLight(std::uint8_t n, std::uint8_t effect);
    virtual void LightFlaggedKeys();
    virtual void RotateLightStrip(std::uint8_t direction);
    virtual void ClearLightBuffers();
    virtual void SetFunctionPage(int state);
    virtual int GetFunctionPage() { return m_nFunctionPage; }
    virtual void SetProfilePaths() {}
    virtual CDuiString GetProfileName() { return CDuiString(); }
    // Stores the profile; a failure reaches the user through the profile data's notices.
    virtual void SaveProfile() {}
    virtual void SetDefaultLightIndex(int index) { m_nDefaultLightIndex = index; }
    virtual int GetDefaultLightIndex() { return m_nDefaultLightIndex; }
    virtual void SetLightInfo(PackedLightSetting setting);
    virtual void SetAudioLightSetting(AudioLightSetting setting);
    virtual AudioLightSetting GetAudioLightSetting(int flag);
    virtual void SelectKey(int key) { m_nSelectedKey = key; }
    virtual void SelectKey2(int key) { m_nSelectedKey2 = key; }
    virtual void SetAudioSpectrum(const std::int32_t*, int) {}
    virtual void SetAudioValues(const std::int32_t*, int) {}
    // After the base's: every page kind declares these.
    virtual void InitDeviceUI() {}
    virtual PackedLightSetting GetLightInfo() { return m_light.GetLightSetting(); }

    // --- Non-virtual operations
    void SetDisplayName(const CDuiString& layoutFile) { m_sLayoutFile = layoutFile; }
    const CDuiString& GetDisplayName() const { return m_sLayoutFile; }
    void SetHostWindow(HWND host) { m_hHostWindow = host; }
    HWND GetHostWindow() override { return m_hHostWindow; }
    void SetProfileFileName(const CDuiString& name) { m_sProfileFileName = name; }
    const CDuiString& GetProfileFileName() const { return m_sProfileFileName; }
    void SetConfigFileName(const CDuiString& name) { m_sConfigFileName = name; }
    const CDuiString& GetConfigFileName() const { return m_sConfigFileName; }
    void SetModelName(const CDuiString& model);
    const CDuiString& GetModelName() const { return m_sModelName; }
    void SetKeyCount(int n);
    int GetKeyCount() const { return m_nKeyCount; }
    void SetLedCount(int n);
    int GetLedCount() const { return m_nLedCount; }
    void SetListIndex(int i) { m_nListIndex = i; }
    int GetListIndex() override { return m_nListIndex; }
    void SetDeviceKind(int kind, int subKind);
    void SetSubKind(int value);
    int GetDeviceKind() const { return m_nDeviceKind; }
    int GetSubKind() const { return m_nSubKind; }
    CControlUI* GetSelectPanel() override { return m_pSelectPanel; }
    void SetLightsEnabled(int flag);
    int IsLightsEnabled() const { return m_bLightsEnabled; }
    void SetWindowHovered(int flag) { m_bWindowHovered = flag; }
    int IsWindowHovered() override { return m_bWindowHovered; }
    std::uint64_t GetLedFrameVersion() override { return m_light.Version(); }
    bool ShowsLedFrames() override;
    bool ArmLedFrameWake(std::uint64_t seen, std::function<void()> wake) override
    {
        return m_light.ArmChangeWake(seen, std::move(wake));
    }
    void SetListItem(CDeviceOptionUI* item) override { m_pListItem = item; }
    CDeviceOptionUI* GetListItem() const { return m_pListItem; }
    void SetPowerControl(CMpDevicePowerUI* control);
    CMpDevicePowerUI* GetPowerControl() const { return m_pPowerControl; }
    void SetPowerLevel(int flag);
    int GetPowerLevel() override { return m_nPowerLevel; }
    void SetPowerState(int flag);
    int GetPowerState() const { return m_nPowerState; }
    // The power status bytes (6, byte 4 the level) onto the battery indicator and, as
    // WM_DEVICE_BATTERY_LEVEL, to the host window.
    void ShowPowerStatus(const std::uint8_t* status);
    void SetDeviceRecord(DeviceRecord record);
    const DeviceRecord& GetDeviceRecord() const { return m_deviceRecord; }
    CHidTransport& GetCommandTransport() override { return m_transport; }
    CHidTransport& GetSyncTransport() { return m_syncTransport; }

    // Paths: the templates beside the program, the model's template document and the model's
    // user folder (made when missing); each ends as the system writes them.
    CDuiString GetDefaultDataFolder() const;
    CDuiString GetDefaultProfilePath() const;
    CDuiString GetTemplatePath() const { return GetDefaultProfilePath(); }
    CDuiString GetUserFolder() const;

    static std::uint8_t StepPhase(std::uint8_t direction, std::uint8_t limit, std::uint8_t value,
                                  std::uint8_t step)
    {
        return light::StepPhase(direction, limit, value, step);
    }

    // The light engine: LED list, renderer state, buffers, steps and layers.
    light::CLightEngine& Light() { return m_light; }
    // Player and layer pass, shared by every page kind, and the engine's passes under the
    // names the page kinds call.
    void PlayLightSequence() { m_light.PlayLightSequence(); }
    void ApplyKeyLightLayers() { m_light.ApplyKeyLightLayers(); }
    void RenderLayerStatic() { m_light.RenderLayerStatic(); }
    void RenderLayerOff() { m_light.RenderLayerOff(); }
    void RotateStripPart(int length, std::uint8_t direction) { m_light.RotateStripPart(length, direction); }
    void RenderStepStatic(const LightStep& step, int phase) { m_light.RenderStepStatic(step, phase); }
    void RenderStepWave(const LightStep& step, int phase) { m_light.RenderStepWave(step, phase); }
    void RenderStepSpectrum(const LightStep& step, int phase) { m_light.RenderStepSpectrum(step, phase); }

    // The start of a light thread's pass: false when the pass renders nothing. While the
    // command connection is closed it idles 100 ms (a stop ends that at once); while the
    // connection's light-hold flag is set the page takes part in synchronised lighting.
    bool BeginLightPass(const DeviceThreadParam* param);

    // Whether the page's frames can be seen now: its window shown, the page the current one. UI
    // thread; the page looks again whenever its window is shown or hidden or the page switched.
    void RefreshFramesSeen();
    bool AreFramesSeen() const { return m_seenGate.IsSeen(); }

    // Lists that LoadMacroAndLightLists fills.
    const std::vector<CDuiString>& GetMacroNames() const { return m_macroNames; }
    const std::vector<CDuiString>& GetLightModeNames() const { return m_lightModeNames; }
    const std::vector<int>& GetLightModeShown() const { return m_lightModeShown; }
    const std::vector<std::uint32_t>& GetEffectCodes() const { return m_effectCodes; }
    const std::vector<CDuiString>& GetAreaLightNames() const { return m_areaLightNames; }
    const std::vector<CDuiString>& GetUserLightNames() const { return m_userLightNames; }
    const std::vector<CDeviceKeyButtonUI*>& GetKeyButtons() const { return m_keyButtons; }
    const std::vector<CDeviceKeyButtonUI*>& GetLightButtons() const { return m_lightButtons; }
    // The profile and lighting panels the page kinds bind (null until then); the main window
    // reads the profile panel directly.
    CDeviceProfileUI* GetProfilePanel() const { return m_pProfileControl; }
    CLightControlUI* GetLightPanel() const { return m_pLightControl; }
    int GetSelectedKey() const { return m_nSelectedKey; }
    int GetSelectedKey2() const { return m_nSelectedKey2; }

    // The profile document a page kind owns; the base has none.
    virtual CBasicProfiledata* GetProfileData() { return nullptr; }

    // True after a settings write that the connected device did not take, until one it takes:
    // the profile then holds values the device lacks, and the next opening writes them to the
    // device instead of reading the device's over the profile. The owed write is also marked in
    // the user folder (settings_owed), so a later run owes it too.
    bool IsSettingsWriteOwed() const { return m_settingsWriteOwed.load(); }

protected:
    // Every page kind's WriteSettings reports here whether the device took it. A write that
    // found the connection closed owes nothing: no device was there to refuse it. A refusal
    // writes the mark, a write taken removes it; a mark that cannot be written is told once.
    void NoteSettingsWrite(bool taken);
    // What a page kind's opening asks, after its profile load: whether a write is owed, by this
    // run or by the mark an earlier run left (read at the page's first opening). A profile that
    // is not the one the user's file held (the file missing or unreadable, or a new profile made
    // in place of the list) owes nothing: the owed values went with the file, so the mark goes
    // and the device's own values are read as for any new profile.
    bool SettingsWriteOwedAtOpening();
    // After the opening's owed write: one the device did not take again is told (the mark keeps
    // it owed).
    void TellOwedWriteRefused();
    // Shared helpers of the page kinds.
    // User document (user folder + profile file name + ".Json") and config document (user
    // folder + config file name + ".config") of the profile data.
    void ApplyProfilePaths(CBasicProfiledata& data);
    // Macro names from macroListFile of the user folder, light modes and area lights of the
    // model's row of "default_light.json", user lights from the config document; the profile
    // data learns the row and how many light modes precede the user effects.
    void LoadMacroAndLightListsFrom(const wchar_t* macroListFile, CBasicProfiledata* data);
    // Light setting, layers (with their state reset) and light steps from the profile: what
    // every page kind's ApplyLightSettings ends with.
    void ReloadLightState(CBasicProfiledata& data);
    // After a profile load: trace what was set aside (the user is told through user_notices),
    // and note for the opening whether the profile still is what the user's file held.
    void CollectSetAsideDocuments(CBasicProfiledata& data);
    // The current profile from the user document, noting, as CollectSetAsideDocuments does,
    // whether the document held it.
    void LoadUserProfile(CBasicProfiledata& data);
    CControlUI* FindPageControl(const wchar_t* name);
    // Binding steps of the page kinds. A page without a layout keeps no counts, LEDs or
    // buttons: true when that was the case.
    bool ForgetBindingWithoutLayout();
    // The profile panel ("DeviceProfileItem"), shown on operations tab opTab; the page takes its
    // current profile's file name.
    void BindProfilePanel(int opTab);
    // The lighting panel ("LightControlItem"), filled with the page's light modes.
    void BindLightPanel();

    // Identity and placement
    CDuiString m_sLayoutFile;
    HWND m_hHostWindow = nullptr;
    CDuiString m_sProfileFileName;
    CDuiString m_sConfigFileName;
    CDuiString m_sModelName;
    int m_nDeviceKind = 0;
    int m_nSubKind = 0;
    int m_nKeyCount = 0;
    int m_nLedCount = 0;
    int m_nListIndex = -1;
    int m_nSelectedKey = -1;
    int m_nSelectedKey2 = -1;
    int m_nFunctionPage = 1;
    int m_nDefaultLightIndex = 0;
    DeviceRecord m_deviceRecord;
    int m_nPowerLevel = 0;
    int m_nPowerState = 0;
    int m_bLightsEnabled = 1;
    int m_bWindowHovered = 1;
    AudioLightSetting m_audioLight{};

    // Bound controls (owned by the layout)
    CLightControlUI* m_pLightControl = nullptr;
    CDeviceProfileUI* m_pProfileControl = nullptr;
    CControlUI* m_pSelectPanel = nullptr;
    CDeviceOptionUI* m_pListItem = nullptr;
    CMpDevicePowerUI* m_pPowerControl = nullptr;
    CTabLayoutUI* m_pFunctionSwitch = nullptr;
    CTabLayoutUI* m_pKeyFunctionSwitch = nullptr;

    // Lists
    std::vector<CDeviceKeyButtonUI*> m_keyButtons;
    std::vector<CDeviceKeyButtonUI*> m_lightButtons;
    std::map<std::uint8_t, std::uint8_t> m_keyPositions;
    std::map<std::uint8_t, std::uint8_t> m_ledPositions;
    std::vector<CDuiString> m_areaLightNames;
    std::vector<CDuiString> m_lightModeNames;
    std::vector<int> m_lightModeShown;
    std::vector<CDuiString> m_userLightNames;
    std::vector<CDuiString> m_macroNames;
    std::vector<std::uint32_t> m_effectCodes;
    JsonFileHelper m_jsonHelper;

    light::CLightEngine m_light;
    BYTE m_deviceInfo[34] = {};
    CHidTransport m_transport;
    CHidTransport m_syncTransport;
    // The mouse writes its settings from its light thread too, at the end of a screen upload.
    std::atomic<bool> m_settingsWriteOwed{false};
    // Keeps the flag and the mark in the user folder in step between the two threads.
    std::mutex m_owedMarkLock;
    bool m_owedMarkRead = false;
    // The mark could not be written: the next refusal tries again; the user was told once.
    bool m_owedMarkMissing = false;
    bool m_owedMarkTold = false;
    // The last profile load did not find the profile in the user's document (missing, empty,
    // or unreadable and kept aside or left where it could not be moved) and went on from the
    // template.
    bool m_profileNotFromFile = false;
    // The profile panel made a new profile in place of the list's at the binding; the first
    // opening's profile is that one.
    bool m_profileMadeNewAtBinding = false;
    // The macro list could not be read nor moved, and the user was told.
    bool m_macroListLeftTold = false;
    // The light threads whose frames reach no device sleep on it while nobody sees them.
    CSeenGate m_seenGate;

private:
    // The window's show and hide messages.
    class WindowWatch : public IMessageFilterUI {
    public:
        explicit WindowWatch(CJunovaUSBDevice& page) : m_page(page) {}
        LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    private:
        CJunovaUSBDevice& m_page;
    };
    WindowWatch m_windowWatch{*this};
};

// Registers the page creators under their class names: "CJunovaUSBDevice" for the base,
// "CJunovaMousePadDevice" and "CJunovaDO6533Device" for the pad and the headset.
void RegisterDevicePageControls();
