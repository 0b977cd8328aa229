// CControlUI: the base of every control. A control has a position in its parent, attributes
// set from skins (SetAttribute), paints itself in DoPaint and reacts to events in DoEvent.
//
// Ownership: a container owns its children; a control is destroyed by its parent (or by the
// paint manager for the root). Destroying a control clears every reference the paint manager
// holds to it (focus, hover, capture, timers, queued notifications).
//
// Sizes, paddings and positions given to setters are 96-DPI values; the control scales them
// with its manager's DPI (GetFixedWidth returns the scaled value, as layouts need).
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/dui/CDuiString.h"
#include "platform/dui/UIManager.h"

class CContainerUI;

class CControlUI {
    // The layout pass settles flags that no container's placement reaches.
    friend class CPaintManagerUI;

public:
    CControlUI();
    virtual ~CControlUI();

    // Every control alive in the process, so that work arriving from other threads (timers
    // armed by workers) never reaches a destroyed one. IsLive requires LiveLock() held.
    static std::mutex& LiveLock();
    static bool IsLive(const CControlUI* p);
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // ---- identity ----
    virtual CDuiString GetName() const;
    virtual void SetName(LPCTSTR pstrName);
    // Class name ("Control", "Button"...).
    virtual LPCTSTR GetClass() const;
    // Returns this object viewed as the named interface (the class name without "UI"), or null.
    virtual LPVOID GetInterface(LPCTSTR pstrName);
    virtual UINT GetControlFlags() const;
    virtual bool Activate();
    virtual CPaintManagerUI* GetManager() const;
    virtual void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true);
    virtual CControlUI* GetParent() const;

    // ---- text ----
    // With resource text on, the text is a language text id and GetText returns its text in
    // the current language (CResourceManager), or the id itself when there is none.
    virtual CDuiString GetText() const;
    virtual void SetText(LPCTSTR pstrText);
    bool IsResourceText() const { return m_bResourceText; }
    void SetResourceText(bool bResource);
    // The text as set (the id when resource text is on).
    const CDuiString& GetTextRaw() const { return m_sText; }

    // ---- colours and images ----
    UICOLOR GetBkColor() const { return m_dwBackColor; }
    void SetBkColor(UICOLOR dwBackColor);
    UICOLOR GetBkColor2() const { return m_dwBackColor2; }
    void SetBkColor2(UICOLOR dwBackColor);
    UICOLOR GetBorderColor() const { return m_dwBorderColor; }
    void SetBorderColor(UICOLOR dwBorderColor);
    UICOLOR GetFocusBorderColor() const { return m_dwFocusBorderColor; }
    void SetFocusBorderColor(UICOLOR dwBorderColor);
    int GetBorderSize() const;
    void SetBorderSize(int nSize);
    SIZE GetBorderRound() const;
    void SetBorderRound(SIZE cxyRound);
    LPCTSTR GetBkImage() const { return m_sBkImage.GetData(); }
    void SetBkImage(LPCTSTR pStrImage);
    LPCTSTR GetForeImage() const { return m_sForeImage.GetData(); }
    void SetForeImage(LPCTSTR pStrImage);
    // Draws an image string into this control's rectangle (see CRenderEngine::DrawImageString).
    bool DrawImage(HDC hDC, LPCTSTR pStrImage, LPCTSTR pStrModify = nullptr);

    // ---- position and size ----
    virtual const RECT& GetPos() const;
    // Sets the rectangle in window pixels (layouts call this).
    virtual void SetPos(RECT rc, bool bNeedInvalidate = true);
    // Moves the control and its subtree by a pixel offset.
    virtual void Move(SIZE szOffset, bool bNeedInvalidate = true);
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    virtual int GetX() const;
    virtual int GetY() const;
    virtual RECT GetPadding() const;
    virtual void SetPadding(RECT rcPadding);
    // Position of a float control relative to its parent's top-left (96 DPI).
    virtual SIZE GetFixedXY() const;
    virtual void SetFixedXY(SIZE szXY);
    virtual int GetFixedWidth() const;
    virtual void SetFixedWidth(int cx);
    virtual int GetFixedHeight() const;
    virtual void SetFixedHeight(int cy);
    virtual int GetMinWidth() const;
    virtual void SetMinWidth(int cx);
    virtual int GetMaxWidth() const;
    virtual void SetMaxWidth(int cx);
    virtual int GetMinHeight() const;
    virtual void SetMinHeight(int cy);
    virtual int GetMaxHeight() const;
    virtual void SetMaxHeight(int cy);
    // Sizes from the text/images when true (labels, buttons).
    bool IsAutoWidth() const { return m_bAutoWidth; }
    void SetAutoWidth(bool b);
    bool IsAutoHeight() const { return m_bAutoHeight; }
    void SetAutoHeight(bool b);

    // ---- tooltip ----
    virtual CDuiString GetToolTip() const;
    virtual void SetToolTip(LPCTSTR pstrText);
    // A tooltip made of a title and a text, shown instead of the plain tooltip when set.
    void SetUserToolTitle(LPCTSTR pstrTitle);
    CDuiString GetUserToolTitle() const { return m_sUserToolTitle; }
    void SetUserToolText(LPCTSTR pstrText);
    CDuiString GetUserToolText() const { return m_sUserToolText; }

    // ---- user data ----
    virtual const CDuiString& GetUserData() const;
    virtual void SetUserData(LPCTSTR pstrText);
    virtual UINT_PTR GetTag() const;
    virtual void SetTag(UINT_PTR pTag);
    // Name of the notify pump ("virtual window") this control's notifications go to.
    CDuiString GetVirtualWnd() const;
    void SetVirtualWnd(LPCTSTR pstrValue);

    // ---- state ----
    virtual bool IsVisible() const;
    virtual void SetVisible(bool bVisible = true);
    // Visibility imposed by an invisible ancestor or an unselected tab page.
    virtual void SetInternVisible(bool bVisible = true);
    // False when this control or any container holding it is disabled.
    virtual bool IsEnabled() const;
    // Sets the control's own flag; disabling ends focus, hover and a press inside it.
    virtual void SetEnabled(bool bEnable = true);
    virtual bool IsMouseEnabled() const;
    virtual void SetMouseEnabled(bool bEnable = true);
    virtual bool IsKeyboardEnabled() const;
    virtual void SetKeyboardEnabled(bool bEnable = true);
    virtual bool IsFocused() const;
    virtual void SetFocus();
    virtual bool IsFloat() const;
    virtual void SetFloat(bool bFloat = true);
    // With the context menu on, a right click sends "menu".
    bool IsContextMenuUsed() const { return m_bMenuUsed; }
    void SetContextMenuUsed(bool bMenuUsed) { m_bMenuUsed = bMenuUsed; }
    // UISTATE_* bits.
    UINT GetState() const { return m_uButtonState; }
    void SetState(UINT uState) { m_uButtonState = uState; }

    // ---- tree search ----
    virtual CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags);

    // ---- update ----
    void Invalidate();
    bool IsUpdateNeeded() const;
    // This control needs a new layout (its parent relays it out).
    void NeedUpdate();
    void NeedParentUpdate();

    // ---- life cycle and events ----
    virtual void Init();
    virtual void DoInit();
    // Delivers an event to the control's event hooks (OnEvent) and then DoEvent.
    virtual void Event(TEventUI& event);
    virtual void DoEvent(TEventUI& event);
    // Hooks run before DoEvent/notifiers; returning false from an event hook stops delivery.
    std::vector<std::function<bool(TEventUI&)>> OnEvent;
    std::vector<std::function<bool(TNotifyUI&)>> OnNotify;

    // ---- attributes ----
    // Sets one attribute by its skin name. Unknown names are ignored (kept as custom
    // attributes); bad values are ignored and reported by the dialog builder.
    virtual void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue);
    // Applies `name="value" name2="value2"` (double or single quotes).
    CControlUI* ApplyAttributeList(LPCTSTR pstrList);
    // Any attribute the control did not know, as given.
    CDuiString GetCustomAttribute(LPCTSTR pstrName) const;

    // ---- layout and painting ----
    // Preferred size given the room available (pixels).
    virtual SIZE EstimateSize(SIZE szAvailable);
    // Paints into hDC the part of the control inside rcPaint. Returns false to stop painting
    // of later siblings (not used by the toolkit's own controls).
    virtual bool DoPaint(HDC hDC, const RECT& rcPaint);
    virtual void PaintBkColor(HDC hDC);
    virtual void PaintBkImage(HDC hDC);
    virtual void PaintStatusImage(HDC hDC);
    virtual void PaintText(HDC hDC);
    virtual void PaintBorder(HDC hDC);

protected:
    // Scaled by the manager's DPI (identity without a manager).
    int Scale(int v) const;
    RECT Scale(RECT rc) const;

    CPaintManagerUI* m_pManager = nullptr;
    CControlUI* m_pParent = nullptr;
    CDuiString m_sName;
    CDuiString m_sText;
    CDuiString m_sToolTip;
    CDuiString m_sUserToolTitle;
    CDuiString m_sUserToolText;
    CDuiString m_sUserData;
    CDuiString m_sVirtualWnd;
    CDuiString m_sBkImage;
    CDuiString m_sForeImage;
    UINT_PTR m_pTag = 0;
    bool m_bUpdateNeeded = true;
    bool m_bVisible = true;
    bool m_bInternVisible = true;
    bool m_bEnabled = true;
    bool m_bMouseEnabled = true;
    bool m_bKeyboardEnabled = true;
    bool m_bFocused = false;
    bool m_bFloat = false;
    bool m_bResourceText = false;
    bool m_bAutoWidth = false;
    bool m_bAutoHeight = false;
    bool m_bInited = false;
    bool m_bMenuUsed = false;
    RECT m_rcItem{0, 0, 0, 0};
    RECT m_rcPadding{0, 0, 0, 0};  // 96 DPI
    SIZE m_cXY{0, 0};              // 96 DPI
    SIZE m_cxyFixed{0, 0};         // 96 DPI
    SIZE m_cxyMin{0, 0};
    SIZE m_cxyMax{9999, 9999};
    RECT m_rcPaint{0, 0, 0, 0};
    UICOLOR m_dwBackColor = 0;
    UICOLOR m_dwBackColor2 = 0;
    UICOLOR m_dwBorderColor = 0;
    UICOLOR m_dwFocusBorderColor = 0;
    int m_nBorderSize = 0;
    SIZE m_cxyBorderRound{0, 0};
    UINT m_uButtonState = 0;
    std::vector<std::pair<CDuiString, CDuiString>> m_customAttrs;
};

// Attribute value parsing shared by controls (skin syntax: see docs/skin.md).
namespace duiattr {
// "true"/"false" (also "1"/"0"); false for anything else.
bool ParseBool(LPCTSTR v);
// "#AARRGGBB", "#RRGGBB" (opaque), "0xAARRGGBB". False for anything else.
bool ParseColor(LPCTSTR v, UICOLOR* out);
// "l,t,r,b"; missing values are 0. False when not a number list.
bool ParseRect(LPCTSTR v, RECT* out);
// "cx,cy".
bool ParseSize(LPCTSTR v, SIZE* out);
// A decimal integer (with sign). False for anything else.
bool ParseInt(LPCTSTR v, int* out);
// DT_* flags from a text style list ("center", "vcenter", "singleline", "endellipsis"...).
UINT ParseTextStyle(LPCTSTR v, UINT current);
}  // namespace duiattr
