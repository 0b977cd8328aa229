// The skinned message box: every question and notice of the configurator. Modal over its owner;
// the object deletes itself when its window goes.
#pragma once

#include "platform/dui/WindowImplBase.h"

namespace shell {

class CMsgWnd : public WindowImplBase {
public:
    // Button modes: confirm alone, or confirm and cancel; other values keep the layout's own.
    static constexpr int kConfirmOnly = 0;
    static constexpr int kConfirmCancel = 1;

    // Shows a box over `owner` and returns 1 when "confirm_btn" was clicked, 0 for any other way
    // of closing. Empty title or text keeps the layout's. With `resourceText` the text is a
    // language text id. While a toolkit message-box responder is installed (tests), it answers
    // instead: OK or Yes count as confirm.
    static int MessageBox(HWND owner, LPCTSTR title, LPCTSTR text, int dpi, int resourceText, int buttonMode);

    LPCTSTR GetWindowClassName() const override { return L"MsgWnd"; }
    CDuiString GetSkinFile() override { return L"XML_MSG"; }
    void OnFinalMessage(HWND hWnd) override;
    void InitWindow() override;
    void OnClick(TNotifyUI& msg) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    // Return confirms a notice with only its confirm button and does nothing in a question (a
    // focused button takes it in both), Escape closes as the close button does, and the arrow,
    // page, Home and End keys scroll a text taller than the box.
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    void SetTitle(LPCTSTR title);
    void SetText(LPCTSTR text, bool resourceText);
    void SetButtonMode(int mode);
    // The DPI setter: applied to every paint manager of the process.
    void SetDPI(int dpi);
    // Sizes the box to the layout's size at its DPI, then grows it so that its whole text shows at
    // the width it is drawn in (a text naming two paths wraps to many lines), up to the height of
    // the screen's work area; only a text taller than that scrolls inside the box.
    void FitText();
    static RECT WorkAreaOf(HWND hwnd);
    int GetDPI() const { return m_dpi; }

    DUI_DECLARE_MESSAGE_MAP()

private:
    CControlUI* m_closeBtn = nullptr;
    int m_dpi = 96;
};

}  // namespace shell
