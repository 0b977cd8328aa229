// The simulated USB bus: devices are plugged and unplugged here, the host side opens sessions on
// their interfaces, and every report in and out is logged per device for tests to inspect.
// Thread-safe; delayed input reports are delivered by the simulator's own timer thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/Firmware.h"
#include "sim/Types.h"

namespace sim {

class Simulator;
struct DeviceEntry;

// One host-side open of one interface. Every session of an interface receives every input report
// sent after it was opened, as each open file of a hidraw node does.
class Session {
public:
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // An output report (id in byte 0). False when the device is gone or refused it.
    bool write(const Bytes& report);
    bool setFeature(const Bytes& report);
    std::optional<Bytes> getFeature(std::uint8_t reportId);
    // The next input report; nothing on time-out, after close() or when the device is gone.
    std::optional<Bytes> read(std::chrono::milliseconds timeout);
    // Instead of queueing, hand every input report to this function (called on the sending
    // thread, without simulator locks held). Reports queued before it is set are handed over
    // first, in order.
    void setInputHandler(std::function<void(const Bytes&)> handler);
    // Ends blocked reads and stops delivery.
    void close();
    bool isGone() const;
    DeviceId device() const { return m_device; }
    std::uint8_t interfaceNumber() const { return m_interface; }

private:
    friend class Simulator;
    Session(std::weak_ptr<DeviceEntry> entry, DeviceId device, std::uint8_t interfaceNumber);
    void deliver(const Bytes& report);
    void markGone();

    std::weak_ptr<DeviceEntry> m_entry;
    DeviceId m_device;
    std::uint8_t m_interface;
    std::mutex m_deliverMutex;  // keeps handed-over reports in order
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Bytes> m_queue;
    std::function<void(const Bytes&)> m_handler;
    bool m_closed = false;
    bool m_gone = false;
};

struct InterfaceView {
    DeviceId device;
    std::uint16_t vendorId, productId, version;
    std::string manufacturer, product, serial;
    std::uint8_t number;
    Bytes reportDescriptor;
};

class Simulator {
public:
    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    DeviceId plug(DeviceSpec spec);
    // False when no such device is plugged. Sessions of the device see it gone.
    bool unplug(DeviceId device);
    std::vector<DeviceId> devices() const;
    std::vector<InterfaceView> interfaces() const;
    // Null when the device or interface is not there.
    std::shared_ptr<Session> open(DeviceId device, std::uint8_t interfaceNumber);

    std::shared_ptr<Firmware> firmware(DeviceId device) const;
    template <class T>
    std::shared_ptr<T> firmwareAs(DeviceId device) const
    {
        return std::dynamic_pointer_cast<T>(firmware(device));
    }
    // Spontaneous input from the device (a key press, a notification), as the firmware would send.
    bool sendInput(DeviceId device, std::uint8_t interfaceNumber, Bytes report);

    std::vector<TrafficRecord> traffic(DeviceId device) const;
    void clearTraffic(DeviceId device);

    // The "open refused" fault: opens of the interface that ask for write access are refused
    // (access denied) while read-only opens go on. It ends with the device: a device plugged
    // again has a new id.
    void refuseWriteOpen(DeviceId device, std::uint8_t interfaceNumber, bool refuse = true);
    bool isWriteOpenRefused(DeviceId device, std::uint8_t interfaceNumber) const;

    // Called after every plug (true) and unplug (false), without simulator locks held.
    using Listener = std::function<void(DeviceId, bool plugged)>;
    void setListener(Listener listener);

private:
    friend class Session;
    friend class EntryContext;
    std::shared_ptr<DeviceEntry> find(DeviceId device) const;
    void deliverInput(const std::shared_ptr<DeviceEntry>& entry, std::uint8_t interfaceNumber,
                      const Bytes& report);
    void schedule(std::chrono::steady_clock::time_point when, std::function<void()> task);
    void timerLoop();
    void afterRequest(const std::shared_ptr<DeviceEntry>& entry);

    mutable std::mutex m_mutex;
    std::map<DeviceId, std::shared_ptr<DeviceEntry>> m_devices;
    DeviceId m_nextId = 1;
    Listener m_listener;
    std::set<std::pair<DeviceId, std::uint8_t>> m_refusedWrites;

    std::mutex m_timerMutex;
    std::condition_variable m_timerCv;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_timers;
    bool m_stopping = false;
    std::thread m_timerThread;
};

}  // namespace sim
