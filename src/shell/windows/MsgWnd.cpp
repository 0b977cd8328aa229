#include "shell/windows/MsgWnd.h"

#include <algorithm>
#include <string>

#include "platform/dui/UIContainer.h"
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
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    const RECT work = WorkAreaOf(m_hWnd);
    // The box never outgrows the screen: a text taller than that scrolls between the caption and
    // the buttons, which stay in view.
    const int width = std::min<int>(rc.right - rc.left, work.right - work.left);
    int height = std::min<int>(rc.bottom - rc.top, work.bottom - work.top);
    auto* label = static_cast<CLabelUI*>(m_pm.FindControl(L"MessageText"));
    if (label != nullptr && !label->GetText().IsEmpty()) {
        CDPI* dpi = m_pm.GetDPIObj();
        RECT padding = label->GetTextPadding();
        dpi->Scale(&padding);
        // Everything but the text keeps the height the layout gives it: the caption and the buttons.
        const int others = dpi->Scale(kCaptionHeight + kButtonRowHeight + 2 * kBorder);
        const int room = width - padding.left - padding.right;
        if (room > 0) {
            const SIZE text = CRenderEngine::GetTextSize(&m_pm, label->GetText(), label->GetFont(),
                                                         label->GetTextStyle() | DT_WORDBREAK, room);
            const int needed = others + padding.top + text.cy + padding.bottom;
            height = std::max(height, std::min<int>(needed, work.bottom - work.top));
        }
    }
    if (width == rc.right - rc.left && height == rc.bottom - rc.top) return;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CMsgWnd::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    if (uMsg != WM_KEYDOWN) return WindowImplBase::MessageHandler(uMsg, wParam, lParam, bHandled);
    CControlUI* view = m_pm.FindControl(L"MessageScroll");
    auto* scroll = view != nullptr ? static_cast<CContainerUI*>(view->GetInterface(DUI_CTR_CONTAINER)) : nullptr;
    bHandled = true;
    switch (wParam) {
    case duikey::kVkReturn: {
        // A focused button answers Return itself; otherwise Return is the confirm button.
        CControlUI* focus = m_pm.GetFocus();
        if (focus != nullptr && focus->GetInterface(DUI_CTR_BUTTON) != nullptr) {
            bHandled = false;
            return 0;
        }
        Close(1);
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
