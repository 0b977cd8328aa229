#include "shell/windows/SkinFrame.h"

#include <algorithm>
#include <vector>

#include "platform/dui/UIFileDialog.h"
#include "platform/dui/UILayouts.h"
#include "platform/win32/profile.h"
#include "shell/MainWnd.h"

namespace shell {

namespace {

constexpr const wchar_t* kDefaultBackground = L"common/background.png";

// Only a note of the last picture: nothing reads it back.
void NoteInIni(const wchar_t* flags, const CDuiString& image)
{
    const std::wstring ini = CSkinFrame::IniPath();
    if (!WritePrivateProfileStringW(L"SKINIMAGE", L"FLAGS", flags, ini.c_str()) ||
        !WritePrivateProfileStringW(L"SKINIMAGE", L"IMAGE", image.GetData(), ini.c_str())) {
        OutputDebugStringW(L"main.ini could not be written");
    }
}

void Broadcast(bool color, DWORD bkcolor, const CDuiString& image)
{
    SkinChangedParam param;
    param.bColor = color;
    param.bkcolor = bkcolor;
    param.bgimage = image;
    GetSkinObserver()->Broadcast(param);
}

}  // namespace

SkinObserver* GetSkinObserver()
{
    static SkinObserver* observer = new SkinObserver;  // lives to the end of the process
    return observer;
}

int CMainSkinReceiver::Receive(SkinChangedParam param)
{
    // The pages let the root's background through; the notice shown without a device covers
    // them and so takes the same background.
    for (const wchar_t* name : {L"root", L"No_device_Link"}) {
        CControlUI* c = m_pm.FindControl(name);
        if (c == nullptr) continue;
        if (param.bColor) {
            c->SetBkColor(param.bkcolor);
            c->SetBkImage(L"");
        } else {
            c->SetBkColor(0);
            c->SetBkImage(param.bgimage.GetData());
        }
    }
    return 1;
}

std::wstring CSkinFrame::IniPath() { return UserDataFile(L"main.ini"); }

CSkinFrame* CSkinFrame::s_open = nullptr;

void CSkinFrame::CloseOpen()
{
    if (s_open != nullptr && s_open->m_hWnd != nullptr) ::DestroyWindow(s_open->m_hWnd);
}

CSkinFrame::CSkinFrame(HWND owner, CControlUI* anchor) : m_owner(owner), m_anchor(anchor)
{
    if (Create(nullptr, L"skinframe", duistyle::kPopup | duistyle::kVisible,
               duistyle::kExToolWindow | duistyle::kExTopmost | WS_EX_NOACTIVATE) == nullptr) {
        return;
    }
    s_open = this;
    // Every press goes to the popup while it is open, so one elsewhere can close it; a pointer
    // can be taken only by a window on screen.
    if (IUIHost* host = m_pm.GetHost()) host->SetCapture(true);
}

LRESULT CSkinFrame::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = WindowImplBase::HandleMessage(uMsg, wParam, lParam);
    // A click inside ends with the pointer released; the popup stays open and takes it again.
    if (uMsg == duimsg::kLButtonUp && !m_closing && m_hWnd != nullptr) {
        if (IUIHost* host = m_pm.GetHost()) host->SetCapture(true);
    }
    return r;
}

void CSkinFrame::OnFinalMessage(HWND)
{
    if (s_open == this) s_open = nullptr;
    delete this;
}

LRESULT CSkinFrame::OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    const LRESULT r = WindowImplBase::OnCreate(uMsg, wParam, lParam, bHandled);
    if (r != 0) return r;
    Place();
    return 0;
}

void CSkinFrame::Place()
{
    if (m_anchor == nullptr || m_owner == nullptr) return;
    const RECT anchor = m_anchor->GetPos();
    const SIZE init = m_pm.GetInitSize();
    POINT at{anchor.right - init.cx, anchor.bottom};
    ::ClientToScreen(m_owner, &at);
    ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSkinFrame::CloseOnce()
{
    if (m_closing) return;
    m_closing = true;
    if (IUIHost* host = m_pm.GetHost()) host->SetCapture(false);
    Close(0);
}

LRESULT CSkinFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled)
{
    // Focus going to another window closes the popup. Focus handed back to the owner comes with
    // the very click that opened it, and a display without a window manager moves the focus
    // with the pointer (no window named): presses anywhere reach the popup through its pointer
    // grab instead, and one outside closes it below.
    const HWND focusTo = reinterpret_cast<HWND>(wParam);
    if (uMsg == WM_KILLFOCUS && focusTo != nullptr && focusTo != m_owner) {
        CloseOnce();
        bHandled = true;
        return 0;
    }
    if (uMsg == duimsg::kLButtonDown || uMsg == duimsg::kRButtonDown) {
        const int x = static_cast<SHORT>(LOWORD(lParam));
        const int y = static_cast<SHORT>(HIWORD(lParam));
        RECT rc{};
        ::GetClientRect(m_hWnd, &rc);
        if (x < rc.left || y < rc.top || x >= rc.right || y >= rc.bottom) {
            CloseOnce();
            bHandled = true;
            return 0;
        }
    }
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void CSkinFrame::Notify(TNotifyUI& msg)
{
    if (msg.sType != CDuiString(DUI_MSGTYPE_CLICK) || msg.pSender == nullptr) return;
    const CDuiString name = msg.pSender->GetName();
    if (name.CompareNoCase(L"skin_image_btn") == 0) {
        const CDuiString image = msg.pSender->GetUserData();
        Broadcast(false, 0, image);
        NoteInIni(L"1", image);
    } else if (name.CompareNoCase(L"skin_color_btn") == 0) {
        Broadcast(true, msg.pSender->GetBkColor(), CDuiString());
    } else if (name.CompareNoCase(L"skin_color") == 0 || name.CompareNoCase(L"skin_image") == 0) {
        if (CControlUI* c = m_pm.FindControl(L"skin_tab")) {
            if (auto* tab = static_cast<CTabLayoutUI*>(c->GetInterface(DUI_CTR_TABLAYOUT))) {
                tab->SelectItem(name.CompareNoCase(L"skin_color") == 0 ? 1 : 0);
            }
        }
    } else if (name.CompareNoCase(L"skin_reset") == 0) {
        Broadcast(false, 0, CDuiString(kDefaultBackground));
        NoteInIni(L"0", CDuiString(kDefaultBackground));
    } else if (name.CompareNoCase(L"skin_Custom") == 0) {
        std::vector<wchar_t> file(MAX_PATH, L'\0');
        std::copy_n(L"*.png", 6, file.begin());
        OPENFILENAMEW ofn{};
        ofn.lStructSize = kOpenFileNameLegacySize;
        ofn.hwndOwner = m_hWnd;
        ofn.lpstrFilter = L"(*.png)\0*.png\0(*.*)\0*.*\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = static_cast<DWORD>(file.size());
        ofn.lpstrDefExt = L"png";
        ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
        // The dialog takes the pointer; the popup must not close on its presses meanwhile.
        if (IUIHost* host = m_pm.GetHost()) host->SetCapture(false);
        const bool chosen = GetOpenFileNameW(&ofn) != FALSE;
        if (!m_closing) {
            if (IUIHost* host = m_pm.GetHost()) host->SetCapture(true);
        }
        if (chosen) Broadcast(false, 0, CDuiString(file.data()));
    }
}

}  // namespace shell
