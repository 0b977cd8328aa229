// The main window's audio-light edits on the current page, and the screen editor's busy layer.
#include <cwchar>

#include "devices/JunovaUSBDevice.h"
#include "panels/LightControl.h"
#include "shell/MainWnd.h"

namespace shell {

namespace {

// A typed colour component: its decimal number clamped to 0..255; empty or no digits read 0.
std::uint8_t ComponentValue(const CDuiString& text)
{
    const wchar_t* s = text.GetData();
    wchar_t* end = nullptr;
    // Parsing skips leading whitespace and stops at the first non-digit, so "12x" reads 12, "300"
    // clamps to 255 and "-5" clamps to 0.
    const long long v = std::wcstoll(s, &end, 10);
    if (end == s) return 0;
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Bits 16 to 23 become red, 8 to 15 green and 0 to 7 blue, and the top byte is dropped; 0xFF112233
// sets 0x11, 0x22 and 0x33.
void SetForeground(AudioLightSetting& s, std::uint32_t argb)
{
    s.FgColorR = static_cast<std::uint8_t>(argb >> 16);
    s.FgColorG = static_cast<std::uint8_t>(argb >> 8);
    s.FgColorB = static_cast<std::uint8_t>(argb);
}

void SetBackground(AudioLightSetting& s, std::uint32_t argb)
{
    s.BkColorR = static_cast<std::uint8_t>(argb >> 16);
    s.BkColorG = static_cast<std::uint8_t>(argb >> 8);
    s.BkColorB = static_cast<std::uint8_t>(argb);
}

// The setting is stored on the page first so that the saved profile and the applied lights both
// see the new values.
void StoreSaveApply(CJunovaUSBDevice* page, const AudioLightSetting& s)
{
    page->SetAudioLightSetting(s);
    page->SaveProfile();
    page->ApplyLightSettings();
}

}  // namespace

void CMainWnd::OnAudioModeChanged()
{
    // The setting read with index 1 is written back unchanged, only to save it and re-apply the
    // lights.
    if (CJunovaUSBDevice* page = CurrentPage()) StoreSaveApply(page, page->GetAudioLightSetting(1));
}

void CMainWnd::OnAudioColorTypeChanged()
{
    if (CJunovaUSBDevice* page = CurrentPage()) StoreSaveApply(page, page->GetAudioLightSetting(0));
}

void CMainWnd::OnAudioBkColorClear()
{
    CJunovaUSBDevice* page = CurrentPage();
    if (!page) return;
    AudioLightSetting s = page->GetAudioLightSetting(1);
    // Zero makes the background black and leaves the foreground as it was.
    SetBackground(s, 0);
    StoreSaveApply(page, s);
}

void CMainWnd::OnAudioPaletteChanged()
{
    CJunovaUSBDevice* page = CurrentPage();
    if (!page || !page->GetLightPanel()) return;
    const std::uint32_t color = page->GetLightPanel()->GetAudioPaletteColor();
    AudioLightSetting s = page->GetAudioLightSetting(1);
    const AudioLightSetting before = s;
    // A nonzero ColorTypeFlags sends the palette colour to the foreground, and zero sends it to
    // the background.
    if (s.ColorTypeFlags) SetForeground(s, color);
    else SetBackground(s, color);
    // SevenColorFlags is cleared only when a foreground channel really changed, so picking the
    // same colour again or editing the background keeps it.
    if (s.FgColorR != before.FgColorR || s.FgColorG != before.FgColorG || s.FgColorB != before.FgColorB) {
        s.SevenColorFlags = 0;
    }
    StoreSaveApply(page, s);
}

void CMainWnd::OnAudioColorEdit(int component)
{
    CJunovaUSBDevice* page = CurrentPage();
    // Component 0, 1 and 2 select red, green and blue, and any other value is ignored.
    if (!page || !page->GetLightPanel() || component < 0 || component > 2) return;
    const std::uint8_t value = ComponentValue(page->GetLightPanel()->GetLightAudioColor(component));
    AudioLightSetting s = page->GetAudioLightSetting(0);
    if (s.ColorTypeFlags) {
        (component == 0 ? s.FgColorR : component == 1 ? s.FgColorG : s.FgColorB) = value;
        // A foreground edit here always clears SevenColorFlags, even when the typed value equals
        // the old one.
        s.SevenColorFlags = 0;
    } else {
        (component == 0 ? s.BkColorR : component == 1 ? s.BkColorG : s.BkColorB) = value;
    }
    StoreSaveApply(page, s);
}

void CMainWnd::OnAudioColorOption(int n)
{
    CJunovaUSBDevice* page = CurrentPage();
    if (!page || !page->GetLightPanel()) return;
    const std::uint32_t color = page->GetLightPanel()->GetAudioColorOptionColor(n);
    AudioLightSetting s = page->GetAudioLightSetting(1);
    if (s.ColorTypeFlags) {
        SetForeground(s, color);
        s.SevenColorFlags = 0;
    } else {
        SetBackground(s, color);
    }
    StoreSaveApply(page, s);
}

void CMainWnd::ShowUploadingLayer(int flag)
{
    // A nonzero flag shows the layer and zero hides it; if no control has that name, nothing
    // happens.
    if (CControlUI* layer = m_pm.FindControl(L"Screen_uploading")) layer->SetVisible(flag != 0);
}

}  // namespace shell
