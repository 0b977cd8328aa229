// The hidraw backend: real devices, found with libudev, one node per USB HID interface.
#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/hid/backend.h"
#include "platform/hid/devsim_wire.h"

namespace hid {
namespace {

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

std::string attr(udev_device* dev, const char* name) {
    const char* v = dev ? udev_device_get_sysattr_value(dev, name) : nullptr;
    return v ? v : "";
}

// HID_ID of the hid parent: "bus:vendor:product" in hex ("0003:000036A7:0000A888").
bool parse_hid_id(const char* text, std::uint16_t& vid, std::uint16_t& pid) {
    unsigned bus = 0, v = 0, p = 0;
    if (text == nullptr || std::sscanf(text, "%x:%x:%x", &bus, &v, &p) != 3) return false;
    vid = static_cast<std::uint16_t>(v);
    pid = static_cast<std::uint16_t>(p);
    return true;
}

bool read_descriptor(const std::string& syspath, std::vector<std::uint8_t>& out) {
    std::ifstream in(syspath + "/report_descriptor", std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty() && out.size() <= devsim_wire::kMaxDescriptor;
}

// Fills the interface record of one hidraw node; false when it is not a usable HID node.
bool describe(udev_device* raw, InterfaceInfo& info) {
    const char* sysname = udev_device_get_sysname(raw);
    udev_device* hid_parent = udev_device_get_parent_with_subsystem_devtype(raw, "hid", nullptr);
    if (sysname == nullptr || hid_parent == nullptr) return false;
    info.instance = sysname;
    if (!parse_hid_id(udev_device_get_property_value(hid_parent, "HID_ID"), info.vendor_id,
                      info.product_id))
        return false;
    if (!read_descriptor(udev_device_get_syspath(hid_parent), info.descriptor)) return false;
    udev_device* intf =
        udev_device_get_parent_with_subsystem_devtype(raw, "usb", "usb_interface");
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(raw, "usb", "usb_device");
    if (usb != nullptr) {
        info.release = static_cast<std::uint16_t>(std::strtoul(attr(usb, "bcdDevice").c_str(),
                                                               nullptr, 16));
        info.product = attr(usb, "product");
        info.serial = attr(usb, "serial");
        const unsigned long interfaces = std::strtoul(attr(usb, "bNumInterfaces").c_str(),
                                                      nullptr, 10);
        // Only interfaces of multi-interface devices carry an interface number in their path.
        if (intf != nullptr && interfaces > 1)
            info.interface_number = static_cast<std::uint8_t>(
                std::strtoul(attr(intf, "bInterfaceNumber").c_str(), nullptr, 16));
    }
    return true;
}

class HidrawConnection : public Connection {
public:
    HidrawConnection(int fd, int wake) : fd_(fd), wake_(wake) {}
    ~HidrawConnection() override {
        stop();
        ::close(fd_);
        ::close(wake_);
    }

    void start(ConnectionSink sink) override {
        sink_ = std::move(sink);
        thread_ = std::thread([this] { run(); });
    }

    void stop() override {
        stopping_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }

    int write(const std::uint8_t* data, std::size_t size) override {
        const ssize_t n = ::write(fd_, data, size);
        return n < 0 ? -errno : static_cast<int>(n);
    }

    int set_output_report(const std::uint8_t* data, std::size_t size) override {
#ifdef HIDIOCSOUTPUT
        std::vector<std::uint8_t> copy(data, data + size);
        const int r = ::ioctl(fd_, HIDIOCSOUTPUT(size), copy.data());
        if (r >= 0) return r;
        // Kernels before 5.11 lack HIDIOCSOUTPUT (EINVAL/ENOTTY): fall back to write(), which
        // sends the report over the interrupt OUT pipe, or the control pipe when the
        // interface has no OUT endpoint.
        if (errno != EINVAL && errno != ENOTTY) return -errno;
#endif
        return write(data, size);
    }

    int set_feature(const std::uint8_t* data, std::size_t size) override {
        std::vector<std::uint8_t> copy(data, data + size);
        const int r = ::ioctl(fd_, HIDIOCSFEATURE(size), copy.data());
        return r < 0 ? -errno : r;
    }

    int get_feature(std::uint8_t* data, std::size_t size) override {
        const int r = ::ioctl(fd_, HIDIOCGFEATURE(size), data);
        return r < 0 ? -errno : r;
    }

    int get_input_report(std::uint8_t* data, std::size_t size) override {
#ifdef HIDIOCGINPUT
        const int r = ::ioctl(fd_, HIDIOCGINPUT(size), data);
        return r < 0 ? -errno : r;
#else
        (void)data;
        (void)size;
        return -ENOSYS;
#endif
    }

private:
    void run() {
        std::vector<std::uint8_t> buffer(devsim_wire::kMaxReport);
        while (!stopping_) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
            const int r = ::poll(fds, 2, -1);
            if (r < 0) {
                if (errno == EINTR) continue;
                if (sink_.on_gone) sink_.on_gone(errno);
                return;
            }
            if (stopping_ || (fds[1].revents & POLLIN)) return;
            // A removed device shows as POLLHUP/POLLERR, or as a read error.
            if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                if (sink_.on_gone) sink_.on_gone(ENODEV);
                return;
            }
            if (!(fds[0].revents & POLLIN)) continue;
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                if (sink_.on_gone) sink_.on_gone(errno);
                return;
            }
            if (n > 0 && sink_.on_input) sink_.on_input(buffer.data(), static_cast<std::size_t>(n));
        }
    }

    const int fd_;
    const int wake_;
    ConnectionSink sink_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

// hidraw nodes in number order, whichever way they were found.
void sort_nodes(std::vector<InterfaceInfo>& list) {
    std::sort(list.begin(), list.end(), [](const InterfaceInfo& a, const InterfaceInfo& b) {
        return a.instance.size() != b.instance.size() ? a.instance.size() < b.instance.size()
                                                      : a.instance < b.instance;
    });
}

// Walks sysfs for every hidraw node, with a udev context of its own.
bool walk(std::vector<InterfaceInfo>& out, std::string& error) {
    out.clear();
    UdevPtr<udev> u(udev_new());
    if (!u) {
        error = "udev_new failed";
        return false;
    }
    UdevPtr<udev_enumerate> e(udev_enumerate_new(u.get()));
    if (!e || udev_enumerate_add_match_subsystem(e.get(), "hidraw") < 0 ||
        udev_enumerate_scan_devices(e.get()) < 0) {
        error = "udev enumeration of hidraw failed";
        return false;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e.get())) {
        UdevPtr<udev_device> raw(
            udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(entry)));
        InterfaceInfo info;
        if (raw && describe(raw.get(), info)) out.push_back(std::move(info));
    }
    sort_nodes(out);
    return true;
}

// Keeps the list of hidraw nodes current from the udev daemon's events: sysfs is walked once,
// then a thread sleeping in poll takes in each add and remove. Without a udev daemon (a
// container, an early boot) no events come, and every call walks sysfs as it must.
class HidrawBackend : public Backend {
public:
    ~HidrawBackend() override {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
            thread_.join();
        }
        if (wake_ >= 0) ::close(wake_);
    }

    bool snapshot(InterfaceList& out, std::string& error) override {
        std::unique_lock lock(mutex_);
        if (!tried_monitor_) {
            tried_monitor_ = true;
            start_monitor();
        }
        if (watching_ && list_) {
            // Events udev sent before this call are in the monitor's socket: take them in first.
            cv_.wait_for(lock, std::chrono::seconds(10),
                         [&] { return !watching_ || (!busy_ && !pending()); });
            if (watching_) {
                out = list_;
                return true;
            }
        }
        auto list = std::make_shared<std::vector<InterfaceInfo>>();
        if (!walk(*list, error)) return false;
        // The same list object while nothing changed: callers skip their work on it.
        if (!list_ || *list_ != *list) list_ = std::move(list);
        out = list_;
        return true;
    }

private:
    bool pending() const {
        pollfd p = {udev_monitor_get_fd(monitor_.get()), POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
    }

    // Under mutex_. The monitor listens before the first walk, so no node falls between them.
    void start_monitor() {
        if (::access("/run/udev/control", F_OK) != 0) return;  // no udev daemon
        udev_.reset(udev_new());
        if (!udev_) return;
        monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
        if (!monitor_ ||
            udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "hidraw", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor_.get()) < 0)
            return;
        wake_ = ::eventfd(0, EFD_CLOEXEC);
        if (wake_ < 0) return;
        watching_ = true;
        thread_ = std::thread([this] { run(); });
    }

    void run() {
        const int fd = udev_monitor_get_fd(monitor_.get());
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (fds[1].revents & POLLIN) return;
            if (!(fds[0].revents & POLLIN)) break;
            {
                std::lock_guard lock(mutex_);
                busy_ = true;
            }
            UdevPtr<udev_device> dev(udev_monitor_receive_device(monitor_.get()));
            std::shared_ptr<std::vector<InterfaceInfo>> changed;
            if (dev) changed = apply(dev.get());
            const bool moved = changed != nullptr;
            {
                std::lock_guard lock(mutex_);
                if (moved) list_ = std::move(changed);
                busy_ = false;
                cv_.notify_all();
            }
            if (moved) notify_interfaces_changed();
        }
        // The monitor failed: from now on every call walks sysfs.
        {
            std::lock_guard lock(mutex_);
            watching_ = false;
            busy_ = false;
            cv_.notify_all();
        }
        notify_interfaces_changed();
    }

public:
    bool watching() override {
        std::lock_guard lock(mutex_);
        return watching_ && list_ != nullptr;
    }

private:

    // The list after one event, or null when it stays as it is.
    std::shared_ptr<std::vector<InterfaceInfo>> apply(udev_device* dev) {
        const char* name = udev_device_get_sysname(dev);
        const char* action = udev_device_get_action(dev);
        if (name == nullptr || action == nullptr) return nullptr;
        InterfaceList current;
        {
            std::lock_guard lock(mutex_);
            current = list_;
        }
        if (!current) return nullptr;  // the next call walks anyway
        auto next = std::make_shared<std::vector<InterfaceInfo>>(*current);
        std::erase_if(*next, [&](const InterfaceInfo& i) { return i.instance == name; });
        InterfaceInfo info;
        if (std::strcmp(action, "remove") != 0 && describe(dev, info)) next->push_back(std::move(info));
        sort_nodes(*next);
        return *next == *current ? nullptr : next;
    }

public:
    std::optional<InterfaceInfo> find(const std::string& instance) override {
        if (instance.rfind("hidraw", 0) != 0) return std::nullopt;
        {
            // While the monitor keeps the list current, the list answers without sysfs.
            std::unique_lock lock(mutex_);
            const bool watching = watching_ && list_;
            lock.unlock();
            if (watching) return Backend::find(instance);
        }
        UdevPtr<udev> u(udev_new());
        if (!u) return std::nullopt;
        UdevPtr<udev_device> raw(
            udev_device_new_from_subsystem_sysname(u.get(), "hidraw", instance.c_str()));
        InterfaceInfo info;
        if (!raw || !describe(raw.get(), info)) return std::nullopt;
        return info;
    }

    std::unique_ptr<Connection> open(const InterfaceInfo& info, bool read, bool write,
                                     int& error) override {
        const int mode = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
        const std::string node = "/dev/" + info.instance;
        const int fd = ::open(node.c_str(), mode | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            return nullptr;
        }
        // The node number may have been reused by another device since the path was made.
        hidraw_devinfo di{};
        if (::ioctl(fd, HIDIOCGRAWINFO, &di) < 0 ||
            static_cast<std::uint16_t>(di.vendor) != info.vendor_id ||
            static_cast<std::uint16_t>(di.product) != info.product_id) {
            ::close(fd);
            error = ENODEV;
            return nullptr;
        }
        const int wake = ::eventfd(0, EFD_CLOEXEC);
        if (wake < 0) {
            error = errno;
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<HidrawConnection>(fd, wake);
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool tried_monitor_ = false;
    bool watching_ = false;  // the monitor thread runs and keeps list_ current
    bool busy_ = false;      // it is taking in an event
    UdevPtr<udev> udev_;     // the monitor thread's own context
    UdevPtr<udev_monitor> monitor_;
    int wake_ = -1;
    std::thread thread_;
    InterfaceList list_;
};

}  // namespace

std::unique_ptr<Backend> make_hidraw_backend() { return std::make_unique<HidrawBackend>(); }

}  // namespace hid
