// The real flintrel against devsim's receiver, with a listener process on the message bus:
// the flash afterwards, the log on stdout, the status broadcasts, and that the program ends by
// itself; with no receiver, and with each fault the simulated receiver can play.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous: the CI machine may be slow and busy.
constexpr auto kStartTimeout = 30s;
constexpr auto kRunTimeout = 90s;

// A missing file reads as an empty string, so the pollers below simply try again.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts non-overlapping matches, since the search resumes past each one: "aaa" holds "aa" once.
std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Runs a program by path with posix_spawn, with no PATH search. Its stdout and stderr go to files
// created or truncated with mode 0600, and env is its whole environment. A failed spawn leaves
// m_pid at -1.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& out,
          const fs::path& err)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // A child already reaped through WaitExit is left alone; any other gets SIGTERM and 10 s
    // before SIGKILL.
    ~Child()
    {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            if (!WaitExit(10s, &status)) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
        }
    }
    bool Started() const { return m_pid > 0; }
    void Signal(int signal) { ::kill(m_pid, signal); }
    // Polls every 20 ms. Setting m_exited on reaping stops the destructor from signalling a pid
    // that may since have been reused. A waitpid error is not told apart, so the loop then runs
    // until the deadline.
    bool WaitExit(std::chrono::seconds timeout, int* status)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const pid_t done = ::waitpid(m_pid, status, WNOHANG);
            if (done == m_pid) {
                m_exited = true;
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

private:
    pid_t m_pid = -1;
    bool m_exited = false;
};

// Rereads the whole file every 20 ms until text appears at least times times.
bool WaitForText(const fs::path& file, const std::string& text, std::size_t times = 1,
                 std::chrono::seconds timeout = kStartTimeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Count(ReadFile(file), text) >= times)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// The log lines without their time stamps and line ends.
std::vector<std::string> LogLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Each line must start with a 12-character time stamp and ">> "; a line without the mark
        // fails the expectation but is kept whole.
        const auto mark = line.find(">> ");
        EXPECT_EQ(mark, 12u) << line;  // "hh:mm:ss:mmm>> "
        lines.push_back(mark == std::string::npos ? line : line.substr(mark + 3));
    }
    return lines;
}

struct Status {
    unsigned long long wParam;
    long long lParam;
};

// Skips every word except "status" and reads the two numbers after it, so lines such as "ready"
// are ignored. If a number fails to read, that field is left 0 and the stream fails, which ends
// the scan after this entry.
std::vector<Status> StatusLines(const std::string& output)
{
    std::vector<Status> statuses;
    std::istringstream in(output);
    std::string word;
    while (in >> word) {
        if (word != "status")
            continue;
        Status s{};
        in >> s.wParam >> s.lParam;
        statuses.push_back(s);
    }
    return statuses;
}

// The log lines a successful run must print, in this order.
const std::vector<std::string> kSuccessLog = {
    "retrieve APP device with default parameters!",
    "find USB_PID2",
    "APP device connected",
    "find USB_PID1",
    "IAP device connected",
    "succeeded in jumping to upgrade mode",
    "IAP device upgrade starts...",
    "IAP upgrade Success!",
};

class Flintrel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Holds the devsim socket, the bus, the runtime directory and every output file; TearDown
        // removes it.
        char pattern[] = "/tmp/flintrel-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        fs::create_directories(m_dir / "run");
        fs::permissions(m_dir / "run", fs::perms::owner_all, fs::perm_options::replace);
        // Children get this process's environment minus CORVANE_ settings, XDG_RUNTIME_DIR and
        // DISPLAY, so nothing from an outer session gets in. The lines below add this test's own
        // values.
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("CORVANE_", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
                entry.rfind("DISPLAY=", 0) != 0)
                m_env.push_back(entry);
        }
        m_env.push_back("CORVANE_DEVSIM=" + (m_dir / "devsim.sock").string());
        // A bus of this test's own, so parallel tests do not hear each other.
        m_env.push_back("CORVANE_BUS_DIR=" + (m_dir / "bus").string());
        m_env.push_back("XDG_RUNTIME_DIR=" + (m_dir / "run").string());
    }
    void TearDown() override
    {
        // Both children are stopped through Child's destructor before their directory goes.
        m_listener.reset();
        m_devsim.reset();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    void StartDevsim(std::vector<std::string> extra)
    {
        // The simulated flash lives in flash.bin, which ExpectFlashHoldsTheImage reads afterwards;
        // extra adds the device and fault options.
        std::vector<std::string> args = {DEVSIM_PATH, "--socket", (m_dir / "devsim.sock").string(),
                                         "--flash-file", FlashFile().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        m_devsim = std::make_unique<Child>(args, m_env, m_dir / "devsim.out", DevsimLog());
        ASSERT_TRUE(m_devsim->Started());
        // Waiting for devsim's "serving" line on stderr keeps flintrel from starting before devsim
        // is up.
        ASSERT_TRUE(WaitForText(DevsimLog(), "devsim: serving")) << ReadFile(DevsimLog());
    }
    void StartListener()
    {
        m_listener = std::make_unique<Child>(std::vector<std::string>{LISTENER_PATH}, m_env,
                                             m_dir / "listener.out", m_dir / "listener.err");
        ASSERT_TRUE(m_listener->Started());
        ASSERT_TRUE(WaitForText(m_dir / "listener.out", "ready")) << ReadFile(m_dir / "listener.out");
    }
    // The broadcasts the listener heard, once it ended on status 5.
    std::vector<Status> ListenerStatuses()
    {
        int status = 0;
        // Waits up to 30 s; the output is parsed even if the listener did not end.
        EXPECT_TRUE(m_listener->WaitExit(kStartTimeout, &status));
        return StatusLines(ReadFile(m_dir / "listener.out"));
    }
    // Runs flintrel to its end; its log lines.
    std::vector<std::string> RunFlintrel()
    {
        // Each run writes its log to a new numbered file (flintrel1.out, flintrel2.out), so a
        // second run's lines are not mixed with the first. Each run truncates the one stderr file
        // again.
        const fs::path out = m_dir / ("flintrel" + std::to_string(++m_runs) + ".out");
        Child flintrel({FLINTREL_PATH}, m_env, out, m_dir / "flintrel.err");
        EXPECT_TRUE(flintrel.Started());
        int status = -1;
        const bool ended = flintrel.WaitExit(kRunTimeout, &status);
        EXPECT_TRUE(ended) << "flintrel did not end by itself";
        // Exit status 0 is required even for a failed upgrade, which shows only in the log and the
        // broadcasts.
        EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return LogLines(ReadFile(out));
    }
    fs::path FlashFile() const { return m_dir / "flash.bin"; }
    fs::path DevsimLog() const { return m_dir / "devsim.err"; }
    void ExpectFlashHoldsTheImage()
    {
        const std::string image = ReadFile(FIRMWARE_BIN);
        const std::string flash = ReadFile(FlashFile());
        // The image must be 53760 bytes; the flash may be larger, so only its first 53760 bytes
        // are compared.
        ASSERT_EQ(image.size(), 53760u);
        ASSERT_GE(flash.size(), image.size());
        EXPECT_TRUE(flash.compare(0, image.size(), image) == 0) << "flash differs from the image";
    }

    fs::path m_dir;
    std::vector<std::string> m_env;
    std::unique_ptr<Child> m_devsim;
    std::unique_ptr<Child> m_listener;
    int m_runs = 0;
};

TEST_F(Flintrel, UpgradesTheReceiverAndAnnouncesProgressResultAndClosing)
{
    // A flash that takes its time, so that the progress timer runs during the upgrade.
    StartDevsim({"--device", "receiver-upgrade", "--erase-ms", "600", "--program-ms", "1"});
    StartListener();
    EXPECT_EQ(RunFlintrel(), kSuccessLog);
    ExpectFlashHoldsTheImage();

    const auto statuses = ListenerStatuses();
    ASSERT_GE(statuses.size(), 4u);
    // The last two broadcasts are the result and the closing, and everything before them is
    // progress: with 6 statuses, 0..3 are progress, 4 the result and 5 the closing.
    const std::size_t progressCount = statuses.size() - 2;
    long long last = 0;
    // Progress is wParam 4 with lParam never falling and at most 99. It must also rise overall,
    // which the 600 ms erase gives the timer time to show.
    for (std::size_t i = 0; i < progressCount; ++i) {
        EXPECT_EQ(statuses[i].wParam, 4u) << i;
        EXPECT_GE(statuses[i].lParam, last) << i;
        EXPECT_LE(statuses[i].lParam, 99) << i;
        last = statuses[i].lParam;
    }
    EXPECT_GT(last, statuses[0].lParam);
    EXPECT_EQ(statuses[progressCount].wParam, 1u);
    EXPECT_EQ(statuses[progressCount].lParam, 0);
    EXPECT_EQ(statuses[progressCount + 1].wParam, 5u);
}

TEST_F(Flintrel, WithoutReceiverLogsTheSearchesAndFails)
{
    // With devsim playing a mouse there is no receiver, so both searches find an unknown HID
    // device.
    StartDevsim({"--device", "mouse"});
    StartListener();
    EXPECT_EQ(RunFlintrel(), (std::vector<std::string>{
                                 "retrieve APP device with default parameters!",
                                 "find USB_PID2",
                                 "HID device not recognized",
                                 "find USB_PID1",
                                 "HID device not recognized",
                                 "no upgrade device was detected!",
                                 "upgrade fail!",
                             }));
    const auto statuses = ListenerStatuses();
    // Without a receiver no progress comes, only failure (3) and closing (5).
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].wParam, 3u);
    EXPECT_EQ(statuses[1].wParam, 5u);
}

// One fault devsim plays and what the test expects around it.
struct FaultCase {
    const char* fault;
    // The line that ends the failed run.
    const char* failure;
    // What to wait for in devsim's log before the second run (empty: nothing).
    const char* readyText;
    // How many times readyText must appear. For disconnect it is the second "plugged boot", the
    // first having come during the failed run.
    std::size_t readyCount;
};

class FlintrelFault : public Flintrel, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FlintrelFault, FailsThenASecondRunUpgrades)
{
    const FaultCase c = GetParam();
    StartDevsim({"--device", "receiver-upgrade", "--fault", c.fault, "--fault-chunk", "300"});
    StartListener();
    const auto first = RunFlintrel();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), c.failure);
    const auto statuses = ListenerStatuses();
    ASSERT_GE(statuses.size(), 2u);
    // As without a receiver, the failed run ends on 3 then 5; earlier progress broadcasts are not
    // checked.
    EXPECT_EQ(statuses[statuses.size() - 2].wParam, 3u);
    EXPECT_EQ(statuses.back().wParam, 5u);

    // The no-device fault ends on SIGUSR1 to devsim, after which the test waits for "plugged
    // application" in its log.
    if (std::string(c.fault) == "no-device")
        m_devsim->Signal(SIGUSR1);
    if (*c.readyText) {
        ASSERT_TRUE(WaitForText(DevsimLog(), c.readyText, c.readyCount)) << ReadFile(DevsimLog());
    }
    // The second run must upgrade on the same devsim, whose fault is over by now.
    const auto second = RunFlintrel();
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.back(), "IAP upgrade Success!");
    ExpectFlashHoldsTheImage();
}

// Test names come from the fault, with dashes turned into underscores, as gtest names allow only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, FlintrelFault,
    ::testing::Values(FaultCase{"no-device", "upgrade fail!", "plugged application", 1},
                      FaultCase{"no-iap", "upgrade fail!", "plugged boot", 1},
                      FaultCase{"reject-chunk", "IAP upgrade fail![Err#15]", "", 0},
                      FaultCase{"verify-mismatch", "IAP upgrade fail![Err#16]", "", 0},
                      FaultCase{"disconnect", "IAP upgrade fail![Err#17]", "plugged boot", 2}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        std::string name = info.param.fault;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
