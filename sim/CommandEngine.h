// The device side of the 64-byte command report protocol (report id 4): framing checks, echo and
// status bytes, chunked reads and writes into the device's memory regions, the receiver's link
// check (0xAA) and "send again" (0x50), and injected faults.
//
// Request: 0 report id, 1-2 check value (low first), 3 command, 4 chunk length, 5-6 offset (5-7
// for the 24-bit commands), 8.. data. Reply: 0 report id, 1-2 check value, 3 echo, 4 length,
// 5-6 offset, 7 status (0 good, 0xFF/0xFE errors), 8.. data. The check value is the 16-bit sum
// of bytes 3..63 on the cable and CRC-16/MODBUS of bytes 3..31 through the receiver.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/Firmware.h"

namespace sim {

inline constexpr std::size_t kCommandReportLength = 64;
inline constexpr std::size_t kMaxChunk = 56;
inline constexpr std::uint8_t kStatusGood = 0x00;
inline constexpr std::uint8_t kStatusError = 0xFF;
inline constexpr std::uint8_t kStatusBusy = 0xFE;
inline constexpr std::uint8_t kEchoSendAgain = 0x50;

// Byte-addressed memory regions of one device ("settings", "keys", ...). Shared between the
// cable and the receiver presentation of the same mouse or keyboard.
class DeviceMemory {
public:
    void define(const std::string& region, Bytes initial);
    bool has(const std::string& region) const;
    std::size_t size(const std::string& region) const;
    // Nothing when the region is missing or the range does not fit.
    std::optional<Bytes> read(const std::string& region, std::uint32_t offset, std::size_t length) const;
    bool write(const std::string& region, std::uint32_t offset, const Bytes& data);
    bool write(const std::string& region, std::uint32_t offset, std::uint8_t value)
    {
        return write(region, offset, Bytes{value});
    }
    Bytes region(const std::string& region) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Bytes> m_regions;
};

enum class Framing { Sum, Crc };

enum class CommandOp {
    Ack,           // sequence brackets and plain commands: reply, no data
    Read,          // chunk of a region at the request's offset
    Write,         // chunk into a region
    WriteNoReply,  // chunk into a region, the host reads no reply
    Link,          // receiver link check: data byte 0 = 0xFF while the link is up
};

struct CommandDef {
    std::uint8_t command;
    CommandOp op;
    const char* region;  // null for Ack and Link
    bool offset24;       // bytes 5-7 carry the offset
};

// The command set of this protocol family, one row per command byte.
const std::vector<CommandDef>& commandTable();

// One request as the device decoded it.
struct CommandRecord {
    std::uint8_t command;
    std::uint8_t length;
    std::uint32_t offset;
    Bytes data;             // the chunk's data bytes (writes)
    bool replied;
    std::uint8_t status;
};

enum class FaultKind {
    NoReply,       // the request is carried out, the reply never comes
    LateReply,     // the reply comes after `delay`
    BadCheck,      // reply byte 1 is wrong
    StatusFF,      // reply status 0xFF, nothing carried out
    StatusFE,      // reply status 0xFE, nothing carried out
    ForeignReply,  // `foreignReports` replies echoing `foreignCommand` come first
    Disconnect,    // the device drops off the bus on this request
    SendAgain,     // the receiver answers 0x50 instead of forwarding the request
    Refuse,        // the report is not taken: the host's write fails, nothing is carried out
};

struct Fault {
    FaultKind kind = FaultKind::NoReply;
    int command = -1;   // only requests with this command byte; -1 for any
    int skip = 0;       // matching requests to let through first
    int times = 1;      // matching requests it applies to
    std::chrono::milliseconds delay{3000};
    int foreignReports = 1;
    std::uint8_t foreignCommand = 0x99;
    bool realReplyAfter = true;
};

// How the notification collection lays a code out. Plain: one 16-bit array usage right after
// the report id, 0 for none. Offset: a pad byte, the code as a 16-bit array index (1 for usage
// 0x400, 0 for none), then an 8-bit array of volume keys, left empty. Long: the Plain usage
// after 63 pad bytes, in a report longer than the command reports.
enum class NotifyLayout { Plain, Offset, Long };

// The report descriptor of a notification collection laid out so.
Bytes notificationCollection(NotifyLayout layout, std::uint8_t reportId);

struct EngineConfig {
    Framing framing = Framing::Sum;
    std::uint8_t commandInterface = 1;
    std::uint8_t commandReportId = 4;
    std::uint8_t notifyInterface = 1;
    std::uint8_t notifyReportId = 3;
    // Each notification is followed by a report of usage 0, as a key release.
    bool notifyRelease = false;
    NotifyLayout notifyLayout = NotifyLayout::Plain;
    bool receiver = false;  // a receiver forwards to the device behind it: link state applies
};

class CommandEngine : public Firmware {
public:
    CommandEngine(EngineConfig config, std::shared_ptr<DeviceMemory> memory);

    void attached(DeviceContext& context) override;
    void detached() override;
    bool output(DeviceContext& context, std::uint8_t interfaceNumber, const Bytes& report) override;

    // Control API, callable from any thread.
    void injectFault(const Fault& fault);
    void clearFaults();
    void setLinkUp(bool up);
    bool linkUp() const;
    // The link's report-rate limit: command reports are carried out at most one per `delay`,
    // each at least `delay` after the one before (a report that comes later goes at once). 0,
    // the default, is no limit.
    void setReportDelay(std::chrono::microseconds delay);
    std::vector<CommandRecord> commands() const;
    void clearCommands();
    // Requests the device could not make sense of (wrong length, bad check value, ...).
    std::vector<std::string> protocolErrors() const;
    bool sequenceOpen() const;
    const std::shared_ptr<DeviceMemory>& memory() const { return m_memory; }
    const EngineConfig& config() const { return m_config; }
    // A notification report (consumer usage code) on the notification interface.
    bool notify(std::uint16_t code);

protected:
    // Reports on the command interface with another report id, or on other interfaces.
    virtual bool otherOutput(DeviceContext& context, std::uint8_t interfaceNumber, const Bytes& report);
    void protocolError(std::string text);

private:
    std::optional<Fault> takeFault(std::uint8_t command);
    Bytes frame(std::uint8_t echo, std::uint8_t length, std::uint32_t offset, std::uint8_t status,
                const Bytes& data) const;

    EngineConfig m_config;
    std::shared_ptr<DeviceMemory> m_memory;
    mutable std::mutex m_mutex;
    DeviceContext* m_context = nullptr;
    std::deque<Fault> m_faults;
    std::vector<CommandRecord> m_commands;
    std::vector<std::string> m_errors;
    bool m_linkUp = true;
    std::chrono::microseconds m_reportDelay{0};
    std::chrono::steady_clock::time_point m_linkFreeAt{};
    bool m_sequenceOpen = false;
};

}  // namespace sim
