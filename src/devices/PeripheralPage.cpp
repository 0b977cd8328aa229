/*
 * Implements the shared page of the lit keyless peripherals for two profile document types. The
 * profile feeds the settings block through ApplyLightSettings. The block goes to the device
 * through WriteSettings and comes back through ReadSettingsBlock, and its published mode and speed
 * drive the light thread's frames. A resynchronise request rereads the block and tells the host
 * window the profile index.
 */
#include "devices/PeripheralPage.h"

#include <cwchar>

#include "device_io/Do6533Profiledata.h"
#include "panels/DeviceKeyButton.h"
#include "panels/LightControl.h"

template <class ProfileData>
CPeripheralPage<ProfileData>::CPeripheralPage(int deviceKind, lightblock::Geometry geometry,
                                              padlight::CPadLightLoop::Kind loop)
    : m_block(m_transport, geometry), m_loop(loop), m_deviceKind(deviceKind),
      m_framesReachDevice(loop == padlight::CPadLightLoop::Kind::Headset)
{
    SetDeviceKind(deviceKind, 0);
    m_profile.SetDefaultPath(GetDefaultProfilePath());
}

template <class ProfileData>
CPeripheralPage<ProfileData>::~CPeripheralPage()
{
    // The light thread reads m_block and m_light, so it stops first, before the channel and the
    // timer.
    m_lightThread.Stop();
    m_sync.Close();
    if (m_pManager) m_pManager->KillTimer(this);
}

// ---------------------------------------------------------------- binding

template <class ProfileData>
bool CPeripheralPage<ProfileData>::BindLightPanels(const wchar_t* ledPanel)
{
    // A page without a layout has its binding forgotten and binds nothing.
    if (ForgetBindingWithoutLayout()) return false;
    auto* leds = dynamic_cast<CContainerUI*>(FindPageControl(ledPanel));
    if (leds == nullptr) return false;
    for (int i = 0; i < leds->GetCount(); ++i) {
        CControlUI* child = leds->GetItemAt(i);
        if (child == nullptr || std::wcscmp(child->GetClass(), L"DeviceKeyButton") != 0) continue;
        auto* button = static_cast<CDeviceKeyButtonUI*>(child);
        // Both the name and the user data are tried, so either one can place a button.
        for (const CDuiString& text : {child->GetName(), child->GetUserData()}) {
            CDuiString prefix;
            int number = 0;
            // A number must be non-negative and within its array, and the prefix matches
            // case-insensitively.
            if (!ParseIndexSuffix(text.GetData(), prefix, number) || number < 0) continue;
            if (lstrcmpiW(prefix.GetData(), L"key_") == 0 && number < static_cast<int>(m_keyButtons.size()))
                m_keyButtons[static_cast<std::size_t>(number)] = button;
            if (lstrcmpiW(prefix.GetData(), L"light_") == 0 && number < static_cast<int>(m_lightButtons.size())) {
                m_lightButtons[static_cast<std::size_t>(number)] = button;
                button->SetLightState(0xFFFFFF, 255, 1);
            }
        }
    }
    if (m_pSelectPanel == nullptr) m_pSelectPanel = leds;
    BindProfilePanel(1);
    BindLightPanel();
    return true;
}

template <class ProfileData>
void CPeripheralPage<ProfileData>::LoadMacroAndLightLists()
{
    LoadMacroAndLightListsFrom(L"pelmo_macro.config", &m_profile);
}

// ---------------------------------------------------------------- profile

template <class ProfileData>
int CPeripheralPage<ProfileData>::ApplyLightSettings()
{
    // Copies the profile's light setting into the block, which also publishes mode and speed to
    // the light thread.
    m_block.SetLight(m_profile.GetLightInfo());
    m_profile.LoadConfigDocument(m_profile.GetConfigPath());
    ReloadLightState(m_profile);
    return 1;
}

template <class ProfileData>
int CPeripheralPage<ProfileData>::LoadProfile()
{
    // The order is paths, then the user profile, then its light settings into the block.
    SetProfilePaths();
    LoadUserProfile(m_profile);
    ApplyLightSettings();
    return 1;
}

template <class ProfileData>
void CPeripheralPage<ProfileData>::RefreshControls()
{
    LoadMacroAndLightLists();
    if (m_pLightControl) m_pLightControl->SetLightInfo(m_light.GetLightSetting());
}

template <class ProfileData>
void CPeripheralPage<ProfileData>::RestoreDefaultProfile()
{
    // The template replaces the profile, is saved as the user's profile and only then shown in the
    // controls.
    m_profile.LoadProfile(GetTemplatePath());
    CollectSetAsideDocuments(m_profile);
    ApplyLightSettings();
    SaveProfile();
    RefreshControls();
}

template <class ProfileData>
void CPeripheralPage<ProfileData>::SetDefaultLightIndex(int index)
{
    CJunovaUSBDevice::SetDefaultLightIndex(index);
    m_profile.SetProfileIndex(0);
}

template <class ProfileData>
void CPeripheralPage<ProfileData>::SetLightInfo(PackedLightSetting setting)
{
    CJunovaUSBDevice::SetLightInfo(setting);
    m_profile.SetLightInfo(setting.info);
}

// ---------------------------------------------------------------- device

template <class ProfileData>
int CPeripheralPage<ProfileData>::ReadSettingsBlock(int* profile)
{
    // m_bLightHold is lowered before every read of the block.
    m_transport.m_bLightHold = FALSE;
    return m_block.Read(GetEffectCodes(), profile);
}

template <class ProfileData>
void CPeripheralPage<ProfileData>::OnSyncRequest()
{
    // Read writes the index only on success, so after a failed read the host gets the block's
    // current profile index.
    int profile = m_block.Page().bytes[0];
    ReadSettingsBlock(&profile);
    if (HWND host = GetHostWindow())
        SendMessageW(host, WM_DEVICE_PROFILE_INDEX, static_cast<WPARAM>(profile), 0);
}

template <class ProfileData>
int CPeripheralPage<ProfileData>::WriteSettings(int slot, int, int, int, int)
{
    const int result = m_block.Write(slot, GetEffectCodes());
    NoteSettingsWrite(result == kCmdSuccess);
    return result;
}

// ---------------------------------------------------------------- light

template <class ProfileData>
void CPeripheralPage<ProfileData>::StartLightThread()
{
    m_lightThread.Start(this, &CPeripheralPage::LightThread);
}

template <class ProfileData>
unsigned __stdcall CPeripheralPage<ProfileData>::LightThread(void* param)
{
    auto* p = static_cast<DeviceThreadParam*>(param);
    auto* page = static_cast<CPeripheralPage*>(p->pDevice);
    // passes is how many passes the next wait spans, at two ticks each: 3 passes wait for 6 tick
    // boundaries.
    int passes = 1;
    // A pass is the 1 ms wait and then a 1 ms sleep, each ending on a tick: two ticks a pass.
    while (DeviceThreadWait(p, TickBoundariesWaitMs(2 * passes))) {
        // Frames that reach no device are for the screen alone: none while nobody sees them.
        DWORD slept = 0;
        if (!page->m_framesReachDevice && !page->m_seenGate.SleepWhileUnseen(p, nullptr, slept)) break;
        if (!page->BeginLightPass(p)) {
            // A pass that cannot begin resets the span to one pass.
            passes = 1;
            continue;
        }
        // Mode and speed are read once here, so every pass of a burst uses the same pair.
        const std::uint8_t mode = page->m_block.Mode();
        const std::uint8_t speed = page->m_block.Speed();
        // After a sleep the passes it stood for run as a burst, so the frames go on in phase.
        const std::int64_t burst =
            slept == 0 ? passes
                       : passes + PassesToReplay(TicksIn(slept) / 2, padlight::PadFrameInterval(mode, speed));
        for (std::int64_t i = 0; i < burst; ++i) page->m_loop.Pass(page->m_light, mode, speed);
        // Sleep through the passes that would only count: the frames still come on their ticks.
        passes = page->m_loop.PassesToNextFrame(page->m_light, mode, speed);
    }
    DebugOutput(L"MS灯光线程设定退出\n");
    return 0;
}

// The template's members are defined only in this file, so these two profile types are the ones
// instantiated.
template class CPeripheralPage<CBasicProfiledata>;
template class CPeripheralPage<CDo6533Profiledata>;
