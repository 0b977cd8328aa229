// The key assignment panel built from its shipped layout, headless.
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "panels/KeyCodeTables.h"
#include "panels/KeySetControl.h"
#include "platform/dui/UIHostOffscreen.h"

namespace {

// Only id, kind, p1 and p2 are set; other fields such as p3 keep KeyAssignment's own initial
// values. The id defaults to 3.
KeyAssignment Key(std::uint8_t kind, std::uint8_t p1, std::uint8_t p2, std::uint16_t id = 3) {
    KeyAssignment k;
    k.id = id;
    k.kind = kind;
    k.p1 = p1;
    k.p2 = p2;
    return k;
}

// Used as the default assignment whenever Show is given only the current key.
const KeyAssignment kLeft = Key(0x10, 0x01, 0);

class KeySetTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        // English texts are loaded before the panel is created, because later checks compare shown
        // texts such as "F1" and the fixed-function sentence.
        CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
        m_pm.Init(nullptr, L"keyset");
        m_root = CreatePanelControl(L"KeySetControlUI", &m_pm);
        ASSERT_NE(m_root, nullptr);
        m_panel = dynamic_cast<CKeySetControlUI*>(m_root);
        ASSERT_NE(m_panel, nullptr);
        m_panel->Init();
    }
    void TearDown() override { delete m_root; }

    // Each call replaces both the current and the default key, and the panel picks its page from
    // them.
    void Show(const KeyAssignment& current, const KeyAssignment& def = kLeft) {
        m_panel->SetKeyInfo(KeyInfo{current, def});
    }
    // Kinds seen below map to these pages: 0x20 to 6 (11 for a shortcut), 0x30 to 7, 0x70 and 0x71
    // to 9, and 0x72 to 10.
    int Page() {
        auto* tab = static_cast<CTabLayoutUI*>(m_panel->FindSubControl(L"function_switch_tablayout"));
        return tab->GetCurSel();
    }
    bool BodyVisible() { return m_panel->FindSubControl(L"keyset_layout")->IsVisible(); }
    std::wstring KeyText() { return m_panel->GetEditText(L"keyset_keyboard_text_edit").GetData(); }
    // Applies what the panel shows and gives the stored function back.
    KeyAssignment Apply() { return m_panel->GetKeyInfo().current; }

    CPaintManagerUI m_pm;
    CControlUI* m_root = nullptr;
    CKeySetControlUI* m_panel = nullptr;
};

TEST_F(KeySetTest, TheDefaultShowsPageZeroWhateverItsKind) {
    // The current key equals the default, so page 0 and function index 0 are shown even for kind
    // 0x13. Applying returns the key unchanged.
    Show(Key(0x13, 1, 0), Key(0x13, 1, 0));
    EXPECT_TRUE(BodyVisible());
    EXPECT_EQ(Page(), 0);
    EXPECT_EQ(m_panel->GetFunctionIndex(), 0);
    EXPECT_EQ(Apply(), Key(0x13, 1, 0));
}

TEST_F(KeySetTest, KeyboardKeysShowTheirModifierAndName) {
    // For kind 0x20, p1 drives the modifier check and p2 the key name. p1 0x02 shows check 2 and
    // the name "A".
    Show(Key(0x20, 0x02, 0x04));
    EXPECT_EQ(Page(), 6);
    EXPECT_EQ(m_panel->GetModifierCheck(), 2);
    EXPECT_EQ(KeyText(), L"A");
    Show(Key(0x20, 0x20, 0x04));  // right Shift shares the check
    EXPECT_EQ(m_panel->GetModifierCheck(), 2);

    // p1 0x10 with p2 0x06 counts as a shortcut. It opens page 11 with entry 4 of the combo-key
    // list selected.
    Show(Key(0x20, 0x10, 0x06));
    EXPECT_EQ(Page(), 11);
    EXPECT_EQ(m_panel->GetComboSel(L"keyset_combokey_combo"), 4);

    // Right Ctrl with a key that is no shortcut stays on the keyboard page.
    Show(Key(0x20, 0x10, 0x3A));
    EXPECT_EQ(Page(), 6);
    EXPECT_EQ(m_panel->GetModifierCheck(), 1);
    EXPECT_EQ(KeyText(), L"F1");
}

TEST_F(KeySetTest, AnEmptyKeyResetsTheCurrentFunction) {
    // p1 and p2 are 0, and p3 is 9.
    KeyAssignment empty = Key(0x20, 0, 0);
    empty.p3 = 9;
    Show(empty);
    EXPECT_EQ(Page(), 6);
    EXPECT_EQ(KeyText(), L"");
    // An empty key shows no text and no modifier check (-1). The current key keeps p3 = 9, yet
    // applying gives a fresh Key(0x20, 0, 0).
    EXPECT_EQ(m_panel->GetModifierCheck(), -1);
    EXPECT_EQ(m_panel->GetCurrentKey().p1, 0);
    EXPECT_EQ(m_panel->GetCurrentKey().p3, 9);
    EXPECT_EQ(Apply(), Key(0x20, 0, 0));
}

// Keys the single checks cannot express are kept through an apply that leaves the check alone.
TEST_F(KeySetTest, ShownKeysSurviveAnApply) {
    struct Case {
        KeyAssignment key;
        const wchar_t* text;
    } cases[] = {
        {Key(0x20, 0x03, 0x1B), L"X"},         // Ctrl+Shift+X
        {Key(0x20, 0x20, 0x04), L"A"},         // right Shift+A
        {Key(0x20, 0x00, 0x68), L"Key 0x68"},  // F13, outside the tables
        {Key(0x20, 0x81, 0x04), nullptr},      // above 0x80: nothing set
        {Key(0x20, 0x40, 0x00), L""},          // right Alt alone
    };
    // Each case is applied twice, to show that one apply does not change what the panel then
    // shows.
    for (const Case& c : cases) {
        Show(c.key);
        // A null text skips the name check, as for p1 0x81, whose shown text is not checked.
        if (c.text) {
            EXPECT_EQ(KeyText(), c.text);
        }
        EXPECT_EQ(Apply(), c.key) << int(c.key.p1) << " " << int(c.key.p2);
        EXPECT_EQ(Apply(), c.key) << "applied twice";
    }
    // A check the user changes wins.
    Show(Key(0x20, 0x20, 0x04));
    // Check 1 replaces p1 0x20 with 0x01 and keeps the key code 0x04.
    m_panel->SetModifierCheck(1);
    EXPECT_EQ(Apply(), Key(0x20, 0x01, 0x04));
    // Check 4 with the key text cleared gives p1 0x08 and p2 0.
    m_panel->SetModifierCheck(4);
    m_panel->SetEditText(L"keyset_keyboard_text_edit", L"");
    EXPECT_EQ(Apply(), Key(0x20, 0x08, 0));
}

TEST_F(KeySetTest, MacroItemsFollowTheList) {
    // With five macros loaded, nothing is selected in the macro combo until a key names one.
    m_panel->SetMacroList({L"m1", L"m2", L"m3", L"m4", L"m5"});
    EXPECT_EQ(m_panel->GetComboSel(L"keyset_macro_combo"), -1);
    // Index 5 is past m1..m5 (0..4), so page 9 opens with no macro selected.
    Show(Key(0x70, 5, 1));
    EXPECT_EQ(Page(), 9);
    EXPECT_EQ(m_panel->GetComboSel(L"keyset_macro_combo"), -1);
    Show(Key(0x70, 4, 1));
    EXPECT_EQ(m_panel->GetComboSel(L"keyset_macro_combo"), 4);
    EXPECT_EQ(m_panel->GetMacroOverMode(), 1);
    EXPECT_FALSE(m_panel->FindSubControl(L"keyset_macro_cycle_layout")->IsVisible());
    // Kind 0x71 gives over mode 4, shows the cycle row and puts p2 = 7 into the cycle edit.
    Show(Key(0x71, 2, 7));
    EXPECT_EQ(m_panel->GetMacroOverMode(), 4);
    EXPECT_TRUE(m_panel->FindSubControl(L"keyset_macro_cycle_layout")->IsVisible());
    EXPECT_EQ(m_panel->GetEditText(L"keyset_macro_cycle_edit"), CDuiString(L"7"));
    // The cycle count of 999 is stored as 255.
    m_panel->SetEditText(L"keyset_macro_cycle_edit", L"999");
    EXPECT_EQ(Apply(), Key(0x71, 2, 255));

    // Trace: [m1..m5] becomes [m1,renamed,m3,m4,m5]. The calls with -1 change nothing. Removing 0
    // gives [renamed,m3,m4,m5], and adding gives [renamed,m3,m4,m5,m6].
    m_panel->SetMacroItemText(1, L"renamed");
    m_panel->SetMacroItemText(-1, L"x");
    m_panel->RemoveMacroItem(-1);
    m_panel->RemoveMacroItem(0);
    m_panel->AddMacroItem(L"m6");
    auto* combo = static_cast<CComboUI*>(m_panel->FindSubControl(L"keyset_macro_combo"));
    ASSERT_EQ(combo->GetCount(), 5);
    EXPECT_EQ(combo->GetItemAt(0)->GetText(), CDuiString(L"renamed"));
    EXPECT_EQ(combo->GetItemAt(4)->GetText(), CDuiString(L"m6"));
}

TEST_F(KeySetTest, SwingAndWheelCountsAndDirections) {
    // A wheel key is shown first. Each case then selects its page's function item before it fills
    // the edits and the direction.
    m_panel->SetKeyInfo(KeyInfo{Key(0x12, 0x21, 0x05), kLeft});
    struct Case {
        int page;
        const wchar_t* count;
        int direction;
        const wchar_t* delay;
        const wchar_t* speed;
        std::uint8_t p1, p2;
    } cases[] = {
        {3, L"3", 1, L"2", L"1", 0x21, 0xFD},
        {3, L"0", 1, L"0", L"0", 0x00, 0x80},
        {2, L"200", 0, L"99", L"-4", 0xF0, 0x7F},  // clamped to their fields
        {2, L"5", 1, L"abc", L"15", 0x0F, 0x85},
    };
    for (const Case& c : cases) {
        const bool swing = c.page == 2;
        m_panel->SelectFunctionItem(m_panel->FindFunctionItem(c.page));
        m_panel->SetEditText(swing ? L"keyset_mouseswing_num_edit" : L"keyset_mousewheel_num_edit", c.count);
        m_panel->SetEditText(swing ? L"keyset_mouseswing_delay_edit" : L"keyset_mousewheel_delay_edit", c.delay);
        m_panel->SetEditText(swing ? L"keyset_mouseswing_speed_edit" : L"keyset_mousewheel_speed_edit", c.speed);
        m_panel->SelectComboItem(swing ? L"keyset_mouseswing_combo" : L"keyset_mousewheel_combo", c.direction);
        KeyAssignment built = Apply();
        EXPECT_EQ(built.kind, swing ? 0x11 : 0x12);
        EXPECT_EQ(built.p1, c.p1) << c.count;
        EXPECT_EQ(built.p2, c.p2) << c.count;
    }
    // Showing a wheel key puts its count and direction back into the page: p2 0xFD shows "3" with
    // direction 1.
    Show(Key(0x12, 0x21, 0xFD));
    EXPECT_EQ(m_panel->GetEditText(L"keyset_mousewheel_num_edit"), CDuiString(L"3"));
    EXPECT_EQ(m_panel->GetComboSel(L"keyset_mousewheel_combo"), 1);
    // p2 0x80 is shown as a count of 128.
    Show(Key(0x12, 0x00, 0x80));
    EXPECT_EQ(m_panel->GetEditText(L"keyset_mousewheel_num_edit"), CDuiString(L"128"));
}

TEST_F(KeySetTest, TablePagesAndFire) {
    // Media value 0xE2 selects entry 7. Choosing entry 1 applies value 0xCD.
    Show(Key(0x30, 0xE2, 0x00));
    EXPECT_EQ(Page(), 7);
    EXPECT_EQ(m_panel->GetComboSel(L"keyset_media_combo"), 7);
    m_panel->SelectComboItem(L"keyset_media_combo", 1);
    EXPECT_EQ(Apply(), Key(0x30, 0xCD, 0x00));

    // The fire interval p1 = 40 shows as "40", and an interval of 300 is stored as 255 while p2 =
    // 3 is kept.
    Show(Key(0x14, 40, 3));
    EXPECT_EQ(m_panel->GetEditText(L"keyset_mousefire_interval_edit"), CDuiString(L"40"));
    m_panel->SetEditText(L"keyset_mousefire_interval_edit", L"300");
    EXPECT_EQ(Apply(), Key(0x14, 255, 3));

    // A table page whose combo has no selection, and no function item: the key keeps its function.
    Show(Key(0x40, 0x02, 0));
    m_panel->SelectComboItem(L"keyset_system_combo", -1);
    EXPECT_EQ(Apply(), Key(0x40, 0x02, 0));
    m_panel->SelectFunctionItem(-1);
    EXPECT_EQ(Apply(), Key(0x40, 0x02, 0));
    // Selecting the item for page 0 applies the default key, here kLeft.
    m_panel->SelectFunctionItem(m_panel->FindFunctionItem(0));
    EXPECT_EQ(Apply(), kLeft);
}

TEST_F(KeySetTest, KeyboardPagesHideDpiAndGunYetShowThem) {
    // Device mode 1 hides the function items for pages 4 and 10. A key of kind 0x72 still opens
    // page 10 with gun entry 2 selected.
    m_panel->SetDeviceMode(1);
    auto* combo = static_cast<CComboUI*>(m_panel->FindSubControl(L"keyset_function_combo"));
    EXPECT_FALSE(combo->GetItemAt(m_panel->FindFunctionItem(4))->IsVisible());
    EXPECT_FALSE(combo->GetItemAt(m_panel->FindFunctionItem(10))->IsVisible());
    Show(Key(0x72, 2, 0));
    EXPECT_TRUE(BodyVisible());
    EXPECT_EQ(Page(), 10);
    EXPECT_EQ(m_panel->GetComboSel(L"keyset_gunkey_combo"), 2);
}

TEST_F(KeySetTest, KindsWithoutAPageSayTheFunctionIsFixed) {
    CControlUI* fixed = m_panel->FindSubControl(L"keyset_fixed_label");
    ASSERT_NE(fixed, nullptr);
    // The mouse's GM and M8 keys among them.
    const KeyAssignment kinds[] = {Key(0xA0, 0x1B, 0), Key(0x16, 0x90, 0x01), Key(0xD0, 1, 1), Key(0x15, 1, 1),
                                   Key(0x99, 1, 1)};
    // Before each case a plain key is shown, so the body is visible and the fixed label hidden.
    // Then the kind without a page swaps them and sets the English sentence, while the panel
    // itself stays shown.
    for (const KeyAssignment& key : kinds) {
        Show(Key(0x10, 1, 0));
        ASSERT_TRUE(BodyVisible());
        EXPECT_FALSE(fixed->IsVisible()) << int(key.kind);
        Show(key, key);
        EXPECT_FALSE(BodyVisible()) << int(key.kind);
        EXPECT_TRUE(fixed->IsVisible()) << int(key.kind);
        EXPECT_EQ(fixed->GetText(), L"This key's function is fixed by the device and cannot be changed.");
        EXPECT_TRUE(m_panel->IsPanelShown());
    }
    // Hiding the panel hides the fixed label as well.
    m_panel->SetPanelVisible(false);
    EXPECT_FALSE(fixed->IsVisible());
    EXPECT_FALSE(m_panel->IsPanelShown());
}

TEST_F(KeySetTest, ButtonsAndResets) {
    // Disabling the key buttons leaves the default button key_butt_keydefalut enabled.
    m_panel->EnableKeyButtons(false);
    EXPECT_FALSE(m_panel->FindSubControl(L"key_butt_prosave")->IsEnabled());
    EXPECT_TRUE(m_panel->FindSubControl(L"key_butt_keydefalut")->IsEnabled());
    m_panel->EnableKeyButtons(true);
    EXPECT_TRUE(m_panel->FindSubControl(L"key_butt_keysave")->IsEnabled());
    m_panel->SetMacroList({L"a"});
    // With one macro loaded, reset selects entry 0 in the mouse-key and macro combos and puts "2"
    // in the fire count.
    m_panel->ResetToDefaults();
    EXPECT_EQ(m_panel->GetComboSel(L"keyset_mousekey_combo"), 0);
    EXPECT_EQ(m_panel->GetComboSel(L"keyset_macro_combo"), 0);
    EXPECT_EQ(m_panel->GetEditText(L"keyset_mousefire_num_edit"), CDuiString(L"2"));
    // The table entry is written into the key edit as it stands.
    m_panel->SetKeyboardKeyText(KeyNameTable[210]);
    EXPECT_EQ(KeyText(), L"Browser stop");
    m_panel->SetKeyboardKeyText(L"");
    EXPECT_EQ(KeyText(), L"");
}

}  // namespace

namespace {

// The panel drawn as a window shows it: the keyboard page with its key name and modifier.
TEST(KeySetDrawn, KeyboardPageRenders) {
    // Without a fixture, this test repeats the registration, resource path and language steps
    // itself.
    RegisterPanelControls();
    CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
    CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
    CPaintManagerUI pm;
    pm.Init(nullptr, L"keyset_drawn");
    CControlUI* root = CreatePanelControl(L"KeySetControlUI", &pm);
    ASSERT_NE(root, nullptr);
    pm.AttachDialog(root);
    auto* panel = static_cast<CKeySetControlUI*>(root);
    // The panel is drawn at 520 by 280. The key is set after the host exists and before the one
    // Render that the pixel checks read.
    CUIHostOffscreen host(pm, 520, 280);
    panel->SetKeyInfo(KeyInfo{Key(0x20, 0x02, 0x04), kLeft});
    host.Render();
    // A PNG is written only when CORVANE_SCREENSHOT_DIR is set.
    if (const char* dir = std::getenv("CORVANE_SCREENSHOT_DIR"))
        host.WritePng((std::string(dir) + "/keyset.png").c_str());
    CControlUI* edit = panel->FindSubControl(L"keyset_keyboard_text_edit");
    ASSERT_TRUE(edit->IsVisible());
    const RECT rc = edit->GetPos();
    // The key edit is visible and wider than 100 pixels.
    EXPECT_GT(rc.right - rc.left, 100);
    // The edit's box is painted in its background colour (away from its text).
    EXPECT_EQ(host.GetPixel(rc.right - 4, rc.top + 4), 0xFF30343Bu);
}

}  // namespace
