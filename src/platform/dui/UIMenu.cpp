/*
 * Builds and runs popup menus: CMenuUI is a list that sizes itself to its widest visible item, and
 * CMenuElementUI items can show a check mark and are chosen on button release. CMenuWnd creates
 * the popup window from XML, places it on screen, captures the mouse and closes on an outside
 * click, focus loss or Escape. A chosen item becomes a MenuCmd record made by
 * CPaintManagerUI::NewPtr and posted as UIMSG_MENUCLICK to the main window, whose receiver frees
 * it with DeletePtr. A process-wide list of open menus lets DestroyMenu close them all, and
 * m_bClosing keeps each menu from being closed or delivering twice; every CMenuWnd deletes itself
 * in OnFinalMessage.
 */
#include "platform/dui/UIMenu.h"

#include <algorithm>

#include "platform/dui/UIRender.h"
#include "platform/win32/window.h"

namespace {

// Function-local static, created on first use and shared by every CMenuWnd: the constructor adds a
// menu and the destructor removes it.
std::vector<CMenuWnd*>& OpenMenus() {
    static std::vector<CMenuWnd*> menus;
    return menus;
}

// Copies at most size - 1 characters and always terminates, so longer text is cut silently: a
// 300-character name copied into 256 slots keeps 255 characters plus the terminator.
void CopyText(TCHAR* dst, size_t size, const CDuiString& text) {
    size_t n = std::min(static_cast<size_t>(text.GetLength()), size - 1);
    std::wmemcpy(dst, text.GetData(), n);
    dst[n] = L'\0';
}

}  // namespace

CMenuUI::CMenuUI() {
    // A zero text colour lets DrawItemText fall back to the manager's default or disabled colour
    // when the row colour comes out as zero.
    m_ListInfo.dwTextColor = 0;
}

LPCTSTR CMenuUI::GetClass() const { return L"MenuUI"; }

LPVOID CMenuUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_MENU) == 0) return static_cast<CMenuUI*>(this);
    return CListUI::GetInterface(pstrName);
}

// Width is the larger of the fixed width and the widest visible item; heights add up, then the
// DPI-scaled inset is added. Example at 96 DPI: items 120x24 and 90x24, fixed width 0, inset 2 on
// each side give 124x52.
SIZE CMenuUI::EstimateSize(SIZE szAvailable) {
    int width = GetFixedWidth();
    int height = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* item = GetItemAt(i);
        if (!item->IsVisible()) continue;
        SIZE size = item->EstimateSize(szAvailable);
        width = std::max<int>(width, static_cast<int>(size.cx));
        height += size.cy;
    }
    RECT inset = GetInset();
    return SIZE{width + Scale(inset.left + inset.right), height + Scale(inset.top + inset.bottom)};
}

CMenuElementUI::CMenuElementUI() = default;

LPCTSTR CMenuElementUI::GetClass() const { return L"MenuElementUI"; }

LPVOID CMenuElementUI::GetInterface(LPCTSTR pstrName) {
    if (wcscmp(pstrName, DUI_CTR_MENUELEMENT) == 0) return static_cast<CMenuElementUI*>(this);
    return CListLabelElementUI::GetInterface(pstrName);
}

void CMenuElementUI::SetChecked(bool bChecked) {
    m_bChecked = bChecked;
    Invalidate();
}

// A fixed height overrides the estimated one, and the width is at least the text width plus
// Scale(40): 24 for the check-mark column that DrawItemText skips, the rest a right margin.
SIZE CMenuElementUI::EstimateSize(SIZE szAvailable) {
    SIZE size = CListLabelElementUI::EstimateSize(szAvailable);
    if (GetFixedHeight() > 0) size.cy = GetFixedHeight();
    if (m_pManager != nullptr) {
        TListInfoUI* info = m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr;
        SIZE text = CRenderEngine::GetTextSize(m_pManager, GetText().GetData(), info ? info->nFont : -1, DT_SINGLELINE);
        // Room for the check mark on the left and a margin on the right.
        size.cx = std::max<LONG>(size.cx, text.cx + Scale(40));
    }
    return size;
}

void CMenuElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (wcscmp(pstrName, L"checkable") == 0) m_bCheckable = duiattr::ParseBool(pstrValue);
    else if (wcscmp(pstrName, L"checked") == 0) SetChecked(duiattr::ParseBool(pstrValue));
    else CListLabelElementUI::SetAttribute(pstrName, pstrValue);
}

void CMenuElementUI::DoEvent(TEventUI& event) {
    // A menu item is chosen on release; pressing only highlights it.
    if (event.Type == UIEVENT_BUTTONDOWN || event.Type == UIEVENT_DBLCLICK) return;
    // Hovering selects the item, so the highlight follows the mouse without a press.
    if (event.Type == UIEVENT_MOUSEENTER && m_pOwner != nullptr) m_pOwner->SelectItem(m_iIndex, false, false);
    CListLabelElementUI::DoEvent(event);
}

void CMenuElementUI::DrawItemText(HDC hDC, const RECT& rcItem) {
    RECT rc = rcItem;
    // Text starts Scale(24) in; the check mark sits between Scale(8) and Scale(16), an 8-pixel
    // square at 96 DPI centred vertically on the row.
    rc.left += Scale(24);
    CDuiString text = GetText();
    TListInfoUI* info = m_pOwner != nullptr ? m_pOwner->GetListInfo() : nullptr;
    UICOLOR color = duilist::RowTextColor(this, info, m_bSelected, m_uButtonState);
    if (color == 0 && m_pManager != nullptr)
        color = IsEnabled() ? m_pManager->GetDefaultFontColor() : m_pManager->GetDefaultDisabledColor();
    if (m_bCheckable && m_bChecked) {
        const int cy = (rcItem.top + rcItem.bottom) / 2;
        RECT mark{rcItem.left + Scale(8), cy - Scale(4), rcItem.left + Scale(16), cy + Scale(4)};
        CRenderEngine::DrawColor(hDC, mark, color);
    }
    if (!text.IsEmpty())
        CRenderEngine::DrawText(hDC, m_pManager, rc, text.GetData(), color, info ? info->nFont : -1,
                                DT_SINGLELINE | DT_VCENTER | DT_LEFT);
}

CMenuWnd::CMenuWnd() { OpenMenus().push_back(this); }

CMenuWnd::~CMenuWnd() {
    auto& menus = OpenMenus();
    menus.erase(std::remove(menus.begin(), menus.end(), this), menus.end());
}

// Returns a copy, so callers may close menus while walking the result.
std::vector<CMenuWnd*> CMenuWnd::GetOpenMenus() { return OpenMenus(); }

void CMenuWnd::DestroyMenu() {
    // Works on a copy because Close can destroy a menu, whose destructor erases it from the shared
    // list; menus already closing are skipped.
    std::vector<CMenuWnd*> menus = OpenMenus();
    for (CMenuWnd* menu : menus) {
        if (!menu->m_bClosing) {
            menu->m_bClosing = true;
            menu->Close(0);
        }
    }
}

bool CMenuWnd::Init(CMenuElementUI*, STRINGorID xml, POINT point, CPaintManagerUI* pMainPaintManager,
                    std::map<CDuiString, bool>* pMenuCheckInfo, DWORD dwAlignment) {
    m_sXml = xml.m_lpstr != nullptr ? xml.m_lpstr : L"";
    m_ptBase = point;
    m_dwAlignment = dwAlignment;
    m_pMainManager = pMainPaintManager;
    m_pCheckInfo = pMenuCheckInfo;
    HWND owner = pMainPaintManager != nullptr ? pMainPaintManager->GetPaintWindow() : nullptr;
    // OnFinalMessage sets this local through m_pDeletedFlag if the window dies during Create; the
    // pointer is cleared right after, before the local goes out of scope. After a false return the
    // menu no longer exists, so callers must not touch it.
    bool deleted = false;
    m_pDeletedFlag = &deleted;
    if (Create(owner, L"menu", duistyle::kPopup, duistyle::kExToolWindow | duistyle::kExTopmost, point.x, point.y, 1,
               1) == nullptr) {
        // A window that failed in its creation has already deleted us (OnFinalMessage); one
        // that never came to be has not.
        if (!deleted) delete this;
        return false;
    }
    m_pDeletedFlag = nullptr;
    // Sized and placed once the window exists: its creation reports the creation size last.
    Place();
    ShowWindow(true);
    // Every click goes to the menu while it is open, so a click elsewhere can close it.
    if (IUIHost* host = m_pm.GetHost()) host->SetCapture(true);
    // Focusing the root lets Escape and the kill-focus message reach this menu.
    if (CControlUI* root = m_pm.GetRoot()) root->SetFocus();
    return true;
}

CControlUI* CMenuWnd::CreateControl(LPCTSTR pstrClass) {
    if (wcscmp(pstrClass, DUI_CTR_MENU) == 0) return new CMenuUI;
    if (wcscmp(pstrClass, DUI_CTR_MENUELEMENT) == 0) return new CMenuElementUI;
    return nullptr;
}

// Restores check states from the caller's map by item name; only direct checkable children of the
// root menu whose names are in the map change.
void CMenuWnd::InitWindow() {
    CControlUI* root = m_pm.GetRoot();
    if (root == nullptr) return;
    auto* menu = static_cast<CMenuUI*>(root->GetInterface(DUI_CTR_MENU));
    if (menu != nullptr && m_pCheckInfo != nullptr) {
        for (int i = 0; i < menu->GetCount(); ++i) {
            auto* item = static_cast<CMenuElementUI*>(menu->GetItemAt(i)->GetInterface(DUI_CTR_MENUELEMENT));
            if (item == nullptr || !item->IsCheckable()) continue;
            auto it = m_pCheckInfo->find(item->GetName());
            if (it != m_pCheckInfo->end()) item->SetChecked(it->second);
        }
    }
}

// Size is at least 40x10. Right alignment ends the menu at the base point: base x 500 and width
// 150 give x 350. Clamping then keeps it inside screenW: x 1850 with width 150 on a 1920-wide
// screen becomes 1770, and a menu wider than the screen goes to 0.
void CMenuWnd::Place() {
    CControlUI* root = m_pm.GetRoot();
    if (root == nullptr) return;
    SIZE size = root->EstimateSize(SIZE{9999, 9999});
    size.cx = std::max<LONG>(size.cx, 40);
    size.cy = std::max<LONG>(size.cy, 10);
    int x = (m_dwAlignment & eMenuAlignment_Right) ? m_ptBase.x - size.cx : m_ptBase.x;
    int y = (m_dwAlignment & eMenuAlignment_Bottom) ? m_ptBase.y - size.cy : m_ptBase.y;
    // Keep the whole menu on the screen.
    const int screenW = GetSystemMetrics(0);
    const int screenH = GetSystemMetrics(1);
    x = std::clamp<int>(x, 0, std::max<int>(0, screenW - size.cx));
    y = std::clamp<int>(y, 0, std::max<int>(0, screenH - size.cy));
    // Resizing first lets the following move use SWP_NOSIZE without undoing the new size.
    ResizeClient(size.cx, size.cy);
    ::SetWindowPos(GetHWND(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Chooses an item by name as if clicked; returns false for an unknown name, a control that is not
// a menu element, or a disabled item.
bool CMenuWnd::Choose(LPCTSTR pstrName) {
    CControlUI* c = m_pm.FindControl(pstrName);
    auto* item = c != nullptr ? static_cast<CMenuElementUI*>(c->GetInterface(DUI_CTR_MENUELEMENT)) : nullptr;
    if (item == nullptr || !item->IsEnabled()) return false;
    Deliver(item);
    return true;
}

// The early return stops a second delivery once closing has begun. A checkable item toggles and
// writes its new state back to the map, so the next menu built from it shows it.
void CMenuWnd::Deliver(CMenuElementUI* item) {
    if (m_bClosing) return;
    if (item->IsCheckable()) {
        item->SetChecked(!item->GetChecked());
        if (m_pCheckInfo != nullptr) (*m_pCheckInfo)[item->GetName()] = item->GetChecked();
    }
    auto* cmd = CPaintManagerUI::NewPtr<MenuCmd>();
    CopyText(cmd->szName, 256, item->GetName());
    CopyText(cmd->szUserData, 1024, item->GetUserData());
    CopyText(cmd->szText, 1024, item->GetText());
    cmd->bChecked = item->GetChecked() ? TRUE : FALSE;
    HWND target = m_pMainManager != nullptr ? m_pMainManager->GetPaintWindow() : nullptr;
    // When there is no target window or the post fails, the record is freed here; otherwise the
    // receiver owns it.
    if (target == nullptr || !::PostMessageW(target, UIMSG_MENUCLICK, reinterpret_cast<WPARAM>(cmd), 0)) {
        CPaintManagerUI::DeletePtr(cmd);
    }
    m_bClosing = true;
    Close(0);
}

void CMenuWnd::Notify(TNotifyUI& msg) {
    // Clicks and activations of enabled elements deliver; everything else, including disabled
    // items, goes to the base handler.
    if ((msg.sType == DUI_MSGTYPE_ITEMCLICK || msg.sType == DUI_MSGTYPE_ITEMACTIVATE) && msg.pSender != nullptr) {
        auto* item = static_cast<CMenuElementUI*>(msg.pSender->GetInterface(DUI_CTR_MENUELEMENT));
        if (item != nullptr && item->IsEnabled()) {
            Deliver(item);
            return;
        }
    }
    WindowImplBase::Notify(msg);
}

LRESULT CMenuWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // A menu goes away when the user turns to something else.
    if ((uMsg == duimsg::kLButtonDown || uMsg == duimsg::kRButtonDown) && !m_bClosing) {
        // Coordinates are read as signed, so a click left of or above the window is negative and
        // counts as outside; the capture set in Init routes such clicks here.
        const int x = static_cast<SHORT>(LOWORD(lParam));
        const int y = static_cast<SHORT>(HIWORD(lParam));
        RECT rc{};
        ::GetClientRect(GetHWND(), &rc);
        if (x < rc.left || y < rc.top || x >= rc.right || y >= rc.bottom) {
            m_bClosing = true;
            Close(0);
            bHandled = true;
            return 0;
        }
    }
    // Losing the focus, for example to another window, closes the menu.
    if (uMsg == duimsg::kKillFocus && !m_bClosing) {
        m_bClosing = true;
        Close(0);
        bHandled = true;
        return 0;
    }
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

LRESULT CMenuWnd::ResponseDefaultKeyEvent(WPARAM wParam) {
    // Returning TRUE marks Escape as handled; other keys pass on with FALSE.
    if (wParam == duikey::kVkEscape && !m_bClosing) {
        m_bClosing = true;
        Close(0);
        return TRUE;
    }
    return FALSE;
}

void CMenuWnd::OnFinalMessage(HWND hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    // Tells an Init still inside Create that the object is gone; after the delete no member may be
    // used.
    if (m_pDeletedFlag) *m_pDeletedFlag = true;
    delete this;
}
