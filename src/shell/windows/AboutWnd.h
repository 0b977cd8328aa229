// The about window: the software version, in the current language.
#pragma once

#include "shell/windows/SecondaryWnd.h"

namespace shell {

class CAboutWnd : public CSecondaryWnd {
public:
    LPCTSTR GetWindowClassName() const override { return L"AboutWnd"; }
    CDuiString GetSkinFile() override { return L"AboutWnd.xml"; }
    void InitWindow() override;
    void OnClick(TNotifyUI& msg) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    // "software_ver_label" = the translated "software_rev_text" followed by `version`; composed
    // once, so a later language change leaves it as it is.
    void SetVersionText(LPCTSTR version);

    DUI_DECLARE_MESSAGE_MAP()

private:
    void OnIgnored(TNotifyUI&) {}
};

}  // namespace shell
