// The device backends behind the HID layer: hidraw (real devices, via libudev) and devsim (the
// simulator, over a Unix socket). One is chosen at first use: $CORVANE_DEVSIM set selects the
// simulator. Nothing outside this folder asks which one runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hid {

// One USB HID interface (a hidraw node, or one interface record of the simulator).
struct InterfaceInfo {
    std::string instance;  // backend node name used in paths ("hidraw3", "devsim.7.1")
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::uint16_t release = 0;
    std::optional<std::uint8_t> interface_number;  // set for interfaces of multi-interface devices
    std::vector<std::uint8_t> descriptor;
    std::string product, serial;  // UTF-8
    bool operator==(const InterfaceInfo&) const = default;
};

// Callbacks of an opened interface; both run on the connection's own reader thread.
struct ConnectionSink {
    // One input report exactly as the device sent it (no id byte without report ids).
    std::function<void(const std::uint8_t* data, std::size_t size)> on_input;
    // The device went away (unplugged, or the backend failed); no more input follows.
    std::function<void(int error)> on_gone;
};

// An opened USB interface. Report calls may come from any thread; results are a byte count or
// a negative errno value. Buffers follow hidraw: byte 0 is the report id (0 without ids).
class Connection {
public:
    virtual ~Connection() = default;
    // Starts delivering input to the sink. Called once, before any report call.
    virtual void start(ConnectionSink sink) = 0;
    // Stops the reader thread and waits for it; no callback runs after stop() returns.
    virtual void stop() = 0;
    virtual int write(const std::uint8_t* data, std::size_t size) = 0;
    virtual int set_output_report(const std::uint8_t* data, std::size_t size) = 0;
    virtual int set_feature(const std::uint8_t* data, std::size_t size) = 0;
    // data[0] holds the report id on entry; returns the bytes filled (id byte included).
    virtual int get_feature(std::uint8_t* data, std::size_t size) = 0;
    virtual int get_input_report(std::uint8_t* data, std::size_t size) = 0;
};

using InterfaceList = std::shared_ptr<const std::vector<InterfaceInfo>>;

class Backend {
public:
    virtual ~Backend() = default;
    // Every HID interface present. False (with a reason) when the bus cannot be listed. The
    // backends keep the list current from plug and unplug events, so a call that finds nothing
    // changed does no I/O and hands back the same list object as the call before.
    virtual bool snapshot(InterfaceList& out, std::string& error) = 0;
    // Looks up one interface by instance name; nullopt when it is gone.
    virtual std::optional<InterfaceInfo> find(const std::string& instance);
    // True while the list is kept current from plug and unplug events, which then reach
    // notify_interfaces_changed(); false when every snapshot looks for itself.
    virtual bool watching() { return false; }
    // Opens an interface for I/O. `write` asks for write access. Null with errno in `error`.
    virtual std::unique_ptr<Connection> open(const InterfaceInfo& info, bool read, bool write,
                                             int& error) = 0;
};

std::unique_ptr<Backend> make_hidraw_backend();
std::unique_ptr<Backend> make_devsim_backend(const std::string& socket_path);

// Tells the change events (hid.h) that the list changed or the watch stopped; the backends call
// it from their own threads, after the new list is in place.
void notify_interfaces_changed();

// The backend of this process, chosen at first use from the environment.
Backend& current_backend();
// Test hook: chooses the backend again from the environment (call with no handle open).
void reset_backend_for_testing();

}  // namespace hid
