/*
 * Implements CPaintManagerUI, the per-window hub that owns a control tree. It turns window
 * messages into TEventUI events for controls, delivers TNotifyUI notifications to hooks and
 * notifiers, and drives layout and cairo painting through an IUIHost. Process-wide state lives in
 * one lazily built Globals object: the manager list, shared fonts, styles and attributes,
 * registered pointers, the clock and the host factory. Event, notification, focus, layout and
 * paint paths raise m_nDispatchDepth, so controls removed meanwhile are parked and deleted only
 * when the depth falls back to zero. Timers and posted notifications sit under m_timerLock so
 * other threads can set timers or post, while delivery runs on the UI thread.
 */
#include "platform/dui/UIManager.h"

#include <cairo.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>

#include "platform/dui/UIControl.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIRender.h"
#include "platform/dui/UIResourceManager.h"
#include "platform/dui/UIUtil.h"
#include "platform/win32/window.h"

namespace {

// One instance for the process, built on first use by G(). The fonts, styles and default
// attributes stored here are the shared variants every manager falls back to after its own. The
// mutex is also taken around those shared maps, while instance, resource path, clock and host
// factory are read and written without it.
struct Globals {
    std::mutex lock;  // guards managers and ptrs
    HINSTANCE instance = nullptr;
    CDuiString resourcePath;
    int resourceType = 1;
    std::vector<CPaintManagerUI*> managers;
    std::map<int, TFontInfo> sharedFonts;
    TFontInfo sharedDefaultFont;
    // Tells whether sharedDefaultFont was ever set; GetDefaultFontInfo ignores sharedDefaultFont
    // while this is false.
    bool hasSharedDefaultFont = false;
    std::map<std::wstring, std::wstring> sharedStyles;
    std::map<std::wstring, std::wstring> sharedDefaultAttrs;
    // Maps each pointer handed to RegisterPtr to the function DeletePtr uses to free it.
    std::map<void*, void (*)(void*)> ptrs;
    // When set, replaces the steady clock for every timestamp Now() returns.
    std::function<DWORD()> clock;
    // Consulted by Init before it falls back to an offscreen host.
    UIHostFactory hostFactory;
};

// A function-local static, so it is built on the first call and shared by every manager in the
// process.
Globals& G() {
    static Globals g;
    return g;
}

// Casting each 16-bit half to SHORT keeps negative coordinates, so a low word of 0xFFFF gives x =
// -1 rather than 65535.
POINT PointFromLParam(LPARAM l) {
    return POINT{static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))};
}

CControlUI* FindByPoint(CControlUI* c, LPVOID data) {
    // Containers call this for themselves only when no child took the point.
    return (c->IsMouseEnabled() && UIPtInRect(c->GetPos(), *static_cast<POINT*>(data))) ? c : nullptr;
}

// Matches when the control's name equals the string passed as data.
CControlUI* FindByName(CControlUI* c, LPVOID data) {
    return c->GetName() == CDuiString(static_cast<LPCTSTR>(data)) ? c : nullptr;
}

// Carries a class search through FindControl's LPVOID argument. With all set, every match is
// appended; otherwise index counts matches down to the one to return.
struct ClassQuery {
    std::wstring cls;
    int index;
    std::vector<CControlUI*>* all;
};

CControlUI* FindByClass(CControlUI* c, LPVOID data) {
    auto* q = static_cast<ClassQuery*>(data);
    if (!duiutil::EqualNoCase(c->GetClass(), q->cls.c_str())) return nullptr;
    if (q->all) {
        q->all->push_back(c);
        return nullptr;
    }
    // The post-decrement picks the match at zero-based position index in visit order. With index
    // 2, the first two matches see 2 and 1, and the third sees 0 and is returned. A negative index
    // never reaches 0, so nothing is found.
    return q->index-- == 0 ? c : nullptr;
}

// Always returns nullptr, so FindControl never stops early and every visited control lands in the
// vector.
CControlUI* Collect(CControlUI* c, LPVOID data) {
    static_cast<std::vector<CControlUI*>*>(data)->push_back(c);
    return nullptr;
}

// Larger than any screen; a skin's size beyond it would overflow the text engine's units.
constexpr int kLargestFontSize = 1000;

// Clamps the size: 0 or a negative size becomes 12, 1500 becomes kLargestFontSize (1000), and 14
// stays 14.
TFontInfo MakeFont(LPCTSTR face, int size, bool bold, bool underline, bool italic) {
    TFontInfo f;
    f.sFontName = face;
    f.iSize = size > 0 ? std::min(size, kLargestFontSize) : 12;
    f.bBold = bold;
    f.bUnderline = underline;
    f.bItalic = italic;
    return f;
}

// Notifier and filter lists hold each listener once.
template <class T>
bool AddOnce(std::vector<T*>& list, T* p) {
    // A null listener, or one already present, is refused and reported as false, so callers can
    // tell a fresh registration from a repeat.
    if (!p || std::find(list.begin(), list.end(), p) != list.end()) return false;
    list.push_back(p);
    return true;
}

template <class T>
bool RemoveOne(std::vector<T*>& list, T* p) {
    // Removes only the first occurrence; since AddOnce never stores duplicates, that is the only
    // one.
    auto it = std::find(list.begin(), list.end(), p);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CDPI

bool CDPI::IsSupportedDPI(int dpi) {
    // Only these seven densities, in steps of 24 from 48 to 192, are accepted.
    switch (dpi) {
    case 48: case 72: case 96: case 120: case 144: case 168: case 192:
        return true;
    default:
        return false;
    }
}

int CDPI::SetDPI(int dpi) {
    // Any other value falls back to 96, and the caller gets back the value actually in effect; for
    // example, SetDPI(100) returns 96.
    m_nDPI = IsSupportedDPI(dpi) ? dpi : 96;
    return m_nDPI;
}

int CDPI::Scale(int value) const {
    // 96 is the identity density, so values pass through untouched.
    if (m_nDPI == 96) return value;
    // Round half away from zero so that scaling is symmetric for negative offsets.
    long long v = static_cast<long long>(value) * m_nDPI;
    // Worked at 144 DPI: 5 becomes 720, and (720 + 48) / 96 = 8, which is 7.5 rounded up; -5
    // mirrors to -8. The product is 64-bit, so large coordinates cannot overflow.
    return static_cast<int>(v >= 0 ? (v + 48) / 96 : -((-v + 48) / 96));
}

// The inverse of Scale, rounding with half the current density. At 144 DPI, 8 gives 768, and (768
// + 72) / 144 = 5, so a value scaled up from 5 comes back as 5.
int CDPI::ScaleBack(int value) const {
    if (m_nDPI == 96) return value;
    long long v = static_cast<long long>(value) * 96;
    long long h = m_nDPI / 2;
    return static_cast<int>(v >= 0 ? (v + h) / m_nDPI : -((-v + h) / m_nDPI));
}

// Each edge is scaled as a coordinate on its own. At 144 DPI, left 1 and right 4 become 2 and 6
// (width 4), while a width of 3 scaled alone gives 5.
void CDPI::Scale(RECT* rc) const {
    rc->left = Scale(rc->left);
    rc->top = Scale(rc->top);
    rc->right = Scale(rc->right);
    rc->bottom = Scale(rc->bottom);
}

void CDPI::Scale(POINT* pt) const {
    pt->x = Scale(pt->x);
    pt->y = Scale(pt->y);
}

void CDPI::Scale(SIZE* sz) const {
    sz->cx = Scale(sz->cx);
    sz->cy = Scale(sz->cy);
}

// ---------------------------------------------------------------------------------------------

CPaintManagerUI::CPaintManagerUI() {
    // Every manager starts with a size-12 default font with no face name, until SetDefaultFont or
    // a shared default replaces it.
    m_defaultFont = MakeFont(L"", 12, false, false, false);
    std::lock_guard<std::mutex> g(G().lock);
    // Registration makes this manager reachable by SetAllDPI and RelayoutAll; the destructor
    // removes it.
    G().managers.push_back(this);
}

// Unregisters first, so process-wide walks no longer pick this manager up. Timers are disarmed
// while the host still exists, and then the host goes. The root pointer is cleared before the tree
// is deleted, and finally parked controls and cached image surfaces are freed.
CPaintManagerUI::~CPaintManagerUI() {
    {
        std::lock_guard<std::mutex> g(G().lock);
        auto& v = G().managers;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    RemoveAllTimers();
    ReleaseHost();
    CControlUI* root = m_pRoot;
    m_pRoot = nullptr;
    delete root;
    for (CControlUI* c : m_aDelayedCleanup) delete c;
    m_aDelayedCleanup.clear();
    RemoveAllImages();
}

// Name and window are stored even when no host is built. A host is created only once: with a null
// window or an existing host, the call stops here.
void CPaintManagerUI::Init(HWND hWnd, LPCTSTR pstrName) {
    m_hWndPaint = hWnd;
    m_sName = pstrName;
    if (!hWnd || m_pHost) return;
    std::unique_ptr<IUIHost> host;
    // A registered factory may supply the host; a null result falls back to the offscreen host.
    if (G().hostFactory) host = G().hostFactory(hWnd, *this);
    if (!host) {
        RECT rc{};
        ::GetClientRect(hWnd, &rc);
        // Sized to the client area but never below 1x1, so a window whose client area is still 0
        // wide gets a 1-pixel surface.
        auto off = std::make_unique<CUIHostOffscreen>(*this, std::max<LONG>(1, rc.right - rc.left),
                                                      std::max<LONG>(1, rc.bottom - rc.top));
        // Messages raised by the offscreen host are sent synchronously back to the window.
        off->SetMessageSink([hWnd](UINT m, WPARAM w, LPARAM l) { return ::SendMessageW(hWnd, m, w, l); });
        off->UseWindowTimers(hWnd);
        host = std::move(off);
    }
    // The manager owns the host it built; ReleaseHost or the destructor frees it.
    m_ownedHost = std::move(host);
    SetHost(m_ownedHost.get());
}

// Affects only Init calls made after it, in any manager.
void CPaintManagerUI::SetHostFactory(UIHostFactory factory) { G().hostFactory = std::move(factory); }

// A host attached from outside through SetHost is left alone. Only the owned host is detached
// (when it is current) and destroyed.
void CPaintManagerUI::ReleaseHost() {
    if (!m_ownedHost) return;
    if (m_pHost == m_ownedHost.get()) SetHost(nullptr);
    m_ownedHost.reset();
}

// An explicit window from Init wins; otherwise this returns the host's window, or null when there
// is no host.
HWND CPaintManagerUI::GetPaintWindow() const {
    if (m_hWndPaint) return m_hWndPaint;
    return m_pHost ? m_pHost->GetHWND() : nullptr;
}

// Timers are copied under m_timerLock and re-armed on the new host outside it, so timers set
// before any host existed start running once one is attached. Layout is then marked dirty and the
// whole surface invalidated with a rectangle larger than any client area. Passing null only
// detaches.
void CPaintManagerUI::SetHost(IUIHost* host) {
    std::vector<TimerInfo> timers;
    {
        std::lock_guard<std::mutex> g(m_timerLock);
        m_pHost = host;
        timers = m_aTimers;
    }
    if (host) {
        for (auto& t : timers) host->ArmTimer(t.hostId, t.elapse);
        NeedUpdate();
        host->Invalidate(RECT{0, 0, INT_MAX / 2, INT_MAX / 2});
    }
}

// ---- process-wide ----

void CPaintManagerUI::SetInstance(HINSTANCE hInst) { G().instance = hInst; }
HINSTANCE CPaintManagerUI::GetInstance() { return G().instance; }

// Reads the executable's path through /proc/self/exe. readlink adds no terminator, so only the n
// bytes it returns are used. The result is the directory with a trailing slash (/opt/app/bin/tool
// gives /opt/app/bin/), or ./ when the link cannot be read or holds no slash.
CDuiString CPaintManagerUI::GetInstancePath() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return CDuiString(L"./");
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    path = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    return CDuiString(duiutil::FromUtf8(path).c_str());
}

// Normalises to forward slashes and one trailing slash, so skin\main becomes skin/main/. A null or
// empty path stays empty.
void CPaintManagerUI::SetResourcePath(LPCTSTR pStrPath) {
    std::wstring p = pStrPath ? pStrPath : L"";
    for (auto& c : p)
        if (c == L'\\') c = L'/';
    if (!p.empty() && p.back() != L'/') p += L'/';
    G().resourcePath = p.c_str();
}

const CDuiString& CPaintManagerUI::GetResourcePath() { return G().resourcePath; }
void CPaintManagerUI::SetResourceType(int type) { G().resourceType = type; }
int CPaintManagerUI::GetResourceType() { return G().resourceType; }

// Runs until GetMessageW returns 0 on quit, or -1 on error.
void CPaintManagerUI::MessageLoop() {
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Registering the same pointer again replaces its deleter.
void CPaintManagerUI::RegisterPtr(void* p, void (*deleter)(void*)) {
    std::lock_guard<std::mutex> g(G().lock);
    G().ptrs[p] = deleter;
}

// Unregistered pointers are ignored. The entry is erased under the global lock, but the deleter
// runs after the lock is released. A deleter may therefore call RegisterPtr or DeletePtr without
// deadlocking on the non-recursive mutex, and each registration is deleted at most once.
void CPaintManagerUI::DeletePtr(void* ptr) {
    if (!ptr) return;
    void (*deleter)(void*) = nullptr;
    {
        std::lock_guard<std::mutex> g(G().lock);
        auto it = G().ptrs.find(ptr);
        if (it == G().ptrs.end()) return;
        deleter = it->second;
        G().ptrs.erase(it);
    }
    deleter(ptr);
}

// The manager list is copied under the lock and the managers are updated outside it, so SetDPI
// work never runs with the global lock held.
void CPaintManagerUI::SetAllDPI(int dpi) {
    std::vector<CPaintManagerUI*> all;
    {
        std::lock_guard<std::mutex> g(G().lock);
        all = G().managers;
    }
    for (CPaintManagerUI* pm : all) pm->SetDPI(dpi);
}

// Nothing is laid out here. Each manager is only marked dirty and invalidated, and UpdateLayout
// does the work on its next Paint.
void CPaintManagerUI::RelayoutAll() {
    std::vector<CPaintManagerUI*> all;
    {
        std::lock_guard<std::mutex> g(G().lock);
        all = G().managers;
    }
    for (CPaintManagerUI* pm : all) {
        pm->m_bUpdateNeeded = true;
        pm->Invalidate();
    }
}

// Finds the folder case-insensitively and loads every .ttf, .otf and .ttc file in it, with the
// extension checked in any case. Returns how many files the render engine accepted.
int CPaintManagerUI::AddFontFolder(LPCTSTR folder) {
    std::string dir = duiutil::FindFileNoCase(duiutil::ToUtf8(folder));
    if (dir.empty()) return 0;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    std::vector<std::string> files;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        std::string lower = n;
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The length check skips a name that is only the extension, such as .ttf.
        if (lower.size() > 4 && (lower.ends_with(".ttf") || lower.ends_with(".otf") || lower.ends_with(".ttc")))
            files.push_back(dir + "/" + n);
    }
    ::closedir(d);
    // Sorting gives a fixed load order, since readdir returns entries in no set order.
    std::sort(files.begin(), files.end());
    int added = 0;
    for (auto& f : files)
        if (CRenderEngine::AddFontFile(duiutil::FromUtf8(f).c_str())) ++added;
    return added;
}

void CPaintManagerUI::SetClock(std::function<DWORD()> clock) { G().clock = std::move(clock); }

DWORD CPaintManagerUI::Now() {
    if (G().clock) return G().clock();
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// ---- tree ----

bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
    // Focus is dropped first, so the old tree gets its kill-focus while still attached. The
    // hovered, pressed and key pointers are cleared without events. The old root is reaped and
    // then deleted or parked, unless the same root is attached again. m_bFirstLayout makes the
    // next layout send windowinit.
    if (!pControl) return false;
    SetFocus(nullptr);
    m_pEventHover = m_pEventClick = m_pEventKey = nullptr;
    CControlUI* old = m_pRoot;
    m_pRoot = pControl;
    if (old && old != pControl) AddDelayedCleanup(old);
    m_bUpdateNeeded = true;
    m_bFirstLayout = true;
    return InitControls(pControl);
}

// Hooks the subtree to this manager, under pParent or else the control's current parent. Then
// every named control that FindControl visits is registered.
bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
    if (!pControl) return false;
    pControl->SetManager(this, pParent ? pParent : pControl->GetParent(), true);
    std::vector<CControlUI*> all;
    pControl->FindControl(Collect, &all, UIFIND_ALL);
    for (CControlUI* c : all) RegisterName(c);
    return true;
}

// Names go into a multi-valued index, so several controls may share a name, but one control is
// never entered twice under the same name. Unnamed controls are skipped.
void CPaintManagerUI::RegisterName(CControlUI* c) {
    CDuiString name = c->GetName();
    if (name.IsEmpty()) return;
    auto range = m_mNameHash.equal_range(name.Str());
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == c) return;
    m_mNameHash.emplace(name.Str(), c);
}

// Scans the whole index rather than looking up the current name, so entries go even if the control
// was renamed after registration.
void CPaintManagerUI::UnregisterName(CControlUI* c) {
    for (auto it = m_mNameHash.begin(); it != m_mNameHash.end();) {
        if (it->second == c) it = m_mNameHash.erase(it);
        else ++it;
    }
}

namespace {
// True when ancestor is c itself or any parent up its chain.
bool Within(const CControlUI* c, const CControlUI* ancestor) {
    for (; c; c = c->GetParent())
        if (c == ancestor) return true;
    return false;
}
}  // namespace

// Lets go of the pressed, hovered and focused controls that lie inside pControl's subtree,
// pControl included. The pressed control is cleared and capture released before its button-up is
// sent.
void CPaintManagerUI::ReleaseDisabled(CControlUI* pControl) {
    if (!pControl) return;
    if (m_pEventClick && Within(m_pEventClick, pControl)) {
        CControlUI* pressed = m_pEventClick;
        m_pEventClick = nullptr;
        ReleaseCapture();
        // Disabled now, so the release clears the pushed look without acting.
        TEventUI e;
        e.Type = UIEVENT_BUTTONUP;
        e.pSender = pressed;
        e.ptMouse = m_ptLastMousePos;
        e.dwTimestamp = Now();
        SendEvent(pressed, e);
    }
    if (m_pEventHover && Within(m_pEventHover, pControl)) SetHover(nullptr, m_ptLastMousePos);
    if (m_pFocus && Within(m_pFocus, pControl)) SetFocus(nullptr);
}

// Removes every trace of a subtree from the manager: event pointers, focus, tooltip, capture,
// timers, names, and queued notifications sent by it. The root pointer is cleared only when the
// reaped control is the root itself.
void CPaintManagerUI::ReapObjects(CControlUI* pControl) {
    if (!pControl) return;
    std::vector<CControlUI*> all;
    pControl->FindControl(Collect, &all, UIFIND_ALL);
    // The subtree's top control is added if FindControl did not report it, so it is never missed.
    if (std::find(all.begin(), all.end(), pControl) == all.end()) all.push_back(pControl);
    for (CControlUI* c : all) {
        if (c == m_pEventKey) m_pEventKey = nullptr;
        if (c == m_pEventHover) {
            m_pEventHover = nullptr;
            HideToolTip();
        }
        if (c == m_pEventClick) {
            m_pEventClick = nullptr;
            ReleaseCapture();
        }
        if (c == m_pFocus) m_pFocus = nullptr;
        if (c == m_pRoot && c == pControl) m_pRoot = nullptr;
        KillTimer(c);
        UnregisterName(c);
        // Held only for the posted-queue sweep; it is released at the end of each iteration, after
        // KillTimer has taken and released it on its own.
        std::lock_guard<std::mutex> g(m_timerLock);
        m_posted.erase(std::remove_if(m_posted.begin(), m_posted.end(),
                                      [c](const TNotifyUI& m) { return m.pSender == c; }),
                       m_posted.end());
    }
}

// The control is reaped and detached at once. Deletion waits while m_nDispatchDepth is above zero,
// because the control may still be running on the call stack. SendEvent, DeliverNotify and
// SetFocus delete parked controls when the depth drops back to zero.
void CPaintManagerUI::AddDelayedCleanup(CControlUI* pControl) {
    if (!pControl) return;
    ReapObjects(pControl);
    pControl->SetManager(this, nullptr, false);
    if (m_nDispatchDepth > 0) {
        m_aDelayedCleanup.push_back(pControl);
    } else {
        delete pControl;
    }
}

// When several controls share the name, the index returns one of them; a null name finds nothing.
CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const {
    if (!pstrName) return nullptr;
    auto it = m_mNameHash.find(pstrName);
    return it == m_mNameHash.end() ? nullptr : it->second;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
    // The search is top-first and limited to visible, hit-testable controls, so the front-most
    // control under the point wins.
    return m_pRoot ? FindSubControlByPoint(m_pRoot, pt) : nullptr;
}

CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* pParent, POINT pt) const {
    if (!pParent) return nullptr;
    return pParent->FindControl(FindByPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const {
    if (!pParent || !pstrName) return nullptr;
    // The const_cast only fits the LPVOID parameter; FindByName only reads the string.
    return pParent->FindControl(FindByName, const_cast<LPTSTR>(pstrName), UIFIND_ALL);
}

// iIndex counts matching controls from zero in visit order; the class is compared without regard
// to case.
CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass, int iIndex) {
    if (!pParent || !pstrClass) return nullptr;
    ClassQuery q{pstrClass, iIndex, nullptr};
    return pParent->FindControl(FindByClass, &q, UIFIND_ALL);
}

// Returns every control whose class matches, case-insensitively, in visit order; empty on null
// arguments.
std::vector<CControlUI*> CPaintManagerUI::FindSubControlsByClass(CControlUI* pParent, LPCTSTR pstrClass) {
    std::vector<CControlUI*> out;
    if (!pParent || !pstrClass) return out;
    ClassQuery q{pstrClass, 0, &out};
    pParent->FindControl(FindByClass, &q, UIFIND_ALL);
    return out;
}

// ---- notifications ----

bool CPaintManagerUI::AddNotifier(INotifyUI* p) { return AddOnce(m_aNotifiers, p); }

bool CPaintManagerUI::RemoveNotifier(INotifyUI* p) { return RemoveOne(m_aNotifiers, p); }

// Packs its arguments into a TNotifyUI and forwards it.
void CPaintManagerUI::SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam,
                                 LPARAM lParam, bool bAsync) {
    TNotifyUI msg;
    msg.pSender = pControl;
    msg.sType = pstrMessage;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, bAsync);
}

void CPaintManagerUI::SendNotify(TNotifyUI& Msg, bool bAsync) {
    // Synchronous delivery runs hooks and notifiers now, on the calling thread. Asynchronous
    // delivery queues a copy and wakes the host. ProcessPosted drains the queue when kAppNotify
    // reaches MessageHandler; with no host, the copy stays queued.
    Msg.dwTimestamp = Now();
    if (bAsync) {
        // Any thread: the mouse position is filled in on the UI thread at delivery.
        IUIHost* host;
        {
            // LiveLock is taken before m_timerLock here and in SetTimer; keep that order
            // everywhere to avoid a deadlock. A sender that is already destroyed is dropped
            // silently.
            std::lock_guard<std::mutex> live(CControlUI::LiveLock());
            if (Msg.pSender && !CControlUI::IsLive(Msg.pSender)) return;
            std::lock_guard<std::mutex> g(m_timerLock);
            m_posted.push_back(Msg);
            host = m_pHost;
        }
        if (host) host->PostWake();
        return;
    }
    DeliverNotify(Msg);
}

void CPaintManagerUI::DeliverNotify(TNotifyUI& msg) {
    msg.ptMouse = m_ptLastMousePos;
    // Raising the depth defers deleting controls that hooks or notifiers remove until all of them
    // have returned.
    ++m_nDispatchDepth;
    if (msg.pSender) {
        msg.sVirtualWnd = msg.pSender->GetVirtualWnd();
        // Hooks may stop the notification.
        auto hooks = msg.pSender->OnNotify;
        for (auto& h : hooks) {
            // A false return skips the remaining hooks and every notifier.
            if (!h(msg)) {
                --m_nDispatchDepth;
                return;
            }
        }
    }
    // Copied for the same reason; a notifier added during delivery does not get this message.
    std::vector<INotifyUI*> notifiers = m_aNotifiers;
    for (INotifyUI* n : notifiers) {
        // A notifier removed by an earlier one is skipped.
        if (std::find(m_aNotifiers.begin(), m_aNotifiers.end(), n) == m_aNotifiers.end()) continue;
        n->Notify(msg);
    }
    // Only the outermost delivery frees parked controls.
    if (--m_nDispatchDepth == 0 && !m_aDelayedCleanup.empty()) {
        std::vector<CControlUI*> dead;
        dead.swap(m_aDelayedCleanup);
        for (CControlUI* c : dead) delete c;
    }
}

void CPaintManagerUI::ProcessPosted() {
    std::vector<TNotifyUI> posted;
    {
        std::lock_guard<std::mutex> g(m_timerLock);
        // The queue is swapped out under the lock, so notifications posted during delivery wait
        // for the next wake instead of extending this batch.
        posted.swap(m_posted);
    }
    for (size_t i = 0; i < posted.size(); ++i) {
        // A sender destroyed by an earlier notification of this batch is skipped.
        CControlUI* s = posted[i].pSender;
        if (s) {
            std::lock_guard<std::mutex> live(CControlUI::LiveLock());
            if (!CControlUI::IsLive(s)) continue;
        }
        DeliverNotify(posted[i]);
    }
}

bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* p) { return AddOnce(m_aMessageFilters, p); }

bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* p) { return RemoveOne(m_aMessageFilters, p); }

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* p) { return AddOnce(m_aPreMessageFilters, p); }

bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* p) { return RemoveOne(m_aPreMessageFilters, p); }

// ---- timers ----

bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse) {
    // Setting an existing (control, id) pair only changes its interval and keeps its host id; a
    // new pair gets the next host id. Without a host, the timer is recorded and armed later by
    // SetHost. Any live control gets true either way.
    if (!pControl) return false;
    TimerInfo armed{};
    IUIHost* host;
    {
        // A worker may race the control's destruction: arm only a live control.
        std::lock_guard<std::mutex> live(CControlUI::LiveLock());
        if (!CControlUI::IsLive(pControl)) return false;
        std::lock_guard<std::mutex> g(m_timerLock);
        auto it = std::find_if(m_aTimers.begin(), m_aTimers.end(), [&](const TimerInfo& t) {
            return t.control == pControl && t.id == nTimerID;
        });
        if (it != m_aTimers.end()) {
            it->elapse = uElapse;
            armed = *it;
        } else {
            armed = TimerInfo{pControl, nTimerID, m_nextHostTimerId++, uElapse};
            // Host id 0 is never handed out: when the counter wraps to 0, it restarts at 0x1000.
            if (m_nextHostTimerId == 0) m_nextHostTimerId = 0x1000;
            m_aTimers.push_back(armed);
        }
        host = m_pHost;
        // Arm under the lock so a concurrent KillTimer cannot disarm before this arms.
        if (host) host->ArmTimer(armed.hostId, armed.elapse);
    }
    return true;
}

// Returns false when this control has no timer with that id. Disarming runs under m_timerLock,
// like arming, so the two cannot interleave.
bool CPaintManagerUI::KillTimer(CControlUI* pControl, UINT nTimerID) {
    std::lock_guard<std::mutex> g(m_timerLock);
    auto it = std::find_if(m_aTimers.begin(), m_aTimers.end(), [&](const TimerInfo& t) {
        return t.control == pControl && t.id == nTimerID;
    });
    if (it == m_aTimers.end()) return false;
    if (m_pHost) m_pHost->DisarmTimer(it->hostId);
    m_aTimers.erase(it);
    return true;
}

// Removes and disarms every timer of the control; ReapObjects relies on this before the control is
// deleted.
void CPaintManagerUI::KillTimer(CControlUI* pControl) {
    std::lock_guard<std::mutex> g(m_timerLock);
    for (auto it = m_aTimers.begin(); it != m_aTimers.end();) {
        if (it->control == pControl) {
            if (m_pHost) m_pHost->DisarmTimer(it->hostId);
            it = m_aTimers.erase(it);
        } else {
            ++it;
        }
    }
}

void CPaintManagerUI::RemoveAllTimers() {
    std::lock_guard<std::mutex> g(m_timerLock);
    if (m_pHost)
        for (auto& t : m_aTimers) m_pHost->DisarmTimer(t.hostId);
    m_aTimers.clear();
}

bool CPaintManagerUI::HasTimers() const {
    std::lock_guard<std::mutex> g(m_timerLock);
    return !m_aTimers.empty();
}

// Maps the host's id back to its control and id under the lock, then sends the event after
// releasing it, so a timer handler can call SetTimer or KillTimer without deadlocking. An id with
// no entry, for example one killed after the host fired, returns false.
bool CPaintManagerUI::DispatchTimer(UINT hostId) {
    CControlUI* control = nullptr;
    UINT id = 0;
    {
        std::lock_guard<std::mutex> g(m_timerLock);
        for (auto& t : m_aTimers) {
            if (t.hostId == hostId) {
                control = t.control;
                id = t.id;
                break;
            }
        }
    }
    if (!control) return false;
    TEventUI event;
    event.Type = UIEVENT_TIMER;
    event.pSender = control;
    event.wParam = id;
    event.dwTimestamp = Now();
    SendEvent(control, event);
    return true;
}

// ---- focus and capture ----

void CPaintManagerUI::SetFocus(CControlUI* pControl) {
    // Focusing the current control again does nothing, and a hidden or disabled control is refused
    // without touching the current focus.
    if (pControl == m_pFocus) return;
    if (pControl && (!pControl->IsVisible() || !pControl->IsEnabled())) return;
    CControlUI* old = m_pFocus;
    // Cleared before the kill-focus event, so the losing control and its handlers already see no
    // focus.
    m_pFocus = nullptr;
    ++m_nDispatchDepth;
    if (old) {
        TEventUI event;
        event.Type = UIEVENT_KILLFOCUS;
        // The kill-focus event names the control about to gain focus as its sender, or null when
        // focus is only dropped.
        event.pSender = pControl;
        event.dwTimestamp = Now();
        SendEvent(old, event);
        // The control may have died in its handler (ReapObjects cleared it then).
        if (m_pFocus == nullptr && old) {
            std::vector<CControlUI*> alive;
            if (m_pRoot) m_pRoot->FindControl(Collect, &alive, UIFIND_ALL);
            if (std::find(alive.begin(), alive.end(), old) != alive.end())
                SendNotify(old, DUI_MSGTYPE_KILLFOCUS);
        }
    }
    // A kill-focus handler that set focus itself wins over pControl.
    if (pControl && !m_pFocus) {
        m_pFocus = pControl;
        TEventUI event;
        event.Type = UIEVENT_SETFOCUS;
        event.pSender = pControl;
        event.dwTimestamp = Now();
        SendEvent(pControl, event);
        // The notification is skipped if the set-focus handler already moved focus on.
        if (m_pFocus == pControl) SendNotify(pControl, DUI_MSGTYPE_SETFOCUS);
    }
    if (--m_nDispatchDepth == 0 && !m_aDelayedCleanup.empty()) {
        std::vector<CControlUI*> dead;
        dead.swap(m_aDelayedCleanup);
        for (CControlUI* c : dead) delete c;
    }
}

void CPaintManagerUI::SetFocusNeeded(CControlUI* pControl) {
    SetFocus(pControl);
    // m_bFocusNeeded is raised even when SetFocus refused the control.
    m_bFocusNeeded = true;
}

void CPaintManagerUI::SetCapture() {
    m_bMouseCapture = true;
    if (m_pHost) m_pHost->SetCapture(true);
}

void CPaintManagerUI::ReleaseCapture() {
    // Releasing twice is harmless: the host is told only when capture was actually held.
    if (!m_bMouseCapture) return;
    m_bMouseCapture = false;
    if (m_pHost) m_pHost->SetCapture(false);
}

CDuiString CPaintManagerUI::GetHoverToolTip() const {
    return m_pEventHover ? m_pEventHover->GetToolTip() : CDuiString();
}

// Tab stops are the visible, enabled, keyboard-enabled controls flagged UIFLAG_TABSTOP. From a
// focused stop the choice wraps: with three stops and focus on the last, forward goes to index 0,
// and backward from index 0 goes to index 2. With nothing focused, forward picks the first stop
// and backward the last.
bool CPaintManagerUI::SetNextTabControl(bool bForward) {
    if (!m_pRoot) return false;
    std::vector<CControlUI*> all;
    m_pRoot->FindControl(Collect, &all, UIFIND_VISIBLE | UIFIND_ENABLED);
    // FindControl visits children before their container; keep document order.
    std::vector<CControlUI*> stops;
    for (CControlUI* c : all)
        if ((c->GetControlFlags() & UIFLAG_TABSTOP) && c->IsKeyboardEnabled()) stops.push_back(c);
    if (stops.empty()) return false;
    auto it = std::find(stops.begin(), stops.end(), m_pFocus);
    size_t next;
    if (it == stops.end()) {
        if (m_pFocus == nullptr || !bForward) {
            // Nothing focused (or a control that is no tab stop): keep focus where it is.
            if (m_pFocus) return false;
            next = bForward ? 0 : stops.size() - 1;
        } else {
            return false;
        }
    } else {
        size_t i = static_cast<size_t>(it - stops.begin());
        next = bForward ? (i + 1) % stops.size() : (i + stops.size() - 1) % stops.size();
    }
    SetFocus(stops[next]);
    return true;
}

// ---- layout and paint ----

void CPaintManagerUI::Invalidate() {
    SIZE sz = GetClientSize();
    Invalidate(RECT{0, 0, sz.cx, sz.cy});
}

void CPaintManagerUI::Invalidate(const RECT& rcItem) {
    // Empty or inverted rectangles, and calls made without a host, are dropped.
    if (m_pHost && rcItem.right > rcItem.left && rcItem.bottom > rcItem.top) m_pHost->Invalidate(rcItem);
}

SIZE CPaintManagerUI::GetClientSize() const {
    if (m_pHost) return m_pHost->GetClientSize();
    // Without a host, the initial size is used, scaled for the DPI; for example, 400x300 at 144
    // DPI gives 600x450.
    return SIZE{m_dpi.Scale(m_szInitWindowSize.cx), m_dpi.Scale(m_szInitWindowSize.cy)};
}

// Stored unscaled, in 96-DPI units.
void CPaintManagerUI::SetInitSize(int cx, int cy) { m_szInitWindowSize = SIZE{cx, cy}; }

namespace {
// Only visible controls count, so a hidden control that asks for an update never triggers a
// layout.
bool AnyUpdateNeeded(CControlUI* root) {
    std::vector<CControlUI*> all;
    root->FindControl(Collect, &all, UIFIND_VISIBLE);
    for (CControlUI* c : all)
        if (c->IsUpdateNeeded()) return true;
    return false;
}
}  // namespace

// Runs right after a pass, so any flag still set belongs to a visible control that the pass did
// not place.
void CPaintManagerUI::SettleUnplacedControls(CControlUI* root) {
    std::vector<CControlUI*> all;
    root->FindControl(Collect, &all, UIFIND_VISIBLE);
    for (CControlUI* c : all) c->m_bUpdateNeeded = false;
}

void CPaintManagerUI::UpdateLayout() {
    // A windowinit handler may change the tree; lay out again then (bounded).
    for (int pass = 0; pass < 3 && m_pRoot; ++pass) {
        SIZE sz = GetClientSize();
        bool sizeChanged = sz.cx != m_szLaidOut.cx || sz.cy != m_szLaidOut.cy;
        if (!m_bUpdateNeeded && !sizeChanged && !AnyUpdateNeeded(m_pRoot)) break;
        m_bUpdateNeeded = false;
        m_szLaidOut = sz;
        // Controls removed while SetPos runs are parked rather than deleted mid-layout.
        ++m_nDispatchDepth;
        m_pRoot->SetPos(RECT{0, 0, sz.cx, sz.cy}, false);
        --m_nDispatchDepth;
        // A shown control that no container placed in this pass (one inside a container that
        // lays out only some of its children) would ask for the same pass, and a whole-window
        // repaint, on every paint after it; its container places it when it next lays out.
        SettleUnplacedControls(m_pRoot);
        Invalidate();
        if (m_bFirstLayout) {
            m_bFirstLayout = false;
            SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWINIT);
        }
    }
}

void CPaintManagerUI::Paint(cairo_t* cr, const RECT& rcPaint) {
    // Lays out first so the paint sees current positions. The clip limits drawing to rcPaint, and
    // save and restore leave the caller's cairo state, clip included, as it was.
    UpdateLayout();
    if (!m_pRoot || !cr) return;
    ++m_nDispatchDepth;
    cairo_save(cr);
    cairo_rectangle(cr, rcPaint.left, rcPaint.top, rcPaint.right - rcPaint.left, rcPaint.bottom - rcPaint.top);
    cairo_clip(cr);
    m_pRoot->DoPaint(CRenderEngine::FromCairo(cr), rcPaint);
    cairo_restore(cr);
    --m_nDispatchDepth;
}

void CPaintManagerUI::SetWindowAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // Names match case-insensitively. An unknown name, or a value its parser rejects, is ignored
    // and the previous setting stays.
    std::wstring n = duiutil::Lower(pstrName);
    SIZE sz;
    RECT rc;
    UICOLOR c;
    if (n == L"size") {
        if (duiattr::ParseSize(pstrValue, &sz)) SetInitSize(sz.cx, sz.cy);
    } else if (n == L"caption") {
        if (duiattr::ParseRect(pstrValue, &rc)) SetCaptionRect(rc);
    } else if (n == L"sizebox") {
        if (duiattr::ParseRect(pstrValue, &rc)) SetSizeBox(rc);
    } else if (n == L"roundcorner") {
        if (duiattr::ParseSize(pstrValue, &sz)) SetRoundCorner(sz.cx, sz.cy);
    } else if (n == L"mininfo") {
        if (duiattr::ParseSize(pstrValue, &sz)) SetMinInfo(sz.cx, sz.cy);
    } else if (n == L"maxinfo") {
        if (duiattr::ParseSize(pstrValue, &sz)) SetMaxInfo(sz.cx, sz.cy);
    } else if (n == L"defaultfontcolor") {
        if (duiattr::ParseColor(pstrValue, &c)) SetDefaultFontColor(c);
    } else if (n == L"disabledfontcolor") {
        if (duiattr::ParseColor(pstrValue, &c)) SetDefaultDisabledColor(c);
    } else if (n == L"linkfontcolor") {
        if (duiattr::ParseColor(pstrValue, &c)) SetDefaultLinkFontColor(c);
    } else if (n == L"selectedcolor") {
        if (duiattr::ParseColor(pstrValue, &c)) SetDefaultSelectedBkColor(c);
    }
}

// ---- DPI ----

void CPaintManagerUI::SetDPI(int dpi) {
    int old = m_dpi.GetDPI();
    // Unsupported values fall back to 96, so asking for 100 while at 96 changes nothing and skips
    // the reset.
    if (m_dpi.SetDPI(dpi) == old) return;
    ResetDPIAssets();
}

void CPaintManagerUI::ResetDPIAssets() {
    // Drops every cached image so it is loaded again on next use, marks the manager and the whole
    // tree for layout, and repaints.
    RemoveAllImages();
    m_bUpdateNeeded = true;
    if (m_pRoot) m_pRoot->NeedUpdate();
    Invalidate();
}

// ---- fonts ----

TFontInfo* CPaintManagerUI::AddFont(int id, LPCTSTR face, int size, bool bold, bool underline,
                                    bool italic, bool bShared) {
    // An existing id is overwritten. The returned pointer refers to a std::map node and stays
    // valid until RemoveAllFonts clears that map. Adding a shared font invalidates no manager.
    TFontInfo f = MakeFont(face, size, bold, underline, italic);
    if (bShared) {
        std::lock_guard<std::mutex> g(G().lock);
        return &(G().sharedFonts[id] = f);
    }
    Invalidate();
    return &(m_fonts[id] = f);
}

void CPaintManagerUI::SetDefaultFont(LPCTSTR face, int size, bool bold, bool underline,
                                     bool italic, bool bShared) {
    // Once set, a manager's own default hides the shared default until RemoveAllFonts(false).
    TFontInfo f = MakeFont(face, size, bold, underline, italic);
    if (bShared) {
        std::lock_guard<std::mutex> g(G().lock);
        G().sharedDefaultFont = f;
        G().hasSharedDefaultFont = true;
    } else {
        m_defaultFont = f;
        m_bOwnDefaultFont = true;
    }
    Invalidate();
}

TFontInfo* CPaintManagerUI::GetFontInfo(int id) {
    // Lookup order is this manager's fonts, then the shared fonts, then the default font; a
    // negative id goes straight to the default.
    if (id >= 0) {
        auto it = m_fonts.find(id);
        if (it != m_fonts.end()) return &it->second;
        std::lock_guard<std::mutex> g(G().lock);
        auto s = G().sharedFonts.find(id);
        if (s != G().sharedFonts.end()) return &s->second;
    }
    return GetDefaultFontInfo();
}

TFontInfo* CPaintManagerUI::GetDefaultFontInfo() {
    if (m_bOwnDefaultFont) return &m_defaultFont;
    std::lock_guard<std::mutex> g(G().lock);
    if (G().hasSharedDefaultFont) return &G().sharedDefaultFont;
    return &m_defaultFont;
}

void CPaintManagerUI::RemoveAllFonts(bool bShared) {
    // With bShared, the process-wide fonts and the shared default go for every manager. Otherwise
    // this manager's fonts go, and its default returns to size 12 with no face name.
    if (bShared) {
        std::lock_guard<std::mutex> g(G().lock);
        G().sharedFonts.clear();
        G().hasSharedDefaultFont = false;
    } else {
        m_fonts.clear();
        m_bOwnDefaultFont = false;
        m_defaultFont = MakeFont(L"", 12, false, false, false);
    }
    Invalidate();
}

// ---- images ----

const TImageInfo* CPaintManagerUI::GetImageEx(LPCTSTR bitmap, LPCTSTR type, DWORD mask) {
    // The cache key joins the name and the mask, so logo.png with mask 5 is stored as logo.png|5,
    // apart from the same file under another mask. The type is stored but is not part of the key.
    // A cached failure returns null without retrying, and names are first mapped through the
    // resource manager.
    if (!bitmap || !*bitmap) return nullptr;
    std::wstring key = std::wstring(bitmap) + L"|" + std::to_wstring(mask);
    auto it = m_images.find(key);
    if (it != m_images.end()) return it->second.surface ? &it->second : nullptr;
    LPCTSTR mapped = CResourceManager::GetInstance()->GetImagePath(bitmap);
    cairo_surface_t* s = CRenderEngine::LoadImageFile(mapped ? mapped : bitmap, mask);
    TImageInfo info;
    info.surface = s;
    if (s) {
        info.nX = cairo_image_surface_get_width(s);
        info.nY = cairo_image_surface_get_height(s);
    }
    info.dwMask = mask;
    info.sResType = type;
    // Failures are cached too, so a missing file is not looked for at every paint.
    auto& stored = m_images[key] = info;
    return s ? &stored : nullptr;
}

void CPaintManagerUI::RemoveAllImages() {
    // Surfaces are destroyed, so any pointer GetImageEx returned before is invalid afterwards;
    // cached failures are forgotten and tried again.
    for (auto& [k, v] : m_images)
        if (v.surface) cairo_surface_destroy(v.surface);
    m_images.clear();
}

// ---- styles ----

void CPaintManagerUI::AddStyle(LPCTSTR pName, LPCTSTR pStyle, bool bShared) {
    // Null arguments are ignored, and an existing name is replaced.
    if (!pName || !pStyle) return;
    if (bShared) {
        std::lock_guard<std::mutex> g(G().lock);
        G().sharedStyles[pName] = pStyle;
    } else {
        m_styles[pName] = pStyle;
    }
}

LPCTSTR CPaintManagerUI::FindStyleList(const std::map<std::wstring, std::wstring>& own,
                                       const std::map<std::wstring, std::wstring>& shared,
                                       LPCTSTR name) const {
    // The manager's own map wins, and only the shared map is read under the global lock. The
    // returned pointer refers to the stored string and stays valid until that entry changes.
    if (!name) return nullptr;
    auto it = own.find(name);
    if (it != own.end()) return it->second.c_str();
    std::lock_guard<std::mutex> g(G().lock);
    auto s = shared.find(name);
    return s != shared.end() ? s->second.c_str() : nullptr;
}

LPCTSTR CPaintManagerUI::GetStyle(LPCTSTR pName) const {
    return FindStyleList(m_styles, G().sharedStyles, pName);
}

void CPaintManagerUI::AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pList, bool bShared) {
    if (!pStrControlName || !pList) return;
    // Keys are lower-cased here and in GetDefaultAttributeList, so control names match in any
    // case.
    std::wstring key = duiutil::Lower(pStrControlName);
    if (bShared) {
        std::lock_guard<std::mutex> g(G().lock);
        G().sharedDefaultAttrs[key] = pList;
    } else {
        m_defaultAttrs[key] = pList;
    }
}

LPCTSTR CPaintManagerUI::GetDefaultAttributeList(LPCTSTR pStrControlName) const {
    std::wstring key = duiutil::Lower(pStrControlName);
    return FindStyleList(m_defaultAttrs, G().sharedDefaultAttrs, key.c_str());
}

// ---- messages ----

void CPaintManagerUI::SendEvent(CControlUI* pControl, TEventUI& event) {
    // Null targets are ignored. The outermost SendEvent deletes controls parked during the event;
    // the list is swapped out first so the loop runs over its own copy.
    if (!pControl) return;
    ++m_nDispatchDepth;
    pControl->Event(event);
    if (--m_nDispatchDepth == 0 && !m_aDelayedCleanup.empty()) {
        std::vector<CControlUI*> dead;
        dead.swap(m_aDelayedCleanup);
        for (CControlUI* c : dead) delete c;
    }
}

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    // The first filter that sets handled decides lRes and stops the rest. The list is copied, so a
    // filter may remove itself while it runs.
    auto filters = m_aPreMessageFilters;
    for (IMessageFilterUI* f : filters) {
        bool handled = false;
        LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            lRes = r;
            return true;
        }
    }
    return false;
}

void CPaintManagerUI::HideToolTip() {
    if (!m_bToolTipShown) return;
    m_bToolTipShown = false;
    if (m_pHost) m_pHost->HideToolTip();
}

void CPaintManagerUI::SetHover(CControlUI* pNew, POINT pt) {
    // The new hover is recorded before the leave event goes out, and that event names the new
    // control as its sender. The enter event is sent only if the leave handler did not change the
    // hover.
    if (pNew == m_pEventHover) return;
    CControlUI* old = m_pEventHover;
    m_pEventHover = pNew;
    // Each control gets its own hover (and tooltip) once the pointer rests on it.
    HideToolTip();
    if (pNew && m_pHost) m_pHost->TrackHover();
    if (old) {
        TEventUI event;
        event.Type = UIEVENT_MOUSELEAVE;
        event.pSender = pNew;
        event.ptMouse = pt;
        event.dwTimestamp = Now();
        SendEvent(old, event);
    }
    if (pNew && m_pEventHover == pNew) {
        TEventUI event;
        event.Type = UIEVENT_MOUSEENTER;
        event.pSender = pNew;
        event.ptMouse = pt;
        event.dwTimestamp = Now();
        SendEvent(pNew, event);
    }
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    // Message filters see every message first and can claim it. A true return means consumed: a
    // claimed message, a timer that maps to a control, a posted-notification wake, or a Tab move.
    // Everything else returns false, so the window's own handling still runs.
    lRes = 0;
    {
        auto filters = m_aMessageFilters;
        for (IMessageFilterUI* f : filters) {
            bool handled = false;
            LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
            if (handled) {
                lRes = r;
                return true;
            }
        }
    }
    // wKeyState defaults to the low word of wParam; the wheel and key cases overwrite it.
    auto makeEvent = [&](int type, CControlUI* sender, POINT pt) {
        TEventUI e;
        e.Type = type;
        e.pSender = sender;
        e.ptMouse = pt;
        e.wParam = wParam;
        e.lParam = lParam;
        e.wKeyState = static_cast<WORD>(wParam);
        e.dwTimestamp = Now();
        return e;
    };
    switch (uMsg) {
    case duimsg::kTimer:
        return DispatchTimer(static_cast<UINT>(wParam));
    case duimsg::kAppNotify:
        ProcessPosted();
        return true;
    case duimsg::kDestroy:
        // The window goes; its host (and the host's timers) with it.
        HideToolTip();
        RemoveAllTimers();
        ReleaseHost();
        return false;
    case duimsg::kSize:
        // lParam carries width and height in its low and high words. A zero width or height leaves
        // the host's size as it was.
        if (m_pHost && LOWORD(lParam) > 0 && HIWORD(lParam) > 0) m_pHost->OnResize(LOWORD(lParam), HIWORD(lParam));
        m_bUpdateNeeded = true;
        if (m_pRoot) {
            m_pRoot->NeedUpdate();
            // Windowsize is sent only after the first layout has sent windowinit.
            if (!m_bFirstLayout) SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWSIZE);
        }
        Invalidate();
        return false;
    case duimsg::kMouseMove: {
        POINT pt = PointFromLParam(lParam);
        m_ptLastMousePos = pt;
        CControlUI* c = FindControl(pt);
        // While a button is held, hover stays put and moves go to the pressed control, wherever
        // the pointer is.
        if (!m_pEventClick) SetHover(c, pt);
        CControlUI* target = m_pEventClick ? m_pEventClick : c;
        if (target) {
            TEventUI e = makeEvent(UIEVENT_MOUSEMOVE, nullptr, pt);
            e.pSender = target;
            SendEvent(target, e);
        }
        // A control flagged UIFLAG_SETCURSOR picks its own cursor; otherwise the arrow is
        // restored, except during a press.
        if (c && (c->GetControlFlags() & UIFLAG_SETCURSOR)) {
            TEventUI e = makeEvent(UIEVENT_SETCURSOR, c, pt);
            SendEvent(c, e);
        } else if (m_pHost && !m_pEventClick) {
            m_pHost->SetCursor(UICursor::Arrow);
        }
        return false;
    }
    case duimsg::kMouseLeave:
        HideToolTip();
        if (!m_pEventClick) SetHover(nullptr, m_ptLastMousePos);
        return false;
    case duimsg::kMouseHover: {
        POINT pt = PointFromLParam(lParam);
        CControlUI* c = m_pEventHover;
        // No hover event or tooltip is shown while a button is held or while nothing is hovered.
        if (!c || m_pEventClick) return false;
        TEventUI e = makeEvent(UIEVENT_MOUSEHOVER, c, pt);
        SendEvent(c, e);
        // The event may have removed the control.
        if (m_pEventHover != c) return false;
        CDuiString tip = c->GetToolTip();
        if (!tip.IsEmpty() && m_pHost) {
            m_pHost->ShowToolTip(c->GetUserToolTitle().GetData(), tip.GetData(), pt);
            m_bToolTipShown = true;
        }
        return false;
    }
    case duimsg::kMButtonDown:
        HideToolTip();
        return false;
    case duimsg::kLButtonDown:
    case duimsg::kLButtonDblClk: {
        HideToolTip();
        POINT pt = PointFromLParam(lParam);
        m_ptLastMousePos = pt;
        CControlUI* c = FindControl(pt);
        if (!c || !c->IsEnabled()) return false;
        SetHover(c, pt);
        m_pEventClick = c;
        // Focus moves before capture and the button event. If its handlers removed or replaced the
        // pressed control, the press is abandoned.
        c->SetFocus();
        if (m_pEventClick != c) return false;  // the focus change removed it
        SetCapture();
        TEventUI e = makeEvent(uMsg == duimsg::kLButtonDown ? UIEVENT_BUTTONDOWN : UIEVENT_DBLCLICK, c, pt);
        SendEvent(c, e);
        return false;
    }
    case duimsg::kLButtonUp: {
        POINT pt = PointFromLParam(lParam);
        m_ptLastMousePos = pt;
        // The pressed control is cleared before its button-up, so its handler already sees no
        // press; hover then catches up with where the pointer ended.
        ReleaseCapture();
        CControlUI* c = m_pEventClick;
        m_pEventClick = nullptr;
        if (!c) return false;
        TEventUI e = makeEvent(UIEVENT_BUTTONUP, c, pt);
        SendEvent(c, e);
        CControlUI* under = FindControl(pt);
        if (under != m_pEventHover) SetHover(under, pt);
        return false;
    }
    case duimsg::kRButtonDown: {
        HideToolTip();
        POINT pt = PointFromLParam(lParam);
        m_ptLastMousePos = pt;
        CControlUI* c = FindControl(pt);
        if (!c || !c->IsEnabled()) return false;
        c->SetFocus();
        TEventUI e = makeEvent(UIEVENT_RBUTTONDOWN, c, pt);
        SendEvent(c, e);
        return false;
    }
    case duimsg::kRButtonUp: {
        POINT pt = PointFromLParam(lParam);
        m_ptLastMousePos = pt;
        CControlUI* c = FindControl(pt);
        if (!c || !c->IsEnabled()) return false;
        TEventUI e = makeEvent(UIEVENT_RBUTTONUP, c, pt);
        SendEvent(c, e);
        // Looked up again because the button-up handler may have changed the tree. The
        // context-menu event carries the control in lParam.
        c = FindControl(pt);
        if (!c) return false;
        TEventUI m = makeEvent(UIEVENT_CONTEXTMENU, c, pt);
        m.lParam = reinterpret_cast<LPARAM>(c);
        SendEvent(c, m);
        return false;
    }
    case duimsg::kMouseWheel: {
        HideToolTip();
        POINT pt = PointFromLParam(lParam);
        CControlUI* c = FindControl(pt);
        if (!c) return false;
        TEventUI e = makeEvent(UIEVENT_SCROLLWHEEL, c, pt);
        e.wKeyState = LOWORD(wParam);
        SendEvent(c, e);
        return false;
    }
    case duimsg::kKeyDown:
    case duimsg::kSysKeyDown:
    case duimsg::kKeyUp:
    case duimsg::kChar: {
        if (uMsg == duimsg::kKeyDown || uMsg == duimsg::kSysKeyDown) HideToolTip();
        // Tab moves focus forward and is consumed, unless the focused control is flagged
        // UIFLAG_WANTRETURN.
        if (uMsg == duimsg::kKeyDown && wParam == duikey::kVkTab && (!m_pFocus ||
            !(m_pFocus->GetControlFlags() & UIFLAG_WANTRETURN))) {
            SetNextTabControl(true);
            return true;
        }
        if (!m_pFocus || !m_pFocus->IsEnabled()) return false;
        int type = uMsg == duimsg::kChar ? UIEVENT_CHAR
                   : uMsg == duimsg::kKeyUp ? UIEVENT_KEYUP
                   : uMsg == duimsg::kSysKeyDown ? UIEVENT_SYSKEY : UIEVENT_KEYDOWN;
        // Keys go to the focused control with the last known mouse position. m_pEventKey marks
        // that control for the length of the dispatch, and ReapObjects clears it if the control is
        // removed.
        TEventUI e = makeEvent(type, m_pFocus, m_ptLastMousePos);
        e.chKey = static_cast<TCHAR>(wParam);
        e.wKeyState = 0;
        m_pEventKey = m_pFocus;
        SendEvent(m_pFocus, e);
        m_pEventKey = nullptr;
        return false;
    }
    case duimsg::kKillFocus:
        // The window lost the keyboard: the focused control keeps its place but hears of it.
        if (m_pFocus) {
            TEventUI e = makeEvent(UIEVENT_KILLFOCUS, nullptr, m_ptLastMousePos);
            CControlUI* f = m_pFocus;
            // Focus is cleared before the event, and the notification goes out only if the control
            // is still in the tree afterwards.
            m_pFocus = nullptr;
            SendEvent(f, e);
            if (m_pRoot) {
                std::vector<CControlUI*> alive;
                m_pRoot->FindControl(Collect, &alive, UIFIND_ALL);
                if (std::find(alive.begin(), alive.end(), f) != alive.end()) SendNotify(f, DUI_MSGTYPE_KILLFOCUS);
            }
        }
        return false;
    default:
        return false;
    }
}
