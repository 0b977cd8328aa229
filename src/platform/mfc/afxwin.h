// The few MFC classes the firmware updater uses, on the win32 layer, drawn with the dui
// toolkit: an application object, modal dialogs built from templates in dialog units, the
// dialog items it binds (push button, progress bar, multi-line edit used as a log), the system
// menu, string and icon resources, and message maps written as plain virtual handlers.
//
// Threads: a dialog and its items belong to the thread that runs DoModal. Their members must be
// called on that thread only (other threads post to the dialog's window); a call from another
// thread is refused and reported on the trace output.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/window.h"
#include "platform/win32/wintypes.h"

class CControlUI;
class CPaintManagerUI;
class CUIHostOffscreen;

// ---- resources -----------------------------------------------------------------------------

// Strings and icons of the program, by id. The program registers its table at start-up.
void AfxSetStringResource(UINT id, const std::wstring& text);
HICON AfxLoadIcon(UINT id);

class CString : public std::wstring {
public:
    using std::wstring::wstring;
    CString() = default;
    CString(const std::wstring& text) : std::wstring(text) {}
    // The string resource `id`; FALSE (and empty) when there is none.
    BOOL LoadString(UINT id);
    BOOL IsEmpty() const { return empty(); }
    operator LPCWSTR() const { return c_str(); }
};

// ---- dialog templates ----------------------------------------------------------------------

enum class DlgItemKind { GroupBox, Static, Progress, Edit, PushButton, DefPushButton, Icon };

struct DlgItemTemplate {
    DlgItemKind kind;
    int id;  // -1: none
    std::wstring text;
    int x, y, cx, cy;  // dialog units
};

struct DlgTemplate {
    int cx, cy;  // dialog units
    std::wstring caption;
    DWORD style;
    DWORD exStyle;
    std::wstring fontName;
    int fontSize;
    std::vector<DlgItemTemplate> items;
};

// Dialog units to pixels for "MS Shell Dlg" 9 at 96 DPI: base units 6 x 13 pixels, a unit is a
// quarter of the width and an eighth of the height.
inline int DluToPixelsX(int x) { return x * 6 / 4; }
inline int DluToPixelsY(int y) { return y * 13 / 8; }

// Templates by resource id; the program registers its own.
void AfxSetDialogTemplate(UINT id, DlgTemplate dialogTemplate);
const DlgTemplate* AfxGetDialogTemplate(UINT id);

// ---- windows -------------------------------------------------------------------------------

class CDialog;

class CMenu {
public:
    struct Item {
        UINT flags;
        UINT_PTR id;
        std::wstring text;
    };
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr);
    const std::vector<Item>& Items() const { return m_items; }

private:
    std::vector<Item> m_items;
};
#define MF_STRING 0x0000u
#define MF_SEPARATOR 0x0800u

// A window, or an item of a dialog (items are toolkit controls, not windows of their own).
class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    void SetWindowText(LPCWSTR text);
    CString GetWindowText() const;
    int GetWindowTextLength() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL IsIconic() const;
    HICON SetIcon(HICON icon, BOOL big);
    HICON GetIcon(BOOL big) const;
    CMenu* GetSystemMenu(BOOL revert);
    int GetDlgCtrlID() const { return m_id; }
    // The toolkit control of a dialog item (null for a window).
    CControlUI* GetControl() const { return m_control; }

    HWND m_hWnd = nullptr;

protected:
    friend class CDialog;
    friend void DDX_Control(class CDataExchange*, int, CWnd&);
    // On the owner thread? Reports a call from elsewhere.
    bool OnOwnerThread(const char* what) const;

    CControlUI* m_control = nullptr;
    CDialog* m_dialog = nullptr;
    int m_id = -1;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    CMenu m_systemMenu;
};

class CButton : public CWnd {};

class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper);
    int SetPos(int pos);
    int GetPos() const;
};

// A multi-line edit box: text with CR LF line ends, a selection, and the caret at its end.
class CEdit : public CWnd {
public:
    // start -1 removes the selection; end -1 is the end of the text.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE);
    void GetSel(int& start, int& end) const;
};

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};
// Binds a member to the dialog item `id`.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// A modal dialog from a registered template. Message map entries are the virtual handlers
// below; OnCommand routes button clicks (BN_CLICKED) to OnButtonClicked.
class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the window, runs OnInitDialog and a modal loop until EndDialog; returns its code
    // (-1 when the window cannot be made).
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // The off-screen surface the dialog is drawn on (also how tests press its buttons).
    CUIHostOffscreen* GetHost() const { return m_host.get(); }
    CPaintManagerUI* GetPaintManager() const { return m_pm.get(); }
    // Pixel rectangle of an item in the client area.
    RECT GetItemRect(int id) const;
    CControlUI* GetItemControl(int id) const;
    DWORD OwnerThreadId() const { return m_ownerThread; }

protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* dx) { (void)dx; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual void OnTimer(UINT_PTR id) { (void)id; }
    virtual void OnPaint();
    virtual HCURSOR OnQueryDragIcon() { return nullptr; }
    virtual void OnButtonClicked(int id);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnDestroy() {}
    // Every other message: return TRUE with *result set when handled.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    bool BuildItems(const DlgTemplate& dialogTemplate);

    UINT m_templateId;
    CWnd* m_parent;
    std::unique_ptr<CPaintManagerUI> m_pm;
    std::unique_ptr<CUIHostOffscreen> m_host;
    struct Notifier;
    std::unique_ptr<Notifier> m_notifier;
    std::map<int, CControlUI*> m_items;
    DWORD m_ownerThread = 0;
    bool m_ended = false;
    INT_PTR m_result = 0;
};

// ---- application ---------------------------------------------------------------------------

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    virtual int Run();
    CWnd* m_pMainWnd = nullptr;

protected:
    void SetRegistryKey(LPCWSTR key) { (void)key; }
    void OnHelp() {}
};

class CWinAppEx : public CWinApp {
public:
    explicit CWinAppEx(BOOL resourceSmartUpdate = FALSE) : m_bResourceSmartUpdate(resourceSmartUpdate) {}
    BOOL m_bResourceSmartUpdate;
};

CWinApp* AfxGetApp();
// The program's entry: InitInstance, then Run when it returned TRUE; the exit code.
int AfxWinMain();
BOOL AfxEnableControlContainer();

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
#define ICC_WIN95_CLASSES 0x000000FFu
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

#ifndef BN_CLICKED
#define BN_CLICKED 0
#endif
#ifndef WS_EX_STATICEDGE
#define WS_EX_STATICEDGE 0x00020000L
#endif
#ifndef SWP_NOSENDCHANGING
#define SWP_NOSENDCHANGING 0x0400
#endif
#define ICON_BIG 1
#define ICON_SMALL 0
