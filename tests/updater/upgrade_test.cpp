// The upgrade against the simulated receiver: the start sequence, the jump, the bytes of every
// IAP report, the flash afterwards, the log lines, and each way the receiver can fail.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/hid/backend.h"
#include "platform/hid/devsim_wire.h"
#include "platform/hid/hid.h"
#include "sim/Descriptor.h"
#include "sim/Server.h"
#include "sim/Simulator.h"
#include "sim/models/ReceiverUpgrade.h"
#include "updater/IapProtocol.h"
#include "updater/Log.h"
#include "updater/Upgrade.h"

namespace {

using namespace std::chrono_literals;
using sim::Bytes;
using sim::models::IapFault;
using sim::models::ReceiverUpgradeOptions;
using sim::models::ReceiverUpgradeRig;

// Stands in for the dialog: records what the sequence asks of it.
class RecordingUi : public flintrel::UpgradeUi {
public:
    // Joins the upgrade thread, because destroying a std::thread that is still joinable ends the
    // program.
    ~RecordingUi() override { Join(); }
    // These callbacks are called from the upgrade thread, so each one takes the mutex before it
    // touches calls.
    void BeginProgress() override
    {
        std::lock_guard lock(m_mutex);
        calls.push_back("begin");
    }
    void EndUpgrade(bool ok, int errorCode) override
    {
        std::lock_guard lock(m_mutex);
        // Failures are recorded with their error number, such as "failure 15".
        calls.push_back(ok ? "success" : "failure " + std::to_string(errorCode));
    }
    void FailStart() override
    {
        std::lock_guard lock(m_mutex);
        calls.push_back("start failed");
    }
    // Runs the upgrade thread procedure on its own thread with this recorder as its UI, and
    // reports that the thread started.
    bool StartUpgradeThread() override
    {
        m_thread = std::thread([this] { flintrel::UpgradeThreadProc(this); });
        return true;
    }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Joins first, so the list returned is complete once the sequence has finished.
    std::vector<std::string> Calls()
    {
        Join();
        std::lock_guard lock(m_mutex);
        return calls;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> calls;
    std::thread m_thread;
};

// A vendor-defined report descriptor without report ids, with one input and one output report of
// ioBytes 8-bit fields each.
Bytes VendorNoIds(unsigned ioBytes)
{
    sim::desc::Writer w;
    w.usagePage(0xFF00).usage(0x01).collection(sim::desc::kApplication);
    w.logicalMin(0).logicalMax(255).reportSize(8);
    w.reportCount(ioBytes).usage(0x01).input(sim::desc::kData | sim::desc::kVariable);
    w.reportCount(ioBytes).usage(0x01).output(sim::desc::kData | sim::desc::kVariable);
    w.endCollection();
    return w.bytes();
}

// A boot-mode receiver whose answers a test chooses.
class ScriptedBoot : public sim::Firmware {
public:
    // The first two reply bytes to an erase: {0, 0} lets the upgrade go on, while {0, 1} is
    // refused and gives error 14.
    Bytes eraseStatus = {0x00, 0x00};
    bool refuseClosing = false;
    bool rejectVerify = false;
    // The reply to this program chunk comes late.
    int lateChunk = -1;
    std::chrono::milliseconds lateBy{1300};

    // Every output report is recorded, even one of the wrong length, which then fails. Byte 0 is
    // the empty report id, so byte 1 is the command. Erase, program and verify get a reply one
    // byte shorter than the report. The closing command gets no reply and succeeds unless
    // refuseClosing is set. Any other command succeeds without a reply.
    bool output(sim::DeviceContext& context, std::uint8_t, const Bytes& report) override
    {
        {
            std::lock_guard lock(mutex);
            reports.push_back(report);
        }
        if (report.size() != iap::kIapReportLength)
            return false;
        // Without report ids the input report is the data alone (as hidraw reads it).
        Bytes reply(iap::kIapReportLength - 1, 0);
        std::chrono::milliseconds delay{0};
        switch (report[1]) {
        case iap::kCmdErase:
            reply[0] = eraseStatus[0];
            reply[1] = eraseStatus[1];
            break;
        case iap::kCmdProgram:
            // The count goes up after the comparison, so lateChunk 0 delays the reply to the very
            // first program report.
            if (programChunks++ == lateChunk)
                delay = lateBy;
            break;
        case iap::kCmdVerify:
            reply[0] = reply[1] = rejectVerify ? 0x01 : 0x00;
            break;
        case iap::kCmdClose:
            return !refuseClosing;
        default:
            return true;
        }
        // A delay of zero sends the reply at once; otherwise the simulator queues it to arrive
        // that much later.
        context.sendInput(0, reply, delay);
        return true;
    }
    std::vector<Bytes> Reports()
    {
        std::lock_guard lock(mutex);
        return reports;
    }
    // Byte 1 of each report, which is the command byte; a report too short to have one counts as
    // 0.
    std::vector<std::uint8_t> Commands()
    {
        std::vector<std::uint8_t> out;
        for (const Bytes& r : Reports())
            out.push_back(r.size() > 1 ? r[1] : 0);
        return out;
    }

    std::mutex mutex;
    std::vector<Bytes> reports;
    // Touched only inside output, which counts every program report this device received.
    int programChunks = 0;
};

class Upgrade : public ::testing::Test {
protected:
    // Beyond the socket setup the dialog test also uses, this resets the shared upgrade state. It
    // also installs a sink that keeps only the text of each log line, without its time stamp and
    // trailing CR or LF. The sink is called from the upgrade thread, so it locks m_logMutex.
    void SetUp() override
    {
        char pattern[] = "/tmp/flintrel-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_server = std::make_unique<sim::Server>(m_sim);
        ASSERT_TRUE(m_server->start((m_dir / "devsim.sock").string()));
        ::setenv(devsim_wire::kSocketEnv, (m_dir / "devsim.sock").c_str(), 1);
        hid::reset_backend_for_testing();
        flintrel::State().Reset();
        flintrel::SetLogSink([this](const std::string& line) {
            std::lock_guard lock(m_logMutex);
            const auto mark = line.find(">> ");
            std::string text = mark == std::string::npos ? line : line.substr(mark + 3);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            m_log.push_back(text);
        });
    }
    // The sink is cleared first, so no late log line can reach a fixture that is being torn down.
    void TearDown() override
    {
        flintrel::SetLogSink({});
        flintrel::State().Reset();
        m_rig.reset();
        m_server.reset();
        ::unsetenv(devsim_wire::kSocketEnv);
        hid::reset_backend_for_testing();
        std::filesystem::remove_all(m_dir);
    }

    // Replaces any earlier rig with one built from these options.
    ReceiverUpgradeRig& Rig(ReceiverUpgradeOptions options = {})
    {
        m_rig = std::make_unique<ReceiverUpgradeRig>(m_sim, options);
        return *m_rig;
    }
    // Plugs a device carrying the IAP vendor and product ids, with a 512-byte report descriptor.
    // The shared pointer lets the test script its answers and read what it received.
    std::shared_ptr<ScriptedBoot> PlugScriptedBoot()
    {
        auto firmware = std::make_shared<ScriptedBoot>();
        sim::DeviceSpec spec;
        spec.vendorId = iap::kIapVendorId;
        spec.productId = iap::kIapProductId;
        spec.interfaces = {{0, VendorNoIds(512)}};
        spec.firmware = firmware;
        m_sim.plug(std::move(spec));
        return firmware;
    }
    // Empties the log, runs the whole start sequence with the fixture folder as the place to look
    // for a configuration file, and returns the UI calls once the upgrade thread has ended.
    std::vector<std::string> Run(const std::vector<std::uint8_t>& image)
    {
        RecordingUi ui;
        {
            std::lock_guard lock(m_logMutex);
            m_log.clear();
        }
        flintrel::RunStartSequence(ui, image, Folder());
        return ui.Calls();
    }
    // Widens the path one char at a time, which keeps the characters unchanged for the ASCII path
    // mkdtemp makes.
    std::wstring Folder() const
    {
        const std::string dir = m_dir.string();
        return std::wstring(dir.begin(), dir.end());
    }
    std::vector<std::string> Log()
    {
        std::lock_guard lock(m_logMutex);
        return m_log;
    }
    // Waits (bounded, generously) for the receiver to be plugged in a mode.
    bool WaitForMode(ReceiverUpgradeRig::Mode mode)
    {
        // Gives up after 1000 polls 10 ms apart, about ten seconds.
        for (int i = 0; i < 1000 && m_rig->mode() != mode; ++i)
            std::this_thread::sleep_for(10ms);
        return m_rig->mode() == mode;
    }

    // Declared first, so it outlives the server and rig built on it.
    sim::Simulator m_sim;
    std::unique_ptr<sim::Server> m_server;
    std::unique_ptr<ReceiverUpgradeRig> m_rig;
    std::filesystem::path m_dir;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

// Byte i is (i * 7 + 3) mod 256: byte 0 is 3, byte 1 is 10, and byte 37 is 262 - 256 = 6. Chunks
// sent to the wrong offset therefore show up in the flash.
std::vector<std::uint8_t> Image(std::size_t size)
{
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return image;
}

// Builds a full-length IAP report: byte 0 stays 0, the head bytes start at byte 1, the data
// follows them, and the rest stays zero.
Bytes Report(std::initializer_list<std::uint8_t> head, const std::uint8_t* data = nullptr, std::size_t n = 0)
{
    Bytes r(iap::kIapReportLength, 0);
    std::size_t i = 1;
    for (std::uint8_t b : head)
        r[i++] = b;
    for (std::size_t k = 0; k < n; ++k)
        r[i++] = data[k];
    return r;
}

// The log lines when the receiver starts in application mode and must first be jumped into boot
// mode.
const std::vector<std::string> kJumpAndUpgrade = {
    "retrieve APP device with default parameters!",
    "find USB_PID2",
    "APP device connected",
    "find USB_PID1",
    "IAP device connected",
    "succeeded in jumping to upgrade mode",
    "IAP device upgrade starts...",
};

// The log lines when the receiver is already in boot mode, so the application search fails and no
// jump is needed.
const std::vector<std::string> kUpgradeFromBootMode = {
    "retrieve APP device with default parameters!",
    "find USB_PID2",
    "HID device not recognized",
    "find USB_PID1",
    "IAP device connected",
    "IAP device upgrade starts...",
};

// 100 bytes go out as chunks of 32, 32, 32 and 4 at offsets 0, 32, 64 and 96. There is one pass
// with command 0x80 and a second with 0x82, between the opening 0x81 report and the two closing
// reports.
TEST_F(Upgrade, HundredByteImageGoesOutInFourChunksPerPass)
{
    auto& rig = Rig();
    const auto image = Image(100);
    EXPECT_EQ(Run(image), (std::vector<std::string>{"begin", "success"}));
    EXPECT_EQ(Log(), kJumpAndUpgrade);

    // The one jump report holds 0x06 followed by the two guard bytes; the rest is zero.
    Bytes jump(iap::kJumpReportLength, 0);
    jump[1] = 0x06;
    jump[2] = iap::kJumpGuardHigh;
    jump[3] = iap::kJumpGuardLow;
    EXPECT_EQ(rig.jumpReports(), std::vector<Bytes>{jump});

    std::vector<Bytes> expected = {Report({0x81, 0x02, 0x00, 0x00})};
    for (std::uint8_t command : {0x80, 0x82})
        for (std::size_t offset : {0, 32, 64, 96}) {
            const std::size_t n = offset == 96 ? 4 : 32;
            // Each chunk report holds the command, the chunk length and the offset as a low and a
            // high byte, followed by the chunk's bytes.
            expected.push_back(Report({command, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(offset), 0},
                                      image.data() + offset, n));
        }
    expected.push_back(Report({0x83, 0x02, 0x00, 0x00}));
    expected.push_back(Report({0x84, 0x01, 0x01}));
    EXPECT_EQ(rig.bootReports(), expected);
    EXPECT_EQ(rig.upgrades(), 1u);
    const Bytes flash = rig.flash();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    EXPECT_EQ(flash[100], 0xFF);  // the padding to a multiple of 4 is not sent
    EXPECT_TRUE(rig.protocolErrors().empty());
}

TEST_F(Upgrade, FullSizeImageFillsTheFlashAndEndsAtFullProgress)
{
    auto& rig = Rig();
    // 53760 bytes make 53760 / 32 = 1680 chunks, so the boot side sees 1 + 2 * 1680 + 2 = 3363
    // reports.
    const auto image = Image(53760);
    EXPECT_EQ(Run(image), (std::vector<std::string>{"begin", "success"}));
    EXPECT_EQ(rig.bootReports().size(), 1u + 2 * 1680 + 2);
    const Bytes flash = rig.flash();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    EXPECT_EQ(flintrel::State().progress.load(), 100);
    // After the run the shared device handle has been given back and set to INVALID_HANDLE_VALUE.
    EXPECT_EQ(flintrel::State().device.load(), INVALID_HANDLE_VALUE);
    // The receiver restarts its application after the success command.
    EXPECT_TRUE(WaitForMode(ReceiverUpgradeRig::Mode::Application));
}

TEST_F(Upgrade, FaultsEndWithTheirErrorNumberAndASecondRunRecovers)
{
    struct Case {
        IapFault fault;
        std::string outcome;
    } cases[] = {
        {IapFault::RejectChunk, "failure 15"},
        {IapFault::VerifyMismatch, "failure 16"},
        // The receiver is gone: the closing command cannot be written either.
        {IapFault::Disconnect, "failure 17"},
    };
    // 4096 bytes make 128 chunks, so a fault at chunk 20 cuts the upgrade off part-way.
    const auto image = Image(4096);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        ReceiverUpgradeOptions options;
        options.fault = c.fault;
        // Each case builds a new rig, so every fault starts from a receiver in application mode.
        options.faultChunk = 20;
        auto& rig = Rig(options);
        EXPECT_EQ(Run(image), (std::vector<std::string>{"begin", c.outcome}));
        EXPECT_EQ(rig.upgrades(), 0u);
        const auto reports = rig.bootReports();
        ASSERT_FALSE(reports.empty());
        // After any fault, the last report the receiver saw is never the success command.
        EXPECT_NE(reports.back()[1], iap::kCmdSuccess);

        // The cut-short upgrade leaves the receiver in boot mode. The second run must then upgrade
        // it without a new jump, which rig.jumps() staying at 1 confirms.
        ASSERT_TRUE(WaitForMode(ReceiverUpgradeRig::Mode::Boot));
        EXPECT_EQ(Run(image), (std::vector<std::string>{"begin", "success"}));
        EXPECT_EQ(Log(), kUpgradeFromBootMode);
        const Bytes flash = rig.flash();
        EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
        EXPECT_EQ(rig.jumps(), 1u);
    }
}

TEST_F(Upgrade, EraseNotConfirmedIsErrorFourteenAndStillCloses)
{
    auto boot = PlugScriptedBoot();
    // An erase answered with {0, 1} is refused, so the sequence sends the erase and the closing
    // command and nothing in between.
    boot->eraseStatus = {0x00, 0x01};
    EXPECT_EQ(Run(Image(100)), (std::vector<std::string>{"begin", "failure 14"}));
    EXPECT_EQ(boot->Commands(), (std::vector<std::uint8_t>{0x81, 0x83}));
}

TEST_F(Upgrade, ClosingCommandNotWrittenIsErrorSeventeen)
{
    // After a failed verification, and after a passed one: never a success beside an error.
    for (bool rejectVerify : {true, false}) {
        SCOPED_TRACE(rejectVerify);
        // Each pass starts from a cleared state and a new scripted device that refuses the closing
        // command.
        flintrel::State().Reset();
        m_sim.unplug(m_sim.devices().empty() ? 0 : m_sim.devices().front());
        auto boot = PlugScriptedBoot();
        boot->rejectVerify = rejectVerify;
        boot->refuseClosing = true;
        // Whatever verification answered, a closing command that cannot be written ends the run as
        // error 17.
        EXPECT_EQ(Run(Image(64)), (std::vector<std::string>{"begin", "failure 17"}));
        const auto commands = boot->Commands();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back(), iap::kCmdClose);
    }
}

TEST_F(Upgrade, NoReceiverLogsBothSearchesAndFails)
{
    // With no device at all the UI hears only that the start failed; BeginProgress is never
    // called.
    EXPECT_EQ(Run(Image(100)), (std::vector<std::string>{"start failed"}));
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "retrieve APP device with default parameters!",
                         "find USB_PID2",
                         "HID device not recognized",
                         "find USB_PID1",
                         "HID device not recognized",
                         "no upgrade device was detected!",
                     }));
}

TEST_F(Upgrade, BootModeTooLateFailsThenTheNextRunUpgrades)
{
    ReceiverUpgradeOptions options;
    options.fault = IapFault::NoIapAfterJump;
    // After the jump the rig enters boot mode only 1500 ms later, after the boot-mode search has
    // already given up. The next run finds it there and upgrades.
    options.lateBoot = 1500ms;
    auto& rig = Rig(options);
    EXPECT_EQ(Run(Image(256)), (std::vector<std::string>{"start failed"}));
    const auto log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "HID device not recognized");
    EXPECT_EQ(log.back(), "no upgrade device was detected!");
    ASSERT_TRUE(WaitForMode(ReceiverUpgradeRig::Mode::Boot));
    EXPECT_EQ(Run(Image(256)), (std::vector<std::string>{"begin", "success"}));
    EXPECT_EQ(rig.upgrades(), 1u);
}

TEST_F(Upgrade, TwoReceiversInBootModeAreLeftAlone)
{
    auto first = PlugScriptedBoot();
    auto second = PlugScriptedBoot();
    // With two boot-mode devices the sequence picks neither, so neither receives a single report.
    EXPECT_EQ(Run(Image(100)), (std::vector<std::string>{"start failed"}));
    EXPECT_TRUE(first->Reports().empty());
    EXPECT_TRUE(second->Reports().empty());
    const auto log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "2 IAP devices connected, none is upgraded!"), log.end());
    EXPECT_EQ(log.back(), "no upgrade device was detected!");
}

TEST_F(Upgrade, ImageBeyondTheSixteenBitOffsetIsRefused)
{
    auto& rig = Rig();
    // 0x10004 = 65540 bytes would need a chunk at offset 65536, which 16 bits cannot hold, so the
    // image is refused before any jump. 0x10000 = 65536 bytes ends with the chunk at 65504 =
    // 0xFFE0, which still fits.
    EXPECT_EQ(Run(Image(0x10004)), (std::vector<std::string>{"start failed"}));
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "firmware image of 65540 bytes is too long for the 16-bit offset, not sent!"}));
    EXPECT_EQ(rig.jumps(), 0u);
    // The largest image the offsets can address still goes.
    EXPECT_EQ(Run(Image(0x10000)), (std::vector<std::string>{"begin", "success"}));
}

TEST_F(Upgrade, EmptyImageIsRefusedBeforeTheReceiverHearsAnything)
{
    // A receiver left in boot mode by an upgrade cut short, its flash half written.
    ReceiverUpgradeOptions options;
    options.fault = IapFault::Disconnect;
    options.faultChunk = 2;
    auto& rig = Rig(options);
    // A disconnect at chunk 2 leaves the receiver in boot mode, with the first bytes of the flash
    // already written.
    EXPECT_EQ(Run(Image(256)), (std::vector<std::string>{"begin", "failure 17"}));
    ASSERT_TRUE(WaitForMode(ReceiverUpgradeRig::Mode::Boot));
    const Bytes flash = rig.flash();
    const std::size_t reports = rig.bootReports().size();
    ASSERT_EQ(flash[0], Image(256)[0]);

    // The empty image is refused before any report is sent: the report count, the flash and the
    // mode all stay as they were.
    EXPECT_EQ(Run({}), (std::vector<std::string>{"start failed"}));
    EXPECT_EQ(Log(), (std::vector<std::string>{"firmware image is empty, not sent!"}));
    EXPECT_EQ(rig.bootReports().size(), reports);  // no erase, nor any other command
    EXPECT_EQ(rig.flash(), flash);
    EXPECT_EQ(rig.mode(), ReceiverUpgradeRig::Mode::Boot);
    // The smallest image that is not empty still goes.
    EXPECT_EQ(Run(Image(1)), (std::vector<std::string>{"begin", "success"}));
    EXPECT_EQ(rig.flash()[0], Image(1)[0]);
}

// Each case writes DevCfg.ini into the folder passed to the sequence, and only the first log lines
// are compared. A trailing CR LF is accepted. An extra suffix is reported as invalid and falls
// back to the defaults. Product 0000 falls back without a message. A valid file naming another
// interface leaves the device unrecognised.
TEST_F(Upgrade, ConfigurationFileChoosesTheApplicationDevice)
{
    Rig();
    struct Case {
        std::string file;
        std::vector<std::string> head;
    } cases[] = {
        {"36A7,A887,mi_02", {"retrieve APP device with the specified parameters!", "find uAPP_PID",
                             "APP device connected"}},
        {"36A7,A887,mi_02\r\n", {"retrieve APP device with the specified parameters!", "find uAPP_PID",
                                 "APP device connected"}},
        {"36A7,A887,mi_02_00000", {"invalid configuration file,retrieve APP device with default parameters!",
                                   "retrieve APP device with default parameters!", "find USB_PID2",
                                   "APP device connected"}},
        {"36A7,0000,mi_02", {"retrieve APP device with default parameters!", "find USB_PID2",
                             "APP device connected"}},
        {"36A7,A887,mi_05", {"retrieve APP device with the specified parameters!", "find uAPP_PID",
                             "HID device not recognized"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(m_dir / "DevCfg.ini", std::ios::binary) << c.file;
        // An earlier case may have upgraded the receiver, so each run waits for it to be back in
        // application mode.
        ASSERT_TRUE(WaitForMode(ReceiverUpgradeRig::Mode::Application));
        Run(Image(64));
        const auto log = Log();
        ASSERT_GE(log.size(), c.head.size());
        EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(c.head.size())), c.head);
    }
}

TEST_F(Upgrade, LateReplyIsNotTakenForTheNextRequest)
{
    auto boot = PlugScriptedBoot();
    // The first program reply comes 1300 ms late, and every erase is answered with the refusal {1,
    // 1}.
    boot->lateChunk = 0;
    boot->eraseStatus = {0x01, 0x01};
    // Finds the boot-mode device and keeps its handle in the shared state, where the next
    // statement reads it.
    ASSERT_TRUE(flintrel::FindHidDevice(1));
    const HANDLE device = flintrel::State().device.load();
    const auto image = Image(64);
    // The transfer gives up before the delayed reply arrives.
    EXPECT_FALSE(flintrel::IapTransfer(device, iap::kCmdProgram, image.data(), image.size()));
    // Let the late "accepted" reply arrive; the erase that follows is refused by the device.
    const sim::DeviceId id = m_sim.devices().front();
    auto replied = [&] {
        for (const auto& record : m_sim.traffic(id))
            if (record.kind == sim::ReportKind::Input)
                return true;
        return false;
    };
    for (int i = 0; i < 1000 && !replied(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(replied());
    std::this_thread::sleep_for(200ms);  // from the simulator through the socket
    // The erase must read its own refusal. If it took the stale all-zero program reply as its
    // answer, it would see the accepted erase status {0, 0} and succeed.
    EXPECT_FALSE(flintrel::IapErase(device));
}

TEST_F(Upgrade, ReportTransfersFailAndZeroTheLengthWhenNothingAnswers)
{
    PlugScriptedBoot();
    ASSERT_TRUE(flintrel::FindHidDevice(1));
    const HANDLE device = flintrel::State().device.load();
    // The buffer and length start out non-zero, so the test can tell that the failed read cleared
    // the length.
    BYTE reply[2] = {0xAA, 0xAA};
    DWORD length = sizeof reply;
    EXPECT_FALSE(flintrel::HidReadReport(device, reply, &length));
    EXPECT_EQ(length, 0u);
    const BYTE payload[4] = {0x83, 0x02, 0, 0};
    // 600 is more than the 512-byte report the descriptor allows. The write fails and also sets
    // the length to zero.
    DWORD tooLong = 600;
    EXPECT_FALSE(flintrel::HidWriteReport(device, payload, &tooLong));
    EXPECT_EQ(tooLong, 0u);
}

}  // namespace
