// The mouse page built headless from its skin and bound as the main window binds it: buttons and
// logo, key texts and marks, the key information rows, the DPI and option controls, what opening
// shows on each link, the clock, and a screenshot kept for review.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "MouseFixture.h"
#include "devices/mouse/JunovaMouseDevice.h"
#include "devices/mouse/MouseScreenOps.h"
#include "panels/DeviceKeyButton.h"
#include "panels/KeySetControl.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIEdit.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIList.h"
#include "platform/dui/UIOption.h"
#include "platform/dui/UIlib.h"
#include "platform/win32/localtime.h"

using namespace mouse_test;

namespace {

// Builder callback that creates the page control for the "JunovaMouseDevice" tag and returns null
// for every other class, so the builder handles those itself.
class MouseCallback : public IDialogBuilderCallback {
public:
    CControlUI* CreateControl(LPCTSTR pstrClass) override
    {
        return std::wcscmp(pstrClass, L"JunovaMouseDevice") == 0 ? CJunovaMouseDevice::CreateControl() : nullptr;
    }
};

// Sets an environment variable for the object's lifetime and then restores the old value, or
// removes the variable if it had none.
class ScopedEnv {
public:
    // Only the name pointer is kept, so the string must outlive the object; both uses below pass
    // literals.
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        // getenv returns null for an unset variable, which leaves m_old empty; the destructor then
        // unsets the variable instead of restoring it.
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Fixture that builds the mouse page from the skin XML, renders it off screen at 800 by 520, and
// configures it as the main window does.
class MouseSkinTest : public MouseTest {
protected:
    void SetUp() override
    {
        MouseTest::SetUp();
        // Points the data and config folders under the test directory, so the macro and light
        // lists the tests write below m_dir / "data" are the ones the page reads.
        m_data = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (m_dir / "data").string());
        m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (m_dir / "config").string());
        // The panel and device page control types are registered before the builder runs, so it
        // can create them from the skin.
        RegisterPanelControls();
        RegisterDevicePageControls();
        CPaintManagerUI::SetResourcePath(CORVANE_SKIN_DIR);
        CResourceManager::GetInstance()->LoadLanguage(L"lan_en.xml");
        m_pm.Init(nullptr, L"mouseskin");
        CDialogBuilder builder;
        // The builder resolves the XML path against the resource path set above and calls
        // m_callback for the page tag.
        CControlUI* root = builder.Create(L"XML\\DeviceXml\\mousedevice.xml", nullptr, &m_callback, &m_pm);
        // Prints the builder's error message if the skin fails to parse.
        ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage().GetData();
        m_pm.AttachDialog(root);
        m_host = std::make_unique<CUIHostOffscreen>(m_pm, 800, 520);
        // Null here means the root is not the mouse page, for example when the callback was not
        // used.
        m_page = dynamic_cast<CJunovaMouseDevice*>(root);
        ASSERT_NE(m_page, nullptr);
        // As the main window configures a new mouse page.
        m_page->SetDisplayName(L"XML\\DeviceXml\\mousedevice.xml");
        m_page->SetKeyCount(mouse::kKeyCount);
        m_page->SetLedCount(mouse::kMouseLedCount);
        m_page->SetListIndex(0);
        m_page->SetLogoLedIndex(-1);
        m_page->SetModelName(L"mouse");
        m_page->SetDefaultLightIndex(1);
        m_page->SetConfigFileName(L"pelmo_light");
        // InitPage runs after all the setters, so it sees the key count, LED count, logo index and
        // config file name; LoadProfile then fills the page from the profile.
        m_page->InitPage();
        m_page->LoadProfile();
    }
    void TearDown() override
    {
        // The page's light thread is stopped first, while the page and the paint manager still
        // exist; m_page is null if SetUp failed early.
        if (m_page)
            m_page->StopLightThread();
        m_host.reset();
        MouseTest::TearDown();
    }
    // Gives null both for a missing name and for a control of another type.
    template <typename T = CControlUI>
    T* Find(const std::wstring& name)
    {
        return dynamic_cast<T*>(m_pm.FindControl(name.c_str()));
    }
    // A missing option counts as not selected.
    bool Selected(const std::wstring& name)
    {
        auto* option = Find<COptionUI>(name);
        return option && option->IsSelected();
    }
    // Null when the key information list is missing or i is past its last row.
    CListContainerElementUI* Row(int i)
    {
        auto* list = Find<CListUI>(L"device_setkeyinfo_list");
        return list && i < list->GetCount() ? dynamic_cast<CListContainerElementUI*>(list->GetItemAt(i)) : nullptr;
    }
    // Empty for a missing or hidden row; otherwise the text of the row's second item, which holds
    // the key's assignment.
    std::wstring RowText(int i)
    {
        CListContainerElementUI* row = Row(i);
        return row && row->IsVisible() ? row->GetItemAt(1)->GetText().GetData() : L"";
    }

    std::unique_ptr<ScopedEnv> m_data;
    std::unique_ptr<ScopedEnv> m_config;
    MouseCallback m_callback;
    CPaintManagerUI m_pm;
    std::unique_ptr<CUIHostOffscreen> m_host;
    CJunovaMouseDevice* m_page = nullptr;
};

}  // namespace

TEST_F(MouseSkinTest, BindsKeysLogoAndLedsInOrder)
{
    // The main window finds its pages by the base's class name.
    EXPECT_STREQ(m_page->GetClass(), L"JunovaUSBDevice");
    // The skin's key picture carries 11 key buttons and 15 logo light buttons, and none of the key
    // entries may be null.
    ASSERT_EQ(m_page->GetKeyButtons().size(), 11u);
    for (CDeviceKeyButtonUI* key : m_page->GetKeyButtons())
        EXPECT_NE(key, nullptr);
    ASSERT_EQ(m_page->GetLogoLightButtons().size(), 15u);
    ASSERT_NE(m_page->GetLogoControl(), nullptr);
    EXPECT_EQ(m_page->GetLogoLightButtons()[3], Find<CDeviceKeyButtonUI>(L"light_0_3"));

    // LED i gets the color {10*i, 0x40, 0xC0} at level 200, so each LED's first component shows
    // which LED it came from.
    for (int i = 0; i < mouse::kMouseLedCount; ++i)
        m_page->Light().SetLed(i, {static_cast<std::uint8_t>(10 * i), 0x40, 0xC0}, 200);
    // The logo sits on the key picture, the LEDs on their own section; each shows while visible.
    const DWORD before = m_page->GetLogoControl()->GetLightColor();
    // With the logo LED index at -1, sending a frame must leave the logo's color as it was.
    m_page->SendLedFrame();
    EXPECT_EQ(m_page->GetLogoControl()->GetLightColor(), before) << "no logo LED: unchanged";
    m_page->SetLogoLedIndex(5);
    m_page->SendLedFrame();
    // LED 5 is {50, 0x40, 0xC0}: the first component lands in the low byte, the third in the next
    // and the second above it, giving 0x40C032.
    EXPECT_EQ(m_page->GetLogoControl()->GetLightColor(), DWORD{50} | DWORD{0xC0} << 8 | DWORD{0x40} << 16);
    // Tab 1 shows the LED section, so the frame now reaches the LED buttons; LED 3 gives 30 in the
    // low byte and keeps level 200.
    m_page->SelectSettingsTab(1);
    EXPECT_TRUE(Selected(L"mouse_device_seting_option_1"));
    m_page->SendLedFrame();
    CDeviceKeyButtonUI* led3 = m_page->GetLogoLightButtons()[3];
    EXPECT_EQ(led3->GetLightLevel(), 200);
    EXPECT_EQ(led3->GetLightColor(), DWORD{30} | DWORD{0xC0} << 8 | DWORD{0x40} << 16);

    // An index past the sections selects the first.
    m_page->SelectSettingsTab(5);
    EXPECT_TRUE(Selected(L"mouse_device_seting_option_0"));
    EXPECT_FALSE(Selected(L"mouse_device_seting_option_1"));

    // One picture per section for review, with the lighting and key pages beside them. The
    // sensor combos take the profile's items while their section is hidden.
    m_page->RefreshControls();
    // RefreshControls fills the sensor combos from the profile even though their tab is not the
    // selected one.
    EXPECT_EQ(m_page->GetDormancyTime(), m_page->GetSystemStages().DormancyTime);
    EXPECT_EQ(m_page->GetAntiShakeTime(), m_page->GetSystemStages().AntiShake);
    // Renders each of the five settings tabs, alternating function pages 2 and 1, and writes
    // mouse_page_N.png into the temp folder.
    for (int tab = 0; tab < 5; ++tab) {
        m_page->SelectSettingsTab(tab);
        m_page->SetFunctionPage(tab % 2 ? 1 : 2);
        m_page->SendLedFrame();
        m_host->Render();
        const auto png = std::filesystem::temp_directory_path() / ("mouse_page_" + std::to_string(tab) + ".png");
        EXPECT_TRUE(m_host->WritePng(png.c_str()));
    }
}

TEST_F(MouseSkinTest, ALoneLogoLedButtonIsAppendedAsTheFirst)
{
    MouseCallback callback;
    CPaintManagerUI pm;
    pm.Init(nullptr, L"mouselogo");
    CDialogBuilder builder;
    // A minimal inline page with one light button named "light_0_2" and a button with tooltip
    // "LOGO", to show how InitPage sorts them.
    auto* page = dynamic_cast<CJunovaMouseDevice*>(builder.Create(
        L"<JunovaMouseDevice><TabLayout name=\"mouse_device_seting_layout\"><SelectPanel>"
        L"<DeviceKeyButton name=\"light_0_2\"/><DeviceKeyButton name=\"k\" tooltip=\"LOGO\"/>"
        L"</SelectPanel></TabLayout></JunovaMouseDevice>",
        nullptr, &callback, &pm));
    ASSERT_NE(page, nullptr);
    pm.AttachDialog(page);
    page->SetDisplayName(L"inline");
    page->InitPage();
    // The light button is the only one collected, at position 0, and the tooltip-LOGO button
    // becomes the logo control.
    ASSERT_EQ(page->GetLogoLightButtons().size(), 1u);
    EXPECT_EQ(page->GetLogoLightButtons()[0]->GetName(), CDuiString(L"light_0_2"));
    ASSERT_NE(page->GetLogoControl(), nullptr);
    EXPECT_EQ(page->GetLogoControl()->GetName(), CDuiString(L"k"));
}

TEST_F(MouseSkinTest, KeyTextsRowsAndMarks)
{
    std::vector<KeyInfo> keys = m_page->KeyAssignments();
    ASSERT_EQ(keys.size(), 11u);
    struct Case {
        int key;
        std::int64_t packed;  // kind << 16 | p1 << 8 | p2
        const wchar_t* shown; // null: no row
    };
    // Worked example: 0x200104 is kind 0x20, p1 0x01, p2 0x04, and its row must read Ctrl+A; with
    // p1 0x03 the row reads Ctrl+Shift+A.
    const Case cases[] = {
        {0, 0x200004, nullptr},  // A: its language text, checked below
        {1, 0x200104, nullptr},
        {2, 0x200304, nullptr},
        {3, 0x220004, nullptr},
        {4, 0x550000, L"关闭"},
        {5, 0x700900, nullptr},  // macro 9 of none: no row
        {6, 0x720100, nullptr},  // recoil pattern 2
    };
    for (const Case& c : cases)
        keys[static_cast<std::size_t>(c.key)].current = KeyAssignment::FromPacked(static_cast<std::uint16_t>(c.key), c.packed);
    // Assignments are set first and texts rebuilt after, so every row reflects the cases above.
    m_page->SetKeyAssignments(keys);
    m_page->UpdateKeyTexts();
    // Expected texts come from the page's own translation, so the test holds whatever language
    // file is loaded.
    const std::wstring a = m_page->Translate(L"keyboard_key_A").GetData();
    const std::wstring ctrl = m_page->Translate(L"keyboard_key_LCtrl").GetData();
    const std::wstring shift = m_page->Translate(L"keyboard_key_LShift").GetData();
    EXPECT_EQ(RowText(0), a);
    EXPECT_EQ(RowText(1), ctrl + L"+" + a);
    EXPECT_EQ(RowText(2), ctrl + L"+" + shift + L"+" + a);
    EXPECT_EQ(RowText(3), std::wstring(m_page->Translate(L"custem_copy").GetData()));
    EXPECT_EQ(RowText(4), L"关闭");
    EXPECT_EQ(RowText(5), L"");
    EXPECT_EQ(RowText(6), std::wstring(m_page->Translate(L"gun_2_txt").GetData()));
    // Fails if the lookup fell back to the raw key name.
    EXPECT_NE(RowText(6), L"gun_2_txt") << "translated";

    // Key 2 selected unchanged loses its mark when key 3 is selected; key 3 keeps it.
    keys = m_page->KeyAssignments();
    // Key 2 is put back to its default so that only key 3 differs from the template.
    keys[2].current = keys[2].defaults;
    m_page->SetKeyAssignments(keys);
    m_page->SelectKey(2);
    CDeviceKeyButtonUI* key2 = m_page->GetKeyButtons()[2];
    CDeviceKeyButtonUI* key3 = m_page->GetKeyButtons()[3];
    // The selected key always shows its mark, whether or not it was changed.
    EXPECT_EQ(key2->GetKeySetHidden(), 0);
    m_page->SelectKey(3);
    EXPECT_EQ(key2->GetKeySetHidden(), 1);
    EXPECT_EQ(key3->GetKeySetHidden(), 0);
    // MarkChangedKeys marks only keys whose assignment differs from the default.
    m_page->MarkChangedKeys();
    EXPECT_EQ(key3->GetKeySetHidden(), 0) << "key 3 differs from its default";
    EXPECT_EQ(key2->GetKeySetHidden(), 1);
}

TEST_F(MouseSkinTest, KeysOnMacrosGoneFromTheListFallBackToTheirDefault)
{
    // The macro list sits under the data folder that SetUp points the page to.
    const std::filesystem::path list = m_dir / "data" / "Dodaruvuri" / "mouse" / "macro.config";
    auto writeList = [&](const std::string& text) { std::ofstream(list, std::ios::binary) << text; };
    writeList(R"({"MacroInfo":[{"MacroName":"a","Guid":"a"},{"MacroName":"b","Guid":"b"},{"MacroName":"c","Guid":"c"}]})");
    std::vector<KeyInfo> keys = m_page->KeyAssignments();
    ASSERT_EQ(keys.size(), 11u) << "the template's key list";
    // Key 4 is put on macro 2; with a three-entry list, position 2 is the last one.
    keys[4].current = KeyAssignment::FromPacked(4, 0x700200);
    m_page->SetKeyAssignments(keys);
    // The page rereads the list and resets only keys whose macro is no longer in it.
    m_page->OnMacroListChanged();
    EXPECT_EQ(m_page->KeyAssignments()[4].current.kind, 0x70) << "macro 2 of three is still there";
    // A list that cannot be read keeps the names it had: nothing is reset over it.
    writeList("{ not json");
    m_page->OnMacroListChanged();
    EXPECT_EQ(m_page->KeyAssignments()[4].current.kind, 0x70);
    // With two entries, macro 2 is gone, so key 4 returns to its default assignment.
    writeList(R"({"MacroInfo":[{"MacroName":"a","Guid":"a"},{"MacroName":"b","Guid":"b"}]})");
    m_page->OnMacroListChanged();
    EXPECT_TRUE(m_page->KeyAssignments()[4].current == m_page->KeyAssignments()[4].defaults);
}

TEST_F(MouseSkinTest, LogoToolTipNamesTheModeOrTheUserLight)
{
    const std::filesystem::path config = m_dir / "data" / "Dodaruvuri" / "mouse" / "pelmo_light.config";
    // Writes a light list whose first entry is null, followed by the given user lights, reloads
    // the lists, sets the light mode and returns the logo tooltip text.
    auto tipFor = [&](int mode, const std::string& userLights) {
        std::ofstream(config, std::ios::binary) << R"({"LightInfo":[null,)" << userLights << "]}";
        m_page->LoadMacroAndLightLists();
        PackedLightSetting s = m_page->Light().GetLightSetting();
        s.info.SelectItem = static_cast<BYTE>(mode);
        m_page->Light().SetLightSetting(s);
        m_page->UpdateLogoTooltip();
        return std::wstring(m_page->GetLogoControl()->GetUserToolText().GetData());
    };
    // Every tooltip starts with the two translated headings joined by a line break.
    const std::wstring head = std::wstring(m_page->Translate(L"Light_Set").GetData()) + L"\n" +
                              m_page->Translate(L"Overall_Light_Set").GetData();
    const std::string two = R"([{"LightName":"first"},{"LightName":"second"}])";
    // Mode 13 names the second user light and adds nothing when the list holds only one; other
    // modes, such as 2, add the mode's translated name.
    EXPECT_EQ(tipFor(13, two), head + L"second");
    EXPECT_EQ(tipFor(13, R"([{"LightName":"first"}])"), head);
    EXPECT_EQ(tipFor(2, two), head + m_page->Translate(L"light_mode_breath").GetData());
    EXPECT_EQ(std::wstring(m_page->GetLogoControl()->GetUserToolTitle().GetData()), L"Logo");
}

TEST_F(MouseSkinTest, FirstRowPastTheEndFillsTheGapWithHiddenRows)
{
    auto* list = Find<CListUI>(L"device_setkeyinfo_list");
    ASSERT_NE(list, nullptr);
    // Emptying the list shows how AddKeyInfoRow fills the rows in front of a row it is asked to
    // add.
    list->RemoveAll();
    // Row 7 on an empty list adds rows 0 to 6 hidden, then row 7 with the text, eight rows in all.
    m_page->AddKeyInfoRow(7, L"seven");
    ASSERT_EQ(list->GetCount(), 8);
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(Row(i)->IsVisible()) << i;
    EXPECT_EQ(RowText(7), L"seven");
    // Index 11 belongs to no key, so no row is added.
    m_page->AddKeyInfoRow(11, L"no such key");
    EXPECT_EQ(list->GetCount(), 8);
}

TEST_F(MouseSkinTest, KeyRowsFollowTheButtonsWhateverHidesTheKeyPicture)
{
    struct Case {
        const char* what;
        std::function<void(bool hidden)> hide;
    };
    // Two ways the key picture gets hidden: another settings tab, or the whole page hidden.
    const Case cases[] = {
        {"another settings tab", [this](bool hidden) { m_page->SelectSettingsTab(hidden ? 2 : 0); }},
        // As "device_switch" hides a page while another device is current.
        {"another device's page", [this](bool hidden) { m_page->SetVisible(!hidden); }},
    };
    for (const Case& c : cases) {
        // Texts are rebuilt while the picture is hidden, and must still be there once it shows
        // again.
        c.hide(true);
        m_page->UpdateKeyTexts();
        c.hide(false);
        for (int i = 0; i < mouse::kKeyCount; ++i)
            EXPECT_NE(RowText(i), L"") << c.what << ": row " << i;
    }
}

// The page offers the refused table from the next opening on (the main window then makes Save
// live, as for any key edit not yet saved); a refusal or a table taken ends the offer, and so
// does the connection closing.
TEST_F(MouseSkinTest, KeyTableTheMouseRefusedIsOfferedAgainAtTheNextOpening)
{
    // The page opens on its own command transport over the simulated device; after each opening
    // its light thread is stopped.
    Plug();
    OpenOn(m_page->GetCommandTransport(), false);
    m_page->OnDeviceOpened();
    m_page->StopLightThread();
    // The injected fault makes the key table writes below fail: the first two return 0 and the
    // third returns 1.
    Active()->injectFault(sim::Fault{sim::FaultKind::StatusFF, 0x09, 0, 2});
    // A refused write alone does not offer a save; only the next opening does.
    EXPECT_EQ(m_page->WriteCurrentKeyTable(0), 0);
    EXPECT_FALSE(m_page->OffersKeySave()) << "offered before the reconnect";
    m_page->OnDeviceOpened();
    m_page->StopLightThread();
    EXPECT_TRUE(m_page->OffersKeySave()) << "the refused table cannot be saved again";
    // Refused again: the offer waits for the next opening.
    EXPECT_EQ(m_page->WriteCurrentKeyTable(0), 0);
    EXPECT_FALSE(m_page->OffersKeySave());
    m_page->OnDeviceOpened();
    m_page->StopLightThread();
    EXPECT_TRUE(m_page->OffersKeySave());
    // Marking the transport closed stands for the connection closing; it is set open again before
    // the next write.
    m_page->GetCommandTransport().m_bOpen = FALSE;
    EXPECT_FALSE(m_page->OffersKeySave()) << "offered while the mouse is away";
    m_page->GetCommandTransport().m_bOpen = TRUE;
    // Once the table is taken, an opening offers nothing.
    EXPECT_EQ(m_page->WriteCurrentKeyTable(0), 1);
    m_page->OnDeviceOpened();
    m_page->StopLightThread();
    EXPECT_FALSE(m_page->OffersKeySave());
}

TEST_F(MouseSkinTest, DpiEditsOptionsAndTheLastStageRule)
{
    auto* edit = Find<CEditUI>(L"DPI_edit_1");
    ASSERT_NE(edit, nullptr);
    // The edit is clamped to 50 through 26000, so empty or 25 gives 50 and 30000 gives 26000;
    // trailing characters after the digits are dropped.
    for (auto [text, value] : {std::pair{L"", 50}, {L"25", 50}, {L"30000", 26000}, {L"1200abc", 1200}}) {
        edit->SetText(text);
        EXPECT_EQ(m_page->GetDpiEditValue(1), value) << text;
    }
    // An index outside 0 to 5 selects option 0, so exactly one option is selected in every case.
    for (auto [index, shown] : {std::pair{5, 5}, {6, 0}, {-1, 0}}) {
        m_page->SetPollingRateOption(index);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(Selected(L"polling_rate_option_" + std::to_wstring(i)), i == shown) << index << " " << i;
    }
    // Switching stages off one after another leaves the last one's check disabled.
    for (int i = 0; i < 8; ++i)
        m_page->EnableDpiStage(i, i < 3);
    // Stages 0 to 2 are on; turning 0 off leaves two stages on, so both checks stay enabled.
    m_page->EnableDpiStage(0, 0);
    EXPECT_TRUE(Find(L"DPI_enable_check_1")->IsEnabled());
    m_page->EnableDpiStage(1, 0);
    EXPECT_FALSE(Find(L"DPI_enable_check_2")->IsEnabled());
    // Shown again (stage 0 active, stage 2 alone on): the single stage stays locked.
    std::vector<DpiStage> stages(8);
    stages[2].enabled = 1;
    stages[2].SetDpiX(1600);
    m_page->SetDpiStages(stages);
    m_page->Profile().SetStageActive(0);
    m_page->RefreshControls();
    EXPECT_FALSE(Find(L"DPI_enable_check_2")->IsEnabled());
    EXPECT_TRUE(Selected(L"DPI_select_check_0"));
    EXPECT_EQ(std::wstring(Find(L"DPI_edit_2")->GetText().GetData()), L"1600");

    // A stage switched on the mouse shows as the selected stage.
    m_page->GetCommandTransport().m_bOpen = TRUE;
    // The transport is open only for this call; code 0x1123 gives slot 3 and selects stage 2, as
    // the mouse reported.
    m_page->OnProfileSwitched(0x1123);
    m_page->GetCommandTransport().m_bOpen = FALSE;
    EXPECT_TRUE(Selected(L"DPI_select_check_2"));
    EXPECT_FALSE(Selected(L"DPI_select_check_0"));
    EXPECT_EQ(m_page->GetCurrentSlot(), 3);
}

// The Pointer tab shows what the profile document holds, read back from its file.
TEST_F(MouseSkinTest, PointerTabShowsTheProfilesValues)
{
    // Each case is saved and reloaded before the controls are refreshed, so the Pointer tab shows
    // the values as read back from the file.
    const struct {
        std::uint16_t speed, precision, doubleClick, lines, byPage;
    } cases[] = {{3, 0, 700, 12, 1}, {17, 1, 250, 1, 0}};
    for (const auto& c : cases) {
        MouseSystemStages system = m_page->GetSystemStages();
        system.MouseSpeed = c.speed;
        system.PointerPrecision = c.precision;
        system.DoubleClickTime = c.doubleClick;
        system.WheelScrollLines = c.lines;
        system.ScrollPage = c.byPage;
        m_page->SetSystemStages(system);
        m_page->SaveProfile();
        m_page->LoadProfile();
        m_page->RefreshControls();
        EXPECT_EQ(m_page->GetPointerSpeed(), c.speed);
        EXPECT_EQ(m_page->GetPointerPrecision(), c.precision);
        EXPECT_EQ(m_page->GetDoubleClickSpeed(), c.doubleClick);
        EXPECT_EQ(m_page->GetScrollSpeed(), c.lines);
        EXPECT_EQ(m_page->GetScrollsPage(), c.byPage);
    }
}

TEST_F(MouseSkinTest, OpeningOnTheCableHidesTheReceiverOnlyControls)
{
    MouseSystemStages system = m_page->GetSystemStages();
    // The first opening reads the settings over the cable and replaces the saved polling rate with
    // the device's own.
    system.PollingRate = 5;
    m_page->SetSystemStages(system);
    m_page->SaveProfile();
    Plug();
    OpenOn(m_page->GetCommandTransport(), false);
    m_page->OnDeviceOpened();
    m_page->StopLightThread();
    // A settings read over the cable takes the device's own polling rate; put 5 back.
    system = m_page->GetSystemStages();
    system.PollingRate = 5;
    m_page->SetSystemStages(system);
    m_page->SaveProfile();
    m_page->OnDeviceOpened();
    m_page->StopLightThread();
    // On the cable a saved rate of 5 shows as option 3; options 4 and 5 and the screen tab are
    // hidden.
    EXPECT_TRUE(Selected(L"polling_rate_option_3"));
    EXPECT_FALSE(Find(L"polling_rate_option_4")->IsVisible());
    EXPECT_FALSE(Find(L"polling_rate_option_5")->IsVisible());
    EXPECT_FALSE(Find(L"screen_Op_tab")->IsVisible());
    // The profile's polling rate must match byte 11 of the simulated settings block.
    EXPECT_EQ(m_page->GetSystemStages().PollingRate, m_memory->read("settings", 11, 1).value()[0]);
}

TEST_F(MouseSkinTest, ClockShowsAndSendsTheLocalTime)
{
    // The screen editor page of the skin carries the label.
    CControlUI* label = m_pm.FindControl(L"localtime_label");
    ASSERT_NE(label, nullptr);
    // Set returns the previous time source; it is restored right after the send, before the
    // checks.
    const auto previous = localtime_source::Set([] {
        SYSTEMTIME t{};
        t.wHour = 9;
        t.wMinute = 5;
        return t;
    });
    Plug();
    OpenOn(m_page->GetCommandTransport(), true);
    // Clearing the logs first leaves the clock send as the only command recorded.
    ClearLogs();
    m_page->UpdateClockLabel();
    m_page->SendClock();
    localtime_source::Set(previous);
    EXPECT_EQ(std::wstring(label->GetText().GetData()), L"09:05");
    // A single command 0x37 carrying the hour and the minute from the fixed time.
    EXPECT_EQ(Commands(), std::vector<int>{0x37});
    EXPECT_EQ(Hex(DataOf(0x37)), "09 05");
}

// LanguagePosition returns the position of the entry with the given id, or 0 when no entry matches
// or the config is not a list.
TEST(MouseLanguage, PositionOfTheConfiguredLanguage)
{
    Json::Value config;
    config["Language"][0]["Language_ID"] = 1033;
    config["Language"][1]["Language_ID"] = 2052;
    EXPECT_EQ(mouse::LanguagePosition(config, 2052), 1);
    EXPECT_EQ(mouse::LanguagePosition(config, 1041), 0);
    EXPECT_EQ(mouse::LanguagePosition(Json::Value("not a list"), 2052), 0);
    // An id beyond the signed range is no language id of ours, not a reason to stop.
    config["Language"][0]["Language_ID"] = Json::UInt64(11507911421003184333ULL);
    // The oversized id at position 0 is skipped and the search goes on to position 1.
    EXPECT_EQ(mouse::LanguagePosition(config, 2052), 1);
    EXPECT_EQ(mouse::LanguagePosition(config, 1041), 0);
}
