// CWindowWnd and WindowImplBase: skinned top-level windows.
//
// A WindowImplBase subclass names its skin (GetSkinFile), its window class
// (GetWindowClassName), reacts to notifications (Notify, or a notify map) and to other
// messages (HandleCustomMessage). Create builds the layout from the skin, attaches a host
// (made by the host factory: the X11 host when installed and a display is there, else the
// off-screen host), calls InitWindow, and sends "windowinit" on the first layout.
//
// Window messages go through HandleMessage: WindowImplBase's own handlers, then
// HandleCustomMessage, then the paint manager. WM_SYSCOMMAND goes to OnSysCommand, whose default
// carries the command out (SC_CLOSE becomes WM_CLOSE). WM_TIMER reaches the window once: through
// HandleCustomMessage, whose default hands it to OnTimer.
#pragma once

#include <functional>
#include <memory>

#include "platform/dui/UIDlgBuilder.h"
#include "platform/dui/UIManager.h"
#include "platform/dui/UINotifyPump.h"
#include "platform/dui/UIResourceManager.h"
#include "platform/win32/window.h"

// Window styles the toolkit understands (the Windows values).
namespace duistyle {
constexpr DWORD kPopup = 0x80000000u;
constexpr DWORD kChild = 0x40000000u;
constexpr DWORD kVisible = 0x10000000u;
constexpr DWORD kExTopmost = 0x00000008u;
constexpr DWORD kExToolWindow = 0x00000080u;
constexpr DWORD kExAppWindow = 0x00040000u;
}  // namespace duistyle


class CWindowWnd;

// A window of the win32 layer with a C++ object behind it: messages of the window reach
// HandleMessage on the window's thread. Windows are created and destroyed on their UI thread.
class CWindowWnd {
public:
    CWindowWnd();
    virtual ~CWindowWnd();

    HWND GetHWND() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    virtual LPCTSTR GetWindowClassName() const = 0;
    virtual LPCTSTR GetSuperClassName() const { return nullptr; }
    virtual UINT GetClassStyle() const { return 0; }

    // Creates the window (size in pixels; 0 takes the skin's size). Returns its handle, or
    // null on failure (for a WindowImplBase: the layout could not be built, see
    // GetLastBuildError).
    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x = 0,
                int y = 0, int cx = 0, int cy = 0);
    HWND CreateDuiWindow(HWND hwndParent, LPCTSTR pstrWindowName, DWORD dwStyle = 0,
                         DWORD dwExStyle = 0);
    void ShowWindow(bool bShow = true, bool bTakeFocus = true);
    bool IsVisible() const;
    // Shows the window, disables its owner and runs a nested message loop until the window is
    // gone; returns the code given to the Close that destroyed it (IDCANCEL when it went
    // otherwise). The owner stays disabled while the window refuses to close. A quit message
    // ends the loop too (it is posted again for the outer loop) and gives IDCANCEL.
    UINT ShowModal();
    // Closes the window: posts WM_CLOSE with nRet as wParam (the ShowModal result).
    void Close(UINT nRet = IDOK);
    // Centres on the owner window, or on the work area without one; the window is kept inside
    // the work area.
    void CenterWindow();
    void SetIcon(UINT nRes);
    UINT GetIcon() const { return m_nIcon; }
    void ResizeClient(int cx = -1, int cy = -1);
    RECT GetWindowRect() const;
    DWORD GetStyle() const { return m_dwStyle; }
    DWORD GetExStyle() const { return m_dwExStyle; }
    bool IsToolWindow() const { return (m_dwExStyle & duistyle::kExToolWindow) != 0; }
    bool IsTopmost() const { return (m_dwExStyle & duistyle::kExTopmost) != 0; }
    void SetTopmost(bool bTopmost);

    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The window is gone (after WM_NCDESTROY); last chance for the object to delete itself.
    virtual void OnFinalMessage(HWND hWnd);

    // The host showing this window (null before Create and after destruction).
    IUIHost* GetHost() { CPaintManagerUI* pm = GetPaintManager(); return pm ? pm->GetHost() : nullptr; }

protected:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    bool RegisterWindowClass();
    // Called when WM_NCDESTROY arrives, before OnFinalMessage.
    virtual void OnWindowGone() {}
    // The paint manager of the window, if it has one.
    virtual CPaintManagerUI* GetPaintManager() { return nullptr; }

    HWND m_hWnd = nullptr;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    UINT m_nIcon = 0;
};

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback,
                       public IQueryControlText {
public:
    WindowImplBase() = default;
    ~WindowImplBase() override;

    virtual void InitWindow() {}
    void OnFinalMessage(HWND hWnd) override;
    // Default: hands the notification to the notify map (and virtual windows), nothing more.
    void Notify(TNotifyUI& msg) override;
    // Caption behaviour a notify map may route clicks to: "closebtn" closes the window with
    // IDCANCEL, "minbtn" minimises it. Not called unless a map names it.
    virtual void OnClick(TNotifyUI& msg);

    // The skin layout: a name of res.xml or a file relative to the resource folder.
    virtual CDuiString GetSkinFile() = 0;
    virtual CDuiString GetSkinFolder() { return CDuiString(); }
    LPCTSTR GetWindowClassName() const override = 0;
    UINT GetClassStyle() const override { return 0; }

    CControlUI* CreateControl(LPCTSTR pstrClass) override { (void)pstrClass; return nullptr; }
    LPCTSTR QueryControlText(LPCTSTR lpstrId, LPCTSTR lpstrType) override;
    // IMessageFilterUI (a pre-filter of the window's manager): key-down messages go to
    // ResponseDefaultKeyEvent first; a nonzero result stops them.
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);

    virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    // WM_TIMER, called by the default HandleCustomMessage. A window that overrides
    // HandleCustomMessage either calls OnTimer itself or the base for WM_TIMER.
    virtual LRESULT OnTimer(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    // WM_SYSCOMMAND. The default runs the default window procedure (SC_CLOSE sends WM_CLOSE,
    // SC_MINIMIZE, SC_MAXIMIZE and SC_RESTORE change the show state) and reports it handled.
    virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    // Every message the handlers above did not take, WM_TIMER included. Set bHandled to stop
    // processing.
    virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // Why the layout could not be built (empty when it was).
    const CDuiString& GetLastBuildError() const { return m_sBuildError; }

    CPaintManagerUI m_pm;

protected:
    void OnWindowGone() override;
    CPaintManagerUI* GetPaintManager() override { return &m_pm; }
    CDuiString m_sBuildError;
};
