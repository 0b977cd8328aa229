// The colour picker: a palette, three number edits, 20 preset swatches from the skin and 20
// swatches the user fills. The collected colours and the preset choice persist in
// "color_option_info.config" in the user's folder.
#pragma once

#include <json/json.h>

#include <string>

#include "shell/windows/SecondaryWnd.h"

class CColorPaletteUI;
class COptionUI;

namespace shell {

class CColorSelectWnd : public CSecondaryWnd {
public:
    static constexpr int kSwatches = 20;

    LPCTSTR GetWindowClassName() const override { return L"ColorSelectWnd"; }
    CDuiString GetSkinFile() override { return L"PalletDialog.xml"; }
    void InitWindow() override;
    void Notify(TNotifyUI& msg) override;
    void OnClick(TNotifyUI& msg) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    void SetDPI(int dpi) { SetOwnDPI(dpi, L"SET_WND DPI SET ERROR"); }
    // The colour shown and edited (ARGB); the edits show its components.
    void SetColor(DWORD color);
    DWORD GetColor() const { return m_color; }
    void EnableSevenColor(int flag);

    int GetPresetIndex() const { return m_presetIndex; }
    int GetCollectedIndex() const { return m_collectIndex; }

    // The user's file and its shipped default.
    static std::wstring UserFilePath();
    static std::wstring DefaultFilePath();

    DUI_DECLARE_MESSAGE_MAP()

private:
    void OnWindowInit(TNotifyUI& msg);
    void OnSelectChanged(TNotifyUI& msg);
    void OnCheckClick(TNotifyUI& msg);
    void OnKillFocus(TNotifyUI& msg);
    void OnIgnored(TNotifyUI&) {}

    void ShowCurrentColor();
    void ShowComponents(DWORD color);
    void SavePresetColors();
    void SaveCollectedColors();
    // The user's document to save into, an object; false when the file is there, unusable and
    // could not be kept aside (it is then never written).
    bool LoadUserDocument(Json::Value& doc) const;
    void WriteUserDocument(const Json::Value& doc) const;
    COptionUI* Swatch(const wchar_t* prefix, int index);

    CColorPaletteUI* m_palette = nullptr;
    DWORD m_color = 0;
    int m_presetIndex = 4;
    int m_collectIndex = 0;
    int m_sevenColor = 0;
};

}  // namespace shell
