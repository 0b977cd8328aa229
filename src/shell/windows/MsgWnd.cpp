#include "shell/windows/MsgWnd.h"

#include <string>

#include "platform/dui/UILabel.h"
#include "platform/dui/UIMessageBox.h"
#include "platform/dui/UIRender.h"
#include "platform/dui/UIResourceManager.h"
#include "shell/windows/SecondaryWnd.h"

namespace shell {

DUI_BEGIN_MESSAGE_MAP(CMsgWnd)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_END_MESSAGE_MAP()

namespace {

bool HasText(LPCTSTR text) { return text != nullptr && text[0] != L'\0'; }

// Heights of msgwnd.xml's caption and button row, and its border, at 96 dpi.
constexpr int kCaptionHeight = 40;
constexpr int kButtonRowHeight = 60;
constexpr int kBorder = 1;

}  // namespace

int CMsgWnd::MessageBox(HWND owner, LPCTSTR title, LPCTSTR text, int dpi, int resourceText, int buttonMode)
{
    if (UIMessageBoxResponder responder = UIGetMessageBoxResponder()) {
        std::wstring shown = HasText(text) ? text : L"";
        if (resourceText != 0 && HasText(text)) {
            if (LPCTSTR translated = CResourceManager::GetInstance()->GetText(text)) shown = translated;
        }
        const int answer = responder(owner, shown, HasText(title) ? title : L"",
                                     buttonMode == kConfirmCancel ? MB_OKCANCEL : MB_OK);
        return answer == IDOK || answer == IDYES ? 1 : 0;
    }
    auto* box = new CMsgWnd;
    if (box->Create(owner, L"msgwnd", duistyle::kPopup | WS_CLIPCHILDREN, duistyle::kExToolWindow, 0, 0, 0,
                    0) == nullptr) {
        // A window that failed after its creation began has had its final message already.
        return 0;
    }
    box->SetTitle(title);
    box->SetText(text, resourceText != 0);
    box->SetDPI(dpi);
    box->SetButtonMode(buttonMode);
    box->FitText();
    box->CenterWindow();
    return box->ShowModal() == 1 ? 1 : 0;
}

void CMsgWnd::OnFinalMessage(HWND) { delete this; }

void CMsgWnd::InitWindow() { m_closeBtn = m_pm.FindControl(L"closebtn"); }

void CMsgWnd::OnClick(TNotifyUI& msg)
{
    if (msg.pSender == nullptr) return;
    if (msg.pSender == m_closeBtn) {
        Close(0);
        return;
    }
    const CDuiString name = msg.pSender->GetName();
    if (name.CompareNoCase(L"confirm_btn") == 0) {
        Close(1);
    } else if (name.CompareNoCase(L"cancel_btn") == 0) {
        Close(0);
    }
}

LRESULT CMsgWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    if (uMsg == WM_DPICHANGED) ApplyDpiChanged(m_hWnd, m_pm, wParam, lParam);
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void CMsgWnd::SetTitle(LPCTSTR title)
{
    if (!HasText(title)) return;
    if (CControlUI* c = m_pm.FindControl(L"MessageTitle")) c->SetText(title);
}

void CMsgWnd::SetText(LPCTSTR text, bool resourceText)
{
    if (!HasText(text)) return;
    if (CControlUI* c = m_pm.FindControl(L"MessageText")) {
        c->SetResourceText(resourceText);
        c->SetText(text);
    }
}

void CMsgWnd::SetButtonMode(int mode)
{
    CControlUI* confirm = m_pm.FindControl(L"confirm_btn");
    CControlUI* cancel = m_pm.FindControl(L"cancel_btn");
    if (mode == kConfirmOnly) {
        if (cancel) cancel->SetVisible(false);
        if (confirm) confirm->SetVisible(true);
    } else if (mode == kConfirmCancel) {
        if (cancel) cancel->SetVisible(true);
        if (confirm) confirm->SetVisible(true);
    }
}

void CMsgWnd::FitText()
{
    auto* label = static_cast<CLabelUI*>(m_pm.FindControl(L"MessageText"));
    if (!label || label->GetText().IsEmpty()) return;
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    CDPI* dpi = m_pm.GetDPIObj();
    RECT padding = label->GetTextPadding();
    dpi->Scale(&padding);
    // Everything but the text keeps the height the layout gives it: the caption and the buttons.
    const int others = dpi->Scale(kCaptionHeight + kButtonRowHeight + 2 * kBorder);
    const int width = rc.right - rc.left - padding.left - padding.right;
    if (width <= 0) return;
    const SIZE text = CRenderEngine::GetTextSize(&m_pm, label->GetText(), label->GetFont(),
                                                 label->GetTextStyle() | DT_WORDBREAK, width);
    const int needed = others + padding.top + text.cy + padding.bottom;
    if (needed <= rc.bottom - rc.top) return;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, needed,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMsgWnd::SetDPI(int dpi)
{
    const int chosen = ChooseWindowDpi(m_dpi, dpi, L"MSG_WND DPI SET ERROR");
    if (chosen == 0) return;
    m_dpi = chosen;
    CPaintManagerUI::SetAllDPI(chosen);
}

}  // namespace shell
