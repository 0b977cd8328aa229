// The main window's openers of the about, audio-light and colour windows: each lives on the
// opener's stack for its modal loop, with its handle kept so a second opening is refused.
#include "shell/MainWnd.h"
#include "shell/windows/AboutWnd.h"
#include "shell/windows/ColorSelectWnd.h"
#include "shell/windows/MusicWnd.h"
#include "update/UpdateTypes.h"

namespace shell {

namespace {

constexpr DWORD kOpenStyle = duistyle::kPopup | duistyle::kVisible;

}  // namespace

void CMainWnd::OpenAboutWnd()
{
    if (m_hAboutWnd != nullptr) return;
    CAboutWnd about;
    if (about.Create(m_hWnd, L"  ", kOpenStyle, duistyle::kExToolWindow, 0, 0, 800, 572) == nullptr) return;
    const std::vector<UpdateEntry> rows = update::DefaultUpdateEntries();
    about.SetVersionText(rows.empty() ? L"" : rows.back().versionText.GetData());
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
    if (music.ShowModal() == 1) {
        styles = music.GetAudioLightStyles();
        SendStyleColor(styles);
        StoreAudioLightStyles(styles);
        SaveAudioFile();
    }
    m_hAudioWnd = nullptr;
}

}  // namespace shell
