// Closing a modal dialog: Alt+F4 and the close command reach OnCancel; a dialog that refuses
// keeps its owner disabled until it really ends.
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/afxwin.h"

namespace {

// The template id registered with AfxSetDialogTemplate in the test, from which DoModal builds the
// dialog.
constexpr UINT kTemplate = 9301;
// Posted right after the Alt+F4 key, so it is handled only once that key has been processed.
constexpr UINT kGiveUp = WM_USER + 30;

class RefusingDlg : public CDialog {
public:
    explicit RefusingDlg(CWnd* owner) : CDialog(kTemplate, owner), m_owner(owner) {}
    std::vector<bool> ownerEnabledAtRefusal;
    std::vector<UINT> commands;
    int cancels = 0;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // lParam bit 29 is the context code, set when Alt is held, and the low bits give a repeat
        // count of 1, so this reads as Alt+F4. The test expects exactly one SC_CLOSE from it.
        PostMessage(WM_SYSKEYDOWN, VK_F4, (LPARAM{1} << 29) | 1);
        PostMessage(kGiveUp);
        return TRUE;
    }
    // Ends the dialog when Alt+F4 did nothing, so the test fails instead of waiting.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == kGiveUp && cancels == 0) {
            EndDialog(-5);
            return TRUE;
        }
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
    void OnSysCommand(UINT id, LPARAM lParam) override {
        commands.push_back(id);
        CDialog::OnSysCommand(id, lParam);
    }
    void OnCancel() override {
        // The first cancel records whether the owner is enabled and posts WM_CLOSE. The second
        // cancel comes from that message rather than from another SC_CLOSE, so commands keeps a
        // single entry.
        if (++cancels == 1) {
            // Refused: the user is asked to close it once more.
            ownerEnabledAtRefusal.push_back(::IsWindowEnabled(m_owner->m_hWnd) != FALSE);
            PostMessage(WM_CLOSE);
            return;
        }
        // Only the second cancel ends the dialog, making DoModal return IDCANCEL; after that the
        // owner must be enabled again.
        CDialog::OnCancel();
    }

private:
    CWnd* m_owner;
};

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

TEST(DialogClose, AltF4ReachesOnCancelAndARefusalKeepsTheOwnerDisabled) {
    DlgTemplate t;
    t.cx = 100;
    t.cy = 40;
    t.caption = L"Refusing";
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    t.exStyle = 0;
    t.fontName = L"MS Shell Dlg";
    t.fontSize = 9;
    AfxSetDialogTemplate(kTemplate, t);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = L"DialogCloseOwner";
    RegisterClassExW(&wc);
    CWnd owner;
    owner.m_hWnd = CreateWindowExW(0, L"DialogCloseOwner", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner.m_hWnd, nullptr);

    RefusingDlg dialog(&owner);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.commands, std::vector<UINT>{SC_CLOSE});
    EXPECT_EQ(dialog.cancels, 2);
    EXPECT_EQ(dialog.ownerEnabledAtRefusal, std::vector<bool>{false});
    EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
    DestroyWindow(owner.m_hWnd);
    // Cleared so the CWnd no longer holds the destroyed handle.
    owner.m_hWnd = nullptr;
}
