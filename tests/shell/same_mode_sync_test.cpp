// "deng_same_mode" hands its effect to the light-sync thread: the pages that take part show the
// colour the thread computes from it.
#include "devices/JunovaUSBDevice.h"
#include "handler_fixture.h"
#include "shell/LightSync.h"

namespace {

using namespace handlertest;

using SameModeSync = HandlerFixture;

TEST_F(SameModeSync, ThreadShowsTheEffectTheHandlerChose)
{
    // The window is expected to hold exactly one keyboard page.
    const std::vector<CJunovaUSBDevice*> keyboards = wnd->Pages(shell::CMainWnd::kKeyboardPages);
    ASSERT_EQ(keyboards.size(), 1u);
    CJunovaUSBDevice* keyboard = keyboards.front();
    // The keyboard becomes the only page and the current one.
    pages.pages = {keyboard};
    pages.current = keyboard;
    CHidTransport& transport = keyboard->GetCommandTransport();
    // The transport is marked open so that writes are carried out. It and the light hold are set
    // back at the end.
    transport.m_bOpen = TRUE;
    PackedLightSetting setting = keyboard->GetLightInfo();
    setting.info.SelectItem = 6;  // the keyboard's static mode
    setting.info.Light = 2;
    setting.info.MultiColor = 0;
    setting.info.Red = 0x11;
    setting.info.Green = 0x22;
    setting.info.Blue = 0x33;
    keyboard->SetLightInfo(setting);

    // The handler holds the lights on the transport and publishes sync settings of type 1 with the
    // page's level and colour.
    SendNamed(L"deng_same_mode", L"click");
    EXPECT_EQ(transport.m_bLightHold.load(), TRUE);
    const shell::SyncLightSettings s = shell::GetSyncLightSettings();
    EXPECT_EQ(s.type, 1);
    EXPECT_EQ(s.level, 2);
    EXPECT_EQ(s.red, 0x11);
    EXPECT_EQ(s.blue, 0x33);
    // The first and last LEDs are checked, which covers both ends of the board.
    const int last = keyboard->GetLedCount() - 1;
    ASSERT_GT(last, 0);
    EXPECT_TRUE(PumpUntil([&] {
        for (int i : {0, last}) {
            const LedColor c = keyboard->Light().GetLed(i);
            // Each LED must carry the effect's colour and the level the thread shows for Light 2.
            if (c.red != 0x11 || c.green != 0x22 || c.blue != 0x33 || c.level != 135) return false;
        }
        return true;
    }, 1000));

    transport.m_bOpen = FALSE;
    transport.m_bLightHold = FALSE;
}

}  // namespace
