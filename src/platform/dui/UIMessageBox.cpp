/*
 * Implements MessageBoxW in two ways. When a responder has been set through
 * UISetMessageBoxResponder, it answers in place of any window. Otherwise a CPlainMessageBox built
 * from an inline skin is shown modally, and the button it chose is returned. The responder is one
 * global guarded by one mutex. Button results travel as control tags from InitWindow to Notify,
 * and out through Answer.
 */
#include "platform/dui/UIMessageBox.h"

#include <mutex>

#include "platform/dui/UILabel.h"
#include "platform/dui/WindowImplBase.h"

namespace {

// Guards g_responder only, and is never held while a responder runs.
std::mutex g_lock;
UIMessageBoxResponder g_responder;

// Has three button slots, and InitWindow hides the ones the box type does not use. The window size
// matches the 360 by 160 given to Create.
constexpr const wchar_t* kSkin =
    L"<Window size=\"360,160\">"
    L"<VerticalLayout bkcolor=\"#FFF4F4F4\" bordersize=\"1\" bordercolor=\"#FF808080\" inset=\"12,8,12,12\" childpadding=\"8\">"
    L"<Label name=\"mb_caption\" height=\"22\" textcolor=\"#FF202020\"/>"
    L"<Text name=\"mb_text\" textcolor=\"#FF000000\" wordbreak=\"true\"/>"
    L"<HorizontalLayout height=\"28\" childpadding=\"8\" childalign=\"right\">"
    L"<Control/>"
    L"<Button name=\"mb_btn1\" width=\"80\" bkcolor=\"#FFE0E0E0\" hotbkcolor=\"#FFD0D8F0\" bordersize=\"1\" bordercolor=\"#FF909090\"/>"
    L"<Button name=\"mb_btn2\" width=\"80\" bkcolor=\"#FFE0E0E0\" hotbkcolor=\"#FFD0D8F0\" bordersize=\"1\" bordercolor=\"#FF909090\"/>"
    L"<Button name=\"mb_btn3\" width=\"80\" bkcolor=\"#FFE0E0E0\" hotbkcolor=\"#FFD0D8F0\" bordersize=\"1\" bordercolor=\"#FF909090\"/>"
    L"</HorizontalLayout></VerticalLayout></Window>";

struct ButtonSpec {
    const wchar_t* text;
    int result;
};

class CPlainMessageBox : public WindowImplBase {
public:
    CPlainMessageBox(std::wstring text, std::wstring caption, UINT type)
        : m_text(std::move(text)), m_caption(std::move(caption)), m_type(type) {}

    LPCTSTR GetWindowClassName() const override { return L"PlainMessageBox"; }
    CDuiString GetSkinFile() override { return kSkin; }
    // Left empty because the box lives on MessageBoxW's stack, and Answer is read there after its
    // window is gone.
    void OnFinalMessage(HWND) override {}

    void InitWindow() override {
        if (CControlUI* c = m_pm.FindControl(L"mb_caption")) c->SetText(m_caption.c_str());
        if (CControlUI* c = m_pm.FindControl(L"mb_text")) c->SetText(m_text.c_str());
        std::vector<ButtonSpec> buttons;
        // The low four bits pick the button set, as in the Win32 MB_ values, so icon flags such as
        // MB_ICONERROR are masked out. MB_OK and any unlisted set get a single OK.
        switch (m_type & 0x0F) {
        case MB_OKCANCEL: buttons = {{L"OK", IDOK}, {L"Cancel", IDCANCEL}}; break;
        case MB_YESNOCANCEL: buttons = {{L"Yes", IDYES}, {L"No", IDNO}, {L"Cancel", IDCANCEL}}; break;
        case MB_YESNO: buttons = {{L"Yes", IDYES}, {L"No", IDNO}}; break;
        default: buttons = {{L"OK", IDOK}}; break;
        }
        const wchar_t* names[] = {L"mb_btn1", L"mb_btn2", L"mb_btn3"};
        for (size_t i = 0; i < 3; ++i) {
            CControlUI* c = m_pm.FindControl(names[i]);
            if (c == nullptr) continue;
            if (i < buttons.size()) {
                c->SetText(buttons[i].text);
                // The result id rides in the control's tag. Notify ignores a tag of 0, and all the
                // ids used here are nonzero.
                c->SetTag(static_cast<UINT_PTR>(buttons[i].result));
            } else {
                c->SetVisible(false);
            }
        }
    }

    void Notify(TNotifyUI& msg) override {
        // Clicks on untagged controls, such as the caption, fall through to the base handling.
        if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender != nullptr && msg.pSender->GetTag() != 0) {
            m_answer = static_cast<int>(msg.pSender->GetTag());
            Close(static_cast<UINT>(m_answer));
            return;
        }
        WindowImplBase::Notify(msg);
    }

    LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override {
        if (wParam == duikey::kVkEscape) {
            // Escape gives the same result as closing the box, for example IDNO for MB_YESNO.
            m_answer = UIMessageBoxCloseResult(m_type);
            Close(static_cast<UINT>(m_answer));
            return TRUE;
        }
        return FALSE;
    }

    // The button chosen (or Escape's result); 0 when the box was closed otherwise.
    int Answer() const { return m_answer; }

private:
    int m_answer = 0;
    std::wstring m_text;
    std::wstring m_caption;
    UINT m_type;
};

}  // namespace

// MB_OK gives IDOK and MB_YESNO gives IDNO. OKCANCEL, YESNOCANCEL and any other type give
// IDCANCEL.
int UIMessageBoxCloseResult(UINT uType) {
    switch (uType & 0x0F) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    default: return IDCANCEL;
    }
}

void UISetMessageBoxResponder(UIMessageBoxResponder responder) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_responder = std::move(responder);
}

UIMessageBoxResponder UIGetMessageBoxResponder() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_responder;
}

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    // A null text becomes empty, and a null caption becomes "Error".
    std::wstring text = lpText != nullptr ? lpText : L"";
    std::wstring caption = lpCaption != nullptr ? lpCaption : L"Error";
    UIMessageBoxResponder responder;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        responder = g_responder;
    }
    if (responder) return responder(hWnd, text, caption, uType);
    CPlainMessageBox box(text, caption, uType);
    if (box.Create(hWnd, caption.c_str(), duistyle::kPopup, duistyle::kExToolWindow | duistyle::kExTopmost, 0, 0, 360,
                   160) == nullptr) {
        // A window that cannot be created is reported as a box closed without a button.
        return UIMessageBoxCloseResult(uType);
    }
    box.CenterWindow();
    box.ShowModal();
    // A box closed by the window manager or Alt+F4 returns what the type makes of "closed".
    return box.Answer() != 0 ? box.Answer() : UIMessageBoxCloseResult(uType);
}
