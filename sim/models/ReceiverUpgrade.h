// The mouse's 2.4 GHz receiver as its firmware updater sees it: the application mode (with the
// jump feature report on interface 2) and the IAP boot mode with its flash, which takes the
// erase, program, verify, closing and success commands in 513-byte output reports and answers
// each of the first three with a confirmation input report.
//
// The two modes are two devices on the bus, one after the other, as the real receiver re-enumerates
// when it reboots; the rig plugs and unplugs them from its own thread. Faults let tests play the
// receiver going wrong; each fires once, so a second run of the updater can succeed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/Simulator.h"

namespace sim::models {

enum class IapFault {
    None,
    NoDevice,        // the receiver stays off the bus until plugPending()
    NoIapAfterJump,  // after the jump the boot mode comes up late (lateBoot)
    RejectChunk,     // program chunk number faultChunk is answered with a non-zero status
    VerifyMismatch,  // program chunk number faultChunk lands in flash with one bit flipped
    Disconnect,      // the receiver drops off the bus on program chunk faultChunk and comes
                     // back in boot mode (its flash is half written)
};

// "none", "no-device", "no-iap", "reject-chunk", "verify-mismatch", "disconnect".
std::optional<IapFault> iapFaultByName(const std::string& name);

struct ReceiverUpgradeOptions {
    IapFault fault = IapFault::None;
    unsigned faultChunk = 100;
    std::chrono::milliseconds lateBoot{1500};
    bool startInBootMode = false;
    // How long the flash takes: the confirmation of an erase, and of each program chunk,
    // comes this much later.
    std::chrono::milliseconds eraseTime{0};
    std::chrono::milliseconds programTime{0};
};

class ReceiverUpgradeRig {
public:
    static constexpr std::size_t kFlashSize = 0x10000;
    enum class Mode { Off, Application, Boot };

    // Plugs the receiver (unless the fault keeps it away).
    ReceiverUpgradeRig(Simulator& simulator, ReceiverUpgradeOptions options = {});
    // Unplugs whatever is plugged and stops the rig's thread.
    ~ReceiverUpgradeRig();
    ReceiverUpgradeRig(const ReceiverUpgradeRig&) = delete;
    ReceiverUpgradeRig& operator=(const ReceiverUpgradeRig&) = delete;

    // Plugs a receiver kept away by IapFault::NoDevice; false when there was none.
    bool plugPending();

    Bytes flash() const;
    Mode mode() const;
    std::optional<DeviceId> device() const;
    unsigned jumps() const;
    // Success commands taken after a verified image.
    unsigned upgrades() const;
    // Every output report the boot mode received, in order.
    std::vector<Bytes> bootReports() const;
    // Every feature report the application mode received on interface 2, in order.
    std::vector<Bytes> jumpReports() const;
    // Reports the device could not take (wrong length or command), for tests.
    std::vector<Bytes> protocolErrors() const;

    // Told on the rig's thread: "plugged application", "plugged boot", "unplugged",
    // "upgraded". Set before anything can happen (right after construction).
    void setEventListener(std::function<void(const std::string&)> listener);

    class AppFirmware;
    class BootFirmware;

private:
    friend class AppFirmware;
    friend class BootFirmware;

    // From the firmware (the device's own request thread, rig lock not held).
    void onJump();
    void recordJumpReport(const Bytes& report);
    // Reply bytes 1 and 2 for a boot-mode command, or nothing for no reply.
    std::optional<std::uint8_t> onBootCommand(const Bytes& report, bool* leaveBus,
                                              std::chrono::milliseconds* delay);
    void onSuccessCommand();

    void later(std::chrono::milliseconds delay, std::function<void()> task);
    void worker();
    void plugMode(Mode mode);
    void event(const std::string& what);

    Simulator& m_simulator;
    ReceiverUpgradeOptions m_options;

    mutable std::mutex m_mutex;
    Bytes m_flash;
    bool m_erased = false;
    Mode m_mode = Mode::Off;
    std::optional<DeviceId> m_device;
    bool m_pending = false;
    bool m_faultUsed = false;
    unsigned m_programChunks = 0;
    unsigned m_jumps = 0;
    unsigned m_upgrades = 0;
    bool m_verified = false;
    std::vector<Bytes> m_protocolErrors;
    std::vector<Bytes> m_bootReports;
    std::vector<Bytes> m_jumpReports;
    std::function<void(const std::string&)> m_listener;

    std::mutex m_taskMutex;
    std::condition_variable m_taskCv;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace sim::models
