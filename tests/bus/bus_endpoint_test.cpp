// Messages between real processes: broadcasts, finding windows, WM_COPYDATA, the message
// filter, and peers that died or stopped.
#include "peer.h"
#include "platform/win32/bus.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using bustest::Peer;

namespace {

// A peer with one published top-level window that admits the given messages.
std::unique_ptr<Peer> window_peer(const bustest::BusDir& dir, const std::string& hwnd,
                                  const std::string& cls, const std::string& title,
                                  const std::vector<std::string>& admit)
{
    auto peer = std::make_unique<Peer>(dir.path());
    EXPECT_EQ(peer->ask("publish " + hwnd + " " + cls + " " + title), "published");
    for (const auto& msg : admit) EXPECT_EQ(peer->ask("admit " + msg), "admitted 1");
    return peer;
}

}  // namespace

TEST(BusBroadcast, ReachesEveryOtherProcess)
{
    bustest::BusDir dir;
    auto a = window_peer(dir, "a0001", "Dodaruvuri", "main", {"c000"});
    auto b = window_peer(dir, "b0001", "VazoDovu", "VazoDovu", {"c000"});
    auto c = window_peer(dir, "c0001", "Other", "other", {"c000"});
    EXPECT_EQ(a->ask("broadcast c000 0 1"), "reached 2");
    // hwnd 0: every top-level window of the receiving process.
    EXPECT_EQ(b->next_event(), "got post 0 c000 0 1");
    EXPECT_EQ(c->next_event(), "got post 0 c000 0 1");
    // Large wParam and negative lParam travel intact.
    EXPECT_EQ(b->ask("broadcast c000 4294967295 -1"), "reached 2");
    EXPECT_EQ(a->next_event(), "got post 0 c000 4294967295 -1");
    EXPECT_EQ(c->next_event(), "got post 0 c000 4294967295 -1");
}

TEST(BusBroadcast, KilledPeerDoesNotBlockAndIsCleanedUp)
{
    bustest::BusDir dir;
    auto a = window_peer(dir, "a0001", "A", "a", {"c000"});
    auto dead = window_peer(dir, "d0001", "Dead", "dead", {"c000"});
    auto reaped = window_peer(dir, "e0001", "Reaped", "reaped", {"c000"});
    auto c = window_peer(dir, "c0001", "C", "c", {"c000"});
    auto dead_pid = std::to_string(dead->pid());
    auto reaped_pid = std::to_string(reaped->pid());
    // One is left a zombie (not reaped), one is gone for good.
    dead->signal(SIGKILL);
    dead->wait_ended();
    reaped->signal(SIGKILL);
    reaped->reap();
    EXPECT_EQ(a->ask("broadcast c000 7 8"), "reached 1");
    EXPECT_EQ(c->next_event(), "got post 0 c000 7 8");
    EXPECT_EQ(a->ask("find Dead *"), "found none");
    EXPECT_FALSE(fs::exists(dir.path() / ("ep-" + dead_pid + ".sock")));
    EXPECT_FALSE(fs::exists(dir.path() / ("ep-" + reaped_pid + ".sock")));
    EXPECT_FALSE(fs::exists(dir.path() / ("ep-" + dead_pid + ".info")));
    dead->reap();
}

TEST(BusBroadcast, StoppedPeerDoesNotBlock)
{
    bustest::BusDir dir;
    auto a = window_peer(dir, "a0001", "A", "a", {"c000"});
    auto stuck = window_peer(dir, "b0001", "Stuck", "stuck", {"c000"});
    auto c = window_peer(dir, "c0001", "C", "c", {"c000"});
    ASSERT_EQ(a->ask("find Stuck *"), "found " + std::to_string(stuck->pid()) + " b0001");
    stuck->signal(SIGSTOP);
    stuck->wait_stopped();
    // Far more broadcasts than a stopped receiver's queue holds: none of them waits on it.
    for (int i = 0; i < 200; ++i) {
        auto reply = a->ask("broadcast c000 " + std::to_string(i) + " 0");
        ASSERT_TRUE(reply == "reached 2" || reply == "reached 1") << reply;
    }
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(c->next_event(), "got post 0 c000 " + std::to_string(i) + " 0");
    }
    // A send to it gives up after its time-out instead of hanging.
    EXPECT_EQ(a->ask("send b0001 c000 1 2 300"), "sent timed_out 0");
    stuck->signal(SIGCONT);
}

TEST(BusFindWindow, ByClassTitleOrBoth)
{
    bustest::BusDir dir;
    auto a = window_peer(dir, "a0001", "Dodaruvuri", "Dodaruvuri", {});
    auto b = window_peer(dir, "b0001", "DodaruvuriAudioRecord", "DodaruvuriAUDIORECORD", {});
    EXPECT_EQ(b->ask("publish b0002 Tool VazoDovu"), "published");
    std::string b_pid = std::to_string(b->pid());
    struct Case {
        const char* cls;
        const char* title;
        std::string want;
    } cases[] = {
        {"DodaruvuriAudioRecord", "DodaruvuriAUDIORECORD", "found " + b_pid + " b0001"},
        {"dodaruvuriaudiorecord", "*", "found " + b_pid + " b0001"},
        {"*", "VazoDovu", "found " + b_pid + " b0002"},
        {"Tool", "VazoDovu", "found " + b_pid + " b0002"},
        {"Tool", "DodaruvuriAUDIORECORD", "found none"},
        {"Missing", "*", "found none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a->ask(std::string("find ") + c.cls + " " + c.title), c.want)
            << c.cls << " / " << c.title;
    }
    // A process does not find its own windows through the bus (the caller looks locally).
    EXPECT_EQ(a->ask("find Dodaruvuri *"), "found none");
}

TEST(BusCopyData, DeliversExactBytesAndTag)
{
    bustest::BusDir dir;
    auto helper = window_peer(dir, "b0001", "DodaruvuriAudioRecord", "DodaruvuriAUDIORECORD",
                              {"4a"});
    auto main = window_peer(dir, "a0001", "Dodaruvuri", "Dodaruvuri", {});
    ASSERT_EQ(main->ask("find DodaruvuriAudioRecord DodaruvuriAUDIORECORD"),
              "found " + std::to_string(helper->pid()) + " b0001");
    // The style colour block: red 9, green 1, blue 3, then 28 zero bytes.
    const std::string block =
        "090000000100000003000000" + std::string(56, '0');
    EXPECT_EQ(main->ask("copy b0001 10 " + block + " 5000"), "sent ok 1040");
    EXPECT_EQ(helper->next_event(), "got send b0001 4a 119 0 data 10 40 " + block);
    // An empty block and one at the size limit.
    EXPECT_EQ(main->ask("copy b0001 1 - 5000"), "sent ok 1000");
    EXPECT_EQ(helper->next_event(), "got send b0001 4a 119 0 data 1 0 -");
    EXPECT_EQ(main->ask("copy b0001 5 - 5000 65536"), "sent ok 66536");
    auto big = helper->next_event();
    ASSERT_TRUE(big);
    EXPECT_EQ(big->substr(0, 37), "got send b0001 4a 119 0 data 5 65536 ");
    std::string filled;
    for (int i = 0; i < 65536; ++i) filled += "5a";
    EXPECT_EQ(big->substr(37), filled);
    // Over the limit: refused at the sender, nothing sent.
    EXPECT_EQ(main->ask("copy b0001 5 - 5000 65537"), "sent failed 0");
}

TEST(BusFilter, DropsUnadmittedAndPointerMessages)
{
    bustest::BusDir dir;
    auto receiver = window_peer(dir, "b0001", "R", "r", {"c001", "8001"});
    auto sender = window_peer(dir, "a0001", "S", "s", {});
    // Neither WM_SETTEXT (its lParam is a pointer) nor WM_COPYDATA without data can be admitted.
    EXPECT_EQ(receiver->ask("admit c"), "admitted 0");
    EXPECT_EQ(receiver->ask("admit 3e8"), "admitted 0");
    // Posts: unadmitted registered, a system message carrying a pointer, an unadmitted
    // numbered message; then the admitted ones as markers. The socket keeps their order.
    EXPECT_EQ(sender->ask("post b0001 c002 1 1"), "posted 1");
    EXPECT_EQ(sender->ask("post b0001 c 0 140737488355328"), "posted 1");
    EXPECT_EQ(sender->ask("post b0001 4a 0 140737488355328"), "posted 1");
    EXPECT_EQ(sender->ask("post b0001 c12 3090 0"), "posted 1");
    EXPECT_EQ(sender->ask("post b0001 c001 5 6"), "posted 1");
    EXPECT_EQ(sender->ask("post b0001 8001 7 8"), "posted 1");
    EXPECT_EQ(receiver->next_event(), "got post b0001 c001 5 6");
    EXPECT_EQ(receiver->next_event(), "got post b0001 8001 7 8");
    // Sends are refused with an answer, so the sender does not wait.
    EXPECT_EQ(sender->ask("send b0001 c002 1 1 30000"), "sent refused 0");
    EXPECT_EQ(sender->ask("send b0001 c 0 140737488355328 30000"), "sent refused 0");
    EXPECT_EQ(sender->ask("copy b0001 5 00 30000"), "sent refused 0");
    EXPECT_EQ(sender->ask("send b0001 c001 2 0 30000"), "sent ok 49155");
    EXPECT_EQ(receiver->next_event(), "got send b0001 c001 2 0");
}

TEST(BusSend, ToMissingOrGoneWindow)
{
    bustest::BusDir dir;
    auto a = window_peer(dir, "a0001", "A", "a", {});
    auto b = window_peer(dir, "b0001", "B", "b", {"c000"});
    EXPECT_EQ(a->ask("send f0001 c000 0 0 30000"), "sent no_window 0");
    EXPECT_EQ(a->ask("post f0001 c000 0 0"), "posted 0");
    b->signal(SIGKILL);
    b->reap();
    EXPECT_EQ(a->ask("send b0001 c000 0 0 30000"), "sent no_window 0");
    EXPECT_EQ(a->ask("post b0001 c000 0 0"), "posted 0");
}

TEST(BusSend, SlowHandlerWithinTimeoutAnswers)
{
    bustest::BusDir dir;
    auto a = window_peer(dir, "a0001", "A", "a", {});
    auto b = window_peer(dir, "b0001", "B", "b", {"c000"});
    EXPECT_EQ(b->ask("delay 200"), "delayed");
    EXPECT_EQ(a->ask("send b0001 c000 5 0 60000"), "sent ok 49157");
    // A handler slower than the time-out: the sender gives up; a late reply is ignored.
    EXPECT_EQ(b->ask("delay 3000"), "delayed");
    EXPECT_EQ(a->ask("send b0001 c000 6 0 100"), "sent timed_out 0");
    EXPECT_EQ(b->ask("delay 0"), "delayed");
    EXPECT_EQ(a->ask("send b0001 c000 7 0 60000"), "sent ok 49159");
    EXPECT_EQ(b->next_event(), "got send b0001 c000 5 0");
    EXPECT_EQ(b->next_event(), "got send b0001 c000 6 0");
    EXPECT_EQ(b->next_event(), "got send b0001 c000 7 0");
}

TEST(BusBroadcast, SentBroadcastWaitsOnlyForLivePeersWithinItsTimeout)
{
    bustest::BusDir dir;
    auto a = window_peer(dir, "a0001", "A", "a", {});
    auto b = window_peer(dir, "b0001", "B", "b", {"c000"});
    auto stuck = window_peer(dir, "d0001", "Stuck", "stuck", {"c000"});
    auto refusing = window_peer(dir, "e0001", "E", "e", {});
    stuck->signal(SIGSTOP);
    stuck->wait_stopped();
    EXPECT_EQ(a->ask("syncbroadcast c000 500"), "answered 1");
    EXPECT_EQ(b->next_event(), "got send 0 c000 1 2");
    // Windows are still found while a stopped peer cannot answer the search.
    EXPECT_EQ(a->ask("find B b"), "found " + std::to_string(b->pid()) + " b0001");
}

namespace {

// A post datagram as it travels: the 72-byte header, little-endian, no data.
std::vector<unsigned char> post_datagram(std::uint32_t msg, std::uint64_t wparam)
{
    std::vector<unsigned char> d = {
        0x43, 0x56, 0x42, 0x53,  // magic "CVBS"
        0x01, 0x00,              // version 1
        0x01, 0x00,              // kind: post
        0x01, 0, 0, 0, 0, 0, 0, 0,  // sequence
        0, 0, 0, 0, 0, 0, 0, 0,     // target: every top-level window
    };
    for (int i = 0; i < 8; ++i) d.push_back(static_cast<unsigned char>(wparam >> (8 * i)));
    d.insert(d.end(), 16, 0);  // lParam, data tag
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<unsigned char>(msg >> (8 * i)));
    d.insert(d.end(), 20, 0);  // data size, result, status, flags
    return d;
}

}  // namespace

TEST(BusPeers, MalformedDatagramsAndOtherUsersAreDropped)
{
    bustest::BusDir dir;
    auto receiver = window_peer(dir, "b0001", "R", "r", {"c000"});
    int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    auto path = (dir.path() / ("ep-" + std::to_string(receiver->pid()) + ".sock")).string();
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    auto good = post_datagram(0xC000, 1);
    ASSERT_EQ(good.size(), 72u);
    std::vector<unsigned char> short_one(good.begin(), good.begin() + 71);
    auto bad_magic = good;
    bad_magic[0] = 0x44;
    auto claims_data = good;
    claims_data[52] = 4;  // says 4 bytes follow, none do
    auto unadmitted = post_datagram(0xC001, 1);
    for (const auto* d : {&short_one, &bad_magic, &claims_data, &unadmitted}) {
        ASSERT_EQ(::send(sock, d->data(), d->size(), 0), static_cast<ssize_t>(d->size()));
    }
    if (::geteuid() == 0) {
        // The same bytes from a process of another user, through a socket connected before.
        pid_t child = ::fork();
        if (child == 0) {
            if (::setuid(65534) != 0) ::_exit(1);
            ::_exit(::send(sock, good.data(), good.size(), 0) == 72 ? 0 : 2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto marker = post_datagram(0xC000, 2);
    ASSERT_EQ(::send(sock, marker.data(), marker.size(), 0), 72);
    EXPECT_EQ(receiver->next_event(), "got post 0 c000 2 0");
    ::close(sock);
}
