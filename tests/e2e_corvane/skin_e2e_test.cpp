// The skin picker as a user takes it under a private X server: the skin button, a picture, the
// reset, and a restart; what the screen shows beside the page, and what main.ini holds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app_fixture.h"
#include "sim/models/Models.h"

namespace {

class SkinE2E : public CorvaneApp {
protected:
    SkinE2E() : CorvaneApp("skin-e2e") {}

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
    // Ends the program as the installer does and starts it again on the same folders.
    void Restart()
    {
        close(input);
        input = -1;
        RunCommand("printf 'broadcast {4695579F-999A-41d4-9FAF-EFFCE93EBF15} 4 0\\n' | " + Env() + " timeout 10 " BUS_APP
                   " SenderClass sender");
        ASSERT_EQ(app->Wait(10000), 0);
        app.reset();
        unlink((home + "/in").c_str());
        Start();
    }
};

TEST_F(SkinE2E, ChosenPictureShowsBesideThePageAndAfterARestart)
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

    // A click while the page is still being bound can be lost: again until the picker shows.
    bool open = false;
    for (int attempt = 0; attempt < 5 && !open; ++attempt) {
        ASSERT_TRUE(ClickWhere("pos skinbtn"));
        open = WaitFor([&] { return Ask("window UISkinFrame") != "none"; }, 3000);
    }
    ASSERT_TRUE(open) << "the picker did not open";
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

}  // namespace
