#include "shell/windows/MsgWnd.h"

#include <algorithm>
#include <string>

#include "platform/dui/UIContainer.h"
#include "platform/dui/UILabel.h"
#include "platform/dui/UIMessageBox.h"
#include "platform/dui/UIResourceManager.h"
#include "shell/windows/SecondaryWnd.h"

namespace shell {

DUI_BEGIN_MESSAGE_MAP(CMsgWnd)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_END_MESSAGE_MAP()

namespace {

bool HasText(LPCTSTR text) { return text != nullptr && text[0] != L'\0'; }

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

// The work area of the screen the window is on (the whole screen when the desktop names none).
RECT CMsgWnd::WorkAreaOf(HWND hwnd)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info)) return info.rcWork;
    RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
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
    const RECT work = WorkAreaOf(m_hWnd);
    const int workWidth = work.right - work.left;
    const int workHeight = work.bottom - work.top;
    // The layout's size is for 96 dpi; the box scales with its text and buttons.
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    SIZE size{rc.right - rc.left, rc.bottom - rc.top};
    const SIZE skin = m_pm.GetInitSize();
    if (skin.cx > 0 && skin.cy > 0) size = SIZE{m_pm.GetDPIObj()->Scale(skin.cx), m_pm.GetDPIObj()->Scale(skin.cy)};
    // The box never outgrows the screen: a text taller than that scrolls between the caption and
    // the buttons, which stay in view.
    const int width = std::min<int>(size.cx, workWidth);
    int height = std::min<int>(size.cy, workHeight);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CControlUI* view = m_pm.FindControl(L"MessageScroll");
    auto* scroll = view != nullptr ? static_cast<CContainerUI*>(view->GetInterface(DUI_CTR_CONTAINER)) : nullptr;
    auto* label = static_cast<CLabelUI*>(m_pm.FindControl(L"MessageText"));
    if (scroll == nullptr || label == nullptr || label->GetText().IsEmpty()) return;
    // Measured in the layout itself: the text at the view's whole width, everything else at the
    // height the layout gives it.
    m_pm.UpdateLayout();
    const RECT at = scroll->GetPos();
    const RECT inset = scroll->GetInset();
    const RECT pad = label->GetPadding();
    const int textWidth = at.right - at.left - inset.left - inset.right - pad.left - pad.right;
    if (textWidth <= 0) return;
    const int textHeight = label->EstimateSize(SIZE{textWidth, 0}).cy + pad.top + pad.bottom;
    const int others = height - (at.bottom - at.top) + inset.top + inset.bottom;
    height = std::max(height, std::min(others + textHeight, workHeight));
    // A bar the small first layout showed would narrow the text in the grown box, which may then
    // need one more line and so keep its bar, the last line cut behind it: the grown box starts
    // without one, and shows it only when the work area cannot hold the text.
    if (IScrollBarUI* bar = scroll->GetVerticalScrollBar()) bar->AsControl()->SetVisible(false);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_pm.NeedUpdate();
}

LRESULT CMsgWnd::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    if (uMsg != WM_KEYDOWN) return WindowImplBase::MessageHandler(uMsg, wParam, lParam, bHandled);
    CControlUI* view = m_pm.FindControl(L"MessageScroll");
    auto* scroll = view != nullptr ? static_cast<CContainerUI*>(view->GetInterface(DUI_CTR_CONTAINER)) : nullptr;
    bHandled = true;
    switch (wParam) {
    case duikey::kVkReturn: {
        // A focused button answers Return itself. Otherwise Return closes a notice, never a
        // question: a stray key must not delete or reset anything.
        CControlUI* focus = m_pm.GetFocus();
        if (focus != nullptr && focus->GetInterface(DUI_CTR_BUTTON) != nullptr) {
            bHandled = false;
            return 0;
        }
        CControlUI* cancel = m_pm.FindControl(L"cancel_btn");
        if (cancel == nullptr || !cancel->IsVisible()) Close(1);
        return 1;
    }
    case duikey::kVkEscape: Close(0); return 1;
    case duikey::kVkUp: if (scroll) scroll->LineUp(); return 1;
    case duikey::kVkDown: if (scroll) scroll->LineDown(); return 1;
    case duikey::kVkPrior: if (scroll) scroll->PageUp(); return 1;
    case duikey::kVkNext: if (scroll) scroll->PageDown(); return 1;
    case duikey::kVkHome: if (scroll) scroll->HomeUp(); return 1;
    case duikey::kVkEnd: if (scroll) scroll->EndDown(); return 1;
    default: bHandled = false; return 0;
    }
}

void CMsgWnd::SetDPI(int dpi)
{
    const int chosen = ChooseWindowDpi(m_dpi, dpi, L"MSG_WND DPI SET ERROR");
    if (chosen == 0) return;
    m_dpi = chosen;
    CPaintManagerUI::SetAllDPI(chosen);
}

}  // namespace shell
