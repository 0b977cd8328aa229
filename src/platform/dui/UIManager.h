// CPaintManagerUI: the control tree of one window, its input routing, notifications, timers,
// fonts, images, default colours, styles and DPI. Also TNotifyUI, TEventUI, INotifyUI,
// IMessageFilterUI and CDPI.
//
// Threading: a paint manager and its controls belong to the UI thread that created them.
// SetTimer/KillTimer may be called from any thread (the timer fires on the UI thread);
// SendNotify with bAsync=true may be called from any thread (the notification is delivered on
// the UI thread). Everything else: UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/dui/CDuiString.h"
#include "platform/dui/UIDefine.h"
#include "platform/dui/UIHost.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

class CControlUI;
class CPaintManagerUI;

// One notification: what happened (sType), to whom (pSender) and its arguments.
struct TNotifyUI {
    CDuiString sType;
    CDuiString sVirtualWnd;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{0, 0};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// One input or timer event delivered to a control's DoEvent.
struct TEventUI {
    int Type = 0;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse{0, 0};
    TCHAR chKey = 0;
    WORD wKeyState = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Receives the notifications of a window (CPaintManagerUI::AddNotifier).
class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};

// Sees every message of a window before the paint manager (AddMessageFilter). Setting bHandled
// stops further processing; the returned value is the message's result.
class IMessageFilterUI {
public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

// Translates windows-independent 96-DPI sizes of skins into pixels.
class CDPI {
public:
    // Accepted DPI values; any other value is taken as 96.
    static bool IsSupportedDPI(int dpi);
    int GetDPI() const { return m_nDPI; }
    // Percent of 96 DPI (100, 125, 150...).
    int GetScale() const { return m_nDPI * 100 / 96; }
    // Sets the DPI; an unsupported value gives 96. Returns the DPI now in effect.
    int SetDPI(int dpi);
    int Scale(int value) const;
    void Scale(RECT* rc) const;
    void Scale(POINT* pt) const;
    void Scale(SIZE* sz) const;
    int ScaleBack(int value) const;

private:
    int m_nDPI = 96;
};

// A font of the font table. Sizes are in pixels at 96 DPI; painting scales them.
struct TFontInfo {
    CDuiString sFontName;
    int iSize = 12;
    bool bBold = false;
    bool bUnderline = false;
    bool bItalic = false;
};

// A loaded image. The surface is owned by the paint manager's image cache.
struct TImageInfo {
    cairo_surface_t* surface = nullptr;
    int nX = 0;
    int nY = 0;
    bool bAlpha = true;
    DWORD dwMask = 0;
    CDuiString sResType;
};

typedef CControlUI* (*FINDCONTROLPROC)(CControlUI*, LPVOID);

class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // Binds the manager to its window and names it. With a window and no host yet, the host
    // factory makes the window's host (see UIHostFactory), which the manager then owns.
    void Init(HWND hWnd, LPCTSTR pstrName = nullptr);
    static void SetHostFactory(UIHostFactory factory);
    // Destroys the host the manager owns (the window is going away).
    void ReleaseHost();
    HWND GetPaintWindow() const;
    LPCTSTR GetName() const { return m_sName.GetData(); }

    // The host that shows this window (not owned; detach with nullptr before destroying it).
    // Timers armed before a host is attached are armed when it attaches.
    void SetHost(IUIHost* host);
    IUIHost* GetHost() const { return m_pHost; }

    // ---- process-wide resources ----
    static void SetInstance(HINSTANCE hInst);
    static HINSTANCE GetInstance();
    // Folder of the program, ending with a separator.
    static CDuiString GetInstancePath();
    // Folder of the skin files, ending with a separator ("" until set: then the program folder).
    static void SetResourcePath(LPCTSTR pStrPath);
    static const CDuiString& GetResourcePath();
    // 1: files in the resource folder (the only type this toolkit has).
    static void SetResourceType(int type);
    static int GetResourceType();
    // Runs the thread's message loop until a quit message (needs the win32 message layer).
    static void MessageLoop();
    // Records handed to callers through a message's wParam (menu command records) are made by
    // NewPtr and freed by the receiver with DeletePtr. DeletePtr ignores null and pointers
    // NewPtr did not make.
    template <class T, class... Args>
    static T* NewPtr(Args&&... args) {
        T* p = new T(std::forward<Args>(args)...);
        RegisterPtr(p, [](void* q) { delete static_cast<T*>(q); });
        return p;
    }
    static void DeletePtr(void* ptr);
    // Sets the DPI of every paint manager of the process.
    static void SetAllDPI(int dpi);
    // Lays out and repaints every window of the process (after a language switch).
    static void RelayoutAll();
    // Adds every font file of a folder (".ttf", ".otf", ".ttc") to the process's fonts.
    // Returns the number of files added.
    static int AddFontFolder(LPCTSTR folder);

    // ---- control tree ----
    // Takes ownership of the root; any earlier root is destroyed.
    bool AttachDialog(CControlUI* pControl);
    // Sets the manager on a subtree and initialises it (DoInit, name registration).
    bool InitControls(CControlUI* pControl, CControlUI* pParent = nullptr);
    // Forgets every reference to a control about to be destroyed (focus, hover, capture,
    // timers, name map, queued notifications).
    void ReapObjects(CControlUI* pControl);
    // A control or container was disabled: focus, hover and a press inside it end (the
    // controls get their kill-focus, leave and button-up), so nothing in it stays live.
    void ReleaseDisabled(CControlUI* pControl);
    CControlUI* GetRoot() const { return m_pRoot; }
    // The control with this name in the window (first registered wins), or null.
    CControlUI* FindControl(LPCTSTR pstrName) const;
    // The topmost enabled, visible control under a point (client pixels), or null.
    CControlUI* FindControl(POINT pt) const;
    CControlUI* FindSubControlByPoint(CControlUI* pParent, POINT pt) const;
    CControlUI* FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const;
    CControlUI* FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass, int iIndex = 0);
    std::vector<CControlUI*> FindSubControlsByClass(CControlUI* pParent, LPCTSTR pstrClass);
    // Name registration (done by InitControls; controls renamed later re-register).
    void RegisterName(CControlUI* pControl);
    void UnregisterName(CControlUI* pControl);

    // ---- notifications ----
    bool AddNotifier(INotifyUI* pControl);
    bool RemoveNotifier(INotifyUI* pControl);
    // Delivers to the sender's own notifier hooks and then to every notifier, in the order
    // they were added. bAsync: queued and delivered on the UI thread (callable from any thread).
    void SendNotify(TNotifyUI& Msg, bool bAsync = false);
    void SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam = 0,
                    LPARAM lParam = 0, bool bAsync = false);
    // Runs queued asynchronous work; the host calls it after PostWake.
    void ProcessPosted();

    bool AddMessageFilter(IMessageFilterUI* pFilter);
    bool RemoveMessageFilter(IMessageFilterUI* pFilter);
    bool AddPreMessageFilter(IMessageFilterUI* pFilter);
    bool RemovePreMessageFilter(IMessageFilterUI* pFilter);

    // ---- timers (any thread) ----
    // Arms a repeating timer of a control; each expiry delivers UIEVENT_TIMER with wParam = id
    // to the control on the UI thread. Re-arming an armed timer restarts it with the new period.
    bool SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse);
    bool KillTimer(CControlUI* pControl, UINT nTimerID);
    void KillTimer(CControlUI* pControl);
    void RemoveAllTimers();
    bool HasTimers() const;

    // ---- focus, capture, hover ----
    CControlUI* GetFocus() const { return m_pFocus; }
    // Moves the keyboard focus: the control losing it gets UIEVENT_KILLFOCUS and then sends
    // "killfocus"; the control gaining it gets UIEVENT_SETFOCUS and then sends "setfocus".
    // The manager sends these two notifications; controls do not send them themselves.
    // Invisible or disabled controls do not take the focus.
    void SetFocus(CControlUI* pControl);
    void SetFocusNeeded(CControlUI* pControl);
    bool IsCaptured() const { return m_bMouseCapture; }
    void SetCapture();
    void ReleaseCapture();
    CControlUI* GetHover() const { return m_pEventHover; }
    // Tooltip of the control under the mouse ("" when none). The host shows it (ShowToolTip)
    // when the pointer has rested on the control (kMouseHover); it goes when the pointer
    // leaves the control or the window, on a button press, a wheel step or a key press.
    CDuiString GetHoverToolTip() const;
    bool IsToolTipShown() const { return m_bToolTipShown; }
    bool SetNextTabControl(bool bForward = true);

    // ---- layout and painting ----
    void NeedUpdate() { m_bUpdateNeeded = true; }
    bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
    void Invalidate();
    void Invalidate(const RECT& rcItem);
    // Lays out the tree when needed (size from the host, else the init size).
    void UpdateLayout();
    // Paints the rectangle rcPaint of the window into a cairo context whose origin is the
    // window's client origin.
    void Paint(cairo_t* cr, const RECT& rcPaint);
    SIZE GetClientSize() const;
    SIZE GetInitSize() const { return m_szInitWindowSize; }
    void SetInitSize(int cx, int cy);
    RECT GetCaptionRect() const { return m_rcCaption; }
    void SetCaptionRect(const RECT& rc) { m_rcCaption = rc; }
    RECT GetSizeBox() const { return m_rcSizeBox; }
    void SetSizeBox(const RECT& rc) { m_rcSizeBox = rc; }
    SIZE GetRoundCorner() const { return m_szRoundCorner; }
    void SetRoundCorner(int cx, int cy) { m_szRoundCorner = SIZE{cx, cy}; }
    SIZE GetMinInfo() const { return m_szMinWindow; }
    void SetMinInfo(int cx, int cy) { m_szMinWindow = SIZE{cx, cy}; }
    SIZE GetMaxInfo() const { return m_szMaxWindow; }
    void SetMaxInfo(int cx, int cy) { m_szMaxWindow = SIZE{cx, cy}; }
    void SetWindowAttribute(LPCTSTR pstrName, LPCTSTR pstrValue);

    // ---- DPI ----
    CDPI* GetDPIObj() { return &m_dpi; }
    int GetDPI() const { return m_dpi.GetDPI(); }
    // Sets the DPI (unsupported values give 96), rescales and relays out.
    void SetDPI(int dpi);
    // Drops cached images so they are loaded again for the current DPI, and relays out.
    void ResetDPIAssets();

    // ---- fonts ----
    // Adds (or replaces) font `id`. Shared fonts belong to every manager of the process.
    TFontInfo* AddFont(int id, LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline,
                       bool bItalic, bool bShared = false);
    void SetDefaultFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline,
                        bool bItalic, bool bShared = false);
    // Font `id`, looked up among this manager's fonts, then the shared ones, else the default.
    TFontInfo* GetFontInfo(int id);
    TFontInfo* GetDefaultFontInfo();
    // Removes the shared fonts (bShared) or this manager's own fonts.
    void RemoveAllFonts(bool bShared = false);
    // Changes every font's size in a manager when its DPI changes: sizes stay 96-DPI values
    // and are scaled at paint time, so nothing needs rebuilding.

    // ---- default colours ----
    UICOLOR GetDefaultFontColor() const { return m_dwDefaultFontColor; }
    void SetDefaultFontColor(UICOLOR c) { m_dwDefaultFontColor = c; }
    UICOLOR GetDefaultDisabledColor() const { return m_dwDefaultDisabledColor; }
    void SetDefaultDisabledColor(UICOLOR c) { m_dwDefaultDisabledColor = c; }
    UICOLOR GetDefaultLinkFontColor() const { return m_dwDefaultLinkFontColor; }
    void SetDefaultLinkFontColor(UICOLOR c) { m_dwDefaultLinkFontColor = c; }
    UICOLOR GetDefaultSelectedBkColor() const { return m_dwDefaultSelectedBkColor; }
    void SetDefaultSelectedBkColor(UICOLOR c) { m_dwDefaultSelectedBkColor = c; }

    // ---- images ----
    // Loads (once, then cached) an image of the resource folder; null when it cannot be read.
    const TImageInfo* GetImageEx(LPCTSTR bitmap, LPCTSTR type = nullptr, DWORD mask = 0);
    void RemoveAllImages();

    // ---- styles (named attribute lists) and per-class default attributes ----
    void AddStyle(LPCTSTR pName, LPCTSTR pStyle, bool bShared = false);
    LPCTSTR GetStyle(LPCTSTR pName) const;
    void AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pStrControlAttrList,
                                 bool bShared = false);
    LPCTSTR GetDefaultAttributeList(LPCTSTR pStrControlName) const;

    // ---- messages ----
    // Routes a window message to filters, controls and notifiers. Returns true when handled.
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    // Destroys a control removed from the tree once the current event or notification
    // dispatch is over (at once when none runs).
    void AddDelayedCleanup(CControlUI* pControl);
    // Delivers an event to a control (guards against the control dying during delivery).
    void SendEvent(CControlUI* pControl, TEventUI& event);
    // Milliseconds clock used for event timestamps (injectable for tests).
    static void SetClock(std::function<DWORD()> clock);
    static DWORD Now();

private:
    static void RegisterPtr(void* p, void (*deleter)(void*));
    struct TimerInfo {
        CControlUI* control;
        UINT id;      // the control's id
        UINT hostId;  // id given to the host
        UINT elapse;
    };
    struct Posted {
        TNotifyUI msg;
        bool alive;
    };
    void ArmHostTimer(const TimerInfo& t);
    // True when the id was one of this manager's timers.
    bool DispatchTimer(UINT hostId);
    void SetHover(CControlUI* pNew, POINT pt);
    void HideToolTip();
    void OnMouseEvent(int type, WPARAM wParam, LPARAM lParam);
    void DeliverNotify(TNotifyUI& msg);
    LPCTSTR FindStyleList(const std::map<std::wstring, std::wstring>& own,
                          const std::map<std::wstring, std::wstring>& shared,
                          LPCTSTR name) const;

    HWND m_hWndPaint = nullptr;
    CDuiString m_sName;
    IUIHost* m_pHost = nullptr;
    std::unique_ptr<IUIHost> m_ownedHost;
    CControlUI* m_pRoot = nullptr;
    CControlUI* m_pFocus = nullptr;
    CControlUI* m_pEventHover = nullptr;
    CControlUI* m_pEventClick = nullptr;
    CControlUI* m_pEventKey = nullptr;
    bool m_bMouseCapture = false;
    bool m_bToolTipShown = false;
    static void SettleUnplacedControls(CControlUI* root);
    bool m_bUpdateNeeded = true;
    bool m_bFirstLayout = true;
    bool m_bFocusNeeded = false;
    POINT m_ptLastMousePos{-1, -1};
    SIZE m_szInitWindowSize{0, 0};
    SIZE m_szLaidOut{-1, -1};
    RECT m_rcCaption{0, 0, 0, 0};
    RECT m_rcSizeBox{0, 0, 0, 0};
    SIZE m_szRoundCorner{0, 0};
    SIZE m_szMinWindow{0, 0};
    SIZE m_szMaxWindow{0, 0};
    CDPI m_dpi;

    int m_nDispatchDepth = 0;
    std::vector<CControlUI*> m_aDelayedCleanup;
    std::vector<INotifyUI*> m_aNotifiers;
    std::vector<IMessageFilterUI*> m_aMessageFilters;
    std::vector<IMessageFilterUI*> m_aPreMessageFilters;
    std::multimap<std::wstring, CControlUI*> m_mNameHash;

    mutable std::mutex m_timerLock;  // guards m_aTimers and m_posted
    std::vector<TimerInfo> m_aTimers;
    UINT m_nextHostTimerId = 0x1000;
    std::vector<TNotifyUI> m_posted;

    std::map<int, TFontInfo> m_fonts;
    TFontInfo m_defaultFont;
    bool m_bOwnDefaultFont = false;
    UICOLOR m_dwDefaultFontColor = 0xFF000000;
    UICOLOR m_dwDefaultDisabledColor = 0xFFA7A6AA;
    UICOLOR m_dwDefaultLinkFontColor = 0xFF0000FF;
    UICOLOR m_dwDefaultSelectedBkColor = 0xFFBAE4FF;

    std::map<std::wstring, TImageInfo> m_images;
    std::map<std::wstring, std::wstring> m_styles;
    std::map<std::wstring, std::wstring> m_defaultAttrs;
};
