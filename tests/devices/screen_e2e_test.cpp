// The drawing board under Xvfb: a child window inside its parent's X window, drawn on with the
// pointer, checked on a screenshot.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "e2e_dui/xvfb.h"

namespace {

bool WaitFor(ChildProcess& app, const std::string& prefix, std::string* line = nullptr) {
    std::string text;
    while (app.ReadLine(text, 10000)) {
        if (text.rfind(prefix, 0) == 0) {
            if (line) *line = text;
            return true;
        }
    }
    return false;
}

}  // namespace

// The board's test program under its own X server; bx, by: the board's top left on the screen.
class ScreenE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.Ok()) << "Xvfb did not start (scripts/deps.sh installs it)";
        ASSERT_NE(RunCommand("command -v xdotool"), "") << "xdotool missing (scripts/deps.sh installs it)";
        app = std::make_unique<ChildProcess>(std::vector<std::string>{SCREEN_E2E_APP, SCREEN_E2E_SKIN_DIR},
                                             std::vector<std::string>{"DISPLAY=" + x.Display()});
        ASSERT_TRUE(app->Started());
        std::string ready;
        ASSERT_TRUE(WaitFor(*app, "ready ", &ready));
        ASSERT_EQ(2, std::sscanf(ready.c_str(), "ready %d %d", &bx, &by));
    }
    void Xdotool(const std::string& args) { RunCommand("DISPLAY=" + x.Display() + " xdotool " + args); }

    XvfbServer x;
    std::unique_ptr<ChildProcess> app;  // goes before the X server it draws on
    int bx = 0, by = 0;
};

TEST_F(ScreenE2E, BoardInsideItsParentTakesAStroke) {
    EXPECT_EQ(50, bx);  // parent at (20, 20), placeholder at (30, 40) in it
    EXPECT_EQ(60, by);
    Xdotool("mousemove " + std::to_string(bx + 11) + " " + std::to_string(by + 11) + " mousedown 1");
    ASSERT_TRUE(WaitFor(*app, "undo"));
    for (int dx = 13; dx <= 61; dx += 2) Xdotool("mousemove " + std::to_string(bx + dx) + " " + std::to_string(by + 11));
    Xdotool("mouseup 1");
    ASSERT_TRUE(WaitFor(*app, "changed"));
    EXPECT_TRUE(WaitFor(*app, "hover"));

    const std::string shot = std::string(SCREEN_E2E_OUT_DIR) + "screen_e2e.png";
    RunCommand("import -display " + x.Display() + " -window root " + shot);
    const cv::Mat image = cv::imread(shot, cv::IMREAD_COLOR);
    ASSERT_FALSE(image.empty());
    auto rgb = [&](int px, int py) {
        const cv::Vec3b c = image.at<cv::Vec3b>(py, px);
        return (c[2] << 16) | (c[1] << 8) | c[0];
    };
    EXPECT_EQ(0xFF8000, rgb(bx + 11, by + 11));  // the stroke, in the pen colour
    EXPECT_EQ(0xFF8000, rgb(bx + 59, by + 11));
    EXPECT_EQ(0x323232, rgb(bx + 10, by + 10));  // the grid
    EXPECT_EQ(0x000040, rgb(bx + 101, by + 101));  // the background
    EXPECT_EQ(0x204060, rgb(bx - 5, by - 5));  // the parent around the board
    app->Wait(100);
}

// Three pointer moves 100 px apart in all: the X server reports only those, and the stroke still
// covers every cell between them.
TEST_F(ScreenE2E, FastDragLeavesNoGap) {
    auto at = [&](int dx, int dy) { return std::to_string(bx + dx) + " " + std::to_string(by + dy); };
    Xdotool("mousemove " + at(21, 101) + " mousedown 1");
    ASSERT_TRUE(WaitFor(*app, "undo"));
    Xdotool("mousemove " + at(54, 101) + " mousemove " + at(88, 120) + " mousemove " + at(121, 101) + " mouseup 1");
    ASSERT_TRUE(WaitFor(*app, "changed"));

    const std::string shot = std::string(SCREEN_E2E_OUT_DIR) + "screen_e2e_fast_drag.png";
    // Each 2 px column of cells from x 21 to 121 has a cell in the pen colour between y 100 and
    // 121. The board paints after it reports the stroke: look again until it shows or time is up.
    auto gaps = [&] {
        std::vector<int> missing;
        RunCommand("import -display " + x.Display() + " -window root " + shot);
        const cv::Mat image = cv::imread(shot, cv::IMREAD_COLOR);
        if (image.empty()) return std::vector<int>{-1};
        for (int dx = 21; dx <= 121; dx += 2) {
            int lit = 0;
            for (int dy = 99; dy <= 123; dy += 2) {
                const cv::Vec3b c = image.at<cv::Vec3b>(by + dy, bx + dx);
                lit += ((c[2] << 16) | (c[1] << 8) | c[0]) == 0xFF8000;
            }
            if (lit == 0) missing.push_back(dx);
        }
        return missing;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::vector<int> missing = gaps();
    while (!missing.empty() && std::chrono::steady_clock::now() < deadline) {
        usleep(100000);
        missing = gaps();
    }
    EXPECT_TRUE(missing.empty()) << "gap at x " << (missing.empty() ? 0 : missing.front()) << ", "
                                 << missing.size() << " columns";
    app->Wait(100);
}
