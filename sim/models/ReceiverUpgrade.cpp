/*
 * Simulates a receiver upgraded in place. It plugs into the Simulator as an application device,
 * and a jump feature report unplugs it. It then returns as a boot loader device whose output
 * reports erase, program and verify a flash image, and a success command brings it back as an
 * application. Replugs that must follow the report being handled are queued with later() and run
 * on the rig's own worker thread. m_mutex guards device state, counters and recorded reports,
 * m_taskMutex guards the task queue, and the options inject at most one fault per rig.
 */
#include "sim/models/ReceiverUpgrade.h"

#include <algorithm>

#include "sim/Descriptor.h"
#include "updater/IapProtocol.h"

namespace sim::models {

namespace {

// Status bytes of the boot loader's reply; both reply bytes carry the same value.
constexpr std::uint8_t kStatusOk = 0x00;
constexpr std::uint8_t kStatusRejected = 0x01;

// A vendor collection without report ids: `featureBytes` of feature report, and input and
// output reports of `ioBytes` (0 leaves them out).
Bytes vendorNoIds(unsigned featureBytes, unsigned ioBytes)
{
    // Every item shares usage 0x01, logical range 0-255 and 8-bit fields, so each report is a
    // plain byte array.
    desc::Writer w;
    w.usagePage(0xFF00).usage(0x01).collection(desc::kApplication);
    w.logicalMin(0).logicalMax(255).reportSize(8);
    if (ioBytes) {
        w.reportCount(ioBytes).usage(0x01).input(desc::kData | desc::kVariable);
        w.reportCount(ioBytes).usage(0x01).output(desc::kData | desc::kVariable);
    }
    if (featureBytes)
        w.reportCount(featureBytes).usage(0x01).feature(desc::kData | desc::kVariable);
    w.endCollection();
    return w.bytes();
}

}  // namespace

// An unknown name gives nothing rather than IapFault::None.
std::optional<IapFault> iapFaultByName(const std::string& name)
{
    static const std::pair<const char*, IapFault> table[] = {
        {"none", IapFault::None},
        {"no-device", IapFault::NoDevice},
        {"no-iap", IapFault::NoIapAfterJump},
        {"reject-chunk", IapFault::RejectChunk},
        {"verify-mismatch", IapFault::VerifyMismatch},
        {"disconnect", IapFault::Disconnect},
    };
    for (const auto& [text, fault] : table)
        if (name == text)
            return fault;
    return std::nullopt;
}

// Application firmware: only the jump report matters here; interfaces 0 and 1 are the
// receiver's mouse and keyboard, which take nothing from the host.
class ReceiverUpgradeRig::AppFirmware : public Firmware {
public:
    explicit AppFirmware(ReceiverUpgradeRig& rig) : m_rig(rig) {}
    // Output reports to the application device are refused.
    bool output(DeviceContext&, std::uint8_t, const Bytes&) override { return false; }
    bool setFeature(DeviceContext& context, std::uint8_t interfaceNumber, const Bytes& report) override
    {
        // Only interface 2, the vendor collection, accepts the jump.
        if (interfaceNumber != 2)
            return false;
        // Recorded before any check, so malformed jump reports appear in jumpReports too.
        m_rig.recordJumpReport(report);
        if (report.size() != iap::kJumpReportLength || report[0] != 0)
            return false;
        // A wrong command or guard is taken and ignored, as the firmware does.
        if (report[1] == iap::kJumpCommand && report[2] == iap::kJumpGuardHigh &&
            report[3] == iap::kJumpGuardLow) {
            // Unplugging comes before onJump so the application device leaves the bus before the
            // boot device is queued.
            context.unplugSelf();
            m_rig.onJump();
        }
        // Returns true for any well-formed report, whether or not it jumped.
        return true;
    }

private:
    ReceiverUpgradeRig& m_rig;
};

class ReceiverUpgradeRig::BootFirmware : public Firmware {
public:
    explicit BootFirmware(ReceiverUpgradeRig& rig) : m_rig(rig) {}
    bool output(DeviceContext& context, std::uint8_t interfaceNumber, const Bytes& report) override
    {
        if (interfaceNumber != 0)
            return false;
        bool leaveBus = false;
        std::chrono::milliseconds delay{0};
        // onBootCommand may set leaveBus, and sets delay for erase and program so the reply is
        // held back by the configured time.
        std::optional<std::uint8_t> status = m_rig.onBootCommand(report, &leaveBus, &delay);
        // A leaving receiver sends no reply; onBootCommand has already cleared the device and
        // queued any replug.
        if (leaveBus) {
            context.unplugSelf();
            return true;
        }
        if (status) {
            // No report ids: the input report goes out as its data alone (hidraw's view);
            // the host sees the two status bytes after its report id byte 0.
            Bytes reply(iap::kIapReportLength - 1, 0);
            reply[0] = *status;
            reply[1] = *status;
            // The delay set by onBootCommand is passed with the reply, e.g. programTime for a
            // program command answered kStatusOk in both bytes.
            context.sendInput(0, std::move(reply), delay);
        }
        return true;
    }

private:
    ReceiverUpgradeRig& m_rig;
};

// Flash starts at 0xFF, as erased. The worker starts before any plug so queued tasks can run.
// Under NoDevice nothing is plugged until plugPending is called, and the fault is marked used.
ReceiverUpgradeRig::ReceiverUpgradeRig(Simulator& simulator, ReceiverUpgradeOptions options)
    : m_simulator(simulator), m_options(options), m_flash(kFlashSize, 0xFF)
{
    m_thread = std::thread([this] { worker(); });
    if (m_options.fault == IapFault::NoDevice) {
        m_pending = true;
        m_faultUsed = true;
    } else {
        plugMode(m_options.startInBootMode ? Mode::Boot : Mode::Application);
    }
}

// The worker stops first and queued tasks are dropped, so no replug runs during teardown; the last
// device is unplugged outside m_mutex.
ReceiverUpgradeRig::~ReceiverUpgradeRig()
{
    {
        std::lock_guard lock(m_taskMutex);
        m_stopping = true;
    }
    m_taskCv.notify_all();
    m_thread.join();
    std::optional<DeviceId> device;
    {
        std::lock_guard lock(m_mutex);
        device = m_device;
        m_device.reset();
        m_mode = Mode::Off;
    }
    if (device)
        m_simulator.unplug(*device);
}

// Plugs at most once per pending state, through the worker rather than on the caller's thread;
// returns false when nothing was pending.
bool ReceiverUpgradeRig::plugPending()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_pending)
            return false;
        m_pending = false;
    }
    later(std::chrono::milliseconds(0), [this] { plugMode(m_options.startInBootMode ? Mode::Boot : Mode::Application); });
    return true;
}

Bytes ReceiverUpgradeRig::flash() const
{
    std::lock_guard lock(m_mutex);
    return m_flash;
}

ReceiverUpgradeRig::Mode ReceiverUpgradeRig::mode() const
{
    std::lock_guard lock(m_mutex);
    return m_mode;
}

std::optional<DeviceId> ReceiverUpgradeRig::device() const
{
    std::lock_guard lock(m_mutex);
    return m_device;
}

unsigned ReceiverUpgradeRig::jumps() const
{
    std::lock_guard lock(m_mutex);
    return m_jumps;
}

unsigned ReceiverUpgradeRig::upgrades() const
{
    std::lock_guard lock(m_mutex);
    return m_upgrades;
}

std::vector<Bytes> ReceiverUpgradeRig::bootReports() const
{
    std::lock_guard lock(m_mutex);
    return m_bootReports;
}

std::vector<Bytes> ReceiverUpgradeRig::jumpReports() const
{
    std::lock_guard lock(m_mutex);
    return m_jumpReports;
}

void ReceiverUpgradeRig::recordJumpReport(const Bytes& report)
{
    std::lock_guard lock(m_mutex);
    m_jumpReports.push_back(report);
}

std::vector<Bytes> ReceiverUpgradeRig::protocolErrors() const
{
    std::lock_guard lock(m_mutex);
    return m_protocolErrors;
}

void ReceiverUpgradeRig::setEventListener(std::function<void(const std::string&)> listener)
{
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

// Called from AppFirmware after the device unplugged itself. The boot device comes back at once,
// except after the first jump under NoIapAfterJump, when it waits lateBoot.
void ReceiverUpgradeRig::onJump()
{
    std::chrono::milliseconds delay(0);
    {
        std::lock_guard lock(m_mutex);
        ++m_jumps;
        m_mode = Mode::Off;
        m_device.reset();
        if (m_options.fault == IapFault::NoIapAfterJump && !m_faultUsed) {
            m_faultUsed = true;
            delay = m_options.lateBoot;
        }
    }
    later(delay, [this] { plugMode(Mode::Boot); });
}

// Report layout: byte 0 report id 0, byte 1 command, byte 2 length n, bytes 3-4 a little-endian
// offset, data from byte 5. Returning nothing sends no reply.
std::optional<std::uint8_t> ReceiverUpgradeRig::onBootCommand(const Bytes& report, bool* leaveBus,
                                                              std::chrono::milliseconds* delay)
{
    std::unique_lock lock(m_mutex);
    m_bootReports.push_back(report);
    // Every report is kept in bootReports; a wrong-sized or non-zero-id report is also a protocol
    // error and gets no reply.
    if (report.size() != iap::kIapReportLength || report[0] != 0) {
        m_protocolErrors.push_back(report);
        return std::nullopt;
    }
    const std::uint8_t command = report[1];
    const std::size_t n = report[2];
    // Example: bytes 3-4 of 0x00, 0x02 give offset 0x200.
    const std::size_t offset = report[3] | static_cast<std::size_t>(report[4]) << 8;
    switch (command) {
    case iap::kCmdErase:
        // Erase must carry n 2 and offset 0; it resets the chunk count and the verified flag for
        // the new image.
        if (report[2] != 0x02 || report[3] != 0 || report[4] != 0) {
            m_protocolErrors.push_back(report);
            return kStatusRejected;
        }
        std::fill(m_flash.begin(), m_flash.end(), 0xFF);
        m_erased = true;
        m_verified = true;
        m_programChunks = 0;
        *delay = m_options.eraseTime;
        return kStatusOk;
    case iap::kCmdProgram:
    case iap::kCmdVerify: {
        // A chunk holds 1 to kChunkBytes bytes and must end within the flash.
        if (n == 0 || n > iap::kChunkBytes || offset + n > m_flash.size()) {
            m_protocolErrors.push_back(report);
            return kStatusRejected;
        }
        const std::uint8_t* data = &report[5];
        if (command == iap::kCmdVerify) {
            const bool same = std::equal(data, data + n, m_flash.begin() + static_cast<std::ptrdiff_t>(offset));
            // One mismatch keeps m_verified false until the next erase, so a later success counts
            // no upgrade.
            if (!same)
                m_verified = false;
            return same ? kStatusOk : kStatusRejected;
        }
        // Program before any erase, or after close, is rejected without counting a chunk.
        if (!m_erased)
            return kStatusRejected;
        *delay = m_options.programTime;
        // Chunk numbers count program commands since the erase from 0, including a chunk the fault
        // rejects; faultChunk picks one of them.
        const unsigned chunk = m_programChunks++;
        const bool faultHere = !m_faultUsed && chunk == m_options.faultChunk;
        if (faultHere && m_options.fault == IapFault::RejectChunk) {
            m_faultUsed = true;
            return kStatusRejected;
        }
        if (faultHere && m_options.fault == IapFault::Disconnect) {
            m_faultUsed = true;
            *leaveBus = true;
            m_mode = Mode::Off;
            m_device.reset();
            // event locks m_mutex itself, so the lock is released first.
            lock.unlock();
            event("unplugged");
            // The half-written receiver starts its boot loader again when it comes back.
            later(std::chrono::milliseconds(200), [this] { plugMode(Mode::Boot); });
            return std::nullopt;
        }
        std::copy(data, data + n, m_flash.begin() + static_cast<std::ptrdiff_t>(offset));
        // The chunk is written first, then bit 0 of its first byte is flipped, so a later verify
        // of that chunk fails.
        if (faultHere && m_options.fault == IapFault::VerifyMismatch) {
            m_faultUsed = true;
            m_flash[offset] ^= 0x01;
        }
        return kStatusOk;
    }
    case iap::kCmdClose:
        // A malformed close is logged but still closes: program commands are rejected until the
        // next erase, and no reply is sent.
        if (report[2] != 0x02 || report[3] != 0 || report[4] != 0)
            m_protocolErrors.push_back(report);
        m_erased = false;
        return std::nullopt;
    case iap::kCmdSuccess:
        if (report[2] != 0x01 || report[3] != 0x01) {
            m_protocolErrors.push_back(report);
            return std::nullopt;
        }
        // Counts an upgrade when no verify since the last erase mismatched.
        if (m_verified)
            ++m_upgrades;
        // The boot loader starts the new application: the receiver comes back in
        // application mode.
        *leaveBus = true;
        m_mode = Mode::Off;
        m_device.reset();
        lock.unlock();
        event("upgraded");
        later(std::chrono::milliseconds(0), [this] { plugMode(Mode::Application); });
        return std::nullopt;
    default:
        m_protocolErrors.push_back(report);
        return std::nullopt;
    }
}

// Tasks are dropped once the destructor has begun stopping; each is stored with its due time.
void ReceiverUpgradeRig::later(std::chrono::milliseconds delay, std::function<void()> task)
{
    {
        std::lock_guard lock(m_taskMutex);
        if (m_stopping)
            return;
        m_tasks.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
    }
    m_taskCv.notify_all();
}

void ReceiverUpgradeRig::worker()
{
    std::unique_lock lock(m_taskMutex);
    // After each wait the loop re-checks stopping, emptiness and the front task's due time, so
    // spurious wake-ups do no harm.
    while (!m_stopping) {
        if (m_tasks.empty()) {
            m_taskCv.wait(lock);
            continue;
        }
        auto due = m_tasks.begin()->first;
        if (std::chrono::steady_clock::now() < due) {
            m_taskCv.wait_until(lock, due);
            continue;
        }
        auto task = std::move(m_tasks.begin()->second);
        m_tasks.erase(m_tasks.begin());
        // The task runs without m_taskMutex so it may queue further tasks through later().
        lock.unlock();
        task();
        lock.lock();
    }
}

// Plugs outside m_mutex, then records mode and id, then reports the event. Application mode
// exposes a mouse, a keyboard and a 64-byte feature interface; boot mode exposes one interface
// with 512-byte input and output reports.
void ReceiverUpgradeRig::plugMode(Mode mode)
{
    DeviceSpec spec;
    spec.version = 0x0100;
    spec.manufacturer = "Junova";
    if (mode == Mode::Application) {
        spec.vendorId = iap::kAppVendorId;
        spec.productId = iap::kAppProductId;
        spec.product = "2.4G Receiver";
        spec.interfaces = {{0, desc::bootMouse(0)}, {1, desc::bootKeyboard(0)}, {2, vendorNoIds(64, 0)}};
        spec.firmware = std::make_shared<AppFirmware>(*this);
    } else {
        spec.vendorId = iap::kIapVendorId;
        spec.productId = iap::kIapProductId;
        spec.product = "IAP";
        spec.interfaces = {{0, vendorNoIds(0, 512)}};
        spec.firmware = std::make_shared<BootFirmware>(*this);
    }
    const DeviceId id = m_simulator.plug(std::move(spec));
    {
        std::lock_guard lock(m_mutex);
        m_mode = mode;
        m_device = id;
    }
    event(mode == Mode::Application ? "plugged application" : "plugged boot");
}

void ReceiverUpgradeRig::event(const std::string& what)
{
    // The listener is copied under the lock and called outside it, so it may call the rig's
    // getters.
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard lock(m_mutex);
        listener = m_listener;
    }
    if (listener)
        listener(what);
}

}  // namespace sim::models
