/*
 * Implements the about window. Clicks go to the caption-button handling inherited from
 * CSecondaryWnd. Item-select and selection-change notifications are swallowed. A language change
 * re-lays out and repaints the window. SetVersionText composes the version line from a translated
 * label.
 */
#include "shell/windows/AboutWnd.h"

#include "shell/MainWnd.h"

namespace shell {

DUI_BEGIN_MESSAGE_MAP(CAboutWnd)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMSELECT, OnIgnored)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnIgnored)
DUI_END_MESSAGE_MAP()

void CAboutWnd::InitWindow() { FindCaptionButtons({L"closebtn", L"maxbtn", L"restorebtn", L"minbtn", L"menubtn"}); }

void CAboutWnd::OnClick(TNotifyUI& msg) { HandleCaptionClick(msg); }

LRESULT CAboutWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    // Only refreshes layout and paint; the root must be marked as well as the manager.
    if (uMsg == kLanguageChangedMessage) {
        if (CControlUI* root = m_pm.GetRoot()) root->NeedUpdate();
        m_pm.NeedUpdate();
        m_pm.Invalidate();
        bHandled = true;
        return 0;
    }
    return CSecondaryWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void CAboutWnd::SetVersionText(LPCTSTR version)
{
    CControlUI* probe = m_pm.FindControl(L"text_test");
    CControlUI* label = m_pm.FindControl(L"software_ver_label");
    // Without either control, the label keeps its text.
    if (probe == nullptr || label == nullptr) return;
    // In resource-text mode the probe turns the key into its current-language text, which GetText
    // returns. The label is switched off so the composed text shows as written.
    probe->SetResourceText(true);
    probe->SetText(L"software_rev_text");
    CDuiString text = probe->GetText();
    // A null version appends nothing.
    text += version != nullptr ? version : L"";
    label->SetResourceText(false);
    label->SetText(text.GetData());
}

}  // namespace shell
