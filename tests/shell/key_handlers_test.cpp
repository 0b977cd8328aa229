// Key assignment handlers on a page with the shipped key panel: captured keys fill the panel's
// keyboard-key page, choices apply at once and unlock the save buttons, writes follow the macro
// result.
#include "handler_fixture.h"
#include "panels/KeyCodeTables.h"
#include "panels/KeySetControl.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/input/hook.h"
#include "shell/DeviceHook.h"
#include "shell/ShellMessages.h"

namespace {

using namespace handlertest;

class KeyHandlers : public HandlerFixture {
protected:
    void SetUp() override
    {
        HandlerFixture::SetUp();
        page = AddPage(1);
        panel = dynamic_cast<CKeySetControlUI*>(AddPanel(page, L"KeySetControlUI"));
        ASSERT_NE(panel, nullptr);
        panel->Init();
        panel->SetDeviceMode(1);
        // The selected key is a keyboard key (B): the panel shows its keyboard-key page.
        panel->SetKeyInfo(KeyInfo{{0, 0x20, 0, 0x05, 0}, {0, 0x10, 1, 0, 0}});
    }
    // The key as the hook reports it while the key panel waits for one.
    void Press(int row)
    {
        KBDLLHOOKSTRUCT record{ScanCodes[row].vk, ScanCodes[row].scan, ScanCodes[row].extended ? 1u : 0u, 0, 0};
        SendMessageW(wnd->GetHWND(), shell::HookMessages().Id(HookKeySingleKey), WM_KEYDOWN,
                     reinterpret_cast<LPARAM>(&record));
    }
    LogPage* page = nullptr;
    CKeySetControlUI* panel = nullptr;
};

TEST_F(KeyHandlers, ModifierKeysSelectTheirCheck)
{
    const int checks[8] = {1, 2, 3, 4, 1, 2, 3, 4};
    for (int row = 0; row < 8; ++row) {
        Press(row);
        EXPECT_EQ(panel->GetModifierCheck(), checks[row]) << row;
        EXPECT_TRUE(panel->GetEditText(L"keyset_keyboard_text_edit").IsEmpty()) << row;
    }
}

TEST_F(KeyHandlers, RightAltThenAKeepsAltAndNamesTheKey)
{
    wnd->SetKeyEditLock(false, true);
    Press(6);  // right Alt
    Press(8);  // A
    const KeyAssignment a = panel->GetKeyInfo().current;
    EXPECT_EQ((std::array<int, 3>{a.kind, a.p1, a.p2}), (std::array<int, 3>{0x20, 0x04, 0x04}));
    EXPECT_EQ(panel->GetEditText(L"keyset_keyboard_text_edit").Str(), Text(L"keyboard_key_A"));
    // A choice in the panel unlocks the save buttons.
    EXPECT_FALSE(wnd->IsKeyEditSaved());
    EXPECT_TRUE(panel->FindSubControl(L"key_butt_prosave")->IsEnabled());
}

TEST_F(KeyHandlers, OrdinaryKeyWithoutModifierSelectsNone)
{
    panel->SetModifierCheck(-1);
    Press(8);
    EXPECT_EQ(panel->GetModifierCheck(), 0);
    // A key the rows do not hold changes nothing.
    KBDLLHOOKSTRUCT unknown{0, 0x7F, 1, 0, 0};
    panel->SetModifierCheck(2);
    SendMessageW(wnd->GetHWND(), shell::HookMessages().Id(HookKeySingleKey), WM_KEYDOWN,
                 reinterpret_cast<LPARAM>(&unknown));
    EXPECT_EQ(panel->GetModifierCheck(), 2);
}

TEST_F(KeyHandlers, SaveWritesMacrosThenKeysAsTheResultAllows)
{
    struct Case {
        int macros;
        const char* log;
        bool saved;
        int boxes;
    } cases[] = {{0, "macros, keys, save", true, 0}, {-1, "macros, keys, save", true, 1}, {3, "macros", false, 1}};
    for (const Case& c : cases) {
        page->log.clear();
        boxes.clear();
        page->macroResult = c.macros;
        wnd->SetKeyEditLock(false, false);
        SendNamed(L"key_butt_prosave", L"click");
        EXPECT_EQ(page->Log(), c.log) << c.macros;
        EXPECT_EQ(wnd->IsKeyEditSaved(), c.saved) << c.macros;
        EXPECT_EQ(static_cast<int>(boxes.size()), c.boxes) << c.macros;
    }
    EXPECT_EQ(BoxTexts()[0], wnd->NumberedText(L"message_text_16", 3).Str());
}

TEST_F(KeyHandlers, CancelRelocksAndDefaultWritesOnlyOnTheKeyboard)
{
    SendNamed(L"key_butt_keycancel", L"click");
    EXPECT_TRUE(wnd->IsKeyEditSaved());
    EXPECT_FALSE(panel->FindSubControl(L"key_butt_prosave")->IsEnabled());
    SendNamed(L"key_butt_keydefalut", L"click");
    EXPECT_EQ(page->Log(), "macros, keys, save");
    EXPECT_FALSE(wnd->IsKeyEditSaved());

    LogPage* mouse = AddPage(2);
    auto* mousePanel = dynamic_cast<CKeySetControlUI*>(AddPanel(mouse, L"KeySetControlUI"));
    mousePanel->Init();
    SendNamed(L"key_butt_keydefalut", L"click");
    EXPECT_TRUE(mouse->log.empty());
}

TEST_F(KeyHandlers, EndingTheKeyCaptureKeepsUnsavedChangesSavable)
{
    // Leaving the key field (as a click on Save does) ends the capture before the click lands.
    struct Case {
        bool unsavedBefore;
        bool keyTaken;
        bool saved;
    } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        wnd->SetKeyEditLock(false, !c.unsavedBefore);
        SendMessageW(wnd->GetHWND(), shell::WM_HOOK_CONTROL_MSG, 1, 0);
        ASSERT_TRUE(shell::CDeviceHook::IsInstalled());
        EXPECT_FALSE(wnd->m_pm.FindControl(L"device_select_layout")->IsEnabled());
        if (c.keyTaken) Press(8);
        SendMessageW(wnd->GetHWND(), shell::WM_HOOK_CONTROL_MSG, 0, 0);
        EXPECT_FALSE(shell::CDeviceHook::IsInstalled());
        EXPECT_EQ(wnd->IsKeyEditSaved(), c.saved) << c.unsavedBefore << c.keyTaken;
        EXPECT_EQ(panel->FindSubControl(L"key_butt_prosave")->IsEnabled(), !c.saved) << c.unsavedBefore << c.keyTaken;
        EXPECT_EQ(panel->FindSubControl(L"key_butt_keysave")->IsEnabled(), !c.saved) << c.unsavedBefore << c.keyTaken;
        // The device bar and the profiles are free again either way.
        EXPECT_TRUE(wnd->m_pm.FindControl(L"device_select_layout")->IsEnabled()) << c.unsavedBefore << c.keyTaken;
    }
    // A save after the capture writes and relocks.
    SendNamed(L"key_butt_prosave", L"click");
    EXPECT_EQ(page->Log(), "macros, keys, save");
    EXPECT_TRUE(wnd->IsKeyEditSaved());
}

}  // namespace

// The user's way: a press into the key field starts the capture, a key is taken, and one press
// and release on Save or Apply moves the focus (which ends the capture) and is that button's click.
TEST_F(KeyHandlers, OnePressOnSaveOrApplyAfterACapturedKeyIsItsClick)
{
    struct Clicks : INotifyUI {
        std::vector<std::wstring> names;
        void Notify(TNotifyUI& msg) override
        {
            if (msg.sType == L"click" && msg.pSender) names.push_back(msg.pSender->GetName().GetData());
        }
    } clicks;
    wnd->m_pm.AddNotifier(&clicks);
    // The page over the whole window, so the pointer finds the panel's controls.
    page->SetFloat(true);
    page->SetAttribute(L"pos", L"0,0,800,572");
    panel->SelectFunctionPage(6);
    auto* host = static_cast<CUIHostOffscreen*>(wnd->GetHost());
    auto press = [&](const wchar_t* name) {
        host->Render();
        CControlUI* c = panel->FindSubControl(name);
        ASSERT_NE(c, nullptr) << name;
        const RECT rc = c->GetPos();
        ASSERT_GT(rc.right, rc.left) << name;
        host->Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    };
    for (const wchar_t* button : {L"key_butt_prosave", L"key_butt_keysave"}) {
        wnd->SetKeyEditLock(false, true);
        page->log.clear();
        clicks.names.clear();
        press(L"keyset_keyboard_text_edit");
        ASSERT_TRUE(shell::CDeviceHook::IsInstalled()) << button;
        Press(66);  // F6
        ASSERT_TRUE(panel->FindSubControl(button)->IsEnabled()) << button;
        press(button);
        EXPECT_FALSE(shell::CDeviceHook::IsInstalled()) << button;
        EXPECT_EQ(clicks.names, std::vector<std::wstring>{button});
        if (std::wstring(button) == L"key_butt_prosave") {
            EXPECT_EQ(page->Log(), "macros, keys, save");
        }
        EXPECT_TRUE(wnd->m_pm.FindControl(L"device_select_layout")->IsEnabled()) << button;
    }
    // The last click was Apply: the key stays to be saved.
    EXPECT_FALSE(wnd->IsKeyEditSaved());
    EXPECT_TRUE(panel->FindSubControl(L"key_butt_prosave")->IsEnabled());
    wnd->m_pm.RemoveNotifier(&clicks);
}
