// The main window's openers of the about, audio-light and colour windows: each lives on the
// opener's stack for its modal loop, with its handle kept so a second opening is refused.
#include "devices/mouse/JunovaMouseDevice.h"
#include "shell/MainWnd.h"
#include "shell/windows/SkinFrame.h"
#include "shell/windows/AboutWnd.h"
#include "shell/windows/ColorSelectWnd.h"
#include "shell/windows/MusicWnd.h"
#include "update/UpdateTypes.h"

namespace shell {

namespace {

// Each window opened here is a visible popup, and the extended style passed with it makes each one
// a tool window.
constexpr DWORD kOpenStyle = duistyle::kPopup | duistyle::kVisible;

}  // namespace

void CMainWnd::OpenAboutWnd()
{
    // The handle is set only while this window's modal loop runs, so a second call during that
    // loop returns without opening another.
    if (m_hAboutWnd != nullptr) return;
    CAboutWnd about;
    if (about.Create(m_hWnd, L"  ", kOpenStyle, duistyle::kExToolWindow, 0, 0, 800, 572) == nullptr) return;
    const std::vector<UpdateEntry> rows = update::DefaultUpdateEntries();
    // The version shown is the last entry's text; with no entries an empty string is shown.
    about.SetVersionText(rows.empty() ? L"" : rows.back().versionText.GetData());
    // The handle is stored after Create succeeds and cleared after ShowModal returns, because the
    // window object lives only in this stack frame.
    m_hAboutWnd = about.GetHWND();
    about.CenterWindow();
    about.ShowModal();
    m_hAboutWnd = nullptr;
}

void CMainWnd::OpenMusicWnd()
{
    if (m_hAudioWnd != nullptr) return;
    MusicWnd music;
    if (music.Create(m_hWnd, L"  ", kOpenStyle, duistyle::kExToolWindow, 0, 0, 369, 276) == nullptr) return;
    music.SetDPI(m_dpi);
    AudioLightStyles styles = ReadAudioLightStyles();
    m_hAudioWnd = music.GetHWND();
    music.SetAudioLightStyles(styles);
    music.CenterWindow();
    // Only a result of 1 from the modal loop applies the edited styles: they are sent, stored and
    // saved to the audio file, in that order. Any other result drops the edits.
    if (music.ShowModal() == 1) {
        styles = music.GetAudioLightStyles();
        SendStyleColor(styles);
        StoreAudioLightStyles(styles);
        SaveAudioFile();
    }
    m_hAudioWnd = nullptr;
}

void CMainWnd::OpenColorSelectWnd(int stage)
{
    if (m_hColorWnd != nullptr) return;
    // Only a mouse page has DPI stage colours, and only eight stages.
    CJunovaUSBDevice* page = CurrentPage();
    // The device kind is checked before the dynamic_cast, so pages of other kinds never reach the
    // colour picker.
    auto* mouse = page != nullptr && page->GetDeviceKind() == 2 ? dynamic_cast<CJunovaMouseDevice*>(page) : nullptr;
    if (mouse == nullptr || stage < 0 || stage > 7) return;
    const DWORD color = mouse->GetDpiStageColor(stage);
    CColorSelectWnd picker;
    if (picker.Create(m_hWnd, L"PalletDialog", kOpenStyle, duistyle::kExToolWindow, 0, 0, 800, 572) == nullptr) return;
    picker.SetDPI(m_dpi);
    m_hColorWnd = picker.GetHWND();
    picker.SetColor(color);
    picker.EnableSevenColor(0);
    picker.CenterWindow();
    if (picker.ShowModal() == 1) {
        const DWORD c = picker.GetColor();
        mouse->SetDpiStageColor(stage, c);
        std::vector<DpiStage> stages = mouse->GetDpiStages();
        // The stage list is grown until the index exists, for example stage 5 with three stages
        // resizes it to six, and the new entries are default-constructed.
        if (stages.size() <= static_cast<std::size_t>(stage)) stages.resize(static_cast<std::size_t>(stage) + 1);
        // The colour is read as 0x00RRGGBB, and each cast keeps the low byte: c = 0x00FF8040 gives
        // red 0xFF, green 0x80 and blue 0x40.
        stages[static_cast<std::size_t>(stage)].red = static_cast<std::uint8_t>(c >> 16);
        stages[static_cast<std::size_t>(stage)].green = static_cast<std::uint8_t>(c >> 8);
        stages[static_cast<std::size_t>(stage)].blue = static_cast<std::uint8_t>(c);
        mouse->SetDpiStages(stages);
        mouse->SaveProfile();
        // The profile is saved first, then the settings are written to the device with the current
        // screen size.
        mouse->WriteSettings(0, 0, 1, ScreenWidth(), ScreenHeight());
    }
    m_hColorWnd = nullptr;
}

void CMainWnd::OpenSkinPicker()
{
    // The frame deletes itself when it closes.
    new CSkinFrame(m_hWnd, m_pm.FindControl(L"skinbtn"));
}

}  // namespace shell
