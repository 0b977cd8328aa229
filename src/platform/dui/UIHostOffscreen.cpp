/*
 * Hosts a paint manager without a display: the window paints into an in-memory ARGB32 cairo
 * surface, and tests inject mouse, keyboard, focus and size messages that Send passes to a sink
 * or, when none is set, straight to the paint manager. Invalidate only records a clipped union of
 * dirty areas. Render lays out, clears and repaints the whole surface, then empties that union,
 * and GetPixel and WritePng read the result. Timers are a map keyed by id, each with a period and
 * a due time on a private clock that only AdvanceTime moves, unless UseWindowTimers hands them to
 * a real window's SetTimer. PostWake only sets a flag under the mutex, and ProcessPosted turns
 * that flag into one kAppNotify on the calling thread.
 */
#include "platform/dui/UIHostOffscreen.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/win32/window.h"

namespace {
// Each coordinate is cut to a signed 16-bit value and stored as the low or high word, so x = -1
// becomes the word 0xFFFF and reads back as -1 when sign-extended.
LPARAM Pack(int x, int y) {
    return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(static_cast<SHORT>(x))) |
                               (static_cast<DWORD>(static_cast<WORD>(static_cast<SHORT>(y))) << 16));
}
}  // namespace

// Sizes below 1 are raised to 1, so a 0x0 request still gives a 1x1 surface. The host registers
// itself with the manager only after the surface exists.
CUIHostOffscreen::CUIHostOffscreen(CPaintManagerUI& pm, int cx, int cy)
    : m_pm(pm), m_cx(std::max(1, cx)), m_cy(std::max(1, cy)) {
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_cx, m_cy);
    m_pm.SetHost(this);
}

CUIHostOffscreen::~CUIHostOffscreen() {
    // The host detaches only if the manager still points at it, so destroying it after another
    // host took over leaves that other host in place.
    if (m_pm.GetHost() == this) m_pm.SetHost(nullptr);
    if (m_surface) cairo_surface_destroy(m_surface);
}

void CUIHostOffscreen::SetMessageSink(std::function<LRESULT(UINT, WPARAM, LPARAM)> sink) {
    m_sink = std::move(sink);
}

LRESULT CUIHostOffscreen::Send(UINT msg, WPARAM w, LPARAM l) {
    // With no sink, the manager handles the message directly, and its result slot, which starts at
    // 0, is returned.
    if (m_sink) return m_sink(msg, w, l);
    LRESULT r = 0;
    m_pm.MessageHandler(msg, w, l, r);
    return r;
}

void CUIHostOffscreen::Invalidate(const RECT& rc) {
    // The rectangle is clipped to the surface and joined with the stored one. For example,
    // {-10,10,40,80} on a 100x50 surface becomes {0,10,40,50}.
    RECT r{std::max<LONG>(0, rc.left), std::max<LONG>(0, rc.top), std::min<LONG>(m_cx, rc.right),
           std::min<LONG>(m_cy, rc.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return;
    CDuiRect d(m_rcDirty);
    d.Join(r);
    m_rcDirty = d;
}

void CUIHostOffscreen::UseWindowTimers(HWND hwnd) {
    std::lock_guard<std::mutex> g(m_lock);
    m_hwndTimers = hwnd;
    // Timers already in the map are armed again on the window, so timers started before the switch
    // keep running under the window's clock.
    for (auto& [id, t] : m_timers) ::SetTimer(hwnd, id, t.elapse, nullptr);
}

void CUIHostOffscreen::ArmTimer(UINT id, UINT elapseMs) {
    std::lock_guard<std::mutex> g(m_lock);
    // The period is stored as at least 1 ms, so AdvanceTime always moves a repeating timer
    // forward. The first due time is one period after the current clock, and arming an existing id
    // again replaces its period and restarts it.
    m_timers[id] = Timer{std::max<UINT>(1, elapseMs), m_now + std::max<UINT>(1, elapseMs)};
    if (m_hwndTimers) ::SetTimer(m_hwndTimers, id, elapseMs, nullptr);
}

void CUIHostOffscreen::DisarmTimer(UINT id) {
    std::lock_guard<std::mutex> g(m_lock);
    m_timers.erase(id);
    if (m_hwndTimers) ::KillTimer(m_hwndTimers, id);
}

void CUIHostOffscreen::PostWake() {
    HWND hwnd;
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_woken = true;
        // The handle is copied under the lock and the post happens after the lock is released.
        hwnd = m_hwndTimers;
    }
    if (hwnd) ::PostMessageW(hwnd, duimsg::kAppNotify, 0, 0);
}

size_t CUIHostOffscreen::ArmedTimerCount() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_timers.size();
}

DWORD CUIHostOffscreen::GetTime() const {
    std::lock_guard<std::mutex> g(m_lock);
    return static_cast<DWORD>(m_now);
}

void CUIHostOffscreen::OnResize(int cx, int cy) {
    cx = std::max(1, cx);
    cy = std::max(1, cy);
    // A size that is unchanged after clamping does nothing. Otherwise the surface is recreated,
    // which loses the old pixels, and the whole area is marked dirty.
    if (cx == m_cx && cy == m_cy) return;
    m_cx = cx;
    m_cy = cy;
    if (m_surface) cairo_surface_destroy(m_surface);
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_cx, m_cy);
    Invalidate(RECT{0, 0, m_cx, m_cy});
}

void CUIHostOffscreen::Resize(int cx, int cy) {
    if (m_hwndTimers) {
        // The window's WM_SIZE comes back to OnResize through the manager.
        ::SetWindowPos(m_hwndTimers, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // Without a window, kSize carries the clamped size: Resize(0, 30) sends width 1 and height 30.
    OnResize(cx, cy);
    Send(duimsg::kSize, 0, Pack(m_cx, m_cy));
}

void CUIHostOffscreen::Render() {
    m_pm.UpdateLayout();
    cairo_t* cr = cairo_create(m_surface);
    // Painting with SOURCE and a transparent colour clears every pixel of the previous frame. OVER
    // is then restored so the manager's drawing blends as usual.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    m_pm.Paint(cr, RECT{0, 0, m_cx, m_cy});
    cairo_destroy(cr);
    // The flush makes the drawn pixels readable through the image data before the dirty rectangle
    // is reset to empty.
    cairo_surface_flush(m_surface);
    m_rcDirty = RECT{0, 0, 0, 0};
}

UICOLOR CUIHostOffscreen::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_cx || y >= m_cy) return 0;
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    // Pixels are native-endian 32-bit premultiplied ARGB. Each colour channel is divided back by
    // alpha with rounding and capped at 255: alpha 128 with stored red 64 gives (64*255+64)/128 =
    // 128.
    std::uint32_t p = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
    std::uint32_t a = p >> 24;
    if (a == 0) return 0;
    auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

bool CUIHostOffscreen::WritePng(const char* path) const {
    return cairo_surface_write_to_png(m_surface, path) == CAIRO_STATUS_SUCCESS;
}

// ---- input ----

void CUIHostOffscreen::ShowToolTip(LPCTSTR title, LPCTSTR text, POINT pt) {
    m_toolTitle = title != nullptr ? title : L"";
    m_toolTip = text != nullptr ? text : L"";
    m_toolTipAt = pt;
}

void CUIHostOffscreen::MouseHover(int x, int y) { Send(duimsg::kMouseHover, 0, Pack(x, y)); }

void CUIHostOffscreen::MouseMove(int x, int y, WORD keys) {
    m_ptLast = POINT{x, y};
    Send(duimsg::kMouseMove, keys, Pack(x, y));
}

void CUIHostOffscreen::LButtonDown(int x, int y) {
    MouseMove(x, y);
    Send(duimsg::kLButtonDown, duikey::kMkLButton, Pack(x, y));
}

void CUIHostOffscreen::LButtonUp(int x, int y) {
    MouseMove(x, y, duikey::kMkLButton);
    Send(duimsg::kLButtonUp, 0, Pack(x, y));
}

void CUIHostOffscreen::Click(int x, int y) {
    LButtonDown(x, y);
    LButtonUp(x, y);
}

void CUIHostOffscreen::DoubleClick(int x, int y) {
    Click(x, y);
    MouseMove(x, y);
    Send(duimsg::kLButtonDblClk, duikey::kMkLButton, Pack(x, y));
    Send(duimsg::kLButtonUp, 0, Pack(x, y));
}

void CUIHostOffscreen::RButtonDown(int x, int y) {
    MouseMove(x, y);
    Send(duimsg::kRButtonDown, duikey::kMkRButton, Pack(x, y));
}

void CUIHostOffscreen::RButtonUp(int x, int y) {
    MouseMove(x, y, duikey::kMkRButton);
    Send(duimsg::kRButtonUp, 0, Pack(x, y));
}

void CUIHostOffscreen::Wheel(int x, int y, int notches) {
    MouseMove(x, y);
    // The product of notches and the wheel delta goes into the high word as a signed 16-bit value,
    // so negative notches arrive as a negative delta.
    WPARAM w = static_cast<WPARAM>(static_cast<DWORD>(static_cast<WORD>(static_cast<SHORT>(notches * duikey::kWheelDelta))) << 16);
    Send(duimsg::kMouseWheel, w, Pack(x, y));
}

void CUIHostOffscreen::KeyDown(UINT vk) { Send(duimsg::kKeyDown, vk, 1); }
void CUIHostOffscreen::KeyUp(UINT vk) { Send(duimsg::kKeyUp, vk, static_cast<LPARAM>(0xC0000001u)); }
void CUIHostOffscreen::Char(wchar_t ch) { Send(duimsg::kChar, static_cast<WPARAM>(ch), 1); }

void CUIHostOffscreen::TypeText(const wchar_t* text) {
    if (!text) return;
    for (const wchar_t* p = text; *p; ++p) {
        // Only lowercase ASCII letters are mapped, to their uppercase codes. Every other character
        // is used unchanged as its own key code.
        UINT vk = (*p >= L'a' && *p <= L'z') ? static_cast<UINT>(*p - L'a' + L'A') : static_cast<UINT>(*p);
        KeyDown(vk);
        Char(*p);
        KeyUp(vk);
    }
}

void CUIHostOffscreen::Focus(bool focused) { Send(focused ? duimsg::kSetFocus : duimsg::kKillFocus, 0, 0); }
void CUIHostOffscreen::MouseLeave() { Send(duimsg::kMouseLeave, 0, 0); }

// ---- time ----

void CUIHostOffscreen::ProcessPosted() {
    bool woken;
    {
        std::lock_guard<std::mutex> g(m_lock);
        woken = m_woken;
        m_woken = false;
    }
    if (woken) Send(duimsg::kAppNotify, 0, 0);
}

void CUIHostOffscreen::AdvanceTime(UINT ms) {
    unsigned long long target;
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Nothing happens while window timers are in use, because those fire through the window's
        // message queue.
        if (m_hwndTimers) return;
        target = m_now + ms;
    }
    ProcessPosted();
    // Each pass fires one timer and scans the map again, because the handler may arm or disarm
    // timers. Ties go to the lowest id, since the map iterates in ascending order and only a
    // strictly earlier due time replaces the choice. Example: timer 5 every 10 ms and timer 3
    // every 25 ms, both armed at 0; AdvanceTime(30) fires 5 at 10, 5 at 20, 3 at 25 and 5 at 30.
    for (;;) {
        UINT id = 0;
        {
            std::lock_guard<std::mutex> g(m_lock);
            // The earliest due timer within the step (lowest id on ties, for a stable order).
            unsigned long long best = ULLONG_MAX;
            for (auto& [tid, t] : m_timers) {
                if (t.due <= target && t.due < best) {
                    best = t.due;
                    id = tid;
                }
            }
            if (best == ULLONG_MAX) {
                m_now = target;
                break;
            }
            // The clock moves to the firing time before Send, so GetTime inside a handler reads
            // that moment and not the target.
            m_now = best;
            Timer& t = m_timers[id];
            // The next due time is counted from the due time, not from the target, so a period
            // shorter than the step fires several times in one call. The id was found under this
            // same lock, so operator[] inserts nothing here.
            t.due = best + t.elapse;
        }
        Send(duimsg::kTimer, id, 0);
        ProcessPosted();
    }
    // This runs any wake posted since the last check, including when no timer fired in the step.
    ProcessPosted();
}
