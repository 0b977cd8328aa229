// Lighting handlers of the main window on pages with the shipped lighting panel: the record the
// page gets, what the panel shows, the light-sync flag, and the writes.
#include "handler_fixture.h"
#include "panels/DeviceKeyButton.h"
#include "panels/LightControl.h"
#include "shell/MainWndHandlers.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

using namespace handlertest;

// PageWithPanel builds a page of the given kind with a lighting panel and 30 shown modes. It
// starts the record at the given mode with Light 3, Speed 2, Red 0x11 and MultiColor 1, and opens
// the transport. Tests then see which fields a handler rewrites. panels maps each page to its
// panel for Sub.
class LightingHandlers : public HandlerFixture {
protected:
    LogPage* PageWithPanel(int kind, int mode)
    {
        LogPage* page = AddPage(kind);
        // The panel is created by the name "LightSetControlUI" and must be a CLightControlUI.
        auto* panel = dynamic_cast<CLightControlUI*>(AddPanel(page, L"LightSetControlUI"));
        EXPECT_NE(panel, nullptr);
        panel->SetDeviceKind(kind);
        LightModeList modes;
        for (int i = 0; i < 30; ++i) modes.names.push_back(L"m");
        modes.shown.assign(30, 1);
        panel->Init(modes);
        PackedLightSetting setting{};
        setting.info.SelectItem = static_cast<BYTE>(mode);
        setting.info.Light = 3;
        setting.info.Speed = 2;
        setting.info.Red = 0x11;
        setting.info.MultiColor = 1;
        page->SetLightInfo(setting);
        // An open transport matters: the same-mode test shows that a closed page is skipped.
        page->GetCommandTransport().m_bOpen = TRUE;
        panels[page] = panel;
        return page;
    }
    CControlUI* Sub(LogPage* page, const wchar_t* name) { return panels[page]->FindSubControl(name); }
    std::map<LogPage*, CLightControlUI*> panels;
};

// Input rules traced by the table: values clamp to 0..255, leading digits are read ("12abc" gives
// 12), a plus sign is accepted, and empty, non-numeric or overflowing text gives 0 or 255. The
// edit then shows the stored value.
TEST_F(LightingHandlers, ColourEditsClampAndShowTheValueUsed)
{
    LogPage* page = PageWithPanel(2, 1);
    CLightControlUI* panel = panels[page];
    const struct {
        const wchar_t* typed;
        int stored;
        const wchar_t* shown;
    } cases[] = {{L"300", 255, L"255"}, {L"", 0, L"0"}, {L"-5", 0, L"0"}, {L"12abc", 12, L"12"}, {L"+77", 77, L"77"},
                 {L"99999999999999999999", 255, L"255"}, {L"x", 0, L"0"}, {L"200", 200, L"200"}};
    for (const auto& c : cases) {
        page->log.clear();
        // The hold is set before each edit so the check below proves that the edit clears it.
        page->GetCommandTransport().m_bLightHold = 1;
        panel->SetGreenText(c.typed);
        Send(Sub(page, L"deng_edit_G"), L"killfocus");
        const LightInfoRecord r = page->GetLightInfo().info;
        EXPECT_EQ(r.Green, c.stored) << c.typed;
        EXPECT_EQ(panel->GetGreenText().Str(), c.shown) << c.typed;
        // A typed channel ends multi-colour and leaves the other channels as they were (Red stays
        // 0x11).
        EXPECT_EQ(r.MultiColor, 0);
        EXPECT_EQ(r.Red, 0x11);
        EXPECT_EQ(page->GetCommandTransport().m_bLightHold.load(), 0);
        // Each commit logs save, apply and settings once, in that order.
        EXPECT_EQ(page->Log(), "save, apply, settings 001") << c.typed;
        // The palette shows alpha 0xFF, red 0x11 in bits 16-23 and green in bits 8-15. For 200
        // that is 0xFF11C800.
        EXPECT_EQ(panel->GetPaletteColor(), 0xFF110000u | (static_cast<unsigned>(c.stored) << 8));
    }
    // No input in the table raises a message box.
    EXPECT_TRUE(boxes.empty());
}

// The palette writes all three channels (0x44, 0x55, 0x66). The blue edit shows 102, multi-colour
// and seven-colour end, and the hold is cleared. A swatch click writes its colour but keeps the
// hold.
TEST_F(LightingHandlers, PaletteEndsTheSyncAndSwatchKeepsIt)
{
    LogPage* page = PageWithPanel(1, 5);
    CLightControlUI* panel = panels[page];
    page->GetCommandTransport().m_bLightHold = 1;
    panel->SetPaletteColor(0xFF445566);
    Send(Sub(page, L"deng_Color_Pallet"), L"colorchanged");
    LightInfoRecord r = page->GetLightInfo().info;
    EXPECT_EQ((std::array<int, 4>{r.Red, r.Green, r.Blue, r.MultiColor}), (std::array<int, 4>{0x44, 0x55, 0x66, 0}));
    EXPECT_EQ(panel->GetBlueText().Str(), L"102");
    EXPECT_EQ(panel->GetSevenColor(), 0);
    EXPECT_EQ(page->GetCommandTransport().m_bLightHold.load(), 0);

    page->GetCommandTransport().m_bLightHold = 1;
    // The swatch colour is read before the click: red comes from bits 16-23, blue from the low
    // byte.
    const std::uint32_t swatch = panel->GetColorOptionColor(2);
    SendNamed(L"color_option_2", L"click");
    r = page->GetLightInfo().info;
    EXPECT_EQ(r.Red, static_cast<BYTE>(swatch >> 16));
    EXPECT_EQ(r.Blue, static_cast<BYTE>(swatch));
    EXPECT_EQ(page->GetCommandTransport().m_bLightHold.load(), 1);
}

// writeResult -1 makes the device write fail. Exactly one box appears, yet the record keeps Red 9
// and the log is unchanged, so the profile was saved before the write.
TEST_F(LightingHandlers, FailedWriteIsReportedOnceAndTheProfileKeepsTheChange)
{
    LogPage* page = PageWithPanel(2, 1);
    page->writeResult = -1;
    panels[page]->SetRedText(L"9");
    Send(Sub(page, L"deng_edit_R"), L"killfocus");
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{Text(L"write_erro_text")});
    EXPECT_EQ(page->GetLightInfo().info.Red, 9);
    EXPECT_EQ(page->Log(), "save, apply, settings 001");
}

// Mode 7 on the keyboard has no sync type, so nothing changes. Mode 23 gives each open page its
// kind's mode (4 for mouse and pad), keeps Light and Red, sets the hold and updates the panel. The
// closed mouse stays at mode 6.
TEST_F(LightingHandlers, SameModeGivesEveryOpenPageItsKindsMode)
{
    LogPage* mouse = PageWithPanel(2, 1);
    LogPage* pad = PageWithPanel(3, 0);
    LogPage* closedMouse = PageWithPanel(2, 6);
    closedMouse->GetCommandTransport().m_bOpen = FALSE;
    LogPage* keyboard = PageWithPanel(1, 23);
    // Logs are cleared here so only the handler's writes are counted.
    for (LogPage* page : {mouse, pad, closedMouse, keyboard}) page->log.clear();

    // A mode without a sync type changes nothing.
    PackedLightSetting seven = keyboard->GetLightInfo();
    seven.info.SelectItem = 7;
    keyboard->SetLightInfo(seven);
    SendNamed(L"deng_same_mode", L"click");
    for (LogPage* page : {mouse, pad, closedMouse, keyboard}) EXPECT_TRUE(page->log.empty());

    seven.info.SelectItem = 23;
    keyboard->SetLightInfo(seven);
    SendNamed(L"deng_same_mode", L"click");
    for (LogPage* page : {mouse, pad, keyboard}) {
        EXPECT_EQ(page->Log(), "save, apply, settings 001");
        EXPECT_EQ(page->GetCommandTransport().m_bLightHold.load(), 1);
        const LightInfoRecord r = page->GetLightInfo().info;
        EXPECT_EQ(r.SelectItem, page == keyboard ? 23 : 4);
        EXPECT_EQ(r.Light, 3);
        EXPECT_EQ(r.Red, 0x11);
        EXPECT_EQ(panels[page]->GetMode(), r.SelectItem);
    }
    EXPECT_TRUE(closedMouse->log.empty());
    EXPECT_EQ(closedMouse->GetLightInfo().info.SelectItem, 6);
    // Apart from the leading type, the window's sync bytes carry the records' values: 3, 2, 1 and
    // 0x11.
    EXPECT_EQ(wnd->SyncLight(), (std::array<std::uint8_t, 8>{2, 3, 2, 0, 1, 0x11, 0, 0}));
}

TEST(SyncTypes, ModesOfEachKind)
{
    // (kind, mode) -> type
    const int cases[][3] = {{1, 5, 0}, {1, 28, 4}, {2, 10, 4}, {3, 8, 4}, {7, 8, 4}, {2, 8, -1}, {1, 7, -1}, {4, 2, -1}};
    // Rows are kind, mode and expected type, with -1 meaning none. Mode 8 has type 4 for kinds 3
    // and 7 but none for kind 2.
    for (const auto& c : cases) EXPECT_EQ(shell::SyncTypeOf(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

}  // namespace

namespace {

using namespace handlertest;

// A rubber band over light buttons: the page reloads only when every light button of its LEDs is
// hidden, one is selected and the selection file is there; the keyboard's band does nothing.
TEST_F(LightingHandlers, LightSelectionReloadsOnlyUnderItsCondition)
{
    LogPage* page = AddPage(2);
    // With two LEDs, light_0 and light_1 count and light_7 lies past the count.
    page->SetLedCount(2);
    auto* band = new CSelectPanelUI();
    band->SetName(L"mouse_device_key_light");
    page->Add(band);
    CDeviceKeyButtonUI* buttons[3];
    const wchar_t* names[] = {L"light_0", L"x", L"light_7"};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new CDeviceKeyButtonUI();
        buttons[i]->SetName(names[i]);
        band->Add(buttons[i]);
    }
    // This button's own name is "x", so its LED is named by its user data.
    buttons[1]->SetUserData(L"light_1");  // named by its user data
    // The selection file sits beside the user data folder's name with ".json" added. Its content
    // is just "{}".
    const std::filesystem::path file = std::filesystem::path(shell::GetUserDataFolder() + L".json");
    std::ofstream(file) << "{}";

    struct Case {
        bool hidden0, hidden1, selected0, withFile;
        const char* log;
    } cases[] = {
        {true, true, true, true, "load, refresh, settings 001, apply"},
        {true, false, true, true, ""},   // a light still shown
        {true, true, false, true, ""},   // nothing selected
        {true, true, true, false, ""},   // no selection file
    };
    for (const Case& c : cases) {
        page->log.clear();
        buttons[0]->SetVisible(!c.hidden0);
        buttons[1]->SetVisible(!c.hidden1);
        buttons[0]->SetSelected(c.selected0 ? 1 : 0);
        // Past the LED count: neither counted nor selected.
        buttons[2]->SetSelected(1);
        // The removed file is written again after the loop so the last check has every condition
        // met.
        if (!c.withFile) std::filesystem::remove(file);
        Send(band, L"click_select_end");
        EXPECT_EQ(page->Log(), c.log) << c.hidden1 << c.selected0 << c.withFile;
    }
    std::ofstream(file) << "{}";
    page->log.clear();
    // Under this name the band reloads nothing even though the first case's conditions hold.
    band->SetName(L"device_key_light");
    Send(band, L"click_select_end");
    EXPECT_EQ(page->Log(), "");
}

}  // namespace
