// Caption buttons that do nothing, as the pointer meets them on the X server: no hover.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "sim/Simulator.h"
#include "sim/models/Models.h"

// After gtest and the simulator: X.h defines None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

class IdleControlsE2E : public CorvaneApp {
protected:
    IdleControlsE2E() : CorvaneApp("idle-e2e") {}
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
    // A background pixel of the button: left of its glyph, halfway down. Asked where the button
    // is each time.
    unsigned long Background(const std::string& name)
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        if (!Rect(name, left, top, right, bottom)) return ~0ul;
        XImage* image = XGetImage(display, DefaultRootWindow(display), left + 3, (top + bottom) / 2, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }
    void Hover(const std::string& name)
    {
        int px = 0, py = 0;
        if (Where(name, px, py)) Xdo("mousemove " + std::to_string(px) + " " + std::to_string(py));
    }

    Display* display = nullptr;
};

TEST_F(IdleControlsE2E, CaptionButtonsWithoutActionTakeNoHover)
{
    simulator.plug(sim::models::mouseOnCable(memory));
    Start();
    // The caption painted.
    ASSERT_TRUE(WaitFor([&] { return Background("gamemodebtn") == 0x23262B; })) << Background("gamemodebtn");
    for (const char* name : {"gamemodebtn", "smarteyesbtn", "cloudbtn"}) {
        const unsigned long before = Background(name);
        const unsigned long skinBefore = Background("skinbtn");
        // The working button lights up under the pointer; once it goes dark again the window has
        // handled the move onto the idle one, where the pointer now rests.
        Hover("skinbtn");
        ASSERT_TRUE(WaitFor([&] { return Background("skinbtn") != skinBefore; })) << "the skin button took no hover";
        Hover(name);
        ASSERT_TRUE(WaitFor([&] { return Background("skinbtn") == skinBefore; }));
        EXPECT_EQ(Background(name), before) << name;
    }
}

}  // namespace
