/*
 * Holds the pieces the small modal windows share: DPI choice and scaling, WM_DPICHANGED handling,
 * and caption buttons. SetOwnDPI passes its request through ChooseWindowDpi and then resizes the
 * window in proportion to the change. FindCaptionButtons fills a fixed array of control pointers
 * once, and HandleCaptionClick accepts clicks only from those pointers. OnSysCommand routes the
 * system close into Close(0) and keeps the "maxbtn" and "restorebtn" visibility in step with the
 * zoom state.
 */
#include "shell/windows/SecondaryWnd.h"

#include "platform/win32/trace.h"

namespace shell {

int ChooseWindowDpi(int current, int requested, const wchar_t* badValueTrace)
{
    // A return of 0 means nothing changes, so callers must test for it before applying the value.
    if (requested == current) return 0;
    if (CDPI::IsSupportedDPI(requested)) return requested;
    OutputDebugStringW(badValueTrace);
    // 96 may itself be the current value: the caller still applies it, which changes nothing.
    return 96;
}

void ApplyDpiChanged(HWND hwnd, CPaintManagerUI& pm, WPARAM wParam, LPARAM lParam)
{
    // Only the low word of wParam is used as the new DPI; the high word is ignored.
    pm.SetDPI(static_cast<int>(wParam & 0xFFFF));
    pm.ResetDPIAssets();
    if (const auto* rc = reinterpret_cast<const RECT*>(lParam)) {
        ::SetWindowPos(hwnd, nullptr, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (CControlUI* root = pm.GetRoot()) root->NeedUpdate();
}

void CSecondaryWnd::FindCaptionButtons(std::initializer_list<const wchar_t*> names)
{
    int i = 0;
    for (const wchar_t* name : names) {
        // Names past the sixth are dropped. Slots left unfilled, and names the layout lacks, stay
        // null.
        if (i == kMaxCaptionButtons) break;
        m_caption[i++] = m_pm.FindControl(name);
    }
}

bool CSecondaryWnd::HandleCaptionClick(TNotifyUI& msg, const wchar_t* alsoClose)
{
    if (msg.pSender == nullptr) return false;
    bool kept = false;
    // A null slot can never match, because a null sender has already returned false.
    for (CControlUI* c : m_caption) kept = kept || (c != nullptr && c == msg.pSender);
    if (!kept) return false;
    const CDuiString name = msg.pSender->GetName();
    if (name == CDuiString(L"closebtn") || (alsoClose != nullptr && name == CDuiString(alsoClose))) {
        Close(0);
    } else if (name == CDuiString(L"minbtn")) {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == CDuiString(L"maxbtn")) {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (name == CDuiString(L"restorebtn")) {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    }
    // True for any kept button, including one whose name matches none of the branches above, such
    // as "menubtn".
    return true;
}

LRESULT CSecondaryWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    bHandled = true;
    if ((wParam & 0xFFF0) == SC_CLOSE) {
        // A modal child closing must not end the whole program.
        Close(0);
        return 0;
    }
    // The zoom state is taken before default handling, so the buttons are swapped only when the
    // command actually changed it.
    const bool wasZoomed = ::IsZoomed(m_hWnd) != FALSE;
    const LRESULT r = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    // The handle is checked again because the command may have destroyed the window.
    if (m_hWnd != nullptr && (::IsZoomed(m_hWnd) != FALSE) != wasZoomed) {
        const bool zoomed = !wasZoomed;
        if (CControlUI* c = m_pm.FindControl(L"maxbtn")) c->SetVisible(!zoomed);
        if (CControlUI* c = m_pm.FindControl(L"restorebtn")) c->SetVisible(zoomed);
    }
    return r;
}

void CSecondaryWnd::SetOwnDPI(int dpi, const wchar_t* badValueTrace)
{
    const int chosen = ChooseWindowDpi(m_dpi, dpi, badValueTrace);
    if (chosen == 0) return;
    const int old = m_dpi;
    m_dpi = chosen;
    m_pm.SetDPI(chosen);
    // The toolkit keeps a window's pixels when its scale changes: grow or shrink the window with
    // its layout, or a larger scale cuts off its lower right (and the buttons there).
    RECT rc{};
    // The new size is old size × chosen / old: a 400×300 window going from 96 to 144 becomes
    // 600×450. The old > 0 test keeps the division from using zero.
    if (m_hWnd != nullptr && old > 0 && ::GetWindowRect(m_hWnd, &rc)) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, (rc.right - rc.left) * chosen / old, (rc.bottom - rc.top) * chosen / old,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace shell
