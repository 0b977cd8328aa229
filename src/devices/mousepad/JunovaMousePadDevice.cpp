#include "devices/mousepad/JunovaMousePadDevice.h"

#include <cwchar>

#include "panels/DeviceKeyButton.h"
#include "panels/DeviceProfile.h"
#include "panels/LightControl.h"

namespace {

constexpr int kDeviceKind = 3;

}  // namespace

CJunovaMousePadDevice::CJunovaMousePadDevice()
{
    SetDeviceKind(kDeviceKind, 0);
    m_profile.SetDefaultPath(GetDefaultProfilePath());
}

CJunovaMousePadDevice::~CJunovaMousePadDevice()
{
    m_lightThread.Stop();
    m_sync.Close();
    if (m_pManager) m_pManager->KillTimer(this);
}

CControlUI* CJunovaMousePadDevice::CreateControl() { return new CJunovaMousePadDevice; }

LPCTSTR CJunovaMousePadDevice::GetClass() const { return L"JunovaMousePadDevice"; }

LPVOID CJunovaMousePadDevice::GetInterface(LPCTSTR pstrName)
{
    if (pstrName && std::wcscmp(pstrName, L"JunovaMousePadDevice") == 0) return this;
    return CJunovaUSBDevice::GetInterface(pstrName);
}

// ---------------------------------------------------------------- binding

void CJunovaMousePadDevice::InitDeviceUI()
{
    if (m_sLayoutFile.IsEmpty()) {
        m_nKeyCount = 0;
        m_nLedCount = 0;
        m_light.Resize(0);
        m_lightButtons.clear();
        m_keyButtons.clear();
        return;
    }
    auto* pad = dynamic_cast<CContainerUI*>(FindPageControl(L"mousepad_device_key_light"));
    if (pad) {
        for (int i = 0; i < pad->GetCount(); ++i) {
            CControlUI* child = pad->GetItemAt(i);
            if (child == nullptr || std::wcscmp(child->GetClass(), L"DeviceKeyButton") != 0) continue;
            auto* button = static_cast<CDeviceKeyButtonUI*>(child);
            auto bind = [&](const CDuiString& text, bool keys) {
                CDuiString prefix;
                int number = 0;
                if (!ParseIndexSuffix(text.GetData(), prefix, number) || number < 0) return;
                if (keys && lstrcmpiW(prefix.GetData(), L"key_") == 0 &&
                    number < static_cast<int>(m_keyButtons.size()))
                    m_keyButtons[static_cast<std::size_t>(number)] = button;
                if (lstrcmpiW(prefix.GetData(), L"light_") == 0 &&
                    number < static_cast<int>(m_lightButtons.size())) {
                    m_lightButtons[static_cast<std::size_t>(number)] = button;
                    button->SetLightState(0xFFFFFF, 255, 1);
                }
            };
            bind(child->GetName(), true);
            bind(child->GetUserData(), false);
        }
    }
    if (m_pSelectPanel == nullptr) m_pSelectPanel = pad;
    if (m_pSelectPanel == nullptr) return;
    m_pProfileControl = dynamic_cast<CDeviceProfileUI*>(FindPageControl(L"DeviceProfileItem"));
    if (m_pProfileControl) {
        m_pProfileControl->SetDeviceKind(kDeviceKind);
        m_pProfileControl->SetPaths(GetUserFolder(), GetDefaultProfilePath());
        m_pProfileControl->LoadProfileList();
        m_pProfileControl->SelectOpTab(1);
        SetProfileFileName(m_pProfileControl->GetCurrentProfileUUID());
    }
    m_pLightControl = dynamic_cast<CLightControlUI*>(FindPageControl(L"LightControlItem"));
    if (m_pLightControl) {
        m_pLightControl->SetDeviceKind(kDeviceKind);
        LoadMacroAndLightLists();
        LightModeList modes;
        modes.names = GetLightModeNames();
        modes.shown = GetLightModeShown();
        modes.maxBrightness = 4;
        modes.maxSpeed = 4;
        m_pLightControl->Init(modes);
    }
}

void CJunovaMousePadDevice::LoadMacroAndLightLists()
{
    LoadMacroAndLightListsFrom(L"pelmo_macro.config", &m_profile);
}

// ---------------------------------------------------------------- profile

int CJunovaMousePadDevice::ApplyLightSettings()
{
    m_block.SetLight(m_profile.GetLightInfo());
    m_profile.LoadConfigDocument(m_profile.GetConfigPath());
    ReloadLightState(m_profile);
    return 1;
}

int CJunovaMousePadDevice::LoadProfile()
{
    SetProfilePaths();
    m_profile.LoadProfile(m_profile.GetUserPath());
    CollectSetAsideDocuments(m_profile);
    ApplyLightSettings();
    return 1;
}

void CJunovaMousePadDevice::RefreshControls()
{
    LoadMacroAndLightLists();
    if (m_pLightControl) m_pLightControl->SetLightInfo(m_light.GetLightSetting());
}

void CJunovaMousePadDevice::RestoreDefaultProfile()
{
    m_profile.LoadProfile(GetDefaultProfilePath());
    CollectSetAsideDocuments(m_profile);
    ApplyLightSettings();
    SaveProfile();
    RefreshControls();
}

void CJunovaMousePadDevice::SetDefaultLightIndex(int index)
{
    CJunovaUSBDevice::SetDefaultLightIndex(index);
    m_profile.SetProfileIndex(0);
}

void CJunovaMousePadDevice::SetLightInfo(PackedLightSetting setting)
{
    CJunovaUSBDevice::SetLightInfo(setting);
    m_profile.SetLightInfo(setting.info);
}

// ---------------------------------------------------------------- device

void CJunovaMousePadDevice::OnDeviceOpened()
{
    ReadDeviceInfo();
    // The device's own bytes of the block are known before the profile's light goes over them.
    ReadDeviceSettings(nullptr);
    LoadProfile();
    RefreshControls();
    StartLightThread();
}

int CJunovaMousePadDevice::ReadDeviceInfo()
{
    if (!m_transport.IsOpen()) return kCmdNoReply;
    int first = m_transport.SendCommand01();
    const int info = m_transport.ReadBlock03(m_deviceInfo);
    if (first == kCmdSuccess) first = info;
    const int close = m_transport.SendCommand02(0);
    return first == kCmdSuccess ? close : first;
}

int CJunovaMousePadDevice::ReadDeviceSettings(int* profile)
{
    m_transport.m_bLightHold = FALSE;
    return m_block.Read(GetEffectCodes(), profile);
}

void CJunovaMousePadDevice::OnSyncRequest()
{
    int profile = m_block.Page().bytes[0];
    ReadDeviceSettings(&profile);
    if (HWND host = GetHostWindow()) SendMessageW(host, WM_DEVICE_PROFILE_INDEX, static_cast<WPARAM>(profile), 0);
}

int CJunovaMousePadDevice::WriteSettings(int profile, int, int, int, int)
{
    return m_block.Write(profile, GetEffectCodes());
}

// ---------------------------------------------------------------- light

void CJunovaMousePadDevice::StartLightThread()
{
    m_lightThread.Start(this, &CJunovaMousePadDevice::LightThread);
}

void CJunovaMousePadDevice::StopLightThread() { m_lightThread.Stop(); }

unsigned __stdcall CJunovaMousePadDevice::LightThread(void* param)
{
    auto* p = static_cast<DeviceThreadParam*>(param);
    auto* page = static_cast<CJunovaMousePadDevice*>(p->pDevice);
    while (DeviceThreadWait(p)) {
        if (!page->BeginLightPass(p)) continue;
        page->m_loop.Pass(page->m_light, page->m_block.Mode(), page->m_block.Speed());
    }
    DebugOutput(L"MS灯光线程设定退出\n");
    return 0;
}
