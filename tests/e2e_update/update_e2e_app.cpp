// The settings and update window on the X server named by DISPLAY, with a loopback update
// server that offers one package and sends it slowly. Prints "downloading" once the row is
// downloading, "syscommand <hex>" for each system command, "closed" if the window goes, and
// ends when the test kills it.
// Before the X headers: they define None.
#include "support/update_server.h"
#include "update/SetWnd.h"
#include "platform/win32/win32.h"
#include "platform/dui/UIHostX11.h"

#include <cstdio>
#include <string>

namespace {

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Tells the test which system commands arrived.
class E2ESetWnd : public CSetWnd {
public:
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override
    {
        std::printf("syscommand %lx\n", static_cast<unsigned long>(wParam & 0xFFF0));
        std::fflush(stdout);
        return CSetWnd::OnSysCommand(uMsg, wParam, lParam, bHandled);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !UIInstallX11Host()) {
        std::fprintf(stderr, "usage: update_e2e_app <skin folder> (with DISPLAY set)\n");
        return 2;
    }
    std::wstring skin;
    for (const char* p = argv[1]; *p; ++p) {
        skin += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    }
    CPaintManagerUI::SetResourcePath(skin.c_str());
    CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");

    testsupport::UpdateServer server;
    testsupport::ScriptedReply offer;
    offer.body = R"({"version":"0105","name":"pkg","path":")" + server.Origin() + R"(/pkg/mouse.exe","device_id":0})";
    server.Script("POST", "/api/updates", offer);
    testsupport::ScriptedReply slow;
    slow.body.assign(512 * 1024, 'x');
    slow.trickleBytes = 1024;
    slow.trickleDelayMs = 100;
    server.Script("GET", "/pkg/mouse.exe", slow);
    setenv("CORVANE_UPDATE_BASE_URL", (server.Origin() + "/api/").c_str(), 1);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = L"UpdateE2EOwner";
    RegisterClassExW(&wc);
    HWND owner = CreateWindowExW(0, wc.lpszClassName, L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);

    UpdateEntry mouse;
    mouse.kind = 1;
    mouse.type = 1;
    mouse.currentVersion = 0x0104;
    mouse.vendor = L"V";
    mouse.model = L"M1";
    mouse.productName = L"P";
    mouse.nameTextId = L"mouse_name_text";

    E2ESetWnd wnd;
    if (wnd.Create(owner, L"SetWnd", duistyle::kPopup | duistyle::kVisible, duistyle::kExToolWindow, 100, 100, 630,
                   500) == nullptr) {
        std::fprintf(stderr, "window not created\n");
        return 1;
    }
    wnd.SetDpi(96);
    wnd.SetOwnerAndLanguage(owner, 0);
    wnd.SetUpdateEntries({mouse});
    wnd.ShowWindow(true);

    // The user's part: confirm the offered update, then report the download.
    const HWND self = wnd.GetHWND();
    bool confirmed = false;
    bool reported = false;
    SetTimer(self, 0xE2E, 50, nullptr);
    MSG msg{};
    while (IsWindow(self) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.wParam == 0xE2E) {
            if (!confirmed && wnd.GetWindowStatus() == 1 && wnd.IsRowChecked(0)) {
                wnd.m_pm.SendNotify(wnd.m_pm.FindControl(L"update_fw_and_ap"), DUI_MSGTYPE_CLICK);
                wnd.m_pm.SendNotify(wnd.m_pm.FindControl(L"update_OK_btn"), DUI_MSGTYPE_CLICK);
                confirmed = true;
            }
            if (!reported && wnd.GetRowState(0) == 4) {
                std::printf("downloading\n");
                std::fflush(stdout);
                reported = true;
            }
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    std::printf("closed\n");
    std::fflush(stdout);
    return 0;
}
