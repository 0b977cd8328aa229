#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "e2e_dui/xvfb.h"

namespace {

TEST(PanelsE2E, WindowShowsThePanelsAndItsFrameTimerRuns) {
    XvfbServer x;
    ASSERT_TRUE(x.Ok()) << "Xvfb did not start (scripts/deps.sh installs it)";
    char scratch[] = "/tmp/corvane-panels-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    ChildProcess app({PANELS_E2E_APP, PANELS_SKIN_DIR, scratch}, {"DISPLAY=" + x.Display()});
    ASSERT_TRUE(app.Started());
    std::string line;
    int tabX = -1, tabY = -1;
    while (app.ReadLine(line, 30000)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "ready") {
            in >> tabX >> tabY;
            break;
        }
    }
    ASSERT_GE(tabX, 0) << "the window did not come up";
    // The profile panel made its list in the scratch folder.
    EXPECT_TRUE(std::filesystem::exists(std::string(scratch) + "/ProfileList.ini"));

    // Let the window paint, then keep a screenshot beside the test.
    const std::string shot = std::string(PANELS_E2E_OUT_DIR) + "panels_e2e_screenshot.png";
    unlink(shot.c_str());
    for (int i = 0; i < 50; ++i) {
        RunCommand("sleep 0.1");
        RunCommand("import -display " + x.Display() + " -window root " + shot);
        const std::string pixel = RunCommand("convert " + shot + " -format '%[pixel:p{" + std::to_string(tabX) + "," +
                                             std::to_string(tabY) + "}]' info:");
        if (pixel.find("47,111,214") != std::string::npos) break;
    }
    const std::string pixel =
        RunCommand("convert " + shot + " -format '%[pixel:p{" + std::to_string(tabX) + "," + std::to_string(tabY) + "}]' info:");
    EXPECT_NE(pixel.find("47,111,214"), std::string::npos) << "selected tab not painted: " << pixel;
    std::filesystem::remove_all(scratch);
}

}  // namespace
