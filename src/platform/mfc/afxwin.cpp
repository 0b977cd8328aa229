#include "platform/mfc/afxwin.h"

#include <mutex>

#include "platform/dui/UIButton.h"
#include "platform/dui/UIContainer.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UILabel.h"
#include "platform/dui/UIManager.h"
#include "platform/mfc/DialogItemsUI.h"
#include "platform/win32/sync.h"
#include "platform/win32/trace.h"

namespace {

std::mutex g_resourceMutex;
std::map<UINT, std::wstring> g_strings;
std::map<UINT, DlgTemplate> g_templates;
std::map<UINT, std::unique_ptr<int>> g_icons;  // an icon is a unique address per id
CWinApp* g_app = nullptr;

constexpr wchar_t kDialogClass[] = L"#32770";

bool RegisterDialogClass(WNDPROC proc)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = kDialogClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

// ---- resources -----------------------------------------------------------------------------

void AfxSetStringResource(UINT id, const std::wstring& text)
{
    std::lock_guard lock(g_resourceMutex);
    g_strings[id] = text;
}

HICON AfxLoadIcon(UINT id)
{
    std::lock_guard lock(g_resourceMutex);
    auto& slot = g_icons[id];
    if (!slot)
        slot = std::make_unique<int>(static_cast<int>(id));
    return reinterpret_cast<HICON>(slot.get());
}

BOOL CString::LoadString(UINT id)
{
    std::lock_guard lock(g_resourceMutex);
    auto it = g_strings.find(id);
    assign(it == g_strings.end() ? std::wstring() : it->second);
    return it != g_strings.end();
}

void AfxSetDialogTemplate(UINT id, DlgTemplate dialogTemplate)
{
    std::lock_guard lock(g_resourceMutex);
    g_templates[id] = std::move(dialogTemplate);
}

const DlgTemplate* AfxGetDialogTemplate(UINT id)
{
    std::lock_guard lock(g_resourceMutex);
    auto it = g_templates.find(id);
    return it == g_templates.end() ? nullptr : &it->second;
}

// ---- CMenu ---------------------------------------------------------------------------------

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCWSTR text)
{
    m_items.push_back({flags, id, text ? text : L""});
    return TRUE;
}

// ---- CWnd ----------------------------------------------------------------------------------

bool CWnd::OnOwnerThread(const char* what) const
{
    const CDialog* owner = m_dialog ? m_dialog : dynamic_cast<const CDialog*>(this);
    if (!owner || owner->OwnerThreadId() == 0 || owner->OwnerThreadId() == GetCurrentThreadId())
        return true;
    std::string line = std::string("mfc: ") + what + " called off the dialog's thread, ignored\n";
    OutputDebugStringA(line.c_str());
    return false;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    if (!OnOwnerThread("EnableWindow"))
        return FALSE;
    if (m_control) {
        const bool wasDisabled = !m_control->IsEnabled();
        m_control->SetEnabled(enable != FALSE);
        return wasDisabled;
    }
    return m_hWnd ? ::EnableWindow(m_hWnd, enable) : FALSE;
}

BOOL CWnd::IsWindowEnabled() const
{
    if (m_control)
        return m_control->IsEnabled();
    return m_hWnd ? ::IsWindowEnabled(m_hWnd) : FALSE;
}

BOOL CWnd::ShowWindow(int command)
{
    if (!OnOwnerThread("ShowWindow"))
        return FALSE;
    if (m_control) {
        const bool was = m_control->IsVisible();
        m_control->SetVisible(command != SW_HIDE);
        return was;
    }
    return m_hWnd ? ::ShowWindow(m_hWnd, command) : FALSE;
}

BOOL CWnd::IsWindowVisible() const
{
    if (m_control)
        return m_control->IsVisible();
    return m_hWnd ? ::IsWindowVisible(m_hWnd) : FALSE;
}

void CWnd::SetWindowText(LPCWSTR text)
{
    if (!OnOwnerThread("SetWindowText"))
        return;
    if (m_control)
        m_control->SetText(text ? text : L"");
    else if (m_hWnd)
        ::SetWindowTextW(m_hWnd, text);
}

CString CWnd::GetWindowText() const
{
    if (m_control)
        return CString(m_control->GetText().GetData());
    if (!m_hWnd)
        return CString();
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(m_hWnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()))));
    return CString(text);
}

int CWnd::GetWindowTextLength() const
{
    return static_cast<int>(GetWindowText().size());
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    if (!OnOwnerThread("ModifyStyle"))
        return FALSE;
    if (m_hWnd) {
        const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
        ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>((style & ~remove) | add));
    }
    m_style = (m_style & ~remove) | add;
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT)
{
    if (!OnOwnerThread("ModifyStyleEx"))
        return FALSE;
    if (m_hWnd) {
        const LONG style = ::GetWindowLongW(m_hWnd, GWL_EXSTYLE);
        ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, static_cast<LONG>((style & ~remove) | add));
    }
    m_exStyle = (m_exStyle & ~remove) | add;
    return TRUE;
}

DWORD CWnd::GetStyle() const
{
    return m_hWnd ? static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)) : m_style;
}

DWORD CWnd::GetExStyle() const
{
    return m_hWnd ? static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)) : m_exStyle;
}

BOOL CWnd::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!OnOwnerThread("SetWindowPos") || !m_hWnd)
        return FALSE;
    return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    if (!OnOwnerThread("SetTimer") || !m_hWnd)
        return 0;
    return ::SetTimer(m_hWnd, id, elapseMs, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    if (!OnOwnerThread("KillTimer") || !m_hWnd)
        return FALSE;
    return ::KillTimer(m_hWnd, id);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_hWnd ? ::SendMessageW(m_hWnd, message, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_hWnd ? ::PostMessageW(m_hWnd, message, wParam, lParam) : FALSE;
}

BOOL CWnd::IsIconic() const
{
    return m_hWnd ? ::IsIconic(m_hWnd) : FALSE;
}

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    HICON& slot = big ? m_bigIcon : m_smallIcon;
    HICON previous = slot;
    slot = icon;
    return previous;
}

HICON CWnd::GetIcon(BOOL big) const
{
    return big ? m_bigIcon : m_smallIcon;
}

CMenu* CWnd::GetSystemMenu(BOOL revert)
{
    if (revert) {
        m_systemMenu = CMenu();
        return nullptr;
    }
    return &m_systemMenu;
}

// ---- items ---------------------------------------------------------------------------------

void CProgressCtrl::SetRange(short lower, short upper)
{
    if (!OnOwnerThread("CProgressCtrl::SetRange"))
        return;
    if (auto* bar = dynamic_cast<CProgressItemUI*>(m_control))
        bar->SetRange(lower, upper);
}

int CProgressCtrl::SetPos(int pos)
{
    if (!OnOwnerThread("CProgressCtrl::SetPos"))
        return 0;
    auto* bar = dynamic_cast<CProgressItemUI*>(m_control);
    return bar ? bar->SetValue(pos) : 0;
}

int CProgressCtrl::GetPos() const
{
    auto* bar = dynamic_cast<CProgressItemUI*>(m_control);
    return bar ? bar->GetValue() : 0;
}

void CEdit::SetSel(int start, int end, BOOL)
{
    if (!OnOwnerThread("CEdit::SetSel"))
        return;
    if (auto* edit = dynamic_cast<CEditItemUI*>(m_control))
        edit->SetSel(start, end);
}

void CEdit::ReplaceSel(LPCWSTR text, BOOL)
{
    if (!OnOwnerThread("CEdit::ReplaceSel"))
        return;
    if (auto* edit = dynamic_cast<CEditItemUI*>(m_control))
        edit->ReplaceSel(text ? text : L"");
}

void CEdit::GetSel(int& start, int& end) const
{
    start = end = 0;
    if (auto* edit = dynamic_cast<CEditItemUI*>(m_control))
        edit->GetSel(start, end);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    control.m_dialog = dx->m_pDlgWnd;
    control.m_id = id;
    control.m_control = dx->m_pDlgWnd->GetItemControl(id);
}

// ---- CDialog -------------------------------------------------------------------------------

struct CDialog::Notifier : INotifyUI {
    explicit Notifier(CDialog& dialog) : m_dialog(dialog) {}
    void Notify(TNotifyUI& msg) override
    {
        if (msg.sType != DUI_MSGTYPE_CLICK || !msg.pSender)
            return;
        const int id = static_cast<int>(msg.pSender->GetTag());
        // As a button tells its dialog: WM_COMMAND with the item id and BN_CLICKED.
        ::SendMessageW(m_dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    CDialog& m_dialog;
};

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent) {}

CDialog::~CDialog()
{
    if (m_hWnd && ::IsWindow(m_hWnd) && m_ownerThread == GetCurrentThreadId())
        ::DestroyWindow(m_hWnd);
}

bool CDialog::BuildItems(const DlgTemplate& dialogTemplate)
{
    m_pm = std::make_unique<CPaintManagerUI>();
    m_pm->Init(m_hWnd, dialogTemplate.caption.c_str());
    m_pm->SetDefaultFont(dialogTemplate.fontName.c_str(), dialogTemplate.fontSize * 96 / 72, false,
                         false, false);
    auto* root = new CContainerUI;
    root->SetBkColor(0xFFF0F0F0);
    for (const DlgItemTemplate& item : dialogTemplate.items) {
        CControlUI* control = nullptr;
        switch (item.kind) {
        case DlgItemKind::GroupBox:
            control = new CGroupBoxItemUI;
            break;
        case DlgItemKind::Static:
        case DlgItemKind::Icon: {
            auto* label = new CLabelUI;
            label->SetTextStyle(DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
            control = label;
            break;
        }
        case DlgItemKind::Progress:
            control = new CProgressItemUI;
            break;
        case DlgItemKind::Edit:
            control = new CEditItemUI;
            break;
        case DlgItemKind::PushButton:
        case DlgItemKind::DefPushButton: {
            auto* button = new CButtonUI;
            button->SetBkColor(0xFFE1E1E1);
            button->SetHotBkColor(0xFFE5F1FB);
            button->SetPushedBkColor(0xFFCCE4F7);
            button->SetBorderColor(item.kind == DlgItemKind::DefPushButton ? 0xFF0078D7 : 0xFFADADAD);
            button->SetBorderSize(1);
            button->SetTextStyle(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            control = button;
            break;
        }
        }
        control->SetText(item.text.c_str());
        control->SetFloat(true);
        control->SetFixedXY(SIZE{DluToPixelsX(item.x), DluToPixelsY(item.y)});
        control->SetFixedWidth(DluToPixelsX(item.cx));
        control->SetFixedHeight(DluToPixelsY(item.cy));
        control->SetTag(static_cast<UINT_PTR>(item.id));
        root->Add(control);
        if (item.id >= 0)
            m_items[item.id] = control;
    }
    if (!m_pm->AttachDialog(root))
        return false;
    m_notifier = std::make_unique<Notifier>(*this);
    m_pm->AddNotifier(m_notifier.get());
    m_host = std::make_unique<CUIHostOffscreen>(*m_pm, DluToPixelsX(dialogTemplate.cx),
                                                DluToPixelsY(dialogTemplate.cy));
    return true;
}

CControlUI* CDialog::GetItemControl(int id) const
{
    auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
}

RECT CDialog::GetItemRect(int id) const
{
    CControlUI* control = GetItemControl(id);
    if (!control)
        return RECT{0, 0, 0, 0};
    m_pm->UpdateLayout();
    return control->GetPos();
}

INT_PTR CDialog::DoModal()
{
    const DlgTemplate* found = AfxGetDialogTemplate(m_templateId);
    if (!found || !RegisterDialogClass(&CDialog::WindowProc))
        return -1;
    const DlgTemplate dialogTemplate = *found;
    m_ownerThread = GetCurrentThreadId();
    m_ended = false;
    m_result = 0;
    HWND parent = m_parent ? m_parent->m_hWnd : nullptr;
    HWND hwnd = ::CreateWindowExW(dialogTemplate.exStyle, kDialogClass, dialogTemplate.caption.c_str(),
                                  dialogTemplate.style & ~static_cast<DWORD>(WS_VISIBLE), 0, 0,
                                  DluToPixelsX(dialogTemplate.cx), DluToPixelsY(dialogTemplate.cy),
                                  parent, nullptr, nullptr, this);
    if (!hwnd)
        return -1;
    m_hWnd = hwnd;
    if (!BuildItems(dialogTemplate)) {
        ::DestroyWindow(hwnd);
        m_hWnd = nullptr;
        return -1;
    }
    if (parent)
        ::EnableWindow(parent, FALSE);
    OnInitDialog();
    // A dialog that hid or moved itself away while it initialised stays so.
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    const bool keptHidden = rc.right - rc.left == 0 || rc.bottom - rc.top == 0;
    if (!m_ended && (dialogTemplate.style & WS_VISIBLE) && !keptHidden)
        ::ShowWindow(m_hWnd, SW_SHOW);

    MSG msg;
    while (!m_ended) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // Leave the quit message for the outer loop.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            if (!m_ended)
                m_result = -1;
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    if (parent)
        ::EnableWindow(parent, TRUE);
    if (m_hWnd && ::IsWindow(m_hWnd))
        ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    m_host.reset();
    m_pm.reset();
    m_items.clear();
    return m_result;
}

void CDialog::EndDialog(int result)
{
    m_result = result;
    m_ended = true;
    // Wakes the modal loop if it is waiting.
    if (m_hWnd)
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnSysCommand(UINT id, LPARAM lParam)
{
    Default(WM_SYSCOMMAND, id, lParam);
}

void CDialog::OnPaint()
{
    PAINTSTRUCT ps;
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
}

void CDialog::OnButtonClicked(int id)
{
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        // A disabled button takes no click.
        CControlUI* control = GetItemControl(id);
        if (control && !control->IsEnabled())
            return TRUE;
        OnButtonClicked(id);
        return TRUE;
    }
    return FALSE;
}

BOOL CDialog::OnWndMsg(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

LRESULT CDialog::Default(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        OnCancel();
        return 0;
    }
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CALLBACK CDialog::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!dialog || dialog->m_hWnd != hwnd)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    return dialog->Dispatch(message, wParam, lParam);
}

LRESULT CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SYSCOMMAND:
        OnSysCommand(static_cast<UINT>(wParam), lParam);
        return 0;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(OnQueryDragIcon());
    case WM_COMMAND:
        if (OnCommand(wParam, lParam))
            return 0;
        break;
    case WM_CLOSE:
        OnCancel();
        return 0;
    case WM_DESTROY:
        OnDestroy();
        break;
    default: {
        LRESULT result = 0;
        if (OnWndMsg(message, wParam, lParam, &result))
            return result;
        break;
    }
    }
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// ---- application ---------------------------------------------------------------------------

CWinApp::CWinApp()
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

int CWinApp::Run()
{
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return ExitInstance();
}

CWinApp* AfxGetApp()
{
    return g_app;
}

int AfxWinMain()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}

BOOL AfxEnableControlContainer()
{
    return TRUE;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    return init != nullptr;
}
