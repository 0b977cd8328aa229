#include "devices/keyboard/JunovaKeyboardDevice.h"

#include <algorithm>

#include "devices/keyboard/KeyboardMacroData.h"
#include "panels/DeviceKeyButton.h"
#include "panels/DeviceOption.h"
#include "panels/MpDevicePower.h"

namespace {

// The notification report: report id, then the 16-bit consumer usage, low byte first.
bool NotificationCode(const BYTE* report, DWORD length, std::uint16_t& code)
{
    if (length < 3)
        return false;
    code = static_cast<std::uint16_t>(report[1] | report[2] << 8);
    return true;
}

}  // namespace

CJunovaKeyboardDevice::CJunovaKeyboardDevice()
    : m_effects(m_light, [this](int led) { return m_commands.LedKeyPosition(led); })
{
    SetDeviceKind(1, 0);
    m_effects.SeedRandom(static_cast<std::uint32_t>(GetTickCount()));
}

CJunovaKeyboardDevice::~CJunovaKeyboardDevice()
{
    m_cableSync.Stop();
    m_receiverSync.Stop();
    m_lightThread.Stop();
    if (m_pManager)
        m_pManager->KillTimer(this);
}

LPCTSTR CJunovaKeyboardDevice::GetClass() const { return L"JunovaKeyboardDevice"; }

LPVOID CJunovaKeyboardDevice::GetInterface(LPCTSTR pstrName)
{
    if (pstrName && std::wcscmp(pstrName, L"JunovaKeyboardDevice") == 0)
        return this;
    return CJunovaUSBDevice::GetInterface(pstrName);
}

void CJunovaKeyboardDevice::DoEvent(TEventUI& event)
{
    if (event.Type == UIEVENT_TIMER && event.wParam == kTimerSyncActions) {
        if (m_pManager)
            m_pManager->KillTimer(this, kTimerSyncActions);
        ApplySyncActions();
        return;
    }
    CJunovaUSBDevice::DoEvent(event);
}

// ---------------------------------------------------------------- device commands

void CJunovaKeyboardDevice::OnDeviceOpened()
{
    std::vector<std::uint8_t> codes;
    for (std::uint32_t code : GetEffectCodes())
        codes.push_back(static_cast<std::uint8_t>(code));
    m_commands.SetEffectCodes(std::move(codes));
    m_commands.ReadDeviceInfo();
    ReadSettingsFromDevice(nullptr);
    StartLightThread();
}

int CJunovaKeyboardDevice::ReadSettingsFromDevice(int* profile)
{
    PackedLightSetting setting = m_light.GetLightSetting();
    LightInfoRecord light = setting.info;
    const keyboard::SettingsReadResult read = m_commands.ReadSettingsFromDevice(light, m_profile);
    if (read.result != kCmdSuccess)
        return read.result;
    m_nCurrentProfile = read.profile;
    if (profile)
        *profile = read.profile;
    setting.info = light;
    m_light.SetLightSetting(setting);
    if (read.restartEffect) {
        m_effects.ResetEffectState();
        m_effects.StartEffect(light.SelectItem);
        if (light.SelectItem == keyboard::kEffectCustom)
            ReadCustomKeyColors();
    }
    return kCmdSuccess;
}

// ---------------------------------------------------------------- custom colours

namespace {

std::vector<LedColor> LedList(light::CLightEngine& engine)
{
    std::vector<LedColor> leds(static_cast<std::size_t>(engine.LedCount()));
    for (int i = 0; i < engine.LedCount(); ++i)
        leds[static_cast<std::size_t>(i)] = engine.GetLed(i);
    return leds;
}

void SetLedList(light::CLightEngine& engine, const std::vector<LedColor>& leds)
{
    for (int i = 0; i < engine.LedCount() && i < static_cast<int>(leds.size()); ++i) {
        const LedColor& c = leds[static_cast<std::size_t>(i)];
        engine.SetLed(i, {c.red, c.green, c.blue}, c.level);
    }
}

}  // namespace

bool CJunovaKeyboardDevice::IsCustomGroup(int group)
{
    const Json::Value profile = m_profile.GetCurrentProfile();
    const Json::Value& groups = profile["CustomLightMode"]["LightColorInfo"];
    return group >= 0 && groups.isArray() && group < static_cast<int>(groups.size());
}

void CJunovaKeyboardDevice::ReadCustomKeyColors()
{
    const int group = m_light.GetLightSetting().info.CustomGroup;
    std::vector<LedColor> leds = LedList(m_light);
    // A failed read takes nothing: the profile keeps the group as it was.
    if (m_commands.ReadCustomColors(group, leds) != kCmdSuccess)
        return;
    leds.resize(keyboard::kLedCount);
    m_profile.SetCustomLightColor(leds, group);
    SetLedList(m_light, m_profile.GetCustomLightMode(group, GetLedCount()));
    SendCustomKeyColors();
}

int CJunovaKeyboardDevice::SendCustomKeyColors()
{
    const LightInfoRecord info = m_light.GetLightSetting().info;
    if (info.SelectItem != keyboard::kEffectCustom || !IsCustomGroup(info.CustomGroup))
        return 0;
    // A failure holds the light frames back for a while; nobody sleeps here.
    m_commands.SendCustomColors(info.CustomGroup, LedList(m_light));
    return 0;
}

void CJunovaKeyboardDevice::SetCustomKeyColor(int led)
{
    const LightInfoRecord info = m_light.GetLightSetting().info;
    if (info.SelectItem != keyboard::kEffectCustom || led < 0 || led >= m_light.LedCount())
        return;
    m_light.SetLed(led, {info.Red, info.Green, info.Blue}, m_light.GetLed(led).level);
    if (!IsCustomGroup(info.CustomGroup))
        return;
    m_profile.SetCustomLightColor(LedList(m_light), info.CustomGroup);
    m_profile.Save();
    SendCustomKeyColors();
}

void CJunovaKeyboardDevice::FillCustomLightColors(std::uint8_t flag)
{
    const LightInfoRecord info = m_light.GetLightSetting().info;
    for (int i = 0; i < m_light.LedCount(); ++i) {
        const LedColor c = m_light.GetLed(i);
        const light::Rgb colour = flag ? light::Rgb{info.Red, info.Green, info.Blue} : light::Rgb{};
        m_light.SetLed(i, colour, c.level);
    }
    SendCustomKeyColors();
    if (IsCustomGroup(info.CustomGroup)) {
        m_profile.SetCustomLightColor(LedList(m_light), info.CustomGroup);
        m_profile.Save();
    }
}

void CJunovaKeyboardDevice::LoadCustomLightColors()
{
    const int group = m_profile.GetCustomLightModeGroupIndex();
    if (IsCustomGroup(group))
        SetLedList(m_light, m_profile.GetCustomLightMode(group, GetLedCount()));
    SendCustomKeyColors();
}

void CJunovaKeyboardDevice::OnSyncRequest()
{
    // The template reload a 0x402 asks for belongs to the profile list; it is taken here so
    // it runs once per request, never on later resynchronisations.
    TakeTemplateReset();
    ReadSettingsFromDevice(nullptr);
    RefreshControls();
}

void CJunovaKeyboardDevice::QueryPowerStatus()
{
    if (!m_transport.IsOpen() || GetPowerState() != 0)
        return;
    std::uint8_t status[6];
    if (m_commands.QueryPowerStatus(status) != kCmdSuccess)
        return;
    if (CMpDevicePowerUI* power = GetPowerControl())
        power->UpdatePower(status, 6);
    if (HWND host = GetHostWindow())
        SendMessageW(host, WM_DEVICE_BATTERY_LEVEL, status[4], 0);
}

int CJunovaKeyboardDevice::IsWirelessLinkUp()
{
    return m_commands.IsWirelessLinkUp();
}

void CJunovaKeyboardDevice::SendLedFrame()
{
    if (!IsLightsEnabled())
        return;
    const int count = std::min(m_light.LedCount(), keyboard::kLedCount);
    std::vector<LedColor> leds(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        leds[static_cast<std::size_t>(i)] = m_light.GetLed(i);
    const bool shown = GetFunctionPage() == 1;
    const auto& buttons = GetLightButtons();
    for (int i = 0; i < count && i < static_cast<int>(buttons.size()); ++i) {
        CDeviceKeyButtonUI* button = buttons[static_cast<std::size_t>(i)];
        if (!button)
            continue;
        const LedColor& c = leds[static_cast<std::size_t>(i)];
        if (shown && button->IsVisible())
            button->SetLightState(DWORD{c.red} | DWORD{c.blue} << 8 | DWORD{c.green} << 16, c.level, 1);
        else
            button->SetLightState(0, 0, 1);
    }
    const int effect = m_light.GetLightSetting().info.SelectItem;
    if (effect == keyboard::kEffectAudio || effect == keyboard::kEffectExternal)
        m_commands.StreamLedFrame(m_commands.BuildLedFrame(leds));
}

int CJunovaKeyboardDevice::WriteSettings(int blockIndex, int byte0, int, int, int)
{
    return m_commands.WriteSettings(blockIndex, static_cast<std::uint8_t>(byte0), m_profile.GetLightInfo(),
                                    m_profile.GetSystemStages());
}

int CJunovaKeyboardDevice::WriteKeyTable(int blockIndex, std::vector<KeyInfo> keys)
{
    const auto guids = keyboard::ReadMacroGuids(GetUserFolder());
    return m_commands.WriteKeyTable(blockIndex, keys, guids ? static_cast<int>(guids->size()) : 0);
}

int CJunovaKeyboardDevice::WriteCurrentKeyTable(int blockIndex)
{
    return WriteKeyTable(blockIndex, m_profile.GetKeyAssignments());
}

std::vector<MacroListEntry> CJunovaKeyboardDevice::GetMacroList()
{
    std::vector<MacroListEntry> list;
    const auto guids = keyboard::ReadMacroGuids(GetUserFolder());
    if (!guids)
        return list;
    const auto names = GetMacroNames();
    for (int m : m_commands.GetMacroList(m_profile.GetKeyAssignments(), static_cast<int>(guids->size()))) {
        MacroListEntry entry;
        entry.guid = Utf8ToDuiString((*guids)[static_cast<std::size_t>(m)]);
        if (static_cast<std::size_t>(m) < names.size())
            entry.name = names[static_cast<std::size_t>(m)];
        list.push_back(entry);
    }
    return list;
}

int CJunovaKeyboardDevice::WriteMacroData(std::vector<MacroListEntry> macros)
{
    // The entries name their macros by Guid; find each one's number in the list file.
    const auto guids = keyboard::ReadMacroGuids(GetUserFolder());
    if (!guids)
        return 0;
    std::vector<int> indices;
    for (const MacroListEntry& entry : macros) {
        const std::string guid = WideToUtf8(entry.guid.GetData());
        const auto at = std::find(guids->begin(), guids->end(), guid);
        indices.push_back(at == guids->end() ? -1 : static_cast<int>(at - guids->begin()));
    }
    return m_commands.WriteMacroData(indices, GetUserFolder());
}

// ---------------------------------------------------------------- light

void CJunovaKeyboardDevice::SetAudioSpectrum(const std::int32_t* levels, int count)
{
    m_effects.SetAudioSpectrum(levels, count);
}

void CJunovaKeyboardDevice::SetAudioValues(const std::int32_t* values, int count)
{
    m_effects.SetAudioValues(values, count);
}

void CJunovaKeyboardDevice::StartLightThread()
{
    m_lightThread.Start(this, &CJunovaKeyboardDevice::LightThread);
}

void CJunovaKeyboardDevice::StopLightThread()
{
    m_lightThread.Stop();
}

unsigned __stdcall CJunovaKeyboardDevice::LightThread(void* param)
{
    auto* p = static_cast<DeviceThreadParam*>(param);
    auto* page = static_cast<CJunovaKeyboardDevice*>(p->pDevice);
    page->m_loop.Begin();
    while (DeviceThreadWait(p)) {
        if (page->BeginLightPass(p))
            page->m_loop.Step();
    }
    DebugOutput(keyboard::kLightThreadExitTrace);
    return 0;
}

// ---------------------------------------------------------------- sync channels

CHidDevice& CJunovaKeyboardDevice::SyncChannel(int type)
{
    return type == keyboard::kSyncCable ? m_syncTransport.m_channelA : m_syncTransport.m_channelB;
}

bool CJunovaKeyboardDevice::IsSyncThreadRunning(int type) const
{
    if (type == keyboard::kSyncCable)
        return m_cableSync.IsRunning();
    if (type == keyboard::kSyncReceiver)
        return m_receiverSync.IsRunning();
    return false;
}

void CJunovaKeyboardDevice::OpenSyncChannel(const CDuiString& path, int type)
{
    if (type != keyboard::kSyncCable && type != keyboard::kSyncReceiver)
        return;
    CDeviceThread& thread = type == keyboard::kSyncCable ? m_cableSync : m_receiverSync;
    thread.Stop();
    CHidDevice& channel = SyncChannel(type);
    {
        EnterCriticalSection(&m_syncTransport.m_csTransact);
        channel.Close();
        const BOOL opened = channel.Open(path.GetData(), TRUE, TRUE, TRUE, FALSE);
        if (type == keyboard::kSyncCable)
            m_syncTransport.m_bOpen = opened;
        else
            m_syncTransport.m_bCrcMode = opened;
        LeaveCriticalSection(&m_syncTransport.m_csTransact);
    }
    thread.SetAbortTargets({&channel});
    thread.Start(this, type == keyboard::kSyncCable ? &CJunovaKeyboardDevice::CableSyncThread
                                                    : &CJunovaKeyboardDevice::ReceiverSyncThread);
}

void CJunovaKeyboardDevice::CloseSyncChannel(int type)
{
    if (type != keyboard::kSyncCable && type != keyboard::kSyncReceiver)
        return;
    (type == keyboard::kSyncCable ? m_cableSync : m_receiverSync).Stop();
    EnterCriticalSection(&m_syncTransport.m_csTransact);
    if (type == keyboard::kSyncCable)
        m_syncTransport.m_bOpen = FALSE;
    else
        m_syncTransport.m_bCrcMode = FALSE;
    SyncChannel(type).Close();
    LeaveCriticalSection(&m_syncTransport.m_csTransact);
}

unsigned __stdcall CJunovaKeyboardDevice::CableSyncThread(void* param)
{
    auto* p = static_cast<DeviceThreadParam*>(param);
    static_cast<CJunovaKeyboardDevice*>(p->pDevice)->RunSyncThread(p, keyboard::kSyncCable);
    DebugOutput(L"MS 设备同步线程设定退出");
    return 0;
}

unsigned __stdcall CJunovaKeyboardDevice::ReceiverSyncThread(void* param)
{
    auto* p = static_cast<DeviceThreadParam*>(param);
    static_cast<CJunovaKeyboardDevice*>(p->pDevice)->RunSyncThread(p, keyboard::kSyncReceiver);
    DebugOutput(L"MS 设备同步线程设定退出");
    return 0;
}

void CJunovaKeyboardDevice::RunSyncThread(const DeviceThreadParam* param, int type)
{
    CHidDevice& channel = SyncChannel(type);
    while (DeviceThreadWait(param)) {
        const BOOL open = type == keyboard::kSyncCable ? m_syncTransport.m_bOpen.load() : m_syncTransport.m_bCrcMode.load();
        if (!open)
            continue;
        BYTE report[64] = {};
        DWORD read = 0;
        if (!channel.Read(report, sizeof report, &read, INFINITE))
            continue;
        std::uint16_t code = 0;
        if (!NotificationCode(report, read, code))
            continue;
        const keyboard::SyncAction action = keyboard::DecodeSyncCode(code, type, m_transport.IsOpen());
        if (action.resync) {
            if (action.templateReset)
                m_templateReset.Note();
            if (CDeviceOptionUI* entry = GetListItem())
                entry->RequestSync(keyboard::kResyncDelayMs);
        }
        if (action.key >= 0)
            m_effects.OnKeyEvent(action.key, action.keyAction);
        if (action.profileSwitch)
            QueueSyncAction(action);
    }
}

void CJunovaKeyboardDevice::QueueSyncAction(const keyboard::SyncAction& action)
{
    {
        std::lock_guard lock(m_syncLock);
        m_syncActions.push_back(action);
    }
    if (m_pManager)
        m_pManager->SetTimer(this, kTimerSyncActions, 1);
}

void CJunovaKeyboardDevice::ApplySyncActions()
{
    std::deque<keyboard::SyncAction> actions;
    {
        std::lock_guard lock(m_syncLock);
        actions.swap(m_syncActions);
    }
    for (const keyboard::SyncAction& a : actions) {
        const int code = (a.byte17 >= 0 ? 0x1100 | a.byte17 << 4 : 0x1000) | a.profile;
        HandleSyncCode(static_cast<std::uint16_t>(code));
    }
}

void CJunovaKeyboardDevice::HandleSyncCode(std::uint16_t code)
{
    const keyboard::SyncAction action = keyboard::DecodeSyncCode(code, keyboard::kSyncCable, m_transport.IsOpen());
    if (!action.profileSwitch)
        return;
    m_nCurrentProfile = action.profile;
    if (action.byte17 >= 0)
        m_commands.SetSettingsByte(17, static_cast<std::uint8_t>(action.byte17));
    RefreshControls();
}
