// Recording into the macro editor, headless: hook records in, rows out, on a hand-stepped tick
// clock.
#include <json/json.h>

#include <string>
#include <vector>

#include "panel_fixture.h"
#include "panels/MacroControl.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIList.h"
#include "platform/win32/clock.h"
#include "platform/win32/win32.h"

#include <cstdlib>
#include <utility>

namespace {

using paneltest::Folder;

// Scan code and extended flag of a few keys.
struct Key {
    DWORD scan;
    DWORD flags;
};
constexpr Key kA{0x1E, 0}, kB{0x30, 0}, kLCtrl{0x1D, 0}, kRShift{0x36, LLKHF_EXTENDED}, kMute{0x20, LLKHF_EXTENDED};

class MacroRecordTest : public ::testing::Test, public INotifyUI {
protected:
    void SetUp() override {
        // The fake clock goes in before anything else runs, so every timestamp the editor takes
        // while recording comes from m_clock and moves only through Advance.
        Win32SetClock(&m_clock);
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        m_pm.Init(nullptr, L"macro_record");
        std::filesystem::create_directories(m_dir / "user");
        // One macro named m with Guid g0; tests that need rows in it write user/g0.mac and call
        // LoadSelectedMacro again.
        m_dir.Write("user/macro.config", R"({"MacroInfo":[{"MacroName":"m","Guid":"g0"}]})");
        m_root = CreatePanelControl(L"MacroSetControlUI", &m_pm);
        ASSERT_NE(m_root, nullptr);
        m_pm.AttachDialog(m_root);
        m_pm.AddNotifier(this);
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, 900, 560);
        m_macro = static_cast<CMacroControlUI*>(m_root);
        m_macro->SetMacroFolder(m_dir.Dui("user/"));
        m_macro->LoadMacroList();
        // Row 0 of the name list is selected first so that LoadSelectedMacro has a macro to load
        // into the action list.
        Names()->SelectItem(0, false, false);
        m_macro->LoadSelectedMacro();
        // This first render gives the controls their positions, which the stop-button test reads.
        m_host->Render();
    }
    void TearDown() override {
        // The notifier is removed before the host goes, and the real clock comes back last.
        m_pm.RemoveNotifier(this);
        m_host.reset();
        Win32SetClock(nullptr);
    }
    // Every notification type the editor sends is kept, so a test can check that a kind never
    // appeared.
    void Notify(TNotifyUI& msg) override { m_types.push_back(msg.sType.Str()); }

    CListExUI* Names() { return static_cast<CListExUI*>(m_macro->FindSubControl(L"macro_name_list")); }
    CListUI* Actions() { return static_cast<CListUI*>(m_macro->FindSubControl(L"macro_action_list")); }
    // vkCode is left 0, so the editor has only the scan code and flags to go on; a release sets
    // LLKHF_UP and sends WM_KEYUP, so the flag and the message agree.
    void Press(const Key& k, bool down = true) {
        KBDLLHOOKSTRUCT r{0, k.scan, k.flags | (down ? 0u : LLKHF_UP), 0, 0};
        m_macro->RecordKeyAppend(down ? WM_KEYDOWN : WM_KEYUP, &r);
    }
    // One helper drives both append and replace through a member pointer; the default point lies
    // outside the 900x560 host, so it never falls on a control.
    void Mouse(void (CMacroControlUI::*op)(WPARAM, const MOUSEHOOKSTRUCTEX*), UINT message, DWORD xbutton = 0,
               POINT pt = {5000, 5000}) {
        MOUSEHOOKSTRUCTEX r{};
        r.pt = pt;
        // An X button goes in the high word of mouseData, where the low-level mouse hook carries
        // it.
        r.mouseData = xbutton << 16;
        (m_macro->*op)(message, &r);
    }
    // Milliseconds become nanoseconds; for example 187.5 ms advances the clock by 187,500,000.
    void Advance(double ms) { m_clock.AdvanceNs(static_cast<std::int64_t>(ms * 1'000'000)); }
    // "Action Button Type" and the delay each row shows.
    std::vector<std::string> Rows() {
        // The delay comes from the text of the row's third child, so this shows what is displayed,
        // while Delays reads the stored event.
        std::vector<std::string> out;
        for (int i = 0; i < Actions()->GetCount(); ++i) {
            const Json::Value e = m_macro->GetActionEvent(i);
            auto* row = static_cast<CContainerUI*>(Actions()->GetItemAt(i));
            const std::wstring shown = row->GetItemAt(2)->GetText().Str();
            const std::string delay(shown.begin(), shown.end());
            out.push_back(e["Action"].asString() + " " + std::to_string(e["Button"].asInt()) + " " +
                          std::to_string(e["Type"].asInt()) + " " + delay);
        }
        return out;
    }
    // The Delay field of each stored event, which can differ from the shown text while a recording
    // runs.
    std::vector<std::string> Delays() {
        std::vector<std::string> out;
        for (int i = 0; i < Actions()->GetCount(); ++i) out.push_back(m_macro->GetActionEvent(i)["Delay"].asString());
        return out;
    }

    Win32ManualClock m_clock{1'000'000'000};
    Folder m_dir;
    CPaintManagerUI m_pm;
    CControlUI* m_root = nullptr;
    CMacroControlUI* m_macro = nullptr;
    std::unique_ptr<CUIHostOffscreen> m_host;
    std::vector<std::wstring> m_types;
};

// Each case records A down, waits 125 ms, records A up, waits 187.5 ms, then records B down: mode
// 1 stores the real gaps (125, then 187 with the half dropped, and 0 on the last row), mode 2
// stores 50 on every row, and mode 3 stores 0.
TEST_F(MacroRecordTest, DelaysPerRecordMode) {
    struct Case {
        int mode;
        std::vector<std::string> delays;
    } cases[] = {{1, {"125", "187", "0"}}, {2, {"50", "50", "50"}}, {3, {"0", "0", "0"}}};
    for (const Case& c : cases) {
        // The list is emptied for each mode so the rows start again at index 0.
        m_macro->DeleteAllActions();
        m_macro->StartRecord(c.mode);
        Press(kA);
        ASSERT_EQ(Rows().size(), 1u);
        // Just after a press, the new row shows a delay of 0 in every mode.
        EXPECT_EQ(Rows()[0], "down 4 10 0");
        Advance(125);
        Press(kA, false);
        Advance(187.5);
        Press(kB);
        m_macro->StopRecord();
        EXPECT_EQ(Rows().size(), 3u);
        EXPECT_EQ(Delays(), c.delays) << "mode " << c.mode;
        EXPECT_EQ(m_macro->GetActionEvent(0)["Delay"].asString(), c.delays[0]);
    }
    // A 70-second gap in mode 1 is stored as 65535, not 70000.
    m_macro->DeleteAllActions();
    m_macro->StartRecord(1);
    Press(kA);
    Advance(70000);
    Press(kA, false);
    EXPECT_EQ(Delays()[0], "65535");
    // Recording rows never sent an itemactivate notification.
    for (const auto& t : m_types) EXPECT_NE(t, L"itemactivate");
}

// In mode 3, pressing the same key again adds no row until another key comes between; Mute adds no
// row, and the expected rows are A, B, A, LCtrl and RShift.
TEST_F(MacroRecordTest, RepeatsAndUnknownKeys) {
    m_macro->StartRecord(3);
    Press(kA);
    Press(kA);
    Press(kA);
    Press(kB);
    Press(kA);  // the repeat of A after B is recorded again
    Press(kA);
    Press(kMute);  // no scan row
    Press(kLCtrl);
    Press(kRShift);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"down 4 10 0", "down 5 10 0", "down 4 10 0", "down 1 9 0", "down 32 9 0"}));
    // A new recording forgets the last key.
    m_macro->StopRecord();
    // RShift was the last key of the first recording, yet the count grows from 5 to 6.
    m_macro->StartRecord(3);
    Press(kRShift);
    EXPECT_EQ(Actions()->GetCount(), 6);
}

TEST_F(MacroRecordTest, BeforeAfterAndReplace) {
    m_macro->StartRecord(3);
    KBDLLHOOKSTRUCT a{0, kA.scan, 0, 0, 0};
    // With no row selected, neither Before nor After adds anything.
    Actions()->SelectItem(-1, false, false);
    m_macro->RecordKeyBefore(WM_KEYDOWN, &a);
    m_macro->RecordKeyAfter(WM_KEYDOWN, &a);
    EXPECT_EQ(Actions()->GetCount(), 0);
    Press(kA);
    Press(kA, false);
    Actions()->SelectItem(0, false, false);
    KBDLLHOOKSTRUCT b{0, kB.scan, 0, 0, 0};
    // Inserted before the selected row 0, B down becomes row 0, and the selection stays on the row
    // it was on, now at 1.
    m_macro->RecordKeyBefore(WM_KEYDOWN, &b);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"down 5 10 0", "down 4 10 0", "up 4 10 0"}));
    EXPECT_EQ(Actions()->GetCurSel(), 1);
    // A release inserted before the selection goes in at 1 and moves the selection on to 2.
    m_macro->RecordKeyBefore(WM_KEYUP, &b);
    EXPECT_EQ(Rows()[1], "up 5 10 0");
    EXPECT_EQ(Actions()->GetCurSel(), 2);
    // After puts the row below the selection (row 2) and selects the new row 3; row 4 is now A up.
    m_macro->RecordKeyAfter(WM_KEYDOWN, &b);
    EXPECT_EQ(Rows()[3], "down 5 10 0");
    EXPECT_EQ(Actions()->GetCurSel(), 3);

    // Replacing keeps the row's direction and delay.
    Actions()->SelectItem(4, false, false);
    // The shown delay of row 4 is edited to 33 and the macro is saved, so the replace below has a
    // non-zero delay to keep.
    static_cast<CContainerUI*>(Actions()->GetItemAt(4))->GetItemAt(2)->SetText(L"33");
    m_macro->SaveCurrentMacro();
    m_macro->RecordKeyReplace(WM_KEYDOWN, &b);
    EXPECT_EQ(Rows()[4], "up 5 10 33");
    // A mouse replace on the same row also keeps "up" and 33 and changes only the button and type.
    Mouse(&CMacroControlUI::RecordMouseReplace, WM_RBUTTONDOWN);
    EXPECT_EQ(Rows()[4], "up 2 1 33");
    // Replacing never adds rows: the count stays 5.
    EXPECT_EQ(Actions()->GetCount(), 5);
}

TEST_F(MacroRecordTest, MouseButtonsAndTheStopButton) {
    // Once recording starts, the render shows the stop button, and its centre is taken in host
    // coordinates.
    m_macro->StartRecord(3);
    m_host->Render();
    CControlUI* stop = m_macro->FindSubControl(L"macro_btn_stopredio");
    ASSERT_TRUE(stop->IsVisible());
    const RECT rc = stop->GetPos();
    const POINT onStop{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    // A left press and release over the stop button add no row, but a right press at the same
    // point does.
    Mouse(&CMacroControlUI::RecordMouseAppend, WM_LBUTTONDOWN, 0, onStop);
    Mouse(&CMacroControlUI::RecordMouseAppend, WM_LBUTTONUP, 0, onStop);
    Mouse(&CMacroControlUI::RecordMouseAppend, WM_RBUTTONDOWN, 0, onStop);
    Mouse(&CMacroControlUI::RecordMouseAppend, WM_XBUTTONDOWN, XBUTTON1);
    Mouse(&CMacroControlUI::RecordMouseAppend, WM_XBUTTONDOWN, XBUTTON2);  // the other X button counts
    // Moves, the wheel, double-clicks and an X button release add no rows, so only three rows
    // remain.
    Mouse(&CMacroControlUI::RecordMouseAppend, WM_XBUTTONDOWN, XBUTTON2);  // a repeat does not
    Mouse(&CMacroControlUI::RecordMouseAppend, WM_MOUSEMOVE);
    Mouse(&CMacroControlUI::RecordMouseAppend, WM_MOUSEWHEEL);
    Mouse(&CMacroControlUI::RecordMouseAppend, WM_LBUTTONDBLCLK);
    Mouse(&CMacroControlUI::RecordMouseAppend, WM_XBUTTONUP, 3);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"down 2 1 0", "down 8 1 0", "down 16 1 0"}));
    // The label holds the raw text id, not text resolved from a language.
    EXPECT_EQ(static_cast<CContainerUI*>(Actions()->GetItemAt(1))->GetItemAt(0)->GetTextRaw(), CDuiString(L"mouse_key_back"));
    // Stopping shows the start button again and hides the stop button.
    m_macro->StopRecord();
    EXPECT_TRUE(m_macro->FindSubControl(L"macro_btn_starredio")->IsVisible());
    EXPECT_FALSE(stop->IsVisible());
}

TEST_F(MacroRecordTest, InsertingMouseActions) {
    // Outside a recording, each insert goes just after the selected row and selects the new one,
    // and every inserted row takes a delay of 50.
    m_macro->InsertLeftDown();  // into an empty list
    EXPECT_EQ(Actions()->GetCurSel(), 0);
    m_macro->InsertLeftDown();
    m_macro->InsertLeftUp();  // "left_click" after row 0
    Actions()->SelectItem(0, false, false);
    m_macro->FindSubControl(L"mouse_y_up_edit")->SetText(L"300");
    // Row 0 is selected, so the Y move goes in at 1; 300 is stored as Button 255.
    m_macro->InsertMoveY(true);
    m_macro->FindSubControl(L"mouse_x_right_edit")->SetText(L"abc");
    // The unreadable "abc" is stored as Button 0.
    m_macro->InsertMoveX(false);
    m_macro->InsertForwardUp();
    m_macro->InsertBackDown();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"down 1 1 50", "down 255 5 50", "up 0 4 50", "up 16 1 50",
                                               "down 8 1 50", "down 1 1 50", "up 1 1 50"}));
    // The selection is on the last insert, the back-down row at 4.
    EXPECT_EQ(Actions()->GetCurSel(), 4);
    m_macro->FindSubControl(L"macro_fixed_time_edit")->SetText(L"70000");
    m_macro->FindSubControl(L"macro_check_time")->SetAttribute(L"selected", L"true");
    EXPECT_TRUE(m_macro->IsFixedDelay());
    // Starting a mode-2 recording with the fixed-delay box checked turns 70000 into 65535, both in
    // the value and in the edit's text.
    m_macro->StartRecord(2);
    EXPECT_EQ(m_macro->GetFixedDelay(), 65535);
    EXPECT_EQ(m_macro->FindSubControl(L"macro_fixed_time_edit")->GetText(), CDuiString(L"65535"));
}

TEST_F(MacroRecordTest, FourThousandRowsStopRecordingNotInserting) {
    // 4000 rows, all the same, built as JSON by hand.
    std::string events = R"({"Events":[)";
    for (int i = 0; i < 4000; ++i) events += std::string(i ? "," : "") + R"({"Action":"up","Button":4,"Type":10,"Delay":"1"})";
    m_dir.Write("user/g0.mac", events + "]}");
    m_macro->LoadSelectedMacro();
    ASSERT_EQ(Actions()->GetCount(), 4000);
    m_macro->StartRecord(3);
    // At 4000 rows, a recording adds neither key nor mouse rows.
    Press(kB);
    Mouse(&CMacroControlUI::RecordMouseAppend, WM_RBUTTONDOWN);
    EXPECT_EQ(Actions()->GetCount(), 4000);
    Actions()->SelectItem(0, false, false);
    // The temporary struct lives until the end of the full expression, so the pointer stays valid
    // for the call.
    m_macro->RecordKeyReplace(WM_KEYDOWN, std::make_unique<KBDLLHOOKSTRUCT>(KBDLLHOOKSTRUCT{0, kA.scan, 0, 0, 0}).get());
    // Inserting is not held back by the count: it still takes the list to 4001.
    m_macro->InsertRightDown();
    EXPECT_EQ(Actions()->GetCount(), 4001);
}

}  // namespace

namespace {

// The whole path of a recorded key: injected as if read from X, through a hook procedure that
// sends the hook message to a window, whose procedure hands it to the editor.
CMacroControlUI* g_editor = nullptr;
// The window the hook sends to.
HWND g_window = nullptr;
// The message id registered by name; both the hook and the window compare against it.
UINT g_kbMacro = 0;

// Only HC_ACTION events are forwarded; SendMessageW delivers them before the hook returns, and the
// nonzero return keeps the event from going further, since CallNextHookEx is not called.
LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) SendMessageW(g_window, g_kbMacro, wParam, lParam);
    return 1;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The null check sends messages that come after the test has cleared g_editor to
    // DefWindowProcW.
    if (message == g_kbMacro && g_editor) {
        g_editor->RecordKeyAppend(wParam, reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(MacroRecordTest, InjectedKeysBecomeRowsThroughTheHook) {
    unsetenv("DISPLAY");
    g_kbMacro = RegisterWindowMessageW(L"WM_HOOK_KEY_KBMACRO_MSG");
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = L"MacroHookTestWindow";
    RegisterClassExW(&wc);
    g_window = CreateWindowExW(0, L"MacroHookTestWindow", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(g_window, nullptr);
    g_editor = m_macro;
    m_macro->StartRecord(3);
    // Thread id 0 installs a global low-level keyboard hook.
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, HookProc, nullptr, 0);
    ASSERT_NE(hook, nullptr);
    // Ctrl+C, then a key held: evdev 29 (left Ctrl), 46 (C), 30 (A) repeating.
    for (auto [code, value] : {std::pair{29u, 1}, {46u, 1}, {46u, 0}, {29u, 0}, {30u, 1}, {30u, 2}, {30u, 2}, {30u, 0}})
        EXPECT_TRUE(InjectKey(code, value));
    // The hook is removed before recording stops, so no later key reaches the editor.
    UnhookWindowsHookEx(hook);
    m_macro->StopRecord();
    g_editor = nullptr;
    DestroyWindow(g_window);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"down 1 9 0", "down 6 10 0", "up 6 10 0", "up 1 9 0", "down 4 10 0",
                                               "up 4 10 0"}));
}

}  // namespace

namespace {

// The editor drawn: recorded rows show their key names and press/release labels in the row
// styles; the delay edits have their dark background.
TEST_F(MacroRecordTest, RowsAreDrawnWithTheirStyles) {
    // The English language file makes the labels resolve to "Press" and "Release".
    CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
    // LCtrl down, A down, A up and LCtrl up become rows 0 to 3, and the X move follows them.
    m_macro->StartRecord(2);
    Press(kLCtrl);
    Press(kA);
    Press(kA, false);
    Press(kLCtrl, false);
    m_macro->StopRecord();
    m_macro->InsertMoveX(true);
    m_host->Render();
    // The PNG is written only when the variable is set.
    if (const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR"))
        m_host->WritePng((std::string(dir) + "/macro.png").c_str());
    auto* row = static_cast<CContainerUI*>(Actions()->GetItemAt(0));
    CControlUI* delay = row->GetItemAt(2);
    const RECT rc = delay->GetPos();
    ASSERT_GT(rc.right - rc.left, 0);
    // A pixel three in from the top-right corner of row 0's delay edit carries the edit's
    // background colour.
    EXPECT_EQ(m_host->GetPixel(rc.right - 3, rc.top + 3), 0xFF444444u);
    // The press label takes its text from the down style.
    EXPECT_EQ(row->GetItemAt(1)->GetText(), CDuiString(L"Press"));
    EXPECT_EQ(static_cast<CContainerUI*>(Actions()->GetItemAt(3))->GetItemAt(1)->GetText(), CDuiString(L"Release"));
}

}  // namespace

namespace {

// A recorded row comes into view when the panel's scroll timer fires, 50 ms later.
TEST_F(MacroRecordTest, TheScrollTimerBringsTheNewRowIntoView) {
    // 40 rows, so the recorded row 41 starts outside the view.
    std::string events = R"({"Events":[)";
    for (int i = 0; i < 40; ++i) events += std::string(i ? "," : "") + R"({"Action":"up","Button":4,"Type":10,"Delay":"1"})";
    m_dir.Write("user/g0.mac", events + "]}");
    m_macro->LoadSelectedMacro();
    m_host->Render();
    ASSERT_EQ(Actions()->GetScrollPos().cy, 0);
    m_macro->StartRecord(3);
    Press(kB);
    // At 40 ms the view has not scrolled yet; after 20 ms more, past the timer's 50, the scroll
    // position has grown, and row 40 then lies inside the list.
    m_host->AdvanceTime(40);
    m_host->Render();
    const int before = Actions()->GetScrollPos().cy;
    m_host->AdvanceTime(20);
    m_host->Render();
    EXPECT_GT(Actions()->GetScrollPos().cy, before);
    const RECT list = Actions()->GetPos();
    const RECT row = Actions()->GetItemAt(40)->GetPos();
    EXPECT_LE(row.bottom, list.bottom);
    EXPECT_GE(row.top, list.top);
}

}  // namespace
