// DPI, sensor and system option handlers of the main window: the value is read back from the
// current page, stored in its record and profile, and written to the device where it holds it.
#include <algorithm>
#include <cstdint>
#include <span>

#include "devices/keyboard/JunovaKeyboardDevice.h"
#include "devices/mouse/JunovaMouseDevice.h"
#include "platform/dui/UIProgress.h"
#include "platform/win32/shell.h"
#include "platform/win32/sync.h"
#include "shell/MainWnd.h"
#include "shell/MainWndHandlers.h"

namespace shell {

using namespace handlers;

namespace {

// Count of DPI stages the handlers act on; the stage list read from the page is padded to this
// length before it is written back.
constexpr int kDpiStages = 8;

// Stores the value little-endian in two bytes, low byte first: 1600 (0x0640) gives dpiX[0] = 0x40
// and dpiX[1] = 0x06. Only the low 16 bits of the value are kept.
void SetStageDpi(DpiStage& stage, int value)
{
    stage.dpiX[0] = static_cast<std::uint8_t>(value);
    stage.dpiX[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

void CMainWnd::OnDpiChange(DpiChange change, int stage)
{
    // Stage numbers come from control names: only the eight stages act.
    if (stage < 0 || stage >= kDpiStages) return;
    // The current page must be a mouse page both by type and by kind; otherwise the change is
    // dropped without saving anything.
    auto* mouse = dynamic_cast<CJunovaMouseDevice*>(CurrentPage());
    if (!mouse || !IsKind(mouse, kMouse)) return;
    // While the slider is being dragged only the page's shown value follows it; the stage record,
    // the profile and the device are left untouched until the drag ends.
    if (change == DpiChange::Dragging) {
        mouse->SetDpiStageValue(stage, mouse->GetDpiSliderValue(stage));
        return;
    }
    std::vector<DpiStage> stages;
    // Selecting comes first so the stages read back on the next line already reflect the new
    // selection.
    if (change == DpiChange::Select) mouse->SelectDpiStage(stage);
    stages = mouse->GetDpiStages();
    // A shorter list from the page is padded with default stages, so indexing by any stage 0 to 7
    // below stays in range.
    if (stages.size() < kDpiStages) stages.resize(kDpiStages);
    switch (change) {
    case DpiChange::Select:
        // A selection re-reads all eight sliders, not just the chosen one, so every stage record
        // matches what the page now shows.
        for (int k = 0; k < kDpiStages; ++k) {
            const int v = mouse->GetDpiSliderValue(k);
            mouse->SetDpiStageValue(k, v);
            SetStageDpi(stages[static_cast<std::size_t>(k)], v);
        }
        break;
    case DpiChange::Enable: {
        // The checkbox state is read from the page and then applied to the same stage.
        const int on = mouse->IsDpiStageEnabled(stage);
        mouse->EnableDpiStage(stage, on);
        // The page keeps the last stage that is on: it answers what it kept.
        stages[static_cast<std::size_t>(stage)].enabled = static_cast<std::uint8_t>(mouse->IsDpiStageEnabled(stage));
        break;
    }
    case DpiChange::Slider:
    case DpiChange::Edit: {
        // Slider and edit differ only in where the number is read; from there on both store it the
        // same way.
        const int v = change == DpiChange::Slider ? mouse->GetDpiSliderValue(stage) : mouse->GetDpiEditValue(stage);
        mouse->SetDpiStageValue(stage, v);
        SetStageDpi(stages[static_cast<std::size_t>(stage)], v);
        break;
    }
    case DpiChange::Dragging:
        break;
    }
    // The order is record, then profile, then device, so the saved profile already holds the
    // values that are written.
    mouse->SetDpiStages(stages);
    mouse->SaveProfile();
    WriteSettingsOf(mouse);
}

void CMainWnd::OnPelmoDpi(int stage, bool editDone)
{
    // Controls are found by name with the stage number as suffix, e.g. stage 3 gives
    // "pelmo_DPI_slider_3" and "pelmo_DPI_edit_3".
    CDuiString suffix;
    suffix.Format(L"%d", stage);
    auto* slider = static_cast<CProgressUI*>(
        m_pm.FindControl((CDuiString(L"pelmo_DPI_slider_") + suffix.GetData()).GetData()));
    if (slider) slider = static_cast<CProgressUI*>(slider->GetInterface(DUI_CTR_PROGRESS));
    CControlUI* edit = m_pm.FindControl((CDuiString(L"pelmo_DPI_edit_") + suffix.GetData()).GetData());
    if (!edit) return;
    CDuiString text;
    // Before the edit is done the slider drives the edit's text; once it is done, the edit drives
    // the slider.
    if (!editDone) {
        if (!slider) return;
        text.Format(L"%d", slider->GetValue());
        edit->SetText(text.GetData());
        return;
    }
    // Whatever number LeadingNumber reads from the text is clamped to 200..6500, e.g. "9000"
    // becomes 6500 and "50" becomes 200, and the clamped value is written back to the edit.
    const int value = static_cast<int>(std::clamp<long long>(LeadingNumber(edit->GetText().GetData()), 200, 6500));
    text.Format(L"%d", value);
    edit->SetText(text.GetData());
    if (slider) slider->SetValue(value);
}

void CMainWnd::OnMouseOption(MouseOption option, int n)
{
    auto* mouse = dynamic_cast<CJunovaMouseDevice*>(CurrentPage());
    if (!mouse || !IsKind(mouse, kMouse)) return;
    // Set to false only by the cases below that change operating-system settings rather than
    // device settings; those still reach the profile.
    bool toDevice = true;
    MouseSystemStages s = mouse->GetSystemStages();
    switch (option) {
    case MouseOption::PollingRate: mouse->SetPollingRateOption(n); s.PollingRate = static_cast<std::uint16_t>(n); break;
    case MouseOption::SilentAltitude:
        mouse->SetSilentAltitudeOption(n);
        s.SilentAltitudeItem = static_cast<std::uint16_t>(n);
        break;
    case MouseOption::MotionSync: mouse->SetMotionSyncOption(n); s.MotionSync = static_cast<std::uint16_t>(n); break;
    case MouseOption::SensorLif: mouse->SetSensorLifOption(n); s.SensorLif = static_cast<std::uint16_t>(n); break;
    case MouseOption::Dormancy: {
        const int v = mouse->GetDormancyTime();
        // With no item chosen the handler returns before the profile save, so nothing is stored.
        if (v < 0) return;  // no item chosen
        s.DormancyTime = static_cast<std::uint16_t>(v);
        break;
    }
    case MouseOption::AntiShake: {
        const int v = mouse->GetAntiShakeTime();
        if (v < 0) return;
        s.AntiShake = static_cast<std::uint16_t>(v);
        break;
    }
    // The Windows-only settings: kept in the profile, applied nowhere.
    case MouseOption::PointerPrecision:
        s.PointerPrecision = static_cast<std::uint16_t>(mouse->GetPointerPrecision());
        toDevice = false;
        break;
    case MouseOption::PointerSpeed:
        s.MouseSpeed = static_cast<std::uint16_t>(mouse->GetPointerSpeed());
        toDevice = false;
        break;
    case MouseOption::DoubleClick:
        s.DoubleClickTime = static_cast<std::uint16_t>(mouse->GetDoubleClickSpeed());
        toDevice = false;
        break;
    case MouseOption::ScrollsPage: {
        const int speed = mouse->GetScrollSpeed();
        const int byPage = mouse->GetScrollsPage() ? 1 : 0;
        mouse->SetScrollOptions(byPage, speed);
        s.WheelScrollLines = static_cast<std::uint16_t>(speed);
        s.ScrollPage = static_cast<std::uint16_t>(byPage);
        toDevice = false;
        break;
    }
    case MouseOption::ScrollSpeed: {
        const int speed = mouse->GetScrollSpeed();
        // Changing the speed always turns page-wise scrolling off, both on the page and in the
        // stored record.
        mouse->SetScrollOptions(0, speed);
        s.WheelScrollLines = static_cast<std::uint16_t>(speed);
        s.ScrollPage = 0;
        toDevice = false;
        break;
    }
    }
    mouse->SetSystemStages(s);
    mouse->SaveProfile();
    if (toDevice) WriteSettingsOf(mouse);
}

void CMainWnd::OnKeyboardOption(KeyboardOption option, int n)
{
    auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(CurrentPage());
    if (!keyboard || !IsKind(keyboard, kKeyboard)) return;
    KeyboardSystemStages s = keyboard->GetKeyboardOptions();
    // The repeat delay and repeat rate are saved to the profile but are not written to the
    // keyboard.
    bool toDevice = true;
    switch (option) {
    case KeyboardOption::PollingRate:
        keyboard->SetPollingRateOption(n);
        s.PollingRate = static_cast<std::uint16_t>(n);
        break;
    // The Win lock, W and six-key flags are only copied from the page into the record; they reach
    // the keyboard through the settings write at the end.
    case KeyboardOption::WinLock: s.WinFlag = static_cast<std::uint16_t>(keyboard->GetWinLock()); break;
    case KeyboardOption::WFlag: s.WFlag = static_cast<std::uint16_t>(keyboard->GetWFlag()); break;
    case KeyboardOption::SixKey: s.Key6Flag = static_cast<std::uint16_t>(keyboard->GetSixKeyFlag()); break;
    case KeyboardOption::RepeatDelay:
        keyboard->SetRepeatDelayOption(n);
        s.RepeatDelay = static_cast<std::uint16_t>(n);
        toDevice = false;
        break;
    case KeyboardOption::RepeatRate:
        s.Repeat = static_cast<std::uint16_t>(keyboard->GetRepeatRate());
        toDevice = false;
        break;
    }
    keyboard->SetKeyboardOptions(s);
    keyboard->SaveProfile();
    if (toDevice) WriteSettingsOf(keyboard);
}

void CMainWnd::OnPollingRate(int n)
{
    // Every page that is not a keyboard goes to the mouse handler, which ignores pages that are
    // not mice.
    if (IsKind(CurrentPage(), kKeyboard)) {
        OnKeyboardOption(KeyboardOption::PollingRate, n);
    } else {
        OnMouseOption(MouseOption::PollingRate, n);
    }
}

void CMainWnd::OnMouseSettingsTab(int n)
{
    // Only the type cast is checked here, not the page kind.
    if (auto* mouse = dynamic_cast<CJunovaMouseDevice*>(CurrentPage())) mouse->SelectSettingsTab(n);
}

void CMainWnd::OnFrameIntervalDone()
{
    auto* mouse = dynamic_cast<CJunovaMouseDevice*>(CurrentPage());
    if (!mouse || !IsKind(mouse, kMouse)) return;
    // The interval is applied to the page and written to the device; no profile save happens in
    // this handler.
    mouse->SetFrameInterval(mouse->GetFrameInterval());
    WriteSettingsOf(mouse);
}

namespace {

// One program to try; a null parameters entry starts it with no arguments.
struct SettingsProgram {
    const wchar_t* file;
    const wchar_t* parameters;
};

// The desktops' own settings programs, tried in this order; the first one that starts wins.
constexpr SettingsProgram kKeyboardSettings[] = {
    {L"gnome-control-center", L"keyboard"}, {L"xfce4-keyboard-settings", nullptr},
    {L"mate-keyboard-properties", nullptr}, {L"cinnamon-settings", L"keyboard"}, {L"lxinput", nullptr}};
constexpr SettingsProgram kMouseSettings[] = {
    {L"gnome-control-center", L"mouse"}, {L"xfce4-mouse-settings", nullptr},
    {L"mate-mouse-properties", nullptr}, {L"cinnamon-settings", L"mouse"}, {L"lxinput", nullptr}};

}  // namespace

unsigned __stdcall ControlPanelThread(void* which)
{
    // The selector arrives packed into the thread argument: 0 picks the keyboard list and 1 the
    // mouse list. Any other value leaves the span empty, so nothing is started and no message is
    // logged.
    const auto n = reinterpret_cast<std::intptr_t>(which);
    std::span<const SettingsProgram> programs;
    if (n == 0) programs = kKeyboardSettings;
    if (n == 1) programs = kMouseSettings;
    for (const SettingsProgram& program : programs) {
        const auto started = reinterpret_cast<std::uintptr_t>(
            ShellExecuteW(nullptr, L"open", program.file, program.parameters, nullptr, SW_SHOW));
        // ShellExecuteW returns a value above 32 on success, so the first program that starts ends
        // the search.
        if (started > 32) return 0;
    }
    if (!programs.empty()) OutputDebugStringW(L"no settings program of the desktop was found");
    return 0;
}

void StartControlPanel(int which)
{
    // The selector is packed into the pointer argument rather than passed through allocated
    // memory, so nothing has to be freed after the thread ends. A failed start returns 0 and
    // leaves no handle to close.
    const std::uintptr_t thread = _beginthreadex(nullptr, 0, ControlPanelThread,
                                                 reinterpret_cast<void*>(static_cast<std::intptr_t>(which)), 0, nullptr);
    // Nothing waits for it: the handle goes at once and the thread ends on its own.
    if (thread) CloseHandle(reinterpret_cast<HANDLE>(thread));
}

}  // namespace shell
