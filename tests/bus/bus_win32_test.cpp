// The bus behind the win32 calls, between windowed programs: single instance, FindWindowW
// with WM_COPYDATA, the message filter, and broadcasts past a killed program.
#include "peer.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>

#include <signal.h>

using bustest::Peer;

namespace {

std::unique_ptr<Peer> app(const bustest::BusDir& dir, const std::string& cls,
                          const std::string& title, std::string* hwnd = nullptr)
{
    auto peer = std::make_unique<Peer>(dir.path(), BUS_APP_PATH, std::vector<std::string>{cls, title});
    std::string ready = peer->next_reply();
    EXPECT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    if (hwnd) *hwnd = ready.substr(6);
    return peer;
}

}  // namespace

TEST(BusWin32, SecondInstanceFindsMutexAndWakesTheFirst)
{
    bustest::BusDir dir;
    auto first = app(dir, "Dodaruvuri", "Dodaruvuri");
    // The same id in every program, whichever registers first.
    std::string id = first->ask("register Dodaruvuri");
    EXPECT_EQ(first->ask("mutex Dodaruvuri"), "mutex new");
    EXPECT_EQ(first->ask("admit Dodaruvuri"), "admitted");

    auto second = app(dir, "Dodaruvuri", "Dodaruvuri");
    EXPECT_EQ(second->ask("register DODARUVURI"), id);
    EXPECT_EQ(second->ask("mutex Dodaruvuri"), "mutex existed");
    EXPECT_EQ(second->ask("broadcast Dodaruvuri 0 1"), "broadcast done");
    EXPECT_EQ(first->next_event(), "got Dodaruvuri 0 1 @Dodaruvuri");
}

TEST(BusWin32, FindWindowThenCopyDataDeliversExactBytes)
{
    bustest::BusDir dir;
    std::string helper_hwnd;
    auto helper = app(dir, "DodaruvuriAudioRecord", "DodaruvuriAUDIORECORD", &helper_hwnd);
    EXPECT_EQ(helper->ask("admit copydata"), "admitted");
    auto main = app(dir, "Dodaruvuri", "Dodaruvuri");
    EXPECT_EQ(main->ask("find DodaruvuriAudioRecord DodaruvuriAUDIORECORD"), "found " + helper_hwnd);
    // The style colour block with SendMessageTimeoutW, then a levels block with SendMessageW.
    const std::string colour = "090000000100000003000000" + std::string(56, '0');
    EXPECT_EQ(main->ask("copy 10 " + colour + " 1500"), "sent 1040 0");
    EXPECT_EQ(helper->next_event(),
              "got copydata from " + std::to_string(main->pid()) + " 10 40 " + colour);
    EXPECT_EQ(main->ask("copy 1 ffffffff00000080"), "sent 1008 0");
    EXPECT_EQ(helper->next_event(),
              "got copydata from " + std::to_string(main->pid()) + " 1 8 ffffffff00000080");
    // The helper finds the main window the same way, by title only.
    EXPECT_EQ(helper->ask("find * Dodaruvuri").rfind("found ", 0), 0u);
    EXPECT_EQ(helper->ask("find * VazoDovu"), "found none");
}

TEST(BusWin32, SenderWaitingForAnAnswerServesTheSendsMadeToItMeanwhile)
{
    bustest::BusDir dir;
    std::string helper_hwnd, main_hwnd;
    auto helper = app(dir, "DodaruvuriAudioRecord", "DodaruvuriAUDIORECORD", &helper_hwnd);
    auto main = app(dir, "Dodaruvuri", "Dodaruvuri", &main_hwnd);
    EXPECT_EQ(helper->ask("admit copydata"), "admitted");
    EXPECT_EQ(main->ask("admit copydata"), "admitted");
    ASSERT_EQ(main->ask("find DodaruvuriAudioRecord DodaruvuriAUDIORECORD"), "found " + helper_hwnd);
    ASSERT_EQ(helper->ask("find Dodaruvuri Dodaruvuri"), "found " + main_hwnd);
    // The helper answers the style colour only after its own levels block went through.
    EXPECT_EQ(helper->ask("oncopy 1 2c010000 1500"), "armed");
    const std::string colour = "070000000100000004000000" + std::string(56, '0');
    EXPECT_EQ(main->ask("copy 10 " + colour + " 1500"), "sent 1040 0");
    EXPECT_EQ(helper->next_event(), "got copydata from " + std::to_string(main->pid()) + " 10 40 " + colour);
    EXPECT_EQ(main->next_event(), "got copydata from " + std::to_string(helper->pid()) + " 1 4 2c010000");
    EXPECT_EQ(helper->next_reply(), "sent back 1004 0");
}

TEST(BusWin32, UnadmittedAndPointerMessagesFromOutsideAreDropped)
{
    bustest::BusDir dir;
    std::string hwnd;
    auto receiver = app(dir, "Receiver", "receiver", &hwnd);
    EXPECT_EQ(receiver->ask("admit Allowed"), "admitted");
    // Known by name, so it would show if it came through.
    EXPECT_EQ(receiver->ask("register Game_Start").rfind("id c", 0), 0u);
    auto sender = app(dir, "Sender", "sender");
    ASSERT_EQ(sender->ask("find Receiver receiver"), "found " + hwnd);
    // Posts that must not arrive: a registered message not admitted, WM_SETTEXT with a
    // pointer value, a numbered application message.
    EXPECT_EQ(sender->ask("post Game_Start 1 2"), "posted 1");
    EXPECT_EQ(sender->ask("postraw c 0 140737488355328"), "posted 1");
    EXPECT_EQ(sender->ask("postraw c12 3090 0"), "posted 1");
    // Sends are refused at once (ERROR_ACCESS_DENIED), WM_COPYDATA too while not admitted.
    EXPECT_EQ(sender->ask("sendraw c 0 140737488355328"), "sent 0 5");
    EXPECT_EQ(sender->ask("copy 5 0102 30000"), "sent 0 5");
    // The admitted message comes through, after everything above was dropped.
    EXPECT_EQ(sender->ask("post Allowed 3 4"), "posted 1");
    EXPECT_EQ(receiver->next_event(), "got Allowed 3 4 @receiver");
}

TEST(BusWin32, BroadcastPassesKilledProgram)
{
    bustest::BusDir dir;
    auto a = app(dir, "A", "a");
    auto killed = app(dir, "K", "k");
    auto c = app(dir, "C", "c");
    EXPECT_EQ(c->ask("window c2").rfind("window ", 0), 0u);
    for (auto* p : {a.get(), killed.get(), c.get()}) EXPECT_EQ(p->ask("admit Flintrel"), "admitted");
    killed->signal(SIGKILL);
    killed->wait_ended();
    EXPECT_EQ(a->ask("broadcast Flintrel 4 10"), "broadcast done");
    // Every top-level window of the other process gets it.
    std::set<std::string> got;
    for (int i = 0; i < 2; ++i) got.insert(c->next_event().value_or("none"));
    EXPECT_EQ(got, (std::set<std::string>{"got Flintrel 4 10 @c", "got Flintrel 4 10 @c2"}));
    EXPECT_EQ(a->ask("find K *"), "found none");
    killed->reap();
}

TEST(BusWin32, NamedMutexHandlesOfOneProcessShareOneObject)
{
    bustest::BusDir dir;
    ::setenv("CORVANE_BUS_DIR", dir.path().c_str(), 1);
    ASSERT_TRUE(bus::install_win32_bus());
    HANDLE first = CreateMutexW(nullptr, TRUE, L"Dodaruvuri");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = CreateMutexW(nullptr, TRUE, L"Dodaruvuri");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    {
        Peer other(dir.path());
        EXPECT_EQ(other.ask("mutex Dodaruvuri"), "mutex existed");
    }
    // This thread owns it (the creator asked to); another thread gets it once released.
    DWORD early = 0;
    std::thread([&] { early = WaitForSingleObject(second, 50); }).join();
    EXPECT_EQ(early, WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(first));
    DWORD later = 0;
    std::thread([&] {
        later = WaitForSingleObject(second, 60000);
        ReleaseMutex(second);
    }).join();
    EXPECT_EQ(later, WAIT_OBJECT_0);
    CloseHandle(first);
    CloseHandle(second);
    // With every handle closed, the name is free again for everyone.
    Peer other(dir.path());
    EXPECT_EQ(other.ask("mutex Dodaruvuri"), "mutex new");
}

// A bus folder that cannot be used leaves the process on its own, with everything working
// inside it; once the folder is fixed the bus installs.
TEST(BusWin32, UnusableFolderInstallsNothing)
{
    if (Win32GetBus()) GTEST_SKIP() << "an earlier case in this process installed the bus";
    bustest::BusDir base;
    const auto dir = base.path() / "bus";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);  // open to others: refused
    ::setenv("CORVANE_BUS_DIR", dir.c_str(), 1);
    {
        trace::Capture trace;
        EXPECT_FALSE(bus::install_win32_bus());
        bool traced = false;
        for (const auto& line : trace.Lines())
            traced |= line.find(L"bus: not installed") != std::wstring::npos &&
                      line.find(dir.wstring()) != std::wstring::npos;
        EXPECT_TRUE(traced);
    }
    EXPECT_EQ(Win32GetBus(), nullptr);
    const UINT id = RegisterWindowMessageW(L"UnusableFolderInstallsNothing");
    EXPECT_GE(id, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageW(L"unusablefolderinstallsnothing"), id);
    HANDLE first = CreateMutexW(nullptr, TRUE, L"UnusableFolderMutex");
    ASSERT_NE(first, nullptr);
    HANDLE second = CreateMutexW(nullptr, TRUE, L"UnusableFolderMutex");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(second);
    CloseHandle(first);
    // No endpoint was left in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir));

    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    ASSERT_TRUE(bus::install_win32_bus());
    EXPECT_NE(Win32GetBus(), nullptr);
    // The name registered alone keeps its id and now also crosses the bus.
    EXPECT_EQ(RegisterWindowMessageW(L"UnusableFolderInstallsNothing"), id);
    EXPECT_NE(Win32MessageToBus(id), 0u);
}

TEST(BusWin32, ProgramRunsAloneWithoutTheBus)
{
    bustest::BusDir base;
    struct Case {
        const char* what;
        std::filesystem::path folder;
    };
    std::filesystem::path file = base.path() / "file";
    std::fclose(std::fopen(file.c_str(), "w"));
    std::filesystem::path theirs = base.path() / "theirs";
    ::mkdir(theirs.c_str(), 0700);
    std::vector<Case> cases = {{"under a plain file", file / "bus"}};
    if (::geteuid() == 0 && ::chown(theirs.c_str(), 65534, 65534) == 0)
        cases.push_back({"owned by another user", theirs});
    for (const Case& c : cases) {
        Peer program(c.folder, BUS_APP_PATH, {"Alone", "alone"});
        std::string ready = program.next_reply();
        EXPECT_EQ(ready.substr(ready.size() - 6), " alone") << c.what;
        std::string id = program.ask("register Dodaruvuri");
        EXPECT_EQ(id.rfind("id c", 0), 0u) << c.what << ": " << id;
        EXPECT_EQ(program.ask("mutex Dodaruvuri"), "mutex new") << c.what;
        EXPECT_EQ(program.ask("mutex Dodaruvuri"), "mutex existed") << c.what;
        // Its own broadcast still reaches its own window.
        EXPECT_EQ(program.ask("broadcast Dodaruvuri 0 1"), "broadcast done") << c.what;
        EXPECT_EQ(program.next_event(), "got Dodaruvuri 0 1 @alone") << c.what;
    }
}
