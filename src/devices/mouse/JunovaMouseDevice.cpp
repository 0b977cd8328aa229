/*
 * Runs the mouse page's life cycle on the UI thread. The constructor sets up the profile path, the
 * effects and the command layer's view of the upload state. InitDeviceUI binds buttons and panels
 * from the layout. OnDeviceOpened reads the mouse, loads the profile and starts the light thread.
 * LoadProfile and RestoreDefaultProfile copy the profile into member images (keys, DPI and system
 * stages, the screen block), which RefreshControls then shows on the page. Work that the
 * notification threads queue comes back through page timers handled in DoEvent.
 */
#include "devices/mouse/JunovaMouseDevice.h"

#include "devices/mouse/screen/ScreenEditor.h"

#include <cwchar>
#include <optional>

#include "device_io/UserNotices.h"
#include "panels/DeviceKeyButton.h"
#include "panels/DeviceProfile.h"
#include "panels/KeySetControl.h"
#include "panels/LightControl.h"
#include "panels/MacroControl.h"
#include "panels/ShootControl.h"
#include "platform/dui/UIControlFactory.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UIOption.h"

CJunovaMouseDevice::CJunovaMouseDevice()
{
    // Starts as device kind 2, the cable kind named in the class's header.
    SetDeviceKind(2, 0);
    m_profile.SetDefaultPath(GetDefaultProfilePath());
    // The effects are seeded from the tick count before they restart, so the seed differs from one
    // run to the next.
    m_effects.Seed(static_cast<unsigned>(GetTickCount()));
    m_effects.Restart();
    // The command layer gets a callback rather than a value: it reads the atomic upload state at
    // call time, from whichever thread calls it.
    m_commands.SetUploadRunning([this] { return m_uploadState.load() != 0; });
}

CJunovaMouseDevice::~CJunovaMouseDevice()
{
    // The threads stop before the timers are killed, so no notification thread can queue a switch
    // or arm a timer after the timers are gone.
    m_lightThread.Stop();
    m_sync.StopAll();
    if (m_pManager)
        m_pManager->KillTimer(this);
}

CControlUI* CJunovaMouseDevice::CreateControl() { return new CJunovaMouseDevice; }

LPVOID CJunovaMouseDevice::GetInterface(LPCTSTR pstrName)
{
    // The name must match exactly (case-sensitive); a null or unknown name goes to the base class.
    if (pstrName && std::wcscmp(pstrName, L"JunovaMouseDevice") == 0)
        return this;
    return CJunovaUSBDevice::GetInterface(pstrName);
}

void CJunovaMouseDevice::DoEvent(TEventUI& event)
{
    // What the mouse reported is applied as the program's own work, whatever box is open.
    std::optional<user_notices::ProgramWork> own;
    // Only timer events are marked as the program's own work. The guard lives until DoEvent
    // returns, so it also covers the base class's handling.
    if (event.Type == UIEVENT_TIMER)
        own.emplace();
    // The timer is killed before the work, so each arming gives one pass.
    if (event.Type == UIEVENT_TIMER && event.wParam == kTimerProfileSwitch) {
        if (m_pManager)
            m_pManager->KillTimer(this, kTimerProfileSwitch);
        ApplyProfileSwitches();
        return;
    }
    // Same one-shot pattern for the screen mode and frame count that PostScreenSettings left
    // waiting.
    if (event.Type == UIEVENT_TIMER && event.wParam == kTimerScreenSettings) {
        if (m_pManager)
            m_pManager->KillTimer(this, kTimerScreenSettings);
        ApplyPendingScreenSettings();
        return;
    }
    CJunovaUSBDevice::DoEvent(event);
}

CControlUI* CJunovaMouseDevice::Control(const std::wstring& name)
{
    // A reference into the map: the first call stores a null entry. A control not found then is
    // looked up again on every later call, while a found one is never looked up again.
    CControlUI*& control = m_controls[name];
    if (!control)
        control = FindPageControl(name.c_str());
    return control;
}

// ---------------------------------------------------------------- binding

void CJunovaMouseDevice::InitPage() { InitDeviceUI(); }

void CJunovaMouseDevice::InitDeviceUI()
{
    if (ForgetBindingWithoutLayout())
        return;
    auto* layout = dynamic_cast<CContainerUI*>(FindPageControl(L"mouse_device_seting_layout"));
    if (!layout)
        return;
    CControlUI* firstPanel = nullptr;
    // Only direct children of class SelectPanel are scanned. The first such panel becomes the
    // select panel even if it holds no key button.
    for (int p = 0; p < layout->GetCount(); ++p) {
        auto* panel = dynamic_cast<CContainerUI*>(layout->GetItemAt(p));
        if (!panel || std::wcscmp(panel->GetClass(), L"SelectPanel") != 0)
            continue;
        for (int i = 0; i < panel->GetCount(); ++i) {
            CControlUI* child = panel->GetItemAt(i);
            if (!child || std::wcscmp(child->GetClass(), L"DeviceKeyButton") != 0)
                continue;
            auto* button = static_cast<CDeviceKeyButtonUI*>(child);
            CDuiString prefix;
            int n = 0;
            // A name is split into a prefix and an index. Indices past the key or light vectors
            // are dropped, while logo light buttons always bind.
            if (ParseIndexSuffix(child->GetName().GetData(), prefix, n) && n >= 0) {
                const auto at = static_cast<std::size_t>(n);
                if (lstrcmpiW(prefix.GetData(), L"key_") == 0) {
                    if (at < m_keyButtons.size()) {
                        m_keyButtons[at] = button;
                        // The page is not in the window yet: nothing above the button hides it.
                        if (m_keyButtonShown.size() < m_keyButtons.size())
                            m_keyButtonShown.resize(m_keyButtons.size(), true);
                        // The visibility is taken now, before the page is shown, so it reflects
                        // only the button's own setting.
                        m_keyButtonShown[at] = button->IsVisible();
                    }
                } else if (lstrcmpiW(prefix.GetData(), L"light_") == 0) {
                    if (at < m_lightButtons.size()) {
                        m_lightButtons[at] = button;
                        // Each bound light button starts in the same light state, before any
                        // preview frame paints it.
                        button->SetLightState(0xFFFFFF, 255, 1);
                    }
                } else if (lstrcmpiW(prefix.GetData(), L"light_0_") == 0) {
                    // An index past the end appends, so such buttons land in layout order rather
                    // than at their index.
                    if (at < m_logoLightButtons.size())
                        m_logoLightButtons[at] = button;
                    else
                        m_logoLightButtons.push_back(button);
                    button->SetLightState(0xFFFFFF, 255, 1);
                    // The logo light panel is the first panel that holds a logo light button.
                    if (!m_pLogoLightPanel)
                        m_pLogoLightPanel = panel;
                }
            }
            // User data "light_<n>" also binds a light button. Because it runs after the name
            // check, it overrides a name binding at the same index.
            if (ParseIndexSuffix(child->GetUserData().GetData(), prefix, n) && n >= 0 &&
                lstrcmpiW(prefix.GetData(), L"light_") == 0 && static_cast<std::size_t>(n) < m_lightButtons.size()) {
                m_lightButtons[static_cast<std::size_t>(n)] = button;
                button->SetLightState(0xFFFFFF, 255, 1);
            }
            // The comparison is case-insensitive, and the last button with tool tip "logo" wins.
            if (lstrcmpiW(child->GetToolTip().GetData(), L"logo") == 0)
                m_pLogoControl = button;
        }
        if (!firstPanel)
            firstPanel = panel;
    }
    // Without a SelectPanel, nothing past the button scan is bound.
    if (!firstPanel)
        return;
    m_pSelectPanel = firstPanel;

    BindProfilePanel(2);
    if (m_pProfileControl)
        SetFunctionPage(2);
    BindLightPanel();
    m_pMacroPanel = dynamic_cast<CMacroControlUI*>(FindPageControl(L"MacroControlItem"));
    if (m_pMacroPanel) {
        m_pMacroPanel->SetMacroFolder(GetUserFolder());
        m_pMacroPanel->LoadMacroList();
    }
    m_pKeyPanel = dynamic_cast<CKeySetControlUI*>(FindPageControl(L"KeySetControlItem"));
    if (m_pKeyPanel) {
        m_pKeyPanel->Init();
        m_pKeyPanel->SetDeviceMode(m_nDeviceKind);
        m_pKeyPanel->SetPanelVisible(false);
        // The key panel gets macro names only when the macro panel exists; the call comes after
        // LoadMacroList so the list is filled.
        if (m_pMacroPanel)
            m_pKeyPanel->SetMacroList(m_pMacroPanel->GetMacroNames());
    }
    m_pShootPanel = dynamic_cast<CShootControlUI*>(FindPageControl(L"ShootControlItem"));
    if (m_pShootPanel) {
        m_pShootPanel->SetUserFolder(GetUserFolder());
        m_pShootPanel->SetDefaultFolder(GetDefaultDataFolder());
        m_pShootPanel->InitControls();
        m_pShootPanel->SelectGun(0);
        m_pShootPanel->SelectBullet(0);
    }
    if (!m_pFrameIntervalEdit)
        m_pFrameIntervalEdit = dynamic_cast<CEditUI*>(FindPageControl(L"frame_interval_time_edit"));
    // 65535 is the largest value of an unsigned 16-bit field.
    if (m_pFrameIntervalEdit)
        m_pFrameIntervalEdit->SetMaxValue(65535);
    SelectSettingsTab(0);
}

// ---------------------------------------------------------------- device life cycle

void CJunovaMouseDevice::OnDeviceOpened()
{
    // Order matters: device info, then the profile, then the settings read. The settings read must
    // follow the profile load so the owed case can keep the profile's values.
    m_commands.OnOpened();
    ReadDeviceInfo();
    LoadProfile();
    // A settings write the mouse did not take is still owed: the page keeps the profile's values
    // and the settings write below (with the screen's language) brings them to the mouse. The
    // mouse's own bytes are read first, as that write sends them back.
    const bool owed = SettingsWriteOwedAtOpening();
    if (owed)
        ReadDeviceOwnSettings();
    else
        ReadSettingsFromDevice(nullptr);
    RefreshControls();
    CControlUI* option4 = Control(L"polling_rate_option_4");
    CControlUI* option5 = Control(L"polling_rate_option_5");
    // In CRC mode, polling options 4 and 5 and the screen tab are shown, and the clock is sent.
    // Otherwise they are hidden.
    if (m_transport.m_bCrcMode) {
        if (option4)
            option4->SetVisible(true);
        if (option5)
            option5->SetVisible(true);
        if (m_pProfileControl)
            m_pProfileControl->ShowScreenTab(true);
        UpdateClockLabel();
        SendClock();
    } else {
        if (option4)
            option4->SetVisible(false);
        if (option5)
            option5->SetVisible(false);
        // The cable has no rates above option 3; the profile keeps its own.
        if (m_systemStages.PollingRate == 4 || m_systemStages.PollingRate == 5)
            SetPollingRateOption(3);
        if (m_pProfileControl) {
            // When op tab 9 is selected, the page moves to function page 2 and op tab 2 before the
            // screen tab is hidden.
            if (m_pProfileControl->GetSelectedOpTab() == 9) {
                SetFunctionPage(2);
                m_pProfileControl->SelectOpTab(2);
            }
            m_pProfileControl->ShowScreenTab(false);
        }
    }
    // The language is sent after the settings read, so it goes with bytes already in the images.
    SetDeviceLanguage(GetLanguageIndex());
    if (owed)
        TellOwedWriteRefused();
    StartLightThread();
    // An editor kept open through the reconnect shows itself as on its opening.
    if (m_screenEditor && m_screenEditor->GetScreenWnd())
        m_screenEditor->ShowAsOpened();
    // The reconnect the refusal asked for: the profile's keys can be saved again at once. The
    // main window keeps its key-edit state, which drives Save, in step.
    m_keySaveOffered = m_keyTableNotTaken;
    // The host is told only when the offer is made and a host window exists.
    if (m_keySaveOffered)
        if (HWND host = GetHostWindow())
            SendMessageW(host, WM_DEVICE_KEYS_TO_SAVE, 0, 0);
}

bool CJunovaMouseDevice::OffersKeySave()
{
    // All three must hold: offered at the last opening, the table still not taken, and the
    // transport open.
    return m_keySaveOffered && m_keyTableNotTaken && m_transport.IsOpen();
}

void CJunovaMouseDevice::OnSyncRequest()
{
    // A null slot is passed, the same call OnDeviceOpened makes when no write is owed.
    ReadSettingsFromDevice(nullptr);
    RefreshControls();
}

int CJunovaMouseDevice::IsWirelessLinkUp()
{
    // Zero when closed or not in CRC mode. A running upload (nonzero state) counts as a live link
    // without calling CheckLinkAA, because || stops first.
    if (!m_transport.IsOpen() || !m_transport.m_bCrcMode)
        return 0;
    return m_uploadState != 0 || m_transport.CheckLinkAA() ? 1 : 0;
}

int CJunovaMouseDevice::LoadProfile()
{
    SetProfilePaths();
    LoadUserProfile(m_profile);
    m_keys = m_profile.GetKeyAssignments();
    for (std::size_t i = 0; i < m_keyButtons.size(); ++i) {
        CDeviceKeyButtonUI* button = m_keyButtons[i];
        if (!button)
            continue;
        // A key counts as unchanged when it is past the assignment list or equals its defaults;
        // only changed keys show their set image.
        const bool unchanged = i >= m_keys.size() || m_keys[i].current == m_keys[i].defaults;
        button->SetSetImageHidden(unchanged ? 1 : 0);
        button->SetEditMark(0);
    }
    ApplyLightSettings();
    m_dpiStages = m_profile.GetDPIStages();
    m_systemStages = m_profile.GetSystemStages();
    const MouseScreenBlock screen = m_profile.GetScreenStages();
    // The profile's screen block becomes the command layer's screen image. RefreshControls reads
    // the mode at byte 6 and the frame count at byte 7 from it.
    std::copy(screen.begin(), screen.end(), m_commands.ScreenImage().begin());
    m_frameInterval = m_profile.GetFrameIntervalTime();
    // Always 1; load failures are not reported here.
    return 1;
}

void CJunovaMouseDevice::RestoreDefaultProfile()
{
    // The same copies as LoadProfile, from the default profile. The result is saved and shown at
    // once.
    m_profile.LoadProfile(GetDefaultProfilePath());
    CollectSetAsideDocuments(m_profile);
    m_keys = m_profile.GetKeyAssignments();
    ApplyLightSettings();
    m_dpiStages = m_profile.GetDPIStages();
    m_systemStages = m_profile.GetSystemStages();
    const MouseScreenBlock screen = m_profile.GetScreenStages();
    std::copy(screen.begin(), screen.end(), m_commands.ScreenImage().begin());
    SaveProfile();
    RefreshControls();
}

void CJunovaMouseDevice::LoadMacroAndLightLists()
{
    LoadMacroAndLightListsFrom(L"macro.config", &m_profile);
}

void CJunovaMouseDevice::RefreshControls()
{
    LoadMacroAndLightLists();
    UpdateKeyTexts();
    if (m_pLightControl)
        m_pLightControl->SetLightInfo(m_light.GetLightSetting());
    // Bounded by both the stage count and the profile's vector, so a short vector leaves the
    // remaining stages as they were.
    for (int i = 0; i < mouse::kDpiStageCount && i < static_cast<int>(m_dpiStages.size()); ++i) {
        const DpiStage& s = m_dpiStages[static_cast<std::size_t>(i)];
        EnableDpiStage(i, s.enabled);
        SetDpiStageValue(i, s.DpiX());
        // Opaque ARGB. For example, red 255, green 128, blue 0 gives 0xFFFF8000.
        SetDpiStageColor(i, 0xFF000000u | std::uint32_t{s.red} << 16 | std::uint32_t{s.green} << 8 | s.blue);
    }
    // The rule that keeps one stage on holds whenever the stages are shown again.
    int enabled = 0;
    int last = -1;
    for (int i = 0; i < mouse::kDpiStageCount; ++i)
        if (IsDpiStageEnabled(i)) {
            ++enabled;
            last = i;
        }
    // With exactly one stage on, its check is disabled so it cannot be cleared. With stages 0 and
    // 2 on, nothing is disabled.
    if (enabled == 1)
        if (CControlUI* check = Control(L"DPI_enable_check_" + std::to_wstring(last)))
            check->SetEnabled(false);
    SetPollingRateOption(m_systemStages.PollingRate);
    SelectDormancyTime(m_systemStages.DormancyTime);
    SelectAntiShakeTime(m_systemStages.AntiShake);
    SetSilentAltitudeOption(m_systemStages.SilentAltitudeItem);
    SetMotionSyncOption(m_systemStages.MotionSync);
    SetSensorLifOption(m_systemStages.SensorLif);
    ShowWindowsSettings(m_systemStages);
    // Bytes 6 and 7 of the screen image hold the screen mode and the frame count.
    SetScreenMode(m_commands.ScreenImage()[6]);
    SetFrameCountLabel(m_commands.ScreenImage()[7]);
    // From its opening on, the editor's label counts the editor's frames.
    if (m_screenEditor && m_screenEditor->GetScreenWnd())
        m_screenEditor->ShowFrameCount();
    SetFrameInterval(m_frameInterval);
}

void CJunovaMouseDevice::OnMacroListChanged()
{
    LoadMacroAndLightLists();
    const std::size_t n = m_macroNames.size();
    bool changed = false;
    for (KeyInfo& key : m_keys)
        if ((key.current.kind == 0x70 || key.current.kind == 0x71) && key.current.p1 >= n) {
            key.current = key.defaults;
            changed = true;
        }
    // Nothing is written or redrawn when no key was reset.
    if (changed) {
        SetKeyAssignments(m_keys);
        UpdateKeyTexts();
    }
}

void CJunovaMouseDevice::SetFunctionPage(int state)
{
    CJunovaUSBDevice::SetFunctionPage(state);
    // The hint control is found once and hidden on every page change.
    if (!m_pHint)
        m_pHint = FindPageControl(L"device_tishi_info");
    if (m_pHint)
        m_pHint->SetVisible(false);
}

void CJunovaMouseDevice::SetProfilePaths() { ApplyProfilePaths(m_profile); }

CDuiString CJunovaMouseDevice::GetProfileName() { return m_profile.GetUserPath(); }

void CJunovaMouseDevice::SaveProfile() { m_profile.Save(); }

void CJunovaMouseDevice::SetDefaultLightIndex(int index)
{
    CJunovaUSBDevice::SetDefaultLightIndex(index);
    // After the base picks a default light, the profile index returns to 0.
    m_profile.SetProfileIndex(0);
}

void CJunovaMouseDevice::SetLightInfo(PackedLightSetting setting)
{
    CJunovaUSBDevice::SetLightInfo(setting);
    // The base updates the light model first; the profile then stores the resulting info, not the
    // raw packed value.
    m_profile.SetLightInfo(m_light.GetLightSetting().info);
}

void RegisterMousePageControls()
{
    // Registers the creator under "CJunovaMouseDevice", so a layout naming that class gets a new
    // page.
    CControlFactory::GetInstance()->RegistControl(L"CJunovaMouseDevice", &CJunovaMouseDevice::CreateControl);
}
