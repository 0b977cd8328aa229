// Main-window paths that end on a simulated device: a DPI stage colour picked in the colour
// window reaches the mouse's settings, and the audio helper's levels reach a keyboard that the
// scan bound. Also the program's font folder as the build lays it out.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "bus/peer.h"
#include "platform/dui/UIRender.h"
#include "shell/DeviceTables.h"
#include "shell/Language.h"
#include "shell/modal_driver.h"
#include "shell_devices/sim_pages.h"
#include "support/sim_keyboard_tables.h"

namespace {

using namespace shell_devices;

using StageColour = SimulatedMouse;

TEST_F(StageColour, ColourOfAStageBeyondTheListGrowsItAndReachesTheSettings)
{
    mouse->SetDpiStages(std::vector<DpiStage>(3));
    ASSERT_NE(Settings(65, 3), "10 20 30");
    ModalDriver driver;
    bool opened = false;
    driver.Then([&] {
        auto* picker = ModalDriver::Find<WindowImplBase>(L"ColorSelectWnd");
        ASSERT_NE(picker, nullptr);
        opened = true;
        static_cast<CUIHostOffscreen*>(picker->GetHost())->Render();
        picker->m_pm.FindControl(L"color_show_btn")->SetBkColor(0xFF102030);
        ModalDriver::Click(picker, L"okbtn");
    });
    CControlUI* swatch = Find(L"DPI_color_option_5");
    ASSERT_NE(swatch, nullptr);
    Send(swatch, L"click");
    ASSERT_TRUE(opened);
    EXPECT_EQ(mouse->GetDpiStages().size(), 6u);
    // Stage 5 is 9 bytes at 59; its colour follows enabled, X/Y flag, X and Y.
    EXPECT_EQ(Settings(65, 3), "10 20 30");
}

// The whole program with the keyboard's ids in its tables, bound by its own scan. A process
// keeps the first bus it joined: ctest runs each test in its own.
class BoundKeyboard : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        WriteThreeLanguages();
        namespace fs = std::filesystem;
        const fs::path templates = fs::path(CORVANE_BUILT_SKIN).parent_path() / "DefaultData";
        for (const fs::directory_entry& e : fs::directory_iterator(templates)) {
            const fs::path target = fs::path(root) / "prog/DefaultData" / e.path().filename();
            if (!fs::exists(target)) fs::create_symlink(e.path(), target);
        }
        setenv("CORVANE_BUS_DIR", busDir.path().c_str(), 1);
        InstallSimulatedKeyboardTables();
        ASSERT_TRUE(app.Start());
        wnd = app.Window();
        ASSERT_TRUE(handlertest::PumpUntil([&] { return IsWindowVisible(wnd->GetHWND()) != FALSE; }));
    }
    void TearDown() override
    {
        if (cable) Simulator().unplug(cable);
        app.Teardown();
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        shell::InstallDeviceTables(shell::HidMatchTable(), shell::DeviceOptionTable(), shell::DeviceLayoutTable());
        ShellFixture::TearDown();
    }
    // Sends one block from the helper while this thread serves the main window.
    bool Deliver(bustest::Peer& helper, const std::string& command)
    {
        std::atomic<bool> done{false};
        std::string reply;
        std::thread sender([&] {
            reply = helper.ask(command);
            done = true;
        });
        handlertest::PumpUntil([&] { return done.load(); }, 1000);
        sender.join();
        return reply.rfind("sent ", 0) == 0;
    }
    static std::string Levels(const char* level, int count)
    {
        std::string hex;
        for (int i = 0; i < count; ++i) hex += level;
        return hex;
    }

    bustest::BusDir busDir;
    shell::CorvaneApp app;
    shell::CMainWnd* wnd = nullptr;
    std::shared_ptr<sim::DeviceMemory> memory = sim::models::keyboardMemory();
    sim::DeviceId cable = 0;
};

TEST_F(BoundKeyboard, HelperLevelsGiveOneSpectrumOnEveryThirdBlock)
{
    const std::vector<CJunovaUSBDevice*> pages = wnd->Pages(shell::CMainWnd::kKeyboardPages);
    ASSERT_EQ(pages.size(), 1u);
    auto* keyboard = dynamic_cast<CJunovaKeyboardDevice*>(pages.front());
    ASSERT_NE(keyboard, nullptr);
    cable = Simulator().plug(sim::models::keyboardOnCable(memory));
    // The cable claims two rows, the command and the notification interface; the page starts
    // its light thread once it has read the device.
    ASSERT_TRUE(handlertest::PumpUntil([&] {
        return keyboard->GetCommandTransport().IsOpen() && wnd->Devices().Entry(0)->Present != 0 &&
               wnd->Devices().Entry(1)->Present != 0 && keyboard->IsLightThreadRunning();
    }, 1000));

    // An audio effect's frames consume the levels; without the light thread they stay readable.
    keyboard->StopLightThread();
    bustest::Peer helper(busDir.path(), BUS_APP_PATH, {"DodaruvuriAudioRecord", "DodaruvuriAUDIORECORD"});
    ASSERT_EQ(helper.next_reply().rfind("ready ", 0), 0u);
    ASSERT_EQ(helper.ask("find MainWnd Dodaruvuri").rfind("found ", 0), 0u);
    const std::string loud = Levels("2c010000", 500), quiet = Levels("00000000", 500);  // 300, 0
    const std::string blocks[] = {loud, quiet, loud};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Deliver(helper, "copy 1 " + blocks[i] + " 3000")) << i;
        for (int band = 0; band < 25; ++band)
            ASSERT_EQ(keyboard->Effects().AudioLevel(band), i == 2 ? 399 : 0) << "block " << i << " band " << band;
    }
}

// The free faces standing in under the font files' names load at start, and the face the
// Traditional Chinese language names ("family style") draws in its family.
using StartupFonts = ShellFixture;

TEST_F(StartupFonts, StandInsLoadAndTheLanguageFaceResolves)
{
    namespace fs = std::filesystem;
    const fs::path program = fs::path(CORVANE_BUILT_SKIN).parent_path();
    int present = 0;
    for (const wchar_t* file : shell::kFontFiles) present += fs::exists(program / fs::path(file)) ? 1 : 0;
    if (present == 0) GTEST_SKIP() << "no free font stands in on this machine (scripts/deps.sh installs them)";
    fs::create_directory_symlink(program / "Font", fs::path(root) / "prog/Font");
    WriteThreeLanguages();
    shell::CorvaneApp app;
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.LoadedFonts(), present);
    EXPECT_EQ(CRenderEngine::ResolveFontFace(shell::LanguageFace(2)), L"Noto Sans CJK TC");
    EXPECT_EQ(app.Teardown(), 0);
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

}  // namespace
