// How the main window looks as a user drives it under a private X server: the skin picker (a
// picture, the reset, a restart; the screen beside the page and main.ini) and the page's
// controls in reach of the pointer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app_fixture.h"
#include "sim/models/Models.h"

namespace {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class LookE2E : public CorvaneApp {
protected:
    LookE2E() : CorvaneApp("look-e2e") {}

    // "X Y" of a query's answer, or false while the program answers "none".
    static bool Point(const std::string& answer, int& x, int& y)
    {
        std::istringstream in(answer);
        return static_cast<bool>(in >> x >> y);
    }
    // Clicks the n-th control of that name in the open picker once, when it shows.
    bool ClickInPicker(const std::string& name, int n)
    {
        int x = 0, y = 0;
        const std::string query = "wpos UISkinFrame " + name + " " + std::to_string(n);
        if (!WaitFor([&] { return Point(Ask(query), x, y); }, 15000)) return false;
        ClickPoint(x, y);
        return true;
    }
    // A screen pixel beside the page's panels: the page's left margin, halfway down.
    std::string Beside()
    {
        // The page is laid out anew now and then (a slow build under load is often between a
        // change and its layout): wait for a fresh rectangle rather than give up on one answer.
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!Rect("device_switch", left, top, right, bottom, 5000)) return "";
        return Trim(RunCommand("import -display " + x.Display() + " -window root png:- | convert - -format '%[pixel:p{" +
                               std::to_string(left + 3) + "," + std::to_string((top + bottom) / 2) + "}]' info:"));
    }
    // A shown control's rectangle on the screen; false while it is not shown.
    bool RectOf(const std::string& name, Box& r)
    {
        std::istringstream in(Ask("rect " + name));
        return static_cast<bool>(in >> r.left >> r.top >> r.right >> r.bottom);
    }
    std::string Ini()
    {
        std::ifstream in(home + "/data/Dodaruvuri/main.ini", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WaitForPage()
    {
        ASSERT_TRUE(WaitFor([&] { return Ask("pos mouse_option_layout") != "none"; }, 30000)) << "the mouse page did not show";
        ASSERT_TRUE(FirstShown()) << "the window did not show";
    }
    // The pixel beside the page once two looks in a row agree (the window's size and the page's
    // binding have settled).
    std::string Settled()
    {
        std::string last, now;
        const bool settled = WaitFor([&] {
            last = now;
            now = Beside();
            return !now.empty() && now == last;
        }, 20000);
        return settled ? now : "";
    }
    void OpenPicker()
    {
        ASSERT_TRUE(Click("skinbtn"));
        ASSERT_TRUE(WaitFor([&] { return Ask("window UISkinFrame") != "none"; })) << "the picker did not open";
    }
};

TEST_F(LookE2E, ChosenPictureShowsBesideThePageUntilTheProgramEnds)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_NO_FATAL_FAILURE(WaitForPage());
    const std::string own = Settled();
    ASSERT_FALSE(own.empty());

    ASSERT_NO_FATAL_FAILURE(OpenPicker());
    ASSERT_TRUE(ClickInPicker("skin_image_btn", 1));
    std::string picture;
    EXPECT_TRUE(WaitFor([&] { return (picture = Beside()) != own; })) << own;
    EXPECT_EQ(Ini(), "[SKINIMAGE]\r\nFLAGS=1\r\nIMAGE=bk/2.png\r\n");
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + "skin_picture2.png");

    ASSERT_TRUE(ClickInPicker("skin_reset", 0));
    EXPECT_TRUE(WaitFor([&] { return Beside() == own; })) << Beside() << " after the reset, " << own << " before";
    EXPECT_EQ(Ini(), "[SKINIMAGE]\r\nFLAGS=0\r\nIMAGE=common/background.png\r\n");

    ASSERT_TRUE(ClickInPicker("skin_image_btn", 1));
    EXPECT_TRUE(WaitFor([&] { return Beside() == picture; })) << Beside();
    EXPECT_EQ(Ini(), "[SKINIMAGE]\r\nFLAGS=1\r\nIMAGE=bk/2.png\r\n");
    // The next start shows the layout's own background; main.ini stays as written.
    Restart();
    ASSERT_NO_FATAL_FAILURE(WaitForPage());
    EXPECT_TRUE(WaitFor([&] { return Beside() == own; })) << Beside() << ", " << own << " at the first start";
    EXPECT_EQ(Ini(), "[SKINIMAGE]\r\nFLAGS=1\r\nIMAGE=bk/2.png\r\n");
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + "skin_after_restart.png");
}

// A colour from the picker's colour tab shows beside the page, writes nothing and lasts until
// the program ends.
TEST_F(LookE2E, ChosenColourShowsBesideThePageUntilTheProgramEnds)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_NO_FATAL_FAILURE(WaitForPage());
    const std::string own = Settled();
    ASSERT_FALSE(own.empty());
    ASSERT_NO_FATAL_FAILURE(OpenPicker());
    ASSERT_TRUE(ClickInPicker("skin_color", 0));
    ASSERT_TRUE(ClickInPicker("skin_color_btn", 1)) << "the colour tab did not show";
    std::string coloured;
    EXPECT_TRUE(WaitFor([&] { return (coloured = Beside()) != own; })) << own;
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + "skin_colour.png");
    EXPECT_FALSE(std::ifstream(home + "/data/Dodaruvuri/main.ini").good()) << Ini();
    Restart();
    ASSERT_NO_FATAL_FAILURE(WaitForPage());
    EXPECT_TRUE(WaitFor([&] { return Beside() == own; })) << Beside() << ", " << own << " at the first start";
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + "skin_colour_after_restart.png");
}

// With the profile commands open the function tabs stay where a click reaches them, and the
// macro editor shows every move inside the window.
TEST_F(LookE2E, ProfileCommandsLeaveTheTabsInReach)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_NO_FATAL_FAILURE(WaitForPage());
    ASSERT_TRUE(Click("profile_fun_spread_btn"));
    ASSERT_TRUE(WaitFor([&] { return Ask("pos device_add_btn") != "none"; }, 15000)) << "the profile commands did not open";
    Box window, tab;
    ASSERT_TRUE(RectOf("root", window));
    for (const char* name : {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "system_Op_tab", "cursor_Op_tab"}) {
        ASSERT_TRUE(RectOf(name, tab)) << name;
        EXPECT_TRUE(tab.right > tab.left && tab.left >= window.left && tab.right <= window.right) << name;
    }
    ASSERT_TRUE(Click("macro_Op_tab"));
    ASSERT_TRUE(WaitFor([&] { return Ask("pos macro_btn_starredio") != "none"; })) << "the macro page did not show";
    EXPECT_NE(Ask("pos device_add_btn"), "none") << "the commands stay open";
    Box move;
    ASSERT_TRUE(RectOf("macro_inset_movedownkey_btn", move)) << "Move down is not shown";
    EXPECT_TRUE(move.left >= window.left && move.right <= window.right && move.bottom <= window.bottom)
        << move.left << "," << move.top << "-" << move.right << "," << move.bottom;
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + "macro_with_profile_commands.png");
}

}  // namespace
