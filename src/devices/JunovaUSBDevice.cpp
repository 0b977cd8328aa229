/*
 * Base device page: small JSON readers that never throw feed page_lists, which fill the macro,
 * light-mode and name lists. The page then binds its profile and light panels and its key and LED
 * buttons from the layout, and sends light work to m_light. Visibility changes of the page, its
 * ancestors and its window go to m_seenGate, so light threads can sleep while no frame is seen.
 * The rest builds the default and user paths and loads the profile document. Under m_owedMarkLock
 * it keeps the owed-settings-write flag in step with a mark file in the user folder, which a
 * failed or untaken write raises and a fresh profile or a taken write clears.
 */
#include "devices/JunovaUSBDevice.h"

#include <cwchar>
#include <filesystem>
#include <system_error>
#include <utility>

#include "device_io/ProfilePaths.h"
#include "device_io/ProfileValue.h"
#include "device_io/UserNotices.h"
#include "devices/SettingsOwedMark.h"
#include "devices/headset/JunovaDO6533Device.h"
#include "devices/mousepad/JunovaMousePadDevice.h"
#include "panels/DeviceKeyButton.h"
#include "panels/DeviceOption.h"
#include "panels/DeviceProfile.h"
#include "panels/LightControl.h"
#include "panels/MpDevicePower.h"
#include "platform/dui/UIControlFactory.h"
#include "platform/win32/files.h"

namespace {

// Members read without throwing on a wrong type.
const Json::Value* Member(const Json::Value& v, const char* key)
{
    // Null unless v is an object holding key, so callers test one pointer instead of the type and
    // the key.
    if (!v.isObject() || !v.isMember(key)) return nullptr;
    return &v[key];
}

const Json::Value* Element(const Json::Value* v, int index)
{
    // Null for a null pointer, a non-array, an index outside [0, size) or a null element; e.g.
    // index 3 of a two-element array gives null, and so does a row written as null.
    if (v == nullptr || !v->isArray() || index < 0 || index >= static_cast<int>(v->size()))
        return nullptr;
    const Json::Value* e = &(*v)[static_cast<Json::ArrayIndex>(index)];
    return e->isNull() ? nullptr : e;
}

CDuiString Text(const Json::Value& entry, const char* key)
{
    const Json::Value* v = Member(entry, key);
    // A missing or non-string member gives an empty string instead of an error.
    return v && v->isString() ? Utf8ToDuiString(v->asString()) : CDuiString();
}

std::int64_t Integer(const Json::Value& entry, const char* key)
{
    const Json::Value* v = Member(entry, key);
    if (v == nullptr) return 0;
    // Signed values first, then unsigned ones cast to signed, bools as 1 or 0; floats, strings and
    // anything else give 0.
    if (v->isInt64()) return v->asInt64();
    if (v->isUInt64()) return static_cast<std::int64_t>(v->asUInt64());
    if (v->isBool()) return v->asBool() ? 1 : 0;
    return 0;
}

void Trace(const CDuiString& text) { DebugOutput(text.GetData()); }

}  // namespace

namespace page_lists {

std::vector<CDuiString> ReadMacroNames(const Json::Value& document)
{
    // One name per MacroInfo entry, in order; an entry without a string MacroName still adds an
    // empty name, so positions match the array.
    std::vector<CDuiString> names;
    const Json::Value* info = Member(document, "MacroInfo");
    if (info && info->isArray())
        for (const Json::Value& entry : *info) names.push_back(Text(entry, "MacroName"));
    return names;
}

bool ReadLightModes(const Json::Value& document, int row, std::vector<CDuiString>& names,
                    std::vector<int>& shown, std::vector<std::uint32_t>& codes)
{
    // A missing row returns false and leaves the three vectors untouched, so the caller keeps the
    // lists it had.
    const Json::Value* modes = Element(Member(document, "DefaultLightName"), row);
    if (modes == nullptr) return false;
    names.clear();
    shown.clear();
    codes.clear();
    // A row that exists but is not an array clears the lists and still returns true.
    if (modes->isArray()) {
        for (const Json::Value& entry : *modes) {
            names.push_back(Text(entry, "LightName"));
            // Any nonzero visible value (true included) becomes 1, and each entry adds one item to
            // each list, so the three stay the same length.
            shown.push_back(Integer(entry, "visible") != 0 ? 1 : 0);
            codes.push_back(static_cast<std::uint32_t>(Integer(entry, "value")));
        }
    }
    return true;
}

bool ReadNameRow(const Json::Value& document, const char* key, int row,
                 std::vector<CDuiString>& names)
{
    // As for the modes: a missing row keeps the old names, and a non-array row empties them.
    const Json::Value* entries = Element(Member(document, key), row);
    if (entries == nullptr) return false;
    names.clear();
    if (entries->isArray())
        for (const Json::Value& entry : *entries) names.push_back(Text(entry, "LightName"));
    return true;
}

}  // namespace page_lists

CJunovaUSBDevice::CJunovaUSBDevice() = default;

CJunovaUSBDevice::~CJunovaUSBDevice()
{
    // Takes out the filter added in SetManager, so the manager keeps no pointer to this page's
    // m_windowWatch.
    if (m_pManager) m_pManager->RemoveMessageFilter(&m_windowWatch);
    // The subclasses have stopped their threads; the lists, locks and transports go with us.
    m_keyButtons.clear();
    m_lightButtons.clear();
}

CControlUI* CJunovaUSBDevice::CreateControl() { return new CJunovaUSBDevice; }

LPCTSTR CJunovaUSBDevice::GetClass() const { return L"JunovaUSBDevice"; }

LPVOID CJunovaUSBDevice::GetInterface(LPCTSTR pstrName)
{
    return CHorizontalLayoutUI::GetInterface(pstrName);
}

void CJunovaUSBDevice::Notify(TNotifyUI& msg)
{
    if (msg.pSender == nullptr) return;
    const CDuiString name = msg.pSender->GetName();
    // Only a named child that this page finds first under that name reaches NotifyPump; a control
    // outside the page, or one shadowed by an earlier control of the same name, is dropped.
    if (name.IsEmpty() || FindSubControl(name.GetData()) != msg.pSender) return;
    Trace(CDuiString(L"CJunovaUSBDevice::Notify ") + msg.sType + L" " + name + L"\n");
    NotifyPump(msg);
}

// ---------------------------------------------------------------- binding

bool CJunovaUSBDevice::ForgetBindingWithoutLayout()
{
    // With a layout file the binding stays and false is returned; without one, the counts, the
    // light data and both button lists are emptied, and true tells InitPage to stop.
    if (!m_sLayoutFile.IsEmpty()) return false;
    m_nKeyCount = 0;
    m_nLedCount = 0;
    m_light.Resize(0);
    m_lightButtons.clear();
    m_keyButtons.clear();
    return true;
}

void CJunovaUSBDevice::BindProfilePanel(int opTab)
{
    m_pProfileControl = dynamic_cast<CDeviceProfileUI*>(FindPageControl(L"DeviceProfileItem"));
    if (m_pProfileControl == nullptr) return;
    // Kind and paths must reach the panel before it loads its list, and the list before a tab or
    // the current profile is picked; that profile's id then becomes the page's profile file name.
    m_pProfileControl->SetDeviceKind(m_nDeviceKind);
    m_pProfileControl->SetPaths(GetUserFolder(), GetTemplatePath());
    m_pProfileControl->LoadProfileList();
    m_pProfileControl->SelectOpTab(opTab);
    SetProfileFileName(m_pProfileControl->GetCurrentProfileUUID());
    // The flag is written under the lock that SettingsWriteOwedAtOpening uses to read and clear
    // it.
    std::lock_guard lock(m_owedMarkLock);
    m_profileMadeNewAtBinding = m_pProfileControl->MadeNewProfile();
}

void CJunovaUSBDevice::BindLightPanel()
{
    m_pLightControl = dynamic_cast<CLightControlUI*>(FindPageControl(L"LightControlItem"));
    if (m_pLightControl == nullptr) return;
    m_pLightControl->SetDeviceKind(m_nDeviceKind);
    // The lists are loaded first, so Init receives the mode names and visibility of the current
    // row.
    LoadMacroAndLightLists();
    LightModeList modes;
    modes.names = GetLightModeNames();
    modes.shown = GetLightModeShown();
    modes.maxBrightness = 4;
    modes.maxSpeed = 4;
    m_pLightControl->Init(modes);
}

void CJunovaUSBDevice::ShowPowerStatus(const std::uint8_t* status)
{
    // status must hold at least six bytes; byte 4 goes to the host window as the battery level,
    // and SendMessageW returns only after the window has handled it.
    if (CMpDevicePowerUI* power = GetPowerControl()) power->UpdatePower(status, 6);
    if (HWND host = GetHostWindow()) SendMessageW(host, WM_DEVICE_BATTERY_LEVEL, status[4], 0);
}

void CJunovaUSBDevice::InitPage()
{
    if (ForgetBindingWithoutLayout()) return;
    m_pSelectPanel = nullptr;
    // The buttons are searched only in the first direct child of class SelectPanel.
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = GetItemAt(i);
        if (child && std::wcscmp(child->GetClass(), L"SelectPanel") == 0) {
            m_pSelectPanel = child;
            break;
        }
    }
    auto* panel = dynamic_cast<CContainerUI*>(m_pSelectPanel);
    if (panel == nullptr) return;
    for (int i = 0; i < panel->GetCount(); ++i) {
        CControlUI* child = panel->GetItemAt(i);
        if (child == nullptr || std::wcscmp(child->GetClass(), L"DeviceKeyButton") != 0) continue;
        auto* button = static_cast<CDeviceKeyButtonUI*>(child);
        CDuiString prefix;
        int number = 0;
        // key_N (prefix compared without case) fills key slot N, and user data light_N (exact
        // case) fills LED slot N and starts white at level 255. A name that is out of range or
        // does not parse leaves the slot null, and one button may fill both. SetKeyCount and
        // SetLedCount must size the slots before this runs.
        if (ParseIndexSuffix(child->GetName().GetData(), prefix, number) &&
            lstrcmpiW(prefix.GetData(), L"key_") == 0 && number >= 0 &&
            number < static_cast<int>(m_keyButtons.size()))
            m_keyButtons[number] = button;
        if (ParseIndexSuffix(child->GetUserData().GetData(), prefix, number) &&
            std::wcscmp(prefix.GetData(), L"light_") == 0 && number >= 0 &&
            number < static_cast<int>(m_lightButtons.size())) {
            m_lightButtons[number] = button;
            button->SetLightState(0xFFFFFF, 255, 1);
        }
    }
}

void CJunovaUSBDevice::SetFunctionPage(int state)
{
    // The state is stored even when a switch is missing and nothing changes on screen.
    m_nFunctionPage = state;
    if (m_pFunctionSwitch == nullptr)
        m_pFunctionSwitch = dynamic_cast<CTabLayoutUI*>(FindPageControl(L"device_function_switch"));
    if (m_pKeyFunctionSwitch == nullptr)
        m_pKeyFunctionSwitch =
            dynamic_cast<CTabLayoutUI*>(FindPageControl(L"device_key_function_switch"));
    if (m_pFunctionSwitch == nullptr || m_pKeyFunctionSwitch == nullptr) return;
    // -1 leaves the key tab as it is.
    constexpr int kUnchanged = -1;
    int function = 0;
    int key = 0;
    switch (state) {
    case 1: function = 0; key = 0; break;
    case 2: function = 0; key = 1; break;
    case 3: function = 1; key = kUnchanged; break;
    case 4:
        // Kind 1 or 2 opens function tab 3; any other kind opens key tab 2 on function tab 0. An
        // unknown state selects function tab 0 and key tab 0.
        if (m_nDeviceKind == 1 || m_nDeviceKind == 2) {
            function = 3;
            key = kUnchanged;
        } else {
            function = 0;
            key = 2;
        }
        break;
    case 5: function = 2; key = kUnchanged; break;
    case 6: function = 0; key = 1; break;
    case 7: function = 0; key = 2; break;
    case 8: function = 1; key = kUnchanged; break;
    case 9: function = 4; key = kUnchanged; break;
    default: break;
    }
    m_pFunctionSwitch->SelectItem(function);
    if (key != kUnchanged) m_pKeyFunctionSwitch->SelectItem(key);
}

CControlUI* CJunovaUSBDevice::FindPageControl(const wchar_t* name)
{
    return FindSubControl(name);
}

// ---------------------------------------------------------------- setters

void CJunovaUSBDevice::SetModelName(const CDuiString& model)
{
    m_sModelName = model;
    // The template path is known only now; every page kind's profile data needs it.
    if (CBasicProfiledata* data = GetProfileData()) data->SetDefaultPath(GetDefaultProfilePath());
}

void CJunovaUSBDevice::SetKeyCount(int n)
{
    if (n == m_nKeyCount) return;
    // A negative count is stored as 0; new slots are null, and shrinking drops the highest ones.
    m_nKeyCount = std::max(n, 0);
    m_keyButtons.resize(static_cast<std::size_t>(m_nKeyCount), nullptr);
}

void CJunovaUSBDevice::SetLedCount(int n)
{
    n = std::max(n, 0);
    if (n != m_nLedCount) {
        m_nLedCount = n;
        m_lightButtons.resize(static_cast<std::size_t>(n), nullptr);
    }
    // Clears the LED list and the layers, also when the count is unchanged.
    m_light.Resize(n);
}

void CJunovaUSBDevice::SetDeviceKind(int kind, int subKind)
{
    m_nDeviceKind = kind;
    m_nSubKind = subKind;
}

void CJunovaUSBDevice::SetSubKind(int value)
{
    if (value != m_nSubKind) m_nSubKind = value;
}

void CJunovaUSBDevice::SetLightsEnabled(int flag)
{
    // MarkChanged runs only when the flag really changes; the 1C command goes out on every enable
    // for kind 1, also when lights were already enabled.
    const bool changed = flag != m_bLightsEnabled;
    m_bLightsEnabled = flag;
    if (changed) m_light.MarkChanged();
    if (flag && m_nDeviceKind == 1) m_transport.SendCommand1C();
}

void CJunovaUSBDevice::SetPowerControl(CMpDevicePowerUI* control)
{
    m_pPowerControl = control;
    // Shows the level held so far, so a control set after SetPowerLevel still matches it.
    if (m_pPowerControl) m_pPowerControl->ShowPowerLayout(m_nPowerLevel);
}

void CJunovaUSBDevice::SetPowerLevel(int flag)
{
    m_nPowerLevel = flag;
    if (m_pPowerControl) m_pPowerControl->ShowPowerLayout(flag);
}

void CJunovaUSBDevice::SetPowerState(int flag)
{
    // Ignored while the power level is 0.
    if (m_nPowerLevel != 0) m_nPowerState = flag;
}

void CJunovaUSBDevice::SetDeviceRecord(DeviceRecord record)
{
    m_deviceRecord = std::move(record);
    // The kind comes from the record with sub-kind 0 first, then the record's own sub-kind
    // replaces it.
    SetDeviceKind(m_deviceRecord.DeviceKind, 0);
    SetSubKind(m_deviceRecord.SubKind);
}

void CJunovaUSBDevice::SetLightInfo(PackedLightSetting setting) { m_light.SetLightSetting(setting); }

void CJunovaUSBDevice::SetAudioLightSetting(AudioLightSetting setting)
{
    m_audioLight = setting;
    if (m_pLightControl) m_pLightControl->SetAudioLightInfo(setting);
}

AudioLightSetting CJunovaUSBDevice::GetAudioLightSetting(int flag)
{
    // Refreshes the cached setting from the panel when one is bound; otherwise returns the last
    // one stored.
    if (m_pLightControl) m_audioLight = m_pLightControl->GetAudioLightInfo(flag);
    return m_audioLight;
}

// ---------------------------------------------------------------- light

int CJunovaUSBDevice::ApplyLightSettings() { return 0; }
// This and the calls below hand their work to m_light unchanged.
void CJunovaUSBDevice::RenderBreathing() { m_light.RenderBreathing(); }
void CJunovaUSBDevice::RenderBreathingMulti() { m_light.RenderBreathingMulti(); }
void CJunovaUSBDevice::RenderStatic() { m_light.RenderStatic(); }
void CJunovaUSBDevice::RenderSpectrum() { m_light.RenderSpectrum(); }
void CJunovaUSBDevice::RenderBlink() { m_light.RenderBlink(); }
void CJunovaUSBDevice::RenderBlinkMulti() { m_light.RenderBlinkMulti(); }
void CJunovaUSBDevice::RenderOff() { m_light.RenderOff(); }
void CJunovaUSBDevice::SetLedColor(int index, std::uint32_t packed) { m_light.SetLedColor(index, packed); }
std::uint32_t CJunovaUSBDevice::GetLedColor(int index) { return m_light.GetLedColor(index); }
void CJunovaUSBDevice::DecayKeyLight(std::uint8_t n, std::uint8_t effect) { m_light.DecayKeyLight(n, effect); }
void CJunovaUSBDevice::LightFlaggedKeys() { m_light.LightFlaggedKeys(); }
void CJunovaUSBDevice::RotateLightStrip(std::uint8_t direction) { m_light.RotateLightStrip(direction); }
void CJunovaUSBDevice::ClearLightBuffers() { m_light.ClearLightBuffers(); }

bool CJunovaUSBDevice::BeginLightPass(const DeviceThreadParam* param)
{
    // With the transport closed it waits up to 100 ms, or until stop, and reports no pass, so a
    // light thread polling a closed device does not spin; an open transport with m_bLightHold set
    // also gives no pass.
    if (!m_transport.IsOpen()) {
        DeviceThreadWait(param, 100);
        return false;
    }
    return !m_transport.m_bLightHold;
}

void CJunovaUSBDevice::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit)
{
    // When the page moves to another manager, the filter leaves the old manager before it joins
    // the new one.
    if (m_pManager && m_pManager != pManager) m_pManager->RemoveMessageFilter(&m_windowWatch);
    CHorizontalLayoutUI::SetManager(pManager, pParent, bInit);
    if (m_pManager) m_pManager->AddMessageFilter(&m_windowWatch);
}

void CJunovaUSBDevice::SetVisible(bool bVisible)
{
    CHorizontalLayoutUI::SetVisible(bVisible);
    // Runs after the base call has changed the flag, so the gate sees the new state.
    RefreshFramesSeen();
}

void CJunovaUSBDevice::SetInternVisible(bool bVisible)
{
    CHorizontalLayoutUI::SetInternVisible(bVisible);
    RefreshFramesSeen();
}

void CJunovaUSBDevice::RefreshFramesSeen()
{
    bool seen = true;
    // Seen only while this page and every ancestor are visible; the loop stops at the first hidden
    // one.
    for (CControlUI* c = this; c != nullptr && seen; c = c->GetParent())
        seen = c->IsVisible();
    // A minimised window counts as shown: this platform leaves it on the screen.
    if (HWND window = m_pManager ? m_pManager->GetPaintWindow() : nullptr)
        seen = seen && IsWindowVisible(window);
    // SetSeen(true) also wakes a light thread asleep on the gate.
    m_seenGate.SetSeen(seen);
}

LRESULT CJunovaUSBDevice::WindowWatch::MessageHandler(UINT uMsg, WPARAM, LPARAM, bool&)
{
    // The window's style says shown or hidden already when the message comes.
    if (uMsg == WM_SHOWWINDOW) m_page.RefreshFramesSeen();
    return 0;
}

bool CJunovaUSBDevice::ShowsLedFrames()
{
    // Only indexes present in both the LED data and the button list are checked.
    const int n = std::min(m_light.LedCount(), static_cast<int>(m_lightButtons.size()));
    for (int i = 0; i < n; ++i)
        if (m_lightButtons[i] != nullptr && m_lightButtons[i]->IsVisible()) return true;
    return false;
}

void CJunovaUSBDevice::SendLedFrame()
{
    // With lights off, the buttons keep their last state.
    if (!m_bLightsEnabled) return;
    const int n = std::min(m_light.LedCount(), static_cast<int>(m_lightButtons.size()));
    for (int i = 0; i < n; ++i) {
        CDeviceKeyButtonUI* button = m_lightButtons[i];
        // Unbound or hidden buttons are skipped. E.g. red 0x11, green 0x22, blue 0x33 is packed as
        // 0x223311.
        if (button == nullptr || !button->IsVisible()) continue;
        const LedColor c = m_light.GetLed(i);
        // The buttons take red, blue, green from the lowest byte up.
        button->SetLightState(DWORD{c.red} | DWORD{c.blue} << 8 | DWORD{c.green} << 16, c.level, 1);
    }
}

// ---------------------------------------------------------------- paths

CDuiString CJunovaUSBDevice::GetDefaultDataFolder() const
{
    // E.g. the instance path followed by DefaultData\.
    return CPaintManagerUI::GetInstancePath() + L"DefaultData" + L"\\";
}

CDuiString CJunovaUSBDevice::GetDefaultProfilePath() const
{
    return GetDefaultDataFolder() + m_sModelName + L".Json";
}

CDuiString CJunovaUSBDevice::GetUserFolder() const
{
    wchar_t base[MAX_PATH] = {};
    // Without the data folder (too long for the buffer, or it cannot be made) the page has no
    // folder: every file it would name is refused rather than taken from the root or from
    // wherever the program was started.
    if (!SHGetSpecialFolderPathW(nullptr, base, CSIDL_LOCAL_APPDATA, TRUE) || base[0] == L'\0') {
        Trace(L"no local data folder: the page reads and writes no user file\n");
        return CDuiString();
    }
    // Makes one level only; a failure is just traced, and a folder that exists after a failed
    // create counts as made.
    auto ensure = [](const CDuiString& folder) {
        if (PathFileExistsW(folder.GetData())) return;
        if (!CreateDirectoryW(folder.GetData(), nullptr) && !PathFileExistsW(folder.GetData()))
            Trace(CDuiString(L"cannot make the user folder ") + folder + L"\n");
    };
    // Two levels, the program's folder and then one per model; the result ends with a backslash,
    // e.g. local data\Dodaruvuri\M\.
    CDuiString folder = CDuiString(base) + L"\\" + L"Dodaruvuri";
    ensure(folder);
    folder += L"\\";
    folder += m_sModelName;
    ensure(folder);
    folder += L"\\";
    return folder;
}

// ---------------------------------------------------------------- shared helpers

void CJunovaUSBDevice::ApplyProfilePaths(CBasicProfiledata& data)
{
    const CDuiString folder = GetUserFolder();
    CDuiString document;
    if (profile_paths::DocumentPath(folder, m_sProfileFileName, document)) {
        data.SetUserPath(document);
    } else {
        // No document of another profile, nor a file outside the folder, stands in for it.
        if (!m_sProfileFileName.IsEmpty())
            Trace(CDuiString(L"profile id refused, it names no file of the folder: ") + m_sProfileFileName + L"\n");
        data.ClearUserPath();
    }
    // The config path is set whatever the profile id; it is the config file name plus .config,
    // with no fallback name.
    data.SetConfigPath(profile_paths::InFolder(folder, m_sConfigFileName + L".config"));
}

void CJunovaUSBDevice::LoadMacroAndLightListsFrom(const wchar_t* macroListFile,
                                                  CBasicProfiledata* data)
{
    const CDuiString userFolder = GetUserFolder();
    // The default-light row picks the row in each list file read below.
    const int row = m_nDefaultLightIndex;

    // Macro names. A list that exists but cannot be read keeps the names the page had, so no
    // key loses its macro over it; the file is kept aside for the user.
    const CDuiString macroPath = profile_paths::InFolder(userFolder, macroListFile);
    const Json::Value macros = m_jsonHelper.LoadJsonFile(macroPath.GetData());
    // A null result with the file present means unreadable. A missing file goes to the else
    // branch, and ReadMacroNames on null gives an empty name list.
    if (macros.isNull() && PathFileExistsW(macroPath.GetData())) {
        std::filesystem::path keptAs;
        // When the file was moved aside, the user is told both the old and the new path on every
        // refresh.
        if (profile_value::KeepAside(profile_value::ToFsPath(macroPath), keptAs)) {
            Trace(CDuiString(L"macro list unreadable, kept as ") +
                  profile_value::FromFsPath(keptAs) + L"\n");
            user_notices::Post(L"file_kept_text",
                               {user_notices::ShownPath(macroPath), user_notices::ShownPath(keptAs)});
        } else {
            Trace(CDuiString(L"macro list unreadable: ") + macroPath + L"\n");
            // Every refresh reads the list again: the user hears of it once.
            if (!m_macroListLeftTold) user_notices::PostPath(L"file_left_text", macroPath);
            m_macroListLeftTold = true;
        }
    } else {
        // A readable or missing list resets the flag, so a later failure is told again.
        m_macroListLeftTold = false;
        m_macroNames = page_lists::ReadMacroNames(macros);
    }

    const Json::Value lights =
        m_jsonHelper.LoadJsonFile((GetDefaultDataFolder() + L"default_light.json").GetData());
    // A missing row leaves the previous mode lists and codes in place.
    page_lists::ReadLightModes(lights, row, m_lightModeNames, m_lightModeShown, m_effectCodes);
    page_lists::ReadNameRow(lights, "AreaLightName", row, m_areaLightNames);

    // An empty config name falls back to pelmo_light here only.
    const CDuiString configName = m_sConfigFileName.IsEmpty() ? CDuiString(L"pelmo_light")
                                                              : m_sConfigFileName;
    const Json::Value config =
        m_jsonHelper.LoadJsonFile(profile_paths::InFolder(userFolder, configName + L".config").GetData());
    page_lists::ReadNameRow(config, "LightInfo", row, m_userLightNames);

    // Names and ".light" files come from the same row; user effects follow the modes.
    if (data) data->SetLightRow(row, static_cast<int>(m_lightModeNames.size()));
}

void CJunovaUSBDevice::ReloadLightState(CBasicProfiledata& data)
{
    PackedLightSetting setting;
    setting.info = data.GetLightInfo();
    m_light.SetLightSetting(setting);
    m_light.SetLayers(data.GetLightList());
    m_light.SetLightSteps(data.LoadLightFile());
}

void CJunovaUSBDevice::CollectSetAsideDocuments(CBasicProfiledata& data)
{
    bool unreadable = false;
    // The user has been told through the notices already; the trace keeps the record.
    for (const SetAsideDocument& doc : data.TakeSetAsideDocuments()) {
        // Any set-aside document marks the profile as not from its file; with none, the mark goes
        // back to false.
        unreadable = true;
        Trace(CDuiString(L"profile document unreadable: ") + doc.original +
              (doc.keptAs.IsEmpty() ? CDuiString(L", left in place")
                                    : CDuiString(L", kept as ") + doc.keptAs) +
              L"\n");
    }
    std::lock_guard lock(m_owedMarkLock);
    m_profileNotFromFile = unreadable;
}

void CJunovaUSBDevice::LoadUserProfile(CBasicProfiledata& data)
{
    const CDuiString path = data.GetUserPath();
    // Missing or empty, the document gives a new profile from the template.
    std::error_code ec;
    const std::filesystem::path file = profile_value::ToFsPath(path);
    // Checked before LoadProfile, on the disk as found; e.g. a regular file of 0 bytes counts as
    // none, the same as a missing file.
    const bool none = !std::filesystem::exists(file, ec) ||
                      (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0);
    data.LoadProfile(path);
    CollectSetAsideDocuments(data);
    std::lock_guard lock(m_owedMarkLock);
    // A check that failed (ec set) adds no mark; this only ever adds to what
    // CollectSetAsideDocuments set, never clears it.
    if (none && !ec)
        m_profileNotFromFile = true;
}

void CJunovaUSBDevice::NoteSettingsWrite(bool taken)
{
    // An untaken write while the device is closed owes nothing.
    if (!taken && !m_transport.IsOpen())
        return;
    std::lock_guard lock(m_owedMarkLock);
    const CDuiString folder = GetUserFolder();
    if (taken) {
        m_settingsWriteOwed = false;
        m_owedMarkMissing = false;
        // A mark left in place makes the next run write the profile's values once more: no loss.
        if (!settings_owed::Clear(folder))
            Trace(CDuiString(L"cannot remove ") + settings_owed::MarkPath(folder) + L"\n");
        return;
    }
    // exchange: only the first owed write, or one after the mark could not be written, tries to
    // write the mark; without a user folder no mark is made.
    const bool wasOwed = m_settingsWriteOwed.exchange(true);
    if ((wasOwed && !m_owedMarkMissing) || folder.IsEmpty())
        return;
    m_owedMarkMissing = !settings_owed::Mark(folder);
    // The failure to mark is told at most once for the life of the page, as m_owedMarkTold is
    // never reset.
    if (m_owedMarkMissing && !m_owedMarkTold) {
        m_owedMarkTold = true;
        user_notices::PostPath(L"write_owed_unmarked_text", settings_owed::MarkPath(folder));
    }
}

bool CJunovaUSBDevice::SettingsWriteOwedAtOpening()
{
    std::lock_guard lock(m_owedMarkLock);
    // The mark on disk is read once per page, and it can only raise the owed flag.
    if (!m_owedMarkRead) {
        m_owedMarkRead = true;
        if (settings_owed::IsMarked(GetUserFolder()))
            m_settingsWriteOwed = true;
    }
    // Used up on every call, owed or not, so a profile made new at a binding counts only for the
    // next check.
    const bool madeNew = std::exchange(m_profileMadeNewAtBinding, false);
    if (!m_settingsWriteOwed)
        return false;
    // A profile taken from the template or set aside holds none of the owed values, so the owed
    // write and its mark are dropped; e.g. a document that was empty at load clears the mark and
    // returns false.
    if (m_profileNotFromFile || madeNew) {
        m_settingsWriteOwed = false;
        m_owedMarkMissing = false;
        const CDuiString folder = GetUserFolder();
        Trace(CDuiString(L"profile replaced: the owed settings write went with it\n"));
        if (!settings_owed::Clear(folder))
            Trace(CDuiString(L"cannot remove ") + settings_owed::MarkPath(folder) + L"\n");
        return false;
    }
    return true;
}

void CJunovaUSBDevice::TellOwedWriteRefused()
{
    // Told only while a write is owed and the device is open.
    if (m_settingsWriteOwed && m_transport.IsOpen())
        user_notices::Post(L"write_erro_text");
}

void RegisterDevicePageControls()
{
    // Each page class is registered by name, so the factory can make a control of that class name.
    CControlFactory::GetInstance()->RegistControl(L"CJunovaUSBDevice",
                                                  &CJunovaUSBDevice::CreateControl);
    // Mouse pad and headset pages
    CControlFactory::GetInstance()->RegistControl(L"CJunovaMousePadDevice",
                                                  &CJunovaMousePadDevice::CreateControl);
    CControlFactory::GetInstance()->RegistControl(L"CJunovaDO6533Device",
                                                  &CJunovaDO6533Device::CreateControl);
}
