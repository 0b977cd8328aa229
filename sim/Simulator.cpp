/*
 * Keeps each plugged device as a shared DeviceEntry. Host requests go from a Session to the
 * firmware under the entry's firmwareMutex and are logged in its traffic; afterwards, afterRequest
 * carries out any unplug the firmware asked for. Input reports (from the firmware's context,
 * directly or through the timer thread, and from Simulator::sendInput) pass through deliverInput
 * to each session on that interface. Each session hands them to its handler or queues them for
 * read. Sessions and contexts hold the entry only weakly. Unplug marks the sessions gone, calls
 * detached and notifies the listener, which, like timer tasks, is called with no lock held.
 */
#include "sim/Simulator.h"

#include <algorithm>
#include <atomic>

namespace sim {

class EntryContext;

struct DeviceEntry {
    DeviceId id = 0;
    DeviceSpec spec;
    Simulator* simulator = nullptr;
    // Holds only a weak pointer back to this entry, so the two do not keep each other alive.
    std::unique_ptr<EntryContext> context;

    // Serialises the firmware's calls.
    std::mutex firmwareMutex;

    // Guards everything below.
    mutable std::mutex mutex;
    bool plugged = true;
    // Set by unplugSelf and consumed by afterRequest.
    bool unplugRequested = false;
    // Held weakly so sessions the host dropped do not stay alive; expired ones are pruned in open.
    std::vector<std::weak_ptr<Session>> sessions;
    std::vector<TrafficRecord> traffic;

    void log(ReportKind kind, std::uint8_t interfaceNumber, const Bytes& bytes)
    {
        std::lock_guard lock(mutex);
        traffic.push_back({kind, interfaceNumber, bytes});
    }
    bool hasInterface(std::uint8_t number) const
    {
        // Reads spec without the lock because only plug writes it, before the entry is shared.
        return std::any_of(spec.interfaces.begin(), spec.interfaces.end(),
                           [&](const UsbInterface& i) { return i.number == number; });
    }
};

class EntryContext : public DeviceContext {
public:
    EntryContext(Simulator* simulator, std::weak_ptr<DeviceEntry> entry)
        : m_simulator(simulator), m_entry(std::move(entry))
    {
    }
    void sendInput(std::uint8_t interfaceNumber, Bytes report, std::chrono::milliseconds delay) override
    {
        // A zero or negative delay delivers on the calling thread, inside the firmware call that
        // asked for it.
        if (delay.count() <= 0) {
            if (auto entry = m_entry.lock())
                m_simulator->deliverInput(entry, interfaceNumber, report);
            return;
        }
        // The task holds the entry weakly: if the entry is gone when the task is due, the report
        // is dropped.
        std::weak_ptr<DeviceEntry> weak = m_entry;
        Simulator* simulator = m_simulator;
        m_simulator->schedule(std::chrono::steady_clock::now() + delay,
                              [simulator, weak, interfaceNumber, report = std::move(report)] {
                                  if (auto entry = weak.lock())
                                      simulator->deliverInput(entry, interfaceNumber, report);
                              });
    }
    void unplugSelf() override
    {
        // This only records the request: unplug takes firmwareMutex for detached, which the
        // calling firmware already holds. afterRequest acts on the flag after the next host
        // request, so a request made from attached or a timer task waits until then.
        if (auto entry = m_entry.lock()) {
            std::lock_guard lock(entry->mutex);
            entry->unplugRequested = true;
        }
    }

private:
    Simulator* m_simulator;
    std::weak_ptr<DeviceEntry> m_entry;
};

// ---------------------------------------------------------------------------------------------
// Session

Session::Session(std::weak_ptr<DeviceEntry> entry, DeviceId device, std::uint8_t interfaceNumber)
    : m_entry(std::move(entry)), m_device(device), m_interface(interfaceNumber)
{
}

Session::~Session() = default;

bool Session::write(const Bytes& report)
{
    auto entry = m_entry.lock();
    if (!entry || report.empty() || isGone())
        return false;
    {
        std::lock_guard lock(entry->mutex);
        // An unplugged device refuses writes even before this session has been marked gone.
        if (!entry->plugged)
            return false;
    }
    // Logged before the firmware decides, so a refused output still shows in the traffic.
    entry->log(ReportKind::Output, m_interface, report);
    bool accepted;
    {
        std::lock_guard lock(entry->firmwareMutex);
        accepted = entry->spec.firmware->output(*entry->context, m_interface, report);
    }
    // Runs after firmwareMutex is released, so a pending unplug can take it for detached.
    entry->simulator->afterRequest(entry);
    return accepted;
}

bool Session::setFeature(const Bytes& report)
{
    auto entry = m_entry.lock();
    if (!entry || report.empty() || isGone())
        return false;
    entry->log(ReportKind::FeatureSet, m_interface, report);
    bool accepted;
    {
        std::lock_guard lock(entry->firmwareMutex);
        accepted = entry->spec.firmware->setFeature(*entry->context, m_interface, report);
    }
    entry->simulator->afterRequest(entry);
    return accepted;
}

std::optional<Bytes> Session::getFeature(std::uint8_t reportId)
{
    auto entry = m_entry.lock();
    if (!entry || isGone())
        return std::nullopt;
    std::optional<Bytes> report;
    {
        std::lock_guard lock(entry->firmwareMutex);
        report = entry->spec.firmware->getFeature(*entry->context, m_interface, reportId);
    }
    if (report)
        entry->log(ReportKind::FeatureGet, m_interface, *report);
    entry->simulator->afterRequest(entry);
    return report;
}

std::optional<Bytes> Session::read(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // Returns nullopt on timeout, after close, or when the session is gone and nothing is queued.
    // Reports queued before the device went away are still handed out.
    m_cv.wait_for(lock, timeout, [&] { return !m_queue.empty() || m_closed || m_gone; });
    if (m_queue.empty() || m_closed)
        return std::nullopt;
    Bytes report = std::move(m_queue.front());
    m_queue.pop_front();
    return report;
}

void Session::setInputHandler(std::function<void(const Bytes&)> handler)
{
    // Reports that arrived since the open go first, in order, before any later one.
    std::lock_guard order(m_deliverMutex);
    // Holding m_deliverMutex keeps deliver out until the queued reports are replayed, so none is
    // overtaken. A null handler discards the queued reports.
    std::deque<Bytes> queued;
    {
        std::lock_guard lock(m_mutex);
        m_handler = handler;
        queued.swap(m_queue);
    }
    if (handler)
        for (const Bytes& report : queued)
            handler(report);
}

void Session::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_queue.clear();
        m_handler = nullptr;
    }
    m_cv.notify_all();
}

bool Session::isGone() const
{
    std::lock_guard lock(m_mutex);
    return m_gone || m_closed;
}

void Session::deliver(const Bytes& report)
{
    // Serialises deliveries from different threads, such as the timer thread and a firmware call,
    // so the handler gets them one at a time and in order.
    std::lock_guard order(m_deliverMutex);
    std::function<void(const Bytes&)> handler;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed || m_gone)
            return;
        if (!m_handler) {
            m_queue.push_back(report);
        } else {
            handler = m_handler;
        }
    }
    // The handler runs outside m_mutex, on a copy, so it may call back into the session.
    if (handler)
        handler(report);
    else
        m_cv.notify_all();
}

void Session::markGone()
{
    {
        std::lock_guard lock(m_mutex);
        // Unlike close, this keeps the queue so read can drain it.
        m_gone = true;
    }
    m_cv.notify_all();
}

// ---------------------------------------------------------------------------------------------
// Simulator

Simulator::Simulator() : m_timerThread([this] { timerLoop(); }) {}

Simulator::~Simulator()
{
    {
        std::lock_guard lock(m_timerMutex);
        // The timer stops first: pending tasks are dropped and none runs during the unplugs below.
        m_stopping = true;
    }
    m_timerCv.notify_all();
    m_timerThread.join();
    std::vector<DeviceId> ids = devices();
    for (DeviceId id : ids)
        unplug(id);
}

DeviceId Simulator::plug(DeviceSpec spec)
{
    auto entry = std::make_shared<DeviceEntry>();
    entry->spec = std::move(spec);
    entry->simulator = this;
    entry->context = std::make_unique<EntryContext>(this, entry);
    {
        std::lock_guard lock(m_mutex);
        // Listed before attached runs, so the host can already open the device; its requests wait
        // on firmwareMutex until attached returns.
        entry->id = m_nextId++;
        m_devices[entry->id] = entry;
    }
    {
        std::lock_guard lock(entry->firmwareMutex);
        entry->spec.firmware->attached(*entry->context);
    }
    Listener listener;
    {
        std::lock_guard lock(m_mutex);
        // Copied under m_mutex and called outside it, so the listener may call back into the
        // simulator.
        listener = m_listener;
    }
    if (listener)
        listener(entry->id, true);
    return entry->id;
}

bool Simulator::unplug(DeviceId device)
{
    std::shared_ptr<DeviceEntry> entry;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_devices.find(device);
        if (it == m_devices.end())
            return false;
        entry = it->second;
        // Once the entry is out of the map, find fails for this id, and a second unplug returns
        // false.
        m_devices.erase(it);
    }
    std::vector<std::weak_ptr<Session>> sessions;
    {
        std::lock_guard lock(entry->mutex);
        entry->plugged = false;
        // Taking the list out means each session is marked gone exactly once.
        sessions.swap(entry->sessions);
    }
    for (auto& weak : sessions)
        if (auto session = weak.lock())
            session->markGone();
    {
        std::lock_guard lock(entry->firmwareMutex);
        entry->spec.firmware->detached();
    }
    Listener listener;
    {
        std::lock_guard lock(m_mutex);
        listener = m_listener;
    }
    if (listener)
        listener(device, false);
    return true;
}

std::vector<DeviceId> Simulator::devices() const
{
    std::lock_guard lock(m_mutex);
    std::vector<DeviceId> ids;
    for (const auto& [id, entry] : m_devices)
        ids.push_back(id);
    return ids;
}

std::vector<InterfaceView> Simulator::interfaces() const
{
    std::lock_guard lock(m_mutex);
    std::vector<InterfaceView> views;
    for (const auto& [id, entry] : m_devices) {
        const DeviceSpec& s = entry->spec;
        for (const UsbInterface& i : s.interfaces)
            views.push_back({id, s.vendorId, s.productId, s.version, s.manufacturer, s.product,
                             s.serial, i.number, i.reportDescriptor});
    }
    return views;
}

std::shared_ptr<Session> Simulator::open(DeviceId device, std::uint8_t interfaceNumber)
{
    auto entry = find(device);
    if (!entry || !entry->hasInterface(interfaceNumber))
        return nullptr;
    std::shared_ptr<Session> session(new Session(entry, device, interfaceNumber));
    std::lock_guard lock(entry->mutex);
    // Unplug may have run after find and would not mark a session added now, so this check refuses
    // it.
    if (!entry->plugged)
        return nullptr;
    // Drop the sessions that have gone away, so a long run does not grow the list.
    std::erase_if(entry->sessions, [](const std::weak_ptr<Session>& s) { return s.expired(); });
    entry->sessions.push_back(session);
    return session;
}

std::shared_ptr<Firmware> Simulator::firmware(DeviceId device) const
{
    auto entry = find(device);
    return entry ? entry->spec.firmware : nullptr;
}

bool Simulator::sendInput(DeviceId device, std::uint8_t interfaceNumber, Bytes report)
{
    auto entry = find(device);
    // Returns true once the device and interface exist, whether or not any session is open on
    // them.
    if (!entry || !entry->hasInterface(interfaceNumber))
        return false;
    deliverInput(entry, interfaceNumber, report);
    return true;
}

std::vector<TrafficRecord> Simulator::traffic(DeviceId device) const
{
    auto entry = find(device);
    if (!entry)
        return {};
    std::lock_guard lock(entry->mutex);
    return entry->traffic;
}

void Simulator::clearTraffic(DeviceId device)
{
    if (auto entry = find(device)) {
        std::lock_guard lock(entry->mutex);
        entry->traffic.clear();
    }
}

void Simulator::setListener(Listener listener)
{
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

std::shared_ptr<DeviceEntry> Simulator::find(DeviceId device) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_devices.find(device);
    return it == m_devices.end() ? nullptr : it->second;
}

void Simulator::deliverInput(const std::shared_ptr<DeviceEntry>& entry, std::uint8_t interfaceNumber,
                             const Bytes& report)
{
    std::vector<std::shared_ptr<Session>> targets;
    {
        std::lock_guard lock(entry->mutex);
        // After an unplug, nothing is delivered or logged.
        if (!entry->plugged)
            return;
        entry->traffic.push_back({ReportKind::Input, interfaceNumber, report});
        for (auto& weak : entry->sessions)
            if (auto session = weak.lock(); session && session->m_interface == interfaceNumber)
                targets.push_back(session);
    }
    // Delivered outside the entry lock, so slow handlers do not block requests.
    for (auto& session : targets)
        session->deliver(report);
}

void Simulator::afterRequest(const std::shared_ptr<DeviceEntry>& entry)
{
    bool unplugNow;
    {
        std::lock_guard lock(entry->mutex);
        // The flag is cleared either way; checking plugged avoids unplugging a device that is
        // already being removed.
        unplugNow = entry->unplugRequested && entry->plugged;
        entry->unplugRequested = false;
    }
    if (unplugNow)
        unplug(entry->id);
}

void Simulator::schedule(std::chrono::steady_clock::time_point when, std::function<void()> task)
{
    {
        std::lock_guard lock(m_timerMutex);
        m_timers.emplace(when, std::move(task));
    }
    // Wakes timerLoop so it picks up the earliest deadline, which the new task may have changed.
    m_timerCv.notify_all();
}

void Simulator::timerLoop()
{
    std::unique_lock lock(m_timerMutex);
    while (!m_stopping) {
        if (m_timers.empty()) {
            m_timerCv.wait(lock);
            continue;
        }
        auto due = m_timers.begin()->first;
        if (std::chrono::steady_clock::now() < due) {
            m_timerCv.wait_until(lock, due);
            continue;
        }
        auto task = std::move(m_timers.begin()->second);
        m_timers.erase(m_timers.begin());
        // The task runs unlocked, so it may call schedule, which takes m_timerMutex.
        lock.unlock();
        task();
        lock.lock();
    }
}

void Simulator::refuseWriteOpen(DeviceId device, std::uint8_t interfaceNumber, bool refuse)
{
    std::lock_guard lock(m_mutex);
    if (refuse)
        m_refusedWrites.insert({device, interfaceNumber});
    else
        m_refusedWrites.erase({device, interfaceNumber});
}

bool Simulator::isWriteOpenRefused(DeviceId device, std::uint8_t interfaceNumber) const
{
    std::lock_guard lock(m_mutex);
    return m_refusedWrites.count({device, interfaceNumber}) != 0;
}

}  // namespace sim
