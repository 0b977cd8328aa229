// The mouse page's Pointer tab on X: speed and precision are the X server's pointer acceleration,
// read at start and changed by the user's clicks.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app_fixture.h"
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
    // The control's screen rectangle, once it is shown.
    bool Rect(const std::string& name, int& left, int& top, int& right, int& bottom)
    {
        return WaitFor([&] {
            std::istringstream in(Ask("rect " + name));
            return static_cast<bool>(in >> left >> top >> right >> bottom);
        });
    }
    void ClickAt(int px, int py)
    {
        Xdo("mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 1");
    }
    // Clicks the middle of the control until `done` holds: a click while the page is still being
    // bound can be lost.
    template <class Pred>
    bool ClickUntil(const std::string& name, Pred done)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            int l = 0, t = 0, r = 0, b = 0;
            if (!Rect(name, l, t, r, b)) return false;
            ClickAt((l + r) / 2, (t + b) / 2);
            if (WaitFor(done, 3000)) return true;
        }
        return false;
    }

    Display* display = nullptr;
};

TEST_F(PointerE2E, SpeedAndPrecisionAreTheServersAcceleration)
{
    // Before the start: three fifths on every move, which the tab shows as speed 3 without
    // precision.
    XChangePointerControl(display, True, True, 3, 5, 1);
    XSync(display, False);
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    ASSERT_TRUE(ClickUntil("mouse_device_seting_option_4", [&] { return Ask("value pointer_speed_slider") != "none"; }))
        << "the pointer section did not show";
    EXPECT_EQ(Ask("value pointer_speed_slider"), "3");
    EXPECT_EQ(Ask("value pointer_precision_check"), "0");

    // A press near the slider's right end: the top speed goes to the server once let go.
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_TRUE(Rect("pointer_speed_slider", l, t, r, b));
    for (int attempt = 0; attempt < 5 && Ask("value pointer_speed_slider") != "20"; ++attempt) {
        ClickAt(r - 2, (t + b) / 2);
        WaitFor([&] { return Ask("value pointer_speed_slider") == "20"; }, 3000);
    }
    EXPECT_TRUE(WaitFor([&] { return Server() == Accel{20, 5, 1}; })) << Server();

    // Precision: moves under 4 pixels stay as they are.
    EXPECT_TRUE(ClickUntil("pointer_precision_check", [&] { return Server() == Accel{20, 5, 4}; })) << Server();
    EXPECT_EQ(Ask("value pointer_precision_check"), "1");

    const std::string shot = std::string(E2E_OUT_DIR) + "mouse_pointer.png";
    RunCommand("import -display " + x.Display() + " -window " + window + " " + shot);
}

}  // namespace
