/*
 * Simulates the device side of the command protocol. DeviceMemory holds named byte regions under
 * its own lock, and CommandEngine turns each command report that reaches output() into an
 * acknowledgement, link answer, region read or region write. A request passes the length and
 * check-value tests, then an optional pacing deadline, then a fault lookup, and is then carried
 * out by the table row for its command byte. Each decoded request is recorded with its reply flag
 * and status. notify() sends through the context stored by attached(), while output() uses the
 * context passed to it. One mutex guards faults, records, errors, link state, pacing and the
 * sequence flag; output() releases it before sleeping or sending replies.
 */
#include "sim/CommandEngine.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "sim/Checksum.h"
#include "sim/Descriptor.h"

namespace sim {

// ---------------------------------------------------------------------------------------------
// DeviceMemory

void DeviceMemory::define(const std::string& region, Bytes initial)
{
    // Replaces any existing region of that name whole; write() never grows a region, so this sets
    // its size for good.
    std::lock_guard lock(m_mutex);
    m_regions[region] = std::move(initial);
}

bool DeviceMemory::has(const std::string& region) const
{
    std::lock_guard lock(m_mutex);
    return m_regions.count(region) != 0;
}

std::size_t DeviceMemory::size(const std::string& region) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_regions.find(region);
    return it == m_regions.end() ? 0 : it->second.size();
}

std::optional<Bytes> DeviceMemory::read(const std::string& region, std::uint32_t offset,
                                        std::size_t length) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_regions.find(region);
    // The bound is tested as length > size - offset only after offset <= size is known, so offset
    // + length cannot overflow. Example: a 34-byte region with offset 30 allows length 4 but not
    // 5. An offset equal to the size with length 0 yields an empty chunk.
    if (it == m_regions.end() || offset > it->second.size() || length > it->second.size() - offset)
        return std::nullopt;
    return Bytes(it->second.begin() + offset, it->second.begin() + offset + length);
}

bool DeviceMemory::write(const std::string& region, std::uint32_t offset, const Bytes& data)
{
    std::lock_guard lock(m_mutex);
    auto it = m_regions.find(region);
    // Uses the same bound as read(); on failure nothing is copied, so a rejected write leaves the
    // region as it was.
    if (it == m_regions.end() || offset > it->second.size() || data.size() > it->second.size() - offset)
        return false;
    std::copy(data.begin(), data.end(), it->second.begin() + offset);
    return true;
}

Bytes DeviceMemory::region(const std::string& region) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_regions.find(region);
    // Returns a copy. A missing region and an empty one both come back empty; has() tells them
    // apart.
    return it == m_regions.end() ? Bytes{} : it->second;
}

// ---------------------------------------------------------------------------------------------
// The command set

const std::vector<CommandDef>& commandTable()
{
    // Built once on first use. Region names must match the names given to DeviceMemory::define, or
    // reads and writes of that command answer with the error status. Only 0x31 and 0x37 take the
    // third offset byte.
    static const std::vector<CommandDef> table = {
        {0x01, CommandOp::Ack, nullptr, false},          // open a read/write sequence
        {0x02, CommandOp::Ack, nullptr, false},          // close it
        {0x1C, CommandOp::Ack, nullptr, false},          // keyboard: lights under host control
        {0x03, CommandOp::Read, "info", false},          // 34-byte device information
        {0x05, CommandOp::Read, "settings", false},
        {0x06, CommandOp::Write, "settings", false},
        {0x35, CommandOp::Read, "screen", false},
        {0x36, CommandOp::Write, "screen", false},
        {0x07, CommandOp::Read, "keys", false},
        {0x09, CommandOp::Write, "keys", false},
        {0x27, CommandOp::Write, "keys2", false},
        {0x1B, CommandOp::Read, "slots", false},
        {0x15, CommandOp::Write, "macro", false},
        {0x17, CommandOp::Write, "shoot", false},
        {0x0A, CommandOp::Read, "light", false},
        {0x0B, CommandOp::Write, "light", false},
        {0x12, CommandOp::Write, "frame", false},
        {0x31, CommandOp::WriteNoReply, "picture", true},
        {0x37, CommandOp::Write, "clock", true},
        {0x1A, CommandOp::Read, "status", false},        // battery and link
        {0xC0, CommandOp::Read, "version", false},       // firmware version
        {0xAA, CommandOp::Link, nullptr, false},
    };
    return table;
}

// Linear scan that returns the first row with this byte, or null; output() answers unknown
// commands with kStatusError.
static const CommandDef* findCommand(std::uint8_t command)
{
    for (const CommandDef& def : commandTable())
        if (def.command == command)
            return &def;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// CommandEngine

CommandEngine::CommandEngine(EngineConfig config, std::shared_ptr<DeviceMemory> memory)
    : m_config(config), m_memory(std::move(memory))
{
}

void CommandEngine::attached(DeviceContext& context)
{
    std::lock_guard lock(m_mutex);
    // Kept as a raw pointer until detached(); notify() refuses to send while it is null.
    m_context = &context;
}

void CommandEngine::detached()
{
    std::lock_guard lock(m_mutex);
    m_context = nullptr;
}

void CommandEngine::injectFault(const Fault& fault)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back(fault);
}

void CommandEngine::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void CommandEngine::setReportDelay(std::chrono::microseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_reportDelay = delay;
}

void CommandEngine::setLinkUp(bool up)
{
    std::lock_guard lock(m_mutex);
    m_linkUp = up;
}

bool CommandEngine::linkUp() const
{
    std::lock_guard lock(m_mutex);
    return m_linkUp;
}

std::vector<CommandRecord> CommandEngine::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

void CommandEngine::clearCommands()
{
    std::lock_guard lock(m_mutex);
    m_commands.clear();
}

std::vector<std::string> CommandEngine::protocolErrors() const
{
    std::lock_guard lock(m_mutex);
    return m_errors;
}

bool CommandEngine::sequenceOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_sequenceOpen;
}

Bytes notificationCollection(NotifyLayout layout, std::uint8_t reportId)
{
    // Plain and any value not listed fall through to the plain consumer collection.
    switch (layout) {
    case NotifyLayout::Offset:
        return desc::offsetNotifications(reportId);
    case NotifyLayout::Long:
        return desc::longNotifications(reportId);
    case NotifyLayout::Plain:
        break;
    }
    return desc::consumerControl(reportId);
}

bool CommandEngine::notify(std::uint16_t code)
{
    // Unlike output(), sends while holding the lock.
    std::lock_guard lock(m_mutex);
    if (!m_context)
        return false;
    const std::uint8_t id = m_config.notifyReportId;
    if (m_config.notifyLayout == NotifyLayout::Offset) {
        // Codes 0x400..0x13FF map to array index 1..0x1000. For example, 0x400 becomes index 1,
        // and 0x13FF becomes 0x1000, sent as bytes 0x00, 0x10. Anything outside that range cannot
        // be expressed in this layout and is refused.
        if (code < 0x400 || code > 0x13FF)
            return false;
        const unsigned index = code - 0x400u + 1u;
        m_context->sendInput(m_config.notifyInterface,
                             Bytes{id, 0, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), 0});
        if (m_config.notifyRelease)
            m_context->sendInput(m_config.notifyInterface, Bytes{id, 0, 0, 0, 0});
        return true;
    }
    // Plain gives the report id plus the code, low byte first (3 bytes). Long inserts
    // kLongNotifyPad zero bytes before the code.
    const std::size_t pad = m_config.notifyLayout == NotifyLayout::Long ? desc::kLongNotifyPad : 0;
    Bytes report(1 + pad + 2, 0);
    report[0] = id;
    report[1 + pad] = static_cast<std::uint8_t>(code);
    report[2 + pad] = static_cast<std::uint8_t>(code >> 8);
    m_context->sendInput(m_config.notifyInterface, report);
    if (m_config.notifyRelease) {
        // The release has the same length and id with a zero usage.
        Bytes release(report.size(), 0);
        release[0] = id;
        m_context->sendInput(m_config.notifyInterface, release);
    }
    return true;
}

void CommandEngine::protocolError(std::string text)
{
    std::lock_guard lock(m_mutex);
    m_errors.push_back(std::move(text));
}

bool CommandEngine::otherOutput(DeviceContext&, std::uint8_t interfaceNumber, const Bytes& report)
{
    // report[0] is safe to read here because output() rejects empty reports before routing them
    // here. The report is logged and still counts as taken.
    char text[96];
    std::snprintf(text, sizeof text, "output report id %u on interface %u is not handled",
                  static_cast<unsigned>(report[0]), static_cast<unsigned>(interfaceNumber));
    protocolError(text);
    return true;
}

std::optional<Fault> CommandEngine::takeFault(std::uint8_t command)
{
    std::lock_guard lock(m_mutex);
    // Only the first fault that matches this command (or any command, for -1) is considered; later
    // queued faults wait even while this one is still skipping.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->command >= 0 && it->command != command)
            continue;
        // With skip 2 and times 1, the first two matching requests pass untouched, the third gets
        // the fault, and the fault is then removed.
        if (it->skip > 0) {
            --it->skip;
            return std::nullopt;
        }
        // Copied before the erase, since the iterator is not used afterwards.
        Fault fault = *it;
        if (--it->times <= 0)
            m_faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

Bytes CommandEngine::frame(std::uint8_t echo, std::uint8_t length, std::uint32_t offset,
                           std::uint8_t status, const Bytes& data) const
{
    // Bytes after the data stay zero. Data beyond 56 bytes (64 - 8) is cut off. Byte 7 holds the
    // status, so the reply carries only the low 16 bits of a 24-bit offset.
    Bytes reply(kCommandReportLength, 0);
    reply[0] = m_config.commandReportId;
    reply[3] = echo;
    reply[4] = length;
    reply[5] = static_cast<std::uint8_t>(offset);
    reply[6] = static_cast<std::uint8_t>(offset >> 8);
    reply[7] = status;
    for (std::size_t i = 0; i < data.size() && 8 + i < reply.size(); ++i)
        reply[8 + i] = data[i];
    // Computed last over bytes 3..31 (29 bytes, Crc) or 3..63 (61 bytes, Sum), so bytes 1-2
    // themselves are never covered.
    std::uint16_t check = m_config.framing == Framing::Crc ? crc16Modbus(&reply[3], 29)
                                                           : byteSum16(&reply[3], 61);
    reply[1] = static_cast<std::uint8_t>(check);
    reply[2] = static_cast<std::uint8_t>(check >> 8);
    return reply;
}

bool CommandEngine::output(DeviceContext& context, std::uint8_t interfaceNumber, const Bytes& report)
{
    // An empty report is refused before report[0] is read.
    if (report.empty())
        return false;
    if (interfaceNumber != m_config.commandInterface || report[0] != m_config.commandReportId)
        return otherOutput(context, interfaceNumber, report);
    if (report.size() != kCommandReportLength) {
        protocolError("command report of " + std::to_string(report.size()) + " bytes");
        return false;
    }

    // Little-endian check value; the shift promotes to int, so the high byte is not lost.
    const std::uint16_t sent = static_cast<std::uint16_t>(report[1] | report[2] << 8);
    const std::uint16_t expected = m_config.framing == Framing::Crc ? crc16Modbus(&report[3], 29)
                                                                    : byteSum16(&report[3], 61);
    const std::uint8_t command = report[3];
    if (sent != expected) {
        char text[96];
        std::snprintf(text, sizeof text, "command 0x%02X: check value %04X, expected %04X", command,
                      sent, expected);
        protocolError(text);
        // A report with a bad check value is not added to the command records, only to the errors.
        return true;  // the report went out; the device ignores it
    }

    const CommandDef* def = findCommand(command);
    const std::uint8_t length = report[4];
    // For 24-bit commands byte 7 is the high byte: bytes 0x00, 0x10, 0x02 give offset 0x021000.
    std::uint32_t offset = static_cast<std::uint32_t>(report[5] | report[6] << 8);
    if (def && def->offset24)
        offset |= static_cast<std::uint32_t>(report[7]) << 16;
    CommandRecord record{command, length, offset, {}, false, kStatusGood};
    // Capping at kMaxChunk keeps the copy within the report: 8 + 56 = 64.
    if (def && (def->op == CommandOp::Write || def->op == CommandOp::WriteNoReply))
        record.data.assign(report.begin() + 8, report.begin() + 8 + std::min<std::size_t>(length, kMaxChunk));

    // A zero due time means no pacing applies.
    std::chrono::steady_clock::time_point due{};
    {
        std::lock_guard lock(m_mutex);
        if (m_reportDelay.count() > 0) {
            // Deadlines, not a sleep per report: the host's time between reports and a late
            // wake-up are made up by the next reports, as on a link that queues. A link idle for
            // a while starts afresh.
            const auto now = std::chrono::steady_clock::now();
            // With a 2 ms delay and the link free at 10 ms, a report at 9 ms is due at 10 ms and
            // moves the free time to 12 ms. A report arriving more than 50 ms after the free time
            // is due at once.
            due = now - m_linkFreeAt > std::chrono::milliseconds(50) ? now : m_linkFreeAt;
            m_linkFreeAt = due + m_reportDelay;
        }
    }
    if (due != std::chrono::steady_clock::time_point{})
        std::this_thread::sleep_until(due);

    // Taken before the receiver link check, so a fault is used up even by a request that nothing
    // behind the receiver answers.
    std::optional<Fault> fault = takeFault(command);
    // Records the request and reports the host's write as taken; every path except Refuse and an
    // oversized no-reply write ends here.
    auto finish = [&](bool replied, std::uint8_t status) {
        record.replied = replied;
        record.status = status;
        std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(record));
        return true;
    };

    // The only fault that makes the host's write fail. It is recorded as unreplied with the error
    // status, and nothing is carried out.
    if (fault && fault->kind == FaultKind::Refuse) {
        record.status = kStatusError;
        std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(record));
        return false;
    }
    if (fault && fault->kind == FaultKind::Disconnect) {
        context.unplugSelf();
        return finish(false, kStatusGood);
    }
    // The echo 0x50 frame carries no data, and the request itself is not carried out.
    if (fault && fault->kind == FaultKind::SendAgain) {
        context.sendInput(m_config.commandInterface, frame(kEchoSendAgain, 0, 0, kStatusGood, {}));
        return finish(true, kStatusGood);
    }
    // With the link down, only the 0xAA link check gets an answer; other requests are recorded
    // without a reply and with the good status.
    if (m_config.receiver && command != 0xAA && !linkUp())
        return finish(false, kStatusGood);  // nothing behind the receiver answers

    // Carry the request out.
    std::uint8_t status = kStatusGood;
    Bytes data;
    bool reply = true;
    // These faults skip the request entirely and only change the reply status.
    if (fault && (fault->kind == FaultKind::StatusFF || fault->kind == FaultKind::StatusFE)) {
        status = fault->kind == FaultKind::StatusFF ? kStatusError : kStatusBusy;
    } else if (!def) {
        status = kStatusError;
    } else {
        switch (def->op) {
        case CommandOp::Ack:
            // 0x01 opens and 0x02 closes the sequence; other Ack commands such as 0x1C only get a
            // reply.
            if (command == 0x01 || command == 0x02) {
                std::lock_guard lock(m_mutex);
                m_sequenceOpen = command == 0x01;
            }
            break;
        case CommandOp::Link:
            // Gives 0x00 only for a receiver whose link is down; a cable device always reports
            // 0xFF.
            data.push_back(m_config.receiver && !linkUp() ? 0x00 : 0xFF);
            break;
        case CommandOp::Read:
            // A length over kMaxChunk is rejected before the region is touched; a missing region
            // or a range out of bounds also gives the error status.
            if (length > kMaxChunk) {
                status = kStatusError;
            } else if (auto bytes = m_memory->read(def->region, offset, length)) {
                data = std::move(*bytes);
            } else {
                status = kStatusError;
            }
            break;
        case CommandOp::Write:
        case CommandOp::WriteNoReply:
            // record.data is already capped at 56 bytes, so the length test is what rejects an
            // oversized chunk rather than a shortened write.
            if (length > kMaxChunk || !m_memory->write(def->region, offset, record.data)) {
                status = kStatusError;
                // Without a reply the host could not tell: the report is refused instead.
                if (def->op == CommandOp::WriteNoReply) {
                    char text[96];
                    std::snprintf(text, sizeof text, "command 0x%02X: %u bytes at %u do not fit", command,
                                  static_cast<unsigned>(length), static_cast<unsigned>(offset));
                    protocolError(text);
                    record.status = status;
                    std::lock_guard lock(m_mutex);
                    m_commands.push_back(std::move(record));
                    return false;
                }
            }
            // A successful WriteNoReply ends without a reply frame; a Write always gets one,
            // carrying its status.
            reply = def->op == CommandOp::Write;
            break;
        }
    }
    // With NoReply the request has still been carried out, so a write has already changed memory.
    if (!reply || (fault && fault->kind == FaultKind::NoReply))
        return finish(false, status);

    Bytes answer = frame(command, length, offset, status, data);
    // Applied after framing, so the check value no longer matches the reply's bytes.
    if (fault && fault->kind == FaultKind::BadCheck)
        answer[1] ^= 0x5A;
    if (fault && fault->kind == FaultKind::ForeignReply) {
        for (int i = 0; i < fault->foreignReports; ++i)
            context.sendInput(m_config.commandInterface, frame(fault->foreignCommand, 0, 0, kStatusGood, {}));
        // When realReplyAfter is false, only the foreign frames are sent, and the request counts
        // as unreplied.
        if (!fault->realReplyAfter)
            return finish(false, status);
    }
    // Only LateReply delays the frame; every other reply is sent with a zero delay.
    const auto delay = fault && fault->kind == FaultKind::LateReply ? fault->delay
                                                                     : std::chrono::milliseconds(0);
    context.sendInput(m_config.commandInterface, std::move(answer), delay);
    return finish(true, status);
}

}  // namespace sim
