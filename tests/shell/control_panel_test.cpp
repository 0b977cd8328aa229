// The system settings buttons: the desktop's keyboard or mouse settings program is started on a
// thread of its own, the first of the known programs that is installed.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "handler_fixture.h"

namespace {

using namespace handlertest;

class ControlPanel : public HandlerFixture {
protected:
    void SetUp() override
    {
        HandlerFixture::SetUp();
        bin = root + "/bin";
        std::filesystem::create_directories(bin);
        // Only the test's own programs can be found.
        setenv("PATH", bin.c_str(), 1);
    }
    // A settings program that writes its name and arguments into started.txt.
    void Install(const std::string& name)
    {
        const std::string path = bin + "/" + name;
        std::ofstream(path) << "#!/bin/sh\necho " << name << " \"$@\" >> " << root << "/started.txt\n";
        chmod(path.c_str(), 0755);
    }
    std::string Started()
    {
        std::ifstream in(root + "/started.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string bin;
};

TEST_F(ControlPanel, KeyboardAndMouseSettingsOfTheFirstDesktopFound)
{
    struct Case {
        const char* button;
        std::vector<std::string> installed;
        const char* started;
    } cases[] = {
        {"windowdeviceset_0", {"gnome-control-center", "xfce4-keyboard-settings"}, "gnome-control-center keyboard\n"},
        {"windowdeviceset_1", {"gnome-control-center"}, "gnome-control-center mouse\n"},
        {"windowdeviceset_1", {"xfce4-mouse-settings", "lxinput"}, "xfce4-mouse-settings\n"},
        {"windowdeviceset_0", {"lxinput"}, "lxinput\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(bin);
        std::filesystem::create_directories(bin);
        std::filesystem::remove(root + "/started.txt");
        for (const std::string& name : c.installed) Install(name);
        SendNamed(std::wstring(c.button, c.button + std::strlen(c.button)).c_str(), L"click");
        EXPECT_TRUE(PumpUntil([&] { return Started() == c.started; }, 1000)) << c.button << ": " << Started();
    }
}

TEST_F(ControlPanel, OtherNumbersAndNoProgramStartNothing)
{
    Install("gnome-control-center");
    // The thread procedure itself, so nothing is left running when the check is made.
    EXPECT_EQ(shell::ControlPanelThread(reinterpret_cast<void*>(std::intptr_t{2})), 0u);
    std::filesystem::remove_all(bin);
    std::filesystem::create_directories(bin);
    EXPECT_EQ(shell::ControlPanelThread(reinterpret_cast<void*>(std::intptr_t{1})), 0u);
    EXPECT_EQ(Started(), "");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
