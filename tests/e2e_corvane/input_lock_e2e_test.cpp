// Input that the window must refuse or take as typed, driven through the test build of corvane
// under a private X server with real pointer and key events: the device bar and the profile
// panel during a macro recording, and a DPI field finished with Enter.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app_fixture.h"

namespace {

class InputLockE2E : public CorvaneApp {
protected:
    InputLockE2E() : CorvaneApp("input-lock-e2e") {}

    // A press and release where the control is shown, enabled or not (a shut control must take
    // the click without acting).
    bool ClickShown(const std::string& name)
    {
        int px = 0, py = 0;
        if (!Where(name, px, py)) return false;
        ClickPoint(px, py);
        return true;
    }
    std::string Settings(std::uint32_t offset, std::size_t length) const
    {
        return Hex(memory->read("settings", offset, length).value_or(sim::Bytes{}));
    }
};

TEST_F(InputLockE2E, RecordingShutsTheDeviceBarAndTheProfilePanel)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    simulator.plug(sim::models::mousePad());
    Start();
    ASSERT_TRUE(WaitFor([&] { return Shown("device_select#1"); }, 20000)) << "the second device did not show";
    // The mouse's page is the one with a macro tab; the pad's entry is the other one.
    // The entry shown first is either; the pad's page has no macro tab.
    const int shown = Ask("value device_select#0") == "1" ? 0 : 1;
    const int mouse = Shown("macro_Op_tab") ? shown : 1 - shown;
    if (mouse != shown) {
        ASSERT_TRUE(ClickFor("device_select#" + std::to_string(mouse), [&] { return Shown("macro_Op_tab"); }));
    }
    const std::string pad = "device_select#" + std::to_string(1 - mouse);

    ASSERT_TRUE(ClickFor("macro_Op_tab", [&] { return Shown("macro_btn_name_add"); }));
    ASSERT_TRUE(ClickFor("macro_btn_name_add", [&] { return BoxShown(); }));
    ASSERT_TRUE(ConfirmBox());
    ASSERT_TRUE(WaitFor([&] { return Items("macro_name_list") == 1; })) << Items("macro_name_list");
    ASSERT_TRUE(ClickFor("macro_btn_starredio", [&] { return Shown("macro_btn_stopredio"); }));

    // The pad's entry: the page stays, and the recording takes the click (button down and up) and
    // a key typed afterwards.
    ASSERT_TRUE(ClickShown(pad));
    Xdo("key a");
    ASSERT_TRUE(WaitFor([&] { return Items("macro_action_list") == 4; })) << Items("macro_action_list");
    EXPECT_TRUE(Shown("macro_btn_stopredio"));
    EXPECT_TRUE(Shown("macro_Op_tab")) << "the device bar switched the page during the recording";
    // "..." opens no profile commands.
    ASSERT_TRUE(ClickShown("profile_fun_spread_btn"));
    Xdo("key b");
    ASSERT_TRUE(WaitFor([&] { return Items("macro_action_list") == 8; })) << Items("macro_action_list");
    EXPECT_FALSE(Shown("device_add_btn")) << "the profile commands opened during the recording";
    EXPECT_TRUE(Shown("macro_btn_stopredio"));
    RunCommand("import -display " + x.Display() + " -window " + window + " " + std::string(E2E_OUT_DIR) +
               "recording_lock.png");

    // Once the recording ends both take clicks again (the same clicks as above).
    ASSERT_TRUE(ClickFor("macro_btn_stopredio", [&] { return Shown("macro_btn_starredio"); }));
    EXPECT_TRUE(ClickFor("profile_fun_spread_btn", [&] { return Shown("device_add_btn"); }));
    EXPECT_TRUE(ClickFor(pad, [&] { return !Shown("macro_Op_tab"); })) << "the pad's entry stayed shut";
}

TEST_F(InputLockE2E, EnterInADpiFieldStoresItAndCtrlASelectsItsText)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(ClickFor("mouse_device_seting_option_2", [&] { return Shown("DPI_edit_3"); }))
        << "the DPI section did not show";
    ASSERT_TRUE(Click("DPI_edit_3"));
    ASSERT_TRUE(WaitFor([&] { return Settings(12, 1) == "03"; })) << Settings(12, 1);
    ASSERT_TRUE(ClickFor("DPI_edit_3", [&] { return Ask("editing DPI_edit_3") == "1"; }, 2))
        << "the field did not start editing";
    // The double click selected the text; End drops that, so only Ctrl+A can select it again.
    Xdo("key End ctrl+a");
    Xdo("type 1600");
    ASSERT_TRUE(WaitFor([&] { return Ask("text DPI_edit_3") == "1600"; })) << Ask("text DPI_edit_3");
    Xdo("key Return");
    EXPECT_TRUE(WaitFor([&] { return Settings(43, 2) == "40 06"; })) << Settings(43, 2);
    EXPECT_EQ(Ask("editing DPI_edit_3"), "0");
}

}  // namespace
