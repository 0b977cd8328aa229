/*
 * Implements CWindowWnd, which ties a native window to a C++ object, and WindowImplBase, a skinned
 * window built on it. WndProc stores the object in the window's user data at WM_NCCREATE and
 * passes every later message to the virtual HandleMessage; at WM_NCDESTROY it clears that link and
 * calls OnWindowGone, then OnFinalMessage. WindowImplBase's HandleMessage offers each message to
 * its own handlers, then HandleCustomMessage, then the paint manager's pre-filters and handler,
 * and finally the default procedure. OnCreate builds the layout from the skin into m_pm, sizes the
 * window and binds m_pm to it; OnWindowGone undoes that binding.
 */
#include "platform/dui/WindowImplBase.h"

#include <algorithm>
#include <mutex>

#include "platform/dui/UIControl.h"
#include "platform/win32/trace.h"

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() {
    // A window must not outlive its object: its procedure would reach a dead object.
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
}

// A class already registered under this name is reused as it is, so its style and procedure stay
// whatever the first registration set.
bool CWindowWnd::RegisterWindowClass() {
    WNDCLASSEXW wc{};
    if (::GetClassInfoExW(nullptr, GetWindowClassName(), &wc)) return true;
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof(wc);
    wc.style = GetClassStyle();
    wc.lpfnWndProc = &CWindowWnd::WndProc;
    wc.lpszClassName = GetWindowClassName();
    // If RegisterClassExW fails, the call still succeeds when the class exists by now.
    return ::RegisterClassExW(&wc) != 0 || ::GetClassInfoExW(nullptr, GetWindowClassName(), &wc);
}

LRESULT CALLBACK CWindowWnd::WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* self = nullptr;
    // Only WM_NCCREATE carries the `this` that Create passed as the create parameter; every later
    // message finds the object through the user data.
    if (uMsg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<LPCREATESTRUCTW>(lParam);
        self = static_cast<CWindowWnd*>(cs->lpCreateParams);
        self->m_hWnd = hWnd;
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    }
    // Messages that arrive before WM_NCCREATE, or after the destructor or WM_NCDESTROY cleared the
    // user data, have no object and get default handling.
    if (!self) return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    // Default processing runs first; the link is then cut and m_hWnd cleared before
    // OnFinalMessage, since that call may delete the object.
    if (uMsg == WM_NCDESTROY) {
        LRESULT r = ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        self->OnWindowGone();
        self->OnFinalMessage(hWnd);
        return r;
    }
    return self->HandleMessage(uMsg, wParam, lParam);
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x,
                        int y, int cx, int cy) {
    // A second Create on an object whose window still exists is refused.
    if (m_hWnd) return nullptr;
    if (!RegisterWindowClass()) return nullptr;
    m_dwStyle = dwStyle;
    m_dwExStyle = dwExStyle;
    // Nothing of this object may be touched once the call returns null: a window that failed
    // after WM_NCCREATE has had its final message, and OnFinalMessage may have deleted us
    // (WM_NCDESTROY already cleared m_hWnd).
    return ::CreateWindowExW(dwExStyle, GetWindowClassName(), pstrName, dwStyle, x, y, cx, cy,
                             hwndParent, nullptr, nullptr, this);
}

HWND CWindowWnd::CreateDuiWindow(HWND hwndParent, LPCTSTR pstrWindowName, DWORD dwStyle, DWORD dwExStyle) {
    return Create(hwndParent, pstrWindowName, dwStyle, dwExStyle, 0, 0, 0, 0);
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
    if (!m_hWnd) return;
    ::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

bool CWindowWnd::IsVisible() const { return m_hWnd && ::IsWindowVisible(m_hWnd); }

UINT CWindowWnd::ShowModal() {
    // Without a window there is nothing to wait for, so the result is the same as a window that
    // went without Close.
    if (!m_hWnd) return IDCANCEL;
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (!owner) owner = ::GetParent(m_hWnd);
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    if (owner) ::EnableWindow(owner, FALSE);
    UINT result = IDCANCEL;
    // Only locals are used once messages are dispatched: the window's final message may delete
    // this object, and m_hWnd is cleared by then.
    HWND self = m_hWnd;
    MSG msg{};
    while (::IsWindow(self)) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT and -1 on error; both end the loop and give IDCANCEL.
        if (got <= 0) {
            // The outer loop must see the quit message too.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Read before dispatch because msg may be reused; for a Close-posted WM_CLOSE, wParam is
        // the code that becomes the result.
        const bool closing = msg.hwnd == self && msg.message == WM_CLOSE;
        const auto code = static_cast<UINT>(msg.wParam);
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        // A refused close leaves the window, and the owner disabled, as they were.
        if (closing && !::IsWindow(self)) result = code;
    }
    if (owner) {
        ::EnableWindow(owner, TRUE);
        ::SetFocus(owner);
    }
    return result;
}

void CWindowWnd::Close(UINT nRet) {
    if (m_hWnd) ::PostMessageW(m_hWnd, WM_CLOSE, static_cast<WPARAM>(nRet), 0);
}

void CWindowWnd::CenterWindow() {
    if (!m_hWnd) return;
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    // The full primary screen serves as the work area when the monitor's information cannot be
    // read.
    RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor)) work = monitor.rcWork;
    RECT area = work;
    HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (!owner) owner = ::GetParent(m_hWnd);
    // A hidden owner is not a useful reference, so the window centres on the work area instead.
    if (owner && ::IsWindowVisible(owner)) ::GetWindowRect(owner, &area);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // E.g. an owner spanning x 100..500 and a 200-wide window give x = 100 + (400 - 200) / 2 =
    // 200.
    int x = area.left + ((area.right - area.left) - w) / 2;
    int y = area.top + ((area.bottom - area.top) - h) / 2;
    // Centred on an owner near the screen's edge (or one larger than the screen), the window is
    // moved back into the work area; a window larger than the area keeps its top left corner in it.
    x = std::max<int>(work.left, std::min<int>(x, work.right - w));
    // E.g. a centred x of -200 in a work area 0..1920 with w = 200 becomes max(0, min(-200, 1720))
    // = 0.
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - h));
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT nRes) { m_nIcon = nRes; }

void CWindowWnd::ResizeClient(int cx, int cy) {
    if (!m_hWnd) return;
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    // A negative size keeps that dimension of the current client area.
    if (cx < 0) cx = rc.right - rc.left;
    if (cy < 0) cy = rc.bottom - rc.top;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT CWindowWnd::GetWindowRect() const {
    RECT rc{0, 0, 0, 0};
    if (m_hWnd) ::GetWindowRect(m_hWnd, &rc);
    return rc;
}

void CWindowWnd::SetTopmost(bool bTopmost) {
    // The flag is kept in m_dwExStyle even before the window exists; the window's z-order changes
    // only when there is one.
    if (bTopmost) m_dwExStyle |= duistyle::kExTopmost;
    else m_dwExStyle &= ~duistyle::kExTopmost;
    if (m_hWnd)
        ::SetWindowPos(m_hWnd, bTopmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // With no window, nothing is sent and the result is 0.
    return m_hWnd ? ::SendMessageW(m_hWnd, uMsg, wParam, lParam) : 0;
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return m_hWnd ? ::PostMessageW(m_hWnd, uMsg, wParam, lParam) : 0;
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

// ---------------------------------------------------------------------------------------------

WindowImplBase::~WindowImplBase() {
    // The host refers to m_pm, which dies before the CWindowWnd part.
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }
    // Runs whether or not a window ever existed, so the host never outlives m_pm.
    m_pm.ReleaseHost();
}

// Removes what OnCreate registered with m_pm, and its timers and host, so the manager keeps no
// reference to a window that is gone.
void WindowImplBase::OnWindowGone() {
    m_pm.RemovePreMessageFilter(this);
    m_pm.RemoveNotifier(this);
    m_pm.RemoveAllTimers();
    m_pm.ReleaseHost();
}

void WindowImplBase::OnFinalMessage(HWND) {}

void WindowImplBase::Notify(TNotifyUI& msg) { NotifyPump(msg); }

void WindowImplBase::OnClick(TNotifyUI& msg) {
    // A null sender yields an empty name, which matches neither button.
    CDuiString name = msg.pSender ? msg.pSender->GetName() : CDuiString();
    if (name == CDuiString(L"closebtn")) {
        Close(IDCANCEL);
    } else if (name == CDuiString(L"minbtn")) {
        ::ShowWindow(m_hWnd, SW_MINIMIZE);
    }
}

LPCTSTR WindowImplBase::QueryControlText(LPCTSTR, LPCTSTR) { return nullptr; }

LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
    // Only Escape is offered to ResponseDefaultKeyEvent; every other message passes with bHandled
    // untouched.
    if (uMsg == WM_KEYDOWN && wParam == duikey::kVkEscape) {
        LRESULT r = ResponseDefaultKeyEvent(wParam);
        if (r) bHandled = true;
        return r;
    }
    return 0;
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam) {
    // Escape is taken (so no control acts on it) but closes nothing: a window that wants
    // Escape to close it overrides this.
    return wParam == duikey::kVkEscape ? TRUE : FALSE;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM lParam, bool& bHandled) {
    bHandled = true;
    m_pm.AddPreMessageFilter(this);
    CDialogBuilder builder;
    // The builder creates the control tree inside m_pm, asking this object for custom controls and
    // text through its callback interfaces.
    CControlUI* root = builder.Create(GetSkinFile().GetData(), nullptr, this, &m_pm);
    if (!root) {
        m_sBuildError = builder.GetLastErrorMessage();
        OutputDebugStringW((L"skin: " + m_sBuildError.Str()).c_str());
        // Returning -1 from WM_CREATE makes window creation fail, so Create returns null and
        // GetLastBuildError tells why.
        return -1;
    }
    m_pm.AttachDialog(root);
    m_pm.AddNotifier(this);

    // The skin's size applies when the caller gave none.
    auto* cs = reinterpret_cast<LPCREATESTRUCTW>(lParam);
    int cx = cs ? cs->cx : 0, cy = cs ? cs->cy : 0;
    SIZE init = m_pm.GetInitSize();
    // The skin's size is used only when the caller's size is missing and the skin gives both
    // dimensions; e.g. cx 0 with a skin of 400x300 resizes the window to 400x300 scaled by the DPI
    // object.
    if ((cx <= 0 || cy <= 0) && init.cx > 0 && init.cy > 0) {
        cx = m_pm.GetDPIObj()->Scale(init.cx);
        cy = m_pm.GetDPIObj()->Scale(init.cy);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Bound once sized, so the host starts with the window's size.
    m_pm.Init(m_hWnd, GetWindowClassName());
    // InitWindow runs after the layout and host are in place, so it can look up controls.
    InitWindow();
    return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;  // the default procedure destroys the window
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;  // the paint manager resizes the host and relays out
    return 0;
}

LRESULT WindowImplBase::OnTimer(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // Reported handled so the paint manager never sees WM_SYSCOMMAND; the default procedure still
    // acts on it.
    bHandled = true;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

LRESULT WindowImplBase::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    bHandled = false;
    // Only WM_TIMER is forwarded, so OnTimer is reached through this path alone.
    if (uMsg == WM_TIMER) return OnTimer(uMsg, wParam, lParam, bHandled);
    return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT lRes = 0;
    bool bHandled = true;
    switch (uMsg) {
    case WM_CREATE: lRes = OnCreate(uMsg, wParam, lParam, bHandled); break;
    case WM_CLOSE: lRes = OnClose(uMsg, wParam, lParam, bHandled); break;
    case WM_DESTROY: lRes = OnDestroy(uMsg, wParam, lParam, bHandled); break;
    case WM_SIZE: lRes = OnSize(uMsg, wParam, lParam, bHandled); break;
    case WM_SYSCOMMAND: lRes = OnSysCommand(uMsg, wParam, lParam, bHandled); break;
    // Messages without a dedicated handler still go to HandleCustomMessage and then the paint
    // manager.
    default: bHandled = false; break;
    }
    if (bHandled) return lRes;
    lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    if (bHandled) return lRes;
    // The pre-filters include this window's MessageHandler, added in OnCreate, so Escape is taken
    // here before any control sees it.
    if (m_pm.PreMessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    // Whatever no stage handled gets the default window procedure.
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}
