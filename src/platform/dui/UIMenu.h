// Menus built from XML and shown at a point:
//   <Menu width="160"> <MenuElement name="exit" text="Exit" userdata=".."/> ... </Menu>
// (text may be a language text id with resourcetext="true"; checkable="true" items show and
// toggle a check mark kept in the caller's check-state map).
//
// Choosing an item posts UIMSG_MENUCLICK to the window of the paint manager given to Init, with
// wParam a MenuCmd record made by CPaintManagerUI::NewPtr: the receiver frees it with
// CPaintManagerUI::DeletePtr. The menu closes itself on a choice, on Escape and when it loses
// the focus; it deletes itself when its window is gone.
#pragma once

#include <map>

#include "platform/dui/UIList.h"
#include "platform/dui/WindowImplBase.h"

#define DUI_CTR_MENU L"Menu"
#define DUI_CTR_MENUELEMENT L"MenuElement"

// The message a menu choice arrives with (wParam: MenuCmd*, lParam 0).
constexpr UINT UIMSG_MENUCLICK = 0x0400 + 121;

struct MenuCmd {
    TCHAR szName[256];
    TCHAR szUserData[1024];
    TCHAR szText[1024];
    BOOL bChecked;
};

// Where the menu lies relative to its point.
enum MenuAlignment {
    eMenuAlignment_Left = 1 << 1,    // the left edge at the point (extends right)
    eMenuAlignment_Top = 1 << 2,     // the top edge at the point (extends down)
    eMenuAlignment_Right = 1 << 3,   // the right edge at the point (extends left)
    eMenuAlignment_Bottom = 1 << 4,  // the bottom edge at the point (extends up)
};

// The menu body: a vertical list of items.
class CMenuUI : public CListUI {
public:
    CMenuUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    SIZE EstimateSize(SIZE szAvailable) override;
};

class CMenuElementUI : public CListLabelElementUI {
public:
    CMenuElementUI();
    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    bool IsCheckable() const { return m_bCheckable; }
    bool GetChecked() const { return m_bChecked; }
    void SetChecked(bool bChecked);
    SIZE EstimateSize(SIZE szAvailable) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void DoEvent(TEventUI& event) override;
    void DrawItemText(HDC hDC, const RECT& rcItem) override;

private:
    bool m_bCheckable = false;
    bool m_bChecked = false;
};

class CMenuWnd : public WindowImplBase {
public:
    CMenuWnd();
    ~CMenuWnd() override;

    // Builds the menu from xml (a file of the resource folder, or inline XML) and shows it at
    // point (screen pixels) with the alignment flags. pOwner: an item of a parent menu (unused
    // for top-level menus). pMenuCheckInfo (optional, kept by the caller): item name -> checked.
    // Returns false (and the object deletes itself) when the menu cannot be built.
    bool Init(CMenuElementUI* pOwner, STRINGorID xml, POINT point, CPaintManagerUI* pMainPaintManager,
              std::map<CDuiString, bool>* pMenuCheckInfo = nullptr,
              DWORD dwAlignment = eMenuAlignment_Left | eMenuAlignment_Top);
    // Closes every open menu of the process.
    static void DestroyMenu();
    // The open menus (tests drive them).
    static std::vector<CMenuWnd*> GetOpenMenus();

    CPaintManagerUI* GetManager() { return &m_pm; }
    // Chooses an item by name as a click would. False when there is no such item.
    bool Choose(LPCTSTR pstrName);

    LPCTSTR GetWindowClassName() const override { return L"MenuWnd"; }
    CDuiString GetSkinFile() override { return m_sXml; }
    CControlUI* CreateControl(LPCTSTR pstrClass) override;
    void Notify(TNotifyUI& msg) override;
    void OnFinalMessage(HWND hWnd) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override;
    void InitWindow() override;

private:
    void Deliver(CMenuElementUI* item);
    void Place();

    CDuiString m_sXml;
    POINT m_ptBase{0, 0};
    DWORD m_dwAlignment = 0;
    CPaintManagerUI* m_pMainManager = nullptr;
    std::map<CDuiString, bool>* m_pCheckInfo = nullptr;
    bool m_bClosing = false;
    // Set while Init creates the window: told when a failed creation has deleted the menu.
    bool* m_pDeletedFlag = nullptr;
};

// Also under the toolkit's namespace name.
namespace DuiLib {
using ::CMenuWnd;
using ::CMenuUI;
using ::CMenuElementUI;
using ::MenuCmd;
}  // namespace DuiLib
