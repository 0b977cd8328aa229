// The notification-area icon: an XEmbed system tray icon. With no tray on the display (or no
// display) there is simply no icon; if a tray appears later the icon docks then.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/wintypes.h"

namespace duix11 {
class TrayDock;
}

// Message sent to the owner window when no callback message is given.
constexpr UINT UIMSG_TRAYICON = 0x0400 + 1;

class CTrayIcon {
public:
    // Receives (window, callback message, icon id, mouse message); the default posts it to the
    // window's queue.
    using Sink = std::function<void(HWND, UINT, WPARAM, LPARAM)>;

    CTrayIcon();
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Shows the icon for `hWnd`. Mouse presses and releases on it arrive at hWnd as
    // `uCallbackMessage` (UIMSG_TRAYICON when 0) with wParam = the icon id and lParam = the
    // mouse message (WM_LBUTTONUP, WM_RBUTTONUP, ...). A second call replaces the first.
    void CreateTrayIcon(HWND hWnd, UINT uIconIDResource, LPCWSTR lpszToolTipText = nullptr,
                        UINT uCallbackMessage = 0);
    void DeleteTrayIcon();
    // True while the icon is docked in a tray.
    bool IsDocked() const;
    bool IsCreated() const { return m_created; }
    void SetTooltipText(LPCWSTR text);
    const std::wstring& GetTooltipText() const { return m_tip; }
    // The PNG drawn for an icon id (by default a plain coloured disc).
    static void SetIconFile(UINT iconId, const std::wstring& pngPath);
    // Replaces how messages are delivered (tests).
    void SetSink(Sink sink) { m_sink = std::move(sink); }

    // The X window of the icon (0 when none), for tests.
    unsigned long GetXWindow() const;

private:
    friend class duix11::TrayDock;
    void Deliver(LPARAM mouseMessage);

    bool m_created = false;
    HWND m_hWnd = nullptr;
    UINT m_iconId = 0;
    UINT m_message = UIMSG_TRAYICON;
    std::wstring m_tip;
    Sink m_sink;
    duix11::TrayDock* m_dock = nullptr;
};

// Also under the toolkit's namespace name.
namespace DuiLib {
using ::CTrayIcon;
}  // namespace DuiLib
