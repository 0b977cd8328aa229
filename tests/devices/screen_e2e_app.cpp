// The drawing board in a window of its own under a real X server: a parent window with a
// placeholder that carries the board. Prints "ready <x> <y>" (the board's top-left corner on
// the screen), "undo" and "changed" for the board's two messages, "hover" once the board loaded
// its cursor. argv[1] is the skin folder. Exit code 2: no display.
#include <cstdio>

#include "devices/mouse/screen/ScreenWnd.h"
#include "panels/CustomControls.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIHostX11.h"
#include "platform/win32/window.h"

namespace {

class ParentWnd : public WindowImplBase {
public:
    LPCTSTR GetWindowClassName() const override { return L"ScreenE2EParent"; }
    CDuiString GetSkinFile() override {
        return CDuiString(L"<Window size=\"720,420\"><VerticalLayout bkcolor=\"#FF204060\">"
                          L"<Wnd name=\"place\" padding=\"30,40,0,0\" width=\"640\" height=\"344\"/>"
                          L"</VerticalLayout></Window>");
    }
    void Notify(TNotifyUI& msg) override {
        if (msg.sType == L"windowinit" && !m_board) {
            m_board = std::make_unique<ScreenWnd>();
            m_board->Create(m_hWnd, L"", 0x54000000u, 0x80u);
            m_board->SetDpi(96);
            m_board->PlaceOnMonitor();
            m_board->m_penColor[0] = 255;
            m_board->m_penColor[1] = 128;
            m_board->m_backColor[2] = 64;
            static_cast<CWndUI*>(m_pm.FindControl(L"place"))->Attach(m_board->GetHWND());
            RECT rc{};
            ::GetWindowRect(m_board->GetHWND(), &rc);
            std::printf("ready %d %d\n", static_cast<int>(rc.left), static_cast<int>(rc.top));
            std::fflush(stdout);
        }
        WindowImplBase::Notify(msg);
    }
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        if (uMsg == WM_SCREEN_UNDO_READY || uMsg == WM_SCREEN_CHANGED) {
            std::printf(uMsg == WM_SCREEN_CHANGED ? "changed\n" : "undo\n");
            std::fflush(stdout);
        }
        if (uMsg == WM_TIMER && wParam == 7 && m_board && !m_board->m_cursorReload) {
            ::KillTimer(m_hWnd, 7);
            std::printf("hover\n");
            std::fflush(stdout);
        }
        return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    }
    void OnFinalMessage(HWND) override { PostQuitMessage(0); }

private:
    std::unique_ptr<ScreenWnd> m_board;
};

}  // namespace

int main(int argc, char** argv) {
    if (!UIInstallX11Host()) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    RegisterPanelControls();
    if (argc > 1) {
        std::wstring folder;
        for (const char* p = argv[1]; *p; ++p) folder += static_cast<wchar_t>(static_cast<unsigned char>(*p));
        CPaintManagerUI::SetResourcePath(folder.c_str());
    }
    ParentWnd window;
    if (window.Create(nullptr, L"ScreenE2E", duistyle::kPopup | duistyle::kVisible, 0, 20, 20, 0, 0) == nullptr) {
        std::fprintf(stderr, "window not created\n");
        return 1;
    }
    window.ShowWindow(true);
    // Looks for the hover that loads the board's cursor.
    ::SetTimer(window.GetHWND(), 7, 200, nullptr);
    CPaintManagerUI::MessageLoop();
    return 0;
}
