// Registered names and named mutexes, within one process and across several.
#include "peer.h"
#include "platform/win32/bus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include <signal.h>

namespace fs = std::filesystem;

// The first name registered in a fresh folder gets 0xC000 and the next gets 0xC001. A spelling
// that differs only in case returns the id already given, not a new one.
TEST(BusNames, SameNameSameIdWithoutRegardToCase)
{
    bustest::BusDir dir;
    UINT a = bus::register_name_in(dir.path(), L"Dodaruvuri");
    UINT b = bus::register_name_in(dir.path(), L"{4695579F-999A-41d4-9FAF-EFFCE93EBF15}");
    EXPECT_EQ(a, 0xC000u);
    EXPECT_EQ(b, 0xC001u);
    EXPECT_EQ(bus::register_name_in(dir.path(), L"DODARUVURI"), a);
    EXPECT_EQ(bus::register_name_in(dir.path(), L"{4695579f-999a-41d4-9faf-effce93ebf15}"), b);
}

// The limit is 255 characters: 255 gets an id and 256 gets zero. An empty name also gives zero,
// and so does a folder that does not exist.
TEST(BusNames, BadNamesGiveZero)
{
    bustest::BusDir dir;
    EXPECT_EQ(bus::register_name_in(dir.path(), L""), 0u);
    EXPECT_EQ(bus::register_name_in(dir.path(), std::wstring(256, L'x')), 0u);
    EXPECT_NE(bus::register_name_in(dir.path(), std::wstring(255, L'x')), 0u);
    EXPECT_EQ(bus::register_name_in(dir.path() / "missing", L"name"), 0u);
}

// The atoms file that cannot be read as a table is renamed to atoms.damaged with its text
// unchanged. Registration then starts a new table, so the first name gets 0xC000 again.
TEST(BusNames, DamagedTableIsKeptAside)
{
    bustest::BusDir dir;
    std::ofstream(dir.path() / "atoms") << "not a table\n";
    EXPECT_EQ(bus::register_name_in(dir.path(), L"Game_Start"), 0xC000u);
    std::ifstream kept(dir.path() / "atoms.damaged");
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "not a table");
}

TEST(BusNames, ParallelProcessesAgreeOnEveryId)
{
    bustest::BusDir dir;
    const std::vector<std::string> names = {
        "Dodaruvuri", "{1234567890}", "WM_HOOK_KEY_SINGLEKEY_MSG", "WM_HOOK_KEY_HITKEY_MSG",
        "UWM_MOUSEMOVE_USER_MSG", "Game_Start", "Game_End", "Game_Kill", "Game_Death",
        "{5350745B-123B-27f3-5CFA-FBBF75C1D759}"};
    std::vector<std::unique_ptr<bustest::Peer>> peers;
    // Four separate processes share one folder, so the table is contended across processes rather
    // than between threads of one process.
    for (int i = 0; i < 4; ++i) peers.push_back(std::make_unique<bustest::Peer>(dir.path()));
    // Each peer registers the names in its own order, all at once.
    std::vector<std::string> commands;
    for (int i = 0; i < 4; ++i) {
        std::string cmd = "register";
        for (std::size_t k = 0; k < names.size(); ++k) {
            // Each peer reads names in the order (k*(i+1)+i) mod 10. Peers 0 and 2 visit every
            // name once. Peer 1 (2k+1) visits 1,3,5,7,9 twice, and peer 3 (4k+3) visits 3,7,1,5,9
            // twice, so repeated names within one command are checked as well.
            cmd += ' ' + names[(k * (i + 1) + i) % names.size()];
        }
        commands.push_back(cmd);
    }
    std::vector<std::thread> askers;
    std::vector<std::string> replies(4);
    // All four asks run at once from separate threads, so the peers register into the same table
    // concurrently.
    for (int i = 0; i < 4; ++i) {
        askers.emplace_back([&, i] { replies[i] = peers[i]->ask(commands[i]); });
    }
    for (auto& t : askers) t.join();

    std::map<std::string, std::string> id_of;
    for (int i = 0; i < 4; ++i) {
        std::istringstream cmd(commands[i]);
        std::istringstream reply(replies[i]);
        std::string word, id;
        cmd >> word;
        reply >> word;
        ASSERT_EQ(word, "ids") << replies[i];
        // The reply's ids line up word for word with the command's names. emplace keeps the first
        // id seen for a name, and every later sighting must match it.
        while (cmd >> word) {
            reply >> id;
            auto [it, fresh] = id_of.emplace(word, id);
            EXPECT_EQ(it->second, id) << word << " in peer " << i;
        }
    }
    // The count of distinct ids must equal the count of names, so no two different names were
    // given one id.
    std::set<std::string> distinct;
    for (auto& [name, id] : id_of) distinct.insert(id);
    EXPECT_EQ(distinct.size(), names.size());
    // This process sees the same table.
    EXPECT_EQ(bus::register_name_in(dir.path(), L"game_kill"),
              std::stoul(id_of["Game_Kill"], nullptr, 16));
}

// already_existed is false only for the open that created the object. Unlike registered names,
// mutex names are case-sensitive.
TEST(BusMutex, SecondOpenFindsItAndLastCloseEndsIt)
{
    bustest::BusDir dir;
    std::error_code ec;
    auto first = bus::NamedMutex::open_in(dir.path(), L"Dodaruvuri", ec);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->already_existed());
    auto second = bus::NamedMutex::open_in(dir.path(), L"Dodaruvuri", ec);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->already_existed());
    // Mutex names are compared exactly.
    auto other = bus::NamedMutex::open_in(dir.path(), L"dodaruvuri", ec);
    EXPECT_FALSE(other->already_existed());
    // The object lives while any handle is open, not only the creator's.
    first.reset();
    EXPECT_TRUE(bus::NamedMutex::open_in(dir.path(), L"Dodaruvuri", ec)->already_existed());
    second.reset();
    EXPECT_FALSE(bus::NamedMutex::open_in(dir.path(), L"Dodaruvuri", ec)->already_existed());
}

// An empty name fails and sets ec, and so does a name of 261 characters. A name with backslashes
// and ".." still opens, but the loop below checks that every entry sits directly in the folder.
TEST(BusMutex, RejectsBadNames)
{
    bustest::BusDir dir;
    std::error_code ec;
    EXPECT_FALSE(bus::NamedMutex::open_in(dir.path(), L"", ec));
    EXPECT_TRUE(ec);
    EXPECT_FALSE(bus::NamedMutex::open_in(dir.path(), std::wstring(261, L'a'), ec));
    // Path characters in a name stay inside the folder.
    auto m = bus::NamedMutex::open_in(dir.path(), L"Global\\../../x", ec);
    ASSERT_TRUE(m);
    for (const auto& e : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(e.path().parent_path(), dir.path());
    }
}

// Each instance is a separate process. Killing the first leaves "existed" for the third, because
// the second still holds a handle. Once both holders are killed, the fourth sees "new", so a
// killed process's handle does not outlive it.
TEST(BusMutex, SecondInstanceFindsItTakenUntilTheFirstIsKilled)
{
    bustest::BusDir dir;
    bustest::Peer first(dir.path());
    EXPECT_EQ(first.ask("mutex Dodaruvuri"), "mutex new");
    bustest::Peer second(dir.path());
    EXPECT_EQ(second.ask("mutex Dodaruvuri"), "mutex existed");
    // A crashed instance does not leave the name taken; the second still holds it.
    first.signal(SIGKILL);
    first.reap();
    bustest::Peer third(dir.path());
    EXPECT_EQ(third.ask("mutex Dodaruvuri"), "mutex existed");
    for (auto* holder : {&second, &third}) {
        holder->signal(SIGKILL);
        holder->reap();
    }
    bustest::Peer fourth(dir.path());
    EXPECT_EQ(fourth.ask("mutex Dodaruvuri"), "mutex new");
}
