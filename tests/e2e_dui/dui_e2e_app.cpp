// A toolkit window for the e2e tests. It prints one line per event the test waits for:
//   "ready <name> <x> <y>" per button (centre, window pixels) once the window is laid out,
//   "click <name>" for every click, "wakeups <n>" for a click on btn_stats,
//   "workarea <l> <t> <r> <b>" once laid out and on a click on btn_stats, "activate <0|1>" per WM_ACTIVATE,
//   "hover <x> <y>" per WM_MOUSEHOVER and "displaychange <w> <h> <l> <t> <r> <b>" per
//   WM_DISPLAYCHANGE (the new size and the work area then), "syscommand <hex>" per WM_SYSCOMMAND and
//   "close" per WM_CLOSE, "menu open" and "chose <name>" with DUI_E2E_MENU set (below), "disabled" when the D key disables the window for a second and "enabled"
//   when it is enabled again. The first SC_CLOSE is kept (the window stays); later ones close the
//   window, which ends the program.
// argv[1] is the folder of e2e.xml. Exit code 2: no display. With "open <folder>" the program shows
// only an open-file dialog there and prints "chosen <path>" or "cancelled".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dui/UIFileDialog.h"
#include "platform/dui/UIHostX11.h"
#include "platform/dui/UIMenu.h"
#include "platform/dui/WindowImplBase.h"
#include "platform/win32/window.h"

namespace {

class E2EWindow : public WindowImplBase {
public:
    LPCTSTR GetWindowClassName() const override { return L"DuiE2EWnd"; }
    CDuiString GetSkinFile() override { return L"e2e.xml"; }

    void Notify(TNotifyUI& msg) override {
        if (msg.sType == L"windowinit") {
            for (const wchar_t* name : {L"btn_hello", L"btn_stats", L"btn_quit"}) {
                if (CControlUI* c = m_pm.FindControl(name)) {
                    RECT rc = c->GetPos();
                    std::printf("ready %ls %d %d\n", name, static_cast<int>((rc.left + rc.right) / 2), static_cast<int>((rc.top + rc.bottom) / 2));
                }
            }
            if (CControlUI* stats = m_pm.FindControl(L"btn_stats")) {
                stats->SetUserToolTitle(L"Stats");
                stats->SetUserToolText(L"Counts how often the loop woke");
            }
            PrintWorkArea("workarea");
            std::fflush(stdout);
        } else if (msg.sType == L"click" && msg.pSender != nullptr) {
            std::printf("click %ls\n", msg.pSender->GetName().GetData());
            if (msg.pSender->GetName() == L"btn_stats") {
                std::printf("wakeups %lu\n", UIX11LoopWakeups());
                PrintWorkArea("workarea");
            }
            // With DUI_E2E_MENU set, btn_hello opens a menu at the pointer ("menu open"); a
            // choice prints "chose <name>".
            if (msg.pSender->GetName() == L"btn_hello" && std::getenv("DUI_E2E_MENU") != nullptr) {
                POINT at{};
                ::GetCursorPos(&at);
                auto* menu = new CMenuWnd;
                if (menu->Init(nullptr, L"<Menu width='150'><MenuElement name='first' text='First' height='24'/>"
                                        L"<MenuElement name='second' text='Second' height='24'/></Menu>",
                               at, &m_pm))
                    std::printf("menu open\n");
            }
            std::fflush(stdout);
            if (msg.pSender->GetName() == L"btn_quit") PostQuitMessage(0);
            return;
        }
        WindowImplBase::Notify(msg);
    }

    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        std::printf("syscommand %x\n", static_cast<unsigned>(wParam));
        std::fflush(stdout);
        if (wParam == SC_CLOSE && !m_closeKept) {
            m_closeKept = true;
            bHandled = true;
            return 0;
        }
        return WindowImplBase::OnSysCommand(uMsg, wParam, lParam, bHandled);
    }

    void OnFinalMessage(HWND) override { PostQuitMessage(0); }

    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        bHandled = false;
        switch (uMsg) {
        case WM_CLOSE: std::printf("close\n"); break;
        case UIMSG_MENUCLICK: {
            auto* cmd = reinterpret_cast<MenuCmd*>(wParam);
            if (cmd == nullptr) return 0;
            std::printf("chose %ls\n", cmd->szName);
            CPaintManagerUI::DeletePtr(cmd);
            bHandled = true;
            break;
        }
        case WM_KEYDOWN:
            if (wParam != 'D') return 0;
            ::EnableWindow(m_hWnd, FALSE);
            ::SetTimer(m_hWnd, kEnableTimer, 1000, nullptr);
            std::printf("disabled\n");
            break;
        case WM_TIMER:
            if (wParam != kEnableTimer) return 0;
            ::KillTimer(m_hWnd, kEnableTimer);
            ::EnableWindow(m_hWnd, TRUE);
            std::printf("enabled\n");
            break;
        case WM_ACTIVATE: std::printf("activate %d\n", static_cast<int>(LOWORD(wParam))); break;
        case WM_MOUSEHOVER: std::printf("hover %d %d\n", static_cast<int>(LOWORD(lParam)), static_cast<int>(HIWORD(lParam))); break;
        case WM_DISPLAYCHANGE:
            std::printf("displaychange %d %d ", static_cast<int>(LOWORD(lParam)), static_cast<int>(HIWORD(lParam)));
            PrintWorkArea("");
            break;
        default: return 0;
        }
        std::fflush(stdout);
        return 0;
    }

private:
    static constexpr UINT_PTR kEnableTimer = 41;
    bool m_closeKept = false;

    static void PrintWorkArea(const char* prefix) {
        RECT rc{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0);
        std::printf("%s%s%d %d %d %d\n", prefix, *prefix ? " " : "", static_cast<int>(rc.left), static_cast<int>(rc.top),
                    static_cast<int>(rc.right), static_cast<int>(rc.bottom));
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!UIInstallX11Host()) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    // "open <folder>": only the open-file dialog there; prints "chosen <path>" or "cancelled".
    if (argc > 2 && std::string(argv[1]) == "open") {
        std::wstring folder;
        for (const char* p = argv[2]; *p; ++p) folder += static_cast<wchar_t>(static_cast<unsigned char>(*p));
        std::wstring buffer(1024, L'\0');
        OPENFILENAMEW ofn{};
        ofn.lStructSize = kOpenFileNameLegacySize;
        ofn.lpstrFilter = L"Profile Files(*.json)\0*.json;\0\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = buffer.data();
        ofn.nMaxFile = static_cast<DWORD>(buffer.size());
        ofn.lpstrInitialDir = folder.c_str();
        ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
        if (GetOpenFileNameW(&ofn)) std::printf("chosen %ls\n", buffer.c_str());
        else std::printf("cancelled\n");
        std::fflush(stdout);
        return 0;
    }
    if (argc > 1) {
        std::wstring folder;
        for (const char* p = argv[1]; *p; ++p) folder += static_cast<wchar_t>(static_cast<unsigned char>(*p));
        CPaintManagerUI::SetResourcePath(folder.c_str());
    }
    E2EWindow window;
    if (window.Create(nullptr, L"DuiE2E", duistyle::kPopup | duistyle::kVisible, 0, 100, 100, 400, 300) == nullptr) {
        std::fprintf(stderr, "window not created\n");
        return 1;
    }
    window.ShowWindow(true);
    CPaintManagerUI::MessageLoop();
    return 0;
}
