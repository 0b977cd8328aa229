// The mouse page's Pointer tab on X: it shows the mouse profile's values, a user's change is saved
// in the profile document, and the X server's pointer settings stay as they were.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <json/json.h>

#include "app_fixture.h"
#include "user_json.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

// After gtest and the simulator: X.h defines None.
#include <X11/Xlib.h>

namespace {

struct Accel {
    int numerator = 0, denominator = 0, threshold = 0;
    bool operator==(const Accel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Accel& a)
{
    return out << a.numerator << "/" << a.denominator << " above " << a.threshold;
}

class PointerE2E : public CorvaneApp {
protected:
    PointerE2E() : CorvaneApp("pointer-e2e") {}
    void SetUp() override
    {
        CorvaneApp::SetUp();
        display = XOpenDisplay(x.Display().c_str());
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override
    {
        if (display) XCloseDisplay(display);
        CorvaneApp::TearDown();
    }
    Accel Server()
    {
        Accel a;
        XGetPointerControl(display, &a.numerator, &a.denominator, &a.threshold);
        return a;
    }
    // The "SystemStages" of the mouse's selected profile as saved on disk (null while missing).
    Json::Value SavedSystemStages() const
    {
        const Json::Value list = ParseUserJson(UserFile("mouse/ProfileList.ini"));
        if (list.isNull()) return Json::Value();
        const Json::Value& entry = list["profilelist"][list["profileselect"].asInt()];
        const Json::Value doc = ParseUserJson(UserFile("mouse/" + entry["profileUUID"].asString() + ".Json"));
        return doc["Device"][0]["SystemStages"];
    }
    // What the tab shows: pointer speed, precision, double-click time, wheel lines, by page.
    std::string TabShows()
    {
        std::string line;
        for (const char* name : {"pointer_speed_slider", "pointer_precision_check", "double_click_slider",
                                 "scroll_speed_slider", "scrolls_page_check"}) {
            line += (line.empty() ? "" : " ") + Ask(std::string("value ") + name);
        }
        return line;
    }
    static std::string Saved(const Json::Value& s)
    {
        return std::to_string(s["MouseSpeed"].asInt()) + " " + std::to_string(s["PointerPrecision"].asInt()) + " " +
               std::to_string(s["DoubleClickTime"].asInt()) + " " + std::to_string(s["WheelScorlllinse"].asInt()) +
               " " + std::to_string(s["ScorllPage"].asInt());
    }
    void OpenPointerTab()
    {
        ASSERT_TRUE(FirstShown()) << "the window did not show";
        ASSERT_TRUE(Click("mouse_device_seting_option_4")) << "the mouse page did not show";
        ASSERT_TRUE(WaitFor([&] { return Ask("value pointer_speed_slider") != "none"; })) << "the pointer tab did not show";
    }

    Display* display = nullptr;
};

TEST_F(PointerE2E, TabShowsTheProfileAndChangesStayInIt)
{
    // A server setting unlike the profile's, which the tab must not show or change.
    XChangePointerControl(display, True, True, 3, 5, 1);
    XSync(display, False);
    const Accel server = Server();
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_NO_FATAL_FAILURE(OpenPointerTab());
    // The template's values, as the profile holds them.
    EXPECT_TRUE(WaitFor([&] { return TabShows() == "10 1 500 3 0"; })) << TabShows();
    EXPECT_EQ(Saved(SavedSystemStages()), "10 1 500 3 0");

    // A press near the speed slider's right end, then one on the precision check.
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(Rect("pointer_speed_slider", l, t, r, b));
    ASSERT_TRUE(Enabled("pointer_speed_slider"));
    ClickPoint(r - 2, (t + b) / 2);
    EXPECT_TRUE(WaitFor([&] { return SavedSystemStages()["MouseSpeed"].asInt() == 20; }))
        << Saved(SavedSystemStages());
    ASSERT_TRUE(Click("pointer_precision_check"));
    EXPECT_TRUE(WaitFor([&] { return SavedSystemStages()["PointerPrecision"].asInt() == 0; }))
        << Saved(SavedSystemStages());
    EXPECT_EQ(Saved(SavedSystemStages()), "20 0 500 3 0");
    EXPECT_EQ(TabShows(), "20 0 500 3 0");
    EXPECT_EQ(Server(), server);
    const std::string shot = std::string(E2E_OUT_DIR) + "mouse_pointer.png";
    RunCommand("import -display " + x.Display() + " -window " + window + " " + shot);

    // The next start shows what the profile kept.
    Restart();
    ASSERT_NO_FATAL_FAILURE(OpenPointerTab());
    EXPECT_TRUE(WaitFor([&] { return TabShows() == "20 0 500 3 0"; })) << TabShows();
    EXPECT_EQ(Server(), server);
}

}  // namespace
