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
    bool ClickWhere(const std::string& query)
    {
        int x = 0, y = 0;
        if (!WaitFor([&] { return Point(Ask(query), x, y); }, 15000)) return false;
        Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        return true;
    }
    // A screen pixel beside the page's panels: the page's left margin, halfway down.
    std::string Beside()
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        std::istringstream in(Ask("rect device_switch"));
        if (!(in >> left >> top >> right >> bottom)) return "";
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
    }
    // A click while the page is still being bound can be lost: again until the picker shows.
    void OpenPicker()
    {
        bool open = false;
        for (int attempt = 0; attempt < 5 && !open; ++attempt) {
            ASSERT_TRUE(ClickWhere("pos skinbtn"));
            // Long enough for a sanitizer build on a busy machine: a click meanwhile would land
            // on the page behind a picker that is still opening.
            open = WaitFor([&] { return Ask("window UISkinFrame") != "none"; }, 10000);
        }
        ASSERT_TRUE(open) << "the picker did not open";
    }
};

TEST_F(LookE2E, ChosenPictureShowsBesideThePageAndAfterARestart)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    WaitForPage();
    // The window settles (its size, the page's binding) before the first look.
    std::string before, again;
    ASSERT_TRUE(WaitFor([&] {
        before = again;
        again = Beside();
        return !again.empty() && again == before;
    }, 20000));

    ASSERT_NO_FATAL_FAILURE(OpenPicker());
    ASSERT_TRUE(ClickWhere("wpos UISkinFrame skin_image_btn 1")) << "the picker did not open";
    std::string second;
    EXPECT_TRUE(WaitFor([&] { return (second = Beside()) != before; })) << before;
    EXPECT_EQ(Ini(), "[SKINIMAGE]\r\nFLAGS=1\r\nIMAGE=bk/2.png\r\n");
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + "skin_picture2.png");

    ASSERT_TRUE(ClickWhere("wpos UISkinFrame skin_reset 0"));
    EXPECT_TRUE(WaitFor([&] { return Beside() == before; })) << Beside() << " after the reset, " << before << " before";
    EXPECT_EQ(Ini(), "[SKINIMAGE]\r\nFLAGS=0\r\nIMAGE=common/background.png\r\n");

    ASSERT_TRUE(ClickWhere("wpos UISkinFrame skin_image_btn 1"));
    EXPECT_TRUE(WaitFor([&] { return Beside() == second; })) << Beside();
    Restart();
    WaitForPage();
    EXPECT_TRUE(WaitFor([&] { return Beside() == second; })) << Beside();
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + "skin_after_restart.png");
}

// A colour from the picker's colour tab shows beside the page, is noted in main.ini and shows
// again after a restart.
TEST_F(LookE2E, ChosenColourShowsBesideThePageAndAfterARestart)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    WaitForPage();
    std::string before;
    ASSERT_TRUE(WaitFor([&] {
        const std::string again = Beside();
        const bool settled = !again.empty() && again == before;
        before = again;
        return settled;
    }, 20000));
    ASSERT_NO_FATAL_FAILURE(OpenPicker());
    ASSERT_TRUE(ClickWhere("wpos UISkinFrame skin_color 0"));
    ASSERT_TRUE(ClickWhere("wpos UISkinFrame skin_color_btn 1")) << "the colour tab did not show";
    std::string coloured;
    EXPECT_TRUE(WaitFor([&] { return (coloured = Beside()) != before; })) << before;
    EXPECT_EQ(Ini(), "[SKINIMAGE]\r\nFLAGS=2\r\nCOLOR=FF0E1E3C\r\n");
    Restart();
    WaitForPage();
    EXPECT_TRUE(WaitFor([&] { return Beside() == coloured; })) << Beside() << ", " << coloured << " before";
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + "skin_colour_after_restart.png");
}

// With the profile commands open the function tabs stay where a click reaches them, and the
// macro editor shows every move inside the window.
TEST_F(LookE2E, ProfileCommandsLeaveTheTabsInReach)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    WaitForPage();
    bool open = false;
    for (int attempt = 0; attempt < 5 && !open; ++attempt) {
        ASSERT_TRUE(ClickWhere("pos profile_fun_spread_btn"));
        open = WaitFor([&] { return Ask("pos device_add_btn") != "none"; }, 3000);
    }
    ASSERT_TRUE(open) << "the profile commands did not open";
    Box window, tab;
    ASSERT_TRUE(RectOf("root", window));
    for (const char* name : {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "system_Op_tab", "cursor_Op_tab"}) {
        ASSERT_TRUE(RectOf(name, tab)) << name;
        EXPECT_TRUE(tab.right > tab.left && tab.left >= window.left && tab.right <= window.right) << name;
    }
    ASSERT_TRUE(ClickWhere("pos macro_Op_tab"));
    ASSERT_TRUE(WaitFor([&] { return Ask("pos macro_btn_starredio") != "none"; })) << "the macro page did not show";
    EXPECT_NE(Ask("pos device_add_btn"), "none") << "the commands stay open";
    Box move;
    ASSERT_TRUE(RectOf("macro_inset_movedownkey_btn", move)) << "Move down is not shown";
    EXPECT_TRUE(move.left >= window.left && move.right <= window.right && move.bottom <= window.bottom)
        << move.left << "," << move.top << "-" << move.right << "," << move.bottom;
    RunCommand("import -display " + x.Display() + " -window root " + std::string(E2E_OUT_DIR) + "macro_with_profile_commands.png");
}

}  // namespace
