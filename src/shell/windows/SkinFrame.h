// The skin picker: a small popup below the main window's skin button offering pictures from the
// skin, plain colours, a picture of the user's own and the default. Each choice goes to the
// skin observer's receivers; pictures from the skin and the reset are noted in "main.ini".
#pragma once

#include "platform/dui/WindowImplBase.h"
#include "shell/windows/SkinObserver.h"

namespace shell {

class CSkinFrame : public WindowImplBase {
public:
    // Creates and shows the popup at once; it deletes itself when it closes.
    CSkinFrame(HWND owner, CControlUI* anchor);

    LPCTSTR GetWindowClassName() const override { return L"UISkinFrame"; }
    UINT GetClassStyle() const override { return 8; }  // double clicks
    CDuiString GetSkinFile() override { return L"skin.xml"; }
    void OnFinalMessage(HWND hWnd) override;
    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void Notify(TNotifyUI& msg) override;

    // "main.ini" in the user's folder.
    static std::wstring IniPath();
    // Destroys the popup still open, if any (its owner is going away).
    static void CloseOpen();

private:
    void Place();
    void CloseOnce();

    HWND m_owner = nullptr;
    CControlUI* m_anchor = nullptr;
    bool m_closing = false;
    static CSkinFrame* s_open;  // UI thread only
};

// The main window's part as the skin receiver: applies a choice to the control "root" and to
// the notice that covers the pages when no device is shown.
class CMainSkinReceiver : public ReceiverImpl<int, SkinChangedParam> {
public:
    explicit CMainSkinReceiver(CPaintManagerUI& pm) : m_pm(pm) {}
    // The window leaves the observer with it, and takes an open picker along: the popup has
    // no window system to close it with its owner.
    ~CMainSkinReceiver() override
    {
        RemoveObservers();
        CSkinFrame::CloseOpen();
    }
    int Receive(SkinChangedParam param) override;

private:
    CPaintManagerUI& m_pm;
};

}  // namespace shell
